; Which SIMD loops of a nest the vectoriser takes, and in which order, under
; each nested-SIMD strategy. Plans are built and the loop is then reported as
; not vectorised; "vplan-vec-range=1" lets only the first loop taken through,
; so the second one says it is out of range: that shows the order. An inner
; SIMD loop with a linear, private or reduction clause keeps its outer loop
; from being taken.
;
; RUN: zemyx-opt -disable-output -disable-vplan-codegen -vplan-vec-range=1 -zemyx-opt-report=medium \
; RUN:   -vplan-nested-simd-strategy=outermost \
; RUN:   -passes='function(vpo-cfg-restructuring,vplan-vec),zemyx-ir-optreport-emitter' %s 2>&1 \
; RUN:   | FileCheck %s --check-prefixes=OUTER
; RUN: zemyx-opt -disable-output -disable-vplan-codegen -vplan-vec-range=1 -zemyx-opt-report=medium \
; RUN:   -vplan-nested-simd-strategy=bailout \
; RUN:   -passes='function(vpo-cfg-restructuring,vplan-vec),zemyx-ir-optreport-emitter' %s 2>&1 \
; RUN:   | FileCheck %s --check-prefixes=BAILOUT
; RUN: zemyx-opt -disable-output -disable-vplan-codegen -vplan-vec-range=1 -zemyx-opt-report=medium \
; RUN:   -vplan-nested-simd-strategy=innermost \
; RUN:   -passes='function(vpo-cfg-restructuring,vplan-vec),zemyx-ir-optreport-emitter' %s 2>&1 \
; RUN:   | FileCheck %s --check-prefixes=INNER
; RUN: zemyx-opt -disable-output -disable-vplan-codegen -vplan-vec-range=1 -zemyx-opt-report=medium \
; RUN:   -vplan-nested-simd-strategy=frominside \
; RUN:   -passes='function(vpo-cfg-restructuring,vplan-vec),zemyx-ir-optreport-emitter' %s 2>&1 \
; RUN:   | FileCheck %s --check-prefixes=INSIDE

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; Outermost (and bailout, which selects the same loops): the outer loop only,
; and not over an inner loop with clauses.
; OUTER-LABEL: Begin optimization report for: plain
; OUTER-EMPTY:
; OUTER-NEXT: LOOP BEGIN
; OUTER-NEXT: remark #15436: loop was not vectorized:  
; OUTER-EMPTY:
; OUTER-NEXT: LOOP BEGIN
; OUTER-NEXT: LOOP END
; OUTER-NEXT: LOOP END
; OUTER-LABEL: Begin optimization report for: clauses
; OUTER-EMPTY:
; OUTER-NEXT: LOOP BEGIN
; OUTER-EMPTY:
; OUTER-NEXT: LOOP BEGIN
; OUTER-NEXT: LOOP END
; OUTER-NEXT: LOOP END
; BAILOUT-LABEL: Begin optimization report for: plain
; BAILOUT-EMPTY:
; BAILOUT-NEXT: LOOP BEGIN
; BAILOUT-NEXT: remark #15436: loop was not vectorized:  
; BAILOUT-EMPTY:
; BAILOUT-NEXT: LOOP BEGIN
; BAILOUT-NEXT: LOOP END
; BAILOUT-NEXT: LOOP END
; BAILOUT-LABEL: Begin optimization report for: clauses
; BAILOUT-EMPTY:
; BAILOUT-NEXT: LOOP BEGIN
; BAILOUT-EMPTY:
; BAILOUT-NEXT: LOOP BEGIN
; BAILOUT-NEXT: LOOP END
; BAILOUT-NEXT: LOOP END

; Innermost: the inner loops only.
; INNER-LABEL: Begin optimization report for: plain
; INNER-EMPTY:
; INNER-NEXT: LOOP BEGIN
; INNER-EMPTY:
; INNER-NEXT: LOOP BEGIN
; INNER-NEXT: remark #15436: loop was not vectorized:  
; INNER-NEXT: LOOP END
; INNER-NEXT: LOOP END
; INNER-LABEL: Begin optimization report for: clauses
; INNER-EMPTY:
; INNER-NEXT: LOOP BEGIN
; INNER-EMPTY:
; INNER-NEXT: LOOP BEGIN
; INNER-NEXT: remark #15332: loop was not vectorized: loop is not within user-defined range
; INNER-NEXT: LOOP END
; INNER-NEXT: LOOP END

; From inside: the inner loop first, then its outer loop, unless clauses stop it.
; INSIDE-LABEL: Begin optimization report for: plain
; INSIDE-EMPTY:
; INSIDE-NEXT: LOOP BEGIN
; INSIDE-NEXT: remark #15332: loop was not vectorized: loop is not within user-defined range
; INSIDE-EMPTY:
; INSIDE-NEXT: LOOP BEGIN
; INSIDE-NEXT: remark #15436: loop was not vectorized:  
; INSIDE-NEXT: LOOP END
; INSIDE-NEXT: LOOP END
; INSIDE-LABEL: Begin optimization report for: clauses
; INSIDE-EMPTY:
; INSIDE-NEXT: LOOP BEGIN
; INSIDE-EMPTY:
; INSIDE-NEXT: LOOP BEGIN
; INSIDE-NEXT: remark #15332: loop was not vectorized: loop is not within user-defined range
; INSIDE-NEXT: LOOP END
; INSIDE-NEXT: LOOP END

define void @plain(ptr %a, i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.latch ]
  %t2 = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %p = getelementptr i32, ptr %a, i64 %j
  store i32 0, ptr %p
  %j.next = add nuw nsw i64 %j, 1
  %cj = icmp ult i64 %j.next, %n
  br i1 %cj, label %inner, label %inner.exit
inner.exit:
  call void @llvm.directive.region.exit(token %t2) [ "DIR.OMP.END.SIMD"() ]
  br label %outer.latch
outer.latch:
  %i.next = add nuw nsw i64 %i, 1
  %ci = icmp ult i64 %i.next, %n
  br i1 %ci, label %outer, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @clauses(ptr %a, i64 %n) {
entry:
  %x = alloca i32
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.latch ]
  %t2 = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.PRIVATE:TYPED"(ptr %x, i32 0, i32 1) ]
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %p = getelementptr i32, ptr %a, i64 %j
  store i32 0, ptr %p
  %j.next = add nuw nsw i64 %j, 1
  %cj = icmp ult i64 %j.next, %n
  br i1 %cj, label %inner, label %inner.exit
inner.exit:
  call void @llvm.directive.region.exit(token %t2) [ "DIR.OMP.END.SIMD"() ]
  br label %outer.latch
outer.latch:
  %i.next = add nuw nsw i64 %i, 1
  %ci = icmp ult i64 %i.next, %n
  br i1 %ci, label %outer, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
