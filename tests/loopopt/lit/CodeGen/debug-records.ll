; A function-level region of a -g kernel: its copies go, its debug records
; stay where they were and describe the same values.
; RUN: zemyx-opt -S -passes='loop-simplify,lcssa,hir-ssa-deconstruction' %s \
; RUN:   | FileCheck %s --check-prefix=COPIED
; RUN: zemyx-opt -S -passes='loop-simplify,lcssa,hir-ssa-deconstruction,hir-cg' %s \
; RUN:   | FileCheck %s --implicit-check-not='call i64 @llvm.ssa.copy'

; COPIED: call i64 @llvm.ssa.copy

; CHECK-LABEL: define i64 @sum(
; CHECK:       %s = phi i64 [ 0, %entry.split ], [ %s.next, %loop ]{{$}}
; CHECK-NEXT:    #dbg_value(i64 %s, ![[VAR:[0-9]+]], !DIExpression(),
; CHECK:       exit:
; CHECK-NEXT:    %r = phi i64 [ %s.next, %loop ]
; CHECK-NEXT:      #dbg_value(i64 %r, ![[VAR]], !DIExpression(),
; CHECK-NEXT:    ret i64 %r
define i64 @sum(ptr %a, i64 %n) "prefer-function-level-region" !dbg !4 {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %s = phi i64 [ 0, %entry ], [ %s.next, %loop ]
    #dbg_value(i64 %s, !8, !DIExpression(), !7)
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  %v = load i64, ptr %p
  %s.next = add i64 %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  %r = phi i64 [ %s.next, %loop ]
    #dbg_value(i64 %r, !8, !DIExpression(), !7)
  ret i64 %r
}

!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!3}
!0 = distinct !DICompileUnit(language: DW_LANG_OpenCL, file: !1, emissionKind: FullDebug)
!1 = !DIFile(filename: "k.cl", directory: "/")
!3 = !{i32 2, !"Debug Info Version", i32 3}
!4 = distinct !DISubprogram(name: "sum", scope: !1, file: !1, line: 1, type: !5, unit: !0, spFlags: DISPFlagDefinition)
!5 = !DISubroutineType(types: !6)
!6 = !{}
!7 = !DILocation(line: 2, column: 3, scope: !4)
!8 = !DILocalVariable(name: "s", scope: !4, file: !1, line: 2, type: !9)
!9 = !DIBasicType(name: "long", size: 64, encoding: DW_ATE_signed)
