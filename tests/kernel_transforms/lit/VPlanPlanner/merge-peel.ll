; The merged CFG with a peel loop and with a vector remainder. Selection
; picks neither on these loops where it would take another (no dynamic
; peeling without "vplan-enable-peeling", the vector remainder of its own
; turned off), so the test pass sets them after selection:
; a static peel of a given count, the dynamic peeling the analysis chose
; (forced over the static one), and a vector remainder at the main VF in
; front of the scalar one.
;
; Static peel: "peel.checkz" branches straight on, no pointer check, the
; main induction starts at the peel count, which the vector trip count and
; both vector-step checks read; the peel's bound is the count (strict latch).
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=merged -vplan-planner-test-peel=static:3 -disable-output %s 2>&1 | FileCheck %s --check-prefix=STATIC
;
; Dynamic peel of a 4-byte stride to 32 bytes: count = ((address / 4) * 7)
; mod 8, a zero count skips the peel; a minimum trip count adds the first
; check; the main loop reads the peel's induction.
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=merged -vplan-planner-test-peel=dynamic:20 -vplan-enable-peeling -vplan-force-dyn-alignment -disable-output %s 2>&1 | FileCheck %s --check-prefix=DYN
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=merged -vplan-planner-test-peel=dynamic:20 -vplan-peel-for-safety -vplan-enable-peeling -vplan-force-dyn-alignment -disable-output %s 2>&1 | FileCheck %s --check-prefix=SAFE
;
; Stride 12 to 64 bytes: multiplier 5 modulo 16 (an address of 0x1004 peels
; (0x401 * 5) mod 16 = 5 iterations, reaching 0x1040); the 1-byte aligned
; access may sit where no peel count aligns it: "peel.checkl" tests the low
; bits first.
; RUN: zemyx-opt -mcpu=x86-64-v4 -passes='vplan-planner-test' -vplan-planner-test-stop=merged -vplan-planner-test-peel=dynamic -vplan-enable-peeling -vplan-force-dyn-alignment -disable-output %s 2>&1 | FileCheck %s --check-prefix=S12
;
; Vector remainder, without and with a dynamic peel: the block order from
; the entry, the remainder's own merge block, its checks in VF regions.
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=merged -vplan-force-uf=2 -vplan-planner-test-vec-remainder -vplan-enable-non-masked-vectorized-remainder=false -disable-output %s 2>&1 | FileCheck %s --check-prefix=VREM
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=merged -vplan-force-uf=2 -vplan-planner-test-vec-remainder -vplan-enable-non-masked-vectorized-remainder=false -vplan-planner-test-peel=dynamic:20 -vplan-enable-peeling -vplan-force-dyn-alignment -disable-output %s 2>&1 | FileCheck %s --check-prefix=ALL
;
; An i32 trip count takes the pointer-sized count truncated; a latch that
; includes its bound gives the peel the count minus one.
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=merged -vplan-planner-test-peel=dynamic -vplan-enable-peeling -vplan-force-dyn-alignment -disable-output %s 2>&1 | FileCheck %s --check-prefix=NARROW
;
; A peel that has no peeling to use is refused before any change.
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=merged -vplan-planner-test-peel=static:0 -disable-output %s 2>&1 | FileCheck %s --check-prefix=ZERO

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; STATIC-LABEL: Planner of function 'scale':
; STATIC:         descriptor: remainder VF 1 UF 1
; STATIC-NEXT:    VPlan 'loop.#1.ScalarRemainder'
; STATIC:         descriptor: main VF 8 UF 1
; STATIC:         descriptor: peel VF 1 UF 1 max trip count 7 plan 'loop.#1.ScalarPeel'
; STATIC:         merged peel loop: token %vp.orig.loop = ScalarPeel BB{{[0-9]+}}, i64 3{{$}}
; STATIC-NOT:     peel.checkl
; STATIC:       {{^}}peel.checkz{{[0-9]+}}: ; preds: (none)
; STATIC-NEXT:    PushVF VF 8 UF 1
; STATIC-NEXT:    br [[V:peel.checkv[0-9]+]]{{$}}
; STATIC:       {{^}}[[V]]:
; STATIC-NEXT:    i64 [[A:%[0-9]+]] = add i64 3, i64 8
; STATIC-NEXT:    i1 [[C:%[0-9]+]] = icmp ugt i64 [[A]], i64 %vp.n
; STATIC-NEXT:    br [[REM:merge.blk[0-9]+]], [[PEEL:BB[0-9]+]], i1 [[C]]
; STATIC:       {{^}}[[PEEL]]:
; STATIC-NEXT:    token %vp.vplan.peel.adapter = PlanPeelAdapter
; STATIC:         i1 %vp.peel.vec.tc.check = icmp ugt i64 {{%[0-9]+}}, i64 %vp.n
; STATIC-NEXT:    i1 %vp.vec.tc.check = icmp eq i64 0, i64 {{%[0-9]+}}
; STATIC-NEXT:    i1 %vp.peel.vec.tc.skip = or i1 %vp.peel.vec.tc.check, i1 %vp.vec.tc.check
; STATIC-NEXT:    br [[REM]], BB{{[0-9]+}}, i1 %vp.peel.vec.tc.skip
; STATIC:         InductionInit i64 3, i64 1
; STATIC:         VectorTripCountCalculation i64 %vp.n, i64 3
; STATIC:       {{^}}[[REM]]: ; preds:
; STATIC-NEXT:    phi {{.*}}[ i64 0, [[V]] ]{{.*}} ; merge id 0
; STATIC-NOT:     Adapter
; STATIC:         PlanAdapter
; STATIC-NEXT:    br final.merge
; STATIC:       Loops:
; STATIC-NEXT:    Loop at depth 1
; STATIC-NOT:     Loop at
; The peel's blocks replace its adapter, in its VF region; the merge phi
; takes the peel's live-out from its exit; no loop is added.
; STATIC:         merged bodies:
; STATIC-NOT:     Adapter
; STATIC:       {{^}}[[PB:PeelBlk[0-9]+]]: ; preds: [[V]]{{$}}
; STATIC-NEXT:    PushVF VF 1 UF 1
; STATIC-NEXT:    token %vp.orig.loop = ScalarPeel [[PX:BB[0-9]+]], i64 3{{$}}
; STATIC-NEXT:    i64 %vp.orig.liveout = OrigLiveOutPeel
; STATIC:       {{^}}[[PX]]: ; preds: [[PB]]
; STATIC-NEXT:    PopVF
; STATIC-NEXT:    br [[PM:merge.blk[0-9]+]]
; STATIC:       {{^}}[[PM]]: ; preds: [[PX]]{{$}}
; STATIC-NEXT:    phi [ i64 %vp.orig.liveout, [[PX]] ] ; merge id 0
; STATIC:         InductionInit i64 3, i64 1
; STATIC:       {{^}}RemBlk{{[0-9]+}}: ; preds: [[REM]]{{$}}
; STATIC-NOT:     Adapter
; STATIC:         Loops:
; STATIC-NEXT:    Loop at depth 1
; STATIC-NEXT:    trip count
; STATIC-NOT:     Loop at
; STATIC-LABEL: Planner of function 'triples':

