; Placement of what does not change in a loop: a blob over values from
; before the region that the code before the region computes already is
; read from there, and an outer IV times a blob is computed once in the
; preheader of the loop below the level where they are defined; an IV of
; the current loop, a division that might trap and the read of a temp (its
; slot, which holds the value wherever it is read) stay where they are
; used. A whole expression (its sums, division
; and cast) goes to the preheader of the outermost loop in which it is
; invariant, and so is the address arithmetic of a reference, with the
; structure fields that follow a subscript.
; RUN: zemyx-opt -S -passes='loop-simplify,lcssa,hir-ssa-deconstruction,hir-cg,verify' \
; RUN:   -force-hir-cg %s | FileCheck %s
; RUN: zemyx-opt -S -passes='loop-simplify,lcssa,hir-ssa-deconstruction,hir-cg,verify' \
; RUN:   -force-hir-cg %S/Inputs/blobs.ll | FileCheck %s --check-prefix=BLOBS
; RUN: zemyx-opt -S -passes='loop-simplify,lcssa,hir-ssa-deconstruction,hir-cg,verify' \
; RUN:   -force-hir-cg %S/Inputs/expressions.ll | FileCheck %s --check-prefix=EXPR
; RUN: zemyx-opt -S -passes='loop-simplify,lcssa,hir-ssa-deconstruction,hir-cg,verify' \
; RUN:   -force-hir-cg %S/Inputs/addresses.ll | FileCheck %s --check-prefix=ADDR
; RUN: zemyx-opt -S -passes='loop-simplify,lcssa,hir-ssa-deconstruction,hir-cg,verify' \
; RUN:   -force-hir-cg %S/Inputs/structs.ll | FileCheck %s --check-prefix=FIELDS
; RUN: zemyx-opt -S -passes='loop-simplify,lcssa,hir-ssa-deconstruction,hir-cg,verify' \
; RUN:   -force-hir-cg %S/Inputs/coefficients.ll | FileCheck %s --check-prefix=COEF

