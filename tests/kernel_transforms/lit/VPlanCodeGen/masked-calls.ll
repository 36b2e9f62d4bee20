; A masked call of a built-in that may run on every lane calls its unmasked
; vector variant once, in a block entered only when some lane is on (the
; lane mask as an integer, not zero); the lanes that are off are then
; blended away. The library's unsigned division, which divides by 1 where
; the divisor is 0, is such a built-in; another integer helper keeps one
; call per lane behind each lane's bit (a convergent one would keep the
; loop scalar).
;
; The 512-bit tier takes the 16-lane variant the same way (checked on the
; dump: the host need not run it).
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s
; RUN: zemyx-opt -S -mcpu=x86-64-v4 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s --check-prefix=V16

target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare float @_Z4sqrtf(float) #0
declare i32 @_Z4udivjj(i32, i32) #3
declare i32 @_Z4uaddjj(i32, i32) #3
declare float @helper(float) #3

; CHECK-LABEL: define void @guarded_sqrt(
; CHECK:       vector.body:
; CHECK:         %[[X:.*]] = load <8 x float>
; CHECK-NEXT:    %[[C:.*]] = fcmp ogt <8 x float> %[[X]], zeroinitializer
; CHECK:         %[[B:.*]] = bitcast <8 x i1> %[[C]] to i8
; CHECK-NEXT:    %[[ON:.*]] = icmp ne i8 %[[B]], 0
; CHECK-NEXT:    br i1 %[[ON]], label %pred.call, label %[[J:.*]]
; CHECK:       pred.call:
; CHECK-NEXT:    %[[S:.*]] = call <8 x float> @_Z4sqrtDv8_f(<8 x float> %[[X]])
; CHECK-NEXT:    br label %[[J]]
; CHECK:       [[J]]:
; CHECK-NEXT:    %[[P:.*]] = phi <8 x float> [ poison, %{{.*}} ], [ %[[S]], %pred.call ]
; CHECK:         select <8 x i1> %[[C]], <8 x float> %{{.*}}, <8 x float>
; CHECK-NOT:     call float @_Z4sqrtf
; CHECK:       final.merge:
define void @guarded_sqrt(ptr %a, ptr %out, i64 %base) {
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
  br i1 %c, label %then, label %else
then:
  %s = call float @_Z4sqrtf(float %x) #1
  %sk = fmul float %s, 1.5
  br label %join
else:
  %sq = fmul float %x, %x
  br label %join
join:
  %v = phi float [ %sk, %then ], [ %sq, %else ]
  %po = getelementptr inbounds float, ptr %out, i64 %g
  store float %v, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; V16-LABEL: define void @guarded_sqrt16(
; V16:         %[[X:.*]] = load <16 x float>
; V16-NEXT:    %[[C:.*]] = fcmp ogt <16 x float> %[[X]], zeroinitializer
; V16:         %[[B:.*]] = bitcast <16 x i1> %[[C]] to i16
; V16-NEXT:    %[[ON:.*]] = icmp ne i16 %[[B]], 0
; V16-NEXT:    br i1 %[[ON]], label %pred.call, label %[[J:.*]]
; V16:       pred.call:
; V16-NEXT:    call <16 x float> @_Z4sqrtDv16_f(<16 x float> %[[X]])
define void @guarded_sqrt16(ptr %a, ptr %out, i64 %base) #4 {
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
  %s = call float @_Z4sqrtf(float %x) #5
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

; CHECK-LABEL: define void @guarded_udiv(
; CHECK:       vector.body:
; CHECK:         %[[X:.*]] = load <8 x i32>
; CHECK-NEXT:    %[[D:.*]] = load <8 x i32>
; CHECK-NEXT:    %[[C:.*]] = icmp ne <8 x i32> %[[D]], zeroinitializer
; CHECK:         %[[B:.*]] = bitcast <8 x i1> %[[C]] to i8
; CHECK-NEXT:    %[[ON:.*]] = icmp ne i8 %[[B]], 0
; CHECK-NEXT:    br i1 %[[ON]], label %pred.call, label %{{.*}}
; CHECK:       pred.call:
; CHECK-NEXT:    call <8 x i32> @_Z4udivDv8_jS_(<8 x i32> %[[X]], <8 x i32> %[[D]])
; CHECK-NOT:     call i32 @_Z4udivjj
; CHECK:       final.merge:
define void @guarded_udiv(ptr %a, ptr %b, ptr %out, i64 %base) {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %pb = getelementptr inbounds i32, ptr %b, i64 %g
  %x = load i32, ptr %pa, align 4
  %d = load i32, ptr %pb, align 4
  %c = icmp ne i32 %d, 0
  br i1 %c, label %then, label %join
then:
  %q = call i32 @_Z4udivjj(i32 %x, i32 %d) #2
  br label %join
join:
  %v = phi i32 [ %q, %then ], [ 7, %loop ]
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %v, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @guarded_uadd(
; CHECK:       vector.body:
; CHECK:         %Predicate = extractelement <8 x i1> %[[M:.*]], i64 0
; CHECK:       pred.call:
; CHECK-NEXT:    call i32 @_Z4uaddjj(i32
; CHECK-NOT:     @_Z4uaddDv8_jS_
; CHECK:       final.merge:
define void @guarded_uadd(ptr %a, ptr %b, ptr %out, i64 %base) {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %pb = getelementptr inbounds i32, ptr %b, i64 %g
  %x = load i32, ptr %pa, align 4
  %d = load i32, ptr %pb, align 4
  %c = icmp ne i32 %d, 0
  br i1 %c, label %then, label %join
then:
  %q = call i32 @_Z4uaddjj(i32 %x, i32 %d) #8
  br label %join
join:
  %v = phi i32 [ %q, %then ], [ 7, %loop ]
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %v, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A call marked "unmasked" whose variants have another width than the loop's
; has nothing to call at that width: the loop stays scalar.
; CHECK-LABEL: define void @unmasked_without_variant(
; CHECK-NOT:     vector.body
; CHECK-NOT:     @helper4
; CHECK:         call float @helper(float %x)
; CHECK-NOT:     vector.body
define void @unmasked_without_variant(ptr %a, ptr %out, i64 %base) {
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
  %s = call float @helper(float %x) #7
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

attributes #0 = { convergent nounwind willreturn memory(none) }
attributes #1 = { convergent nounwind willreturn memory(none) "vector-variants"="_ZGVbN8v__Z4sqrtf(_Z4sqrtDv8_f)" }
attributes #2 = { nounwind willreturn memory(none) "vector-variants"="_ZGVbN8vv__Z4udivjj(_Z4udivDv8_jS_)" }
attributes #3 = { nounwind willreturn memory(none) }
attributes #8 = { nounwind willreturn memory(none) "vector-variants"="_ZGVbN8vv__Z4uaddjj(_Z4uaddDv8_jS_)" }
attributes #4 = { "prefer-vector-width"="512" }
attributes #5 = { convergent nounwind willreturn memory(none) "vector-variants"="_ZGVbN16v__Z4sqrtf(_Z4sqrtDv16_f)" }
attributes #7 = { nounwind willreturn memory(none) "unmasked" "vector-variants"="_ZGVbN4v_helper(helper4)" }
