; A recursion that touches no memory may say so; its memoising copy reads and
; writes the cache it is passed, so it must not keep that claim, or the
; optimiser drops the cache's initialisation and the result is read from
; uninitialised slots. Memoised and optimised, fib(25) is what the plain
; function computes (the program exits with 0 when it is 75025).
; RUN: zemyx-opt -S -passes=recursive-function-memoize %s | FileCheck %s
; RUN: lli %s
; RUN: zemyx-opt -passes='recursive-function-memoize,default<O2>' %s -o %t.bc
; RUN: lli %t.bc
; RUN: zemyx-opt -S -passes='recursive-function-memoize,default<O2>' %s | FileCheck %s --check-prefix=O2

target triple = "x86_64-unknown-linux-gnu"

; CHECK: define i32 @fib(i32 %n) #[[F:[0-9]+]] {
define i32 @fib(i32 %n) #0 {
entry:
  %c = icmp slt i32 %n, 2
  br i1 %c, label %base, label %rec
base:
  ret i32 %n
rec:
  %a = sub i32 %n, 1
  %x = call i32 @fib(i32 %a)
  %b = sub i32 %n, 2
  %y = call i32 @fib(i32 %b)
  %s = add i32 %x, %y
  ret i32 %s
}

; The slots are cleared before the first look-up.
; O2-LABEL: define {{.*}}i32 @main()
; O2: store i1 false
; O2: call {{.*}}i32 @fib.cached(
define i32 @main() {
  %r = call i32 @fib(i32 25)
  %wrong = icmp ne i32 %r, 75025
  %m = zext i1 %wrong to i32
  ret i32 %m
}

; CHECK: define private i32 @fib.cached(i32 %n, ptr %cache) #[[C:[0-9]+]] {
; CHECK-DAG: attributes #[[F]] = { nounwind memory(none) }
; CHECK-DAG: attributes #[[C]] = { nounwind }
attributes #0 = { nounwind memory(none) }
