; Inner loops left from their header or through several edges get one latch,
; their only exiting block, with an exit-id PHI and, after the loop, a chain
; of compares of the id leading to the exit taken. Values used after the
; loop reach it through PHIs of the new latch. With massaging off such loops
; stay scalar. The predicated plans keep each lane's exit and values.
;
; RUN: zemyx-opt -passes=vplan-planner-test -vplan-planner-test-stop=early -vplan-import-orig-bb-names -disable-output %s 2>&1 | FileCheck %s
; RUN: zemyx-opt -passes=vplan-planner-test -vplan-enable-loop-massaging=false -vplan-import-orig-bb-names -disable-output %s 2>&1 | FileCheck %s --check-prefix=OFF
; RUN: zemyx-opt -passes=vplan-planner-test -vplan-planner-test-stop=predicated -vplan-import-orig-bb-names -disable-output %s 2>&1 | FileCheck %s --check-prefix=PRED

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; OFF-COUNT-6: bail-out: remark 15436 level 3

; A while loop: the test in the header, an unconditional latch.
; CHECK-LABEL: Planner of function 'while_loop':
; CHECK:      ih: ; preds: body, [[L:new.loop.latch[0-9]+]]
; CHECK-NEXT:   i32 %vp.jj = phi [ i32 0, body ], [ i32 %vp.jn.ssa.phi, [[L]] ]
; CHECK-NEXT:   i1 %vp.ic = icmp slt i32 %vp.jj, i32 %vp.va
; CHECK-NEXT:   br ib, [[L]], i1 %vp.ic
; CHECK:      ib: ; preds: ih
; CHECK-NEXT:   i32 %vp.jn = add i32 %vp.jj, i32 1
; CHECK-NEXT:   br [[L]]
; CHECK:      [[L]]: ; preds: ib, ih
; CHECK-NEXT:   i32 %vp.jn.ssa.phi = phi [ i32 %vp.jn, ib ], [ i32 undef, ih ]
; CHECK-NEXT:   i1 %vp.TakeBackedgeCond = phi [ i1 true, ib ], [ i1 false, ih ]
; CHECK-NEXT:   br ih, iexit, i1 %vp.TakeBackedgeCond
; CHECK:      iexit: ; preds: [[L]]
; CHECK-NEXT:   i32 %vp.jj.lcssa = phi [ i32 %vp.jj, [[L]] ]
; CHECK:      Loop at depth 2: header ih, latch [[L]], blocks ih, ib, [[L]]
; CHECK-NEXT:   trip count: min 0, max 2147483648

; PRED-LABEL: Planner of function 'while_loop':
; PRED:       i1 %vp.loop.mask = phi [ i1 true, body ], [ i1 %vp.loop.mask.next, {{.*}} ]
; PRED:       i1 %vp.loop.mask.next = select i1 %vp.loop.mask, i1 %vp.TakeBackedgeCond.blend.{{.*}}, i1 false

