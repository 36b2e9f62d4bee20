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

; User-defined scans. No init or final: every iteration's lanes start
; from a copy the constructor and the initializer make at the top of the
; header, the running scan where the input phase ends reads the copies and
; the original (which carries the scan), and the destructor ends each
; iteration at the latch. An exclusive scan gets a second private copy,
; a temporary, and both lifetimes end in the exit block.
; CHECK-LABEL: Lowered entities of function 'uds_inclusive':
; CHECK:       region:
; CHECK-NEXT:    ptr %vp.r = AllocatePrivate
; CHECK-NEXT:    call ptr %vp.r, ptr @llvm.lifetime.start.p0
; CHECK-NEXT:    i64 %vp.i.ind.init = InductionInit
; CHECK:       loop:
; CHECK-NEXT:    i64 %vp.i = phi
; CHECK-NEXT:    call ptr [[P:%vp.r]], ptr @uds_ctor
; CHECK-NEXT:    call ptr [[P]], ptr %vp.r, ptr @uds_init
; CHECK:         call ptr [[P]], ptr %vp.p, ptr @uds_comb
; CHECK:       scan.end:
; CHECK-NEXT:    RunningInclusiveUDS ptr [[P]], ptr %vp.r
; CHECK-NEXT:    load ptr [[P]]
; CHECK:       latch:
; CHECK:         call ptr [[P]], ptr @uds_dtor
; CHECK-NEXT:    br loop, exit
; CHECK:       exit:
; CHECK-NEXT:    call ptr [[P]], ptr @llvm.lifetime.end.p0
; CHECK-NEXT:    i64 %vp.i.ind.final = InductionFinal
%uds.obj = type { i64 }
declare void @uds_comb(ptr, ptr)
declare void @uds_init(ptr, ptr)
declare void @uds_ctor(ptr)
declare void @uds_dtor(ptr)
define void @uds_inclusive(ptr %a, ptr %b) {
entry:
  %r = alloca %uds.obj
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.UDR:INSCAN.TYPED"(ptr %r, %uds.obj zeroinitializer, i32 1, ptr @uds_ctor, ptr @uds_dtor, ptr @uds_comb, ptr @uds_init, i64 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %p = getelementptr i64, ptr %a, i64 %i
  call void @uds_comb(ptr %r, ptr %p)
  br label %scan
scan:
  %s = call token @llvm.directive.region.entry() [ "DIR.OMP.SCAN"(), "QUAL.OMP.INCLUSIVE"(ptr %r, i64 1) ]
  br label %scan.end
scan.end:
  call void @llvm.directive.region.exit(token %s) [ "DIR.OMP.END.SCAN"() ]
  %o = load i64, ptr %r
  %q = getelementptr i64, ptr %b, i64 %i
  store i64 %o, ptr %q
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Lowered entities of function 'uds_exclusive':
; CHECK:       region:
; CHECK-NEXT:    ptr [[Q:%vp.r]] = AllocatePrivate
; CHECK-NEXT:    call ptr [[Q]], ptr @llvm.lifetime.start.p0
; CHECK-NEXT:    ptr [[P:%vp.r]] = AllocatePrivate
; CHECK-NEXT:    call ptr [[P]], ptr @llvm.lifetime.start.p0
; CHECK:       loop:
; CHECK-NEXT:    i64 %vp.i = phi
; CHECK-NEXT:    call ptr [[P]], ptr %vp.r, ptr @uds_init
; CHECK-NOT:     @uds_ctor
; CHECK:       scan.end:
; CHECK-NEXT:    RunningExclusiveUDS ptr [[P]], ptr %vp.r, ptr [[Q]]
; CHECK:       exit:
; CHECK-NEXT:    call ptr [[Q]], ptr @llvm.lifetime.end.p0
; CHECK-NEXT:    call ptr [[P]], ptr @llvm.lifetime.end.p0
; CHECK:       Entity instruction fields:
; CHECK-NEXT:    AllocatePrivate %vp.r: type i64 align 8 entity 5
; CHECK-NEXT:    AllocatePrivate %vp.r: type i64 align 8 entity 5
define void @uds_exclusive(ptr %a, ptr %b) {
entry:
  %r = alloca i64
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.UDR:INSCAN.TYPED"(ptr %r, i64 0, i32 1, ptr null, ptr null, ptr @uds_comb, ptr @uds_init, i64 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %p = getelementptr i64, ptr %a, i64 %i
  call void @uds_comb(ptr %r, ptr %p)
  br label %scan
scan:
  %s = call token @llvm.directive.region.entry() [ "DIR.OMP.SCAN"(), "QUAL.OMP.EXCLUSIVE"(ptr %r, i64 1) ]
  br label %scan.end
scan.end:
  call void @llvm.directive.region.exit(token %s) [ "DIR.OMP.END.SCAN"() ]
  %o = load i64, ptr %r
  %q = getelementptr i64, ptr %b, i64 %i
  store i64 %o, ptr %q
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A scan phase that writes the variable, or calls a function on it, would
; change the running value the lanes share; an array is combined element
; by element, which the running scan does not do: all stay unlowered.
; CHECK-LABEL: Lowered entities of function 'uds_scan_phase_calls':
; CHECK-NEXT:  SIMD loop at 'loop' entities not lowered: entity kind 5 not supported
; CHECK-LABEL: Lowered entities of function 'uds_scan_phase_writes':
; CHECK-NEXT:  SIMD loop at 'loop' entities not lowered: entity kind 5 not supported
; CHECK-LABEL: Lowered entities of function 'uds_array':
; CHECK-NEXT:  SIMD loop at 'loop' entities not lowered: entity kind 5 not supported
define void @uds_scan_phase_calls(ptr %a, ptr %b) {
entry:
  %r = alloca i64
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.UDR:INSCAN.TYPED"(ptr %r, i64 0, i32 1, ptr null, ptr null, ptr @uds_comb, ptr @uds_init, i64 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %p = getelementptr i64, ptr %a, i64 %i
  call void @uds_comb(ptr %r, ptr %p)
  br label %scan
scan:
  %s = call token @llvm.directive.region.entry() [ "DIR.OMP.SCAN"(), "QUAL.OMP.INCLUSIVE"(ptr %r, i64 1) ]
  br label %scan.end
scan.end:
  call void @llvm.directive.region.exit(token %s) [ "DIR.OMP.END.SCAN"() ]
  call void @uds_comb(ptr %r, ptr %p)
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @uds_scan_phase_writes(ptr %a, ptr %b) {
entry:
  %r = alloca i64
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.UDR:INSCAN.TYPED"(ptr %r, i64 0, i32 1, ptr null, ptr null, ptr @uds_comb, ptr @uds_init, i64 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %p = getelementptr i64, ptr %a, i64 %i
  call void @uds_comb(ptr %r, ptr %p)
  br label %scan
scan:
  %s = call token @llvm.directive.region.entry() [ "DIR.OMP.SCAN"(), "QUAL.OMP.INCLUSIVE"(ptr %r, i64 1) ]
  br label %scan.end
scan.end:
  call void @llvm.directive.region.exit(token %s) [ "DIR.OMP.END.SCAN"() ]
  store i64 %i, ptr %r
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @uds_array(ptr %a, ptr %b) {
entry:
  %r = alloca [2 x i64]
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.UDR:INSCAN.TYPED"(ptr %r, i64 0, i64 2, ptr null, ptr null, ptr @uds_comb, ptr @uds_init, i64 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %p = getelementptr i64, ptr %a, i64 %i
  call void @uds_comb(ptr %r, ptr %p)
  br label %scan
scan:
  %s = call token @llvm.directive.region.entry() [ "DIR.OMP.SCAN"(), "QUAL.OMP.INCLUSIVE"(ptr %r, i64 1) ]
  br label %scan.end
scan.end:
  call void @llvm.directive.region.exit(token %s) [ "DIR.OMP.END.SCAN"() ]
  %o = load i64, ptr %r
  %q = getelementptr i64, ptr %b, i64 %i
  store i64 %o, ptr %q
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
