; Calls the mapping does not take are left as they are (and fail the
; build where they reach instruction selection, see the call check):
; a callee declared unlike its call, a length with no power-of-two split
; (12 lanes) scalarised, half elements, a struct result without a scalar
; form, masks out of their convention's form (mapped or, in stress mode,
; scalarised); a non-x86 module; the vector-math library switched off.
;
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='uvk-trans<fixture-catalogue>' -S %s | FileCheck %s
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='uvk-trans<fixture-catalogue>' -zemyx-enable-kvlm=false \
; RUN:   -S %s | FileCheck %s --check-prefix=OFF
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='uvk-trans<fixture-catalogue>' -S %s | FileCheck %s --check-prefix=CC3
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='uvk-trans<fixture-catalogue>' -kvlm-trans-stress-mode \
; RUN:   -S %s | FileCheck %s --check-prefix=STRESS

target triple = "x86_64-unknown-linux-gnu"

declare <8 x float> @__kvlm_sinf8(<4 x float>)
declare <12 x float> @__kvlm_sinf12(<12 x float>)
declare <8 x half> @__kvlm_sins8(<8 x half>)
declare { <8 x float>, <8 x float> } @__kvlm_sincospif8(<8 x float>)
declare <8 x float> @__kvlm_sinf8_a3(<8 x float>)
declare <16 x double> @__kvlm_sin16(<16 x double>)
declare <8 x float> @__kvlm_powf8(<8 x float>, <4 x float>)
declare <16 x float> @__kvlm_sinf16_mask(<16 x float>, <16 x float>, <16 x i1>)
declare <8 x float> @__kvlm_cosf8_mask(<8 x float>, <8 x float>)
declare <8 x float> @__kvlm_expf8_mask(<8 x float>, <8 x i1>)
declare { <16 x float>, <16 x float> } @__kvlm_sincosf16_mask(<16 x float>, <16 x i1>, <16 x float>)

; CHECK-LABEL: define <8 x float> @mistyped(
; CHECK: call <8 x float> @__kvlm_sinf8(<8 x float> %x)
define <8 x float> @mistyped(<8 x float> %x) {
  %r = call <8 x float> @__kvlm_sinf8(<8 x float> %x) #0
  ret <8 x float> %r
}

; CHECK-LABEL: define <12 x float> @twelve(
; CHECK-COUNT-12: call float @sinf(
; OFF-LABEL: define <12 x float> @twelve(
; OFF: call <12 x float> @__kvlm_sinf12(
define <12 x float> @twelve(<12 x float> %x) {
  %r = call <12 x float> @__kvlm_sinf12(<12 x float> %x) #0
  ret <12 x float> %r
}

; CHECK-LABEL: define <8 x half> @half(
; CHECK: call <8 x half> @__kvlm_sins8(<8 x half> %x)
define <8 x half> @half(<8 x half> %x) {
  %r = call <8 x half> @__kvlm_sins8(<8 x half> %x) #0
  ret <8 x half> %r
}

; CHECK-LABEL: define { <8 x float>, <8 x float> } @pair(
; CHECK: call { <8 x float>, <8 x float> } @__kvlm_sincospif8(<8 x float> %x)
define { <8 x float>, <8 x float> } @pair(<8 x float> %x) {
  %r = call { <8 x float>, <8 x float> } @__kvlm_sincospif8(<8 x float> %x) #0
  ret { <8 x float>, <8 x float> } %r
}

; A 1024-bit call (no convention of that width) is split into variants the
; target has: four 256-bit calls.
; CHECK-LABEL: define <16 x double> @wide(
; CHECK-COUNT-4: call cc216 <4 x double> @__kvlm_sin4_a3(
define <16 x double> @wide(<16 x double> %x) {
  %r = call <16 x double> @__kvlm_sin16(<16 x double> %x) #0
  ret <16 x double> %r
}

; Arguments of another length than the call's lanes: left.
; CHECK-LABEL: define <8 x float> @mixed_lengths(
; CHECK: call <8 x float> @__kvlm_powf8(<8 x float> %x, <4 x float> %y)
define <8 x float> @mixed_lengths(<8 x float> %x, <4 x float> %y) {
  %r = call <8 x float> @__kvlm_powf8(<8 x float> %x, <4 x float> %y) #0
  ret <8 x float> %r
}

; An entry point already chosen is not a generic name: it stays.
; CHECK-LABEL: define <8 x float> @chosen(
; CHECK: call <8 x float> @__kvlm_sinf8_a3(<8 x float> %x)
define <8 x float> @chosen(<8 x float> %x) {
  %r = call <8 x float> @__kvlm_sinf8_a3(<8 x float> %x) #0
  ret <8 x float> %r
}

; Masks out of their form: a 512-bit call with its <16 x i1> mask last
; (where its argument belongs), a narrow one with a float or an i1 mask, a
; 512-bit pair whose source is not of the result's type.
; CHECK-LABEL: define <16 x float> @mask_misplaced(
; CHECK: call <16 x float> @__kvlm_sinf16_mask(<16 x float> %x, <16 x float> %src, <16 x i1> %m)
; CHECK: call <8 x float> @__kvlm_cosf8_mask(<8 x float> %y, <8 x float> %y)
; CHECK: call <8 x float> @__kvlm_expf8_mask(<8 x float> %y, <8 x i1> %n)
; CHECK: call { <16 x float>, <16 x float> } @__kvlm_sincosf16_mask(<16 x float> %src, <16 x i1> %m, <16 x float> %x)
; STRESS-LABEL: define <16 x float> @mask_misplaced(
; STRESS: call <16 x float> @__kvlm_sinf16_mask(<16 x float> %x, <16 x float> %src, <16 x i1> %m)
; STRESS: call <8 x float> @__kvlm_cosf8_mask(<8 x float> %y, <8 x float> %y)
; STRESS: call <8 x float> @__kvlm_expf8_mask(<8 x float> %y, <8 x i1> %n)
; STRESS: call { <16 x float>, <16 x float> } @__kvlm_sincosf16_mask(<16 x float> %src, <16 x i1> %m, <16 x float> %x)
define <16 x float> @mask_misplaced(<16 x float> %x, <16 x float> %src, <16 x i1> %m,
                                    <8 x float> %y, <8 x i1> %n, ptr %p) {
  %r = call <16 x float> @__kvlm_sinf16_mask(<16 x float> %x, <16 x float> %src, <16 x i1> %m) #0
  %c = call <8 x float> @__kvlm_cosf8_mask(<8 x float> %y, <8 x float> %y) #0
  %e = call <8 x float> @__kvlm_expf8_mask(<8 x float> %y, <8 x i1> %n) #0
  %s = call { <16 x float>, <16 x float> } @__kvlm_sincosf16_mask(<16 x float> %src, <16 x i1> %m, <16 x float> %x) #0
  store { <16 x float>, <16 x float> } %s, ptr %p
  store <8 x float> %c, ptr %p
  store <8 x float> %e, ptr %p
  ret <16 x float> %r
}

attributes #0 = { "zor-max-error"="4" "zor-use-kvlm"="true" }

; CC3-NOT: {{cc21[2-57-9]|cc22[0-2]}}
