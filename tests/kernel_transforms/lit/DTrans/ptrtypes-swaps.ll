; The swap loops of partial pointer copies in their other shapes: four-byte
; pieces with the decremented counter tested against 0, the second pointer's
; load first, mixed piece widths (the loop is found from the side whose load
; is a piece), two swaps in one loop, and a pointer phi with a fourth use.
;
; RUN: zemyx-opt -disable-output -passes='print<dtrans-ptrtypes>' %s 2>&1 | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

; The i32 loads and stores of the pieces give the pointers no type.
; CHECK-LABEL: function @swap_words:
; CHECK:       %p: CompletelyAnalyzed, {{.*}}PartialPointerUse
; CHECK-NEXT:    aliases: <none>
; CHECK-NEXT:  %q: CompletelyAnalyzed, {{.*}}PartialPointerUse
; CHECK-NEXT:    aliases: <none>
; CHECK:       %p.next: CompletelyAnalyzed, {{.*}}PartialPointerUse
; CHECK:       %q.next: CompletelyAnalyzed, {{.*}}PartialPointerUse
define void @swap_words(ptr %a, ptr %b, i64 %n) {
entry:
  br label %loop
loop:
  %k = phi i64 [ %n, %entry ], [ %k.dec, %loop ]
  %p = phi ptr [ %a, %entry ], [ %p.next, %loop ]
  %q = phi ptr [ %b, %entry ], [ %q.next, %loop ]
  %y = load i32, ptr %q
  %x = load i32, ptr %p
  store i32 %y, ptr %p
  store i32 %x, ptr %q
  %p.next = getelementptr i32, ptr %p, i64 1
  %q.next = getelementptr i32, ptr %q, i64 1
  %k.dec = add i64 -1, %k
  %more = icmp ugt i64 %k.dec, 0
  br i1 %more, label %loop, label %exit
exit:
  ret void
}

; Outside a swap, an i32 store is evidence of an i32 pointer.
; CHECK-LABEL: function @word_store:
; CHECK-NEXT:  %p: CompletelyAnalyzed
; CHECK-NEXT:    aliases: i32* (declared)
define void @word_store(ptr %p) {
  store i32 0, ptr %p
  ret void
}

; Only %q's load is a piece: the loop is found from %q, and flags %p too.
; CHECK-LABEL: function @swap_mixed:
; CHECK:       %p: CompletelyAnalyzed, {{.*}}PartialPointerUse
; CHECK:       %q: CompletelyAnalyzed, {{.*}}PartialPointerUse
; CHECK:       %p.next: CompletelyAnalyzed, {{.*}}PartialPointerUse
; CHECK:       %q.next: CompletelyAnalyzed, {{.*}}PartialPointerUse
define void @swap_mixed(ptr %a, ptr %b, i64 %n) {
entry:
  br label %loop
loop:
  %k = phi i64 [ %n, %entry ], [ %k.dec, %loop ]
  %p = phi ptr [ %a, %entry ], [ %p.next, %loop ]
  %q = phi ptr [ %b, %entry ], [ %q.next, %loop ]
  %x = load i64, ptr %p
  %y = load i8, ptr %q
  store i8 %y, ptr %p
  store i64 %x, ptr %q
  %p.next = getelementptr i8, ptr %p, i64 1
  %q.next = getelementptr i8, ptr %q, i64 1
  %k.dec = add i64 %k, -1
  %more = icmp sgt i64 %k, 1
  br i1 %more, label %loop, label %exit
exit:
  ret void
}

; Neither load is a piece: nothing is flagged.
; CHECK-LABEL: function @swap_doubles:
; CHECK-NOT:   PartialPointerUse
; CHECK-LABEL: function @swap_two:
define void @swap_doubles(ptr %a, ptr %b, i64 %n) {
entry:
  br label %loop
loop:
  %k = phi i64 [ %n, %entry ], [ %k.dec, %loop ]
  %p = phi ptr [ %a, %entry ], [ %p.next, %loop ]
  %q = phi ptr [ %b, %entry ], [ %q.next, %loop ]
  %x = load i64, ptr %p
  %y = load i64, ptr %q
  store i64 %y, ptr %p
  store i64 %x, ptr %q
  %p.next = getelementptr i8, ptr %p, i64 1
  %q.next = getelementptr i8, ptr %q, i64 1
  %k.dec = add i64 %k, -1
  %more = icmp sgt i64 %k, 1
  br i1 %more, label %loop, label %exit
exit:
  ret void
}

; Two swaps in one loop, the second pair's phis first.
; CHECK:       %r: CompletelyAnalyzed, {{.*}}PartialPointerUse
; CHECK:       %s: CompletelyAnalyzed, {{.*}}PartialPointerUse
; CHECK:       %p: CompletelyAnalyzed, {{.*}}PartialPointerUse
; CHECK:       %q: CompletelyAnalyzed, {{.*}}PartialPointerUse
; CHECK:       %p.next: CompletelyAnalyzed, {{.*}}PartialPointerUse
; CHECK:       %q.next: CompletelyAnalyzed, {{.*}}PartialPointerUse
; CHECK:       %r.next: CompletelyAnalyzed, {{.*}}PartialPointerUse
; CHECK:       %s.next: CompletelyAnalyzed, {{.*}}PartialPointerUse
define void @swap_two(ptr %a, ptr %b, ptr %c, ptr %d, i64 %n) {
entry:
  br label %loop
loop:
  %k = phi i64 [ %n, %entry ], [ %k.dec, %loop ]
  %r = phi ptr [ %c, %entry ], [ %r.next, %loop ]
  %s = phi ptr [ %d, %entry ], [ %s.next, %loop ]
  %p = phi ptr [ %a, %entry ], [ %p.next, %loop ]
  %q = phi ptr [ %b, %entry ], [ %q.next, %loop ]
  %x = load i8, ptr %p
  %y = load i8, ptr %q
  store i8 %y, ptr %p
  store i8 %x, ptr %q
  %u = load i8, ptr %s
  %v = load i8, ptr %r
  store i8 %u, ptr %r
  store i8 %v, ptr %s
  %p.next = getelementptr i8, ptr %p, i64 1
  %q.next = getelementptr i8, ptr %q, i64 1
  %r.next = getelementptr i8, ptr %r, i64 1
  %s.next = getelementptr i8, ptr %s, i64 1
  %k.dec = add i64 %k, -1
  %more = icmp sgt i64 %k, 1
  br i1 %more, label %loop, label %exit
exit:
  ret void
}

; %p is also compared: four uses, no swap.
; CHECK-LABEL: function @swap_used:
; CHECK-NOT:   PartialPointerUse
define void @swap_used(ptr %a, ptr %b, i64 %n, ptr %end) {
entry:
  br label %loop
loop:
  %k = phi i64 [ %n, %entry ], [ %k.dec, %loop ]
  %p = phi ptr [ %a, %entry ], [ %p.next, %loop ]
  %q = phi ptr [ %b, %entry ], [ %q.next, %loop ]
  %x = load i8, ptr %p
  %y = load i8, ptr %q
  store i8 %y, ptr %p
  store i8 %x, ptr %q
  %p.next = getelementptr i8, ptr %p, i64 1
  %q.next = getelementptr i8, ptr %q, i64 1
  %at = icmp eq ptr %p, %end
  %k.dec = add i64 %k, -1
  %more = icmp sgt i64 %k, 1
  %go = select i1 %at, i1 false, i1 %more
  br i1 %go, label %loop, label %exit
exit:
  ret void
}
