; At code-generation level 3: a fast frem becomes a truncating division in
; double precision, an or of operands without common bits an add (except
; where AVX-512 would fold a vector's bitwise chain), and fast log10/log2
; calls are marked for the short-vector math library. Below level 3 none of
; it happens.
;
; RUN: llc-22 --load=%plugin -O3 -mcpu=x86-64-v4 -stop-after=x86-inst-combine %s -o - \
; RUN:   | FileCheck %s --check-prefixes=CHECK,V4
; RUN: llc-22 --load=%plugin -O3 -mcpu=x86-64-v3 -stop-after=x86-inst-combine %s -o - \
; RUN:   | FileCheck %s --check-prefixes=CHECK,V3
; RUN: llc-22 --load=%plugin -O2 -mcpu=x86-64-v4 -stop-after=x86-inst-combine %s -o - \
; RUN:   | FileCheck %s --check-prefix=O2

target triple = "x86_64-unknown-linux-gnu"

; CHECK-LABEL: define float @frem_fast(
; CHECK-NEXT:    [[X:%.*]] = fpext fast float %x to double
; CHECK-NEXT:    [[Y:%.*]] = fpext fast float %y to double
; CHECK-NEXT:    [[Q:%.*]] = fdiv fast double [[X]], [[Y]]
; CHECK-NEXT:    [[T:%.*]] = call fast double @llvm.trunc.f64(double [[Q]])
; CHECK-NEXT:    [[M:%.*]] = fmul fast double [[T]], [[Y]]
; CHECK-NEXT:    [[R:%.*]] = fsub fast double [[X]], [[M]]
; CHECK-NEXT:    %r = fptrunc fast double [[R]] to float
; CHECK-NEXT:    ret float %r
; O2-LABEL: define float @frem_fast(
; O2-NEXT:    %r = frem fast float %x, %y
define float @frem_fast(float %x, float %y) {
  %r = frem fast float %x, %y
  ret float %r
}

; CHECK-LABEL: define <4 x double> @frem_fast_double(
; CHECK-NEXT:    [[Q:%.*]] = fdiv fast <4 x double> %x, %y
; CHECK-NEXT:    [[T:%.*]] = call fast <4 x double> @llvm.trunc.v4f64(<4 x double> [[Q]])
; CHECK-NEXT:    [[M:%.*]] = fmul fast <4 x double> [[T]], %y
; CHECK-NEXT:    %r = fsub fast <4 x double> %x, [[M]]
define <4 x double> @frem_fast_double(<4 x double> %x, <4 x double> %y) {
  %r = frem fast <4 x double> %x, %y
  ret <4 x double> %r
}

; CHECK-LABEL: define float @frem_not_fast(
; CHECK-NEXT:    frem nnan float
; CHECK-LABEL: define half @frem_half(
; CHECK-NEXT:    frem fast half
define float @frem_not_fast(float %x, float %y) {
  %r = frem nnan float %x, %y
  ret float %r
}
define half @frem_half(half %x, half %y) {
  %r = frem fast half %x, %y
  ret half %r
}

; CHECK-LABEL: define <16 x i32> @or_feeding_xor(
; V4:            %o = or <16 x i32>
; V3:            %o = add <16 x i32>
; CHECK-LABEL: define <16 x i32> @or_alone(
; CHECK:         %o = add <16 x i32>
; O2-LABEL: define <16 x i32> @or_alone(
; O2:         %o = or <16 x i32>
define <16 x i32> @or_feeding_xor(<16 x i32> %a, <16 x i32> %b, <16 x i32> %c) {
  %h = shl <16 x i32> %a, splat (i32 16)
  %l = lshr <16 x i32> %b, splat (i32 16)
  %o = or <16 x i32> %h, %l
  %x = xor <16 x i32> %o, %c
  ret <16 x i32> %x
}
define <16 x i32> @or_alone(<16 x i32> %a, <16 x i32> %b) {
  %h = shl <16 x i32> %a, splat (i32 16)
  %l = lshr <16 x i32> %b, splat (i32 16)
  %o = or <16 x i32> %h, %l
  ret <16 x i32> %o
}

; Common bits: the or stays.
; CHECK-LABEL: define i32 @or_overlapping(
; CHECK:         %o = or i32
define i32 @or_overlapping(i32 %a, i32 %b) {
  %h = shl i32 %a, 8
  %l = lshr i32 %b, 8
  %o = or i32 %h, %l
  ret i32 %o
}

; CHECK-LABEL: define float @logs(
; CHECK:         call fast float @llvm.log10.f32(float %x) #[[KVLM:[0-9]+]]
; CHECK:         call fast float @llvm.log2.f32(float %x) #[[KVLM]]
; CHECK:         call nnan float @llvm.log2.f32(float %x){{$}}
; CHECK:         attributes #[[KVLM]] = { "zor-use-kvlm"="true" }
; O2-LABEL: define float @logs(
; O2-NOT:     zor-use-kvlm
define float @logs(float %x) {
  %a = call fast float @llvm.log10.f32(float %x)
  %b = call fast float @llvm.log2.f32(float %x)
  %c = call nnan float @llvm.log2.f32(float %x)
  %s = fadd float %a, %b
  %t = fadd float %s, %c
  ret float %t
}
