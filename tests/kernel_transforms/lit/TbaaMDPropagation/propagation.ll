; Access tags from "zemyx-tbaa" annotations of address computations and
; from fake loads; tags that would separate a store from a load of its own
; address go. A returned fake load survives the propagation (code
; generation cannot take it); with the clean-up after it, as the pipelines
; run them, every output compiles.
;
; RUN: zemyx-opt -S -passes=tbaa-prop %s | FileCheck %s
; RUN: zemyx-opt -passes=tbaa-prop,cleanup-fakeloads %s | llc-22 -o /dev/null
; RUN: zemyx-opt -passes=cleanup-fakeloads %s | llc-22 -o /dev/null
; RUN: zemyx-opt -S -passes=cleanup-fakeloads %s | FileCheck %s --check-prefix=CLEANUP

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux-gnu"

%Inner = type { i32, i32 }
%Outer = type { i64, %Inner }

; Two annotated steps compose to (Outer, int, 12), more specific than the
; load's own scalar tag.
; CHECK-LABEL: define i32 @chain(
; CHECK: load i32, ptr %g2, align 4, !tbaa ![[OUTER_INT_12:[0-9]+]]
define i32 @chain(ptr %p) {
  %g1 = getelementptr inbounds %Outer, ptr %p, i64 0, i32 1, !zemyx-tbaa !20
  %g2 = getelementptr inbounds %Inner, ptr %g1, i64 0, i32 1, !zemyx-tbaa !21
  %v = load i32, ptr %g2, align 4, !tbaa !10
  ret i32 %v
}

; The outer step selects a long, not an Inner: the chain says nothing.
; CHECK-LABEL: define i32 @broken_chain(
; CHECK: load i32, ptr %g2, align 4, !tbaa ![[INT:[0-9]+]]
define i32 @broken_chain(ptr %p) {
  %g1 = getelementptr inbounds %Outer, ptr %p, i64 0, i32 0, !zemyx-tbaa !22
  %g2 = getelementptr inbounds %Inner, ptr %g1, i64 0, i32 1, !zemyx-tbaa !21
  %v = load i32, ptr %g2, align 4, !tbaa !10
  ret i32 %v
}

; The field is an i64; the store writes an i32 there: its tag stays.
; CHECK-LABEL: define void @narrow_store(
; CHECK: store i32 %v, ptr %g, align 4, !tbaa ![[INT]]
define void @narrow_store(ptr %p, i32 %v) {
  %g = getelementptr inbounds %Outer, ptr %p, i64 0, i32 0, !zemyx-tbaa !22
  store i32 %v, ptr %g, align 4, !tbaa !10
  ret void
}

; The address is also read as a float, a sibling of int under char: the
; store's tag goes. A char read does not count; in Fortran the tag stays.
; CHECK-LABEL: define float @sibling_read(
; CHECK: store i32 %v, ptr %p, align 4{{$}}
; CHECK-LABEL: define i8 @char_read(
; CHECK: store i32 %v, ptr %p, align 4, !tbaa ![[INT]]
; CHECK-LABEL: define float @sibling_read_fortran(
; CHECK: store i32 %v, ptr %p, align 4, !tbaa ![[INT]]
define float @sibling_read(ptr %p, i32 %v) {
  store i32 %v, ptr %p, align 4, !tbaa !10
  %f = load float, ptr %p, align 4, !tbaa !12
  ret float %f
}

define i8 @char_read(ptr %p, i32 %v) {
  store i32 %v, ptr %p, align 4, !tbaa !10
  %c = load i8, ptr %p, align 1, !tbaa !13
  ret i8 %c
}

define float @sibling_read_fortran(ptr %p, i32 %v) #0 {
  store i32 %v, ptr %p, align 4, !tbaa !10
  %f = load float, ptr %p, align 4, !tbaa !12
  ret float %f
}

declare ptr @llvm.zemyx.fakeload.p0(ptr, metadata)

; The fake load's tag reaches the accesses through it (not the store of
; the pointer itself), and the call goes.
; CHECK-LABEL: define void @fake_load(
; CHECK-NOT: llvm.zemyx.fakeload
; CHECK: %v = load i32, ptr %p, align 4, !tbaa ![[OUTER_INT_12]]
; CHECK-NEXT: store i32 %v, ptr %p, align 4, !tbaa ![[OUTER_INT_12]]
; CHECK-NEXT: store ptr %p, ptr %q, align 8{{$}}
; CLEANUP-LABEL: define void @fake_load(
; CLEANUP-NOT: llvm.zemyx.fakeload
; CLEANUP: %v = load i32, ptr %p, align 4{{$}}
define void @fake_load(ptr %p, ptr %q) {
  %f = call ptr @llvm.zemyx.fakeload.p0(ptr %p, metadata !11)
  %v = load i32, ptr %f, align 4
  store i32 %v, ptr %f, align 4
  store ptr %f, ptr %q, align 8
  ret void
}

; Returned, the fake load stays; its tag is refined from the address
; computation's chain. One also read through tags the read.
; CHECK-LABEL: define ptr @returned(
; CHECK: call ptr @llvm.zemyx.fakeload.p0(ptr %g2, metadata ![[OUTER_INT_12]])
; CHECK-LABEL: define ptr @returned_and_read(
; CHECK: %f = call ptr @llvm.zemyx.fakeload.p0(ptr %p, metadata ![[OUTER_INT_12]])
; CHECK-NEXT: load i32, ptr %f, align 4, !tbaa ![[OUTER_INT_12]]
; CLEANUP-LABEL: define ptr @returned(
; CLEANUP-NOT: llvm.zemyx.fakeload
; CLEANUP: ret ptr %g2
define ptr @returned(ptr %p) {
  %g1 = getelementptr inbounds %Outer, ptr %p, i64 0, i32 1, !zemyx-tbaa !20
  %g2 = getelementptr inbounds %Inner, ptr %g1, i64 0, i32 1, !zemyx-tbaa !21
  %f = call ptr @llvm.zemyx.fakeload.p0(ptr %g2, metadata !10)
  ret ptr %f
}

define ptr @returned_and_read(ptr %p, ptr %out) {
  %f = call ptr @llvm.zemyx.fakeload.p0(ptr %p, metadata !11)
  %v = load i32, ptr %f, align 4
  store i32 %v, ptr %out, align 4
  ret ptr %f
}

; Reads of two types: the tag fits neither; the call still goes.
; CHECK-LABEL: define float @two_types(
; CHECK-NOT: llvm.zemyx.fakeload
; CHECK: load i32, ptr %p, align 4{{$}}
; CHECK: load float, ptr %p, align 4{{$}}
define float @two_types(ptr %p) {
  %f = call ptr @llvm.zemyx.fakeload.p0(ptr %p, metadata !11)
  %i = load i32, ptr %f, align 4
  %x = load float, ptr %f, align 4
  %c = sitofp i32 %i to float
  %s = fadd float %c, %x
  ret float %s
}

; A tag that is no node propagates nothing; the call goes all the same.
; CHECK-LABEL: define i32 @string_tag(
; CHECK-NOT: llvm.zemyx.fakeload
; CHECK: load i32, ptr %p, align 4{{$}}
define i32 @string_tag(ptr %p) {
  %f = call ptr @llvm.zemyx.fakeload.p0(ptr %p, metadata !"int")
  %v = load i32, ptr %f, align 4
  ret i32 %v
}

; A tag the verifier would refuse on the access (Outer has no int at 100)
; stays off it.
; CHECK-LABEL: define i32 @invalid_tag(
; CHECK-NOT: llvm.zemyx.fakeload
; CHECK: load i32, ptr %p, align 4{{$}}
define i32 @invalid_tag(ptr %p) {
  %f = call ptr @llvm.zemyx.fakeload.p0(ptr %p, metadata !14)
  %v = load i32, ptr %f, align 4
  ret i32 %v
}

; Unreachable code may hold a fake load of itself: the clean-up leaves
; poison there.
; CLEANUP-LABEL: define void @unreachable_self(
; CLEANUP-NOT: llvm.zemyx.fakeload
; CLEANUP: store i32 0, ptr poison
define void @unreachable_self() {
entry:
  ret void
dead:
  %f = call ptr @llvm.zemyx.fakeload.p0(ptr %f, metadata !10)
  store i32 0, ptr %f, align 4
  br label %dead
}

; q is loaded once and stored once; one caller passes an address whose
; "pointer@" type differs: q's accesses lose their tags.
; CHECK-LABEL: define internal void @mixed_pointer_types(
; CHECK: %v = load ptr, ptr %q, align 8{{$}}
; CHECK-NEXT: store ptr %v, ptr %q, align 8{{$}}
define internal void @mixed_pointer_types(ptr %p, ptr %q) {
  %v = load ptr, ptr %q, align 8, !tbaa !32
  store ptr %v, ptr %q, align 8, !tbaa !32
  ret void
}

; Every caller passes the same pointer type: the tags stay.
; CHECK-LABEL: define internal void @one_pointer_type(
; CHECK: load ptr, ptr %q, align 8, !tbaa
; CHECK: store ptr %v, ptr %q, align 8, !tbaa
define internal void @one_pointer_type(ptr %p, ptr %q) {
  %v = load ptr, ptr %q, align 8, !tbaa !32
  store ptr %v, ptr %q, align 8, !tbaa !32
  ret void
}

; A caller passes no address computation: nothing is known, nothing goes.
; CHECK-LABEL: define internal void @unknown_argument(
; CHECK: load ptr, ptr %q, align 8, !tbaa
; CHECK: store ptr %v, ptr %q, align 8, !tbaa
define internal void @unknown_argument(ptr %p, ptr %q) {
  %v = load ptr, ptr %q, align 8, !tbaa !32
  store ptr %v, ptr %q, align 8, !tbaa !32
  ret void
}

define void @callers(ptr %a, ptr %b, ptr %c) {
  %ga = getelementptr inbounds i8, ptr %a, i64 8, !zemyx-tbaa !32
  %gb = getelementptr inbounds i8, ptr %b, i64 8, !zemyx-tbaa !33
  call void @mixed_pointer_types(ptr %a, ptr %ga)
  call void @mixed_pointer_types(ptr %a, ptr %gb)
  call void @one_pointer_type(ptr %a, ptr %ga)
  call void @one_pointer_type(ptr %b, ptr %ga)
  call void @unknown_argument(ptr %a, ptr %c)
  call void @unknown_argument(ptr %a, ptr %ga)
  ret void
}

; CHECK-DAG: ![[OUTER_INT_12]] = !{![[OUTER:[0-9]+]], ![[INTTYPE:[0-9]+]], i64 12}
; CHECK-DAG: ![[OUTER]] = !{!"Outer",
; CHECK-DAG: ![[INT]] = !{![[INTTYPE]], ![[INTTYPE]], i64 0}

attributes #0 = { "zemyx-lang"="fortran" }

!0 = !{!"root"}
!1 = !{!"omnipotent char", !0, i64 0}
!2 = !{!"int", !1, i64 0}
!3 = !{!"long", !1, i64 0}
!4 = !{!"float", !1, i64 0}
!5 = !{!"Inner", !2, i64 0, !2, i64 4}
!6 = !{!"Outer", !3, i64 0, !5, i64 8}
!10 = !{!2, !2, i64 0}
!11 = !{!6, !2, i64 12}
!12 = !{!4, !4, i64 0}
!13 = !{!1, !1, i64 0}
!14 = !{!6, !2, i64 100}
!20 = !{!6, !5, i64 8}
!21 = !{!5, !2, i64 4}
!22 = !{!6, !3, i64 0}
!30 = !{!"pointer@A", !1, i64 0}
!31 = !{!"pointer@B", !1, i64 0}
!32 = !{!30, !30, i64 0}
!33 = !{!31, !31, i64 0}
