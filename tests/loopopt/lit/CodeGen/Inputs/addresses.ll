; The address of a reference is computed in the preheader of the outermost
; loop in which its base and subscripts are invariant: A[n + 1] read in the
; inner of two loops before both, each dimension of A[i][j] read in the
; innermost of three loops in the preheader of the loop below the level of
; its own IV; A[i + j] in the inner loop where it is read.

target triple = "x86_64-pc-linux"

; out[j] += A[n + 1] in the inner loop of two.
define void @invariant(ptr %A, ptr %out, i64 %n, i64 %m) {
entry:
  br label %l1
l1:
  %i = phi i64 [ 0, %entry ], [ %i.next, %l1.latch ]
  br label %l2
l2:
  %j = phi i64 [ 0, %l1 ], [ %j.next, %l2 ]
  %n1 = add i64 %n, 1
  %pa = getelementptr inbounds i32, ptr %A, i64 %n1
  %a = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i64 %j
  %o = load i32, ptr %po, align 4
  %s = add i32 %o, %a
  store i32 %s, ptr %po, align 4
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

; out[k] += A[i][j] with A an [8 x [16 x i32]] in the innermost of three.
define void @rows(ptr %A, ptr %out) {
entry:
  br label %l1
l1:
  %i = phi i64 [ 0, %entry ], [ %i.next, %l1.latch ]
  br label %l2
l2:
  %j = phi i64 [ 0, %l1 ], [ %j.next, %l2.latch ]
  br label %l3
l3:
  %k = phi i64 [ 0, %l2 ], [ %k.next, %l3 ]
  %pa = getelementptr inbounds [16 x i32], ptr %A, i64 %i, i64 %j
  %a = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i64 %k
  %o = load i32, ptr %po, align 4
  %s = add i32 %o, %a
  store i32 %s, ptr %po, align 4
  %k.next = add nuw nsw i64 %k, 1
  %kd = icmp eq i64 %k.next, 4
  br i1 %kd, label %l2.latch, label %l3
l2.latch:
  %j.next = add nuw nsw i64 %j, 1
  %jd = icmp eq i64 %j.next, 16
  br i1 %jd, label %l1.latch, label %l2
l1.latch:
  %i.next = add nuw nsw i64 %i, 1
  %id = icmp eq i64 %i.next, 8
  br i1 %id, label %exit, label %l1
exit:
  ret void
}

; out[j] = A[i + j] in the inner loop of two.
define void @varies(ptr %A, ptr %out, i64 %m) {
entry:
  br label %l1
l1:
  %i = phi i64 [ 0, %entry ], [ %i.next, %l1.latch ]
  br label %l2
l2:
  %j = phi i64 [ 0, %l1 ], [ %j.next, %l2 ]
  %ij = add nuw nsw i64 %i, %j
  %pa = getelementptr inbounds i32, ptr %A, i64 %ij
  %a = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i64 %j
  store i32 %a, ptr %po, align 4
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
