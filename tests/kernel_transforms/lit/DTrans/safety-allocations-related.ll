; An allocation used as two structure types is bad casting, unless its size
; fits the base member of a base/padded pair that explains both types: then
; the related-type form is set, and the pair stays confirmed.
;
; RUN: zemyx-opt -disable-output -whole-program-assume -target-libvhq-allowed \
; RUN:   -passes='require<dtrans-safetyanalyzer>,print<dtrans-safety>' %s 2>&1 | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; CHECK: dtrans-safety: completed
; CHECK-NEXT: useDTransSafetyAnalysis: true

; In the printer's order (by name); each case is described at its function.
; CHECK-LABEL: type %struct.Grown: AmbiguousGEPBase CppNewDeleteOrInvoke BadCastingRelatedTypes PaddedStructOfPair{{$}}
; CHECK-NEXT:    role: padded, related: %struct.Grown.base
; CHECK-LABEL: type %struct.Grown.base: AmbiguousGEPBase CppNewDeleteOrInvoke BadCastingRelatedTypes BaseStructOfPair{{$}}
; CHECK-NEXT:    role: base, related: %struct.Grown
; CHECK-LABEL: type %struct.Lead: AmbiguousGEPBase NestedInStruct BadCastingRelatedTypes PaddedStructOfPair{{$}}
; CHECK-LABEL: type %struct.Lead.base: AmbiguousGEPBase BadCastingRelatedTypes BaseStructOfPair{{$}}
; CHECK-LABEL: type %struct.Other: BadCasting AmbiguousGEPBase CppNewDeleteOrInvoke{{$}}
; CHECK-LABEL: type %struct.Outer: AmbiguousGEPBase ContainsNestedStruct BadCastingRelatedTypes{{$}}
; CHECK-LABEL: type %struct.Single: BadCasting AmbiguousGEPBase CppNewDeleteOrInvoke{{$}}
; CHECK-NEXT:    role: none

; Pairs whose base form lacks only the tail padding: both are 16 bytes.
%struct.Grown = type { i64, i32, [4 x i8] }
%struct.Grown.base = type { i64, i32 }
%struct.Lead = type { i64, i32, [4 x i8] }
%struct.Lead.base = type { i64, i32 }
%struct.Outer = type { %struct.Lead, i32 }
%struct.Single = type { i64, i32 }
%struct.Other = type { i64, i64 }

; A vector's growth: the byte distance between two pointers to the base,
; whose element count is tested, is allocated and used as the padded and
; the base form.
define void @growth(ptr "zemyx_dtrans_func_index"="1" %b, ptr "zemyx_dtrans_func_index"="2" %e) !zemyx.dtrans.func.type !40 {
  %ib = ptrtoint ptr %b to i64
  %ie = ptrtoint ptr %e to i64
  %d = sub i64 %ie, %ib
  %n = sdiv exact i64 %d, 16
  %empty = icmp eq i64 %n, 0
  %small = icmp ult i64 %n, 1000
  %m = call ptr @_Znwm(i64 %d)
  %p = getelementptr %struct.Grown, ptr %m, i64 0, i32 1
  %q = getelementptr %struct.Grown.base, ptr %m, i64 0, i32 1
  ret void
}

; The same growth of a structure in no pair, used as another structure too.
define void @unrelated(ptr "zemyx_dtrans_func_index"="1" %b, ptr "zemyx_dtrans_func_index"="2" %e) !zemyx.dtrans.func.type !41 {
  %ib = ptrtoint ptr %b to i64
  %ie = ptrtoint ptr %e to i64
  %d = sub i64 %ie, %ib
  %n = sdiv exact i64 %d, 16
  %empty = icmp eq i64 %n, 0
  %small = icmp ult i64 %n, 1000
  %m = call ptr @_Znwm(i64 %d)
  %p = getelementptr %struct.Single, ptr %m, i64 0, i32 1
  %q = getelementptr %struct.Other, ptr %m, i64 0, i32 1
  ret void
}

; The size of a structure whose first field is the padded form, used as
; that structure and as the base form.
define void @outer() {
  %m = call ptr @malloc(i64 24)
  %o = getelementptr %struct.Outer, ptr %m, i64 0, i32 1
  %b = getelementptr %struct.Lead.base, ptr %m, i64 0, i32 1
  ret void
}

declare ptr @malloc(i64)
declare !zemyx.dtrans.func.type !42 "zemyx_dtrans_func_index"="1" ptr @_Znwm(i64)

!zemyx.dtrans.types = !{!0, !1, !2, !3, !4, !5, !6}
!0 = !{!"S", %struct.Grown zeroinitializer, i32 3, !21, !20, !23}
!1 = !{!"S", %struct.Grown.base zeroinitializer, i32 2, !21, !20}
!2 = !{!"S", %struct.Lead zeroinitializer, i32 3, !21, !20, !23}
!3 = !{!"S", %struct.Lead.base zeroinitializer, i32 2, !21, !20}
!4 = !{!"S", %struct.Outer zeroinitializer, i32 2, !{%struct.Lead zeroinitializer, i32 0}, !20}
!5 = !{!"S", %struct.Single zeroinitializer, i32 2, !21, !20}
!6 = !{!"S", %struct.Other zeroinitializer, i32 2, !21, !21}
!20 = !{i32 0, i32 0}
!21 = !{i64 0, i32 0}
!23 = !{!"A", i32 4, !{i8 0, i32 0}}
!40 = distinct !{!{%struct.Grown.base zeroinitializer, i32 1}, !{%struct.Grown.base zeroinitializer, i32 1}}
!41 = distinct !{!{%struct.Single zeroinitializer, i32 1}, !{%struct.Single zeroinitializer, i32 1}}
!42 = distinct !{!{i8 0, i32 1}}
