; A tree recursion of one integer argument gets a cache of eight entries on
; the stack of every top-level call, cleared there, and a copy of its body
; that looks each argument up first and records each result it returns.
; The function keeps its name, type, attributes and linkage.
; RUN: zemyx-opt -S -passes=recursive-function-memoize %s | FileCheck %s
; RUN: zemyx-opt -S -passes=recursive-function-memoize \
; RUN:   -enable-recursive-function-memoization=false %s | FileCheck %s --check-prefix=OFF
; RUN: zemyx-opt -S -passes=recursive-function-memoize -function-memoization-cache-size=16 %s \
; RUN:   | FileCheck %s --check-prefix=SIXTEEN
; RUN: not zemyx-opt -S -passes=recursive-function-memoize -function-memoization-cache-size=0 %s \
; RUN:   2>&1 | FileCheck %s --check-prefix=BAD
; RUN: not zemyx-opt -S -passes=recursive-function-memoize -function-memoization-cache-size=65536 \
; RUN:   %s 2>&1 | FileCheck %s --check-prefix=BAD

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

; CHECK: %struct.cache = type { i32, i32, i1 }
; CHECK: %struct.cache.0 = type { i64, i64, i1 }
; CHECK: %struct.cache.1 = type { i8, i16, i1 }

; CHECK-LABEL: define internal i32 @fib(i32 %n) #0 {
; CHECK-NEXT: entry:
; CHECK-NEXT: [[CACHE:%[0-9]+]] = alloca %struct.cache, i32 8, align 8
; CHECK-NEXT: call void @fib.cache_init(ptr [[CACHE]])
; CHECK-NEXT: %res = call i32 @fib.cached(i32 %n, ptr [[CACHE]])
; CHECK-NEXT: ret i32 %res
; CHECK-NEXT: }
; OFF-NOT: cache
; SIXTEEN: alloca %struct.cache, i32 16
; SIXTEEN: urem i32 %key.32, 16
; BAD: function-memoization-cache-size option: '{{0|65536}}' is not a cache size from 1 to 65535
define internal i32 @fib(i32 %n) #0 !dbg.unused !0 {
entry:
  %c = icmp slt i32 %n, 2
  br i1 %c, label %base, label %rec
base:
  ret i32 %n
rec:
  %a = sub i32 %n, 1
  %fa = call i32 @fib(i32 %a)
  %b = sub i32 %n, 2
  %fb = call i32 @fib(i32 %b)
  %s = add i32 %fa, %fb
  ret i32 %s
}

; Wide keys index with their low 32 bits.
; CHECK-LABEL: define i64 @trib(i64 %n)
; CHECK: alloca %struct.cache.0, i32 8
define i64 @trib(i64 %n) {
entry:
  %c = icmp ult i64 %n, 3
  br i1 %c, label %base, label %rec
base:
  %small = icmp eq i64 %n, 2
  %one = zext i1 %small to i64
  ret i64 %one
rec:
  %a = sub i64 %n, 1
  %ta = call i64 @trib(i64 %a)
  %b = sub i64 %n, 2
  %tb = call i64 @trib(i64 %b)
  %d = sub i64 %n, 3
  %td = call i64 @trib(i64 %d)
  %s1 = add i64 %ta, %tb
  %s = add i64 %s1, %td
  ret i64 %s
}

; Narrow keys are zero-extended: an i8 -1 is slot 255 mod the size.
; CHECK-LABEL: define i16 @narrow(i8 %k)
define i16 @narrow(i8 %k) {
  %z = icmp eq i8 %k, 0
  br i1 %z, label %done, label %more
done:
  ret i16 1
more:
  %h = lshr i8 %k, 1
  %x = call i16 @narrow(i8 %h)
  %y = call i16 @narrow(i8 %h)
  %s = add i16 %x, %y
  ret i16 %s
}

; Not memoised: linear recursion, another call, an intrinsic, memory, an
; invoked self-call, two arguments.
define i32 @linear(i32 %n) {
  %c = icmp eq i32 %n, 0
  br i1 %c, label %done, label %more
done:
  ret i32 0
more:
  %m = sub i32 %n, 1
  %r = call i32 @linear(i32 %m)
  %s = add i32 %r, 1
  ret i32 %s
}

declare i32 @g(i32)

define i32 @other(i32 %n) {
  %a = call i32 @other(i32 %n)
  %b = call i32 @other(i32 %a)
  %c = call i32 @g(i32 %b)
  ret i32 %c
}

define i32 @intrinsic(i32 %n) {
  %a = call i32 @intrinsic(i32 %n)
  %b = call i32 @intrinsic(i32 %a)
  %c = call i32 @llvm.smax.i32(i32 %b, i32 0)
  ret i32 %c
}

