; Library calls whose arguments and result are vectors of N elements per
; lane. A function of 4 lanes (4 x 2 elements) at VF 16 is called four
; times, each call on the next 8 elements of every widened argument (a
; uniform vector's copies included), and the results are concatenated into
; the 32 elements of the lanes, lane after lane. A function of as many lanes
; as the loop is called once. A call whose arguments have other lengths than
; its result, or whose mapping is masked, has no lowering: the loop stays
; scalar.
; Behind a lane condition, a function that only computes floating-point
; vectors is called on every lane and the lanes that are off keep their
; values; one on integers is called lane by lane there, each lane's vector
; under its own test.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v4 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s

target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

declare <2 x float> @f2(<2 x float>, <2 x float>) #0
declare <8 x float> @f2_v4(<8 x float>, <8 x float>) #0
declare <4 x i32> @g4(<4 x i32>) #0
declare <32 x i32> @g4_v8(<32 x i32>) #0
declare <2 x float> @mixed(<2 x float>, float) #0
declare <8 x float> @mixed_v4(<8 x float>, <4 x float>) #0
declare <2 x float> @m2(<2 x float>) #0
declare <8 x float> @m2_m4(<8 x float>, <4 x i32>) #0
declare <2 x float> @h2(<2 x float>) #0
declare <16 x float> @h2_v8(<16 x float>) #0

; CHECK-LABEL: define void @pumped_pairs(
; CHECK:       vector.body:
; CHECK:         %[[X:.*]] = load <32 x float>
; CHECK:         %[[X0:.*]] = shufflevector <32 x float> %[[X]], <32 x float> poison, <8 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7>
; CHECK-NEXT:    %[[U0:.*]] = shufflevector <32 x float> %[[U:.*]], <32 x float> poison, <8 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7>
; CHECK-NEXT:    %[[R0:.*]] = call <8 x float> @f2_v4(<8 x float> %[[X0]], <8 x float> %[[U0]])
; CHECK-NEXT:    %[[X1:.*]] = shufflevector <32 x float> %[[X]], <32 x float> poison, <8 x i32> <i32 8, i32 9, i32 10, i32 11, i32 12, i32 13, i32 14, i32 15>
; CHECK-NEXT:    %[[U1:.*]] = shufflevector <32 x float> %[[U]], <32 x float> poison, <8 x i32> <i32 8, i32 9, i32 10, i32 11, i32 12, i32 13, i32 14, i32 15>
; CHECK-NEXT:    %[[R1:.*]] = call <8 x float> @f2_v4(<8 x float> %[[X1]], <8 x float> %[[U1]])
; CHECK:         %[[X3:.*]] = shufflevector <32 x float> %[[X]], <32 x float> poison, <8 x i32> <i32 24, i32 25, i32 26, i32 27, i32 28, i32 29, i32 30, i32 31>
; CHECK:         %[[R3:.*]] = call <8 x float> @f2_v4(<8 x float> %[[X3]],
; CHECK:         %combined = shufflevector <16 x float> %{{.*}}, <16 x float> %{{.*}}, <32 x i32> <i32 0, i32 1, i32 2, {{.*}}, i32 30, i32 31>
; CHECK-NEXT:    getelementptr
; CHECK-NEXT:    store <32 x float> %combined
; CHECK-NOT:     call {{.*}}@f2
; CHECK:       final.merge:
define void @pumped_pairs(ptr %a, ptr %out, <2 x float> %u, i64 %base) #2 {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds <2 x float>, ptr %a, i64 %g
  %x = load <2 x float>, ptr %pa, align 8
  %r = call <2 x float> @f2(<2 x float> %x, <2 x float> %u) #1
  %po = getelementptr inbounds <2 x float>, ptr %out, i64 %g
  store <2 x float> %r, ptr %po, align 8
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 16
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @whole(
; CHECK:       vector.body:
; CHECK:         %[[X:.*]] = load <32 x i32>
; CHECK-NEXT:    %[[R:.*]] = call <32 x i32> @g4_v8(<32 x i32> %[[X]])
; CHECK-NEXT:    getelementptr
; CHECK-NEXT:    store <32 x i32> %[[R]]
; CHECK:       final.merge:
define void @whole(ptr %a, ptr %out, i64 %base) #2 {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds <4 x i32>, ptr %a, i64 %g
  %x = load <4 x i32>, ptr %pa, align 16
  %r = call <4 x i32> @g4(<4 x i32> %x) #3
  %po = getelementptr inbounds <4 x i32>, ptr %out, i64 %g
  store <4 x i32> %r, ptr %po, align 16
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @mixed_lengths(
; CHECK-NOT:   vector.body:
; CHECK-NOT:   @mixed_v4
; CHECK:       ret void
define void @mixed_lengths(ptr %a, ptr %out, i64 %base) #2 {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds <2 x float>, ptr %a, i64 %g
  %x = load <2 x float>, ptr %pa, align 8
  %s = extractelement <2 x float> %x, i32 0
  %r = call <2 x float> @mixed(<2 x float> %x, float %s) #4
  %po = getelementptr inbounds <2 x float>, ptr %out, i64 %g
  store <2 x float> %r, ptr %po, align 8
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 4
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @masked_mapping(
; CHECK-NOT:   vector.body:
; CHECK-NOT:   @m2_m4
; CHECK:       ret void
define void @masked_mapping(ptr %a, ptr %out, i64 %base) #2 {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds <2 x float>, ptr %a, i64 %g
  %x = load <2 x float>, ptr %pa, align 8
  %r = call <2 x float> @m2(<2 x float> %x) #5
  %po = getelementptr inbounds <2 x float>, ptr %out, i64 %g
  store <2 x float> %r, ptr %po, align 8
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 4
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @guarded(
; CHECK:       vector.body:
; CHECK:         %[[X:.*]] = load <16 x float>
; CHECK:         %[[C:.*]] = fcmp ogt <8 x float>
; CHECK:         %[[R:.*]] = call <16 x float> @h2_v8(<16 x float> %[[X]])
; CHECK:         select <16 x i1> %{{.*}}, <16 x float> %[[R]], <16 x float> %[[X]]
; CHECK:       final.merge:
define void @guarded(ptr %a, ptr %out, i64 %base) #2 {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds <2 x float>, ptr %a, i64 %g
  %x = load <2 x float>, ptr %pa, align 8
  %x0 = extractelement <2 x float> %x, i32 0
  %c = fcmp ogt float %x0, 0.0
  br i1 %c, label %then, label %join
then:
  %s = call <2 x float> @h2(<2 x float> %x) #6
  br label %join
join:
  %v = phi <2 x float> [ %s, %then ], [ %x, %loop ]
  %po = getelementptr inbounds <2 x float>, ptr %out, i64 %g
  store <2 x float> %v, ptr %po, align 8
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @guarded_ints(
; CHECK:       vector.body:
; CHECK-NOT:     @g4_v8
; CHECK:       pred.call:
; CHECK-NEXT:    call <4 x i32> @g4(<4 x i32> %extractsubvec.)
; CHECK-NOT:     @g4_v8
; CHECK:       final.merge:
define void @guarded_ints(ptr %a, ptr %out, i64 %base) #2 {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds <4 x i32>, ptr %a, i64 %g
  %x = load <4 x i32>, ptr %pa, align 16
  %x0 = extractelement <4 x i32> %x, i32 0
  %c = icmp sgt i32 %x0, 0
  br i1 %c, label %then, label %join
then:
  %s = call <4 x i32> @g4(<4 x i32> %x) #3
  br label %join
join:
  %v = phi <4 x i32> [ %s, %then ], [ %x, %loop ]
  %po = getelementptr inbounds <4 x i32>, ptr %out, i64 %g
  store <4 x i32> %v, ptr %po, align 16
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

attributes #0 = { nounwind willreturn memory(none) }
attributes #1 = { nounwind willreturn memory(none) "vector-function-abi-variant"="_ZGV_LLVM_N4vv_f2(f2_v4)" }
attributes #2 = { "prefer-vector-width"="512" }
attributes #3 = { nounwind willreturn memory(none) "vector-function-abi-variant"="_ZGV_LLVM_N8v_g4(g4_v8)" }
attributes #4 = { nounwind willreturn memory(none) "vector-function-abi-variant"="_ZGV_LLVM_N4vv_mixed(mixed_v4)" }
attributes #5 = { nounwind willreturn memory(none) "vector-function-abi-variant"="_ZGV_LLVM_M4v_m2(m2_m4)" }
attributes #6 = { nounwind willreturn memory(none) "vector-function-abi-variant"="_ZGV_LLVM_N8v_h2(h2_v8)" }
