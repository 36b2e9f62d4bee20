; Inner loops whose trip count differs between lanes run under a loop mask
; until no lane is left; their live-outs keep each lane's last value.
;
; RUN: zemyx-opt -passes=vplan-planner-test -vplan-planner-test-stop=predicated -vplan-import-orig-bb-names -disable-output %s 2>&1 | FileCheck %s
; RUN: zemyx-opt -passes=vplan-planner-test -vplan-planner-test-stop=predicated -vplan-import-orig-bb-names -disable-vplan-predicator -disable-output %s 2>&1 | FileCheck %s --check-prefix=OFF
; OFF-NOT: {{loop.mask|Pred|Blend|lcssa.*=.*phi.*live}}

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; No guard: the mask starts all-ones. The multiplication gets a blend and a
; previous value; jn = jj + 1 is recomputed from jj's exit PHI.
; CHECK-LABEL: Planner of function 'inner_divergent':
; CHECK:      ih: ; preds: body, [[LATCH:BB[0-9]+]]
; CHECK:        i1 %vp.loop.mask = phi [ i1 true, body ], [ i1 %vp.loop.mask.next, [[LATCH]] ]
; CHECK:        i32 %vp.mm.live.out.prev = phi [ i32 undef, body ], [ i32 %vp.mm.live.out.blend, [[LATCH]] ]
; CHECK:        Pred i1 %vp.loop.mask
; CHECK:      [[LATCH]]: ; preds:
; CHECK-NEXT:   i32 %vp.mm.live.out.blend = select i1 %vp.loop.mask, i32 %vp.mm, i32 %vp.mm.live.out.prev
; CHECK:        i1 %vp.loop.mask.next = select i1 %vp.loop.mask, i1 %vp.ic, i1 false
; CHECK-NEXT:   i1 %[[Z:[0-9]+]] = AllZeroCheck i1 %vp.loop.mask.next
; CHECK-NEXT:   br iexit, ih, i1 %[[Z]]
; CHECK:      iexit: ; preds: [[LATCH]]
; CHECK-NEXT:   i32 %vp.jj.lcssa = phi [ i32 %vp.jj.live.out.blend, [[LATCH]] ]
; CHECK-NEXT:   i32 %vp.mm.lcssa = phi [ i32 %vp.mm.live.out.blend, [[LATCH]] ]
; CHECK-NEXT:   i32 %vp.jn = add i32 %vp.jj.lcssa, i32 1
; CHECK-NOT:  jn.live.out
; CHECK:      Loops:
define void @inner_divergent(ptr %a, ptr %out, i32 %u, i1 %flag) {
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
  br label %ih
ih:
  %jj = phi i32 [ 0, %body ], [ %jn, %ih ]
  %m = phi i32 [ 1, %body ], [ %mm, %ih ]
  %mm = mul i32 %m, 3
  %jn = add i32 %jj, 1
  %ic = icmp slt i32 %jn, %va
  br i1 %ic, label %ih, label %iexit
iexit:
  %jn.lcssa = phi i32 [ %jn, %ih ]
  %jj.lcssa = phi i32 [ %jj, %ih ]
  %mm.lcssa = phi i32 [ %mm, %ih ]
  %jj1 = add i32 %jj.lcssa, 1
  store i32 %jj1, ptr %po, align 4
  store i32 %jn.lcssa, ptr %po, align 4
  store i32 %mm.lcssa, ptr %po, align 4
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

; The guard's false edge enters the preheader: the entry mask is the
; guard's Not, made once; the loop continues on false, so Not(C).
; CHECK-LABEL: Planner of function 'inner_divergent_guarded':
; CHECK:        i1 %vp.g.not = Not i1 %vp.g
; CHECK-NOT:    Not i1 %vp.g{{$}}
; CHECK:        i1 %vp.loop.mask = phi [ i1 %vp.g.not, ipre ]
; CHECK:        i1 %vp.done.not = Not i1 %vp.done
; CHECK-NEXT:   i1 %vp.loop.mask.next = select i1 %vp.loop.mask, i1 %vp.done.not, i1 false
; CHECK-NEXT:   AllZeroCheck i1 %vp.loop.mask.next
define void @inner_divergent_guarded(ptr %a, ptr %out, i32 %u, i1 %flag) {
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
  %g = icmp sgt i32 %va, 0
  br i1 %g, label %skip, label %ipre
skip:
  br label %latch
ipre:
  br label %ih
ih:
  %jj = phi i32 [ 0, %ipre ], [ %jn, %ih ]
  store i32 %jj, ptr %po, align 4
  %jn = add i32 %jj, 1
  %done = icmp sge i32 %jn, %va
  br i1 %done, label %iexit, label %ih
iexit:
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

; Under two divergent guards the entry mask keeps only the lanes that
; reached the inner guard, so outside lanes cannot keep the loop running.
; CHECK-LABEL: Planner of function 'inner_two_guards':
; CHECK:      ipre: ; preds:
; CHECK-NEXT:   Pred i1 %vp.g2b.br.g2
; CHECK-NEXT:   i1 %vp.loop.mask.entry = select i1 %vp.g2b.br.g2, i1 %vp.g2, i1 false
; CHECK:        i1 %vp.loop.mask = phi [ i1 %vp.loop.mask.entry, ipre ]
define void @inner_two_guards(ptr %a, ptr %out, i32 %u, i1 %flag) {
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
  %g1 = icmp sgt i32 %va, 0
  br i1 %g1, label %g2b, label %latch
g2b:
  %g2 = icmp slt i32 %va, 100
  br i1 %g2, label %ipre, label %latch
ipre:
  br label %ih
ih:
  %jj = phi i32 [ 0, %ipre ], [ %jn, %ih ]
  store i32 %jj, ptr %po, align 4
  %jn = add i32 %jj, 1
  %ic = icmp slt i32 %jn, %va
  br i1 %ic, label %ih, label %iexit
iexit:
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

; A uniform trip count gives no loop mask.
; CHECK-LABEL: Planner of function 'inner_uniform':
; CHECK-NOT:  loop.mask
; CHECK:      Loops:
define void @inner_uniform(ptr %a, ptr %out, i32 %u, i1 %flag) {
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
  br i1 %c1, label %ipre, label %latch
ipre:
  br label %ih
ih:
  %jj = phi i32 [ 0, %ipre ], [ %jn, %ih ]
  store i32 %jj, ptr %po, align 4
  %jn = add i32 %jj, 1
  %ic = icmp slt i32 %jn, %u
  br i1 %ic, label %ih, label %iexit
iexit:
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
