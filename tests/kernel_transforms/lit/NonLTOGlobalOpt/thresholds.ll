; How much of a function may be rewritten: blocks with three or more
; predecessors (P) against "phi-bb-threshold" (3), the instructions of
; two-predecessor blocks (Counted) and the ratio of such blocks to them.
; P 4: nothing. P 3 with Counted 50: nothing; with 51 the ratio 1/51 is
; small: everything. P 2 with a ratio of 1/2: at most 5 >> 1 = 2 of 7.
; RUN: zemyx-opt -S -passes='require<anders-aa>,function(nonltoglobalopt)' %s | FileCheck %s
; RUN: zemyx-opt -S -passes='require<anders-aa>,function(nonltoglobalopt)' -phi-bb-threshold=5 %s | FileCheck %s --check-prefix=T4

@p4_g0 = internal global i32 0
@p3_count50_g0 = internal global i32 0
@p3_count51_g0 = internal global i32 0
@p2_limited_g0 = internal global i32 0
@p2_limited_g1 = internal global i32 0
@p2_limited_g2 = internal global i32 0
@p2_limited_g3 = internal global i32 0
@p2_limited_g4 = internal global i32 0
@p2_limited_g5 = internal global i32 0
@p2_limited_g6 = internal global i32 0

; CHECK-LABEL: define i32 @p4(i32 %x)
; CHECK-NEXT: entry:
; CHECK-NOT: alloca
; CHECK: ret i32
define i32 @p4(i32 %x) norecurse {
entry:
  store i32 %x, ptr @p4_g0
  br label %s0
s0:
  switch i32 %x, label %a0 [ i32 1, label %b0
                             i32 2, label %c0 ]
a0:
  br label %m0
b0:
  br label %m0
c0:
  br label %m0
m0:
  br label %s1
s1:
  switch i32 %x, label %a1 [ i32 1, label %b1
                             i32 2, label %c1 ]
a1:
  br label %m1
b1:
  br label %m1
c1:
  br label %m1
m1:
  br label %s2
s2:
  switch i32 %x, label %a2 [ i32 1, label %b2
                             i32 2, label %c2 ]
a2:
  br label %m2
b2:
  br label %m2
c2:
  br label %m2
m2:
  br label %s3
s3:
  switch i32 %x, label %a3 [ i32 1, label %b3
                             i32 2, label %c3 ]
a3:
  br label %m3
b3:
  br label %m3
c3:
  br label %m3
m3:
  br label %s4
s4:
  br label %done
done:
  %v0 = load i32, ptr @p4_g0
  ret i32 %v0
}

