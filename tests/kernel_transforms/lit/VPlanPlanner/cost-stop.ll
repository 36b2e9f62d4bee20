; The "cost" stop prints the planner's cost model dump of every plan in its
; map, at every factor from 1 up: each instruction's cost, the block sums,
; the ranges before and after the loop and the (loop, outside) pair. The
; loop cost at VF 1 is the scalar cost the planner keeps. Wide loads and
; stores of F bytes per register part at 4-byte alignment cost TTI's one per
; part plus the chance of crossing a 64-byte line, 1 - ((64 - F)/4 + 1)/16,
; times 0.5 for loads and 1.0 for stores: F = 8, 16, 32, 64 give 1/16,
; 3/16, 7/16, 15/16.
;
; RUN: zemyx-opt -mcpu=x86-64-v2 -passes='vplan-planner-test' -vplan-planner-test-stop=cost -vplan-import-orig-bb-names -disable-output %s 2>&1 | FileCheck %s --check-prefixes=CHECK,V2
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=cost -vplan-import-orig-bb-names -disable-output %s 2>&1 | FileCheck %s --check-prefixes=CHECK,V3
; RUN: zemyx-opt -mcpu=x86-64-v4 -passes='vplan-planner-test' -vplan-planner-test-stop=cost -vplan-import-orig-bb-names -disable-output %s 2>&1 | FileCheck %s --check-prefixes=CHECK,V4
; The extra cost kinds and the analysis bits reach the stop's dump.
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=cost -vplan-import-orig-bb-names -vplan-cm-print-additional-cost-kinds=latency,size -vplan-cm-print-analysis -disable-output %s 2>&1 | FileCheck %s --check-prefix=EXTRA
; Other stops print no cost dump.
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=early -disable-output %s 2>&1 | FileCheck %s --check-prefix=EARLY

target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: Planner of function 'vadd':
; CHECK:       map keys: 1, 2, 4, 8, 16 (1 plan)
; CHECK:       scalar cost: [[SCALAR:[0-9.]+]]
; CHECK-NEXT:  Cost model at VF 1:
; CHECK:       Loop preheader cost: {{[0-9.]+}}
; CHECK-NEXT:  Block loop:
; CHECK-NEXT:    Cost Unknown for phi %i
; CHECK-NEXT:    Cost 0.0 for getelementptr %pa
; CHECK-NEXT:    Cost 1.0 for load %va
; CHECK:         Cost 1.0 for store
; CHECK:       Loop postexit cost: 0.0
; CHECK-NEXT:  Cost pair (loop, outside): ([[SCALAR]], {{[0-9.]+}})
; CHECK-NEXT:  Cost model at VF 2:
; CHECK:         Cost 1.03125 for load %va
; CHECK:         Cost 1.0625 for store
; CHECK:       Cost pair (loop, outside):
; CHECK-NEXT:  Cost model at VF 4:
; CHECK:         Cost 1.09375 for load %va
; CHECK:         Cost 1.1875 for store
; CHECK:       Cost pair (loop, outside):
; CHECK-NEXT:  Cost model at VF 8:
; V2:            Cost 2.1875 for load %va
; V2:            Cost 2.375 for store
; V3:            Cost 1.21875 for load %va
; V3:            Cost 1.4375 for store
; V4:            Cost 1.21875 for load %va
; V4:            Cost 1.4375 for store
; CHECK:       Cost pair (loop, outside):
; CHECK-NEXT:  Cost model at VF 16:
; CHECK-NEXT:  Block
; V2:            Cost 4.375 for load %va
; V2:            Cost 4.75 for store
; V3:            Cost 2.4375 for load %va
; V3:            Cost 2.875 for store
; V4:            Cost 1.46875 for load %va
; V4:            Cost 1.9375 for store
; CHECK:       Block loop total cost: [[BODY16:[0-9.]+]]
; CHECK:       Loop postexit cost: 0.0
; CHECK-NEXT:  Cost pair (loop, outside): ([[BODY16]], {{[0-9.]+}})
; CHECK-NOT:   Cost model at VF

; EARLY-NOT:   Cost model at VF
; EARLY-NOT:   Cost pair

; EXTRA-LABEL: Planner of function 'vadd':
; EXTRA:       Cost model at VF 8:
; EXTRA:         Cost Unknown latency Unknown size Unknown for phi %i [divergent first-scalar]
; EXTRA:         Cost 1.21875 latency 1.21875 size Unknown for load %va [divergent vector]
; EXTRA:         Cost 8.0 latency 8.0 size Unknown for icmp [uniform first-scalar]
define void @vadd(ptr %a, ptr %b, ptr %c, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %pa = getelementptr inbounds float, ptr %a, i64 %i
  %va = load float, ptr %pa, align 4
  %pb = getelementptr inbounds float, ptr %b, i64 %i
  %vb = load float, ptr %pb, align 4
  %sum = fadd float %va, %vb
  %pc = getelementptr inbounds float, ptr %c, i64 %i
  store float %sum, ptr %pc, align 4
  %i.next = add nuw nsw i64 %i, 1
  %cmp = icmp ult i64 %i.next, %n
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A 512-bit tier that prefers 512 bits: 16 floats are one register part.
; CHECK-LABEL: Planner of function 'vadd512':
; V4:          Cost model at VF 16:
; V4:            Cost 1.46875 for load %va
; V4:            Cost 1.9375 for store
define void @vadd512(ptr %a, ptr %b, ptr %c, i64 %n) "prefer-vector-width"="512" {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %pa = getelementptr inbounds float, ptr %a, i64 %i
  %va = load float, ptr %pa, align 4
  %pb = getelementptr inbounds float, ptr %b, i64 %i
  %vb = load float, ptr %pb, align 4
  %sum = fadd float %va, %vb
  %pc = getelementptr inbounds float, ptr %c, i64 %i
  store float %sum, ptr %pc, align 4
  %i.next = add nuw nsw i64 %i, 1
  %cmp = icmp ult i64 %i.next, %n
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
