; With F16C, AVX-512 included, a rounding to half of floats joined from
; parts of four (the optimiser's join of the parts' roundings) rounds each
; part on its own, at every level above 0: a part's next conversion back to
; float reads it without the join. Joins inside joins split down to four
; lanes; a rounding of floats that are not a join, and any without F16C, at
; level 0 or with the option off, stays whole.
;
; RUN: llc-22 --load=%plugin -O2 -mcpu=x86-64-v3 -stop-after=x86-inst-combine %s -o - \
; RUN:   | FileCheck %s --check-prefix=SPLIT
; RUN: llc-22 --load=%plugin -O1 -mcpu=x86-64-v3 -stop-after=x86-inst-combine %s -o - \
; RUN:   | FileCheck %s --check-prefix=SPLIT
; RUN: llc-22 --load=%plugin -O2 -mcpu=x86-64-v4 -stop-after=x86-inst-combine %s -o - \
; RUN:   | FileCheck %s --check-prefix=SPLIT
; RUN: llc-22 --load=%plugin -O2 -mcpu=x86-64-v4 -x86-split-joined-half-roundings=false \
; RUN:   -stop-after=x86-inst-combine %s -o - | FileCheck %s --check-prefix=WHOLE
; RUN: llc-22 --load=%plugin -O2 -mcpu=x86-64-v2 -stop-after=x86-inst-combine %s -o - \
; RUN:   | FileCheck %s --check-prefix=WHOLE
; RUN: llc-22 --load=%plugin -O0 -mcpu=x86-64-v3 -stop-after=x86-inst-combine %s -o - \
; RUN:   | FileCheck %s --check-prefix=WHOLE
; RUN: llc-22 --load=%plugin -O2 -mcpu=x86-64-v3 -x86-split-joined-half-roundings=false \
; RUN:   -stop-after=x86-inst-combine %s -o - | FileCheck %s --check-prefix=WHOLE
; The split code computes what the whole rounding does, lane for lane, in
; 128-bit conversions on AVX-512 too.
; RUN: llc-22 --load=%plugin -O2 -mcpu=x86-64-v3 %s -o - | FileCheck %s --check-prefix=ASM
; RUN: llc-22 --load=%plugin -O2 -mcpu=x86-64-v4 %s -o - | FileCheck %s --check-prefixes=ASM,ASM4

target triple = "x86_64-unknown-linux-gnu"

