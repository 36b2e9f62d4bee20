; Shapes for the code generator's round trip: a two-deep nest with two
; sibling inner loops, a loop with an if and an else, a loop with a switch
; of three cases, a loop of stride two, and an unsigned outer IV read
; after its inner loop.
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

define void @nest(ptr %a, i64 %n, i64 %m) "pre_loopopt" {
entry:
  %pos = icmp sgt i64 %n, 0
  %posm = icmp sgt i64 %m, 0
  %both = and i1 %pos, %posm
  br i1 %both, label %outer, label %exit
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %row = mul nsw i64 %i, %m
  br label %inner1
inner1:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner1 ]
  %idx = add nsw i64 %row, %j
  %p = getelementptr inbounds i32, ptr %a, i64 %idx
  %v = load i32, ptr %p
  %w = add i32 %v, 1
  store i32 %w, ptr %p
  %j.next = add nuw nsw i64 %j, 1
  %d1 = icmp eq i64 %j.next, %m
  br i1 %d1, label %mid, label %inner1
mid:
  br label %inner2
inner2:
  %k = phi i64 [ 0, %mid ], [ %k.next, %inner2 ]
  %idx2 = add nsw i64 %row, %k
  %q = getelementptr inbounds i32, ptr %a, i64 %idx2
  %x = load i32, ptr %q
  %y = shl i32 %x, 1
  store i32 %y, ptr %q
  %k.next = add nuw nsw i64 %k, 1
  %d2 = icmp eq i64 %k.next, %m
  br i1 %d2, label %latch, label %inner2
latch:
  %i.next = add nuw nsw i64 %i, 1
  %d = icmp eq i64 %i.next, %n
  br i1 %d, label %exit, label %outer
exit:
  ret void
}

define i32 @branchy(ptr %a, i32 %n) "pre_loopopt" {
entry:
  %pos = icmp sgt i32 %n, 0
  br i1 %pos, label %loop, label %exit
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %latch ]
  %s = phi i32 [ 0, %entry ], [ %s.next, %latch ]
  %ix = sext i32 %i to i64
  %p = getelementptr inbounds i32, ptr %a, i64 %ix
  %v = load i32, ptr %p
  %neg = icmp slt i32 %v, 0
  br i1 %neg, label %then, label %else
then:
  %t = sub i32 0, %v
  br label %join
else:
  %e = mul i32 %v, 3
  br label %join
join:
  %u = phi i32 [ %t, %then ], [ %e, %else ]
  %r = and i32 %u, 3
  switch i32 %r, label %def [ i32 0, label %c0
                              i32 1, label %c1
                              i32 2, label %c2 ]
c0:
  br label %latch
c1:
  store i32 7, ptr %p
  br label %latch
c2:
  store i32 9, ptr %p
  br label %latch
def:
  br label %latch
latch:
  %add = phi i32 [ 1, %c0 ], [ 2, %c1 ], [ 3, %c2 ], [ 4, %def ]
  %s.next = add i32 %s, %add
  %i.next = add nsw i32 %i, 1
  %d = icmp eq i32 %i.next, %n
  br i1 %d, label %exit, label %loop
exit:
  %res = phi i32 [ 0, %entry ], [ %s.next, %latch ]
  ret i32 %res
}

define void @stride2(ptr %a, i64 %n) "pre_loopopt" {
entry:
  %pos = icmp sgt i64 %n, 0
  br i1 %pos, label %loop, label %exit
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i8, ptr %a, i64 %i
  store i8 1, ptr %p
  %i.next = add nuw i64 %i, 2
  %d = icmp uge i64 %i.next, %n
  br i1 %d, label %exit, label %loop
exit:
  ret void
}
define void @widen(ptr %a, i32 %n) "pre_loopopt" {
entry:
  %pos = icmp ne i32 %n, 0
  br i1 %pos, label %outer, label %exit
outer:
  %i = phi i32 [ 0, %entry ], [ %i.next, %olatch ]
  %ix = zext i32 %i to i64
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %x = add nuw nsw i64 %ix, %j
  %p = getelementptr inbounds i8, ptr %a, i64 %x
  store i8 1, ptr %p
  %j.next = add nuw nsw i64 %j, 1
  %dj = icmp eq i64 %j.next, 4
  br i1 %dj, label %olatch, label %inner
olatch:
  %y = add nuw nsw i64 %ix, 100
  %q = getelementptr inbounds i8, ptr %a, i64 %y
  store i8 2, ptr %q
  %i.next = add nuw i32 %i, 1
  %di = icmp eq i32 %i.next, %n
  br i1 %di, label %exit, label %outer
exit:
  ret void
}
