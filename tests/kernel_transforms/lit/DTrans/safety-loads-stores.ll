; Loads and stores: through structure pointers, into fields, of whole
; structures; the values and allocators recorded for fields; the
; mismatches and the conditions they leave.
;
; RUN: zemyx-opt -disable-output -whole-program-assume -target-libvhq-allowed \
; RUN:   -passes='require<dtrans-safetyanalyzer>,print<dtrans-safety>' %s 2>&1 \
; RUN:   | FileCheck %s --check-prefixes=CHECK,OOB
; RUN: zemyx-opt -disable-output -whole-program-assume -target-libvhq-allowed \
; RUN:   -dtrans-outofboundsok=false \
; RUN:   -passes='require<dtrans-safetyanalyzer>,print<dtrans-safety>' %s 2>&1 \
; RUN:   | FileCheck %s --check-prefixes=CHECK,INBOUNDS

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; CHECK: dtrans-safety: completed
; CHECK-NEXT: useDTransSafetyAnalysis: true

; In the printer's order (by name); each case is described at its function.
; CHECK-LABEL: type %struct.Alloc: none
; CHECK:         field 0 i8*: written
; CHECK-NEXT:      values (incomplete): [ptr null]
; CHECK-NEXT:      alloc function: single @malloc
; CHECK-LABEL: type %struct.AllocTwo: none
; CHECK:         field 0 i8*: written
; CHECK-NEXT:      values (incomplete): []
; CHECK-NEXT:      alloc function: bottom
; CHECK-LABEL: type %struct.Element: none
; CHECK-NEXT:    role: none
; CHECK-NEXT:    field 0 i32: read value-used nested-element-access{{$}}
; CHECK-LABEL: type %struct.Field0: none
; CHECK-NEXT:    role: none
; CHECK-NEXT:    field 0 i32: read value-used nested-element-access{{$}}
; CHECK-LABEL: type %struct.Holder: ContainsNestedStruct{{$}}
; CHECK:         field 2 %struct.Nested: written
; CHECK-LABEL: type %struct.IntPtrSlot: BadCasting UnsafePointerStore GenericPointerEscape{{$}}
; CHECK-LABEL: type %struct.Narrow: MismatchedElementAccess{{$}}
; INBOUNDS:      field 0 i32: written{{$}}
; INBOUNDS:      field 1 i32: written mismatched-access{{$}}
; INBOUNDS:      field 2 i32: written{{$}}
; OOB:           field 0 i32: written mismatched-access{{$}}
; OOB:           field 1 i32: written mismatched-access{{$}}
; OOB:           field 2 i32: written mismatched-access{{$}}
; CHECK-LABEL: type %struct.Nested: WholeStructureAccess NestedInStruct{{$}}
; CHECK:         field 0 i32: written
; CHECK-NEXT:      values (incomplete): []
; CHECK:         field 1 i32: written
; CHECK-LABEL: type %struct.PtrField: BadCasting MismatchedElementAccess{{$}}
; OOB-LABEL:      type %struct.PtrFieldS: BadCasting UnsafePointerStore{{$}}
; INBOUNDS-LABEL: type %struct.PtrFieldS: BadCasting MismatchedElementAccess UnsafePointerStore{{$}}
; CHECK-LABEL: type %struct.PtrFieldT: BadCasting UnsafePointerStore{{$}}
; CHECK-LABEL: type %struct.Selected: none
; CHECK:         field 1 i32: written
; CHECK-NEXT:      values (complete): [i32 1, i32 2]
; CHECK-LABEL: type %struct.SlotS: BadCasting UnsafePointerStore{{$}}
; CHECK-LABEL: type %struct.SlotT: BadCasting UnsafePointerStore{{$}}
; CHECK-LABEL: type %struct.Volatile: VolatileAccess{{$}}
; CHECK-LABEL: type %struct.Whole: WholeStructureAccess{{$}}
; CHECK-NEXT:    role: none, total frequency: 3
; CHECK-NEXT:    field 0 i32: read value-used{{$}}
; CHECK-NEXT:      values (complete): []
; CHECK-NEXT:      alloc function: top, frequency: 2,
; CHECK-NEXT:      readers: [@whole], writers: []
; CHECK-NEXT:    field 1 i32: read value-used{{$}}
; CHECK-NEXT:      values (complete): []
; CHECK-NEXT:      alloc function: top, frequency: 1,
; CHECK-LABEL: type %struct.Wide: MismatchedElementAccess{{$}}
; CHECK:         field 0 i32: written mismatched-access{{$}}
; CHECK:         field 1 i32: written mismatched-access{{$}}
; CHECK-LABEL: type %struct.WideLoad: BadCasting MismatchedElementAccess{{$}}

