; Base/padded pairs: an untouched pair is confirmed; a pair whose padding is
; read breaks, both members lose the link and the related-type conditions
; become their base conditions; the test option keeps a failing pair. A
; padding of i16 makes no pair.
;
; RUN: zemyx-opt -disable-output -whole-program-assume -target-libvhq-allowed \
; RUN:   -passes='require<dtrans-safetyanalyzer>,print<dtrans-safety>' %s 2>&1 \
; RUN:   | FileCheck %s --check-prefixes=CHECK,BREAK
; RUN: zemyx-opt -disable-output -whole-program-assume -target-libvhq-allowed \
; RUN:   -dtrans-test-padded-structs-analyzer \
; RUN:   -passes='require<dtrans-safetyanalyzer>,print<dtrans-safety>' %s 2>&1 \
; RUN:   | FileCheck %s --check-prefixes=CHECK,KEEP

; BREAK-LABEL: type %struct.A: UnsafePointerArithmetic AmbiguousGEPBase{{$}}
; BREAK-NEXT:    role: invalid, total
; BREAK:         field 2 [4 x i8]:
; BREAK:           padding: not padding
; BREAK-LABEL: type %struct.A.base: UnsafePointerArithmetic AmbiguousGEPBase{{$}}
; BREAK-NEXT:    role: invalid, total

; KEEP-LABEL: type %struct.A: AmbiguousGEPBase UnsafePointerArithmeticRelatedTypes PaddedStructOfPair{{$}}
; KEEP-NEXT:    role: padded, related: %struct.A.base
; KEEP:         field 2 [4 x i8]:
; KEEP:           padding: unusable
; KEEP-LABEL: type %struct.A.base: AmbiguousGEPBase UnsafePointerArithmeticRelatedTypes BaseStructOfPair{{$}}
; KEEP-NEXT:    role: base, related: %struct.A

; CHECK-LABEL: type %struct.C: PaddedStructOfPair{{$}}
; CHECK-NEXT:    role: padded, related: %struct.C.base
; CHECK:         field 2 [4 x i8]:
; CHECK:           padding: candidate
; CHECK-LABEL: type %struct.C.base: BaseStructOfPair{{$}}
; CHECK-NEXT:    role: base, related: %struct.C
; CHECK-LABEL: type %struct.D: none
; CHECK-NEXT:    role: none, total
; CHECK-LABEL: type %struct.D.base: none
; CHECK-NEXT:    role: none, total

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

%struct.A = type { i32, ptr, [4 x i8] }
%struct.A.base = type { i32, ptr }
%struct.C = type { i32, ptr, [4 x i8] }
%struct.C.base = type { i32, ptr }
%struct.D = type { i32, ptr, [4 x i16] }
%struct.D.base = type { i32, ptr }

define i8 @read_padding(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !40 {
  %b = getelementptr %struct.A.base, ptr %p, i64 0, i32 1
  %g = getelementptr i8, ptr %p, i64 16
  %z = icmp eq ptr %g, null
  %pad = getelementptr %struct.A, ptr %p, i64 0, i32 2
  %v = load i8, ptr %pad
  ret i8 %v
}

!zemyx.dtrans.types = !{!0, !1, !2, !3, !4, !5}
!0 = !{!"S", %struct.A zeroinitializer, i32 3, !20, !22, !23}
!1 = !{!"S", %struct.A.base zeroinitializer, i32 2, !20, !22}
!2 = !{!"S", %struct.C zeroinitializer, i32 3, !20, !22, !23}
!3 = !{!"S", %struct.C.base zeroinitializer, i32 2, !20, !22}
!4 = !{!"S", %struct.D zeroinitializer, i32 3, !20, !22, !{!"A", i32 4, !{i16 0, i32 0}}}
!5 = !{!"S", %struct.D.base zeroinitializer, i32 2, !20, !22}
!20 = !{i32 0, i32 0}
!22 = !{i8 0, i32 1}
!23 = !{!"A", i32 4, !{i8 0, i32 0}}
!40 = distinct !{!{%struct.A zeroinitializer, i32 1}}
