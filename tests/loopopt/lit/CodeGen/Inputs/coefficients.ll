; Blob coefficients and blobs made of several terms, in two loops: each
; product of a blob and its coefficient, and each part of a blob that
; does not change in a loop, is computed before that loop.

target triple = "x86_64-pc-linux"

; A[((4 * n) + k) * m + j] = j, with k read in the outer loop: 4 * n is
; computed before both loops, the rest of the blob before the inner one.
define void @parts(ptr %A, ptr %B, i64 %n, i64 %m, i64 %e) {
entry:
  br label %l1
l1:
  %i = phi i64 [ 0, %entry ], [ %i.next, %l1.latch ]
  %pk = getelementptr inbounds i64, ptr %B, i64 %i
  %k = load i64, ptr %pk, align 8
  br label %l2
l2:
  %j = phi i64 [ 0, %l1 ], [ %j.next, %l2 ]
  %n4 = shl i64 %n, 2
  %s = add i64 %n4, %k
  %b = mul i64 %s, %m
  %x = add i64 %b, %j
  %p = getelementptr inbounds i64, ptr %A, i64 %x
  store i64 %j, ptr %p, align 8
  %j.next = add nuw nsw i64 %j, 1
  %jd = icmp eq i64 %j.next, 8
  br i1 %jd, label %l1.latch, label %l2
l1.latch:
  %i.next = add nuw nsw i64 %i, 1
  %id = icmp eq i64 %i.next, %e
  br i1 %id, label %exit, label %l1
exit:
  ret void
}

; A[j - 4 * n], A[j - 3 * n] and A[j + 3 * n] = j in the inner of two
; loops.
define void @coeffs(ptr %A, i64 %n, i64 %e) {
entry:
  br label %l1
l1:
  %i = phi i64 [ 0, %entry ], [ %i.next, %l1.latch ]
  br label %l2
l2:
  %j = phi i64 [ 0, %l1 ], [ %j.next, %l2 ]
  %n4 = mul i64 %n, -4
  %x4 = add i64 %n4, %j
  %p4 = getelementptr inbounds i64, ptr %A, i64 %x4
  store i64 %j, ptr %p4, align 8
  %n3 = mul i64 %n, -3
  %x3 = add i64 %n3, %j
  %p3 = getelementptr inbounds i64, ptr %A, i64 %x3
  store i64 %j, ptr %p3, align 8
  %m3 = mul i64 %n, 3
  %y3 = add i64 %m3, %j
  %q3 = getelementptr inbounds i64, ptr %A, i64 %y3
  store i64 %j, ptr %q3, align 8
  %j.next = add nuw nsw i64 %j, 1
  %jd = icmp eq i64 %j.next, 8
  br i1 %jd, label %l1.latch, label %l2
l1.latch:
  %i.next = add nuw nsw i64 %i, 1
  %id = icmp eq i64 %i.next, %e
  br i1 %id, label %exit, label %l1
exit:
  ret void
}

; The same blob with 4 * n computed before the loops: that part is read
; from there.
define void @partsbefore(ptr %A, ptr %B, i64 %n, i64 %m, i64 %e) {
entry:
  %n4 = shl i64 %n, 2
  br label %l1
l1:
  %i = phi i64 [ 0, %entry ], [ %i.next, %l1.latch ]
  %pk = getelementptr inbounds i64, ptr %B, i64 %i
  %k = load i64, ptr %pk, align 8
  br label %l2
l2:
  %j = phi i64 [ 0, %l1 ], [ %j.next, %l2 ]
  %s = add i64 %n4, %k
  %b = mul i64 %s, %m
  %x = add i64 %b, %j
  %p = getelementptr inbounds i64, ptr %A, i64 %x
  store i64 %j, ptr %p, align 8
  %j.next = add nuw nsw i64 %j, 1
  %jd = icmp eq i64 %j.next, 8
  br i1 %jd, label %l1.latch, label %l2
l1.latch:
  %i.next = add nuw nsw i64 %i, 1
  %id = icmp eq i64 %i.next, %e
  br i1 %id, label %exit, label %l1
exit:
  ret void
}