; CHECK-LABEL: define i32 @p3_count50(i32 %x)
; CHECK-NEXT: entry:
; CHECK-NOT: alloca
; CHECK: ret i32
define i32 @p3_count50(i32 %x) norecurse {
entry:
  store i32 %x, ptr @p3_count50_g0
  br label %s0
s0:
  switch i32 %x, label %a0 [ i32 1, label %b0
                             i32 2, label %c0 ]
a0:
  br label %m0
b0:
  br label %m0
c0:
  br label %m0
m0:
  br label %s1
s1:
  switch i32 %x, label %a1 [ i32 1, label %b1
                             i32 2, label %c1 ]
a1:
  br label %m1
b1:
  br label %m1
c1:
  br label %m1
m1:
  br label %s2
s2:
  switch i32 %x, label %a2 [ i32 1, label %b2
                             i32 2, label %c2 ]
a2:
  br label %m2
b2:
  br label %m2
c2:
  br label %m2
m2:
  br label %s3
s3:
  %c = icmp eq i32 %x, 0
  br i1 %c, label %left, label %right
left:
  br label %two
right:
  br label %two
two:
  %f0 = add i32 %x, 1
  %f1 = add i32 %f0, 1
  %f2 = add i32 %f1, 1
  %f3 = add i32 %f2, 1
  %f4 = add i32 %f3, 1
  %f5 = add i32 %f4, 1
  %f6 = add i32 %f5, 1
  %f7 = add i32 %f6, 1
  %f8 = add i32 %f7, 1
  %f9 = add i32 %f8, 1
  %f10 = add i32 %f9, 1
  %f11 = add i32 %f10, 1
  %f12 = add i32 %f11, 1
  %f13 = add i32 %f12, 1
  %f14 = add i32 %f13, 1
  %f15 = add i32 %f14, 1
  %f16 = add i32 %f15, 1
  %f17 = add i32 %f16, 1
  %f18 = add i32 %f17, 1
  %f19 = add i32 %f18, 1
  %f20 = add i32 %f19, 1
  %f21 = add i32 %f20, 1
  %f22 = add i32 %f21, 1
  %f23 = add i32 %f22, 1
  %f24 = add i32 %f23, 1
  %f25 = add i32 %f24, 1
  %f26 = add i32 %f25, 1
  %f27 = add i32 %f26, 1
  %f28 = add i32 %f27, 1
  %f29 = add i32 %f28, 1
  %f30 = add i32 %f29, 1
  %f31 = add i32 %f30, 1
  %f32 = add i32 %f31, 1
  %f33 = add i32 %f32, 1
  %f34 = add i32 %f33, 1
  %f35 = add i32 %f34, 1
  %f36 = add i32 %f35, 1
  %f37 = add i32 %f36, 1
  %f38 = add i32 %f37, 1
  %f39 = add i32 %f38, 1
  %f40 = add i32 %f39, 1
  %f41 = add i32 %f40, 1
  %f42 = add i32 %f41, 1
  %f43 = add i32 %f42, 1
  %f44 = add i32 %f43, 1
  %f45 = add i32 %f44, 1
  %f46 = add i32 %f45, 1
  %f47 = add i32 %f46, 1
  %f48 = add i32 %f47, 1
  br label %done
done:
  %v0 = load i32, ptr @p3_count50_g0
  ret i32 %v0
}

; CHECK-LABEL: define i32 @p3_count51(i32 %x)
; CHECK-NEXT: entry:
; CHECK-NEXT: %p3_count51_g0 = alloca i32
; CHECK: ret i32
define i32 @p3_count51(i32 %x) norecurse {
entry:
  store i32 %x, ptr @p3_count51_g0
  br label %s0
s0:
  switch i32 %x, label %a0 [ i32 1, label %b0
                             i32 2, label %c0 ]
a0:
  br label %m0
b0:
  br label %m0
c0:
  br label %m0
m0:
  br label %s1
s1:
  switch i32 %x, label %a1 [ i32 1, label %b1
                             i32 2, label %c1 ]
a1:
  br label %m1
b1:
  br label %m1
c1:
  br label %m1
m1:
  br label %s2
s2:
  switch i32 %x, label %a2 [ i32 1, label %b2
                             i32 2, label %c2 ]
a2:
  br label %m2
b2:
  br label %m2
c2:
  br label %m2
m2:
  br label %s3
s3:
  %c = icmp eq i32 %x, 0
  br i1 %c, label %left, label %right
left:
  br label %two
right:
  br label %two
two:
  %f0 = add i32 %x, 1
  %f1 = add i32 %f0, 1
  %f2 = add i32 %f1, 1
  %f3 = add i32 %f2, 1
  %f4 = add i32 %f3, 1
  %f5 = add i32 %f4, 1
  %f6 = add i32 %f5, 1
  %f7 = add i32 %f6, 1
  %f8 = add i32 %f7, 1
  %f9 = add i32 %f8, 1
  %f10 = add i32 %f9, 1
  %f11 = add i32 %f10, 1
  %f12 = add i32 %f11, 1
  %f13 = add i32 %f12, 1
  %f14 = add i32 %f13, 1
  %f15 = add i32 %f14, 1
  %f16 = add i32 %f15, 1
  %f17 = add i32 %f16, 1
  %f18 = add i32 %f17, 1
  %f19 = add i32 %f18, 1
  %f20 = add i32 %f19, 1
  %f21 = add i32 %f20, 1
  %f22 = add i32 %f21, 1
  %f23 = add i32 %f22, 1
  %f24 = add i32 %f23, 1
  %f25 = add i32 %f24, 1
  %f26 = add i32 %f25, 1
  %f27 = add i32 %f26, 1
  %f28 = add i32 %f27, 1
  %f29 = add i32 %f28, 1
  %f30 = add i32 %f29, 1
  %f31 = add i32 %f30, 1
  %f32 = add i32 %f31, 1
  %f33 = add i32 %f32, 1
  %f34 = add i32 %f33, 1
  %f35 = add i32 %f34, 1
  %f36 = add i32 %f35, 1
  %f37 = add i32 %f36, 1
  %f38 = add i32 %f37, 1
  %f39 = add i32 %f38, 1
  %f40 = add i32 %f39, 1
  %f41 = add i32 %f40, 1
  %f42 = add i32 %f41, 1
  %f43 = add i32 %f42, 1
  %f44 = add i32 %f43, 1
  %f45 = add i32 %f44, 1
  %f46 = add i32 %f45, 1
  %f47 = add i32 %f46, 1
  %f48 = add i32 %f47, 1
  %f49 = add i32 %f48, 1
  br label %done
done:
  %v0 = load i32, ptr @p3_count51_g0
  ret i32 %v0
}

