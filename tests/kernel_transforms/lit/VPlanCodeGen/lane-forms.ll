; Forms the generator gives pointer inductions, per-lane and wide private
; memory, code serialised under lane conditions, and a vector loop that
; runs once:
; - a pointer induction of byte step 8 at VF 4 starts from one i8 vector
;   GEP of offsets 0, 8, 16 and 24 and steps by 32 bytes;
; - a 12-byte structure aligned 16 cannot sit at 12-byte steps: one alloca
;   per lane, named ".lane." and the lane, each aligned 16, in the entry
;   block; a 16-byte one is one wide alloca, and its lifetime is marked
;   once on that alloca before the loop and once after it, never in the
;   body;
; - a volatile load under a lane condition runs per lane in "pred.load"
;   blocks, each lane's value merged into the vector by a PHI of the
;   vector; a volatile store runs in "pred.store" blocks with no PHI;
; - a trip count equal to VF * UF (4 at VF 4, 32 at VF 8 and UF 4) leaves
;   the latch branching back on false.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s

target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare void @llvm.lifetime.start.p0(ptr)
declare void @llvm.lifetime.end.p0(ptr)

%s12 = type { i32, i32, i32 }
%s16 = type { i32, i32, i32, i32 }

; CHECK-LABEL: define void @pointer_induction(
; CHECK:         %ind.start.bcast.splat = shufflevector <4 x ptr>
; CHECK-NEXT:    %vector_gep = getelementptr inbounds i8, <4 x ptr> %ind.start.bcast.splat, <4 x i64> <i64 0, i64 8, i64 16, i64 24>
; CHECK-NOT:     vector_gep
; CHECK:       vector.body:
; CHECK:         %[[P:.*]] = phi <4 x ptr> [ %vector_gep, %{{.*}} ], [ %[[NEXT:.*]], %vector.body ]
; CHECK:         ptrtoint <4 x ptr> %[[P]] to <4 x i64>
; CHECK:         %[[NEXT]] = getelementptr inbounds i8, <4 x ptr> %[[P]], <4 x i64> splat (i64 32)
; CHECK:         %final_gep = getelementptr inbounds i8, ptr %a, i64 128
define void @pointer_induction(ptr %a, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = phi ptr [ %a, %entry ], [ %p.next, %loop ]
  %pi = ptrtoint ptr %p to i64
  %po = getelementptr inbounds i64, ptr %out, i64 %i
  store i64 %pi, ptr %po, align 8
  %p.next = getelementptr inbounds i8, ptr %p, i64 8
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 16
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @struct12_aligned16(
; CHECK-NEXT:  entry:
; CHECK-NEXT:    %tmp = alloca %s12, align 16
; CHECK-NEXT:    %tmp.lane.0 = alloca %s12, align 16
; CHECK-NEXT:    %tmp.insert.0 = insertelement <4 x ptr> poison, ptr %tmp.lane.0, i64 0
; CHECK-NEXT:    %tmp.lane.1 = alloca %s12, align 16
; CHECK-NEXT:    %tmp.insert.1 = insertelement <4 x ptr> %tmp.insert.0, ptr %tmp.lane.1, i64 1
; CHECK-NEXT:    %tmp.lane.2 = alloca %s12, align 16
; CHECK-NEXT:    %tmp.insert.2 = insertelement <4 x ptr> %tmp.insert.1, ptr %tmp.lane.2, i64 2
; CHECK-NEXT:    %tmp.lane.3 = alloca %s12, align 16
; CHECK-NEXT:    %tmp.insert.3 = insertelement <4 x ptr> %tmp.insert.2, ptr %tmp.lane.3, i64 3
; CHECK-NEXT:    br label
; CHECK-NOT:     alloca
; CHECK:       vector.body:
; CHECK:         getelementptr inbounds %s12, <4 x ptr> %tmp.insert.3, <4 x i64> zeroinitializer, <4 x i32> splat (i32 1)
define void @struct12_aligned16(ptr %a, ptr %out) {
entry:
  %tmp = alloca %s12, align 16
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4), "QUAL.OMP.PRIVATE:TYPED"(ptr %tmp, %s12 zeroinitializer, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %region ], [ %i.next, %loop ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %x = load i32, ptr %pa, align 4
  %f1 = getelementptr inbounds %s12, ptr %tmp, i64 0, i32 1
  store i32 %x, ptr %f1, align 4
  %y = load i32, ptr %f1, align 4
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %y, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 16
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @struct16_lifetime(
; CHECK-NEXT:  entry:
; CHECK-NEXT:    %tmp = alloca %s16, align 16
; CHECK-NEXT:    %tmp.vec = alloca [4 x %s16], align 16
; CHECK-NEXT:    %tmp.vec.base.addr = getelementptr %s16, ptr %tmp.vec, <4 x i32> <i32 0, i32 1, i32 2, i32 3>
; CHECK-NOT:     .lane.
; CHECK:         call void @llvm.lifetime.start.p0(ptr %tmp.vec)
; CHECK-NOT:     lifetime
; CHECK-NEXT:    br label %vector.body
; CHECK:       vector.body:
; CHECK-NOT:     lifetime
; CHECK:         br i1 %{{.*}}, label %vector.body, label %[[AFTER:[^,]*]]
; CHECK:       [[AFTER]]:
; CHECK-NEXT:    call void @llvm.lifetime.end.p0(ptr %tmp.vec)
; CHECK-NOT:     lifetime
; CHECK:       final.merge:
define void @struct16_lifetime(ptr %a, ptr %out) {
entry:
  %tmp = alloca %s16, align 16
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4), "QUAL.OMP.PRIVATE:TYPED"(ptr %tmp, %s16 zeroinitializer, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %region ], [ %i.next, %loop ]
  call void @llvm.lifetime.start.p0(ptr %tmp)
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %x = load i32, ptr %pa, align 4
  %f1 = getelementptr inbounds %s16, ptr %tmp, i64 0, i32 1
  store i32 %x, ptr %f1, align 4
  %y = load i32, ptr %f1, align 4
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %y, ptr %po, align 4
  call void @llvm.lifetime.end.p0(ptr %tmp)
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 16
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Lane 0's load starts the vector from poison; every later lane inserts
; into the PHI of the lane before.
; CHECK-LABEL: define void @volatile_under_condition(
; CHECK:       vector.body:
; CHECK:         %[[C:.*]] = icmp sgt <4 x i32> %wide.load, zeroinitializer
; CHECK:         %Predicate = extractelement <4 x i1> %[[C]], i64 0
; CHECK-NEXT:    %[[ON0:.*]] = icmp eq i1 %Predicate, true
; CHECK-NEXT:    br i1 %[[ON0]], label %pred.load, label %[[M0:.*]]
; CHECK:       pred.load:
; CHECK-NEXT:    %[[L0:.*]] = load volatile i32, ptr %{{.*}}, align 4
; CHECK-NEXT:    %[[V0:.*]] = insertelement <4 x i32> poison, i32 %[[L0]], i32 0
; CHECK-NEXT:    br label %[[M0]]
; CHECK:       [[M0]]:
; CHECK-NEXT:    %[[P0:.*]] = phi <4 x i32> [ poison, %{{.*}} ], [ %[[V0]], %pred.load ]
; CHECK-NEXT:    br label %pred.load.continue
; CHECK:       pred.load.continue:
; CHECK:         br i1 %{{.*}}, label %[[T1:pred.load[0-9]+]], label %[[M1:.*]]
; CHECK:       [[T1]]:
; CHECK-NEXT:    %[[L1:.*]] = load volatile i32
; CHECK-NEXT:    %[[V1:.*]] = insertelement <4 x i32> %[[P0]], i32 %[[L1]], i32 1
; CHECK:       [[M1]]:
; CHECK-NEXT:    phi <4 x i32> [ %[[P0]], %pred.load.continue ], [ %[[V1]], %[[T1]] ]
; CHECK-NOT:     phi i32
; CHECK:         %[[SUM:.*]] = add <4 x i32> %{{.*}}, %wide.load
; CHECK:         br i1 %{{.*}}, label %pred.store, label %[[S0:.*]]
; CHECK:       pred.store:
; CHECK-NEXT:    store volatile i32 %{{.*}}, ptr %{{.*}}, align 4
; CHECK-NEXT:    br label %[[S0]]
; CHECK:       [[S0]]:
; CHECK-NEXT:    br label %pred.store.continue
; CHECK:       pred.store.continue:
; CHECK-NOT:     = phi
; CHECK:         br i1 false, label %vector.body, label
define void @volatile_under_condition(ptr %a, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %x = load i32, ptr %pa, align 4
  %c0 = icmp sgt i32 %x, 0
  br i1 %c0, label %then, label %latch
then:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  %v = load volatile i32, ptr %po, align 4
  %s = add i32 %v, %x
  store volatile i32 %s, ptr %po, align 4
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 4
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; VF 8 unrolled four times over 32 iterations: one pass through the body.
; CHECK-LABEL: define void @fsum32(
; CHECK:       vector.body:
; CHECK-COUNT-4: load <8 x float>
; CHECK-NOT:     br i1 %
; CHECK:         br i1 false, label %vector.body, label
define void @fsum32(ptr %a, ptr %res) {
entry:
  %sp = alloca float
  %s0 = load float, ptr %res
  store float %s0, ptr %sp
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %sp, float 0.0, i32 1) ]
  br label %ph
ph:
  %st = load float, ptr %sp
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %s = phi float [ %st, %ph ], [ %s.next, %loop ]
  %p = getelementptr inbounds float, ptr %a, i64 %i
  %v = load float, ptr %p, align 4
  %s.next = fadd reassoc float %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 32
  br i1 %c, label %loop, label %exit
exit:
  %s.l = phi float [ %s.next, %loop ]
  store float %s.l, ptr %sp
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %r = load float, ptr %sp
  store float %r, ptr %res
  ret void
}
