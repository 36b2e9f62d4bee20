; The "-way vectorized" remark says "Kernel" for the loop of a vector
; variant, as its name demangles, and "Loop" for any other function, even
; one whose name only starts like a variant's.
;
; RUN: zemyx-opt -disable-output -mcpu=x86-64-v3 -vplan-vls-level=never \
; RUN:   -pass-remarks=VPlan.Vectorization -passes='function(vpo-cfg-restructuring,vplan-vec)' %s 2>&1 \
; RUN:   | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK: remark: Loop was 8-way vectorized{{$}}
define void @_ZGV_copy(ptr %a, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds float, ptr %a, i64 %i
  %va = load float, ptr %pa, align 4
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %va, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
