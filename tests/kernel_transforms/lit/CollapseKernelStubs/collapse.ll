; Each kernel's implementation is inlined into its stub, noinline and optnone
; notwithstanding, and erased; one that another kernel still calls stays as an
; ordinary function without kernel_arg_* metadata. Functions that are no
; stub's implementation are left alone.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-collapse-stubs %s | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare spir_func i64 @_Z13get_global_idj(i32)

; CHECK-LABEL: define spir_kernel void @a(ptr %out) {{.*}}!kernel_arg_addr_space
; CHECK-NOT: call {{.*}}@__clang_ocl_kern_imp_a
; CHECK: call spir_func i64 @_Z13get_global_idj(i32 0)
; CHECK: call spir_func void @__clang_ocl_kern_imp_b(ptr %p)
; CHECK: ret void
define spir_kernel void @a(ptr %out) #0 !kernel_arg_addr_space !0 !kernel_arg_name !1 {
entry:
  %out.addr = alloca ptr
  store ptr %out, ptr %out.addr
  %p = load ptr, ptr %out.addr
  call spir_func void @__clang_ocl_kern_imp_a(ptr %p)
  ret void
}

; CHECK-NOT: define {{.*}}@__clang_ocl_kern_imp_a
define spir_func void @__clang_ocl_kern_imp_a(ptr %out) #0 !kernel_arg_addr_space !0 !kernel_arg_name !1 {
entry:
  %id = call spir_func i64 @_Z13get_global_idj(i32 0)
  store i64 %id, ptr %out
  call spir_func void @__clang_ocl_kern_imp_b(ptr %out)
  ret void
}

; CHECK-LABEL: define spir_kernel void @b(ptr %out) {{.*}}!kernel_arg_addr_space
; CHECK-NOT: call
; CHECK: store i64 7, ptr %out
define spir_kernel void @b(ptr %out) #0 !kernel_arg_addr_space !0 !kernel_arg_name !1 {
entry:
  call spir_func void @__clang_ocl_kern_imp_b(ptr %out)
  ret void
}

; Kernel a still calls b's body.
; CHECK-LABEL: define spir_func void @__clang_ocl_kern_imp_b(ptr %out)
; CHECK-NOT: !kernel_arg
; CHECK-SAME: {
define spir_func void @__clang_ocl_kern_imp_b(ptr %out) #0 !kernel_arg_addr_space !0 !kernel_arg_name !1 {
entry:
  store i64 7, ptr %out
  ret void
}

; Not a stub's body: the name of a kernel that does not exist.
; CHECK-LABEL: define spir_func void @__clang_ocl_kern_imp_missing(
define spir_func void @__clang_ocl_kern_imp_missing() {
  ret void
}

attributes #0 = { noinline optnone }

!0 = !{i32 1}
!1 = !{!"out"}
