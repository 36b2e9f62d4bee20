; Sine and cosine calls of one argument, each with a variant of four lanes,
; become one call of the combined function writing two private cells, and
; two loads; the loop then gets no vectorised remainder.
;
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes=vplan-planner-test -vplan-planner-test-stop=predicated -vplan-import-orig-bb-names -disable-output %s 2>&1 | FileCheck %s
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes=vplan-planner-test -vplan-planner-test-stop=predicated -vplan-import-orig-bb-names -vplan-enable-sincos-transform=false -disable-output %s 2>&1 | FileCheck %s --check-prefix=OFF
; OFF-NOT: sincos
; OFF-NOT: vector remainder: forbidden

; One call before the first of the pair, in front of its two loads; the
; cells are the plan's first privates. The calls differ only in their
; vector-function attribute and still pair.
; CHECK-LABEL: Planner of function 'pair':
; CHECK:       vector remainder: forbidden
; CHECK:       BB1: ; preds: (none)
; CHECK-NEXT:    ptr %vp.sin.val = AllocatePrivate
; CHECK-NEXT:    ptr %vp.cos.val = AllocatePrivate
; CHECK:         float %vp.x = load ptr %vp.pa
; CHECK-NEXT:    ptr %vp.po = getelementptr
; CHECK-NEXT:    call float %vp.x, ptr %vp.sin.val, ptr %vp.cos.val, ptr @sincosf
; CHECK-NEXT:    float %vp.load = load ptr %vp.sin.val
; CHECK-NEXT:    float %vp.load = load ptr %vp.cos.val
; CHECK-NEXT:    float %vp.r = fadd float %vp.load, float %vp.load
; CHECK-NOT:   @sinf
; CHECK-NOT:   @cosf
; CHECK:       Loops:

; Two sines and a cosine: all three are replaced, by one call.
; CHECK-LABEL: Planner of function 'two_sines':
; CHECK:         call float %vp.x, ptr %vp.sin.val, ptr %vp.cos.val, ptr @sincosf
; CHECK-NEXT:    float %vp.load = load ptr %vp.sin.val
; CHECK-NEXT:    float %vp.load = load ptr %vp.cos.val
; CHECK-NEXT:    float %vp.r1 = fadd float %vp.load, float %vp.load
; CHECK-NEXT:    float %vp.r = fmul float %vp.r1, float %vp.load
; CHECK-NOT:   @sinf
; CHECK-NOT:   @sincosf
; CHECK:       Loops:

; Calls in the two arms of an if (neither dominates the other), sinpi with
; cos, a sine without cosine, and calls without a four-lane variant stay.
; CHECK-LABEL: Planner of function 'arms':
; CHECK-NOT:   vector remainder: forbidden
; CHECK-NOT:   sincos
; CHECK:       float %vp.s = call float %vp.x, ptr @sinf
; CHECK:       float %vp.c = call float %vp.x, ptr @cosf
; CHECK-LABEL: Planner of function 'pi_mixed':
; CHECK-NOT:   sincos
; CHECK:       float %vp.s = call float %vp.x, ptr @sinpif
; CHECK:       float %vp.c = call float %vp.x, ptr @cosf
; CHECK-LABEL: Planner of function 'pi_pair':
; CHECK:       call float %vp.x, ptr %vp.sin.val, ptr %vp.cos.val, ptr @sincospif
; CHECK-NOT:   @sinpif
; CHECK-LABEL: Planner of function 'lone':
; CHECK-NOT:   sincos
; CHECK:       float %vp.s = call float %vp.x, ptr @sinf
; CHECK:       float %vp.s2 = call float %vp.x, ptr @sinf
; CHECK-LABEL: Planner of function 'no_variant':
; CHECK-NOT:   sincos
; CHECK:       float %vp.s = call float %vp.x, ptr @sinf
; CHECK-LABEL: Planner of function 'doubles':
; CHECK:       call double %vp.x, ptr %vp.sin.val, ptr %vp.cos.val, ptr @sincos{{$}}
; CHECK-NEXT:    double %vp.load = load ptr %vp.sin.val
; CHECK-NEXT:    double %vp.load = load ptr %vp.cos.val

