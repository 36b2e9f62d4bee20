; All-zero bypasses of predicated plans: which regions get one, under which
; thresholds, and the blocks, check and join PHIs a bypass inserts.
;
; RUN: zemyx-opt -mcpu=x86-64-v3 -enable-zemyx-advanced-opts -passes=vplan-planner-test -vplan-planner-test-stop=bypassed -vplan-import-orig-bb-names -disable-output %s 2>&1 | FileCheck %s
; RUN: zemyx-opt -mcpu=x86-64-v3 -enable-zemyx-advanced-opts -passes=vplan-planner-test -vplan-planner-test-stop=bypassed -vplan-import-orig-bb-names -vplan-all-zero-bypass-region-threshold=100 -disable-output %s 2>&1 | FileCheck %s --check-prefix=T100
; RUN: zemyx-opt -mcpu=x86-64-v3 -enable-zemyx-advanced-opts -passes=vplan-planner-test -vplan-planner-test-stop=bypassed -vplan-import-orig-bb-names -vplan-all-zero-bypass-region-threshold=100 -vplan-planner-test-bypass=no-vf -disable-output %s 2>&1 | FileCheck %s --check-prefix=NOVF
; RUN: zemyx-opt -mcpu=x86-64-v3 -enable-zemyx-advanced-opts -passes=vplan-planner-test -vplan-planner-test-stop=bypassed -vplan-import-orig-bb-names -vplan-planner-test-bypass=unpriced -disable-output %s 2>&1 | FileCheck %s --check-prefix=UNPRICED
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes=vplan-planner-test -vplan-planner-test-stop=bypassed -vplan-import-orig-bb-names -disable-output %s 2>&1 | FileCheck %s --check-prefix=ENFORCED
; RUN: zemyx-opt -mcpu=x86-64-v3 -enable-zemyx-advanced-opts -passes=vplan-planner-test -vplan-planner-test-stop=bypassed -vplan-import-orig-bb-names -vplan-all-zero-bypass-emit-ssc-mark-if=11 -vplan-all-zero-bypass-emit-ssc-mark-body=12 -vplan-all-zero-bypass-emit-ssc-mark-endif=13 -disable-output %s 2>&1 | FileCheck %s --check-prefix=MARK
; RUN: zemyx-opt -mcpu=x86-64-v3 -enable-zemyx-advanced-opts -passes=vplan-planner-test -vplan-planner-test-stop=bypassed -vplan-enable-all-zero-bypass-loops=false -vplan-enable-all-zero-bypass-non-loops=false -disable-output %s 2>&1 | FileCheck %s --check-prefix=OFF
;
; Every "heavy" block costs about 53 at VF 8 on this target: above the
; default threshold of 35, below 100, above 100 x 4 / 8. The loop is under
; no mask: only the condition's own predicates guard the blocks.
; OFF-NOT: AllZeroCheck i1 %vp.c

; A one-block region gets a begin block holding the check, the body under
; the old name and a join; the value the blend reads after the region comes
; through a join PHI that is zero on the bypass edge.
; CHECK-LABEL: Planner of function 'one_block':
; CHECK:       br [[BEGIN:all\.zero\.bypass\.begin[0-9]+]]
; CHECK:       [[BEGIN]]: ; preds: simd.loop.header
; CHECK-NEXT:    i1 %vp.all.zero.check = AllZeroCheck i1 %vp.c
; CHECK-NEXT:    br [[END:all\.zero\.bypass\.end[0-9]+]], heavy, i1 %vp.all.zero.check
; CHECK:       heavy: ; preds: [[BEGIN]]
; CHECK-NEXT:    i1 %{{[0-9]+}} = Pred i1 %vp.c
; CHECK:         br [[END]]
; CHECK:       [[END]]: ; preds: heavy, [[BEGIN]]
; CHECK-NEXT:    float [[PHI:%[0-9]+]] = phi [ float %vp.x6, heavy ], [ float 0.000000e+00, [[BEGIN]] ]
; CHECK-NEXT:    br join
; CHECK:       join: ; preds: [[END]]
; CHECK-NEXT:    float %vp.r.blend.heavy = Blend float 0.000000e+00, i1 true, float [[PHI]], i1 %vp.c
; T100-LABEL:  Planner of function 'one_block':
; T100-NOT:    AllZeroCheck
; UNPRICED-LABEL: Planner of function 'one_block':
; UNPRICED:    AllZeroCheck i1 %vp.c
; ENFORCED-LABEL: Planner of function 'one_block':
; ENFORCED-NOT: AllZeroCheck
; ENFORCED-LABEL: Planner of function 'wide32':

