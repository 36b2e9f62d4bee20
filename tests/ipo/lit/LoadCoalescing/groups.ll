; Consecutive vector loads of one block become one wide load and a shuffle
; per load, with the target's costs: two <4 x float> at p and p+16 fill a
; 256-bit register (x86-64-v3) and four fill a 512-bit one (x86-64-v4).
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes=load-coalescing %s | FileCheck %s --check-prefixes=CHECK,V3
; RUN: zemyx-opt -S -mcpu=x86-64-v4 -passes=load-coalescing \
; RUN:   -load-coalescing-max-vec-size=512 %s | FileCheck %s --check-prefixes=CHECK,V4

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

; CHECK-LABEL: define <4 x float> @pair(
; CHECK: %CoalescedLoad = load <8 x float>, ptr %p, align 16
; CHECK-NEXT: %LoadCoalescingShuffle_ = shufflevector <8 x float> %CoalescedLoad, <8 x float> undef, <4 x i32> <i32 0, i32 1, i32 2, i32 3>
; CHECK-NEXT: %LoadCoalescingShuffle_1 = shufflevector <8 x float> %CoalescedLoad, <8 x float> undef, <4 x i32> <i32 4, i32 5, i32 6, i32 7>
; CHECK-NEXT: fadd <4 x float> %LoadCoalescingShuffle_, %LoadCoalescingShuffle_1
define <4 x float> @pair(ptr %p) {
  %q = getelementptr inbounds i8, ptr %p, i64 16
  %a = load <4 x float>, ptr %p, align 16
  %b = load <4 x float>, ptr %q, align 16
  %s = fadd <4 x float> %a, %b
  ret <4 x float> %s
}

; Four in a row: two groups of two at 256 bits, one group of four at 512.
; The loads come in reverse order; the group follows the addresses.
; CHECK-LABEL: define <4 x float> @four(
; V3-COUNT-2: load <8 x float>
; V3-NOT: load
; V4: load <16 x float>, ptr %p
; V4-NOT: load
; CHECK: ret
define <4 x float> @four(ptr %p) {
  %p1 = getelementptr inbounds i8, ptr %p, i64 16
  %p2 = getelementptr inbounds i8, ptr %p, i64 32
  %p3 = getelementptr inbounds i8, ptr %p, i64 48
  %d = load <4 x float>, ptr %p3, align 16
  %c = load <4 x float>, ptr %p2, align 16
  %b = load <4 x float>, ptr %p1, align 16
  %a = load <4 x float>, ptr %p, align 16
  %s1 = fadd <4 x float> %a, %b
  %s2 = fadd <4 x float> %c, %d
  %s = fadd <4 x float> %s1, %s2
  ret <4 x float> %s
}

; Consecutive, but <2 x i64> after <4 x i32>: different element types.
; CHECK-LABEL: define void @element_types(
; CHECK-NEXT: getelementptr
; CHECK-NEXT: load <4 x i32>, ptr %p
; CHECK-NEXT: load <2 x i64>, ptr %q
define void @element_types(ptr %p, ptr %out) {
  %q = getelementptr inbounds i8, ptr %p, i64 16
  %a = load <4 x i32>, ptr %p, align 16
  %b = load <2 x i64>, ptr %q, align 16
  store <4 x i32> %a, ptr %out
  store <2 x i64> %b, ptr %out
  ret void
}

; A store the second load may read from, between the two: the second load
; cannot move above it, so nothing changes. A store to memory that cannot
; alias does not stop the group.
; CHECK-LABEL: define <4 x float> @aliasing_store(
; CHECK: load <4 x float>, ptr %p
; CHECK-NEXT: store <4 x float> %v, ptr %r
; CHECK-NEXT: load <4 x float>, ptr %q
; CHECK-LABEL: define <4 x float> @unrelated_store(
; CHECK: %CoalescedLoad = load <8 x float>
define <4 x float> @aliasing_store(ptr %p, ptr %r, <4 x float> %v) {
  %q = getelementptr inbounds i8, ptr %p, i64 16
  %a = load <4 x float>, ptr %p, align 16
  store <4 x float> %v, ptr %r, align 16
  %b = load <4 x float>, ptr %q, align 16
  %s = fadd <4 x float> %a, %b
  ret <4 x float> %s
}
define <4 x float> @unrelated_store(ptr noalias %p, ptr noalias %r, <4 x float> %v) {
  %q = getelementptr inbounds i8, ptr %p, i64 16
  %a = load <4 x float>, ptr %p, align 16
  store <4 x float> %v, ptr %r, align 16
  %b = load <4 x float>, ptr %q, align 16
  %s = fadd <4 x float> %a, %b
  ret <4 x float> %s
}

; A call that may not return between the loads: the second load would run
; on a path the program may never take, so it stays below the call and the
; group forms there, the first load moving down.
; CHECK-LABEL: define <4 x float> @may_not_return(
; CHECK: call void @maybe_exit()
; CHECK-NEXT: %CoalescedLoad = load <8 x float>, ptr %p
declare void @maybe_exit() memory(none) nounwind
define <4 x float> @may_not_return(ptr %p) {
  %q = getelementptr inbounds i8, ptr %p, i64 16
  %a = load <4 x float>, ptr %p, align 16
  call void @maybe_exit()
  %b = load <4 x float>, ptr %q, align 16
  %s = fadd <4 x float> %a, %b
  ret <4 x float> %s
}

; Volatile and atomic loads never join a group.
; CHECK-LABEL: define <4 x float> @volatile(
; CHECK-NOT: CoalescedLoad
; CHECK: ret
define <4 x float> @volatile(ptr %p) {
  %q = getelementptr inbounds i8, ptr %p, i64 16
  %a = load volatile <4 x float>, ptr %p, align 16
  %b = load <4 x float>, ptr %q, align 16
  %s = fadd <4 x float> %a, %b
  ret <4 x float> %s
}
; CHECK-LABEL: define i64 @atomic(
; CHECK-NOT: CoalescedLoad
; CHECK: ret
define i64 @atomic(ptr %p) {
  %q = getelementptr inbounds i8, ptr %p, i64 8
  %a = load atomic i64, ptr %p monotonic, align 8
  %b = load i64, ptr %q, align 8
  %s = add i64 %a, %b
  ret i64 %s
}

; The instructions between the loads are reordered so that the loads meet;
; the users of the first load stay valid.
; CHECK-LABEL: define <4 x float> @reordered(
; CHECK: %CoalescedLoad = load <8 x float>, ptr %p
; CHECK: fmul <4 x float> %LoadCoalescingShuffle_
define <4 x float> @reordered(ptr %p, ptr noalias %out) {
  %a = load <4 x float>, ptr %p, align 16
  %m = fmul <4 x float> %a, %a
  store <4 x float> %m, ptr %out, align 16
  %q = getelementptr inbounds i8, ptr %p, i64 16
  %b = load <4 x float>, ptr %q, align 16
  %s = fadd <4 x float> %m, %b
  ret <4 x float> %s
}

; Two loads of one address share a bucket at equal offsets: the run starts
; again at the second, which groups with the next address.
; CHECK-LABEL: define <4 x float> @same_address(
; CHECK: load <4 x float>, ptr %p
; CHECK: %CoalescedLoad = load <8 x float>, ptr %p
; CHECK-NOT: load
; CHECK: ret
define <4 x float> @same_address(ptr %p) {
  %q = getelementptr inbounds i8, ptr %p, i64 16
  %a = load <4 x float>, ptr %p, align 16
  %a2 = load <4 x float>, ptr %p, align 16
  %b = load <4 x float>, ptr %q, align 16
  %s = fadd <4 x float> %a, %b
  %t = fadd <4 x float> %s, %a2
  ret <4 x float> %t
}

; A distance known only at run time opens a bucket of its own.
; CHECK-LABEL: define <4 x float> @run_time_distance(
; CHECK-NOT: CoalescedLoad
; CHECK: ret
define <4 x float> @run_time_distance(ptr %p, i64 %n) {
  %q = getelementptr inbounds i8, ptr %p, i64 %n
  %a = load <4 x float>, ptr %p, align 16
  %b = load <4 x float>, ptr %q, align 16
  %s = fadd <4 x float> %a, %b
  ret <4 x float> %s
}
