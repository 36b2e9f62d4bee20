; The cost dump of a vector-add lane loop on three tiers: every instruction's
; cost at the factor, the block sums, the ranges before and after the loop
; and the (loop, outside) pair. The wide loads and stores carry the
; expected cost of crossing a 64-byte line at 4-byte alignment: per part of
; F bytes, 1 - ((64 - F)/4 + 1)/16, times 0.5 for loads and 1.0 for stores.
;
; RUN: zemyx-opt -mcpu=x86-64-v2 -passes='print<vplan-cost>' -vplan-import-orig-bb-names -vplan-cost-print-vf=4,8,16 -disable-output %s 2>&1 | FileCheck %s --check-prefixes=CHECK,V2
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='print<vplan-cost>' -vplan-import-orig-bb-names -vplan-cost-print-vf=4,8,16 -disable-output %s 2>&1 | FileCheck %s --check-prefixes=CHECK,V3
; RUN: zemyx-opt -mcpu=x86-64-v4 -passes='print<vplan-cost>' -vplan-import-orig-bb-names -vplan-cost-print-vf=4,8,16 -disable-output %s 2>&1 | FileCheck %s --check-prefixes=CHECK,V4
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='print<vplan-cost>' -vplan-import-orig-bb-names -vplan-cost-print-vf=8 -vplan-cm-print-additional-cost-kinds=latency,size -vplan-cm-print-analysis -disable-output %s 2>&1 | FileCheck %s --check-prefix=EXTRA
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='print<vplan-cost>' -vplan-import-orig-bb-names -vplan-cost-print-vf=8 -vplan-cm-cache-line-size=48 -disable-output %s 2>&1 | FileCheck %s --check-prefix=LINE48

; CHECK-LABEL: Plan costs of function 'vadd':
; CHECK:       Scalar cost: {{[0-9.]+}}
; CHECK:       Cost model at VF 4:
; CHECK:       Block simd.loop.preheader:
; CHECK-NEXT:    Cost 0.0 for InductionInit
; CHECK-NEXT:    Cost 0.0 for InductionInitStep
; CHECK:       Loop preheader cost: 0.0
; CHECK:       Block simd.loop.header:
; CHECK-NEXT:    Cost Unknown for phi %index
; CHECK:         Cost 0.0 for getelementptr %pa
; CHECK-NEXT:    Cost 1.09375 for load %va
; CHECK:         Cost 1.1875 for store
; CHECK-NEXT:    Cost 0.0 for br
; CHECK:       Block simd.loop.header total cost: {{[0-9.]+}}
; CHECK:       Loop postexit cost: {{[0-9.]+}}
; CHECK-NEXT:  Cost pair (loop, outside): ({{[0-9.]+}}, {{[0-9.]+}})
; CHECK:       Cost model at VF 8:
; V2:            Cost 2.1875 for load %va
; V2:            Cost 2.375 for store
; V3:            Cost 1.21875 for load %va
; V3:            Cost 1.4375 for store
; V4:            Cost 1.21875 for load %va
; V4:            Cost 1.4375 for store
; CHECK:       Cost model at VF 16:
; V2:            Cost 4.375 for load %va
; V2:            Cost 4.75 for store
; V3:            Cost 2.4375 for load %va
; V3:            Cost 2.875 for store
; V4:            Cost 1.46875 for load %va
; V4:            Cost 1.9375 for store
; CHECK:       Cost pair (loop, outside):
; CHECK-LABEL: Plan costs of function 'vadd512':
; V4:          Cost model at VF 16:
; V4:            Cost 1.46875 for load %va

; EXTRA:       Cost model at VF 8:
; EXTRA:         Cost Unknown latency Unknown size Unknown for phi %index [divergent first-scalar]
; EXTRA:         Cost 1.21875 latency 1.21875 size Unknown for load %va [divergent vector]

; A line length the model does not know is 64 bytes.
; LINE48:        Cost 1.21875 for load %va

target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare i64 @_Z13get_global_idj(i32) "opencl-vec-uniform-return"
define void @vadd(ptr %a, ptr %b, ptr %c) {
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
  %pa = getelementptr inbounds float, ptr %a, i64 %gid
  %va = load float, ptr %pa, align 4
  %pb = getelementptr inbounds float, ptr %b, i64 %gid
  %vb = load float, ptr %pb, align 4
  %sum = fadd float %va, %vb
  %pc = getelementptr inbounds float, ptr %c, i64 %gid
  store float %sum, ptr %pc, align 4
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

define void @vadd512(ptr %a, ptr %b, ptr %c) "prefer-vector-width"="512" {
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
  %pa = getelementptr inbounds float, ptr %a, i64 %gid
  %va = load float, ptr %pa, align 4
  %pb = getelementptr inbounds float, ptr %b, i64 %gid
  %vb = load float, ptr %pb, align 4
  %sum = fadd float %va, %vb
  %pc = getelementptr inbounds float, ptr %c, i64 %gid
  store float %sum, ptr %pc, align 4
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
