; Adjacent sibling loops with counts at most 3 apart, none of them constant
; below 16, share one region with the straight-line blocks between them.
; RUN: zemyx-opt -passes='print<hir-region-identification>' -disable-output %s 2>&1 | FileCheck %s
; RUN: zemyx-opt -passes='print<hir-region-identification>' -disable-output %s \
; RUN:   -disable-hir-create-fusion-regions 2>&1 | FileCheck %s --check-prefix=NOFUSION

declare void @unknown()
declare void @pure() memory(none)

; CHECK-LABEL: HIR regions of n.minus.1.n.plus.1: 1
; CHECK: OutermostLoops: %loop0 %loop1
; NOFUSION-LABEL: HIR regions of n.minus.1.n.plus.1: 2
; NOFUSION: OutermostLoops: %loop0
; NOFUSION: OutermostLoops: %loop1
define void @n.minus.1.n.plus.1(ptr %a, i64 %n) {
entry:
  %b0 = add i64 %n, 0
  %b1 = add i64 %n, 2
  br label %pre0
pre0:
  br label %loop0
loop0:
  %i0 = phi i64 [ 0, %pre0 ], [ %i0.next, %loop0 ]
  %p0 = getelementptr inbounds i32, ptr %a, i64 %i0
  store i32 0, ptr %p0
  %i0.next = add nuw nsw i64 %i0, 1
  %c0 = icmp ne i64 %i0.next, %b0
  br i1 %c0, label %loop0, label %gap1.0
gap1.0:
  br label %loop1
loop1:
  %i1 = phi i64 [ 0, %gap1.0 ], [ %i1.next, %loop1 ]
  %p1 = getelementptr inbounds i32, ptr %a, i64 %i1
  store i32 1, ptr %p1
  %i1.next = add nuw nsw i64 %i1, 1
  %c1 = icmp ne i64 %i1.next, %b1
  br i1 %c1, label %loop1, label %exit
exit:
  ret void
}

; CHECK-LABEL: HIR regions of n.minus.1.n.plus.3: 2
; CHECK: OutermostLoops: %loop0
; CHECK: OutermostLoops: %loop1
; NOFUSION-LABEL: HIR regions of n.minus.1.n.plus.3: 2
; NOFUSION: OutermostLoops: %loop0
; NOFUSION: OutermostLoops: %loop1
define void @n.minus.1.n.plus.3(ptr %a, i64 %n) {
entry:
  %b0 = add i64 %n, 0
  %b1 = add i64 %n, 4
  br label %pre0
pre0:
  br label %loop0
loop0:
  %i0 = phi i64 [ 0, %pre0 ], [ %i0.next, %loop0 ]
  %p0 = getelementptr inbounds i32, ptr %a, i64 %i0
  store i32 0, ptr %p0
  %i0.next = add nuw nsw i64 %i0, 1
  %c0 = icmp ne i64 %i0.next, %b0
  br i1 %c0, label %loop0, label %gap1.0
gap1.0:
  br label %loop1
loop1:
  %i1 = phi i64 [ 0, %gap1.0 ], [ %i1.next, %loop1 ]
  %p1 = getelementptr inbounds i32, ptr %a, i64 %i1
  store i32 1, ptr %p1
  %i1.next = add nuw nsw i64 %i1, 1
  %c1 = icmp ne i64 %i1.next, %b1
  br i1 %c1, label %loop1, label %exit
exit:
  ret void
}

; CHECK-LABEL: HIR regions of twenty.twentytwo: 1
; CHECK: OutermostLoops: %loop0 %loop1
; NOFUSION-LABEL: HIR regions of twenty.twentytwo: 2
; NOFUSION: OutermostLoops: %loop0
; NOFUSION: OutermostLoops: %loop1
define void @twenty.twentytwo(ptr %a, i64 %n) {
entry:
  br label %pre0
pre0:
  br label %loop0
loop0:
  %i0 = phi i64 [ 0, %pre0 ], [ %i0.next, %loop0 ]
  %p0 = getelementptr inbounds i32, ptr %a, i64 %i0
  store i32 0, ptr %p0
  %i0.next = add nuw nsw i64 %i0, 1
  %c0 = icmp ne i64 %i0.next, 21
  br i1 %c0, label %loop0, label %gap1.0
gap1.0:
  br label %loop1
loop1:
  %i1 = phi i64 [ 0, %gap1.0 ], [ %i1.next, %loop1 ]
  %p1 = getelementptr inbounds i32, ptr %a, i64 %i1
  store i32 1, ptr %p1
  %i1.next = add nuw nsw i64 %i1, 1
  %c1 = icmp ne i64 %i1.next, 23
  br i1 %c1, label %loop1, label %exit
exit:
  ret void
}

