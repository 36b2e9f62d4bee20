; Built-ins reached from a single work-item task get LLVM's variant
; attribute with the library's unmasked variants at the task's width, and
; the variants are declared; those reached only from other kernels get
; none. Call sites copy their callee's variants. Functions with variants
; that use work-item ids, lane masks or block reads, directly or through
; such functions, may touch any memory; kernels and functions without
; variants stop the walk.
;
; RUN: zemyx-opt -S -sycl-vect-info=%S/../SYCLKernelVecClone/Inputs/vect-info.txt -passes=sycl-kernel-update-call-attrs %s | FileCheck %s
; The option turns the pass off: no call gets a variant attribute, no
; variant is declared, and the memory attributes stay.
; RUN: zemyx-opt -S -sycl-enable-vector-variant-passes=false -sycl-vect-info=%S/../SYCLKernelVecClone/Inputs/vect-info.txt -passes=sycl-kernel-update-call-attrs %s | FileCheck %s --check-prefix=OFF

; OFF-NOT: vector-function-abi-variant
; OFF: call float @_Z3sinf(float %x){{$}}
; OFF: call i64 @helper(i64 1){{$}}
; OFF-NOT: _Z3sinDv8_f
; OFF-DAG: attributes #{{[0-9]+}} = { memory(none) "vector-variants"="_ZGVbN4v_helper" }
; OFF-DAG: attributes #{{[0-9]+}} = { memory(read) "vector-variants"="_ZGVbN4v_outer" }

; CHECK-LABEL: define void @task(
; CHECK: call float @_Z3sinf(float %x) #[[TASKSIN:[0-9]+]]
; CHECK-LABEL: define void @ndrange(
; CHECK: call float @_Z3tanf(float %x){{$}}
; CHECK: call i64 @helper(i64 1) #[[COPIED:[0-9]+]]
; CHECK: define i64 @helper(i64 %x) #[[HELPER:[0-9]+]]
; CHECK: define i64 @outer(i64 %x) #[[OUTER:[0-9]+]]
; CHECK: define i64 @plain(i64 %x) #[[PLAIN:[0-9]+]]
; CHECK: define i64 @above_plain(i64 %x) #[[ABOVE:[0-9]+]]
; CHECK: define i32 @lanes() #[[LANES:[0-9]+]]
; CHECK: define i32 @block(ptr addrspace(1) %p) #[[BLOCK:[0-9]+]]
; CHECK: declare <8 x float> @_Z3sinDv8_f(<8 x float>)
; CHECK-DAG: attributes #[[TASKSIN]] = { "vector-function-abi-variant"="_ZGVbN8v__Z3sinf(_Z3sinDv8_f)" }
; CHECK-DAG: attributes #[[COPIED]] = { "vector-variants"="_ZGVbN4v_helper" }
; CHECK-DAG: attributes #[[HELPER]] = { memory(readwrite) "vector-variants"="_ZGVbN4v_helper" }
; CHECK-DAG: attributes #[[OUTER]] = { memory(readwrite) "vector-variants"="_ZGVbN4v_outer" }
; CHECK-DAG: attributes #[[PLAIN]] = { memory(none) }
; CHECK-DAG: attributes #[[LANES]] = { memory(readwrite) "vector-variants"="_ZGVbN4_lanes" }
; CHECK-DAG: attributes #[[BLOCK]] = { memory(readwrite) "vector-variants"="_ZGVbN4u_block" }
; CHECK-DAG: attributes #[[ABOVE]] = { memory(none) "vector-variants"="_ZGVbN4v_above_plain" }

target triple = "x86_64-pc-linux"
declare float @_Z3sinf(float)
declare float @_Z3tanf(float)
declare i64 @_Z13get_global_idj(i32)
define void @task(float %x) !max_wg_dimensions !0 !recommended_vector_length !8 {
  %s = call float @_Z3sinf(float %x)
  ret void
}
define void @ndrange(float %x) !recommended_vector_length !8 {
  %t = call float @_Z3tanf(float %x)
  %h = call i64 @helper(i64 1)
  ret void
}
define i64 @helper(i64 %x) memory(none) "vector-variants"="_ZGVbN4v_helper" {
  %g = call i64 @_Z13get_global_idj(i32 0)
  ret i64 %g
}
define i64 @outer(i64 %x) memory(read) "vector-variants"="_ZGVbN4v_outer" {
  %h = call i64 @helper(i64 %x)
  ret i64 %h
}
define i64 @plain(i64 %x) memory(none) {
  %g = call i64 @_Z13get_global_idj(i32 0)
  ret i64 %g
}
define i64 @above_plain(i64 %x) memory(none) "vector-variants"="_ZGVbN4v_above_plain" {
  %p = call i64 @plain(i64 %x)
  ret i64 %p
}
declare <4 x i32> @_Z21get_sub_group_ge_maskv() memory(none)
declare i32 @_Z26zemyx_sub_group_block_readPU3AS1Kj(ptr addrspace(1)) memory(read)
define i32 @lanes() memory(none) "vector-variants"="_ZGVbN4_lanes" {
  %m = call <4 x i32> @_Z21get_sub_group_ge_maskv()
  %x = extractelement <4 x i32> %m, i32 0
  ret i32 %x
}
define i32 @block(ptr addrspace(1) %p) memory(read) "vector-variants"="_ZGVbN4u_block" {
  %v = call i32 @_Z26zemyx_sub_group_block_readPU3AS1Kj(ptr addrspace(1) %p)
  ret i32 %v
}
!sycl.kernels = !{!1}
!0 = !{i32 0}
!1 = !{ptr @task, ptr @ndrange}
!8 = !{i32 8}
