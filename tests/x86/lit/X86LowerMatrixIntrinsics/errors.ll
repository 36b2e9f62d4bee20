; What the matrix lowering cannot do fails the build, each with its text
; and the function named; the calls are left as they were.
;
; RUN: not zemyx-opt -mcpu=x86-64-v4 -mattr=+amx-tile,+amx-bf16,+amx-int8 -passes=x86-lower-matrix-intrinsics \
; RUN:   -S %s -o /dev/null 2>&1 | FileCheck %s

target triple = "x86_64-unknown-linux-gnu"

declare <544 x i16> @llvm.experimental.matrix.load.v544i16.p0(ptr, i64, i1, i32, i32, metadata, metadata, metadata, metadata)
declare <256 x double> @llvm.experimental.matrix.load.v256f64.p0(ptr, i64, i1, i32, i32, metadata, metadata, metadata, metadata)
declare <256 x i16> @llvm.experimental.matrix.load.v256i16.p0(ptr, i64, i1, i32, i32, metadata, metadata, metadata, metadata)
declare void @llvm.experimental.matrix.store.v256f32.p0(<256 x float>, ptr, i64, i1, i32, i32, metadata, metadata, metadata, metadata)
declare <256 x float> @llvm.experimental.matrix.fill.v256f32.f32(float, i32, i32, metadata, metadata)
declare <256 x i32> @llvm.experimental.matrix.fill.v256i32.i32(i32, i32, i32, metadata, metadata)
declare <256 x float> @llvm.experimental.matrix.mad.v256f32.v1024i8(<1024 x i8>, <1024 x i8>, <256 x float>, i32, i32, i32, metadata, metadata, metadata, metadata)
declare { <256 x i16>, <256 x i16> } @llvm.experimental.matrix.loadpair.v256i16.p0(ptr, i64, i1, i32, i32, i32, i32, metadata, metadata, metadata)
declare <256 x i16> @llvm.experimental.matrix.transpose.v256i16(<256 x i16>, i32, i32)
declare <16 x float> @llvm.experimental.matrix.extract.row.slice.v16f32.v256f32(<256 x float>, i32, i32, i32, i32, i32, metadata)

