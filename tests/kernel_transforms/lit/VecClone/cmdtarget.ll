; Cmdtarget variants (x, y, Y, Z after "_ZGV") use the x86 register
; convention. A masked AVX512 one takes its mask as an integer bit set,
; unpacked to all-ones lanes; legalisation off does not change that. With a
; target machine, their vectors are split into the chunks the class's
; processor passes in registers: 16 × i32 on AVX takes four (two register
; parts, doubled for integers wider than 128 bits), and the result comes
; back as a structure of chunks. 256 lanes are more than any class passes:
; the variant is dropped. An AVX512 variant passing 512-bit vectors on a
; processor that prefers 256-bit ones gets "min-legal-vector-width"="512"
; where the scalar function had a smaller width.
;
; RUN: zemyx-opt -S -mcpu=x86-64 -passes=vec-clone %s | FileCheck %s
; RUN: zemyx-opt -S -mcpu=x86-64 -passes=vec-clone -vec-clone-legalize-enabled=false %s | FileCheck %s --check-prefix=WHOLE
; RUN: zemyx-opt -S -passes=vec-clone %s | FileCheck %s --check-prefix=WHOLE

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; CHECK-LABEL: define x86_regcallcc <16 x i32> @_ZGVZM16vl4a16_foo(<16 x i32> %x, ptr align 16 %p, i32 %mask)
; CHECK: %mask.trunc = trunc i32 %mask to i16
; CHECK-NEXT: %mask.vec = bitcast i16 %mask.trunc to <16 x i1>
; CHECK-NEXT: %mask.vec.sext = sext <16 x i1> %mask.vec to <16 x i32>
; CHECK-NEXT: store <16 x i32> %mask.vec.sext, ptr %vec.mask
; CHECK: "QUAL.OMP.LINEAR:TYPED.PTR_TO_PTR"(ptr %alloca.p, i8 0, i32 1, i32 4)
; WHOLE-LABEL: define x86_regcallcc <16 x i32> @_ZGVZM16vl4a16_foo(<16 x i32> %x, ptr align 16 %p, i32 %mask)
define i32 @foo(i32 %x, ptr %p) #0 {
  %v = load i32, ptr %p
  %r = add i32 %x, %v
  ret i32 %r
}

; CHECK-LABEL: define x86_regcallcc { <4 x i32>, <4 x i32>, <4 x i32>, <4 x i32> } @_ZGVyN16v_bar(<4 x i32> %x.0, <4 x i32> %x.1, <4 x i32> %x.2, <4 x i32> %x.3)
; CHECK: %vec.x = alloca <16 x i32>
; CHECK: %vec.x.gep.0 = getelementptr inbounds <4 x i32>, ptr %vec.x, i32 0
; CHECK-NEXT: store <4 x i32> %x.0, ptr %vec.x.gep.0, align 16
; CHECK: store <4 x i32> %x.3, ptr %vec.x.gep.3, align 16
; CHECK: %vec.x.gep = getelementptr i32, ptr %vec.x, i32 %index
; CHECK: return:
; CHECK-NEXT: %vec.retval.gep.0 = getelementptr inbounds <4 x i32>, ptr %vec.retval, i32 0
; CHECK-NEXT: %vec.ret.0 = load <4 x i32>, ptr %vec.retval.gep.0
; CHECK-NEXT: %vec.retval.ins.0 = insertvalue { <4 x i32>, <4 x i32>, <4 x i32>, <4 x i32> } poison, <4 x i32> %vec.ret.0, 0
; CHECK: %vec.retval.ins.3 = insertvalue
; CHECK-NEXT: ret { <4 x i32>, <4 x i32>, <4 x i32>, <4 x i32> } %vec.retval.ins.3
; WHOLE-LABEL: define x86_regcallcc <16 x i32> @_ZGVyN16v_bar(<16 x i32> %x)
; An AVX2 mask is a vector, like the standard convention's.
; CHECK-LABEL: define x86_regcallcc <8 x i32> @_ZGVYM8v_bar(<8 x i32> %x, <8 x i32> %mask)
; CHECK-NOT: @_ZGVZN256v_bar
define i32 @bar(i32 %x) #1 {
  ret i32 %x
}

; CHECK-LABEL: define <16 x i32> @_ZGVeN16v_wide(<16 x i32> %x)
; CHECK-SAME: #[[WIDE:[0-9]+]]
; CHECK-LABEL: define <4 x i32> @_ZGVeN4v_wide(<4 x i32> %x)
; CHECK-SAME: #[[NARROW:[0-9]+]]
define i32 @wide(i32 %x) #2 {
  ret i32 %x
}

; CHECK: attributes #[[WIDE]] = {{{.*}}"min-legal-vector-width"="512"
; CHECK: attributes #[[NARROW]] = {{{.*}}"min-legal-vector-width"="0"

attributes #0 = { "vector-variants"="_ZGVZM16vl4a16_foo" }
attributes #1 = { "vector-variants"="_ZGVyN16v_bar,_ZGVYM8v_bar,_ZGVZN256v_bar" }
attributes #2 = { "vector-variants"="_ZGVeN16v_wide,_ZGVeN4v_wide" "min-legal-vector-width"="0" }
