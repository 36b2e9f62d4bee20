; Masked loops lowered from the merged plan. A run-time count asking for a
; vector remainder at the loop's only factor gets the masked remainder: the
; main loop's "remtc.check" sends what it leaves to the remainder's merge
; block, where the counter crosses; the remainder counts its lanes from 0
; to "norm.ub" (the count left), its header tests each lane against it,
; its loads and stores run under that mask, and its latch leaves when no
; lane is left; "final.merge" takes the counter from either loop. An exact
; count below the factor runs one masked main loop, with no check and no
; remainder: the sum's lanes past the count keep their value through the
; blend, and the sum starts at the clause's value.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-enable-masked-variant=false %s | FileCheck %s --check-prefix=OFF
; RUN: zemyx-opt -disable-output -mcpu=x86-64-v3 -zemyx-opt-report=low -passes='function(vpo-cfg-restructuring,vplan-vec),zemyx-ir-optreport-emitter' %s 2>&1 | FileCheck %s --check-prefix=REPORT

target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; A run-time count: the main loop and the masked remainder.
; CHECK-LABEL: define void @add(
; CHECK:         %vec.tc.check = icmp eq i64 0,
; CHECK:       vector.body:
; CHECK:         store <8 x float>
; CHECK:         %remtc.check = icmp eq i64 %n, [[VTC:%.*]]
; CHECK-NEXT:    br i1 %remtc.check, label %final.merge, label %[[MERGE:merge.blk[0-9]*]]
; CHECK:       [[MERGE]]:
; CHECK-NEXT:    [[START:%.*]] = phi i64 [ {{%.*}}, %{{.*}} ], [ 0, %{{.*}} ]
; CHECK:         [[LEFT:%.*]] = sub nuw nsw i64 %n, [[START]]
; CHECK:         [[MASK:%.*]] = icmp ult <8 x i64> [[LANES:%.*]], [[LEFTV:%.*]]
; CHECK:         call <8 x float> @llvm.masked.load.v8f32.p0(ptr align 4 {{%.*}}, <8 x i1> [[MASK]], <8 x float> poison)
; CHECK:         call void @llvm.masked.store.v8f32.p0(<8 x float> {{%.*}}, ptr align 4 {{%.*}}, <8 x i1> [[MASK]])
; CHECK:       new_latch:
; CHECK:         [[NEXT:%.*]] = add nuw nsw <8 x i64> [[LANES]], splat (i64 8)
; CHECK:         [[GOON:%.*]] = icmp ult <8 x i64> [[NEXT]], [[LEFTV]]
; CHECK-NEXT:    [[BITS:%.*]] = bitcast <8 x i1> [[GOON]] to i8
; CHECK-NEXT:    [[NONE:%.*]] = icmp eq i8 [[BITS]], 0
; CHECK-NEXT:    br i1 [[NONE]], label
; CHECK:       final.merge:
; CHECK-NOT:     @llvm.masked.load
; CHECK:         ret void
; OFF-LABEL: define void @add(
; OFF-NOT:     new_latch
; OFF:         %remtc.check
; OFF-NOT:     new_latch
; OFF:         ret void
; REPORT-LABEL: Begin optimization report for: add
; REPORT:       LOOP BEGIN
; REPORT-NEXT:      remark #15301: SIMD LOOP WAS VECTORIZED
; REPORT-NEXT:      remark #15305: vectorization support: vector length 8
; REPORT-NEXT:  LOOP END
; REPORT-EMPTY:
; REPORT-NEXT:  LOOP BEGIN
; REPORT-NEXT:  <Remainder loop for vectorization>
; REPORT-NEXT:      remark #15440: remainder loop was vectorized (masked)
; REPORT-NEXT:      remark #15305: vectorization support: vector length 8
; REPORT-NEXT:  LOOP END
define void @add(ptr %a, ptr %out, i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  %any = icmp sgt i64 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %pa = getelementptr inbounds float, ptr %a, i64 %i
  %va = load float, ptr %pa, align 4
  %s = fadd float %va, 1.0
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %s, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp slt i64 %i.next, %n
  br i1 %c, label %loop, label %done, !llvm.loop !0
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Five iterations at 8 lanes: one masked main loop.
; CHECK-LABEL: define i32 @sum5(
; CHECK-NOT:     vec.tc.check
; CHECK:         %red.init.insert = insertelement <8 x i32> zeroinitializer, i32 %st, i32 0
; CHECK:       vector.body:
; CHECK:         [[SUM:%.*]] = phi <8 x i32> [ %red.init.insert, %{{.*}} ], [ %predblend, %new_latch ]
; CHECK:         [[MASK:%.*]] = icmp ult <8 x i64> {{%.*}}, splat (i64 5)
; CHECK:         call <8 x i32> @llvm.masked.load.v8i32.p0(ptr align 4 {{%.*}}, <8 x i1> [[MASK]], <8 x i32> poison)
; CHECK:       new_latch:
; CHECK-NEXT:    %predblend = select <8 x i1> [[MASK]], <8 x i32> {{%.*}}, <8 x i32> [[SUM]]
; CHECK:         icmp eq i8 {{%.*}}, 0
; CHECK:         call i32 @llvm.vector.reduce.add.v8i32(
; CHECK-NOT:     remtc.check
; CHECK:         ret i32
; OFF-LABEL: define i32 @sum5(
; OFF-NOT:     <8 x i32>
; OFF:         ret i32
define i32 @sum5(ptr %a) {
entry:
  %sp = alloca i32
  store i32 0, ptr %sp
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %sp, i32 0, i32 1) ]
  %st = load i32, ptr %sp
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %s = phi i32 [ %st, %entry ], [ %s.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %s.next = add i32 %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 5
  br i1 %c, label %loop, label %done
done:
  %s.l = phi i32 [ %s.next, %loop ]
  store i32 %s.l, ptr %sp
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %r = load i32, ptr %sp
  ret i32 %r
}

!0 = distinct !{!0, !1, !2}
!1 = !{!"llvm.loop.zemyx.vector.vectorlength", i32 8}
!2 = !{!"llvm.loop.zemyx.vector.vecremainder"}
