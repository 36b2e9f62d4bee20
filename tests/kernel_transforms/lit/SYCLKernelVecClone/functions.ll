; A function that is no kernel but lists variants: its clone rewrites the
; ids along dimension 0 and records its width in "widened-size"; no kernel
; metadata is written. Without a kernel list nothing is collected, so the
; clone keeps its work-item calls, and only the built-in attributes are set.
;
; RUN: split-file %s %t
; RUN: zemyx-opt -S -passes=sycl-kernel-vec-clone %t/with-kernels.ll | FileCheck %t/with-kernels.ll
; RUN: zemyx-opt -S -passes=sycl-kernel-vec-clone %t/no-kernels.ll | FileCheck %t/no-kernels.ll

;--- with-kernels.ll
; CHECK: define i64 @helper(i64 %x) #[[HELPER:[0-9]+]] {
; CHECK: define <4 x i64> @_ZGVbN4v_helper(<4 x i64> %x) #[[CLONE:[0-9]+]] {
; CHECK-NOT: !vectorized
; CHECK: %l = call i64 @_Z12get_local_idj(i32 0)
; CHECK-NEXT: [[LOW:%[0-9]+]] = trunc i64 %l to i32
; CHECK: %index = phi i32
; CHECK: %add = add nuw i32 [[LOW]], %index
; CHECK-NEXT: [[ID:%[0-9]+]] = sext i32 %add to i64
; CHECK: %r = add i64 %{{.*}}, [[ID]]
; CHECK-DAG: attributes #[[CLONE]] = { {{.*}}"widened-size"="4"
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
declare i64 @_Z12get_local_idj(i32)
define i64 @helper(i64 %x) "vector-variants"="_ZGVbN4v_helper" {
  %l = call i64 @_Z12get_local_idj(i32 0)
  %r = add i64 %x, %l
  ret i64 %r
}
define void @k() {
  ret void
}
!sycl.kernels = !{!0}
!0 = !{ptr @k}

;--- no-kernels.ll
; CHECK: declare i32 @_Z13sub_group_alli(i32) #[[UNIFORM:[0-9]+]]
; CHECK: declare <4 x i32> @_Z21get_sub_group_eq_maskv() #[[NONUNIFORM:[0-9]+]]
; The sub-group queries: one value for a clone's lanes.
; CHECK: declare i32 @_Z22get_max_sub_group_sizev() #[[UNIFORM]]
; CHECK: declare i32 @_Z18get_num_sub_groupsv() #[[UNIFORM]]
; CHECK: declare i32 @_Z16get_sub_group_idv() #[[UNIFORM]]
; CHECK: declare i32 @_Z22get_sub_group_local_idv(){{$}}
; Declared async copies give every lane one event.
; CHECK: declare ptr @_Z21async_work_group_copyPU3AS3fPKU3AS1fm9ocl_event(ptr addrspace(3), ptr addrspace(1), i64, ptr) #[[UNIFORM]]
; CHECK: declare ptr @_Z29async_work_group_strided_copyPU3AS1fPKU3AS3fmm9ocl_event(ptr addrspace(1), ptr addrspace(3), i64, i64, ptr) #[[UNIFORM]]
; CHECK: define <4 x i64> @_ZGVbN4v_helper(<4 x i64> %x)
; CHECK: %index = phi i32
; CHECK: call i64 @_Z12get_local_idj(i32 0)
; CHECK-DAG: attributes #[[UNIFORM]] = { "opencl-vec-uniform-return" }
; CHECK-DAG: attributes #[[NONUNIFORM]] = { "opencl-vec-non-uniform-return" }
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
declare i64 @_Z12get_local_idj(i32)
declare i32 @_Z13sub_group_alli(i32)
declare <4 x i32> @_Z21get_sub_group_eq_maskv()
declare i32 @_Z22get_max_sub_group_sizev()
declare i32 @_Z18get_num_sub_groupsv()
declare i32 @_Z16get_sub_group_idv()
declare i32 @_Z22get_sub_group_local_idv()
declare ptr @_Z21async_work_group_copyPU3AS3fPKU3AS1fm9ocl_event(ptr addrspace(3), ptr addrspace(1), i64, ptr)
declare ptr @_Z29async_work_group_strided_copyPU3AS1fPKU3AS3fmm9ocl_event(ptr addrspace(1), ptr addrspace(3), i64, i64, ptr)
define i64 @helper(i64 %x) "vector-variants"="_ZGVbN4v_helper" {
  %l = call i64 @_Z12get_local_idj(i32 0)
  %r = add i64 %x, %l
  ret i64 %r
}
