; Region preference of Fortran routines on assumed-shape no-alias array
; arguments: 27 of them, each used in two outermost loops, with 5 of 8
; blocks in loops, give "prefer-function-level-region"; 26 arguments, 5 of
; 11 blocks in loops, each argument in one loop only (one-loop outnumbers
; many-loop), or a routine that is not Fortran ("zemyx-lang"), do not. The
; part runs only when the pass is built with it (the pipelines do so) or
; when forced.
; RUN: zemyx-opt -S -passes='zemyx-loop-attrs<prefer-function-level-region>' %s | FileCheck %s
; RUN: zemyx-opt -S -passes=zemyx-loop-attrs -force-zemyx-prefer-func-level-region %s | FileCheck %s
; RUN: zemyx-opt -S -passes=zemyx-loop-attrs %s | FileCheck %s --check-prefix=NOTBUILT
; RUN: zemyx-opt -S -passes='zemyx-loop-attrs<prefer-function-level-region>' -min-param-dope-vectors=26 %s | FileCheck %s --check-prefix=MIN26

%dv = type { ptr, i64, i64 }

; CHECK: define void @dv27({{.*}}) #[[PREFER:[0-9]+]]
; NOTBUILT-NOT: prefer-function-level-region
define void @dv27(ptr noalias "ptrnoalias" "assumed_shape" %a0, ptr noalias "ptrnoalias" "assumed_shape" %a1, ptr noalias "ptrnoalias" "assumed_shape" %a2, ptr noalias "ptrnoalias" "assumed_shape" %a3, ptr noalias "ptrnoalias" "assumed_shape" %a4, ptr noalias "ptrnoalias" "assumed_shape" %a5, ptr noalias "ptrnoalias" "assumed_shape" %a6, ptr noalias "ptrnoalias" "assumed_shape" %a7, ptr noalias "ptrnoalias" "assumed_shape" %a8, ptr noalias "ptrnoalias" "assumed_shape" %a9, ptr noalias "ptrnoalias" "assumed_shape" %a10, ptr noalias "ptrnoalias" "assumed_shape" %a11, ptr noalias "ptrnoalias" "assumed_shape" %a12, ptr noalias "ptrnoalias" "assumed_shape" %a13, ptr noalias "ptrnoalias" "assumed_shape" %a14, ptr noalias "ptrnoalias" "assumed_shape" %a15, ptr noalias "ptrnoalias" "assumed_shape" %a16, ptr noalias "ptrnoalias" "assumed_shape" %a17, ptr noalias "ptrnoalias" "assumed_shape" %a18, ptr noalias "ptrnoalias" "assumed_shape" %a19, ptr noalias "ptrnoalias" "assumed_shape" %a20, ptr noalias "ptrnoalias" "assumed_shape" %a21, ptr noalias "ptrnoalias" "assumed_shape" %a22, ptr noalias "ptrnoalias" "assumed_shape" %a23, ptr noalias "ptrnoalias" "assumed_shape" %a24, ptr noalias "ptrnoalias" "assumed_shape" %a25, ptr noalias "ptrnoalias" "assumed_shape" %a26, i64 %n) #0 {
entry:
  %g0 = getelementptr inbounds %dv, ptr %a0, i64 0, i32 0
  %d0 = load ptr, ptr %g0
  %g1 = getelementptr inbounds %dv, ptr %a1, i64 0, i32 0
  %d1 = load ptr, ptr %g1
  %g2 = getelementptr inbounds %dv, ptr %a2, i64 0, i32 0
  %d2 = load ptr, ptr %g2
  %g3 = getelementptr inbounds %dv, ptr %a3, i64 0, i32 0
  %d3 = load ptr, ptr %g3
  %g4 = getelementptr inbounds %dv, ptr %a4, i64 0, i32 0
  %d4 = load ptr, ptr %g4
  %g5 = getelementptr inbounds %dv, ptr %a5, i64 0, i32 0
  %d5 = load ptr, ptr %g5
  %g6 = getelementptr inbounds %dv, ptr %a6, i64 0, i32 0
  %d6 = load ptr, ptr %g6
  %g7 = getelementptr inbounds %dv, ptr %a7, i64 0, i32 0
  %d7 = load ptr, ptr %g7
  %g8 = getelementptr inbounds %dv, ptr %a8, i64 0, i32 0
  %d8 = load ptr, ptr %g8
  %g9 = getelementptr inbounds %dv, ptr %a9, i64 0, i32 0
  %d9 = load ptr, ptr %g9
  %g10 = getelementptr inbounds %dv, ptr %a10, i64 0, i32 0
  %d10 = load ptr, ptr %g10
  %g11 = getelementptr inbounds %dv, ptr %a11, i64 0, i32 0
  %d11 = load ptr, ptr %g11
  %g12 = getelementptr inbounds %dv, ptr %a12, i64 0, i32 0
  %d12 = load ptr, ptr %g12
  %g13 = getelementptr inbounds %dv, ptr %a13, i64 0, i32 0
  %d13 = load ptr, ptr %g13
  %g14 = getelementptr inbounds %dv, ptr %a14, i64 0, i32 0
  %d14 = load ptr, ptr %g14
  %g15 = getelementptr inbounds %dv, ptr %a15, i64 0, i32 0
  %d15 = load ptr, ptr %g15
  %g16 = getelementptr inbounds %dv, ptr %a16, i64 0, i32 0
  %d16 = load ptr, ptr %g16
  %g17 = getelementptr inbounds %dv, ptr %a17, i64 0, i32 0
  %d17 = load ptr, ptr %g17
  %g18 = getelementptr inbounds %dv, ptr %a18, i64 0, i32 0
  %d18 = load ptr, ptr %g18
  %g19 = getelementptr inbounds %dv, ptr %a19, i64 0, i32 0
  %d19 = load ptr, ptr %g19
  %g20 = getelementptr inbounds %dv, ptr %a20, i64 0, i32 0
  %d20 = load ptr, ptr %g20
  %g21 = getelementptr inbounds %dv, ptr %a21, i64 0, i32 0
  %d21 = load ptr, ptr %g21
  %g22 = getelementptr inbounds %dv, ptr %a22, i64 0, i32 0
  %d22 = load ptr, ptr %g22
  %g23 = getelementptr inbounds %dv, ptr %a23, i64 0, i32 0
  %d23 = load ptr, ptr %g23
  %g24 = getelementptr inbounds %dv, ptr %a24, i64 0, i32 0
  %d24 = load ptr, ptr %g24
  %g25 = getelementptr inbounds %dv, ptr %a25, i64 0, i32 0
  %d25 = load ptr, ptr %g25
  %g26 = getelementptr inbounds %dv, ptr %a26, i64 0, i32 0
  %d26 = load ptr, ptr %g26
  br label %l1