; DYN-LABEL:    Planner of function 'scale':
; DYN-NOT:        peel.checkl
; DYN:          {{^}}[[TC:peel.check.tc[0-9]+]]: ; preds: (none)
; DYN-NEXT:       PushVF VF 8 UF 1
; DYN-NEXT:       i1 [[C:%[0-9]+]] = icmp ult i64 %vp.n, i64 20
; DYN-NEXT:       br [[PM:merge.blk[0-9]+]], [[Z:peel.checkz[0-9]+]], i1 [[C]]
; DYN:          {{^}}[[Z]]: ; preds: [[TC]]
; DYN-NEXT:       ptr %vp.peel.base.ptr = InvSCEVWrapper
; DYN-NEXT:       i64 %vp.baseptr.int = ptrtoint ptr %vp.peel.base.ptr
; DYN-NEXT:       i64 %vp.quotient = udiv i64 %vp.baseptr.int, i64 4
; DYN-NEXT:       i64 %vp.qmultiplier = mul i64 %vp.quotient, i64 7
; DYN-NEXT:       i64 [[CNT:%[0-9]+]] = urem i64 %vp.qmultiplier, i64 8
; DYN-NEXT:       i1 %vp.peel.zero.check = icmp eq i64 0, i64 [[CNT]]
; DYN-NEXT:       br [[PM]], [[V:peel.checkv[0-9]+]], i1 %vp.peel.zero.check
; DYN:          {{^}}[[V]]: ; preds: [[Z]]
; DYN-NEXT:       i64 [[A:%[0-9]+]] = add i64 [[CNT]], i64 8
; DYN-NEXT:       i1 [[VC:%[0-9]+]] = icmp ugt i64 [[A]], i64 %vp.n
; DYN-NEXT:       br [[REM:merge.blk[0-9]+]], [[PEEL:BB[0-9]+]], i1 [[VC]]
; DYN:          {{^}}[[PEEL]]: ; preds: [[V]]
; DYN-NEXT:       token %vp.vplan.peel.adapter = PlanPeelAdapter
; DYN-NEXT:       br [[PM]]
; DYN:          {{^}}[[PM]]:
; DYN-NEXT:       i64 [[RAN:%[0-9]+]] = phi [ i64 0, [[Z]] ], [ i64 0, [[TC]] ], [ token %vp.vplan.peel.adapter, [[PEEL]] ] ; merge id 0
; DYN:            i64 [[A2:%[0-9]+]] = add i64 [[RAN]], i64 8
; DYN-NEXT:       i1 %vp.peel.vec.tc.check = icmp ugt i64 [[A2]], i64 %vp.n
; DYN-NEXT:       i1 %vp.vec.tc.check = icmp eq i64 0, i64 {{%[0-9]+}}
; DYN-NEXT:       i1 %vp.peel.vec.tc.skip = or i1 %vp.peel.vec.tc.check, i1 %vp.vec.tc.check
; DYN-NEXT:       br [[REM]], BB{{[0-9]+}}, i1 %vp.peel.vec.tc.skip
; DYN:            InductionInit i64 %vp.livein.0, i64 1
; DYN:            VectorTripCountCalculation i64 %vp.n, i64 [[RAN]]
; DYN:          {{^}}[[REM]]: ; preds: BB{{[0-9]+}}, [[V]], BB{{[0-9]+}}
; DYN-NEXT:       phi {{.*}}[ i64 0, [[V]] ], [ i64 [[RAN]], BB{{[0-9]+}} ] ; merge id 0

