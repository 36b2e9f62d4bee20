; Helpers a sub-group kernel calls with vector-typed arguments and results
; (a ballot's uint4, a float3 coming back): every parameter takes the
; vector kind, so each gets a masked and an unmasked variant whose vectors
; are VF times as long, lane L's elements at N*L to N*L+N-1, and the mask
; last. A lane reads its four elements through the buffer's own vector
; type; a three-element vector, whose allocation is padded to four, is read
; and returned at element 3 * lane of the packed buffer, aligned as its
; elements are.
;
; RUN: zemyx-opt -S -mcpu=tarvo4 -passes=sycl-kernel-sg-size-collector,sycl-kernel-vec-clone %s | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; CHECK: define i32 @count(<4 x i32> %b, i32 %k) #[[COUNT:[0-9]+]]
; CHECK: define <3 x float> @thirds(<3 x float> %a) #[[THIRDS:[0-9]+]]

; CHECK-LABEL: define <16 x i32> @_ZGVeM16vv_count(<64 x i32> %b, <16 x i32> %k, <16 x i32> %mask)
; CHECK: %vec.b = alloca <64 x i32>
; CHECK: store <64 x i32> %b, ptr %vec.b
; CHECK: simd.loop.then:
; CHECK: %vec.b.gep = getelementptr <4 x i32>, ptr %vec.b, i32 %index
; CHECK-NEXT: %vec.b.elem = load <4 x i32>, ptr %vec.b.gep, align 16
; CHECK: call i32 @_Z26sub_group_ballot_bit_countDv4_j(<4 x i32> %vec.b.elem)
; CHECK-LABEL: define <16 x i32> @_ZGVeN16vv_count(<64 x i32> %b, <16 x i32> %k)

; CHECK-LABEL: define <48 x float> @_ZGVeM16v_thirds(<48 x float> %a, <16 x i32> %mask)
; CHECK: %vec.a = alloca <48 x float>
; CHECK: %vec.retval = alloca <48 x float>
; CHECK: simd.loop.then:
; CHECK: %vec.a.first{{[0-9]*}} = mul nuw nsw i32 %index, 3
; CHECK-NEXT: %vec.a.gep{{[0-9]*}} = getelementptr float, ptr %vec.a, i32 %vec.a.first{{[0-9]*}}
; CHECK-NEXT: %vec.a.elem{{[0-9]*}} = load <3 x float>, ptr %vec.a.gep{{[0-9]*}}, align 4
; CHECK: simd.loop.latch:
; CHECK: %vec.retval.first = mul nuw nsw i32 %index, 3
; CHECK-NEXT: %vec.retval.gep = getelementptr float, ptr %vec.retval, i32 %vec.retval.first
; CHECK-NEXT: store <3 x float> %vec.retval.lane, ptr %vec.retval.gep, align 4
; CHECK: return:
; CHECK-NEXT: %vec.ret = load <48 x float>, ptr %vec.retval
; CHECK-LABEL: define <48 x float> @_ZGVeN16v_thirds(<48 x float> %a)
; CHECK: %vec.a.first{{[0-9]*}} = mul nuw nsw i32 %index, 3
; CHECK: store <3 x float> %{{.*}}, ptr %vec.retval.gep, align 4

; CHECK-DAG: attributes #[[COUNT]] = { {{.*}}"vector-variants"="_ZGVeM16vv_count,_ZGVeN16vv_count" }
; CHECK-DAG: attributes #[[THIRDS]] = { {{.*}}"vector-variants"="_ZGVeM16v_thirds,_ZGVeN16v_thirds" }

declare i32 @_Z26sub_group_ballot_bit_countDv4_j(<4 x i32>) #0
declare <4 x i32> @_Z16sub_group_ballotj(i32) #0
declare i32 @_Z22get_sub_group_local_idv() #0
declare float @_Z32sub_group_non_uniform_reduce_addf(float) #0

define i32 @count(<4 x i32> %b, i32 %k) #1 {
  %n = call i32 @_Z26sub_group_ballot_bit_countDv4_j(<4 x i32> %b) #0
  %s = add i32 %n, %k
  ret i32 %s
}

define <3 x float> @thirds(<3 x float> %a) #1 {
  %x = extractelement <3 x float> %a, i64 0
  %r = call float @_Z32sub_group_non_uniform_reduce_addf(float %x) #0
  %v = insertelement <3 x float> %a, float %r, i64 2
  ret <3 x float> %v
}

define void @k(ptr addrspace(1) %out, ptr addrspace(1) %f) #1 !recommended_vector_length !1 !kernel_has_sub_groups !2 {
  %l = call i32 @_Z22get_sub_group_local_idv() #0
  %b = call <4 x i32> @_Z16sub_group_ballotj(i32 %l) #0
  %n = call i32 @count(<4 x i32> %b, i32 %l)
  store i32 %n, ptr addrspace(1) %out
  %v = load <3 x float>, ptr addrspace(1) %f
  %t = call <3 x float> @thirds(<3 x float> %v)
  store <3 x float> %t, ptr addrspace(1) %f
  ret void
}

attributes #0 = { convergent nounwind }
attributes #1 = { convergent nounwind }

!sycl.kernels = !{!0}
!0 = !{ptr @k}
!1 = !{i32 16}
!2 = !{i1 true}
