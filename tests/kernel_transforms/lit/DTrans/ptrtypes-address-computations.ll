; Address computations mapped back to (aggregate, element): byte offsets
; from an i8 base, scaled offsets over a scalar element, struct and array
; index lists, and computations that only cast.
;
; RUN: zemyx-opt -disable-output -passes='print<dtrans-ptrtypes>' %s 2>&1 | FileCheck %s
; RUN: zemyx-opt -disable-output -passes='print<dtrans-ptrtypes>' -dtrans-pta-emit-combined-sets=false %s 2>&1 | FileCheck %s --check-prefix=SPLIT

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

%struct.S = type { i64, ptr }
%struct.P = type { i64, i64 }
%struct.Q = type { i64, i64, ptr }
%struct.R = type { ptr, i32 }
%struct.T = type { ptr }
%struct.B = type { i8, i32 }
%struct.X = type { ptr, i32 }

; CHECK-LABEL: function @offset8:
; CHECK:      %g: CompletelyAnalyzed
; CHECK-NEXT:   aliases: i32** (declared)
; CHECK-NEXT:   pointees: (%struct.S, field 1) (declared)
; SPLIT-LABEL: function @offset8:
; SPLIT:      %g: CompletelyAnalyzed
; SPLIT-NEXT:   declared: i32**
; SPLIT-NEXT:   usage: i32**
; SPLIT-NEXT:   declared pointees: (%struct.S, field 1)
define void @offset8(ptr "zemyx_dtrans_func_index"="1" %s) !zemyx.dtrans.func.type !20 {
  %g = getelementptr i8, ptr %s, i64 8
  %v = load ptr, ptr %g
  ret void
}

