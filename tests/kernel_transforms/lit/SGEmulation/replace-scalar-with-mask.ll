; A kernel on the barrier path with a masked vector variant runs that body:
; the mask becomes the lanes below the run-time sub-group size (widened by
; "sg.size.zext" where pointers are 64 bits wide), the kernel keeps its name
; and parameters under the variant's parameter names, and the variant goes.
; A kernel without a variant, one with "no_barrier_path" true and an optnone
; one are left alone.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-replace-scalar-with-mask %s | FileCheck %s
; RUN: sed -e 's/p:64:64/p:32:32/' %s | zemyx-opt -S -passes=sycl-kernel-replace-scalar-with-mask | FileCheck %s --check-prefix=P32

target datalayout = "e-p:64:64-i64:64-n8:16:32:64-S128"

; CHECK-LABEL: define void @k(ptr %vout)
; CHECK-SAME: !vectorized_masked_kernel ![[SELF:[0-9]+]]
; CHECK-NEXT: %sg.size. = call i32 @_Z18get_sub_group_sizev()
; CHECK-NEXT: %sg.size.zext = zext i32 %sg.size. to i64
; CHECK: %mask.i32 = sext <4 x i1> %mask.i1 to <4 x i32>
; CHECK-NEXT: store <4 x i32> %mask.i32, ptr %vout
; CHECK-NEXT: ret void
; CHECK-NOT: define void @k.masked
; P32: %sg.size. = call i32 @_Z18get_sub_group_sizev()
; P32-NOT: sg.size.zext
define void @k(ptr %out) !vectorized_masked_kernel !1 !vectorized_kernel !2 !scalar_kernel !3 {
  store <4 x i32> zeroinitializer, ptr %out
  ret void
}

define void @k.masked(ptr %vout, <4 x i32> %mask) !vectorized_width !4 {
  store <4 x i32> %mask, ptr %vout
  ret void
}

define void @k.vector(ptr %out) {
  ret void
}

; CHECK-LABEL: define void @plain(ptr %out)
; CHECK-NEXT: ret void
define void @plain(ptr %out) {
  ret void
}

; CHECK-LABEL: define void @no_barrier(ptr %out)
; CHECK-NEXT: ret void
define void @no_barrier(ptr %out) !no_barrier_path !5 !vectorized_masked_kernel !6 {
  ret void
}

; CHECK-LABEL: define void @optnone_kernel(ptr %out)
; CHECK-NEXT: ret void
define void @optnone_kernel(ptr %out) noinline optnone !vectorized_masked_kernel !7 {
  ret void
}

define void @nb.masked(ptr %out, <4 x i32> %mask) !vectorized_width !4 {
  ret void
}

define void @on.masked(ptr %out, <4 x i32> %mask) !vectorized_width !4 {
  ret void
}

; CHECK-DAG: ![[SELF]] = !{ptr @k}

!sycl.kernels = !{!0}
!0 = !{ptr @k, ptr @plain, ptr @no_barrier, ptr @optnone_kernel}
!1 = !{ptr @k.masked}
!2 = !{ptr @k.vector}
!3 = !{ptr @k}
!4 = !{i32 4}
!5 = !{i1 true}
!6 = !{ptr @nb.masked}
!7 = !{ptr @on.masked}