l1:
  %i = phi i64 [ 0, %entry ], [ %i.next, %l1c ]
  %p0 = getelementptr double, ptr %d0, i64 %i
  store double 0.0, ptr %p0
  %p1 = getelementptr double, ptr %d1, i64 %i
  store double 0.0, ptr %p1
  %p2 = getelementptr double, ptr %d2, i64 %i
  store double 0.0, ptr %p2
  %p3 = getelementptr double, ptr %d3, i64 %i
  store double 0.0, ptr %p3
  %p4 = getelementptr double, ptr %d4, i64 %i
  store double 0.0, ptr %p4
  %p5 = getelementptr double, ptr %d5, i64 %i
  store double 0.0, ptr %p5
  %p6 = getelementptr double, ptr %d6, i64 %i
  store double 0.0, ptr %p6
  %p7 = getelementptr double, ptr %d7, i64 %i
  store double 0.0, ptr %p7
  %p8 = getelementptr double, ptr %d8, i64 %i
  store double 0.0, ptr %p8
  %p9 = getelementptr double, ptr %d9, i64 %i
  store double 0.0, ptr %p9
  %p10 = getelementptr double, ptr %d10, i64 %i
  store double 0.0, ptr %p10
  %p11 = getelementptr double, ptr %d11, i64 %i
  store double 0.0, ptr %p11
  %p12 = getelementptr double, ptr %d12, i64 %i
  store double 0.0, ptr %p12
  %p13 = getelementptr double, ptr %d13, i64 %i
  store double 0.0, ptr %p13
  %p14 = getelementptr double, ptr %d14, i64 %i
  store double 0.0, ptr %p14
  %p15 = getelementptr double, ptr %d15, i64 %i
  store double 0.0, ptr %p15
  %p16 = getelementptr double, ptr %d16, i64 %i
  store double 0.0, ptr %p16
  %p17 = getelementptr double, ptr %d17, i64 %i
  store double 0.0, ptr %p17
  %p18 = getelementptr double, ptr %d18, i64 %i
  store double 0.0, ptr %p18
  %p19 = getelementptr double, ptr %d19, i64 %i
  store double 0.0, ptr %p19
  %p20 = getelementptr double, ptr %d20, i64 %i
  store double 0.0, ptr %p20
  %p21 = getelementptr double, ptr %d21, i64 %i
  store double 0.0, ptr %p21
  %p22 = getelementptr double, ptr %d22, i64 %i
  store double 0.0, ptr %p22
  %p23 = getelementptr double, ptr %d23, i64 %i
  store double 0.0, ptr %p23
  %p24 = getelementptr double, ptr %d24, i64 %i
  store double 0.0, ptr %p24
  %p25 = getelementptr double, ptr %d25, i64 %i
  store double 0.0, ptr %p25
  %p26 = getelementptr double, ptr %d26, i64 %i
  store double 0.0, ptr %p26
  br label %l1b
l1b:
  br label %l1c
l1c:
  %i.next = add nuw i64 %i, 1
  %c1 = icmp uge i64 %i.next, %n
  br i1 %c1, label %mid, label %l1
mid:
  br label %l2
l2:
  %j = phi i64 [ 0, %mid ], [ %j.next, %l2b ]
  %q0 = getelementptr double, ptr %d0, i64 %j
  store double 1.0, ptr %q0
  %q1 = getelementptr double, ptr %d1, i64 %j
  store double 1.0, ptr %q1
  %q2 = getelementptr double, ptr %d2, i64 %j
  store double 1.0, ptr %q2
  %q3 = getelementptr double, ptr %d3, i64 %j
  store double 1.0, ptr %q3
  %q4 = getelementptr double, ptr %d4, i64 %j
  store double 1.0, ptr %q4
  %q5 = getelementptr double, ptr %d5, i64 %j
  store double 1.0, ptr %q5
  %q6 = getelementptr double, ptr %d6, i64 %j
  store double 1.0, ptr %q6
  %q7 = getelementptr double, ptr %d7, i64 %j
  store double 1.0, ptr %q7
  %q8 = getelementptr double, ptr %d8, i64 %j
  store double 1.0, ptr %q8
  %q9 = getelementptr double, ptr %d9, i64 %j
  store double 1.0, ptr %q9
  %q10 = getelementptr double, ptr %d10, i64 %j
  store double 1.0, ptr %q10
  %q11 = getelementptr double, ptr %d11, i64 %j
  store double 1.0, ptr %q11
  %q12 = getelementptr double, ptr %d12, i64 %j
  store double 1.0, ptr %q12
  %q13 = getelementptr double, ptr %d13, i64 %j
  store double 1.0, ptr %q13
  %q14 = getelementptr double, ptr %d14, i64 %j
  store double 1.0, ptr %q14
  %q15 = getelementptr double, ptr %d15, i64 %j
  store double 1.0, ptr %q15
  %q16 = getelementptr double, ptr %d16, i64 %j
  store double 1.0, ptr %q16
  %q17 = getelementptr double, ptr %d17, i64 %j
  store double 1.0, ptr %q17
  %q18 = getelementptr double, ptr %d18, i64 %j
  store double 1.0, ptr %q18
  %q19 = getelementptr double, ptr %d19, i64 %j
  store double 1.0, ptr %q19
  %q20 = getelementptr double, ptr %d20, i64 %j
  store double 1.0, ptr %q20
  %q21 = getelementptr double, ptr %d21, i64 %j
  store double 1.0, ptr %q21
  %q22 = getelementptr double, ptr %d22, i64 %j
  store double 1.0, ptr %q22
  %q23 = getelementptr double, ptr %d23, i64 %j
  store double 1.0, ptr %q23
  %q24 = getelementptr double, ptr %d24, i64 %j
  store double 1.0, ptr %q24
  %q25 = getelementptr double, ptr %d25, i64 %j
  store double 1.0, ptr %q25
  %q26 = getelementptr double, ptr %d26, i64 %j
  store double 1.0, ptr %q26
  br label %l2b
l2b:
  %j.next = add nuw i64 %j, 1
  %c2 = icmp uge i64 %j.next, %n
  br i1 %c2, label %exit, label %l2
exit:
  ret void
}

