; The loop report of a vectorised SIMD loop: at low the loop's heading and
; its vector length, at medium also the planner's cost summary, at high
; also the cost and memory-reference summaries framed by their begin and
; end lines; the loop number only when asked for; the scalar remainder
; marked as such; a kernel clone's lane loop reported as its function; the
; "-way vectorized" remark for -pass-remarks. Without a report none of the
; vectoriser's remarks is in the IR; with a report of other phases only,
; the vectoriser leaves the loops' reports as they were.
;
; RUN: zemyx-opt -disable-output -mcpu=x86-64-v3 -vplan-vls-level=never -zemyx-opt-report=low \
; RUN:   -passes='function(vpo-cfg-restructuring,vplan-vec),zemyx-ir-optreport-emitter' %s 2>&1 \
; RUN:   | FileCheck %s --check-prefix=ALL --implicit-check-not='summary ---' \
; RUN:       --implicit-check-not='remark #155' --implicit-check-not='remark #154'
; RUN: zemyx-opt -disable-output -mcpu=x86-64-v3 -vplan-vls-level=never -zemyx-opt-report=medium \
; RUN:   -passes='function(vpo-cfg-restructuring,vplan-vec),zemyx-ir-optreport-emitter' %s 2>&1 \
; RUN:   | FileCheck %s --check-prefixes=ALL,MED --implicit-check-not='summary ---'
; RUN: zemyx-opt -disable-output -mcpu=x86-64-v3 -vplan-vls-level=never -zemyx-opt-report=high \
; RUN:   -passes='function(vpo-cfg-restructuring,vplan-vec),zemyx-ir-optreport-emitter' %s 2>&1 \
; RUN:   | FileCheck %s --check-prefixes=ALL,HIGH
; RUN: zemyx-opt -disable-output -mcpu=x86-64-v3 -vplan-vls-level=never -zemyx-opt-report=low \
; RUN:   -vplan-report-loop-number \
; RUN:   -passes='function(vpo-cfg-restructuring,vplan-vec),zemyx-ir-optreport-emitter' %s 2>&1 \
; RUN:   | FileCheck %s --check-prefix=NUMBER
; RUN: zemyx-opt -disable-output -mcpu=x86-64-v3 -vplan-vls-level=never \
; RUN:   -pass-remarks=VPlan.Vectorization -passes='function(vpo-cfg-restructuring,vplan-vec)' %s 2>&1 \
; RUN:   | FileCheck %s --check-prefix=REMARK
; RUN: zemyx-opt -disable-output -mcpu=x86-64-v3 -vplan-vls-level=never -zemyx-opt-report=high \
; RUN:   -zemyx-opt-report-phases=loop \
; RUN:   -passes='function(vpo-cfg-restructuring,vplan-vec),zemyx-ir-optreport-emitter' %s 2>&1 \
; RUN:   | FileCheck %s --check-prefix=PHASE --implicit-check-not='remark #15' \
; RUN:       --implicit-check-not='for vectorization>'
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -vplan-vls-level=never \
; RUN:   -passes='function(vpo-cfg-restructuring,vplan-vec)' %s \
; RUN:   | FileCheck %s --check-prefix=OFF --implicit-check-not='zemyx.optreport.remark", i32 15' \
; RUN:       --implicit-check-not='zemyx.optreport.remark", i32 255'

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; REMARK: remark: Loop was 8-way vectorized{{$}}
; REMARK: remark: Loop was 4-way vectorized1 gathers{{$}}
; REMARK: remark: Kernel was 8-way vectorized{{$}}
; REMARK: remark: Loop was 4-way vectorized1 gathers1 scatters{{$}}

