; A math call of a SIMD loop that the target library knows a vector form
; of is widened to the tier's vector-math function, called in the tier's
; calling convention that the library information carries: the SSE
; tier's registers-preserving convention at 4 lanes, the AVX2 tier's at 8
; and the 512-bit tier's at 16, on the call and on its declaration. The
; same loop without the build's library information calls LLVM's vector
; intrinsic, in the C convention.
;
; RUN: zemyx-opt -S -mcpu=tarvo1 -target-vector-math=a1 \
; RUN:   -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s -check-prefix=A1
; RUN: zemyx-opt -S -mcpu=tarvo3 -target-vector-math=a3 \
; RUN:   -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s -check-prefix=A3
; RUN: zemyx-opt -S -mcpu=tarvo4 -target-vector-math=a4 \
; RUN:   -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s -check-prefix=A4
; RUN: zemyx-opt -S -mcpu=tarvo3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s \
; RUN:   | FileCheck %s -check-prefix=NONE
; RUN: not zemyx-opt -S -target-vector-math=a9 -passes='function(vplan-vec)' %s 2>&1 \
; RUN:   | FileCheck %s -check-prefix=BAD

; A1:       vector.body:
; A1:         call intel_ocl_bicc <4 x float> @__kvlm_sinf4(<4 x float> %wide.load)
; A1:       declare intel_ocl_bicc <4 x float> @__kvlm_sinf4(<4 x float>)
; A3:       vector.body:
; A3:         call cc216 <8 x float> @__kvlm_sinf8(<8 x float> %wide.load)
; A3:       declare cc216 <8 x float> @__kvlm_sinf8(<8 x float>)
; A4:       vector.body:
; A4:         call cc217 <16 x float> @__kvlm_sinf16(<16 x float> %wide.load)
; A4:       declare cc217 <16 x float> @__kvlm_sinf16(<16 x float>)
; NONE:       vector.body:
; NONE-NOT:   __kvlm_
; NONE:       call <4 x float> @llvm.sin.v4f32(<4 x float> %wide.load)
; NONE-NOT:   __kvlm_
; BAD:        error: {{.*}}no vector-math tier a9

target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare float @sinf(float)
declare float @_Z3expf(float)

define void @math(ptr %a, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds float, ptr %a, i64 %i
  %x = load float, ptr %pa, align 4
  %s = call float @sinf(float %x) #0
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %s, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
attributes #0 = { nounwind memory(none) }
