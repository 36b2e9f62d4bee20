; Calls of element-wise built-ins on vectors of N elements: the table's
; unmasked forms of the scalar built-in on N x W lanes, which are the same
; built-in on N x W elements, become mappings of W lanes for W from 2 to the
; clone's width, with their declarations. A masked row, a row too wide for
; the clone, a length N does not divide, a scalar argument beside the
; vectors, a result of another length and a group built-in give none.
;
; RUN: zemyx-opt -S -sycl-vect-info=%S/Inputs/vect-info-lanes.txt -passes=sycl-kernel-vec-clone %s | FileCheck %s
; RUN: zemyx-opt -S -sycl-vect-info=%S/Inputs/vect-info-lanes.txt -passes=sycl-kernel-vec-clone %s | FileCheck %s --check-prefix=DECL

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare <2 x float> @_Z4sqrtDv2_f(<2 x float>) #0
declare <4 x float> @_Z4sqrtDv4_f(<4 x float>) #0
declare <3 x float> @_Z4sqrtDv3_f(<3 x float>) #0
declare <8 x float> @_Z3fmaDv8_fS_S_(<8 x float>, <8 x float>, <8 x float>) #0
declare <2 x float> @_Z6selectDv2_fS_Dv2_i(<2 x float>, <2 x float>, <2 x i32>) #0
declare <2 x float> @_Z5ldexpDv2_fDv2_i(<2 x float>, <2 x i32>) #0
declare <2 x float> @_Z5ldexpDv2_fi(<2 x float>, i32) #0
declare float @_Z3dotDv2_fS_(<2 x float>, <2 x float>) #0
declare <2 x float> @_Z19sub_group_broadcastDv2_fj(<2 x float>, i32) #0
declare <2 x float> @_Z3tanDv2_f(<2 x float>) #0
declare <4 x float> @_Z14convert_float4Dv4_i(<4 x i32>) #0
declare <2 x i32> @_Z20convert_int2_sat_rteDv2_f(<2 x float>) #0
declare <4 x float> @_Z14convert_float4Dv4_d(<4 x double>) #0

