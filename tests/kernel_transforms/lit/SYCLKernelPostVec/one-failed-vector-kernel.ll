; A kernel with sub-groups keeps a vector kernel only where it serves every
; group shape. The masked one alone does (the work-group loop runs it over
; every work-item, its mask ending partial sub-groups); the unmasked one
; alone does not (the items past its last full width, and groups of other
; sizes, would run the scalar kernel, whose sub-group calls see one lane
; each). So when the masked vector kernel failed, the unmasked one goes
; too and the kernel emulates its sub-groups at the width; when the
; unmasked one failed, the masked one stays. A kernel without sub-groups
; keeps whichever survived.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-postvec %s | FileCheck %s
; RUN: zemyx-opt -S -passes=sycl-kernel-postvec,sycl-kernel-postvec %s | FileCheck %s
; CHECK-NOT: define void @_ZGVbN8u_masked_failed(
; CHECK-NOT: define void @_ZGVbM8u_masked_failed(
; CHECK-NOT: define void @_ZGVbN8u_unmasked_failed(

; CHECK: define void @masked_failed(ptr %p) #{{[0-9]+}} !kernel_has_sub_groups !{{[0-9]+}} !sg_emu_size ![[EIGHT:[0-9]+]] !no_barrier_path !{{[0-9]+}} {
; CHECK: define void @unmasked_failed(ptr %p) #{{[0-9]+}} !kernel_has_sub_groups !{{[0-9]+}} !vectorized_masked_kernel ![[UM:[0-9]+]] !vectorized_width ![[ONE:[0-9]+]] {
; CHECK: define void @_ZGVbM8u_unmasked_failed(ptr %p, <8 x i32> %mask)
; CHECK: define void @plain(ptr %p) !vectorized_kernel ![[PV:[0-9]+]] !vectorized_width ![[ONE]] {
; CHECK: define void @_ZGVbN8u_plain(ptr %p)
; CHECK-NOT: define void @_ZGVbM8u_plain(
; CHECK-DAG: ![[EIGHT]] = !{i32 8}
; CHECK-DAG: ![[ONE]] = !{i32 1}
; CHECK-DAG: ![[UM]] = !{ptr @_ZGVbM8u_unmasked_failed}
; CHECK-DAG: ![[PV]] = !{ptr @_ZGVbN8u_plain}

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

define void @masked_failed(ptr %p) #0 !recommended_vector_length !8 !kernel_has_sub_groups !2 !vectorized_kernel !20 !vectorized_masked_kernel !21 !vectorized_width !1 {
  ret void
}
define void @_ZGVbN8u_masked_failed(ptr %p) #0 !recommended_vector_length !8 {
  store <8 x i32> zeroinitializer, ptr %p
  ret void
}
define void @_ZGVbM8u_masked_failed(ptr %p, <8 x i32> %mask) #1 !recommended_vector_length !8 {
  store <8 x i32> %mask, ptr %p
  ret void
}

define void @unmasked_failed(ptr %p) #0 !recommended_vector_length !8 !kernel_has_sub_groups !2 !vectorized_kernel !22 !vectorized_masked_kernel !23 !vectorized_width !1 {
  ret void
}
define void @_ZGVbN8u_unmasked_failed(ptr %p) #1 !recommended_vector_length !8 {
  store <8 x i32> zeroinitializer, ptr %p
  ret void
}
define void @_ZGVbM8u_unmasked_failed(ptr %p, <8 x i32> %mask) #0 !recommended_vector_length !8 {
  store <8 x i32> %mask, ptr %p
  ret void
}

define void @plain(ptr %p) !recommended_vector_length !8 !vectorized_kernel !24 !vectorized_masked_kernel !25 !vectorized_width !1 {
  ret void
}
define void @_ZGVbN8u_plain(ptr %p) !recommended_vector_length !8 {
  store <8 x i32> zeroinitializer, ptr %p
  ret void
}
define void @_ZGVbM8u_plain(ptr %p, <8 x i32> %mask) "vector-variant-failure"="Bailout" !recommended_vector_length !8 {
  store <8 x i32> %mask, ptr %p
  ret void
}

attributes #0 = { "has-sub-groups" }
attributes #1 = { "has-sub-groups" "vector-variant-failure"="Bailout" }

!sycl.kernels = !{!10}
!1 = !{i32 1}
!2 = !{i1 true}
!8 = !{i32 8}
!10 = !{ptr @masked_failed, ptr @unmasked_failed, ptr @plain}
!20 = !{ptr @_ZGVbN8u_masked_failed}
!21 = !{ptr @_ZGVbM8u_masked_failed}
!22 = !{ptr @_ZGVbN8u_unmasked_failed}
!23 = !{ptr @_ZGVbM8u_unmasked_failed}
!24 = !{ptr @_ZGVbN8u_plain}
!25 = !{ptr @_ZGVbM8u_plain}
