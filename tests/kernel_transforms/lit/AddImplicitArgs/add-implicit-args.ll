; Argument mode: every defined function gains the implicit arguments, and
; every call of a defined function, direct or through a pointer, passes the
; caller's own. Built-in declarations, "not-ocl-sycl" functions and the pipe
; constructor keep their signatures and calls. A function whose address sits
; in a global initialiser is referred to by its rewritten form.
;
; A function that may be called through a pointer, and every call through a
; pointer, take the private heap too, though no kernel here needs it: the
; other end may be another program's, whose kernels do. A caller without a
; heap passes null; the function is marked, so that its implicit parameters
; are found by its own count.
;
; A call through a pointer passes the caller's special buffer only when the
; pointer is one of this module's functions that read it (functions with
; barriers share their callers' record layout); any other callee, perhaps a
; function with barriers of another program, gets null.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-add-implicit-args %s | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; CHECK: @table = global ptr @callee
@table = global ptr @callee
@synced_table = global [2 x ptr] [ptr @synced, ptr @synced_too]

; CHECK: declare i64 @_Z13get_global_idj(i32)
; Rewritten functions follow the others.
; CHECK: define void @plain() #0 {
; CHECK: define void @__pipe_global_ctor() {
declare i64 @_Z13get_global_idj(i32)

; CHECK-LABEL: define void @kernel(ptr %out, ptr addrspace(3) noalias %pLocalMemBase, ptr noalias %pWorkDim, ptr noalias %pWGId, [4 x i64] %BaseGlbId, ptr noalias %pSpecialBuf, ptr noalias %RuntimeHandle) !sycl !1 {
; CHECK-NEXT: %id = call i64 @_Z13get_global_idj(i32 0)
; CHECK-NEXT: %value = call i64 @callee(i64 %id, ptr addrspace(3) noalias %pLocalMemBase, ptr noalias %pWorkDim, ptr noalias %pWGId, [4 x i64] %BaseGlbId, ptr noalias %pSpecialBuf, ptr noalias %RuntimeHandle, ptr noalias null)
; CHECK-NEXT: %pointer = load ptr, ptr @table
; CHECK-NEXT: [[CAST:%.*]] = bitcast ptr %pointer to ptr
; CHECK-NEXT: %indirect = call i64 [[CAST]](i64 %id, ptr addrspace(3) %pLocalMemBase, ptr %pWorkDim, ptr %pWGId, [4 x i64] %BaseGlbId, ptr null, ptr %RuntimeHandle, ptr null)
; CHECK-NEXT: %synced_pointer = load ptr, ptr @synced_table
; CHECK-NEXT: [[SAME1:%.*]] = icmp eq ptr %synced_pointer, @synced
; CHECK-NEXT: [[SAME2:%.*]] = icmp eq ptr %synced_pointer, @synced_too
; CHECK-NEXT: [[EITHER:%.*]] = or i1 [[SAME1]], [[SAME2]]
; CHECK-NEXT: [[CAST2:%.*]] = bitcast ptr %synced_pointer to ptr
; CHECK-NEXT: [[GATED:%.*]] = select i1 [[EITHER]], ptr %pSpecialBuf, ptr null
; CHECK-NEXT: %synced_value = call i32 [[CAST2]](i32 1, ptr addrspace(3) %pLocalMemBase, ptr %pWorkDim, ptr %pWGId, [4 x i64] %BaseGlbId, ptr [[GATED]], ptr %RuntimeHandle, ptr null)
; CHECK-NEXT: call void @plain()
; CHECK-NEXT: call void @__pipe_global_ctor()
; CHECK-NEXT: store i64 %value, ptr %out
define void @kernel(ptr %out) !sycl !1 {
  %id = call i64 @_Z13get_global_idj(i32 0)
  %value = call i64 @callee(i64 %id)
  %pointer = load ptr, ptr @table
  %indirect = call i64 %pointer(i64 %id)
  %synced_pointer = load ptr, ptr @synced_table
  %synced_value = call i32 %synced_pointer(i32 1)
  call void @plain()
  call void @__pipe_global_ctor()
  store i64 %value, ptr %out
  ret void
}

; Defined after its caller: the call is rebuilt when the callee is. Its
; direct callee, whose address is not taken, keeps the module's six.
; CHECK-LABEL: define i64 @callee(i64 %x, ptr addrspace(3) noalias %pLocalMemBase, ptr noalias %pWorkDim, ptr noalias %pWGId, [4 x i64] %BaseGlbId, ptr noalias %pSpecialBuf, ptr noalias %RuntimeHandle, ptr noalias %pPrivateHeapMem)
; CHECK-SAME: [[POINTER_FORM:#[0-9]+]] {
; CHECK-NEXT: %y = call i64 @leaf(i64 %x, ptr addrspace(3) noalias %pLocalMemBase, ptr noalias %pWorkDim, ptr noalias %pWGId, [4 x i64] %BaseGlbId, ptr noalias %pSpecialBuf, ptr noalias %RuntimeHandle)
define i64 @callee(i64 %x) {
  %y = call i64 @leaf(i64 %x)
  ret i64 %y
}

; CHECK-LABEL: define i64 @leaf(i64 %x, ptr addrspace(3) noalias %pLocalMemBase, ptr noalias %pWorkDim, ptr noalias %pWGId, [4 x i64] %BaseGlbId, ptr noalias %pSpecialBuf, ptr noalias %RuntimeHandle) {
define i64 @leaf(i64 %x) {
  ret i64 %x
}

; Two functions with barriers, as the barrier passes leave them.
declare ptr @get_special_buffer.()

define i32 @synced(i32 %x) {
  %sb = call ptr @get_special_buffer.()
  store i32 %x, ptr %sb
  ret i32 %x
}

define i32 @synced_too(i32 %x) {
  %sb = call ptr @get_special_buffer.()
  store i32 %x, ptr %sb
  ret i32 %x
}

define void @plain() #0 {
  ret void
}

define void @__pipe_global_ctor() {
  ret void
}

; The old functions are gone.
; CHECK-NOT: _before.AddImplicitArgs
; CHECK: attributes [[POINTER_FORM]] = { "kernel-pointer-call-form" }

attributes #0 = { "not-ocl-sycl" }

!sycl.kernels = !{!0}
!0 = !{ptr @kernel}
!1 = !{i32 1}
