; Strided-access groups in the loops around the main vector loop: the
; main loop is grouped before it is unrolled, so each unrolled copy has its
; own wide load and store; the masked remainder's groups run under the
; remainder's lane mask, spread over each lane's two elements, when the
; options let it group without the cost model; with "vplan-rem-peel-vls"
; off the remainder keeps its gathers and scatters.
;
; The masked peel (dynamic, forced) runs the masked plan under the peel
; count: its groups are masked by the peel's lanes, spread over each lane's
; two elements, also under a lane condition, so that no lane at or past
; the count reads or writes its record; with "vplan-rem-peel-vls" off the
; peel keeps its gathers and scatters. The peel's report holds what its
; grouping did after its own remarks; when the masked plan also runs the
; masked remainder, the remainder's report holds its own remarks and
; groups, and the peel's none of the remainder's.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-force-uf=2 %s | FileCheck %s --check-prefix=UNROLL
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-use-cm-rem-peel-vls=false %s | FileCheck %s --check-prefix=REM
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-use-cm-rem-peel-vls=false -vplan-rem-peel-vls=false %s | FileCheck %s --check-prefix=NOREM
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-vls-level=always -vplan-enable-vectorized-peel -vplan-enable-peeling -vplan-force-dyn-alignment -vplan-calc-min-profitable-dyn-peel-tc=false %s | FileCheck %s --check-prefix=PEEL
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-vls-level=always -vplan-enable-vectorized-peel -vplan-enable-peeling -vplan-force-dyn-alignment -vplan-calc-min-profitable-dyn-peel-tc=false -vplan-rem-peel-vls=false %s | FileCheck %s --check-prefix=NOPEEL
; RUN: zemyx-opt -disable-output -mcpu=x86-64-v3 -zemyx-opt-report=high -passes='function(vpo-cfg-restructuring,vplan-vec),zemyx-ir-optreport-emitter' -vplan-vls-level=always -vplan-enable-vectorized-peel -vplan-enable-peeling -vplan-force-dyn-alignment -vplan-calc-min-profitable-dyn-peel-tc=false %s 2>&1 | FileCheck %s --check-prefixes=PREPORT,PREPORT-ALONE
; RUN: zemyx-opt -disable-output -mcpu=x86-64-v3 -zemyx-opt-report=high -passes='function(vpo-cfg-restructuring,vplan-vec),zemyx-ir-optreport-emitter' -vplan-vls-level=always -vplan-enable-vectorized-peel -vplan-enable-peeling -vplan-force-dyn-alignment -vplan-calc-min-profitable-dyn-peel-tc=false -vplan-masked-remainder-gain-threshold=0 -vplan-enable-non-masked-vectorized-remainder=false %s 2>&1 | FileCheck %s --check-prefixes=PREPORT,PREPORT-SHARED

