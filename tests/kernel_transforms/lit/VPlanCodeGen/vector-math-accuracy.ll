; A math call the vector-math library serves (kind 1) in an OpenCL C module
; and in a SPIR-V one: the vector call the code generator makes carries the
; accuracy OpenCL C 3.0's full profile asks of the scalar function
; ("zor-max-error", 4 ulps for sinf, 3 for expf) and asks for the
; vector-math library ("zor-use-kvlm"), on every part of a pumped call too.
;
; RUN: split-file %s %t
; RUN: zemyx-opt -disable-output -mcpu=tarvo3 -target-vector-math=a3 -passes='print<vplan-sva>' \
; RUN:   -vplan-sva-print-vf=8,16 %t/opencl.ll 2>&1 | FileCheck %s --check-prefix=DECIDED
; RUN: zemyx-opt -S -mcpu=tarvo3 -target-vector-math=a3 -passes='function(vpo-cfg-restructuring,vplan-vec)' \
; RUN:   %t/opencl.ll | FileCheck %s --check-prefix=CHECK
; RUN: zemyx-opt -S -mcpu=tarvo3 -target-vector-math=a3 -passes='function(vpo-cfg-restructuring,vplan-vec)' \
; RUN:   -vplan-force-vf=16 %t/spirv.ll | FileCheck %s --check-prefixes=CHECK,V16

; DECIDED:      At VF 8:
; DECIDED:      calls:
; DECIDED-NEXT:   %vp.s: kind 1 function __kvlm_sinf8 vf 8 pump 1{{$}}
; DECIDED-NEXT:   %vp.e: kind 1 function __kvlm_expf8 vf 8 pump 1{{$}}
; DECIDED:      At VF 16:
; DECIDED:      calls:
; DECIDED-NEXT:   %vp.s: kind 1 function __kvlm_sinf8 vf 8 pump 2{{$}}
; DECIDED-NEXT:   %vp.e: kind 1 function __kvlm_expf8 vf 8 pump 2{{$}}

; CHECK:       vector.body:
; CHECK:         call cc216 <8 x float> @__kvlm_sinf8({{.*}}) #[[SIN:[0-9]+]]
; V16:           call cc216 <8 x float> @__kvlm_sinf8({{.*}}) #[[SIN]]
; CHECK:         call cc216 <8 x float> @__kvlm_expf8({{.*}}) #[[EXP:[0-9]+]]
; V16:           call cc216 <8 x float> @__kvlm_expf8({{.*}}) #[[EXP]]
; CHECK-DAG:   attributes #[[SIN]] = { "zor-max-error"="4" "zor-use-kvlm"="true" }
; CHECK-DAG:   attributes #[[EXP]] = { "zor-max-error"="3" "zor-use-kvlm"="true" }

;--- opencl.ll
target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare float @sinf(float)
declare float @expf(float)

define void @math(ptr %a, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds float, ptr %a, i64 %i
  %x = load float, ptr %pa, align 4
  %s = call float @sinf(float %x) #0
  %e = call float @expf(float %s) #0
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %e, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
attributes #0 = { nounwind memory(none) }
!opencl.ocl.version = !{!0}
!0 = !{i32 3, i32 0}

;--- spirv.ll
target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare float @sinf(float)
declare float @expf(float)

define void @math(ptr %a, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds float, ptr %a, i64 %i
  %x = load float, ptr %pa, align 4
  %s = call float @sinf(float %x) #0
  %e = call float @expf(float %s) #0
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %e, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
attributes #0 = { nounwind memory(none) }
!spirv.Source = !{!0}
!0 = !{i32 3, i32 102000}
