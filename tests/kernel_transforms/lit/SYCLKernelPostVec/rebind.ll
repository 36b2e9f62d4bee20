; Kernels and their vector kernels after the vectoriser. A vector kernel the
; vectoriser failed on is deleted and unlinked; variants never linked are
; bound by type; "recommended_vector_length" goes everywhere; loops of
; vector kernels are marked vectorised, those of kernels told not to be
; vectorised again (a single work-item task: at its width); internal
; functions lose their variant lists.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-postvec %s | FileCheck %s
; RUN: zemyx-opt -S -passes=sycl-kernel-postvec,sycl-kernel-postvec %s | FileCheck %s
; CHECK-NOT: recommended_vector_length
; CHECK-NOT: @_ZGVbN8u_failed(

; CHECK: define void @failed(ptr %p) !vectorized_width ![[ONE:[0-9]+]] {
; CHECK: br i1 %c, label %loop, label %exit, !llvm.loop ![[NOVEC:[0-9]+]]
; CHECK: define void @unlinked(ptr %p) #{{[0-9]+}} !vectorized_width ![[ONE]] !vectorized_kernel ![[UV:[0-9]+]] !vectorized_masked_kernel ![[UM:[0-9]+]] {
; CHECK: define void @_ZGVbN8u_unlinked(ptr %p) !vectorized_width ![[EIGHT:[0-9]+]] !scalar_kernel ![[UK:[0-9]+]] {
; CHECK: define void @_ZGVbM8u_unlinked(ptr %p, <8 x i32> %mask) !vectorized_width ![[EIGHT]] !scalar_kernel ![[UK]] {
; CHECK: define void @task(ptr %p) !vectorized_width ![[ONE]] !max_wg_dimensions !{{[0-9]+}} {
; CHECK: br i1 %c, label %loop, label %exit, !llvm.loop ![[WIDTH:[0-9]+]]
; CHECK: define void @linked(ptr %p) !vectorized_width ![[ONE]] !vectorized_kernel ![[LV:[0-9]+]] {
; CHECK: define void @_ZGVbN4u_linked(ptr %p) !vectorized_width !{{[0-9]+}} !scalar_kernel !{{[0-9]+}} {
; CHECK: br i1 %c, label %loop, label %exit, !llvm.loop ![[DONE:[0-9]+]]
; CHECK: define void @emulated(ptr %p) !sg_emu_size !{{[0-9]+}} {
; CHECK: define internal void @inner() {
; CHECK: define void @outer() #[[OUTER:[0-9]+]] {

; CHECK-DAG: ![[NOVEC]] = distinct !{![[NOVEC]], ![[ENABLE:[0-9]+]]}
; CHECK-DAG: ![[ENABLE]] = !{!"llvm.loop.vectorize.enable", i1 false}
; CHECK-DAG: ![[WIDTH]] = distinct !{![[WIDTH]], ![[W8:[0-9]+]]}
; CHECK-DAG: ![[W8]] = !{!"llvm.loop.vectorize.width", i32 8}
; CHECK-DAG: ![[DONE]] = distinct !{![[DONE]], ![[UNROLL:[0-9]+]], ![[ISVEC:[0-9]+]]}
; CHECK-DAG: ![[UNROLL]] = !{!"llvm.loop.unroll.disable"}
; CHECK-DAG: ![[ISVEC]] = !{!"llvm.loop.isvectorized", i1 true}
; CHECK-DAG: ![[UV]] = !{ptr @_ZGVbN8u_unlinked}
; CHECK-DAG: ![[UM]] = !{ptr @_ZGVbM8u_unlinked}
; CHECK-DAG: ![[UK]] = !{ptr @unlinked}
; CHECK-DAG: attributes #[[OUTER]] = { "vector-variants"="_ZGVbN4_outer" }

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

define void @failed(ptr %p) !recommended_vector_length !8 !vectorized_width !1 !vectorized_kernel !20 {
entry:
  br label %loop
loop:
  %c = load volatile i1, ptr %p
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
define void @_ZGVbN8u_failed(ptr %p) "vector-variant-failure"="Bailout" !recommended_vector_length !8 {
  ret void
}

define void @unlinked(ptr %p) "vector-variants"="_ZGVbN8u_unlinked,_ZGVbM8u_unlinked,_ZGVbN16u_unlinked" !recommended_vector_length !8 {
  ret void
}
define void @_ZGVbN8u_unlinked(ptr %p) !recommended_vector_length !8 {
  ret void
}
define void @_ZGVbM8u_unlinked(ptr %p, <8 x i32> %mask) !recommended_vector_length !8 {
  ret void
}

define void @task(ptr %p) !recommended_vector_length !8 !max_wg_dimensions !0 {
entry:
  br label %loop
loop:
  %c = load volatile i1, ptr %p
  br i1 %c, label %loop, label %exit, !llvm.loop !30
exit:
  ret void
}

define void @linked(ptr %p) !recommended_vector_length !4 !vectorized_width !1 !vectorized_kernel !21 {
  ret void
}
define void @_ZGVbN4u_linked(ptr %p) !recommended_vector_length !4 !vectorized_width !4 !scalar_kernel !22 {
entry:
  br label %loop
loop:
  %c = load volatile i1, ptr %p
  br i1 %c, label %loop, label %exit, !llvm.loop !30
exit:
  ret void
}

; An emulated kernel keeps its width unset.
define void @emulated(ptr %p) !sg_emu_size !8 {
  ret void
}

define internal void @inner() "vector-variants"="_ZGVbN4_inner" {
  ret void
}
define void @outer() "vector-variants"="_ZGVbN4_outer" {
  call void @inner()
  ret void
}

!sycl.kernels = !{!10}
!0 = !{i32 0}
!1 = !{i32 1}
!4 = !{i32 4}
!8 = !{i32 8}
!10 = !{ptr @failed, ptr @unlinked, ptr @task, ptr @linked, ptr @emulated}
!20 = !{ptr @_ZGVbN8u_failed}
!21 = !{ptr @_ZGVbN4u_linked}
!22 = !{ptr @linked}
!30 = distinct !{!30, !31}
!31 = !{!"llvm.loop.unroll.disable"}
