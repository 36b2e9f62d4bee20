; The iterative quicksort routine by its exact shape ("is-qsort-sort-routine"):
; swap-type set-up, insertion sort below 7 elements, median of three (nested
; above 40), three-way partition with a swap counter, insertion sort when
; nothing was swapped, exchange of the equal runs, recursion on the left
; part and a jump back for the right one. Its swap and median helpers get
; "must-be-qsort-swapfunc" and "must-be-qsort-med3"; the four calls through
; the comparison argument get "must-be-qsort-compare", the calls passing it
; on do not. Insertion sorts calling different swap helpers, recursion on
; the right part, a store between the median calls, or a small-array bound
; of 8 give no mark.
; RUN: zemyx-opt -S -passes=functionrecognizer %s | FileCheck %s
; RUN: zemyx-opt -S -passes=functionrecognizer -funcrec-qsort=false %s | FileCheck %s --check-prefix=OFF
; OFF-NOT: qsort

; CHECK: define void @sort(ptr %base, i64 %count, i64 %es, ptr %cmp) #[[SORT:[0-9]+]]
; CHECK: %cr.i1 = call i32 %cmp(ptr %prev.i1, ptr %pl.i1) #[[COMPARE:[0-9]+]]
; CHECK: call ptr @med3(ptr %a, ptr %a.d, ptr %a.2d, ptr %cmp){{$}}
; CHECK: call ptr @med3(ptr %q1, ptr %q2, ptr %q3, ptr %cmp){{$}}
; CHECK: %rr1 = call i32 %cmp(ptr %pb1, ptr %a) #[[COMPARE]]
; CHECK: %rr2 = call i32 %cmp(ptr %pc2, ptr %a) #[[COMPARE]]
; CHECK: %cr.i2 = call i32 %cmp(ptr %prev.i2, ptr %pl.i2) #[[COMPARE]]
; CHECK: call void @sort(ptr %a, i64 %cnt, i64 %es, ptr %cmp){{$}}
; CHECK: define void @sort_two_swaps(ptr %base, i64 %count, i64 %es, ptr %cmp) {
; CHECK: define void @sort_right_recursion(ptr %base, i64 %count, i64 %es, ptr %cmp) {
; CHECK: define void @sort_store_between_medians(ptr %base, i64 %count, i64 %es, ptr %cmp) {
; CHECK: define void @sort_bound_8(ptr %base, i64 %count, i64 %es, ptr %cmp) {
; CHECK: declare void @swapfunc(ptr, ptr, i32, i32, i32) #[[SWAP:[0-9]+]]
; CHECK: declare void @otherswap(ptr, ptr, i32, i32, i32){{$}}
; CHECK: declare ptr @med3(ptr, ptr, ptr, ptr) #[[MED3:[0-9]+]]
; CHECK-DAG: attributes #[[SORT]] = { "is-qsort-sort-routine" }
; CHECK-DAG: attributes #[[SWAP]] = { "must-be-qsort-swapfunc" }
; CHECK-DAG: attributes #[[MED3]] = { "must-be-qsort-med3" }
; CHECK-DAG: attributes #[[COMPARE]] = { "must-be-qsort-compare" }

define void @sort(ptr %base, i64 %count, i64 %es, ptr %cmp) {
entry:
  %nes = sub i64 0, %es
  br label %h0
h0:
  %a = phi ptr [ %base, %entry ], [ %a.next, %gl ]
  %n = phi i64 [ %count, %entry ], [ %n.next, %gl ]
  %ai = ptrtoint ptr %a to i64
  %d0 = sub i64 %ai, 0
  %r0 = urem i64 %d0, 8
  %t0 = icmp ne i64 %r0, 0
  br i1 %t0, label %j8, label %b1.8
b1.8:
  %r1 = urem i64 %es, 8
  %t1 = icmp ne i64 %r1, 0
  br i1 %t1, label %j8, label %b2.8
b2.8:
  %e8 = icmp eq i64 %es, 8
  %s8 = select i1 %e8, i32 0, i32 1
  br label %j8
j8:
  %sl = phi i32 [ 2, %h0 ], [ 2, %b1.8 ], [ %s8, %b2.8 ]
  %ai4 = ptrtoint ptr %a to i64
  %d4 = sub i64 %ai4, 0
  %r4 = urem i64 %d4, 4
  %t4 = icmp ne i64 %r4, 0
  br i1 %t4, label %j4, label %b1.4
b1.4:
  %r5 = urem i64 %es, 4
  %t5 = icmp ne i64 %r5, 0
  br i1 %t5, label %j4, label %b2.4
b2.4:
  %e4 = icmp eq i64 %es, 4
  %s4 = select i1 %e4, i32 0, i32 1
  br label %j4
j4:
  %si = phi i32 [ 2, %j8 ], [ 2, %b1.4 ], [ %s4, %b2.4 ]
  %small = icmp ult i64 %n, 7
  br i1 %small, label %ins1, label %p0
ins1:
  %pm0.i1 = getelementptr i8, ptr %a, i64 %es
  br label %ih1.i1
ih1.i1:
  %pm.i1 = phi ptr [ %pm0.i1, %ins1 ], [ %pm.inc.i1, %ol.i1 ]
  %tot.i1 = mul i64 %n, %es
  %end.i1 = getelementptr i8, ptr %a, i64 %tot.i1
  %c.i1 = icmp ult ptr %pm.i1, %end.i1
  br i1 %c.i1, label %ib1.i1, label %ix.i1
ib1.i1:
  br label %ih2.i1
ih2.i1:
  %pl.i1 = phi ptr [ %pm.i1, %ib1.i1 ], [ %pl.dec.i1, %il.i1 ]
  %g.i1 = icmp ugt ptr %pl.i1, %a
  br i1 %g.i1, label %ic.i1, label %ol.i1
ic.i1:
  %prev.i1 = getelementptr i8, ptr %pl.i1, i64 %nes
  %cr.i1 = call i32 %cmp(ptr %prev.i1, ptr %pl.i1)
  %gt.i1 = icmp sgt i32 %cr.i1, 0
  br i1 %gt.i1, label %sw.i1, label %ol.i1
sw.i1:
  %z8.i1 = icmp eq i32 %sl, 0
  br i1 %z8.i1, label %l8.i1, label %bp.i1
l8.i1:
  %lx8.i1 = load i64, ptr %pl.i1
  %ly8.i1 = load i64, ptr %prev.i1
  store i64 %ly8.i1, ptr %pl.i1
  store i64 %lx8.i1, ptr %prev.i1
  br label %il.i1
bp.i1:
  %z4.i1 = icmp eq i32 %si, 0
  br i1 %z4.i1, label %l4.i1, label %lc.i1
l4.i1:
  %lx4.i1 = load i32, ptr %pl.i1
  %ly4.i1 = load i32, ptr %prev.i1
  store i32 %ly4.i1, ptr %pl.i1
  store i32 %lx4.i1, ptr %prev.i1
  br label %il.i1
lc.i1:
  %tes.i1 = trunc i64 %es to i32
  call void @swapfunc(ptr %pl.i1, ptr %prev.i1, i32 %tes.i1, i32 %sl, i32 %si)
  br label %il.i1
il.i1:
  %pl.dec.i1 = getelementptr i8, ptr %pl.i1, i64 %nes
  br label %ih2.i1
ol.i1:
  %pm.inc.i1 = getelementptr i8, ptr %pm.i1, i64 %es
  br label %ih1.i1
ix.i1:
  br label %ret
p0:
  %h = udiv i64 %n, 2
  %hm = mul i64 %h, %es
  %pm = getelementptr i8, ptr %a, i64 %hm
  %big = icmp ugt i64 %n, 7
  br i1 %big, label %p1, label %j7
p1:
  %n1 = sub i64 %n, 1
  %n1m = mul i64 %n1, %es
  %pn = getelementptr i8, ptr %a, i64 %n1m
  %huge = icmp ugt i64 %n, 40
  br i1 %huge, label %p2, label %p3
p2:
  %n8 = udiv i64 %n, 8
  %d = mul i64 %n8, %es
  %d2 = mul i64 2, %d
  %a.d = getelementptr i8, ptr %a, i64 %d
  %a.2d = getelementptr i8, ptr %a, i64 %d2
  %m1 = call ptr @med3(ptr %a, ptr %a.d, ptr %a.2d, ptr %cmp)
  %nd = sub i64 0, %d
  %pm.nd = getelementptr i8, ptr %pm, i64 %nd
  %pm.d = getelementptr i8, ptr %pm, i64 %d
  %m2 = call ptr @med3(ptr %pm.nd, ptr %pm, ptr %pm.d, ptr %cmp)
  %spill = load i64, ptr %pm
  %nd2 = sub i64 0, %d2
  %pn.nd2 = getelementptr i8, ptr %pn, i64 %nd2
  %pn.nd = getelementptr i8, ptr %pn, i64 %nd
  %m3 = call ptr @med3(ptr %pn.nd2, ptr %pn.nd, ptr %pn, ptr %cmp)
  br label %p3
p3:
  %q3 = phi ptr [ %m3, %p2 ], [ %pn, %p1 ]
  %q2 = phi ptr [ %m2, %p2 ], [ %pm, %p1 ]
  %q1 = phi ptr [ %m1, %p2 ], [ %a, %p1 ]
  %mm = call ptr @med3(ptr %q1, ptr %q2, ptr %q3, ptr %cmp)
  br label %j7
j7:
  %pmf = phi ptr [ %pm, %p0 ], [ %mm, %p3 ]
  %z8.s = icmp eq i32 %sl, 0
  br i1 %z8.s, label %l8.s, label %bp.s
l8.s:
  %lx8.s = load i64, ptr %a
  %ly8.s = load i64, ptr %pmf
  store i64 %ly8.s, ptr %a
  store i64 %lx8.s, ptr %pmf
  br label %jsw
bp.s:
  %z4.s = icmp eq i32 %si, 0
  br i1 %z4.s, label %l4.s, label %lc.s
l4.s:
  %lx4.s = load i32, ptr %a
  %ly4.s = load i32, ptr %pmf
  store i32 %ly4.s, ptr %a
  store i32 %lx4.s, ptr %pmf
  br label %jsw
lc.s:
  %tes.s = trunc i64 %es to i32
  call void @swapfunc(ptr %a, ptr %pmf, i32 %tes.s, i32 %sl, i32 %si)
  br label %jsw
jsw:
  %pb0 = getelementptr i8, ptr %a, i64 %es
  %n1b = sub i64 %n, 1
  %n1bm = mul i64 %n1b, %es
  %pc0 = getelementptr i8, ptr %a, i64 %n1bm
  br label %ph
ph:
  %sc = phi i32 [ 0, %jsw ], [ 1, %j3 ]
  %pd = phi ptr [ %pc0, %jsw ], [ %pd2, %j3 ]
  %pc = phi ptr [ %pc0, %jsw ], [ %pc.n, %j3 ]
  %pb = phi ptr [ %pb0, %jsw ], [ %pb.n, %j3 ]
  %pa = phi ptr [ %pb0, %jsw ], [ %pa1, %j3 ]
  br label %w1
w1:
  %sc1 = phi i32 [ %sc, %ph ], [ %sc.n, %k1 ]
  %pb1 = phi ptr [ %pb, %ph ], [ %pb.inc, %k1 ]
  %pa1 = phi ptr [ %pa, %ph ], [ %pa.n, %k1 ]
  %le = icmp ule ptr %pb1, %pc
  br i1 %le, label %w1t, label %w2
w1t:
  %rr1 = call i32 %cmp(ptr %pb1, ptr %a)
  %le0 = icmp sle i32 %rr1, 0
  br i1 %le0, label %w1e, label %w2
w1e:
  %eq0 = icmp eq i32 %rr1, 0
  br i1 %eq0, label %sw.p1, label %k1
sw.p1:
  %z8.p1 = icmp eq i32 %sl, 0
  br i1 %z8.p1, label %l8.p1, label %bp.p1
l8.p1:
  %lx8.p1 = load i64, ptr %pa1
  %ly8.p1 = load i64, ptr %pb1
  store i64 %ly8.p1, ptr %pa1
  store i64 %lx8.p1, ptr %pb1
  br label %j1
bp.p1:
  %z4.p1 = icmp eq i32 %si, 0
  br i1 %z4.p1, label %l4.p1, label %lc.p1
l4.p1:
  %lx4.p1 = load i32, ptr %pa1
  %ly4.p1 = load i32, ptr %pb1
  store i32 %ly4.p1, ptr %pa1
  store i32 %lx4.p1, ptr %pb1
  br label %j1
lc.p1:
  %tes.p1 = trunc i64 %es to i32
  call void @swapfunc(ptr %pa1, ptr %pb1, i32 %tes.p1, i32 %sl, i32 %si)
  br label %j1
j1:
  %pa.inc = getelementptr i8, ptr %pa1, i64 %es
  br label %k1
k1:
  %sc.n = phi i32 [ 1, %j1 ], [ %sc1, %w1e ]
  %pa.n = phi ptr [ %pa.inc, %j1 ], [ %pa1, %w1e ]
  %pb.inc = getelementptr i8, ptr %pb1, i64 %es
  br label %w1
w2:
  br label %w3
w3:
  %sc2 = phi i32 [ %sc1, %w2 ], [ %sc.m, %k2 ]
  %pd2 = phi ptr [ %pd, %w2 ], [ %pd.n, %k2 ]
  %pc2 = phi ptr [ %pc, %w2 ], [ %pc.dec, %k2 ]
  %le2 = icmp ule ptr %pb1, %pc2
  br i1 %le2, label %w3t, label %w4
w3t:
  %rr2 = call i32 %cmp(ptr %pc2, ptr %a)
  %ge0 = icmp sge i32 %rr2, 0
  br i1 %ge0, label %w3e, label %w4
w3e:
  %eq2 = icmp eq i32 %rr2, 0
  br i1 %eq2, label %sw.p2, label %k2
sw.p2:
  %z8.p2 = icmp eq i32 %sl, 0
  br i1 %z8.p2, label %l8.p2, label %bp.p2
l8.p2:
  %lx8.p2 = load i64, ptr %pc2
  %ly8.p2 = load i64, ptr %pd2
  store i64 %ly8.p2, ptr %pc2
  store i64 %lx8.p2, ptr %pd2
  br label %j2
bp.p2:
  %z4.p2 = icmp eq i32 %si, 0
  br i1 %z4.p2, label %l4.p2, label %lc.p2
l4.p2:
  %lx4.p2 = load i32, ptr %pc2
  %ly4.p2 = load i32, ptr %pd2
  store i32 %ly4.p2, ptr %pc2
  store i32 %lx4.p2, ptr %pd2
  br label %j2
lc.p2:
  %tes.p2 = trunc i64 %es to i32
  call void @swapfunc(ptr %pc2, ptr %pd2, i32 %tes.p2, i32 %sl, i32 %si)
  br label %j2
j2:
  %pd.dec = getelementptr i8, ptr %pd2, i64 %nes
  br label %k2
k2:
  %sc.m = phi i32 [ 1, %j2 ], [ %sc2, %w3e ]
  %pd.n = phi ptr [ %pd.dec, %j2 ], [ %pd2, %w3e ]
  %pc.dec = getelementptr i8, ptr %pc2, i64 %nes
  br label %w3
w4:
  %cross = icmp ugt ptr %pb1, %pc2
  br i1 %cross, label %e, label %sw.p3
sw.p3:
  %z8.p3 = icmp eq i32 %sl, 0
  br i1 %z8.p3, label %l8.p3, label %bp.p3
l8.p3:
  %lx8.p3 = load i64, ptr %pb1
  %ly8.p3 = load i64, ptr %pc2
  store i64 %ly8.p3, ptr %pb1
  store i64 %lx8.p3, ptr %pc2
  br label %j3
bp.p3:
  %z4.p3 = icmp eq i32 %si, 0
  br i1 %z4.p3, label %l4.p3, label %lc.p3
l4.p3:
  %lx4.p3 = load i32, ptr %pb1
  %ly4.p3 = load i32, ptr %pc2
  store i32 %ly4.p3, ptr %pb1
  store i32 %lx4.p3, ptr %pc2
  br label %j3
lc.p3:
  %tes.p3 = trunc i64 %es to i32
  call void @swapfunc(ptr %pb1, ptr %pc2, i32 %tes.p3, i32 %sl, i32 %si)
  br label %j3
j3:
  %pb.n = getelementptr i8, ptr %pb1, i64 %es
  %pc.n = getelementptr i8, ptr %pc2, i64 %nes
  br label %ph
e:
  %none = icmp eq i32 %sc2, 0
  br i1 %none, label %ins2, label %fb
ins2:
  %pm0.i2 = getelementptr i8, ptr %a, i64 %es
  br label %ih1.i2
ih1.i2:
  %pm.i2 = phi ptr [ %pm0.i2, %ins2 ], [ %pm.inc.i2, %ol.i2 ]
  %tot.i2 = mul i64 %n, %es
  %end.i2 = getelementptr i8, ptr %a, i64 %tot.i2
  %c.i2 = icmp ult ptr %pm.i2, %end.i2
  br i1 %c.i2, label %ib1.i2, label %ix.i2
ib1.i2:
  br label %ih2.i2
ih2.i2:
  %pl.i2 = phi ptr [ %pm.i2, %ib1.i2 ], [ %pl.dec.i2, %il.i2 ]
  %g.i2 = icmp ugt ptr %pl.i2, %a
  br i1 %g.i2, label %ic.i2, label %ol.i2
ic.i2:
  %prev.i2 = getelementptr i8, ptr %pl.i2, i64 %nes
  %cr.i2 = call i32 %cmp(ptr %prev.i2, ptr %pl.i2)
  %gt.i2 = icmp sgt i32 %cr.i2, 0
  br i1 %gt.i2, label %sw.i2, label %ol.i2
sw.i2:
  %z8.i2 = icmp eq i32 %sl, 0
  br i1 %z8.i2, label %l8.i2, label %bp.i2
l8.i2:
  %lx8.i2 = load i64, ptr %pl.i2
  %ly8.i2 = load i64, ptr %prev.i2
  store i64 %ly8.i2, ptr %pl.i2
  store i64 %lx8.i2, ptr %prev.i2
  br label %il.i2
bp.i2:
  %z4.i2 = icmp eq i32 %si, 0
  br i1 %z4.i2, label %l4.i2, label %lc.i2
l4.i2:
  %lx4.i2 = load i32, ptr %pl.i2
  %ly4.i2 = load i32, ptr %prev.i2
  store i32 %ly4.i2, ptr %pl.i2
  store i32 %lx4.i2, ptr %prev.i2
  br label %il.i2
lc.i2:
  %tes.i2 = trunc i64 %es to i32
  call void @swapfunc(ptr %pl.i2, ptr %prev.i2, i32 %tes.i2, i32 %sl, i32 %si)
  br label %il.i2
il.i2:
  %pl.dec.i2 = getelementptr i8, ptr %pl.i2, i64 %nes
  br label %ih2.i2
ol.i2:
  %pm.inc.i2 = getelementptr i8, ptr %pm.i2, i64 %es
  br label %ih1.i2
ix.i2:
  br label %ret
fb:
  %tn = mul i64 %n, %es
  %pn2 = getelementptr i8, ptr %a, i64 %tn
  %pa1i = ptrtoint ptr %pa1 to i64
  %ai2 = ptrtoint ptr %a to i64
  %u1 = sub i64 %pa1i, %ai2
  %pb1i = ptrtoint ptr %pb1 to i64
  %v1 = sub i64 %pb1i, %pa1i
  %lt1 = icmp slt i64 %u1, %v1
  br i1 %lt1, label %mt1, label %mf1
mt1:
  %u1.t = sub i64 %pa1i, %ai2
  br label %m1b
mf1:
  %v1.f = sub i64 %pb1i, %pa1i
  br label %m1b
m1b:
  %dd1 = phi i64 [ %u1.t, %mt1 ], [ %v1.f, %mf1 ]
  %pos1 = icmp ugt i64 %dd1, 0
  br i1 %pos1, label %vs1, label %nn1
vs1:
  %ndd1 = sub i64 0, %dd1
  %src1 = getelementptr i8, ptr %pb1, i64 %ndd1
  %tdd1 = trunc i64 %dd1 to i32
  call void @swapfunc(ptr %a, ptr %src1, i32 %tdd1, i32 %sl, i32 %si)
  br label %nn1
nn1:
  %pd2i = ptrtoint ptr %pd2 to i64
  %pc2i = ptrtoint ptr %pc2 to i64
  %u2 = sub i64 %pd2i, %pc2i
  %pni = ptrtoint ptr %pn2 to i64
  %v2a = sub i64 %pni, %pd2i
  %v2 = sub i64 %v2a, %es
  %lt2 = icmp slt i64 %u2, %v2
  br i1 %lt2, label %mt2, label %mf2
mt2:
  %u2.t = sub i64 %pd2i, %pc2i
  br label %m2b
mf2:
  %v2a.f = sub i64 %pni, %pd2i
  %v2.f = sub i64 %v2a.f, %es
  br label %m2b
m2b:
  %dd2 = phi i64 [ %u2.t, %mt2 ], [ %v2.f, %mf2 ]
  %pos2 = icmp ugt i64 %dd2, 0
  br i1 %pos2, label %vs2, label %o
vs2:
  %ndd2 = sub i64 0, %dd2
  %src2 = getelementptr i8, ptr %pn2, i64 %ndd2
  %tdd2 = trunc i64 %dd2 to i32
  call void @swapfunc(ptr %pb1, ptr %src2, i32 %tdd2, i32 %sl, i32 %si)
  br label %o
o:
  %pb1o = ptrtoint ptr %pb1 to i64
  %pa1o = ptrtoint ptr %pa1 to i64
  %r1d = sub i64 %pb1o, %pa1o
  %rec = icmp ugt i64 %r1d, %es
  br i1 %rec, label %rc, label %q
rc:
  %cnt = udiv i64 %r1d, %es
  call void @sort(ptr %a, i64 %cnt, i64 %es, ptr %cmp)
  br label %q
q:
  %pd2q = ptrtoint ptr %pd2 to i64
  %pc2q = ptrtoint ptr %pc2 to i64
  %r2d = sub i64 %pd2q, %pc2q
  %more = icmp ugt i64 %r2d, %es
  br i1 %more, label %gl, label %rb
gl:
  %nr2 = sub i64 0, %r2d
  %a.next = getelementptr i8, ptr %pn2, i64 %nr2
  %n.next = udiv i64 %r2d, %es
  br label %h0
rb:
  br label %ret
ret:
  ret void
}

define void @sort_two_swaps(ptr %base, i64 %count, i64 %es, ptr %cmp) {
entry:
  %nes = sub i64 0, %es
  br label %h0
h0:
  %a = phi ptr [ %base, %entry ], [ %a.next, %gl ]
  %n = phi i64 [ %count, %entry ], [ %n.next, %gl ]
  %ai = ptrtoint ptr %a to i64
  %d0 = sub i64 %ai, 0
  %r0 = urem i64 %d0, 8
  %t0 = icmp ne i64 %r0, 0
  br i1 %t0, label %j8, label %b1.8
b1.8:
  %r1 = urem i64 %es, 8
  %t1 = icmp ne i64 %r1, 0
  br i1 %t1, label %j8, label %b2.8
b2.8:
  %e8 = icmp eq i64 %es, 8
  %s8 = select i1 %e8, i32 0, i32 1
  br label %j8
j8:
  %sl = phi i32 [ 2, %h0 ], [ 2, %b1.8 ], [ %s8, %b2.8 ]
  %ai4 = ptrtoint ptr %a to i64
  %d4 = sub i64 %ai4, 0
  %r4 = urem i64 %d4, 4
  %t4 = icmp ne i64 %r4, 0
  br i1 %t4, label %j4, label %b1.4
b1.4:
  %r5 = urem i64 %es, 4
  %t5 = icmp ne i64 %r5, 0
  br i1 %t5, label %j4, label %b2.4
b2.4:
  %e4 = icmp eq i64 %es, 4
  %s4 = select i1 %e4, i32 0, i32 1
  br label %j4
j4:
  %si = phi i32 [ 2, %j8 ], [ 2, %b1.4 ], [ %s4, %b2.4 ]
  %small = icmp ult i64 %n, 7
  br i1 %small, label %ins1, label %p0
ins1:
  %pm0.i1 = getelementptr i8, ptr %a, i64 %es
  br label %ih1.i1
ih1.i1:
  %pm.i1 = phi ptr [ %pm0.i1, %ins1 ], [ %pm.inc.i1, %ol.i1 ]
  %tot.i1 = mul i64 %n, %es
  %end.i1 = getelementptr i8, ptr %a, i64 %tot.i1
  %c.i1 = icmp ult ptr %pm.i1, %end.i1
  br i1 %c.i1, label %ib1.i1, label %ix.i1
ib1.i1:
  br label %ih2.i1
ih2.i1:
  %pl.i1 = phi ptr [ %pm.i1, %ib1.i1 ], [ %pl.dec.i1, %il.i1 ]
  %g.i1 = icmp ugt ptr %pl.i1, %a
  br i1 %g.i1, label %ic.i1, label %ol.i1
ic.i1:
  %prev.i1 = getelementptr i8, ptr %pl.i1, i64 %nes
  %cr.i1 = call i32 %cmp(ptr %prev.i1, ptr %pl.i1)
  %gt.i1 = icmp sgt i32 %cr.i1, 0
  br i1 %gt.i1, label %sw.i1, label %ol.i1
sw.i1:
  %z8.i1 = icmp eq i32 %sl, 0
  br i1 %z8.i1, label %l8.i1, label %bp.i1
l8.i1:
  %lx8.i1 = load i64, ptr %pl.i1
  %ly8.i1 = load i64, ptr %prev.i1
  store i64 %ly8.i1, ptr %pl.i1
  store i64 %lx8.i1, ptr %prev.i1
  br label %il.i1
bp.i1:
  %z4.i1 = icmp eq i32 %si, 0
  br i1 %z4.i1, label %l4.i1, label %lc.i1
l4.i1:
  %lx4.i1 = load i32, ptr %pl.i1
  %ly4.i1 = load i32, ptr %prev.i1
  store i32 %ly4.i1, ptr %pl.i1
  store i32 %lx4.i1, ptr %prev.i1
  br label %il.i1
lc.i1:
  %tes.i1 = trunc i64 %es to i32
  call void @swapfunc(ptr %pl.i1, ptr %prev.i1, i32 %tes.i1, i32 %sl, i32 %si)
  br label %il.i1
il.i1:
  %pl.dec.i1 = getelementptr i8, ptr %pl.i1, i64 %nes
  br label %ih2.i1
ol.i1:
  %pm.inc.i1 = getelementptr i8, ptr %pm.i1, i64 %es
  br label %ih1.i1
ix.i1:
  br label %ret
p0:
  %h = udiv i64 %n, 2
  %hm = mul i64 %h, %es
  %pm = getelementptr i8, ptr %a, i64 %hm
  %big = icmp ugt i64 %n, 7
  br i1 %big, label %p1, label %j7
p1:
  %n1 = sub i64 %n, 1
  %n1m = mul i64 %n1, %es
  %pn = getelementptr i8, ptr %a, i64 %n1m
  %huge = icmp ugt i64 %n, 40
  br i1 %huge, label %p2, label %p3
p2:
  %n8 = udiv i64 %n, 8
  %d = mul i64 %n8, %es
  %d2 = mul i64 2, %d
  %a.d = getelementptr i8, ptr %a, i64 %d
  %a.2d = getelementptr i8, ptr %a, i64 %d2
  %m1 = call ptr @med3(ptr %a, ptr %a.d, ptr %a.2d, ptr %cmp)
  %nd = sub i64 0, %d
  %pm.nd = getelementptr i8, ptr %pm, i64 %nd
  %pm.d = getelementptr i8, ptr %pm, i64 %d
  %m2 = call ptr @med3(ptr %pm.nd, ptr %pm, ptr %pm.d, ptr %cmp)
  %spill = load i64, ptr %pm
  %nd2 = sub i64 0, %d2
  %pn.nd2 = getelementptr i8, ptr %pn, i64 %nd2
  %pn.nd = getelementptr i8, ptr %pn, i64 %nd
  %m3 = call ptr @med3(ptr %pn.nd2, ptr %pn.nd, ptr %pn, ptr %cmp)
  br label %p3
p3:
  %q3 = phi ptr [ %m3, %p2 ], [ %pn, %p1 ]
  %q2 = phi ptr [ %m2, %p2 ], [ %pm, %p1 ]
  %q1 = phi ptr [ %m1, %p2 ], [ %a, %p1 ]
  %mm = call ptr @med3(ptr %q1, ptr %q2, ptr %q3, ptr %cmp)
  br label %j7
j7:
  %pmf = phi ptr [ %pm, %p0 ], [ %mm, %p3 ]
  %z8.s = icmp eq i32 %sl, 0
  br i1 %z8.s, label %l8.s, label %bp.s
l8.s:
  %lx8.s = load i64, ptr %a
  %ly8.s = load i64, ptr %pmf
  store i64 %ly8.s, ptr %a
  store i64 %lx8.s, ptr %pmf
  br label %jsw
bp.s:
  %z4.s = icmp eq i32 %si, 0
  br i1 %z4.s, label %l4.s, label %lc.s
l4.s:
  %lx4.s = load i32, ptr %a
  %ly4.s = load i32, ptr %pmf
  store i32 %ly4.s, ptr %a
  store i32 %lx4.s, ptr %pmf
  br label %jsw
lc.s:
  %tes.s = trunc i64 %es to i32
  call void @swapfunc(ptr %a, ptr %pmf, i32 %tes.s, i32 %sl, i32 %si)
  br label %jsw
jsw:
  %pb0 = getelementptr i8, ptr %a, i64 %es
  %n1b = sub i64 %n, 1
  %n1bm = mul i64 %n1b, %es
  %pc0 = getelementptr i8, ptr %a, i64 %n1bm
  br label %ph
ph:
  %sc = phi i32 [ 0, %jsw ], [ 1, %j3 ]
  %pd = phi ptr [ %pc0, %jsw ], [ %pd2, %j3 ]
  %pc = phi ptr [ %pc0, %jsw ], [ %pc.n, %j3 ]
  %pb = phi ptr [ %pb0, %jsw ], [ %pb.n, %j3 ]
  %pa = phi ptr [ %pb0, %jsw ], [ %pa1, %j3 ]
  br label %w1
w1:
  %sc1 = phi i32 [ %sc, %ph ], [ %sc.n, %k1 ]
  %pb1 = phi ptr [ %pb, %ph ], [ %pb.inc, %k1 ]
  %pa1 = phi ptr [ %pa, %ph ], [ %pa.n, %k1 ]
  %le = icmp ule ptr %pb1, %pc
  br i1 %le, label %w1t, label %w2
w1t:
  %rr1 = call i32 %cmp(ptr %pb1, ptr %a)
  %le0 = icmp sle i32 %rr1, 0
  br i1 %le0, label %w1e, label %w2
w1e:
  %eq0 = icmp eq i32 %rr1, 0
  br i1 %eq0, label %sw.p1, label %k1
sw.p1:
  %z8.p1 = icmp eq i32 %sl, 0
  br i1 %z8.p1, label %l8.p1, label %bp.p1
l8.p1:
  %lx8.p1 = load i64, ptr %pa1
  %ly8.p1 = load i64, ptr %pb1
  store i64 %ly8.p1, ptr %pa1
  store i64 %lx8.p1, ptr %pb1
  br label %j1
bp.p1:
  %z4.p1 = icmp eq i32 %si, 0
  br i1 %z4.p1, label %l4.p1, label %lc.p1
l4.p1:
  %lx4.p1 = load i32, ptr %pa1
  %ly4.p1 = load i32, ptr %pb1
  store i32 %ly4.p1, ptr %pa1
  store i32 %lx4.p1, ptr %pb1
  br label %j1
lc.p1:
  %tes.p1 = trunc i64 %es to i32
  call void @swapfunc(ptr %pa1, ptr %pb1, i32 %tes.p1, i32 %sl, i32 %si)
  br label %j1
j1:
  %pa.inc = getelementptr i8, ptr %pa1, i64 %es
  br label %k1
k1:
  %sc.n = phi i32 [ 1, %j1 ], [ %sc1, %w1e ]
  %pa.n = phi ptr [ %pa.inc, %j1 ], [ %pa1, %w1e ]
  %pb.inc = getelementptr i8, ptr %pb1, i64 %es
  br label %w1
w2:
  br label %w3
w3:
  %sc2 = phi i32 [ %sc1, %w2 ], [ %sc.m, %k2 ]
  %pd2 = phi ptr [ %pd, %w2 ], [ %pd.n, %k2 ]
  %pc2 = phi ptr [ %pc, %w2 ], [ %pc.dec, %k2 ]
  %le2 = icmp ule ptr %pb1, %pc2
  br i1 %le2, label %w3t, label %w4
w3t:
  %rr2 = call i32 %cmp(ptr %pc2, ptr %a)
  %ge0 = icmp sge i32 %rr2, 0
  br i1 %ge0, label %w3e, label %w4
w3e:
  %eq2 = icmp eq i32 %rr2, 0
  br i1 %eq2, label %sw.p2, label %k2
sw.p2:
  %z8.p2 = icmp eq i32 %sl, 0
  br i1 %z8.p2, label %l8.p2, label %bp.p2
l8.p2:
  %lx8.p2 = load i64, ptr %pc2
  %ly8.p2 = load i64, ptr %pd2
  store i64 %ly8.p2, ptr %pc2
  store i64 %lx8.p2, ptr %pd2
  br label %j2
bp.p2:
  %z4.p2 = icmp eq i32 %si, 0
  br i1 %z4.p2, label %l4.p2, label %lc.p2
l4.p2:
  %lx4.p2 = load i32, ptr %pc2
  %ly4.p2 = load i32, ptr %pd2
  store i32 %ly4.p2, ptr %pc2
  store i32 %lx4.p2, ptr %pd2
  br label %j2
lc.p2:
  %tes.p2 = trunc i64 %es to i32
  call void @swapfunc(ptr %pc2, ptr %pd2, i32 %tes.p2, i32 %sl, i32 %si)
  br label %j2
j2:
  %pd.dec = getelementptr i8, ptr %pd2, i64 %nes
  br label %k2
k2:
  %sc.m = phi i32 [ 1, %j2 ], [ %sc2, %w3e ]
  %pd.n = phi ptr [ %pd.dec, %j2 ], [ %pd2, %w3e ]
  %pc.dec = getelementptr i8, ptr %pc2, i64 %nes
  br label %w3
w4:
  %cross = icmp ugt ptr %pb1, %pc2
  br i1 %cross, label %e, label %sw.p3
sw.p3:
  %z8.p3 = icmp eq i32 %sl, 0
  br i1 %z8.p3, label %l8.p3, label %bp.p3
l8.p3:
  %lx8.p3 = load i64, ptr %pb1
  %ly8.p3 = load i64, ptr %pc2
  store i64 %ly8.p3, ptr %pb1
  store i64 %lx8.p3, ptr %pc2
  br label %j3
bp.p3:
  %z4.p3 = icmp eq i32 %si, 0
  br i1 %z4.p3, label %l4.p3, label %lc.p3
l4.p3:
  %lx4.p3 = load i32, ptr %pb1
  %ly4.p3 = load i32, ptr %pc2
  store i32 %ly4.p3, ptr %pb1
  store i32 %lx4.p3, ptr %pc2
  br label %j3
lc.p3:
  %tes.p3 = trunc i64 %es to i32
  call void @swapfunc(ptr %pb1, ptr %pc2, i32 %tes.p3, i32 %sl, i32 %si)
  br label %j3
j3:
  %pb.n = getelementptr i8, ptr %pb1, i64 %es
  %pc.n = getelementptr i8, ptr %pc2, i64 %nes
  br label %ph
e:
  %none = icmp eq i32 %sc2, 0
  br i1 %none, label %ins2, label %fb
ins2:
  %pm0.i2 = getelementptr i8, ptr %a, i64 %es
  br label %ih1.i2
ih1.i2:
  %pm.i2 = phi ptr [ %pm0.i2, %ins2 ], [ %pm.inc.i2, %ol.i2 ]
  %tot.i2 = mul i64 %n, %es
  %end.i2 = getelementptr i8, ptr %a, i64 %tot.i2
  %c.i2 = icmp ult ptr %pm.i2, %end.i2
  br i1 %c.i2, label %ib1.i2, label %ix.i2
ib1.i2:
  br label %ih2.i2
ih2.i2:
  %pl.i2 = phi ptr [ %pm.i2, %ib1.i2 ], [ %pl.dec.i2, %il.i2 ]
  %g.i2 = icmp ugt ptr %pl.i2, %a
  br i1 %g.i2, label %ic.i2, label %ol.i2
ic.i2:
  %prev.i2 = getelementptr i8, ptr %pl.i2, i64 %nes
  %cr.i2 = call i32 %cmp(ptr %prev.i2, ptr %pl.i2)
  %gt.i2 = icmp sgt i32 %cr.i2, 0
  br i1 %gt.i2, label %sw.i2, label %ol.i2
sw.i2:
  %z8.i2 = icmp eq i32 %sl, 0
  br i1 %z8.i2, label %l8.i2, label %bp.i2
l8.i2:
  %lx8.i2 = load i64, ptr %pl.i2
  %ly8.i2 = load i64, ptr %prev.i2
  store i64 %ly8.i2, ptr %pl.i2
  store i64 %lx8.i2, ptr %prev.i2
  br label %il.i2
bp.i2:
  %z4.i2 = icmp eq i32 %si, 0
  br i1 %z4.i2, label %l4.i2, label %lc.i2
l4.i2:
  %lx4.i2 = load i32, ptr %pl.i2
  %ly4.i2 = load i32, ptr %prev.i2
  store i32 %ly4.i2, ptr %pl.i2
  store i32 %lx4.i2, ptr %prev.i2
  br label %il.i2
lc.i2:
  %tes.i2 = trunc i64 %es to i32
  call void @otherswap(ptr %pl.i2, ptr %prev.i2, i32 %tes.i2, i32 %sl, i32 %si)
  br label %il.i2
il.i2:
  %pl.dec.i2 = getelementptr i8, ptr %pl.i2, i64 %nes
  br label %ih2.i2
ol.i2:
  %pm.inc.i2 = getelementptr i8, ptr %pm.i2, i64 %es
  br label %ih1.i2
ix.i2:
  br label %ret
fb:
  %tn = mul i64 %n, %es
  %pn2 = getelementptr i8, ptr %a, i64 %tn
  %pa1i = ptrtoint ptr %pa1 to i64
  %ai2 = ptrtoint ptr %a to i64
  %u1 = sub i64 %pa1i, %ai2
  %pb1i = ptrtoint ptr %pb1 to i64
  %v1 = sub i64 %pb1i, %pa1i
  %lt1 = icmp slt i64 %u1, %v1
  br i1 %lt1, label %mt1, label %mf1
mt1:
  %u1.t = sub i64 %pa1i, %ai2
  br label %m1b
mf1:
  %v1.f = sub i64 %pb1i, %pa1i
  br label %m1b
m1b:
  %dd1 = phi i64 [ %u1.t, %mt1 ], [ %v1.f, %mf1 ]
  %pos1 = icmp ugt i64 %dd1, 0
  br i1 %pos1, label %vs1, label %nn1
vs1:
  %ndd1 = sub i64 0, %dd1
  %src1 = getelementptr i8, ptr %pb1, i64 %ndd1
  %tdd1 = trunc i64 %dd1 to i32
  call void @swapfunc(ptr %a, ptr %src1, i32 %tdd1, i32 %sl, i32 %si)
  br label %nn1
nn1:
  %pd2i = ptrtoint ptr %pd2 to i64
  %pc2i = ptrtoint ptr %pc2 to i64
  %u2 = sub i64 %pd2i, %pc2i
  %pni = ptrtoint ptr %pn2 to i64
  %v2a = sub i64 %pni, %pd2i
  %v2 = sub i64 %v2a, %es
  %lt2 = icmp slt i64 %u2, %v2
  br i1 %lt2, label %mt2, label %mf2
mt2:
  %u2.t = sub i64 %pd2i, %pc2i
  br label %m2b
mf2:
  %v2a.f = sub i64 %pni, %pd2i
  %v2.f = sub i64 %v2a.f, %es
  br label %m2b
m2b:
  %dd2 = phi i64 [ %u2.t, %mt2 ], [ %v2.f, %mf2 ]
  %pos2 = icmp ugt i64 %dd2, 0
  br i1 %pos2, label %vs2, label %o
vs2:
  %ndd2 = sub i64 0, %dd2
  %src2 = getelementptr i8, ptr %pn2, i64 %ndd2
  %tdd2 = trunc i64 %dd2 to i32
  call void @swapfunc(ptr %pb1, ptr %src2, i32 %tdd2, i32 %sl, i32 %si)
  br label %o
o:
  %pb1o = ptrtoint ptr %pb1 to i64
  %pa1o = ptrtoint ptr %pa1 to i64
  %r1d = sub i64 %pb1o, %pa1o
  %rec = icmp ugt i64 %r1d, %es
  br i1 %rec, label %rc, label %q
rc:
  %cnt = udiv i64 %r1d, %es
  call void @sort_two_swaps(ptr %a, i64 %cnt, i64 %es, ptr %cmp)
  br label %q
q:
  %pd2q = ptrtoint ptr %pd2 to i64
  %pc2q = ptrtoint ptr %pc2 to i64
  %r2d = sub i64 %pd2q, %pc2q
  %more = icmp ugt i64 %r2d, %es
  br i1 %more, label %gl, label %rb
gl:
  %nr2 = sub i64 0, %r2d
  %a.next = getelementptr i8, ptr %pn2, i64 %nr2
  %n.next = udiv i64 %r2d, %es
  br label %h0
rb:
  br label %ret
ret:
  ret void
}

define void @sort_right_recursion(ptr %base, i64 %count, i64 %es, ptr %cmp) {
entry:
  %nes = sub i64 0, %es
  br label %h0
h0:
  %a = phi ptr [ %base, %entry ], [ %a.next, %gl ]
  %n = phi i64 [ %count, %entry ], [ %n.next, %gl ]
  %ai = ptrtoint ptr %a to i64
  %d0 = sub i64 %ai, 0
  %r0 = urem i64 %d0, 8
  %t0 = icmp ne i64 %r0, 0
  br i1 %t0, label %j8, label %b1.8
b1.8:
  %r1 = urem i64 %es, 8
  %t1 = icmp ne i64 %r1, 0
  br i1 %t1, label %j8, label %b2.8
b2.8:
  %e8 = icmp eq i64 %es, 8
  %s8 = select i1 %e8, i32 0, i32 1
  br label %j8
j8:
  %sl = phi i32 [ 2, %h0 ], [ 2, %b1.8 ], [ %s8, %b2.8 ]
  %ai4 = ptrtoint ptr %a to i64
  %d4 = sub i64 %ai4, 0
  %r4 = urem i64 %d4, 4
  %t4 = icmp ne i64 %r4, 0
  br i1 %t4, label %j4, label %b1.4
b1.4:
  %r5 = urem i64 %es, 4
  %t5 = icmp ne i64 %r5, 0
  br i1 %t5, label %j4, label %b2.4
b2.4:
  %e4 = icmp eq i64 %es, 4
  %s4 = select i1 %e4, i32 0, i32 1
  br label %j4
j4:
  %si = phi i32 [ 2, %j8 ], [ 2, %b1.4 ], [ %s4, %b2.4 ]
  %small = icmp ult i64 %n, 7
  br i1 %small, label %ins1, label %p0
ins1:
  %pm0.i1 = getelementptr i8, ptr %a, i64 %es
  br label %ih1.i1
ih1.i1:
  %pm.i1 = phi ptr [ %pm0.i1, %ins1 ], [ %pm.inc.i1, %ol.i1 ]
  %tot.i1 = mul i64 %n, %es
  %end.i1 = getelementptr i8, ptr %a, i64 %tot.i1
  %c.i1 = icmp ult ptr %pm.i1, %end.i1
  br i1 %c.i1, label %ib1.i1, label %ix.i1
ib1.i1:
  br label %ih2.i1
ih2.i1:
  %pl.i1 = phi ptr [ %pm.i1, %ib1.i1 ], [ %pl.dec.i1, %il.i1 ]
  %g.i1 = icmp ugt ptr %pl.i1, %a
  br i1 %g.i1, label %ic.i1, label %ol.i1
ic.i1:
  %prev.i1 = getelementptr i8, ptr %pl.i1, i64 %nes
  %cr.i1 = call i32 %cmp(ptr %prev.i1, ptr %pl.i1)
  %gt.i1 = icmp sgt i32 %cr.i1, 0
  br i1 %gt.i1, label %sw.i1, label %ol.i1
sw.i1:
  %z8.i1 = icmp eq i32 %sl, 0
  br i1 %z8.i1, label %l8.i1, label %bp.i1
l8.i1:
  %lx8.i1 = load i64, ptr %pl.i1
  %ly8.i1 = load i64, ptr %prev.i1
  store i64 %ly8.i1, ptr %pl.i1
  store i64 %lx8.i1, ptr %prev.i1
  br label %il.i1
bp.i1:
  %z4.i1 = icmp eq i32 %si, 0
  br i1 %z4.i1, label %l4.i1, label %lc.i1
l4.i1:
  %lx4.i1 = load i32, ptr %pl.i1
  %ly4.i1 = load i32, ptr %prev.i1
  store i32 %ly4.i1, ptr %pl.i1
  store i32 %lx4.i1, ptr %prev.i1
  br label %il.i1
lc.i1:
  %tes.i1 = trunc i64 %es to i32
  call void @swapfunc(ptr %pl.i1, ptr %prev.i1, i32 %tes.i1, i32 %sl, i32 %si)
  br label %il.i1
il.i1:
  %pl.dec.i1 = getelementptr i8, ptr %pl.i1, i64 %nes
  br label %ih2.i1
ol.i1:
  %pm.inc.i1 = getelementptr i8, ptr %pm.i1, i64 %es
  br label %ih1.i1
ix.i1:
  br label %ret
p0:
  %h = udiv i64 %n, 2
  %hm = mul i64 %h, %es
  %pm = getelementptr i8, ptr %a, i64 %hm
  %big = icmp ugt i64 %n, 7
  br i1 %big, label %p1, label %j7
p1:
  %n1 = sub i64 %n, 1
  %n1m = mul i64 %n1, %es
  %pn = getelementptr i8, ptr %a, i64 %n1m
  %huge = icmp ugt i64 %n, 40
  br i1 %huge, label %p2, label %p3
p2:
  %n8 = udiv i64 %n, 8
  %d = mul i64 %n8, %es
  %d2 = mul i64 2, %d
  %a.d = getelementptr i8, ptr %a, i64 %d
  %a.2d = getelementptr i8, ptr %a, i64 %d2
  %m1 = call ptr @med3(ptr %a, ptr %a.d, ptr %a.2d, ptr %cmp)
  %nd = sub i64 0, %d
  %pm.nd = getelementptr i8, ptr %pm, i64 %nd
  %pm.d = getelementptr i8, ptr %pm, i64 %d
  %m2 = call ptr @med3(ptr %pm.nd, ptr %pm, ptr %pm.d, ptr %cmp)
  %spill = load i64, ptr %pm
  %nd2 = sub i64 0, %d2
  %pn.nd2 = getelementptr i8, ptr %pn, i64 %nd2
  %pn.nd = getelementptr i8, ptr %pn, i64 %nd
  %m3 = call ptr @med3(ptr %pn.nd2, ptr %pn.nd, ptr %pn, ptr %cmp)
  br label %p3
p3:
  %q3 = phi ptr [ %m3, %p2 ], [ %pn, %p1 ]
  %q2 = phi ptr [ %m2, %p2 ], [ %pm, %p1 ]
  %q1 = phi ptr [ %m1, %p2 ], [ %a, %p1 ]
  %mm = call ptr @med3(ptr %q1, ptr %q2, ptr %q3, ptr %cmp)
  br label %j7
j7:
  %pmf = phi ptr [ %pm, %p0 ], [ %mm, %p3 ]
  %z8.s = icmp eq i32 %sl, 0
  br i1 %z8.s, label %l8.s, label %bp.s
l8.s:
  %lx8.s = load i64, ptr %a
  %ly8.s = load i64, ptr %pmf
  store i64 %ly8.s, ptr %a
  store i64 %lx8.s, ptr %pmf
  br label %jsw
bp.s:
  %z4.s = icmp eq i32 %si, 0
  br i1 %z4.s, label %l4.s, label %lc.s
l4.s:
  %lx4.s = load i32, ptr %a
  %ly4.s = load i32, ptr %pmf
  store i32 %ly4.s, ptr %a
  store i32 %lx4.s, ptr %pmf
  br label %jsw
lc.s:
  %tes.s = trunc i64 %es to i32
  call void @swapfunc(ptr %a, ptr %pmf, i32 %tes.s, i32 %sl, i32 %si)
  br label %jsw
jsw:
  %pb0 = getelementptr i8, ptr %a, i64 %es
  %n1b = sub i64 %n, 1
  %n1bm = mul i64 %n1b, %es
  %pc0 = getelementptr i8, ptr %a, i64 %n1bm
  br label %ph
ph:
  %sc = phi i32 [ 0, %jsw ], [ 1, %j3 ]
  %pd = phi ptr [ %pc0, %jsw ], [ %pd2, %j3 ]
  %pc = phi ptr [ %pc0, %jsw ], [ %pc.n, %j3 ]
  %pb = phi ptr [ %pb0, %jsw ], [ %pb.n, %j3 ]
  %pa = phi ptr [ %pb0, %jsw ], [ %pa1, %j3 ]
  br label %w1
w1:
  %sc1 = phi i32 [ %sc, %ph ], [ %sc.n, %k1 ]
  %pb1 = phi ptr [ %pb, %ph ], [ %pb.inc, %k1 ]
  %pa1 = phi ptr [ %pa, %ph ], [ %pa.n, %k1 ]
  %le = icmp ule ptr %pb1, %pc
  br i1 %le, label %w1t, label %w2
w1t:
  %rr1 = call i32 %cmp(ptr %pb1, ptr %a)
  %le0 = icmp sle i32 %rr1, 0
  br i1 %le0, label %w1e, label %w2
w1e:
  %eq0 = icmp eq i32 %rr1, 0
  br i1 %eq0, label %sw.p1, label %k1
sw.p1:
  %z8.p1 = icmp eq i32 %sl, 0
  br i1 %z8.p1, label %l8.p1, label %bp.p1
l8.p1:
  %lx8.p1 = load i64, ptr %pa1
  %ly8.p1 = load i64, ptr %pb1
  store i64 %ly8.p1, ptr %pa1
  store i64 %lx8.p1, ptr %pb1
  br label %j1
bp.p1:
  %z4.p1 = icmp eq i32 %si, 0
  br i1 %z4.p1, label %l4.p1, label %lc.p1
l4.p1:
  %lx4.p1 = load i32, ptr %pa1
  %ly4.p1 = load i32, ptr %pb1
  store i32 %ly4.p1, ptr %pa1
  store i32 %lx4.p1, ptr %pb1
  br label %j1
lc.p1:
  %tes.p1 = trunc i64 %es to i32
  call void @swapfunc(ptr %pa1, ptr %pb1, i32 %tes.p1, i32 %sl, i32 %si)
  br label %j1
j1:
  %pa.inc = getelementptr i8, ptr %pa1, i64 %es
  br label %k1
k1:
  %sc.n = phi i32 [ 1, %j1 ], [ %sc1, %w1e ]
  %pa.n = phi ptr [ %pa.inc, %j1 ], [ %pa1, %w1e ]
  %pb.inc = getelementptr i8, ptr %pb1, i64 %es
  br label %w1
w2:
  br label %w3
w3:
  %sc2 = phi i32 [ %sc1, %w2 ], [ %sc.m, %k2 ]
  %pd2 = phi ptr [ %pd, %w2 ], [ %pd.n, %k2 ]
  %pc2 = phi ptr [ %pc, %w2 ], [ %pc.dec, %k2 ]
  %le2 = icmp ule ptr %pb1, %pc2
  br i1 %le2, label %w3t, label %w4
w3t:
  %rr2 = call i32 %cmp(ptr %pc2, ptr %a)
  %ge0 = icmp sge i32 %rr2, 0
  br i1 %ge0, label %w3e, label %w4
w3e:
  %eq2 = icmp eq i32 %rr2, 0
  br i1 %eq2, label %sw.p2, label %k2
sw.p2:
  %z8.p2 = icmp eq i32 %sl, 0
  br i1 %z8.p2, label %l8.p2, label %bp.p2
l8.p2:
  %lx8.p2 = load i64, ptr %pc2
  %ly8.p2 = load i64, ptr %pd2
  store i64 %ly8.p2, ptr %pc2
  store i64 %lx8.p2, ptr %pd2
  br label %j2
bp.p2:
  %z4.p2 = icmp eq i32 %si, 0
  br i1 %z4.p2, label %l4.p2, label %lc.p2
l4.p2:
  %lx4.p2 = load i32, ptr %pc2
  %ly4.p2 = load i32, ptr %pd2
  store i32 %ly4.p2, ptr %pc2
  store i32 %lx4.p2, ptr %pd2
  br label %j2
lc.p2:
  %tes.p2 = trunc i64 %es to i32
  call void @swapfunc(ptr %pc2, ptr %pd2, i32 %tes.p2, i32 %sl, i32 %si)
  br label %j2
j2:
  %pd.dec = getelementptr i8, ptr %pd2, i64 %nes
  br label %k2
k2:
  %sc.m = phi i32 [ 1, %j2 ], [ %sc2, %w3e ]
  %pd.n = phi ptr [ %pd.dec, %j2 ], [ %pd2, %w3e ]
  %pc.dec = getelementptr i8, ptr %pc2, i64 %nes
  br label %w3
w4:
  %cross = icmp ugt ptr %pb1, %pc2
  br i1 %cross, label %e, label %sw.p3
sw.p3:
  %z8.p3 = icmp eq i32 %sl, 0
  br i1 %z8.p3, label %l8.p3, label %bp.p3
l8.p3:
  %lx8.p3 = load i64, ptr %pb1
  %ly8.p3 = load i64, ptr %pc2
  store i64 %ly8.p3, ptr %pb1
  store i64 %lx8.p3, ptr %pc2
  br label %j3
bp.p3:
  %z4.p3 = icmp eq i32 %si, 0
  br i1 %z4.p3, label %l4.p3, label %lc.p3
l4.p3:
  %lx4.p3 = load i32, ptr %pb1
  %ly4.p3 = load i32, ptr %pc2
  store i32 %ly4.p3, ptr %pb1
  store i32 %lx4.p3, ptr %pc2
  br label %j3
lc.p3:
  %tes.p3 = trunc i64 %es to i32
  call void @swapfunc(ptr %pb1, ptr %pc2, i32 %tes.p3, i32 %sl, i32 %si)
  br label %j3
j3:
  %pb.n = getelementptr i8, ptr %pb1, i64 %es
  %pc.n = getelementptr i8, ptr %pc2, i64 %nes
  br label %ph
e:
  %none = icmp eq i32 %sc2, 0
  br i1 %none, label %ins2, label %fb
ins2:
  %pm0.i2 = getelementptr i8, ptr %a, i64 %es
  br label %ih1.i2
ih1.i2:
  %pm.i2 = phi ptr [ %pm0.i2, %ins2 ], [ %pm.inc.i2, %ol.i2 ]
  %tot.i2 = mul i64 %n, %es
  %end.i2 = getelementptr i8, ptr %a, i64 %tot.i2
  %c.i2 = icmp ult ptr %pm.i2, %end.i2
  br i1 %c.i2, label %ib1.i2, label %ix.i2
ib1.i2:
  br label %ih2.i2
ih2.i2:
  %pl.i2 = phi ptr [ %pm.i2, %ib1.i2 ], [ %pl.dec.i2, %il.i2 ]
  %g.i2 = icmp ugt ptr %pl.i2, %a
  br i1 %g.i2, label %ic.i2, label %ol.i2
ic.i2:
  %prev.i2 = getelementptr i8, ptr %pl.i2, i64 %nes
  %cr.i2 = call i32 %cmp(ptr %prev.i2, ptr %pl.i2)
  %gt.i2 = icmp sgt i32 %cr.i2, 0
  br i1 %gt.i2, label %sw.i2, label %ol.i2
sw.i2:
  %z8.i2 = icmp eq i32 %sl, 0
  br i1 %z8.i2, label %l8.i2, label %bp.i2
l8.i2:
  %lx8.i2 = load i64, ptr %pl.i2
  %ly8.i2 = load i64, ptr %prev.i2
  store i64 %ly8.i2, ptr %pl.i2
  store i64 %lx8.i2, ptr %prev.i2
  br label %il.i2
bp.i2:
  %z4.i2 = icmp eq i32 %si, 0
  br i1 %z4.i2, label %l4.i2, label %lc.i2
l4.i2:
  %lx4.i2 = load i32, ptr %pl.i2
  %ly4.i2 = load i32, ptr %prev.i2
  store i32 %ly4.i2, ptr %pl.i2
  store i32 %lx4.i2, ptr %prev.i2
  br label %il.i2
lc.i2:
  %tes.i2 = trunc i64 %es to i32
  call void @swapfunc(ptr %pl.i2, ptr %prev.i2, i32 %tes.i2, i32 %sl, i32 %si)
  br label %il.i2
il.i2:
  %pl.dec.i2 = getelementptr i8, ptr %pl.i2, i64 %nes
  br label %ih2.i2
ol.i2:
  %pm.inc.i2 = getelementptr i8, ptr %pm.i2, i64 %es
  br label %ih1.i2
ix.i2:
  br label %ret
fb:
  %tn = mul i64 %n, %es
  %pn2 = getelementptr i8, ptr %a, i64 %tn
  %pa1i = ptrtoint ptr %pa1 to i64
  %ai2 = ptrtoint ptr %a to i64
  %u1 = sub i64 %pa1i, %ai2
  %pb1i = ptrtoint ptr %pb1 to i64
  %v1 = sub i64 %pb1i, %pa1i
  %lt1 = icmp slt i64 %u1, %v1
  br i1 %lt1, label %mt1, label %mf1
mt1:
  %u1.t = sub i64 %pa1i, %ai2
  br label %m1b
mf1:
  %v1.f = sub i64 %pb1i, %pa1i
  br label %m1b
m1b:
  %dd1 = phi i64 [ %u1.t, %mt1 ], [ %v1.f, %mf1 ]
  %pos1 = icmp ugt i64 %dd1, 0
  br i1 %pos1, label %vs1, label %nn1
vs1:
  %ndd1 = sub i64 0, %dd1
  %src1 = getelementptr i8, ptr %pb1, i64 %ndd1
  %tdd1 = trunc i64 %dd1 to i32
  call void @swapfunc(ptr %a, ptr %src1, i32 %tdd1, i32 %sl, i32 %si)
  br label %nn1
nn1:
  %pd2i = ptrtoint ptr %pd2 to i64
  %pc2i = ptrtoint ptr %pc2 to i64
  %u2 = sub i64 %pd2i, %pc2i
  %pni = ptrtoint ptr %pn2 to i64
  %v2a = sub i64 %pni, %pd2i
  %v2 = sub i64 %v2a, %es
  %lt2 = icmp slt i64 %u2, %v2
  br i1 %lt2, label %mt2, label %mf2
mt2:
  %u2.t = sub i64 %pd2i, %pc2i
  br label %m2b
mf2:
  %v2a.f = sub i64 %pni, %pd2i
  %v2.f = sub i64 %v2a.f, %es
  br label %m2b
m2b:
  %dd2 = phi i64 [ %u2.t, %mt2 ], [ %v2.f, %mf2 ]
  %pos2 = icmp ugt i64 %dd2, 0
  br i1 %pos2, label %vs2, label %o
vs2:
  %ndd2 = sub i64 0, %dd2
  %src2 = getelementptr i8, ptr %pn2, i64 %ndd2
  %tdd2 = trunc i64 %dd2 to i32
  call void @swapfunc(ptr %pb1, ptr %src2, i32 %tdd2, i32 %sl, i32 %si)
  br label %o
o:
  %pb1o = ptrtoint ptr %pd2 to i64
  %pa1o = ptrtoint ptr %pc2 to i64
  %r1d = sub i64 %pb1o, %pa1o
  %rec = icmp ugt i64 %r1d, %es
  br i1 %rec, label %rc, label %q
rc:
  %cnt = udiv i64 %r1d, %es
  call void @sort_right_recursion(ptr %a, i64 %cnt, i64 %es, ptr %cmp)
  br label %q
q:
  %pd2q = ptrtoint ptr %pb1 to i64
  %pc2q = ptrtoint ptr %pa1 to i64
  %r2d = sub i64 %pd2q, %pc2q
  %more = icmp ugt i64 %r2d, %es
  br i1 %more, label %gl, label %rb
gl:
  %nr2 = sub i64 0, %r2d
  %a.next = getelementptr i8, ptr %pn2, i64 %nr2
  %n.next = udiv i64 %r2d, %es
  br label %h0
rb:
  br label %ret
ret:
  ret void
}

define void @sort_store_between_medians(ptr %base, i64 %count, i64 %es, ptr %cmp) {
entry:
  %nes = sub i64 0, %es
  br label %h0
h0:
  %a = phi ptr [ %base, %entry ], [ %a.next, %gl ]
  %n = phi i64 [ %count, %entry ], [ %n.next, %gl ]
  %ai = ptrtoint ptr %a to i64
  %d0 = sub i64 %ai, 0
  %r0 = urem i64 %d0, 8
  %t0 = icmp ne i64 %r0, 0
  br i1 %t0, label %j8, label %b1.8
b1.8:
  %r1 = urem i64 %es, 8
  %t1 = icmp ne i64 %r1, 0
  br i1 %t1, label %j8, label %b2.8
b2.8:
  %e8 = icmp eq i64 %es, 8
  %s8 = select i1 %e8, i32 0, i32 1
  br label %j8
j8:
  %sl = phi i32 [ 2, %h0 ], [ 2, %b1.8 ], [ %s8, %b2.8 ]
  %ai4 = ptrtoint ptr %a to i64
  %d4 = sub i64 %ai4, 0
  %r4 = urem i64 %d4, 4
  %t4 = icmp ne i64 %r4, 0
  br i1 %t4, label %j4, label %b1.4
b1.4:
  %r5 = urem i64 %es, 4
  %t5 = icmp ne i64 %r5, 0
  br i1 %t5, label %j4, label %b2.4
b2.4:
  %e4 = icmp eq i64 %es, 4
  %s4 = select i1 %e4, i32 0, i32 1
  br label %j4
j4:
  %si = phi i32 [ 2, %j8 ], [ 2, %b1.4 ], [ %s4, %b2.4 ]
  %small = icmp ult i64 %n, 7
  br i1 %small, label %ins1, label %p0
ins1:
  %pm0.i1 = getelementptr i8, ptr %a, i64 %es
  br label %ih1.i1
ih1.i1:
  %pm.i1 = phi ptr [ %pm0.i1, %ins1 ], [ %pm.inc.i1, %ol.i1 ]
  %tot.i1 = mul i64 %n, %es
  %end.i1 = getelementptr i8, ptr %a, i64 %tot.i1
  %c.i1 = icmp ult ptr %pm.i1, %end.i1
  br i1 %c.i1, label %ib1.i1, label %ix.i1
ib1.i1:
  br label %ih2.i1
ih2.i1:
  %pl.i1 = phi ptr [ %pm.i1, %ib1.i1 ], [ %pl.dec.i1, %il.i1 ]
  %g.i1 = icmp ugt ptr %pl.i1, %a
  br i1 %g.i1, label %ic.i1, label %ol.i1
ic.i1:
  %prev.i1 = getelementptr i8, ptr %pl.i1, i64 %nes
  %cr.i1 = call i32 %cmp(ptr %prev.i1, ptr %pl.i1)
  %gt.i1 = icmp sgt i32 %cr.i1, 0
  br i1 %gt.i1, label %sw.i1, label %ol.i1
sw.i1:
  %z8.i1 = icmp eq i32 %sl, 0
  br i1 %z8.i1, label %l8.i1, label %bp.i1
l8.i1:
  %lx8.i1 = load i64, ptr %pl.i1
  %ly8.i1 = load i64, ptr %prev.i1
  store i64 %ly8.i1, ptr %pl.i1
  store i64 %lx8.i1, ptr %prev.i1
  br label %il.i1
bp.i1:
  %z4.i1 = icmp eq i32 %si, 0
  br i1 %z4.i1, label %l4.i1, label %lc.i1
l4.i1:
  %lx4.i1 = load i32, ptr %pl.i1
  %ly4.i1 = load i32, ptr %prev.i1
  store i32 %ly4.i1, ptr %pl.i1
  store i32 %lx4.i1, ptr %prev.i1
  br label %il.i1
lc.i1:
  %tes.i1 = trunc i64 %es to i32
  call void @swapfunc(ptr %pl.i1, ptr %prev.i1, i32 %tes.i1, i32 %sl, i32 %si)
  br label %il.i1
il.i1:
  %pl.dec.i1 = getelementptr i8, ptr %pl.i1, i64 %nes
  br label %ih2.i1
ol.i1:
  %pm.inc.i1 = getelementptr i8, ptr %pm.i1, i64 %es
  br label %ih1.i1
ix.i1:
  br label %ret
p0:
  %h = udiv i64 %n, 2
  %hm = mul i64 %h, %es
  %pm = getelementptr i8, ptr %a, i64 %hm
  %big = icmp ugt i64 %n, 7
  br i1 %big, label %p1, label %j7
p1:
  %n1 = sub i64 %n, 1
  %n1m = mul i64 %n1, %es
  %pn = getelementptr i8, ptr %a, i64 %n1m
  %huge = icmp ugt i64 %n, 40
  br i1 %huge, label %p2, label %p3
p2:
  %n8 = udiv i64 %n, 8
  %d = mul i64 %n8, %es
  %d2 = mul i64 2, %d
  %a.d = getelementptr i8, ptr %a, i64 %d
  %a.2d = getelementptr i8, ptr %a, i64 %d2
  %m1 = call ptr @med3(ptr %a, ptr %a.d, ptr %a.2d, ptr %cmp)
  %nd = sub i64 0, %d
  %pm.nd = getelementptr i8, ptr %pm, i64 %nd
  %pm.d = getelementptr i8, ptr %pm, i64 %d
  %m2 = call ptr @med3(ptr %pm.nd, ptr %pm, ptr %pm.d, ptr %cmp)
  store i64 0, ptr %pm
  %nd2 = sub i64 0, %d2
  %pn.nd2 = getelementptr i8, ptr %pn, i64 %nd2
  %pn.nd = getelementptr i8, ptr %pn, i64 %nd
  %m3 = call ptr @med3(ptr %pn.nd2, ptr %pn.nd, ptr %pn, ptr %cmp)
  br label %p3
p3:
  %q3 = phi ptr [ %m3, %p2 ], [ %pn, %p1 ]
  %q2 = phi ptr [ %m2, %p2 ], [ %pm, %p1 ]
  %q1 = phi ptr [ %m1, %p2 ], [ %a, %p1 ]
  %mm = call ptr @med3(ptr %q1, ptr %q2, ptr %q3, ptr %cmp)
  br label %j7
j7:
  %pmf = phi ptr [ %pm, %p0 ], [ %mm, %p3 ]
  %z8.s = icmp eq i32 %sl, 0
  br i1 %z8.s, label %l8.s, label %bp.s
l8.s:
  %lx8.s = load i64, ptr %a
  %ly8.s = load i64, ptr %pmf
  store i64 %ly8.s, ptr %a
  store i64 %lx8.s, ptr %pmf
  br label %jsw
bp.s:
  %z4.s = icmp eq i32 %si, 0
  br i1 %z4.s, label %l4.s, label %lc.s
l4.s:
  %lx4.s = load i32, ptr %a
  %ly4.s = load i32, ptr %pmf
  store i32 %ly4.s, ptr %a
  store i32 %lx4.s, ptr %pmf
  br label %jsw
lc.s:
  %tes.s = trunc i64 %es to i32
  call void @swapfunc(ptr %a, ptr %pmf, i32 %tes.s, i32 %sl, i32 %si)
  br label %jsw
jsw:
  %pb0 = getelementptr i8, ptr %a, i64 %es
  %n1b = sub i64 %n, 1
  %n1bm = mul i64 %n1b, %es
  %pc0 = getelementptr i8, ptr %a, i64 %n1bm
  br label %ph
ph:
  %sc = phi i32 [ 0, %jsw ], [ 1, %j3 ]
  %pd = phi ptr [ %pc0, %jsw ], [ %pd2, %j3 ]
  %pc = phi ptr [ %pc0, %jsw ], [ %pc.n, %j3 ]
  %pb = phi ptr [ %pb0, %jsw ], [ %pb.n, %j3 ]
  %pa = phi ptr [ %pb0, %jsw ], [ %pa1, %j3 ]
  br label %w1
w1:
  %sc1 = phi i32 [ %sc, %ph ], [ %sc.n, %k1 ]
  %pb1 = phi ptr [ %pb, %ph ], [ %pb.inc, %k1 ]
  %pa1 = phi ptr [ %pa, %ph ], [ %pa.n, %k1 ]
  %le = icmp ule ptr %pb1, %pc
  br i1 %le, label %w1t, label %w2
w1t:
  %rr1 = call i32 %cmp(ptr %pb1, ptr %a)
  %le0 = icmp sle i32 %rr1, 0
  br i1 %le0, label %w1e, label %w2
w1e:
  %eq0 = icmp eq i32 %rr1, 0
  br i1 %eq0, label %sw.p1, label %k1
sw.p1:
  %z8.p1 = icmp eq i32 %sl, 0
  br i1 %z8.p1, label %l8.p1, label %bp.p1
l8.p1:
  %lx8.p1 = load i64, ptr %pa1
  %ly8.p1 = load i64, ptr %pb1
  store i64 %ly8.p1, ptr %pa1
  store i64 %lx8.p1, ptr %pb1
  br label %j1
bp.p1:
  %z4.p1 = icmp eq i32 %si, 0
  br i1 %z4.p1, label %l4.p1, label %lc.p1
l4.p1:
  %lx4.p1 = load i32, ptr %pa1
  %ly4.p1 = load i32, ptr %pb1
  store i32 %ly4.p1, ptr %pa1
  store i32 %lx4.p1, ptr %pb1
  br label %j1
lc.p1:
  %tes.p1 = trunc i64 %es to i32
  call void @swapfunc(ptr %pa1, ptr %pb1, i32 %tes.p1, i32 %sl, i32 %si)
  br label %j1
j1:
  %pa.inc = getelementptr i8, ptr %pa1, i64 %es
  br label %k1
k1:
  %sc.n = phi i32 [ 1, %j1 ], [ %sc1, %w1e ]
  %pa.n = phi ptr [ %pa.inc, %j1 ], [ %pa1, %w1e ]
  %pb.inc = getelementptr i8, ptr %pb1, i64 %es
  br label %w1
w2:
  br label %w3
w3:
  %sc2 = phi i32 [ %sc1, %w2 ], [ %sc.m, %k2 ]
  %pd2 = phi ptr [ %pd, %w2 ], [ %pd.n, %k2 ]
  %pc2 = phi ptr [ %pc, %w2 ], [ %pc.dec, %k2 ]
  %le2 = icmp ule ptr %pb1, %pc2
  br i1 %le2, label %w3t, label %w4
w3t:
  %rr2 = call i32 %cmp(ptr %pc2, ptr %a)
  %ge0 = icmp sge i32 %rr2, 0
  br i1 %ge0, label %w3e, label %w4
w3e:
  %eq2 = icmp eq i32 %rr2, 0
  br i1 %eq2, label %sw.p2, label %k2
sw.p2:
  %z8.p2 = icmp eq i32 %sl, 0
  br i1 %z8.p2, label %l8.p2, label %bp.p2
l8.p2:
  %lx8.p2 = load i64, ptr %pc2
  %ly8.p2 = load i64, ptr %pd2
  store i64 %ly8.p2, ptr %pc2
  store i64 %lx8.p2, ptr %pd2
  br label %j2
bp.p2:
  %z4.p2 = icmp eq i32 %si, 0
  br i1 %z4.p2, label %l4.p2, label %lc.p2
l4.p2:
  %lx4.p2 = load i32, ptr %pc2
  %ly4.p2 = load i32, ptr %pd2
  store i32 %ly4.p2, ptr %pc2
  store i32 %lx4.p2, ptr %pd2
  br label %j2
lc.p2:
  %tes.p2 = trunc i64 %es to i32
  call void @swapfunc(ptr %pc2, ptr %pd2, i32 %tes.p2, i32 %sl, i32 %si)
  br label %j2
j2:
  %pd.dec = getelementptr i8, ptr %pd2, i64 %nes
  br label %k2
k2:
  %sc.m = phi i32 [ 1, %j2 ], [ %sc2, %w3e ]
  %pd.n = phi ptr [ %pd.dec, %j2 ], [ %pd2, %w3e ]
  %pc.dec = getelementptr i8, ptr %pc2, i64 %nes
  br label %w3
w4:
  %cross = icmp ugt ptr %pb1, %pc2
  br i1 %cross, label %e, label %sw.p3
sw.p3:
  %z8.p3 = icmp eq i32 %sl, 0
  br i1 %z8.p3, label %l8.p3, label %bp.p3
l8.p3:
  %lx8.p3 = load i64, ptr %pb1
  %ly8.p3 = load i64, ptr %pc2
  store i64 %ly8.p3, ptr %pb1
  store i64 %lx8.p3, ptr %pc2
  br label %j3
bp.p3:
  %z4.p3 = icmp eq i32 %si, 0
  br i1 %z4.p3, label %l4.p3, label %lc.p3
l4.p3:
  %lx4.p3 = load i32, ptr %pb1
  %ly4.p3 = load i32, ptr %pc2
  store i32 %ly4.p3, ptr %pb1
  store i32 %lx4.p3, ptr %pc2
  br label %j3
lc.p3:
  %tes.p3 = trunc i64 %es to i32
  call void @swapfunc(ptr %pb1, ptr %pc2, i32 %tes.p3, i32 %sl, i32 %si)
  br label %j3
j3:
  %pb.n = getelementptr i8, ptr %pb1, i64 %es
  %pc.n = getelementptr i8, ptr %pc2, i64 %nes
  br label %ph
e:
  %none = icmp eq i32 %sc2, 0
  br i1 %none, label %ins2, label %fb
ins2:
  %pm0.i2 = getelementptr i8, ptr %a, i64 %es
  br label %ih1.i2
ih1.i2:
  %pm.i2 = phi ptr [ %pm0.i2, %ins2 ], [ %pm.inc.i2, %ol.i2 ]
  %tot.i2 = mul i64 %n, %es
  %end.i2 = getelementptr i8, ptr %a, i64 %tot.i2
  %c.i2 = icmp ult ptr %pm.i2, %end.i2
  br i1 %c.i2, label %ib1.i2, label %ix.i2
ib1.i2:
  br label %ih2.i2
ih2.i2:
  %pl.i2 = phi ptr [ %pm.i2, %ib1.i2 ], [ %pl.dec.i2, %il.i2 ]
  %g.i2 = icmp ugt ptr %pl.i2, %a
  br i1 %g.i2, label %ic.i2, label %ol.i2
ic.i2:
  %prev.i2 = getelementptr i8, ptr %pl.i2, i64 %nes
  %cr.i2 = call i32 %cmp(ptr %prev.i2, ptr %pl.i2)
  %gt.i2 = icmp sgt i32 %cr.i2, 0
  br i1 %gt.i2, label %sw.i2, label %ol.i2
sw.i2:
  %z8.i2 = icmp eq i32 %sl, 0
  br i1 %z8.i2, label %l8.i2, label %bp.i2
l8.i2:
  %lx8.i2 = load i64, ptr %pl.i2
  %ly8.i2 = load i64, ptr %prev.i2
  store i64 %ly8.i2, ptr %pl.i2
  store i64 %lx8.i2, ptr %prev.i2
  br label %il.i2
bp.i2:
  %z4.i2 = icmp eq i32 %si, 0
  br i1 %z4.i2, label %l4.i2, label %lc.i2
l4.i2:
  %lx4.i2 = load i32, ptr %pl.i2
  %ly4.i2 = load i32, ptr %prev.i2
  store i32 %ly4.i2, ptr %pl.i2
  store i32 %lx4.i2, ptr %prev.i2
  br label %il.i2
lc.i2:
  %tes.i2 = trunc i64 %es to i32
  call void @swapfunc(ptr %pl.i2, ptr %prev.i2, i32 %tes.i2, i32 %sl, i32 %si)
  br label %il.i2
il.i2:
  %pl.dec.i2 = getelementptr i8, ptr %pl.i2, i64 %nes
  br label %ih2.i2
ol.i2:
  %pm.inc.i2 = getelementptr i8, ptr %pm.i2, i64 %es
  br label %ih1.i2
ix.i2:
  br label %ret
fb:
  %tn = mul i64 %n, %es
  %pn2 = getelementptr i8, ptr %a, i64 %tn
  %pa1i = ptrtoint ptr %pa1 to i64
  %ai2 = ptrtoint ptr %a to i64
  %u1 = sub i64 %pa1i, %ai2
  %pb1i = ptrtoint ptr %pb1 to i64
  %v1 = sub i64 %pb1i, %pa1i
  %lt1 = icmp slt i64 %u1, %v1
  br i1 %lt1, label %mt1, label %mf1
mt1:
  %u1.t = sub i64 %pa1i, %ai2
  br label %m1b
mf1:
  %v1.f = sub i64 %pb1i, %pa1i
  br label %m1b
m1b:
  %dd1 = phi i64 [ %u1.t, %mt1 ], [ %v1.f, %mf1 ]
  %pos1 = icmp ugt i64 %dd1, 0
  br i1 %pos1, label %vs1, label %nn1
vs1:
  %ndd1 = sub i64 0, %dd1
  %src1 = getelementptr i8, ptr %pb1, i64 %ndd1
  %tdd1 = trunc i64 %dd1 to i32
  call void @swapfunc(ptr %a, ptr %src1, i32 %tdd1, i32 %sl, i32 %si)
  br label %nn1
nn1:
  %pd2i = ptrtoint ptr %pd2 to i64
  %pc2i = ptrtoint ptr %pc2 to i64
  %u2 = sub i64 %pd2i, %pc2i
  %pni = ptrtoint ptr %pn2 to i64
  %v2a = sub i64 %pni, %pd2i
  %v2 = sub i64 %v2a, %es
  %lt2 = icmp slt i64 %u2, %v2
  br i1 %lt2, label %mt2, label %mf2
mt2:
  %u2.t = sub i64 %pd2i, %pc2i
  br label %m2b
mf2:
  %v2a.f = sub i64 %pni, %pd2i
  %v2.f = sub i64 %v2a.f, %es
  br label %m2b
m2b:
  %dd2 = phi i64 [ %u2.t, %mt2 ], [ %v2.f, %mf2 ]
  %pos2 = icmp ugt i64 %dd2, 0
  br i1 %pos2, label %vs2, label %o
vs2:
  %ndd2 = sub i64 0, %dd2
  %src2 = getelementptr i8, ptr %pn2, i64 %ndd2
  %tdd2 = trunc i64 %dd2 to i32
  call void @swapfunc(ptr %pb1, ptr %src2, i32 %tdd2, i32 %sl, i32 %si)
  br label %o
o:
  %pb1o = ptrtoint ptr %pb1 to i64
  %pa1o = ptrtoint ptr %pa1 to i64
  %r1d = sub i64 %pb1o, %pa1o
  %rec = icmp ugt i64 %r1d, %es
  br i1 %rec, label %rc, label %q
rc:
  %cnt = udiv i64 %r1d, %es
  call void @sort_store_between_medians(ptr %a, i64 %cnt, i64 %es, ptr %cmp)
  br label %q
q:
  %pd2q = ptrtoint ptr %pd2 to i64
  %pc2q = ptrtoint ptr %pc2 to i64
  %r2d = sub i64 %pd2q, %pc2q
  %more = icmp ugt i64 %r2d, %es
  br i1 %more, label %gl, label %rb
gl:
  %nr2 = sub i64 0, %r2d
  %a.next = getelementptr i8, ptr %pn2, i64 %nr2
  %n.next = udiv i64 %r2d, %es
  br label %h0
rb:
  br label %ret
ret:
  ret void
}

define void @sort_bound_8(ptr %base, i64 %count, i64 %es, ptr %cmp) {
entry:
  %nes = sub i64 0, %es
  br label %h0
h0:
  %a = phi ptr [ %base, %entry ], [ %a.next, %gl ]
  %n = phi i64 [ %count, %entry ], [ %n.next, %gl ]
  %ai = ptrtoint ptr %a to i64
  %d0 = sub i64 %ai, 0
  %r0 = urem i64 %d0, 8
  %t0 = icmp ne i64 %r0, 0
  br i1 %t0, label %j8, label %b1.8
b1.8:
  %r1 = urem i64 %es, 8
  %t1 = icmp ne i64 %r1, 0
  br i1 %t1, label %j8, label %b2.8
b2.8:
  %e8 = icmp eq i64 %es, 8
  %s8 = select i1 %e8, i32 0, i32 1
  br label %j8
j8:
  %sl = phi i32 [ 2, %h0 ], [ 2, %b1.8 ], [ %s8, %b2.8 ]
  %ai4 = ptrtoint ptr %a to i64
  %d4 = sub i64 %ai4, 0
  %r4 = urem i64 %d4, 4
  %t4 = icmp ne i64 %r4, 0
  br i1 %t4, label %j4, label %b1.4
b1.4:
  %r5 = urem i64 %es, 4
  %t5 = icmp ne i64 %r5, 0
  br i1 %t5, label %j4, label %b2.4
b2.4:
  %e4 = icmp eq i64 %es, 4
  %s4 = select i1 %e4, i32 0, i32 1
  br label %j4
j4:
  %si = phi i32 [ 2, %j8 ], [ 2, %b1.4 ], [ %s4, %b2.4 ]
  %small = icmp ult i64 %n, 8
  br i1 %small, label %ins1, label %p0
ins1:
  %pm0.i1 = getelementptr i8, ptr %a, i64 %es
  br label %ih1.i1
ih1.i1:
  %pm.i1 = phi ptr [ %pm0.i1, %ins1 ], [ %pm.inc.i1, %ol.i1 ]
  %tot.i1 = mul i64 %n, %es
  %end.i1 = getelementptr i8, ptr %a, i64 %tot.i1
  %c.i1 = icmp ult ptr %pm.i1, %end.i1
  br i1 %c.i1, label %ib1.i1, label %ix.i1
ib1.i1:
  br label %ih2.i1
ih2.i1:
  %pl.i1 = phi ptr [ %pm.i1, %ib1.i1 ], [ %pl.dec.i1, %il.i1 ]
  %g.i1 = icmp ugt ptr %pl.i1, %a
  br i1 %g.i1, label %ic.i1, label %ol.i1
ic.i1:
  %prev.i1 = getelementptr i8, ptr %pl.i1, i64 %nes
  %cr.i1 = call i32 %cmp(ptr %prev.i1, ptr %pl.i1)
  %gt.i1 = icmp sgt i32 %cr.i1, 0
  br i1 %gt.i1, label %sw.i1, label %ol.i1
sw.i1:
  %z8.i1 = icmp eq i32 %sl, 0
  br i1 %z8.i1, label %l8.i1, label %bp.i1
l8.i1:
  %lx8.i1 = load i64, ptr %pl.i1
  %ly8.i1 = load i64, ptr %prev.i1
  store i64 %ly8.i1, ptr %pl.i1
  store i64 %lx8.i1, ptr %prev.i1
  br label %il.i1
bp.i1:
  %z4.i1 = icmp eq i32 %si, 0
  br i1 %z4.i1, label %l4.i1, label %lc.i1
l4.i1:
  %lx4.i1 = load i32, ptr %pl.i1
  %ly4.i1 = load i32, ptr %prev.i1
  store i32 %ly4.i1, ptr %pl.i1
  store i32 %lx4.i1, ptr %prev.i1
  br label %il.i1
lc.i1:
  %tes.i1 = trunc i64 %es to i32
  call void @swapfunc(ptr %pl.i1, ptr %prev.i1, i32 %tes.i1, i32 %sl, i32 %si)
  br label %il.i1
il.i1:
  %pl.dec.i1 = getelementptr i8, ptr %pl.i1, i64 %nes
  br label %ih2.i1
ol.i1:
  %pm.inc.i1 = getelementptr i8, ptr %pm.i1, i64 %es
  br label %ih1.i1
ix.i1:
  br label %ret
p0:
  %h = udiv i64 %n, 2
  %hm = mul i64 %h, %es
  %pm = getelementptr i8, ptr %a, i64 %hm
  %big = icmp ugt i64 %n, 7
  br i1 %big, label %p1, label %j7
p1:
  %n1 = sub i64 %n, 1
  %n1m = mul i64 %n1, %es
  %pn = getelementptr i8, ptr %a, i64 %n1m
  %huge = icmp ugt i64 %n, 40
  br i1 %huge, label %p2, label %p3
p2:
  %n8 = udiv i64 %n, 8
  %d = mul i64 %n8, %es
  %d2 = mul i64 2, %d
  %a.d = getelementptr i8, ptr %a, i64 %d
  %a.2d = getelementptr i8, ptr %a, i64 %d2
  %m1 = call ptr @med3(ptr %a, ptr %a.d, ptr %a.2d, ptr %cmp)
  %nd = sub i64 0, %d
  %pm.nd = getelementptr i8, ptr %pm, i64 %nd
  %pm.d = getelementptr i8, ptr %pm, i64 %d
  %m2 = call ptr @med3(ptr %pm.nd, ptr %pm, ptr %pm.d, ptr %cmp)
  %spill = load i64, ptr %pm
  %nd2 = sub i64 0, %d2
  %pn.nd2 = getelementptr i8, ptr %pn, i64 %nd2
  %pn.nd = getelementptr i8, ptr %pn, i64 %nd
  %m3 = call ptr @med3(ptr %pn.nd2, ptr %pn.nd, ptr %pn, ptr %cmp)
  br label %p3
p3:
  %q3 = phi ptr [ %m3, %p2 ], [ %pn, %p1 ]
  %q2 = phi ptr [ %m2, %p2 ], [ %pm, %p1 ]
  %q1 = phi ptr [ %m1, %p2 ], [ %a, %p1 ]
  %mm = call ptr @med3(ptr %q1, ptr %q2, ptr %q3, ptr %cmp)
  br label %j7
j7:
  %pmf = phi ptr [ %pm, %p0 ], [ %mm, %p3 ]
  %z8.s = icmp eq i32 %sl, 0
  br i1 %z8.s, label %l8.s, label %bp.s
l8.s:
  %lx8.s = load i64, ptr %a
  %ly8.s = load i64, ptr %pmf
  store i64 %ly8.s, ptr %a
  store i64 %lx8.s, ptr %pmf
  br label %jsw
bp.s:
  %z4.s = icmp eq i32 %si, 0
  br i1 %z4.s, label %l4.s, label %lc.s
l4.s:
  %lx4.s = load i32, ptr %a
  %ly4.s = load i32, ptr %pmf
  store i32 %ly4.s, ptr %a
  store i32 %lx4.s, ptr %pmf
  br label %jsw
lc.s:
  %tes.s = trunc i64 %es to i32
  call void @swapfunc(ptr %a, ptr %pmf, i32 %tes.s, i32 %sl, i32 %si)
  br label %jsw
jsw:
  %pb0 = getelementptr i8, ptr %a, i64 %es
  %n1b = sub i64 %n, 1
  %n1bm = mul i64 %n1b, %es
  %pc0 = getelementptr i8, ptr %a, i64 %n1bm
  br label %ph
ph:
  %sc = phi i32 [ 0, %jsw ], [ 1, %j3 ]
  %pd = phi ptr [ %pc0, %jsw ], [ %pd2, %j3 ]
  %pc = phi ptr [ %pc0, %jsw ], [ %pc.n, %j3 ]
  %pb = phi ptr [ %pb0, %jsw ], [ %pb.n, %j3 ]
  %pa = phi ptr [ %pb0, %jsw ], [ %pa1, %j3 ]
  br label %w1
w1:
  %sc1 = phi i32 [ %sc, %ph ], [ %sc.n, %k1 ]
  %pb1 = phi ptr [ %pb, %ph ], [ %pb.inc, %k1 ]
  %pa1 = phi ptr [ %pa, %ph ], [ %pa.n, %k1 ]
  %le = icmp ule ptr %pb1, %pc
  br i1 %le, label %w1t, label %w2
w1t:
  %rr1 = call i32 %cmp(ptr %pb1, ptr %a)
  %le0 = icmp sle i32 %rr1, 0
  br i1 %le0, label %w1e, label %w2
w1e:
  %eq0 = icmp eq i32 %rr1, 0
  br i1 %eq0, label %sw.p1, label %k1
sw.p1:
  %z8.p1 = icmp eq i32 %sl, 0
  br i1 %z8.p1, label %l8.p1, label %bp.p1
l8.p1:
  %lx8.p1 = load i64, ptr %pa1
  %ly8.p1 = load i64, ptr %pb1
  store i64 %ly8.p1, ptr %pa1
  store i64 %lx8.p1, ptr %pb1
  br label %j1
bp.p1:
  %z4.p1 = icmp eq i32 %si, 0
  br i1 %z4.p1, label %l4.p1, label %lc.p1
l4.p1:
  %lx4.p1 = load i32, ptr %pa1
  %ly4.p1 = load i32, ptr %pb1
  store i32 %ly4.p1, ptr %pa1
  store i32 %lx4.p1, ptr %pb1
  br label %j1
lc.p1:
  %tes.p1 = trunc i64 %es to i32
  call void @swapfunc(ptr %pa1, ptr %pb1, i32 %tes.p1, i32 %sl, i32 %si)
  br label %j1
j1:
  %pa.inc = getelementptr i8, ptr %pa1, i64 %es
  br label %k1
k1:
  %sc.n = phi i32 [ 1, %j1 ], [ %sc1, %w1e ]
  %pa.n = phi ptr [ %pa.inc, %j1 ], [ %pa1, %w1e ]
  %pb.inc = getelementptr i8, ptr %pb1, i64 %es
  br label %w1
w2:
  br label %w3
w3:
  %sc2 = phi i32 [ %sc1, %w2 ], [ %sc.m, %k2 ]
  %pd2 = phi ptr [ %pd, %w2 ], [ %pd.n, %k2 ]
  %pc2 = phi ptr [ %pc, %w2 ], [ %pc.dec, %k2 ]
  %le2 = icmp ule ptr %pb1, %pc2
  br i1 %le2, label %w3t, label %w4
w3t:
  %rr2 = call i32 %cmp(ptr %pc2, ptr %a)
  %ge0 = icmp sge i32 %rr2, 0
  br i1 %ge0, label %w3e, label %w4
w3e:
  %eq2 = icmp eq i32 %rr2, 0
  br i1 %eq2, label %sw.p2, label %k2
sw.p2:
  %z8.p2 = icmp eq i32 %sl, 0
  br i1 %z8.p2, label %l8.p2, label %bp.p2
l8.p2:
  %lx8.p2 = load i64, ptr %pc2
  %ly8.p2 = load i64, ptr %pd2
  store i64 %ly8.p2, ptr %pc2
  store i64 %lx8.p2, ptr %pd2
  br label %j2
bp.p2:
  %z4.p2 = icmp eq i32 %si, 0
  br i1 %z4.p2, label %l4.p2, label %lc.p2
l4.p2:
  %lx4.p2 = load i32, ptr %pc2
  %ly4.p2 = load i32, ptr %pd2
  store i32 %ly4.p2, ptr %pc2
  store i32 %lx4.p2, ptr %pd2
  br label %j2
lc.p2:
  %tes.p2 = trunc i64 %es to i32
  call void @swapfunc(ptr %pc2, ptr %pd2, i32 %tes.p2, i32 %sl, i32 %si)
  br label %j2
j2:
  %pd.dec = getelementptr i8, ptr %pd2, i64 %nes
  br label %k2
k2:
  %sc.m = phi i32 [ 1, %j2 ], [ %sc2, %w3e ]
  %pd.n = phi ptr [ %pd.dec, %j2 ], [ %pd2, %w3e ]
  %pc.dec = getelementptr i8, ptr %pc2, i64 %nes
  br label %w3
w4:
  %cross = icmp ugt ptr %pb1, %pc2
  br i1 %cross, label %e, label %sw.p3
sw.p3:
  %z8.p3 = icmp eq i32 %sl, 0
  br i1 %z8.p3, label %l8.p3, label %bp.p3
l8.p3:
  %lx8.p3 = load i64, ptr %pb1
  %ly8.p3 = load i64, ptr %pc2
  store i64 %ly8.p3, ptr %pb1
  store i64 %lx8.p3, ptr %pc2
  br label %j3
bp.p3:
  %z4.p3 = icmp eq i32 %si, 0
  br i1 %z4.p3, label %l4.p3, label %lc.p3
l4.p3:
  %lx4.p3 = load i32, ptr %pb1
  %ly4.p3 = load i32, ptr %pc2
  store i32 %ly4.p3, ptr %pb1
  store i32 %lx4.p3, ptr %pc2
  br label %j3
lc.p3:
  %tes.p3 = trunc i64 %es to i32
  call void @swapfunc(ptr %pb1, ptr %pc2, i32 %tes.p3, i32 %sl, i32 %si)
  br label %j3
j3:
  %pb.n = getelementptr i8, ptr %pb1, i64 %es
  %pc.n = getelementptr i8, ptr %pc2, i64 %nes
  br label %ph
e:
  %none = icmp eq i32 %sc2, 0
  br i1 %none, label %ins2, label %fb
ins2:
  %pm0.i2 = getelementptr i8, ptr %a, i64 %es
  br label %ih1.i2
ih1.i2:
  %pm.i2 = phi ptr [ %pm0.i2, %ins2 ], [ %pm.inc.i2, %ol.i2 ]
  %tot.i2 = mul i64 %n, %es
  %end.i2 = getelementptr i8, ptr %a, i64 %tot.i2
  %c.i2 = icmp ult ptr %pm.i2, %end.i2
  br i1 %c.i2, label %ib1.i2, label %ix.i2
ib1.i2:
  br label %ih2.i2
ih2.i2:
  %pl.i2 = phi ptr [ %pm.i2, %ib1.i2 ], [ %pl.dec.i2, %il.i2 ]
  %g.i2 = icmp ugt ptr %pl.i2, %a
  br i1 %g.i2, label %ic.i2, label %ol.i2
ic.i2:
  %prev.i2 = getelementptr i8, ptr %pl.i2, i64 %nes
  %cr.i2 = call i32 %cmp(ptr %prev.i2, ptr %pl.i2)
  %gt.i2 = icmp sgt i32 %cr.i2, 0
  br i1 %gt.i2, label %sw.i2, label %ol.i2
sw.i2:
  %z8.i2 = icmp eq i32 %sl, 0
  br i1 %z8.i2, label %l8.i2, label %bp.i2
l8.i2:
  %lx8.i2 = load i64, ptr %pl.i2
  %ly8.i2 = load i64, ptr %prev.i2
  store i64 %ly8.i2, ptr %pl.i2
  store i64 %lx8.i2, ptr %prev.i2
  br label %il.i2
bp.i2:
  %z4.i2 = icmp eq i32 %si, 0
  br i1 %z4.i2, label %l4.i2, label %lc.i2
l4.i2:
  %lx4.i2 = load i32, ptr %pl.i2
  %ly4.i2 = load i32, ptr %prev.i2
  store i32 %ly4.i2, ptr %pl.i2
  store i32 %lx4.i2, ptr %prev.i2
  br label %il.i2
lc.i2:
  %tes.i2 = trunc i64 %es to i32
  call void @swapfunc(ptr %pl.i2, ptr %prev.i2, i32 %tes.i2, i32 %sl, i32 %si)
  br label %il.i2
il.i2:
  %pl.dec.i2 = getelementptr i8, ptr %pl.i2, i64 %nes
  br label %ih2.i2
ol.i2:
  %pm.inc.i2 = getelementptr i8, ptr %pm.i2, i64 %es
  br label %ih1.i2
ix.i2:
  br label %ret
fb:
  %tn = mul i64 %n, %es
  %pn2 = getelementptr i8, ptr %a, i64 %tn
  %pa1i = ptrtoint ptr %pa1 to i64
  %ai2 = ptrtoint ptr %a to i64
  %u1 = sub i64 %pa1i, %ai2
  %pb1i = ptrtoint ptr %pb1 to i64
  %v1 = sub i64 %pb1i, %pa1i
  %lt1 = icmp slt i64 %u1, %v1
  br i1 %lt1, label %mt1, label %mf1
mt1:
  %u1.t = sub i64 %pa1i, %ai2
  br label %m1b
mf1:
  %v1.f = sub i64 %pb1i, %pa1i
  br label %m1b
m1b:
  %dd1 = phi i64 [ %u1.t, %mt1 ], [ %v1.f, %mf1 ]
  %pos1 = icmp ugt i64 %dd1, 0
  br i1 %pos1, label %vs1, label %nn1
vs1:
  %ndd1 = sub i64 0, %dd1
  %src1 = getelementptr i8, ptr %pb1, i64 %ndd1
  %tdd1 = trunc i64 %dd1 to i32
  call void @swapfunc(ptr %a, ptr %src1, i32 %tdd1, i32 %sl, i32 %si)
  br label %nn1
nn1:
  %pd2i = ptrtoint ptr %pd2 to i64
  %pc2i = ptrtoint ptr %pc2 to i64
  %u2 = sub i64 %pd2i, %pc2i
  %pni = ptrtoint ptr %pn2 to i64
  %v2a = sub i64 %pni, %pd2i
  %v2 = sub i64 %v2a, %es
  %lt2 = icmp slt i64 %u2, %v2
  br i1 %lt2, label %mt2, label %mf2
mt2:
  %u2.t = sub i64 %pd2i, %pc2i
  br label %m2b
mf2:
  %v2a.f = sub i64 %pni, %pd2i
  %v2.f = sub i64 %v2a.f, %es
  br label %m2b
m2b:
  %dd2 = phi i64 [ %u2.t, %mt2 ], [ %v2.f, %mf2 ]
  %pos2 = icmp ugt i64 %dd2, 0
  br i1 %pos2, label %vs2, label %o
vs2:
  %ndd2 = sub i64 0, %dd2
  %src2 = getelementptr i8, ptr %pn2, i64 %ndd2
  %tdd2 = trunc i64 %dd2 to i32
  call void @swapfunc(ptr %pb1, ptr %src2, i32 %tdd2, i32 %sl, i32 %si)
  br label %o
o:
  %pb1o = ptrtoint ptr %pb1 to i64
  %pa1o = ptrtoint ptr %pa1 to i64
  %r1d = sub i64 %pb1o, %pa1o
  %rec = icmp ugt i64 %r1d, %es
  br i1 %rec, label %rc, label %q
rc:
  %cnt = udiv i64 %r1d, %es
  call void @sort_bound_8(ptr %a, i64 %cnt, i64 %es, ptr %cmp)
  br label %q
q:
  %pd2q = ptrtoint ptr %pd2 to i64
  %pc2q = ptrtoint ptr %pc2 to i64
  %r2d = sub i64 %pd2q, %pc2q
  %more = icmp ugt i64 %r2d, %es
  br i1 %more, label %gl, label %rb
gl:
  %nr2 = sub i64 0, %r2d
  %a.next = getelementptr i8, ptr %pn2, i64 %nr2
  %n.next = udiv i64 %r2d, %es
  br label %h0
rb:
  br label %ret
ret:
  ret void
}

declare void @swapfunc(ptr, ptr, i32, i32, i32)
declare void @otherswap(ptr, ptr, i32, i32, i32)
declare ptr @med3(ptr, ptr, ptr, ptr)