; Under a select with a uniform operand the threshold at VF 8 is 4 / 8 of
; the option's: 50 for 100. Without a factor it stays 100.
; CHECK-LABEL: Planner of function 'select_uniform':
; CHECK:       i1 %vp.outer.br.uc = select i1 %vp.c, i1 %vp.uc, i1 false
; CHECK:       AllZeroCheck i1 %vp.outer.br.uc
; T100-LABEL:  Planner of function 'select_uniform':
; T100:        AllZeroCheck i1 %vp.outer.br.uc
; NOVF-LABEL:  Planner of function 'select_uniform':
; NOVF-NOT:    AllZeroCheck
; NOVF-LABEL:  Planner of function 'select_divergent':

; A select of two divergent masks and an or keep the whole threshold.
; CHECK-LABEL: Planner of function 'select_divergent':
; CHECK:       AllZeroCheck i1 %vp.outer.br.c2
; T100-LABEL:  Planner of function 'select_divergent':
; T100-NOT:    AllZeroCheck
; CHECK-LABEL: Planner of function 'or_pred':
; CHECK:       [[ORBEGIN:all\.zero\.bypass\.begin[0-9]+]]: ; preds:
; CHECK-NEXT:    i1 [[OR:%[0-9]+]] = or i1 %vp.c, i1 %vp.second.br.c2
; CHECK-NEXT:    AllZeroCheck i1 [[OR]]
; T100-LABEL:  Planner of function 'or_pred':
; T100-NOT:    AllZeroCheck
; T100-LABEL:  Planner of function 'wide32':

; From VF 32 only the block the branch weights hint is bypassed; at VF 16
; both are. Without the advanced optimisations only hinted blocks are,
; whatever the factor.
; CHECK-LABEL: Planner of function 'wide32':
; CHECK:       AllZeroCheck i1 %vp.c{{$}}
; CHECK-NOT:   AllZeroCheck i1 %vp.c2
; CHECK-LABEL: Planner of function 'wide16':
; CHECK:       AllZeroCheck i1 %vp.c{{$}}
; CHECK:       AllZeroCheck i1 %vp.c2
; ENFORCED-LABEL: Planner of function 'wide16':
; ENFORCED:    AllZeroCheck i1 %vp.c{{$}}
; ENFORCED-NOT: AllZeroCheck i1 %vp.c2

; A block of its predicate and its branch never starts a region, however
; the regions are priced; one with a store does when nothing is priced.
; CHECK-LABEL: Planner of function 'small_blocks':
; CHECK-NOT:   AllZeroCheck
; UNPRICED-LABEL: Planner of function 'small_blocks':
; UNPRICED-NOT: AllZeroCheck i1 %vp.c{{$}}
; UNPRICED:    AllZeroCheck i1 %vp.c2
; UNPRICED-LABEL: Planner of function 'same_pred':

; Two blocks under one predicate, the second inside the first's region:
; one bypass around both.
; CHECK-LABEL: Planner of function 'same_pred':
; CHECK:       AllZeroCheck i1 %vp.c
; CHECK-NEXT:  br {{all\.zero\.bypass\.end[0-9]+}}, first,
; CHECK-NOT:   AllZeroCheck
; CHECK:       Loops:

