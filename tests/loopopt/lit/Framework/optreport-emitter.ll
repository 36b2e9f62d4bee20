; The HIR report: a header naming the function, each loop nest in HIR order
; with inner loops one level deeper and their source locations, a footer of
; 65 '='. A function without loops prints the header and the footer only;
; disabled, nothing.
; The file is named relatively, so paths print relative.
; RUN: cd %S && zemyx-opt -passes='loop-simplify,hir-ssa-deconstruction,hir-optreport-emitter' \
; RUN:   -disable-output optreport-emitter.ll 2>%t.report
; RUN: FileCheck %s --match-full-lines --strict-whitespace < %t.report
; RUN: zemyx-opt -passes='loop-simplify,hir-ssa-deconstruction,hir-optreport-emitter' \
; RUN:   -disable-hir-optreport-emitter -disable-output %s 2>%t.disabled
; RUN: count 0 < %t.disabled

;      CHECK:Report from: HIR Loop optimizations framework for : nest
; CHECK-EMPTY:
; CHECK-NEXT:LOOP BEGIN at k.cl (3, 5)
; CHECK-EMPTY:
; CHECK-NEXT:    LOOP BEGIN at k.cl (4, 7)
; CHECK-NEXT:    LOOP END
; CHECK-NEXT:LOOP END
; CHECK-EMPTY:
; CHECK-NEXT:LOOP BEGIN at k.cl (9, 5)
; CHECK-NEXT:LOOP END
; CHECK-NEXT:=================================================================
; CHECK-EMPTY:
; CHECK-NEXT:Report from: HIR Loop optimizations framework for : straight
; CHECK-NEXT:=================================================================
; CHECK-EMPTY:
; CHECK-NOT:{{.}}

define void @nest(ptr %a, i64 %n) "prefer-function-level-region" !dbg !4 {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.latch ]
  br label %inner, !dbg !8
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %ij = add i64 %i, %j
  %p = getelementptr inbounds i64, ptr %a, i64 %ij
  store i64 %ij, ptr %p
  %j.next = add nuw nsw i64 %j, 1
  %jdone = icmp eq i64 %j.next, %n
  br i1 %jdone, label %outer.latch, label %inner, !dbg !9, !llvm.loop !10
outer.latch:
  %i.next = add nuw nsw i64 %i, 1
  %idone = icmp eq i64 %i.next, %n
  br i1 %idone, label %second, label %outer, !llvm.loop !12
second:
  %k = phi i64 [ 0, %outer.latch ], [ %k.next, %second ]
  %q = getelementptr inbounds i64, ptr %a, i64 %k
  store i64 0, ptr %q
  %k.next = add nuw nsw i64 %k, 1
  %kdone = icmp eq i64 %k.next, %n
  br i1 %kdone, label %exit, label %second, !llvm.loop !14
exit:
  ret void
}

define void @straight(ptr %a) {
  store i64 1, ptr %a
  ret void
}

!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!3}
!0 = distinct !DICompileUnit(language: DW_LANG_OpenCL, file: !1, emissionKind: FullDebug)
!1 = !DIFile(filename: "k.cl", directory: "/")
!3 = !{i32 2, !"Debug Info Version", i32 3}
!4 = distinct !DISubprogram(name: "nest", scope: !1, file: !1, line: 1, type: !5, unit: !0, spFlags: DISPFlagDefinition)
!5 = !DISubroutineType(types: !6)
!6 = !{}
!7 = !DILocation(line: 3, column: 5, scope: !4)
!8 = !DILocation(line: 4, column: 7, scope: !4)
!9 = !DILocation(line: 5, column: 7, scope: !4)
!10 = distinct !{!10, !8}
!11 = !DILocation(line: 9, column: 5, scope: !4)
!12 = distinct !{!12, !7}
!13 = !DILocation(line: 10, column: 5, scope: !4)
!14 = distinct !{!14, !11}
