; In an OpenCL C 2.0+ module a remapping mode answers get_local_size in user
; terms itself: the enqueued size, or in the user's last group along the
; dimension what remains of the global size. The group id it tests is the
; user's: remapped with the others for a constant dimension, asked of the
; internal dimension that holds it for a variable one. Mode 0 and OpenCL C
; 1.2 modules (uniform ranges) keep the plain call.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-sg-remap-wi-call -sycl-sg-construction-mode=1 %s | FileCheck %s --check-prefix=ONE
; RUN: zemyx-opt -S -passes=sycl-kernel-sg-remap-wi-call %s | FileCheck %s --check-prefix=ZERO
; RUN: sed -e 's/i32 3, i32 0/i32 1, i32 2/' %s | zemyx-opt -S -passes=sycl-kernel-sg-remap-wi-call -sycl-sg-construction-mode=1 | FileCheck %s --check-prefix=CL12

target triple = "x86_64-pc-linux"

declare i64 @_Z14get_local_sizej(i32)

; ONE: define void @k(ptr %out, i32 %d)
; ONE: %enqueued.s = call i64 @user._Z23get_enqueued_local_sizej(i32 0)
; ONE: %groups.s = call i64 @user._Z14get_num_groupsj(i32 0)
; ONE: %gsize.s = call i64 @user._Z15get_global_sizej(i32 0)
; ONE: %swapped.group.s = call i64 @_Z12get_group_idj(i32 1)
; ONE: %last.s = icmp eq i64 {{.*}}, %groups.s
; ONE: %tail.s = sub i64 %gsize.s,
; ONE: %user.size.s = select i1 %last.s, i64 %tail.s, i64 %enqueued.s
; ONE: %group.v = call i64 @_Z12get_group_idj(i32 %{{[0-9]+}})
; ONE: %user.size.v = select i1 %last.v, i64 %tail.v, i64 %enqueued.v
; ONE-NOT: get_local_sizej

; ZERO: %s = call i64 @_Z14get_local_sizej(i32 0)
; ZERO: %v = call i64 @_Z14get_local_sizej(i32 %d)

; CL12: %s = call i64 @user._Z14get_local_sizej(i32 0)
; CL12: %v = call i64 @user._Z14get_local_sizej(i32 %d)
define void @k(ptr %out, i32 %d) {
  %s = call i64 @_Z14get_local_sizej(i32 0)
  %v = call i64 @_Z14get_local_sizej(i32 %d)
  %sum = add i64 %s, %v
  store i64 %sum, ptr %out
  ret void
}

!sycl.kernels = !{!0}
!0 = !{ptr @k}
!opencl.ocl.version = !{!1}
!1 = !{i32 3, i32 0}
