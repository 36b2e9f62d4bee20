; A module from OpenMP offloading is left alone by the direct collector.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-sg-size-collector %s | FileCheck %s
; CHECK-NOT: vector-variants

target triple = "x86_64-pc-linux"

@__omp_offloading_entries_table = global [0 x i8] zeroinitializer

define void @k() !recommended_vector_length !8 {
  %a = call i32 @f(i32 1)
  ret void
}
define i32 @f(i32 %x) {
  ret i32 %x
}

!sycl.kernels = !{!0}
!0 = !{ptr @k}
!8 = !{i32 8}
!spirv.Source = !{!9}
!9 = !{i32 4, i32 100000}