; OpenCL C's built-ins pair as the library functions they stand for: a
; kernel's call lists the built-in's SIMD variants of the kernel's width
; only. The sine leads from the block that dominates the cosine's.
; CHECK-LABEL: Planner of function 'builtins':
; CHECK:         call float %vp.x, ptr %vp.sin.val, ptr %vp.cos.val, ptr @sincosf
; CHECK-NEXT:    float %vp.load = load ptr %vp.sin.val
; CHECK-NEXT:    float %vp.load = load ptr %vp.cos.val
; CHECK-NOT:   @_Z3sinf
; CHECK-NOT:   @_Z3cosf
; CHECK:       Loops:
; The pi built-ins pair into the pi form, in one block as well.
; CHECK-LABEL: Planner of function 'builtins_pi':
; CHECK:         call float %vp.x, ptr %vp.sin.val, ptr %vp.cos.val, ptr @sincospif
; CHECK-NEXT:    float %vp.load = load ptr %vp.sin.val
; CHECK-NEXT:    float %vp.load = load ptr %vp.cos.val
; CHECK-NOT:   @_Z5sinpif
; CHECK-NOT:   @_Z5cospif
; CHECK:       Loops:
; Without variants, or with masked ones only, the built-ins stay.
; CHECK-LABEL: Planner of function 'builtins_no_variant':
; CHECK-NOT:   sincos
; CHECK:       float %vp.s = call float %vp.x, ptr @_Z3sinf
; CHECK:       float %vp.c = call float %vp.x, ptr @_Z3cosf
; OFF-LABEL: Planner of function 'builtins':
; OFF:         float %vp.s = call float %vp.x, ptr @_Z3sinf

target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare float @sinf(float) #1
declare float @cosf(float) #1
declare float @sinpif(float) #1
declare float @cospif(float) #1
declare double @sin(double) #1
declare double @cos(double) #1
declare float @_Z3sinf(float) #1
declare float @_Z3cosf(float) #1
declare float @_Z5sinpif(float) #1
declare float @_Z5cospif(float) #1
declare <4 x float> @__kvlm_sinf4(<4 x float>)
declare <4 x float> @__kvlm_cosf4(<4 x float>)
declare <4 x float> @__kvlm_sinpif4(<4 x float>)
declare <4 x float> @__kvlm_cospif4(<4 x float>)
declare <4 x double> @__kvlm_sin4(<4 x double>)
declare <4 x double> @__kvlm_cos4(<4 x double>)

define void @pair(ptr %a, ptr %out) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds float, ptr %a, i32 %index
  %x = load float, ptr %pa, align 4
  %po = getelementptr inbounds float, ptr %out, i32 %index
  %s = call float @sinf(float %x) #10
  %c = call float @cosf(float %x) #11
  %r = fadd float %s, %c
  store float %r, ptr %po, align 4
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @two_sines(ptr %a, ptr %out) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds float, ptr %a, i32 %index
  %x = load float, ptr %pa, align 4
  %po = getelementptr inbounds float, ptr %out, i32 %index
  %s1 = call float @sinf(float %x) #10
  %c = call float @cosf(float %x) #11
  %s2 = call float @sinf(float %x) #10
  %r1 = fadd float %s1, %c
  %r = fmul float %r1, %s2
  store float %r, ptr %po, align 4
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @arms(ptr %a, ptr %out) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds float, ptr %a, i32 %index
  %x = load float, ptr %pa, align 4
  %po = getelementptr inbounds float, ptr %out, i32 %index
  %cond = fcmp ogt float %x, 0.0
  br i1 %cond, label %t, label %e
t:
  %s = call float @sinf(float %x) #10
  br label %j
e:
  %c = call float @cosf(float %x) #11
  br label %j
