; memset: whole objects, runs of whole fields, and the sizes and targets
; that are neither.
;
; RUN: zemyx-opt -disable-output -whole-program-assume -target-libvhq-allowed \
; RUN:   -passes='require<dtrans-safetyanalyzer>,print<dtrans-safety>' %s 2>&1 | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; CHECK: dtrans-safety: completed
; CHECK-NEXT: useDTransSafetyAnalysis: true

; In the printer's order (by name); each case is described at its function.
; CHECK-LABEL: type %struct.Fields: MemFuncPartialWrite{{$}}
; CHECK:         field 0 i32:{{$}}
; CHECK:         field 1 i32: written complex-use{{$}}
; CHECK-NEXT:      values (complete): [i32 0]
; CHECK:         field 2 i32: written complex-use{{$}}
; CHECK:         field 3 i32:{{$}}
; CHECK-LABEL: type %struct.Gap: MemFuncPartialWrite{{$}}
; CHECK:         field 1 i8:{{$}}
; CHECK:         field 2 i64: written complex-use{{$}}
; CHECK-NEXT:      values (complete): [i64 0]
; CHECK-LABEL: type %struct.Inner: NestedInStruct{{$}}
; CHECK:         field 0 i64: written{{$}}
; CHECK-NEXT:      values (complete): [i64 0]
; CHECK-LABEL: type %struct.Inside: BadMemFuncSize{{$}}
; CHECK-LABEL: type %struct.MidField: BadMemFuncSize{{$}}
; CHECK:         field 0 i32: written complex-use{{$}}
; CHECK-NEXT:      values (incomplete): []
; CHECK-LABEL: type %struct.Ones: none
; CHECK:         field 0 i32: written{{$}}
; CHECK-NEXT:      values (incomplete): []
; CHECK-LABEL: type %struct.TwoS: MultipleElementPointees{{$}}
; CHECK-LABEL: type %struct.TwoT: MultipleElementPointees{{$}}
; CHECK-LABEL: type %struct.Whole: ContainsNestedStruct{{$}}
; CHECK:         field 0 i32: written{{$}}
; CHECK-NEXT:      values (complete): [i32 0]
; CHECK:         field 1 %struct.Inner: written{{$}}
; CHECK-LABEL: type %struct.Zero: none
; CHECK:         field 0 i32:{{$}}
; CHECK-NEXT:      values (complete): []

; The call records: the whole objects, then the run of fields 1 to 2.
; CHECK: call info memfunc kind 0:  call void @llvm.memset.p0.i64(ptr %w, i8 0, i64 %size, i1 false)
; CHECK: call info memfunc kind 0:  call void @llvm.memset.p0.i64(ptr %f1, i8 0, i64 8, i1 false)
; CHECK: call info memfunc kind 0:  call void @llvm.memset.p0.i64(ptr %gp, i8 0, i64 12, i1 false)

%struct.Zero = type { i32, i32 }
%struct.Whole = type { i32, %struct.Inner }
%struct.Inner = type { i64 }
%struct.Ones = type { i32, i32 }
%struct.Fields = type { i32, i32, i32, i32 }
%struct.MidField = type { i32, i64 }
%struct.TwoS = type { i32, i32 }
%struct.TwoT = type { i32, i32 }
%struct.Gap = type { i64, i8, i64 }
%struct.Inside = type { i64, i8, i64 }

; Nothing for 0 bytes; n objects zeroed: the null value is every field's
; value, also in the nested structure; one object of 0xff bytes: untracked
; values.
define void @whole(ptr "zemyx_dtrans_func_index"="1" %z, ptr "zemyx_dtrans_func_index"="2" %w, ptr "zemyx_dtrans_func_index"="3" %o, i64 %n) !zemyx.dtrans.func.type !40 {
  %zf = getelementptr %struct.Zero, ptr %z, i64 0, i32 1
  call void @llvm.memset.p0.i64(ptr %z, i8 0, i64 0, i1 false)
  %wf = getelementptr %struct.Whole, ptr %w, i64 0, i32 1
  %size = mul i64 %n, 16
  call void @llvm.memset.p0.i64(ptr %w, i8 0, i64 %size, i1 false)
  %of = getelementptr %struct.Ones, ptr %o, i64 0, i32 1
  call void @llvm.memset.p0.i64(ptr %o, i8 -1, i64 8, i1 false)
  ret void
}

