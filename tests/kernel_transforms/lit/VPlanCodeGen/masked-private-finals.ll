; Finals of privates in masked loops take the highest lane the last
; iteration's mask kept (count of leading zeros of the mask's bits), never
; the final lane, which may lie past the count. A register private's final
; keeps its value from before the masked loop when the mask has no lane: in
; a masked remainder that is the main loop's final. Finals that copy into
; the original variable (an array, a non-POD assignment) run in a block of
; their own, skipped when the mask has no lane.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' \
; RUN:   -vplan-enable-non-masked-vectorized-remainder=false \
; RUN:   -vplan-masked-remainder-gain-threshold=0 %s | FileCheck %s
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' \
; RUN:   -vplan-enable-masked-variant=false %s | FileCheck %s --check-prefix=OFF
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' \
; RUN:   -vplan-enable-non-masked-vectorized-remainder=false \
; RUN:   -vplan-masked-remainder-gain-threshold=0 -vplan-enable-soa=false %s | FileCheck %s --check-prefix=AOS

target triple = "x86_64-unknown-linux-gnu"

%pair = type { i32, i32 }

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare void @pair_ctor(ptr)
declare void @pair_assign(ptr, ptr)
declare void @pair_dtor(ptr)
declare void @llvm.memcpy.p0.p0.i64(ptr, ptr, i64, i1)

