; Region graphs built from the loop optimiser's form. The directive calls
; are HIR instructions beside their loops: a region records its entry and
; exit instructions and the first loop met inside it, whose vectorisation
; width becomes the SIMD length; clause items of the private, reduction and
; linear families carry HIR references, whose printer writes nothing. A HIR
; region prints no entry or exit block. The same functions read from LLVM
; IR keep the SIMDLEN clause and print their blocks. Without a framework
; computed before the region analyses, the build is refused.
;
; RUN: zemyx-opt -passes='loop-simplify,lcssa,hir-ssa-deconstruction,verify<hir>,print<vpo-wrninfo>' -vpo-wrninfo-print-from-hir -vpo-wrninfo-print-verbosity=0 -disable-output %s 2>&1 | FileCheck %s --check-prefix=HIR --match-full-lines --strict-whitespace
; RUN: zemyx-opt -passes='loop-simplify,lcssa,hir-ssa-deconstruction,verify<hir>,print<vpo-wrninfo>' -vpo-wrninfo-print-from-hir -vpo-wrninfo-print-verbosity=1 -disable-output %s 2>&1 | FileCheck %s --check-prefix=HIR1
; RUN: zemyx-opt -passes='loop-simplify,lcssa,hir-ssa-deconstruction,verify<hir>,print<vpo-wrninfo>' -vpo-wrninfo-print-verbosity=0 -disable-output %s 2>&1 | FileCheck %s --check-prefix=IR
; RUN: not zemyx-opt -passes='print<vpo-wrninfo>' -vpo-wrninfo-print-from-hir -disable-output %s 2>&1 | FileCheck %s --check-prefix=NOHIR

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; HIR-LABEL:Region graph of function 'simd':
; HIR-NEXT:BEGIN SIMD ID={{[0-9]+}} {
; HIR-EMPTY:
; HIR-NEXT:  SIMDLEN: 8
; HIR-NEXT:  PRIVATE clause (size=2): () () 
; HIR-NEXT:  REDUCTION clause (size=1): (ADD: ) 
; HIR-NEXT:  LINEAR clause (size=2): (, ) (, ) 
; HIR-NEXT:  UNIFORM clause (size=1): (ptr %a) 
; HIR-EMPTY:
; HIR-NEXT:  EntryHLNode:
; HIR-EMPTY:
; HIR-NEXT:  ExitHLNode:
; HIR-NEXT:} END SIMD ID={{[0-9]+}}
; HIR1-LABEL: Region graph of function 'simd':
; HIR1:       NONTEMPORAL clause: UNSPECIFIED
; HIR1-EMPTY:
; HIR1-NEXT:  EntryHLNode:
; HIR1-EMPTY:
; HIR1-NEXT:  HLLoop:
; HIR1-EMPTY:
; HIR1-NEXT:  ExitHLNode:
; HIR1-NEXT: } END SIMD ID=
; IR-LABEL: Region graph of function 'simd':
; IR:         SIMDLEN: 4
; IR:         PRIVATE clause (size=2): (ptr %x) (ptr %y)
; IR:         LINEAR clause (size=2): (ptr %p, i32 4) (ptr %q, i32 4)
; IR:         EntryBB: %dir.begin
; IR:         Loop Header: %loop
; NOHIR: error: {{.*}}in function simd {{.*}}region graph from HIR is not available: the HIR framework had not been computed when the region collection was made
define void @simd(ptr %a, i64 %n) {
entry:
  %x = alloca i32
  %y = alloca i32
  %p = alloca ptr
  %q = alloca ptr
  %s = alloca i32
  br label %dir.begin
dir.begin:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4), "QUAL.OMP.PRIVATE"(ptr %x, ptr null, ptr %y), "QUAL.OMP.UNIFORM"(ptr %a), "QUAL.OMP.LINEAR"(ptr %p, ptr %q, i32 4), "QUAL.OMP.REDUCTION.ADD"(ptr %s) ]
  br label %pre
pre:
  br label %loop
loop:
  %i = phi i64 [ 0, %pre ], [ %i.next, %loop ]
  %g = getelementptr inbounds i32, ptr %a, i64 %i
  store i32 1, ptr %g
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ne i64 %i.next, %n
  br i1 %c, label %loop, label %loop.exit, !llvm.loop !0
loop.exit:
  br label %dir.end
dir.end:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  br label %exit
exit:
  ret void
}

