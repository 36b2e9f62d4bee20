; Two 16-bit B tiles of 16 columns side by side in row-major memory (the
; second 32 bytes on), same stride, rows and scope, in one block with
; nothing between them that may write either tile, become one paired load
; whose members replace them.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-matrix-loadpair-combine %s | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare <256 x i16> @llvm.experimental.matrix.load.v256i16.p1(ptr addrspace(1), i64, i1, i32, i32, metadata, metadata, metadata, metadata)
declare <512 x i16> @llvm.experimental.matrix.load.v512i16.p1(ptr addrspace(1), i64, i1, i32, i32, metadata, metadata, metadata, metadata)
declare <256 x i8> @llvm.experimental.matrix.load.v256i8.p1(ptr addrspace(1), i64, i1, i32, i32, metadata, metadata, metadata, metadata)
declare void @use(<256 x i16>)
declare void @use8(<256 x i8>)
declare void @use512(<512 x i16>)
declare void @may_not_return() nounwind

; CHECK-LABEL: define void @pair(
; CHECK-NEXT: %q = getelementptr i8, ptr addrspace(1) %p, i64 32
; CHECK-NEXT: [[P:%.*]] = addrspacecast ptr addrspace(1) %p to ptr
; CHECK-NEXT: %matrix.pair = call { <256 x i16>, <256 x i16> } @llvm.experimental.matrix.loadpair.sl_v256i16v256i16s.p0(ptr [[P]], i64 %s, i1 false, i32 16, i32 16, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
; CHECK-NEXT: [[A:%.*]] = extractvalue { <256 x i16>, <256 x i16> } %matrix.pair, 0
; CHECK-NEXT: [[B:%.*]] = extractvalue { <256 x i16>, <256 x i16> } %matrix.pair, 1
; CHECK-NEXT: %x = add i64 %s, 1
; CHECK-NEXT: call void @use(<256 x i16> [[A]])
; CHECK-NEXT: call void @use(<256 x i16> [[B]])
define void @pair(ptr addrspace(1) %p, i64 %s) {
  %q = getelementptr i8, ptr addrspace(1) %p, i64 32
  %a = call <256 x i16> @llvm.experimental.matrix.load.v256i16.p1(ptr addrspace(1) %p, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.packed", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  %x = add i64 %s, 1
  %b = call <256 x i16> @llvm.experimental.matrix.load.v256i16.p1(ptr addrspace(1) %q, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.packed", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  call void @use(<256 x i16> %a)
  call void @use(<256 x i16> %b)
  ret void
}

; Of three in a row, the first two pair and the third stays.
; CHECK-LABEL: define void @three(
; CHECK: call { <256 x i16>, <256 x i16> } @llvm.experimental.matrix.loadpair
; CHECK-NOT: loadpair
; CHECK: call <256 x i16> @llvm.experimental.matrix.load.v256i16.p1(ptr addrspace(1) %r,
; CHECK-NOT: loadpair
; CHECK: ret void
define void @three(ptr addrspace(1) %p, i64 %s) {
  %q = getelementptr i8, ptr addrspace(1) %p, i64 32
  %r = getelementptr i8, ptr addrspace(1) %p, i64 64
  %a = call <256 x i16> @llvm.experimental.matrix.load.v256i16.p1(ptr addrspace(1) %p, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.packed", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  %b = call <256 x i16> @llvm.experimental.matrix.load.v256i16.p1(ptr addrspace(1) %q, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.packed", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  %c = call <256 x i16> @llvm.experimental.matrix.load.v256i16.p1(ptr addrspace(1) %r, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.packed", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  call void @use(<256 x i16> %a)
  call void @use(<256 x i16> %b)
  call void @use(<256 x i16> %c)
  ret void
}

; No pair: 64 bytes apart; another stride; another block; a store into the
; second tile, a volatile access or a call that may not return between
; them; 32 columns; column-major memory; use A; 8-bit elements.
; CHECK-LABEL: define void @apart(
; CHECK-NOT: loadpair
; CHECK-LABEL: define void @strides(
; CHECK-NOT: loadpair
; CHECK-LABEL: define void @blocks(
; CHECK-NOT: loadpair
; CHECK-LABEL: define void @stored(
; CHECK-NOT: loadpair
; CHECK-LABEL: define void @volatile_access(
; CHECK-NOT: loadpair
; CHECK-LABEL: define void @may_not_return_between(
; CHECK-NOT: loadpair
; CHECK-LABEL: define void @not_candidates(
; CHECK-NOT: loadpair
; CHECK: ret void
define void @apart(ptr addrspace(1) %p, i64 %s) {
  %q = getelementptr i8, ptr addrspace(1) %p, i64 64
  %a = call <256 x i16> @llvm.experimental.matrix.load.v256i16.p1(ptr addrspace(1) %p, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.packed", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  %b = call <256 x i16> @llvm.experimental.matrix.load.v256i16.p1(ptr addrspace(1) %q, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.packed", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  call void @use(<256 x i16> %a)
  call void @use(<256 x i16> %b)
  ret void
}
define void @strides(ptr addrspace(1) %p, i64 %s, i64 %t) {
  %q = getelementptr i8, ptr addrspace(1) %p, i64 32
  %a = call <256 x i16> @llvm.experimental.matrix.load.v256i16.p1(ptr addrspace(1) %p, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.packed", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  %b = call <256 x i16> @llvm.experimental.matrix.load.v256i16.p1(ptr addrspace(1) %q, i64 %t, i1 false, i32 16, i32 16, metadata !"matrix.packed", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  call void @use(<256 x i16> %a)
  call void @use(<256 x i16> %b)
  ret void
}
define void @blocks(ptr addrspace(1) %p, i64 %s) {
  %q = getelementptr i8, ptr addrspace(1) %p, i64 32
  %a = call <256 x i16> @llvm.experimental.matrix.load.v256i16.p1(ptr addrspace(1) %p, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.packed", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  br label %next
next:
  %b = call <256 x i16> @llvm.experimental.matrix.load.v256i16.p1(ptr addrspace(1) %q, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.packed", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  call void @use(<256 x i16> %a)
  call void @use(<256 x i16> %b)
  ret void
}
define void @stored(ptr addrspace(1) %p, i64 %s) {
  %q = getelementptr i8, ptr addrspace(1) %p, i64 32
  %a = call <256 x i16> @llvm.experimental.matrix.load.v256i16.p1(ptr addrspace(1) %p, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.packed", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  store i16 7, ptr addrspace(1) %q
  %b = call <256 x i16> @llvm.experimental.matrix.load.v256i16.p1(ptr addrspace(1) %q, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.packed", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  call void @use(<256 x i16> %a)
  call void @use(<256 x i16> %b)
  ret void
}
define void @volatile_access(ptr addrspace(1) %p, i64 %s, ptr %other) {
  %q = getelementptr i8, ptr addrspace(1) %p, i64 32
  %a = call <256 x i16> @llvm.experimental.matrix.load.v256i16.p1(ptr addrspace(1) %p, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.packed", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  %v = load volatile i32, ptr %other
  %b = call <256 x i16> @llvm.experimental.matrix.load.v256i16.p1(ptr addrspace(1) %q, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.packed", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  call void @use(<256 x i16> %a)
  call void @use(<256 x i16> %b)
  ret void
}
define void @may_not_return_between(ptr addrspace(1) %p, i64 %s) {
  %q = getelementptr i8, ptr addrspace(1) %p, i64 32
  %a = call <256 x i16> @llvm.experimental.matrix.load.v256i16.p1(ptr addrspace(1) %p, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.packed", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  call void @may_not_return() memory(none)
  %b = call <256 x i16> @llvm.experimental.matrix.load.v256i16.p1(ptr addrspace(1) %q, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.packed", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  call void @use(<256 x i16> %a)
  call void @use(<256 x i16> %b)
  ret void
}
define void @not_candidates(ptr addrspace(1) %p, i64 %s) {
  %q = getelementptr i8, ptr addrspace(1) %p, i64 32
  %w1 = call <512 x i16> @llvm.experimental.matrix.load.v512i16.p1(ptr addrspace(1) %p, i64 %s, i1 false, i32 16, i32 32, metadata !"matrix.packed", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  %w2 = call <512 x i16> @llvm.experimental.matrix.load.v512i16.p1(ptr addrspace(1) %q, i64 %s, i1 false, i32 16, i32 32, metadata !"matrix.packed", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  call void @use512(<512 x i16> %w1)
  call void @use512(<512 x i16> %w2)
  %c1 = call <256 x i16> @llvm.experimental.matrix.load.v256i16.p1(ptr addrspace(1) %p, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.packed", metadata !"matrix.columnmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  %c2 = call <256 x i16> @llvm.experimental.matrix.load.v256i16.p1(ptr addrspace(1) %q, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.packed", metadata !"matrix.columnmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  call void @use(<256 x i16> %c1)
  call void @use(<256 x i16> %c2)
  %a1 = call <256 x i16> @llvm.experimental.matrix.load.v256i16.p1(ptr addrspace(1) %p, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.a")
  %a2 = call <256 x i16> @llvm.experimental.matrix.load.v256i16.p1(ptr addrspace(1) %q, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.rowmajor", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.a")
  call void @use(<256 x i16> %a1)
  call void @use(<256 x i16> %a2)
  %r = getelementptr i8, ptr addrspace(1) %p, i64 16
  %e1 = call <256 x i8> @llvm.experimental.matrix.load.v256i8.p1(ptr addrspace(1) %p, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.packed", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  %e2 = call <256 x i8> @llvm.experimental.matrix.load.v256i8.p1(ptr addrspace(1) %r, i64 %s, i1 false, i32 16, i32 16, metadata !"matrix.packed", metadata !"matrix.rowmajor", metadata !"scope.subgroup", metadata !"matrix.use.b")
  call void @use8(<256 x i8> %e1)
  call void @use8(<256 x i8> %e2)
  ret void
}
