; SIMD loops whose latch test is inclusive at 4 lanes and unroll factors 1
; and 2. `for (i = 0; i <= b; ++i)` tests its increment, `i + 1 <= b`: the
; bound b becomes the count b + 1 once, and the vector trip count, the
; remainder check and the vector loop's exit compare all see an exclusive
; loop. A test on the counter's PHI, `i <= b`, is `i + 1 <= b + 1`: count
; b + 2. Each loop adds one to every element it covers, and the harness
; runs the vector code for counts n = 3, 8 and 9 (fewer than the lanes, one
; or two whole vector iterations, one element over) with the bound a
; run-time value or a constant: every element below n must be touched
; exactly once and none at or above it.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -vplan-force-uf=1 \
; RUN:   -passes='function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)' %s -o %t.uf1.ll
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -vplan-force-uf=2 \
; RUN:   -passes='function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)' %s -o %t.uf2.ll
; RUN: FileCheck %s --check-prefixes=CHECK,UF1 < %t.uf1.ll
; RUN: FileCheck %s --check-prefixes=CHECK,UF2 < %t.uf2.ll
; RUN: lli %t.uf1.ll
; RUN: lli %t.uf2.ll
; The harness holds of the loops left scalar too.
; RUN: zemyx-opt -S -passes='function(vpo-directive-cleanup)' %s -o %t.scalar.ll
; RUN: lli %t.scalar.ll

