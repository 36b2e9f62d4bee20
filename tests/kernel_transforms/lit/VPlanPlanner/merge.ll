; The chosen main plan merged with its remainder loops into one CFG. A lane
; loop whose trip count equals its simdlen keeps its own blocks on every
; tier: no check, only the final merge and two VF regions (one around the
; loop, one around the whole CFG). An unknown trip count adds a scalar
; remainder plan of two blocks, a top test that skips the vector loop when
; it runs no trip, and a check after it that skips the remainder when
; nothing is left.
;
; RUN: zemyx-opt -mcpu=x86-64-v2 -passes='vplan-planner-test' -vplan-planner-test-stop=merged -disable-output %s 2>&1 | FileCheck %s --check-prefixes=ONLY,REM
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=merged -disable-output %s 2>&1 | FileCheck %s --check-prefixes=ONLY,REM
; RUN: zemyx-opt -mcpu=x86-64-v4 -passes='vplan-planner-test' -vplan-planner-test-stop=merged -disable-output %s 2>&1 | FileCheck %s --check-prefixes=ONLY,REM
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=merged -vplan-force-uf=2 -vplan-enable-non-masked-vectorized-remainder=false -disable-output %s 2>&1 | FileCheck %s --check-prefix=UF2

target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; ONLY-LABEL:  Planner of function 'lanes':
; ONLY:          main: vector, VF 8, UF 1
; ONLY:          descriptor: main VF 8 UF 1 max trip count 1 plan 'loop.#1'
; ONLY-NOT:      descriptor:
; ONLY:        {{^}}BB{{[0-9]+}}: ; preds: (none)
; ONLY-NEXT:     PushVF VF 8 UF 1
; ONLY-NEXT:     PushVF VF 8 UF 1
; ONLY-NEXT:     br
; ONLY-NOT:      check
; ONLY-NOT:      Adapter
; ONLY:          i64 %vp.i.ind.final = InductionFinal
; ONLY:        {{^}}[[EXIT:BB[0-9]+]]: ; preds:
; ONLY-NEXT:     PopVF
; ONLY-NEXT:     br final.merge
; The counter's final value is read by nothing after the loop: it gets no
; join in the final merge.
; ONLY:        {{^}}final.merge: ; preds: [[EXIT]]{{$}}
; ONLY-NEXT:     PopVF
; ONLY-NEXT:     br
; ONLY-NEXT:     ; succs: (none)
; ONLY:        Loops:
; ONLY-NEXT:     Loop at depth 1: header [[H:BB[0-9]+]], latch [[H]], blocks [[H]]{{$}}
define void @lanes(ptr %a, ptr %b, ptr %c) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %pa = getelementptr inbounds float, ptr %a, i64 %i
  %pb = getelementptr inbounds float, ptr %b, i64 %i
  %pc = getelementptr inbounds float, ptr %c, i64 %i
  %va = load float, ptr %pa
  %vb = load float, ptr %pb
  %s = fadd float %va, %vb
  store float %s, ptr %pc
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 8
  br i1 %done, label %exit, label %loop
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; The scalar remainder: its plan is the scalar loop and the values leaving
; it; in the main plan it is one adapter between a merge block and the
; final merge. The top test compares 0 with a copy of the vector trip
; count and goes to the remainder's merge block; "remtc.check" compares the
; source trip count with the vector trip count and goes to the final merge.
; REM-LABEL:   Planner of function 'unknown':
; REM:           main: vector, VF 8, UF 1
; REM-NEXT:      remainder: scalar, VF 1
; REM:           descriptor: remainder VF 1 UF 1 max trip count 7 plan 'loop.#2.ScalarRemainder'
; REM-NEXT:    VPlan 'loop.#2.ScalarRemainder' (ScalarRemainder)
; REM:         {{^}}RemBlk{{[0-9]+}}: ; preds: (none)
; REM-NEXT:      token %vp.orig.loop = ScalarRemainder i64 %vp.livein.0, [[REXIT:BB[0-9]+]]
; REM-NEXT:      i64 %vp.orig.liveout = OrigLiveOutRemainder token %vp.orig.loop
; REM-NEXT:      br [[REXIT]]
; REM:         {{^}}[[REXIT]]: ; preds: RemBlk{{[0-9]+}}
; REM-NEXT:      br
; REM-NEXT:      ; succs: (none)
; REM-NEXT:      live-out 0: %vp.orig.liveout
; REM:           descriptor: main VF 8 UF 1 max trip count 0 plan 'loop.#2'
; REM-NEXT:    VPlan 'loop.#2' (NonMasked)
; REM:         {{^}}[[TOP:BB[0-9]+]]: ; preds: (none)
; REM-NEXT:      PushVF VF 8 UF 1
; REM-NEXT:      i64 [[TC0:%[0-9]+]] = VectorTripCountCalculation i64 %vp.n
; REM-NEXT:      i1 %vp.vec.tc.check = icmp eq i64 0, i64 [[TC0]]
; REM-NEXT:      br [[RMERGE:merge.blk[0-9]+]], [[MAIN:BB[0-9]+]], i1 %vp.vec.tc.check
; REM:         {{^}}[[MAIN]]: ; preds: [[TOP]]
; REM-NEXT:      PushVF VF 8 UF 1
; REM:           i64 %vp.vector.trip.count = VectorTripCountCalculation i64 %vp.n
; REM:           i64 %vp.i.ind.final = InductionFinal
; REM:         {{^}}[[EXIT:BB[0-9]+]]: ; preds:
; REM-NEXT:      PopVF
; REM-NEXT:      br [[CHK:BB[0-9]+]]
; REM:         {{^}}[[CHK]]: ; preds: [[EXIT]]
; REM-NEXT:      i1 %vp.remtc.check = icmp eq i64 %vp.n, i64 %vp.vector.trip.count
; REM-NEXT:      br final.merge, [[RMERGE]], i1 %vp.remtc.check
; REM:         {{^}}[[RMERGE]]: ; preds: [[CHK]], [[TOP]]
; REM-NEXT:      i64 [[IN:%[0-9]+]] = phi [ i64 %vp.i.ind.final, [[CHK]] ], [ i64 0, [[TOP]] ] ; merge id 0
; REM-NEXT:      br [[ADAPT:BB[0-9]+]]
; REM:         {{^}}[[ADAPT]]: ; preds: [[RMERGE]]
; REM-NEXT:      token %vp.vplan.adapter = PlanAdapter i64 [[IN]]
; REM-NEXT:      br final.merge
; REM:         {{^}}final.merge: ; preds: [[ADAPT]], [[CHK]]
; REM-NEXT:      PopVF
; REM-NEXT:      br
; REM:         Loops:
; REM-NEXT:      Loop at depth 1: header [[H:BB[0-9]+]], latch [[H]], blocks [[H]]{{$}}

; A forced unroll factor is the UF of both regions of the main loop; the
; vector trip counts compared are those of the unrolled loop (with the
; vector remainder selection would add at UF 2 turned off).
; UF2-LABEL:   Planner of function 'unknown':
; UF2:           main: vector, VF 8, UF 2
; UF2:           vector trip count unroll factor: 2
; UF2:           descriptor: main VF 8 UF 2 max trip count 0
; UF2:           PushVF VF 8 UF 2
; UF2-NEXT:      i64 [[TC0:%[0-9]+]] = VectorTripCountCalculation i64 %vp.n
; UF2-NEXT:      i1 %vp.vec.tc.check = icmp eq i64 0, i64 [[TC0]]
; UF2:           PushVF VF 8 UF 2
; UF2:           %vp.remtc.check = icmp eq i64 %vp.n, i64 %vp.vector.trip.count
define void @unknown(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr inbounds float, ptr %a, i64 %i
  %v = load float, ptr %p
  %w = fmul float %v, 3.0
  store float %w, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
