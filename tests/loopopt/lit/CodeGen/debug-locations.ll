; Source locations and variables of lowered -g code. An instruction without
; a location takes that of the if or switch around it, and the if's compare
; takes its predicate's; code hoisted to a preheader keeps the location of
; the expression it belongs to; code after a loop carries what was current
; before the loop, not the loop's branch location; a temp that held source
; variables gets one declare of its slot per variable, right after the
; slot's alloca and in the order of the records, and a temp without records
; gets none.
; RUN: zemyx-opt -S -passes='loop-simplify,lcssa,hir-ssa-deconstruction,hir-cg,verify' \
; RUN:   -force-hir-cg %s | FileCheck %s
; Once the slots are promoted and the old code is gone, the variables
; describe the new values.
; RUN: zemyx-opt -S -passes='loop-simplify,lcssa,hir-ssa-deconstruction,hir-cg,sroa,simplifycfg,verify' \
; RUN:   -force-hir-cg %s | FileCheck %s --check-prefix=CLEAN

; CHECK-LABEL: define void @ifloc(
; CHECK:      region.1:
; CHECK:        %hir.cmp.[[IF:[0-9]+]] = icmp sgt i64 %{{.*}}, !dbg ![[PRED:[0-9]+]]
; CHECK-NEXT:   br i1 %hir.cmp.[[IF]], label %then.[[IF]], label %ifmerge.[[IF]], !dbg ![[BR:[0-9]+]]
; CHECK:      then.[[IF]]:
; CHECK:        [[X:%[0-9]+]] = add i64 %{{.*}}, 7, !dbg ![[BR]]
; CHECK-NEXT:   store i64 [[X]], ptr %{{[0-9]+}}, align 4, !dbg ![[BR]]
; CHECK-NEXT:   br label %ifmerge.[[IF]], !dbg ![[BR]]
; CHECK:      ifmerge.[[IF]]:
define void @ifloc(ptr %a, i64 %n, i64 %m) !dbg !4 {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  %v = load i64, ptr %p, !dbg !10
  %c = icmp sgt i64 %v, %m, !dbg !11
  br i1 %c, label %then, label %latch, !dbg !12
then:
  %x = add i64 %v, 7
  store i64 %x, ptr %p
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1, !dbg !14
  %done = icmp eq i64 %i.next, %n, !dbg !14
  br i1 %done, label %exit, label %loop, !dbg !15
exit:
  ret void, !dbg !16
}

; CHECK-LABEL: define void @switchloc(
; CHECK:        switch i32 %{{.*}}, label %hir.sw.[[SW:[0-9]+]].default [
; CHECK:        ], !dbg ![[SWLOC:[0-9]+]]
; CHECK:      hir.sw.[[SW]].case.0:
; CHECK-NEXT:   load i64, ptr %i1.i64, align 4, !dbg ![[SWLOC]]
; CHECK-NEXT:   getelementptr inbounds i32, ptr %a, i64 %{{[0-9]+}}, !dbg ![[SWLOC]]
; CHECK-NEXT:   store i32 1, ptr %{{[0-9]+}}, align 4, !dbg ![[SWLOC]]
define void @switchloc(ptr %a, i64 %n) !dbg !40 {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, !dbg !41
  switch i32 %v, label %latch [
    i32 3, label %three
  ], !dbg !42
three:
  store i32 1, ptr %p
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1, !dbg !43
  %done = icmp eq i64 %i.next, %n, !dbg !43
  br i1 %done, label %exit, label %loop, !dbg !43
exit:
  ret void
}

; CHECK-LABEL: define void @afterloop(
; CHECK:        br i1 %hir.cmp.{{[0-9]+}}, label %then.{{[0-9]+}}, label %ifmerge.[[IF:[0-9]+]], !dbg ![[IFBR:[0-9]+]]
; CHECK:      then.{{[0-9]+}}:
; CHECK-NEXT:   store i64 0, ptr %i2.i64, align 4, !dbg ![[IFBR]]
; CHECK-NEXT:   load i64, ptr %i1.i64, align 4, !dbg ![[STORE:[0-9]+]]
; CHECK-NEXT:   br label %loop.{{[0-9]+}}, !dbg ![[IFBR]]
; CHECK:        br i1 %condloop.[[IN:[0-9]+]], label %loop.[[IN]], label %afterloop.[[IN]], !dbg ![[INBR:[0-9]+]]
; CHECK:      afterloop.[[IN]]:
; CHECK-NEXT:   br label %ifmerge.[[IF]], !dbg ![[IFBR]]
; CHECK:        br i1 %condloop.[[OUT:[0-9]+]], label %loop.[[OUT]], label %afterloop.[[OUT]], !dbg ![[OUTBR:[0-9]+]]
; CHECK:      afterloop.[[OUT]]:
; CHECK-NEXT:   br label %exit{{$}}
define void @afterloop(ptr %a, i64 %n, i64 %m) !dbg !20 {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %olatch ]
  %c = icmp slt i64 %i, %m, !dbg !21
  br i1 %c, label %inner.ph, label %olatch, !dbg !22
inner.ph:
  br label %inner
inner:
  %j = phi i64 [ 0, %inner.ph ], [ %j.next, %inner ]
  %ij = add i64 %i, %j
  %p = getelementptr inbounds i64, ptr %a, i64 %ij
  store i64 %j, ptr %p, !dbg !23
  %j.next = add nuw nsw i64 %j, 1, !dbg !24
  %jdone = icmp eq i64 %j.next, 8, !dbg !24
  br i1 %jdone, label %olatch, label %inner, !dbg !25
olatch:
  %i.next = add nuw nsw i64 %i, 1, !dbg !26
  %idone = icmp eq i64 %i.next, %n, !dbg !26
  br i1 %idone, label %exit, label %outer, !dbg !27
exit:
  ret void, !dbg !28
}

; CLEAN-LABEL: define i64 @declares(
; CLEAN:       loop.{{[0-9]+}}:
; CLEAN:         %[[ADD:[0-9]+]] = add i64 %t{{[0-9.]+}}, %gepload
; CLEAN-DAG:       #dbg_value(i64 %[[ADD]], ![[V1:[0-9]+]], !DIExpression(),
; CLEAN-DAG:       #dbg_value(i64 %[[ADD]], ![[V2:[0-9]+]], !DIExpression(),
; CLEAN-DAG:   ![[V1]] = !DILocalVariable(name: "{{sum|total}}"
; CLEAN-DAG:   ![[V2]] = !DILocalVariable(name: "{{sum|total}}"

; Slots are made at the top of the entry block, the last one first, each
; at the location of the block's first instruction then.
; CHECK-LABEL: define i64 @declares(
; CHECK-NEXT: entry:
; CHECK-NEXT:   %[[V:t[0-9]+]] = alloca i64, align 8, !dbg ![[ENTRY:[0-9]+]]
; CHECK-NEXT:   %i1.i64 = alloca i64, align 8, !dbg ![[ENTRY]]
; CHECK-NEXT:   %[[S:t[0-9]+]] = alloca i64, align 8, !dbg ![[ENTRY]]
; CHECK-NEXT:     #dbg_declare(ptr %[[S]], ![[SUM:[0-9]+]], !DIExpression(), ![[SLOC:[0-9]+]])
; CHECK-NEXT:     #dbg_declare(ptr %[[S]], ![[TOTAL:[0-9]+]], !DIExpression(), ![[SLOC]])
; CHECK-NEXT:   br label %loop, !dbg ![[ENTRY]]
; CHECK:      region.1:
; CHECK-NEXT:   store i64 0, ptr %[[S]]
; CHECK:        store i64 %gepload, ptr %[[V]]
define i64 @declares(ptr %a, ptr %q, i64 %n) !dbg !30 {
entry:
  br label %loop, !dbg !37
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %s = phi i64 [ 0, %entry ], [ %s.next, %loop ]
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  %v = load i64, ptr %p, !dbg !31
  %s.next = add i64 %s, %v, !dbg !31
    #dbg_value(i64 %s.next, !32, !DIExpression(), !31)
    #dbg_value(i64 %s.next, !33, !DIExpression(), !31)
  store i64 %s.next, ptr %q, !dbg !34
  %i.next = add nuw nsw i64 %i, 1, !dbg !35
  %done = icmp eq i64 %i.next, %n, !dbg !35
  br i1 %done, label %exit, label %loop, !dbg !35
exit:
  %r = phi i64 [ %s.next, %loop ]
  ret i64 %r, !dbg !36
}

; The records themselves: variables of @declares, the locations of @ifloc.
; CHECK-DAG: ![[SUM]] = !DILocalVariable(name: "sum"
; CHECK-DAG: ![[TOTAL]] = !DILocalVariable(name: "total"
; CHECK-DAG: ![[SLOC]] = !DILocation(line: 32,
; CHECK-DAG: ![[PRED]] = !DILocation(line: 11,
; CHECK-DAG: ![[BR]] = !DILocation(line: 12,
; CHECK-DAG: ![[SWLOC]] = !DILocation(line: 42,
; CHECK-DAG: ![[IFBR]] = !DILocation(line: 22,
; CHECK-DAG: ![[INBR]] = !DILocation(line: 25,
; CHECK-DAG: ![[OUTBR]] = !DILocation(line: 27,
; CHECK-DAG: ![[STORE]] = !DILocation(line: 23,
; CHECK-DAG: ![[ENTRY]] = !DILocation(line: 30,

!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!3}
!0 = distinct !DICompileUnit(language: DW_LANG_OpenCL, file: !1, emissionKind: FullDebug)
!1 = !DIFile(filename: "k.cl", directory: "/")
!3 = !{i32 2, !"Debug Info Version", i32 3}
!5 = !DISubroutineType(types: !6)
!6 = !{}
!9 = !DIBasicType(name: "long", size: 64, encoding: DW_ATE_signed)
!4 = distinct !DISubprogram(name: "ifloc", scope: !1, file: !1, line: 1, type: !5, unit: !0, spFlags: DISPFlagDefinition)
!10 = !DILocation(line: 10, column: 3, scope: !4)
!11 = !DILocation(line: 11, column: 3, scope: !4)
!12 = !DILocation(line: 12, column: 3, scope: !4)
!13 = !DILocation(line: 13, column: 3, scope: !4)
!14 = !DILocation(line: 14, column: 3, scope: !4)
!15 = !DILocation(line: 15, column: 3, scope: !4)
!16 = !DILocation(line: 16, column: 3, scope: !4)
!20 = distinct !DISubprogram(name: "afterloop", scope: !1, file: !1, line: 20, type: !5, unit: !0, spFlags: DISPFlagDefinition)
!21 = !DILocation(line: 21, column: 3, scope: !20)
!22 = !DILocation(line: 22, column: 3, scope: !20)
!23 = !DILocation(line: 23, column: 3, scope: !20)
!24 = !DILocation(line: 24, column: 3, scope: !20)
!25 = !DILocation(line: 25, column: 3, scope: !20)
!26 = !DILocation(line: 26, column: 3, scope: !20)
!27 = !DILocation(line: 27, column: 3, scope: !20)
!28 = !DILocation(line: 28, column: 3, scope: !20)
!30 = distinct !DISubprogram(name: "declares", scope: !1, file: !1, line: 30, type: !5, unit: !0, spFlags: DISPFlagDefinition)
!31 = !DILocation(line: 32, column: 3, scope: !30)
!32 = !DILocalVariable(name: "sum", scope: !30, file: !1, line: 31, type: !9)
!33 = !DILocalVariable(name: "total", scope: !30, file: !1, line: 31, type: !9)
!34 = !DILocation(line: 34, column: 3, scope: !30)
!35 = !DILocation(line: 35, column: 3, scope: !30)
!36 = !DILocation(line: 36, column: 3, scope: !30)
!37 = !DILocation(line: 30, column: 1, scope: !30)
!40 = distinct !DISubprogram(name: "switchloc", scope: !1, file: !1, line: 40, type: !5, unit: !0, spFlags: DISPFlagDefinition)
!41 = !DILocation(line: 41, column: 3, scope: !40)
!42 = !DILocation(line: 42, column: 3, scope: !40)
!43 = !DILocation(line: 43, column: 3, scope: !40)
