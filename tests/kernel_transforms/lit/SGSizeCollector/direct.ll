; Functions kernels call directly get one masked and one unmasked variant
; per caller width, every parameter a vector: kernel order decides the width
; order. Structure returns, the boundaries functions, declarations,
; intrinsics and functions with byref arguments (unless the option allows
; them) get none, and neither does what is reached only through them. A
; width already listed is not added again, so a second run adds nothing;
; names that do not decode count for no width and stay.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-sg-size-collector %s | FileCheck %s --check-prefixes=CHECK,NOBYREF
; RUN: zemyx-opt -S -passes=sycl-kernel-sg-size-collector,sycl-kernel-sg-size-collector %s | FileCheck %s --check-prefixes=CHECK,NOBYREF
; RUN: zemyx-opt -S -sycl-enable-byval-byref-function-call-vectorization -passes=sycl-kernel-sg-size-collector %s | FileCheck %s --check-prefixes=CHECK,BYREF
; RUN: zemyx-opt -S -mcpu=tarvo3 -passes=sycl-kernel-sg-size-collector %s | FileCheck %s --check-prefix=AVX2
; RUN: zemyx-opt -S -sycl-enable-direct-function-call-vectorization=false -passes=sycl-kernel-sg-size-collector %s | FileCheck %s --check-prefix=OFF

; CHECK: define void @A(
; CHECK-NOT: vector-variants
; CHECK: define void @B(
; CHECK: define i32 @F(i32 %x, ptr %p) #[[F:[0-9]+]]
; CHECK: define i32 @G(i32 %x) #[[G:[0-9]+]]
; CHECK: define { i32, i32 } @structret(i32 %x) {
; CHECK: define i32 @under_struct(i32 %x) {
; CHECK: define i32 @WG.boundaries.A(i32 %x) {
; NOBYREF: define i32 @takes_byref(ptr byref(i32) %p) {
; NOBYREF: define i32 @under_byref(i32 %x) {
; BYREF: define i32 @takes_byref(ptr byref(i32) %p) #[[BR:[0-9]+]]
; BYREF: define i32 @under_byref(i32 %x) #[[UB:[0-9]+]]
; CHECK: define i32 @listed(i32 %x) #[[LISTED:[0-9]+]]
; CHECK: define i32 @only_scalar(i32 %x) {
; CHECK: define i32 @recursive(i32 %x) #[[REC:[0-9]+]]
; CHECK-DAG: attributes #[[F]] = { "vector-variants"="_ZGVbM8vv_F,_ZGVbN8vv_F,_ZGVbM16vv_F,_ZGVbN16vv_F" }
; CHECK-DAG: attributes #[[G]] = { "vector-variants"="_ZGVbM8v_G,_ZGVbN8v_G,_ZGVbM16v_G,_ZGVbN16v_G" }
; BYREF-DAG: attributes #[[BR]] = { "vector-variants"="_ZGVbM8v_takes_byref,_ZGVbN8v_takes_byref" }
; BYREF-DAG: attributes #[[UB]] = { "vector-variants"="_ZGVbM8v_under_byref,_ZGVbN8v_under_byref" }
; CHECK-DAG: attributes #[[LISTED]] = { "vector-variants"="_ZGVbN8v_listed(listed8),junk,_ZGV,_ZGVbM16v_listed,_ZGVbN16v_listed" }
; CHECK-DAG: attributes #[[REC]] = { "vector-variants"="_ZGVbM8v_recursive,_ZGVbN8v_recursive" }

; AVX2: "vector-variants"="_ZGVdM8vv_F,_ZGVdN8vv_F,_ZGVdM16vv_F,_ZGVdN16vv_F"
; OFF-NOT: "vector-variants"="_ZGV{{.}}M

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

define void @A(ptr %p) !recommended_vector_length !8 {
  %a = call i32 @F(i32 1, ptr %p)
  %s = call { i32, i32 } @structret(i32 1)
  %w = call i32 @WG.boundaries.A(i32 1)
  %d = call i32 @declared(i32 1)
  %c = call i32 @llvm.abs.i32(i32 %a, i1 false)
  %r = call i32 @takes_byref(ptr byref(i32) %p)
  %l = call i32 @listed(i32 1)
  %q = call i32 @recursive(i32 1)
  ret void
}

define void @B(ptr %p) !recommended_vector_length !16 {
  %a = call i32 @F(i32 2, ptr %p)
  %l = call i32 @listed(i32 2)
  ret void
}

; Width 1 and no width contribute nothing.
define void @C() !recommended_vector_length !1 {
  %a = call i32 @only_scalar(i32 3)
  ret void
}
define void @D() {
  %a = call i32 @only_scalar(i32 4)
  ret void
}

define i32 @F(i32 %x, ptr %p) {
  %y = call i32 @G(i32 %x)
  ret i32 %y
}
define i32 @G(i32 %x) {
  ret i32 %x
}
define { i32, i32 } @structret(i32 %x) {
  %u = call i32 @under_struct(i32 %x)
  %r = insertvalue { i32, i32 } undef, i32 %u, 0
  ret { i32, i32 } %r
}
define i32 @under_struct(i32 %x) {
  ret i32 %x
}
define i32 @WG.boundaries.A(i32 %x) {
  ret i32 %x
}
define i32 @takes_byref(ptr byref(i32) %p) {
  %v = load i32, ptr %p
  %u = call i32 @under_byref(i32 %v)
  ret i32 %u
}
define i32 @under_byref(i32 %x) {
  ret i32 %x
}
define i32 @listed(i32 %x) "vector-variants"="_ZGVbN8v_listed(listed8),junk,_ZGV" {
  ret i32 %x
}
define i32 @only_scalar(i32 %x) {
  ret i32 %x
}
define i32 @recursive(i32 %x) {
  %r = call i32 @recursive(i32 %x)
  ret i32 %r
}
declare i32 @declared(i32)
declare i32 @llvm.abs.i32(i32, i1)

!sycl.kernels = !{!0}
!0 = !{ptr @A, ptr @B, ptr @C, ptr @D}
!1 = !{i32 1}
!8 = !{i32 8}
!16 = !{i32 16}