; CHECK-LABEL: define void @_ZGVbN8uuuuuuu_k(
; CHECK: call <2 x float> @_Z4sqrtDv2_f(<2 x float> %load.p) #[[SQRT2:[0-9]+]]
; CHECK: call <4 x float> @_Z4sqrtDv4_f(<4 x float> %load.q) #[[SQRT4:[0-9]+]]
; CHECK: call <3 x float> @_Z4sqrtDv3_f(<3 x float> %load.t){{$}}
; CHECK: call <8 x float> @_Z3fmaDv8_fS_S_(<8 x float> %load.w, <8 x float> %load.w, <8 x float> %load.w) #[[FMA:[0-9]+]]
; CHECK: call <2 x float> @_Z6selectDv2_fS_Dv2_i(<2 x float> %load.p, <2 x float> %load.p, <2 x i32> %load.c) #[[SELECT:[0-9]+]]
; CHECK: call <2 x float> @_Z5ldexpDv2_fDv2_i(<2 x float> %load.p, <2 x i32> %load.c) #[[LDEXP:[0-9]+]]
; CHECK: call <2 x float> @_Z5ldexpDv2_fi(<2 x float> %load.p, i32 %load.n){{$}}
; CHECK: call float @_Z3dotDv2_fS_(<2 x float> %load.p, <2 x float> %load.p){{$}}
; CHECK: call <2 x float> @_Z19sub_group_broadcastDv2_fj(<2 x float> %load.p, i32 %load.n){{$}}
; CHECK: call <2 x float> @_Z3tanDv2_f(<2 x float> %load.p) #[[TAN:[0-9]+]]

; At 4 lanes the 4-lane mappings are the widest.
; CHECK-LABEL: define void @_ZGVbN4uu_quad(
; CHECK: call <2 x float> @_Z4sqrtDv2_f(<2 x float> %load.p) #[[SQRT2AT4:[0-9]+]]
; CHECK: call <2 x float> @_Z3tanDv2_f(<2 x float> %load.p) #[[TAN]]

; The conversions' mappings; a conversion of double4, which has no row,
; gets none.
; CHECK-LABEL: define void @_ZGVbN8uuuu_conv(
; CHECK: call <4 x float> @_Z14convert_float4Dv4_i(<4 x i32> %load.ci) #[[CVT:[0-9]+]]
; CHECK: call <2 x i32> @_Z20convert_int2_sat_rteDv2_f(<2 x float> %load.p) #[[CVTSAT:[0-9]+]]
; CHECK: call <4 x float> @_Z14convert_float4Dv4_d(<4 x double> %load.cd){{$}}
; CHECK-DAG: attributes #[[CVT]] = { "vector-function-abi-variant"="_ZGV_LLVM_N2v__Z14convert_float4Dv4_i(_Z13convert_floatDv8_i),_ZGV_LLVM_N4v__Z14convert_float4Dv4_i(_Z13convert_floatDv16_i)" }
; CHECK-DAG: attributes #[[CVTSAT]] = { "vector-function-abi-variant"="_ZGV_LLVM_N8v__Z20convert_int2_sat_rteDv2_f(_Z19convert_int_sat_rteDv16_f)" }

; DECL-DAG: declare <4 x float> @_Z4sqrtDv4_f(<4 x float>) #[[PURE:[0-9]+]]
; DECL-DAG: declare <16 x float> @_Z13convert_floatDv16_i(<16 x i32>) #[[PURE]]
; DECL-DAG: declare <16 x i32> @_Z19convert_int_sat_rteDv16_f(<16 x float>) #[[PURE]]
; DECL-DAG: declare <8 x float> @_Z4sqrtDv8_f(<8 x float>) #[[PURE]]
; DECL-DAG: declare <16 x float> @_Z4sqrtDv16_f(<16 x float>) #[[PURE]]
; DECL-DAG: declare <16 x float> @_Z3fmaDv16_fS_S_(<16 x float>, <16 x float>, <16 x float>) #[[PURE]]
; DECL-DAG: declare <8 x float> @_Z6selectDv8_fS_Dv8_i(<8 x float>, <8 x float>, <8 x i32>) #[[PURE]]
; DECL-DAG: declare <8 x float> @_Z5ldexpDv8_fDv8_i(<8 x float>, <8 x i32>) #[[PURE]]
; DECL-DAG: declare <8 x float> @_Z3tanDv8_f(<8 x float>) #[[PURE]]
; DECL-DAG: attributes #[[PURE]] = { nounwind willreturn memory(none) }
; CHECK-DAG: attributes #[[SQRT2]] = { "vector-function-abi-variant"="_ZGV_LLVM_N2v__Z4sqrtDv2_f(_Z4sqrtDv4_f),_ZGV_LLVM_N4v__Z4sqrtDv2_f(_Z4sqrtDv8_f),_ZGV_LLVM_N8v__Z4sqrtDv2_f(_Z4sqrtDv16_f)" }
; CHECK-DAG: attributes #[[SQRT4]] = { "vector-function-abi-variant"="_ZGV_LLVM_N2v__Z4sqrtDv4_f(_Z4sqrtDv8_f),_ZGV_LLVM_N4v__Z4sqrtDv4_f(_Z4sqrtDv16_f)" }
; CHECK-DAG: attributes #[[FMA]] = { "vector-function-abi-variant"="_ZGV_LLVM_N2vvv__Z3fmaDv8_fS_S_(_Z3fmaDv16_fS_S_)" }
; CHECK-DAG: attributes #[[SELECT]] = { "vector-function-abi-variant"="_ZGV_LLVM_N4vvv__Z6selectDv2_fS_Dv2_i(_Z6selectDv8_fS_Dv8_i)" }
; CHECK-DAG: attributes #[[LDEXP]] = { "vector-function-abi-variant"="_ZGV_LLVM_N4vv__Z5ldexpDv2_fDv2_i(_Z5ldexpDv8_fDv8_i)" }
; CHECK-DAG: attributes #[[TAN]] = { "vector-function-abi-variant"="_ZGV_LLVM_N4v__Z3tanDv2_f(_Z3tanDv8_f)" }
; CHECK-DAG: attributes #[[SQRT2AT4]] = { "vector-function-abi-variant"="_ZGV_LLVM_N2v__Z4sqrtDv2_f(_Z4sqrtDv4_f),_ZGV_LLVM_N4v__Z4sqrtDv2_f(_Z4sqrtDv8_f)" }

define void @k(ptr addrspace(1) %out, <2 x float> %p, <4 x float> %q, <3 x float> %t, <8 x float> %w, <2 x i32> %c, i32 %n) !recommended_vector_length !0 {
  %s2 = call <2 x float> @_Z4sqrtDv2_f(<2 x float> %p)
  %s4 = call <4 x float> @_Z4sqrtDv4_f(<4 x float> %q)
  %s3 = call <3 x float> @_Z4sqrtDv3_f(<3 x float> %t)
  %f8 = call <8 x float> @_Z3fmaDv8_fS_S_(<8 x float> %w, <8 x float> %w, <8 x float> %w)
  %sel = call <2 x float> @_Z6selectDv2_fS_Dv2_i(<2 x float> %p, <2 x float> %p, <2 x i32> %c)
  %l = call <2 x float> @_Z5ldexpDv2_fDv2_i(<2 x float> %p, <2 x i32> %c)
  %ls = call <2 x float> @_Z5ldexpDv2_fi(<2 x float> %p, i32 %n)
  %d = call float @_Z3dotDv2_fS_(<2 x float> %p, <2 x float> %p)
  %b = call <2 x float> @_Z19sub_group_broadcastDv2_fj(<2 x float> %p, i32 %n)
  %tn = call <2 x float> @_Z3tanDv2_f(<2 x float> %p)
  store <2 x float> %s2, ptr addrspace(1) %out
  store <4 x float> %s4, ptr addrspace(1) %out
  store <3 x float> %s3, ptr addrspace(1) %out
  store <8 x float> %f8, ptr addrspace(1) %out
  store <2 x float> %sel, ptr addrspace(1) %out
  store <2 x float> %l, ptr addrspace(1) %out
  store <2 x float> %ls, ptr addrspace(1) %out
  store float %d, ptr addrspace(1) %out
  store <2 x float> %b, ptr addrspace(1) %out
  store <2 x float> %tn, ptr addrspace(1) %out
  ret void
}

define void @quad(ptr addrspace(1) %out, <2 x float> %p) !recommended_vector_length !1 {
  %s2 = call <2 x float> @_Z4sqrtDv2_f(<2 x float> %p)
  %tn = call <2 x float> @_Z3tanDv2_f(<2 x float> %p)
  store <2 x float> %s2, ptr addrspace(1) %out
  store <2 x float> %tn, ptr addrspace(1) %out
  ret void
}

define void @conv(ptr addrspace(1) %out, <4 x i32> %ci, <2 x float> %p, <4 x double> %cd) !recommended_vector_length !0 {
  %cv = call <4 x float> @_Z14convert_float4Dv4_i(<4 x i32> %ci)
  %cs = call <2 x i32> @_Z20convert_int2_sat_rteDv2_f(<2 x float> %p)
  %cw = call <4 x float> @_Z14convert_float4Dv4_d(<4 x double> %cd)
  store <4 x float> %cv, ptr addrspace(1) %out
  store <2 x i32> %cs, ptr addrspace(1) %out
  store <4 x float> %cw, ptr addrspace(1) %out
  ret void
}

attributes #0 = { nounwind willreturn memory(none) }

!sycl.kernels = !{!2}
!0 = !{i32 8}
!1 = !{i32 4}
!2 = !{ptr @k, ptr @quad, ptr @conv}