; A value of the last iteration, 11 iterations at VF 4: the main loop's
; last lane enters the masked remainder, and stays the final when the
; remainder's mask has no lane or the remainder is skipped.
; CHECK-LABEL: define void @liveout_masked_remainder(
; CHECK:         [[MAIN:%.*]] = extractelement <4 x i32> %{{.*}}, i32 3
; CHECK:         [[START:%.*]] = phi i32 [ [[MAIN]], %{{.*}} ], [ undef, %{{.*}} ]
; CHECK:         [[MASK:%.*]] = phi <4 x i1>
; CHECK:         [[BITS:%.*]] = bitcast <4 x i1> [[MASK]] to i4
; CHECK-NEXT:    %ctlz = call i4 @llvm.ctlz.i4(i4 [[BITS]], i1 false)
; CHECK-NEXT:    [[LAST:%.*]] = sub i4 3, %ctlz
; CHECK:         [[LANE:%.*]] = select i1 %{{.*}}, i4 0, i4 [[LAST]]
; CHECK-NEXT:    %priv.extract = extractelement <4 x i32> %{{.*}}, i4 [[LANE]]
; CHECK:         %priv.no.lane = icmp eq i4 %{{.*}}, 0
; CHECK-NEXT:    %priv.masked.final = select i1 %priv.no.lane, i32 [[START]], i32 %priv.extract
; CHECK:       final.merge:
; CHECK-NEXT:    phi i32 [ %priv.masked.final, %{{.*}} ], [ [[MAIN]], %{{.*}} ]
; OFF-LABEL: define void @liveout_masked_remainder(
; OFF-NOT:     ctlz
; OFF:         ret void
define void @liveout_masked_remainder(ptr %a, ptr %res) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %region ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %w = mul i32 %v, 3
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 11
  br i1 %c, label %loop, label %exit, !llvm.loop !0
exit:
  %w.l = phi i32 [ %w, %loop ]
  store i32 %w.l, ptr %res
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; An array private over 3 iterations at VF 4: one masked main loop; the
; chosen lane's elements are gathered from the rows of the lanes' elements
; into the original behind the mask test, one element per iteration of
; "array.last.private.loop". With the rows layout off, the chosen lane's
; array is copied whole.
; CHECK-LABEL: define void @array_masked_main(
; CHECK:         %x.soa = alloca [3 x [4 x i32]], align 16
; CHECK:         %priv.no.lane = icmp eq i4 %{{.*}}, 0
; CHECK:         %ctlz = call i4 @llvm.ctlz.i4(
; CHECK:         %[[LAST:.*]] = sub i4 3, %ctlz
; CHECK:         %[[PICK:.*]] = select i1 %{{.*}}, i4 0, i4 %[[LAST]]
; CHECK:         br i1 %priv.no.lane, label %priv.final.done, label %priv.final.lane
; CHECK:       priv.final.lane:
; CHECK-NEXT:    %[[LANE:.*]] = zext i4 %[[PICK]] to i64
; CHECK-NEXT:    br label %array.last.private.loop
; CHECK:       array.last.private.loop:
; CHECK-NEXT:    %[[J:.*]] = phi i64 [ 0, %priv.final.lane ], [ %[[JN:.*]], %array.last.private.loop ]
; CHECK-NEXT:    %[[ROW:.*]] = getelementptr [3 x [4 x i32]], ptr %x.soa, i64 0, i64 %[[J]], i64 %[[LANE]]
; CHECK-NEXT:    %[[E:.*]] = load i32, ptr %[[ROW]], align 4
; CHECK-NEXT:    %[[DST:.*]] = getelementptr [3 x i32], ptr %x, i64 0, i64 %[[J]]
; CHECK-NEXT:    store i32 %[[E]], ptr %[[DST]], align 4
; CHECK-NEXT:    %[[JN]] = add i64 %[[J]], 1
; CHECK-NEXT:    %[[COND:.*]] = icmp ult i64 %[[JN]], 3
; CHECK-NEXT:    br i1 %[[COND]], label %array.last.private.loop, label %array.last.private.loop.exit
; CHECK:       array.last.private.loop.exit:
; CHECK-NEXT:    br label %priv.final.done
; CHECK:       priv.final.done:
; CHECK-NOT:     call void @llvm.memcpy.p0.p0.i64(ptr align 4 %x,
; CHECK:         ret void
; AOS-LABEL:   define void @array_masked_main(
; AOS:           %priv.no.lane = icmp eq i4 %{{.*}}, 0
; AOS:           br i1 %priv.no.lane, label %priv.final.done, label %priv.final.lane
; AOS:         priv.final.lane:
; AOS-NEXT:      %priv.extract = extractelement <4 x ptr> %x.vec.base.addr, i4
; AOS-NEXT:      call void @llvm.memcpy.p0.p0.i64(ptr align 4 %x, ptr align 4 %priv.extract, i64 12, i1 false)
; AOS-NEXT:      br label %priv.final.done
; AOS:         priv.final.done:
; AOS-NOT:       array.last.private.loop
; AOS:           ret void
; OFF-LABEL: define void @array_masked_main(
; OFF-NOT:     <4 x
; OFF:         ret void
define void @array_masked_main(ptr %a, ptr %res) {
entry:
  %x = alloca [3 x i32], align 4
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4), "QUAL.OMP.LASTPRIVATE:TYPED"(ptr %x, i32 0, i32 3) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %region ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  store i32 %v, ptr %x, align 4
  %e2 = getelementptr inbounds [3 x i32], ptr %x, i64 0, i64 2
  store i32 %v, ptr %e2, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 3
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  call void @llvm.memcpy.p0.p0.i64(ptr %res, ptr %x, i64 12, i1 false)
  ret void
}

; A non-POD private: constructed and destroyed on every lane, assigned
; back once from the chosen lane.
; CHECK-LABEL: define void @nonpod_masked_main(
; CHECK-COUNT-4: call void @pair_ctor(
; CHECK:         br i1 %priv.no.lane, label %priv.final.done, label %priv.final.lane
; CHECK:       priv.final.lane:
; CHECK-NEXT:    %priv.extract = extractelement <4 x ptr> %x.vec.base.addr, i4
; CHECK-NEXT:    call void @pair_assign(ptr %x, ptr %priv.extract)
; CHECK-NEXT:    br label %priv.final.done
; CHECK:       priv.final.done:
; CHECK-COUNT-4: call void @pair_dtor(
define void @nonpod_masked_main(ptr %a, ptr %res) {
entry:
  %x = alloca %pair, align 4
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4), "QUAL.OMP.LASTPRIVATE:NONPOD.TYPED"(ptr %x, %pair zeroinitializer, i32 1, ptr @pair_ctor, ptr @pair_assign, ptr @pair_dtor) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %region ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  store i32 %v, ptr %x, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 3
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  call void @llvm.memcpy.p0.p0.i64(ptr %res, ptr %x, i64 8, i1 false)
  ret void
}

!0 = distinct !{!0, !1, !2}
!1 = !{!"llvm.loop.zemyx.vector.vectorlength", i32 4}
!2 = !{!"llvm.loop.zemyx.vector.vecremainder"}
