; The unroll heuristic's saving on the loop body's cost. With F = 1 - 1/UF
; the latch compare (cost 8 here) saves 8 F and a partial-sum chain (cost
; 1 of a body of 12.2) saves its share of F: at UF 2 (F = 0.5) 4.09, at
; UF 4 (F = 0.75) 6.13; with an ILP score of 100 the chain's share is 1:
; (8 + 1) 0.75 = 6.75. A loop without partial sums keeps its cost unless
; the heuristic may price loop control alone; UF 1 and the option off save
; nothing.
;
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=unrolled -vplan-force-uf=1 -disable-output %s 2>&1 | FileCheck %s --check-prefix=UF1
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=unrolled -vplan-force-uf=2 -disable-output %s 2>&1 | FileCheck %s --check-prefix=UF2
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=unrolled -vplan-force-uf=4 -disable-output %s 2>&1 | FileCheck %s --check-prefix=UF4
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=unrolled -vplan-force-uf=4 -vplan-cm-unroll-ilp-score=100 -disable-output %s 2>&1 | FileCheck %s --check-prefix=ILP
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=unrolled -vplan-force-uf=2 -vplan-cm-unroll-partial-sums-only=false -disable-output %s 2>&1 | FileCheck %s --check-prefix=ANY
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=unrolled -vplan-force-uf=4 -vplan-cm-unroll=false -disable-output %s 2>&1 | FileCheck %s --check-prefix=OFF

target triple = "x86_64-unknown-linux-gnu"
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; UF1-LABEL: Planner of function 'fsum':
; UF1:         unroll heuristic at UF 1: body cost [[B:[0-9.]+]] -> [[B]]{{$}}
; UF1-NOT:     partial-sum candidate
; UF2-LABEL: Planner of function 'fsum':
; UF2:         unroll heuristic at UF 2: body cost 12.21875 -> 8.140625
; UF2-NEXT:    partial-sum candidate %vp.s: chain 1.0, total 2.21875
; UF4-LABEL: Planner of function 'fsum':
; UF4:         unroll heuristic at UF 4: body cost 12.21875 -> 6.09375
; UF4-NEXT:    partial-sum candidate %vp.s: chain 1.0, total 2.21875
; ILP-LABEL: Planner of function 'fsum':
; ILP:         unroll heuristic at UF 4: body cost 12.21875 -> 5.46875
; OFF-LABEL: Planner of function 'fsum':
; OFF:         unroll heuristic at UF 4: body cost [[B:[0-9.]+]] -> [[B]]{{$}}
; OFF-NOT:     partial-sum candidate
define float @fsum(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %s = phi float [0.0, %region], [%s.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  %v = load float, ptr %p
  %s.next = fadd reassoc float %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %r = phi float [%s.next, %loop]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret float %r
}

; UF4-LABEL: Planner of function 'strict':
; UF4:         unroll heuristic at UF 4: body cost [[B:[0-9.]+]] -> [[B]]{{$}}
; UF4-NOT:     partial-sum candidate
; ANY-LABEL: Planner of function 'strict':
; ANY:         unroll heuristic at UF 2: body cost 12.21875 -> 8.21875
; ANY-NOT:     partial-sum candidate
define float @strict(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %s = phi float [0.0, %region], [%s.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  %v = load float, ptr %p
  %s.next = fadd float %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %r = phi float [%s.next, %loop]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret float %r
}
