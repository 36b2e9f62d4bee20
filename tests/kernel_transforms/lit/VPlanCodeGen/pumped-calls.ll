; Library calls whose vector function is narrower or wider than the loop's
; factor. A function of 4 lanes at VF 16 is called four times, each call on
; the next 4 lanes of every argument (a uniform argument's broadcast and a
; linear one's vector alike), and the four results are concatenated; under
; a mask each call takes its own 4 lanes of the mask. A masked function of
; 8 lanes at VF 4 is called once on the arguments padded with undefined
; lanes and the mask padded with lanes that are off, and only the first 4
; lanes of its result are kept; an unmasked call made with it passes a mask
; whose first 4 lanes are on.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v4 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s

target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

declare float @f3(float, float, float) #0
declare <4 x float> @f3_v4(<4 x float>, <4 x float>, <4 x float>) #0
declare float @g4(float) #0
declare <4 x float> @g4_m4(<4 x float>, <4 x i1>) #0
declare float @h8(float) #0
declare <8 x float> @h8_m8(<8 x float>, <8 x i1>) #0

; CHECK-LABEL: define void @pumped16(
; CHECK:         %[[U:.*]] = shufflevector <16 x float> %broadcast.splatinsert{{.*}}, <16 x float> poison, <16 x i32> zeroinitializer
; CHECK:       vector.body:
; CHECK:         %[[IV:.*]] = phi <16 x i32> [ <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7, i32 8, i32 9, i32 10, i32 11, i32 12, i32 13, i32 14, i32 15>
; CHECK:         %[[X:.*]] = load <16 x float>
; CHECK-NEXT:    %[[L:.*]] = sitofp <16 x i32> %[[IV]] to <16 x float>
; CHECK-NEXT:    %[[X0:.*]] = shufflevector <16 x float> %[[X]], <16 x float> poison, <4 x i32> <i32 0, i32 1, i32 2, i32 3>
; CHECK-NEXT:    %[[U0:.*]] = shufflevector <16 x float> %[[U]], <16 x float> poison, <4 x i32> <i32 0, i32 1, i32 2, i32 3>
; CHECK-NEXT:    %[[L0:.*]] = shufflevector <16 x float> %[[L]], <16 x float> poison, <4 x i32> <i32 0, i32 1, i32 2, i32 3>
; CHECK-NEXT:    %[[R0:.*]] = call <4 x float> @f3_v4(<4 x float> %[[X0]], <4 x float> %[[U0]], <4 x float> %[[L0]])
; CHECK-NEXT:    %[[X1:.*]] = shufflevector <16 x float> %[[X]], <16 x float> poison, <4 x i32> <i32 4, i32 5, i32 6, i32 7>
; CHECK-NEXT:    %[[U1:.*]] = shufflevector <16 x float> %[[U]], <16 x float> poison, <4 x i32> <i32 4, i32 5, i32 6, i32 7>
; CHECK-NEXT:    %[[L1:.*]] = shufflevector <16 x float> %[[L]], <16 x float> poison, <4 x i32> <i32 4, i32 5, i32 6, i32 7>
; CHECK-NEXT:    %[[R1:.*]] = call <4 x float> @f3_v4(<4 x float> %[[X1]], <4 x float> %[[U1]], <4 x float> %[[L1]])
; CHECK:         %[[L2:.*]] = shufflevector <16 x float> %[[L]], <16 x float> poison, <4 x i32> <i32 8, i32 9, i32 10, i32 11>
; CHECK-NEXT:    %[[R2:.*]] = call <4 x float> @f3_v4(<4 x float> %{{.*}}, <4 x float> %{{.*}}, <4 x float> %[[L2]])
; CHECK:         %[[L3:.*]] = shufflevector <16 x float> %[[L]], <16 x float> poison, <4 x i32> <i32 12, i32 13, i32 14, i32 15>
; CHECK-NEXT:    %[[R3:.*]] = call <4 x float> @f3_v4(<4 x float> %{{.*}}, <4 x float> %{{.*}}, <4 x float> %[[L3]])
; CHECK-NEXT:    %[[R01:.*]] = shufflevector <4 x float> %[[R0]], <4 x float> %[[R1]], <8 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7>
; CHECK-NEXT:    %[[R23:.*]] = shufflevector <4 x float> %[[R2]], <4 x float> %[[R3]], <8 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7>
; CHECK-NEXT:    %combined = shufflevector <8 x float> %[[R01]], <8 x float> %[[R23]], <16 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7, i32 8, i32 9, i32 10, i32 11, i32 12, i32 13, i32 14, i32 15>
; CHECK-NEXT:    getelementptr
; CHECK-NEXT:    store <16 x float> %combined
; CHECK-NOT:     call {{.*}}@f3_v4
; CHECK:       final.merge:
define void @pumped16(ptr %a, ptr %out, float %u, i64 %base) #4 {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds float, ptr %a, i64 %g
  %x = load float, ptr %pa, align 4
  %lin = sitofp i32 %i to float
  %r = call float @f3(float %x, float %u, float %lin) #1
  %po = getelementptr inbounds float, ptr %out, i64 %g
  store float %r, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 16
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @pumped_masked16(
; CHECK:       vector.body:
; CHECK:         %[[X:.*]] = load <16 x float>
; CHECK-NEXT:    %[[C:.*]] = fcmp ogt <16 x float> %[[X]], zeroinitializer
; CHECK:         %[[X0:.*]] = shufflevector <16 x float> %[[X]], <16 x float> poison, <4 x i32> <i32 0, i32 1, i32 2, i32 3>
; CHECK-NEXT:    %[[M0:.*]] = shufflevector <16 x i1> %[[C]], <16 x i1> poison, <4 x i32> <i32 0, i32 1, i32 2, i32 3>
; CHECK-NEXT:    call <4 x float> @g4_m4(<4 x float> %[[X0]], <4 x i1> %[[M0]])
; CHECK:         %[[M1:.*]] = shufflevector <16 x i1> %[[C]], <16 x i1> poison, <4 x i32> <i32 4, i32 5, i32 6, i32 7>
; CHECK-NEXT:    call <4 x float> @g4_m4(<4 x float> %{{.*}}, <4 x i1> %[[M1]])
; CHECK:         %[[M2:.*]] = shufflevector <16 x i1> %[[C]], <16 x i1> poison, <4 x i32> <i32 8, i32 9, i32 10, i32 11>
; CHECK-NEXT:    call <4 x float> @g4_m4(<4 x float> %{{.*}}, <4 x i1> %[[M2]])
; CHECK:         %[[X3:.*]] = shufflevector <16 x float> %[[X]], <16 x float> poison, <4 x i32> <i32 12, i32 13, i32 14, i32 15>
; CHECK-NEXT:    %[[M3:.*]] = shufflevector <16 x i1> %[[C]], <16 x i1> poison, <4 x i32> <i32 12, i32 13, i32 14, i32 15>
; CHECK-NEXT:    call <4 x float> @g4_m4(<4 x float> %[[X3]], <4 x i1> %[[M3]])
; CHECK:         %combined = shufflevector <8 x float> %{{.*}}, <8 x float> %{{.*}}, <16 x i32>
; CHECK:         select <16 x i1> %[[C]], <16 x float> %combined, <16 x float> %[[X]]
; CHECK-NOT:     call {{.*}}@g4_m4
; CHECK:       final.merge:
define void @pumped_masked16(ptr %a, ptr %out, i64 %base) #4 {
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
  %s = call float @g4(float %x) #2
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

; CHECK-LABEL: define void @cut_masked4(
; CHECK:       vector.body:
; CHECK:         %[[X:.*]] = load <4 x float>
; CHECK-NEXT:    %[[C:.*]] = fcmp ogt <4 x float> %[[X]], zeroinitializer
; CHECK:         %[[M:.*]] = shufflevector <4 x i1> %[[C]], <4 x i1> zeroinitializer, <8 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 4, i32 4, i32 4>
; CHECK-NEXT:    %[[XX:.*]] = shufflevector <4 x float> %[[X]], <4 x float> poison, <8 x i32> <i32 0, i32 1, i32 2, i32 3, i32 poison, i32 poison, i32 poison, i32 poison>
; CHECK-NEXT:    %[[R:.*]] = call <8 x float> @h8_m8(<8 x float> %[[XX]], <8 x i1> %[[M]])
; CHECK-NEXT:    %cut.result = shufflevector <8 x float> %[[R]], <8 x float> poison, <4 x i32> <i32 0, i32 1, i32 2, i32 3>
; CHECK:         select <4 x i1> %[[C]], <4 x float> %cut.result, <4 x float> %[[X]]
; CHECK-NOT:     call {{.*}}@h8
; CHECK:       final.merge:
define void @cut_masked4(ptr %a, ptr %out, i64 %base) {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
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
  %s = call float @h8(float %x) #3
  br label %join
join:
  %v = phi float [ %s, %then ], [ %x, %loop ]
  %po = getelementptr inbounds float, ptr %out, i64 %g
  store float %v, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 4
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @cut_unmasked4(
; CHECK:       vector.body:
; CHECK:         %[[X:.*]] = load <4 x float>
; CHECK-NEXT:    %[[XX:.*]] = shufflevector <4 x float> %[[X]], <4 x float> poison, <8 x i32> <i32 0, i32 1, i32 2, i32 3, i32 poison, i32 poison, i32 poison, i32 poison>
; CHECK-NEXT:    %[[R:.*]] = call <8 x float> @h8_m8(<8 x float> %[[XX]], <8 x i1> <i1 true, i1 true, i1 true, i1 true, i1 false, i1 false, i1 false, i1 false>)
; CHECK-NEXT:    %cut.result = shufflevector <8 x float> %[[R]], <8 x float> poison, <4 x i32> <i32 0, i32 1, i32 2, i32 3>
; CHECK-NEXT:    getelementptr
; CHECK-NEXT:    store <4 x float> %cut.result
; CHECK:       final.merge:
define void @cut_unmasked4(ptr %a, ptr %out, i64 %base) {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds float, ptr %a, i64 %g
  %x = load float, ptr %pa, align 4
  %s = call float @h8(float %x) #3
  %po = getelementptr inbounds float, ptr %out, i64 %g
  store float %s, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 4
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

attributes #0 = { nounwind willreturn memory(none) }
attributes #1 = { nounwind willreturn memory(none) "vector-function-abi-variant"="_ZGV_LLVM_N4vvv_f3(f3_v4)" }
attributes #2 = { nounwind willreturn memory(none) "vector-function-abi-variant"="_ZGV_LLVM_M4v_g4(g4_m4)" }
attributes #3 = { nounwind willreturn memory(none) "vector-function-abi-variant"="_ZGV_LLVM_M8v_h8(h8_m8)" }
attributes #4 = { "prefer-vector-width"="512" }
