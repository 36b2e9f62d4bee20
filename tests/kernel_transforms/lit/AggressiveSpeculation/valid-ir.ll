; Every two-way branch is a candidate with
; "unprofitable-aggressive-speculation"; whatever the pass does, the result
; verifies (zemyx-opt checks) and compiles: single-entry PHIs in hoisted
; blocks, PHIs of a loop, a call-branch and calls with differing call-site
; attributes.
;
; RUN: zemyx-opt -S -passes='aggressive-speculation<sanitize>' -unprofitable-aggressive-speculation %s -o %t.ll
; RUN: FileCheck %s < %t.ll
; RUN: llc-22 -o /dev/null %t.ll

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux-gnu"

; CHECK-LABEL: define i32 @single_entry_phi(
; CHECK-NOT: phi i32 [ %a, %entry ]
; CHECK: %b = add i32 %a, 1
; CHECK-NOT: br i1
define i32 @single_entry_phi(i1 %c, i32 %a) {
entry:
  br i1 %c, label %then, label %join
then:
  %p = phi i32 [ %a, %entry ]
  %b = add i32 %p, 1
  br label %join
join:
  %r = phi i32 [ %b, %then ], [ %a, %entry ]
  ret i32 %r
}

; The loop's own branch is a candidate too; its PHIs stay well formed.
; CHECK-LABEL: define i32 @loop_phis(
; CHECK: loop:
; CHECK: phi i32
define i32 @loop_phis(i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %latch ]
  %s = phi i32 [ 0, %entry ], [ %s.next, %latch ]
  %odd = trunc i32 %i to i1
  br i1 %odd, label %add, label %latch
add:
  %t = add i32 %s, %i
  br label %latch
latch:
  %s.next = phi i32 [ %t, %add ], [ %s, %loop ]
  %i.next = add i32 %i, 1
  %more = icmp slt i32 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  ret i32 %s.next
}

; The call-branch ends its block: it is never hoisted.
; CHECK-LABEL: define i32 @call_branch(
; CHECK: callbr void asm
define i32 @call_branch(i1 %c, i32 %a) {
entry:
  br i1 %c, label %then, label %join
then:
  %b = mul i32 %a, 3
  callbr void asm "", "!i"() to label %join [label %join]
join:
  %r = phi i32 [ %b, %then ], [ %b, %then ], [ %a, %entry ]
  ret i32 %r
}

declare i32 @h(ptr, i32)

; Merged calls keep only the call-site attributes both had.
; CHECK-LABEL: define i32 @attributes_intersect(
; CHECK: %x.hoist = select i1 %c, i32 %x, i32 %y
; CHECK-NEXT: call i32 @h(ptr nonnull %p, i32 %x.hoist)
define i32 @attributes_intersect(i1 %c, ptr %p, i32 %x, i32 %y) {
entry:
  br i1 %c, label %t, label %f
t:
  %a = call i32 @h(ptr nonnull %p, i32 noundef %x)
  br label %join
f:
  %b = call i32 @h(ptr nonnull %p, i32 %y)
  br label %join
join:
  %r = phi i32 [ %a, %t ], [ %b, %f ]
  ret i32 %r
}
