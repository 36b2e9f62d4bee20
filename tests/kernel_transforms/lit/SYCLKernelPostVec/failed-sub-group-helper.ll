; A failed variant of a function with sub-group calls stays a lane loop over
; the scalar function, whose sub-group calls would each see one lane: a
; vector kernel calling one, directly or through another variant, loses its
; link with its sibling, and the kernel emulates its sub-groups at the
; width. A call through a function pointer may reach any function whose
; address is taken (a table's variants): a vector kernel calling through a
; table that holds such a failed variant, after lowering or still through
; the placeholder, loses its links as well (and the kernel's own call
; through the table keeps its variants); a plain indirect call of
; another argument count does not. A failed variant without sub-group
; calls, or a good one with them, keeps the vector kernels. Failed
; variants nothing calls any more go.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-postvec %s | FileCheck %s
; RUN: zemyx-opt -S -passes=sycl-kernel-postvec,sycl-kernel-postvec %s | FileCheck %s
; CHECK-NOT: @_ZGVbN8u_deep(
; CHECK-NOT: @_ZGVbM8u_deep(
; CHECK-NOT: @_ZGVbN8u_direct(
; CHECK-NOT: @_ZGVbM8v_helper(

; CHECK: define void @deep(ptr %p) #{{[0-9]+}} !kernel_has_sub_groups !{{[0-9]+}} !sg_emu_size ![[EIGHT:[0-9]+]] !no_barrier_path !{{[0-9]+}} {
; CHECK: define void @direct(ptr %p) #{{[0-9]+}} !kernel_has_sub_groups !{{[0-9]+}} !sg_emu_size ![[EIGHT]] !no_barrier_path !{{[0-9]+}} {
; CHECK-NOT: @_ZGVbN8uu_table_call(
; CHECK-NOT: @_ZGVbN8u_placeholder(
; CHECK: define void @table_call(ptr %p, ptr %t) #{{[0-9]+}} !kernel_has_sub_groups !{{[0-9]+}} !sg_emu_size ![[EIGHT]] !no_barrier_path !{{[0-9]+}} {
; CHECK: define void @placeholder(ptr %p) #{{[0-9]+}} !kernel_has_sub_groups !{{[0-9]+}} !sg_emu_size ![[EIGHT]] !no_barrier_path !{{[0-9]+}} {
; An emulated kernel's call through a table keeps its variants (the table
; holds nothing else); its other calls lose theirs.
; CHECK-NEXT: call i32 @__zemyx_indirect_call_i32(ptr @T, i32 0) #[[TABLECALL:[0-9]+]]
; CHECK-NEXT: call i32 @helper(i32 %r){{$}}
; CHECK: define void @other_arity(ptr %p, ptr %t) #{{[0-9]+}} !kernel_has_sub_groups !{{[0-9]+}} !vectorized_kernel ![[OV:[0-9]+]] {
; CHECK: define void @_ZGVbN8uu_other_arity(ptr %p, ptr %t)
; CHECK: define void @plain(ptr %p) !vectorized_kernel ![[PV:[0-9]+]] {
; CHECK: define void @_ZGVbN8u_plain(ptr %p)
; CHECK: define void @good(ptr %p) #{{[0-9]+}} !kernel_has_sub_groups !{{[0-9]+}} !vectorized_kernel ![[GV:[0-9]+]] {
; CHECK: define void @_ZGVbN8u_good(ptr %p)
; CHECK-DAG: attributes #[[TABLECALL]] = { "vector-variants"="_ZGVbN8v___zemyx_indirect_call_XXX,_ZGVbM8v___zemyx_indirect_call_XXX" }
; CHECK-DAG: ![[EIGHT]] = !{i32 8}
; CHECK-DAG: ![[OV]] = !{ptr @_ZGVbN8uu_other_arity}
; CHECK-DAG: ![[PV]] = !{ptr @_ZGVbN8u_plain}
; CHECK-DAG: ![[GV]] = !{ptr @_ZGVbN8u_good}

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare i32 @_Z20sub_group_reduce_addi(i32) #0

define internal i32 @helper(i32 %x) #0 {
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %x)
  ret i32 %r
}
define internal <8 x i32> @_ZGVbN8v_helper(<8 x i32> %x) #1 {
  ret <8 x i32> %x
}
define internal <8 x i32> @_ZGVbM8v_helper(<8 x i32> %x, <8 x i32> %mask) #1 {
  ret <8 x i32> %x
}
define internal <8 x i32> @_ZGVbN8v_mid(<8 x i32> %x) #0 {
  %r = call <8 x i32> @_ZGVbN8v_helper(<8 x i32> %x)
  ret <8 x i32> %r
}
define internal <8 x i32> @_ZGVbN8v_fine(<8 x i32> %x) #0 {
  ret <8 x i32> %x
}
define internal <8 x i32> @_ZGVbN8v_nosg(<8 x i32> %x) "vector-variant-failure"="Bailout" {
  ret <8 x i32> %x
}

; Through another variant, from both vector kernels.
define void @deep(ptr %p) #0 !recommended_vector_length !8 !kernel_has_sub_groups !2 !vectorized_kernel !20 !vectorized_masked_kernel !21 {
  ret void
}
define void @_ZGVbN8u_deep(ptr %p) #0 !recommended_vector_length !8 {
  %r = call <8 x i32> @_ZGVbN8v_mid(<8 x i32> zeroinitializer)
  store <8 x i32> %r, ptr %p
  ret void
}
define void @_ZGVbM8u_deep(ptr %p, <8 x i32> %mask) #0 !recommended_vector_length !8 {
  %r = call <8 x i32> @_ZGVbM8v_helper(<8 x i32> zeroinitializer, <8 x i32> %mask)
  store <8 x i32> %r, ptr %p
  ret void
}

