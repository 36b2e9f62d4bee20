; Remainder forms around a peel and around calls.
;
; With a peel: arrays aligned to 64 bytes read from element 3 on: a static peel of
; 5 iterations aligns them to 32 bytes. With a masked remainder taken at any
; gain, "peel.checkz" falls straight on, "peel.checkv" sends counts below
; one peel and one vector step to the scalar remainder, and so does the
; masked remainder's threshold (5) on the whole count; the vector loop
; starts at 5, its accesses aligned to 32 bytes by the peel (every path into
; it runs the peel), and the masked loop starts from the counter the vector loop,
; or the peel alone, stopped at, where its own threshold check tests what
; is left.
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-masked-remainder-gain-threshold=0 -vplan-enable-non-masked-vectorized-remainder=false %s | FileCheck %s --check-prefix=PEEL
;
; With the masked peel ("vplan-enable-vectorized-peel"): the five peel
; iterations run as one masked iteration of 8 lanes, lanes below 5, in
; front of the vector loop, which starts at 5.
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-enable-vectorized-peel %s | FileCheck %s --check-prefix=MPEEL
;
;
; The masked peel with a masked remainder taken at any gain: the masked
; plan runs twice, as the peel (lanes below 5) and, copied, as the
; remainder, whose threshold check (5) sends what the vector loop leaves,
; when below it, to the scalar remainder, and so does the whole count
; below 5 at the top; the remainder starts where the vector loop stopped,
; or at 5 when a count too short for a vector step after the peel skips it.
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-enable-vectorized-peel -vplan-masked-remainder-gain-threshold=0 -vplan-enable-non-masked-vectorized-remainder=false %s | FileCheck %s --check-prefix=MPEELREM
; RUN: zemyx-opt -disable-output -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-enable-vectorized-peel -vplan-masked-remainder-gain-threshold=0 -vplan-enable-non-masked-vectorized-remainder=false -vplan-print-vec-scenario -vplan-vec-range=1 %s 2>&1 | FileCheck %s --check-prefix=MPEELSCEN
;
; With a call: an intrinsic touching no memory, in a loop unrolled twice at
; VF 8: the vector remainder of VF 4 widens it at its own factor. Other
; calls are decided again at the remainder's factor: a function with
; variants of 8 and 4 lanes calls each in its own loop; with its 8-lane
; variant alone, the remainder selection takes is of VF 8, which calls it
; again. A pair passed by value gets a copy per lane in each loop: 8 for
; the vector loop, 4 for its remainder, each filled right before the call.
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s --check-prefix=CALL

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare i32 @llvm.smax.i32(i32, i32)

