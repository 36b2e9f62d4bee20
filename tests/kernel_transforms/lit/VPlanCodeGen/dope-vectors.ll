; Dope-vector reductions and last privates at VF 4. The lanes' data buffer
; is made only when the run-time's answer is not 0 ("is.allocated"), one
; buffer of 4 times the count, lane L's data at L times the count, stored
; into lane L's copy. The identity fill and the final's element loop test
; their count before the first iteration, so a zero-length dope vector's
; data, which the lanes' copies still point at, is never written. The
; buffer lives between the stack save before the loop and the restore
; after the final. The ScalVec-driven generator gives the same forms.
; The request for the buffer is turned in the plan into the test, the
; buffer and its store before code is made (PLAN): the generator never sees
; the request.
;
; RUN: zemyx-opt -passes='function(vpo-cfg-restructuring,vplan-vec)' -S %s | FileCheck %s
; RUN: zemyx-opt -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-enable-sva-cg -S %s | FileCheck %s
; RUN: zemyx-opt -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-print-after-dope-vectors -disable-output %s 2>&1 | FileCheck %s --check-prefix=PLAN

; PLAN-LABEL: VPlan
; PLAN:         i64 %vp._f90_dope_vector_init2 = call ptr %vp.d, ptr %vp.d, ptr @_f90_dope_vector_init2
; PLAN-NEXT:    i64 [[N:%[0-9]+]] = udiv i64 %vp._f90_dope_vector_init2, i64 4
; PLAN-NEXT:    i1 %vp.is.allocated = icmp sgt i64 %vp._f90_dope_vector_init2, i64 0
; PLAN-NEXT:    br [[ALLOC:BB[0-9]+]], [[DONE:BB[0-9]+]], i1 %vp.is.allocated
; PLAN:       [[ALLOC]]: ; preds: BB{{[0-9]+}}
; PLAN-NEXT:    ptr %vp..array.buffer = AllocateDVBuffer i64 [[N]]
; PLAN-NEXT:    store ptr %vp..array.buffer, ptr %vp.d, align 8
; PLAN-NEXT:    br [[DONE]]
; PLAN:       [[DONE]]: ; preds: [[ALLOC]], BB{{[0-9]+}}
; PLAN-NOT:     F90DVPrivateInit
; PLAN:         F90DVReductionInit i32 0, ptr %vp.d,
; PLAN:         ReductionFinalF90DV ptr %vp.d, ptr %vp.d,
; PLAN-LABEL: VPlan
; PLAN:         i1 %vp.is.allocated = icmp sgt i64 %vp._f90_dope_vector_init2, i64 0
; PLAN-NEXT:    br [[ALLOC2:BB[0-9]+]], [[DONE2:BB[0-9]+]], i1 %vp.is.allocated
; PLAN:       [[ALLOC2]]: ; preds: BB{{[0-9]+}}
; PLAN-NEXT:    ptr %vp..array.buffer = AllocateDVBuffer i64 {{%[0-9]+}}
; PLAN-NEXT:    store ptr %vp..array.buffer, ptr %vp.d, align 8
; PLAN-NOT:     F90DVPrivateInit
; PLAN:         F90DVPrivateFinal ptr %vp.d, ptr %vp.d, i64 %vp._f90_dope_vector_init2

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare i64 @_f90_dope_vector_init2(ptr, ptr)
%dv = type { ptr, i64, i64 }

