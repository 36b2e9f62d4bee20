; The reduction optimizer with a masked remainder of the main factor as the
; last loop. The main loop's final and the masked loop's initialisation
; vanish: the merge phi in front of the masked loop carries the vector
; accumulator (the identity where the main loop is skipped), the masked
; header phi starts from it and its blend keeps the lanes past the count,
; and one "red.final" with the start value in "final.merge" makes the
; scalar, whichever loop ran last.
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=merged -vplan-planner-test-masked-variants -vplan-planner-test-reduction-opt -disable-output %s 2>&1 | FileCheck %s --check-prefix=PLAN
; The vector code, optimizer on and off.
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-enable-reduction-optimization=false %s | FileCheck %s --check-prefix=OFF
; A masked remainder behind its run-time threshold: the scalar remainder
; that takes the short counts needs the main loop's scalar, so the chain
; stays as the merger left it.
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-enable-non-masked-vectorized-remainder=false -vplan-masked-remainder-gain-threshold=0 -vplan-masked-remainder-gain-threshold-high-vf-uf=0 -vplan-enable-masked-rem-tc-runtime-check=true %s | FileCheck %s --check-prefix=THRESHOLD

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; PLAN-LABEL: Planner of function 'sum':
; PLAN:         remainder: masked, VF 8
; PLAN:         reductions optimised:
; PLAN:         i32 %vp.red.init = ReductionInit i32 0
; PLAN-NOT:     ReductionFinal
; PLAN:       {{^}}merge.blk{{[0-9]+}}:
; PLAN-NEXT:    i32 [[ACC:%[0-9]+]] = phi [ i32 %vp.s.next.lcssa, BB{{[0-9]+}} ], [ i32 0, BB{{[0-9]+}} ] ; merge id 0
; PLAN-NOT:     ReductionInit
; PLAN:         i32 %vp.s = phi [ i32 [[ACC]], BB{{[0-9]+}} ], [ i32 %vp..blend.BB{{[0-9]+}}, new_latch ]
; PLAN:       {{^}}final.merge:
; PLAN-NEXT:    i32 [[OUT:%[0-9]+]] = phi [ i32 %vp..lcssa, BB{{[0-9]+}} ], [ i32 %vp.s.next.lcssa, BB{{[0-9]+}} ] ; merge id 0
; PLAN-NEXT:    i32 %vp.red.final = ReductionFinal i32 [[OUT]], i32 %vp.st
; PLAN:       Loops:

; CHECK-LABEL: define void @sum(
; CHECK-NOT:     red.init.insert
; CHECK:       vector.body:
; CHECK:         [[MAIN:%.*]] = phi <8 x i32> [ zeroinitializer, %{{.*}} ], [ [[NEXT:%.*]], %vector.body ]
; CHECK:         [[NEXT]] = add <8 x i32> [[MAIN]],
; CHECK-NOT:     llvm.vector.reduce
; CHECK:         %remtc.check = icmp eq i64 %n,
; CHECK:       merge.blk{{[0-9]+}}:
; CHECK-NEXT:    [[IN:%.*]] = phi <8 x i32> [ %{{.*}}, %{{.*}} ], [ zeroinitializer, %{{.*}} ]
; CHECK-NOT:     red.init.insert
; CHECK:         [[ACC:%.*]] = phi <8 x i32> [ [[IN]], %{{.*}} ], [ %predblend, %new_latch ]
; CHECK:         call <8 x i32> @llvm.masked.load.v8i32.p0(
; CHECK:       new_latch:
; CHECK-NEXT:    %predblend = select <8 x i1> {{%.*}}, <8 x i32> {{%.*}}, <8 x i32> [[ACC]]
; CHECK-NOT:     llvm.vector.reduce
; CHECK:       final.merge:
; CHECK-NEXT:    [[LAST:%.*]] = phi <8 x i32>
; CHECK:         [[RED:%.*]] = call i32 @llvm.vector.reduce.add.v8i32(<8 x i32> [[LAST]])
; CHECK-NEXT:    %final.red = add i32 %st, [[RED]]
; CHECK-NOT:     llvm.vector.reduce
; CHECK:         ret void
; OFF-LABEL:   define void @sum(
; OFF:           %red.init.insert = insertelement <8 x i32> zeroinitializer, i32 %st, i32 0
; OFF:           call i32 @llvm.vector.reduce.add.v8i32(
; OFF:           %red.init.insert{{[0-9]+}} = insertelement <8 x i32> zeroinitializer, i32
; OFF:           @llvm.masked.load.v8i32.p0(
; OFF:           call i32 @llvm.vector.reduce.add.v8i32(
; OFF:         final.merge:
; OFF-NOT:       llvm.vector.reduce
; OFF:           ret void
define void @sum(ptr %a, ptr %res, i64 %n) {
entry:
  %sp = alloca i32
  %s0 = load i32, ptr %res
  store i32 %s0, ptr %sp
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %sp, i32 0, i32 1) ]
  br label %ph
ph:
  %st = load i32, ptr %sp
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %s = phi i32 [ %st, %ph ], [ %s.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %s.next = add i32 %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit, !llvm.loop !0
exit:
  %s.l = phi i32 [ %s.next, %loop ]
  store i32 %s.l, ptr %sp
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %r = load i32, ptr %sp
  store i32 %r, ptr %res
  ret void
}

; THRESHOLD-LABEL: define void @sum_threshold(
; THRESHOLD:         %red.init.insert = insertelement <8 x i32> zeroinitializer, i32 %st, i32 0
; THRESHOLD:       vector.body:
; THRESHOLD:         [[MAIN:%.*]] = call i32 @llvm.vector.reduce.add.v8i32(
; THRESHOLD:         %remtc.check = icmp eq i64 %n,
; THRESHOLD:         icmp ult i64 {{%.*}}, 15
; THRESHOLD:         %red.init.insert{{[0-9]+}} = insertelement <8 x i32> zeroinitializer, i32
; THRESHOLD:         @llvm.masked.load.v8i32.p0(
; THRESHOLD:         [[MASKED:%.*]] = call i32 @llvm.vector.reduce.add.v8i32(
; THRESHOLD:       final.merge:
; THRESHOLD-NEXT:    phi i32 [ %s.next.lcssa, %{{.*}} ], [ [[MASKED]], %{{.*}} ], [ [[MAIN]], %{{.*}} ]
define void @sum_threshold(ptr %a, ptr %res, i64 %n) {
entry:
  %sp = alloca i32
  %s0 = load i32, ptr %res
  store i32 %s0, ptr %sp
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %sp, i32 0, i32 1) ]
  br label %ph
ph:
  %st = load i32, ptr %sp
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %s = phi i32 [ %st, %ph ], [ %s.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %s.next = add i32 %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit, !llvm.loop !3
exit:
  %s.l = phi i32 [ %s.next, %loop ]
  store i32 %s.l, ptr %sp
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %r = load i32, ptr %sp
  store i32 %r, ptr %res
  ret void
}

!0 = distinct !{!0, !1, !2}
!1 = !{!"llvm.loop.zemyx.vector.vectorlength", i32 8}
!2 = !{!"llvm.loop.zemyx.vector.vecremainder"}
!3 = distinct !{!3, !4}
!4 = !{!"llvm.loop.unroll.count", i32 2}