; Fields 1 and 2 exactly, through the address of field 1; 10 bytes from
; field 0 end inside field 1 (6 would end in the padding before it).
define void @fields(ptr "zemyx_dtrans_func_index"="1" %p, ptr "zemyx_dtrans_func_index"="2" %m) !zemyx.dtrans.func.type !41 {
  %f1 = getelementptr %struct.Fields, ptr %p, i64 0, i32 1
  call void @llvm.memset.p0.i64(ptr %f1, i8 0, i64 8, i1 false)
  %m0 = getelementptr %struct.MidField, ptr %m, i64 0, i32 0
  call void @llvm.memset.p0.i64(ptr %m0, i8 0, i64 10, i1 false)
  ret void
}

; A destination that may be field 0 of TwoS or field 1 of TwoT.
define void @two(ptr "zemyx_dtrans_func_index"="1" %s, ptr "zemyx_dtrans_func_index"="2" %t, i1 %c) !zemyx.dtrans.func.type !42 {
  %fs = getelementptr %struct.TwoS, ptr %s, i64 0, i32 0
  %ft = getelementptr %struct.TwoT, ptr %t, i64 0, i32 1
  %d = select i1 %c, ptr %fs, ptr %ft
  call void @llvm.memset.p0.i64(ptr %d, i8 0, i64 4, i1 false)
  ret void
}

; 12 bytes from offset 12, in the padding ahead of field 2, clear field 2
; and that padding; from offset 4, inside field 0, they fit no field.
define void @padding(ptr "zemyx_dtrans_func_index"="1" %g, ptr "zemyx_dtrans_func_index"="2" %n) !zemyx.dtrans.func.type !43 {
  %gp = getelementptr i8, ptr %g, i64 12
  call void @llvm.memset.p0.i64(ptr %gp, i8 0, i64 12, i1 false)
  %np = getelementptr i8, ptr %n, i64 4
  call void @llvm.memset.p0.i64(ptr %np, i8 0, i64 12, i1 false)
  ret void
}

declare void @llvm.memset.p0.i64(ptr, i8, i64, i1 immarg)

!zemyx.dtrans.types = !{!0, !1, !2, !3, !4, !5, !6, !7, !8, !9}
!0 = !{!"S", %struct.Zero zeroinitializer, i32 2, !20, !20}
!1 = !{!"S", %struct.Whole zeroinitializer, i32 2, !20, !{%struct.Inner zeroinitializer, i32 0}}
!2 = !{!"S", %struct.Inner zeroinitializer, i32 1, !21}
!3 = !{!"S", %struct.Ones zeroinitializer, i32 2, !20, !20}
!4 = !{!"S", %struct.Fields zeroinitializer, i32 4, !20, !20, !20, !20}
!5 = !{!"S", %struct.MidField zeroinitializer, i32 2, !20, !21}
!6 = !{!"S", %struct.TwoS zeroinitializer, i32 2, !20, !20}
!7 = !{!"S", %struct.TwoT zeroinitializer, i32 2, !20, !20}
!8 = !{!"S", %struct.Gap zeroinitializer, i32 3, !21, !22, !21}
!9 = !{!"S", %struct.Inside zeroinitializer, i32 3, !21, !22, !21}
!20 = !{i32 0, i32 0}
!21 = !{i64 0, i32 0}
!22 = !{i8 0, i32 0}
!40 = distinct !{!{%struct.Zero zeroinitializer, i32 1}, !{%struct.Whole zeroinitializer, i32 1}, !{%struct.Ones zeroinitializer, i32 1}}
!41 = distinct !{!{%struct.Fields zeroinitializer, i32 1}, !{%struct.MidField zeroinitializer, i32 1}}
!42 = distinct !{!{%struct.TwoS zeroinitializer, i32 1}, !{%struct.TwoT zeroinitializer, i32 1}}
!43 = distinct !{!{%struct.Gap zeroinitializer, i32 1}, !{%struct.Inside zeroinitializer, i32 1}}