; OFF-LABEL: define void @add8(
; OFF: vector.body:

; ALL-LABEL: Begin optimization report for: add8
; ALL-EMPTY:
; ALL-NEXT:  LOOP BEGIN
; ALL-NEXT:      remark #15301: SIMD LOOP WAS VECTORIZED
; ALL-NEXT:      remark #15305: vectorization support: vector length 8
; HIGH-NEXT:     remark #15389: vectorization support: unmasked unaligned unit stride load: [dbg info n/a]
; HIGH-NEXT:     remark #15389: vectorization support: unmasked unaligned unit stride load: [dbg info n/a]
; HIGH-NEXT:     remark #15389: vectorization support: unmasked unaligned unit stride store: [dbg info n/a]
; HIGH-NEXT:     remark #15475: --- begin vector loop cost summary ---
; MED-NEXT:      remark #15476: scalar cost:
; HIGH-NEXT:     remark #15476: scalar cost:
; MED-NEXT:      remark #15477: vector cost:
; HIGH-NEXT:     remark #15477: vector cost:
; MED-NEXT:      remark #15478: estimated potential speedup:
; HIGH-NEXT:     remark #15478: estimated potential speedup:
; MED-NEXT:      remark #15309: vectorization support: normalized vectorization overhead
; HIGH-NEXT:     remark #15309: vectorization support: normalized vectorization overhead
; MED-NEXT:      remark #15570: using scalar loop trip count: 64
; HIGH-NEXT:     remark #15570: using scalar loop trip count: 64
; HIGH-NEXT:     remark #15488: --- end vector loop cost summary ---
; HIGH-NEXT:     remark #15447: --- begin vector loop memory reference summary ---
; HIGH-NEXT:     remark #15450: unmasked unaligned unit stride loads: 2
; HIGH-NEXT:     remark #15451: unmasked unaligned unit stride stores: 1
; HIGH-NEXT:     remark #15474: --- end vector loop memory reference summary ---
; ALL-NEXT:  LOOP END
; ALL-NEXT:  =====
; NUMBER-LABEL: Begin optimization report for: add8
; NUMBER:         remark #15301: SIMD LOOP WAS VECTORIZED
; NUMBER-NEXT:    remark #15595: vplan loop number: {{[0-9]+$}}
; NUMBER-NEXT:    remark #15305: vectorization support: vector length 8
define void @add8(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds float, ptr %a, i64 %i
  %va = load float, ptr %pa, align 4
  %pb = getelementptr inbounds float, ptr %b, i64 %i
  %vb = load float, ptr %pb, align 4
  %s = fadd float %va, %vb
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %s, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A count known only at run time leaves a scalar remainder; the stride-2
; load is a gather, counted and explained at high.
; ALL-LABEL: Begin optimization report for: gather_n
; ALL:       LOOP BEGIN
; ALL-NEXT:      remark #15301: SIMD LOOP WAS VECTORIZED
; ALL-NEXT:      remark #15305: vectorization support: vector length 4
; HIGH:          remark #15447: --- begin vector loop memory reference summary ---
; HIGH-NEXT:     remark #15451: unmasked unaligned unit stride stores: 1
; HIGH-NEXT:     remark #15462: unmasked indexed (or gather) loads: 1
; HIGH-NEXT:     remark #15567: Gathers are generated due to non-unit stride index of the corresponding loads.
; HIGH-NEXT:     remark #15474: --- end vector loop memory reference summary ---
; ALL:       LOOP END
; ALL-EMPTY:
; ALL-NEXT:  LOOP BEGIN
; ALL-NEXT:  <Remainder loop for vectorization>
; ALL-NEXT:  LOOP END
; NUMBER-LABEL: Begin optimization report for: gather_n
; NUMBER:         remark #15595: vplan loop number: {{[0-9]+$}}
define void @gather_n(ptr %a, ptr %out, i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %i2 = shl i64 %i, 1
  %pa = getelementptr inbounds float, ptr %a, i64 %i2
  %va = load float, ptr %pa, align 4
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %va, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A loop whose report an earlier pass wrote: the vector loop carries it on
; with the vectoriser's remarks after it; the scalar remainder, which
; shared it, starts a report of its own and takes none of them.
; ALL-LABEL: Begin optimization report for: inherited
; ALL:       LOOP BEGIN
; ALL-NEXT:      remark #25436: Loop completely unrolled by 4
; ALL-NEXT:      remark #15301: SIMD LOOP WAS VECTORIZED
; ALL-NEXT:      remark #15305: vectorization support: vector length 4
; ALL-NOT:   remark #25436
; ALL:       LOOP END
; ALL-EMPTY:
; ALL-NEXT:  LOOP BEGIN
; ALL-NEXT:  <Remainder loop for vectorization>
; ALL-NEXT:  LOOP END
; PHASE-LABEL: Begin optimization report for: inherited
; PHASE:       LOOP BEGIN
; PHASE-NEXT:      remark #25436: Loop completely unrolled by 4
; PHASE-NEXT:  LOOP END
; PHASE-EMPTY:
; PHASE-NEXT:  LOOP BEGIN
; PHASE-NEXT:      remark #25436: Loop completely unrolled by 4
; PHASE-NEXT:  LOOP END
define void @inherited(ptr %a, ptr %out, i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds float, ptr %a, i64 %i
  %va = load float, ptr %pa, align 4
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %va, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit, !llvm.loop !0
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; The lane loop of a kernel clone is the vector kernel: the function's
; report takes its remarks under the function's headings, and the loop
; keeps none.
; ALL-LABEL: Begin optimization report for: _ZGVbN8uu_kern
; ALL-EMPTY:
; ALL-NEXT:  FUNCTION REPORT BEGIN
; ALL-NEXT:      remark #15347: FUNCTION WAS VECTORIZED
; ALL-NEXT:      remark #15305: vectorization support: vector length 8
; HIGH:          remark #15601: --- begin vector function cost summary ---
; HIGH-NOT:      remark #15570
; HIGH:          remark #15602: --- end vector function cost summary ---
; HIGH-NEXT:     remark #15603: --- begin vector function memory reference summary ---
; HIGH-NEXT:     remark #15450: unmasked unaligned unit stride loads: 1
; HIGH-NEXT:     remark #15451: unmasked unaligned unit stride stores: 1
; HIGH-NEXT:     remark #15604: --- end vector function memory reference summary ---
; ALL:       FUNCTION REPORT END
; ALL-EMPTY:
; ALL-NEXT:  LOOP BEGIN
; ALL-NEXT:  LOOP END
define void @_ZGVbN8uu_kern(ptr align 32 %in, ptr align 32 %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pi = getelementptr inbounds i32, ptr %in, i64 %i
  %v = load i32, ptr %pi, align 4
  %w = mul i32 %v, 3
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %w, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Strided both ways: one gather and one scatter, both counted in the remark
; (the plural stays for one).
define void @gather_scatter(ptr %a, ptr %out, i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %i2 = shl i64 %i, 1
  %pa = getelementptr inbounds float, ptr %a, i64 %i2
  %va = load float, ptr %pa, align 4
  %po = getelementptr inbounds float, ptr %out, i64 %i2
  store float %va, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; "Compiler has chosen to target XMM/YMM vector" only for a loop the user
; did not size, on a 512-bit target held to 256-bit vectors whose advanced
; optimisations are on; not on a 256-bit-only target.
; ADV-LABEL:  Begin optimization report for: narrow_unsized
; ADV:            remark #15569: Compiler has chosen to target XMM/YMM vector. Try using -mprefer-vector-width=512 to override.
; ADV-NEXT:       remark #15301: SIMD LOOP WAS VECTORIZED
; ADV-LABEL:  Begin optimization report for: narrow_simdlen
; ADV-NOT:        remark #15569
; ADV:            remark #15301: SIMD LOOP WAS VECTORIZED
; ADV-LABEL:  Begin optimization report for: narrow_safelen
; ADV-NOT:        remark #15569
; ADV:            remark #15301: SIMD LOOP WAS VECTORIZED
; ADV-LABEL:  Begin optimization report for: wide_unsized
; ADV-NOT:        remark #15569
; ADV:            remark #15301: SIMD LOOP WAS VECTORIZED
; ADV-LABEL:  Begin optimization report for: narrow_not_advanced
; ADV-NOT:        remark #15569
; ADV:            remark #15301: SIMD LOOP WAS VECTORIZED
; ADV-LABEL:  Begin optimization report for: v3_unsized
; ADV-NOT:        remark #15569
; ADV:            remark #15301: SIMD LOOP WAS VECTORIZED
; ADV-NOT:        remark #15569
; RUN: zemyx-opt -disable-output -mcpu=x86-64-v4 -vplan-vls-level=never -zemyx-opt-report=high \
; RUN:   -passes='function(vpo-cfg-restructuring,vplan-vec),zemyx-ir-optreport-emitter' %s 2>&1 \
; RUN:   | FileCheck %s --check-prefix=ADV
define void @narrow_unsized(ptr %a, ptr %out) #0 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds float, ptr %a, i64 %i
  %va = load float, ptr %pa, align 4
  %s = fmul float %va, %va
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %s, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 256
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @narrow_simdlen(ptr %a, ptr %out) #0 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds float, ptr %a, i64 %i
  %va = load float, ptr %pa, align 4
  %s = fmul float %va, %va
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %s, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 256
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @narrow_safelen(ptr %a, ptr %out) #0 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SAFELEN"(i32 64) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds float, ptr %a, i64 %i
  %va = load float, ptr %pa, align 4
  %s = fmul float %va, %va
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %s, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 256
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @wide_unsized(ptr %a, ptr %out) #1 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds float, ptr %a, i64 %i
  %va = load float, ptr %pa, align 4
  %s = fmul float %va, %va
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %s, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 256
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @narrow_not_advanced(ptr %a, ptr %out) #2 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds float, ptr %a, i64 %i
  %va = load float, ptr %pa, align 4
  %s = fmul float %va, %va
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %s, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 256
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @v3_unsized(ptr %a, ptr %out) #3 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds float, ptr %a, i64 %i
  %va = load float, ptr %pa, align 4
  %s = fmul float %va, %va
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %s, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 256
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

attributes #0 = { "target-cpu"="x86-64-v4" "prefer-vector-width"="256" "advanced-optim"="true" }
attributes #1 = { "target-cpu"="x86-64-v4" "prefer-vector-width"="512" "advanced-optim"="true" }
attributes #2 = { "target-cpu"="x86-64-v4" "prefer-vector-width"="256" }
attributes #3 = { "target-cpu"="x86-64-v3" "advanced-optim"="true" }

; Remark 25436 "Loop completely unrolled by %d", as an earlier pass left it.
!0 = distinct !{!0, !1}
!1 = distinct !{!"zemyx.optreport", !2}
!2 = !{!"zemyx.optreport.remarks", !3}
!3 = !{!"zemyx.optreport.remark", i32 25436, i32 4}
