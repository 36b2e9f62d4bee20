; Every instruction the joint-matrix passes build carries the debug location
; of the call it stands for, the fill's loop that of the fill, and the layout
; temporaries at the entry that of the entry's first instruction: each rewrite
; builds at its own call's location, whatever was built before it.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-resolve-matrix-fill,sycl-kernel-resolve-matrix-wi-slice,sycl-kernel-matrix-loadpair-combine,sycl-kernel-resolve-matrix-layout,sycl-kernel-resolve-sub-group-wi-call,verify %s | FileCheck %s

; CHECK-LABEL: define void @k(
; CHECK-NEXT: entry:
; CHECK-NEXT: %{{[0-9]+}} = alloca <256 x float>, align 1024, !dbg [[L21:![0-9]+]]
; CHECK-NEXT: %{{[0-9]+}} = alloca <256 x float>, align 1024, !dbg [[L21]]
; CHECK-NEXT: %{{[0-9]+}} = addrspacecast ptr addrspace(1) %p to ptr, !dbg [[L21]]
; CHECK-NEXT: %{{[0-9]+}} = mul i64 %s, 4, !dbg [[L21]]
; CHECK-NEXT: call void @_Z44matrix_layout_transform_colmajor_to_rowmajorPU3AS4fS0_iii(ptr %{{[0-9]+}}, ptr %{{[0-9]+}}, i32 16, i32 16, i64 %{{[0-9]+}}), !dbg [[L21]]
; CHECK-NEXT: %{{[0-9]+}} = call <256 x float> @llvm.experimental.matrix.load.v256f32.p0(ptr %{{[0-9]+}}, i64 16, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.accumulator"), !dbg [[L21]]
; CHECK-NEXT: %{{[0-9]+}} = trunc i64 %i to i32, !dbg [[L22:![0-9]+]]
; CHECK-NEXT: %rowslice.baseid = mul nsw i32 %{{[0-9]+}}, 1, !dbg [[L22]]
; CHECK-NEXT: %rowslice.row.index = udiv i32 %rowslice.baseid, 16, !dbg [[L22]]
; CHECK-NEXT: %rowslice.col.index = urem i32 %rowslice.baseid, 16, !dbg [[L22]]
; CHECK-NEXT: %{{[0-9]+}} = call <1 x float> @llvm.experimental.matrix.extract.row.slice.v1f32.v256f32(<256 x float> %{{[0-9]+}}, i32 %rowslice.row.index, i32 %rowslice.col.index, i32 1, i32 16, i32 16, metadata !"matrix.rowmajor"), !dbg [[L22]]
; CHECK-NEXT: %{{[0-9]+}} = extractelement <1 x float> %{{[0-9]+}}, i32 0, !dbg [[L22]]
; CHECK-NEXT: store float %{{[0-9]+}}, ptr %out, align 4, !dbg [[L22]]
; CHECK-NEXT: %{{[0-9]+}} = insertelement <1 x float> undef, float %{{[0-9]+}}, i32 0, !dbg [[L23:![0-9]+]]
; CHECK-NEXT: %{{[0-9]+}} = trunc i64 %i to i32, !dbg [[L23]]
; CHECK-NEXT: %rowslice.baseid4 = mul nsw i32 %{{[0-9]+}}, 1, !dbg [[L23]]
; CHECK-NEXT: %rowslice.row.index5 = udiv i32 %rowslice.baseid4, 16, !dbg [[L23]]
; CHECK-NEXT: %rowslice.col.index6 = urem i32 %rowslice.baseid4, 16, !dbg [[L23]]
; CHECK-NEXT: %{{[0-9]+}} = call <256 x float> @llvm.experimental.matrix.insert.row.slice.v256f32.v1f32(<256 x float> %{{[0-9]+}}, <1 x float> %{{[0-9]+}}, i32 %rowslice.row.index5, i32 %rowslice.col.index6, i32 1, i32 16, i32 16, metadata !"matrix.rowmajor"), !dbg [[L23]]
; CHECK-NEXT: %{{[0-9]+}} = addrspacecast ptr addrspace(1) %p to ptr, !dbg [[L24:![0-9]+]]
; CHECK-NEXT: call void @llvm.experimental.matrix.store.v256f32.p0(<256 x float> %{{[0-9]+}}, ptr %{{[0-9]+}}, i64 16, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.accumulator"), !dbg [[L24]]
; CHECK-NEXT: %{{[0-9]+}} = mul i64 %s, 4, !dbg [[L24]]
; CHECK-NEXT: call void @_Z44matrix_layout_transform_rowmajor_to_colmajorPU3AS4fS0_iii(ptr %{{[0-9]+}}, ptr %{{[0-9]+}}, i32 16, i32 16, i64 %{{[0-9]+}}), !dbg [[L24]]
; CHECK-NEXT: %mat.init = call <256 x float> @llvm.experimental.matrix.fill.v256f32.f32(float 0.000000e+00, i32 16, i32 16, metadata !"scope.subgroup", metadata !"matrix.use.accumulator"), !dbg [[L25:![0-9]+]]
; CHECK-NEXT: br label %matrix.fill.slice.loop.header, !dbg [[L25]]
; CHECK-EMPTY:
; CHECK-NEXT: matrix.fill.slice.loop.header:
; CHECK-NEXT: %element.index = phi i64 [ 0, %entry ], [ %element.index.inc, %matrix.fill.slice.loop ], !dbg [[L25]]
; CHECK-NEXT: %mat = phi <256 x float> [ %mat.init, %entry ], [ %{{[0-9]+}}, %matrix.fill.slice.loop ], !dbg [[L25]]
; CHECK-NEXT: %{{[0-9]+}} = icmp slt i64 %element.index, 16, !dbg [[L25]]
; CHECK-NEXT: br i1 %{{[0-9]+}}, label %matrix.fill.slice.loop, label %matrix.fill.slice.loop.end, !dbg [[L25]]
; CHECK-EMPTY:
; CHECK-NEXT: matrix.fill.slice.loop:
; CHECK-NEXT: %{{[0-9]+}} = trunc i64 %element.index to i32, !dbg [[L25]]
; CHECK-NEXT: %rowslice.baseid7 = mul nsw i32 %{{[0-9]+}}, 1, !dbg [[L25]]
; CHECK-NEXT: %rowslice.row.index8 = udiv i32 %rowslice.baseid7, 16, !dbg [[L25]]
; CHECK-NEXT: %rowslice.col.index9 = urem i32 %rowslice.baseid7, 16, !dbg [[L25]]
; CHECK-NEXT: %{{[0-9]+}} = call <256 x float> @llvm.experimental.matrix.insert.row.slice.v256f32.v1f32(<256 x float> %mat, <1 x float> splat (float 1.000000e+00), i32 %rowslice.row.index8, i32 %rowslice.col.index9, i32 1, i32 16, i32 16, metadata !"matrix.rowmajor"), !dbg [[L25]]
; CHECK-NEXT: %element.index.inc = add nuw i64 %element.index, 1, !dbg [[L25]]
; CHECK-NEXT: br label %matrix.fill.slice.loop.header, !dbg [[L25]]
; CHECK-EMPTY:
; CHECK-NEXT: matrix.fill.slice.loop.end:
; CHECK-NEXT: call void @llvm.experimental.matrix.store.v256f32.p1(<256 x float> %mat, ptr addrspace(1) %p, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.accumulator"), !dbg [[L26:![0-9]+]]
; CHECK-NEXT: ret void, !dbg [[L26]]
; CHECK-NEXT: }
; CHECK-DAG: [[L21]] = !DILocation(line: 21,
; CHECK-DAG: [[L22]] = !DILocation(line: 22,
; CHECK-DAG: [[L23]] = !DILocation(line: 23,
; CHECK-DAG: [[L24]] = !DILocation(line: 24,
; CHECK-DAG: [[L25]] = !DILocation(line: 25,
; CHECK-DAG: [[L26]] = !DILocation(line: 26,

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux-gnu"

declare <256 x float> @llvm.experimental.matrix.fill.v256f32.f32(float, i32, i32, metadata, metadata)
declare <256 x float> @llvm.experimental.matrix.load.v256f32.p1(ptr addrspace(1), i64, i1, i32, i32, metadata, metadata, metadata, metadata)
declare void @llvm.experimental.matrix.store.v256f32.p1(<256 x float>, ptr addrspace(1), i64, i1, i32, i32, metadata, metadata, metadata, metadata)
declare float @llvm.experimental.matrix.wi.slice.extractelement.v256f32.i64(<256 x float>, i32, i32, i64, metadata, metadata)
declare <256 x float> @llvm.experimental.matrix.wi.slice.insertelement.v256f32.i64(<256 x float>, i32, i32, float, i64, metadata, metadata)

define void @k(ptr addrspace(1) %p, i64 %s, i64 %i, ptr %out) !vectorized_width !10 !dbg !4 {
entry:
  %c = call <256 x float> @llvm.experimental.matrix.load.v256f32.p1(ptr addrspace(1) %p, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.columnmajor", metadata !"scope.subgroup", metadata !"matrix.use.accumulator"), !dbg !21
  %e = call float @llvm.experimental.matrix.wi.slice.extractelement.v256f32.i64(<256 x float> %c, i32 16, i32 16, i64 %i, metadata !"scope.subgroup", metadata !"matrix.use.accumulator"), !dbg !22
  store float %e, ptr %out, align 4, !dbg !22
  %u = call <256 x float> @llvm.experimental.matrix.wi.slice.insertelement.v256f32.i64(<256 x float> %c, i32 16, i32 16, float %e, i64 %i, metadata !"scope.subgroup", metadata !"matrix.use.accumulator"), !dbg !23
  call void @llvm.experimental.matrix.store.v256f32.p1(<256 x float> %u, ptr addrspace(1) %p, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.columnmajor", metadata !"scope.subgroup", metadata !"matrix.use.accumulator"), !dbg !24
  %f = call <256 x float> @llvm.experimental.matrix.fill.v256f32.f32(float 1.0, i32 16, i32 16, metadata !"scope.subgroup", metadata !"matrix.use.accumulator"), !dbg !25
  call void @llvm.experimental.matrix.store.v256f32.p1(<256 x float> %f, ptr addrspace(1) %p, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.accumulator"), !dbg !26
  ret void, !dbg !26
}

!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!3}
!sycl.kernels = !{!11}

!0 = distinct !DICompileUnit(language: DW_LANG_C99, file: !1, producer: "fixture", isOptimized: true, runtimeVersion: 0, emissionKind: FullDebug)
!1 = !DIFile(filename: "k.cpp", directory: "/")
!3 = !{i32 2, !"Debug Info Version", i32 3}
!4 = distinct !DISubprogram(name: "k", scope: !1, file: !1, line: 1, type: !5, scopeLine: 1, spFlags: DISPFlagDefinition | DISPFlagOptimized, unit: !0)
!5 = !DISubroutineType(types: !6)
!6 = !{}
!10 = !{i32 16}
!11 = !{ptr @k}
!21 = !DILocation(line: 21, column: 1, scope: !4)
!22 = !DILocation(line: 22, column: 1, scope: !4)
!23 = !DILocation(line: 23, column: 1, scope: !4)
!24 = !DILocation(line: 24, column: 1, scope: !4)
!25 = !DILocation(line: 25, column: 1, scope: !4)
!26 = !DILocation(line: 26, column: 1, scope: !4)