define void @while_loop(ptr %a, ptr %out) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.begin.region ], [ %indvar, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i32 %index
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i32 %index
  br label %body
body:
  br label %ih
ih:
  %jj = phi i32 [ 0, %body ], [ %jn, %ib ]
  %ic = icmp slt i32 %jj, %va
  br i1 %ic, label %ib, label %iexit
ib:
  %jn = add i32 %jj, 1
  br label %ih
iexit:
  %jj.lcssa = phi i32 [ %jj, %ih ]
  store i32 %jj.lcssa, ptr %po, align 4
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 4
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A break from the header to the latch's exit, with a value used after the
; loop: the exit's PHI moves into the new latch.
; CHECK-LABEL: Planner of function 'header_break':
; CHECK:      ih: ; preds: body, [[L:new.loop.latch[0-9]+]]
; CHECK-NEXT:   i32 %vp.jj = phi [ i32 0, body ], [ i32 %vp.jn.ssa.phi, [[L]] ]
; CHECK-NEXT:   i1 %vp.brk = icmp eq i32 %vp.jj, i32 %vp.va
; CHECK-NEXT:   br [[U:intermediate.bb[0-9]+]], icont, i1 %vp.brk
; CHECK:      [[U]]: ; preds: ih
; CHECK-NEXT:   br [[L]]
; CHECK:      iexit: ; preds: [[L]]
; CHECK-NEXT:   store i32 %vp.jl, ptr %vp.po
; CHECK:      [[L]]: ; preds: icont, [[U]]
; CHECK-NEXT:   i32 %vp.jn.ssa.phi = phi [ i32 %vp.jn, icont ], [ i32 undef, [[U]] ]
; CHECK-NEXT:   i32 %vp.exit.id.phi = phi [ i32 0, icont ], [ i32 1, [[U]] ]
; CHECK-NEXT:   i32 %vp.jl = phi [ i32 %vp.jj, [[U]] ], [ i32 %vp.jn, icont ]
; CHECK-NEXT:   i1 %vp.take.backedge.cond = phi [ i1 %vp.ic, icont ], [ i1 false, [[U]] ]
; CHECK-NEXT:   br ih, iexit, i1 %vp.take.backedge.cond
; CHECK-NOT:  {{^}}cascaded.if.block
; CHECK:      Loop at depth 2: header ih, latch [[L]], blocks ih, icont, [[L]], [[U]]
; CHECK-NEXT:   trip count: min 0, max 37, count 37, estimated

; A lane that breaks leaves with its own index; the others go on.
; PRED-LABEL: Planner of function 'header_break':
; PRED:       i32 %vp.jl.blend.[[U:intermediate.bb[0-9]+]] = Blend i32 %vp.jn, i1 %vp.[[B:.*]].br.brk.not, i32 %vp.jj, i1 %vp.[[B]].br.brk
; PRED-NEXT:  i1 %vp.take.backedge.cond.blend.[[U]] = Blend i1 %vp.ic, i1 %vp.[[B]].br.brk.not, i1 false, i1 %vp.[[B]].br.brk
; PRED:       i32 %vp.jl.live.out.blend = select i1 %vp.loop.mask, i32 %vp.jl.blend.[[U]], i32 %vp.jl.live.out.prev
; PRED-NEXT:  i1 %vp.loop.mask.next = select i1 %vp.loop.mask, i1 %vp.take.backedge.cond.blend.[[U]], i1 false

define void @header_break(ptr %a, ptr %out) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.begin.region ], [ %indvar, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i32 %index
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i32 %index
  br label %body
body:
  br label %ih
ih:
  %jj = phi i32 [ 0, %body ], [ %jn, %icont ]
  %brk = icmp eq i32 %jj, %va
  br i1 %brk, label %iexit, label %icont
icont:
  %jn = add i32 %jj, 1
  %ic = icmp slt i32 %jn, 37
  br i1 %ic, label %ih, label %iexit
iexit:
  %jl = phi i32 [ %jj, %ih ], [ %jn, %icont ]
  store i32 %jl, ptr %po, align 4
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 4
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Two exits from the body and the latch exit: ids 1 and 2 and 0, one chain
; testing the id against 1, then 2, else the latch's exit. The value ex2
; reads is undefined on the other paths.
; CHECK-LABEL: Planner of function 'three_exits':
; CHECK:        br [[U1:intermediate.bb[0-9]+]], ib, i1 %vp.brk1
; CHECK:      [[U1]]: ; preds: ih
; CHECK-NEXT:   br [[L:new.loop.latch[0-9]+]]
; CHECK:      ex1: ; preds: [[C1:cascaded.if.block[0-9]+]]
; CHECK:        br [[U2:intermediate.bb[0-9]+]], icont, i1 %vp.brk2
; CHECK:      [[U2]]: ; preds: ib
; CHECK-NEXT:   i32 %vp.t.lcssa = phi [ i32 %vp.t, ib ]
; CHECK-NEXT:   br [[L]]
; CHECK:      ex2: ; preds: [[C2:cascaded.if.block[0-9]+]]
; CHECK-NEXT:   store i32 %vp.t.lcssa.ssa.phi, ptr %vp.po
; CHECK:      [[L]]: ; preds: icont, [[U1]], [[U2]]
; CHECK-NEXT:   i32 %vp.t.lcssa.ssa.phi = phi [ i32 undef, icont ], [ i32 undef, [[U1]] ], [ i32 %vp.t.lcssa, [[U2]] ]
; CHECK-NEXT:   i32 %vp.jn.ssa.phi = phi [ i32 %vp.jn, icont ], [ i32 undef, [[U1]] ], [ i32 undef, [[U2]] ]
; CHECK-NEXT:   i32 %vp.exit.id.phi = phi [ i32 0, icont ], [ i32 1, [[U1]] ], [ i32 2, [[U2]] ]
; CHECK-NEXT:   i1 %vp.take.backedge.cond = phi [ i1 %vp.ic, icont ], [ i1 false, [[U1]] ], [ i1 false, [[U2]] ]
; CHECK-NEXT:   br ih, [[C1]], i1 %vp.take.backedge.cond
; CHECK:      [[C1]]: ; preds: [[L]]
; CHECK-NEXT:   i1 [[ID1:%[0-9]+]] = icmp eq i32 %vp.exit.id.phi, i32 1
; CHECK-NEXT:   br ex1, [[C2]], i1 [[ID1]]
; CHECK:      [[C2]]: ; preds: [[C1]]
; CHECK-NEXT:   i1 [[ID2:%[0-9]+]] = icmp eq i32 %vp.exit.id.phi, i32 2
; CHECK-NEXT:   br ex2, iexit, i1 [[ID2]]
; CHECK:      iexit: ; preds: [[C2]]
; CHECK:      Loop at depth 1: {{.*}}, [[L]], [[U1]], [[U2]], [[C2]], [[C1]]
; CHECK-NEXT:   trip count
; CHECK-NEXT: Loop at depth 2: header ih, latch [[L]], blocks ih, ib, icont, [[L]], [[U1]], [[U2]]

; Each exit is reached only by its own lanes.
; PRED-LABEL: Planner of function 'three_exits':
; PRED:       ex1: ; preds:
; PRED-NEXT:    i1 %{{[0-9]+}} = Pred i1 [[ID1:%[0-9]+]]
; PRED:       ex2: ; preds:
; PRED-NEXT:    i1 %{{[0-9]+}} = Pred i1 %vp.[[C2:cascaded.if.block[0-9]+]].br.
; PRED:         i1 [[ID1]] = icmp eq i32 %vp.exit.id.phi.lcssa, i32 1
; PRED-NEXT:    i1 [[NID1:%[0-9]+]] = Not i1 [[ID1]]
; PRED:         i1 [[ID2:%[0-9]+]] = icmp eq i32 %vp.exit.id.phi.lcssa, i32 2
; PRED-NEXT:    i1 [[NID2:%[0-9]+]] = Not i1 [[ID2]]
; PRED:         i1 %vp.[[C2]].br. = select i1 [[NID1]], i1 [[NID2]], i1 false
; PRED-NEXT:    i1 %vp.[[C2]].br. = select i1 [[NID1]], i1 [[ID2]], i1 false
; PRED:       iexit: ; preds:
; PRED-NEXT:    i1 %{{[0-9]+}} = Pred i1 %vp.[[C2]].br.

define void @three_exits(ptr %a, ptr %out, i32 %u) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.begin.region ], [ %indvar, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i32 %index
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i32 %index
  br label %ih
ih:
  %jj = phi i32 [ 0, %simd.loop.header ], [ %jn, %icont ]
  %brk1 = icmp eq i32 %jj, %va
  br i1 %brk1, label %ex1, label %ib
ib:
  %t = mul i32 %jj, %va
  %brk2 = icmp sgt i32 %t, 100
  br i1 %brk2, label %ex2, label %icont
icont:
  %jn = add i32 %jj, 1
  %ic = icmp slt i32 %jn, 37
  br i1 %ic, label %ih, label %iexit
ex1:
  store i32 -1, ptr %po, align 4
  br label %latch
ex2:
  %t.lcssa = phi i32 [ %t, %ib ]
  store i32 %t.lcssa, ptr %po, align 4
  br label %latch
iexit:
  store i32 %u, ptr %po, align 4
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 4
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Two exiting blocks to one exit share one intermediate block, one id and
; the exit's PHI.
; CHECK-LABEL: Planner of function 'shared_exit':
; CHECK:        br [[U:intermediate.bb[0-9]+]], ib, i1 %vp.brk1
; CHECK:      [[U]]: ; preds: ih, ib
; CHECK-NEXT:   i32 %vp.f = phi [ i32 %vp.jj, ih ], [ i32 %vp.t, ib ]
; CHECK-NEXT:   br [[L:new.loop.latch[0-9]+]]
; CHECK:      found: ; preds: [[C:cascaded.if.block[0-9]+]]
; CHECK-NEXT:   store i32 %vp.f.ssa.phi, ptr %vp.po
; CHECK:        br [[U]], icont, i1 %vp.brk2
; CHECK-NOT:  {{^}}intermediate.bb
; CHECK:      [[L]]: ; preds: icont, [[U]]
; CHECK:        i32 %vp.exit.id.phi = phi [ i32 0, icont ], [ i32 1, [[U]] ]
; CHECK:      [[C]]: ; preds: [[L]]
; CHECK-NEXT:   i1 [[ID:%[0-9]+]] = icmp eq i32 %vp.exit.id.phi, i32 1
; CHECK-NEXT:   br found, iexit, i1 [[ID]]
; CHECK-NOT:  {{^}}cascaded.if.block

define void @shared_exit(ptr %a, ptr %out, i32 %u) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.begin.region ], [ %indvar, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i32 %index
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i32 %index
  br label %ih
ih:
  %jj = phi i32 [ 0, %simd.loop.header ], [ %jn, %icont ]
  %brk1 = icmp eq i32 %jj, %va
  br i1 %brk1, label %found, label %ib
ib:
  %t = mul i32 %jj, %va
  %brk2 = icmp sgt i32 %t, 100
  br i1 %brk2, label %found, label %icont
icont:
  %jn = add i32 %jj, 1
  %ic = icmp slt i32 %jn, 37
  br i1 %ic, label %ih, label %iexit
found:
  %f = phi i32 [ %jj, %ih ], [ %t, %ib ]
  store i32 %f, ptr %po, align 4
  br label %latch
iexit:
  store i32 %u, ptr %po, align 4
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 4
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A break out of two loops: the innermost loop's dispatch block joins the
; middle loop, which is then canonicalised with it as an exiting block.
; CHECK-LABEL: Planner of function 'nested_break':
; CHECK:      mh: ; preds: simd.loop.header, [[ML:new.loop.latch[0-9]+]]
; CHECK:      kh: ; preds: mh, [[KL:new.loop.latch[0-9]+]]
; CHECK:        br [[KU:intermediate.bb[0-9]+]], kh.cont, i1 %vp.hit
; CHECK:      [[KU]]: ; preds: kh
; CHECK-NEXT:   i32 %vp.s.lcssa = phi [ i32 %vp.s, kh ]
; CHECK:      [[MU:intermediate.bb[0-9]+]]: ; preds: [[KC:cascaded.if.block[0-9]+]]
; CHECK-NEXT:   br [[ML]]
; CHECK:      out.found: ; preds: [[MC:cascaded.if.block[0-9]+]]
; CHECK-NEXT:   store i32 %vp.s.lcssa.ssa.phi, ptr %vp.po
; CHECK:      [[KL]]: ; preds: kh.cont, [[KU]]
; CHECK-NEXT:   i32 %vp.s.lcssa.ssa.phi = phi [ i32 undef, kh.cont ], [ i32 %vp.s.lcssa, [[KU]] ]
; CHECK:        i32 %vp.exit.id.phi = phi [ i32 0, kh.cont ], [ i32 1, [[KU]] ]
; CHECK:        br kh, [[KC]], i1 %vp.take.backedge.cond
; CHECK:      [[KC]]: ; preds: [[KL]]
; CHECK-NEXT:   i1 [[KID:%[0-9]+]] = icmp eq i32 %vp.exit.id.phi, i32 1
; CHECK-NEXT:   br [[MU]], mlatch, i1 [[KID]]
; CHECK:      [[ML]]: ; preds: mlatch, [[MU]]
; CHECK:        i32 %vp.exit.id.phi = phi [ i32 0, mlatch ], [ i32 1, [[MU]] ]
; CHECK:        br mh, [[MC]], i1 %vp.take.backedge.cond
; CHECK:      [[MC]]: ; preds: [[ML]]
; CHECK-NEXT:   i1 [[MID:%[0-9]+]] = icmp eq i32 %vp.exit.id.phi, i32 1
; CHECK-NEXT:   br out.found, mexit, i1 [[MID]]
; CHECK:      Loop at depth 2: header mh, latch [[ML]], blocks {{.*}}[[KC]]
; CHECK-NEXT:   trip count
; CHECK-NEXT:   Loop at depth 3: header kh, latch [[KL]], blocks kh, kh.cont, [[KL]], [[KU]]{{$}}

define void @nested_break(ptr %a, ptr %out, i32 %u) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.begin.region ], [ %indvar, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i32 %index
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i32 %index
  br label %mh
mh:
  %ii = phi i32 [ 0, %simd.loop.header ], [ %in, %mlatch ]
  br label %kh
kh:
  %kk = phi i32 [ 0, %mh ], [ %kn, %kh.cont ]
  %s = add i32 %ii, %kk
  %hit = icmp eq i32 %s, %va
  br i1 %hit, label %out.found, label %kh.cont
kh.cont:
  %kn = add i32 %kk, 1
  %kc = icmp slt i32 %kn, 5
  br i1 %kc, label %kh, label %mlatch
mlatch:
  %in = add i32 %ii, 1
  %mc = icmp slt i32 %in, 7
  br i1 %mc, label %mh, label %mexit
out.found:
  %s.lcssa = phi i32 [ %s, %kh ]
  store i32 %s.lcssa, ptr %po, align 4
  br label %latch
mexit:
  store i32 %u, ptr %po, align 4
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 4
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; An exit block also entered when the inner loop is skipped would need its
; PHI split between the paths: the loop keeps its shape and stays scalar.
; CHECK-LABEL: Planner of function 'exit_entered_from_outside':
; CHECK-NEXT:  SIMD loop at 'simd.loop.header' (#[[#]])
; CHECK-NEXT:    VFs: [4]
; CHECK-NEXT:    bail-out: remark 15436 level 3
; PRED-LABEL:  Planner of function 'exit_entered_from_outside':
; PRED-NOT:    Pred

define void @exit_entered_from_outside(ptr %a, ptr %out) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.begin.region ], [ %indvar, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i32 %index
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i32 %index
  %skip = icmp eq i32 %va, 0
  br i1 %skip, label %iexit, label %ih
ih:
  %jj = phi i32 [ 0, %simd.loop.header ], [ %jn, %icont ]
  %brk = icmp eq i32 %jj, %va
  br i1 %brk, label %iexit, label %icont
icont:
  %jn = add i32 %jj, 1
  %ic = icmp slt i32 %jn, 37
  br i1 %ic, label %ih, label %iexit
iexit:
  %jl = phi i32 [ -1, %simd.loop.header ], [ %jj, %ih ], [ %jn, %icont ]
  store i32 %jl, ptr %po, align 4
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 4
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
