; Which loops the vectoriser visits. Plans are built and each visited loop is
; then reported as not vectorised with an empty reason, once, with one call
; of the error hook; loops it does not visit get no remark and leave the
; function unmarked.
;
; RUN: zemyx-opt -S -disable-vplan-codegen -vplan-vec-mark-failures -zemyx-opt-report=medium \
; RUN:   -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s -o %t.ll
; RUN: FileCheck %s --check-prefix=IR < %t.ll
; RUN: zemyx-opt -disable-output -passes=zemyx-ir-optreport-emitter -zemyx-opt-report=medium %t.ll 2>&1 \
; RUN:   | FileCheck %s --check-prefix=REPORT
;
; A target without vector registers: nothing changes, and every analysis is
; preserved (nothing is computed again after the pass).
; RUN: zemyx-opt -S -vplan-vec-mark-failures -zemyx-opt-report=medium -mcpu=x86-64-v3 \
; RUN:   -passes='function(vpo-cfg-restructuring)' %s -o %t.before.ll
; RUN: zemyx-opt -S -vplan-vec-mark-failures -zemyx-opt-report=medium -mcpu=x86-64-v3 -mattr=-sse,-sse2,-avx,-avx2 \
; RUN:   -passes='function(vplan-vec)' %t.before.ll | grep -v ModuleID > %t.nosse.ll
; RUN: grep -v ModuleID %t.before.ll > %t.expected.ll
; RUN: diff %t.expected.ll %t.nosse.ll
; RUN: zemyx-opt -disable-output -debug-pass-manager -mcpu=x86-64-v3 -mattr=-sse,-sse2,-avx,-avx2 \
; RUN:   -passes='function(vplan-vec,require<scalar-evolution>,require<domtree>,require<loops>)' %t.before.ll 2>&1 \
; RUN:   | FileCheck %s --check-prefix=PRESERVED
;
; The same through the functions' own "target-features"="-sse" on a tier
; that has vector registers.
; RUN: sed 's/^\(define .*)\) {$/\1 "target-features"="-sse" {/' %t.before.ll > %t.fnosse.ll
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(verify)' %t.fnosse.ll | grep -v ModuleID > %t.fexpected.ll
; RUN: zemyx-opt -S -vplan-vec-mark-failures -zemyx-opt-report=medium -mcpu=x86-64-v3 \
; RUN:   -passes='function(vplan-vec)' %t.fnosse.ll | grep -v ModuleID > %t.fnosse.out.ll
; RUN: diff %t.fexpected.ll %t.fnosse.out.ll
; RUN: FileCheck %s --check-prefix=FNOSSE < %t.fnosse.out.ll
; RUN: zemyx-opt -disable-output -debug-pass-manager -mcpu=x86-64-v3 \
; RUN:   -passes='function(vplan-vec,require<scalar-evolution>,require<domtree>,require<loops>)' %t.fnosse.ll 2>&1 \
; RUN:   | FileCheck %s --check-prefix=PRESERVED
; RUN: zemyx-opt -S -vplan-vec-mark-failures -mcpu=x86-64-v3 -passes='function(vplan-vec)' \
; RUN:   %t.before.ll | FileCheck %s --check-prefix=WITHSSE

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare void @__kmpc_barrier(ptr, i32)
declare void @__kmpc_atomic_fixed4_add(ptr, i32, ptr, i32)

