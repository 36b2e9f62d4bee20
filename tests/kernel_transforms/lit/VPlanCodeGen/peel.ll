; A scalar peel in front of the vector loop, its count computed at run time
; from the store's address (dynamic peeling, forced): ((address / 4) * 7)
; mod 8 iterations align the store to 32 bytes. A zero count skips the peel;
; a count that leaves no whole vector step sends the loop to the scalar
; remainder from its start; the peel is a copy of the source loop bounded
; by the count, marked vectorised and not to be unrolled, and named
; ".sl.clone", since the source loop itself runs as the scalar remainder,
; which starts from the vector code's merge block; the vector loop
; starts where the peel stopped, and its trip count is rounded after the
; peeled iterations. With the minimum profitable count, "peel.check.tc"
; enters the vector loop without the peel for shorter loops.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-enable-peeling -vplan-force-dyn-alignment -vplan-calc-min-profitable-dyn-peel-tc=false %s | FileCheck %s
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-enable-peeling -vplan-force-dyn-alignment %s | FileCheck %s --check-prefix=MIN
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s --check-prefix=OFF
; RUN: zemyx-opt -disable-output -mcpu=x86-64-v3 -zemyx-opt-report=high -passes='function(vpo-cfg-restructuring,vplan-vec),zemyx-ir-optreport-emitter' -vplan-enable-peeling -vplan-force-dyn-alignment %s 2>&1 | FileCheck %s --check-prefix=REPORT

