; The target heuristics in the cost dumps. With advanced optimisations
; (planner type 2) the instruction heuristics cap vector division by the
; library estimate and price a profitable strided group at its leader,
; gathers above their share of the loop are charged twice, and the scalar
; model of a byte sum of absolute differences is cheaper; without them only
; the SLP, spill/fill and unroll heuristics run. On 512-bit registers the
; gather share is 70% unless the threshold is given.
;
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='print<vplan-cost>' -vplan-import-orig-bb-names -vplan-cost-print-vf=8 -vplan-cost-print-scalar -enable-zemyx-advanced-opts -disable-output %s 2>&1 | FileCheck %s --check-prefixes=CHECK,ADV
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='print<vplan-cost>' -vplan-import-orig-bb-names -vplan-cost-print-vf=8 -vplan-cost-print-scalar -disable-output %s 2>&1 | FileCheck %s --check-prefixes=CHECK,BASE
; RUN: zemyx-opt -mcpu=x86-64-v4 -passes='print<vplan-cost>' -vplan-import-orig-bb-names -vplan-cost-print-vf=8,16 -enable-zemyx-advanced-opts -disable-output %s 2>&1 | FileCheck %s --check-prefix=ZMM
; RUN: zemyx-opt -mcpu=x86-64-v4 -passes='print<vplan-cost>' -vplan-import-orig-bb-names -vplan-cost-print-vf=8,16 -enable-zemyx-advanced-opts -vplan-cm-gather-scatter-threshold=50 -disable-output %s 2>&1 | FileCheck %s --check-prefix=ZMM50
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='print<vplan-cost>' -vplan-import-orig-bb-names -vplan-cost-print-vf=8 -enable-zemyx-advanced-opts -vplan-cm-use-ovlscm=false -vplan-cm-use-slp-pattern-heuristics=false -disable-output %s 2>&1 | FileCheck %s --check-prefix=OFF

; 32-bit division at VF 8: min(160, 4 x scalar 1.0); 16-bit keeps its price.
; CHECK-LABEL: Plan costs of function 'idiv':
; CHECK:       Cost model at VF 8:
; ADV:           Heuristic IDiv/IRem: cost 160.0 -> 4.0
; ADV-NEXT:      Cost 4.0 for sdiv %q
; BASE-NOT:      Heuristic IDiv/IRem
; BASE:          Cost 160.0 for sdiv %q
; CHECK-NOT:     Heuristic IDiv/IRem
; CHECK:         Cost 160.0 for sdiv %hq

; Four loads 16 bytes apart: the leader carries the group, the others 0.
; CHECK-LABEL: Plan costs of function 'quads':
; CHECK:       Cost model at VF 8:
; ADV:           Heuristic OVLS: cost 25.0 -> 20.0
; ADV-NEXT:      Cost 20.0 for load %q0
; ADV-NEXT:      Heuristic OVLS: cost 25.0 -> 0.0
; ADV-NEXT:      Cost 0.0 for load %q1
; ADV-NEXT:      Heuristic OVLS: cost 25.0 -> 0.0
; ADV-NEXT:      Cost 0.0 for load %q2
; ADV-NEXT:      Heuristic OVLS: cost 25.0 -> 0.0
; ADV-NEXT:      Cost 0.0 for load %q3
; BASE-NOT:      Heuristic OVLS
; BASE:          Cost 25.0 for load %q1
; OFF-LABEL:   Plan costs of function 'quads':
; OFF-NOT:       Heuristic OVLS
; OFF:           Cost 25.0 for load %q1

; The gather is 25 of 48.66: above 50%, charged twice more.
; CHECK-LABEL: Plan costs of function 'gathers':
; CHECK:       Cost model at VF 8:
; CHECK:         Cost 25.0 for load %ga
; ADV:         Heuristic Gather/Scatter: cost 48.65625 -> 98.65625
; BASE-NOT:    Heuristic Gather/Scatter
; CHECK:       Cost pair (loop, outside):