; CHECK-LABEL: define i32 @p2_limited(i32 %x)
; CHECK-NEXT: entry:
; CHECK-NEXT: %p2_limited_g1 = alloca i32
; CHECK-NEXT: store i32 0, ptr %p2_limited_g1
; CHECK-NEXT: %p2_limited_g0 = alloca i32
; CHECK-NEXT: store i32 0, ptr %p2_limited_g0
; CHECK-NEXT: store i32 %x, ptr %p2_limited_g0
; CHECK-NEXT: store i32 %x, ptr %p2_limited_g1
; CHECK-NEXT: store i32 %x, ptr @p2_limited_g2
; CHECK: ret i32
define i32 @p2_limited(i32 %x) norecurse {
entry:
  store i32 %x, ptr @p2_limited_g0
  store i32 %x, ptr @p2_limited_g1
  store i32 %x, ptr @p2_limited_g2
  store i32 %x, ptr @p2_limited_g3
  store i32 %x, ptr @p2_limited_g4
  store i32 %x, ptr @p2_limited_g5
  store i32 %x, ptr @p2_limited_g6
  br label %s0
s0:
  switch i32 %x, label %a0 [ i32 1, label %b0
                             i32 2, label %c0 ]
a0:
  br label %m0
b0:
  br label %m0
c0:
  br label %m0
m0:
  br label %s1
s1:
  switch i32 %x, label %a1 [ i32 1, label %b1
                             i32 2, label %c1 ]
a1:
  br label %m1
b1:
  br label %m1
c1:
  br label %m1
m1:
  br label %s2
s2:
  %c = icmp eq i32 %x, 0
  br i1 %c, label %left, label %right
left:
  br label %two
right:
  br label %two
two:
  %f0 = add i32 %x, 1
  br label %done
done:
  %v0 = load i32, ptr @p2_limited_g0
  %v1 = load i32, ptr @p2_limited_g1
  %s1x = add i32 %v0, %v1
  %v2 = load i32, ptr @p2_limited_g2
  %s2x = add i32 %s1x, %v2
  %v3 = load i32, ptr @p2_limited_g3
  %s3x = add i32 %s2x, %v3
  %v4 = load i32, ptr @p2_limited_g4
  %s4x = add i32 %s3x, %v4
  %v5 = load i32, ptr @p2_limited_g5
  %s5x = add i32 %s4x, %v5
  %v6 = load i32, ptr @p2_limited_g6
  %s6x = add i32 %s5x, %v6
  ret i32 %s6x
}

; A threshold of 5 lets the four-block function through (nothing is counted).
; T4-LABEL: define i32 @p4(i32 %x)
; T4-NEXT: entry:
; T4-NEXT: %p4_g0 = alloca i32
