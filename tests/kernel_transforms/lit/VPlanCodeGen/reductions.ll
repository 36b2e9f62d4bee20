; Reductions and last privates of SIMD loops: the accumulators start as
; the identity with the start value in lane 0 (integers) or as the identity
; alone (floats, whose start is the accumulator of the ordered fold after
; the loop); min/max lanes all start at the start value. After the loop the
; lanes fold once and the exit block's PHI takes the folded value. A clause
; naming another operation than the loop performs keeps the loop scalar.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s

target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare i32 @llvm.umin.i32(i32, i32)
declare float @llvm.minimum.f32(float, float)

; CHECK-LABEL: define void @int_add(
; CHECK:         %red.init.insert = insertelement <4 x i32> zeroinitializer, i32 %st, i32 0
; CHECK:       vector.body:
; CHECK:         [[ACC:%.*]] = phi <4 x i32> [ %red.init.insert, {{.*}} ], [ [[NEXT:%.*]], %vector.body ]
; CHECK:         [[NEXT]] = add <4 x i32> [[ACC]], %wide.load
; CHECK:         [[OUT:%.*]] = phi <4 x i32> [ [[NEXT]], %vector.body ]
; CHECK-NEXT:    [[SUM:%.*]] = call i32 @llvm.vector.reduce.add.v4i32(<4 x i32> [[OUT]])
; CHECK-NOT:     final.red
; CHECK:       exit:
; CHECK-NEXT:    %s.l = phi i32 [ [[SUM]], %{{.*}} ]
define void @int_add(ptr %a, ptr %res) {
entry:
  %sp = alloca i32
  %s0 = load i32, ptr %res
  store i32 %s0, ptr %sp
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %sp, i32 0, i32 1) ]
  br label %ph
ph:
  %st = load i32, ptr %sp
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %s = phi i32 [ %st, %ph ], [ %s.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %s.next = add i32 %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  %s.l = phi i32 [ %s.next, %loop ]
  store i32 %s.l, ptr %sp
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %r = load i32, ptr %sp
  store i32 %r, ptr %res
  ret void
}

; The ordered sum: one fold, in lane order, with the start value as its
; accumulator.
; CHECK-LABEL: define void @ordered_fadd(
; CHECK:         phi <4 x float> [ splat (float -0.000000e+00), {{.*}} ]
; CHECK:         [[SUM:%.*]] = call float @llvm.vector.reduce.fadd.v4f32(float %st, <4 x float> {{.*}})
; CHECK-NOT:     final.red
; CHECK:       exit:
; CHECK-NEXT:    %s.l = phi float [ [[SUM]], %{{.*}} ]
define void @ordered_fadd(ptr %a, ptr %res) {
entry:
  %sp = alloca float
  %s0 = load float, ptr %res
  store float %s0, ptr %sp
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %sp, float 0.0, i32 1) ]
  br label %ph
ph:
  %st = load float, ptr %sp
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %s = phi float [ %st, %ph ], [ %s.next, %loop ]
  %p = getelementptr inbounds float, ptr %a, i64 %i
  %v = load float, ptr %p, align 4
  %s.next = fadd float %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  %s.l = phi float [ %s.next, %loop ]
  store float %s.l, ptr %sp
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %r = load float, ptr %sp
  store float %r, ptr %res
  ret void
}

; A subtraction's lanes hold the negated partial sums: they fold by
; addition.
; CHECK-LABEL: define void @fsub(
; CHECK:         fsub <4 x float>
; CHECK:         call float @llvm.vector.reduce.fadd.v4f32(float %st,
define void @fsub(ptr %a, ptr %res) {
entry:
  %sp = alloca float
  %s0 = load float, ptr %res
  store float %s0, ptr %sp
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4), "QUAL.OMP.REDUCTION.SUB:TYPED"(ptr %sp, float 0.0, i32 1) ]
  br label %ph
ph:
  %st = load float, ptr %sp
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %s = phi float [ %st, %ph ], [ %s.next, %loop ]
  %p = getelementptr inbounds float, ptr %a, i64 %i
  %v = load float, ptr %p, align 4
  %s.next = fsub float %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  %s.l = phi float [ %s.next, %loop ]
  store float %s.l, ptr %sp
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %r = load float, ptr %sp
  store float %r, ptr %res
  ret void
}

