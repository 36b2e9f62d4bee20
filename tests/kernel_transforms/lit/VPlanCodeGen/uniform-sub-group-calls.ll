; A sub-group collective whose value is the same in every lane is computed
; where it is called, not by its masked variant: over the lanes of the
; call's block, a reduce by add is the value times their count, by min,
; max, and or or the value itself; an inclusive scan by add is the value
; times the lane's rank among them counting itself, an exclusive one the
; value times the lanes before it; an exclusive scan by min, max, and or or
; gives the operation's identity to a lane with none before it. Broadcasts
; and one-source shuffles copy the value. Without a lane condition every
; lane counts. A floating-point fold, a two-source shuffle and a call on a
; value that differs between lanes still call their variants. With
; "-vplan-cg-uniform-sub-group-folds=false" every call goes to its variant.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-cg-uniform-sub-group-folds=false %s | FileCheck %s --check-prefix=OFF

target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare i32 @_Z20sub_group_reduce_addi(i32) #0
declare i8 @_Z20sub_group_reduce_addc(i8) #0
declare i16 @_Z20sub_group_reduce_mint(i16) #0
declare i32 @_Z32sub_group_non_uniform_reduce_andj(i32) #0
declare float @_Z20sub_group_reduce_addf(float) #0
declare i32 @_Z28sub_group_scan_inclusive_addi(i32) #0
declare i64 @_Z28sub_group_scan_inclusive_addl(i64) #0
declare i32 @_Z28sub_group_scan_exclusive_addi(i32) #0
declare i32 @_Z28sub_group_scan_exclusive_minj(i32) #0
declare i32 @_Z28sub_group_scan_exclusive_maxi(i32) #0
declare i64 @_Z28sub_group_scan_exclusive_maxm(i64) #0
declare i8 @_Z40sub_group_non_uniform_scan_exclusive_andc(i8) #0
declare i32 @_Z39sub_group_non_uniform_scan_inclusive_ori(i32) #0
declare i32 @_Z19sub_group_broadcastij(i32, i32) #0
declare i32 @_Z21sub_group_shuffle_xorij(i32, i32) #0
declare i32 @_Z25sub_group_broadcast_firsti(i32) #0
declare i32 @_Z26zemyx_sub_group_shuffle_upiij(i32, i32, i32) #0