; A divergent inner loop is a loop region from its preheader to its exit,
; never priced; the region after it is not. Markers only go to the latter.
; CHECK-LABEL: Planner of function 'masked_inner':
; CHECK:       [[LBEGIN:all\.zero\.bypass\.begin[0-9]+]]: ; preds: simd.loop.header
; CHECK-NEXT:    AllZeroCheck i1 %vp.c
; CHECK-NEXT:    br [[LEND:all\.zero\.bypass\.end[0-9]+]], inner.ph,
; CHECK:       [[LEND]]: ; preds: inner.exit, [[LBEGIN]]
; CHECK:       AllZeroCheck i1 %vp.c2
; ENFORCED-LABEL: Planner of function 'masked_inner':
; ENFORCED:    AllZeroCheck i1 %vp.c{{$}}
; ENFORCED-NOT: AllZeroCheck i1 %vp.c2
; MARK-LABEL:  Planner of function 'masked_inner':
; MARK:          AllZeroCheck i1 %vp.c{{$}}
; MARK-NEXT:     br {{all\.zero\.bypass\.end[0-9]+}}, inner.ph,
; MARK-NEXT:     ; succs:
; MARK-NEXT:   inner.ph:
; MARK-NOT:      call
; MARK:          AllZeroCheck i1 %vp.c2
; MARK-NEXT:     call i32 11, ptr asm sideeffect
; MARK:        heavy:
; MARK-NEXT:     call i32 12, ptr asm sideeffect
; MARK-NEXT:     Pred i1 %vp.c2
; MARK:          call i32 13, ptr asm sideeffect
; MARK-NEXT:     br latch

target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare float @ext(float)

define void @one_block(ptr %a, ptr %out, i32 %u) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds float, ptr %a, i32 %index
  %va = load float, ptr %pa, align 4
  %po = getelementptr inbounds float, ptr %out, i32 %index
  %c = fcmp ogt float %va, 0.0
  %c2 = fcmp olt float %va, 100.0
  %uc = icmp sgt i32 %u, 5
  br i1 %c, label %heavy, label %join
heavy:
  %x1 = fmul float %va, %va
  %x2 = fdiv float %x1, 3.0
  %x3 = fadd float %x2, %va
  %x4 = fdiv float %x3, %x1
  %x5 = fmul float %x4, %x4
  %x6 = fdiv float %x5, %x2
  store float %x6, ptr %po, align 4
  br label %join
join:
  %r = phi float [ %x6, %heavy ], [ 0.0, %simd.loop.header ]
  store float %r, ptr %pa, align 4
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

define void @select_uniform(ptr %a, ptr %out, i32 %u) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds float, ptr %a, i32 %index
  %va = load float, ptr %pa, align 4
  %po = getelementptr inbounds float, ptr %out, i32 %index
  %c = fcmp ogt float %va, 0.0
  %c2 = fcmp olt float %va, 100.0
  %uc = icmp sgt i32 %u, 5
  br i1 %c, label %outer, label %join
outer:
  br i1 %uc, label %heavy, label %outer.end
heavy:
  %x1 = fmul float %va, %va
  %x2 = fdiv float %x1, 3.0
  %x3 = fadd float %x2, %va
  %x4 = fdiv float %x3, %x1
  %x5 = fmul float %x4, %x4
  %x6 = fdiv float %x5, %x2
  store float %x6, ptr %po, align 4
  br label %outer.end
outer.end:
  br label %join
join:
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

define void @select_divergent(ptr %a, ptr %out, i32 %u) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds float, ptr %a, i32 %index
  %va = load float, ptr %pa, align 4
  %po = getelementptr inbounds float, ptr %out, i32 %index
  %c = fcmp ogt float %va, 0.0
  %c2 = fcmp olt float %va, 100.0
  %uc = icmp sgt i32 %u, 5
  br i1 %c, label %outer, label %join
outer:
  br i1 %c2, label %heavy, label %outer.end
