; Address computations in the safety analysis: i8 offsets into the middle of
; a field and into the padding of a base/padded pair, field addresses used
; other than by loads and stores, indices that depend on the run, and bases
; that are two unrelated structures at once.
;
; RUN: zemyx-opt -disable-output -whole-program-assume -target-libvhq-allowed \
; RUN:   -passes='require<dtrans-safetyanalyzer>,print<dtrans-safety>' %s 2>&1 \
; RUN:   | FileCheck %s --check-prefixes=CHECK,OOB
; RUN: zemyx-opt -disable-output -whole-program-assume -target-libvhq-allowed \
; RUN:   -dtrans-outofboundsok=false \
; RUN:   -passes='require<dtrans-safetyanalyzer>,print<dtrans-safety>' %s 2>&1 \
; RUN:   | FileCheck %s --check-prefixes=CHECK,INBOUNDS

; The no-op cast of a field address has no pointer-type record of its own:
; the result is unusable, the conditions are still computed.
; CHECK: useDTransSafetyAnalysis: false (unhandled pointer: %c)

; Offset 16 lands in A's padding, where the base form has no field: explained
; by the pair, which stays confirmed.
; CHECK-LABEL: type %struct.A: AmbiguousGEPBase UnsafePointerArithmeticRelatedTypes PaddedStructOfPair{{$}}
; CHECK-NEXT:    role: padded, related: %struct.A.base
; CHECK:         field 2 [4 x i8]:
; CHECK:           padding: candidate
; CHECK-LABEL: type %struct.A.base: AmbiguousGEPBase UnsafePointerArithmeticRelatedTypes BaseStructOfPair{{$}}

; A loop index into an array field is pointer arithmetic on the array and
; every enclosing structure only under the out-of-bounds rule.
; OOB-LABEL:      type %struct.Arr: UnsafePointerArithmetic NestedInStruct{{$}}
; INBOUNDS-LABEL: type %struct.Arr: NestedInStruct{{$}}

; The address of field 0 reaches a call through a cast; field 1 is only
; loaded and stored.
; CHECK-LABEL: type %struct.Cplx:
; CHECK:         field 0 i32: complex-use
; CHECK-NEXT:      values
; CHECK:         field 1 i32: read written{{$}}

; OOB-LABEL:      type %struct.Outer: UnsafePointerArithmetic ContainsNestedStruct{{$}}
; INBOUNDS-LABEL: type %struct.Outer: ContainsNestedStruct{{$}}

; Offset 10 is in the middle of the i64 field.
; CHECK-LABEL: type %struct.Plain: UnsafePointerArithmetic{{$}}

; CHECK-LABEL: type %struct.U1: AmbiguousGEPBase{{$}}
; CHECK-LABEL: type %struct.U2: AmbiguousGEPBase{{$}}
; CHECK-LABEL: type %struct.V1: UnsafePointerArithmetic AmbiguousGEPBase{{$}}
; CHECK-LABEL: type %struct.V2: UnsafePointerArithmetic AmbiguousGEPBase{{$}}
; OOB-LABEL:      type [8 x i32]: UnsafePointerArithmetic{{$}}
; INBOUNDS-LABEL: type [8 x i32]: none

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

%struct.Plain = type { i32, i64 }
%struct.A = type { i32, ptr, [4 x i8] }
%struct.A.base = type { i32, ptr }
%struct.Cplx = type { i32, i32 }
%struct.Arr = type { i32, [8 x i32] }
%struct.Outer = type { i32, %struct.Arr }
%struct.U1 = type { i32, i32 }
%struct.U2 = type { i64 }
%struct.V1 = type { i32, i32 }
%struct.V2 = type { i64 }

declare void @sink(ptr)

define i1 @mid_field(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !40 {
  %g = getelementptr i8, ptr %p, i64 10
  %z = icmp eq ptr %g, null
  ret i1 %z
}

define i1 @pair_offset(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !41 {
  %b = getelementptr %struct.A.base, ptr %p, i64 0, i32 1
  %g = getelementptr i8, ptr %p, i64 16
  %z = icmp eq ptr %g, null
  ret i1 %z
}

define i32 @complex(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !42 {
  %f0 = getelementptr %struct.Cplx, ptr %p, i64 0, i32 0
  %c = bitcast ptr %f0 to ptr
  call void @sink(ptr %c)
  %f1 = getelementptr %struct.Cplx, ptr %p, i64 0, i32 1
  %v = load i32, ptr %f1
  store i32 %v, ptr %f1
  ret i32 0
}

define void @loop(ptr "zemyx_dtrans_func_index"="1" %p, i64 %n) !zemyx.dtrans.func.type !43 {
entry:
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %next, %body ]
  %e = getelementptr %struct.Outer, ptr %p, i64 0, i32 1, i32 1, i64 %i
  %z = icmp eq ptr %e, null
  %next = add i64 %i, 1
  %done = icmp eq i64 %next, %n
  br i1 %done, label %exit, label %body
exit:
  ret void
}

; Declared as U1 and used as the unrelated U2 as well, the value has no
; enclosing declared structure: offset 4 is plain pointer arithmetic.
define i1 @unrelated_offset(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !45 {
  %u = getelementptr %struct.V2, ptr %p, i64 0, i32 0
  %g = getelementptr i8, ptr %p, i64 4
  %z = icmp eq ptr %g, null
  ret i1 %z
}

define i1 @ambiguous(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !44 {
  %u = getelementptr %struct.U2, ptr %p, i64 0, i32 0
  %g = getelementptr %struct.U1, ptr %p, i64 0, i32 1
  %z = icmp eq ptr %g, null
  ret i1 %z
}

!zemyx.dtrans.types = !{!0, !1, !2, !3, !4, !5, !6, !7, !8, !9}
!0 = !{!"S", %struct.Plain zeroinitializer, i32 2, !20, !21}
!1 = !{!"S", %struct.A zeroinitializer, i32 3, !20, !22, !23}
!2 = !{!"S", %struct.A.base zeroinitializer, i32 2, !20, !22}
!3 = !{!"S", %struct.Cplx zeroinitializer, i32 2, !20, !20}
!4 = !{!"S", %struct.Arr zeroinitializer, i32 2, !20, !{!"A", i32 8, !20}}
!5 = !{!"S", %struct.Outer zeroinitializer, i32 2, !20, !{%struct.Arr zeroinitializer, i32 0}}
!6 = !{!"S", %struct.U1 zeroinitializer, i32 2, !20, !20}
!7 = !{!"S", %struct.U2 zeroinitializer, i32 1, !21}
!8 = !{!"S", %struct.V1 zeroinitializer, i32 2, !20, !20}
!9 = !{!"S", %struct.V2 zeroinitializer, i32 1, !21}
!20 = !{i32 0, i32 0}
!21 = !{i64 0, i32 0}
!22 = !{i8 0, i32 1}
!23 = !{!"A", i32 4, !{i8 0, i32 0}}
!40 = distinct !{!{%struct.Plain zeroinitializer, i32 1}}
!41 = distinct !{!{%struct.A zeroinitializer, i32 1}}
!42 = distinct !{!{%struct.Cplx zeroinitializer, i32 1}}
!43 = distinct !{!{%struct.Outer zeroinitializer, i32 1}}
!44 = distinct !{!{%struct.U1 zeroinitializer, i32 1}}
!45 = distinct !{!{%struct.V1 zeroinitializer, i32 1}}