; CHECK-LABEL: HIR regions of fifteen.fifteen: 2
; CHECK: OutermostLoops: %loop0
; CHECK: OutermostLoops: %loop1
; NOFUSION-LABEL: HIR regions of fifteen.fifteen: 2
; NOFUSION: OutermostLoops: %loop0
; NOFUSION: OutermostLoops: %loop1
define void @fifteen.fifteen(ptr %a, i64 %n) {
entry:
  br label %pre0
pre0:
  br label %loop0
loop0:
  %i0 = phi i64 [ 0, %pre0 ], [ %i0.next, %loop0 ]
  %p0 = getelementptr inbounds i32, ptr %a, i64 %i0
  store i32 0, ptr %p0
  %i0.next = add nuw nsw i64 %i0, 1
  %c0 = icmp ne i64 %i0.next, 16
  br i1 %c0, label %loop0, label %gap1.0
gap1.0:
  br label %loop1
loop1:
  %i1 = phi i64 [ 0, %gap1.0 ], [ %i1.next, %loop1 ]
  %p1 = getelementptr inbounds i32, ptr %a, i64 %i1
  store i32 1, ptr %p1
  %i1.next = add nuw nsw i64 %i1, 1
  %c1 = icmp ne i64 %i1.next, 16
  br i1 %c1, label %loop1, label %exit
exit:
  ret void
}

; CHECK-LABEL: HIR regions of ten.between: 1
; CHECK: NonLoopBBlocks: %gap1.0 %gap1.1 %gap1.2 %gap1.3 %gap1.4 %gap1.5 %gap1.6 %gap1.7 %gap1.8 %gap1.9
; CHECK: OutermostLoops: %loop0 %loop1
; NOFUSION-LABEL: HIR regions of ten.between: 2
; NOFUSION: OutermostLoops: %loop0
; NOFUSION: OutermostLoops: %loop1
define void @ten.between(ptr %a, i64 %n) {
entry:
  %b0 = add i64 %n, 0
  %b1 = add i64 %n, 0
  br label %pre0
pre0:
  br label %loop0
loop0:
  %i0 = phi i64 [ 0, %pre0 ], [ %i0.next, %loop0 ]
  %p0 = getelementptr inbounds i32, ptr %a, i64 %i0
  store i32 0, ptr %p0
  %i0.next = add nuw nsw i64 %i0, 1
  %c0 = icmp ne i64 %i0.next, %b0
  br i1 %c0, label %loop0, label %gap1.0
gap1.0:
  br label %gap1.1
gap1.1:
  br label %gap1.2
gap1.2:
  br label %gap1.3
gap1.3:
  br label %gap1.4
gap1.4:
  br label %gap1.5
gap1.5:
  br label %gap1.6
gap1.6:
  br label %gap1.7
gap1.7:
  br label %gap1.8
gap1.8:
  br label %gap1.9
gap1.9:
  br label %loop1
loop1:
  %i1 = phi i64 [ 0, %gap1.9 ], [ %i1.next, %loop1 ]
  %p1 = getelementptr inbounds i32, ptr %a, i64 %i1
  store i32 1, ptr %p1
  %i1.next = add nuw nsw i64 %i1, 1
  %c1 = icmp ne i64 %i1.next, %b1
  br i1 %c1, label %loop1, label %exit
exit:
  ret void
}

; CHECK-LABEL: HIR regions of eleven.between: 2
; CHECK: OutermostLoops: %loop0
; CHECK: OutermostLoops: %loop1
; NOFUSION-LABEL: HIR regions of eleven.between: 2
; NOFUSION: OutermostLoops: %loop0
; NOFUSION: OutermostLoops: %loop1
define void @eleven.between(ptr %a, i64 %n) {
entry:
  %b0 = add i64 %n, 0
  %b1 = add i64 %n, 0
  br label %pre0
pre0:
  br label %loop0
loop0:
  %i0 = phi i64 [ 0, %pre0 ], [ %i0.next, %loop0 ]
  %p0 = getelementptr inbounds i32, ptr %a, i64 %i0
  store i32 0, ptr %p0
  %i0.next = add nuw nsw i64 %i0, 1
  %c0 = icmp ne i64 %i0.next, %b0
  br i1 %c0, label %loop0, label %gap1.0
gap1.0:
  br label %gap1.1
gap1.1:
  br label %gap1.2
gap1.2:
  br label %gap1.3
gap1.3:
  br label %gap1.4
gap1.4:
  br label %gap1.5
gap1.5:
  br label %gap1.6
gap1.6:
  br label %gap1.7
gap1.7:
  br label %gap1.8
gap1.8:
  br label %gap1.9
gap1.9:
  br label %gap1.10
gap1.10:
  br label %loop1
loop1:
  %i1 = phi i64 [ 0, %gap1.10 ], [ %i1.next, %loop1 ]
  %p1 = getelementptr inbounds i32, ptr %a, i64 %i1
  store i32 1, ptr %p1
  %i1.next = add nuw nsw i64 %i1, 1
  %c1 = icmp ne i64 %i1.next, %b1
  br i1 %c1, label %loop1, label %exit
exit:
  ret void
}

