; A vector remainder of VF 4 between a main loop of VF 8 unrolled twice and
; the scalar remainder, lowered from one merged plan: the remainder's test
; comes first and sends counts below its factor to the scalar loop, the
; main loop's test sends counts below its step to the vector remainder,
; which starts at the main loop's final and counts to its own vector trip
; count; "remtc.check" after each loop skips what is left when nothing is.
; The remainder is vector code already: marked vectorised, not unrolled.
; With the option off the merged plan has the scalar remainder only.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-force-uf=2 %s | FileCheck %s
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-force-uf=2 -vplan-enable-non-masked-vectorized-remainder=false %s | FileCheck %s --check-prefix=OFF
; RUN: zemyx-opt -disable-output -mcpu=x86-64-v3 -zemyx-opt-report=low -passes='function(vpo-cfg-restructuring,vplan-vec),zemyx-ir-optreport-emitter' -vplan-force-uf=2 %s 2>&1 | FileCheck %s --check-prefix=REPORT

target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: define void @scale(
; CHECK:         %[[R4:.+]] = and i64 %n, -4
; CHECK:         %vec.tc.check = icmp eq i64 0, %{{.+}}
; CHECK-NEXT:    br i1 %vec.tc.check, label %[[SMERGE:merge.blk[0-9]+]], label
; CHECK:         %[[R16:.+]] = and i64 %n, -16
; CHECK:         %vec.tc.check{{[0-9]+}} = icmp eq i64 0, %{{.+}}
; CHECK-NEXT:    br i1 %vec.tc.check{{[0-9]+}}, label %[[VMERGE:merge.blk[0-9]+]], label
; CHECK:       vector.body:
; CHECK:         load <8 x float>
; CHECK:         load <8 x float>
; CHECK:         br i1 %{{.+}}, label %vector.body, label %[[MEXIT:[^,]+]]
; CHECK:       [[MEXIT]]:
; CHECK-NEXT:    %[[MUL:.+]] = mul i64 1, %[[MTC:.+]]
; CHECK-NEXT:    %[[MFINAL:.+]] = add i64 0, %[[MUL]]
; CHECK:         %remtc.check = icmp eq i64 %{{.+}}, %[[MTC]]
; CHECK-NEXT:    br i1 %remtc.check, label %[[AFTERV:merge.blk[0-9]+]], label %[[VMERGE]]
; CHECK:       [[VMERGE]]:
; CHECK-NEXT:    %[[VSTART:.+]] = phi i64 [ %[[MFINAL]], %{{.+}} ], [ 0, %{{.+}} ]
; CHECK:         %[[VTC:.+]] = and i64 %n, -4
; CHECK:       [[VBODY:VPlannedBB[0-9]+]]:
; CHECK-NEXT:    %[[VIV:.+]] = phi i64 [ %[[VSTART]], %{{.+}} ], [ %[[VNEXT:.+]], %[[VBODY]] ]
; CHECK:         load <4 x float>
; CHECK:         store <4 x float>
; CHECK:         %[[VNEXT]] = add nuw nsw i64 %[[VIV]], 4
; CHECK-NEXT:    %[[VC:.+]] = icmp ult i64 %[[VNEXT]], %[[VTC]]
; CHECK-NEXT:    br i1 %[[VC]], label %[[VBODY]], label %{{.+}}, !llvm.loop ![[VLOOP:[0-9]+]]
; CHECK:       [[AFTERV]]:
; CHECK:         %remtc.check{{[0-9]+}} = icmp eq i64 %n, %{{.+}}
; CHECK-NEXT:    br i1 %remtc.check{{[0-9]+}}, label %final.merge, label %[[SMERGE]]
; CHECK:       final.merge:
; CHECK:       loop:
; CHECK-NOT:     <4 x float>
; CHECK:         br i1 %c, label %loop
; CHECK-DAG:   ![[VLOOP]] = distinct !{![[VLOOP]], ![[VEC:[0-9]+]], ![[NOUNROLL:[0-9]+]]}
; CHECK-DAG:   ![[VEC]] = !{!"llvm.loop.isvectorized", i32 1}

; OFF-LABEL:   define void @scale(
; OFF-NOT:       <4 x float>
; OFF:           %remtc.check = icmp eq i64 %n,
; OFF-NOT:       <4 x float>
; OFF:         ret void
; The report: the main loop with its factors, the vector remainder marked
; as one with its own length, and the scalar remainder after it.
; REPORT-LABEL: Begin optimization report for: scale
; REPORT:       LOOP BEGIN
; REPORT-NEXT:      remark #15301: SIMD LOOP WAS VECTORIZED
; REPORT-NEXT:      remark #15305: vectorization support: vector length 8
; REPORT-NEXT:      remark #15399: vectorization support: unroll factor 2
; REPORT-NEXT:  LOOP END
; REPORT-EMPTY:
; REPORT-NEXT:  LOOP BEGIN
; REPORT-NEXT:  <Remainder loop for vectorization>
; REPORT-NEXT:      remark #15439: remainder loop was vectorized (unmasked)
; REPORT-NEXT:      remark #15305: vectorization support: vector length 4
; REPORT-NEXT:  LOOP END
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
