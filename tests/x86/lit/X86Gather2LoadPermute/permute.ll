; With advanced optimisation on AVX2: a masked gather from one array of at
; most eight i32 or float values, with a constant mask that is not all zero
; and no pass-through, becomes a load of the whole array and vpermd/vpermps.
; The indices must be provably below the array's length (vpermd reads only
; their low 3 bits) and the lanes of the array's element type.
;
; RUN: zemyx-opt -mcpu=x86-64-v3 -enable-zemyx-advanced-opts -passes=x86-gather-to-load-permute -S %s \
; RUN:   | FileCheck %s
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes=x86-gather-to-load-permute -S %s | FileCheck %s --check-prefix=NONE
; RUN: zemyx-opt -mcpu=x86-64-v2 -enable-zemyx-advanced-opts -passes=x86-gather-to-load-permute -S %s \
; RUN:   | FileCheck %s --check-prefix=NONE

target triple = "x86_64-unknown-linux-gnu"

; NONE-NOT: permp
; NONE-NOT: permd

; CHECK-LABEL: define <8 x float> @float8_i64(
; CHECK-NEXT:    %i = and <8 x i64> %x, splat (i64 7)
; CHECK-NEXT:    %a = getelementptr inbounds
; CHECK-NEXT:    [[START:%.*]] = getelementptr [8 x float], ptr %t, i64 0, i32 0
; CHECK-NEXT:    [[ARRAY:%.*]] = load <8 x float>, ptr [[START]], align 4
; CHECK-NEXT:    [[WIDE:%.*]] = shufflevector <8 x float> [[ARRAY]], <8 x float> undef, <8 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7>
; CHECK-NEXT:    [[I32:%.*]] = trunc <8 x i64> %i to <8 x i32>
; CHECK-NEXT:    [[WIDX:%.*]] = shufflevector <8 x i32> [[I32]], <8 x i32> undef, <8 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7>
; CHECK-NEXT:    [[P:%.*]] = call <8 x float> @llvm.x86.avx2.permps(<8 x float> [[WIDE]], <8 x i32> [[WIDX]])
; CHECK-NEXT:    [[R:%.*]] = shufflevector <8 x float> [[P]], <8 x float> undef, <8 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7>
; CHECK-NEXT:    ret <8 x float> [[R]]
define <8 x float> @float8_i64(ptr %t, <8 x i64> %x) {
  %i = and <8 x i64> %x, splat (i64 7)
  %a = getelementptr inbounds [8 x float], ptr %t, i64 0, <8 x i64> %i
  %g = call <8 x float> @llvm.masked.gather.v8f32.v8p0(<8 x ptr> align 4 %a, <8 x i1> splat (i1 true), <8 x float> poison)
  ret <8 x float> %g
}

; Four lanes over six: array and index widened to 8, lanes 0 to 3 kept; a
; mask with lanes off qualifies.
; CHECK-LABEL: define <4 x i32> @i32x4_over_6(
; CHECK:         [[ARRAY:%.*]] = load <6 x i32>, ptr {{%.*}}, align 4
; CHECK-NEXT:    [[WIDE:%.*]] = shufflevector <6 x i32> [[ARRAY]], <6 x i32> undef, <8 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 poison, i32 poison>
; CHECK-NEXT:    [[P:%.*]] = call <8 x i32> @llvm.x86.avx2.permd(<8 x i32> [[WIDE]], <8 x i32> <i32 5, i32 0, i32 3, i32 1, i32 undef, i32 undef, i32 undef, i32 undef>)
; CHECK-NEXT:    shufflevector <8 x i32> [[P]], <8 x i32> undef, <4 x i32> <i32 0, i32 1, i32 2, i32 3>
define <4 x i32> @i32x4_over_6(ptr %t) {
  %a = getelementptr inbounds [6 x i32], ptr %t, i64 0, <4 x i32> <i32 5, i32 0, i32 3, i32 1>
  %g = call <4 x i32> @llvm.masked.gather.v4i32.v4p0(<4 x ptr> align 4 %a, <4 x i1> <i1 true, i1 false, i1 true, i1 true>, <4 x i32> poison)
  ret <4 x i32> %g
}

; Each of these stays a gather.
; CHECK-LABEL: define <8 x float> @all_off(
; CHECK-NOT:   perm
; CHECK-LABEL: define <8 x float> @variable_mask(
; CHECK-NOT:   perm
; CHECK-LABEL: define <8 x float> @pass_through(
; CHECK-NOT:   perm
; CHECK-LABEL: define <8 x float> @array_of_1(
; CHECK-NOT:   perm
; CHECK-LABEL: define <8 x float> @array_of_9(
; CHECK-NOT:   perm
; CHECK-LABEL: define <16 x float> @lanes_16(
; CHECK-NOT:   perm
; CHECK-LABEL: define <4 x i64> @i64_elements(
; CHECK-NOT:   perm
; CHECK-LABEL: define <4 x double> @double_elements(
; CHECK-NOT:   perm
; CHECK-LABEL: define <8 x float> @not_inbounds(
; CHECK-NOT:   perm
; CHECK-LABEL: define <8 x float> @vector_base(
; CHECK-NOT:   perm
; CHECK-LABEL: define <8 x float> @index_not_bounded(
; CHECK-NOT:   perm
; CHECK-LABEL: define <8 x float> @index_past_the_array(
; CHECK-NOT:   perm
; CHECK-LABEL: define <8 x float> @float_lanes_of_i32_array(
; CHECK-NOT:   perm
; CHECK:       }
define <8 x float> @all_off(ptr %t, <8 x i64> %x) {
  %i = and <8 x i64> %x, splat (i64 7)
  %a = getelementptr inbounds [8 x float], ptr %t, i64 0, <8 x i64> %i
  %g = call <8 x float> @llvm.masked.gather.v8f32.v8p0(<8 x ptr> align 4 %a, <8 x i1> zeroinitializer, <8 x float> poison)
  ret <8 x float> %g
}
define <8 x float> @variable_mask(ptr %t, <8 x i64> %x, <8 x i1> %m) {
  %i = and <8 x i64> %x, splat (i64 7)
  %a = getelementptr inbounds [8 x float], ptr %t, i64 0, <8 x i64> %i
  %g = call <8 x float> @llvm.masked.gather.v8f32.v8p0(<8 x ptr> align 4 %a, <8 x i1> %m, <8 x float> poison)
  ret <8 x float> %g
}
define <8 x float> @pass_through(ptr %t, <8 x i64> %x, <8 x float> %p) {
  %i = and <8 x i64> %x, splat (i64 7)
  %a = getelementptr inbounds [8 x float], ptr %t, i64 0, <8 x i64> %i
  %g = call <8 x float> @llvm.masked.gather.v8f32.v8p0(<8 x ptr> align 4 %a, <8 x i1> splat (i1 true), <8 x float> %p)
  ret <8 x float> %g
}
define <8 x float> @array_of_1(ptr %t) {
  %a = getelementptr inbounds [1 x float], ptr %t, i64 0, <8 x i64> zeroinitializer
  %g = call <8 x float> @llvm.masked.gather.v8f32.v8p0(<8 x ptr> align 4 %a, <8 x i1> splat (i1 true), <8 x float> poison)
  ret <8 x float> %g
}
define <8 x float> @array_of_9(ptr %t, <8 x i64> %x) {
  %i = and <8 x i64> %x, splat (i64 7)
  %a = getelementptr inbounds [9 x float], ptr %t, i64 0, <8 x i64> %i
  %g = call <8 x float> @llvm.masked.gather.v8f32.v8p0(<8 x ptr> align 4 %a, <8 x i1> splat (i1 true), <8 x float> poison)
  ret <8 x float> %g
}
define <16 x float> @lanes_16(ptr %t, <16 x i64> %x) {
  %i = and <16 x i64> %x, splat (i64 7)
  %a = getelementptr inbounds [8 x float], ptr %t, i64 0, <16 x i64> %i
  %g = call <16 x float> @llvm.masked.gather.v16f32.v16p0(<16 x ptr> align 4 %a, <16 x i1> splat (i1 true), <16 x float> poison)
  ret <16 x float> %g
}
define <4 x i64> @i64_elements(ptr %t, <4 x i64> %x) {
  %i = and <4 x i64> %x, splat (i64 3)
  %a = getelementptr inbounds [4 x i64], ptr %t, i64 0, <4 x i64> %i
  %g = call <4 x i64> @llvm.masked.gather.v4i64.v4p0(<4 x ptr> align 8 %a, <4 x i1> splat (i1 true), <4 x i64> poison)
  ret <4 x i64> %g
}
define <4 x double> @double_elements(ptr %t, <4 x i64> %x) {
  %i = and <4 x i64> %x, splat (i64 3)
  %a = getelementptr inbounds [4 x double], ptr %t, i64 0, <4 x i64> %i
  %g = call <4 x double> @llvm.masked.gather.v4f64.v4p0(<4 x ptr> align 8 %a, <4 x i1> splat (i1 true), <4 x double> poison)
  ret <4 x double> %g
}
define <8 x float> @not_inbounds(ptr %t, <8 x i64> %x) {
  %i = and <8 x i64> %x, splat (i64 7)
  %a = getelementptr [8 x float], ptr %t, i64 0, <8 x i64> %i
  %g = call <8 x float> @llvm.masked.gather.v8f32.v8p0(<8 x ptr> align 4 %a, <8 x i1> splat (i1 true), <8 x float> poison)
  ret <8 x float> %g
}
define <8 x float> @vector_base(<8 x ptr> %t, <8 x i64> %x) {
  %i = and <8 x i64> %x, splat (i64 7)
  %a = getelementptr inbounds [8 x float], <8 x ptr> %t, i64 0, <8 x i64> %i
  %g = call <8 x float> @llvm.masked.gather.v8f32.v8p0(<8 x ptr> align 4 %a, <8 x i1> splat (i1 true), <8 x float> poison)
  ret <8 x float> %g
}
define <8 x float> @index_not_bounded(ptr %t, <8 x i64> %i) {
  %a = getelementptr inbounds [8 x float], ptr %t, i64 0, <8 x i64> %i
  %g = call <8 x float> @llvm.masked.gather.v8f32.v8p0(<8 x ptr> align 4 %a, <8 x i1> splat (i1 true), <8 x float> poison)
  ret <8 x float> %g
}
; Index 8 of a [2 x [8 x float]] row is in bounds of the object, but vpermps
; would read element 0 of the row.
define <8 x float> @index_past_the_array(ptr %t) {
  %a = getelementptr inbounds [2 x [8 x float]], ptr %t, i64 0, i64 0, <8 x i64> <i64 0, i64 1, i64 2, i64 3, i64 4, i64 5, i64 6, i64 8>
  %g = call <8 x float> @llvm.masked.gather.v8f32.v8p0(<8 x ptr> align 4 %a, <8 x i1> splat (i1 true), <8 x float> poison)
  ret <8 x float> %g
}
define <8 x float> @float_lanes_of_i32_array(ptr %t, <8 x i64> %x) {
  %i = and <8 x i64> %x, splat (i64 7)
  %a = getelementptr inbounds [8 x i32], ptr %t, i64 0, <8 x i64> %i
  %g = call <8 x float> @llvm.masked.gather.v8f32.v8p0(<8 x ptr> align 4 %a, <8 x i1> splat (i1 true), <8 x float> poison)
  ret <8 x float> %g
}
