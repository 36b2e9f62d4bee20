; Blobs of every kind the code generator's expression emitter makes: casts,
; a product and a pointer's address as integer, hoisted before the loop;
; maximum, minimum and sequential minimum in loop bounds; a read of a temp
; loads its slot. Blobs computed before the region already are read from
; there, unless what computed them may make poison.

target triple = "x86_64-pc-linux"

; out[i] = p[i] + zext(c) + sext(c) + a * b + (a & 255), with p[i] read
; through the integer address of p.
define void @casts(ptr %out, ptr %p, i64 %a, i64 %b, i32 %c, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pi = ptrtoint ptr %p to i64
  %off = shl nuw nsw i64 %i, 3
  %addr = add i64 %pi, %off
  %pp = inttoptr i64 %addr to ptr
  %x = load i64, ptr %pp, align 8
  %cz = zext i32 %c to i64
  %cs = sext i32 %c to i64
  %m = mul i64 %a, %b
  %t = trunc i64 %a to i8
  %tz = zext i8 %t to i64
  %s1 = add i64 %x, %cz
  %s2 = add i64 %s1, %cs
  %s3 = add i64 %s2, %m
  %s4 = add i64 %s3, %tz
  %po = getelementptr inbounds i64, ptr %out, i64 %i
  store i64 %s4, ptr %po, align 8
  %i.next = add nuw nsw i64 %i, 1
  %d = icmp eq i64 %i.next, %n
  br i1 %d, label %exit, label %loop
exit:
  ret void
}

; A loop left when either of two counts runs out (a sequential minimum of
; the two), then one bounded by the larger of two counts computed before
; the loops.
define void @bounds(ptr %out, i64 %n, i64 %m) {
entry:
  %hi = call i64 @llvm.smax.i64(i64 %n, i64 %m)
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %po = getelementptr inbounds i64, ptr %out, i64 %i
  store i64 %i, ptr %po, align 8
  %i.next = add nuw nsw i64 %i, 1
  %c1 = icmp slt i64 %i.next, %n
  %c2 = icmp slt i64 %i.next, %m
  %go = select i1 %c1, i1 %c2, i1 false
  br i1 %go, label %loop, label %second
second:
  %j = phi i64 [ 0, %loop ], [ %j.next, %second ]
  %p2 = getelementptr inbounds i64, ptr %out, i64 %j
  %v = load i64, ptr %p2, align 8
  %w = add i64 %v, 1
  store i64 %w, ptr %p2, align 8
  %j.next = add nuw nsw i64 %j, 1
  %c3 = icmp ult i64 %j.next, %hi
  br i1 %c3, label %second, label %exit
exit:
  ret void
}

; out[i] = a * b * i and out2[i] = zext(n) * i, where zext(n) is computed
; before the loop as it is, a * b only with a flag that makes poison on
; overflow.
define void @reuse(ptr %out, ptr %out2, i32 %n, i64 %a, i64 %b, i64 %k) {
entry:
  %nz = zext i32 %n to i64
  %ab = mul nsw i64 %a, %b
  %last = getelementptr inbounds i64, ptr %out2, i64 %k
  store i64 %ab, ptr %last, align 8
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %m = mul i64 %a, %b
  %r = mul i64 %i, %m
  %q = mul i64 %i, %nz
  %po = getelementptr inbounds i64, ptr %out, i64 %i
  store i64 %r, ptr %po, align 8
  %po2 = getelementptr inbounds i64, ptr %out2, i64 %i
  store i64 %q, ptr %po2, align 8
  %i.next = add nuw nsw i64 %i, 1
  %d = icmp eq i64 %i.next, %k
  br i1 %d, label %exit, label %loop
exit:
  ret void
}

