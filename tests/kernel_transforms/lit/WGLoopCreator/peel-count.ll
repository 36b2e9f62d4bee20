; The peel count of a marked vector access at a known address (folded by
; InstCombine), and the marked accesses nothing is peeled for (no peel block,
; alignment untouched).
;
; RUN: zemyx-opt -S -passes=sycl-kernel-wgloop-creator %s | FileCheck %s
; RUN: zemyx-opt -S -passes='sycl-kernel-wgloop-creator,function(instcombine)' %s | FileCheck %s --check-prefix=COUNT

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare i64 @_Z13get_global_idj(i32)
declare i64 @_Z12get_group_idj(i32)

; Floats, preferred alignment 64, first address 0x1008: 14 ids, at most the
; loop size; the load is raised to what every vector iteration keeps.
; COUNT-LABEL: define void @at_1008_a64(
; COUNT: %peel.actual.size = call i64 @llvm.umin.i64(i64 %local.size.dim0, i64 14)
; CHECK-LABEL: define void @at_1008_a64(
; CHECK: load <8 x float>, ptr addrspace(1) inttoptr (i64 4104 to ptr addrspace(1)), align 32
; Alignment 32 from 0x100c: 5 ids.
; COUNT-LABEL: define void @at_100c_a32(
; COUNT: %peel.actual.size = call i64 @llvm.umin.i64(i64 %local.size.dim0, i64 5)
; Already aligned, or not a multiple of the element size: 0, straight to the
; vector loop.
; COUNT-LABEL: define void @at_1040_a64(
; COUNT: peel_if:
; COUNT-NEXT: br i1 false, label %peel_pre_head, label %vect_if
; COUNT-LABEL: define void @at_1006_a32(
; COUNT: peel_if:
; COUNT-NEXT: br i1 false, label %peel_pre_head, label %vect_if
; Doubles, alignment 64, from 0x1008: 7 ids.
; COUNT-LABEL: define void @at_1008_double_a64(
; COUNT: %peel.actual.size = call i64 @llvm.umin.i64(i64 %local.size.dim0, i64 7)
; CHECK-LABEL: define void @at_1008_double_a64(
; CHECK: load <8 x double>, ptr addrspace(1) inttoptr (i64 4104 to ptr addrspace(1)), align 64

define void @at_1008_a64() !no_barrier_path !1 !vectorized_kernel !100 {
  ret void
}
define void @at_1008_a64.V() !vectorized_width !2 !vectorization_dimension !3 {
  %v = load <8 x float>, ptr addrspace(1) inttoptr (i64 4104 to ptr addrspace(1)), align 4, !zemyx.preferred_alignment !64
  ret void
}
define void @at_100c_a32() !no_barrier_path !1 !vectorized_kernel !101 {
  ret void
}
define void @at_100c_a32.V() !vectorized_width !2 !vectorization_dimension !3 {
  %v = load <8 x float>, ptr addrspace(1) inttoptr (i64 4108 to ptr addrspace(1)), align 4, !zemyx.preferred_alignment !32
  ret void
}
define void @at_1040_a64() !no_barrier_path !1 !vectorized_kernel !102 {
  ret void
}
define void @at_1040_a64.V() !vectorized_width !2 !vectorization_dimension !3 {
  %v = load <8 x float>, ptr addrspace(1) inttoptr (i64 4160 to ptr addrspace(1)), align 4, !zemyx.preferred_alignment !64
  ret void
}
define void @at_1006_a32() !no_barrier_path !1 !vectorized_kernel !103 {
  ret void
}
define void @at_1006_a32.V() !vectorized_width !2 !vectorization_dimension !3 {
  %v = load <8 x float>, ptr addrspace(1) inttoptr (i64 4102 to ptr addrspace(1)), align 4, !zemyx.preferred_alignment !32
  ret void
}
define void @at_1008_double_a64() !no_barrier_path !1 !vectorized_kernel !104 {
  ret void
}
define void @at_1008_double_a64.V() !vectorized_width !2 !vectorization_dimension !3 {
  %v = load <8 x double>, ptr addrspace(1) inttoptr (i64 4104 to ptr addrspace(1)), align 8, !zemyx.preferred_alignment !64
  ret void
}

; Nothing is peeled for, and the access keeps its alignment, when:
; the preferred alignment is the element size,
; CHECK-LABEL: define void @align_is_element(
; CHECK-NOT: peel
; CHECK: load <8 x float>, ptr addrspace(1) %{{.*}}, align 4, !zemyx.preferred_alignment
; CHECK: {{^}}}
; it is not a power of two,
; CHECK-LABEL: define void @align_48(
; CHECK-NOT: peel
; CHECK: load <8 x float>, ptr addrspace(1) %{{.*}}, align 4, !zemyx.preferred_alignment
; CHECK: {{^}}}
; the access does not promise element alignment,
; CHECK-LABEL: define void @access_align_2(
; CHECK-NOT: peel
; CHECK: load <8 x float>, ptr addrspace(1) %{{.*}}, align 2, !zemyx.preferred_alignment
; CHECK: {{^}}}
; the address comes from memory,
; CHECK-LABEL: define void @address_loaded(
; CHECK-NOT: peel
; CHECK: load <8 x float>, ptr addrspace(1) %{{.*}}, align 4, !zemyx.preferred_alignment
; CHECK: {{^}}}
; from a call other than the id queries,
; CHECK-LABEL: define void @address_group_id(
; CHECK-NOT: peel
; CHECK: load <8 x float>, ptr addrspace(1) %{{.*}}, align 4, !zemyx.preferred_alignment
; CHECK: {{^}}}
; from another dimension's id,
; CHECK-LABEL: define void @address_other_dim(
; CHECK-NOT: peel
; CHECK: load <8 x float>, ptr addrspace(1) %{{.*}}, align 4, !zemyx.preferred_alignment
; CHECK: {{^}}}
; the marked access is not in the vector body's first block,
; CHECK-LABEL: define void @mark_later(
; CHECK-NOT: peel
; CHECK: load <8 x float>, ptr addrspace(1) %{{.*}}, align 4, !zemyx.preferred_alignment
; CHECK: {{^}}}
; each work-item's access is a vector of two (VF 8: 16 elements; a count
; of elements is no count of ids),
; CHECK-LABEL: define void @two_per_item(
; CHECK-NOT: peel
; CHECK: load <16 x i32>, ptr addrspace(1) %{{.*}}, align 8, !zemyx.preferred_alignment
; CHECK: {{^}}}
; or the kernel has sub-groups.
; CHECK-LABEL: define void @sub_groups(
; CHECK-NOT: peel
; CHECK: load <8 x float>, ptr addrspace(1) %{{.*}}, align 4, !zemyx.preferred_alignment
; CHECK: {{^}}}

define void @align_is_element(ptr addrspace(1) %out) !no_barrier_path !1 !vectorized_kernel !110 {
  ret void
}
define void @align_is_element.V(ptr addrspace(1) %out) !vectorized_width !2 !vectorization_dimension !3 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %p = getelementptr float, ptr addrspace(1) %out, i64 %x
  %v = load <8 x float>, ptr addrspace(1) %p, align 4, !zemyx.preferred_alignment !4
  ret void
}
define void @align_48(ptr addrspace(1) %out) !no_barrier_path !1 !vectorized_kernel !111 {
  ret void
}
define void @align_48.V(ptr addrspace(1) %out) !vectorized_width !2 !vectorization_dimension !3 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %p = getelementptr float, ptr addrspace(1) %out, i64 %x
  %v = load <8 x float>, ptr addrspace(1) %p, align 4, !zemyx.preferred_alignment !48
  ret void
}
define void @access_align_2(ptr addrspace(1) %out) !no_barrier_path !1 !vectorized_kernel !112 {
  ret void
}
define void @access_align_2.V(ptr addrspace(1) %out) !vectorized_width !2 !vectorization_dimension !3 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %p = getelementptr float, ptr addrspace(1) %out, i64 %x
  %v = load <8 x float>, ptr addrspace(1) %p, align 2, !zemyx.preferred_alignment !32
  ret void
}
define void @address_loaded(ptr addrspace(1) %out) !no_barrier_path !1 !vectorized_kernel !113 {
  ret void
}
define void @address_loaded.V(ptr addrspace(1) %out) !vectorized_width !2 !vectorization_dimension !3 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %base = load ptr addrspace(1), ptr addrspace(1) %out, align 8
  %p = getelementptr float, ptr addrspace(1) %base, i64 %x
  %v = load <8 x float>, ptr addrspace(1) %p, align 4, !zemyx.preferred_alignment !32
  ret void
}
define void @address_group_id(ptr addrspace(1) %out) !no_barrier_path !1 !vectorized_kernel !114 {
  ret void
}
define void @address_group_id.V(ptr addrspace(1) %out) !vectorized_width !2 !vectorization_dimension !3 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %g = call i64 @_Z12get_group_idj(i32 0)
  %i = add i64 %x, %g
  %p = getelementptr float, ptr addrspace(1) %out, i64 %i
  %v = load <8 x float>, ptr addrspace(1) %p, align 4, !zemyx.preferred_alignment !32
  ret void
}
define void @address_other_dim(ptr addrspace(1) %out) !no_barrier_path !1 !vectorized_kernel !115 {
  ret void
}
define void @address_other_dim.V(ptr addrspace(1) %out) !vectorized_width !2 !vectorization_dimension !3 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %z = call i64 @_Z13get_global_idj(i32 2)
  %i = add i64 %x, %z
  %p = getelementptr float, ptr addrspace(1) %out, i64 %i
  %v = load <8 x float>, ptr addrspace(1) %p, align 4, !zemyx.preferred_alignment !32
  ret void
}
define void @mark_later(ptr addrspace(1) %out) !no_barrier_path !1 !vectorized_kernel !116 {
  ret void
}
define void @mark_later.V(ptr addrspace(1) %out) !vectorized_width !2 !vectorization_dimension !3 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %p = getelementptr float, ptr addrspace(1) %out, i64 %x
  br label %next
