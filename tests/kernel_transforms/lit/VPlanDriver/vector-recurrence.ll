; A recurrence of vector values, an accumulator of four floats, stops
; planning with remark 15573 at medium, whether a reduction clause names it
; or the loop's PHI alone makes it a reduction; the function is marked as
; the back end's error hook marks it, and no vector code is made. The
; check comes before costing: the cost model cannot price vectors of
; vectors.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -vplan-vec-mark-failures \
; RUN:   -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s --check-prefix=IR
; RUN: zemyx-opt -disable-output -mcpu=x86-64-v3 -zemyx-opt-report=medium \
; RUN:   -passes='function(vpo-cfg-restructuring,vplan-vec),zemyx-ir-optreport-emitter' %s 2>&1 \
; RUN:   | FileCheck %s --check-prefix=REPORT
;
; Printing the plan costs skips that check; the final horizontal reduction of
; such an accumulator then has no cost the target can give, and is Unknown.
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='print<vplan-cost>' -disable-output %s 2>&1 \
; RUN:   | FileCheck %s --check-prefix=COST

; IR-LABEL: define void @vsum(
; IR-NOT:     <16 x float>
; IR-NOT:     <8 x float>
; IR:         ret void
; IR-LABEL: define void @vsum_phi(
; IR-NOT:     <16 x float>
; IR-NOT:     <8 x float>
; IR:         ret void
; IR-DAG:   attributes #{{[0-9]+}} = { {{.*}}"vector-variant-failure"="Bailout"

; COST-LABEL: Plan costs of function 'vsum':
; COST:         Cost model at VF 4:
; COST:           Cost Unknown for ReductionFinal
; COST:         Cost model at VF 8:
; COST:           Cost Unknown for ReductionFinal
; COST-LABEL: Plan costs of function 'vsum_phi':
; COST:           Cost Unknown for ReductionFinal
; COST-NOT:   Stack dump

; REPORT-LABEL: Begin optimization report for: vsum
; REPORT:       remark #15573: loop was not vectorized: a reduction or induction of a vector type is not supported.
; REPORT-LABEL: Begin optimization report for: vsum_phi
; REPORT:       remark #15573: loop was not vectorized: a reduction or induction of a vector type is not supported.

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
define void @vsum(ptr %a, ptr %res) {
entry:
  %sp = alloca <4 x float>
  %s0 = load <4 x float>, ptr %res
  store <4 x float> %s0, ptr %sp
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %sp, <4 x float> zeroinitializer, i32 1) ]
  br label %ph
ph:
  %st = load <4 x float>, ptr %sp
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %s = phi <4 x float> [ %st, %ph ], [ %s.next, %loop ]
  %p = getelementptr inbounds <4 x float>, ptr %a, i64 %i
  %v = load <4 x float>, ptr %p, align 16
  %s.next = fadd reassoc <4 x float> %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 1024
  br i1 %c, label %loop, label %exit
exit:
  %s.l = phi <4 x float> [ %s.next, %loop ]
  store <4 x float> %s.l, ptr %sp
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %r = load <4 x float>, ptr %sp
  store <4 x float> %r, ptr %res
  ret void
}
define void @vsum_phi(ptr %a, ptr %res) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %s = phi <4 x float> [ zeroinitializer, %entry ], [ %s.next, %loop ]
  %p = getelementptr inbounds <4 x float>, ptr %a, i64 %i
  %v = load <4 x float>, ptr %p, align 16
  %s.next = fadd reassoc <4 x float> %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 1024
  br i1 %c, label %loop, label %exit
exit:
  %s.l = phi <4 x float> [ %s.next, %loop ]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  store <4 x float> %s.l, ptr %res
  ret void
}