heavy:
  %x1 = fmul float %va, %va
  %x2 = fdiv float %x1, 3.0
  %x3 = fadd float %x2, %va
  %x4 = fdiv float %x3, %x1
  %x5 = fmul float %x4, %x4
  %x6 = fdiv float %x5, %x2
  store float %x6, ptr %po, align 4
  br label %outer.end
outer.end:
  br label %join
join:
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

define void @or_pred(ptr %a, ptr %out, i32 %u) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds float, ptr %a, i32 %index
  %va = load float, ptr %pa, align 4
  %po = getelementptr inbounds float, ptr %out, i32 %index
  %c = fcmp ogt float %va, 0.0
  %c2 = fcmp olt float %va, 100.0
  %uc = icmp sgt i32 %u, 5
  br i1 %c, label %heavy, label %second
second:
  br i1 %c2, label %heavy, label %join
heavy:
  %x1 = fmul float %va, %va
  %x2 = fdiv float %x1, 3.0
  %x3 = fadd float %x2, %va
  %x4 = fdiv float %x3, %x1
  %x5 = fmul float %x4, %x4
  %x6 = fdiv float %x5, %x2
  store float %x6, ptr %po, align 4
  br label %join
join:
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

define void @wide32(ptr %a, ptr %out, i32 %u) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 32) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds float, ptr %a, i32 %index
  %va = load float, ptr %pa, align 4
  %po = getelementptr inbounds float, ptr %out, i32 %index
  %c = fcmp ogt float %va, 0.0
  %c2 = fcmp olt float %va, 100.0
  %uc = icmp sgt i32 %u, 5
  br i1 %c, label %hinted, label %mid, !prof !0
hinted:
  %x1 = fmul float %va, %va
  %x2 = fdiv float %x1, 3.0
  %x3 = fadd float %x2, %va
  %x4 = fdiv float %x3, %x1
  %x5 = fmul float %x4, %x4
  %x6 = fdiv float %x5, %x2
  store float %x6, ptr %po, align 4
  br label %mid
mid:
  br i1 %c2, label %plain, label %join
plain:
  %y1 = fmul float %va, %va
  %y2 = fdiv float %y1, 3.0
  %y3 = fadd float %y2, %va
  %y4 = fdiv float %y3, %y1
  %y5 = fmul float %y4, %y4
  %y6 = fdiv float %y5, %y2
  store float %y6, ptr %pa, align 4
  br label %join
join:
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 32
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

define void @wide16(ptr %a, ptr %out, i32 %u) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds float, ptr %a, i32 %index
  %va = load float, ptr %pa, align 4
  %po = getelementptr inbounds float, ptr %out, i32 %index
  %c = fcmp ogt float %va, 0.0
  %c2 = fcmp olt float %va, 100.0
  %uc = icmp sgt i32 %u, 5
  br i1 %c, label %hinted, label %mid, !prof !0
hinted:
  %x1 = fmul float %va, %va
  %x2 = fdiv float %x1, 3.0
  %x3 = fadd float %x2, %va
  %x4 = fdiv float %x3, %x1
  %x5 = fmul float %x4, %x4
  %x6 = fdiv float %x5, %x2
  store float %x6, ptr %po, align 4
  br label %mid
mid:
  br i1 %c2, label %plain, label %join
plain:
  %y1 = fmul float %va, %va
  %y2 = fdiv float %y1, 3.0
  %y3 = fadd float %y2, %va
  %y4 = fdiv float %y3, %y1
  %y5 = fmul float %y4, %y4
  %y6 = fdiv float %y5, %y2
  store float %y6, ptr %pa, align 4
  br label %join
join:
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 16
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

define void @small_blocks(ptr %a, ptr %out, i32 %u) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds float, ptr %a, i32 %index
  %va = load float, ptr %pa, align 4
  %po = getelementptr inbounds float, ptr %out, i32 %index
  %c = fcmp ogt float %va, 0.0
  %c2 = fcmp olt float %va, 100.0
  %uc = icmp sgt i32 %u, 5
  br i1 %c, label %empty, label %mid
empty:
  br label %mid
