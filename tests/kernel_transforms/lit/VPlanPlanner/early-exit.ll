; Search loops, left from the body as well as from the latch, are planned as
; early-exit loops when "vplan-enable-early-exit-loops" is on: legality
; takes one early exit of the loop's own body when nothing in the loop has
; side effects, massaging gives the loop one latch exit, and the early-exit
; transform runs the lanes that have not left and stops once any has. The
; code generator has no lowering of an early exit's lanes, so the lowering
; check refuses the chosen plan and the loop stays scalar. Without the
; option, or for the shapes the transform has no vector form of, legality
; refuses the loop as before; with massaging off the planner does.
;
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes=vplan-planner-test -vplan-enable-early-exit-loops -vplan-planner-test-stop=early -vplan-import-orig-bb-names -disable-output %s 2>&1 | FileCheck %s --check-prefixes=CHECK,EARLY
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes=vplan-planner-test -vplan-enable-early-exit-loops -vplan-planner-test-stop=selected -disable-output %s 2>&1 | FileCheck %s --check-prefixes=CHECK,SEL
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes=vplan-planner-test -disable-output %s 2>&1 | FileCheck %s --check-prefix=OFF
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes=vplan-planner-test -vplan-enable-early-exit-loops -vplan-enable-loop-massaging=false -disable-output %s 2>&1 | FileCheck %s --check-prefix=NOMASS

target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare void @note(i32)

; OFF-COUNT-7: refused by legality
; OFF-NOT: SIMD loop at {{.*}} (#
; NOMASS-COUNT-2: bail-out: remark 15436 level 3: "loop was not vectorized:  "

; The index of the first element equal to the key, -1 when there is none.
; The early exit's lane gives the index; the exit id of that lane picks the
; exit after the loop.
; CHECK-LABEL: Planner of function 'search':
; CHECK-NEXT:  SIMD loop at 'simd.loop.header' (#[[#]])
; CHECK-NEXT:    VFs: [8]
; CHECK:         loop remark 15594 level 3: "Loop contains an early exit condition"
; EARLY:       simd.loop.header: ; preds: simd.begin.region, [[L:new.loop.latch[0-9]+]]
; EARLY-NEXT:    i32 %vp.index = phi [ i32 %vp.index.ind.init, simd.begin.region ], [ i32 %vp.indvar.ssa.phi, [[L]] ]
; EARLY:         i1 %vp.hit = icmp eq i32 %vp.va, i32 %vp.key
; EARLY-NEXT:    i1 %vp.early.exit.exec.mask = EarlyExitExecMask i1 %vp.hit
; EARLY-NEXT:    br latch, [[U:intermediate.bb[0-9]+]], i1 %vp.early.exit.exec.mask
; EARLY:       [[L]]: ; preds: latch, [[U]]
; EARLY-NEXT:    i32 %vp.indvar.ssa.phi = phi [ i32 %vp.indvar, latch ], [ i32 %vp.index, [[U]] ]
; EARLY-NEXT:    i32 %vp.exit.id.phi = phi [ i32 0, latch ], [ i32 1, [[U]] ]
; EARLY-NEXT:    i1 %vp.take.backedge.cond = phi [ i1 %vp.vector.loop.exitcond, latch ], [ i1 false, [[U]] ]
; EARLY-NEXT:    i1 %vp.ee.latch.cond.canon = Not i1 %vp.take.backedge.cond
; EARLY-NEXT:    i1 %vp.ee.mask.is.zero = AllZeroCheck i1 %vp.ee.latch.cond.canon
; EARLY-NEXT:    br simd.loop.header, [[D:cascaded.if.block[0-9]+]], i1 %vp.ee.mask.is.zero
; EARLY:       [[D]]: ; preds: [[L]]
; EARLY-NEXT:    i1 [[M:%[0-9]+]] = icmp ne i32 %vp.exit.id.phi, i32 0
; EARLY-NEXT:    i32 %vp.early.exit.lane = EarlyExitLane i1 [[M]]
; EARLY-NEXT:    i1 [[F:%[0-9]+]] = icmp ne i32 %vp.early.exit.lane, i32 -1
; EARLY-NEXT:    i32 %vp.ee.or.first.lane = SelectValOrLane i1 [[F]], i32 %vp.early.exit.lane
; EARLY-NEXT:    i32 %vp.ee.or.last.lane = SelectValOrLane i1 [[F]], i32 %vp.early.exit.lane
; EARLY-NEXT:    i32 %vp.index.ind.final = InductionFinal i32 %vp.indvar.ssa.phi, i32 %vp.ee.or.first.lane
; EARLY-NEXT:    i32 %vp.early.exit.id = EarlyExitID i32 %vp.exit.id.phi, i32 %vp.ee.or.last.lane
; EARLY-NEXT:    i1 [[Q:%[0-9]+]] = icmp eq i32 %vp.early.exit.id, i32 1
; EARLY-NEXT:    br found, notfound, i1 [[Q]]
; EARLY-NOT:     EarlyExitCond
; SEL:           selected VF: 8
; SEL:           lowering: refused
; SEL-NEXT:      bail-out: remark 15436 level 3: "loop was not vectorized:  "
define void @search(ptr %a, i32 %key, ptr %out) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.begin.region ], [ %indvar, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i32 %index
  %va = load i32, ptr %pa, align 4
  %hit = icmp eq i32 %va, %key
  br i1 %hit, label %found, label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 1024
  br i1 %vl.cond, label %simd.loop.header, label %notfound
found:
  %index.lcssa = phi i32 [ %index, %simd.loop.header ]
  br label %simd.end.region
notfound:
  br label %simd.end.region
simd.end.region:
  %r = phi i32 [ %index.lcssa, %found ], [ -1, %notfound ]
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  store i32 %r, ptr %out, align 4
  ret void
}

; The early exit taken on its branch's false edge, in a block after the
; header, with the latch counting to an unknown bound.
; CHECK-LABEL: Planner of function 'any_below':
; CHECK-NEXT:  SIMD loop at 'loop' (#[[#]])
; CHECK-NEXT:    VFs: [8]
; CHECK:         loop remark 15594 level 3: "Loop contains an early exit condition"
; EARLY:         i1 %vp.early.exit.cond.canon = Not i1 %vp.ok
; EARLY-NEXT:    i1 %vp.early.exit.exec.mask = EarlyExitExecMask i1 %vp.early.exit.cond.canon
; EARLY-NEXT:    br latch, {{intermediate.bb[0-9]+}}, i1 %vp.early.exit.exec.mask
; SEL:           lowering: refused
; SEL-NEXT:      bail-out: remark 15436 level 3: "loop was not vectorized:  "
define void @any_below(ptr %a, float %limit, i64 %n, ptr %flag) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %region ], [ %i.next, %latch ]
  %p = getelementptr inbounds float, ptr %a, i64 %i
  %v = load float, ptr %p, align 4
  br label %test
test:
  %ok = fcmp oge float %v, %limit
  br i1 %ok, label %latch, label %below
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %none
below:
  br label %end
none:
  br label %end
end:
  %r = phi i32 [ 1, %below ], [ 0, %none ]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  store i32 %r, ptr %flag, align 4
  ret void
}

