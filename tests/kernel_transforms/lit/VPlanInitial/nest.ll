; In a nest the inner plan loop takes the inner LLVM loop, its start
; location and the report kept in its loop ID; the outer one its own.
;
; RUN: zemyx-opt -passes='print<vplan-initial>' -disable-output %s 2>&1 | FileCheck %s

; CHECK-LABEL: Initial VPlan of function 'nest':
; CHECK:      Loops:
; CHECK-NEXT:   Loop at depth 1: header [[OUTER:BB[0-9]+]]
; CHECK:        Loop at depth 2: header [[INNER:BB[0-9]+]]
; CHECK:      Loop at [[OUTER]]: source loop 'outer', start line 3 column 3, report none
; CHECK-NEXT: Loop at [[INNER]]: source loop 'inner', start line 7 column 5, report linked
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
define void @nest(ptr %a, i64 %n, i64 %m) !dbg !20 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %outer
outer:
  %i = phi i64 [0, %region], [%i.next, %outer.latch]
  br label %inner
inner:
  %j = phi i64 [0, %outer], [%j.next, %inner]
  %p = getelementptr i32, ptr %a, i64 %j
  store i32 0, ptr %p
  %j.next = add nuw nsw i64 %j, 1
  %cj = icmp ult i64 %j.next, %m
  br i1 %cj, label %inner, label %outer.latch, !llvm.loop !30
outer.latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %outer, label %exit, !llvm.loop !40
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
!llvm.module.flags = !{!1}
!llvm.dbg.cu = !{!2}
!1 = !{i32 2, !"Debug Info Version", i32 3}
!2 = distinct !DICompileUnit(language: DW_LANG_C99, file: !3, emissionKind: FullDebug)
!3 = !DIFile(filename: "nest.c", directory: "/")
!20 = distinct !DISubprogram(name: "nest", scope: !3, file: !3, line: 1, type: !21, unit: !2, spFlags: DISPFlagDefinition)
!21 = !DISubroutineType(types: !{})
!30 = distinct !{!30, !31, !32}
!31 = !DILocation(line: 7, column: 5, scope: !20)
!32 = distinct !{!"zemyx.optreport"}
!40 = distinct !{!40, !41}
!41 = !DILocation(line: 3, column: 3, scope: !20)
