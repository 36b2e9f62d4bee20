; The edge cases of constraint generation for globals, instructions and
; calls, one function each, checked in the order of the dump.
; RUN: zemyx-opt %s -disable-output -passes='require<anders-aa>' \
; RUN:   -print-anders-constraints 2>&1 | FileCheck %s
; A callback whose callee is variadic cannot be modelled: the call gets the
; unknown-call model and callback uses count as address-taking from then on.
; RUN: sed -e 's/;VARIADIC //' %s | zemyx-opt -disable-output \
; RUN:   -passes='require<anders-aa>' -print-anders-constraints 2>&1 \
; RUN:   | FileCheck %s --check-prefix=VARIADIC

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

%pair = type { ptr, i64 }

@h = internal global i32 0
@ig = internal global ptr @h
@eg = global ptr @h
@zs = internal global %pair zeroinitializer
@np = internal global ptr null

; CHECK-LABEL: Constraints Dump
; CHECK:      ig = &ig<mem> (Addressof)
; CHECK-NEXT: ig<mem> = h (Copy)
; CHECK-NEXT: eg = &eg<mem> (Addressof)
; CHECK-NEXT: eg<mem> = h (Copy)
; CHECK-NEXT: eg<mem> = <universal> (Copy)
; CHECK-NEXT: zs = &zs<mem> (Addressof)
; CHECK-NEXT: zs<mem> = <null> (Copy)
; CHECK-NEXT: np = &np<mem> (Addressof)
; CHECK-NOT:  np<mem> =
; malloc called through another function type: its address is taken.
; CHECK:      Function:malloc = &Function:malloc (Addressof)
; CHECK-NEXT: *Function:malloc = Function:malloc (Store)

declare ptr @malloc(i64)
declare ptr @realloc(ptr, i64)
declare ptr @memcpy(ptr, ptr, i64)
declare void @llvm.memcpy.p0.p0.i64(ptr, ptr, i64, i1)
declare i64 @strtol(ptr, ptr, i32)
declare void @free(ptr)
declare i32 @printf(ptr, ...)
declare void @unknown(ptr)

; Narrow constants write nothing; a non-constant or wide value may carry a
; pointer's bits and writes "anywhere".
define void @stores(ptr %p, i64 %w, i32 %n) {
  store i32 7, ptr %p
  store i64 %w, ptr %p
  store i32 %n, ptr %p
  ret void
}
; CHECK-NEXT: *stores:p = <universal> (Store)
; CHECK-NEXT: *stores:p = <universal> (Store)

define ptr @nullbase(i64 %i) {
  %q = getelementptr i8, ptr null, i64 %i
  ret ptr %q
}
; CHECK-NEXT: nullbase:q = <universal> (Copy)
; CHECK-NEXT: nullbase:retval = nullbase:q (Copy)

; A direct call of malloc has an object; through another function type the
; call is unknown.
define void @allocations() {
  %m = call ptr @malloc(i64 8)
  %c = call ptr @malloc(i32 8)
  ret void
}
; CHECK-NEXT: allocations:m = &allocations:m (Addressof)
; CHECK-NEXT: allocations:c = <universal> (Copy)

; realloc: a new object that holds what the old one held, and may be it.
define ptr @grow(ptr %old) {
  %new = call ptr @realloc(ptr %old, i64 16)
  ret ptr %new
}
; CHECK-NEXT: grow:new = &grow:new (Addressof)
; CHECK-NEXT: artificial{{.*}} = *grow:old (Load)
; CHECK-NEXT: *grow:new = artificial{{.*}} (Store)
; CHECK-NEXT: grow:new = grow:old (Copy)
; CHECK-NEXT: grow:retval = grow:new (Copy)

define void @copies(ptr %d, ptr %s) {
  %r = call ptr @memcpy(ptr %d, ptr %s, i64 8)
  call void @llvm.memcpy.p0.p0.i64(ptr %d, ptr %s, i64 8, i1 false)
  ret void
}
; CHECK-NEXT: *copies:d = [[T:artificial.*]] (Store)
; CHECK-NEXT: [[T]] = *copies:s (Load)
; CHECK-NEXT: copies:r = copies:d (Copy)
; CHECK-NEXT: *copies:d = [[U:artificial.*]] (Store)
; CHECK-NEXT: [[U]] = *copies:s (Load)

define i64 @parse(ptr %str, ptr %end) {
  %v = call i64 @strtol(ptr %str, ptr %end, i32 10)
  call void @free(ptr %str)
  %n = call i32 (ptr, ...) @printf(ptr %str, ptr %end)
  ret i64 %v
}
; CHECK-NEXT: *parse:end = parse:str (Store)

define internal void @variadic(ptr %fixed, ...) {
  ret void
}
define void @callsvariadic(ptr %a, ptr %b, ptr %c) {
  call void (ptr, ...) @variadic(ptr %a, ptr %a, ptr %b, ptr %c)
  ret void
}
; CHECK-NEXT: variadic:fixed = callsvariadic:a (Copy)
; CHECK-NEXT: variadic:vararg = callsvariadic:a (Copy)
; CHECK-NEXT: variadic:vararg = callsvariadic:b (Copy)
; CHECK-NEXT: variadic:vararg = callsvariadic:c (Copy)

; A definition that may be replaced is not read: the call is unknown.
define weak ptr @weak(ptr %x) {
  ret ptr %x
}
define void @callsweak(ptr %y) {
  %r = call ptr @weak(ptr %y)
  ret void
}
; CHECK-NEXT: weak:retval = weak:x (Copy)
; CHECK-NEXT: callsweak:r = <universal> (Copy)
; CHECK-NEXT: *callsweak:y = <universal> (Store)

; The callback receives the broker's second actual; its only other use is
; the broker's call, so it is not address-taken.
declare !callback !0 void @broker(ptr, ptr)
declare !callback !0 void @broker2(ptr, ptr)
define internal void @callback(ptr %x) {
  ret void
}
define internal void @vcallback(ptr %x, ...) {
  ret void
}
define void @brokers(ptr %p) {
  call void @broker(ptr @callback, ptr %p)
;VARIADIC  call void @broker2(ptr @vcallback, ptr %p)
  ret void
}
; CHECK-NEXT: Function:callback = &Function:callback (Addressof)
; CHECK-NEXT: *Function:callback = Function:callback (Store)
; CHECK-NEXT: callback:x = brokers:p (Copy)
; VARIADIC-LABEL: Constraints Dump
; VARIADIC:      callback:x = brokers:p (Copy)
; VARIADIC:      *brokers:p = <universal> (Store)
; VARIADIC:      callback:x = <universal> (Copy)
; VARIADIC-LABEL: Final Constraints Dump

; A function whose address is stored is its own memory, holding its address.
@slot = internal global ptr null
define internal void @target() {
  ret void
}
define void @storesaddress() {
  store ptr @target, ptr @slot
  ret void
}
; CHECK-NEXT: Function:target = &Function:target (Addressof)
; CHECK-NEXT: *Function:target = Function:target (Store)
; CHECK-NEXT: *slot = Function:target (Store)
; CHECK-NOT:  callback:x = <universal> (Copy)
; CHECK-LABEL: Final Constraints Dump

!0 = !{!1}
!1 = !{i64 0, i64 1, i1 false}