; CHECK: error: Unsupported Size for tileload! Rows = 17Cols = 64!
; CHECK-NEXT: We support Size: Rows <= 16 and Cols <= 64! (in function 'rows_34'
define <544 x i16> @rows_34(ptr %p) {
  %m = call <544 x i16> @llvm.experimental.matrix.load.v544i16.p0(ptr %p, i64 16, i1 false, i32 34, i32 16, metadata !"matrix.packed", metadata !"matrix.packed", metadata !"scope.subgroup", metadata !"matrix.use.b")
  ret <544 x i16> %m
}

; CHECK: error: Unsuppoted MatrixElemType:doubleAMX provides support for int8_t, uint8_t, int32_t, bf16, half, and float! (in function 'double_elements'
define <256 x double> @double_elements(ptr %p) {
  %m = call <256 x double> @llvm.experimental.matrix.load.v256f64.p0(ptr %p, i64 16, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.a")
  ret <256 x double> %m
}

; CHECK: error: Unsuppoted Layout:matrix.columnmajor!
; CHECK-NEXT: Unsuppoted matrix.use:matrix.use.a!
; CHECK-NEXT: We support layout&use: matrix.rowmajor(A,C)(int8, int16) and matrix.packed(B)(float) and matrix.rowmajor(B)(float)! (in function 'unknown_layout'
define <256 x i16> @unknown_layout(ptr %p) {
  %m = call <256 x i16> @llvm.experimental.matrix.load.v256i16.p0(ptr %p, i64 16, i1 false, i32 16, i32 16, metadata !"matrix.columnmajor", metadata !"matrix.columnmajor", metadata !"scope.subgroup", metadata !"matrix.use.a")
  ret <256 x i16> %m
}

; A B matrix in row-major form (bf16 needs the transposing load; none here).
; CHECK: error: Unsuppoted Layout:matrix.rowmajor!
; CHECK-NEXT: Unsuppoted matrix.use:matrix.use.b!
; CHECK-NEXT: We support layout&use: {{.*}} (in function 'bf16_b_rowmajor'
define <256 x i16> @bf16_b_rowmajor(ptr %p) {
  %m = call <256 x i16> @llvm.experimental.matrix.load.v256i16.p0(ptr %p, i64 16, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  ret <256 x i16> %m
}

; CHECK: error: Unsuppoted Layout:matrix.rowmajor!
; CHECK-NEXT: Unsuppoted matrix.use:matrix.use.b!
; CHECK-NEXT: We support layout&use: matrix.rowmajor(A,C) and matrix.packed(B)! (in function 'store_float_b_rowmajor'
define void @store_float_b_rowmajor(<256 x float> %m, ptr %p) {
  call void @llvm.experimental.matrix.store.v256f32.p0(<256 x float> %m, ptr %p, i64 16, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  ret void
}

; CHECK: error: Unsuppoted matrix use:matrix.use.b!
; CHECK-NEXT: We support matrix use: matrix.use.a, matrix.use.b and matrix.use.accumulator! (in function 'fill_float_b'
define <256 x float> @fill_float_b() {
  %m = call <256 x float> @llvm.experimental.matrix.fill.v256f32.f32(float 0.0, i32 16, i32 16, metadata !"scope.subgroup", metadata !"matrix.use.b")
  ret <256 x float> %m
}

; CHECK: error: Unsuppoted MatrixElemType:i32!
; CHECK-NEXT: AMX provides support for int8_t, uint8_t, int32_t, bf16 and float! (in function 'fill_not_constant'
define <256 x i32> @fill_not_constant(i32 %v) {
  %m = call <256 x i32> @llvm.experimental.matrix.fill.v256i32.i32(i32 %v, i32 16, i32 16, metadata !"scope.subgroup", metadata !"matrix.use.accumulator")
  ret <256 x i32> %m
}

; CHECK: error: unsupported Matrix type of matrix.mad! (in function 'mad_i8_float'
define <256 x float> @mad_i8_float(<1024 x i8> %a, <1024 x i8> %b, <256 x float> %c) {
  %m = call <256 x float> @llvm.experimental.matrix.mad.v256f32.v1024i8(<1024 x i8> %a, <1024 x i8> %b, <256 x float> %c, i32 16, i32 64, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.packed", metadata !"matrix.rowmajor", metadata !"scope.subgroup")
  ret <256 x float> %m
}

; CHECK: error: Can't lowering pair load. (in function 'load_pair'
define <256 x i16> @load_pair(ptr %p) {
  %pair = call { <256 x i16>, <256 x i16> } @llvm.experimental.matrix.loadpair.v256i16.p0(ptr %p, i64 16, i1 false, i32 16, i32 16, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  %a = extractvalue { <256 x i16>, <256 x i16> } %pair, 0
  ret <256 x i16> %a
}

; CHECK: error: Can't lowering transpose. (in function 'transpose'
define <256 x i16> @transpose(<256 x i16> %m) {
  %t = call <256 x i16> @llvm.experimental.matrix.transpose.v256i16(<256 x i16> %m, i32 16, i32 16)
  ret <256 x i16> %t
}

; CHECK: error: Unsuppoted Layout:matrix.packed!
; CHECK-NEXT: We support layout for slicing: matrix.rowmajor! (in function 'slice_of_packed'
define <16 x float> @slice_of_packed(<256 x float> %m, i32 %row) {
  %s = call <16 x float> @llvm.experimental.matrix.extract.row.slice.v16f32.v256f32(<256 x float> %m, i32 %row, i32 0, i32 0, i32 16, i32 16, metadata !"matrix.packed")
  ret <16 x float> %s
}

; Corrupted shapes and operands: no rows, a shape past the 16-bit operands,
; a layout that is no string, a shape that is no constant.
; CHECK: error: Unsupported Size for tileload! Rows = 0Cols = 32!
; CHECK-NEXT: We support Size: Rows <= 16 and Cols <= 64! (in function 'no_rows'
define <256 x i16> @no_rows(ptr %p) {
  %m = call <256 x i16> @llvm.experimental.matrix.load.v256i16.p0(ptr %p, i64 16, i1 false, i32 0, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.a")
  ret <256 x i16> %m
}

; CHECK: error: Unsupported size for matrix.mad! M = 16 N = 65536 K = 64! (in function 'mad_too_wide'
declare <256 x i32> @llvm.experimental.matrix.mad.v256i32.v1024i8(<1024 x i8>, <1024 x i8>, <256 x i32>, i32, i32, i32, metadata, metadata, metadata, metadata)
define <256 x i32> @mad_too_wide(<1024 x i8> %a, <1024 x i8> %b, <256 x i32> %c) {
  %m = call <256 x i32> @llvm.experimental.matrix.mad.v256i32.v1024i8(<1024 x i8> %a, <1024 x i8> %b, <256 x i32> %c, i32 16, i32 64, i32 65536, metadata !"matrix.rowmajor", metadata !"matrix.packed", metadata !"matrix.rowmajor", metadata !"scope.subgroup")
  ret <256 x i32> %m
}

; CHECK: error: Unsuppoted Layout:!
; CHECK-NEXT: Unsuppoted matrix.use:matrix.use.a!
; CHECK: (in function 'layout_not_a_string'
define <256 x i16> @layout_not_a_string(ptr %p) {
  %m = call <256 x i16> @llvm.experimental.matrix.load.v256i16.p0(ptr %p, i64 16, i1 false, i32 16, i32 16, metadata !{}, metadata !{}, metadata !"scope.subgroup", metadata !"matrix.use.a")
  ret <256 x i16> %m
}

; CHECK: error: The matrix shape operands must be integer constants! (in function 'rows_not_constant'
define <256 x i16> @rows_not_constant(ptr %p, i32 %r) {
  %m = call <256 x i16> @llvm.experimental.matrix.load.v256i16.p0(ptr %p, i64 16, i1 false, i32 %r, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.a")
  ret <256 x i16> %m
}

; Row bytes past the int64_t range saturate and are rejected.
; CHECK: error: Unsupported Size for tilestore! Rows = 16Cols = 9223372036854775807!
; CHECK-NEXT: We support Size: Rows <= 16 and Cols <= 64! (in function 'store_wrapping_columns'
declare void @llvm.experimental.matrix.store.v256i32.p0(<256 x i32>, ptr, i64, i1, i64, i64, metadata, metadata, metadata, metadata)
define void @store_wrapping_columns(<256 x i32> %m, ptr %p) {
  call void @llvm.experimental.matrix.store.v256i32.p0(<256 x i32> %m, ptr %p, i64 32, i1 false, i64 16, i64 4611686018427387905, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.accumulator")
  ret void
}

; A declaration of a matrix name may give it any operands: too few, or an
; integer where the rewrite reads a pointer, or a slice longer than its
; matrix, is rejected rather than read.
; CHECK: error: The operands of llvm.experimental.matrix.load.short are not those of a matrix operation! (in function 'too_few_operands'
; CHECK: error: The operands of llvm.experimental.matrix.load.v256i16.i64 are not those of a matrix operation! (in function 'integer_for_pointer'
; CHECK: error: The matrix operands and results must be fixed-length vectors, slices of the matrix's element type and no longer than the matrix! (in function 'slice_longer_than_matrix'
declare <256 x i16> @llvm.experimental.matrix.load.short(ptr, i64)
declare <256 x i16> @llvm.experimental.matrix.load.v256i16.i64(i64, i64, i1, i32, i32, metadata, metadata, metadata, metadata)
declare <32 x float> @llvm.experimental.matrix.extract.row.slice.v32f32.v16f32(<16 x float>, i32, i32, i32, i32, i32, metadata)
define <256 x i16> @too_few_operands(ptr %p) {
  %m = call <256 x i16> @llvm.experimental.matrix.load.short(ptr %p, i64 16)
  ret <256 x i16> %m
}
define <256 x i16> @integer_for_pointer(i64 %p) {
  %m = call <256 x i16> @llvm.experimental.matrix.load.v256i16.i64(i64 %p, i64 16, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.a")
  ret <256 x i16> %m
}
define <32 x float> @slice_longer_than_matrix(<16 x float> %m) {
  %s = call <32 x float> @llvm.experimental.matrix.extract.row.slice.v32f32.v16f32(<16 x float> %m, i32 0, i32 0, i32 0, i32 1, i32 16, metadata !"matrix.rowmajor")
  ret <32 x float> %s
}
