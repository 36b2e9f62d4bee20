; A kernel's address is its launch entry, which takes a launch's arguments,
; not the kernel's. Every address of a kernel the module holds ends the
; work-group of whoever calls it (a variable's value, and a call the
; optimizer made direct, alike), so a call through a pointer of a kernel's
; type, with or without the local-id array that calls through pointers gain,
; is an ordinary call through a pointer: it gains the implicit arguments,
; compares nothing, and passes no special buffer for a kernel with barriers.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-add-implicit-args %s | FileCheck %s --check-prefix=ARGS
; RUN: zemyx-opt -S -passes=sycl-kernel-add-implicit-args,sycl-kernel-prepare-args %s | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; CHECK: @kernels = global [2 x ptr] [ptr @filler.address, ptr @synced.address]
@kernels = global [2 x ptr] [ptr @filler, ptr @synced]

declare ptr @get_special_buffer.()

; ARGS-LABEL: define void @caller(ptr %out, i64 %f,
; ARGS-NOT: icmp
; ARGS: call void {{.*}}(ptr %out, ptr addrspace(3) %pLocalMemBase, {{.*}}, ptr null, ptr %RuntimeHandle, ptr null)
; ARGS-NOT: icmp
; ARGS: call void {{.*}}(ptr %out, ptr %ids, ptr addrspace(3) %pLocalMemBase, {{.*}}, ptr null, ptr %RuntimeHandle, ptr null)
; ARGS: call void @filler(ptr %out, ptr addrspace(3) noalias %pLocalMemBase,
; ARGS: ret void

; CHECK-LABEL: define void @caller(
; CHECK-NOT: __opencl_fail_work_group
; CHECK: %pointer = load ptr, ptr @kernels
; CHECK-NEXT: [[POINTER:%.*]] = bitcast ptr %pointer to ptr
; CHECK-NEXT: call void [[POINTER]](ptr %explicit_0,
; CHECK: %with_ids = load ptr, ptr @kernels
; CHECK-NEXT: [[WITH_IDS:%.*]] = bitcast ptr %with_ids to ptr
; CHECK-NEXT: call void [[WITH_IDS]](ptr %explicit_0, ptr %ids,
; CHECK-NEXT: call void @filler.address(ptr %explicit_0,
; CHECK: %r = call i32 {{%.*}}(i32 1,
; CHECK-NEXT: ret void
define void @caller(ptr %out, i64 %f) !sycl !1 {
  %ids = alloca [3 x i64]
  %pointer = load ptr, ptr @kernels
  call void %pointer(ptr %out)
  %with_ids = load ptr, ptr @kernels
  call void %with_ids(ptr %out, ptr %ids)
  call void @filler(ptr %out)
  %other = inttoptr i64 %f to ptr
  %r = call i32 %other(i32 1)
  ret void
}

; The kernels' bodies are their own.
; CHECK-LABEL: define void @filler(
; CHECK-NOT: __opencl_fail_work_group
; CHECK: store i32 1, ptr %explicit_0
; CHECK-NEXT: ret void
define void @filler(ptr %out) !sycl !1 {
  store i32 1, ptr %out
  ret void
}

; CHECK-LABEL: define internal void @filler.address()
; CHECK-NEXT: entry:
; CHECK-NEXT: call void @__opencl_fail_work_group()
; CHECK-NEXT: ret void

; A kernel with barriers, as the barrier passes leave it.
define void @synced(ptr %out) !sycl !1 {
  %sb = call ptr @get_special_buffer.()
  store i32 2, ptr %sb
  ret void
}

; CHECK-LABEL: define internal void @synced.address()
; CHECK-NEXT: entry:
; CHECK-NEXT: call void @__opencl_fail_work_group()
; CHECK-NEXT: ret void

!sycl.kernels = !{!0}
!0 = !{ptr @caller, ptr @filler, ptr @synced}
!1 = !{i32 1}
