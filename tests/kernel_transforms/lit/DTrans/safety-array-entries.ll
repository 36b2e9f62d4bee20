; Constant entries of an integer-array field: written at index 3 with 7 and
; read at index 5, the field keeps the one entry 3 = 7; a write at an index
; known only at run time gives up on the field for good. Under the
; out-of-bounds rule no entries are collected.
;
; RUN: zemyx-opt -disable-output -whole-program-assume -target-libvhq-allowed \
; RUN:   -dtrans-outofboundsok=false \
; RUN:   -passes='require<dtrans-safetyanalyzer>,print<dtrans-safety>' %s 2>&1 \
; RUN:   | FileCheck %s --check-prefix=INBOUNDS
; RUN: zemyx-opt -disable-output -whole-program-assume -target-libvhq-allowed \
; RUN:   -dtrans-outofboundsok=true \
; RUN:   -passes='require<dtrans-safetyanalyzer>,print<dtrans-safety>' %s 2>&1 \
; RUN:   | FileCheck %s --check-prefix=OOB

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

; INBOUNDS-LABEL: type %struct.Table:
; INBOUNDS:         field 1 [8 x i32]:
; INBOUNDS:           array entries: 3=7{{$}}
; INBOUNDS-LABEL: type %struct.Varying:
; INBOUNDS:         field 1 [8 x i32]:
; INBOUNDS-NOT:       array entries
; INBOUNDS-LABEL: type [8 x i32]: none

; OOB-LABEL: type %struct.Table:
; OOB:         field 1 [8 x i32]:
; OOB:           array entries:{{$}}
; OOB-LABEL: type %struct.Varying:
; OOB-LABEL: type [8 x i32]: UnsafePointerArithmetic

%struct.Table = type { i32, [8 x i32] }
%struct.Varying = type { i32, [8 x i32] }

define i32 @entries(ptr "zemyx_dtrans_func_index"="1" %t, ptr "zemyx_dtrans_func_index"="2" %v, i64 %i) !zemyx.dtrans.func.type !40 {
  %f = getelementptr %struct.Table, ptr %t, i64 0, i32 1
  %w = getelementptr [8 x i32], ptr %f, i64 0, i64 3
  store i32 7, ptr %w
  %r = getelementptr [8 x i32], ptr %f, i64 0, i64 5
  %x = load i32, ptr %r
  %vf = getelementptr %struct.Varying, ptr %v, i64 0, i32 1
  %vw = getelementptr [8 x i32], ptr %vf, i64 0, i64 3
  store i32 7, ptr %vw
  %vi = getelementptr [8 x i32], ptr %vf, i64 0, i64 %i
  store i32 7, ptr %vi
  ret i32 %x
}

!zemyx.dtrans.types = !{!1, !2}
!1 = !{!"S", %struct.Table zeroinitializer, i32 2, !10, !11}
!2 = !{!"S", %struct.Varying zeroinitializer, i32 2, !10, !11}
!10 = !{i32 0, i32 0}
!11 = !{!"A", i32 8, !10}
!12 = !{%struct.Table zeroinitializer, i32 1}
!13 = !{%struct.Varying zeroinitializer, i32 1}
!40 = distinct !{!12, !13}
