; Linearisation of lane-loop bodies: divergent branches become a chain,
; branches on loop-invariant values are kept only for a clean region, and
; inner loops keep their entry and back edges.
;
; RUN: zemyx-opt -passes=vplan-planner-test -vplan-planner-test-stop=predicated -vplan-import-orig-bb-names -disable-output %s 2>&1 | FileCheck %s
; RUN: zemyx-opt -passes=vplan-planner-test -vplan-planner-test-stop=predicated -vplan-import-orig-bb-names -vplan-preserve-uniform-branches=false -disable-output %s 2>&1 | FileCheck %s --check-prefix=NOPRESERVE

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; A branch on an argument inside a masked block whose region is a tree up
; to its post-dominator is kept; the uniform join PHI is read through an
; active lane. Without preserved uniform branches it is straightened.
; CHECK-LABEL: Planner of function 'invariant_tree':
; CHECK:        br ta, tb, i1 %vp.flag
; CHECK:      tj: ; preds: tb, ta
; CHECK-NEXT:   i32 %vp.r = phi [ i32 2, tb ], [ i32 1, ta ]
; CHECK-NEXT:   i1 %vp.active.lane = ActiveLane i1 %vp.c1
; CHECK-NEXT:   i32 %vp.r.active = ActiveLaneExtract i32 %vp.r, i1 %vp.active.lane
; CHECK:        store i32 %vp.r.active, ptr %vp.po
; NOPRESERVE-LABEL: Planner of function 'invariant_tree':
; NOPRESERVE-NOT: br ta, tb
; NOPRESERVE:     tj: ; preds: ta
; NOPRESERVE-NEXT:  i32 %vp.r.blend.ta = Blend i32 2, i1 %vp.m.br.flag.not, i32 1, i1 %vp.m.br.flag
; NOPRESERVE-NEXT:  i1 %vp.c1.active = ActiveLane i1 %vp.c1
; NOPRESERVE-NEXT:  i32 %vp.r.blend.ta.active = ActiveLaneExtract i32 %vp.r.blend.ta, i1 %vp.c1.active
; NOPRESERVE:       store i32 %vp.r.blend.ta.active, ptr %vp.po
define void @invariant_tree(ptr %a, ptr %out, i32 %u, i1 %flag) {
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
  br i1 %c1, label %m, label %k
m:
  br i1 %flag, label %ta, label %tb
ta:
  br label %tj
tb:
  br label %tj
tj:
  %r = phi i32 [ 1, %ta ], [ 2, %tb ]
  store i32 %r, ptr %po, align 4
  br label %k
k:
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

; One more entry into the region makes the same branch straightened.
; CHECK-LABEL: Planner of function 'invariant_extra_entry':
; CHECK-NOT:  br ta, tb
; CHECK:      ta: ; preds: BB{{[0-9]+}}
; CHECK:        br tb
; CHECK:      tj: ; preds: tb
define void @invariant_extra_entry(ptr %a, ptr %out, i32 %u, i1 %flag) {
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
  br i1 %c1, label %m, label %x
m:
  br i1 %flag, label %ta, label %tb
x:
  store i32 3, ptr %po, align 4
  br label %tb
ta:
  store i32 1, ptr %po, align 4
  br label %tj
tb:
  store i32 2, ptr %po, align 4
  br label %tj
tj:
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

; An inner loop in a divergent region keeps its preheader and latch edges.
; CHECK-LABEL: Planner of function 'inner_uniform':
; CHECK:      ipre: ; preds: body
; CHECK:        br ih
; CHECK:      ih: ; preds: ipre, ih
; CHECK:        br ih, iexit, i1 %{{[0-9]+}}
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
