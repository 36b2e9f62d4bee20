; Emulation sizes: each kernel with "kernel_has_sub_groups" and "sg_emu_size"
; gives its size to itself and to every defined function it reaches through
; direct calls. A helper of two kernels has both sizes, once each; a kernel
; without sub-groups gives nothing even with a size; functions reached only
; through a pointer and declarations get nothing; recursion ends.
;
; RUN: zemyx-opt -disable-output -passes='print<sycl-kernel-sg-size-analysis>' %s 2>&1 | FileCheck %s

; CHECK: SGSizeInfo for module
; CHECK-NEXT: shared: 8 16
; CHECK-NEXT: leaf: 8
; CHECK-NEXT: ping: 16
; CHECK-NEXT: pong: 16
; CHECK-NEXT: k8: 8
; CHECK-NEXT: k16: 16
; CHECK-NOT: indirect
; CHECK-NOT: no_sub_groups
; CHECK-NOT: decl

declare void @decl()

define void @shared() {
  call void @decl()
  ret void
}

define void @leaf() {
  ret void
}

define void @ping(i32 %n) {
  call void @pong(i32 %n)
  ret void
}

define void @pong(i32 %n) {
  call void @ping(i32 %n)
  ret void
}

define void @indirect() {
  ret void
}

define void @k8(ptr %fp) !kernel_has_sub_groups !1 !sg_emu_size !2 {
  call void @shared()
  call void @leaf()
  call void @leaf()
  call void %fp()
  ret void
}

define void @k16() !kernel_has_sub_groups !1 !sg_emu_size !3 {
  call void @shared()
  call void @ping(i32 1)
  store ptr @indirect, ptr null
  ret void
}

define void @no_sub_groups() !kernel_has_sub_groups !4 !sg_emu_size !2 {
  call void @leaf()
  ret void
}

!sycl.kernels = !{!0}
!0 = !{ptr @k8, ptr @k16, ptr @no_sub_groups}
!1 = !{i1 true}
!2 = !{i32 8}
!3 = !{i32 16}
!4 = !{i1 false}
