; The pass updates the cached regions and components in place: the printers
; after it show the block an edge split added and the root copy as
; substitutable root, and neither analysis is computed again.
; RUN: zemyx-opt -passes='hir-ssa-deconstruction,print<hir-region-identification>,print<hir-scc-formation>' \
; RUN:   -debug-pass-manager -disable-output %s 2>&1 | FileCheck %s
; Two runs print the same IR.
; RUN: zemyx-opt -S -passes='function(lcssa,hir-ssa-deconstruction)' %s -o %t.1
; RUN: zemyx-opt -S -passes='function(lcssa,hir-ssa-deconstruction)' %s -o %t.2
; RUN: diff %t.1 %t.2
; RUN: zemyx-opt -S -passes='function(lcssa,hir-ssa-deconstruction)' -kelto-opt-level=3 \
; RUN:   %S/../../../../bench/support/loopnests/loopnests.ll -o %t.k1
; RUN: zemyx-opt -S -passes='function(lcssa,hir-ssa-deconstruction)' -kelto-opt-level=3 \
; RUN:   %S/../../../../bench/support/loopnests/loopnests.ll -o %t.k2
; RUN: diff %t.k1 %t.k2

; CHECK-LABEL: Running pass: {{.*}}HIRSSADeconstructionPass on cached
; CHECK: Running analysis: {{.*}}HIRRegionIdentificationAnalysis on cached
; CHECK: Running analysis: {{.*}}HIRSCCFormationAnalysis on cached
; CHECK-NOT: Invalidating analysis: {{.*}}HIRRegionIdentificationAnalysis
; CHECK-NOT: Invalidating analysis: {{.*}}HIRSCCFormationAnalysis
; CHECK-NOT: Running analysis: {{.*}}HIRRegionIdentificationAnalysis
; CHECK-NOT: Running analysis: {{.*}}HIRSCCFormationAnalysis
; CHECK: HIR regions of cached: 1
; CHECK-NEXT: Region 1
; CHECK-NEXT:   EntryBBlock: %loop
; CHECK-NEXT:   ExitBBlock: %merge
; CHECK-NEXT:   BBlocks: %loop %body %inner %inner.exit %merge %loop.merge_crit_edge
; CHECK: HIR SCCs of cached:
; CHECK-NEXT: Region 1
; CHECK-NEXT:   SCC 1: root %sum, substitutable root %sum.root, members:
; CHECK-NOT: Running analysis: {{.*}}HIRSCCFormationAnalysis
define i32 @cached(ptr %a, i1 %skip) {
entry:
  br label %ph
ph:
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %merge ]
  %sum = phi i32 [ 1000, %ph ], [ %sum.next, %merge ]
  br i1 %skip, label %merge, label %body
body:
  br label %inner
inner:
  %j = phi i64 [ 0, %body ], [ %j.next, %inner ]
  %j.next = add nuw nsw i64 %j, 1
  %cj = icmp ult i64 %j.next, 4
  br i1 %cj, label %inner, label %inner.exit
inner.exit:
  br label %merge
merge:
  %x = phi i32 [ 5, %loop ], [ 9, %inner.exit ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %t = add i32 %sum, %v
  %t2 = add i32 %t, %x
  %sum.next = urem i32 %t2, 100
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  %r = phi i32 [ %sum.next, %merge ]
  ret i32 %r
}

; Without regions nothing but the attribute changes: every analysis stays.
; CHECK-LABEL: Running pass: {{.*}}HIRSSADeconstructionPass on plain
; CHECK-NOT: Invalidating analysis
; CHECK: Running pass: {{.*}}HIRRegionIdentificationPrinterPass on plain
define i32 @plain(i32 %x) {
  %y = add i32 %x, 1
  ret i32 %y
}
