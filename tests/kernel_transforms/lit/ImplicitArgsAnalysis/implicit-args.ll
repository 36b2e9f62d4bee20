; The implicit arguments of a module and the work-info record as compiled
; code sees it. A barrier-free kernel whose private memory exceeds the
; budget of -sycl-kernel-max-private-mem-size adds the private heap.
;
; RUN: zemyx-opt -disable-output -passes='print<sycl-kernel-implicit-args-analysis>' %s 2>&1 | FileCheck %s --check-prefixes=CHECK,SIX --implicit-check-not=pPrivateHeapMem
; RUN: zemyx-opt -disable-output -passes='print<sycl-kernel-implicit-args-analysis>' -sycl-kernel-max-private-mem-size=4095 %s 2>&1 | FileCheck %s --check-prefixes=CHECK,SEVEN

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

define void @k() !no_barrier_path !0 !private_memory_size !1 {
  ret void
}

!sycl.kernels = !{!2}
!0 = !{i1 true}
!1 = !{i64 4096}
!2 = !{ptr @k}

; CHECK: Implicit arguments:
; CHECK-NEXT: pLocalMemBase: ptr addrspace(3)
; CHECK-NEXT: pWorkDim: ptr
; CHECK-NEXT: pWGId: ptr
; CHECK-NEXT: BaseGlbId: [4 x i64]
; CHECK-NEXT: pSpecialBuf: ptr
; CHECK-NEXT: RuntimeHandle: ptr
; SIX-NOT: pPrivateHeapMem
; SEVEN-NEXT: pPrivateHeapMem: ptr
; CHECK-NEXT: Work-info record (240 bytes):
; CHECK-NEXT: WorkDim at 0: i64
; CHECK-NEXT: GlobalOffset_ at 8: [3 x i64]
; CHECK-NEXT: GlobalSize_ at 32: [3 x i64]
; CHECK-NEXT: LocalSize_ at 56: [2 x [3 x i64]]
; CHECK-NEXT: NumGroups_ at 104: [3 x i64]
; CHECK-NEXT: RuntimeInterface at 128: ptr
; CHECK-NEXT: Block2KernelMapper at 136: ptr
; CHECK-NEXT: InternalGlobalSize_ at 144: [3 x i64]
; CHECK-NEXT: InternalLocalSize_ at 168: [2 x [3 x i64]]
; CHECK-NEXT: InternalNumGroups_ at 216: [3 x i64]
