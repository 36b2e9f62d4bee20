; Application bitcode may call the llvm.zemyx functions. A call the passes
; cannot read is an error naming the function and the call; it is removed,
; so that nothing downstream meets it, and well-formed calls beside it are
; handled as usual.
;
; RUN: not zemyx-opt -S -passes=lower-subscript %s 2>&1 | FileCheck %s --check-prefix=SUBSCRIPT
; RUN: not zemyx-opt -S -passes=tbaa-prop %s 2>&1 | FileCheck %s --check-prefix=FAKELOAD
; RUN: not zemyx-opt -S -passes=cleanup-fakeloads %s 2>&1 | FileCheck %s --check-prefix=FAKELOAD
; RUN: not zemyx-opt -S -passes=std-container-opt %s 2>&1 | FileCheck %s --check-prefix=MARKER

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux-gnu"

declare ptr @llvm.zemyx.subscript.p0(i8, i64, i64, ptr, i64)
declare ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8, i64, i64, ptr, i64, i64)
declare ptr @llvm.zemyx.fakeload.p0(ptr, metadata)
declare ptr @llvm.zemyx.std.container.ptr.p0(ptr)
declare ptr @llvm.zemyx.fakeload.p0.i32(ptr, i32)
declare ptr @llvm.zemyx.fakeload.bare(ptr)
declare ptr @llvm.zemyx.std.container.ptr.two(ptr, ptr)

; SUBSCRIPT-DAG: error: Function "short_subscript": malformed call of llvm.zemyx.subscript.p0: expected 6 operands, got 5
; SUBSCRIPT-DAG: error: Function "variable_rank": malformed call of llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64: the rank is not an i8 constant
; SUBSCRIPT-DAG: error: Function "no_element_type": malformed call of llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64: the base has no elementtype
; SUBSCRIPT-LABEL: define void @short_subscript(
; SUBSCRIPT-NEXT: store i32 0, ptr poison
define void @short_subscript(ptr %p) {
  %q = call ptr @llvm.zemyx.subscript.p0(i8 0, i64 0, i64 4, ptr %p, i64 1)
  store i32 0, ptr %q
  ret void
}

define void @variable_rank(ptr %p, i8 %rank) {
  %q = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8 %rank, i64 0, i64 4, ptr elementtype(i32) %p, i64 1, i64 0)
  store i32 0, ptr %q
  ret void
}

define void @no_element_type(ptr %p) {
  %q = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8 0, i64 0, i64 4, ptr %p, i64 1, i64 0)
  store i32 0, ptr %q
  ret void
}

; SUBSCRIPT-LABEL: define void @well_formed(
; SUBSCRIPT-NEXT: %q = getelementptr inbounds i32, ptr %p, i64 1
define void @well_formed(ptr %p) {
  %q = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8 0, i64 0, i64 4, ptr elementtype(i32) %p, i64 1, i64 0)
  store i32 0, ptr %q
  ret void
}

; FAKELOAD-DAG: error: Function "tag_not_metadata": malformed call of llvm.zemyx.fakeload.p0.i32: the tag is not metadata
; FAKELOAD-DAG: error: Function "no_tag": malformed call of llvm.zemyx.fakeload.bare: expected 2 operands, got 1
; FAKELOAD-NOT: call ptr @llvm.zemyx.fakeload
define i32 @tag_not_metadata(ptr %p) {
  %f = call ptr @llvm.zemyx.fakeload.p0.i32(ptr %p, i32 5)
  %v = load i32, ptr %f
  ret i32 %v
}

define i32 @no_tag(ptr %p) {
  %f = call ptr @llvm.zemyx.fakeload.bare(ptr %p)
  %v = load i32, ptr %f
  ret i32 %v
}

; MARKER-DAG: error: Function "two_operands": malformed call of llvm.zemyx.std.container.ptr.two: expected 1 operand, got 2
; MARKER-NOT: call ptr @llvm.zemyx.std.container
define void @two_operands(ptr %slot) {
  %l = load ptr, ptr %slot
  %d = call ptr @llvm.zemyx.std.container.ptr.two(ptr %l, ptr %slot)
  store i32 0, ptr %d
  ret void
}
