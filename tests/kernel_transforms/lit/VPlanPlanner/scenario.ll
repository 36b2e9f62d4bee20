; The scenario the planner chooses after predication, printed by the
; vectoriser pass with -vplan-print-vec-scenario: a lane loop whose trip
; count equals its simdlen is a main loop only, on every tier; an unknown
; trip count adds a scalar remainder; a user unroll factor the trip count
; cannot hold is lowered with remark 15609. General and dynamic peeling on
; leave the lane loops main-only; the explicit SIMD loop of unknown count
; then gets a scalar peel.
;
; RUN: zemyx-opt -mcpu=x86-64-v2 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-print-vec-scenario -disable-output %s 2>&1 | FileCheck %s --check-prefixes=CHECK,NOPEEL,SREM
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-print-vec-scenario -disable-output %s 2>&1 | FileCheck %s --check-prefixes=CHECK,NOPEEL,SREM
; RUN: zemyx-opt -mcpu=x86-64-v4 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-print-vec-scenario -disable-output %s 2>&1 | FileCheck %s --check-prefixes=CHECK,NOPEEL,MREM
; RUN: zemyx-opt -mcpu=x86-64-v2 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-print-vec-scenario -vplan-enable-general-peeling -vplan-enable-peeling -vplan-force-dyn-alignment -disable-output %s 2>&1 | FileCheck %s --check-prefixes=CHECK,PEEL,SREM
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-print-vec-scenario -vplan-enable-general-peeling -vplan-enable-peeling -vplan-force-dyn-alignment -disable-output %s 2>&1 | FileCheck %s --check-prefixes=CHECK,PEEL,SREM
; RUN: zemyx-opt -mcpu=x86-64-v4 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-print-vec-scenario -vplan-enable-general-peeling -vplan-enable-peeling -vplan-force-dyn-alignment -disable-output %s 2>&1 | FileCheck %s --check-prefixes=CHECK,PEEL,MREM
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=selected -disable-output %s 2>&1 | FileCheck %s --check-prefix=SEL
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=selected -vplan-force-uf=4 -disable-output %s 2>&1 | FileCheck %s --check-prefix=UF

target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; A kernel's lane loops: simdlen = trip count = the factor of the tier
; they were cloned for (4, 8, 16); whichever tier compiles them, each is a
; main loop only, at UF 1, whatever peel the analysis proposed.
; CHECK:      Vectorization scenario:
; CHECK-NEXT:   peel: none
; CHECK-NEXT:   main: vector, VF 4, UF 1
; CHECK-NEXT:   remainder: none
; CHECK-NEXT:   min peel trip count: 0, masked remainder trip count threshold: 0
define void @lanes4(ptr %a, ptr %b, ptr %c) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %pa = getelementptr inbounds float, ptr %a, i64 %i
  %pb = getelementptr inbounds float, ptr %b, i64 %i
  %pc = getelementptr inbounds float, ptr %c, i64 %i
  %va = load float, ptr %pa
  %vb = load float, ptr %pb
  %s = fadd float %va, %vb
  store float %s, ptr %pc
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 4
  br i1 %done, label %exit, label %loop
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK:      Vectorization scenario:
; CHECK-NEXT:   peel: none
; CHECK-NEXT:   main: vector, VF 8, UF 1
; CHECK-NEXT:   remainder: none
; CHECK-NEXT:   min peel trip count: 0, masked remainder trip count threshold: 0
define void @lanes8(ptr %a, ptr %b, ptr %c) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %pa = getelementptr inbounds float, ptr %a, i64 %i
  %pb = getelementptr inbounds float, ptr %b, i64 %i
  %pc = getelementptr inbounds float, ptr %c, i64 %i
  %va = load float, ptr %pa
  %vb = load float, ptr %pb
  %s = fadd float %va, %vb
  store float %s, ptr %pc
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 8
  br i1 %done, label %exit, label %loop
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK:      Vectorization scenario:
; CHECK-NEXT:   peel: none
; CHECK-NEXT:   main: vector, VF 16, UF 1
; CHECK-NEXT:   remainder: none
; CHECK-NEXT:   min peel trip count: 0, masked remainder trip count threshold: 0
define void @lanes16(ptr %a, ptr %b, ptr %c) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %pa = getelementptr inbounds float, ptr %a, i64 %i
  %pb = getelementptr inbounds float, ptr %b, i64 %i
  %pc = getelementptr inbounds float, ptr %c, i64 %i
  %va = load float, ptr %pa
  %vb = load float, ptr %pb
  %s = fadd float %va, %vb
  store float %s, ptr %pc
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 16
  br i1 %done, label %exit, label %loop
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; An unknown trip count: a scalar remainder after the main loop (a masked
; one on the 512-bit tier), and a scalar peel in front of it, with the
; scalar remainder, when dynamic peeling is forced.
; CHECK:      Vectorization scenario:
; NOPEEL-NEXT:  peel: none
; PEEL-NEXT:    peel: scalar, VF 1
; CHECK-NEXT:   main: vector, VF 8, UF 1
; SREM-NEXT:    remainder: scalar, VF 1
; MREM-NEXT:    remainder: masked, VF 8
; SEL-LABEL:  Planner of function 'unknown':
; SEL:          selected VF: 8
; SEL:          remainder: scalar, VF 1
; SEL:          map keys: 1, 8 (1 plan)
; SEL:          cost remark 15476: "scalar cost: {{[0-9.]+}} "
; SEL-NOT:      cost remark 15570
; UF-LABEL:   Planner of function 'unknown':
; UF:           main: vector, VF 8, UF 4
; UF-NOT:       unroll factor remark
define void @unknown(ptr %a, i64 %n) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr inbounds float, ptr %a, i64 %i
  %v = load float, ptr %p
  %w = fmul float %v, 3.0
  store float %w, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; An exact trip count of 20 holds two unrolled VF 8 iterations, not four;
; the four iterations after them fill a vector remainder of VF 4.
; SEL-LABEL:  Planner of function 'exact20':
; SEL:          cost remark 15570: "using scalar loop trip count: 20"
; UF-LABEL:   Planner of function 'exact20':
; UF:           main: vector, VF 8, UF 2
; UF-NEXT:      remainder: vector, VF 4
; UF-NEXT:      remainder: scalar, VF 1
; UF:           unroll factor remark: 15609
; UF:           cost remark 15570: "using scalar loop trip count: 20"
define void @exact20(ptr %a) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr inbounds float, ptr %a, i64 %i
  %v = load float, ptr %p
  %w = fmul float %v, 3.0
  store float %w, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 20
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

attributes #0 = { "prefer-vector-width"="512" }
