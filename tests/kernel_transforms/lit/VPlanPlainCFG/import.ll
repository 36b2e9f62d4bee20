; The plain import of a legal SIMD loop: an entry block, the preheader, the
; header, the other loop blocks in reverse post-order, the exit and a final
; block last. Outside values become one external definition each, the lane
; id an induction from 0 by 1, uses after the loop external uses. Loads and
; stores keep their volatility, ordering, scope and alignment, branches their
; weights and loop metadata, blocks their frequencies.
;
; RUN: zemyx-opt -passes='print<vplan-plain-cfg>' -disable-output %s 2>&1 | FileCheck %s
; RUN: zemyx-opt -passes='print<vplan-plain-cfg>' -vplan-import-orig-bb-names -disable-output %s 2>&1 | FileCheck %s --check-prefix=NAMES
; RUN: zemyx-opt -passes='print<vplan-plain-cfg>' -vplan-nested-simd-strategy=innermost -disable-output %s 2>&1 | FileCheck %s --check-prefix=INNER
; RUN: zemyx-opt -passes='print<vplan-plain-cfg>' -vplan-print-block-frequencies -disable-output %s 2>&1 | FileCheck %s --check-prefix=FREQ

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare i16 @llvm.vplan.laneid()

; CHECK-LABEL: Plain CFG of function 'f':
; CHECK-NEXT: VPlan 'loop' (NonMasked)
; CHECK-NEXT: External defs:
; CHECK-NEXT:   ptr %vp.a
; CHECK-NEXT:   i32 %vp.k
; CHECK-NEXT:   i64 %vp.n
; CHECK-NEXT: External uses:
; CHECK-NEXT:   [0] i32 external-use i32 %vp.m
; CHECK-NEXT: [[ENTRY:BB[0-9]+]]: ; preds: (none)
; CHECK-NEXT:   br [[PH:BB[0-9]+]]
; CHECK:      [[PH]]: ; preds: [[ENTRY]]
; CHECK-NEXT:   br [[H:BB[0-9]+]]
; CHECK:      [[H]]: ; preds: [[PH]], [[LATCH:BB[0-9]+]]
; CHECK-NEXT:   i64 %vp.i = phi [ i64 0, [[PH]] ], [ i64 %vp.i.next, [[LATCH]] ]
; CHECK-NEXT:   i16 %vp.lane = InductionInit i16 0, i16 1
; CHECK-NEXT:   ptr %vp.p = getelementptr inbounds i32, ptr %vp.a, i64 %vp.i
; CHECK-NEXT:   i32 %vp.v = load ptr %vp.p, align 4{{$}}
; CHECK-NEXT:   i32 %vp.w = add nsw i32 %vp.v, i32 %vp.k
; CHECK-NEXT:   i32 %vp.x = mul i32 %vp.w, i32 %vp.k
; CHECK-NEXT:   i1 %vp.z = icmp eq i32 %vp.v, i32 0
; CHECK-NEXT:   br [[THEN:BB[0-9]+]], [[LATCH]], i1 %vp.z, !prof !{!"branch_weights", i32 3, i32 5}{{$}}
; CHECK:      [[THEN]]: ; preds: [[H]]
; CHECK-NEXT:   i32 %vp.lane.wide = sext i16 %vp.lane{{$}}
; CHECK-NEXT:   store i32 %vp.lane.wide, ptr %vp.p, volatile, align 8{{$}}
; CHECK:      [[LATCH]]: ; preds: [[H]], [[THEN]]
; CHECK-NEXT:   i32 %vp.m = phi [ i32 %vp.x, [[THEN]] ], [ i32 %vp.w, [[H]] ]
; CHECK-NEXT:   i64 %vp.i.next = add nuw nsw i64 %vp.i, i64 1
; CHECK-NEXT:   i1 %vp.c = icmp ult i64 %vp.i.next, i64 %vp.n
; CHECK-NEXT:   br [[H]], [[EXIT:BB[0-9]+]], i1 %vp.c, !llvm.loop !{!self, !{!"llvm.loop.unroll.disable"}}{{$}}
; CHECK:      [[EXIT]]: ; preds: [[LATCH]]
; CHECK-NEXT:   br [[FINAL:BB[0-9]+]]
; CHECK:      [[FINAL]]: ; preds: [[EXIT]]
; CHECK-NEXT:   br{{$}}
; CHECK-NEXT:   ; succs: (none)
; CHECK-NOT: BB

