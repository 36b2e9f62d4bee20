; Pointer arguments of internal functions become noalias when every call
; passes distinct local memory not captured before the call.
; RUN: zemyx-opt -S -passes=arg-noalias-prop %s | FileCheck %s

target triple = "x86_64-unknown-linux-gnu"

@g = global [4 x i32] zeroinitializer

; CHECK: define internal void @two_arrays(ptr noalias %a, ptr noalias %b)
define internal void @two_arrays(ptr %a, ptr %b) {
  store i32 1, ptr %a
  store i32 2, ptr %b
  ret void
}

; External linkage, or no uses: nothing.
; CHECK: define void @external(ptr %a)
define void @external(ptr %a) {
  store i32 1, ptr %a
  ret void
}
; CHECK: define internal void @unused(ptr %a)
define internal void @unused(ptr %a) {
  store i32 1, ptr %a
  ret void
}

; A global, a loaded pointer, a plain argument: nothing for that candidate;
; the other candidate of the call still gets it. (Each call passes memory
; no earlier call saw: passing a pointer to a call captures it.)
; CHECK: define internal void @global_arg(ptr %a, ptr noalias %b)
define internal void @global_arg(ptr %a, ptr %b) {
  store i32 1, ptr %a
  store i32 2, ptr %b
  ret void
}
; CHECK: define internal void @loaded_arg(ptr %a)
define internal void @loaded_arg(ptr %a) {
  store i32 1, ptr %a
  ret void
}
; CHECK: define internal void @plain_arg(ptr %a)
define internal void @plain_arg(ptr %a) {
  store i32 1, ptr %a
  ret void
}

; The same array twice: neither.
; CHECK: define internal void @same_twice(ptr %a, ptr %b)
define internal void @same_twice(ptr %a, ptr %b) {
  store i32 1, ptr %a
  store i32 2, ptr %b
  ret void
}

; Escaped before the call: no; escaped only after it: yes.
; CHECK: define internal void @escaped_before(ptr %a)
define internal void @escaped_before(ptr %a) {
  store i32 1, ptr %a
  ret void
}
; CHECK: define internal void @escaped_after(ptr noalias %a)
define internal void @escaped_after(ptr %a) {
  store i32 1, ptr %a
  ret void
}

; Its address used as data: no call site, nothing.
; CHECK: define internal void @address_taken(ptr %a)
define internal void @address_taken(ptr %a) {
  store i32 1, ptr %a
  ret void
}

; Called through invoke: an ordinary call site.
; CHECK: define internal void @invoked(ptr noalias %a)
define internal void @invoked(ptr %a) {
  store i32 1, ptr %a
  ret void
}

declare void @sink(ptr)
declare i32 @personality(...)

define void @caller(ptr %p, ptr %slot, ptr %fnslot) personality ptr @personality {
  %x = alloca [4 x i32]
  %y = alloca [4 x i32]
  %z = alloca [4 x i32]
  %e = alloca [4 x i32]
  %l = alloca [4 x i32]
  %w = alloca [4 x i32]
  %v = alloca [4 x i32]
  call void @two_arrays(ptr %x, ptr %y)
  call void @global_arg(ptr @g, ptr %w)
  %loaded = load ptr, ptr %slot
  call void @loaded_arg(ptr %loaded)
  call void @plain_arg(ptr %p)
  call void @same_twice(ptr %z, ptr %z)
  call void @sink(ptr %e)
  call void @escaped_before(ptr %e)
  call void @escaped_after(ptr %l)
  call void @sink(ptr %l)
  store ptr @address_taken, ptr %fnslot
  invoke void @invoked(ptr %v) to label %done unwind label %lpad
done:
  ret void
lpad:
  %lp = landingpad { ptr, i32 } cleanup
  ret void
}

; The same array twice in disguise: through a variadic operand, a select that
; may pick it, a cast to another address space, an offset into it, or the
; value a callee returned it as. Never noalias; distinct arrays through the
; variadic operands still are.
; CHECK: define internal void @variadic(ptr %a, ...)
define internal void @variadic(ptr %a, ...) {
  store i32 1, ptr %a
  ret void
}
; CHECK: define internal void @variadic_vector(ptr %a, ...)
define internal void @variadic_vector(ptr %a, ...) {
  store i32 1, ptr %a
  ret void
}
; CHECK: define internal void @variadic_distinct(ptr noalias %a, ...)
define internal void @variadic_distinct(ptr %a, ...) {
  store i32 1, ptr %a
  ret void
}
; CHECK: define internal void @maybe_same(ptr %a, ptr %b)
define internal void @maybe_same(ptr %a, ptr %b) {
  store i32 1, ptr %a
  store i32 2, ptr %b
  ret void
}
; CHECK: define internal void @other_space(ptr %a, ptr addrspace(4) %b)
define internal void @other_space(ptr %a, ptr addrspace(4) %b) {
  store i32 1, ptr %a
  store i32 2, ptr addrspace(4) %b
  ret void
}
; CHECK: define internal void @offset_into(ptr %a, ptr %b)
define internal void @offset_into(ptr %a, ptr %b) {
  store i32 1, ptr %a
  store i32 2, ptr %b
  ret void
}
; CHECK: define internal ptr @identity(ptr noalias %a)
define internal ptr @identity(ptr %a) {
  ret ptr %a
}
; CHECK: define internal void @returned_twice(ptr %a, ptr %b)
define internal void @returned_twice(ptr %a, ptr %b) {
  store i32 1, ptr %a
  store i32 2, ptr %b
  ret void
}

define void @disguised(i1 %c) {
  %va = alloca [4 x i32]
  %vv = alloca [4 x i32]
  %vd = alloca [4 x i32]
  %vd2 = alloca [4 x i32]
  %m = alloca [4 x i32]
  %n = alloca [4 x i32]
  %s = alloca [4 x i32]
  %o = alloca [4 x i32]
  %r = alloca [4 x i32]
  call void (ptr, ...) @variadic(ptr %va, i32 0, ptr %va)
  %lanes = getelementptr i8, ptr %vv, <2 x i64> <i64 0, i64 4>
  call void (ptr, ...) @variadic_vector(ptr %vv, <2 x ptr> %lanes)
  call void (ptr, ...) @variadic_distinct(ptr %vd, ptr %vd2)
  %pick = select i1 %c, ptr %m, ptr %n
  call void @maybe_same(ptr %m, ptr %pick)
  %cast = addrspacecast ptr %s to ptr addrspace(4)
  call void @other_space(ptr %s, ptr addrspace(4) %cast)
  %in = getelementptr i8, ptr %o, i64 8
  call void @offset_into(ptr %o, ptr %in)
  %back = call ptr @identity(ptr %r)
  call void @returned_twice(ptr %r, ptr %back)
  ret void
}