; CHECK: define void @dv26({{.*}}) #[[FORTRAN:[0-9]+]] {
; MIN26: define void @dv26({{.*}}) #
define void @dv26(ptr noalias "ptrnoalias" "assumed_shape" %a0, ptr noalias "ptrnoalias" "assumed_shape" %a1, ptr noalias "ptrnoalias" "assumed_shape" %a2, ptr noalias "ptrnoalias" "assumed_shape" %a3, ptr noalias "ptrnoalias" "assumed_shape" %a4, ptr noalias "ptrnoalias" "assumed_shape" %a5, ptr noalias "ptrnoalias" "assumed_shape" %a6, ptr noalias "ptrnoalias" "assumed_shape" %a7, ptr noalias "ptrnoalias" "assumed_shape" %a8, ptr noalias "ptrnoalias" "assumed_shape" %a9, ptr noalias "ptrnoalias" "assumed_shape" %a10, ptr noalias "ptrnoalias" "assumed_shape" %a11, ptr noalias "ptrnoalias" "assumed_shape" %a12, ptr noalias "ptrnoalias" "assumed_shape" %a13, ptr noalias "ptrnoalias" "assumed_shape" %a14, ptr noalias "ptrnoalias" "assumed_shape" %a15, ptr noalias "ptrnoalias" "assumed_shape" %a16, ptr noalias "ptrnoalias" "assumed_shape" %a17, ptr noalias "ptrnoalias" "assumed_shape" %a18, ptr noalias "ptrnoalias" "assumed_shape" %a19, ptr noalias "ptrnoalias" "assumed_shape" %a20, ptr noalias "ptrnoalias" "assumed_shape" %a21, ptr noalias "ptrnoalias" "assumed_shape" %a22, ptr noalias "ptrnoalias" "assumed_shape" %a23, ptr noalias "ptrnoalias" "assumed_shape" %a24, ptr noalias "ptrnoalias" "assumed_shape" %a25, i64 %n) #0 {
entry:
  %g0 = getelementptr inbounds %dv, ptr %a0, i64 0, i32 0
  %d0 = load ptr, ptr %g0
  %g1 = getelementptr inbounds %dv, ptr %a1, i64 0, i32 0
  %d1 = load ptr, ptr %g1
  %g2 = getelementptr inbounds %dv, ptr %a2, i64 0, i32 0
  %d2 = load ptr, ptr %g2
  %g3 = getelementptr inbounds %dv, ptr %a3, i64 0, i32 0
  %d3 = load ptr, ptr %g3
  %g4 = getelementptr inbounds %dv, ptr %a4, i64 0, i32 0
  %d4 = load ptr, ptr %g4
  %g5 = getelementptr inbounds %dv, ptr %a5, i64 0, i32 0
  %d5 = load ptr, ptr %g5
  %g6 = getelementptr inbounds %dv, ptr %a6, i64 0, i32 0
  %d6 = load ptr, ptr %g6
  %g7 = getelementptr inbounds %dv, ptr %a7, i64 0, i32 0
  %d7 = load ptr, ptr %g7
  %g8 = getelementptr inbounds %dv, ptr %a8, i64 0, i32 0
  %d8 = load ptr, ptr %g8
  %g9 = getelementptr inbounds %dv, ptr %a9, i64 0, i32 0
  %d9 = load ptr, ptr %g9
  %g10 = getelementptr inbounds %dv, ptr %a10, i64 0, i32 0
  %d10 = load ptr, ptr %g10
  %g11 = getelementptr inbounds %dv, ptr %a11, i64 0, i32 0
  %d11 = load ptr, ptr %g11
  %g12 = getelementptr inbounds %dv, ptr %a12, i64 0, i32 0
  %d12 = load ptr, ptr %g12
  %g13 = getelementptr inbounds %dv, ptr %a13, i64 0, i32 0
  %d13 = load ptr, ptr %g13
  %g14 = getelementptr inbounds %dv, ptr %a14, i64 0, i32 0
  %d14 = load ptr, ptr %g14
  %g15 = getelementptr inbounds %dv, ptr %a15, i64 0, i32 0
  %d15 = load ptr, ptr %g15
  %g16 = getelementptr inbounds %dv, ptr %a16, i64 0, i32 0
  %d16 = load ptr, ptr %g16
  %g17 = getelementptr inbounds %dv, ptr %a17, i64 0, i32 0
  %d17 = load ptr, ptr %g17
  %g18 = getelementptr inbounds %dv, ptr %a18, i64 0, i32 0
  %d18 = load ptr, ptr %g18
  %g19 = getelementptr inbounds %dv, ptr %a19, i64 0, i32 0
  %d19 = load ptr, ptr %g19
  %g20 = getelementptr inbounds %dv, ptr %a20, i64 0, i32 0
  %d20 = load ptr, ptr %g20
  %g21 = getelementptr inbounds %dv, ptr %a21, i64 0, i32 0
  %d21 = load ptr, ptr %g21
  %g22 = getelementptr inbounds %dv, ptr %a22, i64 0, i32 0
  %d22 = load ptr, ptr %g22
  %g23 = getelementptr inbounds %dv, ptr %a23, i64 0, i32 0
  %d23 = load ptr, ptr %g23
  %g24 = getelementptr inbounds %dv, ptr %a24, i64 0, i32 0
  %d24 = load ptr, ptr %g24
  %g25 = getelementptr inbounds %dv, ptr %a25, i64 0, i32 0
  %d25 = load ptr, ptr %g25
  br label %l1
l1:
  %i = phi i64 [ 0, %entry ], [ %i.next, %l1c ]
  %p0 = getelementptr double, ptr %d0, i64 %i
  store double 0.0, ptr %p0
  %p1 = getelementptr double, ptr %d1, i64 %i
  store double 0.0, ptr %p1
  %p2 = getelementptr double, ptr %d2, i64 %i
  store double 0.0, ptr %p2
  %p3 = getelementptr double, ptr %d3, i64 %i
  store double 0.0, ptr %p3
  %p4 = getelementptr double, ptr %d4, i64 %i
  store double 0.0, ptr %p4
  %p5 = getelementptr double, ptr %d5, i64 %i
  store double 0.0, ptr %p5
  %p6 = getelementptr double, ptr %d6, i64 %i
  store double 0.0, ptr %p6
  %p7 = getelementptr double, ptr %d7, i64 %i
  store double 0.0, ptr %p7
  %p8 = getelementptr double, ptr %d8, i64 %i
  store double 0.0, ptr %p8
  %p9 = getelementptr double, ptr %d9, i64 %i
  store double 0.0, ptr %p9
  %p10 = getelementptr double, ptr %d10, i64 %i
  store double 0.0, ptr %p10
  %p11 = getelementptr double, ptr %d11, i64 %i
  store double 0.0, ptr %p11
  %p12 = getelementptr double, ptr %d12, i64 %i
  store double 0.0, ptr %p12
  %p13 = getelementptr double, ptr %d13, i64 %i
  store double 0.0, ptr %p13
  %p14 = getelementptr double, ptr %d14, i64 %i
  store double 0.0, ptr %p14
  %p15 = getelementptr double, ptr %d15, i64 %i
  store double 0.0, ptr %p15
  %p16 = getelementptr double, ptr %d16, i64 %i
  store double 0.0, ptr %p16
  %p17 = getelementptr double, ptr %d17, i64 %i
  store double 0.0, ptr %p17
  %p18 = getelementptr double, ptr %d18, i64 %i
  store double 0.0, ptr %p18
  %p19 = getelementptr double, ptr %d19, i64 %i
  store double 0.0, ptr %p19
  %p20 = getelementptr double, ptr %d20, i64 %i
  store double 0.0, ptr %p20
  %p21 = getelementptr double, ptr %d21, i64 %i
  store double 0.0, ptr %p21
  %p22 = getelementptr double, ptr %d22, i64 %i
  store double 0.0, ptr %p22
  %p23 = getelementptr double, ptr %d23, i64 %i
  store double 0.0, ptr %p23
  %p24 = getelementptr double, ptr %d24, i64 %i
  store double 0.0, ptr %p24
  %p25 = getelementptr double, ptr %d25, i64 %i
  store double 0.0, ptr %p25
  br label %l1b
l1b:
  br label %l1c
l1c:
  %i.next = add nuw i64 %i, 1
  %c1 = icmp uge i64 %i.next, %n
  br i1 %c1, label %mid, label %l1
mid:
  br label %l2