target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; UNROLL-LABEL: define void @pairs_unrolled(
; UNROLL:       vector.body:
; UNROLL-NOT:     llvm.masked
; UNROLL:         %vls.load = load <16 x float>
; UNROLL:         store <16 x float>
; UNROLL-NOT:     llvm.masked
; UNROLL:         %vls.load{{[0-9]+}} = load <16 x float>
; UNROLL:         store <16 x float>
; UNROLL-NOT:     llvm.masked
; UNROLL:         br i1 %{{.*}}, label %vector.body
define void @pairs_unrolled(ptr %a, ptr %out, i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %any = icmp sgt i64 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %e = shl nuw nsw i64 %i, 1
  %o = or disjoint i64 %e, 1
  %pe = getelementptr inbounds float, ptr %a, i64 %e
  %po = getelementptr inbounds float, ptr %a, i64 %o
  %re = load float, ptr %pe, align 4
  %im = load float, ptr %po, align 4
  %s = fmul float %re, %im
  %d = fsub float %re, %im
  %qe = getelementptr inbounds float, ptr %out, i64 %e
  %qo = getelementptr inbounds float, ptr %out, i64 %o
  store float %s, ptr %qe, align 4
  store float %d, ptr %qo, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp slt i64 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; REM-LABEL:   define void @pairs_remainder(
; REM:         vector.body:
; REM:           %vls.load = load <16 x float>
; REM:           store <16 x float>
; REM-NOT:       llvm.masked.gather
; REM-NOT:       llvm.masked.scatter
; REM:           %vls.mask = shufflevector <8 x i1> %[[LANES:.*]], <8 x i1> zeroinitializer, <16 x i32> <i32 0, i32 0, i32 1, i32 1, i32 2, i32 2, i32 3, i32 3, i32 4, i32 4, i32 5, i32 5, i32 6, i32 6, i32 7, i32 7>
; REM-NEXT:      call <16 x float> @llvm.masked.load.v16f32.p0(ptr align 4 %{{.*}}, <16 x i1> %vls.mask, <16 x float> poison)
; REM:           %[[SMASK:.*]] = shufflevector <8 x i1> %[[LANES]], <8 x i1> zeroinitializer, <16 x i32> <i32 0, i32 0, i32 1, i32 1,
; REM-NEXT:      call void @llvm.masked.store.v16f32.p0(<16 x float> %{{.*}}, ptr align 4 %{{.*}}, <16 x i1> %[[SMASK]])
; REM-NOT:       llvm.masked.gather
; REM-NOT:       llvm.masked.scatter
; REM:         ret void
; NOREM-LABEL: define void @pairs_remainder(
; NOREM:       vector.body:
; NOREM:         %vls.load = load <16 x float>
; NOREM:         store <16 x float>
; NOREM-NOT:     vls.load
; NOREM-COUNT-2: call <8 x float> @llvm.masked.gather.v8f32.v8p0(
; NOREM-COUNT-2: call void @llvm.masked.scatter.v8f32.v8p0(
; NOREM-NOT:     vls.
; NOREM:       ret void
define void @pairs_remainder(ptr %a, ptr %out, i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  %any = icmp sgt i64 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %e = shl nuw nsw i64 %i, 1
  %o = or disjoint i64 %e, 1
  %pe = getelementptr inbounds float, ptr %a, i64 %e
  %po = getelementptr inbounds float, ptr %a, i64 %o
  %re = load float, ptr %pe, align 4
  %im = load float, ptr %po, align 4
  %s = fmul float %re, %im
  %d = fsub float %re, %im
  %qe = getelementptr inbounds float, ptr %out, i64 %e
  %qo = getelementptr inbounds float, ptr %out, i64 %o
  store float %s, ptr %qe, align 4
  store float %d, ptr %qo, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp slt i64 %i.next, %n
  br i1 %c, label %loop, label %done, !llvm.loop !0
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
; PEEL-LABEL:   define void @peel_pairs(
; PEEL:           %[[CNT:.+]] = urem i64 %{{.+}}, 8
; PEEL-NEXT:      %[[CNTI:.+]] = insertelement <8 x i64> poison, i64 %[[CNT]], i64 0
; PEEL-NEXT:      %[[CNTV:.+]] = shufflevector <8 x i64> %[[CNTI]], <8 x i64> poison, <8 x i32> zeroinitializer
; PEEL-NEXT:      %peel.zero.check = icmp eq i64 0, %[[CNT]]
; PEEL:           %[[LANES:.+]] = icmp ult <8 x i64> %vec.phi, %[[CNTV]]
; PEEL-NOT:       llvm.masked.gather
; PEEL:           %vls.mask = shufflevector <8 x i1> %[[LANES]], <8 x i1> zeroinitializer, <16 x i32> <i32 0, i32 0, i32 1, i32 1, i32 2, i32 2, i32 3, i32 3, i32 4, i32 4, i32 5, i32 5, i32 6, i32 6, i32 7, i32 7>
; PEEL-NEXT:      %vls.load = call <16 x float> @llvm.masked.load.v16f32.p0(ptr align 4 %{{.+}}, <16 x i1> %vls.mask, <16 x float> poison)
; PEEL:           %[[SMASK:.+]] = shufflevector <8 x i1> %[[LANES]], <8 x i1> zeroinitializer, <16 x i32> <i32 0, i32 0, i32 1, i32 1, i32 2, i32 2, i32 3, i32 3, i32 4, i32 4, i32 5, i32 5, i32 6, i32 6, i32 7, i32 7>
; PEEL-NEXT:      call void @llvm.masked.store.v16f32.p0(<16 x float> %{{.+}}, ptr align 4 %{{.+}}, <16 x i1> %[[SMASK]])
; PEEL-NOT:       llvm.masked.scatter
; PEEL:           call void @llvm.masked.store.v8f32.p0(<8 x float> %{{.+}}, ptr align 4 %{{.+}}, <8 x i1> %[[LANES]])
; PEEL:           %peel.vec.tc.skip =
; PEEL:         vector.body:
; PEEL:           %vls.load{{[0-9]+}} = load <16 x float>
; PEEL:           store <16 x float>
; PEEL-NOT:       llvm.masked.gather
; PEEL-NOT:       llvm.masked.scatter
; PEEL:           ret void
; NOPEEL-LABEL: define void @peel_pairs(
; NOPEEL-NOT:     vls.load
; NOPEEL-COUNT-2: call <8 x float> @llvm.masked.gather.v8f32.v8p0(
; NOPEEL-COUNT-2: call void @llvm.masked.scatter.v8f32.v8p0(
; NOPEEL:       vector.body:
; NOPEEL:         %vls.load{{[0-9]*}} = load <16 x float>
; NOPEEL:         store <16 x float>
; PREPORT-LABEL:          Begin optimization report for: peel_pairs
; PREPORT:                <Peeled loop for vectorization>
; PREPORT-NEXT:               remark #15437: peel loop was vectorized
; PREPORT:                    remark #15605:
; PREPORT-NEXT:               remark #15597: -- VLS-optimized vector load replaces 2 independent loads of stride 2
; PREPORT-NEXT:               remark #15598: load #1 from: pe
; PREPORT-NEXT:               remark #15598: load #2 from: po
; PREPORT-NEXT:               remark #15600: -- end VLS-optimized group
; PREPORT-NEXT:               remark #15597: -- VLS-optimized vector store replaces 2 independent stores of stride 2
; PREPORT-NEXT:               remark #15599: store #1 to: be
; PREPORT-NEXT:               remark #15599: store #2 to: bo
; PREPORT-NEXT:               remark #15600: -- end VLS-optimized group
; PREPORT-NOT:                remark #15440
; PREPORT:                    remark #15555: Masked VLS-optimized loads (each part of the group counted separately): 2
; PREPORT:                LOOP END
; PREPORT:                    remark #15301: SIMD LOOP WAS VECTORIZED
; PREPORT:                    remark #15554: Unmasked VLS-optimized loads
; PREPORT:                LOOP END
; PREPORT-SHARED-EMPTY:
; PREPORT-SHARED-NEXT:    LOOP BEGIN
; PREPORT-SHARED-NEXT:    <Remainder loop for vectorization>
; PREPORT-SHARED-NEXT:        remark #15440: remainder loop was vectorized (masked)
; PREPORT-SHARED-NEXT:        remark #15305: vectorization support: vector length 8
; PREPORT-SHARED-NEXT:        remark #15597: -- VLS-optimized vector load replaces 2 independent loads of stride 2
; PREPORT-SHARED-NEXT:        remark #15598: load #1 from: pe
; PREPORT-SHARED-NEXT:        remark #15598: load #2 from: po
; PREPORT-SHARED-NEXT:        remark #15600: -- end VLS-optimized group
; PREPORT-SHARED-NEXT:        remark #15597: -- VLS-optimized vector store replaces 2 independent stores of stride 2
; PREPORT-SHARED:             remark #15555: Masked VLS-optimized loads (each part of the group counted separately): 2
; PREPORT-SHARED:         LOOP END
; PREPORT-ALONE-NOT:          remark #15440
; PREPORT:                <Remainder loop for vectorization>
; PREPORT-NEXT:           LOOP END
define void @peel_pairs(ptr %a, ptr %b, ptr %out, i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %any = icmp sgt i64 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %e = shl nuw nsw i64 %i, 1
  %o = or disjoint i64 %e, 1
  %pe = getelementptr inbounds float, ptr %a, i64 %e
  %po = getelementptr inbounds float, ptr %a, i64 %o
  %re = load float, ptr %pe, align 4
  %im = load float, ptr %po, align 4
  %s = fmul float %re, %im
  %d = fsub float %re, %im
  %be = getelementptr inbounds float, ptr %b, i64 %e
  %bo = getelementptr inbounds float, ptr %b, i64 %o
  store float %s, ptr %be, align 4
  store float %d, ptr %bo, align 4
  ; Divisions make a masked peel iteration cheaper than its scalar ones.
  %w0 = fadd float %re, %im
  %w1 = fdiv float %w0, %s
  %w2 = fdiv float %w1, %d
  %w = fdiv float %w2, %re
  %q = getelementptr inbounds float, ptr %out, i64 %i
  store float %w, ptr %q, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp slt i64 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Under a lane condition the peel's group takes the peel's lanes that hold
; the condition.
; PEEL-LABEL:   define void @peel_guarded(
; PEEL:           %[[CNT:.+]] = urem i64 %{{.+}}, 8
; PEEL-NEXT:      %[[CNTI:.+]] = insertelement <8 x i64> poison, i64 %[[CNT]], i64 0
; PEEL-NEXT:      %[[CNTV:.+]] = shufflevector <8 x i64> %[[CNTI]], <8 x i64> poison, <8 x i32> zeroinitializer
; PEEL:           %[[LANES:.+]] = icmp ult <8 x i64> %vec.phi, %[[CNTV]]
; PEEL:           %[[ON:.+]] = select <8 x i1> %[[LANES]], <8 x i1> %{{.+}}, <8 x i1> zeroinitializer
; PEEL-NOT:       llvm.masked.gather
; PEEL:           %vls.mask = shufflevector <8 x i1> %[[ON]], <8 x i1> zeroinitializer, <16 x i32> <i32 0, i32 0, i32 1, i32 1, i32 2, i32 2, i32 3, i32 3, i32 4, i32 4, i32 5, i32 5, i32 6, i32 6, i32 7, i32 7>
; PEEL-NEXT:      %vls.load = call <16 x float> @llvm.masked.load.v16f32.p0(ptr align 4 %{{.+}}, <16 x i1> %vls.mask, <16 x float> poison)
; PEEL:           %peel.vec.tc.skip =
; PEEL:         vector.body:
; PEEL-NOT:       llvm.masked.gather
; PEEL:           ret void
; NOPEEL-LABEL: define void @peel_guarded(
; NOPEEL:         call <8 x float> @llvm.masked.gather.v8f32.v8p0(
; NOPEEL:       vector.body:
define void @peel_guarded(ptr %a, ptr %out, i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %any = icmp sgt i64 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %latch ]
  %q = getelementptr inbounds float, ptr %out, i64 %i
  %v = load float, ptr %q, align 4
  %on = fcmp ogt float %v, 0.0
  br i1 %on, label %then, label %latch
then:
  %e = shl nuw nsw i64 %i, 1
  %o = or disjoint i64 %e, 1
  %pe = getelementptr inbounds float, ptr %a, i64 %e
  %po = getelementptr inbounds float, ptr %a, i64 %o
  %re = load float, ptr %pe, align 4
  %im = load float, ptr %po, align 4
  %w0 = fmul float %re, %im
  %w1 = fdiv float %w0, %v
  %w2 = fdiv float %w1, %re
  %w = fdiv float %w2, %im
  store float %w, ptr %q, align 4
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp slt i64 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

!0 = distinct !{!0, !1, !2}
!1 = !{!"llvm.loop.zemyx.vector.vectorlength", i32 8}
!2 = !{!"llvm.loop.zemyx.vector.vecremainder"}
