; Vector-math calls of a SIMD loop take the convention their vector
; function is declared with: the tier's for the vector-math library (the
; AVX2 tier's library at 8 lanes, pumped twice for a 4-lane form; the
; 512-bit tier's at 16 lanes), the C convention for any other function.
; No call gets a convention of the generator's own.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s \
; RUN:   | FileCheck %s --check-prefix=V8
; RUN: zemyx-opt -S -mcpu=x86-64-v4 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s \
; RUN:   | FileCheck %s --check-prefix=V16

target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare float @sinf(float)
declare float @expf(float)
declare float @cbrtf(float)
declare cc216 <8 x float> @__ocl_kvlm_a3_sinf8(<8 x float>)
declare cc216 <4 x float> @__kvlm_expf4(<4 x float>)
declare <8 x float> @host_cbrtf8(<8 x float>)
declare cc217 <16 x float> @__ocl_kvlm_a5_sinf16(<16 x float>)

; The declarations keep their conventions.
; V8:       declare cc216 <8 x float> @__ocl_kvlm_a3_sinf8(<8 x float>)
; V8:       declare cc216 <4 x float> @__kvlm_expf4(<4 x float>)
; V8:       declare <8 x float> @host_cbrtf8(<8 x float>)
; V16:      declare cc217 <16 x float> @__ocl_kvlm_a5_sinf16(<16 x float>)

; V8-LABEL: define void @math8(
; V8:       vector.body:
; V8:         call cc216 <8 x float> @__ocl_kvlm_a3_sinf8(<8 x float> %wide.load)
; V8:         call cc216 <4 x float> @__kvlm_expf4(<4 x float> %arg.part)
; V8:         call cc216 <4 x float> @__kvlm_expf4(<4 x float> %arg.part{{[0-9]+}})
; V8:         call <8 x float> @host_cbrtf8(
; V8:         br i1
; V8-NOT:     call {{.*}}<{{[0-9]+}} x float> @
; V8:         call float @sinf(
define void @math8(ptr %a, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds float, ptr %a, i64 %i
  %x = load float, ptr %pa, align 4
  %s = call float @sinf(float %x) #0
  %e = call float @expf(float %s) #1
  %r = call float @cbrtf(float %e) #2
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; V16-LABEL: define void @math16(
; V16:       vector.body:
; V16:         call cc217 <16 x float> @__ocl_kvlm_a5_sinf16(<16 x float> %wide.load)
define void @math16(ptr %a, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds float, ptr %a, i64 %i
  %x = load float, ptr %pa, align 4
  %s = call float @sinf(float %x) #3
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %s, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

attributes #0 = { nounwind memory(none) "vector-function-abi-variant"="_ZGV_LLVM_N8v_sinf(__ocl_kvlm_a3_sinf8)" }
attributes #1 = { nounwind memory(none) "vector-function-abi-variant"="_ZGV_LLVM_N4v_expf(__kvlm_expf4)" }
attributes #2 = { nounwind memory(none) "vector-function-abi-variant"="_ZGV_LLVM_N8v_cbrtf(host_cbrtf8)" }
attributes #3 = { nounwind memory(none) "vector-function-abi-variant"="_ZGV_LLVM_N16v_sinf(__ocl_kvlm_a5_sinf16)" }