target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: define void @scale(
; CHECK-NOT:     peel.check.tc
; CHECK:       [[Z:peel.checkz[0-9]+]]:
; CHECK:         %[[INT:.+]] = extractelement <8 x i64> %{{.+}}, i32 0
; CHECK-NEXT:    %[[Q:.+]] = udiv i64 %[[INT]], 4
; CHECK-NEXT:    %[[QM:.+]] = mul i64 %[[Q]], 7
; CHECK-NEXT:    %[[CNT:.+]] = urem i64 %[[QM]], 8
; CHECK-NEXT:    %peel.zero.check = icmp eq i64 0, %[[CNT]]
; CHECK-NEXT:    br i1 %peel.zero.check, label %[[PMERGE:merge.blk[0-9]+]], label %[[V:peel.checkv[0-9]+]]
; CHECK:       [[V]]:
; CHECK-NEXT:    %[[STEP:.+]] = add i64 %[[CNT]], 8
; CHECK-NEXT:    %[[FEW:.+]] = icmp ugt i64 %[[STEP]], %n
; CHECK-NEXT:    br i1 %[[FEW]], label %[[SMERGE:merge.blk[0-9]+]], label %[[PBLK:PeelBlk[0-9]+]]
; CHECK:       [[PBLK]]:
; CHECK-NEXT:    br label %loop.sl.clone
; CHECK:       [[PEXIT:VPlannedBB[0-9]*]]:
; CHECK-NEXT:    %[[PLAST:.+]] = phi i64 [ %i.next.sl.clone, %loop.sl.clone ]
; CHECK-NEXT:    br label %[[PMERGE]]
; CHECK:       [[PMERGE]]:
; CHECK-NEXT:    %[[START:.+]] = phi i64 [ 0, %[[Z]] ], [ %[[PLAST]], %[[PEXIT]] ]
; CHECK:         %n.adjst = sub nuw nsw i64 %n, %[[START]]
; CHECK:         %[[PAST:.+]] = icmp ugt i64 %{{.+}}, %n
; CHECK-NEXT:    %[[NONE:.+]] = icmp eq i64 0, %{{.+}}
; CHECK-NEXT:    %peel.vec.tc.skip = or i1 %[[PAST]], %[[NONE]]
; CHECK-NEXT:    br i1 %peel.vec.tc.skip, label %[[SMERGE]], label
; CHECK:       vector.body:
; CHECK-NEXT:    %{{.+}} = phi i64 [ %[[START]], %{{.+}} ], [ %{{.+}}, %vector.body ]
; CHECK:         store <8 x float>
; CHECK:       [[SMERGE]]:
; CHECK-NEXT:    %[[RSTART:.+]] = phi i64 [ %{{.+}}, %{{.+}} ], [ 0, %[[V]] ], [ %[[START]], %{{.+}} ]
; CHECK-NEXT:    br label %[[RBLK:RemBlk[0-9]+]]
; CHECK:       [[RBLK]]:
; CHECK-NEXT:    br label %loop{{$}}
; CHECK:       loop.sl.clone:
; CHECK-NEXT:    %i.sl.clone = phi i64 [ 0, %[[PBLK]] ], [ %i.next.sl.clone, %loop.sl.clone ]
; CHECK:         store float %w.sl.clone, ptr %po.sl.clone
; CHECK:         %c.sl.clone = icmp slt i64 %i.next.sl.clone, %[[CNT]]
; CHECK-NEXT:    br i1 %c.sl.clone, label %loop.sl.clone, label %[[PEXIT]], !llvm.loop ![[PLOOP:[0-9]+]]
; CHECK:       loop:
; CHECK-NEXT:    %i = phi i64 [ %[[RSTART]], %[[RBLK]] ], [ %i.next, %loop ]
; CHECK:         br i1 %c, label %loop, label %{{.+}}, !llvm.loop

; MIN-LABEL:   define void @scale(
; MIN:         [[TC:peel.check.tc[0-9]+]]:
; MIN-NEXT:      %[[SHORT:.+]] = icmp ult i64 %n, {{[0-9]+}}
; MIN-NEXT:      br i1 %[[SHORT]], label %[[PMERGE:merge.blk[0-9]+]], label %peel.checkz
; MIN:         [[PMERGE]]:
; MIN-NEXT:      phi i64 [ 0, %peel.checkz{{[0-9]+}} ], [ 0, %[[TC]] ], [ %{{.+}}, %{{.+}} ]

; OFF-LABEL:   define void @scale(
; OFF-NOT:       peel
; OFF:         ret void
; The report at high: the scalar peel's origin, its kind, count and the
; access it aligns, and why the main loop's accesses stay unaligned (the
; minimum-count check may skip the peel); then the main loop and the
; scalar remainder.
; REPORT-LABEL: Begin optimization report for: scale
; REPORT:       LOOP BEGIN
; REPORT-NEXT:  <Peeled loop for vectorization>
; REPORT-NEXT:      remark #15576: peel loop is dynamic
; REPORT-NEXT:      remark #15577: estimated number of scalar loop iterations peeled: 7
; REPORT-NEXT:      remark #15606: peeled by memref [dbg info n/a] (store)
; REPORT-NEXT:      remark #15605: The loop was created to align memory references
; REPORT-NEXT:  LOOP END
; REPORT-EMPTY:
; REPORT-NEXT:  LOOP BEGIN
; REPORT-NEXT:      remark #15301: SIMD LOOP WAS VECTORIZED
; REPORT:           remark #15450: unmasked unaligned unit stride loads: 1
; REPORT:       LOOP END
; REPORT-EMPTY:
; REPORT-NEXT:  LOOP BEGIN
; REPORT-NEXT:  <Remainder loop for vectorization>
; REPORT-NEXT:  LOOP END
define void @scale(ptr %a, ptr %out, i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %any = icmp sgt i64 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %pa = getelementptr inbounds float, ptr %a, i64 %i
  %v = load float, ptr %pa, align 4
  %w = fmul float %v, 3.0
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %w, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp slt i64 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Accesses aligned to 1 byte may sit where no count aligns them: the low
; bits are tested first, and a failing test sends the whole loop to the
; scalar remainder from its start.
; CHECK-LABEL: define void @bytes(
; CHECK:       [[L:peel.checkl[0-9]+]]:
; CHECK:         %[[LOW:.+]] = and i64 %{{.+}}, 3
; CHECK-NEXT:    %peel.lowbitzero.check = icmp eq i64 0, %[[LOW]]
; CHECK-NEXT:    br i1 %peel.lowbitzero.check, label %peel.checkz{{[0-9]+}}, label %[[SMERGE:merge.blk[0-9]+]]
; CHECK:       [[SMERGE]]:
; CHECK-NEXT:    phi i32 [ %{{.+}}, %{{.+}} ], [ 0, %[[L]] ],
define void @bytes(ptr %a, ptr %out, i32 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ie
  %va = load i32, ptr %pa, align 1
  %w = mul i32 %va, 3
  %po = getelementptr inbounds i32, ptr %out, i64 %ie
  store i32 %w, ptr %po, align 1
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; The peel loop's marks.
; CHECK-DAG:   ![[PLOOP]] = distinct !{![[PLOOP]], ![[VEC:[0-9]+]], ![[NOUNROLL:[0-9]+]]}
; CHECK-DAG:   ![[VEC]] = !{!"llvm.loop.isvectorized", i32 1}
; CHECK-DAG:   ![[NOUNROLL]] = !{!"llvm.loop.unroll.disable"}