; A SIMD loop inside a parallel loop: one level deeper, each region with
; its own loop; the inner loop's width is the SIMD region's.
; HIR-LABEL:Region graph of function 'nest':
; HIR-NEXT:BEGIN PARALLEL.LOOP ID={{[0-9]+}} {
; HIR-EMPTY:
; HIR-NEXT:  EntryHLNode:
; HIR-EMPTY:
; HIR-NEXT:  ExitHLNode:
; HIR-NEXT:  BEGIN SIMD ID={{[0-9]+}} {
; HIR-EMPTY:
; HIR-NEXT:    SIMDLEN: 4
; HIR-NEXT:    EntryHLNode:
; HIR-EMPTY:
; HIR-NEXT:    ExitHLNode:
; HIR-NEXT:  } END SIMD ID={{[0-9]+}}
; HIR-EMPTY:
; HIR-NEXT:} END PARALLEL.LOOP ID={{[0-9]+}}
define void @nest(ptr %a, i64 %n) {
entry:
  br label %dir.begin
dir.begin:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.PARALLEL.LOOP"() ]
  br label %outer
outer:
  %i = phi i64 [ 0, %dir.begin ], [ %i.next, %outer.latch ]
  br label %simd.begin
simd.begin:
  %u = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %inner
inner:
  %j = phi i64 [ 0, %simd.begin ], [ %j.next, %inner ]
  %k = add i64 %i, %j
  %g = getelementptr inbounds i32, ptr %a, i64 %k
  store i32 1, ptr %g
  %j.next = add nuw nsw i64 %j, 1
  %c = icmp ne i64 %j.next, %n
  br i1 %c, label %inner, label %inner.exit, !llvm.loop !3
inner.exit:
  br label %simd.end
simd.end:
  call void @llvm.directive.region.exit(token %u) [ "DIR.OMP.END.SIMD"() ]
  br label %outer.latch
outer.latch:
  %i.next = add nuw nsw i64 %i, 1
  %d = icmp ne i64 %i.next, %n
  br i1 %d, label %outer, label %outer.exit, !llvm.loop !4
outer.exit:
  br label %dir.end
dir.end:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.PARALLEL.LOOP"() ]
  ret void
}

; The SIMD region takes its outer loop, which has no width, not the inner
; one; the guard region in the inner body is its child and takes no loop.
; HIR-LABEL:Region graph of function 'two':
; HIR-NEXT:BEGIN SIMD ID={{[0-9]+}} {
; HIR-EMPTY:
; HIR-NEXT:  EntryHLNode:
; HIR-EMPTY:
; HIR-NEXT:  ExitHLNode:
; HIR-NEXT:  BEGIN GUARD.MEM.MOTION ID={{[0-9]+}} {
; HIR-EMPTY:
; HIR-NEXT:  } END GUARD.MEM.MOTION ID={{[0-9]+}}
; HIR-EMPTY:
; HIR-NEXT:} END SIMD ID={{[0-9]+}}
define void @two(ptr %a, i64 %n) {
entry:
  br label %dir.begin
dir.begin:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %outer
outer:
  %i = phi i64 [ 0, %dir.begin ], [ %i.next, %outer.latch ]
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  %k = add i64 %i, %j
  %g = getelementptr inbounds i32, ptr %a, i64 %k
  %gu = call token @llvm.directive.region.entry() [ "DIR.VPO.GUARD.MEM.MOTION"() ]
  store i32 1, ptr %g
  call void @llvm.directive.region.exit(token %gu) [ "DIR.VPO.END.GUARD.MEM.MOTION"() ]
  %j.next = add nuw nsw i64 %j, 1
  %c = icmp ne i64 %j.next, %n
  br i1 %c, label %inner, label %inner.exit, !llvm.loop !3
inner.exit:
  br label %outer.latch
outer.latch:
  %i.next = add nuw nsw i64 %i, 1
  %d = icmp ne i64 %i.next, %n
  br i1 %d, label %outer, label %outer.exit
outer.exit:
  br label %dir.end
dir.end:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

!0 = distinct !{!0, !1, !2}
!1 = !{!"llvm.loop.vectorize.width", i32 8}
!2 = !{!"llvm.loop.vectorize.ignore_profitability"}
!3 = distinct !{!3, !5}
!4 = distinct !{!4, !1}
!5 = !{!"llvm.loop.vectorize.width", i32 4}
