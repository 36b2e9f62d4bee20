; Fields of structures read and written in loops: arrays of structures and
; structures of arrays, one and two dimensions with fields after each,
; a structure nested in another, an address computed before the inner
; loop, and a structure global at a constant subscript.

target triple = "x86_64-pc-linux"

%P = type { i32, i32, i32 }
%S = type { [64 x i32], [64 x i32] }
%R = type { i32, [8 x %P] }
%O = type { i32, %P }
%Q = type { i32, [8 x i32] }

@q = internal global %Q { i32 9, [8 x i32] [i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7, i32 8] }
@pts = internal global [4 x %P] [%P { i32 1, i32 2, i32 3 }, %P { i32 4, i32 5, i32 6 }, %P { i32 7, i32 8, i32 9 }, %P { i32 10, i32 11, i32 12 }]

; p[i].x = p[i].y + p[i].z
define void @aos(ptr %p, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %py = getelementptr inbounds %P, ptr %p, i64 %i, i32 1
  %y = load i32, ptr %py, align 4
  %pz = getelementptr inbounds %P, ptr %p, i64 %i, i32 2
  %z = load i32, ptr %pz, align 4
  %s = add i32 %y, %z
  store i32 %s, ptr %p, align 4
  %px = getelementptr inbounds %P, ptr %p, i64 %i, i32 0
  store i32 %s, ptr %px, align 4
  %i.next = add nuw nsw i64 %i, 1
  %d = icmp eq i64 %i.next, %n
  br i1 %d, label %exit, label %loop
exit:
  ret void
}

; out[i] = s->a[i] + s->b[i + 1]
define void @soa(ptr %s, ptr %out, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds %S, ptr %s, i64 0, i32 0, i64 %i
  %a = load i32, ptr %pa, align 4
  %i1 = add nuw nsw i64 %i, 1
  %pb = getelementptr inbounds %S, ptr %s, i64 0, i32 1, i64 %i1
  %b = load i32, ptr %pb, align 4
  %v = add i32 %a, %b
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %v, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %d = icmp eq i64 %i.next, %n
  br i1 %d, label %exit, label %loop
exit:
  ret void
}

; A[i][j].z += 1 over rows of eight structures.
define void @grid(ptr %A, i64 %n, i64 %m) {
entry:
  br label %l1
l1:
  %i = phi i64 [ 0, %entry ], [ %i.next, %l1.latch ]
  br label %l2
l2:
  %j = phi i64 [ 0, %l1 ], [ %j.next, %l2 ]
  %pz = getelementptr inbounds [8 x %P], ptr %A, i64 %i, i64 %j, i32 2
  %z = load i32, ptr %pz, align 4
  %z1 = add i32 %z, 1
  store i32 %z1, ptr %pz, align 4
  %j.next = add nuw nsw i64 %j, 1
  %jd = icmp eq i64 %j.next, %m
  br i1 %jd, label %l1.latch, label %l2
l1.latch:
  %i.next = add nuw nsw i64 %i, 1
  %id = icmp eq i64 %i.next, %n
  br i1 %id, label %exit, label %l1
exit:
  ret void
}

; out[j] += r[i].pts[j].z: a field after each of two dimensions.
define void @fields2d(ptr %r, ptr %out, i64 %n, i64 %m) {
entry:
  br label %l1
l1:
  %i = phi i64 [ 0, %entry ], [ %i.next, %l1.latch ]
  br label %l2
l2:
  %j = phi i64 [ 0, %l1 ], [ %j.next, %l2 ]
  %pz = getelementptr inbounds %R, ptr %r, i64 %i, i32 1, i64 %j, i32 2
  %z = load i32, ptr %pz, align 4
  %po = getelementptr inbounds i32, ptr %out, i64 %j
  %o = load i32, ptr %po, align 4
  %s = add i32 %o, %z
  store i32 %s, ptr %po, align 4
  %j.next = add nuw nsw i64 %j, 1
  %jd = icmp eq i64 %j.next, %m
  br i1 %jd, label %l1.latch, label %l2
l1.latch:
  %i.next = add nuw nsw i64 %i, 1
  %id = icmp eq i64 %i.next, %n
  br i1 %id, label %exit, label %l1
exit:
  ret void
}

; out[i] = o[i].p.y: two fields after one dimension.
define void @nested(ptr %o, ptr %out, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %py = getelementptr inbounds %O, ptr %o, i64 %i, i32 1, i32 1
  %y = load i32, ptr %py, align 4
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %y, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %d = icmp eq i64 %i.next, %n
  br i1 %d, label %exit, label %loop
exit:
  ret void
}

; out[j] += o[i].p.z in the inner of two loops: the address does not
; change in the inner loop.
define void @hoisted(ptr %o, ptr %out, i64 %n, i64 %m) {
entry:
  br label %l1
l1:
  %i = phi i64 [ 0, %entry ], [ %i.next, %l1.latch ]
  br label %l2
l2:
  %j = phi i64 [ 0, %l1 ], [ %j.next, %l2 ]
  %pz = getelementptr inbounds %O, ptr %o, i64 %i, i32 1, i32 2
  %z = load i32, ptr %pz, align 4
  %po = getelementptr inbounds i32, ptr %out, i64 %j
  %v = load i32, ptr %po, align 4
  %s = add i32 %v, %z
  store i32 %s, ptr %po, align 4
  %j.next = add nuw nsw i64 %j, 1
  %jd = icmp eq i64 %j.next, %m
  br i1 %jd, label %l1.latch, label %l2
l1.latch:
  %i.next = add nuw nsw i64 %i, 1
  %id = icmp eq i64 %i.next, %n
  br i1 %id, label %exit, label %l1
exit:
  ret void
}

; out[j] = q.b[j] + q.a + pts[2].y: fields of globals after constant
; subscripts.
define void @global(ptr %out, i64 %m) {
entry:
  br label %loop
loop:
  %j = phi i64 [ 0, %entry ], [ %j.next, %loop ]
  %pb = getelementptr inbounds %Q, ptr @q, i64 0, i32 1, i64 %j
  %b = load i32, ptr %pb, align 4
  %a = load i32, ptr @q, align 4
  %py = getelementptr inbounds [4 x %P], ptr @pts, i64 0, i64 2, i32 1
  %y = load i32, ptr %py, align 4
  %ab = add i32 %a, %b
  %v = add i32 %ab, %y
  %po = getelementptr inbounds i32, ptr %out, i64 %j
  store i32 %v, ptr %po, align 4
  %j.next = add nuw nsw i64 %j, 1
  %d = icmp eq i64 %j.next, %m
  br i1 %d, label %exit, label %loop
exit:
  ret void
}

; p[i].y += 1 through getelementptrs that are not in bounds.
define void @wraps(ptr %p, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %py = getelementptr %P, ptr %p, i64 %i, i32 1
  %y = load i32, ptr %py, align 4
  %y1 = add i32 %y, 1
  store i32 %y1, ptr %py, align 4
  %i.next = add nuw nsw i64 %i, 1
  %d = icmp eq i64 %i.next, %n
  br i1 %d, label %exit, label %loop
exit:
  ret void
}