next:
  %v = load <8 x float>, ptr addrspace(1) %p, align 4, !zemyx.preferred_alignment !32
  ret void
}
define void @two_per_item(ptr addrspace(1) %out) !no_barrier_path !1 !vectorized_kernel !118 {
  ret void
}
define void @two_per_item.V(ptr addrspace(1) %out) !vectorized_width !2 !vectorization_dimension !3 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %p = getelementptr <2 x i32>, ptr addrspace(1) %out, i64 %x
  %v = load <16 x i32>, ptr addrspace(1) %p, align 8, !zemyx.preferred_alignment !64
  ret void
}
define void @sub_groups(ptr addrspace(1) %out) !no_barrier_path !1 !vectorized_kernel !117 !kernel_has_sub_groups !1 {
  ret void
}
define void @sub_groups.V(ptr addrspace(1) %out) !vectorized_width !2 !vectorization_dimension !3 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %p = getelementptr float, ptr addrspace(1) %out, i64 %x
  %v = load <8 x float>, ptr addrspace(1) %p, align 4, !zemyx.preferred_alignment !32
  ret void
}

!sycl.kernels = !{!0}
!0 = !{ptr @at_1008_a64, ptr @at_100c_a32, ptr @at_1040_a64, ptr @at_1006_a32, ptr @at_1008_double_a64, ptr @align_is_element, ptr @align_48, ptr @access_align_2, ptr @address_loaded, ptr @address_group_id, ptr @address_other_dim, ptr @mark_later, ptr @two_per_item, ptr @sub_groups}
!1 = !{i1 true}
!2 = !{i32 8}
!3 = !{i32 0}
!4 = !{i32 4}
!32 = !{i32 32}
!48 = !{i32 48}
!64 = !{i32 64}
!100 = !{ptr @at_1008_a64.V}
!101 = !{ptr @at_100c_a32.V}
!102 = !{ptr @at_1040_a64.V}
!103 = !{ptr @at_1006_a32.V}
!104 = !{ptr @at_1008_double_a64.V}
!110 = !{ptr @align_is_element.V}
!111 = !{ptr @align_48.V}
!112 = !{ptr @access_align_2.V}
!113 = !{ptr @address_loaded.V}
!114 = !{ptr @address_group_id.V}
!115 = !{ptr @address_other_dim.V}
!116 = !{ptr @mark_later.V}
!117 = !{ptr @sub_groups.V}
!118 = !{ptr @two_per_item.V}
