; A module whose structs are all described: the reader's verdict is true,
; the struct carries its field types, functions and globals their decoded
; types, and every call its allocation kind, free kind and library
; signature. Metadata that no longer fits its value gives no type.
;
; RUN: zemyx-opt -disable-output -passes='print<dtrans-types>' %s 2>&1 | FileCheck %s

; CHECK-LABEL: DTrans types of
; CHECK-NEXT: verdict: true (every struct is described)
; CHECK-NEXT: structs:
; CHECK-NEXT:   %struct.Node: fields 3
; CHECK-NEXT:     0: i32
; CHECK-NEXT:     1: %struct.Node*
; CHECK-NEXT:     2: [4 x i8*]
; CHECK-NEXT: IR structs:
; CHECK-NEXT:   %struct.Node: pointer fields, needs a descriptor
; CHECK-NEXT: functions:
; CHECK-NEXT:   @find: %struct.Node* (i8*, i32, %struct.Node**)
; CHECK-NEXT:   @make: %struct.Node* (i64)
; CHECK-NEXT:   @malloc: <no type>
; CHECK-NEXT:   @free: <no type>
; CHECK-NEXT:   @llvm.memcpy.p0.p0.i64: <no type>
; CHECK-NEXT: globals:
; CHECK-NEXT:   @tab: [8 x %struct.Node*]
; CHECK-NEXT:   @stale: <no type>
; CHECK-NEXT: values:
; CHECK-NEXT:   @make %slot: %struct.Node*
; CHECK-NEXT: calls:
; CHECK-NEXT:   @make calls @malloc: alloc Malloc (size 0, count none), free NotFree, library i8* (i64)
; CHECK-NEXT:   @make calls @llvm.memcpy.p0.p0.i64: alloc NotAllocation, free NotFree, library void (i8*, i8*, i64, i1)
; CHECK-NEXT:   @make calls @free: alloc NotAllocation, free Free (pointer 0), library void (i8*)

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

%struct.Node = type { i32, ptr, [4 x ptr] }

@tab = global [8 x ptr] zeroinitializer, !zemyx_dtrans_type !7
; Described as an array of eight pointers but holds four: no type.
@stale = global [4 x ptr] zeroinitializer, !zemyx_dtrans_type !7

define "zemyx_dtrans_func_index"="1" ptr @find(ptr "zemyx_dtrans_func_index"="2" %a, i32 %n, ptr "zemyx_dtrans_func_index"="3" %b) !zemyx.dtrans.func.type !5 {
  ret ptr null
}

define "zemyx_dtrans_func_index"="1" ptr @make(i64 %n) !zemyx.dtrans.func.type !8 {
  %slot = alloca ptr, !zemyx_dtrans_type !2
  %p = call ptr @malloc(i64 48)
  store ptr %p, ptr %slot
  call void @llvm.memcpy.p0.p0.i64(ptr %p, ptr @tab, i64 48, i1 false)
  call void @free(ptr %p)
  ret ptr %p
}

declare ptr @malloc(i64)
declare void @free(ptr)
declare void @llvm.memcpy.p0.p0.i64(ptr, ptr, i64, i1)

!zemyx.dtrans.types = !{!0}
!0 = !{!"S", %struct.Node zeroinitializer, i32 3, !1, !2, !3}
!1 = !{i32 0, i32 0}
!2 = !{%struct.Node zeroinitializer, i32 1}
!3 = !{!"A", i32 4, !4}
!4 = !{i8 0, i32 1}
!5 = distinct !{!2, !4, !6}
!6 = !{%struct.Node zeroinitializer, i32 2}
!7 = !{!"A", i32 8, !2}
!8 = distinct !{!2}