%struct.Field0 = type { i32, i32 }
%struct.Element = type { i32, i32 }
%struct.Whole = type { i32, i32 }
%struct.WideLoad = type { i32, i32 }
%struct.SlotS = type { i32 }
%struct.SlotT = type { i32 }
%struct.Alloc = type { ptr, i32 }
%struct.AllocTwo = type { ptr, i32 }
%struct.Selected = type { i32, i32 }
%struct.Volatile = type { i32, i32 }
%struct.IntPtrSlot = type { i32 }
%struct.Wide = type { i32, i32 }
%struct.Narrow = type { i32, i32, i32 }
%struct.PtrField = type { i32, ptr }
%struct.PtrFieldS = type { i32 }
%struct.PtrFieldT = type { i64 }
%struct.Nested = type { i32, i32 }
%struct.Holder = type { i32, i32, %struct.Nested }

; Field 0 of the first element read through a pointer to an array of
; Element.
define i32 @element(ptr "zemyx_dtrans_func_index"="1" %a) !zemyx.dtrans.func.type !49 {
  %x = load i32, ptr %a
  ret i32 %x
}

; Field 0 read through the structure pointer itself; a whole structure
; loaded (field 0 counted twice); an i64 read where field 0 is an i32.
define i32 @field0(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !40 {
  %v = load i32, ptr %p
  ret i32 %v
}

define i32 @whole(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !41 {
  %v = load %struct.Whole, ptr %p
  %x = extractvalue %struct.Whole %v, 1
  ret i32 %x
}

define i64 @wide_load(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !42 {
  %f = getelementptr %struct.WideLoad, ptr %p, i64 0, i32 1
  %v = load i64, ptr %p
  ret i64 %v
}

; A pointer to S stored where a pointer to a pointer to T is known.
define void @slot(ptr "zemyx_dtrans_func_index"="1" %slot, ptr "zemyx_dtrans_func_index"="2" %s) !zemyx.dtrans.func.type !43 {
  store ptr %s, ptr %slot
  ret void
}

; One allocator's results and null: the field's single allocator; two
; allocators: none.
define void @alloc(ptr "zemyx_dtrans_func_index"="1" %a, ptr "zemyx_dtrans_func_index"="2" %b) !zemyx.dtrans.func.type !44 {
  %m = call ptr @malloc(i64 16)
  store ptr %m, ptr %a
  store ptr null, ptr %a
  %m2 = call ptr @malloc(i64 16)
  store ptr %m2, ptr %b
  %c = call ptr @calloc(i64 1, i64 16)
  store ptr %c, ptr %b
  ret void
}

; A select of two constants records both; a volatile store; a structure
; pointer stored where only a pointer-sized integer is known.
define void @values(ptr "zemyx_dtrans_func_index"="1" %p, i1 %c, ptr "zemyx_dtrans_func_index"="2" %v, ptr "zemyx_dtrans_func_index"="3" %slot, ptr "zemyx_dtrans_func_index"="4" %s) !zemyx.dtrans.func.type !45 {
  %f = getelementptr %struct.Selected, ptr %p, i64 0, i32 1
  %x = select i1 %c, i32 1, i32 2
  store i32 %x, ptr %f
  %vf = getelementptr %struct.Volatile, ptr %v, i64 0, i32 1
  store volatile i32 0, ptr %vf
  store ptr %s, ptr %slot
  ret void
}

; An i64 into an i32 field covers the next field too: every field is
; flagged. An i16 fits in the field: under the in-bounds rule only that
; field is flagged.
define void @mismatches(ptr "zemyx_dtrans_func_index"="1" %w, ptr "zemyx_dtrans_func_index"="2" %n) !zemyx.dtrans.func.type !46 {
  %wf = getelementptr %struct.Wide, ptr %w, i64 0, i32 0
  store i64 0, ptr %wf
  %wg = getelementptr %struct.Wide, ptr %w, i64 0, i32 1
  store i32 0, ptr %wg
  %n0 = getelementptr %struct.Narrow, ptr %n, i64 0, i32 0
  store i32 0, ptr %n0
  %n1 = getelementptr %struct.Narrow, ptr %n, i64 0, i32 1
  store i16 0, ptr %n1
  %n2 = getelementptr %struct.Narrow, ptr %n, i64 0, i32 2
  store i32 0, ptr %n2
  ret void
}

; A T* into a field declared S*; under the in-bounds rule the field's
; type shares the mismatch.
define void @ptr_field(ptr "zemyx_dtrans_func_index"="1" %r, ptr "zemyx_dtrans_func_index"="2" %t) !zemyx.dtrans.func.type !47 {
  %f = getelementptr %struct.PtrField, ptr %r, i64 0, i32 1
  store ptr %t, ptr %f
  ret void
}

; A whole nested structure stored into field 2.
define void @nested(ptr "zemyx_dtrans_func_index"="1" %h, %struct.Nested %v) !zemyx.dtrans.func.type !48 {
  %f = getelementptr %struct.Holder, ptr %h, i64 0, i32 2
  store %struct.Nested %v, ptr %f
  ret void
}

declare !zemyx.dtrans.func.type !50 "zemyx_dtrans_func_index"="1" ptr @malloc(i64)
declare !zemyx.dtrans.func.type !50 "zemyx_dtrans_func_index"="1" ptr @calloc(i64, i64)

!zemyx.dtrans.types = !{!0, !1, !2, !3, !4, !5, !6, !7, !8, !9, !10, !11, !12, !13, !14, !15, !16, !17}
!0 = !{!"S", %struct.Field0 zeroinitializer, i32 2, !20, !20}
!1 = !{!"S", %struct.Whole zeroinitializer, i32 2, !20, !20}
!2 = !{!"S", %struct.WideLoad zeroinitializer, i32 2, !20, !20}
!3 = !{!"S", %struct.SlotS zeroinitializer, i32 1, !20}
!4 = !{!"S", %struct.SlotT zeroinitializer, i32 1, !20}
!5 = !{!"S", %struct.Alloc zeroinitializer, i32 2, !22, !20}
!6 = !{!"S", %struct.AllocTwo zeroinitializer, i32 2, !22, !20}
!7 = !{!"S", %struct.Selected zeroinitializer, i32 2, !20, !20}
!8 = !{!"S", %struct.Volatile zeroinitializer, i32 2, !20, !20}
!9 = !{!"S", %struct.IntPtrSlot zeroinitializer, i32 1, !20}
!10 = !{!"S", %struct.Wide zeroinitializer, i32 2, !20, !20}
!11 = !{!"S", %struct.Narrow zeroinitializer, i32 3, !20, !20, !20}
!12 = !{!"S", %struct.PtrField zeroinitializer, i32 2, !20, !{%struct.PtrFieldS zeroinitializer, i32 1}}
!13 = !{!"S", %struct.PtrFieldS zeroinitializer, i32 1, !20}
!14 = !{!"S", %struct.PtrFieldT zeroinitializer, i32 1, !21}
!15 = !{!"S", %struct.Nested zeroinitializer, i32 2, !20, !20}
!16 = !{!"S", %struct.Holder zeroinitializer, i32 3, !20, !20, !{%struct.Nested zeroinitializer, i32 0}}
!17 = !{!"S", %struct.Element zeroinitializer, i32 2, !20, !20}
!20 = !{i32 0, i32 0}
!21 = !{i64 0, i32 0}
!22 = !{i8 0, i32 1}
!40 = distinct !{!{%struct.Field0 zeroinitializer, i32 1}}
!41 = distinct !{!{%struct.Whole zeroinitializer, i32 1}}
!42 = distinct !{!{%struct.WideLoad zeroinitializer, i32 1}}
!43 = distinct !{!{%struct.SlotT zeroinitializer, i32 2}, !{%struct.SlotS zeroinitializer, i32 1}}
!44 = distinct !{!{%struct.Alloc zeroinitializer, i32 1}, !{%struct.AllocTwo zeroinitializer, i32 1}}
!45 = distinct !{!{%struct.Selected zeroinitializer, i32 1}, !{%struct.Volatile zeroinitializer, i32 1}, !{i64 0, i32 1}, !{%struct.IntPtrSlot zeroinitializer, i32 1}}
!46 = distinct !{!{%struct.Wide zeroinitializer, i32 1}, !{%struct.Narrow zeroinitializer, i32 1}}
!47 = distinct !{!{%struct.PtrField zeroinitializer, i32 1}, !{%struct.PtrFieldT zeroinitializer, i32 1}}
!48 = distinct !{!{%struct.Holder zeroinitializer, i32 1}}
!49 = distinct !{!{!{!"A", i32 4, !{%struct.Element zeroinitializer, i32 0}}, i32 1}}
!50 = distinct !{!22}
