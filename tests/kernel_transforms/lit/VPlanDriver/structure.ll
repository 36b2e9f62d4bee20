; The structural checks of the vectoriser: a SIMD loop it cannot handle gets
; one remark at medium verbosity and one call of the error hook, which marks
; the function "vector-variant-failure"="Bailout"; the scalar code stays as
; it was. Below medium, no report is written.
;
; RUN: zemyx-opt -S -vplan-vec-mark-failures -zemyx-opt-report=medium \
; RUN:   -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s --check-prefix=IR
; RUN: zemyx-opt -disable-output -vplan-vec-mark-failures -zemyx-opt-report=medium \
; RUN:   -passes='function(vpo-cfg-restructuring,vplan-vec),zemyx-ir-optreport-emitter' %s 2>&1 \
; RUN:   | FileCheck %s --check-prefix=REPORT
; RUN: zemyx-opt -S -vplan-vec-mark-failures -zemyx-opt-report=low \
; RUN:   -passes='function(vpo-cfg-restructuring,vplan-vec)' %s \
; RUN:   | FileCheck %s --check-prefix=LOW --implicit-check-not=zemyx.optreport.remark

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; REPORT-LABEL: Begin optimization report for: with_switch
; REPORT: remark #15535: simd loop was not vectorized: loop contains switch statement. Consider using if-else statement.
; REPORT-NOT: remark #
; IR-LABEL: define void @with_switch(ptr %a, i64 %n)
; IR-SAME: #[[BAILOUT:[0-9]+]]
; IR: switch i32 %v, label %latch [
; LOW-LABEL: define void @with_switch(
; LOW-SAME: #[[LOWBAIL:[0-9]+]]
define void @with_switch(ptr %a, i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  switch i32 %v, label %latch [ i32 1, label %one ]
one:
  store i32 0, ptr %p
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; REPORT-LABEL: Begin optimization report for: two_exits
; REPORT: remark #15520: simd loop was not vectorized: loop with multiple exits cannot be vectorized unless it meets search loop idiom criteria
; REPORT-NOT: remark #
; IR-LABEL: define void @two_exits(
; IR-SAME: #[[BAILOUT]]
define void @two_exits(ptr %a, i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %z = icmp eq i32 %v, 0
  br i1 %z, label %early, label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
early:
  store i32 1, ptr %a
  br label %done
exit:
  br label %done
done:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; The retreating edge from %b goes to %a, which heads no loop: the loop's
; control flow is irreducible.
; REPORT-LABEL: Begin optimization report for: irreducible
; REPORT: remark #15522: simd loop was not vectorized: loop control flow is too complex. Try using canonical loop form from OpenMP specification 5.0
; REPORT-NOT: remark #
; IR-LABEL: define void @irreducible(
; IR-SAME: #[[BAILOUT]]
define void @irreducible(ptr %p, i64 %n, i1 %k) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  br i1 %k, label %a, label %b
a:
  store i64 %i, ptr %p
  br label %b2
b:
  br label %a
b2:
  br i1 %k, label %b, label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; The exit block is also reached from outside the loop: its exits are not
; dedicated.
; REPORT-LABEL: Begin optimization report for: shared_exit
; REPORT: remark #15436: loop was not vectorized: Loop has no dedicated exits. 
; REPORT-NOT: remark #
; IR-LABEL: define void @shared_exit(
; IR-SAME: #[[BAILOUT]]
define void @shared_exit(ptr %a, i64 %n, i1 %skip) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br i1 %skip, label %exit, label %loop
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

; IR: attributes #[[BAILOUT]] = { "vector-variant-failure"="Bailout" }
; LOW: attributes #[[LOWBAIL]] = { "vector-variant-failure"="Bailout" }
