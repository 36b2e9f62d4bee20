; A 512-bit tier that prefers 256-bit registers calls a 16-lane vector
; variant of a SIMD loop's call in the 512-bit registers only when the
; function may use them: the vectoriser raises its "min-legal-vector-width"
; to 512 at the first such call. A function that already allows 512 bits,
; a loop at 8 lanes, a loop that stays scalar (its callee's declaration
; says nothing of memory), the option off and the AVX2 tier leave the
; attribute as it was.
;
; RUN: zemyx-opt -S -mcpu=tarvo4 \
; RUN:   -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s -check-prefixes=CHECK,ON
; RUN: zemyx-opt -S -mcpu=tarvo4 -vplan-emit-min-legal-vector-width=false \
; RUN:   -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s -check-prefixes=CHECK,OFF
; RUN: sed 's/"x86-64-v4"/"x86-64-v3"/g' %s \
; RUN:   | zemyx-opt -S -mcpu=tarvo3 \
; RUN:     -passes='function(vpo-cfg-restructuring,vplan-vec)' | FileCheck %s -check-prefixes=CHECK,OFF

; CHECK-LABEL: define void @narrow16(
; CHECK-SAME:  #[[N16:[0-9]+]]
; ON:          call <16 x float> @f16(
; CHECK-LABEL: define void @narrow8(
; ON-SAME:     #[[N8:[0-9]+]]
; OFF-SAME:    #[[N16]]
; ON:          call <8 x float> @f8(
; CHECK-LABEL: define void @wide16(
; ON-SAME:     #[[N16]]
; OFF-SAME:    #[[W16:[0-9]+]]
; ON:          call <16 x float> @f16(
; CHECK-LABEL: define void @scalar16(
; ON-SAME:     #[[N8]]
; OFF-SAME:    #[[N16]]
; CHECK-NOT:   call <16 x float>
; CHECK:       call float @g(
; ON-DAG:      attributes #[[N16]] = {{{.*}}"min-legal-vector-width"="512"
; ON-DAG:      attributes #[[N8]] = {{{.*}}"min-legal-vector-width"="256"
; OFF-DAG:     attributes #[[N16]] = {{{.*}}"min-legal-vector-width"="256"
; OFF-DAG:     attributes #[[W16]] = {{{.*}}"min-legal-vector-width"="512"

target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare float @f(float) #0
declare float @g(float)

define void @narrow16(ptr %a, ptr %out) #1 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds float, ptr %a, i64 %i
  %x = load float, ptr %pa, align 4
  %s = call float @f(float %x) #0
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %s, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @narrow8(ptr %a, ptr %out) #1 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds float, ptr %a, i64 %i
  %x = load float, ptr %pa, align 4
  %s = call float @f(float %x) #0
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %s, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @wide16(ptr %a, ptr %out) #2 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds float, ptr %a, i64 %i
  %x = load float, ptr %pa, align 4
  %s = call float @f(float %x) #0
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %s, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @scalar16(ptr %a, ptr %out) #1 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds float, ptr %a, i64 %i
  %x = load float, ptr %pa, align 4
  %s = call float @g(float %x) #0
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %s, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

attributes #0 = { nounwind willreturn memory(none) "vector-variants"="_ZGVeN16v_f(f16),_ZGVdN8v_f(f8)" }
attributes #1 = { "target-cpu"="x86-64-v4" "prefer-vector-width"="256" "min-legal-vector-width"="256" }
attributes #2 = { "target-cpu"="x86-64-v4" "prefer-vector-width"="256" "min-legal-vector-width"="512" }
