; Strided-access groups in the loops around the main vector loop: the
; main loop is grouped before it is unrolled, so each unrolled copy has its
; own wide load and store; the masked remainder's groups run under the
; remainder's lane mask, spread over each lane's two elements, when the
; options let it group without the cost model; with "vplan-rem-peel-vls"
; off the remainder keeps its gathers and scatters.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-force-uf=2 %s | FileCheck %s --check-prefix=UNROLL
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-use-cm-rem-peel-vls=false %s | FileCheck %s --check-prefix=REM
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-use-cm-rem-peel-vls=false -vplan-rem-peel-vls=false %s | FileCheck %s --check-prefix=NOREM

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
!0 = distinct !{!0, !1, !2}
!1 = !{!"llvm.loop.zemyx.vector.vectorlength", i32 8}
!2 = !{!"llvm.loop.zemyx.vector.vecremainder"}