; SAFE-LABEL:   Planner of function 'scale':
; SAFE-NOT:       peel.check.tc
; SAFE:         {{^}}peel.checkz{{[0-9]+}}: ; preds: (none)
; SAFE:           %vp.quotient

; S12-LABEL:    Planner of function 'triples':
; S12:            main: vector, VF 16, UF 1
; S12:          {{^}}[[L:peel.checkl[0-9]+]]: ; preds: (none)
; S12-NEXT:       PushVF VF 16 UF 1
; S12-NEXT:       ptr %vp.peel.base.ptr = InvSCEVWrapper
; S12-NEXT:       i64 [[I:%[0-9]+]] = ptrtoint ptr %vp.peel.base.ptr
; S12-NEXT:       i64 %vp.peel.lowbit.and = and i64 [[I]], i64 3
; S12-NEXT:       i1 %vp.peel.lowbitzero.check = icmp eq i64 0, i64 %vp.peel.lowbit.and
; S12-NEXT:       br [[Z:peel.checkz[0-9]+]], [[REM:merge.blk[0-9]+]], i1 %vp.peel.lowbitzero.check
; S12:          {{^}}[[Z]]: ; preds: [[L]]
; S12-NEXT:       i64 %vp.baseptr.int = ptrtoint ptr %vp.peel.base.ptr
; S12-NEXT:       i64 %vp.quotient = udiv i64 %vp.baseptr.int, i64 4
; S12-NEXT:       i64 %vp.qmultiplier = mul i64 %vp.quotient, i64 5
; S12-NEXT:       urem i64 %vp.qmultiplier, i64 16
; S12:          {{^}}[[REM]]: ; preds:
; S12-SAME:       [[L]]
; S12-NEXT:       phi {{.*}}[ i64 0, [[L]] ]

