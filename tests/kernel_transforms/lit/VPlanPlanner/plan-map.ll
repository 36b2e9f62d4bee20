; The plan map: a simdlen loop whose remainder may be vectorised maps every
; power of two up to its factor, a lane loop (trip count = simdlen) only its
; factor; key 1 is always there; one plan object under every key. A single
; factor above an exact trip count refuses the loop when masked main loops
; are off.
;
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -disable-output %s 2>&1 | FileCheck %s --check-prefixes=CHECK,MASKED
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-enable-masked-main-loop=false -disable-output %s 2>&1 | FileCheck %s --check-prefixes=CHECK,NOMASKED
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-enable-non-masked-vectorized-remainder=false -disable-output %s 2>&1 | FileCheck %s --check-prefixes=CHECK,NOREM
; The planner prices one scalar iteration when it builds the initial plan,
; as the cost printer does for VF 1 and UF 1.
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='print<vplan-cost>' -vplan-cost-print-vf=4 -disable-output %s 2>&1 | FileCheck %s --check-prefix=COST

target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: Planner of function 'simdlen8':
; MASKED:     map keys: 1, 2, 4, 8 (1 plan)
; NOMASKED:   map keys: 1, 2, 4, 8 (1 plan)
; NOREM:      map keys: 1, 8 (1 plan)
; CHECK:      scalar cost: 5.0
; COST-LABEL: Plan costs of function 'simdlen8':
; COST:       Scalar cost: 5.0
define void @simdlen8(ptr %a, i64 %n) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  %v = load float, ptr %p
  %w = fadd float %v, 1.0
  store float %w, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Planner of function 'lanes16':
; CHECK:      VFs: [16]
; CHECK-NEXT: trip count: 16 exact
; CHECK-NEXT: map keys: 1, 16 (1 plan)
define void @lanes16(ptr %a, i64 %n) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  %v = load float, ptr %p
  %w = fadd float %v, 1.0
  store float %w, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 16
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Planner of function 'simdlen8_exact5':
; MASKED:     map keys: 1, 2, 4, 8 (1 plan)
; NOMASKED:   bail-out: remark 15436 level 2: "loop was not vectorized: Enforced or only valid vectorization factor exceeds the known trip count for this loop. "
; NOMASKED-NOT: map keys
define void @simdlen8_exact5(ptr %a, i64 %n) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  %v = load float, ptr %p
  %w = fadd float %v, 1.0
  store float %w, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 5
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Planner of function 'default_range':
; CHECK:      VFs: [2, 4, 8, 16]
; CHECK:      map keys: 1, 2, 4, 8, 16 (1 plan)
define void @default_range(ptr %a, i64 %n) #0 {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  %v = load float, ptr %p
  %w = fadd float %v, 1.0
  store float %w, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

attributes #0 = { "prefer-vector-width"="512" }