; CHECK-LABEL: function @offset4:
; CHECK:      %g: CompletelyAnalyzed, UnresolvedByteFlattenedGEP
; CHECK-NEXT:   aliases: i8* (declared)
; CHECK:      %m: CompletelyAnalyzed
; CHECK-NEXT:   aliases: i8*
; CHECK-NEXT:   pointees: (%struct.P, offset 4) (declared)
define void @offset4(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !21 {
  %g = getelementptr i8, ptr %p, i64 4
  store i8 0, ptr %g
  %m = getelementptr i8, ptr %p, i64 4
  call void @llvm.memset.p0.i64(ptr %m, i8 0, i64 4, i1 false)
  ret void
}

; CHECK-LABEL: function @minus8:
; CHECK:      %g: CompletelyAnalyzed, UnresolvedByteFlattenedGEP
define void @minus8(ptr "zemyx_dtrans_func_index"="1" %s) !zemyx.dtrans.func.type !20 {
  %g = getelementptr i8, ptr %s, i64 -8
  ret void
}

; Both offsets of the select resolve.
; CHECK-LABEL: function @either:
; CHECK:      %g: CompletelyAnalyzed
; CHECK-NEXT:   aliases: i32** (declared), i64* (declared)
; CHECK-NEXT:   pointees: (%struct.S, field 0) (declared), (%struct.S, field 1) (declared)
define void @either(ptr "zemyx_dtrans_func_index"="1" %s, i1 %c) !zemyx.dtrans.func.type !20 {
  %i = select i1 %c, i64 0, i64 8
  %g = getelementptr i8, ptr %s, i64 %i
  ret void
}

; CHECK-LABEL: function @chars:
; CHECK:      %g: CompletelyAnalyzed
; CHECK-NEXT:   aliases: <none>
; CHECK-NEXT:   pointees: ([16 x i8], field 5)
define void @chars() {
  %a = alloca [16 x i8]
  %g = getelementptr i8, ptr %a, i64 5
  ret void
}

; CHECK-LABEL: function @flat:
; CHECK:      %g: CompletelyAnalyzed
; CHECK-NEXT:   aliases: i32** (declared)
; CHECK-NEXT:   pointees: (%struct.Q, field 2) (declared)
define void @flat(ptr "zemyx_dtrans_func_index"="1" %q) !zemyx.dtrans.func.type !22 {
  %g = getelementptr i64, ptr %q, i64 2
  ret void
}

; A declared T* (one field) addressed at field 1 of an undescribed struct:
; out of range.
; CHECK-LABEL: function @fields:
; CHECK:      %t: CompletelyAnalyzed, Unhandled
; CHECK:      %f1: CompletelyAnalyzed
; CHECK-NEXT:   aliases: i32* (declared)
; CHECK-NEXT:   pointees: (%struct.R, field 1) (declared)
; CHECK:      %bad: CompletelyAnalyzed, DependsOnUnhandled
define void @fields(ptr "zemyx_dtrans_func_index"="1" %r, ptr "zemyx_dtrans_func_index"="2" %t) !zemyx.dtrans.func.type !23 {
  %f1 = getelementptr %struct.R, ptr %r, i64 0, i32 1
  %bad = getelementptr %struct.X, ptr %t, i64 0, i32 1
  ret void
}

; CHECK-LABEL: function @array:
; CHECK:      %g: CompletelyAnalyzed
; CHECK-NEXT:   aliases: i32* (declared)
; CHECK-NEXT:   pointees: ([10 x i32], unknown offset) (declared)
define void @array(i64 %i) {
  %a = alloca [10 x i32]
  %g = getelementptr [10 x i32], ptr %a, i64 0, i64 %i
  ret void
}

; CHECK-LABEL: function @stride:
; CHECK:      %g: CompletelyAnalyzed
; CHECK-NEXT:   aliases: %struct.R* (declared)
define void @stride(ptr "zemyx_dtrans_func_index"="1" %r) !zemyx.dtrans.func.type !24 {
  %g = getelementptr %struct.R, ptr %r, i64 3
  ret void
}

; (0, 0) on an i8 field only casts: the result is the struct pointer too.
; CHECK-LABEL: function @cast:
; CHECK:      %g: CompletelyAnalyzed
; CHECK-NEXT:   aliases: %struct.B* (declared), i8* (declared)
; CHECK-NEXT:   pointees: (%struct.B, field 0) (declared)
define void @cast() {
  %b = alloca %struct.B
  %g = getelementptr %struct.B, ptr %b, i64 0, i32 0
  ret void
}

; Offsets near 2^63 overflow when scaled: out of range, plain arithmetic.
; CHECK-LABEL: function @huge:
; CHECK:      %g: CompletelyAnalyzed
; CHECK-NEXT:   aliases: %struct.Q* (declared)
define void @huge(ptr "zemyx_dtrans_func_index"="1" %q) !zemyx.dtrans.func.type !22 {
  %g = getelementptr i64, ptr %q, i64 4611686018427387905
  ret void
}

; CHECK-LABEL: byte-flattened:
; CHECK-NEXT:  @either %g: %struct.S 0
; CHECK-NEXT:  @offset8 %g: %struct.S 1
; CHECK-NEXT: flattened:
; CHECK-NEXT:  @flat %g: %struct.Q 2 size 8

declare void @llvm.memset.p0.i64(ptr, i8, i64, i1)

!zemyx.dtrans.types = !{!0, !1, !2, !3, !4, !5}
!0 = !{!"S", %struct.S zeroinitializer, i32 2, !10, !11}
!1 = !{!"S", %struct.P zeroinitializer, i32 2, !10, !10}
!2 = !{!"S", %struct.Q zeroinitializer, i32 3, !10, !10, !11}
!3 = !{!"S", %struct.R zeroinitializer, i32 2, !11, !12}
!4 = !{!"S", %struct.T zeroinitializer, i32 1, !11}
!5 = !{!"S", %struct.B zeroinitializer, i32 2, !13, !12}
!10 = !{i64 0, i32 0}
!11 = !{i32 0, i32 1}
!12 = !{i32 0, i32 0}
!13 = !{i8 0, i32 0}
!14 = !{%struct.S zeroinitializer, i32 1}
!15 = !{%struct.P zeroinitializer, i32 1}
!16 = !{%struct.Q zeroinitializer, i32 1}
!17 = !{%struct.R zeroinitializer, i32 1}
!18 = !{%struct.T zeroinitializer, i32 1}
!20 = distinct !{!14}
!21 = distinct !{!15}
!22 = distinct !{!16}
!23 = distinct !{!17, !18}
!24 = distinct !{!17}