; VREM-LABEL:   Planner of function 'scale':
; VREM:           descriptor: remainder VF 1 UF 1 max trip count 15
; VREM-NEXT:      VPlan 'loop.#1.ScalarRemainder'
; VREM:           descriptor: remainder VF 8 UF 1 max trip count 1 plan 'loop.#1.cloned'
; VREM-NEXT:      descriptor: main VF 8 UF 2
; VREM:         {{^}}[[T2:BB[0-9]+]]: ; preds: (none)
; VREM-NEXT:      PushVF VF 8 UF 2
; VREM-NEXT:      PushVF VF 8 UF 1
; VREM-NEXT:      i64 [[RTC:%[0-9]+]] = VectorTripCountCalculation i64 %vp.n
; VREM-NEXT:      PopVF
; VREM-NEXT:      i1 %vp.vec.tc.check = icmp eq i64 0, i64 [[RTC]]
; VREM-NEXT:      br [[SMERGE:merge.blk[0-9]+]], [[T1:BB[0-9]+]], i1 %vp.vec.tc.check
; VREM:         {{^}}[[T1]]: ; preds: [[T2]]
; VREM-NEXT:      i64 [[MTC:%[0-9]+]] = VectorTripCountCalculation i64 %vp.n
; VREM-NEXT:      i1 %vp.vec.tc.check = icmp eq i64 0, i64 [[MTC]]
; VREM-NEXT:      br [[RMERGE:merge.blk[0-9]+]], BB{{[0-9]+}}, i1 %vp.vec.tc.check
; VREM:           InductionFinal
; VREM:           PopVF
; VREM-NEXT:      br [[CHK1:BB[0-9]+]]{{$}}
; VREM:         {{^}}[[CHK1]]: ; preds: BB{{[0-9]+}}{{$}}
; VREM-NEXT:      PushVF VF 8 UF 1
; VREM-NEXT:      i64 [[NTC:%[0-9]+]] = VectorTripCountCalculation i64 %vp.n
; VREM-NEXT:      PopVF
; VREM-NEXT:      i1 %vp.remtc.check = icmp eq i64 [[NTC]], i64 %vp.vector.trip.count
; VREM-NEXT:      br [[M:merge.blk[0-9]+]], [[RMERGE]], i1 %vp.remtc.check
; VREM:         {{^}}[[RMERGE]]: ; preds: [[CHK1]], [[T1]]
; VREM-NEXT:      i64 [[IN:%[0-9]+]] = phi [ i64 %vp.i.ind.final, [[CHK1]] ], [ i64 0, [[T1]] ] ; merge id 0
; VREM:         {{^}}[[RA:BB[0-9]+]]: ; preds: [[RMERGE]]
; VREM-NEXT:      token %vp.vplan.adapter = PlanAdapter i64 [[IN]]
; VREM-NEXT:      br [[M]]
; VREM:         {{^}}[[M]]: ; preds: [[RA]], [[CHK1]]
; VREM-NEXT:      i64 [[OUT:%[0-9]+]] = phi [ token %vp.vplan.adapter, [[RA]] ], [ i64 %vp.i.ind.final, [[CHK1]] ] ; merge id 0
; VREM:         {{^}}[[CHK2:BB[0-9]+]]: ; preds: [[M]]
; VREM-NEXT:      PushVF VF 8 UF 1
; VREM-NEXT:      i64 [[OTC:%[0-9]+]] = VectorTripCountCalculation i64 %vp.n
; VREM-NEXT:      PopVF
; VREM-NEXT:      i1 %vp.remtc.check = icmp eq i64 %vp.n, i64 [[OTC]]
; VREM-NEXT:      br final.merge, [[SMERGE]], i1 %vp.remtc.check
; VREM:         {{^}}[[SMERGE]]: ; preds: [[CHK2]], [[T2]]
; VREM-NEXT:      phi [ i64 [[OUT]], [[CHK2]] ], [ i64 0, [[T2]] ] ; merge id 0
; VREM:         {{^}}final.merge: ; preds: BB{{[0-9]+}}, [[CHK2]]
; VREM-NEXT:      PopVF
; VREM:         Loops:
; VREM-NEXT:      Loop at depth 1
; VREM-NOT:       Loop at
; The vector remainder brings its loop, at the top level as in its plan,
; and reads the main loop's induction from its merge block.
; VREM:           merged bodies:
; VREM-NOT:       Adapter
; VREM:         {{^}}[[RMERGE]]:
; VREM-NEXT:      i64 [[IN2:%[0-9]+]] = phi
; VREM:           InductionInit i64 [[IN2]], i64 1
; VREM:           PopVF
; VREM-NEXT:      br [[M]]{{$}}
; VREM:         {{^}}RemBlk{{[0-9]+}}:
; VREM-NEXT:      PushVF VF 1 UF 1
; VREM-NEXT:      ScalarRemainder
; VREM:           Loops:
; VREM-NEXT:      Loop at depth 1
; VREM-NEXT:      trip count
; VREM-NEXT:      Loop at depth 1
; VREM-NEXT:      trip count
; VREM-NOT:       Loop at
; VREM-LABEL:   Planner of function 'triples':

