; Two functions: @f with two loop nests (two regions), @g with one. Each
; loop keeps a value live out of it, so SSA deconstruction leaves copies.
target triple = "x86_64-pc-linux"

define i64 @f(ptr %a, i64 %n) "pre_loopopt" {
entry:
  br label %first
first:
  %i = phi i64 [ 0, %entry ], [ %i.next, %first ]
  %s = phi i64 [ 0, %entry ], [ %s.next, %first ]
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  %v = load i64, ptr %p
  %s.next = add i64 %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %mid, label %first
mid:
  %sum = phi i64 [ %s.next, %first ]
  call void @opaque()
  br label %second
second:
  %j = phi i64 [ 0, %mid ], [ %j.next, %second ]
  %q = getelementptr inbounds i64, ptr %a, i64 %j
  store i64 %sum, ptr %q
  %j.next = add nuw nsw i64 %j, 1
  %done2 = icmp eq i64 %j.next, %n
  br i1 %done2, label %exit, label %second
exit:
  ret i64 %sum
}

define i64 @g(ptr %a, i64 %n) "pre_loopopt" {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %s = phi i64 [ 0, %entry ], [ %s.next, %loop ]
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  %v = load i64, ptr %p
  %s.next = add i64 %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  %r = phi i64 [ %s.next, %loop ]
  ret i64 %r
}

declare void @opaque()
