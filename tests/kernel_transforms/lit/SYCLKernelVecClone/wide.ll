; At 32 lanes on SSE and AVX the library has variants only for the calls
; made once per sub-group: other built-in calls get no variant list there.
; At 8 lanes both get theirs.
;
; RUN: zemyx-opt -S -sycl-vector-variant-isa-encoding-override=AVX1 -sycl-vect-info=%S/Inputs/vect-info.txt -passes=sycl-kernel-vec-clone %s | FileCheck %s
; RUN: zemyx-opt -S -sycl-vector-variant-isa-encoding-override=AVX512Core -sycl-vect-info=%S/Inputs/vect-info.txt -passes=sycl-kernel-vec-clone %s | FileCheck %s --check-prefix=WIDE

; CHECK: define void @_ZGVcN32u_k(
; CHECK: call float @_Z3sinf(float %f){{$}}
; CHECK: call i32 @_Z20sub_group_reduce_addi(i32 %i) #[[REDUCE:[0-9]+]]
; CHECK: attributes #[[REDUCE]] = { "has-vplan-mask" "kernel-call-once" "vector-variants"="_ZGVbM32v__Z20sub_group_reduce_addi(_Z20sub_group_reduce_addDv32_iDv32_j)" }
; WIDE: define void @_ZGVeN32u_k(
; WIDE: call float @_Z3sinf(float %f) #[[SIN:[0-9]+]]
; WIDE: attributes #[[SIN]] = { "vector-variants"="_ZGVbN32v__Z3sinf(_Z3sinDv32_f)" }

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
declare float @_Z3sinf(float)
declare i32 @_Z20sub_group_reduce_addi(i32)
define void @k(ptr addrspace(1) %out) !recommended_vector_length !0 {
  %f = load float, ptr addrspace(1) %out
  %s = call float @_Z3sinf(float %f)
  store float %s, ptr addrspace(1) %out
  %i = fptosi float %s to i32
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %i)
  store i32 %r, ptr addrspace(1) %out
  ret void
}
!sycl.kernels = !{!1}
!0 = !{i32 32}
!1 = !{ptr @k}
