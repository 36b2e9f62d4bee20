; The rules of calls and their arguments, each case on structures of its
; own: external and library callees, locally defined callees and how they
; use the parameter, variadic parts, field addresses passed, results of
; external calls.
;
; RUN: zemyx-opt -disable-output -whole-program-assume -target-libvhq-allowed \
; RUN:   -passes='require<dtrans-safetyanalyzer>,print<dtrans-safety>' %s 2>&1 | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; CHECK: dtrans-safety: completed
; CHECK-NEXT: useDTransSafetyAnalysis: true

; In the printer's order (by name); each case is described at its function.
; CHECK-LABEL: type %struct.AmbA: BadCasting AmbiguousGEPBase GenericPointerEscape{{$}}
; CHECK-LABEL: type %struct.AmbB: BadCasting AmbiguousGEPBase GenericPointerEscape{{$}}
; CHECK-LABEL: type %struct.AsS: none
; CHECK-LABEL: type %struct.CharFmt: none
; CHECK-NEXT:    role: none
; CHECK-NEXT:    field 0 [8 x i8]: read written{{$}}
; CHECK-NEXT:      values (incomplete): []
; CHECK-NEXT:      alloc function: bottom
; CHECK-NEXT:      readers: [@strings], writers: [@strings]
; CHECK-NEXT:    field 1 i32:{{$}}
; CHECK-LABEL: type %struct.CharLib: none
; CHECK-NEXT:    role: none
; CHECK-NEXT:    field 0 [8 x i8]: read written{{$}}
; CHECK-LABEL: type %struct.CharOther: GenericPointerEscape{{$}}
; CHECK-LABEL: type %struct.Ext: GenericPointerEscape{{$}}
; CHECK-LABEL: type %struct.ExtResult: LibraryFunctionUse{{$}}
; CHECK-LABEL: type %struct.IntPtr: GenericPointerEscape{{$}}
; CHECK-LABEL: type %struct.LocalVar: UnhandledUse{{$}}
; CHECK-LABEL: type %struct.Member: FieldAddressPassed{{$}}
; CHECK-NEXT:    role: none
; CHECK:         field 1 i32: complex-use address-taken{{$}}
; CHECK-LABEL: type %struct.MisS: MismatchedArgument{{$}}
; CHECK-LABEL: type %struct.MisT: MismatchedArgument{{$}}
; CHECK-LABEL: type %struct.Passed: none
; CHECK-LABEL: type %struct.Unused: none
; CHECK-LABEL: type %struct.WrongDecl: BadCasting{{$}}
; CHECK-LABEL: type %struct.WrongUse: BadCasting{{$}}

%struct.Ext = type { i32, i32 }
%struct.AmbA = type { i32, i32 }
%struct.AmbB = type { i64 }
%struct.CharFmt = type { [8 x i8], i32 }
%struct.CharLib = type { [8 x i8], i32 }
%struct.CharOther = type { [8 x i8], i32 }
%struct.AsS = type { i32, i32 }
%struct.MisS = type { i32, i32 }
%struct.MisT = type { i64, i64 }
%struct.Unused = type { i32 }
%struct.IntPtr = type { i32 }
%struct.LocalVar = type { i32 }
%struct.Member = type { i32, i32 }
%struct.ExtResult = type { i32 }
%struct.Passed = type { i32, i32 }
%struct.WrongDecl = type { i32, i32 }
%struct.WrongUse = type { i64, i64 }