; CHECK-LABEL: define void @reassoc_fmul(
; CHECK:         phi <4 x float> [ splat (float 1.000000e+00), {{.*}} ]
; CHECK:         call reassoc float @llvm.vector.reduce.fmul.v4f32(float %st,
define void @reassoc_fmul(ptr %a, ptr %res) {
entry:
  %sp = alloca float
  %s0 = load float, ptr %res
  store float %s0, ptr %sp
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4), "QUAL.OMP.REDUCTION.MUL:TYPED"(ptr %sp, float 0.0, i32 1) ]
  br label %ph
ph:
  %st = load float, ptr %sp
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %s = phi float [ %st, %ph ], [ %s.next, %loop ]
  %p = getelementptr inbounds float, ptr %a, i64 %i
  %v = load float, ptr %p, align 4
  %s.next = fmul reassoc float %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  %s.l = phi float [ %s.next, %loop ]
  store float %s.l, ptr %sp
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %r = load float, ptr %sp
  store float %r, ptr %res
  ret void
}

; CHECK-LABEL: define void @unsigned_min(
; CHECK:         %broadcast.splat = shufflevector <4 x i32>
; CHECK:         call <4 x i32> @llvm.umin.v4i32(
; CHECK:         call i32 @llvm.vector.reduce.umin.v4i32(
define void @unsigned_min(ptr %a, ptr %res) {
entry:
  %sp = alloca i32
  %s0 = load i32, ptr %res
  store i32 %s0, ptr %sp
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4), "QUAL.OMP.REDUCTION.MIN:TYPED.UNSIGNED"(ptr %sp, i32 0, i32 1) ]
  br label %ph
ph:
  %st = load i32, ptr %sp
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %s = phi i32 [ %st, %ph ], [ %s.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %s.next = call i32 @llvm.umin.i32(i32 %s, i32 %v)
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  %s.l = phi i32 [ %s.next, %loop ]
  store i32 %s.l, ptr %sp
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %r = load i32, ptr %sp
  store i32 %r, ptr %res
  ret void
}

; CHECK-LABEL: define void @float_minimum(
; CHECK:         call float @llvm.vector.reduce.fminimum.v4f32(
define void @float_minimum(ptr %a, ptr %res) {
entry:
  %sp = alloca float
  %s0 = load float, ptr %res
  store float %s0, ptr %sp
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4), "QUAL.OMP.REDUCTION.MIN:TYPED"(ptr %sp, float 0.0, i32 1) ]
  br label %ph
ph:
  %st = load float, ptr %sp
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %s = phi float [ %st, %ph ], [ %s.next, %loop ]
  %p = getelementptr inbounds float, ptr %a, i64 %i
  %v = load float, ptr %p, align 4
  %s.next = call float @llvm.minimum.f32(float %s, float %v)
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  %s.l = phi float [ %s.next, %loop ]
  store float %s.l, ptr %sp
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %r = load float, ptr %sp
  store float %r, ptr %res
  ret void
}

; A signed-minimum clause over an unsigned update, and a subtraction of the
; running value from the element: left scalar.
; CHECK-LABEL: define void @signed_clause_unsigned_update(
; CHECK-NOT:     <4 x
; CHECK:         ret void
define void @signed_clause_unsigned_update(ptr %a, ptr %res) {
entry:
  %sp = alloca i32
  %s0 = load i32, ptr %res
  store i32 %s0, ptr %sp
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4), "QUAL.OMP.REDUCTION.MIN:TYPED"(ptr %sp, i32 0, i32 1) ]
  br label %ph
ph:
  %st = load i32, ptr %sp
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %s = phi i32 [ %st, %ph ], [ %s.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %s.next = call i32 @llvm.umin.i32(i32 %s, i32 %v)
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  %s.l = phi i32 [ %s.next, %loop ]
  store i32 %s.l, ptr %sp
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %r = load i32, ptr %sp
  store i32 %r, ptr %res
  ret void
}

; CHECK-LABEL: define void @element_minus_running(
; CHECK-NOT:     <4 x
; CHECK:         ret void
define void @element_minus_running(ptr %a, ptr %res) {
entry:
  %sp = alloca i32
  %s0 = load i32, ptr %res
  store i32 %s0, ptr %sp
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4), "QUAL.OMP.REDUCTION.SUB:TYPED"(ptr %sp, i32 0, i32 1) ]
  br label %ph
ph:
  %st = load i32, ptr %sp
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %s = phi i32 [ %st, %ph ], [ %s.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %s.next = sub i32 %v, %s
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  %s.l = phi i32 [ %s.next, %loop ]
  store i32 %s.l, ptr %sp
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %r = load i32, ptr %sp
  store i32 %r, ptr %res
  ret void
}

; A branch that resets the running value: the blend would reset one
; lane's partial sum only, so the loop stays scalar.
; CHECK-LABEL: define void @branch_reset(
; CHECK-NOT:     <4 x
; CHECK:         ret void
define void @branch_reset(ptr %a, ptr %res) {
entry:
  %sp = alloca i32
  %s0 = load i32, ptr %res
  store i32 %s0, ptr %sp
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %sp, i32 0, i32 1) ]
  br label %ph
ph:
  %st = load i32, ptr %sp
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %latch ]
  %s = phi i32 [ %st, %ph ], [ %s.next, %latch ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %neg = icmp slt i32 %v, 0
  br i1 %neg, label %latch, label %upd
upd:
  %sum = add i32 %s, %v
  br label %latch
latch:
  %s.next = phi i32 [ 0, %loop ], [ %sum, %upd ]
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  %s.l = phi i32 [ %s.next, %latch ]
  store i32 %s.l, ptr %sp
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %r = load i32, ptr %sp
  store i32 %r, ptr %res
  ret void
}

; A reduction kept in memory, loaded and stored every iteration, with a
; signed-minimum clause over an unsigned update: its updates are not
; followed through memory, so the loop stays scalar.
; CHECK-LABEL: define void @memory_min(
; CHECK-NOT:     <4 x
; CHECK:         ret void
define void @memory_min(ptr %a, ptr %res) {
entry:
  %sp = alloca i32
  %s0 = load i32, ptr %res
  store i32 %s0, ptr %sp
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4), "QUAL.OMP.REDUCTION.MIN:TYPED"(ptr %sp, i32 0, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %region ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %o = load i32, ptr %sp
  %n = call i32 @llvm.umin.i32(i32 %o, i32 %v)
  store i32 %n, ptr %sp
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %r = load i32, ptr %sp
  store i32 %r, ptr %res
  ret void
}

; The last private's value is the last lane's.
; CHECK-LABEL: define void @last_private(
; CHECK:       vector.body:
; CHECK:         [[W:%.*]] = mul <4 x i32>
; CHECK:         [[OUT:%.*]] = phi <4 x i32> [ [[W]], %vector.body ]
; CHECK-NEXT:    [[LAST:%.*]] = extractelement <4 x i32> [[OUT]], i32 3
; CHECK:       exit:
; CHECK-NEXT:    %w.l = phi i32 [ [[LAST]], %{{.*}} ]
define void @last_private(ptr %a, ptr %res) {
entry:
  %x = alloca i32
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4), "QUAL.OMP.LASTPRIVATE:TYPED"(ptr %x, i32 0, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %region ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %w = mul i32 %v, 3
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  %w.l = phi i32 [ %w, %loop ]
  store i32 %w.l, ptr %x
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %r = load i32, ptr %x
  store i32 %r, ptr %res
  ret void
}

; A non-POD array last private of 3 elements at 4 lanes: the constructor
; runs in two nested loops, lanes outside and elements inside (12 calls);
; after the loop the last lane's elements are assigned one by one, then
; every lane's elements destroyed the same way.
; CHECK-LABEL: define void @nonpod_array(
; CHECK:       nonpod.array.outer.loop:
; CHECK-NEXT:    [[LANE:%.*]] = phi i64 [ 0, {{.*}} ], [ [[NEXTLANE:%.*]], %nonpod.array.outer.loop.inc ]
; CHECK-NEXT:    [[ARR:%.*]] = extractelement <4 x ptr> %x.vec.base.addr, i64 [[LANE]]
; CHECK:       nonpod.array.inner.loop:
; CHECK-NEXT:    [[J:%.*]] = phi i64 [ 0, %nonpod.array.outer.loop ], [ [[NEXTJ:%.*]], %nonpod.array.inner.loop ]
; CHECK-NEXT:    [[ELEM:%.*]] = getelementptr [3 x %pair], ptr [[ARR]], i64 0, i64 [[J]]
; CHECK-NEXT:    call void @pair_ctor(ptr [[ELEM]])
; CHECK-NEXT:    [[NEXTJ]] = add i64 [[J]], 1
; CHECK-NEXT:    [[MOREJ:%.*]] = icmp ult i64 [[NEXTJ]], 3
; CHECK-NEXT:    br i1 [[MOREJ]], label %nonpod.array.inner.loop, label %nonpod.array.outer.loop.inc
; CHECK:       nonpod.array.outer.loop.inc:
; CHECK-NEXT:    [[NEXTLANE]] = add i64 [[LANE]], 1
; CHECK-NEXT:    [[MORELANES:%.*]] = icmp ult i64 [[NEXTLANE]], 4
; CHECK-NEXT:    br i1 [[MORELANES]], label %nonpod.array.outer.loop, label %nonpod.array.loop.exit
; CHECK:       vector.body:
; CHECK:       array.nonpod.last.private.loop:
; CHECK:         call void @pair_assign(ptr {{.*}}, ptr {{.*}})
; CHECK:         icmp ult i64 {{.*}}, 3
; CHECK:         call void @pair_dtor(
%pair = type { i32, i32 }
declare void @pair_ctor(ptr)
declare void @pair_assign(ptr, ptr)
declare void @pair_dtor(ptr)

define void @nonpod_array(ptr %a, ptr %res) {
entry:
  %x = alloca [3 x %pair], align 4
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4), "QUAL.OMP.LASTPRIVATE:NONPOD.TYPED"(ptr %x, %pair zeroinitializer, i32 3, ptr @pair_ctor, ptr @pair_assign, ptr @pair_dtor) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %region ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %k = urem i64 %i, 3
  %e = getelementptr inbounds [3 x %pair], ptr %x, i64 0, i64 %k
  store i32 %v, ptr %e, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A loop that reads the reduction's header PHI after it (the value before
; the last update), alone or beside the updated value, or that never reads
; the reduction after it: no fold of the lanes gives the first, and there
; is nothing to fold for the last. These loops stay scalar.
; CHECK-LABEL: define void @header_phi_out(
; CHECK-NOT:     <4 x
; CHECK:         ret void
; CHECK-LABEL: define void @both_out(
; CHECK-NOT:     <4 x
; CHECK:         ret void
; CHECK-LABEL: define void @never_read(
; CHECK-NOT:     <4 x
; CHECK:         ret void

define void @header_phi_out(ptr %a, ptr %res) {
entry:
  %sp = alloca i32
  %s0 = load i32, ptr %res
  store i32 %s0, ptr %sp
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %sp, i32 0, i32 1) ]
  br label %ph
ph:
  %st = load i32, ptr %sp
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %s = phi i32 [ %st, %ph ], [ %s.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %s.next = add i32 %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  %s.l = phi i32 [ %s, %loop ]
  store i32 %s.l, ptr %sp
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %r = load i32, ptr %sp
  store i32 %r, ptr %res
  ret void
}

define void @both_out(ptr %a, ptr %res, ptr %res2) {
entry:
  %sp = alloca i32
  %s0 = load i32, ptr %res
  store i32 %s0, ptr %sp
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %sp, i32 0, i32 1) ]
  br label %ph
ph:
  %st = load i32, ptr %sp
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %s = phi i32 [ %st, %ph ], [ %s.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %s.next = add i32 %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  %s.l = phi i32 [ %s.next, %loop ]
  %s.h = phi i32 [ %s, %loop ]
  store i32 %s.l, ptr %sp
  store i32 %s.h, ptr %res2
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %r = load i32, ptr %sp
  store i32 %r, ptr %res
  ret void
}

define void @never_read(ptr %a, ptr %res) {
entry:
  %sp = alloca i32
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %sp, i32 0, i32 1) ]
  br label %ph
ph:
  %st = load i32, ptr %sp
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %s = phi i32 [ %st, %ph ], [ %s.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %s.next = add i32 %s, %v
  store i32 %v, ptr %res, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A user-defined reduction over a class: every lane's copy is constructed,
; then initialised from the original; the loop's calls take the lane's
; copy; after the loop the combiner folds the copies into the original in
; lane order, and only then are they destroyed.
; CHECK-LABEL: define void @udr_class(
; CHECK:         %r.vec = alloca [4 x %udr.obj], align 8
; CHECK:         [[LANES:%.*]] = getelementptr %udr.obj, ptr %r.vec, <4 x i32> <i32 0, i32 1, i32 2, i32 3>
; CHECK-DAG:     [[L0:%.*]] = extractelement <4 x ptr> [[LANES]], i32 0
; CHECK-DAG:     [[L1:%.*]] = extractelement <4 x ptr> [[LANES]], i32 1
; CHECK-DAG:     [[L2:%.*]] = extractelement <4 x ptr> [[LANES]], i32 2
; CHECK-DAG:     [[L3:%.*]] = extractelement <4 x ptr> [[LANES]], i32 3
; CHECK:         call void @udr_ctor(ptr [[L0]])
; CHECK-NEXT:    call void @udr_ctor(ptr [[L1]])
; CHECK-NEXT:    call void @udr_ctor(ptr [[L2]])
; CHECK-NEXT:    call void @udr_ctor(ptr [[L3]])
; CHECK-NEXT:    call void @udr_init(ptr [[L0]], ptr %r)
; CHECK-NEXT:    call void @udr_init(ptr [[L1]], ptr %r)
; CHECK-NEXT:    call void @udr_init(ptr [[L2]], ptr %r)
; CHECK-NEXT:    call void @udr_init(ptr [[L3]], ptr %r)
; CHECK:       vector.body:
; CHECK:         call void @udr_comb(ptr [[L0]], ptr
; CHECK:         call void @udr_comb(ptr [[L3]], ptr
; CHECK:         br i1 {{.*}}, label %vector.body, label %[[AFTER:[^,]+]]
; CHECK:       [[AFTER]]:
; CHECK-NEXT:    call void @udr_comb(ptr %r, ptr [[L0]])
; CHECK-NEXT:    call void @udr_comb(ptr %r, ptr [[L1]])
; CHECK-NEXT:    call void @udr_comb(ptr %r, ptr [[L2]])
; CHECK-NEXT:    call void @udr_comb(ptr %r, ptr [[L3]])
; CHECK-NEXT:    call void @udr_dtor(ptr [[L0]])
; CHECK-NEXT:    call void @udr_dtor(ptr [[L1]])
; CHECK-NEXT:    call void @udr_dtor(ptr [[L2]])
; CHECK-NEXT:    call void @udr_dtor(ptr [[L3]])
%udr.obj = type { i64 }
declare void @udr_comb(ptr, ptr)
declare void @udr_init(ptr, ptr)
declare void @udr_ctor(ptr)
declare void @udr_dtor(ptr)
define void @udr_class(ptr %a, ptr %r) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4), "QUAL.OMP.REDUCTION.UDR:TYPED"(ptr %r, %udr.obj zeroinitializer, i32 1, ptr @udr_ctor, ptr @udr_dtor, ptr @udr_comb, ptr @udr_init) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  call void @udr_comb(ptr %r, ptr %p)
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A user-defined reduction of an array of objects: two nested loops, lanes
; outside and elements inside, construct each element of each lane's array
; and initialise it from the original element; after the loop the same
; loops combine each element into the original element and destroy it.
; CHECK-LABEL: define void @udr_array(
; CHECK:         %r.vec = alloca [4 x [3 x %udr.obj]], align 8
; CHECK:       nonpod.array.outer.loop:
; CHECK:         [[LANE:%.*]] = extractelement <4 x ptr> %r.vec.base.addr, i64
; CHECK:       nonpod.array.inner.loop:
; CHECK:         %elem.ptr = getelementptr [3 x %udr.obj], ptr [[LANE]], i64 0, i64 [[J:%.*]]
; CHECK-NEXT:    call void @udr_ctor(ptr %elem.ptr)
; CHECK-NEXT:    %orig.elem.ptr = getelementptr [3 x %udr.obj], ptr %r, i64 0, i64 [[J]]
; CHECK-NEXT:    call void @udr_init(ptr %elem.ptr, ptr %orig.elem.ptr)
; CHECK:         icmp ult i64 {{.*}}, 3
; CHECK:       nonpod.array.outer.loop.inc:
; CHECK:         icmp ult i64 {{.*}}, 4
; CHECK:       vector.body:
; CHECK:         br i1 {{.*}}, label %vector.body, label
; CHECK:         [[LANE2:%.*]] = extractelement <4 x ptr> %r.vec.base.addr, i64
; CHECK:         [[ELEM:%.*]] = getelementptr [3 x %udr.obj], ptr [[LANE2]], i64 0, i64 [[J2:%.*]]
; CHECK-NEXT:    [[ORIG:%.*]] = getelementptr [3 x %udr.obj], ptr %r, i64 0, i64 [[J2]]
; CHECK-NEXT:    call void @udr_comb(ptr [[ORIG]], ptr [[ELEM]])
; CHECK-NEXT:    call void @udr_dtor(ptr [[ELEM]])
define void @udr_array(ptr %a, ptr %r) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4), "QUAL.OMP.REDUCTION.UDR:TYPED"(ptr %r, %udr.obj zeroinitializer, i64 3, ptr @udr_ctor, ptr @udr_dtor, ptr @udr_comb, ptr @udr_init) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %k = urem i64 %i, 3
  %q = getelementptr inbounds [3 x %udr.obj], ptr %r, i64 0, i64 %k
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  call void @udr_comb(ptr %q, ptr %p)
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; An exclusive user-defined scan at VF 2: each vector iteration builds the
; lanes' copies, the input phase combines into them, and where it ends the
; temporary T takes each lane's element while the lane's copy takes the
; running value %r before it, which then absorbs T; T is built and
; destroyed around the lanes, and the copies at the latch.
; CHECK-LABEL: define void @uds_exclusive(
; CHECK:         %r.vec = alloca [2 x %udr.obj], align 8
; CHECK:         %r.vec2 = alloca [2 x %udr.obj], align 8
; CHECK:       vector.body:
; CHECK:         call void @udr_ctor(ptr [[P0:%r.vec2.base.addr.extract.0.]])
; CHECK-NEXT:    call void @udr_ctor(ptr [[P1:%r.vec2.base.addr.extract.1.]])
; CHECK-NEXT:    call void @udr_init(ptr [[P0]], ptr %r)
; CHECK-NEXT:    call void @udr_init(ptr [[P1]], ptr %r)
; CHECK:         call void @udr_comb(ptr [[P0]], ptr
; CHECK-NEXT:    call void @udr_comb(ptr [[P1]], ptr
; CHECK:         call void @udr_ctor(ptr [[T:%r.vec.base.addr.extract.0.]])
; CHECK-NEXT:    call void @udr_init(ptr [[T]], ptr %r)
; CHECK-NEXT:    call void @udr_comb(ptr [[T]], ptr [[P0]])
; CHECK-NEXT:    call void @udr_init(ptr [[P0]], ptr %r)
; CHECK-NEXT:    call void @udr_comb(ptr [[P0]], ptr %r)
; CHECK-NEXT:    call void @udr_comb(ptr %r, ptr [[T]])
; CHECK-NEXT:    call void @udr_init(ptr [[T]], ptr %r)
; CHECK-NEXT:    call void @udr_comb(ptr [[T]], ptr [[P1]])
; CHECK-NEXT:    call void @udr_init(ptr [[P1]], ptr %r)
; CHECK-NEXT:    call void @udr_comb(ptr [[P1]], ptr %r)
; CHECK-NEXT:    call void @udr_comb(ptr %r, ptr [[T]])
; CHECK-NEXT:    call void @udr_dtor(ptr [[T]])
; CHECK:         %wide.load = load <2 x i64>, ptr %r.vec2
; CHECK:         call void @udr_dtor(ptr [[P0]])
; CHECK-NEXT:    call void @udr_dtor(ptr [[P1]])
; CHECK:         br i1 {{.*}}, label %vector.body, label
define void @uds_exclusive(ptr %a, ptr %b, ptr %r) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 2), "QUAL.OMP.REDUCTION.UDR:INSCAN.TYPED"(ptr %r, %udr.obj zeroinitializer, i32 1, ptr @udr_ctor, ptr @udr_dtor, ptr @udr_comb, ptr @udr_init, i64 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %p = getelementptr i64, ptr %a, i64 %i
  call void @udr_comb(ptr %r, ptr %p)
  br label %scan
scan:
  %s = call token @llvm.directive.region.entry() [ "DIR.OMP.SCAN"(), "QUAL.OMP.EXCLUSIVE"(ptr %r, i64 1) ]
  br label %scan.end
scan.end:
  call void @llvm.directive.region.exit(token %s) [ "DIR.OMP.END.SCAN"() ]
  %o = load i64, ptr %r
  %q = getelementptr i64, ptr %b, i64 %i
  store i64 %o, ptr %q
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; An inclusive user-defined scan at VF 2: lane by lane the running value
; %r absorbs the lane's copy, which then takes %r; after the last lane %r
; is already the running value, so nothing more is called on it.
; CHECK-LABEL: define void @uds_inclusive(
; CHECK:       vector.body:
; CHECK:         call void @udr_init(ptr [[P0:%r.vec.base.addr.extract.0.]], ptr %r)
; CHECK-NEXT:    call void @udr_init(ptr [[P1:%r.vec.base.addr.extract.1.]], ptr %r)
; CHECK:         call void @udr_comb(ptr %r, ptr [[P0]])
; CHECK-NEXT:    call void @udr_init(ptr [[P0]], ptr %r)
; CHECK-NEXT:    call void @udr_comb(ptr [[P0]], ptr %r)
; CHECK-NEXT:    call void @udr_comb(ptr %r, ptr [[P1]])
; CHECK-NEXT:    call void @udr_init(ptr [[P1]], ptr %r)
; CHECK-NEXT:    call void @udr_comb(ptr [[P1]], ptr %r)
; CHECK-NOT:     call void @udr_
; CHECK:         %wide.load = load <2 x i64>, ptr %r.vec
; CHECK:         br i1 {{.*}}, label %vector.body, label
define void @uds_inclusive(ptr %a, ptr %b, ptr %r) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 2), "QUAL.OMP.REDUCTION.UDR:INSCAN.TYPED"(ptr %r, %udr.obj zeroinitializer, i32 1, ptr null, ptr null, ptr @udr_comb, ptr @udr_init, i64 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %p = getelementptr i64, ptr %a, i64 %i
  call void @udr_comb(ptr %r, ptr %p)
  br label %scan
scan:
  %s = call token @llvm.directive.region.entry() [ "DIR.OMP.SCAN"(), "QUAL.OMP.INCLUSIVE"(ptr %r, i64 1) ]
  br label %scan.end
scan.end:
  call void @llvm.directive.region.exit(token %s) [ "DIR.OMP.END.SCAN"() ]
  %o = load i64, ptr %r
  %q = getelementptr i64, ptr %b, i64 %i
  store i64 %o, ptr %q
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Without an initializer or a constructor the copies would start undefined:
; the loop stays scalar.
; CHECK-LABEL: define void @udr_no_init(
; CHECK-NOT:     alloca
; CHECK:         call void @udr_comb(ptr %r, ptr %p)
; CHECK-NOT:     <4 x
; CHECK:         ret void
define void @udr_no_init(ptr %a, ptr %r) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4), "QUAL.OMP.REDUCTION.UDR:TYPED"(ptr %r, %udr.obj zeroinitializer, i32 1, ptr null, ptr @udr_dtor, ptr @udr_comb, ptr null) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  call void @udr_comb(ptr %r, ptr %p)
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A complex sum: each lane's pair starts at negative zeros; after the loop
; the lanes' pairs, side by side in the copies, are folded in halves to one
; pair, which is added to the original pair.
; CHECK-LABEL: define void @complex_sum(
; CHECK:         %z.vec = alloca [4 x %cplx]
; CHECK:         store <2 x float> splat (float -0.000000e+00), ptr %z.vec.base.addr.extract.0.
; CHECK:         store <2 x float> splat (float -0.000000e+00), ptr %z.vec.base.addr.extract.3.
; CHECK:       vector.body:
; CHECK:         br i1 {{.*}}, label %vector.body, label %[[AFTER:[^,]+]]
; CHECK:       [[AFTER]]:
; CHECK-NEXT:    %cmplx.fin.vec = load <8 x float>, ptr %z.vec, align 4
; CHECK-NEXT:    %cmplx.fin.second.half = shufflevector <8 x float> %cmplx.fin.vec, <8 x float> poison, <8 x i32> <i32 4, i32 5, i32 6, i32 7, i32 poison, i32 poison, i32 poison, i32 poison>
; CHECK-NEXT:    %cmplx.fin.redop = fadd <8 x float> %cmplx.fin.vec, %cmplx.fin.second.half
; CHECK-NEXT:    %cmplx.fin.second.half{{.*}} = shufflevector <8 x float> %cmplx.fin.redop, <8 x float> poison, <8 x i32> <i32 2, i32 3, i32 poison
; CHECK-NEXT:    %cmplx.fin.redop{{.*}} = fadd <8 x float>
; CHECK-NEXT:    %cmplx.fin.vec.reduced = shufflevector <8 x float> %cmplx.fin.redop{{.*}}, <8 x float> poison, <2 x i32> <i32 0, i32 1>
; CHECK-NEXT:    %orig.cmplx = load <2 x float>, ptr %z, align 4
; CHECK-NEXT:    %cmplx.final = fadd <2 x float> %orig.cmplx, %cmplx.fin.vec.reduced
; CHECK-NEXT:    store <2 x float> %cmplx.final, ptr %z, align 4
%cplx = type { float, float }
define void @complex_sum(ptr %a, ptr %z) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4), "QUAL.OMP.REDUCTION.ADD:CMPLX.TYPED"(ptr %z, %cplx zeroinitializer, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr inbounds %cplx, ptr %a, i64 %i
  %pi = getelementptr inbounds %cplx, ptr %a, i64 %i, i32 1
  %vr = load float, ptr %p
  %vi = load float, ptr %pi
  %zi.p = getelementptr inbounds %cplx, ptr %z, i32 0, i32 1
  %zr = load float, ptr %z
  %zi = load float, ptr %zi.p
  %nr = fadd float %zr, %vr
  %ni = fadd float %zi, %vi
  store float %nr, ptr %z
  store float %ni, ptr %zi.p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
