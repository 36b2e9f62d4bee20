; Metadata the wide accesses carry for the passes after the vectoriser.
;
; A non-temporal store stays non-temporal only where each wide store fills
; one aligned unit of its own size: the wide type's allocation size equals
; the access's alignment (32 bytes at 8 floats, 64 at 8 float2s). A smaller
; or a larger alignment drops it; the masked and the reversed wide stores
; keep it like the plain one; a scatter never carries it.
;
; With dynamic peeling the access the peel aligns, and only it, carries
; "zemyx.preferred_alignment" with the peel's target in bytes (VF elements:
; 32 at 8 floats, 64 at 16 floats or 8 doubles), which the work-group loops
; read to peel work-items; the other unit-stride accesses, gathers and
; scatters never do, nor does anything without the peeling.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s --check-prefix=NT --implicit-check-not=zemyx.preferred_alignment
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-enable-peeling -vplan-force-dyn-alignment %s | FileCheck %s --check-prefix=PEEL
; RUN: zemyx-opt -S -mcpu=x86-64-v4 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-enable-peeling -vplan-force-dyn-alignment %s | FileCheck %s --check-prefix=PEEL16

target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; NT-LABEL: define void @nt_whole(
; NT:       vector.body:
; NT:         store <8 x float> %{{.+}}, ptr %{{.+}}, align 32, !nontemporal ![[NTMD:[0-9]+]]
; NT:       VPlannedBB
define void @nt_whole(ptr %a, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds float, ptr %a, i64 %i
  %v = load float, ptr %pa, align 4
  %w = fmul float %v, 3.0
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %w, ptr %po, align 32, !nontemporal !0
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; 16 bytes for a 32-byte store, and 64 bytes for it: neither is one unit.
; NT-LABEL: define void @nt_other_alignments(
; NT:       vector.body:
; NT:         store <8 x float> %{{.+}}, ptr %{{.+}}, align 16{{$}}
; NT:         store <8 x float> %{{.+}}, ptr %{{.+}}, align 64{{$}}
; NT:       VPlannedBB
define void @nt_other_alignments(ptr %a, ptr %out, ptr %out2) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds float, ptr %a, i64 %i
  %v = load float, ptr %pa, align 4
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %v, ptr %po, align 16, !nontemporal !0
  %po2 = getelementptr inbounds float, ptr %out2, i64 %i
  store float %v, ptr %po2, align 64, !nontemporal !0
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Stored backwards the reversed store keeps the node; two floats a lane
; are one 64-byte store; a scatter (every other element) has none; under a
; lane condition the masked store and the masked reversed store keep it.
; NT-LABEL: define void @nt_forms(
; NT:       vector.body:
; NT:         %[[REV:.+]] = shufflevector <8 x float> %{{.+}}, <8 x float> poison, <8 x i32> <i32 7, i32 6, i32 5, i32 4, i32 3, i32 2, i32 1, i32 0>
; NT-NEXT:    store <8 x float> %[[REV]], ptr %{{.+}}, align 32, !nontemporal ![[NTMD]]
; NT:         store <16 x float> %{{.+}}, ptr %{{.+}}, align 64, !nontemporal ![[NTMD]]
; NT:         call void @llvm.masked.scatter.v8f32.v8p0(<8 x float> %{{.+}}, <8 x ptr> align 32 %{{.+}}, <8 x i1> splat (i1 true)){{$}}
; NT:         call void @llvm.masked.store.v8f32.p0(<8 x float> %{{.+}}, ptr align 32 %{{.+}}, <8 x i1> %{{.+}}), !nontemporal ![[NTMD]]
; NT:         call void @llvm.masked.store.v8f32.p0(<8 x float> %reverse{{.*}}, ptr align 32 %{{.+}}, <8 x i1> %reverse{{.*}}), !nontemporal ![[NTMD]]
; NT:       VPlannedBB
define void @nt_forms(ptr %a, ptr %out, ptr %rev, ptr %pairs, ptr %spread, ptr %rev2) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds float, ptr %a, i64 %i
  %v = load float, ptr %pa, align 4
  %back = sub nsw i64 63, %i
  %pr = getelementptr inbounds float, ptr %rev, i64 %back
  store float %v, ptr %pr, align 32, !nontemporal !0
  %pp = getelementptr inbounds <2 x float>, ptr %pairs, i64 %i
  %pair = insertelement <2 x float> splat (float 1.0), float %v, i64 0
  store <2 x float> %pair, ptr %pp, align 64, !nontemporal !0
  %i2 = shl nuw nsw i64 %i, 1
  %ps = getelementptr inbounds float, ptr %spread, i64 %i2
  store float %v, ptr %ps, align 32, !nontemporal !0
  %pos = fcmp ogt float %v, 0.0
  br i1 %pos, label %then, label %latch
then:
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %v, ptr %po, align 32, !nontemporal !0
  %pr2 = getelementptr inbounds float, ptr %rev2, i64 %back
  store float %v, ptr %pr2, align 32, !nontemporal !0
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; NT: ![[NTMD]] = !{i32 1}

; The peel aligns the store (a store wins a tie): it alone is marked, at
; 32 bytes for 8 floats and 64 for 16; not the other unit-stride load, the
; gather or the group load of b[3i], nor the masked remainder's accesses.
; PEEL-LABEL: define void @peel_store(
; PEEL:       vector.body:
; PEEL:         %wide.load = load <8 x float>, ptr %{{.+}}, align 4{{$}}
; PEEL:         %wide.masked.gather = call <8 x float> @llvm.masked.gather.v8f32.v8p0(<8 x ptr> align 4 %{{.+}}, <8 x i1> splat (i1 true), <8 x float> poison){{$}}
; PEEL:         store <8 x float> %{{.+}}, ptr %{{.+}}, align 4, !zemyx.preferred_alignment ![[A32:[0-9]+]]
; PEEL-NOT:     zemyx.preferred_alignment
; PEEL:       loop.sl.clone:
; PEEL16-LABEL: define void @peel_store(
; PEEL16:       vector.body:
; PEEL16:         %wide.load = load <16 x float>, ptr %{{.+}}, align 4{{$}}
; PEEL16:         %vls.load = call <64 x float> @llvm.masked.load.v64f32.p0({{.+}}){{$}}
; PEEL16:         store <16 x float> %{{.+}}, ptr %{{.+}}, align 4, !zemyx.preferred_alignment ![[A64:[0-9]+]]
; PEEL16-NOT:     zemyx.preferred_alignment
; PEEL16:       loop.sl.clone:
define void @peel_store(ptr %a, ptr %b, ptr %out, i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  %any = icmp sgt i64 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %pa = getelementptr inbounds float, ptr %a, i64 %i
  %v = load float, ptr %pa, align 4
  %i3 = mul nuw nsw i64 %i, 3
  %pb = getelementptr inbounds float, ptr %b, i64 %i3
  %u = load float, ptr %pb, align 4
  %w = fadd float %v, %u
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

; Only loads are unit stride: the peel aligns a load (8 doubles, 64 bytes),
; under a lane condition the masked load; the store is a scatter.
; PEEL-LABEL: define void @peel_load(
; PEEL:       vector.body:
; PEEL:         %wide.masked.load = call <8 x double> @llvm.masked.load.v8f64.p0(ptr align 8 %{{.+}}, <8 x i1> %{{.+}}, <8 x double> poison), !zemyx.preferred_alignment ![[A64D:[0-9]+]]
; PEEL:         call void @llvm.masked.scatter.v8f64.v8p0({{.+}}){{$}}
; PEEL-NOT:     zemyx.preferred_alignment
; PEEL:       loop.sl.clone:
define void @peel_load(ptr %a, ptr %out, i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %any = icmp sgt i64 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %latch ]
  %odd = and i64 %i, 1
  %take = icmp eq i64 %odd, 0
  br i1 %take, label %then, label %latch
then:
  %pa = getelementptr inbounds double, ptr %a, i64 %i
  %v = load double, ptr %pa, align 8
  %i2 = shl nuw nsw i64 %i, 1
  %po = getelementptr inbounds double, ptr %out, i64 %i2
  store double %v, ptr %po, align 8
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

; PEEL-DAG: ![[A32]] = !{i32 32}
; PEEL-DAG: ![[A64D]] = !{i32 64}
; PEEL16: ![[A64]] = !{i32 64}

!0 = !{i32 1}
