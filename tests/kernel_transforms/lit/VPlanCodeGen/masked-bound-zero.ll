; A bottom-tested loop entered without a guard runs once when its exclusive
; bound is 0 (its trip count is umax(n, 1)). The masked loop counts that
; iteration: a masked remainder of `do { ... } while (++i < n)` counts its
; lanes up to the trip count, and so does the counter read after it; a
; masked main loop of a constant bound 0 runs one lane. A loop whose guard
; keeps it from running at n = 0 counts its lanes up to n.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)' -vplan-enable-non-masked-vectorized-remainder=false -vplan-masked-remainder-gain-threshold=0 -vplan-masked-remainder-gain-threshold-high-vf-uf=0 %s | FileCheck %s

target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: define void @once_uge(
; CHECK:         [[TC:%.*]] = call i64 @llvm.umax.i64(i64 %n, i64 1)
; CHECK:         %vec.tc.check = icmp eq i64 0,
; CHECK:       vector.body:
; CHECK:         %remtc.check = icmp eq i64 %n,
; CHECK:       {{^}}merge.blk{{[0-9]*}}:
; CHECK-NEXT:    [[START:%.*]] = phi i64
; CHECK:         [[LEFT:%.*]] = sub nuw nsw i64 [[TC]], [[START]]
; CHECK:         [[LANES:%.*]] = insertelement <4 x i64> poison, i64 [[LEFT]], i64 0
; CHECK:         [[MASK:%.*]] = icmp ult <4 x i64> {{%.*}}, {{%.*}}
; CHECK:         call void @llvm.masked.store.v4i32.p0(<4 x i32> {{%.*}}, ptr {{.*}}, <4 x i1> [[MASK]])
; The counter read after the loop is the trip count.
; CHECK:         [[FIN:%.*]] = mul i64 1, [[TC]]
; CHECK-NEXT:    [[LAST:%.*]] = add i64 0, [[FIN]]
; CHECK:       done:
; CHECK-NEXT:    %last = phi i64 [ [[LAST]], %{{.*}} ], [ {{%.*}}, %{{.*}} ]
define void @once_uge(ptr %a, ptr %out, ptr %fin, i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %va, ptr %po, align 4
  %i.next = add nuw i64 %i, 1
  %c = icmp uge i64 %i.next, %n
  br i1 %c, label %done, label %loop, !llvm.loop !0
done:
  %last = phi i64 [ %i.next, %loop ]
  store i64 %last, ptr %fin, align 8
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @guarded(
; CHECK:       {{^}}merge.blk{{[0-9]*}}:
; CHECK-NEXT:    [[START:%.*]] = phi i64
; CHECK-NOT:     icmp eq i64 %n, 0
; CHECK:         {{%.*}} = sub nuw nsw i64 %n, [[START]]
define void @guarded(ptr %a, ptr %out, i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  %any = icmp ne i64 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %va, ptr %po, align 4
  %i.next = add nuw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %done, !llvm.loop !3
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A constant bound 0, `while (!(0 <= ++i))`: one masked main loop whose
; lane test admits lane 0 only, and the counter after it is 1.
; CHECK-LABEL: define void @const_zero(
; CHECK:       vector.body:
; CHECK:         [[MASK:%.*]] = icmp ult <4 x i8> %vec.phi, splat (i8 1)
; CHECK:         call void @llvm.masked.scatter.v4i32.v4p0(<4 x i32> {{%.*}}, <4 x ptr> {{.*}}, <4 x i1> [[MASK]])
; CHECK:         icmp ult <4 x i8> {{%.*}}, splat (i8 1)
; CHECK:       done:
; CHECK-NEXT:    %last = phi i8 [ 1, %vector.body ]
define void @const_zero(ptr %a, ptr %out, ptr %fin) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i8 [ 0, %entry ], [ %i.next, %loop ]
  %k = phi i64 [ 0, %entry ], [ %k.next, %loop ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %k
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i64 %k
  store i32 %va, ptr %po, align 4
  %k.next = add nuw nsw i64 %k, 1
  %i.next = add nsw i8 %i, 1
  %c = icmp sle i8 0, %i.next
  br i1 %c, label %done, label %loop
done:
  %last = phi i8 [ %i.next, %loop ]
  %l64 = zext i8 %last to i64
  store i64 %l64, ptr %fin, align 8
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

!0 = distinct !{!0, !1, !2}
!1 = !{!"llvm.loop.zemyx.vector.vectorlength", i32 4}
!2 = !{!"llvm.loop.zemyx.vector.vecremainder"}
!3 = distinct !{!3, !1, !2}
