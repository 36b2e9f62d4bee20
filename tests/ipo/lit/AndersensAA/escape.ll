; The static variables that do not escape, after the use walks and the
; propagation: used in one function only, not handed to code the analysis
; does not see, not returned; a call of a library function that keeps its
; arguments local leaves them non-escaping, a call of a defined function
; does not.
; RUN: zemyx-opt %s -disable-output -passes='require<anders-aa>' \
; RUN:   -print-non-escape-candidates 2>&1 | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

@kept = internal global i32 0
@two_functions = internal global i32 0
@stored = internal global i32 0
@returned = internal global i32 0
@to_strchr = internal global [8 x i8] zeroinitializer
@to_defined = internal global [8 x i8] zeroinitializer
@converted = internal global i32 0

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
; CHECK-NOT:   two_functions<mem>
; CHECK-NOT:   stored<mem>
; CHECK-NOT:   returned<mem>
; CHECK-NOT:   to_defined<mem>
; CHECK-NOT:   converted<mem>
; CHECK:       Non-Escape-Static-Vars_End
