; Selection with the driver's masked-mode twins. Five iterations: without
; twins (8,1) cannot run and (4,1) with a scalar remainder wins; with them
; (8,1) is priced with the masked plan of VF 8 and runs the five in one
; masked main loop, with no remainder (and VF 16, the next factor, is not
; tried: the walk stops once the count is below the factor). A run-time
; count at the one factor 16 takes the masked remainder in place of the
; scalar one.
;
; RUN: zemyx-opt -mcpu=x86-64-v4 -passes='vplan-planner-test' -vplan-planner-test-stop=selected -disable-output %s 2>&1 | FileCheck %s --check-prefix=PLAIN
; RUN: zemyx-opt -mcpu=x86-64-v4 -passes='vplan-planner-test' -vplan-planner-test-stop=selected -vplan-planner-test-masked-variants -disable-output %s 2>&1 | FileCheck %s --check-prefix=MASKED
;
; saxpy at 8 lanes on x86-64-v3, count unknown (estimated 319, so 7
; remainder iterations priced): a scalar iteration costs 8, the masked one
; 31 plus 1 outside. The masked remainder gains 56 - 32 = 24, below the
; 50% of the scalar remainder's 56 that an estimated count asks: the
; scalar remainder stays, which is also what the host measures (one
; masked iteration, with its masked store, costs more than the scalar
; remainder's 1 to 7 iterations). Taken at any gain, the masked remainder
; gets no run-time check: its break-even count, 32 / 8 = 4, is below the
; check's minimum of 5.
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=selected -vplan-planner-test-masked-variants -disable-output %s 2>&1 | FileCheck %s --check-prefix=SAXPY
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=selected -vplan-planner-test-masked-variants -vplan-masked-remainder-gain-threshold=0 -disable-output %s 2>&1 | FileCheck %s --check-prefix=ANYGAIN

target triple = "x86_64-unknown-linux-gnu"
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; PLAIN-LABEL: Planner of function 'five':
; PLAIN:         selected VF: 4
; PLAIN:         main: vector, VF 4, UF 1
; PLAIN-NEXT:    remainder: scalar, VF 1
; MASKED-LABEL: Planner of function 'five':
; MASKED:        selected VF: 8
; MASKED:        main: masked, VF 8, UF 1
; MASKED-NEXT:   remainder: none
; MASKED-NEXT:   min peel trip count: 0, masked remainder trip count threshold: 0
; MASKED-NEXT:   map keys: 8 (1 plan)
define void @five(ptr %a) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds float, ptr %a, i64 %i
  %v = load float, ptr %p, align 4
  %w = fmul float %v, 3.0
  store float %w, ptr %p, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 5
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; PLAIN-LABEL: Planner of function 'runtime':
; PLAIN:         main: vector, VF 16, UF 1
; PLAIN-NEXT:    remainder: scalar, VF 1
; MASKED-LABEL: Planner of function 'runtime':
; MASKED:        main: vector, VF 16, UF 1
; MASKED-NEXT:   remainder: masked, VF 16
; MASKED-NEXT:   min peel trip count: 0
define void @runtime(ptr %a, i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds float, ptr %a, i64 %i
  %v = load float, ptr %p, align 4
  %w = fmul float %v, 3.0
  store float %w, ptr %p, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit, !llvm.loop !0
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
!0 = distinct !{!0, !1}
!1 = !{!"llvm.loop.zemyx.vector.vectorlength", i32 16}

; SAXPY-LABEL: Planner of function 'saxpy':
; SAXPY:         scalar cost: 8.0
; SAXPY:         main: vector, VF 8, UF 1
; SAXPY-NEXT:    remainder: scalar, VF 1
; SAXPY-NEXT:    min peel trip count: 0, masked remainder trip count threshold: 0
; ANYGAIN-LABEL: Planner of function 'saxpy':
; ANYGAIN:       main: vector, VF 8, UF 1
; ANYGAIN-NEXT:  remainder: masked, VF 8
; ANYGAIN-NEXT:  min peel trip count: 0, masked remainder trip count threshold: 0
define void @saxpy(ptr noalias %x, ptr noalias %y, float %a, i32 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %px = getelementptr inbounds float, ptr %x, i64 %ie
  %vx = load float, ptr %px, align 4
  %py = getelementptr inbounds float, ptr %y, i64 %ie
  %vy = load float, ptr %py, align 4
  %m = fmul float %a, %vx
  %s = fadd float %m, %vy
  store float %s, ptr %py, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