l2:
  %j = phi i64 [ 0, %mid ], [ %j.next, %l2b ]
  %q0 = getelementptr double, ptr %d0, i64 %j
  store double 1.0, ptr %q0
  %q1 = getelementptr double, ptr %d1, i64 %j
  store double 1.0, ptr %q1
  %q2 = getelementptr double, ptr %d2, i64 %j
  store double 1.0, ptr %q2
  %q3 = getelementptr double, ptr %d3, i64 %j
  store double 1.0, ptr %q3
  %q4 = getelementptr double, ptr %d4, i64 %j
  store double 1.0, ptr %q4
  %q5 = getelementptr double, ptr %d5, i64 %j
  store double 1.0, ptr %q5
  %q6 = getelementptr double, ptr %d6, i64 %j
  store double 1.0, ptr %q6
  %q7 = getelementptr double, ptr %d7, i64 %j
  store double 1.0, ptr %q7
  %q8 = getelementptr double, ptr %d8, i64 %j
  store double 1.0, ptr %q8
  %q9 = getelementptr double, ptr %d9, i64 %j
  store double 1.0, ptr %q9
  %q10 = getelementptr double, ptr %d10, i64 %j
  store double 1.0, ptr %q10
  %q11 = getelementptr double, ptr %d11, i64 %j
  store double 1.0, ptr %q11
  %q12 = getelementptr double, ptr %d12, i64 %j
  store double 1.0, ptr %q12
  %q13 = getelementptr double, ptr %d13, i64 %j
  store double 1.0, ptr %q13
  %q14 = getelementptr double, ptr %d14, i64 %j
  store double 1.0, ptr %q14
  %q15 = getelementptr double, ptr %d15, i64 %j
  store double 1.0, ptr %q15
  %q16 = getelementptr double, ptr %d16, i64 %j
  store double 1.0, ptr %q16
  %q17 = getelementptr double, ptr %d17, i64 %j
  store double 1.0, ptr %q17
  %q18 = getelementptr double, ptr %d18, i64 %j
  store double 1.0, ptr %q18
  %q19 = getelementptr double, ptr %d19, i64 %j
  store double 1.0, ptr %q19
  %q20 = getelementptr double, ptr %d20, i64 %j
  store double 1.0, ptr %q20
  %q21 = getelementptr double, ptr %d21, i64 %j
  store double 1.0, ptr %q21
  %q22 = getelementptr double, ptr %d22, i64 %j
  store double 1.0, ptr %q22
  %q23 = getelementptr double, ptr %d23, i64 %j
  store double 1.0, ptr %q23
  %q24 = getelementptr double, ptr %d24, i64 %j
  store double 1.0, ptr %q24
  %q25 = getelementptr double, ptr %d25, i64 %j
  store double 1.0, ptr %q25
  br label %l2b
l2b:
  %j.next = add nuw i64 %j, 1
  %c2 = icmp uge i64 %j.next, %n
  br i1 %c2, label %exit, label %l2
exit:
  ret void
}

; CHECK: define void @dv27_half_in_loops({{.*}}) #[[FORTRAN]] {
define void @dv27_half_in_loops(ptr noalias "ptrnoalias" "assumed_shape" %a0, ptr noalias "ptrnoalias" "assumed_shape" %a1, ptr noalias "ptrnoalias" "assumed_shape" %a2, ptr noalias "ptrnoalias" "assumed_shape" %a3, ptr noalias "ptrnoalias" "assumed_shape" %a4, ptr noalias "ptrnoalias" "assumed_shape" %a5, ptr noalias "ptrnoalias" "assumed_shape" %a6, ptr noalias "ptrnoalias" "assumed_shape" %a7, ptr noalias "ptrnoalias" "assumed_shape" %a8, ptr noalias "ptrnoalias" "assumed_shape" %a9, ptr noalias "ptrnoalias" "assumed_shape" %a10, ptr noalias "ptrnoalias" "assumed_shape" %a11, ptr noalias "ptrnoalias" "assumed_shape" %a12, ptr noalias "ptrnoalias" "assumed_shape" %a13, ptr noalias "ptrnoalias" "assumed_shape" %a14, ptr noalias "ptrnoalias" "assumed_shape" %a15, ptr noalias "ptrnoalias" "assumed_shape" %a16, ptr noalias "ptrnoalias" "assumed_shape" %a17, ptr noalias "ptrnoalias" "assumed_shape" %a18, ptr noalias "ptrnoalias" "assumed_shape" %a19, ptr noalias "ptrnoalias" "assumed_shape" %a20, ptr noalias "ptrnoalias" "assumed_shape" %a21, ptr noalias "ptrnoalias" "assumed_shape" %a22, ptr noalias "ptrnoalias" "assumed_shape" %a23, ptr noalias "ptrnoalias" "assumed_shape" %a24, ptr noalias "ptrnoalias" "assumed_shape" %a25, ptr noalias "ptrnoalias" "assumed_shape" %a26, i64 %n) #0 {
entry:
  %g0 = getelementptr inbounds %dv, ptr %a0, i64 0, i32 0
  %d0 = load ptr, ptr %g0
  %g1 = getelementptr inbounds %dv, ptr %a1, i64 0, i32 0
  %d1 = load ptr, ptr %g1
  %g2 = getelementptr inbounds %dv, ptr %a2, i64 0, i32 0
  %d2 = load ptr, ptr %g2
  %g3 = getelementptr inbounds %dv, ptr %a3, i64 0, i32 0
  %d3 = load ptr, ptr %g3
  %g4 = getelementptr inbounds %dv, ptr %a4, i64 0, i32 0
  %d4 = load ptr, ptr %g4
  %g5 = getelementptr inbounds %dv, ptr %a5, i64 0, i32 0
  %d5 = load ptr, ptr %g5
  %g6 = getelementptr inbounds %dv, ptr %a6, i64 0, i32 0
  %d6 = load ptr, ptr %g6
  %g7 = getelementptr inbounds %dv, ptr %a7, i64 0, i32 0
  %d7 = load ptr, ptr %g7
  %g8 = getelementptr inbounds %dv, ptr %a8, i64 0, i32 0
  %d8 = load ptr, ptr %g8
  %g9 = getelementptr inbounds %dv, ptr %a9, i64 0, i32 0
  %d9 = load ptr, ptr %g9
  %g10 = getelementptr inbounds %dv, ptr %a10, i64 0, i32 0
  %d10 = load ptr, ptr %g10
  %g11 = getelementptr inbounds %dv, ptr %a11, i64 0, i32 0
  %d11 = load ptr, ptr %g11
  %g12 = getelementptr inbounds %dv, ptr %a12, i64 0, i32 0
  %d12 = load ptr, ptr %g12
  %g13 = getelementptr inbounds %dv, ptr %a13, i64 0, i32 0
  %d13 = load ptr, ptr %g13
  %g14 = getelementptr inbounds %dv, ptr %a14, i64 0, i32 0
  %d14 = load ptr, ptr %g14
  %g15 = getelementptr inbounds %dv, ptr %a15, i64 0, i32 0
  %d15 = load ptr, ptr %g15
  %g16 = getelementptr inbounds %dv, ptr %a16, i64 0, i32 0
  %d16 = load ptr, ptr %g16
  %g17 = getelementptr inbounds %dv, ptr %a17, i64 0, i32 0
  %d17 = load ptr, ptr %g17
  %g18 = getelementptr inbounds %dv, ptr %a18, i64 0, i32 0
  %d18 = load ptr, ptr %g18
  %g19 = getelementptr inbounds %dv, ptr %a19, i64 0, i32 0
  %d19 = load ptr, ptr %g19
  %g20 = getelementptr inbounds %dv, ptr %a20, i64 0, i32 0
  %d20 = load ptr, ptr %g20
  %g21 = getelementptr inbounds %dv, ptr %a21, i64 0, i32 0
  %d21 = load ptr, ptr %g21
  %g22 = getelementptr inbounds %dv, ptr %a22, i64 0, i32 0
  %d22 = load ptr, ptr %g22
  %g23 = getelementptr inbounds %dv, ptr %a23, i64 0, i32 0
  %d23 = load ptr, ptr %g23
  %g24 = getelementptr inbounds %dv, ptr %a24, i64 0, i32 0
  %d24 = load ptr, ptr %g24
  %g25 = getelementptr inbounds %dv, ptr %a25, i64 0, i32 0
  %d25 = load ptr, ptr %g25
  %g26 = getelementptr inbounds %dv, ptr %a26, i64 0, i32 0
  %d26 = load ptr, ptr %g26
  br label %l1