; The failed pointer check goes to the scalar remainder: the vector
; remainder reads the peel count, which that edge does not define.
; ALL-LABEL:    Planner of function 'triples':
; ALL:          {{^}}peel.check.tc{{[0-9]+}}: ; preds: (none)
; ALL:          {{^}}peel.checkl{{[0-9]+}}:
; ALL:            br peel.checkz{{[0-9]+}}, [[SMERGE:merge.blk[0-9]+]], i1 %vp.peel.lowbitzero.check
; ALL:          {{^}}peel.checkz{{[0-9]+}}:
; ALL:          {{^}}peel.checkv{{[0-9]+}}:
; ALL-NEXT:       add
; ALL-NEXT:       icmp ugt
; ALL-NEXT:       br [[SMERGE]], [[PEEL:BB[0-9]+]]
; ALL:          {{^}}[[PEEL]]:
; ALL-NEXT:       PlanPeelAdapter
; ALL:          {{^}}[[PM:merge.blk[0-9]+]]:
; ALL-NEXT:       i64 [[RAN:%[0-9]+]] = phi
; ALL:            icmp ugt i64 {{%[0-9]+}}, i64 %vp.n
; ALL-NEXT:       %vp.vec.tc.check = icmp eq i64 0,
; ALL-NEXT:       %vp.peel.vec.tc.skip = or i1
; ALL-NEXT:       br [[SMERGE]], [[T1:BB[0-9]+]]
; ALL:          {{^}}[[T1]]:
; ALL:            %vp.peel.vec.tc.check = icmp ugt
; ALL-NEXT:       %vp.vec.tc.check = icmp eq i64 0,
; ALL-NEXT:       %vp.peel.vec.tc.skip = or i1
; ALL-NEXT:       br [[RMERGE:merge.blk[0-9]+]], BB{{[0-9]+}}
; ALL:            VectorTripCountCalculation i64 %vp.n, i64 [[RAN]]
; ALL:          {{^}}[[RMERGE]]: ; preds: BB{{[0-9]+}}, [[T1]]{{$}}
; ALL:            PlanAdapter
; ALL:            VectorTripCountCalculation i64 %vp.n, i64 [[RAN]]
; ALL:          {{^}}[[SMERGE]]: ; preds:
; ALL:            PlanAdapter
; ALL-NEXT:       br final.merge

; ZERO-LABEL:   Planner of function 'scale':
; ZERO:           merge: not built for this scenario
; ZERO-NOT:       PushVF
define void @scale(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr inbounds float, ptr %a, i64 %i
  %v = load float, ptr %p, align 4
  %w = fmul float %v, 3.0
  store float %w, ptr %p, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @triples(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr inbounds [3 x float], ptr %a, i64 %i
  %v = load [3 x float], ptr %p, align 1
  store [3 x float] %v, ptr %p, align 1
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; NARROW-LABEL: Planner of function 'narrow':
; NARROW:         i64 [[R:%[0-9]+]] = urem i64 %vp.qmultiplier, i64 8
; NARROW-NEXT:    i32 %vp.peel.count = trunc i64 [[R]]
; NARROW-NEXT:    i32 [[UB:%[0-9]+]] = sub i32 %vp.peel.count, i32 1
; NARROW-NEXT:    i1 %vp.peel.zero.check = icmp eq i32 0, i32 %vp.peel.count
; NARROW:         PlanPeelAdapter
; NARROW:         merged bodies:
; NARROW:         ScalarPeel BB{{[0-9]+}}, i32 [[UB]]{{$}}
define void @narrow(ptr %a, i32 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [0, %region], [%i.next, %loop]
  %p = getelementptr inbounds float, ptr %a, i32 %i
  %v = load float, ptr %p, align 4
  %w = fmul float %v, 3.0
  store float %w, ptr %p, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ule i32 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A loop counting from 5: the peel count is no start nor bound there, so a
; static or dynamic peel is refused.
; STATIC-LABEL: Planner of function 'from5':
; STATIC:         merge: not built for this scenario
; STATIC-NOT:     PlanPeelAdapter
; DYN-LABEL:    Planner of function 'from5':
; DYN:            merge: not built for this scenario
; DYN-NOT:        PlanPeelAdapter
define void @from5(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [5, %region], [%i.next, %loop]
  %p = getelementptr inbounds float, ptr %a, i64 %i
  %v = load float, ptr %p, align 4
  %w = fmul float %v, 3.0
  store float %w, ptr %p, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