; Blocks carry the function's block frequencies: the entry block the
; preheader's, the arm taken 3 times in 8 three eighths of the header's, and
; the final block the exit's.
; FREQ-LABEL: Plain CFG of function 'f':
; FREQ:      BB{{[0-9]+}}: ; preds: (none) ; freq: [[PF:[1-9][0-9]*]]{{$}}
; FREQ:      BB{{[0-9]+}}: ; preds: BB{{[0-9]+}} ; freq: [[PF]]{{$}}
; FREQ:      BB{{[0-9]+}}: ; preds: BB{{[0-9]+}}, BB{{[0-9]+}} ; freq: [[#%u,HF:]]{{$}}
; FREQ:      BB{{[0-9]+}}: ; preds: BB{{[0-9]+}} ; freq: [[#div(mul(HF,3),8)]]{{$}}
; FREQ:      BB{{[0-9]+}}: ; preds: BB{{[0-9]+}}, BB{{[0-9]+}} ; freq: [[#HF]]{{$}}
; FREQ:      BB{{[0-9]+}}: ; preds: BB{{[0-9]+}} ; freq: [[#%u,EF:]]{{$}}
; FREQ:      BB{{[0-9]+}}: ; preds: BB{{[0-9]+}} ; freq: [[#EF]]{{$}}
; FREQ-NEXT:   br{{$}}

; NAMES-LABEL: Plain CFG of function 'f':
; NAMES: BB{{[0-9]+}}: ; preds: (none)
; NAMES-NEXT: br region
; NAMES: region: ; preds: BB
; NAMES: loop: ; preds: region, latch
; NAMES: then: ; preds: loop
; NAMES: latch: ; preds: loop, then
; NAMES: exit: ; preds: latch
; NAMES-NEXT: br BB
define void @f(ptr %a, i64 %n, i32 %k) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %lane = call i16 @llvm.vplan.laneid()
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %w = add nsw i32 %v, %k
  %x = mul i32 %w, %k
  %z = icmp eq i32 %v, 0
  br i1 %z, label %then, label %latch, !prof !1
then:
  %lane.wide = sext i16 %lane to i32
  store volatile i32 %lane.wide, ptr %p, align 8
  br label %latch
latch:
  %m = phi i32 [%x, %then], [%w, %loop]
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit, !llvm.loop !2
exit:
  %m.l = phi i32 [%m, %latch]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Guard directives are always dropped; an inner loop's SIMD directives are
; dropped under the default strategy and kept as calls under the others.
; CHECK-LABEL: Plain CFG of function 'nested':
; CHECK-NOT: call
; CHECK: br{{$}}
; INNER-LABEL: Plain CFG of function 'nested':
; INNER-NOT: GUARD
; INNER: token %vp.t2 = call ptr @llvm.directive.region.entry
; INNER-NOT: GUARD
; INNER: call token %vp.t2, ptr @llvm.directive.region.exit
define void @nested(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  br label %guard
guard:
  %g = call token @llvm.directive.region.entry() [ "DIR.VPO.GUARD.MEM.MOTION"() ]
  br label %guard.end
guard.end:
  call void @llvm.directive.region.exit(token %g) [ "DIR.VPO.END.GUARD.MEM.MOTION"() ]
  br label %inner
inner:
  %t2 = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %inner.end
inner.end:
  call void @llvm.directive.region.exit(token %t2) [ "DIR.OMP.END.SIMD"() ]
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Plain CFG of function 'refused':
; CHECK-NEXT: SIMD loop at 'loop' not imported: remark 15521
define void @refused(ptr %a) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %v = load i32, ptr %a
  %c = icmp ne i32 %v, 0
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Atomic accesses keep ordering and scope ("system" is LLVM's default and not
; printed); a one-byte alignment is the plan's default and not printed either.
; CHECK-LABEL: Plain CFG of function 'atomics':
; CHECK:      i32 %vp.x = load ptr %vp.p, syncscope("singlethread") acquire, align 4{{$}}
; CHECK-NEXT: store i32 %vp.x, ptr %vp.q, volatile, seq_cst, align 4{{$}}
; CHECK-NEXT: i8 %vp.vb = load ptr %vp.q{{$}}
; CHECK-NEXT: store i8 %vp.vb, ptr %vp.p, syncscope("agent") monotonic, align 2{{$}}
define void @atomics(ptr %a, ptr %b, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %q = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load atomic i32, ptr %p syncscope("singlethread") acquire, align 4
  store atomic volatile i32 %x, ptr %q seq_cst, align 4
  %vb = load i8, ptr %q, align 1
  store atomic i8 %vb, ptr %p syncscope("agent") monotonic, align 2
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

!1 = !{!"branch_weights", i32 3, i32 5}
!2 = distinct !{!2, !3}
!3 = !{!"llvm.loop.unroll.disable"}
