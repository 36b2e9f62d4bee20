; A kernel used as a value stands for its launch entry, not for a function
; with its parameters: every such use takes "<kernel>.address", which ends
; the caller's work-group. Direct calls (a kernel calling a kernel), the
; arguments of declared functions (device-side enqueue, the kernel queries)
; and the llvm.used lists keep the kernel.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-equalizer %s | FileCheck %s
;
; Once the optimizer sees which kernel a private array holds at a known
; index, the call is direct, to the failing function, and the kernel's body
; is not inlined there (it was before: the call then ran the kernel).
; RUN: zemyx-opt -S -passes='sycl-kernel-equalizer,function(sroa,instcombine),cgscc(inline)' %s | FileCheck %s --check-prefix=FOLDED

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; CHECK: @table = addrspace(1) global [2 x ptr] [ptr @plain.address, ptr @other.address]
; CHECK: @llvm.used = appending global [1 x ptr] [ptr @plain]
@table = addrspace(1) global [2 x ptr] [ptr @plain, ptr @other]
@slot = addrspace(1) global ptr null
@llvm.used = appending global [1 x ptr] [ptr @plain], section "llvm.metadata"

declare i32 @__enqueue_kernel_basic(ptr, i32, ptr, ptr addrspace(4), ptr addrspace(4))
declare void @opaque(ptr)

define spir_kernel void @plain(ptr addrspace(1) %out) {
  store i32 7, ptr addrspace(1) %out, align 4
  ret void
}

define spir_kernel void @other(ptr addrspace(1) %out) {
  store i32 9, ptr addrspace(1) %out, align 4
  ret void
}

define internal spir_func void @takes(ptr %fn) {
  ret void
}

; CHECK-LABEL: define void @uses(
define spir_kernel void @uses(ptr addrspace(1) %out, i32 %k, ptr %q, ptr %nd) {
  ; CHECK: call void @plain(ptr addrspace(1) %out)
  call spir_func void @plain(ptr addrspace(1) %out)
  ; CHECK: select i1 %c, ptr @plain.address, ptr @other.address
  %c = icmp eq i32 %k, 0
  %f = select i1 %c, ptr @plain, ptr @other
  store ptr %f, ptr addrspace(1) @slot, align 8
  ; CHECK: icmp eq ptr %f, @plain.address
  %same = icmp eq ptr %f, @plain
  %z = zext i1 %same to i32
  store i32 %z, ptr addrspace(1) %out, align 4
  ; CHECK: store i64 ptrtoint (ptr @other.address to i64)
  store i64 ptrtoint (ptr @other to i64), ptr addrspace(1) %out, align 8
  ; CHECK: call void @takes(ptr @plain.address)
  call spir_func void @takes(ptr @plain)
  ; CHECK: call void @opaque(ptr @other)
  call spir_func void @opaque(ptr @other)
  ; CHECK: call i32 @__enqueue_kernel_basic(ptr %q, i32 0, ptr %nd, ptr addrspace(4) addrspacecast (ptr @plain to ptr addrspace(4)), ptr addrspace(4) null)
  %e = call spir_func i32 @__enqueue_kernel_basic(ptr %q, i32 0, ptr %nd, ptr addrspace(4) addrspacecast (ptr @plain to ptr addrspace(4)), ptr addrspace(4) null)
  ; A cast in code that the enqueue shares with a store: the store gets a
  ; copy of it made from the failing function.
  ; CHECK: %shared = addrspacecast ptr @other to ptr addrspace(4)
  ; CHECK-NEXT: [[COPY:%.*]] = addrspacecast ptr @other.address to ptr addrspace(4)
  ; CHECK-NEXT: call i32 @__enqueue_kernel_basic(ptr %q, i32 0, ptr %nd, ptr addrspace(4) %shared, ptr addrspace(4) null)
  ; CHECK-NEXT: store ptr addrspace(4) [[COPY]], ptr addrspace(1) %out
  %shared = addrspacecast ptr @other to ptr addrspace(4)
  %e2 = call spir_func i32 @__enqueue_kernel_basic(ptr %q, i32 0, ptr %nd, ptr addrspace(4) %shared, ptr addrspace(4) null)
  store ptr addrspace(4) %shared, ptr addrspace(1) %out, align 8
  ; A cast only stored is made from the failing function; nothing is left
  ; of it that names the kernel.
  ; CHECK-NEXT: [[STORED:%.*]] = addrspacecast ptr @plain.address to ptr addrspace(4)
  ; CHECK-NEXT: store ptr addrspace(4) [[STORED]], ptr addrspace(1) %out
  ; CHECK-NEXT: ret void
  %stored = addrspacecast ptr @plain to ptr addrspace(4)
  store ptr addrspace(4) %stored, ptr addrspace(1) %out, align 8
  ret void
}

; FOLDED-LABEL: define void @call_private(
; FOLDED: call void @plain.address(ptr addrspace(1) %out)
; FOLDED-NOT: store i32 7
; FOLDED: ret void
define spir_kernel void @call_private(ptr addrspace(1) %out) {
  %kernels = alloca [2 x ptr], align 8
  %p1 = getelementptr inbounds [2 x ptr], ptr %kernels, i64 0, i64 1
  store ptr @plain, ptr %kernels, align 8
  store ptr @other, ptr %p1, align 8
  %f0 = load ptr, ptr %kernels, align 8
  call spir_func void %f0(ptr addrspace(1) %out)
  ret void
}

; The failing function has the kernel's type.
; CHECK-LABEL: define internal void @plain.address(ptr addrspace(1) %0)
; CHECK-NEXT: entry:
; CHECK-NEXT: call void @__opencl_fail_work_group()
; CHECK-NEXT: ret void
; CHECK: define internal void @other.address(ptr addrspace(1) %0)
