; A variadic function whose one block formats its fixed parameter with the
; address of a local va_list, started before and ended after the vsprintf
; call, is a vsprintf wrapper: calls of it get no constraints. With two
; va_start calls it is an ordinary variadic function whose extra actuals
; flow into its vararg node.
; RUN: zemyx-opt %s -disable-output -passes='require<anders-aa>' \
; RUN:   -print-anders-constraints 2>&1 | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

%struct.va_list = type { i32, i32, ptr, ptr }

@buf = internal global [64 x i8] zeroinitializer

declare i32 @vsprintf(ptr, ptr, ptr)
declare void @llvm.va_start.p0(ptr)
declare void @llvm.va_end.p0(ptr)

define i32 @wrapper(ptr %fmt, ...) {
  %ap = alloca [1 x %struct.va_list]
  %list = getelementptr inbounds [1 x %struct.va_list], ptr %ap, i64 0, i64 0
  call void @llvm.va_start.p0(ptr %ap)
  %r = call i32 @vsprintf(ptr @buf, ptr %fmt, ptr %list)
  call void @llvm.va_end.p0(ptr %ap)
  ret i32 %r
}

define i32 @twostarts(ptr %fmt, ...) {
  %ap = alloca [1 x %struct.va_list]
  %list = getelementptr inbounds [1 x %struct.va_list], ptr %ap, i64 0, i64 0
  call void @llvm.va_start.p0(ptr %ap)
  call void @llvm.va_start.p0(ptr %ap)
  %r = call i32 @vsprintf(ptr @buf, ptr %fmt, ptr %list)
  call void @llvm.va_end.p0(ptr %ap)
  ret i32 %r
}

define void @k(ptr %s, ptr %x) {
  %a = call i32 (ptr, ...) @wrapper(ptr %s, ptr %x)
  %b = call i32 (ptr, ...) @twostarts(ptr %s, ptr %x)
  ret void
}

; CHECK-LABEL: Constraints Dump
; CHECK-NOT:   wrapper:fmt = k:s (Copy)
; CHECK-NOT:   wrapper:vararg = k:x (Copy)
; CHECK:       twostarts:fmt = k:s (Copy)
; CHECK-NEXT:  twostarts:vararg = k:x (Copy)
; CHECK-LABEL: Final Constraints Dump