l1:
  %i = phi i64 [ 0, %entry ], [ %i.next, %l1c ]
  %p0 = getelementptr double, ptr %d0, i64 %i
  store double 0.0, ptr %p0
  %p1 = getelementptr double, ptr %d1, i64 %i
  store double 0.0, ptr %p1
  %p2 = getelementptr double, ptr %d2, i64 %i
  store double 0.0, ptr %p2
  %p3 = getelementptr double, ptr %d3, i64 %i
  store double 0.0, ptr %p3
  %p4 = getelementptr double, ptr %d4, i64 %i
  store double 0.0, ptr %p4
  %p5 = getelementptr double, ptr %d5, i64 %i
  store double 0.0, ptr %p5
  %p6 = getelementptr double, ptr %d6, i64 %i
  store double 0.0, ptr %p6
  %p7 = getelementptr double, ptr %d7, i64 %i
  store double 0.0, ptr %p7
  %p8 = getelementptr double, ptr %d8, i64 %i
  store double 0.0, ptr %p8
  %p9 = getelementptr double, ptr %d9, i64 %i
  store double 0.0, ptr %p9
  %p10 = getelementptr double, ptr %d10, i64 %i
  store double 0.0, ptr %p10
  %p11 = getelementptr double, ptr %d11, i64 %i
  store double 0.0, ptr %p11
  %p12 = getelementptr double, ptr %d12, i64 %i
  store double 0.0, ptr %p12
  %p13 = getelementptr double, ptr %d13, i64 %i
  store double 0.0, ptr %p13
  %p14 = getelementptr double, ptr %d14, i64 %i
  store double 0.0, ptr %p14
  %p15 = getelementptr double, ptr %d15, i64 %i
  store double 0.0, ptr %p15
  %p16 = getelementptr double, ptr %d16, i64 %i
  store double 0.0, ptr %p16
  %p17 = getelementptr double, ptr %d17, i64 %i
  store double 0.0, ptr %p17
  %p18 = getelementptr double, ptr %d18, i64 %i
  store double 0.0, ptr %p18
  %p19 = getelementptr double, ptr %d19, i64 %i
  store double 0.0, ptr %p19
  %p20 = getelementptr double, ptr %d20, i64 %i
  store double 0.0, ptr %p20
  %p21 = getelementptr double, ptr %d21, i64 %i
  store double 0.0, ptr %p21
  %p22 = getelementptr double, ptr %d22, i64 %i
  store double 0.0, ptr %p22
  %p23 = getelementptr double, ptr %d23, i64 %i
  store double 0.0, ptr %p23
  %p24 = getelementptr double, ptr %d24, i64 %i
  store double 0.0, ptr %p24
  %p25 = getelementptr double, ptr %d25, i64 %i
  store double 0.0, ptr %p25
  %p26 = getelementptr double, ptr %d26, i64 %i
  store double 0.0, ptr %p26
  br label %l1b
l1b:
  br label %l1c
l1c:
  %i.next = add nuw i64 %i, 1
  %c1 = icmp uge i64 %i.next, %n
  br i1 %c1, label %mid, label %l1
mid:
  br label %l2
l2:
  %j = phi i64 [ 0, %mid ], [ %j.next, %l2b ]
  %q0 = getelementptr double, ptr %d0, i64 %j
  store double 1.0, ptr %q0
  %q1 = getelementptr double, ptr %d1, i64 %j
  store double 1.0, ptr %q1
  %q2 = getelementptr double, ptr %d2, i64 %j
  store double 1.0, ptr %q2
  %q3 = getelementptr double, ptr %d3, i64 %j
  store double 1.0, ptr %q3
  %q4 = getelementptr double, ptr %d4, i64 %j
  store double 1.0, ptr %q4
  %q5 = getelementptr double, ptr %d5, i64 %j
  store double 1.0, ptr %q5
  %q6 = getelementptr double, ptr %d6, i64 %j
  store double 1.0, ptr %q6
  %q7 = getelementptr double, ptr %d7, i64 %j
  store double 1.0, ptr %q7
  %q8 = getelementptr double, ptr %d8, i64 %j
  store double 1.0, ptr %q8
  %q9 = getelementptr double, ptr %d9, i64 %j
  store double 1.0, ptr %q9
  %q10 = getelementptr double, ptr %d10, i64 %j
  store double 1.0, ptr %q10
  %q11 = getelementptr double, ptr %d11, i64 %j
  store double 1.0, ptr %q11
  %q12 = getelementptr double, ptr %d12, i64 %j
  store double 1.0, ptr %q12
  %q13 = getelementptr double, ptr %d13, i64 %j
  store double 1.0, ptr %q13
  %q14 = getelementptr double, ptr %d14, i64 %j
  store double 1.0, ptr %q14
  %q15 = getelementptr double, ptr %d15, i64 %j
  store double 1.0, ptr %q15
  %q16 = getelementptr double, ptr %d16, i64 %j
  store double 1.0, ptr %q16
  %q17 = getelementptr double, ptr %d17, i64 %j
  store double 1.0, ptr %q17
  %q18 = getelementptr double, ptr %d18, i64 %j
  store double 1.0, ptr %q18
  %q19 = getelementptr double, ptr %d19, i64 %j
  store double 1.0, ptr %q19
  %q20 = getelementptr double, ptr %d20, i64 %j
  store double 1.0, ptr %q20
  %q21 = getelementptr double, ptr %d21, i64 %j
  store double 1.0, ptr %q21
  %q22 = getelementptr double, ptr %d22, i64 %j
  store double 1.0, ptr %q22
  %q23 = getelementptr double, ptr %d23, i64 %j
  store double 1.0, ptr %q23
  %q24 = getelementptr double, ptr %d24, i64 %j
  store double 1.0, ptr %q24
  %q25 = getelementptr double, ptr %d25, i64 %j
  store double 1.0, ptr %q25
  %q26 = getelementptr double, ptr %d26, i64 %j
  store double 1.0, ptr %q26
  br label %l2b
