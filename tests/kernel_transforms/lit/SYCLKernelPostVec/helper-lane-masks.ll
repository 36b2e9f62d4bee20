; The ge and gt lane masks in a function's vector variant, which the
; vectoriser gives every lane: they take the lanes below the sub-group's
; size, asked once at the entry. So do the ballot's counts, scans and
; searches, which see only the sub-group's bits. Other masks, masks in a
; kernel's clone and masks with a mask of their own stay.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-postvec %s | FileCheck %s

; CHECK-LABEL: define internal <32 x i32> @_ZGVbN8_helper(
; CHECK-NEXT: [[SIZE:%.*]] = call i32 @_Z18get_sub_group_sizev()
; CHECK: [[SPLAT:%.*]] = shufflevector <8 x i32> {{.*}}, <8 x i32> poison, <8 x i32> zeroinitializer
; CHECK: [[LANES:%.*]] = icmp ult <8 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7>, [[SPLAT]]
; CHECK: [[MASK:%.*]] = sext <8 x i1> [[LANES]] to <8 x i32>
; CHECK: call <32 x i32> @_Z21get_sub_group_ge_maskDv8_j(<8 x i32> [[MASK]])
; CHECK: [[LANES2:%.*]] = icmp ult <8 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7>,
; CHECK: [[MASK2:%.*]] = sext <8 x i1> [[LANES2]] to <8 x i32>
; CHECK: call <32 x i32> @_Z21get_sub_group_gt_maskDv8_j(<8 x i32> [[MASK2]])
; CHECK: call <32 x i32> @_Z21get_sub_group_lt_maskDv8_j(<8 x i32> splat (i32 -1))
; CHECK: call <32 x i32> @_Z21get_sub_group_ge_maskDv8_j(<8 x i32> %mask)
; CHECK-NOT: get_sub_group_size
; CHECK-LABEL: define internal <8 x i32> @_ZGVbN8_counts(
; CHECK-NEXT: [[SIZE:%.*]] = call i32 @_Z18get_sub_group_sizev()
; CHECK: [[LANES:%.*]] = icmp ult <8 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7>,
; CHECK: [[MASK:%.*]] = sext <8 x i1> [[LANES]] to <8 x i32>
; CHECK: call <8 x i32> @_Z26sub_group_ballot_bit_countDv32_jDv8_j(<32 x i32> %v, <8 x i32> [[MASK]])
; CHECK: call <8 x i32> @_Z25sub_group_ballot_find_msbDv32_jDv8_j(<32 x i32> %v, <8 x i32> {{%.*}})
; CHECK: call <8 x i32> @_Z25sub_group_ballot_find_lsbDv32_jDv8_j(<32 x i32> %v, <8 x i32> {{%.*}})
; CHECK: call <8 x i32> @_Z31sub_group_ballot_inclusive_scanDv32_jDv8_j(<32 x i32> %v, <8 x i32> {{%.*}})
; CHECK: call <8 x i32> @_Z31sub_group_ballot_exclusive_scanDv32_jDv8_j(<32 x i32> %v, <8 x i32> {{%.*}})
; CHECK: call <8 x i32> @_Z28sub_group_ballot_bit_extractDv32_jDv8_jDv8_j(<32 x i32> %v, <8 x i32> %i, <8 x i32> splat (i32 -1))
; CHECK-NOT: get_sub_group_size
; CHECK-LABEL: define void @_ZGVbN8u_k(
; CHECK: call <32 x i32> @_Z21get_sub_group_ge_maskDv8_j(<8 x i32> splat (i32 -1))
; CHECK: declare i32 @_Z18get_sub_group_sizev() #[[QUERY:[0-9]+]]
; CHECK: attributes #[[QUERY]] = { nounwind willreturn memory(none) }

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare <32 x i32> @_Z21get_sub_group_ge_maskDv8_j(<8 x i32>)
declare <32 x i32> @_Z21get_sub_group_gt_maskDv8_j(<8 x i32>)
declare <32 x i32> @_Z21get_sub_group_lt_maskDv8_j(<8 x i32>)
declare <8 x i32> @_Z26sub_group_ballot_bit_countDv32_jDv8_j(<32 x i32>, <8 x i32>)
declare <8 x i32> @_Z25sub_group_ballot_find_msbDv32_jDv8_j(<32 x i32>, <8 x i32>)
declare <8 x i32> @_Z25sub_group_ballot_find_lsbDv32_jDv8_j(<32 x i32>, <8 x i32>)
declare <8 x i32> @_Z31sub_group_ballot_inclusive_scanDv32_jDv8_j(<32 x i32>, <8 x i32>)
declare <8 x i32> @_Z31sub_group_ballot_exclusive_scanDv32_jDv8_j(<32 x i32>, <8 x i32>)
declare <8 x i32> @_Z28sub_group_ballot_bit_extractDv32_jDv8_jDv8_j(<32 x i32>, <8 x i32>, <8 x i32>)

define internal <32 x i32> @_ZGVbN8_helper(<8 x i32> %mask) {
  %ge = call <32 x i32> @_Z21get_sub_group_ge_maskDv8_j(<8 x i32> splat (i32 -1))
  %gt = call <32 x i32> @_Z21get_sub_group_gt_maskDv8_j(<8 x i32> splat (i32 -1))
  %lt = call <32 x i32> @_Z21get_sub_group_lt_maskDv8_j(<8 x i32> splat (i32 -1))
  %own = call <32 x i32> @_Z21get_sub_group_ge_maskDv8_j(<8 x i32> %mask)
  %a = add <32 x i32> %ge, %gt
  %b = add <32 x i32> %lt, %own
  %r = add <32 x i32> %a, %b
  ret <32 x i32> %r
}

define internal <8 x i32> @_ZGVbN8_counts(<32 x i32> %v, <8 x i32> %i) {
  %count = call <8 x i32> @_Z26sub_group_ballot_bit_countDv32_jDv8_j(<32 x i32> %v, <8 x i32> splat (i32 -1))
  %msb = call <8 x i32> @_Z25sub_group_ballot_find_msbDv32_jDv8_j(<32 x i32> %v, <8 x i32> splat (i32 -1))
  %lsb = call <8 x i32> @_Z25sub_group_ballot_find_lsbDv32_jDv8_j(<32 x i32> %v, <8 x i32> splat (i32 -1))
  %in = call <8 x i32> @_Z31sub_group_ballot_inclusive_scanDv32_jDv8_j(<32 x i32> %v, <8 x i32> splat (i32 -1))
  %ex = call <8 x i32> @_Z31sub_group_ballot_exclusive_scanDv32_jDv8_j(<32 x i32> %v, <8 x i32> splat (i32 -1))
  %bit = call <8 x i32> @_Z28sub_group_ballot_bit_extractDv32_jDv8_jDv8_j(<32 x i32> %v, <8 x i32> %i, <8 x i32> splat (i32 -1))
  %a = add <8 x i32> %count, %msb
  %b = add <8 x i32> %lsb, %in
  %c = add <8 x i32> %ex, %bit
  %d = add <8 x i32> %a, %b
  %r = add <8 x i32> %c, %d
  ret <8 x i32> %r
}

define void @k(ptr %p) !vectorized_kernel !1 {
  ret void
}
define void @_ZGVbN8u_k(ptr %p) !scalar_kernel !2 {
  %ge = call <32 x i32> @_Z21get_sub_group_ge_maskDv8_j(<8 x i32> splat (i32 -1))
  store <32 x i32> %ge, ptr %p
  ret void
}

!sycl.kernels = !{!0}
!0 = !{ptr @k}
!1 = !{ptr @_ZGVbN8u_k}
!2 = !{ptr @k}