; SPLIT-LABEL: define <8 x half> @two_parts(
; SPLIT-NEXT:    [[L:%.*]] = fptrunc <4 x float> %a to <4 x half>
; SPLIT-NEXT:    [[H:%.*]] = fptrunc <4 x float> %b to <4 x half>
; SPLIT-NEXT:    %r = shufflevector <4 x half> [[L]], <4 x half> [[H]], <8 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7>
; SPLIT-NEXT:    ret <8 x half> %r
; WHOLE-LABEL: define <8 x half> @two_parts(
; WHOLE:         %r = fptrunc <8 x float> %j to <8 x half>
; ASM-LABEL: two_parts:
; ASM-NOT:       %ymm
; ASM:           vcvtps2ph $4, %xmm0, %xmm0
; ASM-NEXT:      vcvtps2ph $4, %xmm1, %xmm1
; ASM-NOT:       %ymm
; ASM:           retq
; ASM4-LABEL: four_parts:
; ASM4-NOT:      {{%[yz]mm}}
; ASM4-COUNT-4:  vcvtps2ph $4, %xmm{{[0-9]+}}, %xmm{{[0-9]+}}
; ASM4-NOT:      vcvtps2ph
; ASM4:          retq
define <8 x half> @two_parts(<4 x float> %a, <4 x float> %b) {
  %j = shufflevector <4 x float> %a, <4 x float> %b, <8 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7>
  %r = fptrunc <8 x float> %j to <8 x half>
  ret <8 x half> %r
}

; Sixteen lanes joined from two joins of four: four roundings of four, the
; halves joined the same way.
; SPLIT-LABEL: define <16 x half> @four_parts(
; SPLIT-DAG:     [[A:%.*]] = fptrunc <4 x float> %a to <4 x half>
; SPLIT-DAG:     [[B:%.*]] = fptrunc <4 x float> %b to <4 x half>
; SPLIT-DAG:     [[C:%.*]] = fptrunc <4 x float> %c to <4 x half>
; SPLIT-DAG:     [[D:%.*]] = fptrunc <4 x float> %d to <4 x half>
; SPLIT-DAG:     [[AB:%.*]] = shufflevector <4 x half> [[A]], <4 x half> [[B]], <8 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7>
; SPLIT-DAG:     [[CD:%.*]] = shufflevector <4 x half> [[C]], <4 x half> [[D]], <8 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7>
; SPLIT:         %r = shufflevector <8 x half> [[AB]], <8 x half> [[CD]], <16 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7, i32 8, i32 9, i32 10, i32 11, i32 12, i32 13, i32 14, i32 15>
; SPLIT-NOT:     fptrunc
; SPLIT:         ret <16 x half> %r
; WHOLE-LABEL: define <16 x half> @four_parts(
; WHOLE:         %r = fptrunc <16 x float> %j to <16 x half>
define <16 x half> @four_parts(<4 x float> %a, <4 x float> %b, <4 x float> %c, <4 x float> %d) {
  %ab = shufflevector <4 x float> %a, <4 x float> %b, <8 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7>
  %cd = shufflevector <4 x float> %c, <4 x float> %d, <8 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7>
  %j = shufflevector <8 x float> %ab, <8 x float> %cd, <16 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7, i32 8, i32 9, i32 10, i32 11, i32 12, i32 13, i32 14, i32 15>
  %r = fptrunc <16 x float> %j to <16 x half>
  ret <16 x half> %r
}

; A join of parts of eight that are not joins themselves: two roundings of
; eight.
; SPLIT-LABEL: define <16 x half> @parts_of_eight(
; SPLIT-NEXT:    [[L:%.*]] = fptrunc <8 x float> %a to <8 x half>
; SPLIT-NEXT:    [[H:%.*]] = fptrunc <8 x float> %b to <8 x half>
; SPLIT-NEXT:    %r = shufflevector <8 x half> [[L]], <8 x half> [[H]]
define <16 x half> @parts_of_eight(<8 x float> %a, <8 x float> %b) {
  %j = shufflevector <8 x float> %a, <8 x float> %b, <16 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7, i32 8, i32 9, i32 10, i32 11, i32 12, i32 13, i32 14, i32 15>
  %r = fptrunc <16 x float> %j to <16 x half>
  ret <16 x half> %r
}

; Not joins: another shuffle (lanes crossed), floats of one vector, a
; rounding of doubles, and floats to float.
; SPLIT-LABEL: define <8 x half> @crossed(
; SPLIT:         %r = fptrunc <8 x float> %j to <8 x half>
define <8 x half> @crossed(<4 x float> %a, <4 x float> %b) {
  %j = shufflevector <4 x float> %a, <4 x float> %b, <8 x i32> <i32 4, i32 5, i32 6, i32 7, i32 0, i32 1, i32 2, i32 3>
  %r = fptrunc <8 x float> %j to <8 x half>
  ret <8 x half> %r
}

; SPLIT-LABEL: define <8 x half> @whole(
; SPLIT-NEXT:    %r = fptrunc <8 x float> %a to <8 x half>
define <8 x half> @whole(<8 x float> %a) {
  %r = fptrunc <8 x float> %a to <8 x half>
  ret <8 x half> %r
}

; SPLIT-LABEL: define <8 x half> @doubles(
; SPLIT:         %r = fptrunc <8 x double> %j to <8 x half>
define <8 x half> @doubles(<4 x double> %a, <4 x double> %b) {
  %j = shufflevector <4 x double> %a, <4 x double> %b, <8 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7>
  %r = fptrunc <8 x double> %j to <8 x half>
  ret <8 x half> %r
}

; SPLIT-LABEL: define <4 x half> @four_lanes(
; SPLIT:         %r = fptrunc <4 x float> %j to <4 x half>
define <4 x half> @four_lanes(<2 x float> %a, <2 x float> %b) {
  %j = shufflevector <2 x float> %a, <2 x float> %b, <4 x i32> <i32 0, i32 1, i32 2, i32 3>
  %r = fptrunc <4 x float> %j to <4 x half>
  ret <4 x half> %r
}
