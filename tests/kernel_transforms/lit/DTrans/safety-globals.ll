; Globals and their initialisers in the safety analysis: external and
; thread-local globals, zero and constant initialisers with the values they
; give the fields, function pointers initialised with functions of another
; signature, arrays of pointers to globals of another structure, and the
; constant expressions over globals.
;
; RUN: zemyx-opt -disable-output -whole-program-assume -target-libvhq-allowed \
; RUN:   -passes='require<dtrans-safetyanalyzer>,print<dtrans-safety>' %s 2>&1 | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

%struct.Ext = type { i32 }
%struct.Tls = type { i32 }
%struct.Zero = type { i32 }
%struct.Init = type { i32, i64, ptr }
%struct.Arg1 = type { i32 }
%struct.Arg2 = type { i32 }
%struct.NullFn = type { i32 }
%struct.Slot = type { i32 }
%struct.Other = type { i32 }
%struct.Target = type { i32, i32 }
%struct.Gep = type { i32, i32 }

; CHECK: useDTransSafetyAnalysis: true

@ext = global %struct.Ext zeroinitializer, !zemyx_dtrans_type !30
@tls = internal thread_local global %struct.Tls zeroinitializer, !zemyx_dtrans_type !31
@zero = internal global %struct.Zero zeroinitializer, !zemyx_dtrans_type !32
@init = internal global %struct.Init { i32 3, i64 9, ptr null }, !zemyx_dtrans_type !33
@fp = internal global ptr @takes_arg2, !zemyx_dtrans_type !34
@fp_null = internal global ptr null, !zemyx_dtrans_type !35
@tab = internal global [1 x ptr] [ptr @other], !zemyx_dtrans_type !36
@other = internal global %struct.Other zeroinitializer, !zemyx_dtrans_type !37
@target = internal global %struct.Target zeroinitializer, !zemyx_dtrans_type !38
@as_int = internal global i64 ptrtoint (ptr @target to i64)
@gep = internal global %struct.Gep zeroinitializer, !zemyx_dtrans_type !39
@field_ptr = internal global ptr getelementptr (%struct.Gep, ptr @gep, i64 0, i32 1), !zemyx_dtrans_type !40

define void @takes_arg2(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !41 {
  ret void
}

; A function-pointer slot of type void (Arg1*) holding a void (Arg2*): both
; parameter types are cast.
; CHECK-LABEL: type %struct.Arg1: BadCasting{{$}}
; CHECK-LABEL: type %struct.Arg2: BadCasting{{$}}

; An external or thread-local global is not analysed further.
; CHECK-LABEL: type %struct.Ext: UnhandledUse{{$}}

; The address of field 1 initialises another global: a complex use.
; CHECK-LABEL: type %struct.Gep: GlobalInstance{{$}}
; CHECK:       field 0 i32:
; CHECK-NEXT:    values (complete): [i32 0]
; CHECK:       field 1 i32: complex-use
; CHECK-NEXT:    values (complete): [i32 0]

; The scalar fields' value sets get the initialiser's constants.
; CHECK-LABEL: type %struct.Init: GlobalInstance HasInitializerList{{$}}
; CHECK:       field 0 i32:
; CHECK-NEXT:    values (complete): [i32 3]
; CHECK-NEXT:    alloc function: bottom
; CHECK:       field 1 i64:
; CHECK-NEXT:    values (complete): [i64 9]
; CHECK:       field 2 i8*:
; CHECK-NEXT:    values (complete): [ptr null]
; CHECK-NEXT:    alloc function: top

; A null function pointer is accepted.
; CHECK-LABEL: type %struct.NullFn: none

; The array's element points to a global of another structure.
; CHECK-LABEL: type %struct.Other: BadCasting GlobalInstance{{$}}
; CHECK-LABEL: type %struct.Slot: UnsafePointerStore GlobalPointer{{$}}

; A constant expression other than an address computation over a global.
; CHECK-LABEL: type %struct.Target: GlobalInstance UnhandledUse{{$}}
; CHECK-LABEL: type %struct.Tls: UnhandledUse{{$}}
; CHECK-LABEL: type %struct.Zero: GlobalInstance{{$}}

; CHECK-LABEL: type [1 x %struct.Slot*]: UnsafePointerStore GlobalArrayOfType{{$}}

!zemyx.dtrans.types = !{!0, !1, !2, !3, !4, !5, !6, !7, !8, !9, !10}
!0 = !{!"S", %struct.Ext zeroinitializer, i32 1, !20}
!1 = !{!"S", %struct.Tls zeroinitializer, i32 1, !20}
!2 = !{!"S", %struct.Zero zeroinitializer, i32 1, !20}
!3 = !{!"S", %struct.Init zeroinitializer, i32 3, !20, !21, !22}
!4 = !{!"S", %struct.Arg1 zeroinitializer, i32 1, !20}
!5 = !{!"S", %struct.Arg2 zeroinitializer, i32 1, !20}
!6 = !{!"S", %struct.NullFn zeroinitializer, i32 1, !20}
!7 = !{!"S", %struct.Slot zeroinitializer, i32 1, !20}
!8 = !{!"S", %struct.Other zeroinitializer, i32 1, !20}
!9 = !{!"S", %struct.Target zeroinitializer, i32 2, !20, !20}
!10 = !{!"S", %struct.Gep zeroinitializer, i32 2, !20, !20}
!20 = !{i32 0, i32 0}
!21 = !{i64 0, i32 0}
!22 = !{i8 0, i32 1}
!23 = !{!"void", i32 0}
!30 = !{%struct.Ext zeroinitializer, i32 0}
!31 = !{%struct.Tls zeroinitializer, i32 0}
!32 = !{%struct.Zero zeroinitializer, i32 0}
!33 = !{%struct.Init zeroinitializer, i32 0}
!34 = !{!{!"F", i1 false, i32 1, !23, !{%struct.Arg1 zeroinitializer, i32 1}}, i32 1}
!35 = !{!{!"F", i1 false, i32 1, !23, !{%struct.NullFn zeroinitializer, i32 1}}, i32 1}
!36 = !{!"A", i32 1, !{%struct.Slot zeroinitializer, i32 1}}
!37 = !{%struct.Other zeroinitializer, i32 0}
!38 = !{%struct.Target zeroinitializer, i32 0}
!39 = !{%struct.Gep zeroinitializer, i32 0}
!40 = !{i32 0, i32 1}
!41 = distinct !{!{%struct.Arg2 zeroinitializer, i32 1}}
