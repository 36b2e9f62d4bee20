; memcpy and memmove: whole objects and runs of fields of one structure
; type, a field copied into a whole object of its type, and the copies that
; are none of these.
;
; RUN: zemyx-opt -disable-output -whole-program-assume -target-libvhq-allowed \
; RUN:   -passes='require<dtrans-safetyanalyzer>,print<dtrans-safety>' %s 2>&1 | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; CHECK: dtrans-safety: completed
; CHECK-NEXT: useDTransSafetyAnalysis: true

; In the printer's order (by name); each case is described at its function.
; CHECK-LABEL: type %struct.Copied: none
; CHECK:         field 0 i32: written{{$}}
; CHECK-NEXT:      values (complete): [i32 7]
; CHECK-NEXT:      alloc function: bottom
; CHECK-NEXT:      readers: [@whole], writers: [@whole]
; CHECK-LABEL: type %struct.FieldOwner: ContainsNestedStruct{{$}}
; CHECK:         field 2 %struct.Part: complex-use
; CHECK-NEXT:      values
; CHECK-NEXT:      alloc function
; CHECK-NEXT:      readers: [@field_to_whole], writers: []
; CHECK-LABEL: type %struct.From: BadMemFuncManipulation{{$}}
; CHECK-LABEL: type %struct.Pad: PaddedStructOfPair BadMemFuncManipulationRelatedTypes{{$}}
; CHECK-LABEL: type %struct.Pad.base: BaseStructOfPair BadMemFuncManipulationRelatedTypes{{$}}
; CHECK:         field 0 i32:{{$}}
; CHECK:           readers: [@types], writers: []
; CHECK:         field 1 i8*:{{$}}
; CHECK:           readers: [@types], writers: []
; CHECK-LABEL: type %struct.Part: NestedInStruct{{$}}
; CHECK:         field 0 i32: written{{$}}
; CHECK-LABEL: type %struct.Run: MemFuncPartialWrite{{$}}
; CHECK:         field 0 i32:{{$}}
; CHECK:         field 1 i32: written complex-use{{$}}
; CHECK:         field 3 i32: written complex-use{{$}}
; CHECK-LABEL: type %struct.Same: BadMemFuncManipulation{{$}}
; CHECK:         field 2 i32: written complex-use{{$}}
; CHECK-NEXT:      values (incomplete): []
; CHECK-LABEL: type %struct.To: BadMemFuncManipulation{{$}}
; CHECK:         field 0 i32: written{{$}}
; CHECK-NEXT:      values (incomplete): []
; CHECK-LABEL: type %struct.TwoA: BadMemFuncManipulation MultipleElementPointees{{$}}
; CHECK-LABEL: type %struct.TwoB: MultipleElementPointees{{$}}

; CHECK: call info memfunc kind 1:  call void @llvm.memcpy.p0.p0.i64(ptr %d, ptr %s, i64 %size, i1 false)
; CHECK: call info memfunc kind 2:  call void @llvm.memmove.p0.p0.i64(ptr %d1, ptr %s1, i64 12, i1 false)
; CHECK: call info memfunc kind 1:  call void @llvm.memcpy.p0.p0.i64(ptr %part, ptr %f2, i64 8, i1 false)
; CHECK-NOT: call info

%struct.Copied = type { i32, i32 }
%struct.Run = type { i32, i32, i32, i32 }
%struct.From = type { i32, i32 }
%struct.To = type { i32, i32 }
%struct.Pad = type { i32, ptr, [4 x i8] }
%struct.Pad.base = type { i32, ptr }
%struct.Part = type { i32, i32 }
%struct.FieldOwner = type { i32, i32, %struct.Part }
%struct.Same = type { i32, i32, i32 }
%struct.TwoA = type { i32, i32 }
%struct.TwoB = type { i32, i32 }

; n objects from one S to another keep the values S's fields can hold; the
; copying function reads every field.
define void @whole(ptr "zemyx_dtrans_func_index"="1" %d, ptr "zemyx_dtrans_func_index"="2" %s, i64 %n) !zemyx.dtrans.func.type !40 {
  %f = getelementptr %struct.Copied, ptr %d, i64 0, i32 0
  store i32 7, ptr %f
  %size = mul i64 %n, 8
  call void @llvm.memcpy.p0.p0.i64(ptr %d, ptr %s, i64 %size, i1 false)
  ret void
}

; Fields 1 to 3 of one Run into the same fields of another.
define void @run(ptr "zemyx_dtrans_func_index"="1" %d, ptr "zemyx_dtrans_func_index"="2" %s) !zemyx.dtrans.func.type !41 {
  %d1 = getelementptr %struct.Run, ptr %d, i64 0, i32 1
  %s1 = getelementptr %struct.Run, ptr %s, i64 0, i32 1
  call void @llvm.memmove.p0.p0.i64(ptr %d1, ptr %s1, i64 12, i1 false)
  ret void
}

