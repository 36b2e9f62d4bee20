; Private arrays laid out as structures of arrays: element K of every lane
; sits in row K, so an element the lanes index alike is one vector access of
; its row, and only an element each lane picks for itself takes a gather, at
; the lane's own address in the row. With the layout off the same array is
; one copy per lane and every access to it is a gather or a scatter.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-enable-soa=false %s | FileCheck %s --check-prefix=AOS

target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; A 16-element private filled and read back by loops over its elements.
; CHECK-LABEL: define void @rows(
; CHECK:         %tmp.soa = alloca [16 x [8 x float]], align 32
; CHECK:       vector.body:
; CHECK-NOT:     masked.gather
; CHECK-NOT:     masked.scatter
; CHECK:         %[[ROW:.*]] = getelementptr inbounds [16 x [8 x float]], ptr %tmp.soa, i64 0, i64 %{{.*}}
; CHECK-NEXT:    store <8 x float> %{{.*}}, ptr %[[ROW]], align 4
; CHECK:         %[[BACK:.*]] = getelementptr inbounds [16 x [8 x float]], ptr %tmp.soa, i64 0, i64 %{{.*}}
; CHECK-NEXT:    load <8 x float>, ptr %[[BACK]], align 4
; CHECK-NOT:     masked.gather
; CHECK:       final.merge:
; AOS-LABEL:   define void @rows(
; AOS:           alloca [8 x [16 x float]]
; AOS:           masked.scatter
; AOS:           masked.gather
define void @rows(ptr %a, ptr %out) {
entry:
  %tmp = alloca [16 x float], align 4
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.PRIVATE:TYPED"(ptr %tmp, float 0.0, i32 16) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %region ], [ %i.next, %latch ]
  %pa = getelementptr inbounds float, ptr %a, i64 %i
  %x = load float, ptr %pa, align 4
  br label %fill
fill:
  %j = phi i64 [ 0, %loop ], [ %j.next, %fill ]
  %jf = sitofp i64 %j to float
  %v = fmul float %x, %jf
  %e = getelementptr inbounds [16 x float], ptr %tmp, i64 0, i64 %j
  store float %v, ptr %e, align 4
  %j.next = add nuw nsw i64 %j, 1
  %jc = icmp ult i64 %j.next, 16
  br i1 %jc, label %fill, label %sum.pre
sum.pre:
  br label %sum
sum:
  %k = phi i64 [ 0, %sum.pre ], [ %k.next, %sum ]
  %acc = phi float [ 0.0, %sum.pre ], [ %acc.next, %sum ]
  %r = sub nuw nsw i64 15, %k
  %er = getelementptr inbounds [16 x float], ptr %tmp, i64 0, i64 %r
  %y = load float, ptr %er, align 4
  %acc.next = fadd float %acc, %y
  %k.next = add nuw nsw i64 %k, 1
  %kc = icmp ult i64 %k.next, 16
  br i1 %kc, label %sum, label %latch
latch:
  %acc.lcssa = phi float [ %acc.next, %sum ]
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %acc.lcssa, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; An element each lane picks from its own data: the row address plus the
; lane's place in the row, <0, 1, ..., 7>.
; CHECK-LABEL: define void @picked(
; CHECK:         %tmp.soa = alloca [4 x [8 x i32]], align 32
; CHECK:         store <8 x i32> %{{.*}}, ptr %tmp.soa, align 4
; CHECK:         %[[ROW1:.*]] = getelementptr inbounds [4 x [8 x i32]], ptr %tmp.soa, i64 0, i64 1
; CHECK-NEXT:    store <8 x i32> %{{.*}}, ptr %[[ROW1]], align 4
; CHECK:         %[[ROWS:.*]] = getelementptr inbounds [4 x [8 x i32]], ptr %tmp.soa, <8 x i64> zeroinitializer, <8 x i64> %{{.*}}
; CHECK-NEXT:    %[[LANES:.*]] = getelementptr [8 x i32], <8 x ptr> %[[ROWS]], <8 x i32> zeroinitializer, <8 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7>
; CHECK-NEXT:    call <8 x i32> @llvm.masked.gather.v8i32.v8p0(<8 x ptr> align 4 %[[LANES]]
define void @picked(ptr %a, ptr %b, ptr %out) {
entry:
  %tmp = alloca [4 x i32], align 4
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.PRIVATE:TYPED"(ptr %tmp, i32 0, i32 4) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %region ], [ %i.next, %loop ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %x = load i32, ptr %pa, align 4
  store i32 %x, ptr %tmp, align 4
  %x1 = mul i32 %x, 2
  %e1 = getelementptr inbounds [4 x i32], ptr %tmp, i64 0, i64 1
  store i32 %x1, ptr %e1, align 4
  %x2 = mul i32 %x, 3
  %e2 = getelementptr inbounds [4 x i32], ptr %tmp, i64 0, i64 2
  store i32 %x2, ptr %e2, align 4
  %x3 = mul i32 %x, 4
  %e3 = getelementptr inbounds [4 x i32], ptr %tmp, i64 0, i64 3
  store i32 %x3, ptr %e3, align 4
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %bv = load i32, ptr %pb, align 4
  %sel = and i32 %bv, 3
  %sele = zext i32 %sel to i64
  %ep = getelementptr inbounds [4 x i32], ptr %tmp, i64 0, i64 %sele
  %y = load i32, ptr %ep, align 4
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %y, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; The picked element feeds a call: the lane addresses are made after the
; calls were decided, and the multiply-add keeps its decision through them.
; CHECK-LABEL: define void @picked_call(
; CHECK:         %tmp.soa = alloca [4 x [8 x float]], align 32
; CHECK:         %[[PLANES:.*]] = getelementptr [8 x float], <8 x ptr> %{{.*}}, <8 x i32> zeroinitializer, <8 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7>
; CHECK-NEXT:    %[[PICK:.*]] = call <8 x float> @llvm.masked.gather.v8f32.v8p0(<8 x ptr> align 4 %[[PLANES]]
; CHECK:         call <8 x float> @llvm.fmuladd.v8f32(<8 x float> %[[PICK]],
declare float @llvm.fmuladd.f32(float, float, float)
define void @picked_call(ptr %a, ptr %b, ptr %out) {
entry:
  %tmp = alloca [4 x float], align 4
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.PRIVATE:TYPED"(ptr %tmp, float 0.0, i32 4) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %region ], [ %i.next, %loop ]
  %pa = getelementptr inbounds float, ptr %a, i64 %i
  %x = load float, ptr %pa, align 4
  store float %x, ptr %tmp, align 4
  %x1 = fmul float %x, 2.0
  %e1 = getelementptr inbounds [4 x float], ptr %tmp, i64 0, i64 1
  store float %x1, ptr %e1, align 4
  %x2 = fmul float %x, 3.0
  %e2 = getelementptr inbounds [4 x float], ptr %tmp, i64 0, i64 2
  store float %x2, ptr %e2, align 4
  %x3 = fmul float %x, 4.0
  %e3 = getelementptr inbounds [4 x float], ptr %tmp, i64 0, i64 3
  store float %x3, ptr %e3, align 4
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %bv = load i32, ptr %pb, align 4
  %sel = and i32 %bv, 3
  %sele = zext i32 %sel to i64
  %ep = getelementptr inbounds [4 x float], ptr %tmp, i64 0, i64 %sele
  %y = load float, ptr %ep, align 4
  %z = call float @llvm.fmuladd.f32(float %y, float 0.75, float %x)
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %z, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