; CHECK-LABEL: HIR regions of call.between: 2
; CHECK: OutermostLoops: %loop0
; CHECK: OutermostLoops: %loop1
; NOFUSION-LABEL: HIR regions of call.between: 2
; NOFUSION: OutermostLoops: %loop0
; NOFUSION: OutermostLoops: %loop1
define void @call.between(ptr %a, i64 %n) {
entry:
  %b0 = add i64 %n, 0
  %b1 = add i64 %n, 0
  br label %pre0
pre0:
  br label %loop0
loop0:
  %i0 = phi i64 [ 0, %pre0 ], [ %i0.next, %loop0 ]
  %p0 = getelementptr inbounds i32, ptr %a, i64 %i0
  store i32 0, ptr %p0
  %i0.next = add nuw nsw i64 %i0, 1
  %c0 = icmp ne i64 %i0.next, %b0
  br i1 %c0, label %loop0, label %gap1.0
gap1.0:
  call void @unknown()
  br label %loop1
loop1:
  %i1 = phi i64 [ 0, %gap1.0 ], [ %i1.next, %loop1 ]
  %p1 = getelementptr inbounds i32, ptr %a, i64 %i1
  store i32 1, ptr %p1
  %i1.next = add nuw nsw i64 %i1, 1
  %c1 = icmp ne i64 %i1.next, %b1
  br i1 %c1, label %loop1, label %exit
exit:
  ret void
}

; CHECK-LABEL: HIR regions of pure.call.between: 1
; CHECK: OutermostLoops: %loop0 %loop1
; NOFUSION-LABEL: HIR regions of pure.call.between: 2
; NOFUSION: OutermostLoops: %loop0
; NOFUSION: OutermostLoops: %loop1
define void @pure.call.between(ptr %a, i64 %n) {
entry:
  %b0 = add i64 %n, 0
  %b1 = add i64 %n, 0
  br label %pre0
pre0:
  br label %loop0
loop0:
  %i0 = phi i64 [ 0, %pre0 ], [ %i0.next, %loop0 ]
  %p0 = getelementptr inbounds i32, ptr %a, i64 %i0
  store i32 0, ptr %p0
  %i0.next = add nuw nsw i64 %i0, 1
  %c0 = icmp ne i64 %i0.next, %b0
  br i1 %c0, label %loop0, label %gap1.0
gap1.0:
  call void @pure()
  br label %loop1
loop1:
  %i1 = phi i64 [ 0, %gap1.0 ], [ %i1.next, %loop1 ]
  %p1 = getelementptr inbounds i32, ptr %a, i64 %i1
  store i32 1, ptr %p1
  %i1.next = add nuw nsw i64 %i1, 1
  %c1 = icmp ne i64 %i1.next, %b1
  br i1 %c1, label %loop1, label %exit
exit:
  ret void
}

; CHECK-LABEL: HIR regions of each.against.first: 1
; CHECK: NonLoopBBlocks: %gap1.0 %gap2.0
; CHECK: OutermostLoops: %loop0 %loop1 %loop2
; NOFUSION-LABEL: HIR regions of each.against.first: 3
; NOFUSION: OutermostLoops: %loop0
; NOFUSION: OutermostLoops: %loop1
; NOFUSION: OutermostLoops: %loop2
define void @each.against.first(ptr %a, i64 %n) {
entry:
  %b0 = add i64 %n, 1
  %b1 = add i64 %n, -1
  %b2 = add i64 %n, 3
  br label %pre0
pre0:
  br label %loop0
loop0:
  %i0 = phi i64 [ 0, %pre0 ], [ %i0.next, %loop0 ]
  %p0 = getelementptr inbounds i32, ptr %a, i64 %i0
  store i32 0, ptr %p0
  %i0.next = add nuw nsw i64 %i0, 1
  %c0 = icmp ne i64 %i0.next, %b0
  br i1 %c0, label %loop0, label %gap1.0
gap1.0:
  br label %loop1
loop1:
  %i1 = phi i64 [ 0, %gap1.0 ], [ %i1.next, %loop1 ]
  %p1 = getelementptr inbounds i32, ptr %a, i64 %i1
  store i32 1, ptr %p1
  %i1.next = add nuw nsw i64 %i1, 1
  %c1 = icmp ne i64 %i1.next, %b1
  br i1 %c1, label %loop1, label %gap2.0
gap2.0:
  br label %loop2
loop2:
  %i2 = phi i64 [ 0, %gap2.0 ], [ %i2.next, %loop2 ]
  %p2 = getelementptr inbounds i32, ptr %a, i64 %i2
  store i32 2, ptr %p2
  %i2.next = add nuw nsw i64 %i2, 1
  %c2 = icmp ne i64 %i2.next, %b2
  br i1 %c2, label %loop2, label %exit
exit:
  ret void
}

