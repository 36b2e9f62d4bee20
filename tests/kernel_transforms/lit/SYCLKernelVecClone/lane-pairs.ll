; Calls of element-wise built-ins on vectors of N elements whose widest
; form in the table is the callee itself (sqrt of float16, tan of float8
; when the table has no wider tan): no overload takes two lanes' vectors, so
; the clone defines a function that makes two calls of the callee, one on
; each lane's half, and maps two lanes to it. Every call of one callee, in
; every clone, shares the pair. A callee with a wider row, a row the table
; marks (a call made once), a length without a row and a pair's name that
; the module already uses give no pair.
;
; RUN: zemyx-opt -S -sycl-vect-info=%S/Inputs/vect-info-lanes.txt -passes=sycl-kernel-vec-clone %s | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare <16 x float> @_Z4sqrtDv16_f(<16 x float>) #0
declare <8 x float> @_Z3tanDv8_f(<8 x float>) #0
declare <16 x float> @_Z3fmaDv16_fS_S_(<16 x float>, <16 x float>, <16 x float>) #0
declare <8 x float> @_Z4sqrtDv8_f(<8 x float>) #0
declare <3 x float> @_Z4sqrtDv3_f(<3 x float>) #0
declare <16 x i32> @_Z19convert_int_sat_rteDv16_f(<16 x float>) #0

