; A kernel's address is its launch entry, which takes a launch's arguments,
; not the kernel's: a call through a pointer that may reach one of this
; module's kernels, of the kernel's type or with the local-id array that
; calls through pointers gain as last parameter, ends its work-group when
; it does, and makes the call otherwise. A call of another type keeps its
; plain form.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-add-implicit-args %s | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

@kernels = global [2 x ptr] [ptr @filler, ptr @synced]

declare ptr @get_special_buffer.()

; CHECK-LABEL: define void @caller(ptr %out, i64 %f,
; CHECK: %pointer = load ptr, ptr @kernels
; CHECK-NEXT: [[OWN:%.*]] = icmp eq ptr %pointer, @synced
; CHECK-NEXT: [[FILLER:%.*]] = icmp eq ptr %pointer, @filler
; CHECK-NEXT: [[SYNCED:%.*]] = icmp eq ptr %pointer, @synced
; CHECK-NEXT: [[EITHER:%.*]] = or i1 [[FILLER]], [[SYNCED]]
; CHECK: [[GATED:%.*]] = select i1 [[OWN]], ptr %pSpecialBuf, ptr null
; CHECK-NEXT: br i1 [[EITHER]], label %KernelCalleeBB, label %[[CALL:.*]], !prof [[UNLIKELY:![0-9]+]]
; CHECK: KernelCalleeBB:
; CHECK-NEXT: call void @__opencl_fail_work_group()
; CHECK-NEXT: br label %[[AFTER:.*]]
; CHECK: [[CALL]]:
; CHECK-NEXT: call void {{.*}}(ptr %out, ptr addrspace(3) %pLocalMemBase, {{.*}}, ptr [[GATED]], ptr %RuntimeHandle, ptr null)
; CHECK-NEXT: br label %[[AFTER]]
; CHECK: [[AFTER]]:
; CHECK-NEXT: %with_ids = load ptr, ptr @kernels
; CHECK-NEXT: [[FILLER2:%.*]] = icmp eq ptr %with_ids, @filler
; CHECK-NEXT: [[SYNCED2:%.*]] = icmp eq ptr %with_ids, @synced
; CHECK-NEXT: [[EITHER2:%.*]] = or i1 [[FILLER2]], [[SYNCED2]]
; CHECK: br i1 [[EITHER2]], label %KernelCalleeBB{{[0-9]+}}, label %[[CALL2:.*]], !prof [[UNLIKELY]]
; CHECK: call void @__opencl_fail_work_group()
; CHECK: [[CALL2]]:
; CHECK-NEXT: call void {{.*}}(ptr %out, ptr %ids, ptr addrspace(3) %pLocalMemBase,
; CHECK: %other = inttoptr i64 %f to ptr
; CHECK-NOT: icmp
; CHECK: call i32 {{.*}}(i32 1, ptr addrspace(3) %pLocalMemBase, {{.*}}, ptr null, ptr %RuntimeHandle, ptr null)
; CHECK-NEXT: ret void
define void @caller(ptr %out, i64 %f) !sycl !1 {
  %ids = alloca [3 x i64]
  %pointer = load ptr, ptr @kernels
  call void %pointer(ptr %out)
  %with_ids = load ptr, ptr @kernels
  call void %with_ids(ptr %out, ptr %ids)
  %other = inttoptr i64 %f to ptr
  %r = call i32 %other(i32 1)
  ret void
}

; CHECK-LABEL: define void @filler(
; CHECK-NOT: __opencl_fail_work_group
; CHECK: ret void
define void @filler(ptr %out) !sycl !1 {
  store i32 1, ptr %out
  ret void
}

; A kernel with barriers, as the barrier passes leave it.
define void @synced(ptr %out) !sycl !1 {
  %sb = call ptr @get_special_buffer.()
  store i32 2, ptr %sb
  ret void
}

; CHECK: [[UNLIKELY]] = !{!"branch_weights", {{.*}}i32 1, i32 {{[0-9]+}}}

!sycl.kernels = !{!0}
!0 = !{ptr @caller, ptr @filler, ptr @synced}
!1 = !{i32 1}