; CHECK-LABEL: define void @dv_sum(
; CHECK:         [[SAVE:%[0-9]+]] = call ptr @llvm.stacksave.p0()
; CHECK:         [[S0:%[0-9]+]] = call i64 @_f90_dope_vector_init2(ptr [[L0:%.*]], ptr %d)
; CHECK-COUNT-3: call i64 @_f90_dope_vector_init2(
; CHECK:         [[N:%[0-9]+]] = udiv i64 [[S0]], 4
; CHECK-NEXT:    %is.allocated = icmp sgt i64 [[S0]], 0
; CHECK:         br i1 %is.allocated, label %[[ALLOC:VPlannedBB[0-9]+]], label %[[DONE:VPlannedBB[0-9]+]]
; CHECK:       [[ALLOC]]:
; CHECK-NEXT:    [[T:%[0-9]+]] = mul i64 4, [[N]]
; CHECK-NEXT:    %.array.buffer.vec = alloca i32, i64 [[T]], align 16
; CHECK:         [[O1:%[0-9]+]] = mul i64 1, [[N]]
; CHECK:         [[O3:%[0-9]+]] = mul i64 3, [[N]]
; CHECK-NEXT:    [[OFF:%.*]] = insertelement <4 x i64> %ind.step.vec{{[0-9]+}}, i64 [[O3]], i64 3
; CHECK-NEXT:    %.array.buffer.vec.base.addr = getelementptr i32, ptr %.array.buffer.vec, <4 x i64> [[OFF]]
; CHECK-NEXT:    call void @llvm.masked.scatter.v4p0.v4p0(<4 x ptr> %.array.buffer.vec.base.addr, <4 x ptr> align 8 %d.vec.base.addr, <4 x i1> splat (i1 true))
; CHECK-NEXT:    br label %[[DONE]]
; CHECK:       [[DONE]]:
; CHECK:         %array.redn.init.loop.guard = icmp ugt i64 [[C:%[0-9]+]], 0
; CHECK-NEXT:    br i1 %array.redn.init.loop.guard, label %array.redn.init.loop, label %array.redn.init.loop.exit
; CHECK:       array.redn.init.loop:
; CHECK:         %cur.ptr = getelementptr i32, ptr {{%[0-9]+}}, i64 %array.redn.init.loop.idx
; CHECK-NEXT:    store i32 0, ptr %cur.ptr
; CHECK:       vector.body:
; CHECK:         %array.redn.final.rem.loop.guard = icmp ugt i64 {{%.*}}, 0
; CHECK-NEXT:    br i1 %array.redn.final.rem.loop.guard, label %array.redn.final.rem.loop, label %array.redn.final.rem.loop.exit
; CHECK:       array.redn.final.rem.loop:
; CHECK:         %orig.arr.ld = load i32, ptr %orig.arr.gep
; CHECK-COUNT-4: %arr.fin.red{{[0-9]*}} = add i32
; CHECK:         store i32 %arr.fin.red{{[0-9]+}}, ptr %orig.arr.gep
; CHECK:       array.redn.final.rem.loop.exit:
; CHECK:         call void @llvm.stackrestore.p0(ptr [[SAVE]])
define void @dv_sum(ptr %a, i64 %n) {
entry:
  %d = alloca %dv, align 8
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(i32 4), "QUAL.OMP.REDUCTION.ADD:F90_DV.TYPED"(ptr %d, %dv zeroinitializer, i32 0) ]
  %any = icmp sgt i64 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %dp = load ptr, ptr %d, align 8
  %ap = getelementptr inbounds i32, ptr %a, i64 %i
  %x = load i32, ptr %ap, align 4
  %v = load i32, ptr %dp, align 4
  %r = add i32 %v, %x
  store i32 %r, ptr %dp, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp slt i64 %i.next, %n
  br i1 %c, label %loop, label %done, !llvm.loop !0
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; The last lane's data, by the run-time's size, back into the original's.
; CHECK-LABEL: define void @dv_last(
; CHECK-COUNT-4: call i64 @_f90_dope_vector_init2(
; CHECK:       vector.body:
; CHECK:         br i1 {{%[0-9]+}}, label %vector.body
; CHECK:         [[SRC:%[0-9]+]] = load ptr, ptr %{{.+}}, align 8
; CHECK-NEXT:    [[DST:%[0-9]+]] = load ptr, ptr %d, align 8
; CHECK-NEXT:    call void @llvm.memcpy.p0.p0.i64(ptr align 4 [[DST]], ptr align 4 [[SRC]], i64 {{%[0-9]+}}, i1 false)
; CHECK-NEXT:    call void @llvm.lifetime.end.p0(
; CHECK-NEXT:    call void @llvm.stackrestore.p0(
define void @dv_last(ptr %a, i64 %n) {
entry:
  %d = alloca %dv, align 8
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(i32 4), "QUAL.OMP.LASTPRIVATE:F90_DV.TYPED"(ptr %d, %dv zeroinitializer, i32 0) ]
  %any = icmp sgt i64 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %dp = load ptr, ptr %d, align 8
  %it = trunc i64 %i to i32
  store i32 %it, ptr %dp, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp slt i64 %i.next, %n
  br i1 %c, label %loop, label %done, !llvm.loop !0
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

!0 = distinct !{!0, !1}
!1 = !{!"llvm.loop.zemyx.vector.vectorlength", i32 4}
