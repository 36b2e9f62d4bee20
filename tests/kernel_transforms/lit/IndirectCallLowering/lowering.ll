; Calls through function-pointer tables. With variants: the first masked
; one (table entry = its position in the list), vector arguments in lane 0,
; the mask with lane 0 on in the form of the characteristic type, lane 0 of
; the result. Without: table entry 0 with the scalar arguments. Leftover
; variant requests become the function they name. A call whose variants
; have no masked one (or an unknown ISA) is an error and stays.
;
; RUN: not zemyx-opt -S -passes=sycl-kernel-indirect-call-lowering %s 2>&1 | FileCheck %s
; RUN: zemyx-opt -S -sycl-enable-vector-variant-passes=false -passes=sycl-kernel-indirect-call-lowering %s | FileCheck %s --check-prefix=OFF

; CHECK: error: Function "bad": failed to find a masked vector variant for an indirect call
; CHECK: error: Function "unknown": failed to find a masked vector variant for an indirect call

; CHECK-LABEL: define i32 @masked_second(ptr %t, i32 %x, float %y)
; CHECK-NEXT: [[X:%[0-9]+]] = insertelement <8 x i32> poison, i32 %x, i32 0
; CHECK-NEXT: [[Y:%[0-9]+]] = insertelement <8 x float> poison, float %y, i32 0
; CHECK-NEXT: [[SLOT:%[0-9]+]] = getelementptr ptr, ptr %t, i32 1
; CHECK-NEXT: [[F:%[0-9]+]] = load ptr, ptr [[SLOT]]
; CHECK-NEXT: [[R:%[0-9]+]] = call <8 x i32> [[F]](<8 x i32> [[X]], <8 x float> [[Y]], <8 x i32> <i32 -1, i32 0, i32 0, i32 0, i32 0, i32 0, i32 0, i32 0>)
; CHECK-NEXT: [[L:%[0-9]+]] = extractelement <8 x i32> [[R]], i32 0
; CHECK-NEXT: ret i32 [[L]]

; A float result: the mask as floats (lane 0 all ones); a uniform argument
; stays scalar.
; CHECK-LABEL: define float @float_result(ptr %t, float %y, i64 %u)
; CHECK: getelementptr ptr, ptr %t, i32 0
; CHECK: call <4 x float> {{%[0-9]+}}(<4 x float> {{%[0-9]+}}, i64 %u, <4 x float> <float 0xFFFFFFFFE0000000, float 0.000000e+00, float 0.000000e+00, float 0.000000e+00>)

; CHECK-LABEL: define double @scalar(ptr %t, double %y)
; CHECK-NEXT: [[SLOT:%[0-9]+]] = getelementptr ptr, ptr %t, i32 0
; CHECK-NEXT: [[F:%[0-9]+]] = load ptr, ptr [[SLOT]], align 8
; CHECK-NEXT: [[R:%[0-9]+]] = call double [[F]](double %y)
; CHECK-NEXT: ret double [[R]]

; CHECK-LABEL: define void @void_result(ptr %t, i64 %a)
; CHECK: call void {{%[0-9]+}}(<4 x i64> {{%[0-9]+}}, <4 x i64> <i64 -1, i64 0, i64 0, i64 0>)
; CHECK-NEXT: ret void

; CHECK-LABEL: define ptr @leftover()
; CHECK-NEXT: ret ptr @g

; CHECK-LABEL: define i32 @bad(
; CHECK: call i32 @__zemyx_indirect_call_i32(
; CHECK-LABEL: define i32 @unknown(
; CHECK: call i32 @__zemyx_indirect_call_i32(

; OFF-NOT: getelementptr
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare i32 @__zemyx_indirect_call_i32(ptr, i32, float)
declare float @__zemyx_indirect_call_float(ptr, float, i64)
declare double @__zemyx_indirect_call_double(ptr, double)
declare void @__zemyx_indirect_call_void(ptr, i64)
declare ptr @__zemyx_create_simd_variant_ptr(ptr)
declare i32 @g(i32)

define i32 @masked_second(ptr %t, i32 %x, float %y) {
  %r = call i32 @__zemyx_indirect_call_i32(ptr %t, i32 %x, float %y) "vector-variants"="_ZGVbN8vv___zemyx_indirect_call_XXX,_ZGVbM8vv___zemyx_indirect_call_XXX"
  ret i32 %r
}
define float @float_result(ptr %t, float %y, i64 %u) {
  %r = call float @__zemyx_indirect_call_float(ptr %t, float %y, i64 %u) "vector-variants"="_ZGVbM4vu___zemyx_indirect_call_XXX"
  ret float %r
}
define double @scalar(ptr %t, double %y) {
  %r = call double @__zemyx_indirect_call_double(ptr %t, double %y)
  ret double %r
}
define void @void_result(ptr %t, i64 %a) {
  call void @__zemyx_indirect_call_void(ptr %t, i64 %a) "vector-variants"="_ZGVbM4v___zemyx_indirect_call_XXX"
  ret void
}
define ptr @leftover() {
  %v = call ptr @__zemyx_create_simd_variant_ptr(ptr @g) "vector-variants"="_ZGVbN4v_g"
  ret ptr %v
}
define i32 @bad(ptr %t, i32 %x, float %y) {
  %r = call i32 @__zemyx_indirect_call_i32(ptr %t, i32 %x, float %y) "vector-variants"="_ZGVbN8vv___zemyx_indirect_call_XXX,junk"
  ret i32 %r
}
define i32 @unknown(ptr %t, i32 %x, float %y) {
  %r = call i32 @__zemyx_indirect_call_i32(ptr %t, i32 %x, float %y) "vector-variants"="_ZGV_unknown_M8vv___zemyx_indirect_call_XXX"
  ret i32 %r
}