; Directly, from the unmasked vector kernel alone: the masked one goes too.
define void @direct(ptr %p) #0 !recommended_vector_length !8 !kernel_has_sub_groups !2 !vectorized_kernel !22 !vectorized_masked_kernel !23 {
  ret void
}
define void @_ZGVbN8u_direct(ptr %p) #0 !recommended_vector_length !8 {
  %r = call <8 x i32> @_ZGVbN8v_helper(<8 x i32> zeroinitializer)
  store <8 x i32> %r, ptr %p
  ret void
}
define void @_ZGVbM8u_direct(ptr %p, <8 x i32> %mask) #0 !recommended_vector_length !8 {
  store <8 x i32> %mask, ptr %p
  ret void
}

; Through a table of the variants of a helper with sub-group calls, both
; failed: as the vectoriser lowers the call, and through the placeholder.
@T = global [2 x ptr] [ptr @_ZGVbN8v_tabled, ptr @_ZGVbM8v_tabled]
declare i32 @__zemyx_indirect_call_i32(ptr, i32)
define internal <8 x i32> @_ZGVbN8v_tabled(<8 x i32> %x) #1 {
  ret <8 x i32> %x
}
define internal <8 x i32> @_ZGVbM8v_tabled(<8 x i32> %x, <8 x i32> %mask) #1 {
  ret <8 x i32> %x
}
define void @table_call(ptr %p, ptr %t) #0 !recommended_vector_length !8 !kernel_has_sub_groups !2 !vectorized_kernel !26 {
  ret void
}
define void @_ZGVbN8uu_table_call(ptr %p, ptr %t) #0 !recommended_vector_length !8 {
  %slot = getelementptr ptr, ptr %t, i32 1
  %fn = load ptr, ptr %slot
  %r = call <8 x i32> %fn(<8 x i32> zeroinitializer, <8 x i32> splat (i32 -1))
  store <8 x i32> %r, ptr %p
  ret void
}
define void @placeholder(ptr %p) #0 !recommended_vector_length !8 !kernel_has_sub_groups !2 !vectorized_kernel !27 {
  %r = call i32 @__zemyx_indirect_call_i32(ptr @T, i32 0) #2
  %h = call i32 @helper(i32 %r) #3
  store i32 %h, ptr %p
  ret void
}
define void @_ZGVbN8u_placeholder(ptr %p) #0 !recommended_vector_length !8 {
  %r = call i32 @__zemyx_indirect_call_i32(ptr @T, i32 0) "vector-variants"="_ZGVbN8v___zemyx_indirect_call_XXX,_ZGVbM8v___zemyx_indirect_call_XXX"
  store i32 %r, ptr %p
  ret void
}
; No function whose address is taken takes three arguments.
define void @other_arity(ptr %p, ptr %t) #0 !recommended_vector_length !8 !kernel_has_sub_groups !2 !vectorized_kernel !28 {
  ret void
}
define void @_ZGVbN8uu_other_arity(ptr %p, ptr %t) #0 !recommended_vector_length !8 {
  %fn = load ptr, ptr %t
  %r = call <8 x i32> %fn(<8 x i32> zeroinitializer, <8 x i32> splat (i32 -1), i32 0)
  store <8 x i32> %r, ptr %p
  ret void
}

; A failed variant without sub-group calls: its lanes call the scalar
; function, which is right.
define void @plain(ptr %p) !recommended_vector_length !8 !vectorized_kernel !24 {
  ret void
}
define void @_ZGVbN8u_plain(ptr %p) !recommended_vector_length !8 {
  %r = call <8 x i32> @_ZGVbN8v_nosg(<8 x i32> zeroinitializer)
  store <8 x i32> %r, ptr %p
  ret void
}

define void @good(ptr %p) #0 !recommended_vector_length !8 !kernel_has_sub_groups !2 !vectorized_kernel !25 {
  ret void
}
define void @_ZGVbN8u_good(ptr %p) #0 !recommended_vector_length !8 {
  %r = call <8 x i32> @_ZGVbN8v_fine(<8 x i32> zeroinitializer)
  store <8 x i32> %r, ptr %p
  ret void
}

attributes #0 = { "has-sub-groups" }
attributes #1 = { "has-sub-groups" "vector-variant-failure"="Bailout" }
attributes #2 = { "vector-variants"="_ZGVbN8v___zemyx_indirect_call_XXX,_ZGVbM8v___zemyx_indirect_call_XXX" }
attributes #3 = { "vector-variants"="_ZGVbN8v_helper,_ZGVbM8v_helper" }

!sycl.kernels = !{!10}
!2 = !{i1 true}
!8 = !{i32 8}
!10 = !{ptr @deep, ptr @direct, ptr @table_call, ptr @placeholder, ptr @other_arity, ptr @plain, ptr @good}
!20 = !{ptr @_ZGVbN8u_deep}
!21 = !{ptr @_ZGVbM8u_deep}
!22 = !{ptr @_ZGVbN8u_direct}
!23 = !{ptr @_ZGVbM8u_direct}
!24 = !{ptr @_ZGVbN8u_plain}
!25 = !{ptr @_ZGVbN8u_good}
!26 = !{ptr @_ZGVbN8uu_table_call}
!27 = !{ptr @_ZGVbN8u_placeholder}
!28 = !{ptr @_ZGVbN8uu_other_arity}
