; A sincos whose cosine goes to an element of an array, not to a private
; of its own, has no vector form to fill: each lane calls the scalar
; built-in with its own angle and its own element's address, under its
; lane's condition where the block is predicated, and the rest of the
; loop is vector code. The built-ins are convergent, as OpenCL C marks
; every call; the mark says nothing about a math built-in's lanes.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s \
; RUN:   | FileCheck %s

; CHECK-LABEL: define void @global_lanes(
; CHECK:       vector.body:
; CHECK:         %wide.load = load <4 x float>
; CHECK:         %mm_vectorGEP = getelementptr inbounds float, ptr addrspace(1) %c, <4 x i64>
; CHECK:         %Predicate = extractelement <4 x i1> %[[MASK:[0-9]+]], i64 0
; CHECK:       pred.call:
; CHECK-NEXT:    call float @_Z6sincosfPU3AS1f(float %wide.load.extract.0., ptr addrspace(1) %mm_vectorGEP.extract.0.)
; CHECK:         extractelement <4 x i1> %[[MASK]], i64 1
; CHECK:         call float @_Z6sincosfPU3AS1f(float %wide.load.extract.1., ptr addrspace(1) %mm_vectorGEP.extract.1.)
; CHECK:         extractelement <4 x i1> %[[MASK]], i64 2
; CHECK:         call float @_Z6sincosfPU3AS1f(float %wide.load.extract.2., ptr addrspace(1) %mm_vectorGEP.extract.2.)
; CHECK:         extractelement <4 x i1> %[[MASK]], i64 3
; CHECK:         call float @_Z6sincosfPU3AS1f(float %wide.load.extract.3., ptr addrspace(1) %mm_vectorGEP.extract.3.)
; CHECK-NOT:     call float @_Z6sincosfPU3AS1f
; CHECK:         call void @llvm.masked.store.v4f32.p1(<4 x float>
; CHECK:       ret void

; CHECK-LABEL: define void @private_lanes(
; CHECK:         %arr.vec = alloca [4 x [4 x float]], align 4
; CHECK:         %arr.vec.base.addr = getelementptr [4 x float], ptr %arr.vec, <4 x i32> <i32 0, i32 1, i32 2, i32 3>
; CHECK:       vector.body:
; CHECK:         %mm_vectorGEP = getelementptr inbounds float, <4 x ptr> %arr.vec.base.addr, <4 x i64>
; CHECK:         call float @_Z6sincosfPf(float %wide.load.extract.0., ptr %mm_vectorGEP.extract.0.)
; CHECK-NEXT:    insertelement
; CHECK-NEXT:    call float @_Z6sincosfPf(float %wide.load.extract.1., ptr %mm_vectorGEP.extract.1.)
; CHECK-NEXT:    insertelement
; CHECK-NEXT:    call float @_Z6sincosfPf(float %wide.load.extract.2., ptr %mm_vectorGEP.extract.2.)
; CHECK-NEXT:    insertelement
; CHECK-NEXT:    call float @_Z6sincosfPf(float %wide.load.extract.3., ptr %mm_vectorGEP.extract.3.)
; CHECK:         call <4 x float> @llvm.masked.gather.v4f32.v4p0(<4 x ptr> align 4 %mm_vectorGEP,
; CHECK:         fadd <4 x float>
; CHECK:         store <4 x float>
; CHECK:       ret void

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare float @_Z6sincosfPU3AS1f(float, ptr addrspace(1)) #0
declare float @_Z6sincosfPf(float, ptr) #0

define void @global_lanes(ptr addrspace(1) %a, ptr addrspace(1) %c, ptr addrspace(1) %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds float, ptr addrspace(1) %a, i64 %i
  %x = load float, ptr addrspace(1) %pa, align 4
  %on = fcmp ogt float %x, 0.0
  br i1 %on, label %then, label %latch
then:
  %pc = getelementptr inbounds float, ptr addrspace(1) %c, i64 %i
  %s = call float @_Z6sincosfPU3AS1f(float %x, ptr addrspace(1) %pc) #1
  %po = getelementptr inbounds float, ptr addrspace(1) %out, i64 %i
  store float %s, ptr addrspace(1) %po, align 4
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %cmp = icmp ult i64 %i.next, 4
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @private_lanes(ptr addrspace(1) %a, ptr addrspace(1) %out) {
entry:
  %arr = alloca [4 x float], align 4
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4), "QUAL.OMP.PRIVATE:TYPED"(ptr %arr, [4 x float] zeroinitializer, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds float, ptr addrspace(1) %a, i64 %i
  %x = load float, ptr addrspace(1) %pa, align 4
  %k = and i64 %i, 3
  %pk = getelementptr inbounds float, ptr %arr, i64 %k
  %s = call float @_Z6sincosfPf(float %x, ptr %pk) #1
  %cs = load float, ptr %pk, align 4
  %r = fadd float %s, %cs
  %po = getelementptr inbounds float, ptr addrspace(1) %out, i64 %i
  store float %r, ptr addrspace(1) %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %cmp = icmp ult i64 %i.next, 4
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

attributes #0 = { convergent nounwind }
attributes #1 = { convergent nounwind }