; out[i] = zext(n) * i and out2[i] = (c + 1) * i. zext(n) is computed before
; the loop with a flag that makes poison, and the loop's exit test branches
; on it: the input is undefined whenever that value is poison. c + 1, also
; flagged, is only stored: nothing in the input depends on it being defined.
define void @reuse_flags(ptr %out, ptr %out2, ptr %last, i32 %n, i64 %c) {
entry:
  %nn = zext nneg i32 %n to i64
  %c1 = add nsw i64 %c, 1
  store i64 %c1, ptr %last, align 8
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %q = mul i64 %i, %nn
  %po = getelementptr inbounds i64, ptr %out, i64 %i
  store i64 %q, ptr %po, align 8
  %r = mul i64 %i, %c1
  %po2 = getelementptr inbounds i64, ptr %out2, i64 %i
  store i64 %r, ptr %po2, align 8
  %i.next = add nuw nsw i64 %i, 1
  %d = icmp eq i64 %i.next, %nn
  br i1 %d, label %exit, label %loop
exit:
  ret void
}

; out[i] = 6 * zext(n) * i and out2[i] = zext(max(m, 0)) * i: the
; expressions' own no-wrap facts (the product of a zero-extended value by
; a small constant; the extension of a value known non-negative) are
; carried by what computes them.
define void @flagged(ptr %out, ptr %out2, i32 %n, i32 %m, i64 %k) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %nz = zext i32 %n to i64
  %n6 = mul i64 %nz, 6
  %q = mul i64 %i, %n6
  %po = getelementptr inbounds i64, ptr %out, i64 %i
  store i64 %q, ptr %po, align 8
  %mp = call i32 @llvm.smax.i32(i32 %m, i32 0)
  %mz = zext i32 %mp to i64
  %r = mul i64 %i, %mz
  %po2 = getelementptr inbounds i64, ptr %out2, i64 %i
  store i64 %r, ptr %po2, align 8
  %i.next = add nuw nsw i64 %i, 1
  %d = icmp eq i64 %i.next, %k
  br i1 %d, label %exit, label %loop
exit:
  ret void
}

; out[i] = a * b * i, where a * b is computed before the loop with a flag
; that makes poison only when c is set, and there a branch on it makes
; the input undefined whenever it is poison. That block does not lead to
; the loop on every path, so neither its value nor its flag may stand in
; for a * b in the loop.
define void @reuse_guarded(ptr %out, ptr %last, i64 %c, i64 %a, i64 %b, i64 %k) {
entry:
  %set = icmp ne i64 %c, 0
  br i1 %set, label %then, label %join
then:
  %ab = mul nsw i64 %a, %b
  %pos = icmp sgt i64 %ab, 0
  br i1 %pos, label %keep, label %join
keep:
  store i64 %ab, ptr %last, align 8
  br label %join
join:
  br label %loop
loop:
  %i = phi i64 [ 0, %join ], [ %i.next, %loop ]
  %m = mul i64 %a, %b
  %r = mul i64 %i, %m
  %po = getelementptr inbounds i64, ptr %out, i64 %i
  store i64 %r, ptr %po, align 8
  %i.next = add nuw nsw i64 %i, 1
  %d = icmp eq i64 %i.next, %k
  br i1 %d, label %exit, label %loop
exit:
  ret void
}

; The same product under a test of c that every path to the loop passes:
; there the branch on a * b makes the input undefined whenever it is
; poison, and the loop reads it, flag and all.
define void @reuse_in_guard(ptr %out, ptr %last, i64 %c, i64 %a, i64 %b, i64 %k) {
entry:
  %set = icmp ne i64 %c, 0
  br i1 %set, label %then, label %exit
then:
  %ab = mul nsw i64 %a, %b
  %pos = icmp sgt i64 %ab, 0
  br i1 %pos, label %loop, label %exit
loop:
  %i = phi i64 [ 0, %then ], [ %i.next, %loop ]
  %m = mul i64 %a, %b
  %r = mul i64 %i, %m
  %po = getelementptr inbounds i64, ptr %out, i64 %i
  store i64 %r, ptr %po, align 8
  %i.next = add nuw nsw i64 %i, 1
  %d = icmp eq i64 %i.next, %k
  br i1 %d, label %exit, label %loop
exit:
  ret void
}

declare i64 @llvm.smax.i64(i64, i64)
declare i32 @llvm.smax.i32(i32, i32)
