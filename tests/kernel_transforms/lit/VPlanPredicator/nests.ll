; Nests: loops in loops, loops in divergent arms, ifs three deep. Each
; join value is a blend whose later pairs win where their masks are set,
; and an inner loop runs only for lanes its enclosing loop still runs.
;
; RUN: zemyx-opt -passes=vplan-planner-test -vplan-planner-test-stop=predicated -vplan-import-orig-bb-names -disable-output %s 2>&1 | FileCheck %s

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: Planner of function 'nested_loops':
; CHECK:      oh: ; preds: body, [[OLATCH:BB[0-9]+]]
; CHECK:        i1 %vp.loop.mask = phi [ i1 true, body ], [ i1 %vp.loop.mask.next, [[OLATCH]] ]
; CHECK:        i1 %vp.loop.mask.entry = select i1 %vp.loop.mask, i1 true, i1 false
; CHECK:      ih: ; preds:
; CHECK:        i1 %vp.loop.mask = phi [ i1 %vp.loop.mask.entry,
; CHECK:      [[OLATCH]]: ; preds: olatch
; CHECK-NEXT:   i1 %vp.loop.mask.next = select i1 %vp.loop.mask, i1 %vp.oc, i1 false
define void @nested_loops(ptr %a, ptr %out, i32 %u, i1 %flag) {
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
  br label %oh
oh:
  %oj = phi i32 [ 0, %body ], [ %ojn, %olatch ]
  br label %ih
ih:
  %jj = phi i32 [ 0, %oh ], [ %jn, %ih ]
  store i32 %jj, ptr %po, align 4
  %jn = add i32 %jj, 1
  %ic = icmp slt i32 %jn, %va
  br i1 %ic, label %ih, label %iexit
iexit:
  br label %olatch
olatch:
  %ojn = add i32 %oj, 1
  %oc = icmp slt i32 %ojn, %va
  br i1 %oc, label %oh, label %oexit
oexit:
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

; CHECK-LABEL: Planner of function 'deep_ifs':
; CHECK:      j1: ; preds: j2
; CHECK-NEXT:   i32 %vp.r1.blend.j2 = Blend i32 0, i1 true, i32 %vp.r2.blend.j3, i1 %vp.c1
; CHECK:      j2: ; preds: j3
; CHECK-NEXT:   i32 %vp.r2.blend.j3 = Blend i32 1, i1 %vp.c1, i32 %vp.r3.blend.l3, i1 %vp.l1.br.c2
; CHECK:      j3: ; preds: l3
; CHECK-NEXT:   i32 %vp.r3.blend.l3 = Blend i32 2, i1 %vp.l1.br.c2, i32 3, i1 %vp.l2.br.c3
define void @deep_ifs(ptr %a, ptr %out, i32 %u, i1 %flag) {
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
  br i1 %c1, label %l1, label %j1
l1:
  %c2 = icmp sgt i32 %va, 10
  br i1 %c2, label %l2, label %j2
l2:
  %c3 = icmp sgt i32 %va, 20
  br i1 %c3, label %l3, label %j3
l3:
  store i32 3, ptr %po, align 4
  br label %j3
j3:
  %r3 = phi i32 [ 3, %l3 ], [ 2, %l2 ]
  br label %j2
j2:
  %r2 = phi i32 [ %r3, %j3 ], [ 1, %l1 ]
  br label %j1
j1:
  %r1 = phi i32 [ %r2, %j2 ], [ 0, %body ]
  store i32 %r1, ptr %po, align 4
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

; CHECK-LABEL: Planner of function 'loop_in_arm':
; CHECK:      join: ; preds: iexit
; CHECK-NEXT:   i32 %vp.r.blend.iexit = Blend i32 5, i1 %vp.c1.not, i32 %vp.jl, i1 %vp.c1
; CHECK:        i1 %vp.loop.mask = phi [ i1 %vp.c1, pre ]
define void @loop_in_arm(ptr %a, ptr %out, i32 %u, i1 %flag) {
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
  br i1 %c1, label %pre, label %els
pre:
  br label %ih
ih:
  %jj = phi i32 [ 0, %pre ], [ %jn, %ih ]
  %jn = add i32 %jj, 1
  %ic = icmp slt i32 %jn, %va
  br i1 %ic, label %ih, label %iexit
iexit:
  %jl = phi i32 [ %jn, %ih ]
  br label %join
els:
  br label %join
join:
  %r = phi i32 [ %jl, %iexit ], [ 5, %els ]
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