l2b:
  %j.next = add nuw i64 %j, 1
  %c2 = icmp uge i64 %j.next, %n
  br i1 %c2, label %x0, label %l2
x0:
  br label %x1
x1:
  br label %x2
x2:
  br label %exit
exit:
  ret void
}

; CHECK: define void @dv27_one_loop({{.*}}) #[[FORTRAN]] {
define void @dv27_one_loop(ptr noalias "ptrnoalias" "assumed_shape" %a0, ptr noalias "ptrnoalias" "assumed_shape" %a1, ptr noalias "ptrnoalias" "assumed_shape" %a2, ptr noalias "ptrnoalias" "assumed_shape" %a3, ptr noalias "ptrnoalias" "assumed_shape" %a4, ptr noalias "ptrnoalias" "assumed_shape" %a5, ptr noalias "ptrnoalias" "assumed_shape" %a6, ptr noalias "ptrnoalias" "assumed_shape" %a7, ptr noalias "ptrnoalias" "assumed_shape" %a8, ptr noalias "ptrnoalias" "assumed_shape" %a9, ptr noalias "ptrnoalias" "assumed_shape" %a10, ptr noalias "ptrnoalias" "assumed_shape" %a11, ptr noalias "ptrnoalias" "assumed_shape" %a12, ptr noalias "ptrnoalias" "assumed_shape" %a13, ptr noalias "ptrnoalias" "assumed_shape" %a14, ptr noalias "ptrnoalias" "assumed_shape" %a15, ptr noalias "ptrnoalias" "assumed_shape" %a16, ptr noalias "ptrnoalias" "assumed_shape" %a17, ptr noalias "ptrnoalias" "assumed_shape" %a18, ptr noalias "ptrnoalias" "assumed_shape" %a19, ptr noalias "ptrnoalias" "assumed_shape" %a20, ptr noalias "ptrnoalias" "assumed_shape" %a21, ptr noalias "ptrnoalias" "assumed_shape" %a22, ptr noalias "ptrnoalias" "assumed_shape" %a23, ptr noalias "ptrnoalias" "assumed_shape" %a24, ptr noalias "ptrnoalias" "assumed_shape" %a25, ptr noalias "ptrnoalias" "assumed_shape" %a26, i64 %n) #0 {
entry:
  %g0 = getelementptr inbounds %dv, ptr %a0, i64 0, i32 0
  %d0 = load ptr, ptr %g0
  %g1 = getelementptr inbounds %dv, ptr %a1, i64 0, i32 0
  %d1 = load ptr, ptr %g1
  %g2 = getelementptr inbounds %dv, ptr %a2, i64 0, i32 0
  %d2 = load ptr, ptr %g2
  %g3 = getelementptr inbounds %dv, ptr %a3, i64 0, i32 0
  %d3 = load ptr, ptr %g3
  %g4 = getelementptr inbounds %dv, ptr %a4, i64 0, i32 0
  %d4 = load ptr, ptr %g4
  %g5 = getelementptr inbounds %dv, ptr %a5, i64 0, i32 0
  %d5 = load ptr, ptr %g5
  %g6 = getelementptr inbounds %dv, ptr %a6, i64 0, i32 0
  %d6 = load ptr, ptr %g6
  %g7 = getelementptr inbounds %dv, ptr %a7, i64 0, i32 0
  %d7 = load ptr, ptr %g7
  %g8 = getelementptr inbounds %dv, ptr %a8, i64 0, i32 0
  %d8 = load ptr, ptr %g8
  %g9 = getelementptr inbounds %dv, ptr %a9, i64 0, i32 0
  %d9 = load ptr, ptr %g9
  %g10 = getelementptr inbounds %dv, ptr %a10, i64 0, i32 0
  %d10 = load ptr, ptr %g10
  %g11 = getelementptr inbounds %dv, ptr %a11, i64 0, i32 0
  %d11 = load ptr, ptr %g11
  %g12 = getelementptr inbounds %dv, ptr %a12, i64 0, i32 0
  %d12 = load ptr, ptr %g12
  %g13 = getelementptr inbounds %dv, ptr %a13, i64 0, i32 0
  %d13 = load ptr, ptr %g13
  %g14 = getelementptr inbounds %dv, ptr %a14, i64 0, i32 0
  %d14 = load ptr, ptr %g14
  %g15 = getelementptr inbounds %dv, ptr %a15, i64 0, i32 0
  %d15 = load ptr, ptr %g15
  %g16 = getelementptr inbounds %dv, ptr %a16, i64 0, i32 0
  %d16 = load ptr, ptr %g16
  %g17 = getelementptr inbounds %dv, ptr %a17, i64 0, i32 0
  %d17 = load ptr, ptr %g17
  %g18 = getelementptr inbounds %dv, ptr %a18, i64 0, i32 0
  %d18 = load ptr, ptr %g18
  %g19 = getelementptr inbounds %dv, ptr %a19, i64 0, i32 0
  %d19 = load ptr, ptr %g19
  %g20 = getelementptr inbounds %dv, ptr %a20, i64 0, i32 0
  %d20 = load ptr, ptr %g20
  %g21 = getelementptr inbounds %dv, ptr %a21, i64 0, i32 0
  %d21 = load ptr, ptr %g21
  %g22 = getelementptr inbounds %dv, ptr %a22, i64 0, i32 0
  %d22 = load ptr, ptr %g22
  %g23 = getelementptr inbounds %dv, ptr %a23, i64 0, i32 0
  %d23 = load ptr, ptr %g23
  %g24 = getelementptr inbounds %dv, ptr %a24, i64 0, i32 0
  %d24 = load ptr, ptr %g24
  %g25 = getelementptr inbounds %dv, ptr %a25, i64 0, i32 0
  %d25 = load ptr, ptr %g25
  %g26 = getelementptr inbounds %dv, ptr %a26, i64 0, i32 0
  %d26 = load ptr, ptr %g26
  br label %l1
