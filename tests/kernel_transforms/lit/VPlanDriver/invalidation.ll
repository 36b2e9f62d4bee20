; A SIMD loop the vectoriser then leaves scalar (its inclusive bound may be
; the counter's largest value)
; still has its loop metadata changed ("llvm.loop.vectorize.enable"): the
; pass must report the change, so the analyses of the function are
; invalidated after it.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s \
; RUN:   | FileCheck %s --check-prefix=IR
; RUN: zemyx-opt -disable-output -debug-pass-manager -mcpu=x86-64-v3 \
; RUN:   -passes='function(vpo-cfg-restructuring,vplan-vec)' %s 2>&1 | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; IR: br i1 %c, label %loop, label %exit, !llvm.loop ![[ID:[0-9]+]]
; IR: ![[ID]] = distinct !{![[ID]], ![[ENABLE:[0-9]+]]}
; IR: ![[ENABLE]] = !{!"llvm.loop.vectorize.enable", i32 1}

; CHECK: Running pass: vpo::VPlanDriverLLVMPass on simd
; CHECK-NOT: Running pass:
; CHECK: Invalidating analysis: {{.*}} on simd
define void @simd(ptr %a, i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ule i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %last = phi i64 [ %i, %loop ]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  store i64 %last, ptr %a
  ret void
}
