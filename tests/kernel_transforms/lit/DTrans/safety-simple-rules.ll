; The safety rules of returns, stack slots, pointer-integer conversions,
; merges of pointer-sized integers and intrinsics, each on a structure of
; its own.
;
; RUN: zemyx-opt -disable-output -whole-program-assume -target-libvhq-allowed \
; RUN:   -passes='require<dtrans-safetyanalyzer>,print<dtrans-safety>' %s 2>&1 | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; CHECK: dtrans-safety: completed
; CHECK-NEXT: useDTransSafetyAnalysis: true

%struct.Byval = type { i32, i32 }
%struct.ByvalElem = type { i32 }
%struct.Field = type { i32, i32 }
%struct.FieldI8 = type { i32, i32 }
%struct.Generic = type { i32 }
%struct.Pool = type { i32 }
%struct.Null = type { i32 }
%struct.Int32 = type { i32 }
%struct.Int64 = type { i32 }
%struct.VecSlot = type { i32 }
%struct.PtrSlot = type { i32 }
%struct.InstSlot = type { i32 }
%struct.Merge = type { i32 }
%struct.Inline = type { i32, i32 }

; Constants returned change nothing; a structure returned by value, or an
; array of them, is accessed whole.
; CHECK-LABEL: type %struct.Byval: WholeStructureAccess{{$}}
define %struct.Byval @byval(%struct.Byval %v) {
  ret %struct.Byval %v
}

; CHECK-LABEL: type %struct.ByvalElem: WholeStructureAccess{{$}}
define [2 x %struct.ByvalElem] @byval_array([2 x %struct.ByvalElem] %v) {
  ret [2 x %struct.ByvalElem] %v
}

; A returned field address of the declared type: the field's address is
; taken, nothing more.
; CHECK-LABEL: type %struct.Field: FieldAddressReturned{{$}}
; CHECK:       field 1 i32: complex-use address-taken
define "zemyx_dtrans_func_index"="1" ptr @field_address(ptr "zemyx_dtrans_func_index"="2" %p) !zemyx.dtrans.func.type !40 {
  %f = getelementptr %struct.Field, ptr %p, i64 0, i32 1
  ret ptr %f
}

; Returned as an i8 pointer, the field address is also bad casting.
; CHECK-LABEL: type %struct.FieldI8: BadCasting FieldAddressReturned{{$}}
define "zemyx_dtrans_func_index"="1" ptr @field_address_i8(ptr "zemyx_dtrans_func_index"="2" %p) !zemyx.dtrans.func.type !41 {
  %f = getelementptr %struct.FieldI8, ptr %p, i64 0, i32 1
  ret ptr %f
}

; CHECK-LABEL: type %struct.Generic: GenericPointerEscape{{$}}
define "zemyx_dtrans_func_index"="1" ptr @generic(ptr "zemyx_dtrans_func_index"="2" %p) !zemyx.dtrans.func.type !42 {
  ret ptr %p
}

; The inline memcpy is an intrinsic like any other.
; CHECK-LABEL: type %struct.Inline: UnhandledUse{{$}}
; CHECK-LABEL: type %struct.InstSlot: LocalInstance{{$}}
define void @inline_copy(ptr "zemyx_dtrans_func_index"="1" %d, ptr "zemyx_dtrans_func_index"="2" %s) !zemyx.dtrans.func.type !50 {
  call void @llvm.memcpy.inline.p0.p0.i64(ptr %d, ptr %s, i64 8, i1 false)
  ret void
}