; A SIMD loop is a span of its own, after or before a sibling it would
; otherwise join: the same blocks without the directives make one span.
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: HIR regions of plain.then.simd: 2
; CHECK: OutermostLoops: %loop0
; CHECK: EntryBBlock: %dir.begin
; CHECK: OutermostLoops: %loop1
; NOFUSION-LABEL: HIR regions of plain.then.simd: 2
define void @plain.then.simd(ptr %a, i64 %n) {
entry:
  br label %pre0
pre0:
  br label %loop0
loop0:
  %i0 = phi i64 [ 0, %pre0 ], [ %i0.next, %loop0 ]
  %p0 = getelementptr inbounds i32, ptr %a, i64 %i0
  store i32 0, ptr %p0
  %i0.next = add nuw nsw i64 %i0, 1
  %c0 = icmp ne i64 %i0.next, %n
  br i1 %c0, label %loop0, label %dir.begin
dir.begin:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %pre1
pre1:
  br label %loop1
loop1:
  %i1 = phi i64 [ 0, %pre1 ], [ %i1.next, %loop1 ]
  %p1 = getelementptr inbounds i32, ptr %a, i64 %i1
  store i32 1, ptr %p1
  %i1.next = add nuw nsw i64 %i1, 1
  %c1 = icmp ne i64 %i1.next, %n
  br i1 %c1, label %loop1, label %loop1.exit
loop1.exit:
  br label %dir.end
dir.end:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  br label %exit
exit:
  ret void
}

; CHECK-LABEL: HIR regions of simd.then.plain: 2
; CHECK: EntryBBlock: %dir.begin
; CHECK: OutermostLoops: %loop0
; CHECK: OutermostLoops: %loop1
; NOFUSION-LABEL: HIR regions of simd.then.plain: 2
define void @simd.then.plain(ptr %a, i64 %n) {
entry:
  br label %dir.begin
dir.begin:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %pre0
pre0:
  br label %loop0
loop0:
  %i0 = phi i64 [ 0, %pre0 ], [ %i0.next, %loop0 ]
  %p0 = getelementptr inbounds i32, ptr %a, i64 %i0
  store i32 0, ptr %p0
  %i0.next = add nuw nsw i64 %i0, 1
  %c0 = icmp ne i64 %i0.next, %n
  br i1 %c0, label %loop0, label %loop0.exit
loop0.exit:
  br label %dir.end
dir.end:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  br label %pre1
pre1:
  br label %loop1
loop1:
  %i1 = phi i64 [ 0, %pre1 ], [ %i1.next, %loop1 ]
  %p1 = getelementptr inbounds i32, ptr %a, i64 %i1
  store i32 1, ptr %p1
  %i1.next = add nuw nsw i64 %i1, 1
  %c1 = icmp ne i64 %i1.next, %n
  br i1 %c1, label %loop1, label %exit
exit:
  ret void
}

; CHECK-LABEL: HIR regions of no.directives: 1
; CHECK: OutermostLoops: %loop0 %loop1
; NOFUSION-LABEL: HIR regions of no.directives: 2
define void @no.directives(ptr %a, i64 %n) {
entry:
  br label %pre0
pre0:
  br label %loop0
loop0:
  %i0 = phi i64 [ 0, %pre0 ], [ %i0.next, %loop0 ]
  %p0 = getelementptr inbounds i32, ptr %a, i64 %i0
  store i32 0, ptr %p0
  %i0.next = add nuw nsw i64 %i0, 1
  %c0 = icmp ne i64 %i0.next, %n
  br i1 %c0, label %loop0, label %dir.begin
dir.begin:
  br label %pre1
pre1:
  br label %loop1
loop1:
  %i1 = phi i64 [ 0, %pre1 ], [ %i1.next, %loop1 ]
  %p1 = getelementptr inbounds i32, ptr %a, i64 %i1
  store i32 1, ptr %p1
  %i1.next = add nuw nsw i64 %i1, 1
  %c1 = icmp ne i64 %i1.next, %n
  br i1 %c1, label %loop1, label %loop1.exit
loop1.exit:
  br label %dir.end
dir.end:
  br label %exit
exit:
  ret void
}
