; Loop entities whose lowering is not built keep the loop scalar: the
; planner refuses the loop with an empty level-3 text, while a plain integer
; sum and an inner loop of one exit go through (the sum's wrap flags
; dropped, the induction's kept).
;
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -disable-output %s 2>&1 | FileCheck %s --check-prefixes=CHECK,ON
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-enable-loop-massaging=false -disable-output %s 2>&1 | FileCheck %s --check-prefixes=CHECK,OFF
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=early -disable-output %s 2>&1 | FileCheck %s --check-prefix=EARLY

target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare void @comb(ptr, ptr)
declare void @init(ptr, ptr)

; A user-defined reduction with neither initializer nor constructor: the
; lanes' copies would start undefined.
; CHECK-LABEL: Planner of function 'udr':
; CHECK-NEXT:  SIMD loop at 'loop' (#[[#]])
; CHECK-NEXT:    VFs: [{{.*}}]
; CHECK-NEXT:    bail-out: remark 15436 level 3: "loop was not vectorized:  "
define void @udr(ptr %a, i64 %n) {
entry:
  %r = alloca i32
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.UDR:TYPED"(ptr %r, i32 0, i32 1, ptr null, ptr null, ptr @comb, ptr null) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  call void @comb(ptr %r, ptr %p)
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; An inclusive-scan reduction whose scan phase writes the variable.
; CHECK-LABEL: Planner of function 'inscan':
; CHECK-NEXT:  SIMD loop at 'loop' (#[[#]])
; CHECK-NEXT:    VFs: [{{.*}}]
; CHECK-NEXT:    bail-out: remark 15436 level 3: "loop was not vectorized:  "
define void @inscan(ptr %a, ptr %b, i64 %n) {
entry:
  %r = alloca i32
  store i32 0, ptr %r
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.ADD:INSCAN.TYPED"(ptr %r, i32 0, i32 1, i64 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %rv = load i32, ptr %r
  %rn = add i32 %rv, %v
  store i32 %rn, ptr %r
  br label %scan
scan:
  %s = call token @llvm.directive.region.entry() [ "DIR.OMP.SCAN"(), "QUAL.OMP.INCLUSIVE"(ptr %r, i64 1) ]
  br label %scan.end
scan.end:
  call void @llvm.directive.region.exit(token %s) [ "DIR.OMP.END.SCAN"() ]
  %q = getelementptr i32, ptr %b, i64 %i
  %o = load i32, ptr %r
  store i32 %o, ptr %q
  store i32 %v, ptr %r
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; An array reduction whose partial value the loop reads: no lane's copy
; holds the value the scalar loop reads there.
; CHECK-LABEL: Planner of function 'array_red':
; CHECK-NEXT:  SIMD loop at 'loop' (#[[#]])
; CHECK-NEXT:    VFs: [{{.*}}]
; CHECK-NEXT:    bail-out: remark 15436 level 3: "loop was not vectorized:  "
define void @array_red(ptr %a, i64 %n) {
entry:
  %r = alloca [4 x i32]
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %r, i32 0, i64 4) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %rv = load i32, ptr %r
  %rn = add i32 %rv, %v
  store i32 %rn, ptr %r
  store i32 %rv, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A conditional last private whose memory a call also takes: which
; iterations assign it is not known.
; CHECK-LABEL: Planner of function 'cond_lastprivate':
; CHECK-NEXT:  SIMD loop at 'loop' (#[[#]])
; CHECK-NEXT:    VFs: [{{.*}}]
; CHECK-NEXT:    bail-out: remark 15436 level 3: "loop was not vectorized:  "
define void @cond_lastprivate(ptr %a, i64 %n) {
entry:
  %x = alloca i32
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.LASTPRIVATE:CONDITIONAL.TYPED"(ptr %x, i32 0, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %pos = icmp sgt i32 %v, 0
  br i1 %pos, label %then, label %latch
then:
  store i32 %v, ptr %x
  call void @comb(ptr %x, ptr %p)
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A linear step that overflows its type (import error 2).
; CHECK-LABEL: Planner of function 'linear_overflow':
; CHECK-NEXT:  SIMD loop at 'loop' (#[[#]])
; CHECK-NEXT:    VFs: [{{.*}}]
; CHECK-NEXT:    bail-out: remark 15436 level 3: "loop was not vectorized:  "
define void @linear_overflow(ptr %a, i64 %n) {
entry:
  %l = alloca i16
  store i16 0, ptr %l
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.LINEAR:TYPED"(ptr %l, i16 0, i32 1, i32 70000) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %lv = load i16, ptr %l
  %p = getelementptr i16, ptr %a, i64 %i
  store i16 %lv, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Planner of function 'one_liveout':
; CHECK-NEXT:  SIMD loop at 'loop' (#[[#]])
; CHECK-NEXT:    VFs: [2, 4, 8, 16]
; CHECK-NEXT:    trip count: 100 exact
; CHECK-NEXT:    map keys: 1, 2, 4, 8, 16 (1 plan)
; EARLY-LABEL: Planner of function 'one_liveout':
; EARLY:       VPlan 'loop.#[[#]]' (NonMasked)
; EARLY:         i32 %vp.sred.init = ReductionInit i32 0, i32 %vp.livein.0
; EARLY:         i32 %vp.s.next = add i32 %vp.s, i32 %vp.v
; EARLY-NEXT:    i64 %vp.i.next = add nuw nsw i64 %vp.i, i64 %vp.i.ind.init.step
; EARLY:         i32 %vp.sred.final = ReductionFinal i32 %vp.s.next
define i32 @one_liveout(ptr %a) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %s = phi i32 [0, %region], [%s.next, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %s.next = add nsw i32 %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 100
  br i1 %c, label %loop, label %exit
exit:
  %hi = phi i32 [%s.next, %loop]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret i32 %hi
}

; A sum kept in private memory: its chain runs through loads and stores of
; the private copy, and its add loses its wrap flags as well.
; EARLY-LABEL: Planner of function 'memory_sum':
; EARLY:         i32 %vp.rred.init = ReductionInit i32 0, i32 %{{.*}}
; EARLY:         i32 %vp.rn = add i32 %vp.rv, i32 %vp.v
; EARLY-NEXT:    store i32 %vp.rn, ptr %vp.r
; EARLY-NEXT:    i64 %vp.i.next = add nuw nsw i64 %vp.i, i64 %vp.i.ind.init.step
define void @memory_sum(ptr %a, ptr %out) {
entry:
  %r = alloca i32
  store i32 0, ptr %r
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %r, i32 0, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %rv = load i32, ptr %r
  %rn = add nsw i32 %rv, %v
  store i32 %rn, ptr %r
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 100
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %f = load i32, ptr %r
  store i32 %f, ptr %out
  ret void
}

; An inner loop of two exits is canonicalised by loop massaging; without
; massaging it keeps the loop scalar.
; CHECK-LABEL: Planner of function 'inner_two_exits':
; CHECK-NEXT:  SIMD loop at 'loop' (#[[#]])
; CHECK-NEXT:    VFs: [2, 4, 8, 16]
; ON-NEXT:       trip count: 319 estimated default
; ON-NEXT:       map keys: 1, 2, 4, 8, 16 (1 plan)
; OFF-NEXT:      bail-out: remark 15436 level 3
define void @inner_two_exits(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  br label %inner
inner:
  %j = phi i64 [0, %loop], [%j.next, %inner.latch]
  %p = getelementptr float, ptr %a, i64 %j
  %v = load float, ptr %p
  %z = fcmp oeq float %v, 0.0
  br i1 %z, label %latch, label %inner.latch
inner.latch:
  %j.next = add nuw nsw i64 %j, 1
  %cj = icmp ult i64 %j.next, %i
  br i1 %cj, label %inner, label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Planner of function 'inner_one_exit':
; CHECK-NEXT:  SIMD loop at 'loop' (#[[#]])
; CHECK-NEXT:    VFs: [2, 4, 8, 16]
; CHECK-NEXT:    trip count: 319 estimated default
define void @inner_one_exit(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  br label %inner
inner:
  %j = phi i64 [0, %loop], [%j.next, %inner]
  %p = getelementptr float, ptr %a, i64 %j
  store float 0.0, ptr %p
  %j.next = add nuw nsw i64 %j, 1
  %cj = icmp ult i64 %j.next, %i
  br i1 %cj, label %inner, label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
