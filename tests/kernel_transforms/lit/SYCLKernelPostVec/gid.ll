; In a vector kernel of an OpenCL C module, the program's 32-bit sign
; extension of the global id, ashr(shl(id, 32), 32), becomes the id itself
; only when the program assumes the id below 2^31: otherwise
; (long)(int)get_global_id(0) differs from the id beyond 2^31 and stays.
; OpenCL C++ modules, and the option set to anything but "auto", keep it.
;
; RUN: split-file %s %t
; RUN: zemyx-opt -S -passes=sycl-kernel-postvec %t/ocl.ll | FileCheck %t/ocl.ll
; RUN: zemyx-opt -S -passes=sycl-kernel-postvec -sycl-less-than-two-gig-max-global-work-size=true %t/ocl.ll | FileCheck %t/ocl.ll --check-prefix=KEPT
; RUN: cat %t/ocl.ll %t/cpp-source.ll | zemyx-opt -S -passes=sycl-kernel-postvec | FileCheck %t/ocl.ll --check-prefix=KEPT

;--- ocl.ll
; CHECK-LABEL: define void @_ZGVbN8u_assumed(
; CHECK: call void @use(i64 %g)
; CHECK-LABEL: define void @_ZGVbN8u_plain(
; CHECK: call void @use(i64 %r)
; KEPT-LABEL: define void @_ZGVbN8u_assumed(
; KEPT: call void @use(i64 %r)
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
declare i64 @_Z13get_global_idj(i32)
declare void @llvm.assume(i1)
declare void @use(i64)
define void @assumed() !vectorized_kernel !1 {
  ret void
}
define void @plain() !vectorized_kernel !2 {
  ret void
}
define void @_ZGVbN8u_assumed() {
  %g = call i64 @_Z13get_global_idj(i32 0)
  %c = icmp ult i64 %g, 2147483648
  call void @llvm.assume(i1 %c)
  %s = shl i64 %g, 32
  %r = ashr exact i64 %s, 32
  call void @use(i64 %r)
  ret void
}
define void @_ZGVbN8u_plain() {
  %g = call i64 @_Z13get_global_idj(i32 0)
  %s = shl i64 %g, 32
  %r = ashr exact i64 %s, 32
  call void @use(i64 %r)
  ret void
}
!sycl.kernels = !{!0}
!0 = !{ptr @assumed, ptr @plain}
!1 = !{ptr @_ZGVbN8u_assumed}
!2 = !{ptr @_ZGVbN8u_plain}

;--- cpp-source.ll
!spirv.Source = !{!100}
!100 = !{i32 4, i32 100000}