; CHECK-LABEL: define void @place(
; CHECK: region.1:
; CHECK-NOT: zext i32 %n
; CHECK: br label %loop.[[L1:[0-9]+]]
; CHECK: loop.[[L1]]:
; CHECK: store i64 %gepload, ptr %[[K:t[0-9]+]]
; CHECK-NOT: load i64, ptr %[[K]]
; CHECK: %[[I1:[0-9]+]] = load i64, ptr %i1.i64
; CHECK-NEXT: mul i64 %nz, %[[I1]]
; CHECK: br label %loop.[[L2:[0-9]+]]
; CHECK: loop.[[L2]]:
; CHECK: load i64, ptr %i2.i64
; CHECK-NEXT: br label %loop.[[L3:[0-9]+]]
; CHECK: loop.[[L3]]:
; CHECK-NOT: zext i32 %n
; CHECK-NOT: load i64, ptr %i1.i64
; CHECK-NOT: load i64, ptr %i2.i64
; CHECK: %[[K]]. = load i64, ptr %[[K]]
; CHECK-NEXT: udiv i64 %m, %d
; CHECK: load i64, ptr %i3.i64
; CHECK: afterloop.[[L3]]:

define void @place(ptr %A, ptr %B, i32 %n, i64 %m, i64 %d) {
entry:
  %nz = zext i32 %n to i64
  br label %l1
l1:
  %i = phi i64 [ 0, %entry ], [ %i.next, %l1.latch ]
  %pk = getelementptr inbounds i64, ptr %B, i64 %i
  %k = load i64, ptr %pk
  br label %l2
l2:
  %j = phi i64 [ 0, %l1 ], [ %j.next, %l2.latch ]
  br label %l3
l3:
  %l = phi i64 [ 0, %l2 ], [ %l.next, %l3 ]
  %r1 = mul i64 %i, %nz
  %q = udiv i64 %m, %d
  %s1 = add i64 %r1, %k
  %s2 = add i64 %s1, %l
  %s3 = add i64 %s2, %q
  %s4 = add i64 %s3, %j
  %p = getelementptr inbounds i32, ptr %A, i64 %s4
  store i32 1, ptr %p
  %l.next = add nuw nsw i64 %l, 1
  %ld = icmp eq i64 %l.next, 4
  br i1 %ld, label %l2.latch, label %l3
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

; The expression emitter's kinds: a pointer's address as integer, a
; truncation, both extensions and a product, hoisted before the loop in the
; order the expression holds them; a read of a temp loads its slot under
; the slot's name and a dot. The sum of the terms that do not vary in the
; loop is made before it too, once; the loop adds the temp it reads.
; BLOBS-LABEL: define void @casts(
; BLOBS: region.1:
; BLOBS: %[[P:[0-9]+]] = ptrtoint ptr %p to i64
; BLOBS-NEXT: %[[T:[0-9]+]] = trunc i64 %a to i8
; BLOBS-NEXT: %[[TZ:[0-9]+]] = zext i8 %[[T]] to i64
; BLOBS-NEXT: %[[CZ:[0-9]+]] = zext i32 %c to i64
; BLOBS-NEXT: %[[S1:[0-9]+]] = add i64 %[[TZ]], %[[CZ]]
; BLOBS-NEXT: %[[CS:[0-9]+]] = sext i32 %c to i64
; BLOBS-NEXT: %[[S2:[0-9]+]] = add i64 %[[S1]], %[[CS]]
; BLOBS-NEXT: %[[M:[0-9]+]] = mul i64 %a, %b
; BLOBS-NEXT: %[[S3:[0-9]+]] = add i64 %[[S2]], %[[M]]
; BLOBS-NEXT: br label %loop.[[L:[0-9]+]]
; BLOBS: loop.[[L]]:
; BLOBS: add i64 %[[P]],
; BLOBS: store ptr %{{[0-9]+}}, ptr %[[X:t[0-9]+]]
; BLOBS-NEXT: %[[X]]. = load ptr, ptr %[[X]]
; BLOBS-NEXT: %gepload = load i64, ptr %[[X]].
; BLOBS-NOT: add i64 %{{.*}}, %[[CZ]]
; BLOBS: %[[Y:t[0-9]+]]. = load i64, ptr %[[Y]]
; BLOBS-NEXT: add i64 %[[S3]], %[[Y]].
; BLOBS: afterloop.[[L]]:
; Bounds: a sequential minimum tests its first operand for zero before it
; takes the minimum with the frozen second; maxima are the intrinsics.
; BLOBS-LABEL: define void @bounds(
; BLOBS: region.1:
; BLOBS: %[[N1:[0-9]+]] = call i64 @llvm.smax.i64(i64 1, i64 %n)
; BLOBS-NEXT: %[[A:[0-9]+]] = add nsw i64 -1, %[[N1]]
; BLOBS-NEXT: %[[M1:[0-9]+]] = call i64 @llvm.smax.i64(i64 1, i64 %m)
; BLOBS-NEXT: %[[B:[0-9]+]] = add nsw i64 -1, %[[M1]]
; BLOBS-NEXT: %[[Z:[0-9]+]] = icmp eq i64 %[[A]], 0
; BLOBS-NEXT: %[[F:[0-9]+]] = freeze i64 %[[B]]
; BLOBS-NEXT: %[[U:[0-9]+]] = call i64 @llvm.umin.i64(i64 %[[A]], i64 %[[F]])
; BLOBS-NEXT: %[[UB:[0-9]+]] = select i1 %[[Z]], i64 %[[A]], i64 %[[U]]
; BLOBS: %condloop.{{[0-9]+}} = icmp ne i64 %{{[0-9]+}}, %[[UB]]
; The second loop's bound reads smax(n, m) where the code before the
; region computes it, outside the region's loops as inside them.
; BLOBS: region.2:
; BLOBS-NOT: @llvm.smax
; BLOBS: call i64 @llvm.umax.i64(i64 1, i64 %hi)
; A blob the code before the region computes as it is is read from there;
; one computed only with a flag that may make poison is computed anew.
; BLOBS-LABEL: define void @reuse(
; BLOBS: region.1:
; BLOBS-NOT: zext i32 %n
; BLOBS: %[[AB:[0-9]+]] = mul i64 %a, %b
; BLOBS-NEXT: br label %loop.[[R:[0-9]+]]
; BLOBS: loop.[[R]]:
; BLOBS: mul i64 %[[AB]],
; BLOBS: mul i64 %nz,
; BLOBS: afterloop.[[R]]:
; A flagged value is read as it is, flag and all, where the input is
; undefined whenever it is poison: the bound and the product read zext(n)
; from before the region; c + 1 is computed anew.
; BLOBS-LABEL: define void @reuse_flags(
; BLOBS: region.1:
; BLOBS-NOT: zext i32 %n
; BLOBS: %[[UB:[0-9]+]] = add i64 %nn, -1
; BLOBS: %[[C1:[0-9]+]] = add i64 1, %c
; BLOBS-NEXT: br label %loop.[[F:[0-9]+]]
; BLOBS: loop.[[F]]:
; BLOBS: mul i64 %nn,
; BLOBS: mul i64 %[[C1]],
; BLOBS: %condloop.[[F]] = icmp ne i64 %{{[0-9]+}}, %[[UB]]
; A product and an extension carry the no-wrap facts of their own
; expressions: 6 * zext(n) cannot wrap either way, max(m, 0) is not
; negative.
; BLOBS-LABEL: define void @flagged(
; BLOBS: region.1:
; BLOBS: %[[NZ:[0-9]+]] = zext i32 %n to i64
; BLOBS-NEXT: %[[N6:[0-9]+]] = mul nuw nsw i64 6, %[[NZ]]
; BLOBS-NEXT: %[[MP:[0-9]+]] = call i32 @llvm.smax.i32(i32 0, i32 %m)
; BLOBS-NEXT: %[[MZ:[0-9]+]] = zext nneg i32 %[[MP]] to i64
; BLOBS: loop.[[G:[0-9]+]]:
; BLOBS: mul i64 %[[N6]],
; BLOBS: mul i64 %[[MZ]],
; BLOBS: afterloop.[[G]]:
; A flagged a * b computed on only some of the paths to the loop is not
; read there, and its flag does not pass to the product computed anew;
; computed on every path, under a branch on it, it is read flag and all.
; BLOBS-LABEL: define void @reuse_guarded(
; BLOBS: region.1:
; BLOBS: %[[AB2:[0-9]+]] = mul i64 %a, %b
; BLOBS-NEXT: br label %loop.[[H:[0-9]+]]
; BLOBS: loop.[[H]]:
; BLOBS-NOT: %ab
; BLOBS: mul i64 %[[AB2]],
; BLOBS: afterloop.[[H]]:
; BLOBS-LABEL: define void @reuse_in_guard(
; BLOBS: region.1:
; BLOBS-NOT: mul {{.*}}%a, %b
; BLOBS: loop.[[J:[0-9]+]]:
; BLOBS: mul i64 %ab,
; BLOBS: afterloop.[[J]]:

; (n + 3) / 2 in the inner of two loops is computed once before both, and so
; is the inner loop's bound.
; EXPR-LABEL: define void @div(
; EXPR: region.1:
; EXPR: store i64 0, ptr %i1.i64
; EXPR-NEXT: %[[UB:[0-9]+]] = add i64 %m, -1
; EXPR-NEXT: %[[S:[0-9]+]] = add i64 %n, 3
; EXPR-NEXT: %[[Q:[0-9]+]] = udiv i64 %[[S]], 2
; EXPR-NEXT: br label %loop.[[L1:[0-9]+]]
; EXPR: loop.[[L1]]:
; EXPR-NEXT: store i64 0, ptr %i2.i64
; EXPR-NEXT: br label %loop.[[L2:[0-9]+]]
; EXPR: loop.[[L2]]:
; EXPR-NOT: add i64 %n
; EXPR-NOT: udiv
; EXPR: store i64 %[[Q]], ptr
; EXPR: %condloop.[[L2]] = icmp ne i64 %{{[0-9]+}}, %[[UB]]
; sext(i1 + a + b) in the innermost of three loops varies only with i1: it
; is computed in the preheader of the second loop, with the IV it reads.
; EXPR-LABEL: define void @cast(
; EXPR: loop.[[C1:[0-9]+]]:
; EXPR: %[[AB:[0-9]+]] = add i32 %a, %b
; EXPR-NEXT: %[[I1:[0-9]+]] = load i64, ptr %i1.i64
; EXPR-NEXT: %[[I1T:[0-9]+]] = trunc i64 %[[I1]] to i32
; EXPR-NEXT: %[[SUM:[0-9]+]] = add i32 %[[AB]], %[[I1T]]
; EXPR-NEXT: %[[E:[0-9]+]] = sext i32 %[[SUM]] to i64
; EXPR-NEXT: br label %loop.[[C2:[0-9]+]]
; EXPR: loop.[[C2]]:
; EXPR-NEXT: store i64 0, ptr %i3.i64
; EXPR-NEXT: br label %loop.[[C3:[0-9]+]]
; EXPR: loop.[[C3]]:
; EXPR-NOT: sext
; EXPR: store i64 %[[E]], ptr
; EXPR: afterloop.[[C3]]:
; m / d may trap: the whole sum stays in the loop, a * b with it.
; EXPR-LABEL: define void @unsafe(
; EXPR: region.1:
; EXPR-NOT: mul
; EXPR: loop.[[U2:[0-9]+]]:
; EXPR-NOT: mul
; EXPR: loop.[[U3:[0-9]+]]:
; EXPR: %[[M:[0-9]+]] = mul i64 %a, %b
; EXPR-NEXT: %[[D:[0-9]+]] = udiv i64 %m, %d
; EXPR-NEXT: add i64 %[[M]], %[[D]]
; EXPR: afterloop.[[U3]]:
; A sum over a value read in the loop adds it where it is used, to the rest
; of the sum, made before the outermost loop in which it does not vary.
; EXPR-LABEL: define void @varies(
; EXPR: region.1:
; EXPR: %[[N3:[0-9]+]] = add i64 %n, 3
; EXPR-NEXT: br label %loop.[[V1:[0-9]+]]
; EXPR: loop.[[V2:[0-9]+]]:
; EXPR-NOT: add i64 %n
; EXPR: %[[X:t[0-9]+]]. = load i64, ptr %[[X]]
; EXPR-NEXT: add i64 %[[N3]], %[[X]].
; EXPR: afterloop.[[V2]]:
; i * n + n + 1 + j in the inner of two loops: what does not vary with j is
; summed once, in the inner loop's preheader, with the outer IV it reads;
; both references add j to that sum.
; EXPR-LABEL: define void @outer_sum(
; EXPR: loop.[[O1:[0-9]+]]:
; EXPR: %[[I:[0-9]+]] = load i64, ptr %i1.i64
; EXPR-NEXT: %[[IN:[0-9]+]] = mul i64 %n, %[[I]]
; EXPR-NEXT: %[[S:[0-9]+]] = add i64 %n, %[[IN]]
; EXPR-NEXT: %[[S1:[0-9]+]] = add i64 %[[S]], 1
; EXPR-NEXT: br label %loop.[[O2:[0-9]+]]
; EXPR: loop.[[O2]]:
; EXPR-NEXT: %[[J:[0-9]+]] = load i64, ptr %i2.i64
; EXPR-NEXT: %[[K:[0-9]+]] = add i64 %[[S1]], %[[J]]
; EXPR-NEXT: getelementptr inbounds i64, ptr %in, i64 %[[K]]
; EXPR-NOT: mul
; EXPR: %[[J2:[0-9]+]] = load i64, ptr %i2.i64
; EXPR-NEXT: %[[K2:[0-9]+]] = add i64 %[[S1]], %[[J2]]
; EXPR-NEXT: getelementptr inbounds i64, ptr %out, i64 %[[K2]]
; EXPR: afterloop.[[O2]]:
; A[n + 1] read in the inner of two loops: its address is computed once
; before both; the read stays in the inner loop.
; ADDR-LABEL: define void @invariant(
; ADDR: region.1:
; ADDR: %[[N1:[0-9]+]] = add i64 %n, 1
; ADDR-NEXT: %[[PA:[0-9]+]] = getelementptr inbounds i32, ptr %A, i64 %[[N1]]
; ADDR-NEXT: br label %loop.[[I1:[0-9]+]]
; ADDR: loop.[[I1]]:
; ADDR-NOT: getelementptr inbounds i32, ptr %A
; ADDR: loop.[[I2:[0-9]+]]:
; ADDR-NOT: getelementptr inbounds i32, ptr %A
; ADDR: %gepload = load i32, ptr %[[PA]], align 4
; ADDR: afterloop.[[I2]]:
; A[i][j] read in the innermost of three loops: the row in the preheader of
; the second loop, the element in the preheader of the third.
; ADDR-LABEL: define void @rows(
; ADDR: loop.[[R1:[0-9]+]]:
; ADDR: %[[I:[0-9]+]] = load i64, ptr %i1.i64
; ADDR-NEXT: %[[ROW:[0-9]+]] = getelementptr inbounds [16 x i32], ptr %A, i64 %[[I]]
; ADDR-NEXT: br label %loop.[[R2:[0-9]+]]
; ADDR: loop.[[R2]]:
; ADDR: %[[J:[0-9]+]] = load i64, ptr %i2.i64
; ADDR-NEXT: %[[EL:[0-9]+]] = getelementptr inbounds i32, ptr %[[ROW]], i64 %[[J]]
; ADDR-NEXT: br label %loop.[[R3:[0-9]+]]
; ADDR: loop.[[R3]]:
; ADDR-NOT: getelementptr inbounds [16 x i32]
; ADDR-NEXT: %gepload = load i32, ptr %[[EL]], align 4
; ADDR: afterloop.[[R3]]:
; A[i + j] varies in the inner loop: it is computed there, just before the
; read.
; ADDR-LABEL: define void @varies(
; ADDR: loop.[[V2:[0-9]+]]:
; ADDR: %[[IJ:[0-9]+]] = add i64
; ADDR-NEXT: %[[P:[0-9]+]] = getelementptr inbounds i32, ptr %A, i64 %[[IJ]]
; ADDR-NEXT: %gepload = load i32, ptr %[[P]], align 4
; ADDR: afterloop.[[V2]]:
; The fields after a subscript are selected by the subscript's own
; getelementptr, one per address: p[i].y, p[i].z and p[i].x.
; FIELDS-LABEL: define void @aos(
; FIELDS: loop.[[A:[0-9]+]]:
; FIELDS-NEXT: %[[I:[0-9]+]] = load i64, ptr %i1.i64
; FIELDS-NEXT: %[[Y:[0-9]+]] = getelementptr inbounds %P, ptr %p, i64 %[[I]], i32 1
; FIELDS-NEXT: %gepload = load i32, ptr %[[Y]]
; FIELDS: %[[I2:[0-9]+]] = load i64, ptr %i1.i64
; FIELDS-NEXT: %[[Z:[0-9]+]] = getelementptr inbounds %P, ptr %p, i64 %[[I2]], i32 2
; FIELDS-NEXT: %gepload1 = load i32, ptr %[[Z]]
; FIELDS: %[[I3:[0-9]+]] = load i64, ptr %i1.i64
; FIELDS-NEXT: %[[X:[0-9]+]] = getelementptr inbounds %P, ptr %p, i64 %[[I3]], i32 0
; FIELDS-NOT: getelementptr
; FIELDS: store i32 %{{[0-9]+}}, ptr %[[X]]
; FIELDS: afterloop.[[A]]:
; s->a[i] and s->b[i + 1]: the field after the outer dimension is always
; a "nofold.gep" of its own, over the base, before the loop.
; FIELDS-LABEL: define void @soa(
; FIELDS: region.1:
; FIELDS-NOT: getelementptr
; FIELDS: %nofold.gep = getelementptr inbounds %S, ptr %s, i64 0, i32 0
; FIELDS-NEXT: %nofold.gep1 = getelementptr inbounds %S, ptr %s, i64 0, i32 1
; FIELDS-NEXT: br label %loop.[[S:[0-9]+]]
; FIELDS: loop.[[S]]:
; FIELDS: getelementptr inbounds i32, ptr %nofold.gep, i64
; FIELDS: getelementptr inbounds i32, ptr %nofold.gep1, i64
; A[i][j].z: the row before the inner loop, the element and its field in
; one getelementptr.
; FIELDS-LABEL: define void @grid(
; FIELDS: %[[ROW:[0-9]+]] = getelementptr inbounds [8 x %P], ptr %A, i64
; FIELDS: loop.[[G:[0-9]+]]:
; FIELDS-NEXT: %[[J:[0-9]+]] = load i64, ptr %i2.i64
; FIELDS-NEXT: %[[GZ:[0-9]+]] = getelementptr inbounds %P, ptr %[[ROW]], i64 %[[J]], i32 2
; FIELDS-NEXT: %gepload = load i32, ptr %[[GZ]]
; r[i].pts[j].z: a field after each of the two dimensions, the outer
; named, the inner one unnamed.
; FIELDS-LABEL: define void @fields2d(
; FIELDS: %[[RI:[0-9]+]] = load i64, ptr %i1.i64
; FIELDS-NEXT: %nofold.gep = getelementptr inbounds %R, ptr %r, i64 %[[RI]], i32 1
; FIELDS-NEXT: br label %loop.[[F:[0-9]+]]
; FIELDS: loop.[[F]]:
; FIELDS-NEXT: %[[RJ:[0-9]+]] = load i64, ptr %i2.i64
; FIELDS-NEXT: %[[RZ:[0-9]+]] = getelementptr inbounds %P, ptr %nofold.gep, i64 %[[RJ]], i32 2
; FIELDS-NEXT: %gepload = load i32, ptr %[[RZ]]
; o[i].p.y: two fields of nested structures.
; FIELDS-LABEL: define void @nested(
; FIELDS: %[[NI:[0-9]+]] = load i64, ptr %i1.i64
; FIELDS-NEXT: %[[NY:[0-9]+]] = getelementptr inbounds %O, ptr %o, i64 %[[NI]], i32 1, i32 1
; FIELDS-NEXT: %gepload = load i32, ptr %[[NY]]
; o[i].p.z read in the inner loop: the one getelementptr goes before it.
; FIELDS-LABEL: define void @hoisted(
; FIELDS: %[[HI:[0-9]+]] = load i64, ptr %i1.i64
; FIELDS-NEXT: %[[HZ:[0-9]+]] = getelementptr inbounds %O, ptr %o, i64 %[[HI]], i32 1, i32 2
; FIELDS-NEXT: br label %loop.[[H:[0-9]+]]
; FIELDS: loop.[[H]]:
; FIELDS-NOT: getelementptr inbounds %O
; FIELDS: %gepload = load i32, ptr %[[HZ]]
; q.b[j] over a global: the outer field is made although it is a
; constant; pts[2].y, a field after dimension 1, folds.
; FIELDS-LABEL: define void @global(
; FIELDS: region.1:
; FIELDS: %nofold.gep = getelementptr inbounds %Q, ptr @q, i64 0, i32 1
; FIELDS: loop.[[Q:[0-9]+]]:
; FIELDS: getelementptr inbounds i32, ptr %nofold.gep, i64
; FIELDS: load i32, ptr getelementptr inbounds (%P,
; A subscript that is not in bounds keeps the whole getelementptr out of
; bounds.
; FIELDS-LABEL: define void @wraps(
; FIELDS: %[[WI:[0-9]+]] = load i64, ptr %i1.i64
; FIELDS-NEXT: %[[WY:[0-9]+]] = getelementptr %P, ptr %p, i64 %[[WI]], i32 1
; FIELDS-NEXT: %gepload = load i32, ptr %[[WY]]

; (4 * n + k) * m with k read in the outer loop: 4 * n, which no loop
; changes, is computed before both loops; the sum and the product with k,
; and the read of k, before the inner loop only.
; COEF-LABEL: define void @parts(
; COEF: region.1:
; COEF: %[[N4:[0-9]+]] = mul i64 4, %n
; COEF-NEXT: br label %loop.[[P1:[0-9]+]]
; COEF: loop.[[P1]]:
; COEF: store i64 %gepload, ptr %[[K:t[0-9]+]]
; COEF: %[[K]]. = load i64, ptr %[[K]]
; COEF-NEXT: %[[S:[0-9]+]] = add i64 %[[N4]], %[[K]].
; COEF-NEXT: %[[B:[0-9]+]] = mul i64 %[[S]], %m
; COEF-NEXT: br label %loop.[[P2:[0-9]+]]
; COEF: loop.[[P2]]:
; COEF-NOT: mul
; COEF: add i64 %[[B]],
; COEF: afterloop.[[P2]]:
; The coefficient goes into the blob's product, computed before the
; loops: -4 as 4 times the blob, negated where it is used; -3 and 3 as
; they are.
; COEF-LABEL: define void @coeffs(
; COEF: region.1:
; COEF: %[[M4:[0-9]+]] = mul i64 4, %n
; COEF-NEXT: %[[M3:[0-9]+]] = mul i64 -3, %n
; COEF-NEXT: %[[P3:[0-9]+]] = mul i64 3, %n
; COEF-NEXT: br label %loop.[[C1:[0-9]+]]
; COEF: loop.[[C1]]:
; COEF-NOT: mul
; COEF: br label %loop.[[C2:[0-9]+]]
; COEF: loop.[[C2]]:
; COEF-NEXT: %[[NEG:[0-9]+]] = sub i64 0, %[[M4]]
; COEF-NEXT: %[[J4:[0-9]+]] = load i64, ptr %i2.i64
; COEF-NEXT: add i64 %[[NEG]], %[[J4]]
; COEF-NOT: mul
; COEF: add i64 %[[M3]], %{{[0-9]+}}
; COEF-NOT: mul
; COEF: add i64 %[[P3]], %{{[0-9]+}}
; COEF: afterloop.[[C2]]:
; With 4 * n computed before the region, that part of the blob is read
; from there.
; COEF-LABEL: define void @partsbefore(
; COEF: %n4 = shl i64 %n, 2
; COEF: region.1:
; COEF-NOT: mul
; COEF: br label %loop.[[Q1:[0-9]+]]
; COEF: loop.[[Q1]]:
; COEF: %[[K:t[0-9]+]]. = load i64, ptr %[[K]]
; COEF-NEXT: %[[S:[0-9]+]] = add i64 %n4, %[[K]].
; COEF-NEXT: mul i64 %[[S]], %m
; COEF-NEXT: br label %loop.{{[0-9]+}}
