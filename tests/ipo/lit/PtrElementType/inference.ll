; The element type inferred for each pointer: from loads and stores, from
; structure GEPs (the field at offset zero wins), through callees and out to
; the callers of an argument, and none where the evidence disagrees.
; RUN: zemyx-opt %s -disable-output -passes='print<zemyx-ptr-element-type>' 2>&1 \
; RUN:   | FileCheck %s

target triple = "x86_64-unknown-linux-gnu"

%pair = type { i32, double }

; CHECK-LABEL: Pointer element types of uses:
; CHECK-NEXT:    %ls: i32
; CHECK-NEXT:    %gep: i32
; CHECK-NEXT:    %mixed: none
; CHECK-NEXT:    %self: none
; CHECK-NEXT:    %f: none
; CHECK-NEXT:    %a: [4 x float]
define void @uses(ptr %ls, ptr %gep, ptr %mixed, ptr %self) {
  %v = load i32, ptr %ls
  store i32 %v, ptr %ls
  %f = getelementptr %pair, ptr %gep, i64 0, i32 1
  %w = load i32, ptr %gep
  %x = load i32, ptr %mixed
  %y = load double, ptr %mixed
  store ptr %self, ptr %self
  %a = alloca [4 x float]
  ret void
}

; A formal argument without telling uses takes its actual arguments' type.
; CHECK-LABEL: Pointer element types of agreed:
; CHECK-NEXT:    %p: i64
define internal void @agreed(ptr %p) {
  ret void
}
; CHECK-LABEL: Pointer element types of disputed:
; CHECK-NEXT:    %p: none
define internal void @disputed(ptr %p) {
  ret void
}
; Passing a pointer to the disputed callee is a use that tells the other
; caller's type, so both actual arguments conflict too.
; CHECK-LABEL: Pointer element types of callers:
; CHECK-NEXT:    %i: i64
; CHECK-NEXT:    %j: none
; CHECK-NEXT:    %d: none
define void @callers(ptr %i, ptr %j, ptr %d) {
  %vi = load i64, ptr %i
  %vj = load i64, ptr %j
  %vd = load double, ptr %d
  call void @agreed(ptr %i)
  call void @agreed(ptr %i)
  call void @disputed(ptr %j)
  call void @disputed(ptr %d)
  ret void
}

; Through a callee that loads i64; not with NoCallees (unit tests).
; CHECK-LABEL: Pointer element types of loads64:
; CHECK-NEXT:    %q: i64
define internal void @loads64(ptr %q) {
  %v = load i64, ptr %q
  ret void
}
; CHECK-LABEL: Pointer element types of passes:
; CHECK-NEXT:    %p: i64
define void @passes(ptr %p) {
  call void @loads64(ptr %p)
  ret void
}

; Mutual recursion passing the pointer back and forth terminates.
; CHECK-LABEL: Pointer element types of ping:
; CHECK-NEXT:    %p: i16
define internal void @ping(ptr %p, i32 %n) {
  call void @pong(ptr %p, i32 %n)
  ret void
}
; CHECK-LABEL: Pointer element types of pong:
; CHECK-NEXT:    %p: i16
define internal void @pong(ptr %p, i32 %n) {
  call void @ping(ptr %p, i32 %n)
  %v = load i16, ptr %p
  ret void
}

; A subscript's base tells its element type.
; CHECK-LABEL: Pointer element types of subscripts:
; CHECK-NEXT:    %base: float
; CHECK-NEXT:    %e: float
declare ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64(i8, i64, i64, ptr, i64)
define void @subscripts(ptr %base) {
  %e = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64(i8 0, i64 0, i64 4, ptr elementtype(float) %base, i64 1)
  ret void
}
