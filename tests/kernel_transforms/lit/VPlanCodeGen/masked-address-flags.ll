; A unit-stride access under a lane condition becomes one masked access at
; the first lane's address, also when the mask leaves that lane off. There
; the flags that hold only where the lane runs (the `sub nuw` the guard
; `i >= k` allows, the in-bounds steps from the object's start) would make
; the address, and so every lane's access, poison: the instructions that
; compute a masked access's address lose them. An access without a mask
; keeps its flags.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s

target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: define void @shifted(
; CHECK:       vector.body:
; CHECK:         %[[PB:.+]] = getelementptr inbounds float, ptr %b, i64 %uni.phi
; CHECK-NEXT:    %wide.load = load <4 x float>, ptr %[[PB]]
; CHECK:         %[[J:.+]] = sub <4 x i64> %vec.phi,
; CHECK-NEXT:    %[[J0:.+]] = extractelement <4 x i64> %[[J]], i32 0
; CHECK-NEXT:    %[[PA:.+]] = getelementptr float, ptr %a, i64 %[[J0]]
; CHECK-NEXT:    %wide.masked.load = call <4 x float> @llvm.masked.load.v4f32.p0(ptr align 4 %[[PA]],
; CHECK:         %[[PO:.+]] = getelementptr float, ptr %out, i64 %[[J0]]
; CHECK:         call void @llvm.masked.store.v4f32.p0(<4 x float> %{{.+}}, ptr align 4 %[[PO]],
; CHECK:         add nuw nsw <4 x i64> %vec.phi, splat (i64 4)
define void @shifted(ptr %a, ptr %b, ptr %out, i64 %k) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pb = getelementptr inbounds nuw float, ptr %b, i64 %i
  %vb = load float, ptr %pb, align 4
  %in = icmp uge i64 %i, %k
  br i1 %in, label %then, label %latch
then:
  %j = sub nuw i64 %i, %k
  %pa = getelementptr inbounds nuw float, ptr %a, i64 %j
  %va = load float, ptr %pa, align 4
  %s = fadd float %va, %vb
  %po = getelementptr inbounds nuw float, ptr %out, i64 %j
  store float %s, ptr %po, align 4
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 16
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