j:
  %r = phi float [ %s, %t ], [ %c, %e ]
  store float %r, ptr %po, align 4
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @pi_mixed(ptr %a, ptr %out) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds float, ptr %a, i32 %index
  %x = load float, ptr %pa, align 4
  %po = getelementptr inbounds float, ptr %out, i32 %index
  %s = call float @sinpif(float %x) #12
  %c = call float @cosf(float %x) #11
  %r = fadd float %s, %c
  store float %r, ptr %po, align 4
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @pi_pair(ptr %a, ptr %out) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds float, ptr %a, i32 %index
  %x = load float, ptr %pa, align 4
  %po = getelementptr inbounds float, ptr %out, i32 %index
  %s = call float @sinpif(float %x) #12
  %c = call float @cospif(float %x) #13
  %r = fadd float %s, %c
  store float %r, ptr %po, align 4
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @lone(ptr %a, ptr %out) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds float, ptr %a, i32 %index
  %x = load float, ptr %pa, align 4
  %po = getelementptr inbounds float, ptr %out, i32 %index
  %s = call float @sinf(float %x) #10
  %s2 = call float @sinf(float %x) #10
  %r = fadd float %s, %s2
  store float %r, ptr %po, align 4
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @no_variant(ptr %a, ptr %out) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds float, ptr %a, i32 %index
  %x = load float, ptr %pa, align 4
  %po = getelementptr inbounds float, ptr %out, i32 %index
  %s = call float @sinf(float %x)
  %c = call float @cosf(float %x)
  %r = fadd float %s, %c
  store float %r, ptr %po, align 4
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @doubles(ptr %a, ptr %out) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds double, ptr %a, i32 %index
  %x = load double, ptr %pa, align 4
  %po = getelementptr inbounds double, ptr %out, i32 %index
  %s = call double @sin(double %x) #14
  %c = call double @cos(double %x) #15
  %r = fadd double %s, %c
  store double %r, ptr %po, align 8
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

attributes #1 = { nounwind memory(none) }
attributes #16 = { "vector-variants"="_ZGVbN8v__Z3sinf(_Z3sinDv8_f)" }
attributes #17 = { "vector-variants"="_ZGVbN8v__Z3cosf(_Z3cosDv8_f)" }
attributes #18 = { "vector-variants"="_ZGVbM8v__Z3cosf(_Z3cosDv8_f)" }
attributes #19 = { "vector-variants"="_ZGVbN8v__Z5sinpif(_Z5sinpiDv8_f)" }
attributes #20 = { "vector-variants"="_ZGVbN8v__Z5cospif(_Z5cospiDv8_f)" }
attributes #10 = { "vector-function-abi-variant"="_ZGV_LLVM_N4v_sinf(__kvlm_sinf4)" }
attributes #11 = { "vector-function-abi-variant"="_ZGV_LLVM_N4v_cosf(__kvlm_cosf4)" }
attributes #12 = { "vector-function-abi-variant"="_ZGV_LLVM_N4v_sinpif(__kvlm_sinpif4)" }
attributes #13 = { "vector-function-abi-variant"="_ZGV_LLVM_N4v_cospif(__kvlm_cospif4)" }
attributes #14 = { "vector-function-abi-variant"="_ZGV_LLVM_N4v_sin(__kvlm_sin4)" }
attributes #15 = { "vector-function-abi-variant"="_ZGV_LLVM_N4v_cos(__kvlm_cos4)" }

define void @builtins(ptr %a, ptr %out) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds float, ptr %a, i32 %index
  %x = load float, ptr %pa, align 4
  %po = getelementptr inbounds float, ptr %out, i32 %index
  %s = call float @_Z3sinf(float %x) #16
  %big = fcmp ogt float %x, 1.000000e+00
  br i1 %big, label %then, label %latch
then:
  %c = call float @_Z3cosf(float %x) #17
  %r = fadd float %s, %c
  store float %r, ptr %po, align 4
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @builtins_pi(ptr %a, ptr %out) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds float, ptr %a, i32 %index
  %x = load float, ptr %pa, align 4
  %po = getelementptr inbounds float, ptr %out, i32 %index
  %s = call float @_Z5sinpif(float %x) #19
  %c = call float @_Z5cospif(float %x) #20
  %r = fadd float %s, %c
  store float %r, ptr %po, align 4
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @builtins_no_variant(ptr %a, ptr %out) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds float, ptr %a, i32 %index
  %x = load float, ptr %pa, align 4
  %po = getelementptr inbounds float, ptr %out, i32 %index
  %s = call float @_Z3sinf(float %x) 
  %big = fcmp ogt float %x, 1.000000e+00
  br i1 %big, label %then, label %latch
then:
  %c = call float @_Z3cosf(float %x) #18
  %r = fadd float %s, %c
  store float %r, ptr %po, align 4
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
