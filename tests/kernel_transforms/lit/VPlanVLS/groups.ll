; Neighbouring strided accesses of SIMD lane loops: loads of one stride
; within 64 bytes become one wide load plus a shuffle per member, and
; stores one chain of shuffles into one wide store. A wide load whose
; lanes leave the last elements unused reads only the used ones; under a
; lane condition the lane mask is spread over each lane's elements; a
; negative stride loads from the last lane's record and reverses the lane
; groups. Members of different types share the integer granularity; a
; stride above 64 bytes stays gathers. Without grouping ("never") the
; accesses are gathers and scatters. The 512-bit tier is checked on the
; dump only.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -vplan-vls-level=always -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s --check-prefix=AUTO
; RUN: zemyx-opt -S -mcpu=x86-64-v4 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s --check-prefix=AUTO
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -vplan-vls-level=never -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s --check-prefix=NEVER
; RUN: zemyx-opt -disable-output -mcpu=x86-64-v3 -vplan-vls-level=always -zemyx-opt-report=high -passes='function(vpo-cfg-restructuring,vplan-vec),zemyx-ir-optreport-emitter' %s 2>&1 | FileCheck %s --check-prefix=REPORT
; RUN: zemyx-opt -disable-output -mcpu=x86-64-v3 -vplan-vls-level=always -zemyx-opt-report=medium -passes='function(vpo-cfg-restructuring,vplan-vec),zemyx-ir-optreport-emitter' %s 2>&1 | FileCheck %s --check-prefix=REPORT-MED --implicit-check-not='VLS-optimized'

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: define void @pairs(
; CHECK:       vector.body:
; CHECK-NOT:     llvm.masked
; CHECK:         %vls.load = load <8 x float>, ptr %[[BASE:.*]], align 4
; CHECK-NEXT:    %vp.re = shufflevector <8 x float> %vls.load, <8 x float> poison, <4 x i32> <i32 0, i32 2, i32 4, i32 6>
; CHECK-NEXT:    %vp.im = shufflevector <8 x float> %vls.load, <8 x float> poison, <4 x i32> <i32 1, i32 3, i32 5, i32 7>
; CHECK:         %vp.vls.insert = shufflevector <8 x float> undef, <8 x float> %{{.*}}, <8 x i32> <i32 8, i32 1, i32 9, i32 3, i32 10, i32 5, i32 11, i32 7>
; CHECK:         %vp.vls.insert{{.*}} = shufflevector <8 x float> %vp.vls.insert, <8 x float> %{{.*}}, <8 x i32> <i32 0, i32 8, i32 2, i32 9, i32 4, i32 10, i32 6, i32 11>
; CHECK-NEXT:    store <8 x float> %vp.vls.insert{{.*}}, ptr %{{.*}}, align 4
; CHECK-NOT:     llvm.masked
; CHECK:         br i1
; AUTO-LABEL:  define void @pairs(
; AUTO-NOT:      llvm.masked
; AUTO:          %vls.load = load <8 x float>
; AUTO-NOT:      llvm.masked
; AUTO:          store <8 x float>
; AUTO-NOT:      llvm.masked
; AUTO:        ret void
; NEVER-LABEL: define void @pairs(
; NEVER-NOT:     vls.load
; NEVER-COUNT-2: call <4 x float> @llvm.masked.gather.v4f32.v4p0(
; NEVER-COUNT-2: call void @llvm.masked.scatter.v4f32.v4p0(
; NEVER-NOT:     vls.
; NEVER:       ret void
; The loop's report names each group and its members (at high only) and
; counts every member among the grouped accesses.
; REPORT-LABEL: Begin optimization report for: pairs
; REPORT:         remark #15301: SIMD LOOP WAS VECTORIZED
; REPORT:         remark #15597: -- VLS-optimized vector load replaces 2 independent loads of stride 2
; REPORT-NEXT:    remark #15598: load #1 from: pe
; REPORT-NEXT:    remark #15598: load #2 from: po
; REPORT-NEXT:    remark #15600: -- end VLS-optimized group
; REPORT-NEXT:    remark #15597: -- VLS-optimized vector store replaces 2 independent stores of stride 2
; REPORT-NEXT:    remark #15599: store #1 to: qe
; REPORT-NEXT:    remark #15599: store #2 to: qo
; REPORT-NEXT:    remark #15600: -- end VLS-optimized group
; REPORT:         remark #15447: --- begin vector loop memory reference summary ---
; REPORT-NOT:     gather
; REPORT-NEXT:    remark #15554: Unmasked VLS-optimized loads (each part of the group counted separately): 2
; REPORT-NEXT:    remark #15556: Unmasked VLS-optimized stores (each part of the group counted separately): 2
; REPORT-NEXT:    remark #15474: --- end vector loop memory reference summary ---
; REPORT-MED-LABEL: Begin optimization report for: pairs
; REPORT-MED:       remark #15301: SIMD LOOP WAS VECTORIZED
define void @pairs(ptr %a, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %e = shl nuw nsw i64 %i, 1
  %o = or disjoint i64 %e, 1
  %pe = getelementptr inbounds float, ptr %a, i64 %e
  %po = getelementptr inbounds float, ptr %a, i64 %o
  %re = load float, ptr %pe, align 4
  %im = load float, ptr %po, align 4
  %s = fadd float %re, %im
  %d = fsub float %re, %im
  %qe = getelementptr inbounds float, ptr %out, i64 %e
  %qo = getelementptr inbounds float, ptr %out, i64 %o
  store float %s, ptr %qe, align 4
  store float %d, ptr %qo, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Three fields at a stride of 12 bytes: 12 of the 16 elements are used,
; and only those are read.
; CHECK-LABEL: define void @triples(
; CHECK:         %vls.load = load <12 x i32>, ptr
; CHECK-NEXT:    %[[W:.*]] = shufflevector <12 x i32> %vls.load, <12 x i32> poison, <16 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7, i32 8, i32 9, i32 10, i32 11, i32 poison, i32 poison, i32 poison, i32 poison>
; CHECK-NEXT:    %vp.x = shufflevector <16 x i32> %[[W]], <16 x i32> poison, <4 x i32> <i32 0, i32 3, i32 6, i32 9>
; CHECK-NEXT:    %vp.y = shufflevector <16 x i32> %[[W]], <16 x i32> poison, <4 x i32> <i32 1, i32 4, i32 7, i32 10>
; CHECK-NEXT:    %vp.z = shufflevector <16 x i32> %[[W]], <16 x i32> poison, <4 x i32> <i32 2, i32 5, i32 8, i32 11>
define void @triples(ptr %a, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %b = mul nuw nsw i64 %i, 3
  %b1 = add nuw nsw i64 %b, 1
  %b2 = add nuw nsw i64 %b, 2
  %p0 = getelementptr inbounds i32, ptr %a, i64 %b
  %p1 = getelementptr inbounds i32, ptr %a, i64 %b1
  %p2 = getelementptr inbounds i32, ptr %a, i64 %b2
  %x = load i32, ptr %p0, align 4
  %y = load i32, ptr %p1, align 4
  %z = load i32, ptr %p2, align 4
  %xy = add i32 %x, %y
  %s = add i32 %xy, %z
  %q = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %s, ptr %q, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A float and an i32 field: the group is read as i32, the float bit-cast.
; CHECK-LABEL: define void @mixed(
; CHECK:         %vls.load = load <8 x i32>, ptr
; CHECK-NEXT:    %vp.f = shufflevector <8 x i32> %vls.load, <8 x i32> poison, <4 x i32> <i32 0, i32 2, i32 4, i32 6>
; CHECK-NEXT:    %[[F:.*]] = bitcast <4 x i32> %vp.f to <4 x float>
; CHECK-NEXT:    %vp.n = shufflevector <8 x i32> %vls.load, <8 x i32> poison, <4 x i32> <i32 1, i32 3, i32 5, i32 7>
; CHECK-NEXT:    sitofp <4 x i32> %vp.n to <4 x float>
define void @mixed(ptr %a, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %e = shl nuw nsw i64 %i, 1
  %o = or disjoint i64 %e, 1
  %pe = getelementptr inbounds float, ptr %a, i64 %e
  %po = getelementptr inbounds i32, ptr %a, i64 %o
  %f = load float, ptr %pe, align 4
  %n = load i32, ptr %po, align 4
  %nf = sitofp i32 %n to float
  %s = fmul float %f, %nf
  %q = getelementptr inbounds float, ptr %out, i64 %i
  store float %s, ptr %q, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Under a lane condition each lane's bit covers both of its elements.
; CHECK-LABEL: define void @guarded(
; CHECK:         %[[ON:.*]] = fcmp ogt <4 x float>
; CHECK:         %vls.mask = shufflevector <4 x i1> %[[ON]], <4 x i1> zeroinitializer, <8 x i32> <i32 0, i32 0, i32 1, i32 1, i32 2, i32 2, i32 3, i32 3>
; CHECK-NEXT:    %vls.load = call <8 x float> @llvm.masked.load.v8f32.p0(ptr align 4 %{{.*}}, <8 x i1> %vls.mask, <8 x float> poison)
; CHECK-NOT:     llvm.masked.gather
; CHECK:         call void @llvm.masked.store.v4f32.p0(
define void @guarded(ptr %a, ptr %k, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pk = getelementptr inbounds float, ptr %k, i64 %i
  %kv = load float, ptr %pk, align 4
  %on = fcmp ogt float %kv, 0.0
  br i1 %on, label %then, label %latch
then:
  %e = shl nuw nsw i64 %i, 1
  %o = or disjoint i64 %e, 1
  %pe = getelementptr inbounds float, ptr %a, i64 %e
  %po = getelementptr inbounds float, ptr %a, i64 %o
  %re = load float, ptr %pe, align 4
  %im = load float, ptr %po, align 4
  %s = fadd float %re, %im
  %q = getelementptr inbounds float, ptr %out, i64 %i
  store float %s, ptr %q, align 4
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; The masked group load keeps its members' alias scopes, as the plain one
; does.
; CHECK-LABEL: define void @guarded_scoped(
; CHECK:         %vls.load = call <8 x float> @llvm.masked.load.v8f32.p0(
; CHECK-SAME:      !alias.scope ![[SCOPE:[0-9]+]], !noalias ![[OTHER:[0-9]+]]
define void @guarded_scoped(ptr %a, ptr %k, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pk = getelementptr inbounds float, ptr %k, i64 %i
  %kv = load float, ptr %pk, align 4
  %on = fcmp ogt float %kv, 0.0
  br i1 %on, label %then, label %latch
then:
  %e = shl nuw nsw i64 %i, 1
  %o = or disjoint i64 %e, 1
  %pe = getelementptr inbounds float, ptr %a, i64 %e
  %po = getelementptr inbounds float, ptr %a, i64 %o
  %re = load float, ptr %pe, align 4, !alias.scope !0, !noalias !3
  %im = load float, ptr %po, align 4, !alias.scope !0, !noalias !3
  %s = fadd float %re, %im
  %q = getelementptr inbounds float, ptr %out, i64 %i
  store float %s, ptr %q, align 4
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; 72 bytes apart: no group.
; CHECK-LABEL: define void @wide_stride(
; CHECK-NOT:     vls.load
; CHECK-COUNT-2: @llvm.masked.gather.v4f32.v4p0(
; CHECK-NOT:     vls.load
; CHECK:       ret void
define void @wide_stride(ptr %a, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %b = mul nuw nsw i64 %i, 18
  %b1 = add nuw nsw i64 %b, 1
  %p0 = getelementptr inbounds float, ptr %a, i64 %b
  %p1 = getelementptr inbounds float, ptr %a, i64 %b1
  %x = load float, ptr %p0, align 4
  %y = load float, ptr %p1, align 4
  %s = fadd float %x, %y
  %q = getelementptr inbounds float, ptr %out, i64 %i
  store float %s, ptr %q, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A stride of -8 bytes: the load starts 6 elements before lane 0's record
; and the lane pairs are reversed.
; CHECK-LABEL: define void @backwards(
; CHECK:         %[[LANE0:.*]] = getelementptr inbounds i32, ptr %a, i64 %{{.*}}
; CHECK-NEXT:    %[[START:.*]] = getelementptr i32, ptr %[[LANE0]], i64 -6
; CHECK-NEXT:    %vls.load = load <8 x i32>, ptr %[[START]], align 4
; CHECK-NEXT:    %vp.vls.load.reverse = shufflevector <8 x i32> %vls.load, <8 x i32> %vls.load, <8 x i32> <i32 6, i32 7, i32 4, i32 5, i32 2, i32 3, i32 0, i32 1>
; CHECK-NEXT:    %vp.x = shufflevector <8 x i32> %vp.vls.load.reverse, <8 x i32> poison, <4 x i32> <i32 0, i32 2, i32 4, i32 6>
; CHECK-NEXT:    %vp.y = shufflevector <8 x i32> %vp.vls.load.reverse, <8 x i32> poison, <4 x i32> <i32 1, i32 3, i32 5, i32 7>
define void @backwards(ptr %a, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %j = sub nuw nsw i64 63, %i
  %e = shl nuw nsw i64 %j, 1
  %o = or disjoint i64 %e, 1
  %pe = getelementptr inbounds i32, ptr %a, i64 %e
  %po = getelementptr inbounds i32, ptr %a, i64 %o
  %x = load i32, ptr %pe, align 4
  %y = load i32, ptr %po, align 4
  %s = sub i32 %x, %y
  %q = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %s, ptr %q, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Records of vector-typed fields: two float4s are one 128-bit element
; each, so a lane's pair is two i128 elements of the wide value, and each
; member's lanes are bit-cast back to floats; the stored pair is put
; together the same way. Without grouping they are gathers and scatters
; of each lane's elements.
; CHECK-LABEL: define void @vec4_pairs(
; CHECK:       vector.body:
; CHECK-NOT:     llvm.masked
; CHECK:         %vls.load = load <8 x i128>, ptr %{{.*}}, align 16
; CHECK-NEXT:    %vp.pos = shufflevector <8 x i128> %vls.load, <8 x i128> poison, <4 x i32> <i32 0, i32 2, i32 4, i32 6>
; CHECK-NEXT:    bitcast <4 x i128> %vp.pos to <16 x float>
; CHECK-NEXT:    %vp.vel = shufflevector <8 x i128> %vls.load, <8 x i128> poison, <4 x i32> <i32 1, i32 3, i32 5, i32 7>
; CHECK-NEXT:    bitcast <4 x i128> %vp.vel to <16 x float>
; CHECK:         bitcast <16 x float> %{{.*}} to <4 x i128>
; CHECK:         %vp.vls.insert = shufflevector <8 x i128> undef, <8 x i128> %{{.*}}, <8 x i32> <i32 8, i32 1, i32 9, i32 3, i32 10, i32 5, i32 11, i32 7>
; CHECK:         bitcast <16 x float> %{{.*}} to <4 x i128>
; CHECK:         %vp.vls.insert{{.*}} = shufflevector <8 x i128> %vp.vls.insert, <8 x i128> %{{.*}}, <8 x i32> <i32 0, i32 8, i32 2, i32 9, i32 4, i32 10, i32 6, i32 11>
; CHECK-NEXT:    store <8 x i128> %vp.vls.insert{{.*}}, ptr %{{.*}}, align 16
; CHECK-NOT:     llvm.masked
; CHECK:         br i1
; AUTO-LABEL:  define void @vec4_pairs(
; AUTO-NOT:      llvm.masked
; AUTO:          %vls.load = load <8 x i128>
; AUTO-NOT:      llvm.masked
; AUTO:          store <8 x i128>
; AUTO-NOT:      llvm.masked
; AUTO:        ret void
; NEVER-LABEL: define void @vec4_pairs(
; NEVER-NOT:     vls.load
; NEVER-COUNT-2: call <16 x float> @llvm.masked.gather.v16f32.v16p0(
; NEVER-COUNT-2: call void @llvm.masked.scatter.v16f32.v16p0(
; NEVER-NOT:     vls.
; NEVER:       ret void
define void @vec4_pairs(ptr %a, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %e = shl nuw nsw i64 %i, 1
  %o = or disjoint i64 %e, 1
  %pe = getelementptr inbounds <4 x float>, ptr %a, i64 %e
  %po = getelementptr inbounds <4 x float>, ptr %a, i64 %o
  %pos = load <4 x float>, ptr %pe, align 16
  %vel = load <4 x float>, ptr %po, align 16
  %s = fadd <4 x float> %pos, %vel
  %d = fsub <4 x float> %pos, %vel
  %qe = getelementptr inbounds <4 x float>, ptr %out, i64 %e
  %qo = getelementptr inbounds <4 x float>, ptr %out, i64 %o
  store <4 x float> %s, ptr %qe, align 16
  store <4 x float> %d, ptr %qo, align 16
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A float2 and an int2 field of one size share the 64-bit integer
; granularity; each member is bit-cast to its own type.
; CHECK-LABEL: define void @vec2_mixed(
; CHECK:         %vls.load = load <8 x i64>, ptr %{{.*}}, align 8
; CHECK-NEXT:    %vp.x = shufflevector <8 x i64> %vls.load, <8 x i64> poison, <4 x i32> <i32 0, i32 2, i32 4, i32 6>
; CHECK-NEXT:    bitcast <4 x i64> %vp.x to <8 x float>
; CHECK-NEXT:    %vp.n = shufflevector <8 x i64> %vls.load, <8 x i64> poison, <4 x i32> <i32 1, i32 3, i32 5, i32 7>
; CHECK-NEXT:    %[[N:.*]] = bitcast <4 x i64> %vp.n to <8 x i32>
; CHECK-NEXT:    sitofp <8 x i32> %[[N]] to <8 x float>
define void @vec2_mixed(ptr %a, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %e = shl nuw nsw i64 %i, 1
  %o = or disjoint i64 %e, 1
  %pe = getelementptr inbounds <2 x float>, ptr %a, i64 %e
  %po = getelementptr inbounds <2 x i32>, ptr %a, i64 %o
  %x = load <2 x float>, ptr %pe, align 8
  %n = load <2 x i32>, ptr %po, align 8
  %nf = sitofp <2 x i32> %n to <2 x float>
  %s = fadd <2 x float> %x, %nf
  %q = getelementptr inbounds <2 x float>, ptr %out, i64 %i
  store <2 x float> %s, ptr %q, align 8
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Under a lane condition each lane's bit covers its two 128-bit elements,
; for the loads and for the stores.
; CHECK-LABEL: define void @vec4_guarded(
; CHECK:         %vls.mask = shufflevector <4 x i1> %[[M:.*]], <4 x i1> zeroinitializer, <8 x i32> <i32 0, i32 0, i32 1, i32 1, i32 2, i32 2, i32 3, i32 3>
; CHECK-NEXT:    %vls.load = call <8 x i128> @llvm.masked.load.v8i128.p0(ptr align 16 %{{.*}}, <8 x i1> %vls.mask, <8 x i128> poison)
; CHECK:         %[[SM:.*]] = shufflevector <4 x i1> %[[M]], <4 x i1> zeroinitializer, <8 x i32> <i32 0, i32 0, i32 1, i32 1, i32 2, i32 2, i32 3, i32 3>
; CHECK-NEXT:    call void @llvm.masked.store.v8i128.p0(<8 x i128> %{{.*}}, ptr align 16 %{{.*}}, <8 x i1> %[[SM]])
; CHECK-NOT:     llvm.masked.gather
; CHECK-NOT:     llvm.masked.scatter
; CHECK:       ret void
define void @vec4_guarded(ptr %a, ptr %k, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pk = getelementptr inbounds i32, ptr %k, i64 %i
  %kv = load i32, ptr %pk, align 4
  %cond = icmp sgt i32 %kv, 0
  br i1 %cond, label %then, label %latch
then:
  %e = shl nuw nsw i64 %i, 1
  %o = or disjoint i64 %e, 1
  %pe = getelementptr inbounds <4 x float>, ptr %a, i64 %e
  %po = getelementptr inbounds <4 x float>, ptr %a, i64 %o
  %x = load <4 x float>, ptr %pe, align 16
  %y = load <4 x float>, ptr %po, align 16
  %s = fadd <4 x float> %x, %y
  %d = fsub <4 x float> %x, %y
  %qe = getelementptr inbounds <4 x float>, ptr %out, i64 %e
  %qo = getelementptr inbounds <4 x float>, ptr %out, i64 %o
  store <4 x float> %s, ptr %qe, align 16
  store <4 x float> %d, ptr %qo, align 16
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Three-element vectors are padded to four in memory: they get no
; reference and stay gathers.
; CHECK-LABEL: define void @vec3_padded(
; CHECK-NOT:     vls.load
; CHECK:         call <12 x float> @llvm.masked.gather.v12f32.v12p0(
; CHECK-NOT:     vls.
; CHECK:       ret void
define void @vec3_padded(ptr %a, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %e = shl nuw nsw i64 %i, 1
  %o = or disjoint i64 %e, 1
  %pe = getelementptr inbounds <3 x float>, ptr %a, i64 %e
  %po = getelementptr inbounds <3 x float>, ptr %a, i64 %o
  %x = load <3 x float>, ptr %pe, align 16
  %y = load <3 x float>, ptr %po, align 16
  %s = fadd <3 x float> %x, %y
  %q = getelementptr inbounds <3 x float>, ptr %out, i64 %i
  store <3 x float> %s, ptr %q, align 16
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

!0 = !{!1}
!1 = distinct !{!1, !2, !"group"}
!2 = distinct !{!2, !"domain"}
!3 = !{!4}
!4 = distinct !{!4, !2, !"other"}
