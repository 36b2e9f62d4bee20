; Conditional last privates pair the private with the main induction's
; value in the iteration of its latest assignment, -1 before any. Kept in
; registers: an index PHI in the header beside the private's, and one index
; per PHI or select of its chain (the branch that assigns gives the counter,
; the other keeps the header's). In memory: an index memory written with
; the counter before every store to the private. The counter advances
; ahead of the latch's own work, which keeps the latch test right before
; its branch. The final takes the value, the index and the value before the
; loop (the original memory in memory).
;
; RUN: zemyx-opt -passes='print<vplan-entity-lowering>' -vplan-import-orig-bb-names -disable-output %s 2>&1 | FileCheck %s

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: Lowered entities of function 'in_registers':
; CHECK:         i32 %vp.priv.iter.ind.init = InductionInit i32 0, i32 1
; CHECK-NEXT:    i32 %vp.priv.iter.ind.init.step = InductionInitStep i32 1
; CHECK:       loop: ; preds: ph, latch
; CHECK-NEXT:    i32 %vp.priv.iter = phi [ i32 %vp.priv.iter.ind.init, ph ], [ i32 %vp.priv.iter.next, latch ]
; CHECK-NEXT:    i32 %vp.priv.idx.hdr = phi [ i32 -1, ph ], [ i32 %vp.priv.idx.latch, latch ]
; CHECK-NEXT:    i64 %vp.i = phi
; CHECK:       latch: ; preds: loop, then
; CHECK-NEXT:    i32 %vp.priv.idx.latch = phi [ i32 %vp.priv.iter, then ], [ i32 %vp.priv.idx.hdr, loop ]
; CHECK-NEXT:    i32 %vp.x.next = phi [ i32 %vp.v, then ], [ i32 %vp.xv, loop ]
; CHECK-NEXT:    i32 %vp.priv.iter.next = add i32 %vp.priv.iter, i32 %vp.priv.iter.ind.init.step
; CHECK-NEXT:    i64 %vp.i.next = add
; CHECK-NEXT:    i1 %vp.c = icmp
; CHECK-NEXT:    br loop, exit
; CHECK:       exit: ; preds: latch
; CHECK:         i32 %vp.x.next.priv.final = PrivateFinalCond i32 %vp.x.next, i32 %vp.priv.idx.latch, i32 %vp.livein.0
define void @in_registers(ptr %a, ptr %res) {
entry:
  %x = alloca i32, align 4
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.LASTPRIVATE:CONDITIONAL.TYPED"(ptr %x, i32 0, i32 1) ]
  br label %ph
ph:
  %x.st = load i32, ptr %x
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %latch ]
  %xv = phi i32 [ %x.st, %ph ], [ %x.next, %latch ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %pos = icmp sgt i32 %v, 0
  br i1 %pos, label %then, label %latch
then:
  br label %latch
latch:
  %x.next = phi i32 [ %v, %then ], [ %xv, %loop ]
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  %x.l = phi i32 [ %x.next, %latch ]
  store i32 %x.l, ptr %x
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A count known only at run time: the main induction.
; CHECK-LABEL: Lowered entities of function 'in_memory':
; CHECK-NOT:     priv.iter
; CHECK:       region: ; preds:
; CHECK:         ptr %vp.priv.idx.mem = AllocatePrivate
; CHECK-NEXT:    store i64 -1, ptr %vp.priv.idx.mem
; CHECK:       then: ; preds: loop
; CHECK-NEXT:    store i64 %vp.i, ptr %vp.priv.idx.mem
; CHECK-NEXT:    store i32 %vp.v, ptr %vp.x
; CHECK:       exit: ; preds: latch
; CHECK:         i32 %vp.loaded.priv = load ptr %vp.x
; CHECK-NEXT:    i64 %vp.loaded.priv.idx = load ptr %vp.priv.idx.mem
; CHECK-NEXT:    i32 %vp..priv.final = PrivateFinalCondMem i32 %vp.loaded.priv, i64 %vp.loaded.priv.idx, ptr %vp.x{{$}}
; CHECK-NEXT:    store i32 %vp..priv.final, ptr %vp.x{{$}}
define void @in_memory(ptr %a, i64 %n) {
entry:
  %x = alloca i32, align 4
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.LASTPRIVATE:CONDITIONAL.TYPED"(ptr %x, i32 0, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %region ], [ %i.next, %latch ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %pos = icmp sgt i32 %v, 0
  br i1 %pos, label %then, label %latch
then:
  store i32 %v, ptr %x, align 4
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
