; Allocation and deallocation calls: whole numbers of objects, sizes that
; are not, zero-filled memory, operator new and delete, memory used as two
; types.
;
; RUN: zemyx-opt -disable-output -whole-program-assume -target-libvhq-allowed \
; RUN:   -passes='require<dtrans-safetyanalyzer>,print<dtrans-safety>' %s 2>&1 | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; CHECK: dtrans-safety: completed
; CHECK-NEXT: useDTransSafetyAnalysis: true

; In the printer's order (by name); each case is described at its function.
; CHECK-LABEL: type %struct.Array4: none
; CHECK-LABEL: type %struct.CallocS: ContainsNestedStruct{{$}}
; CHECK:         field 0 i32: written{{$}}
; CHECK-NEXT:      values (complete): [i32 0]
; CHECK:         field 1 %struct.Inner: written{{$}}
; CHECK-LABEL: type %struct.Deleted: CppNewDeleteOrInvoke{{$}}
; CHECK-LABEL: type %struct.Inner: NestedInStruct{{$}}
; CHECK:         field 0 i64: written{{$}}
; CHECK-NEXT:      values (complete): [i64 0]
; CHECK:         field 1 i8*: written{{$}}
; CHECK-NEXT:      values (complete): [ptr null]
; CHECK-LABEL: type %struct.MallocN: none
; CHECK:         field 0 i32:{{$}}
; CHECK-NEXT:      values (complete): []
; CHECK-LABEL: type %struct.Mismatch: AllocSizeMismatch{{$}}
; CHECK-LABEL: type %struct.New: CppNewDeleteOrInvoke{{$}}
; CHECK-LABEL: type %struct.NotMultiple: AllocSizeNotMultiple{{$}}
; CHECK-LABEL: type %struct.TwoS: BadCasting AmbiguousGEPBase{{$}}
; CHECK-LABEL: type %struct.TwoT: BadCasting AmbiguousGEPBase{{$}}

%struct.MallocN = type { i32, i32 }
%struct.CallocS = type { i32, %struct.Inner }
%struct.Inner = type { i64, ptr }
%struct.Mismatch = type { i32, i32 }
%struct.NotMultiple = type { i32, i32 }
%struct.Array4 = type { i32, i32 }
%struct.New = type { i32, i32 }
%struct.Deleted = type { i32, i32 }
%struct.TwoS = type { i32, i32 }
%struct.TwoT = type { i64 }

; n objects by malloc and by calloc; calloc zero-fills every field of S and
; of the structure nested in it. 24 bytes used as pointers need nothing.
define void @whole(i64 %n) {
  %size = mul i64 %n, 8
  %m = call ptr @malloc(i64 %size)
  %mf = getelementptr %struct.MallocN, ptr %m, i64 0, i32 1
  %c = call ptr @calloc(i64 %n, i64 24)
  %cf = getelementptr %struct.CallocS, ptr %c, i64 0, i32 1
  %p = call ptr @malloc(i64 24)
  %pf = getelementptr ptr, ptr %p, i64 2
  %a = call ptr @calloc(i64 4, i64 8)
  %af = getelementptr [4 x %struct.Array4], ptr %a, i64 0, i64 3
  ret void
}

; The size of S plus 4 bytes.
define void @mismatch() {
  %m = call ptr @malloc(i64 12)
  %f = getelementptr %struct.Mismatch, ptr %m, i64 0, i32 1
  ret void
}

; A size computed from a parameter that every caller sets to a constant
; giving a multiple.
define void @not_multiple(i64 %n) {
  %k = mul i64 %n, 4
  %size = add i64 %k, 8
  %m = call ptr @malloc(i64 %size)
  %f = getelementptr %struct.NotMultiple, ptr %m, i64 0, i32 1
  ret void
}

define void @calls_not_multiple() {
  call void @not_multiple(i64 2)
  call void @not_multiple(i64 6)
  ret void
}

define void @new_delete(ptr "zemyx_dtrans_func_index"="1" %d) !zemyx.dtrans.func.type !40 {
  %m = call ptr @_Znwm(i64 8)
  %f = getelementptr %struct.New, ptr %m, i64 0, i32 1
  call void @_ZdlPv(ptr %d)
  ret void
}

; One allocation used as two unrelated structures.
define void @two_types() {
  %m = call ptr @malloc(i64 8)
  %s = getelementptr %struct.TwoS, ptr %m, i64 0, i32 1
  %t = getelementptr %struct.TwoT, ptr %m, i64 0, i32 0
  ret void
}

declare ptr @malloc(i64)
declare ptr @calloc(i64, i64)
declare !zemyx.dtrans.func.type !41 "zemyx_dtrans_func_index"="1" ptr @_Znwm(i64)
declare !zemyx.dtrans.func.type !41 void @_ZdlPv(ptr "zemyx_dtrans_func_index"="1")

!zemyx.dtrans.types = !{!0, !1, !2, !3, !4, !5, !6, !7, !8, !9}
!0 = !{!"S", %struct.MallocN zeroinitializer, i32 2, !20, !20}
!1 = !{!"S", %struct.CallocS zeroinitializer, i32 2, !20, !{%struct.Inner zeroinitializer, i32 0}}
!2 = !{!"S", %struct.Inner zeroinitializer, i32 2, !21, !22}
!3 = !{!"S", %struct.Mismatch zeroinitializer, i32 2, !20, !20}
!4 = !{!"S", %struct.NotMultiple zeroinitializer, i32 2, !20, !20}
!5 = !{!"S", %struct.Array4 zeroinitializer, i32 2, !20, !20}
!6 = !{!"S", %struct.New zeroinitializer, i32 2, !20, !20}
!7 = !{!"S", %struct.Deleted zeroinitializer, i32 2, !20, !20}
!8 = !{!"S", %struct.TwoS zeroinitializer, i32 2, !20, !20}
!9 = !{!"S", %struct.TwoT zeroinitializer, i32 1, !21}
!20 = !{i32 0, i32 0}
!21 = !{i64 0, i32 0}
!22 = !{i8 0, i32 1}
!40 = distinct !{!{%struct.Deleted zeroinitializer, i32 1}}
!41 = distinct !{!22}