; FNOSSE: define void @simd({{.*}}) #[[ATTR:[0-9]+]] {
; FNOSSE: attributes #[[ATTR]] = { "target-features"="-sse" }
; The tier's own registers: the same loop is vectorised.
; WITHSSE-LABEL: define void @simd(
; WITHSSE: <{{[0-9]+}} x
; PRESERVED: Running pass: RequireAnalysisPass<llvm::ScalarEvolutionAnalysis{{.*}} on simd
; PRESERVED-NEXT: Running pass: RequireAnalysisPass<llvm::DominatorTreeAnalysis{{.*}} on simd
; PRESERVED-NEXT: Running pass: RequireAnalysisPass<llvm::LoopAnalysis{{.*}} on simd
; PRESERVED-NEXT: Running pass: vpo::VPlanDriverLLVMPass on in_parallel

; REPORT-LABEL: Begin optimization report for: simd
; REPORT: remark #15436: loop was not vectorized:  {{$}}
; REPORT-NOT: remark
; IR-LABEL: define void @simd(
; IR-SAME: #[[MARKED:[0-9]+]]
; IR: br i1 %c, label %loop, label %exit, !llvm.loop ![[SIMD_ID:[0-9]+]]
define void @simd(ptr %a, i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A SIMD loop inside a parallel region is not visited.
; REPORT-LABEL: Begin optimization report for: in_parallel
; REPORT-NOT: remark
; REPORT: ===
; IR-LABEL: define void @in_parallel(ptr %a, i64 %n) {
; IR: br i1 %c, label %loop, label %simd.exit{{$}}
define void @in_parallel(ptr %a, i64 %n) {
entry:
  %par = call token @llvm.directive.region.entry() [ "DIR.OMP.PARALLEL"() ]
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %simd.exit
simd.exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  call void @llvm.directive.region.exit(token %par) [ "DIR.OMP.END.PARALLEL"() ]
  ret void
}

; A region without a loop is skipped.
; IR-LABEL: define void @no_loop(ptr %a) {
define void @no_loop(ptr %a) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  store i32 0, ptr %a
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; OpenMP constructs in the body: a barrier is refused (15436 with auxiliary
; remark 16), an atomic add and an ordered region with the SIMD clause are
; accepted, an ordered region without it is refused.
; REPORT-LABEL: Begin optimization report for: barrier
; REPORT: remark #15436: loop was not vectorized: An illegal OpenMP construct was found inside this SIMD loop. {{$}}
; REPORT-LABEL: Begin optimization report for: atomic_add
; REPORT: remark #15436: loop was not vectorized:  {{$}}
; REPORT-LABEL: Begin optimization report for: ordered_simd
; REPORT: remark #15436: loop was not vectorized:  {{$}}
; REPORT-LABEL: Begin optimization report for: ordered_threads
; REPORT: remark #15436: loop was not vectorized: An illegal OpenMP construct was found inside this SIMD loop. {{$}}
define void @barrier(ptr %a, i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  call void @__kmpc_barrier(ptr null, i32 0)
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @atomic_add(ptr %a, i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  call void @__kmpc_atomic_fixed4_add(ptr null, i32 0, ptr %a, i32 1)
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @ordered_simd(ptr %a, i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %body.end ]
  %o = call token @llvm.directive.region.entry() [ "DIR.OMP.ORDERED"(), "QUAL.OMP.ORDERED.SIMD"() ]
  br label %body
body:
  %p = getelementptr i32, ptr %a, i64 %i
  store i32 0, ptr %p
  br label %body.end
body.end:
  call void @llvm.directive.region.exit(token %o) [ "DIR.OMP.END.ORDERED"() ]
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @ordered_threads(ptr %a, i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %body.end ]
  %o = call token @llvm.directive.region.entry() [ "DIR.OMP.ORDERED"(), "QUAL.OMP.ORDERED.THREADS"() ]
  br label %body
body:
  %p = getelementptr i32, ptr %a, i64 %i
  store i32 0, ptr %p
  br label %body.end
body.end:
  call void @llvm.directive.region.exit(token %o) [ "DIR.OMP.END.ORDERED"() ]
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; IR: attributes #[[MARKED]] = { "vector-variant-failure"="Bailout" }
; IR: ![[SIMD_ID]] = distinct !{![[SIMD_ID]], ![[ENABLE:[0-9]+]]
; IR: ![[ENABLE]] = !{!"llvm.loop.vectorize.enable", i32 1}
