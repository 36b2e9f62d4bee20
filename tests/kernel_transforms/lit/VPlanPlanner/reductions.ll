; The reductions a loop reports while its entities are lowered: whether it
; has a SIMD reduction (user region) or a reduction, then per reduction its
; operator, value type and location.
;
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -disable-output %s 2>&1 | FileCheck %s

target triple = "x86_64-unknown-linux-gnu"
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
; A user SIMD loop's i32 sum: the SIMD-reduction remark and the
; reduction's line with its source location.
; CHECK-LABEL: Planner of function 'int_sum':
; CHECK:         map keys: 1, 2, 4, 8, 16 (1 plan)
; CHECK-NEXT:    loop remark 25588 level 3: "Loop has SIMD reduction"
; CHECK-NEXT:    loop remark 15590 level 3: "vectorization support: add reduction with value type int32_t [sum.c:7:12]"
define i32 @int_sum(ptr %a) !dbg !4 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %s = phi i32 [0, %region], [%s.next, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %s.next = add nsw i32 %s, %v, !dbg !10
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 100
  br i1 %c, label %loop, label %exit
exit:
  %r = phi i32 [%s.next, %loop]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret i32 %r
}
; A compiler-created region's double sum without a location.
; CHECK-LABEL: Planner of function 'auto_sum':
; CHECK:         map keys: 1, 2, 4, 8 (1 plan)
; CHECK-NEXT:    loop remark 25587 level 3: "Loop has reduction"
; CHECK-NEXT:    loop remark 15590 level 3: "vectorization support: add reduction with value type double"{{$}}
define double @auto_sum(ptr %a) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.VPO.SLP.ANALYZE"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %s = phi double [0.0, %region], [%s.next, %loop]
  %p = getelementptr double, ptr %a, i64 %i
  %v = load double, ptr %p
  %s.next = fadd fast double %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 100
  br i1 %c, label %loop, label %exit
exit:
  %r = phi double [%s.next, %loop]
  call void @llvm.directive.region.exit(token %t) [ "DIR.VPO.END.SLP.ANALYZE"() ]
  ret double %r
}
!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!3}
!0 = distinct !DICompileUnit(language: DW_LANG_C99, file: !1, emissionKind: FullDebug)
!1 = !DIFile(filename: "sum.c", directory: "/src")
!3 = !{i32 2, !"Debug Info Version", i32 3}
!4 = distinct !DISubprogram(name: "int_sum", scope: !1, file: !1, line: 1, type: !5, unit: !0, spFlags: DISPFlagDefinition)
!5 = !DISubroutineType(types: !{})
!10 = !DILocation(line: 7, column: 12, scope: !4)
