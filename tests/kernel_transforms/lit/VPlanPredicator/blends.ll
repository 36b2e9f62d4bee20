; Join PHIs of linearised regions become blends, and masked inner loops
; leave when their mask has no lane left.
;
; RUN: zemyx-opt -passes=vplan-planner-test -vplan-planner-test-stop=predicated -vplan-import-orig-bb-names -disable-output %s 2>&1 | FileCheck %s

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; An undef incoming value is left out; one pair left gives no blend.
; CHECK-LABEL: Planner of function 'undef_incoming':
; CHECK-NOT:  Blend
; CHECK:      j: ; preds: t
; CHECK-NEXT:   store i32 %vp.x, ptr %vp.po
define void @undef_incoming(ptr %a, ptr %out, i32 %u, i1 %flag) {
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
  %c = icmp sgt i32 %va, 0
  br i1 %c, label %t, label %e
t:
  br label %j
e:
  %x = mul i32 %va, 3
  br label %j
j:
  %r = phi i32 [ undef, %t ], [ %x, %e ]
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

; A join reached through a kept uniform branch and a linearised path keeps
; its PHIs; the linearised edge gets one blend block shared by both PHIs,
; first pair the earlier side's value and mask, last pair the later one's.
; CHECK-LABEL: Planner of function 'blend_bb':
; CHECK:        br u1, d, i1 %vp.cu
; CHECK:      t: ; preds: e
; CHECK:        br [[BB:blend.bb[0-9]+]]
; CHECK:      [[BB]]: ; preds: t
; CHECK-NEXT:   i32 %vp.r.blend.t = Blend i32 %vp.y, i1 %vp.c.not, i32 %vp.x, i1 %vp.c
; CHECK-NEXT:   i32 %vp.s.blend.t = Blend i32 9, i1 %vp.c.not, i32 %vp.va, i1 %vp.c
; CHECK-NEXT:   br jn
; CHECK:      jn: ; preds: u1, [[BB]]
; CHECK-NEXT:   i32 %vp.r = phi [ i32 7, u1 ], [ i32 %vp.r.blend.t, [[BB]] ]
; CHECK-NEXT:   i32 %vp.s = phi [ i32 8, u1 ], [ i32 %vp.s.blend.t, [[BB]] ]
; CHECK-NOT:  {{^}}blend.bb
; CHECK:      Loops:
define void @blend_bb(ptr %a, ptr %out, i32 %u, i1 %flag) {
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
  br i1 %cu, label %u1, label %d
u1:
  br label %jn
d:
  %c = icmp sgt i32 %va, 0
  br i1 %c, label %t, label %e
t:
  %x = add i32 %va, 1
  br label %jn
e:
  %y = mul i32 %va, 3
  br label %jn
jn:
  %r = phi i32 [ 7, %u1 ], [ %x, %t ], [ %y, %e ]
  %s = phi i32 [ 8, %u1 ], [ %va, %t ], [ 9, %e ]
  store i32 %r, ptr %po, align 4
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

; A masked inner loop continuing on true: And(Not(all-zero(mask)), C).
; CHECK-LABEL: Planner of function 'inner_uniform':
; CHECK:        i1 %vp.ic = icmp slt i32 %vp.jn, i32 %vp.u
; CHECK-NEXT:   i1 %[[Z:[0-9]+]] = AllZeroCheck i1 %vp.c1
; CHECK-NEXT:   i1 %[[N:[0-9]+]] = Not i1 %[[Z]]
; CHECK-NEXT:   i1 %[[C:[0-9]+]] = and i1 %[[N]], i1 %vp.ic
; CHECK-NEXT:   br ih, iexit, i1 %[[C]]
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

; Continuing on false: Or(all-zero(mask), C).
; CHECK-LABEL: Planner of function 'inner_uniform_false':
; CHECK:        i1 %vp.done = icmp sge i32 %vp.jn, i32 %vp.u
; CHECK-NEXT:   i1 %[[Z:[0-9]+]] = AllZeroCheck i1 %vp.c1
; CHECK-NEXT:   i1 %[[C:[0-9]+]] = or i1 %[[Z]], i1 %vp.done
; CHECK-NEXT:   br iexit, ih, i1 %[[C]]
define void @inner_uniform_false(ptr %a, ptr %out, i32 %u, i1 %flag) {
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
  %done = icmp sge i32 %jn, %u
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

; A latch on Not(uniform compare), as the boolean-compare peephole makes it,
; still gets the all-zero exit: with no lane active the masked load of the
; bound gives nothing to stop on.
; CHECK-LABEL: Planner of function 'inner_uniform_not_latch':
; CHECK:        i1 %vp.done = icmp sge i32 %vp.jn, i32 %vp.n
; CHECK-NEXT:   i1 %[[M:[0-9]+]] = Not i1 %vp.done
; CHECK-NEXT:   i1 %[[Z:[0-9]+]] = AllZeroCheck i1 %vp.c
; CHECK-NEXT:   i1 %[[N:[0-9]+]] = Not i1 %[[Z]]
; CHECK-NEXT:   i1 %[[C:[0-9]+]] = and i1 %[[N]], i1 %[[M]]
; CHECK-NEXT:   br ih, iexit, i1 %[[C]]
define void @inner_uniform_not_latch(ptr %a, ptr %out, ptr %pn) {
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
  %c = icmp sgt i32 %va, 0
  br i1 %c, label %ipre, label %join
ipre:
  %n = load i32, ptr %pn, align 4
  br label %ih
ih:
  %jj = phi i32 [ 0, %ipre ], [ %jn, %ih ]
  %jn = add i32 %jj, 1
  %done = icmp sge i32 %jn, %n
  %more = icmp eq i1 %done, false
  br i1 %more, label %ih, label %iexit
iexit:
  %jl = phi i32 [ %jn, %ih ]
  store i32 %jl, ptr %po, align 4
  br label %join
join:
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
