target triple = "x86_64-pc-linux"

; An i8 IV that runs through its whole range: 256 iterations, the last
; one at the bit pattern of -1.
define i32 @wrap8(ptr %a) "pre_loopopt" {
entry:
  br label %loop
loop:
  %i = phi i8 [ 0, %entry ], [ %i.next, %loop ]
  %s = phi i32 [ 0, %entry ], [ %s.next, %loop ]
  %ix = zext i8 %i to i64
  %h = and i64 %ix, 255
  %p = getelementptr inbounds i32, ptr %a, i64 %h
  %v = load i32, ptr %p
  %w = add i32 %v, 1
  store i32 %w, ptr %p
  %s.next = add i32 %s, %v
  %i.next = add i8 %i, 1
  %d = icmp eq i8 %i.next, 0
  br i1 %d, label %exit, label %loop
exit:
  %r = phi i32 [ %s.next, %loop ]
  ret i32 %r
}

; An i1 IV: two iterations.
define i32 @bool_iv(ptr %a) "pre_loopopt" {
entry:
  br label %loop
loop:
  %b = phi i1 [ false, %entry ], [ %b.next, %loop ]
  %s = phi i32 [ 5, %entry ], [ %s.next, %loop ]
  %ix = zext i1 %b to i64
  %p = getelementptr inbounds i32, ptr %a, i64 %ix
  %v = load i32, ptr %p
  %s.next = mul i32 %s, %v
  store i32 %s.next, ptr %p
  %b.next = add i1 %b, true
  br i1 %b, label %exit, label %loop
exit:
  %r = phi i32 [ %s.next, %loop ]
  ret i32 %r
}

; An i128 IV from far above 2^64 down-counting.
define i64 @wide_iv(ptr %a, i64 %n) "pre_loopopt" {
entry:
  %nn = zext i64 %n to i128
  %start = add i128 %nn, 100000000000000000000000
  br label %loop
loop:
  %i = phi i128 [ %start, %entry ], [ %i.next, %loop ]
  %s = phi i64 [ 0, %entry ], [ %s.next, %loop ]
  %off = sub i128 %i, 100000000000000000000000
  %t = trunc i128 %off to i64
  %p = getelementptr inbounds i32, ptr %a, i64 %t
  %v = load i32, ptr %p
  %vv = sext i32 %v to i64
  %hi = lshr i128 %i, 64
  %hit = trunc i128 %hi to i64
  %m = add i64 %vv, %hit
  %s.next = add i64 %s, %m
  %i.next = add i128 %i, -1
  %d = icmp eq i128 %i.next, 100000000000000000000000
  br i1 %d, label %exit, label %loop
exit:
  %r = phi i64 [ %s.next, %loop ]
  ret i64 %r
}

; A search whose bound is the largest i64: it leaves early.
define i64 @huge_trip(ptr %a) "pre_loopopt" {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %h = and i64 %i, 511
  %p = getelementptr inbounds i32, ptr %a, i64 %h
  %v = load i32, ptr %p
  %z = icmp ugt i32 %v, 13
  br i1 %z, label %found, label %latch
latch:
  store i32 99, ptr %p
  %i.next = add nuw i64 %i, 1
  %d = icmp eq i64 %i.next, -1
  br i1 %d, label %exit, label %loop
found:
  %fi = phi i64 [ %i, %loop ]
  ret i64 %fi
exit:
  ret i64 -1
}

; An outer unsigned IV past the signed maximum feeds an inner loop's
; address through zero extension.
define i64 @outer_unsigned(ptr %a, i32 %n) "pre_loopopt" {
entry:
  br label %outer
outer:
  %i = phi i32 [ 2147483640, %entry ], [ %i.next, %olatch ]
  %s = phi i64 [ 0, %entry ], [ %s.next, %olatch ]
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %si = phi i64 [ %s, %outer ], [ %si.next, %inner ]
  %ix = zext i32 %i to i64
  %x = add i64 %ix, %j
  %h = and i64 %x, 511
  %p = getelementptr inbounds i32, ptr %a, i64 %h
  %v = load i32, ptr %p
  %vv = zext i32 %v to i64
  %m = mul i64 %vv, %x
  %si.next = add i64 %si, %m
  %j.next = add nuw nsw i64 %j, 1
  %dj = icmp eq i64 %j.next, 3
  br i1 %dj, label %olatch, label %inner
olatch:
  %s.next = phi i64 [ %si.next, %inner ]
  %i.next = add nuw i32 %i, 1
  %di = icmp eq i32 %i.next, 2147483656
  br i1 %di, label %exit, label %outer
exit:
  %r = phi i64 [ %s.next, %olatch ]
  ret i64 %r
}

; A small-trip loop whose preheader joins the region: the preheader's value
; reaches a phi two blocks after the region.
define i32 @preheader_value(ptr %a, i32 %n, i1 %c) "pre_loopopt" {
entry:
  %pos = icmp sgt i32 %n, 0
  br i1 %pos, label %ph, label %out
ph:
  %x = mul i32 %n, 7
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %w = add i32 %v, %x
  store i32 %w, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %d = icmp eq i64 %i.next, 4
  br i1 %d, label %exit, label %loop
exit:
  br i1 %c, label %left, label %right
left:
  br label %join
right:
  br label %join
join:
  %r = phi i32 [ %x, %left ], [ 3, %right ]
  ret i32 %r
out:
  ret i32 0
}

; A loop whose body holds an irreducible pair of blocks.
define i32 @irreducible(ptr %a, i32 %n) "pre_loopopt" {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %s = phi i32 [ 0, %entry ], [ %s.next, %latch ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %odd = and i32 %v, 1
  %c = icmp eq i32 %odd, 0
  br i1 %c, label %b1, label %b2
b1:
  %x1 = phi i32 [ %v, %loop ], [ %x2.n, %b2 ]
  %x1.n = add i32 %x1, 3
  %c1 = icmp ugt i32 %x1.n, 20
  br i1 %c1, label %latch, label %b2
b2:
  %x2 = phi i32 [ %v, %loop ], [ %x1.n, %b1 ]
  %x2.n = add i32 %x2, 5
  %c2 = icmp ugt i32 %x2.n, 20
  br i1 %c2, label %latch, label %b1
latch:
  %y = phi i32 [ %x1.n, %b1 ], [ %x2.n, %b2 ]
  store i32 %y, ptr %p
  %s.next = add i32 %s, %y
  %i.next = add nuw nsw i64 %i, 1
  %ni = zext i32 %n to i64
  %d = icmp eq i64 %i.next, %ni
  br i1 %d, label %exit, label %loop
exit:
  %r = phi i32 [ %s.next, %latch ]
  ret i32 %r
}
