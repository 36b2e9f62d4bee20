; Loops with last privates and a run-time count take the scalar remainder.
; A last private array, laid out as rows of the lanes' elements: the vector
; loop copies its last lane's element of every row into the original
; before "remtc.check", and the source loop, entered from the merge block
; after it (or straight from "vec.tc.check" when no vector iteration
; fits), writes the original itself. With the rows layout off the last
; lane's array is copied whole. A conditional last private
; kept in registers: the remainder's header PHI starts at the vector loop's
; final, or at the value before the loop when the vector loop is skipped.
;
; With masked remainders taken at any gain, the run-time threshold (6 of
; the 8 lanes here) puts the scalar remainder behind the masked one: the
; whole count below 6 goes straight to it, and so does what the vector loop
; leaves when that is below 6; the masked loop takes the private's value
; from its last active lane.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-enable-masked-variant=false %s | FileCheck %s
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-enable-masked-variant=false -vplan-enable-soa=false %s | FileCheck %s --check-prefix=AOS
;
; Unrolled twice, the main loop takes a vector remainder of VF 4 in front
; of the scalar one. The remainder keeps the array for its own 4 lanes and
; copies its last lane's into the original after its loop, which it runs
; only when a vector step of it fits in what the main loop leaves.
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-enable-masked-variant=false -vplan-force-uf=2 %s | FileCheck %s --check-prefix=VREM
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-masked-remainder-gain-threshold=0 -vplan-enable-non-masked-vectorized-remainder=false %s | FileCheck %s --check-prefix=MASKED
; RUN: zemyx-opt -disable-output -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-masked-remainder-gain-threshold=0 -vplan-enable-non-masked-vectorized-remainder=false -vplan-print-vec-scenario %s 2>&1 | FileCheck %s --check-prefix=SCEN

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare void @llvm.memcpy.p0.p0.i64(ptr, ptr, i64, i1)

; SCEN:      main: vector, VF 8, UF 1
; SCEN-NEXT: remainder: masked, VF 8
; SCEN-NEXT: remainder: scalar, VF 1
; SCEN-NEXT: min peel trip count: 0, masked remainder trip count threshold: 6
; SCEN:      main: vector, VF 8, UF 1
; SCEN-NEXT: remainder: masked, VF 8
; SCEN-NEXT: remainder: scalar, VF 1
; SCEN-NEXT: min peel trip count: 0, masked remainder trip count threshold: 6

