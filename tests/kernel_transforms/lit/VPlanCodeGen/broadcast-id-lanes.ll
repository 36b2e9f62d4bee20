; A sub-group broadcast whose id is computed per lane (a helper's parameter,
; which OpenCL asks to be the same in every work-item making the call) takes
; its variant with the id of the first lane the mask sets; where every lane
; runs, lane 0's. Any other uniform parameter fed a per-lane value still
; finds no variant: the loop stays scalar.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s

; CHECK-LABEL: define void @under_condition(
; CHECK:       vector.body:
; CHECK:         [[WIDE:%.*]] = load <8 x i32>, ptr
; CHECK:         [[BITS:%.*]] = bitcast <8 x i1> %{{.*}} to i8
; CHECK-NEXT:    [[LOW:%.*]] = call i8 @llvm.cttz.i8(i8 [[BITS]], i1 false)
; CHECK-NEXT:    [[IN:%.*]] = and i8 [[LOW]], 7
; CHECK-NEXT:    [[LANE:%.*]] = zext i8 [[IN]] to i32
; CHECK-NEXT:    [[ID:%.*]] = extractelement <8 x i32> [[WIDE]], i32 [[LANE]]
; CHECK:         call <8 x float> @_Z19sub_group_broadcastDv8_fjDv8_j(<8 x float> %{{.*}}, i32 [[ID]], <8 x float> %maskcast)
; CHECK:       final.merge:

; CHECK-LABEL: define void @uniform_flow(
; CHECK:       vector.body:
; CHECK:         [[WIDE:%.*]] = load <8 x i32>, ptr
; CHECK:         [[ID:%.*]] = extractelement <8 x i32> [[WIDE]], i32 0
; CHECK-NEXT:    call <8 x float> @_Z19sub_group_broadcastDv8_fjDv8_j(<8 x float> %{{.*}}, i32 [[ID]], <8 x float> splat
; CHECK:       final.merge:

; CHECK-LABEL: define void @other_uniform(
; CHECK-NOT:     call <8 x float> @_Z7shiftbyDv8_fj(
; CHECK:         call float @_Z7shiftbyfj(
target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare float @_Z19sub_group_broadcastfj(float, i32) #0
declare float @_Z7shiftbyfj(float, i32) #0

define void @under_condition(ptr %a, ptr %ids, ptr %out, i64 %base) {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds float, ptr %a, i64 %g
  %x = load float, ptr %pa, align 4
  %pi = getelementptr inbounds i32, ptr %ids, i64 %g
  %id = load i32, ptr %pi, align 4
  %c = fcmp ogt float %x, 0.0
  br i1 %c, label %then, label %join
then:
  %b = call float @_Z19sub_group_broadcastfj(float %x, i32 %id) #1
  br label %join
join:
  %r = phi float [ %b, %then ], [ -1.0, %loop ]
  %po = getelementptr inbounds float, ptr %out, i64 %g
  store float %r, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @uniform_flow(ptr %a, ptr %ids, ptr %out, i64 %base) {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds float, ptr %a, i64 %g
  %x = load float, ptr %pa, align 4
  %pi = getelementptr inbounds i32, ptr %ids, i64 %g
  %id = load i32, ptr %pi, align 4
  %b = call float @_Z19sub_group_broadcastfj(float %x, i32 %id) #1
  %po = getelementptr inbounds float, ptr %out, i64 %g
  store float %b, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @other_uniform(ptr %a, ptr %ids, ptr %out, i64 %base) {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds float, ptr %a, i64 %g
  %x = load float, ptr %pa, align 4
  %pi = getelementptr inbounds i32, ptr %ids, i64 %g
  %id = load i32, ptr %pi, align 4
  %b = call float @_Z7shiftbyfj(float %x, i32 %id) #2
  %po = getelementptr inbounds float, ptr %out, i64 %g
  store float %b, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

attributes #0 = { convergent nounwind willreturn memory(none) }
attributes #1 = { convergent nounwind willreturn memory(none) "kernel-call-once" "has-vplan-mask" "vector-variants"="_ZGVbM8vu__Z19sub_group_broadcastfj(_Z19sub_group_broadcastDv8_fjDv8_j)" }
attributes #2 = { nounwind willreturn memory(none) "vector-variants"="_ZGVbN8vu__Z7shiftbyfj(_Z7shiftbyDv8_fj)" }
