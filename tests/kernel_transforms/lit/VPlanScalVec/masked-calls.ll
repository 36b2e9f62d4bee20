; Calls under a divergent condition whose callee declares unmasked SIMD
; variants only. A built-in that may run on every lane (no memory, no
; unwinding, floating-point values in and out: every input is in its
; domain) calls its unmasked variant behind a some-lane-on test (kind 6),
; also where Clang's default marks it convergent, and so do the library's
; integer divisions, which divide by 1 where the divisor is 0; any other
; callee, another integer built-in of the same shape included, keeps one
; call per lane (kind 4). Outside the condition the variant is an
; ordinary variant call (kind 2). Where the factor has no variant the call
; is serialised again: the kind of one factor does not stick to the next.
;
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes=vplan-planner-test -vplan-planner-test-stop=calls -vplan-import-orig-bb-names -disable-output %s 2>&1 | FileCheck %s

target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare float @_Z4sqrtf(float) #0
declare float @_Z4fmaxff(float, float) #0
declare i32 @_Z4udivjj(i32, i32) #0
declare i32 @_Z4uaddjj(i32, i32) #0
declare float @_Z6readerf(float) #1
declare float @_Z6throwsf(float) #2
declare float @_Z22sub_group_reduce_min_ff(float) #0
declare float @_Z8pointerfPf(float, ptr) #0
define float @_Z7definedf(float %x) #0 {
  ret float %x
}

; CHECK-LABEL: Planner of function 'guarded':
; CHECK:         calls at VF 8:
; CHECK:         float %vp.s = call float %vp.x, ptr @_Z4sqrtf
; CHECK:       call %vp.s in then: kind 6 variant _Z4sqrtDv8_f index 0 vf 8 pump 1{{$}}
; CHECK-NEXT:  call %vp.m in then: kind 6 variant _Z4fmaxDv8_fS_ index 0 vf 8 pump 1{{$}}
; CHECK-NEXT:  call %vp.q in then: kind 6 variant _Z4udivDv8_jS_ index 0 vf 8 pump 1{{$}}
; CHECK-NEXT:  call %vp.w in then: kind 4 vf 8 pump 1 remark 15558
; CHECK-NEXT:  call %vp.r in then: kind 4 vf 8 pump 1 remark 15558
; CHECK-NEXT:  call %vp.t in then: kind 4 vf 8 pump 1 remark 15558
; CHECK-NEXT:  call %vp.d in then: kind 4 vf 8 pump 1 remark 15558
; CHECK-NEXT:  call %vp.p in then: kind 4 vf 8 pump 1 remark 15558
; CHECK-NEXT:  call %vp.u in join: kind 2 variant _Z4sqrtDv8_f index 0 vf 8 pump 1{{$}}
define void @guarded(ptr %a, ptr %out, i64 %base) {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds float, ptr %a, i64 %g
  %x = load float, ptr %pa, align 4
  %xi = bitcast float %x to i32
  %c = fcmp ogt float %x, 0.0
  br i1 %c, label %then, label %join
then:
  %s = call float @_Z4sqrtf(float %x) #10
  %m = call float @_Z4fmaxff(float %x, float %s) #11
  %q = call i32 @_Z4udivjj(i32 %xi, i32 %i) #12
  %w = call i32 @_Z4uaddjj(i32 %q, i32 %i) #18
  %r = call float @_Z6readerf(float %m) #13
  %t = call float @_Z6throwsf(float %r) #14
  %d = call float @_Z7definedf(float %t) #15
  %p = call float @_Z8pointerfPf(float %d, ptr %pa) #16
  %qf = sitofp i32 %w to float
  %sum = fadd float %p, %qf
  br label %join
join:
  %v = phi float [ %sum, %then ], [ %x, %loop ]
  %u = call float @_Z4sqrtf(float %v) #10
  %po = getelementptr inbounds float, ptr %out, i64 %g
  store float %u, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A collective is called once for all lanes: never run on lanes that are off.
; CHECK-LABEL: Planner of function 'collective':
; CHECK:       call %vp.s in then: kind {{[0-9]+}}
; CHECK-NOT:   kind 6
define void @collective(ptr %a, ptr %out, i64 %base) {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds float, ptr %a, i64 %g
  %x = load float, ptr %pa, align 4
  %c = fcmp ogt float %x, 0.0
  br i1 %c, label %then, label %join
then:
  %s = call float @_Z22sub_group_reduce_min_ff(float %x) #17
  br label %join
join:
  %v = phi float [ %s, %then ], [ %x, %loop ]
  %po = getelementptr inbounds float, ptr %out, i64 %g
  store float %v, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; At 16 lanes sqrt has no variant: one call per lane, not kind 6.
; CHECK-LABEL: Planner of function 'no_variant_at_16':
; CHECK:         calls at VF 16:
; CHECK:       call %vp.s in then: kind 4 vf 16 pump 1 remark 15558
define void @no_variant_at_16(ptr %a, ptr %out, i64 %base) {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds float, ptr %a, i64 %g
  %x = load float, ptr %pa, align 4
  %c = fcmp ogt float %x, 0.0
  br i1 %c, label %then, label %join
then:
  %s = call float @_Z4sqrtf(float %x) #10
  br label %join
join:
  %v = phi float [ %s, %then ], [ %x, %loop ]
  %po = getelementptr inbounds float, ptr %out, i64 %g
  store float %v, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 16
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

attributes #0 = { convergent nounwind willreturn memory(none) }
attributes #1 = { convergent nounwind willreturn memory(read) }
attributes #2 = { convergent willreturn memory(none) }
attributes #10 = { convergent nounwind willreturn memory(none) "vector-variants"="_ZGVbN8v__Z4sqrtf(_Z4sqrtDv8_f)" }
attributes #11 = { convergent nounwind willreturn memory(none) "vector-variants"="_ZGVbN8vv__Z4fmaxff(_Z4fmaxDv8_fS_)" }
attributes #12 = { convergent nounwind willreturn memory(none) "vector-variants"="_ZGVbN8vv__Z4udivjj(_Z4udivDv8_jS_)" }
attributes #13 = { convergent nounwind willreturn memory(read) "vector-variants"="_ZGVbN8v__Z6readerf(_Z6readerDv8_f)" }
attributes #14 = { convergent willreturn memory(none) "vector-variants"="_ZGVbN8v__Z6throwsf(_Z6throwsDv8_f)" }
attributes #15 = { convergent nounwind willreturn memory(none) "vector-variants"="_ZGVbN8v__Z7definedf(_Z7definedDv8_f)" }
attributes #16 = { convergent nounwind willreturn memory(none) "vector-variants"="_ZGVbN8vv__Z8pointerfPf(_Z8pointerDv8_fPf)" }
attributes #18 = { convergent nounwind willreturn memory(none) "vector-variants"="_ZGVbN8vv__Z4uaddjj(_Z4uaddDv8_jS_)" }
attributes #17 = { convergent nounwind willreturn memory(none) "kernel-call-once" "vector-variants"="_ZGVbN8v__Z22sub_group_reduce_min_ff(_Z22sub_group_reduce_min_fDv8_f)" }
