; Costs of a predicated plan: the block under a divergent condition holds
; the predicate (free), its uniform load pays the broadcast and the
; all-zero check of the mask, its store is the target's masked store
; instead of the wide store with its cache-line penalty.
;
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='print<vplan-cost>' -vplan-import-orig-bb-names -vplan-cost-print-vf=8 -vplan-cost-print-predicated -disable-output %s 2>&1 | FileCheck %s --check-prefix=MASKED
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='print<vplan-cost>' -vplan-import-orig-bb-names -vplan-cost-print-vf=8 -disable-output %s 2>&1 | FileCheck %s --check-prefix=PLAIN

; MASKED:      Block then:
; MASKED-NEXT:   Cost 0.0 for Pred
; MASKED-NEXT:   Cost [[UNIFORM:[0-9.]+]] for load %vu
; MASKED:        Cost [[STORE:[0-9.]+]] for store
; MASKED-NOT:    Cost 1.4375 for store
; MASKED:      Cost pair (loop, outside): ({{[0-9.]+}}, {{[0-9.]+}})

; PLAIN:       Block then:
; PLAIN-NEXT:    Cost {{[0-9.]+}} for load %vu
; PLAIN:         Cost 1.4375 for store
target triple = "x86_64-unknown-linux-gnu"
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare i64 @_Z13get_global_idj(i32) "opencl-vec-uniform-return"

define void @divergent(ptr %a, ptr %b, ptr %u) {
entry:
  %g0 = call i64 @_Z13get_global_idj(i32 0)
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %simd.loop.latch ]
  %lane = sext i32 %index to i64
  %gid = add nuw i64 %g0, %lane
  %pa = getelementptr inbounds float, ptr %a, i64 %gid
  %va = load float, ptr %pa, align 4
  %pos = fcmp ogt float %va, 0.0
  br i1 %pos, label %then, label %simd.loop.latch
then:
  %vu = load float, ptr %u, align 4
  %sum = fadd float %va, %vu
  %pb = getelementptr inbounds float, ptr %b, i64 %gid
  store float %sum, ptr %pb, align 4
  br label %simd.loop.latch
simd.loop.latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}