; CHECK-LABEL: type %struct.Int32: BadCasting{{$}}
; CHECK-LABEL: type %struct.Int64: none
define i1 @to_int32(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !44 {
  %i = ptrtoint ptr %p to i32
  %z = icmp eq i32 %i, 0
  ret i1 %z
}

define i1 @to_int64(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !45 {
  %i = ptrtoint ptr %p to i64
  %z = icmp eq i64 %i, 0
  ret i1 %z
}

; A merge of a structure pointer's integer with the constant 0. (Returning
; such an integer would be a generic escape of its own.)
; CHECK-LABEL: type %struct.Merge: AmbiguousPointerMerge{{$}}
define i1 @merge(ptr "zemyx_dtrans_func_index"="1" %p, i1 %c) !zemyx.dtrans.func.type !49 {
entry:
  %i = ptrtoint ptr %p to i64
  br i1 %c, label %then, label %done
then:
  br label %done
done:
  %m = phi i64 [ %i, %entry ], [ 0, %then ]
  %z = icmp eq i64 %m, 0
  ret i1 %z
}

; CHECK-LABEL: type %struct.Null: none
define "zemyx_dtrans_func_index"="1" ptr @null() !zemyx.dtrans.func.type !43 {
  ret ptr null
}

; CHECK-LABEL: type %struct.Pool: none
define "zemyx_dtrans_func_index"="1" ptr @pool(ptr "zemyx_dtrans_func_index"="2" %p) "zemyx-mempool-destructor" !zemyx.dtrans.func.type !48 {
  ret ptr %p
}

; CHECK-LABEL: type %struct.PtrSlot: LocalPointer{{$}}
; CHECK-LABEL: type %struct.VecSlot: UnhandledUse{{$}}
define void @slots() {
  %vec = alloca [4 x <2 x ptr>], !zemyx_dtrans_type !46
  %ptrs = alloca [4 x ptr], !zemyx_dtrans_type !47
  %inst = alloca %struct.InstSlot
  ret void
}

declare void @llvm.memcpy.inline.p0.p0.i64(ptr, ptr, i64 immarg, i1 immarg)

!zemyx.dtrans.types = !{!0, !1, !2, !3, !4, !5, !6, !7, !8, !9, !10, !11, !12, !13}
!0 = !{!"S", %struct.Byval zeroinitializer, i32 2, !20, !20}
!1 = !{!"S", %struct.ByvalElem zeroinitializer, i32 1, !20}
!2 = !{!"S", %struct.Field zeroinitializer, i32 2, !20, !20}
!3 = !{!"S", %struct.FieldI8 zeroinitializer, i32 2, !20, !20}
!4 = !{!"S", %struct.Generic zeroinitializer, i32 1, !20}
!5 = !{!"S", %struct.Pool zeroinitializer, i32 1, !20}
!6 = !{!"S", %struct.Null zeroinitializer, i32 1, !20}
!7 = !{!"S", %struct.Int32 zeroinitializer, i32 1, !20}
!8 = !{!"S", %struct.Int64 zeroinitializer, i32 1, !20}
!9 = !{!"S", %struct.VecSlot zeroinitializer, i32 1, !20}
!10 = !{!"S", %struct.PtrSlot zeroinitializer, i32 1, !20}
!11 = !{!"S", %struct.InstSlot zeroinitializer, i32 1, !20}
!12 = !{!"S", %struct.Merge zeroinitializer, i32 1, !20}
!13 = !{!"S", %struct.Inline zeroinitializer, i32 2, !20, !20}
!20 = !{i32 0, i32 0}
!21 = !{i32 0, i32 1}
!22 = !{i8 0, i32 1}
!40 = distinct !{!21, !{%struct.Field zeroinitializer, i32 1}}
!41 = distinct !{!22, !{%struct.FieldI8 zeroinitializer, i32 1}}
!42 = distinct !{!22, !{%struct.Generic zeroinitializer, i32 1}}
!43 = distinct !{!{%struct.Null zeroinitializer, i32 1}}
!44 = distinct !{!{%struct.Int32 zeroinitializer, i32 1}}
!45 = distinct !{!{%struct.Int64 zeroinitializer, i32 1}}
!46 = !{!"A", i32 4, !{!"V", i32 2, !{%struct.VecSlot zeroinitializer, i32 1}}}
!47 = !{!"A", i32 4, !{%struct.PtrSlot zeroinitializer, i32 1}}
!48 = distinct !{!22, !{%struct.Pool zeroinitializer, i32 1}}
!49 = distinct !{!{%struct.Merge zeroinitializer, i32 1}}
!50 = distinct !{!{%struct.Inline zeroinitializer, i32 1}, !{%struct.Inline zeroinitializer, i32 1}}