; CHECK-LABEL: define void @every_lane(
; CHECK:         %[[B:.*]] = insertelement <8 x i32> poison, i32 %u, i64 0
; CHECK:         %[[US:.*]] = shufflevector <8 x i32> %[[B]], <8 x i32> poison, <8 x i32> zeroinitializer
; CHECK:       vector.body:
; CHECK:         %[[X:.*]] = load <8 x i32>
; CHECK:         mul i32 %u, 8
; CHECK:         mul <8 x i32> %[[US]], <i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7, i32 8>
; CHECK:         mul <8 x i32> %[[US]], <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7>
; CHECK:         select <8 x i1> <i1 true, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false>, <8 x i32> splat (i32 -1), <8 x i32> %[[US]]
; CHECK:         select <8 x i1> <i1 true, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false>, <8 x i32> splat (i32 -2147483648), <8 x i32> %[[US]]
; The value that differs between lanes and the float still go to the
; library.
; CHECK:         call <8 x i32> @_Z28sub_group_scan_inclusive_addDv8_iDv8_j(<8 x i32> %[[X]],
; CHECK:         call <8 x float> @_Z20sub_group_reduce_addDv8_fDv8_j(
; CHECK-NOT:     call {{.*}}@_Z20sub_group_reduce_addDv8_i
; CHECK-NOT:     call {{.*}}@_Z28sub_group_scan_exclusive
; CHECK:       final.merge:
; OFF-LABEL:   define void @every_lane(
; OFF:           call <8 x i32> @_Z20sub_group_reduce_addDv8_iDv8_j(<8 x i32> %broadcast.splat
; OFF:           call <8 x i32> @_Z28sub_group_scan_exclusive_minDv8_jDv8_j(
; OFF-NOT:       sg.scan
; OFF:         final.merge:
define void @every_lane(ptr %a, ptr %out, i64 %base, i32 %u, float %uf) {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %x = load i32, ptr %pa, align 4
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %u) #1
  %si = call i32 @_Z28sub_group_scan_inclusive_addi(i32 %u) #2
  %se = call i32 @_Z28sub_group_scan_exclusive_addi(i32 %u) #3
  %mn = call i32 @_Z28sub_group_scan_exclusive_minj(i32 %u) #4
  %mx = call i32 @_Z28sub_group_scan_exclusive_maxi(i32 %u) #5
  %sx = call i32 @_Z28sub_group_scan_inclusive_addi(i32 %x) #2
  %f = call float @_Z20sub_group_reduce_addf(float %uf) #6
  %fi = fptosi float %f to i32
  %s1 = add i32 %r, %si
  %s2 = add i32 %s1, %se
  %s3 = add i32 %s2, %mn
  %s4 = add i32 %s3, %mx
  %s5 = add i32 %s4, %sx
  %s = add i32 %s5, %fi
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %s, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Under a lane condition the lanes are the block's mask: its bits counted,
; and for lane l those below l (up to l when inclusive).
; CHECK-LABEL: define void @some_lanes(
; CHECK:       vector.body:
; CHECK:         %[[C:.*]] = icmp sgt <8 x i32> %[[X:.*]], zeroinitializer
; CHECK:         %[[L8:.*]] = bitcast <8 x i1> %[[C]] to i8
; CHECK:         %[[N8:.*]] = call i8 @llvm.ctpop.i8(i8 %[[L8]])
; CHECK:         mul i8 %u8, %[[N8]]
; CHECK:         %[[L:.*]] = bitcast <8 x i1> %[[C]] to i8
; CHECK:         %[[LS:.*]] = shufflevector <8 x i8> %{{.*}}, <8 x i8> poison, <8 x i32> zeroinitializer
; CHECK:         %[[BI:.*]] = and <8 x i8> %[[LS]], <i8 1, i8 3, i8 7, i8 15, i8 31, i8 63, i8 127, i8 -1>
; CHECK:         %[[PI:.*]] = call <8 x i8> @llvm.ctpop.v8i8(<8 x i8> %[[BI]])
; CHECK:         %[[RI:.*]] = zext <8 x i8> %[[PI]] to <8 x i64>
; CHECK:         mul <8 x i64> %{{.*}}, %[[RI]]
; CHECK:         %[[BE:.*]] = and <8 x i8> %{{.*}}, <i8 0, i8 1, i8 3, i8 7, i8 15, i8 31, i8 63, i8 127>
; CHECK:         %[[PE:.*]] = call <8 x i8> @llvm.ctpop.v8i8(<8 x i8> %[[BE]])
; CHECK:         %[[RE:.*]] = zext <8 x i8> %[[PE]] to <8 x i64>
; CHECK:         %[[FE:.*]] = icmp eq <8 x i64> %[[RE]], zeroinitializer
; CHECK:         select <8 x i1> %[[FE]], <8 x i64> zeroinitializer, <8 x i64>
; CHECK:         %[[BA:.*]] = and <8 x i8> %{{.*}}, <i8 0, i8 1, i8 3, i8 7, i8 15, i8 31, i8 63, i8 127>
; CHECK:         %[[PA:.*]] = call <8 x i8> @llvm.ctpop.v8i8(<8 x i8> %[[BA]])
; CHECK:         %[[FA:.*]] = icmp eq <8 x i8> %[[PA]], zeroinitializer
; CHECK:         select <8 x i1> %[[FA]], <8 x i8> splat (i8 -1), <8 x i8>
; CHECK:         call <8 x i32> @_Z26zemyx_sub_group_shuffle_upDv8_iS_Dv8_jDv8_j(
; CHECK:         call <8 x i32> @_Z19sub_group_broadcastDv8_ijDv8_j(<8 x i32> %[[X]], i32 3,
; The min, and, or, broadcast, shuffle and broadcast-first of the value
; are the value: no call is left for them.
; CHECK-NOT:     call {{.*}}@_Z20sub_group_reduce_
; CHECK-NOT:     call {{.*}}@_Z32sub_group_non_uniform_reduce_and
; CHECK-NOT:     call {{.*}}@_Z39sub_group_non_uniform_scan_inclusive_or
; CHECK-NOT:     call {{.*}}@_Z21sub_group_shuffle_xor
; CHECK-NOT:     call {{.*}}@_Z25sub_group_broadcast_first
; CHECK:       final.merge:
define void @some_lanes(ptr %a, ptr %out, i64 %base, i8 %u8, i16 %u16, i32 %u, i64 %ul) {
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
  %r8 = call i8 @_Z20sub_group_reduce_addc(i8 %u8) #7
  %il = call i64 @_Z28sub_group_scan_inclusive_addl(i64 %ul) #8
  %xl = call i64 @_Z28sub_group_scan_exclusive_maxm(i64 %ul) #9
  %a8 = call i8 @_Z40sub_group_non_uniform_scan_exclusive_andc(i8 %u8) #10
  %up = call i32 @_Z26zemyx_sub_group_shuffle_upiij(i32 %u, i32 %u, i32 1) #11
  %bx = call i32 @_Z19sub_group_broadcastij(i32 %x, i32 3) #12
  %m16 = call i16 @_Z20sub_group_reduce_mint(i16 %u16) #13
  %an = call i32 @_Z32sub_group_non_uniform_reduce_andj(i32 %u) #14
  %or = call i32 @_Z39sub_group_non_uniform_scan_inclusive_ori(i32 %u) #15
  %sh = call i32 @_Z21sub_group_shuffle_xorij(i32 %u, i32 1) #16
  %bf = call i32 @_Z25sub_group_broadcast_firsti(i32 %u) #17
  %w8 = sext i8 %r8 to i32
  %wl = trunc i64 %il to i32
  %wx = trunc i64 %xl to i32
  %wa = sext i8 %a8 to i32
  %w16 = sext i16 %m16 to i32
  %t1 = add i32 %w8, %wl
  %t2 = add i32 %t1, %wx
  %t3 = add i32 %t2, %wa
  %t4 = add i32 %t3, %up
  %t5 = add i32 %t4, %bx
  %t6 = add i32 %t5, %w16
  %t7 = add i32 %t6, %an
  %t8 = add i32 %t7, %or
  %t9 = add i32 %t8, %sh
  %t = add i32 %t9, %bf
  br label %join
join:
  %v = phi i32 [ %t, %then ], [ -1, %loop ]
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %v, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

attributes #0 = { convergent nounwind }
attributes #1 = { convergent nounwind "has-vplan-mask" "kernel-call-once" "vector-variants"="_ZGVbM8v__Z20sub_group_reduce_addi(_Z20sub_group_reduce_addDv8_iDv8_j)" }
attributes #2 = { convergent nounwind "has-vplan-mask" "kernel-call-once" "vector-variants"="_ZGVbM8v__Z28sub_group_scan_inclusive_addi(_Z28sub_group_scan_inclusive_addDv8_iDv8_j)" }
attributes #3 = { convergent nounwind "has-vplan-mask" "kernel-call-once" "vector-variants"="_ZGVbM8v__Z28sub_group_scan_exclusive_addi(_Z28sub_group_scan_exclusive_addDv8_iDv8_j)" }
attributes #4 = { convergent nounwind "has-vplan-mask" "kernel-call-once" "vector-variants"="_ZGVbM8v__Z28sub_group_scan_exclusive_minj(_Z28sub_group_scan_exclusive_minDv8_jDv8_j)" }
attributes #5 = { convergent nounwind "has-vplan-mask" "kernel-call-once" "vector-variants"="_ZGVbM8v__Z28sub_group_scan_exclusive_maxi(_Z28sub_group_scan_exclusive_maxDv8_iDv8_j)" }
attributes #6 = { convergent nounwind "has-vplan-mask" "kernel-call-once" "vector-variants"="_ZGVbM8v__Z20sub_group_reduce_addf(_Z20sub_group_reduce_addDv8_fDv8_j)" }
attributes #7 = { convergent nounwind "has-vplan-mask" "kernel-call-once" "vector-variants"="_ZGVbM8v__Z20sub_group_reduce_addc(_Z20sub_group_reduce_addDv8_cDv8_j)" }
attributes #8 = { convergent nounwind "has-vplan-mask" "kernel-call-once" "vector-variants"="_ZGVbM8v__Z28sub_group_scan_inclusive_addl(_Z28sub_group_scan_inclusive_addDv8_lDv8_j)" }
attributes #9 = { convergent nounwind "has-vplan-mask" "kernel-call-once" "vector-variants"="_ZGVbM8v__Z28sub_group_scan_exclusive_maxm(_Z28sub_group_scan_exclusive_maxDv8_mDv8_j)" }
attributes #10 = { convergent nounwind "has-vplan-mask" "kernel-call-once" "vector-variants"="_ZGVbM8v__Z40sub_group_non_uniform_scan_exclusive_andc(_Z40sub_group_non_uniform_scan_exclusive_andDv8_cDv8_j)" }
attributes #11 = { convergent nounwind "has-vplan-mask" "kernel-call-once" "vector-variants"="_ZGVbM8vvv__Z26zemyx_sub_group_shuffle_upiij(_Z26zemyx_sub_group_shuffle_upDv8_iS_Dv8_jDv8_j)" }
attributes #12 = { convergent nounwind "has-vplan-mask" "kernel-call-once" "vector-variants"="_ZGVbM8vu__Z19sub_group_broadcastij(_Z19sub_group_broadcastDv8_ijDv8_j)" }
attributes #13 = { convergent nounwind "has-vplan-mask" "kernel-call-once" "vector-variants"="_ZGVbM8v__Z20sub_group_reduce_mint(_Z20sub_group_reduce_minDv8_tDv8_j)" }
attributes #14 = { convergent nounwind "has-vplan-mask" "kernel-call-once" "vector-variants"="_ZGVbM8v__Z32sub_group_non_uniform_reduce_andj(_Z32sub_group_non_uniform_reduce_andDv8_jDv8_j)" }
attributes #15 = { convergent nounwind "has-vplan-mask" "kernel-call-once" "vector-variants"="_ZGVbM8v__Z39sub_group_non_uniform_scan_inclusive_ori(_Z39sub_group_non_uniform_scan_inclusive_orDv8_iDv8_j)" }
attributes #16 = { convergent nounwind "has-vplan-mask" "kernel-call-once" "vector-variants"="_ZGVbM8vv__Z21sub_group_shuffle_xorij(_Z21sub_group_shuffle_xorDv8_iDv8_jDv8_j)" }
attributes #17 = { convergent nounwind "has-vplan-mask" "kernel-call-once" "vector-variants"="_ZGVbM8v__Z25sub_group_broadcast_firsti(_Z25sub_group_broadcast_firstDv8_iDv8_j)" }
