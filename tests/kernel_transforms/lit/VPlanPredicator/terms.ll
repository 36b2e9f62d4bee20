; Block predicates and their terms on lane loops: which blocks get a mask,
; how term values are made (selects in the origin, Not after the condition)
; and how several terms are joined.
;
; RUN: zemyx-opt -passes=vplan-planner-test -vplan-planner-test-stop=predicated -vplan-import-orig-bb-names -disable-output %s 2>&1 | FileCheck %s

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; No branch: no mask instruction anywhere.
; CHECK-LABEL: Planner of function 'nobranch':
; CHECK-NOT: {{Pred|Not|select|or i1}}
; CHECK: bypass-enforced:{{$}}
define void @nobranch(ptr %a, ptr %out, i32 %u) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i32 %index
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i32 %index
  br label %body
body:
  %s = add i32 %va, 1
  store i32 %s, ptr %po, align 4
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 4
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

; The inner then-block's term is a select in its masked if-block; the
; inner join inherits the if-block's predicate.
; CHECK-LABEL: Planner of function 'nested_ifthen':
; CHECK:      outer: ; preds: body
; CHECK-NEXT:   i1 %[[P0:.*]] = Pred i1 %vp.c1
; CHECK:        i1 %vp.outer.br.c2 = select i1 %vp.c1, i1 %vp.c2, i1 false
; CHECK-NEXT:   br inner
; CHECK:      inner: ; preds: BB{{[0-9]+}}
; CHECK-NEXT:   Pred i1 %vp.outer.br.c2
; CHECK:      outer.join: ; preds: inner
; CHECK-NEXT:   Pred i1 %vp.c1
; CHECK-NEXT:   store i32 2
define void @nested_ifthen(ptr %a, ptr %out, i32 %u) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i32 %index
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i32 %index
  br label %body
body:
  %c1 = icmp sgt i32 %va, 0
  br i1 %c1, label %outer, label %latch
outer:
  %c2 = icmp slt i32 %va, 10
  br i1 %c2, label %inner, label %outer.join
inner:
  store i32 1, ptr %po, align 4
  br label %outer.join
outer.join:
  store i32 2, ptr %po, align 4
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 4
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

; Two divergent sources: two selects and one OR at the mask position; the
; else side's Not sits right after the condition.
; CHECK-LABEL: Planner of function 'two_sources':
; CHECK:        i1 %vp.c1 = icmp sgt i32 %vp.va, i32 0
; CHECK-NEXT:   i1 %vp.c1.not = Not i1 %vp.c1
; CHECK:        i1 %vp.x.br.c2 = select i1 %vp.c1, i1 %vp.c2, i1 false
; CHECK:        i1 %vp.y.br.c3 = select i1 %vp.c1.not, i1 %vp.c3, i1 false
; CHECK:      b: ; preds: BB{{[0-9]+}}
; CHECK-NEXT:   i1 %[[OR:[0-9]+]] = or i1 %vp.y.br.c3, i1 %vp.x.br.c2
; CHECK-NEXT:   Pred i1 %[[OR]]
; CHECK-NEXT:   store i32 1
define void @two_sources(ptr %a, ptr %out, i32 %u) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i32 %index
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i32 %index
  br label %body
body:
  %c1 = icmp sgt i32 %va, 0
  br i1 %c1, label %x, label %y
x:
  %c2 = icmp slt i32 %va, 10
  br i1 %c2, label %b, label %j
y:
  %c3 = icmp slt i32 %va, -10
  br i1 %c3, label %b, label %j
b:
  store i32 1, ptr %po, align 4
  br label %j
j:
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 4
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

; Three terms pair first-in first-out: the first two, then the third with
; their OR.
; CHECK-LABEL: Planner of function 'three_sources':
; CHECK:      b: ; preds: BB{{[0-9]+}}
; CHECK-NEXT:   i1 %[[OR1:[0-9]+]] = or i1 %vp.y.br.c3, i1 %vp.x.br.c2
; CHECK-NEXT:   i1 %[[OR2:[0-9]+]] = or i1 %vp.z.br.c4, i1 %[[OR1]]
; CHECK-NEXT:   Pred i1 %[[OR2]]
define void @three_sources(ptr %a, ptr %out, i32 %u) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i32 %index
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i32 %index
  br label %body
body:
  %c1 = icmp sgt i32 %va, 0
  br i1 %c1, label %x, label %y
x:
  %c2 = icmp slt i32 %va, 10
  br i1 %c2, label %b, label %z
z:
  %c4 = icmp slt i32 %va, 20
  br i1 %c4, label %b, label %j
y:
  %c3 = icmp slt i32 %va, -10
  br i1 %c3, label %b, label %j
b:
  store i32 1, ptr %po, align 4
  br label %j
j:
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 4
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

; A uniform branch in a uniform block: both edges kept, no mask, the PHI
; stays a PHI.
; CHECK-LABEL: Planner of function 'uniform_branch':
; CHECK-NOT:  Pred
; CHECK:        br ut, ue, i1 %vp.cu
; CHECK:      uj: ; preds: ue, ut
; CHECK-NEXT:   i32 %vp.r = phi [ i32 1, ut ], [ i32 2, ue ]
; CHECK-NOT:  Pred
; CHECK:      bypass-enforced:
define void @uniform_branch(ptr %a, ptr %out, i32 %u) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i32 %index
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i32 %index
  br label %body
body:
  %cu = icmp sgt i32 %u, 0
  br i1 %cu, label %ut, label %ue
ut:
  store i32 1, ptr %po, align 4
  br label %uj
ue:
  store i32 2, ptr %po, align 4
  br label %uj
uj:
  %r = phi i32 [ 1, %ut ], [ 2, %ue ]
  store i32 %r, ptr %po, align 4
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 4
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

; The else side of a branch on a Not uses the Not's operand.
; CHECK-LABEL: Planner of function 'not_of_not':
; CHECK:        i1 %vp.b = icmp sgt i32 %vp.va, i32 0
; CHECK-NEXT:   i1 %[[NB:[0-9]+]] = Not i1 %vp.b
; CHECK-NEXT:   br e
; CHECK:      t: ; preds: e
; CHECK-NEXT:   Pred i1 %[[NB]]
; CHECK:      e: ; preds: body
; CHECK-NEXT:   Pred i1 %vp.b
; CHECK-NOT:  Not i1 %[[NB]]
; CHECK:      bypass-enforced:
define void @not_of_not(ptr %a, ptr %out, i32 %u) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i32 %index
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i32 %index
  br label %body
body:
  %b = icmp sgt i32 %va, 0
  %nb = icmp eq i1 %b, false
  br i1 %nb, label %t, label %e
t:
  store i32 1, ptr %po, align 4
  br label %j
e:
  store i32 2, ptr %po, align 4
  br label %j
j:
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 4
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}
