; Matrix loads, stores and fills become AMX tile intrinsics with the tile's
; rows (R / packing factor) and row bytes (C x element size x factor): a
; bf16 B of 32 x 16 in VNNI form is 16 rows of 64 bytes, an i8 B of 64 x 16
; packs by 4, a float B in row-major form loads plainly; a fill of any
; constant is a zero tile. The ".checked" variants and calls in unreachable
; blocks are left.
;
; RUN: zemyx-opt -mcpu=x86-64-v4 -mattr=+amx-tile,+amx-bf16,+amx-int8 -passes=x86-lower-matrix-intrinsics \
; RUN:   -S %s | FileCheck %s

target triple = "x86_64-unknown-linux-gnu"

declare <512 x i16> @llvm.experimental.matrix.load.v512i16.p1(ptr addrspace(1), i64, i1, i32, i32, metadata, metadata, metadata, metadata)
declare <1024 x i8> @llvm.experimental.matrix.load.v1024i8.p0(ptr, i64, i1, i32, i32, metadata, metadata, metadata, metadata)
declare <256 x float> @llvm.experimental.matrix.load.v256f32.p0(ptr, i64, i1, i32, i32, metadata, metadata, metadata, metadata)
declare <256 x i16> @llvm.experimental.matrix.load.checked.v256i16.p0(ptr, i64, i1, i32, i32, metadata, metadata, metadata, metadata)
declare void @llvm.experimental.matrix.store.v256i32.p0(<256 x i32>, ptr, i64, i1, i32, i32, metadata, metadata, metadata, metadata)
declare <256 x i32> @llvm.experimental.matrix.fill.v256i32.i32(i32, i32, i32, metadata, metadata)
declare <1024 x i8> @llvm.experimental.matrix.fill.v1024i8.i8(i8, i32, i32, metadata, metadata)

; CHECK-LABEL: define <512 x i16> @bf16_b_packed(
; CHECK-NEXT:    [[P:%.*]] = addrspacecast ptr addrspace(1) %p to ptr
; CHECK-NEXT:    [[S:%.*]] = mul i64 %stride, 2
; CHECK-NEXT:    [[T:%.*]] = call x86_amx @llvm.x86.tileloadd64.internal(i16 16, i16 64, ptr [[P]], i64 [[S]])
; CHECK-NEXT:    [[V:%.*]] = call <512 x i16> @llvm.x86.cast.tile.to.vector.v512i16(x86_amx [[T]])
; CHECK-NEXT:    ret <512 x i16> [[V]]
define <512 x i16> @bf16_b_packed(ptr addrspace(1) %p, i64 %stride) {
  %m = call <512 x i16> @llvm.experimental.matrix.load.v512i16.p1(ptr addrspace(1) %p, i64 %stride, i1 false, i32 32, i32 16, metadata !"matrix.packed", metadata !"matrix.packed", metadata !"scope.subgroup", metadata !"matrix.use.b")
  ret <512 x i16> %m
}

; CHECK-LABEL: define <1024 x i8> @i8_b_packed(
; CHECK-NEXT:    [[T:%.*]] = call x86_amx @llvm.x86.tileloadd64.internal(i16 16, i16 64, ptr %p, i64 64)
define <1024 x i8> @i8_b_packed(ptr %p) {
  %m = call <1024 x i8> @llvm.experimental.matrix.load.v1024i8.p0(ptr %p, i64 64, i1 false, i32 64, i32 16, metadata !"matrix.packed", metadata !"matrix.packed", metadata !"scope.subgroup", metadata !"matrix.use.b")
  ret <1024 x i8> %m
}

; CHECK-LABEL: define <256 x float> @float_b_rowmajor(
; CHECK-NEXT:    [[T:%.*]] = call x86_amx @llvm.x86.tileloadd64.internal(i16 16, i16 64, ptr %p, i64 64)
define <256 x float> @float_b_rowmajor(ptr %p) {
  %m = call <256 x float> @llvm.experimental.matrix.load.v256f32.p0(ptr %p, i64 16, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  ret <256 x float> %m
}

; Use "matrix.use.unnecessary" with both layouts row-major: an A-style load
; (no subtarget has the transposing load).
; CHECK-LABEL: define <256 x i16> @unnecessary_rowmajor(
; CHECK-NEXT:    call x86_amx @llvm.x86.tileloadd64.internal(i16 16, i16 32, ptr %p, i64 32)
declare <256 x i16> @llvm.experimental.matrix.load.v256i16.p0(ptr, i64, i1, i32, i32, metadata, metadata, metadata, metadata)
define <256 x i16> @unnecessary_rowmajor(ptr %p) {
  %m = call <256 x i16> @llvm.experimental.matrix.load.v256i16.p0(ptr %p, i64 16, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.unnecessary")
  ret <256 x i16> %m
}

; CHECK-LABEL: define void @store_accumulator(
; CHECK-NEXT:    [[T:%.*]] = call x86_amx @llvm.x86.cast.vector.to.tile.v256i32(<256 x i32> %m)
; CHECK-NEXT:    call void @llvm.x86.tilestored64.internal(i16 16, i16 64, ptr %p, i64 128, x86_amx [[T]])
; CHECK-NEXT:    ret void
define void @store_accumulator(<256 x i32> %m, ptr %p) {
  call void @llvm.experimental.matrix.store.v256i32.p0(<256 x i32> %m, ptr %p, i64 32, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.accumulator")
  ret void
}

; CHECK-LABEL: define <256 x i32> @fill_accumulator(
; CHECK-NEXT:    [[T:%.*]] = call x86_amx @llvm.x86.tilezero.internal(i16 16, i16 64)
; CHECK-NEXT:    [[V:%.*]] = call <256 x i32> @llvm.x86.cast.tile.to.vector.v256i32(x86_amx [[T]])
; CHECK-LABEL: define <1024 x i8> @fill_i8_b(
; CHECK-NEXT:    call x86_amx @llvm.x86.tilezero.internal(i16 16, i16 64)
define <256 x i32> @fill_accumulator() {
  %m = call <256 x i32> @llvm.experimental.matrix.fill.v256i32.i32(i32 7, i32 16, i32 16, metadata !"scope.subgroup", metadata !"matrix.use.accumulator")
  ret <256 x i32> %m
}
define <1024 x i8> @fill_i8_b() {
  %m = call <1024 x i8> @llvm.experimental.matrix.fill.v1024i8.i8(i8 0, i32 64, i32 16, metadata !"scope.subgroup", metadata !"matrix.use.b")
  ret <1024 x i8> %m
}

; CHECK-LABEL: define <256 x i16> @checked_and_unreachable(
; CHECK:         call <256 x i16> @llvm.experimental.matrix.load.checked.v256i16.p0(
; CHECK:       dead:
; CHECK-NEXT:    call <256 x i16> @llvm.experimental.matrix.load.v256i16.p0(
define <256 x i16> @checked_and_unreachable(ptr %p) {
  %m = call <256 x i16> @llvm.experimental.matrix.load.checked.v256i16.p0(ptr %p, i64 16, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.a")
  ret <256 x i16> %m
dead:
  %n = call <256 x i16> @llvm.experimental.matrix.load.v256i16.p0(ptr %p, i64 16, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.a")
  ret <256 x i16> %n
}