; Two neighbouring stores of four neighbouring loads: the vector plan is
; priced as 8 scalar iterations (the store group's leader is the last).
; CHECK-LABEL: Plan costs of function 'slp':
; CHECK:       Cost model at VF 8:
; ADV:           Cost 0.0 for getelementptr %pc1
; ADV-NEXT:      Heuristic OVLS: cost 25.0 -> 0.0
; ADV-NEXT:      Cost 0.0 for store
; ADV-NEXT:      Heuristic OVLS: cost 25.0 -> 6.0
; ADV-NEXT:      Cost 6.0 for store
; ADV:         Heuristic SLP breaking: cost 56.0 -> 448.0
; BASE:        Heuristic SLP breaking: cost 180.0 -> 1440.0
; OFF-LABEL:   Plan costs of function 'slp':
; OFF-NOT:     Heuristic SLP breaking
; OFF:         Cost pair (loop, outside):

; The byte sum's scalar loop: 9 less the saving 2 x 2.5 - 1 = 4.
; CHECK-LABEL: Plan costs of function 'sad':
; CHECK:       Scalar cost model:
; ADV:         Heuristic psadbw pattern: cost 9.0 -> 5.0
; ADV:         Scalar cost: 5.0
; BASE-NOT:    Heuristic psadbw
; BASE:        Scalar cost: 9.0
; CHECK:       Cost model at VF 8:
; CHECK-NOT:   Heuristic psadbw

; 16-bit inputs are no psadbw pattern.
; CHECK-LABEL: Plan costs of function 'sad16':
; CHECK-NOT:   Heuristic psadbw
; CHECK:       Scalar cost: 9.0

; ZMM-LABEL:   Plan costs of function 'gathers512':
; ZMM:         Cost model at VF 8:
; ZMM:           Cost 10.0 for load %ga
; ZMM-NOT:     Heuristic Gather/Scatter
; ZMM:         Cost pair (loop, outside): (18.65625, 0.0)
; ZMM50-LABEL: Plan costs of function 'gathers512':
; ZMM50:       Cost model at VF 8:
; ZMM50:       Heuristic Gather/Scatter: cost 18.65625 -> 38.65625

target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare i64 @_Z13get_global_idj(i32) "opencl-vec-uniform-return"
declare i32 @llvm.abs.i32(i32, i1)

define void @idiv(ptr %a, ptr %b, ptr %c) {
entry:
  %g0 = call i64 @_Z13get_global_idj(i32 0)
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %simd.loop.latch ]
  %lane = sext i32 %index to i64
  %gid = add nuw i64 %g0, %lane
  %pa = getelementptr inbounds i32, ptr %a, i64 %gid
  %va = load i32, ptr %pa, align 4
  %pb = getelementptr inbounds i32, ptr %b, i64 %gid
  %vb = load i32, ptr %pb, align 4
  %q = sdiv i32 %va, %vb
  %ha = trunc i32 %va to i16
  %hb = trunc i32 %vb to i16
  %hq = sdiv i16 %ha, %hb
  %hx = sext i16 %hq to i32
  %r = add i32 %q, %hx
  %pc = getelementptr inbounds i32, ptr %c, i64 %gid
  store i32 %r, ptr %pc, align 4
  br label %simd.loop.latch
simd.loop.latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 16
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

define void @quads(ptr %a, ptr %c) {
entry:
  %g0 = call i64 @_Z13get_global_idj(i32 0)
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %simd.loop.latch ]
  %lane = sext i32 %index to i64
  %gid = add nuw i64 %g0, %lane
  %e = shl i64 %gid, 2
  %e1 = or disjoint i64 %e, 1
  %e2 = or disjoint i64 %e, 2
  %e3 = or disjoint i64 %e, 3
  %p0 = getelementptr inbounds float, ptr %a, i64 %e
  %p1 = getelementptr inbounds float, ptr %a, i64 %e1
  %p2 = getelementptr inbounds float, ptr %a, i64 %e2
  %p3 = getelementptr inbounds float, ptr %a, i64 %e3
  %q0 = load float, ptr %p0, align 4
  %q1 = load float, ptr %p1, align 4
  %q2 = load float, ptr %p2, align 4
  %q3 = load float, ptr %p3, align 4
  %s01 = fadd float %q0, %q1
  %s23 = fadd float %q2, %q3
  %s = fadd float %s01, %s23
  %pc = getelementptr inbounds float, ptr %c, i64 %gid
  store float %s, ptr %pc, align 4
  br label %simd.loop.latch
simd.loop.latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 16
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

define void @gathers(ptr %a, ptr %idx, ptr %c) {
entry:
  %g0 = call i64 @_Z13get_global_idj(i32 0)
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %simd.loop.latch ]
  %lane = sext i32 %index to i64
  %gid = add nuw i64 %g0, %lane
  %pk = getelementptr inbounds i32, ptr %idx, i64 %gid
  %k = load i32, ptr %pk, align 4
  %k3 = mul i32 %k, 3
  %sk = sext i32 %k3 to i64
  %pa = getelementptr inbounds float, ptr %a, i64 %sk
  %ga = load float, ptr %pa, align 4
  %pc = getelementptr inbounds float, ptr %c, i64 %gid
  store float %ga, ptr %pc, align 4
  br label %simd.loop.latch
simd.loop.latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 16
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

define void @slp(ptr %a, ptr %c) {
entry:
  %g0 = call i64 @_Z13get_global_idj(i32 0)
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %simd.loop.latch ]
  %lane = sext i32 %index to i64
  %gid = add nuw i64 %g0, %lane
  %e = shl i64 %gid, 2
  %e1 = or disjoint i64 %e, 1
  %e2 = or disjoint i64 %e, 2
  %e3 = or disjoint i64 %e, 3
  %p0 = getelementptr inbounds float, ptr %a, i64 %e
  %p1 = getelementptr inbounds float, ptr %a, i64 %e1
  %p2 = getelementptr inbounds float, ptr %a, i64 %e2
  %p3 = getelementptr inbounds float, ptr %a, i64 %e3
  %q0 = load float, ptr %p0, align 4
  %q1 = load float, ptr %p1, align 4
  %q2 = load float, ptr %p2, align 4
  %q3 = load float, ptr %p3, align 4
  %s01 = fadd float %q0, %q1
  %s23 = fadd float %q2, %q3
  %o = shl i64 %gid, 1
  %o1 = or disjoint i64 %o, 1
  %pc0 = getelementptr inbounds float, ptr %c, i64 %o
  %pc1 = getelementptr inbounds float, ptr %c, i64 %o1
  store float %s01, ptr %pc0, align 4
  store float %s23, ptr %pc1, align 4
  br label %simd.loop.latch
simd.loop.latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 16
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

define i32 @sad(ptr %a, ptr %b, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %s = phi i32 [0, %region], [%s.next, %loop]
  %pa = getelementptr i8, ptr %a, i64 %i
  %pb = getelementptr i8, ptr %b, i64 %i
  %va = load i8, ptr %pa
  %vb = load i8, ptr %pb
  %za = zext i8 %va to i32
  %zb = zext i8 %vb to i32
  %d = sub i32 %za, %zb
  %ab = call i32 @llvm.abs.i32(i32 %d, i1 false)
  %s.next = add i32 %s, %ab
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %s.l = phi i32 [%s.next, %loop]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret i32 %s.l
}
define i32 @sad16(ptr %a, ptr %b, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %s = phi i32 [0, %region], [%s.next, %loop]
  %pa = getelementptr i16, ptr %a, i64 %i
  %pb = getelementptr i16, ptr %b, i64 %i
  %va = load i16, ptr %pa
  %vb = load i16, ptr %pb
  %za = zext i16 %va to i32
  %zb = zext i16 %vb to i32
  %d = sub i32 %za, %zb
  %ab = call i32 @llvm.abs.i32(i32 %d, i1 false)
  %s.next = add i32 %s, %ab
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %s.l = phi i32 [%s.next, %loop]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret i32 %s.l
}
define void @gathers512(ptr %a, ptr %idx, ptr %c) "prefer-vector-width"="512" {
entry:
  %g0 = call i64 @_Z13get_global_idj(i32 0)
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %simd.loop.latch ]
  %lane = sext i32 %index to i64
  %gid = add nuw i64 %g0, %lane
  %pk = getelementptr inbounds i32, ptr %idx, i64 %gid
  %k = load i32, ptr %pk, align 4
  %k3 = mul i32 %k, 3
  %sk = sext i32 %k3 to i64
  %pa = getelementptr inbounds float, ptr %a, i64 %sk
  %ga = load float, ptr %pa, align 4
  %pc = getelementptr inbounds float, ptr %c, i64 %gid
  store float %ga, ptr %pc, align 4
  br label %simd.loop.latch
simd.loop.latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 16
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}
