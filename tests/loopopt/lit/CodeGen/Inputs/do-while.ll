; Do-while loops inside and around counted loops, one inside another, one
; left early: each computes what it computed through the round trip.

; A do-while loop per row: halve until odd or one.
define void @per_row(ptr %a, ptr %out, i64 %n) {
entry:
  br label %row
row:
  %i = phi i64 [ 0, %entry ], [ %i.next, %row.end ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v0 = load i32, ptr %p
  %v1 = or i32 %v0, 64
  br label %halve
halve:
  %v = phi i32 [ %v1, %row ], [ %h, %halve ]
  %c = phi i32 [ 0, %row ], [ %c.next, %halve ]
  %h = lshr i32 %v, 1
  %c.next = add nuw nsw i32 %c, 1
  %odd = and i32 %h, 1
  %more = icmp eq i32 %odd, 0
  %big = icmp ugt i32 %h, 1
  %go = and i1 %more, %big
  br i1 %go, label %halve, label %row.end
row.end:
  %q = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %c.next, ptr %q
  %i.next = add nuw nsw i64 %i, 1
  %d = icmp eq i64 %i.next, %n
  br i1 %d, label %exit, label %row
exit:
  ret void
}

; A counted loop inside a do-while loop whose test reads what it wrote.
define i32 @around(ptr %a, i64 %n) {
entry:
  br label %outer
outer:
  %r = phi i32 [ 0, %entry ], [ %r.next, %outer.end ]
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %p = getelementptr inbounds i32, ptr %a, i64 %j
  %x = load i32, ptr %p
  %y = add i32 %x, 3
  store i32 %y, ptr %p
  %j.next = add nuw nsw i64 %j, 1
  %jd = icmp eq i64 %j.next, %n
  br i1 %jd, label %outer.end, label %inner
outer.end:
  %r.next = add nuw nsw i32 %r, 1
  %first = load i32, ptr %a
  %again = icmp ult i32 %first, 40
  br i1 %again, label %outer, label %exit
exit:
  ret i32 %r.next
}

; One do-while loop inside another.
define void @nested(ptr %a, i64 %n) {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.end ]
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %ij = add i64 %i, %j
  %p = getelementptr inbounds i32, ptr %a, i64 %ij
  %x = load i32, ptr %p
  %y = xor i32 %x, 5
  store i32 %y, ptr %p
  %j.next = add nuw nsw i64 %j, 1
  %jc = and i32 %y, 3
  %jd = icmp ne i32 %jc, 0
  %jl = icmp ult i64 %j.next, 16
  %jgo = and i1 %jd, %jl
  br i1 %jgo, label %inner, label %outer.end
outer.end:
  %i.next = add nuw nsw i64 %i, 1
  %id = icmp ult i64 %i.next, %n
  br i1 %id, label %outer, label %exit
exit:
  ret void
}

; A do-while search left early when it finds the key.
define i64 @find(ptr %a, i32 %key) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %x = load i32, ptr %p
  %hit = icmp eq i32 %x, %key
  br i1 %hit, label %found, label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %y = and i32 %x, 7
  %go = icmp ne i32 %y, 7
  %lim = icmp ult i64 %i.next, 500
  %both = and i1 %go, %lim
  br i1 %both, label %loop, label %none
found:
  ret i64 %i
none:
  ret i64 -1
}
