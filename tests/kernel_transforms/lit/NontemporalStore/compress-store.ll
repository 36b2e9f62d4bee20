; A non-temporal compress store whose pointer advances by the population
; count of its mask packs into a buffer of 1024 i32 elements: the index
; grows by the count after the call, the buffer drains once the index
; passes 1024 - 8, handing over index x 4 bytes. Behind a test of the
; count against zero, a merge PHI keeps the old index on the skipping edge.
; An i32 index recurrence from %start gives the destination %dst + %start.
; A guard on another mask gives no buffer and drops the hint, as does a
; build without the support library.
; RUN: zemyx-opt -S -passes='require<zemyx-target-settings>,function(unaligned-nontemporal)' -target-libvhq-allowed -target-advanced-opt-levels=2 %s | FileCheck %s
; RUN: zemyx-opt -passes='require<zemyx-target-settings>,function(unaligned-nontemporal)' -target-libvhq-allowed -target-advanced-opt-levels=2 %s | llc-22 -O2 -mattr=+avx2 -o /dev/null
; RUN: zemyx-opt -S -passes='require<zemyx-target-settings>,function(unaligned-nontemporal)' %s | FileCheck %s --check-prefix=OFF

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux-gnu"

; CHECK-LABEL: define void @pack(
; CHECK: %out.nt_store_alloca = alloca i8, i64 4184, align 64
; CHECK: %out.nt_buf_idx = phi i64 [ 0, %entry ], [ %out.nt_buf_post_phi, %loop.split ]
; CHECK: [[DST:%.*]] = getelementptr i32, ptr {{%.*}}, i64 %out.nt_buf_idx
; CHECK-NEXT: call void @llvm.masked.compressstore.v8i32(<8 x i32> %v, ptr align 4 [[DST]], <8 x i1> %m){{$}}
; CHECK-NEXT: %m.i81 = bitcast <8 x i1> %m to i8
; CHECK-NEXT: %m.popcnt = call i8 @llvm.ctpop.i8(i8 %m.i81)
; CHECK-NEXT: %m.popcnt.zext = zext i8 %m.popcnt to i64
; CHECK-NEXT: %out.nt_buf_idx2 = add nuw nsw i64 %out.nt_buf_idx, %m.popcnt.zext
; CHECK-NEXT: [[FULL:%.*]] = icmp ugt i64 %out.nt_buf_idx2, 1016
; CHECK: out.nt_buf_drain:
; CHECK-NEXT: [[BYTES:%.*]] = mul i64 %out.nt_buf_idx2, 4
; CHECK-NEXT: call void @__libvhq_nontemporal_store(ptr %out.nt_store_alloca, i64 [[BYTES]], i32 0)
; CHECK: exit:
; CHECK-NEXT: [[LAST:%.*]] = mul i64 %out.nt_buf_post_phi, 4
; CHECK-NEXT: call void @__libvhq_nontemporal_store(ptr %out.nt_store_alloca, i64 [[LAST]], i32 1)
; OFF-LABEL: define void @pack(
; OFF-NOT: nt_store_alloca
; OFF: call void @llvm.masked.compressstore.v8i32(<8 x i32> %v, ptr align 4 %out, <8 x i1> %m){{$}}
define void @pack(ptr noalias %dst, ptr noalias %src, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %out = phi ptr [ %dst, %entry ], [ %out.next, %loop ]
  %s = getelementptr inbounds <8 x i32>, ptr %src, i64 %i
  %v = load <8 x i32>, ptr %s, align 4
  %m = icmp sgt <8 x i32> %v, zeroinitializer
  call void @llvm.masked.compressstore.v8i32(<8 x i32> %v, ptr align 4 %out, <8 x i1> %m), !nontemporal !0
  %m.i8 = bitcast <8 x i1> %m to i8
  %pc = call i8 @llvm.ctpop.i8(i8 %m.i8)
  %pz = zext i8 %pc to i64
  %out.next = getelementptr inbounds i32, ptr %out, i64 %pz
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; CHECK-LABEL: define void @guarded(
; CHECK: %out.nt_buf_idx = phi i64 [ 0, %entry ], [ [[MERGED:%.*]], %latch ]
; CHECK: store.split:
; CHECK-NEXT: %out.nt_buf_post_phi = phi i64
; CHECK: latch:
; CHECK-NEXT: [[MERGED]] = phi i64 [ %out.nt_buf_post_phi, %store.split ], [ %out.nt_buf_idx, %loop ]
; CHECK: exit:
; CHECK-NEXT: [[LAST:%.*]] = mul i64 [[MERGED]], 4
define void @guarded(ptr noalias %dst, ptr noalias %src, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %out = phi ptr [ %dst, %entry ], [ %out.next, %latch ]
  %s = getelementptr inbounds <8 x i32>, ptr %src, i64 %i
  %v = load <8 x i32>, ptr %s, align 4
  %m = icmp sgt <8 x i32> %v, zeroinitializer
  %m.i8 = bitcast <8 x i1> %m to i8
  %pc = call i8 @llvm.ctpop.i8(i8 %m.i8)
  %pz = zext i8 %pc to i64
  %out.next = getelementptr inbounds i32, ptr %out, i64 %pz
  %any = icmp ne i8 %pc, 0
  br i1 %any, label %store, label %latch
store:
  call void @llvm.masked.compressstore.v8i32(<8 x i32> %v, ptr align 4 %out, <8 x i1> %m), !nontemporal !0
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; CHECK-LABEL: define void @index(
; CHECK: [[START:%.*]] = getelementptr i32, ptr %dst, i32 %start
; CHECK-NEXT: ptrtoint ptr [[START]] to i64
; CHECK: call void @__libvhq_nontemporal_store(
define void @index(ptr noalias %dst, ptr noalias %src, i64 %n, i32 %start) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %k = phi i32 [ %start, %entry ], [ %k.next, %loop ]
  %s = getelementptr inbounds <8 x i32>, ptr %src, i64 %i
  %v = load <8 x i32>, ptr %s, align 4
  %m = icmp sgt <8 x i32> %v, zeroinitializer
  %ks = sext i32 %k to i64
  %out = getelementptr inbounds i32, ptr %dst, i64 %ks
  call void @llvm.masked.compressstore.v8i32(<8 x i32> %v, ptr align 4 %out, <8 x i1> %m), !nontemporal !0
  %m.i8 = bitcast <8 x i1> %m to i8
  %pc = call i8 @llvm.ctpop.i8(i8 %m.i8)
  %pz = zext i8 %pc to i32
  %k.next = add i32 %k, %pz
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; CHECK-LABEL: define void @wrongmask(
; CHECK-NOT: nt_store_alloca
; CHECK: call void @llvm.masked.compressstore.v8i32(<8 x i32> %v, ptr align 4 %out, <8 x i1> %m){{$}}
define void @wrongmask(ptr noalias %dst, ptr noalias %src, i64 %n, <8 x i1> %other) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %out = phi ptr [ %dst, %entry ], [ %out.next, %latch ]
  %s = getelementptr inbounds <8 x i32>, ptr %src, i64 %i
  %v = load <8 x i32>, ptr %s, align 4
  %m = icmp sgt <8 x i32> %v, zeroinitializer
  %m.i8 = bitcast <8 x i1> %m to i8
  %pc = call i8 @llvm.ctpop.i8(i8 %m.i8)
  %pz = zext i8 %pc to i64
  %out.next = getelementptr inbounds i32, ptr %out, i64 %pz
  %o.i8 = bitcast <8 x i1> %other to i8
  %any = icmp ne i8 %o.i8, 0
  br i1 %any, label %store, label %latch
store:
  call void @llvm.masked.compressstore.v8i32(<8 x i32> %v, ptr align 4 %out, <8 x i1> %m), !nontemporal !0
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

declare void @llvm.masked.compressstore.v8i32(<8 x i32>, ptr, <8 x i1>)
declare i8 @llvm.ctpop.i8(i8)
!0 = !{i32 1}