l1:
  %i = phi i64 [ 0, %entry ], [ %i.next, %l1c ]
  %p0 = getelementptr double, ptr %d0, i64 %i
  store double 0.0, ptr %p0
  %p1 = getelementptr double, ptr %d1, i64 %i
  store double 0.0, ptr %p1
  %p2 = getelementptr double, ptr %d2, i64 %i
  store double 0.0, ptr %p2
  %p3 = getelementptr double, ptr %d3, i64 %i
  store double 0.0, ptr %p3
  %p4 = getelementptr double, ptr %d4, i64 %i
  store double 0.0, ptr %p4
  %p5 = getelementptr double, ptr %d5, i64 %i
  store double 0.0, ptr %p5
  %p6 = getelementptr double, ptr %d6, i64 %i
  store double 0.0, ptr %p6
  %p7 = getelementptr double, ptr %d7, i64 %i
  store double 0.0, ptr %p7
  %p8 = getelementptr double, ptr %d8, i64 %i
  store double 0.0, ptr %p8
  %p9 = getelementptr double, ptr %d9, i64 %i
  store double 0.0, ptr %p9
  %p10 = getelementptr double, ptr %d10, i64 %i
  store double 0.0, ptr %p10
  %p11 = getelementptr double, ptr %d11, i64 %i
  store double 0.0, ptr %p11
  %p12 = getelementptr double, ptr %d12, i64 %i
  store double 0.0, ptr %p12
  %p13 = getelementptr double, ptr %d13, i64 %i
  store double 0.0, ptr %p13
  %p14 = getelementptr double, ptr %d14, i64 %i
  store double 0.0, ptr %p14
  %p15 = getelementptr double, ptr %d15, i64 %i
  store double 0.0, ptr %p15
  %p16 = getelementptr double, ptr %d16, i64 %i
  store double 0.0, ptr %p16
  %p17 = getelementptr double, ptr %d17, i64 %i
  store double 0.0, ptr %p17
  %p18 = getelementptr double, ptr %d18, i64 %i
  store double 0.0, ptr %p18
  %p19 = getelementptr double, ptr %d19, i64 %i
  store double 0.0, ptr %p19
  %p20 = getelementptr double, ptr %d20, i64 %i
  store double 0.0, ptr %p20
  %p21 = getelementptr double, ptr %d21, i64 %i
  store double 0.0, ptr %p21
  %p22 = getelementptr double, ptr %d22, i64 %i
  store double 0.0, ptr %p22
  %p23 = getelementptr double, ptr %d23, i64 %i
  store double 0.0, ptr %p23
  %p24 = getelementptr double, ptr %d24, i64 %i
  store double 0.0, ptr %p24
  %p25 = getelementptr double, ptr %d25, i64 %i
  store double 0.0, ptr %p25
  %p26 = getelementptr double, ptr %d26, i64 %i
  store double 0.0, ptr %p26
  br label %l1b
l1b:
  br label %l1c
l1c:
  %i.next = add nuw i64 %i, 1
  %c1 = icmp uge i64 %i.next, %n
  br i1 %c1, label %mid, label %l1
mid:
  br label %l2
l2:
  %j = phi i64 [ 0, %mid ], [ %j.next, %l2b ]
  br label %l2b
l2b:
  %j.next = add nuw i64 %j, 1
  %c2 = icmp uge i64 %j.next, %n
  br i1 %c2, label %exit, label %l2
exit:
  ret void
}