; A From copied over a To; the size of the base copied between the two
; members of a pair, which keeps both usable: the copy reads every field of
; the base.
define void @types(ptr "zemyx_dtrans_func_index"="1" %t, ptr "zemyx_dtrans_func_index"="2" %f, ptr "zemyx_dtrans_func_index"="3" %p, ptr "zemyx_dtrans_func_index"="4" %b) !zemyx.dtrans.func.type !42 {
  %tf = getelementptr %struct.To, ptr %t, i64 0, i32 1
  %ff = getelementptr %struct.From, ptr %f, i64 0, i32 1
  call void @llvm.memcpy.p0.p0.i64(ptr %t, ptr %f, i64 8, i1 false)
  %pf = getelementptr %struct.Pad, ptr %p, i64 0, i32 1
  %bf = getelementptr %struct.Pad.base, ptr %b, i64 0, i32 1
  call void @llvm.memcpy.p0.p0.i64(ptr %p, ptr %b, i64 16, i1 false)
  ret void
}

; Field 2 (a Part) into a whole Part of exactly its size.
define void @field_to_whole(ptr "zemyx_dtrans_func_index"="1" %o, ptr "zemyx_dtrans_func_index"="2" %part) !zemyx.dtrans.func.type !43 {
  %pp = getelementptr %struct.Part, ptr %part, i64 0, i32 1
  %f2 = getelementptr %struct.FieldOwner, ptr %o, i64 0, i32 2
  call void @llvm.memcpy.p0.p0.i64(ptr %part, ptr %f2, i64 8, i1 false)
  ret void
}

; Field 1 into field 2 of the same structure; a source that may be either
; of two fields.
define void @fields(ptr "zemyx_dtrans_func_index"="1" %s, ptr "zemyx_dtrans_func_index"="2" %a, ptr "zemyx_dtrans_func_index"="3" %b, i1 %c) !zemyx.dtrans.func.type !44 {
  %s1 = getelementptr %struct.Same, ptr %s, i64 0, i32 1
  %s2 = getelementptr %struct.Same, ptr %s, i64 0, i32 2
  call void @llvm.memcpy.p0.p0.i64(ptr %s2, ptr %s1, i64 4, i1 false)
  %a0 = getelementptr %struct.TwoA, ptr %a, i64 0, i32 0
  %b1 = getelementptr %struct.TwoB, ptr %b, i64 0, i32 1
  %a1 = getelementptr %struct.TwoA, ptr %a, i64 0, i32 1
  %src = select i1 %c, ptr %a0, ptr %b1
  call void @llvm.memcpy.p0.p0.i64(ptr %a1, ptr %src, i64 4, i1 false)
  ret void
}

declare void @llvm.memcpy.p0.p0.i64(ptr, ptr, i64, i1 immarg)
declare void @llvm.memmove.p0.p0.i64(ptr, ptr, i64, i1 immarg)

!zemyx.dtrans.types = !{!0, !1, !2, !3, !4, !5, !6, !7, !8, !9, !10}
!0 = !{!"S", %struct.Copied zeroinitializer, i32 2, !20, !20}
!1 = !{!"S", %struct.Run zeroinitializer, i32 4, !20, !20, !20, !20}
!2 = !{!"S", %struct.From zeroinitializer, i32 2, !20, !20}
!3 = !{!"S", %struct.To zeroinitializer, i32 2, !20, !20}
!4 = !{!"S", %struct.Pad zeroinitializer, i32 3, !20, !22, !23}
!5 = !{!"S", %struct.Pad.base zeroinitializer, i32 2, !20, !22}
!6 = !{!"S", %struct.Part zeroinitializer, i32 2, !20, !20}
!7 = !{!"S", %struct.FieldOwner zeroinitializer, i32 3, !20, !20, !{%struct.Part zeroinitializer, i32 0}}
!8 = !{!"S", %struct.Same zeroinitializer, i32 3, !20, !20, !20}
!9 = !{!"S", %struct.TwoA zeroinitializer, i32 2, !20, !20}
!10 = !{!"S", %struct.TwoB zeroinitializer, i32 2, !20, !20}
!20 = !{i32 0, i32 0}
!22 = !{i8 0, i32 1}
!23 = !{!"A", i32 4, !{i8 0, i32 0}}
!40 = distinct !{!{%struct.Copied zeroinitializer, i32 1}, !{%struct.Copied zeroinitializer, i32 1}}
!41 = distinct !{!{%struct.Run zeroinitializer, i32 1}, !{%struct.Run zeroinitializer, i32 1}}
!42 = distinct !{!{%struct.To zeroinitializer, i32 1}, !{%struct.From zeroinitializer, i32 1}, !{%struct.Pad zeroinitializer, i32 1}, !{%struct.Pad.base zeroinitializer, i32 1}}
!43 = distinct !{!{%struct.FieldOwner zeroinitializer, i32 1}, !{%struct.Part zeroinitializer, i32 1}}
!44 = distinct !{!{%struct.Same zeroinitializer, i32 1}, !{%struct.TwoA zeroinitializer, i32 1}, !{%struct.TwoB zeroinitializer, i32 1}}
