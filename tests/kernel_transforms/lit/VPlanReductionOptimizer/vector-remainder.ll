; Reduction chains of a main loop and the vector remainder selection adds
; after it, lowered to IR. The main loop at VF 16 narrows its accumulator
; to the remainder's four lanes by folding halves, the remainder's header
; phi starts from that vector (the identity where the main loop is
; skipped), and one reduction with the start value makes the scalar the
; scalar remainder and the loop's users get. A product at VF 8 and UF 2
; first combines its two partial products. Off, each loop reduces its own
; accumulator and the remainder inserts the main loop's scalar into lane 0.
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)' -S %s | FileCheck %s
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)' -vplan-enable-reduction-optimization=false -S %s | FileCheck %s --check-prefix=OFF

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: define void @isum(
; CHECK-NOT:     red.init.insert
; CHECK:       vector.body:
; CHECK:         [[ACC:%.*]] = phi <16 x i32> [ zeroinitializer, %{{.*}} ], [ [[NEXT:%.*]], %vector.body ]
; CHECK:         [[NEXT]] = add <16 x i32> [[ACC]],
; CHECK:         [[EXIT:%.*]] = phi <16 x i32> [ [[NEXT]], %vector.body ]
; CHECK-NEXT:    [[LO8:%.*]] = shufflevector <16 x i32> [[EXIT]], <16 x i32> poison, <8 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7>
; CHECK-NEXT:    [[HI8:%.*]] = shufflevector <16 x i32> [[EXIT]], <16 x i32> poison, <8 x i32> <i32 8, i32 9, i32 10, i32 11, i32 12, i32 13, i32 14, i32 15>
; CHECK-NEXT:    [[HALF:%.*]] = add <8 x i32> [[LO8]], [[HI8]]
; CHECK-NEXT:    [[LO4:%.*]] = shufflevector <8 x i32> [[HALF]], <8 x i32> poison, <4 x i32> <i32 0, i32 1, i32 2, i32 3>
; CHECK-NEXT:    [[HI4:%.*]] = shufflevector <8 x i32> [[HALF]], <8 x i32> poison, <4 x i32> <i32 4, i32 5, i32 6, i32 7>
; CHECK-NEXT:    [[PART:%.*]] = add <4 x i32> [[LO4]], [[HI4]]
; CHECK-NOT:     llvm.vector.reduce
; CHECK:         [[HANDED:%.*]] = phi <4 x i32> [ [[PART]], %{{.*}} ], [ zeroinitializer, %{{.*}} ]
; CHECK:         [[RACC:%.*]] = phi <4 x i32> [ [[HANDED]], %{{.*}} ], [ [[RNEXT:%.*]], %{{.*}} ]
; CHECK:         [[RNEXT]] = add <4 x i32> [[RACC]],
; CHECK:         br i1 %{{.*}}, label %{{.*}}, label %{{.*}}, !llvm.loop
; CHECK-NOT:     llvm.vector.reduce
; CHECK:       {{^}}merge.blk{{[0-9]+}}:
; CHECK-NEXT:    [[LAST:%.*]] = phi <4 x i32> [ %{{.*}}, %{{.*}} ], [ [[PART]], %{{.*}} ]
; CHECK:         [[SUM:%.*]] = call i32 @llvm.vector.reduce.add.v4i32(<4 x i32> [[LAST]])
; CHECK-NEXT:    [[FINAL:%.*]] = add i32 %st, [[SUM]]
; CHECK-NOT:     llvm.vector.reduce
; CHECK:         phi i32 [ [[FINAL]], %{{.*}} ], [ %st, %ph ]
; CHECK:       done:
; CHECK-NEXT:    phi i32 [ [[FINAL]], %{{.*}} ], [ %s.next, %loop ]
; OFF-LABEL:   define void @isum(
; OFF:           red.init.insert = insertelement <16 x i32> zeroinitializer, i32 %st, i32 0
; OFF:           call i32 @llvm.vector.reduce.add.v16i32(
; OFF:           red.init.insert{{[0-9]+}} = insertelement <4 x i32> zeroinitializer, i32 %{{.*}}, i32 0
; OFF:           call i32 @llvm.vector.reduce.add.v4i32(
define void @isum(ptr %a, ptr %out, i32 %n) {
entry:
  %sp = alloca i32
  %s0 = load i32, ptr %out
  store i32 %s0, ptr %sp
  %ne = sext i32 %n to i64
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %sp, i32 0, i32 1) ]
  %any = icmp sgt i64 %ne, 0
  br i1 %any, label %ph, label %exit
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
  %c = icmp slt i64 %i.next, %ne
  br i1 %c, label %loop, label %done
done:
  %s.l = phi i32 [ %s.next, %loop ]
  store i32 %s.l, ptr %sp
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %r = load i32, ptr %sp
  store i32 %r, ptr %out
  ret void
}

; A main loop of VF 8 whose two left-over iterations the pragma gives a
; vector remainder of VF 2: two halving steps narrow the accumulator to
; two lanes, which start the remainder; one reduction of those two lanes
; with the start value after it, and none of the main loop's eight.
; CHECK-LABEL: define void @isum_to_two(
; CHECK:       vector.body:
; CHECK:         [[ACC:%.*]] = phi <8 x i32> [ zeroinitializer, %{{.*}} ], [ [[NEXT:%.*]], %vector.body ]
; CHECK:         [[NEXT]] = add <8 x i32> [[ACC]],
; CHECK:         [[EXIT:%.*]] = phi <8 x i32> [ [[NEXT]], %vector.body ]
; CHECK-NEXT:    [[LO4:%.*]] = shufflevector <8 x i32> [[EXIT]], <8 x i32> poison, <4 x i32> <i32 0, i32 1, i32 2, i32 3>
; CHECK-NEXT:    [[HI4:%.*]] = shufflevector <8 x i32> [[EXIT]], <8 x i32> poison, <4 x i32> <i32 4, i32 5, i32 6, i32 7>
; CHECK-NEXT:    [[HALF:%.*]] = add <4 x i32> [[LO4]], [[HI4]]
; CHECK-NEXT:    [[LO2:%.*]] = shufflevector <4 x i32> [[HALF]], <4 x i32> poison, <2 x i32> <i32 0, i32 1>
; CHECK-NEXT:    [[HI2:%.*]] = shufflevector <4 x i32> [[HALF]], <4 x i32> poison, <2 x i32> <i32 2, i32 3>
; CHECK-NEXT:    [[PART:%.*]] = add <2 x i32> [[LO2]], [[HI2]]
; CHECK-NOT:     llvm.vector.reduce
; CHECK:         phi <2 x i32> [ [[PART]], %{{.*}} ], [ %{{.*}}, %{{.*}} ]
; CHECK-NOT:     llvm.vector.reduce
; CHECK:         [[SUM:%.*]] = call i32 @llvm.vector.reduce.add.v2i32(<2 x i32>
; CHECK-NEXT:    add i32 %st, [[SUM]]
; CHECK-NOT:     llvm.vector.reduce
; CHECK:         ret void
define void @isum_to_two(ptr %a, ptr %out) {
entry:
  %sp = alloca i32
  %s0 = load i32, ptr %out
  store i32 %s0, ptr %sp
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
  %c = icmp slt i64 %i.next, 34
  br i1 %c, label %loop, label %done, !llvm.loop !2
done:
  %s.l = phi i32 [ %s.next, %loop ]
  store i32 %s.l, ptr %sp
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %r = load i32, ptr %sp
  store i32 %r, ptr %out
  ret void
}

; CHECK-LABEL: define void @fmul(
; CHECK-NOT:     red.init.insert
; CHECK:       vector.body:
; CHECK:         [[P0:%.*]] = phi <8 x float> [ splat (float 1.000000e+00), %{{.*}} ], [ [[N0:%.*]], %vector.body ]
; CHECK:         [[P1:%.*]] = phi <8 x float> [ splat (float 1.000000e+00), %{{.*}} ], [ [[N1:%.*]], %vector.body ]
; CHECK:         [[BOTH:%.*]] = fmul <8 x float> [[N1]], [[N0]]
; CHECK-NEXT:    [[LO:%.*]] = shufflevector <8 x float> [[BOTH]], <8 x float> poison, <4 x i32> <i32 0, i32 1, i32 2, i32 3>
; CHECK-NEXT:    [[HI:%.*]] = shufflevector <8 x float> [[BOTH]], <8 x float> poison, <4 x i32> <i32 4, i32 5, i32 6, i32 7>
; CHECK-NEXT:    [[PART:%.*]] = fmul reassoc <4 x float> [[LO]], [[HI]]
; CHECK-NOT:     llvm.vector.reduce
; CHECK:         phi <4 x float> [ [[PART]], %{{.*}} ], [ splat (float 1.000000e+00), %{{.*}} ]
; CHECK-NOT:     llvm.vector.reduce
; CHECK:         [[PROD:%.*]] = call reassoc float @llvm.vector.reduce.fmul.v4f32(float %st, <4 x float> %{{.*}})
; CHECK-NOT:     llvm.vector.reduce
; CHECK:       done:
; CHECK-NEXT:    phi float [ [[PROD]], %{{.*}} ], [ %s.next, %loop ]
; OFF-LABEL:   define void @fmul(
; OFF:           call reassoc float @llvm.vector.reduce.fmul.v8f32(
; OFF:           call reassoc float @llvm.vector.reduce.fmul.v4f32(
define void @fmul(ptr %a, ptr %out, i32 %n) {
entry:
  %sp = alloca float
  %s0 = load float, ptr %out
  store float %s0, ptr %sp
  %ne = sext i32 %n to i64
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.REDUCTION.MUL:TYPED"(ptr %sp, float 0.0, i32 1) ]
  %any = icmp sgt i64 %ne, 0
  br i1 %any, label %ph, label %exit
ph:
  %st = load float, ptr %sp
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %s = phi float [ %st, %ph ], [ %s.next, %loop ]
  %p = getelementptr inbounds float, ptr %a, i64 %i
  %v = load float, ptr %p, align 4
  %s.next = fmul reassoc float %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp slt i64 %i.next, %ne
  br i1 %c, label %loop, label %done, !llvm.loop !0
done:
  %s.l = phi float [ %s.next, %loop ]
  store float %s.l, ptr %sp
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %r = load float, ptr %sp
  store float %r, ptr %out
  ret void
}

!0 = distinct !{!0, !1}
!1 = !{!"llvm.loop.unroll.count", i32 2}
!2 = distinct !{!2, !3}
!3 = !{!"llvm.loop.zemyx.vector.vecremainder"}