; CHECK: define void @dv27_not_fortran({{[^#]*}}{{$}}
define void @dv27_not_fortran(ptr noalias "ptrnoalias" "assumed_shape" %a0, ptr noalias "ptrnoalias" "assumed_shape" %a1, ptr noalias "ptrnoalias" "assumed_shape" %a2, ptr noalias "ptrnoalias" "assumed_shape" %a3, ptr noalias "ptrnoalias" "assumed_shape" %a4, ptr noalias "ptrnoalias" "assumed_shape" %a5, ptr noalias "ptrnoalias" "assumed_shape" %a6, ptr noalias "ptrnoalias" "assumed_shape" %a7, ptr noalias "ptrnoalias" "assumed_shape" %a8, ptr noalias "ptrnoalias" "assumed_shape" %a9, ptr noalias "ptrnoalias" "assumed_shape" %a10, ptr noalias "ptrnoalias" "assumed_shape" %a11, ptr noalias "ptrnoalias" "assumed_shape" %a12, ptr noalias "ptrnoalias" "assumed_shape" %a13, ptr noalias "ptrnoalias" "assumed_shape" %a14, ptr noalias "ptrnoalias" "assumed_shape" %a15, ptr noalias "ptrnoalias" "assumed_shape" %a16, ptr noalias "ptrnoalias" "assumed_shape" %a17, ptr noalias "ptrnoalias" "assumed_shape" %a18, ptr noalias "ptrnoalias" "assumed_shape" %a19, ptr noalias "ptrnoalias" "assumed_shape" %a20, ptr noalias "ptrnoalias" "assumed_shape" %a21, ptr noalias "ptrnoalias" "assumed_shape" %a22, ptr noalias "ptrnoalias" "assumed_shape" %a23, ptr noalias "ptrnoalias" "assumed_shape" %a24, ptr noalias "ptrnoalias" "assumed_shape" %a25, ptr noalias "ptrnoalias" "assumed_shape" %a26, i64 %n) {
entry:
  %g0 = getelementptr inbounds %dv, ptr %a0, i64 0, i32 0
  %d0 = load ptr, ptr %g0
  %g1 = getelementptr inbounds %dv, ptr %a1, i64 0, i32 0
  %d1 = load ptr, ptr %g1
  %g2 = getelementptr inbounds %dv, ptr %a2, i64 0, i32 0
  %d2 = load ptr, ptr %g2
  %g3 = getelementptr inbounds %dv, ptr %a3, i64 0, i32 0
  %d3 = load ptr, ptr %g3
  %g4 = getelementptr inbounds %dv, ptr %a4, i64 0, i32 0
  %d4 = load ptr, ptr %g4
  %g5 = getelementptr inbounds %dv, ptr %a5, i64 0, i32 0
  %d5 = load ptr, ptr %g5
  %g6 = getelementptr inbounds %dv, ptr %a6, i64 0, i32 0
  %d6 = load ptr, ptr %g6
  %g7 = getelementptr inbounds %dv, ptr %a7, i64 0, i32 0
  %d7 = load ptr, ptr %g7
  %g8 = getelementptr inbounds %dv, ptr %a8, i64 0, i32 0
  %d8 = load ptr, ptr %g8
  %g9 = getelementptr inbounds %dv, ptr %a9, i64 0, i32 0
  %d9 = load ptr, ptr %g9
  %g10 = getelementptr inbounds %dv, ptr %a10, i64 0, i32 0
  %d10 = load ptr, ptr %g10
  %g11 = getelementptr inbounds %dv, ptr %a11, i64 0, i32 0
  %d11 = load ptr, ptr %g11
  %g12 = getelementptr inbounds %dv, ptr %a12, i64 0, i32 0
  %d12 = load ptr, ptr %g12
  %g13 = getelementptr inbounds %dv, ptr %a13, i64 0, i32 0
  %d13 = load ptr, ptr %g13
  %g14 = getelementptr inbounds %dv, ptr %a14, i64 0, i32 0
  %d14 = load ptr, ptr %g14
  %g15 = getelementptr inbounds %dv, ptr %a15, i64 0, i32 0
  %d15 = load ptr, ptr %g15
  %g16 = getelementptr inbounds %dv, ptr %a16, i64 0, i32 0
  %d16 = load ptr, ptr %g16
  %g17 = getelementptr inbounds %dv, ptr %a17, i64 0, i32 0
  %d17 = load ptr, ptr %g17
  %g18 = getelementptr inbounds %dv, ptr %a18, i64 0, i32 0
  %d18 = load ptr, ptr %g18
  %g19 = getelementptr inbounds %dv, ptr %a19, i64 0, i32 0
  %d19 = load ptr, ptr %g19
  %g20 = getelementptr inbounds %dv, ptr %a20, i64 0, i32 0
  %d20 = load ptr, ptr %g20
  %g21 = getelementptr inbounds %dv, ptr %a21, i64 0, i32 0
  %d21 = load ptr, ptr %g21
  %g22 = getelementptr inbounds %dv, ptr %a22, i64 0, i32 0
  %d22 = load ptr, ptr %g22
  %g23 = getelementptr inbounds %dv, ptr %a23, i64 0, i32 0
  %d23 = load ptr, ptr %g23
  %g24 = getelementptr inbounds %dv, ptr %a24, i64 0, i32 0
  %d24 = load ptr, ptr %g24
  %g25 = getelementptr inbounds %dv, ptr %a25, i64 0, i32 0
  %d25 = load ptr, ptr %g25
  %g26 = getelementptr inbounds %dv, ptr %a26, i64 0, i32 0
  %d26 = load ptr, ptr %g26
  br label %l1
l1:
  %i = phi i64 [ 0, %entry ], [ %i.next, %l1c ]
  %p0 = getelementptr double, ptr %d0, i64 %i
  store double 0.0, ptr %p0
  %p1 = getelementptr double, ptr %d1, i64 %i
  store double 0.0, ptr %p1
  %p2 = getelementptr double, ptr %d2, i64 %i
  store double 0.0, ptr %p2
  %p3 = getelementptr double, ptr %d3, i64 %i
  store double 0.0, ptr %p3
  %p4 = getelementptr double, ptr %d4, i64 %i
  store double 0.0, ptr %p4
  %p5 = getelementptr double, ptr %d5, i64 %i
  store double 0.0, ptr %p5
  %p6 = getelementptr double, ptr %d6, i64 %i
  store double 0.0, ptr %p6
  %p7 = getelementptr double, ptr %d7, i64 %i
  store double 0.0, ptr %p7
  %p8 = getelementptr double, ptr %d8, i64 %i
  store double 0.0, ptr %p8
  %p9 = getelementptr double, ptr %d9, i64 %i
  store double 0.0, ptr %p9
  %p10 = getelementptr double, ptr %d10, i64 %i
  store double 0.0, ptr %p10
  %p11 = getelementptr double, ptr %d11, i64 %i
  store double 0.0, ptr %p11
  %p12 = getelementptr double, ptr %d12, i64 %i
  store double 0.0, ptr %p12
  %p13 = getelementptr double, ptr %d13, i64 %i
  store double 0.0, ptr %p13
  %p14 = getelementptr double, ptr %d14, i64 %i
  store double 0.0, ptr %p14
  %p15 = getelementptr double, ptr %d15, i64 %i
  store double 0.0, ptr %p15
  %p16 = getelementptr double, ptr %d16, i64 %i
  store double 0.0, ptr %p16
  %p17 = getelementptr double, ptr %d17, i64 %i
  store double 0.0, ptr %p17
  %p18 = getelementptr double, ptr %d18, i64 %i
  store double 0.0, ptr %p18
  %p19 = getelementptr double, ptr %d19, i64 %i
  store double 0.0, ptr %p19
  %p20 = getelementptr double, ptr %d20, i64 %i
  store double 0.0, ptr %p20
  %p21 = getelementptr double, ptr %d21, i64 %i
  store double 0.0, ptr %p21
  %p22 = getelementptr double, ptr %d22, i64 %i
  store double 0.0, ptr %p22
  %p23 = getelementptr double, ptr %d23, i64 %i
  store double 0.0, ptr %p23
  %p24 = getelementptr double, ptr %d24, i64 %i
  store double 0.0, ptr %p24
  %p25 = getelementptr double, ptr %d25, i64 %i
  store double 0.0, ptr %p25
  %p26 = getelementptr double, ptr %d26, i64 %i
  store double 0.0, ptr %p26
  br label %l1b
l1b:
  br label %l1c
l1c:
  %i.next = add nuw i64 %i, 1
  %c1 = icmp uge i64 %i.next, %n
  br i1 %c1, label %mid, label %l1
mid:
  br label %l2
l2:
  %j = phi i64 [ 0, %mid ], [ %j.next, %l2b ]
  %q0 = getelementptr double, ptr %d0, i64 %j
  store double 1.0, ptr %q0
  %q1 = getelementptr double, ptr %d1, i64 %j
  store double 1.0, ptr %q1
  %q2 = getelementptr double, ptr %d2, i64 %j
  store double 1.0, ptr %q2
  %q3 = getelementptr double, ptr %d3, i64 %j
  store double 1.0, ptr %q3
  %q4 = getelementptr double, ptr %d4, i64 %j
  store double 1.0, ptr %q4
  %q5 = getelementptr double, ptr %d5, i64 %j
  store double 1.0, ptr %q5
  %q6 = getelementptr double, ptr %d6, i64 %j
  store double 1.0, ptr %q6
  %q7 = getelementptr double, ptr %d7, i64 %j
  store double 1.0, ptr %q7
  %q8 = getelementptr double, ptr %d8, i64 %j
  store double 1.0, ptr %q8
  %q9 = getelementptr double, ptr %d9, i64 %j
  store double 1.0, ptr %q9
  %q10 = getelementptr double, ptr %d10, i64 %j
  store double 1.0, ptr %q10
  %q11 = getelementptr double, ptr %d11, i64 %j
  store double 1.0, ptr %q11
  %q12 = getelementptr double, ptr %d12, i64 %j
  store double 1.0, ptr %q12
  %q13 = getelementptr double, ptr %d13, i64 %j
  store double 1.0, ptr %q13
  %q14 = getelementptr double, ptr %d14, i64 %j
  store double 1.0, ptr %q14
  %q15 = getelementptr double, ptr %d15, i64 %j
  store double 1.0, ptr %q15
  %q16 = getelementptr double, ptr %d16, i64 %j
  store double 1.0, ptr %q16
  %q17 = getelementptr double, ptr %d17, i64 %j
  store double 1.0, ptr %q17
  %q18 = getelementptr double, ptr %d18, i64 %j
  store double 1.0, ptr %q18
  %q19 = getelementptr double, ptr %d19, i64 %j
  store double 1.0, ptr %q19
  %q20 = getelementptr double, ptr %d20, i64 %j
  store double 1.0, ptr %q20
  %q21 = getelementptr double, ptr %d21, i64 %j
  store double 1.0, ptr %q21
  %q22 = getelementptr double, ptr %d22, i64 %j
  store double 1.0, ptr %q22
  %q23 = getelementptr double, ptr %d23, i64 %j
  store double 1.0, ptr %q23
  %q24 = getelementptr double, ptr %d24, i64 %j
  store double 1.0, ptr %q24
  %q25 = getelementptr double, ptr %d25, i64 %j
  store double 1.0, ptr %q25
  %q26 = getelementptr double, ptr %d26, i64 %j
  store double 1.0, ptr %q26
  br label %l2b
l2b:
  %j.next = add nuw i64 %j, 1
  %c2 = icmp uge i64 %j.next, %n
  br i1 %c2, label %exit, label %l2
exit:
  ret void
}

; CHECK-DAG: attributes #[[PREFER]] = { "prefer-function-level-region" "zemyx-lang"="fortran" }
; CHECK-DAG: attributes #[[FORTRAN]] = { "zemyx-lang"="fortran" }

attributes #0 = { "zemyx-lang"="fortran" }
