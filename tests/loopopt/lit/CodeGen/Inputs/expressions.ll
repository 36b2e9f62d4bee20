; Whole expressions placed in the preheader of the outermost loop in which
; they are invariant: a sum over a denominator and a cast of a blob sum that
; also holds an outer IV; one whose division of blobs may trap and one that
; reads a temp of the current loop stay where they are used.

target triple = "x86_64-pc-linux"

; out[j] = (n + 3) / 2 in the inner loop of two.
define void @div(ptr %out, i64 %n, i64 %m) {
entry:
  br label %l1
l1:
  %i = phi i64 [ 0, %entry ], [ %i.next, %l1.latch ]
  br label %l2
l2:
  %j = phi i64 [ 0, %l1 ], [ %j.next, %l2 ]
  %a = add i64 %n, 3
  %q = udiv i64 %a, 2
  %p = getelementptr inbounds i64, ptr %out, i64 %j
  store i64 %q, ptr %p, align 8
  %j.next = add nuw nsw i64 %j, 1
  %jd = icmp eq i64 %j.next, %m
  br i1 %jd, label %l1.latch, label %l2
l1.latch:
  %i.next = add nuw nsw i64 %i, 1
  %id = icmp eq i64 %i.next, %m
  br i1 %id, label %exit, label %l1
exit:
  ret void
}

; out[16 i + k] = sext(a + b + i) in three loops: invariant in the two inner
; ones.
define void @cast(ptr %out, i32 %a, i32 %b, i64 %m) {
entry:
  br label %l1
l1:
  %i = phi i64 [ 0, %entry ], [ %i.next, %l1.latch ]
  %it = trunc i64 %i to i32
  br label %l2
l2:
  %j = phi i64 [ 0, %l1 ], [ %j.next, %l2.latch ]
  br label %l3
l3:
  %k = phi i64 [ 0, %l2 ], [ %k.next, %l3 ]
  %s = add i32 %a, %b
  %s2 = add i32 %s, %it
  %e = sext i32 %s2 to i64
  %row = mul nuw nsw i64 %i, 16
  %idx = add nuw nsw i64 %row, %k
  %p = getelementptr inbounds i64, ptr %out, i64 %idx
  store i64 %e, ptr %p, align 8
  %k.next = add nuw nsw i64 %k, 1
  %kd = icmp eq i64 %k.next, 16
  br i1 %kd, label %l2.latch, label %l3
l2.latch:
  %j.next = add nuw nsw i64 %j, 1
  %jd = icmp eq i64 %j.next, 4
  br i1 %jd, label %l1.latch, label %l2
l1.latch:
  %i.next = add nuw nsw i64 %i, 1
  %id = icmp eq i64 %i.next, %m
  br i1 %id, label %exit, label %l1
exit:
  ret void
}

; out[j] = m / d + a * b: the division may trap, so nothing of it moves.
define void @unsafe(ptr %out, i64 %a, i64 %b, i64 %m, i64 %d) {
entry:
  br label %l1
l1:
  %i = phi i64 [ 0, %entry ], [ %i.next, %l1.latch ]
  br label %l2
l2:
  %j = phi i64 [ 0, %l1 ], [ %j.next, %l2 ]
  %q = udiv i64 %m, %d
  %ab = mul i64 %a, %b
  %s = add i64 %q, %ab
  %p = getelementptr inbounds i64, ptr %out, i64 %j
  store i64 %s, ptr %p, align 8
  %j.next = add nuw nsw i64 %j, 1
  %jd = icmp eq i64 %j.next, %m
  br i1 %jd, label %l1.latch, label %l2
l1.latch:
  %i.next = add nuw nsw i64 %i, 1
  %id = icmp eq i64 %i.next, %m
  br i1 %id, label %exit, label %l1
exit:
  ret void
}

; out[j] = in[j] + n: the read varies in the loop, and so does the sum.
define void @varies(ptr %out, ptr %in, i64 %n, i64 %m) {
entry:
  br label %l1
l1:
  %i = phi i64 [ 0, %entry ], [ %i.next, %l1.latch ]
  br label %l2
l2:
  %j = phi i64 [ 0, %l1 ], [ %j.next, %l2 ]
  %pi = getelementptr inbounds i64, ptr %in, i64 %j
  %v = load i64, ptr %pi, align 8
  %s = add i64 %v, %n
  %s3 = add i64 %s, 3
  %p = getelementptr inbounds i64, ptr %out, i64 %j
  store i64 %s3, ptr %p, align 8
  %j.next = add nuw nsw i64 %j, 1
  %jd = icmp eq i64 %j.next, %m
  br i1 %jd, label %l1.latch, label %l2
l1.latch:
  %i.next = add nuw nsw i64 %i, 1
  %id = icmp eq i64 %i.next, %m
  br i1 %id, label %exit, label %l1
exit:
  ret void
}

; out[i * n + n + 1 + j] and in[i * n + n + 1 + j], read in the inner of
; two loops.
define void @outer_sum(ptr %out, ptr %in, i64 %n, i64 %m) {
entry:
  br label %l1
l1:
  %i = phi i64 [ 0, %entry ], [ %i.next, %l1.latch ]
  %row = mul i64 %i, %n
  %rown = add i64 %row, %n
  %base = add i64 %rown, 1
  br label %l2
l2:
  %j = phi i64 [ 0, %l1 ], [ %j.next, %l2 ]
  %k = add i64 %base, %j
  %pi = getelementptr inbounds i64, ptr %in, i64 %k
  %v = load i64, ptr %pi, align 8
  %po = getelementptr inbounds i64, ptr %out, i64 %k
  store i64 %v, ptr %po, align 8
  %j.next = add nuw nsw i64 %j, 1
  %jd = icmp eq i64 %j.next, %m
  br i1 %jd, label %l1.latch, label %l2
l1.latch:
  %i.next = add nuw nsw i64 %i, 1
  %id = icmp eq i64 %i.next, %m
  br i1 %id, label %exit, label %l1
exit:
  ret void
}