mid:
  br i1 %c2, label %one, label %join
one:
  store float 1.0, ptr %po, align 4
  br label %join
join:
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

define void @same_pred(ptr %a, ptr %out, i32 %u) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds float, ptr %a, i32 %index
  %va = load float, ptr %pa, align 4
  %po = getelementptr inbounds float, ptr %out, i32 %index
  %c = fcmp ogt float %va, 0.0
  %c2 = fcmp olt float %va, 100.0
  %uc = icmp sgt i32 %u, 5
  br i1 %c, label %first, label %join
first:
  %x1 = fmul float %va, %va
  %x2 = fdiv float %x1, 3.0
  %x3 = fadd float %x2, %va
  %x4 = fdiv float %x3, %x1
  %x5 = fmul float %x4, %x4
  %x6 = fdiv float %x5, %x2
  br label %second
second:
  %y1 = fmul float %x6, %x6
  %y2 = fdiv float %y1, 3.0
  %y3 = fadd float %y2, %x6
  %y4 = fdiv float %y3, %y1
  %y5 = fmul float %y4, %y4
  %y6 = fdiv float %y5, %y2
  store float %y6, ptr %po, align 4
  br label %join
join:
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

define void @masked_inner(ptr %a, ptr %out, i32 %u) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds float, ptr %a, i32 %index
  %va = load float, ptr %pa, align 4
  %po = getelementptr inbounds float, ptr %out, i32 %index
  %c = fcmp ogt float %va, 0.0
  %c2 = fcmp olt float %va, 100.0
  %uc = icmp sgt i32 %u, 5
  br i1 %c, label %inner.ph, label %join
inner.ph:
  %n = fptosi float %va to i32
  br label %inner
inner:
  %j = phi i32 [ 0, %inner.ph ], [ %j.next, %inner ]
  %acc = phi float [ %va, %inner.ph ], [ %acc.next, %inner ]
  %acc.next = fmul float %acc, 0.5
  %j.next = add nuw nsw i32 %j, 1
  %more = icmp slt i32 %j.next, %n
  br i1 %more, label %inner, label %inner.exit
inner.exit:
  %acc.lcssa = phi float [ %acc.next, %inner ]
  store float %acc.lcssa, ptr %po, align 4
  br label %join
join:
  br i1 %c2, label %heavy, label %latch
heavy:
  %x1 = fmul float %va, %va
  %x2 = fdiv float %x1, 3.0
  %x3 = fadd float %x2, %va
  %x4 = fdiv float %x3, %x1
  %x5 = fmul float %x4, %x4
  %x6 = fdiv float %x5, %x2
  store float %x6, ptr %pa, align 4
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}


; A masked vector variant's block right after the header, under the mask
; read there, is enforced: bypassed even when only enforced regions are
; taken. The same loop outside a variant is not.
; ENFORCED-LABEL: Planner of function '_ZGVbM8vv_masked':
; ENFORCED:      AllZeroCheck i1 %vp.mc
; ENFORCED-LABEL: Planner of function 'plain_masked':
; ENFORCED-NOT:  AllZeroCheck

define void @_ZGVbM8vv_masked(ptr %out, ptr %mask) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pm = getelementptr inbounds i32, ptr %mask, i32 %index
  %mv = load i32, ptr %pm, align 4
  %mc = icmp ne i32 %mv, 0
  br i1 %mc, label %body, label %latch
body:
  %po = getelementptr inbounds i32, ptr %out, i32 %index
  store i32 %index, ptr %po, align 4
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}


define void @plain_masked(ptr %out, ptr %mask) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pm = getelementptr inbounds i32, ptr %mask, i32 %index
  %mv = load i32, ptr %pm, align 4
  %mc = icmp ne i32 %mv, 0
  br i1 %mc, label %body, label %latch
body:
  %po = getelementptr inbounds i32, ptr %out, i32 %index
  store i32 %index, ptr %po, align 4
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

!0 = !{!"branch_weights", i32 1, i32 1000}