@g.var = global i32 0

define i32 @memory(i32 %n) {
  %a = call i32 @memory(i32 %n)
  %b = call i32 @memory(i32 %a)
  %v = load i32, ptr @g.var
  %s = add i32 %b, %v
  ret i32 %s
}

define i32 @invoked(i32 %n) personality ptr null {
entry:
  %a = call i32 @invoked(i32 %n)
  %b = invoke i32 @invoked(i32 %a) to label %ok unwind label %bad
ok:
  ret i32 %b
bad:
  %lp = landingpad { ptr, i32 } cleanup
  ret i32 0
}

define i32 @twoargs(i32 %n, i32 %m) {
  %a = call i32 @twoargs(i32 %n, i32 %m)
  %b = call i32 @twoargs(i32 %a, i32 %m)
  ret i32 %b
}

; The helpers, in the order they are made, private, at the module's end.
; CHECK-LABEL: define private i32 @fib.get_cache_id(i32 %key) {
; CHECK-NEXT: entry:
; CHECK-NEXT: %idx = urem i32 %key, 8
; CHECK-NEXT: ret i32 %idx
; CHECK-LABEL: define private ptr @fib.get_cache_entry_ptr(i32 %key, ptr %cache) {
; CHECK-NEXT: entry:
; CHECK-NEXT: %idx = call i32 @fib.get_cache_id(i32 %key)
; CHECK-NEXT: %idx.64 = zext i32 %idx to i64
; CHECK-NEXT: %cache.entry = getelementptr %struct.cache, ptr %cache, i64 %idx.64
; CHECK-NEXT: ret ptr %cache.entry
; CHECK-LABEL: define private void @fib.cache_update(i32 %key, i32 %value, ptr %cache) {
; CHECK: store i32 %key, ptr %key.ptr, align 4
; CHECK: store i32 %value, ptr %value.ptr, align 4
; CHECK: store i1 true, ptr %engaged.ptr, align 1
; CHECK-LABEL: define private void @fib.cache_init(ptr %cache) {
; CHECK: loop.cond:
; CHECK-NEXT: %loop.i = phi i64 [ 0, %entry ], [ %loop.i.next, %loop.body ]
; CHECK-NEXT: %cmp = icmp ult i64 %loop.i, 8
; CHECK: loop.body:
; CHECK-NEXT: %engaged.ptr = getelementptr %struct.cache, ptr %cache, i64 %loop.i, i32 2
; CHECK-NEXT: store i1 false, ptr %engaged.ptr, align 1
; A stored key that differs from the argument computes again.
; CHECK-LABEL: define private i32 @fib.cached(i32 %n, ptr %cache) #0
; CHECK: br i1 %is.engaged, label %check.2, label %calc.val
; CHECK: check.2:
; CHECK: %cache.entry.found = icmp eq i32 %key.val, %n
; CHECK-NEXT: br i1 %cache.entry.found, label %get.cache.val, label %calc.val
; CHECK: get.cache.val:
; CHECK: ret i32 %cached.val
; CHECK: calc.val:
; CHECK-NEXT: br label %entry.fib
; CHECK: entry.fib:
; CHECK: call void @fib.cache_update(i32 %n, i32 %n, ptr %cache)
; CHECK-NEXT: ret i32 %n
; CHECK: %fa.cached = call i32 @fib.cached(i32 %a, ptr %cache)
; CHECK: %fb.cached = call i32 @fib.cached(i32 %b, ptr %cache)
; CHECK: call void @fib.cache_update(i32 %n, i32 %s, ptr %cache)
; CHECK-NEXT: ret i32 %s

; CHECK-LABEL: define private i32 @trib.get_cache_id(i64 %key) {
; CHECK-NEXT: entry:
; CHECK-NEXT: %key.32 = trunc i64 %key to i32
; CHECK-LABEL: define private i32 @narrow.get_cache_id(i8 %key) {
; CHECK-NEXT: entry:
; CHECK-NEXT: %key.32 = zext i8 %key to i32
; CHECK-NOT: define {{.*}}@linear.cached
; CHECK-NOT: define {{.*}}@other.cached
; CHECK-NOT: define {{.*}}@intrinsic.cached
; CHECK-NOT: define {{.*}}@memory.cached
; CHECK-NOT: define {{.*}}@invoked.cached
; CHECK-NOT: define {{.*}}@twoargs.cached

declare i32 @llvm.smax.i32(i32, i32)

; CHECK: attributes #0 = { nounwind "target-cpu"="x86-64" }
attributes #0 = { nounwind "target-cpu"="x86-64" }

!0 = !{}