; PEEL-LABEL: define void @off3(
; PEEL:       {{^}}peel.checkz{{[0-9]+}}:
; PEEL-NEXT:    br label %[[V:peel.checkv[0-9]+]]
; PEEL:       {{^}}[[V]]:
; PEEL-NEXT:    %[[SHORT:.+]] = icmp ugt i32 13, %n
; PEEL-NEXT:    br i1 %[[SHORT]], label %[[SREM:merge.blk[0-9]+]], label %[[MCHK:VPlannedBB[0-9]*]]
; PEEL:       {{^}}[[MCHK]]:
; PEEL-NEXT:    %[[FEW:.+]] = icmp ult i32 %n, 5
; PEEL-NEXT:    br i1 %[[FEW]], label %[[SREM]], label %{{PeelBlk[0-9]+}}
; PEEL:         %[[PAST:.+]] = icmp ugt i32 13, %n
; PEEL-NEXT:    %[[NONE:.+]] = icmp eq i32 0, %{{.+}}
; PEEL-NEXT:    %peel.vec.tc.skip = or i1 %[[PAST]], %[[NONE]]
; PEEL-NEXT:    br i1 %peel.vec.tc.skip, label %[[MREM:merge.blk[0-9]+]], label
; PEEL:       vector.body:
; PEEL-NEXT:    %uni.phi = phi i32 [ 5, %{{.+}} ]
; PEEL:         load <8 x float>, ptr %{{.+}}, align 32
; PEEL:         load <8 x float>, ptr %{{.+}}, align 32
; PEEL:         store <8 x float> %{{.+}}, ptr %{{.+}}, align 32
; PEEL:         %remtc.check = icmp eq i32 %n, %n.vec
; PEEL-NEXT:    br i1 %remtc.check, label %final.merge, label %[[MREM]]
; PEEL:       {{^}}[[MREM]]:
; PEEL-NEXT:    %[[IV:.+]] = phi i32 [ %{{.+}}, %{{.+}} ], [ %i.next.sl.clone.lcssa, %{{.+}} ]
; PEEL:         %[[LEFT:.+]] = sub i32 %n, %[[IV]]
; PEEL-NEXT:    %[[LOW:.+]] = icmp ult i32 %[[LEFT]], 5
; PEEL-NEXT:    br i1 %[[LOW]], label %[[SREM]], label
; PEEL:         call void @llvm.masked.store.v8f32.p0(
; PEEL:       {{^}}[[SREM]]:
; PEEL-NEXT:    phi i32 [ %[[IV]], %{{.+}} ], [ 0, %[[V]] ], [ 0, %[[MCHK]] ]
; PEEL:       {{^}}final.merge:
; PEEL:       loop.sl.clone:
; PEEL:         %c.sl.clone = icmp slt i32 %i.next.sl.clone, 5
; MPEEL-LABEL: define void @off3(
; MPEEL:         %[[SHORT:.+]] = icmp ugt i32 13, %n
; MPEEL-NEXT:    br i1 %[[SHORT]], label %{{merge.blk[0-9]+}}, label
; MPEEL:         %[[LANES:.+]] = icmp ult <8 x i32> %vec.phi, splat (i32 5)
; MPEEL:         call void @llvm.masked.store.v8f32.p0(<8 x float> %{{.+}}, ptr align 4 %{{.+}}, <8 x i1> %[[LANES]])
; MPEEL:         icmp ult <8 x i32> %{{.+}}, splat (i32 5)
; MPEEL:         %[[PAST:.+]] = icmp ugt i32 13, %n
; MPEEL-NEXT:    %[[NONE:.+]] = icmp eq i32 0, %{{.+}}
; MPEEL-NEXT:    %peel.vec.tc.skip = or i1 %[[PAST]], %[[NONE]]
; MPEEL:       vector.body:
; MPEEL-NEXT:    %uni.phi{{[0-9]*}} = phi i32 [ 5, %{{.+}} ]
; MPEEL-NOT:     loop.{{peel|sl.clone}}:
; MPEELSCEN:      peel: masked, VF 8
; MPEELSCEN-NEXT: main: vector, VF 8, UF 1
; MPEELSCEN-NEXT: remainder: masked, VF 8
; MPEELSCEN-NEXT: remainder: scalar, VF 1
; MPEELSCEN-NEXT: min peel trip count: 0, masked remainder trip count threshold: 5
; MPEELREM-LABEL: define void @off3(
; MPEELREM:         %[[SHORT:.+]] = icmp ugt i32 13, %n
; MPEELREM-NEXT:    br i1 %[[SHORT]], label %[[SREM:merge.blk[0-9]+]], label
; MPEELREM:         %[[FEW:.+]] = icmp ult i32 %n, 5
; MPEELREM-NEXT:    br i1 %[[FEW]], label %[[SREM]], label
; MPEELREM:         %[[LANES:.+]] = icmp ult <8 x i32> %vec.phi, splat (i32 5)
; MPEELREM:         call void @llvm.masked.store.v8f32.p0(<8 x float> %{{.+}}, ptr align 4 %{{.+}}, <8 x i1> %[[LANES]])
; MPEELREM:         %[[PAST:.+]] = icmp ugt i32 13, %n
; MPEELREM-NEXT:    %[[NONE:.+]] = icmp eq i32 0, %{{.+}}
; MPEELREM-NEXT:    %peel.vec.tc.skip = or i1 %[[PAST]], %[[NONE]]
; MPEELREM-NEXT:    br i1 %peel.vec.tc.skip, label %[[MREM:merge.blk[0-9]+]], label
; MPEELREM:       vector.body:
; MPEELREM-NEXT:    %uni.phi{{[0-9]*}} = phi i32 [ 5, %{{.+}} ]
; MPEELREM:         %remtc.check = icmp eq i32 %n, %n.vec
; MPEELREM-NEXT:    br i1 %remtc.check, label %final.merge, label %[[MREM]]
; MPEELREM:       {{^}}[[MREM]]:
; MPEELREM-NEXT:    %[[IV:.+]] = phi i32 [ %{{.+}}, %{{.+}} ], [ 5, %{{.+}} ]
; MPEELREM:         %[[LEFT:.+]] = sub i32 %n, %[[IV]]
; MPEELREM-NEXT:    %[[LOW:.+]] = icmp ult i32 %[[LEFT]], 5
; MPEELREM-NEXT:    br i1 %[[LOW]], label %[[SREM]], label
; MPEELREM:         %[[RLANES:.+]] = icmp ult <8 x i32> %vec.phi{{[0-9]+}}, %broadcast.splat
; MPEELREM:         call void @llvm.masked.store.v8f32.p0(<8 x float> %{{.+}}, ptr align 4 %{{.+}}, <8 x i1> %[[RLANES]])
; MPEELREM:       {{^}}[[SREM]]:
; MPEELREM-NEXT:    phi i32 [ %[[IV]], %{{.+}} ], [ 0, %{{.+}} ], [ 0, %{{.+}} ]
; MPEELREM-NOT:   loop.{{peel|sl.clone}}:
define void @off3(ptr align 64 %a, ptr align 64 %b, ptr align 64 %out, i32 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw nsw i64 %ie, 3
  %pa = getelementptr inbounds float, ptr %a, i64 %g
  %va = load float, ptr %pa, align 4
  %pb = getelementptr inbounds float, ptr %b, i64 %g
  %vb = load float, ptr %pb, align 4
  %s = fadd float %va, %vb
  %po = getelementptr inbounds float, ptr %out, i64 %g
  store float %s, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CALL-LABEL: define void @clamp(
; CALL:       vector.body:
; CALL:         call <8 x i32> @llvm.smax.v8i32(
; CALL:         call <8 x i32> @llvm.smax.v8i32(
; CALL:         call <4 x i32> @llvm.smax.v4i32(
; CALL:         call i32 @llvm.smax.i32(
define void @clamp(ptr %a, ptr %out, i32 %n) {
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
  %va = load i32, ptr %pa, align 4
  %m = call i32 @llvm.smax.i32(i32 %va, i32 7)
  %po = getelementptr inbounds i32, ptr %out, i64 %ie
  store i32 %m, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done, !llvm.loop !0
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CALL-LABEL: define void @variant_both(
; CALL:       vector.body:
; CALL:         call <8 x i32> @mix8(
; CALL:         call <8 x i32> @mix8(
; CALL:         %remtc.check =
; CALL:         call <4 x i32> @mix4(
; CALL:       loop:
; CALL:         call i32 @mix(
; CALL-LABEL: define void @variant_eight(
; CALL:       vector.body:
; CALL:         call <8 x i32> @mix8(
; CALL:         call <8 x i32> @mix8(
; CALL:         %remtc.check =
; CALL-NOT:     x i32> @mix4(
; CALL:         call <8 x i32> @mix8(
; CALL:       loop:
; CALL:         call i32 @mix(
; CALL-LABEL: define void @variant_byval(
; CALL:         %[[MAIN:.*]] = alloca [8 x %Pair]
; CALL:         %[[REM:.*]] = alloca [4 x %Pair]
; CALL:       vector.body:
; CALL:         call void @llvm.memcpy.p0.p0.i64(ptr %[[MAIN]].base.addr.extract.7.,
; CALL:         call <8 x i32> @bv_take8(<8 x ptr> %[[MAIN]].base.addr)
; CALL:         call <8 x i32> @bv_take8(<8 x ptr> %[[MAIN]].base.addr)
; CALL:         %remtc.check =
; CALL:         call void @llvm.memcpy.p0.p0.i64(ptr %[[REM]].base.addr.extract.3.,
; CALL:         call <4 x i32> @bv_take4(<4 x ptr> %[[REM]].base.addr)
; CALL:       loop:
; CALL:         call i32 @bv_take(ptr byval(%Pair) align 4 %pa)
; CALL-LABEL: define void @after_calls(

define void @variant_both(ptr %a, ptr %out, i32 %n) {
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
  %va = load i32, ptr %pa, align 4
  %m = call i32 @mix(i32 %va) #1
  %po = getelementptr inbounds i32, ptr %out, i64 %ie
  store i32 %m, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done, !llvm.loop !0
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @variant_eight(ptr %a, ptr %out, i32 %n) {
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
  %va = load i32, ptr %pa, align 4
  %m = call i32 @mix(i32 %va) #2
  %po = getelementptr inbounds i32, ptr %out, i64 %ie
  store i32 %m, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done, !llvm.loop !0
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @variant_byval(ptr %a, ptr %out, i32 %n) {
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
  %m = call i32 @bv_take(ptr byval(%Pair) align 4 %pa) #4
  %po = getelementptr inbounds i32, ptr %out, i64 %ie
  store i32 %m, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done, !llvm.loop !0
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @after_calls() {
  ret void
}

declare i32 @mix(i32) #3
declare <8 x i32> @mix8(<8 x i32>)
declare <4 x i32> @mix4(<4 x i32>)

%Pair = type { i32, i32 }
declare i32 @bv_take(ptr byval(%Pair) align 4) #5
declare <8 x i32> @bv_take8(<8 x ptr>) #5
declare <4 x i32> @bv_take4(<4 x ptr>) #5

attributes #1 = { "vector-variants"="_ZGVbN8v_mix(mix8),_ZGVbN4v_mix(mix4)" }
attributes #2 = { "vector-variants"="_ZGVbN8v_mix(mix8)" }
attributes #3 = { nounwind willreturn memory(none) }
attributes #4 = { "vector-variants"="_ZGVbN8v_bv_take(bv_take8),_ZGVbN4v_bv_take(bv_take4)" }
attributes #5 = { nounwind willreturn memory(argmem: readwrite) }

!0 = distinct !{!0, !1}
!1 = !{!"llvm.loop.unroll.count", i32 2}
