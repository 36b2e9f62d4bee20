; Values of vector type widen to VF times their elements, each lane's
; elements together (lane L's at N*L to N*L+N-1), as the library's vector
; variants take and give them: elements put in at a constant index from
; nothing become one shuffle of the lanes' scalars, arithmetic stays one
; wide operation, a sub-group broadcast of a uint4 calls its <32 x i32>
; variant, a constant-index extract takes every N-th element from the
; index on, and a lane-varying swizzle becomes one wide shuffle.
; A lane mask under a lane condition takes the sub-group's lanes (the
; clone's mask argument), not the lanes the condition leaves on.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s
;
; A forced unroll factor leaves the lane loops at UF 1 (their trip count
; is the factor), and the sub-group calls keep their 8-lane variants,
; although selection priced the plan at the remainder's smaller factors
; too, where they have none. At a forced factor of 4 the lane mask has no
; variant: one call cannot give each lane its own mask, so the loop stays
; scalar with the bail-out remark.
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-force-uf=2 %s | FileCheck %s
; RUN: zemyx-opt -S -mcpu=x86-64-v4 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-force-uf=4 %s | FileCheck %s
; RUN: zemyx-opt -disable-output -mcpu=x86-64-v4 -zemyx-opt-report=medium -passes='function(vpo-cfg-restructuring,vplan-vec),zemyx-ir-optreport-emitter' -vplan-force-vf=4 %s 2>&1 | FileCheck %s --check-prefix=VF4

target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare <4 x i32> @_Z19sub_group_broadcastDv4_jj(<4 x i32>, i32) #0
declare <4 x i32> @_Z21get_sub_group_lt_maskv() #0
; The masked clone's scalar kernel: an argument fewer.
declare void @lanes_under_condition_scalar(ptr, ptr, i64)

; CHECK-LABEL: define void @vectors(
; CHECK:       vector.body:
; CHECK:         %[[X:.*]] = load <8 x i32>
; CHECK:         %[[V:.*]] = shufflevector <8 x i32> %[[X]], <8 x i32> poison, <32 x i32> <i32 0, i32 poison, i32 poison, i32 poison, i32 1,
; CHECK:         %[[W:.*]] = add <32 x i32> %{{.*}}, splat (i32 1)
; CHECK:         %[[B:.*]] = call <32 x i32> @_Z19sub_group_broadcastDv32_jjDv8_j(<32 x i32> %[[W]], i32 3, <8 x i32> splat (i32 -1))
; CHECK:         %[[S:.*]] = shufflevector <32 x i32> %[[B]], <32 x i32> %[[B]], <32 x i32> <i32 3, i32 2, i32 1, i32 0, i32 7, i32 6, i32 5, i32 4,
; CHECK:         shufflevector <32 x i32> %[[S]], <32 x i32> poison, <8 x i32> <i32 2, i32 6, i32 10, i32 14, i32 18, i32 22, i32 26, i32 30>
; CHECK-NOT:     call <4 x i32> @_Z19sub_group_broadcastDv4_jj
; CHECK:       final.merge:
define void @vectors(ptr %a, ptr %out, i64 %base) {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %x = load i32, ptr %pa, align 4
  %v = insertelement <4 x i32> poison, i32 %x, i64 0
  %v1 = insertelement <4 x i32> %v, i32 %i, i64 1
  %v2 = insertelement <4 x i32> %v1, i32 7, i64 2
  %v3 = insertelement <4 x i32> %v2, i32 %x, i64 3
  %w = add <4 x i32> %v3, splat (i32 1)
  %b = call <4 x i32> @_Z19sub_group_broadcastDv4_jj(<4 x i32> %w, i32 3) #1
  %s = shufflevector <4 x i32> %b, <4 x i32> %b, <4 x i32> <i32 3, i32 2, i32 1, i32 0>
  %e = extractelement <4 x i32> %s, i64 2
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %e, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; VF4-LABEL: Begin optimization report for: lanes_under_condition
; VF4:         remark #15436: loop was not vectorized:
; VF4-NOT:     remark #15301
; VF4:       LOOP END
; CHECK-LABEL: define void @lanes_under_condition(
; CHECK:       vector.body:
; CHECK:         %[[LANES:.*]] = icmp ne <8 x i32> %mask, zeroinitializer
; CHECK:         %[[M:.*]] = sext <8 x i1> %[[LANES]] to <8 x i32>
; CHECK:         call <32 x i32> @_Z21get_sub_group_lt_maskDv8_j(<8 x i32> %[[M]])
; CHECK:       final.merge:
define void @lanes_under_condition(ptr %a, ptr %out, i64 %base, <8 x i32> %mask) !scalar_kernel !0 {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %x = load i32, ptr %pa, align 4
  %c = icmp sgt i32 %x, 0
  br i1 %c, label %then, label %join
then:
  %m = call <4 x i32> @_Z21get_sub_group_lt_maskv() #2
  %lo = extractelement <4 x i32> %m, i64 0
  br label %join
join:
  %r = phi i32 [ %lo, %then ], [ -1, %loop ]
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

!0 = !{ptr @lanes_under_condition_scalar}

attributes #0 = { convergent nounwind }
attributes #1 = { convergent nounwind "has-vplan-mask" "kernel-call-once" "vector-variants"="_ZGVbM8vu__Z19sub_group_broadcastDv4_jj(_Z19sub_group_broadcastDv32_jjDv8_j)" }
attributes #2 = { convergent nounwind "has-vplan-mask" "kernel-call-once" "opencl-vec-non-uniform-return" "vector-variants"="_ZGVbM8__Z21get_sub_group_lt_maskv(_Z21get_sub_group_lt_maskDv8_j)" }