target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; The run-time bound on the PHI: count b + 2, VF·UF elements per vector
; iteration, and only `ult` compares against the counts.
; CHECK-LABEL: define void @phi_test(
; CHECK:         [[COUNT:%[0-9]+]] = add nuw i32 %m, 1
; CHECK-NEXT:    [[TC:%[0-9]+]] = add nuw i32 [[COUNT]], 1
; UF1-NEXT:      {{%[0-9]+}} = and i32 [[TC]], -4
; UF2-NEXT:      {{%[0-9]+}} = and i32 [[TC]], -8
; CHECK:       vector.body:
; CHECK-NOT:     icmp ule
; UF1:           add nuw nsw i32 %uni.phi, 4
; UF2:           add nuw nsw i32 %{{[0-9]+}}, 4
; CHECK:         icmp ult i32
; CHECK:         %remtc.check = icmp eq i32 [[TC]],
; CHECK-NOT:     icmp ule
; CHECK:         ret void
define void @phi_test(ptr %a, i32 %b) {
entry:
  %m = and i32 %b, 1023
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i32 %i
  %v = load i32, ptr %p, align 4
  %v1 = add i32 %v, 1
  store i32 %v1, ptr %p, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ule i32 %i, %m
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; `i + 1 <= b` on the increment: count b + 1.
; CHECK-LABEL: define void @increment_test(
; CHECK:         [[COUNT:%[0-9]+]] = add nuw i32 %m, 1
; UF1-NEXT:      {{%[0-9]+}} = and i32 [[COUNT]], -4
; UF2-NEXT:      {{%[0-9]+}} = and i32 [[COUNT]], -8
; CHECK:       vector.body:
; CHECK-NOT:     icmp ule
; CHECK:         ret void
define void @increment_test(ptr %a, i32 %b) {
entry:
  %m = and i32 %b, 1023
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i32 %i
  %v = load i32, ptr %p, align 4
  %v1 = add i32 %v, 1
  store i32 %v1, ptr %p, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ule i32 %i.next, %m
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Constant bounds 2, 7 and 8 on the increment: counts 3, 8 and 9. Three
; elements run masked, lanes below 3 on.
; CHECK-LABEL: define void @const_n3(
; CHECK:       vector.body:
; CHECK:         %[[ON:[0-9]+]] = icmp ult <4 x i32> %vec.phi, splat (i32 3)
; CHECK:         call void @llvm.masked.store.v4i32.p0(<4 x i32> %{{[0-9]+}}, ptr align 4 %scalar.gep, <4 x i1> %[[ON]])
; CHECK-NOT:     icmp ule
; CHECK:         ret void
define void @const_n3(ptr %a) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i32 %i
  %v = load i32, ptr %p, align 4
  %v1 = add i32 %v, 1
  store i32 %v1, ptr %p, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ule i32 %i.next, 2
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Eight elements: two vector iterations, or at UF 2 one pass without a
; loop.
; CHECK-LABEL: define void @const_n8(
; UF1:         vector.body:
; UF1:           icmp ult i32 %{{[0-9]+}}, 8
; UF2:           store <4 x i32>
; UF2:           store <4 x i32>
; UF2-NOT:       br
; CHECK-NOT:     icmp ule
; CHECK:         ret void
define void @const_n8(ptr %a) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i32 %i
  %v = load i32, ptr %p, align 4
  %v1 = add i32 %v, 1
  store i32 %v1, ptr %p, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ule i32 %i.next, 7
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Nine: eight in vector code, the ninth in the scalar loop from index 8.
; CHECK-LABEL: define void @const_n9(
; CHECK:       vector.body:
; CHECK:         icmp ult i32 %{{[0-9]+}}, 8
; CHECK:       loop:
; CHECK-NEXT:    %i = phi i32 [ %i.next, %loop ], [ 8, %vector.body ]
; CHECK-NOT:     icmp ule
; CHECK:         ret void
define void @const_n9(ptr %a) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i32 %i
  %v = load i32, ptr %p, align 4
  %v1 = add i32 %v, 1
  store i32 %v1, ptr %p, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ule i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; The harness: 0 when a[k] is 1 for k < n and 0 for n <= k < 32.
define i32 @touched_once(ptr %a, i32 %n) {
entry:
  br label %loop
loop:
  %k = phi i32 [ 0, %entry ], [ %k.next, %next ]
  %p = getelementptr inbounds i32, ptr %a, i32 %k
  %v = load i32, ptr %p, align 4
  %below = icmp ult i32 %k, %n
  %want = zext i1 %below to i32
  %ok = icmp eq i32 %v, %want
  br i1 %ok, label %next, label %bad
next:
  %k.next = add i32 %k, 1
  %more = icmp ult i32 %k.next, 32
  br i1 %more, label %loop, label %good
good:
  ret i32 0
bad:
  ret i32 1
}

define i32 @run_var(ptr %fn, i32 %b, i32 %n) {
  %a = alloca [32 x i32], align 16
  call void @llvm.memset.p0.i64(ptr %a, i8 0, i64 128, i1 false)
  call void %fn(ptr %a, i32 %b)
  %r = call i32 @touched_once(ptr %a, i32 %n)
  ret i32 %r
}

define i32 @run_const(ptr %fn, i32 %n) {
  %a = alloca [32 x i32], align 16
  call void @llvm.memset.p0.i64(ptr %a, i8 0, i64 128, i1 false)
  call void %fn(ptr %a)
  %r = call i32 @touched_once(ptr %a, i32 %n)
  ret i32 %r
}

declare void @llvm.memset.p0.i64(ptr, i8, i64, i1)

; Exit status 1 when any case fails.
define i32 @main() {
entry:
  %p3 = call i32 @run_var(ptr @phi_test, i32 1, i32 3)
  %p8 = call i32 @run_var(ptr @phi_test, i32 6, i32 8)
  %p9 = call i32 @run_var(ptr @phi_test, i32 7, i32 9)
  %i3 = call i32 @run_var(ptr @increment_test, i32 2, i32 3)
  %i8 = call i32 @run_var(ptr @increment_test, i32 7, i32 8)
  %i9 = call i32 @run_var(ptr @increment_test, i32 8, i32 9)
  %c3 = call i32 @run_const(ptr @const_n3, i32 3)
  %c8 = call i32 @run_const(ptr @const_n8, i32 8)
  %c9 = call i32 @run_const(ptr @const_n9, i32 9)
  %s1 = shl i32 %p8, 1
  %s2 = shl i32 %p9, 2
  %s3 = shl i32 %i3, 3
  %s4 = shl i32 %i8, 4
  %s5 = shl i32 %i9, 5
  %s6 = shl i32 %c3, 6
  %s7 = shl i32 %c8, 7
  %s8 = shl i32 %c9, 8
  %o1 = or i32 %p3, %s1
  %o2 = or i32 %o1, %s2
  %o3 = or i32 %o2, %s3
  %o4 = or i32 %o3, %s4
  %o5 = or i32 %o4, %s5
  %o6 = or i32 %o5, %s6
  %o7 = or i32 %o6, %s7
  %o8 = or i32 %o7, %s8
  %nz = icmp ne i32 %o8, 0
  %r = zext i1 %nz to i32
  ret i32 %r
}
