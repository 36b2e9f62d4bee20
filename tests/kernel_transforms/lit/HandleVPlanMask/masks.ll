; Masked built-in variants called with the vectoriser's mask take the
; library's i32 lanes: floats are bit-cast only, doubles bit-cast then
; truncated, i8 masks sign-extended. An i32 mask keeps its type, and its
; calls lose both marks. "call-params-num" qualifies a declaration for the
; conversion when its first call has one argument more; either way its calls
; lose the marks. The first call alone decides. Declarations
; with variant lists keep their type (their calls lose the marks), and those
; in the skip set stay.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-convert-vplan-mask %s | FileCheck %s

; CHECK-LABEL: define void @k(
; CHECK: %mask.cast.i. = bitcast <8 x float> %mf to <8 x i32>
; CHECK-NEXT: call <8 x float> @f8(<8 x float> %x, <8 x i32> %mask.cast.i.){{$}}
; CHECK: %mask.cast.i.1 = bitcast <8 x double> %md to <8 x i64>
; CHECK-NEXT: %mask.i32. = trunc <8 x i64> %mask.cast.i.1 to <8 x i32>
; CHECK-NEXT: call <8 x double> @d8(<8 x double> %y, <8 x i32> %mask.i32.){{$}}
; CHECK: %mask.i32.2 = sext <8 x i8> %mc to <8 x i32>
; CHECK-NEXT: call <8 x i8> @c8(<8 x i8> %c, <8 x i32> %mask.i32.2){{$}}
; CHECK: call <8 x i32> @i8mask(<8 x i32> %i, <8 x i32> %mi){{$}}
; CHECK: call <8 x float> @counted(<8 x float> %x, <8 x i32> %mask.cast.i.3){{$}}
; CHECK: call <8 x float> @notcounted(<8 x float> %x, <8 x float> %mf){{$}}
; CHECK: call <8 x float> @listed(<8 x float> %x, <8 x float> %mf) #[[LISTED:[0-9]+]]
; CHECK-NOT: .before
; CHECK: declare <8 x float> @f8(<8 x float>, <8 x i32>)
; CHECK: declare <8 x double> @d8(<8 x double>, <8 x i32>)
; CHECK: declare <8 x i8> @c8(<8 x i8>, <8 x i32>)
; CHECK-DAG: attributes #[[LISTED]] = { "vector-variants"="x" }

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare <8 x float> @f8(<8 x float>, <8 x float>)
declare <8 x double> @d8(<8 x double>, <8 x double>)
declare <8 x i8> @c8(<8 x i8>, <8 x i8>)
declare <8 x i32> @i8mask(<8 x i32>, <8 x i32>)
declare <8 x float> @counted(<8 x float>, <8 x float>)
declare <8 x float> @notcounted(<8 x float>, <8 x float>)
declare <8 x float> @listed(<8 x float>, <8 x float>)

define void @k(<8 x float> %x, <8 x float> %mf, <8 x double> %y, <8 x double> %md, <8 x i8> %c, <8 x i8> %mc, <8 x i32> %i, <8 x i32> %mi) {
  %a = call <8 x float> @f8(<8 x float> %x, <8 x float> %mf) "has-vplan-mask"
  %b = call <8 x double> @d8(<8 x double> %y, <8 x double> %md) "has-vplan-mask"
  %e = call <8 x i8> @c8(<8 x i8> %c, <8 x i8> %mc) "has-vplan-mask"
  %f = call <8 x i32> @i8mask(<8 x i32> %i, <8 x i32> %mi) "has-vplan-mask" "call-params-num"="1"
  %g = call <8 x float> @counted(<8 x float> %x, <8 x float> %mf) "call-params-num"="1"
  %h = call <8 x float> @notcounted(<8 x float> %x, <8 x float> %mf) "call-params-num"="2"
  %l = call <8 x float> @listed(<8 x float> %x, <8 x float> %mf) "has-vplan-mask" "vector-variants"="x"
  ret void
}
