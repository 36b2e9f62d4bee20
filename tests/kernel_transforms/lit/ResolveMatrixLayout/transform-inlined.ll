; The layout transforms the copies call are the library's, reached directly
; from the call the pass makes: imported, the call's generic pointers cast
; to the definition's, and inlined at O2.
;
; RUN: zemyx-opt -S -passes='sycl-kernel-resolve-matrix-layout,sycl-kernel-builtin-import,default<O2>' -sycl-kernel-builtin-lib=%builtin_library_dir/vexabifshared.rtl %s | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare <256 x i16> @llvm.experimental.matrix.load.v256i16.p1(ptr addrspace(1), i64, i1, i32, i32, metadata, metadata, metadata, metadata)
declare void @use(<256 x i16>)

; CHECK-LABEL: define void @k(
; CHECK-NOT: call {{.*}}matrix_layout_transform
; CHECK: call <256 x i16> @llvm.experimental.matrix.load.v256i16.p0(ptr {{.*}}, i64 32, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.packed", metadata !"scope.subgroup", metadata !"matrix.use.b")
; CHECK: ret void
define void @k(ptr addrspace(1) %p, i64 %s) {
  %m = call <256 x i16> @llvm.experimental.matrix.load.v256i16.p1(ptr addrspace(1) %p, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  call void @use(<256 x i16> %m)
  ret void
}
