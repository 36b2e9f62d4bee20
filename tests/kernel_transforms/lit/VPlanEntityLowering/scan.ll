; In-scan reductions at the loop's scan separator, which lowering removes:
; the header resets the private copy to the identity every iteration and
; carries the running value in "inscan.accum"; where the input phase ends,
; the lanes' running values ("incl.scan" or "excl.scan") replace the
; private copy, and the last lane (for an exclusive scan combined with the
; last lane's own element) is carried on and is the final. A maximum's
; identity is its start, loaded before the loop. Loops whose scan phase
; writes the variable, whose update is not the clause's, or whose float
; sum is ordered keep their scan reduction unlowered.
;
; RUN: zemyx-opt -passes='print<vplan-entity-lowering>' -vplan-import-orig-bb-names -disable-output %s 2>&1 | FileCheck %s

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare i32 @llvm.smax.i32(i32, i32)

; CHECK-LABEL: Lowered entities of function 'inclusive_add':
; CHECK:       region: ; preds:
; CHECK-NEXT:    ptr %vp.r = AllocatePrivate
; CHECK:         i32 %[[START:.*]] = load ptr %vp.r
; CHECK-NEXT:    i32 %vp.rinscan.red.init = ReductionInit i32 0, i32 %[[START]]
; CHECK:       loop: ; preds: region, latch
; CHECK-NEXT:    i32 %vp.inscan.accum = phi [ i32 %vp.rinscan.red.init, region ], [ i32 %vp.inscan.carry, latch ]
; CHECK-NEXT:    i64 %vp.i = phi
; CHECK-NEXT:    store i32 0, ptr %vp.r
; CHECK:         i32 %vp.rn = add i32 %vp.rv, i32 %vp.v
; CHECK-NEXT:    store i32 %vp.rn, ptr %vp.r
; CHECK-NOT:     DIR.OMP.SCAN
; CHECK:       scan.end: ; preds: scan
; CHECK-NEXT:    i32 %[[X:.*]] = load ptr %vp.r
; CHECK-NEXT:    i32 %vp.incl.scan = RunningInclusiveReduction i32 %[[X]], i32 %vp.inscan.accum, i32 0
; CHECK-NEXT:    store i32 %vp.incl.scan, ptr %vp.r
; CHECK-NEXT:    i32 %vp.inscan.carry = ExtractLastVectorLane i32 %vp.incl.scan
; CHECK-NEXT:    ptr %vp.q = getelementptr
; CHECK-NEXT:    i32 %vp.o = load ptr %vp.r
; CHECK:       exit: ; preds: latch
; CHECK-NEXT:    i32 %vp.rinscan.red.final = ReductionFinalInscan i32 %vp.inscan.carry
; CHECK-NEXT:    store i32 %vp.rinscan.red.final, ptr %vp.r
define void @inclusive_add(ptr %a, ptr %b, ptr %res) {
entry:
  %r = alloca i32
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.ADD:INSCAN.TYPED"(ptr %r, i32 0, i32 1, i64 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %rv = load i32, ptr %r
  %rn = add i32 %rv, %v
  store i32 %rn, ptr %r
  br label %scan
scan:
  %s = call token @llvm.directive.region.entry() [ "DIR.OMP.SCAN"(), "QUAL.OMP.INCLUSIVE"(ptr %r, i64 1) ]
  br label %scan.end
scan.end:
  call void @llvm.directive.region.exit(token %s) [ "DIR.OMP.END.SCAN"() ]
  %q = getelementptr i32, ptr %b, i64 %i
  %o = load i32, ptr %r
  store i32 %o, ptr %q
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Lowered entities of function 'exclusive_max':
; CHECK:       region: ; preds:
; CHECK:         i32 %[[ID:.*]] = load ptr %vp.r
; CHECK:       loop: ; preds: region, latch
; CHECK-NEXT:    i32 %vp.inscan.accum = phi
; CHECK-NEXT:    i64 %vp.i = phi
; CHECK-NEXT:    store i32 %[[ID]], ptr %vp.r
; CHECK:       scan.end: ; preds: scan
; CHECK-NEXT:    i32 %[[X:.*]] = load ptr %vp.r
; CHECK-NEXT:    i32 %vp.excl.scan = RunningExclusiveReduction i32 %[[X]], i32 %vp.inscan.accum, i32 %[[ID]]
; CHECK-NEXT:    store i32 %vp.excl.scan, ptr %vp.r
; CHECK-NEXT:    i32 %[[LAST:.*]] = ExtractLastVectorLane i32 %vp.excl.scan
; CHECK-NEXT:    i32 %[[OWN:.*]] = ExtractLastVectorLane i32 %[[X]]
; CHECK-NEXT:    i32 %vp.inscan.carry = SMax i32 %[[LAST]], i32 %[[OWN]]
define void @exclusive_max(ptr %a, ptr %b, ptr %res) {
entry:
  %r = alloca i32
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.MAX:INSCAN.TYPED"(ptr %r, i32 0, i32 1, i64 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %rv = load i32, ptr %r
  %rn = call i32 @llvm.smax.i32(i32 %rv, i32 %v)
  store i32 %rn, ptr %r
  br label %scan
scan:
  %s = call token @llvm.directive.region.entry() [ "DIR.OMP.SCAN"(), "QUAL.OMP.EXCLUSIVE"(ptr %r, i64 1) ]
  br label %scan.end
scan.end:
  call void @llvm.directive.region.exit(token %s) [ "DIR.OMP.END.SCAN"() ]
  %q = getelementptr i32, ptr %b, i64 %i
  %o = load i32, ptr %r
  store i32 %o, ptr %q
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Lowered entities of function 'scan_phase_writes':
; CHECK-NEXT:  SIMD loop at 'loop' entities not lowered: entity kind 2 not supported
define void @scan_phase_writes(ptr %a, ptr %b, ptr %res) {
entry:
  %r = alloca i32
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.ADD:INSCAN.TYPED"(ptr %r, i32 0, i32 1, i64 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %rv = load i32, ptr %r
  %rn = add i32 %rv, %v
  store i32 %rn, ptr %r
  br label %scan
scan:
  %s = call token @llvm.directive.region.entry() [ "DIR.OMP.SCAN"(), "QUAL.OMP.INCLUSIVE"(ptr %r, i64 1) ]
  br label %scan.end
scan.end:
  call void @llvm.directive.region.exit(token %s) [ "DIR.OMP.END.SCAN"() ]
  store i32 %v, ptr %r
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Lowered entities of function 'ordered_float_sum':
; CHECK-NEXT:  SIMD loop at 'loop' entities not lowered: entity kind 2 not supported
define void @ordered_float_sum(ptr %a, ptr %b, ptr %res) {
entry:
  %r = alloca float
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.ADD:INSCAN.TYPED"(ptr %r, float 0.0, i32 1, i64 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %p = getelementptr float, ptr %a, i64 %i
  %v = load float, ptr %p
  %rv = load float, ptr %r
  %rn = fadd float %rv, %v
  store float %rn, ptr %r
  br label %scan
scan:
  %s = call token @llvm.directive.region.entry() [ "DIR.OMP.SCAN"(), "QUAL.OMP.INCLUSIVE"(ptr %r, i64 1) ]
  br label %scan.end
scan.end:
  call void @llvm.directive.region.exit(token %s) [ "DIR.OMP.END.SCAN"() ]
  %q = getelementptr float, ptr %b, i64 %i
  %o = load float, ptr %r
  store float %o, ptr %q
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
