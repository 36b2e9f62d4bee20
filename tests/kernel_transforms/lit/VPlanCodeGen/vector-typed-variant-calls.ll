; A call of a function defined here whose variants the cloner made takes
; them with its vector-typed arguments and result widened lane by lane: the
; lanes' uint4 ballots one after the other in a <32 x i32>, a float3 result
; of 3 x 8 elements taken apart per lane. Where every lane runs, the
; unmasked variant; under a lane condition, the masked one. A declared
; function with the same variants (a library's, whose layout is its own)
; is not given vector-typed arguments: its calls stay scalar.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s

; CHECK-LABEL: define void @uniform_flow(
; CHECK:       vector.body:
; CHECK:         [[B:%.*]] = call <32 x i32> @_Z16sub_group_ballotDv8_iDv8_j(
; CHECK:         call <8 x i32> @_ZGVbN8vv_count(<32 x i32> [[B]], <8 x i32> %vec.phi)
; CHECK:         [[T:%.*]] = shufflevector <24 x float> zeroinitializer, <24 x float> %{{.*}}, <24 x i32> <i32 0, i32 24, i32 2, i32 3, i32 25, i32 5,
; CHECK:         [[R:%.*]] = call <24 x float> @_ZGVbN8v_thirds(<24 x float> [[T]])
; CHECK-NEXT:    shufflevector <24 x float> [[R]], <24 x float> poison, <8 x i32> <i32 2, i32 5, i32 8, i32 11, i32 14, i32 17, i32 20, i32 23>
; CHECK-NOT:     call i32 @count(
; CHECK:       final.merge:

; CHECK-LABEL: define void @under_condition(
; CHECK:       vector.body:
; CHECK:         call <8 x i32> @_ZGVbM8vv_count(<32 x i32> %{{.*}}, <8 x i32> %vec.phi, <8 x i32> %{{.*}})
; CHECK-NOT:     call i32 @count(
; CHECK:       final.merge:

; CHECK-LABEL: define void @declared(
; CHECK-NOT:     @_ZGVbN8vv_lib
; CHECK:         call i32 @lib(<4 x i32>
; CHECK-NOT:     @_ZGVbN8vv_lib
; CHECK-LABEL: define i32 @count(
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare <4 x i32> @_Z16sub_group_balloti(i32) #0
declare i32 @lib(<4 x i32>, i32) #3
declare <8 x i32> @_ZGVbN8vv_lib(<32 x i32>, <8 x i32>) #3

define void @uniform_flow(ptr %out, ptr %f, i64 %base) {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %c = icmp ugt i32 %i, 2
  %z = zext i1 %c to i32
  %b = call <4 x i32> @_Z16sub_group_balloti(i32 %z) #1
  %n = call i32 @count(<4 x i32> %b, i32 %i) #2
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %n, ptr %po, align 4
  %x = sitofp i32 %n to float
  %v = insertelement <3 x float> zeroinitializer, float %x, i64 1
  %t = call <3 x float> @thirds(<3 x float> %v) #4
  %y = extractelement <3 x float> %t, i64 2
  %pf = getelementptr inbounds float, ptr %f, i64 %g
  store float %y, ptr %pf, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @under_condition(ptr %a, ptr %out, i64 %base) {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %x = load i32, ptr %pa, align 4
  %b = call <4 x i32> @_Z16sub_group_balloti(i32 %x) #1
  %c = icmp sgt i32 %x, 0
  br i1 %c, label %then, label %join
then:
  %n = call i32 @count(<4 x i32> %b, i32 %i) #2
  br label %join
join:
  %r = phi i32 [ %n, %then ], [ -1, %loop ]
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @declared(ptr %out, i64 %base) {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %v = insertelement <4 x i32> zeroinitializer, i32 %i, i64 0
  %n = call i32 @lib(<4 x i32> %v, i32 %i) #5
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %n, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define i32 @count(<4 x i32> %b, i32 %k) #3 {
  %e = extractelement <4 x i32> %b, i64 0
  %s = add i32 %e, %k
  ret i32 %s
}
define <8 x i32> @_ZGVbM8vv_count(<32 x i32> %b, <8 x i32> %k, <8 x i32> %mask) #3 {
  ret <8 x i32> %k
}
define <8 x i32> @_ZGVbN8vv_count(<32 x i32> %b, <8 x i32> %k) #3 {
  ret <8 x i32> %k
}
define <3 x float> @thirds(<3 x float> %a) #3 {
  ret <3 x float> %a
}
define <24 x float> @_ZGVbM8v_thirds(<24 x float> %a, <8 x i32> %mask) #3 {
  ret <24 x float> %a
}
define <24 x float> @_ZGVbN8v_thirds(<24 x float> %a) #3 {
  ret <24 x float> %a
}

attributes #0 = { convergent nounwind willreturn memory(none) }
attributes #1 = { convergent nounwind willreturn memory(none) "kernel-call-once" "has-vplan-mask" "vector-variants"="_ZGVbM8v__Z16sub_group_balloti(_Z16sub_group_ballotDv8_iDv8_j)" }
attributes #2 = { convergent nounwind "vector-variants"="_ZGVbM8vv_count,_ZGVbN8vv_count" }
attributes #3 = { convergent nounwind }
attributes #4 = { convergent nounwind "vector-variants"="_ZGVbM8v_thirds,_ZGVbN8v_thirds" }
attributes #5 = { convergent nounwind "vector-variants"="_ZGVbM8vv_lib,_ZGVbN8vv_lib" }
