; A kernel clone at VF 8 (its lane loop runs simdlen = 8 iterations): the
; vector loop runs once, so its latch branch is constant, and it is marked
; vectorised; the lane loop is left unreachable, with no remainder to run,
; and its latch keeps the vectorised mark too, so that no later pass
; vectorises it again.
; The vectoriser leaves the region's directives; the directive clean-up that
; every pipeline runs after it removes them and clears the function's
; may-have-directive mark, so that no directive call reaches the passes
; after the vectoriser.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -vplan-force-uf=1 \
; RUN:   -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s --check-prefix=VEC
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -vplan-force-uf=1 \
; RUN:   -passes='function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)' %s \
; RUN:   | FileCheck %s --check-prefix=CLEAN

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; VEC-LABEL: define void @_ZGVbN8uu_kern(
; VEC:         call token @llvm.directive.region.entry()
; VEC:       vector.body:
; VEC:         mul <8 x i32>
; VEC:         br i1 false, label %vector.body, label %{{[^,]*}}, !llvm.loop ![[VLOOP:[0-9]+]]
; VEC:       loop:
; VEC-NOT:   {{^}}exit:
; VEC:         br label %loop, !llvm.loop ![[LLOOP:[0-9]+]]
; VEC:         call void @llvm.directive.region.exit(
; VEC:       ![[VLOOP]] = distinct !{![[VLOOP]], {{.*}}![[VEC:[0-9]+]]{{[,}]}}
; VEC:       ![[VEC]] = !{!"llvm.loop.isvectorized", i32 1}
; VEC:       ![[LLOOP]] = distinct !{![[LLOOP]], {{.*}}![[VEC]]{{[,}]}}

; CLEAN-LABEL: define void @_ZGVbN8uu_kern(
; CLEAN-SAME:    #[[ATTRS:[0-9]+]]
; CLEAN-NOT:     llvm.directive.region
; CLEAN:         mul <8 x i32>
; CLEAN-NOT:     llvm.directive.region
; CLEAN:         ret void
; CLEAN:       attributes #[[ATTRS]] = { {{.*}}"may-have-openmp-directive"="false"
define void @_ZGVbN8uu_kern(ptr align 32 %in, ptr align 32 %out) #0 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pi = getelementptr inbounds i32, ptr %in, i64 %i
  %v = load i32, ptr %pi, align 4
  %w = mul i32 %v, 3
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %w, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

attributes #0 = { "may-have-openmp-directive"="true" }
