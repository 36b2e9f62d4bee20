; A barrier-free kernel whose private memory is over the limit gives every
; function the seventh argument; a module without defined functions is left
; as it is.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-add-implicit-args -sycl-kernel-max-private-mem-size=1000 %s | FileCheck %s
; RUN: echo 'declare void @f()' | zemyx-opt -S -passes=sycl-kernel-add-implicit-args | FileCheck %s --check-prefix=EMPTY

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; CHECK: define void @kernel({{.*}}, ptr noalias %RuntimeHandle, ptr noalias %pPrivateHeapMem)
define void @kernel() !no_barrier_path !1 !private_memory_size !2 {
  ret void
}

!sycl.kernels = !{!0}
!0 = !{ptr @kernel}
!1 = !{i1 true}
!2 = !{i64 1001}

; EMPTY: declare void @f()
