; Which groups of the main loop ask the cost model. A unit-strided pair
; (a[i], a[i+1]) always asks it, and here it prefers two wide loads; with
; "vplan-use-cm-main-vls" off the group is rewritten without asking, one
; load of the five elements the four lanes use.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s --check-prefix=CM
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-use-cm-main-vls=false %s | FileCheck %s --check-prefix=NOCM

; CM-LABEL:   define void @stencil(
; CM:         vector.body:
; CM-NOT:       vls.load
; CM:           %wide.load = load <4 x float>
; CM-NEXT:      %wide.load{{[0-9]+}} = load <4 x float>
; CM-NOT:       vls.load
; CM:         ret void
; NOCM-LABEL: define void @stencil(
; NOCM:         %vls.load = load <5 x float>, ptr
; NOCM-NEXT:    %[[W:.*]] = shufflevector <5 x float> %vls.load, <5 x float> poison, <8 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 poison, i32 poison, i32 poison>
; NOCM-NEXT:    %vp.x = shufflevector <8 x float> %[[W]], <8 x float> poison, <4 x i32> <i32 0, i32 1, i32 2, i32 3>
; NOCM-NEXT:    %vp.y = shufflevector <8 x float> %[[W]], <8 x float> poison, <4 x i32> <i32 1, i32 2, i32 3, i32 4>
;
; The same pair whose first load claims an alignment of four floats still
; reads only the five elements used, never the three after them.
; NOCM-LABEL: define void @stencil_aligned(
; NOCM:         %vls.load = load <5 x float>, ptr %{{.*}}, align 16
; NOCM-NOT:     load <8 x float>
; NOCM:       ret void

target triple = "x86_64-pc-linux"
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
define void @stencil(ptr %a, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %i1 = add nuw nsw i64 %i, 1
  %p0 = getelementptr inbounds float, ptr %a, i64 %i
  %p1 = getelementptr inbounds float, ptr %a, i64 %i1
  %x = load float, ptr %p0, align 4
  %y = load float, ptr %p1, align 4
  %s = fadd float %x, %y
  %q = getelementptr inbounds float, ptr %out, i64 %i
  store float %s, ptr %q, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @stencil_aligned(ptr %a, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %i1 = add nuw nsw i64 %i, 1
  %p0 = getelementptr inbounds float, ptr %a, i64 %i
  %p1 = getelementptr inbounds float, ptr %a, i64 %i1
  %x = load float, ptr %p0, align 16
  %y = load float, ptr %p1, align 4
  %s = fadd float %x, %y
  %q = getelementptr inbounds float, ptr %out, i64 %i
  store float %s, ptr %q, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