; CHECK-LABEL: define void @_ZGVbN8uuuuu_k(
; CHECK: call <16 x float> @_Z4sqrtDv16_f(<16 x float> %load.w) #[[SQRT16:[0-9]+]]
; CHECK: call <16 x float> @_Z4sqrtDv16_f(<16 x float> %load.v) #[[SQRT16]]
; CHECK: call <8 x float> @_Z3tanDv8_f(<8 x float> %load.e) #[[TAN8:[0-9]+]]
; CHECK: call <16 x float> @_Z3fmaDv16_fS_S_(<16 x float> %load.w, <16 x float> %load.v, <16 x float> %load.w) #[[FMA16:[0-9]+]]
; CHECK: call <8 x float> @_Z4sqrtDv8_f(<8 x float> %load.e) #[[SQRT8:[0-9]+]]
; CHECK: call <3 x float> @_Z4sqrtDv3_f(<3 x float> %load.t){{$}}
; CHECK: call <16 x i32> @_Z19convert_int_sat_rteDv16_f(<16 x float> %load.w) #[[CVT16:[0-9]+]]

; The pair computes each lane's vector by the callee itself.
; CHECK-LABEL: define internal <32 x float> @lane_pair._Z4sqrtDv16_f(
; CHECK-SAME: <32 x float> %0) #[[PURE:[0-9]+]] {
; CHECK-NEXT: entry:
; CHECK-NEXT: %1 = shufflevector <32 x float> %0, <32 x float> poison, <16 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7, i32 8, i32 9, i32 10, i32 11, i32 12, i32 13, i32 14, i32 15>
; CHECK-NEXT: %2 = call <16 x float> @_Z4sqrtDv16_f(<16 x float> %1)
; CHECK-NEXT: %3 = shufflevector <32 x float> %0, <32 x float> poison, <16 x i32> <i32 16, i32 17, i32 18, i32 19, i32 20, i32 21, i32 22, i32 23, i32 24, i32 25, i32 26, i32 27, i32 28, i32 29, i32 30, i32 31>
; CHECK-NEXT: %4 = call <16 x float> @_Z4sqrtDv16_f(<16 x float> %3)
; CHECK-NEXT: %5 = shufflevector <16 x float> %2, <16 x float> %4, <32 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7, i32 8, i32 9, i32 10, i32 11, i32 12, i32 13, i32 14, i32 15, i32 16, i32 17, i32 18, i32 19, i32 20, i32 21, i32 22, i32 23, i32 24, i32 25, i32 26, i32 27, i32 28, i32 29, i32 30, i32 31>
; CHECK-NEXT: ret <32 x float> %5

; CHECK-LABEL: define internal <16 x float> @lane_pair._Z3tanDv8_f(<16 x float> %0)
; CHECK: call <8 x float> @_Z3tanDv8_f(
; CHECK: call <8 x float> @_Z3tanDv8_f(

; CHECK-LABEL: define internal <32 x float> @lane_pair._Z3fmaDv16_fS_S_(<32 x float> %0, <32 x float> %1, <32 x float> %2)
; CHECK: shufflevector <32 x float> %0, <32 x float> poison, <16 x i32> <i32 0,
; CHECK: shufflevector <32 x float> %1, <32 x float> poison, <16 x i32> <i32 0,
; CHECK: shufflevector <32 x float> %2, <32 x float> poison, <16 x i32> <i32 0,
; CHECK: call <16 x float> @_Z3fmaDv16_fS_S_(
; CHECK: shufflevector <32 x float> %0, <32 x float> poison, <16 x i32> <i32 16,
; CHECK: call <16 x float> @_Z3fmaDv16_fS_S_(

; The clone made later calls the same pair.
; CHECK-LABEL: define void @_ZGVbN4uu_quad(
; CHECK: call <16 x float> @_Z4sqrtDv16_f(<16 x float> %load.w) #[[SQRT16]]

; CHECK-DAG: attributes #[[SQRT16]] = { "vector-function-abi-variant"="_ZGV_LLVM_N2v__Z4sqrtDv16_f(lane_pair._Z4sqrtDv16_f)" }
; CHECK-DAG: attributes #[[TAN8]] = { "vector-function-abi-variant"="_ZGV_LLVM_N2v__Z3tanDv8_f(lane_pair._Z3tanDv8_f)" }
; CHECK-DAG: attributes #[[FMA16]] = { "vector-function-abi-variant"="_ZGV_LLVM_N2vvv__Z3fmaDv16_fS_S_(lane_pair._Z3fmaDv16_fS_S_)" }
; CHECK-DAG: attributes #[[SQRT8]] = { "vector-function-abi-variant"="_ZGV_LLVM_N2v__Z4sqrtDv8_f(_Z4sqrtDv16_f)" }
; The name is taken: a pair of another type keeps the conversion as it was.
; CHECK-DAG: attributes #[[CVT16]] = { nounwind }
; CHECK-DAG: attributes #[[PURE]] = { nounwind willreturn memory(none) }

define void @k(ptr addrspace(1) %out, <16 x float> %w, <16 x float> %v, <8 x float> %e, <3 x float> %t) !recommended_vector_length !0 {
  %s = call <16 x float> @_Z4sqrtDv16_f(<16 x float> %w)
  %s2 = call <16 x float> @_Z4sqrtDv16_f(<16 x float> %v)
  %tn = call <8 x float> @_Z3tanDv8_f(<8 x float> %e)
  %f = call <16 x float> @_Z3fmaDv16_fS_S_(<16 x float> %w, <16 x float> %v, <16 x float> %w)
  %s8 = call <8 x float> @_Z4sqrtDv8_f(<8 x float> %e)
  %s3 = call <3 x float> @_Z4sqrtDv3_f(<3 x float> %t)
  %c = call <16 x i32> @_Z19convert_int_sat_rteDv16_f(<16 x float> %w) #1
  store <16 x float> %s, ptr addrspace(1) %out
  store <16 x float> %s2, ptr addrspace(1) %out
  store <8 x float> %tn, ptr addrspace(1) %out
  store <16 x float> %f, ptr addrspace(1) %out
  store <8 x float> %s8, ptr addrspace(1) %out
  store <3 x float> %s3, ptr addrspace(1) %out
  store <16 x i32> %c, ptr addrspace(1) %out
  ret void
}

define void @quad(ptr addrspace(1) %out, <16 x float> %w) !recommended_vector_length !1 {
  %s = call <16 x float> @_Z4sqrtDv16_f(<16 x float> %w)
  store <16 x float> %s, ptr addrspace(1) %out
  ret void
}

define internal <32 x i32> @lane_pair._Z19convert_int_sat_rteDv16_f(<32 x i32> %x) {
  ret <32 x i32> %x
}

attributes #0 = { nounwind willreturn memory(none) }
attributes #1 = { nounwind }

!sycl.kernels = !{!2}
!0 = !{i32 8}
!1 = !{i32 4}
!2 = !{ptr @k, ptr @quad}