; Shapes without a vector form: legality refuses them as it refuses every
; loop left elsewhere than from its latch.
; CHECK-LABEL: Planner of function 'two_early_exits':
; CHECK-NEXT:  SIMD loop at 'loop' refused by legality
; CHECK-NEXT:    bail-out: remark 15522 level 2: "simd loop was not vectorized: loop control flow is too complex. Try using canonical loop form from OpenMP specification 5.0"
define void @two_early_exits(ptr %a, i64 %n, ptr %out) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %region ], [ %i.next, %latch ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %zero = icmp eq i32 %v, 0
  br i1 %zero, label %e1, label %next
next:
  %neg = icmp slt i32 %v, 0
  br i1 %neg, label %e2, label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %e0
e1:
  br label %end
e2:
  br label %end
e0:
  br label %end
end:
  %r = phi i32 [ 1, %e1 ], [ 2, %e2 ], [ 0, %e0 ]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  store i32 %r, ptr %out, align 4
  ret void
}

; A store before the exit's test would run for lanes past the exit.
; CHECK-LABEL: Planner of function 'store_before_exit':
; CHECK-NEXT:  SIMD loop at 'loop' refused by legality
; CHECK-NEXT:    bail-out: remark 15522 level 2
define void @store_before_exit(ptr %a, ptr %b, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %region ], [ %i.next, %latch ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %q = getelementptr inbounds i32, ptr %b, i64 %i
  store i32 %v, ptr %q, align 4
  %zero = icmp eq i32 %v, 0
  br i1 %zero, label %found, label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %none
found:
  br label %end
none:
  br label %end
end:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A call that may write memory, after the exit's test.
; CHECK-LABEL: Planner of function 'call_after_exit':
; CHECK-NEXT:  SIMD loop at 'loop' refused by legality
; CHECK-NEXT:    bail-out: remark 15522 level 2
define void @call_after_exit(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %region ], [ %i.next, %latch ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %zero = icmp eq i32 %v, 0
  br i1 %zero, label %found, label %latch
latch:
  call void @note(i32 %v)
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %none
found:
  br label %end
none:
  br label %end
end:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A break out of an inner loop leaves the outer loop from the inner one.
; CHECK-LABEL: Planner of function 'inner_break':
; CHECK-NEXT:  SIMD loop at 'loop' refused by legality
; CHECK-NEXT:    bail-out: remark 15522 level 2
define void @inner_break(ptr %a, i64 %n, ptr %out) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %region ], [ %i.next, %latch ]
  br label %inner
inner:
  %j = phi i64 [ 0, %loop ], [ %j.next, %inner.latch ]
  %k = add i64 %i, %j
  %p = getelementptr inbounds i32, ptr %a, i64 %k
  %v = load i32, ptr %p, align 4
  %zero = icmp eq i32 %v, 0
  br i1 %zero, label %found, label %inner.latch
inner.latch:
  %j.next = add nuw nsw i64 %j, 1
  %jc = icmp ult i64 %j.next, 4
  br i1 %jc, label %inner, label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %none
found:
  br label %end
none:
  br label %end
end:
  %r = phi i32 [ 1, %found ], [ 0, %none ]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  store i32 %r, ptr %out, align 4
  ret void
}

; A while loop: left from its header only, which massaging does not change
; for the outermost loop.
; CHECK-LABEL: Planner of function 'while_loop':
; CHECK-NEXT:  SIMD loop at 'loop' refused by legality
; CHECK-NEXT:    bail-out: remark 15522 level 2
define void @while_loop(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %region ], [ %i.next, %body ]
  %c = icmp ult i64 %i, %n
  br i1 %c, label %body, label %end
body:
  %i.next = add nuw nsw i64 %i, 1
  br label %loop
end:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