; A pointer used as two structures, passed to an external function.
define void @ambiguous(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !40 {
  %a = getelementptr %struct.AmbA, ptr %p, i64 0, i32 1
  %b = getelementptr %struct.AmbB, ptr %p, i64 0, i32 0
  call void @ext_amb(ptr %p)
  ret void
}

; A character array first: as good as a character string where a library
; function reads one, and nowhere else. The library function may read and
; write those characters.
define void @strings(ptr "zemyx_dtrans_func_index"="1" %buf, ptr "zemyx_dtrans_func_index"="2" %fmt, ptr "zemyx_dtrans_func_index"="3" %lib, ptr "zemyx_dtrans_func_index"="4" %other) !zemyx.dtrans.func.type !41 {
  %n = call i32 (ptr, ptr, ...) @sprintf(ptr %buf, ptr %buf, ptr %fmt)
  %l = call i64 @strlen(ptr %lib)
  %o = call i32 (ptr, i32, ...) @open(ptr %buf, i32 0, ptr %other)
  ret void
}

; A structure pointer to an external declaration escapes.
define void @to_external(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !42 {
  call void @ext(ptr %p)
  ret void
}

; The result of an external call is a library function use.
define void @external_result() {
  %r = call ptr @make()
  ret void
}

; Locally defined callees. An i8* parameter used as the structure passed is
; fine; used as another structure, both disagree. An unused parameter
; changes nothing; a pointer-sized integer parameter lets the pointer
; escape; the variadic part of a local function is not followed; a field
; address handed out is taken; a structure of the parameter's declared type
; is fine, one of another type is bad casting on both.
define void @local_callers(ptr "zemyx_dtrans_func_index"="1" %s, ptr "zemyx_dtrans_func_index"="2" %ms, ptr "zemyx_dtrans_func_index"="3" %u, ptr "zemyx_dtrans_func_index"="4" %ip, ptr "zemyx_dtrans_func_index"="5" %lv, ptr "zemyx_dtrans_func_index"="6" %m, ptr "zemyx_dtrans_func_index"="7" %ps, ptr "zemyx_dtrans_func_index"="8" %wu) !zemyx.dtrans.func.type !43 {
  call void @uses_as_s(ptr %s)
  call void @uses_as_t(ptr %ms)
  call void @ignores(ptr %u)
  %i = ptrtoint ptr %ip to i64
  call void @takes_int(i64 %i)
  call void (i32, ...) @local_variadic(i32 1, ptr %lv)
  %f = getelementptr %struct.Member, ptr %m, i64 0, i32 1
  call void @takes_i32(ptr %f)
  call void @takes_passed(ptr %ps)
  call void @takes_wrong(ptr %wu)
  ret void
}

define void @uses_as_s(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !44 {
  %f = getelementptr %struct.AsS, ptr %p, i64 0, i32 1
  ret void
}

define void @uses_as_t(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !44 {
  %f = getelementptr %struct.MisT, ptr %p, i64 0, i32 1
  ret void
}

define void @ignores(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !44 {
  ret void
}

define void @takes_int(i64 %x) {
  %y = add i64 %x, 0
  ret void
}

define void @local_variadic(i32 %n, ...) {
  ret void
}

define void @takes_i32(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !45 {
  %v = getelementptr i32, ptr %p, i64 0
  ret void
}

define void @takes_passed(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !46 {
  %f = getelementptr %struct.Passed, ptr %p, i64 0, i32 1
  ret void
}

; Declared WrongDecl*, given WrongUse*: the argument has two types.
define void @takes_wrong(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !47 {
  %f = getelementptr %struct.WrongDecl, ptr %p, i64 0, i32 1
  ret void
}

declare !zemyx.dtrans.func.type !48 void @ext(ptr "zemyx_dtrans_func_index"="1")
declare !zemyx.dtrans.func.type !49 void @ext_amb(ptr "zemyx_dtrans_func_index"="1")
declare !zemyx.dtrans.func.type !50 "zemyx_dtrans_func_index"="1" ptr @make()
declare !zemyx.dtrans.func.type !51 i32 @sprintf(ptr "zemyx_dtrans_func_index"="1", ptr "zemyx_dtrans_func_index"="2", ...)
declare !zemyx.dtrans.func.type !52 i64 @strlen(ptr "zemyx_dtrans_func_index"="1")
declare !zemyx.dtrans.func.type !52 i32 @open(ptr "zemyx_dtrans_func_index"="1", i32, ...)

!zemyx.dtrans.types = !{!0, !1, !2, !3, !4, !5, !6, !7, !8, !9, !10, !11, !12, !13, !14, !15, !16}
!0 = !{!"S", %struct.Ext zeroinitializer, i32 2, !20, !20}
!1 = !{!"S", %struct.AmbA zeroinitializer, i32 2, !20, !20}
!2 = !{!"S", %struct.AmbB zeroinitializer, i32 1, !23}
!3 = !{!"S", %struct.CharFmt zeroinitializer, i32 2, !24, !20}
!4 = !{!"S", %struct.CharLib zeroinitializer, i32 2, !24, !20}
!5 = !{!"S", %struct.CharOther zeroinitializer, i32 2, !24, !20}
!6 = !{!"S", %struct.AsS zeroinitializer, i32 2, !20, !20}
!7 = !{!"S", %struct.MisS zeroinitializer, i32 2, !20, !20}
!8 = !{!"S", %struct.MisT zeroinitializer, i32 2, !23, !23}
!9 = !{!"S", %struct.Unused zeroinitializer, i32 1, !20}
!10 = !{!"S", %struct.IntPtr zeroinitializer, i32 1, !20}
!11 = !{!"S", %struct.LocalVar zeroinitializer, i32 1, !20}
!12 = !{!"S", %struct.Member zeroinitializer, i32 2, !20, !20}
!13 = !{!"S", %struct.ExtResult zeroinitializer, i32 1, !20}
!14 = !{!"S", %struct.Passed zeroinitializer, i32 2, !20, !20}
!15 = !{!"S", %struct.WrongDecl zeroinitializer, i32 2, !20, !20}
!16 = !{!"S", %struct.WrongUse zeroinitializer, i32 2, !23, !23}
!20 = !{i32 0, i32 0}
!21 = !{i32 0, i32 1}
!22 = !{i8 0, i32 1}
!23 = !{i64 0, i32 0}
!24 = !{!"A", i32 8, !{i8 0, i32 0}}
!40 = distinct !{!{%struct.AmbA zeroinitializer, i32 1}}
!41 = distinct !{!22, !{%struct.CharFmt zeroinitializer, i32 1}, !{%struct.CharLib zeroinitializer, i32 1}, !{%struct.CharOther zeroinitializer, i32 1}}
!42 = distinct !{!{%struct.Ext zeroinitializer, i32 1}}
!43 = distinct !{!{%struct.AsS zeroinitializer, i32 1}, !{%struct.MisS zeroinitializer, i32 1}, !{%struct.Unused zeroinitializer, i32 1}, !{%struct.IntPtr zeroinitializer, i32 1}, !{%struct.LocalVar zeroinitializer, i32 1}, !{%struct.Member zeroinitializer, i32 1}, !{%struct.Passed zeroinitializer, i32 1}, !{%struct.WrongUse zeroinitializer, i32 1}}
!44 = distinct !{!22}
!45 = distinct !{!21}
!46 = distinct !{!{%struct.Passed zeroinitializer, i32 1}}
!47 = distinct !{!{%struct.WrongDecl zeroinitializer, i32 1}}
!48 = distinct !{!{%struct.Ext zeroinitializer, i32 1}}
!49 = distinct !{!22}
!50 = distinct !{!{%struct.ExtResult zeroinitializer, i32 1}}
!51 = distinct !{!22, !22}
!52 = distinct !{!22}
