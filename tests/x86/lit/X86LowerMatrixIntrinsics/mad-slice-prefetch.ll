; The multiply-add family by element types (K x element size as A's row
; bytes, N x 4 as C's), sumad on i8 A with a float result without
; complaint, row slices through an entry-block slot, and prefetches of
; matrix lines at stride x (line x element bits / 8) bytes.
;
; RUN: zemyx-opt -mcpu=x86-64-v4 -mattr=+amx-tile,+amx-bf16,+amx-int8 -passes=x86-lower-matrix-intrinsics \
; RUN:   -S %s | FileCheck %s

target triple = "x86_64-unknown-linux-gnu"

declare <256 x float> @llvm.experimental.matrix.mad.v256f32.v256f32(<256 x float>, <256 x float>, <256 x float>, i32, i32, i32, metadata, metadata, metadata, metadata)
declare <256 x float> @llvm.experimental.matrix.mad.v256f32.v512i16(<512 x i16>, <512 x i16>, <256 x float>, i32, i32, i32, metadata, metadata, metadata, metadata)
declare <256 x i32> @llvm.experimental.matrix.mad.v256i32.v1024i8(<1024 x i8>, <1024 x i8>, <256 x i32>, i32, i32, i32, metadata, metadata, metadata, metadata)
declare <256 x float> @llvm.experimental.matrix.sumad.v256f32.v1024i8(<1024 x i8>, <1024 x i8>, <256 x float>, i32, i32, i32, metadata, metadata, metadata, metadata)
declare <16 x float> @llvm.experimental.matrix.extract.row.slice.v16f32.v256f32(<256 x float>, i32, i32, i32, i32, i32, metadata)
declare <256 x float> @llvm.experimental.matrix.insert.row.slice.v256f32.v16f32(<256 x float>, <16 x float>, i32, i32, i32, i32, i32, metadata)
declare void @llvm.experimental.matrix.prefetch.p1(ptr addrspace(1), i32, i32, i32, i64, i32, metadata)

; CHECK-LABEL: define <256 x float> @mad_float(
; CHECK-NEXT:    [[C:%.*]] = call x86_amx @llvm.x86.cast.vector.to.tile.v256f32(<256 x float> %c)
; CHECK-NEXT:    [[A:%.*]] = call x86_amx @llvm.x86.cast.vector.to.tile.v256f32(<256 x float> %a)
; CHECK-NEXT:    [[B:%.*]] = call x86_amx @llvm.x86.cast.vector.to.tile.v256f32(<256 x float> %b)
; CHECK-NEXT:    [[T:%.*]] = call x86_amx @llvm.x86.tmmultf32ps.internal(i16 16, i16 64, i16 64, x86_amx [[C]], x86_amx [[A]], x86_amx [[B]])
; CHECK-NEXT:    call <256 x float> @llvm.x86.cast.tile.to.vector.v256f32(x86_amx [[T]])
define <256 x float> @mad_float(<256 x float> %a, <256 x float> %b, <256 x float> %c) {
  %m = call <256 x float> @llvm.experimental.matrix.mad.v256f32.v256f32(<256 x float> %a, <256 x float> %b, <256 x float> %c, i32 16, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup")
  ret <256 x float> %m
}

; CHECK-LABEL: define <256 x float> @mad_bf16(
; CHECK:         call x86_amx @llvm.x86.tdpbf16ps.internal(i16 16, i16 64, i16 64,
define <256 x float> @mad_bf16(<512 x i16> %a, <512 x i16> %b, <256 x float> %c) {
  %m = call <256 x float> @llvm.experimental.matrix.mad.v256f32.v512i16(<512 x i16> %a, <512 x i16> %b, <256 x float> %c, i32 16, i32 32, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.packed", metadata !"matrix.rowmajor", metadata !"scope.subgroup")
  ret <256 x float> %m
}

; CHECK-LABEL: define <256 x i32> @mad_i8(
; CHECK:         call x86_amx @llvm.x86.tdpbssd.internal(i16 16, i16 64, i16 64,
; CHECK-LABEL: define <256 x float> @sumad_i8_float(
; CHECK:         call x86_amx @llvm.x86.tdpbsud.internal(i16 16, i16 64, i16 64,
define <256 x i32> @mad_i8(<1024 x i8> %a, <1024 x i8> %b, <256 x i32> %c) {
  %m = call <256 x i32> @llvm.experimental.matrix.mad.v256i32.v1024i8(<1024 x i8> %a, <1024 x i8> %b, <256 x i32> %c, i32 16, i32 64, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.packed", metadata !"matrix.rowmajor", metadata !"scope.subgroup")
  ret <256 x i32> %m
}
define <256 x float> @sumad_i8_float(<1024 x i8> %a, <1024 x i8> %b, <256 x float> %c) {
  %m = call <256 x float> @llvm.experimental.matrix.sumad.v256f32.v1024i8(<1024 x i8> %a, <1024 x i8> %b, <256 x float> %c, i32 16, i32 64, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.packed", metadata !"matrix.rowmajor", metadata !"scope.subgroup")
  ret <256 x float> %m
}

; CHECK-LABEL: define <16 x float> @extract_slice(
; CHECK-NEXT:    [[SLOT:%.*]] = alloca <256 x float>, align 64
; CHECK-NEXT:    br label %body
; CHECK:         store <256 x float> %m, ptr [[SLOT]], align 64
; CHECK-NEXT:    [[ROW:%.*]] = mul i32 %row, 16
; CHECK-NEXT:    [[AT:%.*]] = add i32 [[ROW]], %col
; CHECK-NEXT:    [[P:%.*]] = getelementptr float, ptr [[SLOT]], i32 [[AT]]
; CHECK-NEXT:    %s = load <16 x float>, ptr [[P]], align 4
define <16 x float> @extract_slice(<256 x float> %m, i32 %row, i32 %col) {
  br label %body
body:
  %s = call <16 x float> @llvm.experimental.matrix.extract.row.slice.v16f32.v256f32(<256 x float> %m, i32 %row, i32 %col, i32 0, i32 16, i32 16, metadata !"matrix.rowmajor")
  ret <16 x float> %s
}

; CHECK-LABEL: define <256 x float> @insert_slice(
; CHECK-NEXT:    [[SLOT:%.*]] = alloca <256 x float>, align 64
; CHECK-NEXT:    store <256 x float> %m, ptr [[SLOT]], align 64
; CHECK-NEXT:    [[ROW:%.*]] = mul i32 %row, 16
; CHECK-NEXT:    [[AT:%.*]] = add i32 [[ROW]], 4
; CHECK-NEXT:    [[P:%.*]] = getelementptr float, ptr [[SLOT]], i32 [[AT]]
; CHECK-NEXT:    store <16 x float> %s, ptr [[P]], align 4
; CHECK-NEXT:    %r = load <256 x float>, ptr [[SLOT]], align 64
define <256 x float> @insert_slice(<256 x float> %m, <16 x float> %s, i32 %row) {
  %r = call <256 x float> @llvm.experimental.matrix.insert.row.slice.v256f32.v16f32(<256 x float> %m, <16 x float> %s, i32 %row, i32 4, i32 0, i32 16, i32 16, metadata !"matrix.rowmajor")
  ret <256 x float> %r
}

; 32 packed rows at 16 bits: 16 lines, line i at stride x 2i bytes; cache
; level 7 gives locality 1. 32-bit packed elements prefetch nothing.
; CHECK-LABEL: define void @prefetch(
; CHECK-NEXT:    [[BASE:%.*]] = addrspacecast ptr addrspace(1) %p to ptr
; CHECK-NEXT:    [[O0:%.*]] = mul i64 %stride, 0
; CHECK-NEXT:    [[A0:%.*]] = getelementptr i8, ptr [[BASE]], i64 [[O0]]
; CHECK-NEXT:    call void @llvm.prefetch.p0(ptr [[A0]], i32 0, i32 1, i32 1)
; CHECK-NEXT:    [[O1:%.*]] = mul i64 %stride, 2
; CHECK-NEXT:    [[A1:%.*]] = getelementptr i8, ptr [[BASE]], i64 [[O1]]
; CHECK-NEXT:    call void @llvm.prefetch.p0(ptr [[A1]], i32 0, i32 1, i32 1)
; CHECK-COUNT-13: call void @llvm.prefetch.p0(
; CHECK:         [[O15:%.*]] = mul i64 %stride, 30
; CHECK-NEXT:    [[A15:%.*]] = getelementptr i8, ptr [[BASE]], i64 [[O15]]
; CHECK-NEXT:    call void @llvm.prefetch.p0(ptr [[A15]], i32 0, i32 1, i32 1)
; CHECK-NEXT:    [[BASE2:%.*]] = addrspacecast ptr addrspace(1) %p to ptr
; CHECK-NEXT:    ret void
define void @prefetch(ptr addrspace(1) %p, i64 %stride) {
  call void @llvm.experimental.matrix.prefetch.p1(ptr addrspace(1) %p, i32 32, i32 16, i32 7, i64 %stride, i32 16, metadata !"matrix.packed")
  call void @llvm.experimental.matrix.prefetch.p1(ptr addrspace(1) %p, i32 32, i32 16, i32 0, i64 %stride, i32 32, metadata !"matrix.packed")
  ret void
}
