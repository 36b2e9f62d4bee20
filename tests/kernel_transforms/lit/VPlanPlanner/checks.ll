; The planner's checks of the initial plan: scalar stores to uniform
; addresses (user SIMD loops only, unless "vplan-allow-scalar-stores"),
; divergent branches when they are turned off, the reciprocal square root
; that forbids a vector remainder, and fences.
;
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -disable-output %s 2>&1 | FileCheck %s --check-prefixes=CHECK,DEFAULT
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-allow-scalar-stores -disable-output %s 2>&1 | FileCheck %s --check-prefixes=CHECK,SCALARST
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-enable-divergent-branches=false -disable-output %s 2>&1 | FileCheck %s --check-prefixes=CHECK,NODIVBR

target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare double @llvm.sqrt.f64(double)

; A header phi that is neither induction, reduction nor private.
; CHECK-LABEL: Planner of function 'recurrence':
; CHECK-NEXT:  SIMD loop at 'loop' refused by legality
; CHECK-NEXT:    bail-out: remark 15571 level 2: "simd loop was not vectorized: loop contains a recurrent computation
define void @recurrence(ptr %a, ptr %b) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %prev = phi float [0.0, %region], [%v, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  %v = load float, ptr %p
  %q = getelementptr float, ptr %b, i64 %i
  store float %prev, ptr %q
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 100
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A divergent value stored to a uniform address the loop also loads.
; CHECK-LABEL: Planner of function 'uniform_store':
; CHECK-NEXT:  SIMD loop at 'loop' (#[[#]])
; CHECK-NEXT:    VFs: [2, 4, 8, 16]
; DEFAULT-NEXT:  bail-out: remark 15316 level 2: "simd loop was not vectorized: scalar assignment in simd loop is prohibited; consider private, lastprivate or reduction clauses, or override with -vplan-allow-scalar-stores in CL_CONFIG_LLVM_OPTIONS"
; SCALARST-NEXT: trip count: 100 exact
; SCALARST-NEXT: map keys: 1, 2, 4, 8, 16 (1 plan)
define void @uniform_store(ptr %a, ptr %u) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %old = load float, ptr %u
  %p = getelementptr float, ptr %a, i64 %i
  %v = load float, ptr %p
  %w = fadd float %v, %old
  store float %w, ptr %u
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 100
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; The same loop in a compiler-created region passes.
; CHECK-LABEL: Planner of function 'uniform_store_auto':
; CHECK-NEXT:  SIMD loop at 'loop' (#[[#]])
; CHECK-NEXT:    VFs: [2, 4, 8, 16]
; CHECK-NEXT:    trip count: 100 exact
; CHECK-NEXT:    map keys: 1, 2, 4, 8, 16 (1 plan)
define void @uniform_store_auto(ptr %a, ptr %u) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.VPO.SLP.ANALYZE"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %old = load float, ptr %u
  %p = getelementptr float, ptr %a, i64 %i
  %v = load float, ptr %p
  %w = fadd float %v, %old
  store float %w, ptr %u
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 100
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.VPO.END.SLP.ANALYZE"() ]
  ret void
}

; A divergent pointer of stride 2 stored to a uniform address.
; CHECK-LABEL: Planner of function 'pointer_store':
; CHECK-NEXT:  SIMD loop at 'loop' (#[[#]])
; CHECK-NEXT:    VFs: [2, 4, 8]
; DEFAULT-NEXT:  bail-out: remark 15436 level 2: "loop was not vectorized: A potentially unsafe store of a vector of pointers to a scalar occurs within a SIMD loop.{{.*}}To override and vectorize anyway, use -vplan-allow-scalar-stores in CL_CONFIG_LLVM_OPTIONS. "
; SCALARST-NEXT: trip count: 100 exact
define void @pointer_store(ptr %a, ptr %u) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %i2 = mul i64 %i, 2
  %p = getelementptr float, ptr %a, i64 %i2
  store ptr %p, ptr %u
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 100
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A unit-stride pointer stored to a uniform address passes.
; CHECK-LABEL: Planner of function 'unit_pointer_store':
; CHECK-NEXT:  SIMD loop at 'loop' (#[[#]])
; CHECK-NEXT:    VFs: [2, 4, 8]
; CHECK-NEXT:    trip count: 100 exact
define void @unit_pointer_store(ptr %a, ptr %u) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  store ptr %p, ptr %u
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 100
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A divergent branch, refused only when divergent branches are off.
; CHECK-LABEL: Planner of function 'divergent_branch':
; CHECK-NEXT:  SIMD loop at 'loop' (#[[#]])
; CHECK-NEXT:    VFs: [2, 4, 8, 16]
; DEFAULT-NEXT:  trip count: 100 exact
; SCALARST-NEXT: trip count: 100 exact
; NODIVBR-NEXT:  bail-out: remark 15436 level 2: "loop was not vectorized: The loop contains a divergent conditional branch, and the user has suppressed vectorization of such loops. "
define void @divergent_branch(ptr %a) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %p = getelementptr float, ptr %a, i64 %i
  %v = load float, ptr %p
  %neg = fcmp olt float %v, 0.0
  br i1 %neg, label %then, label %latch
then:
  store float 0.0, ptr %p
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 100
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; x / sqrt(y) on doubles at 14 accuracy bits forbids the vector remainder.
; CHECK-LABEL: Planner of function 'rsqrt14':
; CHECK:         map keys: 1, 2, 4, 8 (1 plan)
; CHECK-NEXT:    vector remainder: forbidden
define void @rsqrt14(ptr %a, ptr %b) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr double, ptr %a, i64 %i
  %x = load double, ptr %p
  %q = getelementptr double, ptr %b, i64 %i
  %y = load double, ptr %q
  %r = call double @llvm.sqrt.f64(double %y) #1
  %d = fdiv double %x, %r
  store double %d, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 100
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; At 12 bits it does not.
; CHECK-LABEL: Planner of function 'rsqrt12':
; CHECK:         map keys: 1, 2, 4, 8 (1 plan)
; CHECK-NOT:     vector remainder
define void @rsqrt12(ptr %a, ptr %b) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr double, ptr %a, i64 %i
  %x = load double, ptr %p
  %q = getelementptr double, ptr %b, i64 %i
  %y = load double, ptr %q
  %r = call double @llvm.sqrt.f64(double %y) #2
  %d = fdiv double %x, %r
  store double %d, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 100
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A fence in a user SIMD loop names the "simd loop".
; CHECK-LABEL: Planner of function 'fence':
; CHECK:         bail-out: remark 15593 level 2: "simd loop was not vectorized: fence encountered"
define void @fence(ptr %a) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  store float 1.0, ptr %p
  fence seq_cst
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 100
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; In a compiler-created region, the "loop".
; CHECK-LABEL: Planner of function 'fence_auto':
; CHECK:         bail-out: remark 15593 level 2: "loop was not vectorized: fence encountered"
define void @fence_auto(ptr %a) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.VPO.SLP.ANALYZE"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  store float 1.0, ptr %p
  fence seq_cst
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 100
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.VPO.END.SLP.ANALYZE"() ]
  ret void
}

attributes #0 = { "target-cpu"="x86-64-v3" }
attributes #1 = { "zor-accuracy-bits-sqrt"="14" }
attributes #2 = { "zor-accuracy-bits-sqrt"="12" }
