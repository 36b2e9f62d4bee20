; Math built-ins in a kernel's lane loop as the built-in catalogue leaves
; them (vector-function ABI variants of 4, 8 and 16 lanes, declared): no
; call is serialised at VF 4, 8 or 16; sqrt takes its intrinsic's vector
; form. A callee with only a masked SIMD variant serves the unmasked call
; with a made-up mask; an indirect call is serialised.
;
; RUN: zemyx-opt -passes='print<vplan-sva>' -vplan-import-orig-bb-names -vplan-sva-print-vf=4,8,16 -disable-output %s 2>&1 | FileCheck %s

; CHECK-LABEL: Scalar/vector analysis of function 'math':
; CHECK: At VF 4:
; CHECK:      serialized: %vp.ind{{$}}
; CHECK:      calls:
; CHECK-NEXT:   %vp.s: kind 1 function _Z3sinDv4_f vf 4 pump 1
; CHECK-NEXT:   %vp.e: kind 1 function _Z3expDv4_f vf 4 pump 1
; CHECK-NEXT:   %vp.r: kind 3 intrinsic llvm.sqrt vf 4 pump 1
; CHECK-NEXT:   %vp.m: kind 2 variant _ZGVbM4v_masked_only index 0 vf 4 pump 1 synthesized-mask
; CHECK-NEXT:   %vp.ind: kind 4 vf 4 pump 1 remark 15560
; CHECK: At VF 8:
; CHECK:      calls:
; CHECK-NEXT:   %vp.s: kind 1 function _Z3sinDv8_f vf 8 pump 1
; CHECK-NEXT:   %vp.e: kind 1 function _Z3expDv8_f vf 8 pump 1
; CHECK: At VF 16:
; CHECK:      serialized: %vp.m %vp.ind{{$}}
; CHECK:      calls:
; CHECK-NEXT:   %vp.s: kind 1 function _Z3sinDv16_f vf 16 pump 1
; CHECK-NEXT:   %vp.e: kind 1 function _Z3expDv8_f vf 8 pump 2
; CHECK-NEXT:   %vp.r: kind 3 intrinsic llvm.sqrt vf 16 pump 1
; CHECK-NEXT:   %vp.m: kind 4 vf 16 pump 1 remark 15558

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare i64 @_Z13get_global_idj(i32) "opencl-vec-uniform-return"
declare float @_Z3sinf(float) nounwind willreturn memory(none)
declare float @_Z3expf(float) nounwind willreturn memory(none)
declare <4 x float> @_Z3sinDv4_f(<4 x float>)
declare <8 x float> @_Z3sinDv8_f(<8 x float>)
declare <16 x float> @_Z3sinDv16_f(<16 x float>)
declare <4 x float> @_Z3expDv4_f(<4 x float>)
declare <8 x float> @_Z3expDv8_f(<8 x float>)
declare float @llvm.sqrt.f32(float)
declare float @masked_only(float) "vector-variants"="_ZGVbM4v_masked_only,_ZGVbM8v_masked_only"

define void @math(ptr addrspace(1) %a, ptr addrspace(1) %b, ptr %fp) {
entry:
  %g0 = call i64 @_Z13get_global_idj(i32 0)
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %simd.loop.latch ]
  %lane = sext i32 %index to i64
  %gid = add nuw i64 %g0, %lane
  %pa = getelementptr inbounds float, ptr addrspace(1) %a, i64 %gid
  %va = load float, ptr addrspace(1) %pa, align 4
  %s = call float @_Z3sinf(float %va) #0
  %e = call float @_Z3expf(float %s) #1
  %r = call float @llvm.sqrt.f32(float %e)
  %m = call float @masked_only(float %r)
  %ind = call float %fp(float %m)
  %pb = getelementptr inbounds float, ptr addrspace(1) %b, i64 %gid
  store float %ind, ptr addrspace(1) %pb, align 4
  br label %simd.loop.latch
simd.loop.latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 16
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

attributes #0 = { "vector-function-abi-variant"="_ZGVbN4v__Z3sinf(_Z3sinDv4_f),_ZGVbN8v__Z3sinf(_Z3sinDv8_f),_ZGVbN16v__Z3sinf(_Z3sinDv16_f)" }
attributes #1 = { "vector-function-abi-variant"="_ZGVbN4v__Z3expf(_Z3expDv4_f),_ZGVbN8v__Z3expf(_Z3expDv8_f)" }
