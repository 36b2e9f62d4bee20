; The static variables that do not escape, after the use walks and the
; propagation: used in one function only, not handed to code the analysis
; does not see, not returned; a call of a library function that keeps its
; arguments local leaves them non-escaping, a call of a defined function
; does not.
; RUN: zemyx-opt %s -disable-output -passes='require<anders-aa>' \
; RUN:   -print-non-escape-candidates 2>&1 | FileCheck %s
; The set is printed in no fixed order: sorted, it is exactly these.
; RUN: zemyx-opt %s -disable-output -passes='require<anders-aa>' \
; RUN:   -print-non-escape-candidates 2>&1 | sort | FileCheck %s --check-prefix=SET

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

@kept = internal global i32 0
@two_functions = internal global i32 0
@stored = internal global i32 0
@returned = internal global i32 0
@to_strchr = internal global [8 x i8] zeroinitializer
@to_defined = internal global [8 x i8] zeroinitializer
@converted = internal global i32 0
@subscripted = internal global [4 x i32] zeroinitializer
@fake_loaded = internal global i32 0
@subscript_stored = internal global [4 x i32] zeroinitializer
@nonexact_stored = internal global [4 x i32] zeroinitializer

declare void @unknown(ptr)
declare ptr @strchr(ptr, i32)

define internal void @defined(ptr %p) {
  ret void
}

define i32 @first(ptr %out) {
  %k = load i32, ptr @kept
  %t = load i32, ptr @two_functions
  %mem = alloca ptr
  store ptr @stored, ptr %mem
  call void @unknown(ptr %mem)
  %c = call ptr @strchr(ptr @to_strchr, i32 47)
  call void @defined(ptr @to_defined)
  %i = ptrtoint ptr @converted to i64
  store i64 %i, ptr %out
  ret i32 %k
}

; Subscript and fake-load calls (type-suffixed, as the passes declare them)
; are walked like address computations: reading through them keeps a static
; variable local, storing the address they compute lets it escape.
define i32 @addresses(i64 %i, ptr %out) {
  %s = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8 0, i64 0, i64 4, ptr elementtype(i32) @subscripted, i64 %i, i64 4)
  %x = load i32, ptr %s
  %f = call ptr @llvm.zemyx.fakeload.p0(ptr @fake_loaded, metadata !0)
  %y = load i32, ptr %f
  %t = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8 0, i64 0, i64 4, ptr elementtype(i32) @subscript_stored, i64 %i, i64 4)
  store ptr %t, ptr %out
  %n = call ptr @llvm.zemyx.subscript.nonexact.p0.i64.i64.p0.i64.i64(i8 0, i64 0, i64 4, ptr elementtype(i32) @nonexact_stored, i64 %i, i64 4)
  store ptr %n, ptr %out
  %r = add i32 %x, %y
  ret i32 %r
}

declare ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8, i64, i64, ptr, i64, i64)
declare ptr @llvm.zemyx.subscript.nonexact.p0.i64.i64.p0.i64.i64(i8, i64, i64, ptr, i64, i64)
declare ptr @llvm.zemyx.fakeload.p0(ptr, metadata)

define i32 @second() {
  %t = load i32, ptr @two_functions
  ret i32 %t
}

define ptr @gives() {
  ret ptr @returned
}

; CHECK-LABEL: Non-Escape-Static-Vars_Begin
; CHECK-DAG:   kept<mem>
; CHECK-DAG:   to_strchr<mem>
; CHECK-DAG:   subscripted<mem>
; CHECK-DAG:   fake_loaded<mem>
; CHECK-NOT:   two_functions<mem>
; CHECK-NOT:   stored<mem>
; CHECK-NOT:   returned<mem>
; CHECK-NOT:   to_defined<mem>
; CHECK-NOT:   converted<mem>
; CHECK-NOT:   subscript_stored<mem>
; CHECK-NOT:   nonexact_stored<mem>
; CHECK:       Non-Escape-Static-Vars_End

; SET:      Non-Escape-Static-Vars_End
; SET-NEXT: {{^}}fake_loaded<mem>{{$}}
; SET-NEXT: {{^}}kept<mem>{{$}}
; SET-NEXT: {{^}}subscripted<mem>{{$}}
; SET-NEXT: {{^}}to_strchr<mem>{{$}}
; SET-NOT:  {{.}}

!0 = !{!"int", !1}
!1 = !{!"root"}
