; Calls whose PHI arguments the callee would fold once specialised.
; RUN: zemyx-opt %s -disable-output -passes='print<ip-cloning-candidates>' 2>&1 \
; RUN:   | FileCheck %s --check-prefixes=CHECK,HEUR
; Without the heuristics every argument that passed collection stays.
; RUN: zemyx-opt %s -disable-output -passes='print<ip-cloning-candidates>' \
; RUN:   -ip-cloning-force-heuristics-off 2>&1 | FileCheck %s --check-prefixes=CHECK,OFF
; Without the loop heuristic nothing folds.
; RUN: zemyx-opt %s -disable-output -passes='print<ip-cloning-candidates>' \
; RUN:   -ip-cloning-loop-heuristic=0 2>&1 | FileCheck %s --check-prefixes=CHECK,NOLOOP

target triple = "x86_64-unknown-linux-gnu"

; %n bounds the loop in the test of its only exiting block.
define internal void @bound(i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i1, %loop ]
  %i1 = add i32 %i, 1
  %c = icmp slt i32 %i1, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; %n + 1 bounds the loop: reached at depth 0, not deep.
define internal void @boundplus(i32 %n) {
entry:
  %m = add i32 %n, 1
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i1, %loop ]
  %i1 = add i32 %i, 1
  %c = icmp slt i32 %i1, %m
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; %n only decides a test outside any loop.
define internal i32 @outside(i32 %n) {
entry:
  %c = icmp eq i32 %n, 3
  br i1 %c, label %a, label %b
a:
  ret i32 1
b:
  ret i32 2
}

; The loop has two exiting blocks: no unique exit test.
define internal void @twoexits(i32 %n, i1 %q) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i1, %latch ]
  br i1 %q, label %exit, label %latch
latch:
  %i1 = add i32 %i, 1
  %c = icmp slt i32 %i1, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; Four loop bounds.
define internal void @four(i32 %a, i32 %b, i32 %c, i32 %d) {
entry:
  call void @bound(i32 %a)
  call void @bound(i32 %b)
  call void @bound(i32 %c)
  call void @bound(i32 %d)
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i1, %loop ]
  %i1 = add i32 %i, 1
  %t = icmp slt i32 %i1, %a
  br i1 %t, label %loop, label %exit
exit:
  ret void
}

; A read-only table of bytes, loaded through addresses into it.
define internal i8 @table(ptr nocapture readonly %t, i64 %k) {
  %p = getelementptr inbounds [16 x i8], ptr %t, i64 0, i64 %k
  %v = load i8, ptr %p
  %q = getelementptr inbounds [16 x i8], ptr %t, i64 0, i64 1
  %w = load i8, ptr %q
  %s = add i8 %v, %w
  ret i8 %s
}

declare void @keep(ptr)

; The same table, also handed to a call.
define internal i8 @escapes(ptr nocapture readonly %t, i64 %k) {
  %p = getelementptr inbounds [16 x i8], ptr %t, i64 0, i64 %k
  %v = load i8, ptr %p
  call void @keep(ptr %t)
  ret i8 %v
}

; The same table without the no-capture mark.
define internal i8 @captured(ptr readonly %t, i64 %k) {
  %p = getelementptr inbounds [16 x i8], ptr %t, i64 0, i64 %k
  %v = load i8, ptr %p
  ret i8 %v
}

@g1 = internal constant [16 x i8] zeroinitializer
@g2 = internal constant [16 x i8] zeroinitializer

define void @calls(i1 %s, i1 %u, ptr %buf) {
entry:
  %ga = getelementptr inbounds [16 x i8], ptr %buf, i64 0, i64 1
  br i1 %s, label %l, label %r
l:
  br label %join
r:
  br label %join
join:
  %n = phi i32 [ 4, %l ], [ 8, %r ]
  %n2 = phi i32 [ 5, %l ], [ 9, %r ]
  %n3 = phi i32 [ 6, %l ], [ 10, %r ]
  %n4 = phi i32 [ 7, %l ], [ 11, %r ]
  %tab = phi ptr [ %ga, %l ], [ @g2, %r ]
; HEUR: calls -> bound: clone
; OFF: calls -> bound: clone
; NOLOOP: calls -> bound: no
  call void @bound(i32 %n)
; HEUR: calls -> boundplus: clone
; OFF: calls -> boundplus: clone
; NOLOOP: calls -> boundplus: no
  call void @boundplus(i32 %n)
; HEUR: calls -> outside: no
; OFF: calls -> outside: clone
; NOLOOP: calls -> outside: no
  %o = call i32 @outside(i32 %n)
; HEUR: calls -> twoexits: no
; OFF: calls -> twoexits: clone
  call void @twoexits(i32 %n, i1 %u)
; Four PHI arguments are too many, three go on.
; CHECK: calls -> four: no
  call void @four(i32 %n, i32 %n2, i32 %n3, i32 %n4)
; HEUR: calls -> four: clone
; OFF: calls -> four: clone
; NOLOOP: calls -> four: no
  call void @four(i32 %n, i32 %n2, i32 %n3, i32 7)
; The table is kept without any loop test.
; CHECK: calls -> table: clone
  %t1 = call i8 @table(ptr %tab, i64 3)
; CHECK: calls -> escapes: no
  %t2 = call i8 @escapes(ptr %tab, i64 3)
; CHECK: calls -> captured: no
  %t3 = call i8 @captured(ptr %tab, i64 3)
; Through a function type of its own.
; CHECK: calls -> bound: no
  call void @bound(i64 7)
  br i1 %u, label %other, label %done
other:
  %m = phi i32 [ 1, %join ]
  br label %done
done:
  %late = phi i32 [ 2, %join ], [ %m, %other ]
; PHI arguments in different blocks.
; CHECK: calls -> four: no
  call void @four(i32 %n, i32 %late, i32 1, i32 2)
  ret void
}