; CHECK-LABEL: define void @array(
; CHECK:         %vec.tc.check = icmp eq i32 0,
; CHECK-NEXT:    br i1 %vec.tc.check, label %[[MERGE:merge.blk[0-9]*]], label
; CHECK:       vector.body:
; CHECK:         br i1 {{%.*}}, label %vector.body, label %[[AFTER:VPlannedBB[0-9]*]]
; CHECK:       [[AFTER]]:
; CHECK-NEXT:    {{%.*}} = mul
; CHECK-NEXT:    {{%.*}} = add
; CHECK-NEXT:    br label %array.last.private.loop
; CHECK:       array.last.private.loop:
; CHECK-NEXT:    %[[J:.*]] = phi i64 [ 0, %[[AFTER]] ], [ %[[JN:.*]], %array.last.private.loop ]
; CHECK-NEXT:    %[[ROW:.*]] = getelementptr [3 x [8 x i32]], ptr %x.soa, i64 0, i64 %[[J]], i64 7
; CHECK-NEXT:    %[[E:.*]] = load i32, ptr %[[ROW]], align 4
; CHECK-NEXT:    %[[DST:.*]] = getelementptr [3 x i32], ptr %x, i64 0, i64 %[[J]]
; CHECK-NEXT:    store i32 %[[E]], ptr %[[DST]], align 4
; CHECK-NEXT:    %[[JN]] = add i64 %[[J]], 1
; CHECK-NEXT:    %[[COND:.*]] = icmp ult i64 %[[JN]], 3
; CHECK-NEXT:    br i1 %[[COND]], label %array.last.private.loop, label %array.last.private.loop.exit
; CHECK-NOT:     memcpy
; CHECK:         %remtc.check = icmp eq i32 %n,
; CHECK-NEXT:    br i1 %remtc.check, label %final.merge, label %[[MERGE]]
; CHECK:       [[MERGE]]:
; CHECK-NEXT:    [[START:%.*]] = phi i32
; CHECK:       loop:
; CHECK-NEXT:    %i = phi i32 [ [[START]], %{{.*}} ], [ %i.next, %loop ]
; CHECK:         store i32 %v, ptr %x, align 4
; CHECK:         br i1 %c, label %loop, label %{{.*}}, !llvm.loop [[ID:![0-9]+]]

; CHECK-LABEL: define void @cond_reg(
; CHECK:         %vec.tc.check = icmp eq i32 0,
; CHECK-NEXT:    br i1 %vec.tc.check, label %[[CMERGE:merge.blk[0-9]*]], label
; CHECK:         %priv.cond.final = select i1 %priv.unassigned, i32 %x.st, i32 %priv.extract
; CHECK:         %remtc.check = icmp eq i32 %n,
; CHECK-NEXT:    br i1 %remtc.check, label %final.merge, label %[[CMERGE]]
; CHECK:       [[CMERGE]]:
; CHECK-NEXT:    [[XSTART:%.*]] = phi i32 [ %priv.cond.final, %{{.*}} ], [ %x.st, %{{.*}} ]
; CHECK:       final.merge:
; CHECK-NEXT:    phi i32 [ %x.next.lcssa, %{{.*}} ], [ %priv.cond.final, %{{.*}} ]
; CHECK:       loop:
; CHECK:         %xv = phi i32 [ [[XSTART]], %{{.*}} ], [ %x.next, %loop ]

; CHECK-DAG: [[ID]] = distinct !{[[ID]], {{.*}}[[VEC:![0-9]+]]}
; CHECK-DAG: [[VEC]] = !{!"llvm.loop.isvectorized", i32 1}

; VREM-LABEL: define void @array(
; VREM:         %x.soa = alloca [3 x [8 x i32]], align 32
; VREM:         %[[X4:x.soa[0-9]+]] = alloca [3 x [4 x i32]], align 16
; VREM:       vector.body:
; VREM:       array.last.private.loop:
; VREM:         getelementptr [3 x [8 x i32]], ptr %x.soa, i64 0, i64 %{{.*}}, i64 7
; VREM:         %remtc.check = icmp eq i32
; VREM-NEXT:    br i1 %remtc.check, label %[[SKIP:merge.blk[0-9]*]], label
; VREM:         store <4 x i32> {{%.*}}, ptr %[[X4]], align 4
; VREM:       array.last.private.loop{{[0-9]+}}:
; VREM:         getelementptr [3 x [4 x i32]], ptr %[[X4]], i64 0, i64 %{{.*}}, i64 3
; VREM-NOT:     memcpy
; VREM:       [[SKIP]]:
; VREM:         icmp eq i32 %n,
; VREM:       loop:
; VREM:         store i32 %v, ptr %x, align 4

; MASKED-LABEL: define void @array(
; MASKED:         %vec.tc.check = icmp eq i32 0,
; MASKED-NEXT:    br i1 %vec.tc.check, label %[[MMERGE:merge.blk[0-9]*]], label %[[TOP:VPlannedBB[0-9]*]]
; MASKED:       [[TOP]]:
; MASKED-NEXT:    [[SHORT:%.*]] = icmp ult i32 %n, 6
; MASKED-NEXT:    br i1 [[SHORT]], label %[[SMERGE:merge.blk[0-9]*]], label
; MASKED:       vector.body:
; MASKED:       array.last.private.loop:
; MASKED:         getelementptr [3 x [8 x i32]], ptr %x.soa, i64 0, i64 %{{.*}}, i64 7
; MASKED:         %remtc.check = icmp eq i32 %n,
; MASKED-NEXT:    br i1 %remtc.check, label %final.merge, label %[[MMERGE]]
; MASKED:       [[MMERGE]]:
; MASKED-NEXT:    [[IV:%.*]] = phi i32
; MASKED:         [[LEFT:%.*]] = sub i32 %n, [[IV]]
; MASKED-NEXT:    [[FEW:%.*]] = icmp ult i32 [[LEFT]], 6
; MASKED-NEXT:    br i1 [[FEW]], label %[[SMERGE]], label
; MASKED:         %priv.no.lane = icmp eq i8
; MASKED:         %ctlz = call i8 @llvm.ctlz.i8(
; MASKED:         br i1 %priv.no.lane, label %priv.final.done, label %priv.final.lane
; MASKED:       priv.final.lane:
; MASKED-NEXT:    %[[LANE:.*]] = zext i8 %{{.*}} to i64
; MASKED:       array.last.private.loop{{[0-9]+}}:
; MASKED:         getelementptr [3 x [8 x i32]], ptr %x.soa{{[0-9]+}}, i64 0, i64 %{{.*}}, i64 %[[LANE]]
; MASKED-NOT:     memcpy
; MASKED:       [[SMERGE]]:
; MASKED:       loop:
; MASKED:         store i32 %v, ptr %x, align 4

; AOS-LABEL: define void @array(
; AOS:         %x.vec = alloca [8 x [3 x i32]], align 4
; AOS:       vector.body:
; AOS:         call void @llvm.memcpy.p0.p0.i64(ptr align 4 %x, ptr align 4 %x.vec.base.addr.extract.7., i64 12, i1 false)
; AOS-NOT:     array.last.private.loop
; AOS:         %remtc.check = icmp eq i32 %n,

define void @array(ptr %a, ptr %out, i32 %n) {
entry:
  %x = alloca [3 x i32], align 4
  call void @llvm.memcpy.p0.p0.i64(ptr %x, ptr %out, i64 12, i1 false)
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.LASTPRIVATE:TYPED"(ptr %x, i32 0, i32 3) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ie
  %v = load i32, ptr %pa, align 4
  store i32 %v, ptr %x, align 4
  %e1 = getelementptr inbounds i32, ptr %x, i64 1
  store i32 %i, ptr %e1, align 4
  %e2 = getelementptr inbounds i32, ptr %x, i64 2
  %w = mul i32 %v, 3
  store i32 %w, ptr %e2, align 4
  %r0 = load i32, ptr %x, align 4
  %s = add i32 %r0, %i
  %go = add nuw i64 %ie, 4
  %po = getelementptr inbounds i32, ptr %out, i64 %go
  store i32 %s, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  call void @llvm.memcpy.p0.p0.i64(ptr %out, ptr %x, i64 12, i1 false)
  ret void
}

define void @cond_reg(ptr %a, ptr %out, i32 %n) {
entry:
  %x = alloca i32, align 4
  %x0 = load i32, ptr %out, align 4
  store i32 %x0, ptr %x, align 4
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.LASTPRIVATE:TYPED"(ptr %x, i32 0, i32 1) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  %x.st = load i32, ptr %x, align 4
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %xv = phi i32 [ %x.st, %ph ], [ %x.next, %loop ]
  %ie = sext i32 %i to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ie
  %v = load i32, ptr %pa, align 4
  %odd = and i32 %v, 1
  %take = icmp ne i32 %odd, 0
  %x.next = select i1 %take, i32 %v, i32 %xv
  %s = add i32 %v, 1
  %go = add nuw i64 %ie, 4
  %po = getelementptr inbounds i32, ptr %out, i64 %go
  store i32 %s, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  %x.l = phi i32 [ %x.next, %loop ]
  store i32 %x.l, ptr %x, align 4
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %r = load i32, ptr %x, align 4
  store i32 %r, ptr %out, align 4
  ret void
}
