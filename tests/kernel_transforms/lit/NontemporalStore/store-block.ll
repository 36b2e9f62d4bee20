; Non-temporal i32 stores to p[2i] and p[2i+1] form one group of two and go
; through a buffer of 512 rows of 8 bytes behind the 88-byte record: the
; drain passes 4096 bytes when 512 rows are full, the exit passes the rest
; with final 1. A store to p[2i] alone leaves a gap and stays; so do stores
; whose array the loop also reads, an under-aligned 16-byte one losing its
; hint. An aligned vector store is native and untouched. An exit reached
; from outside the loop passes 0 bytes there; a loop left through two
; exiting blocks keeps its stores.
; RUN: zemyx-opt -S -passes='require<zemyx-target-settings>,function(unaligned-nontemporal)' -target-libvhq-allowed -target-advanced-opt-levels=2 %s | FileCheck %s
; RUN: zemyx-opt -S -passes='require<zemyx-target-settings>,function(unaligned-nontemporal)' -target-libvhq-allowed -target-advanced-opt-levels=4 -unaligned-nontemporal-avx2-libfunc %s | FileCheck %s --check-prefix=WIDE
; RUN: zemyx-opt -passes='require<zemyx-target-settings>,function(unaligned-nontemporal)' -target-libvhq-allowed -target-advanced-opt-levels=2 %s | llc-22 -O2 -o /dev/null
; Without the support library the pass only drops the hints it cannot honour.
; RUN: zemyx-opt -S -passes='require<zemyx-target-settings>,function(unaligned-nontemporal)' -target-advanced-opt-levels=2 %s | FileCheck %s --check-prefix=OFF
; RUN: zemyx-opt -S -passes='require<zemyx-target-settings>,function(unaligned-nontemporal)' -target-libvhq-allowed -target-advanced-opt-levels=2 -disable-unaligned-nontemporal %s | FileCheck %s --check-prefix=DISABLED

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux-gnu"

; CHECK-LABEL: define void @pair(
; CHECK: entry:
; CHECK-NEXT: %a0.nt_store_alloca = alloca i8, i64 4184, align 64
; CHECK-NEXT: [[BUF:%.*]] = getelementptr inbounds nuw %__nontemporal_buffer_data, ptr %a0.nt_store_alloca, i64 0, i32 4
; CHECK-NEXT: [[DST:%.*]] = ptrtoint ptr %p to i64
; CHECK-NEXT: [[F1:%.*]] = getelementptr %__nontemporal_buffer_data, ptr %a0.nt_store_alloca, i64 0, i32 1
; CHECK-NEXT: store i64 [[DST]], ptr [[F1]], align 8
; CHECK-NEXT: [[F2:%.*]] = getelementptr %__nontemporal_buffer_data, ptr %a0.nt_store_alloca, i64 0, i32 2
; CHECK-NEXT: [[LINE:%.*]] = and i64 [[DST]], 63
; CHECK-NEXT: store i64 [[LINE]], ptr [[F2]], align 8
; CHECK-NEXT: [[F3:%.*]] = getelementptr %__nontemporal_buffer_data, ptr %a0.nt_store_alloca, i64 0, i32 3
; CHECK-NEXT: store i64 0, ptr [[F3]], align 8
; CHECK: loop:
; CHECK: %a0.nt_buf_idx = phi i64 [ 0, %entry ], [ %a0.nt_buf_post_phi, %loop.split ]
; CHECK: [[S0:%.*]] = getelementptr [2 x i32], ptr [[BUF]], i64 %a0.nt_buf_idx, i64 0
; CHECK-NEXT: store i32 %v, ptr [[S0]], align 8
; CHECK-NOT: !nontemporal
; CHECK: [[S1:%.*]] = getelementptr [2 x i32], ptr [[BUF]], i64 %a0.nt_buf_idx, i64 1
; CHECK-NEXT: store i32 %w, ptr [[S1]], align 4
; CHECK-NEXT: %a0.nt_buf_idx1 = add nuw nsw i64 %a0.nt_buf_idx, 1
; CHECK-NEXT: [[FULL:%.*]] = icmp eq i64 512, %a0.nt_buf_idx1
; CHECK-NEXT: br i1 [[FULL]], label %a0.nt_buf_drain, label %loop.split
; CHECK: a0.nt_buf_drain:
; CHECK-NEXT: call void @__libvhq_nontemporal_store(ptr %a0.nt_store_alloca, i64 4096, i32 0)
; CHECK-NEXT: br label %loop.split
; CHECK: loop.split:
; CHECK-NEXT: %a0.nt_buf_post_phi = phi i64 [ %a0.nt_buf_idx1, %loop ], [ 0, %a0.nt_buf_drain ]
; CHECK: exit:
; CHECK-NEXT: [[BYTES:%.*]] = mul i64 %a0.nt_buf_post_phi, 8
; CHECK-NEXT: call void @__libvhq_nontemporal_store(ptr %a0.nt_store_alloca, i64 [[BYTES]], i32 1)
; WIDE-LABEL: define void @pair(
; WIDE: call void @__libvhq_nontemporal_store_256(ptr %a0.nt_store_alloca, i64 4096, i32 0)
; WIDE: call void @__libvhq_nontemporal_store_256(ptr %a0.nt_store_alloca, i64 {{%.*}}, i32 1)
; OFF-LABEL: define void @pair(
; OFF: store i32 %v, ptr %a0, align 4, !nontemporal
; OFF: store i32 %w, ptr %a1, align 4, !nontemporal
; DISABLED-LABEL: define void @pair(
; DISABLED-NOT: nt_store_alloca
; DISABLED: ret void
define void @pair(ptr noalias %p, ptr noalias %q, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %v = load i32, ptr %q, align 4
  %w = add i32 %v, 1
  %e = shl i64 %i, 1
  %a0 = getelementptr inbounds i32, ptr %p, i64 %e
  store i32 %v, ptr %a0, align 4, !nontemporal !0
  %o = or disjoint i64 %e, 1
  %a1 = getelementptr inbounds i32, ptr %p, i64 %o
  store i32 %w, ptr %a1, align 4, !nontemporal !0
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; The store to the second element comes first: the group's slots move up.
; CHECK-LABEL: define void @reversed(
; CHECK: [[S1:%.*]] = getelementptr [2 x i32], ptr {{%.*}}, i64 %a0.nt_buf_idx, i64 1
; CHECK-NEXT: store i32 %w, ptr [[S1]], align 4
; CHECK: [[S0:%.*]] = getelementptr [2 x i32], ptr {{%.*}}, i64 %a0.nt_buf_idx, i64 0
; CHECK-NEXT: store i32 %v, ptr [[S0]], align 8
; CHECK: call void @__libvhq_nontemporal_store(
define void @reversed(ptr noalias %p, ptr noalias %q, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %v = load i32, ptr %q, align 4
  %w = add i32 %v, 1
  %e = shl i64 %i, 1
  %o = or disjoint i64 %e, 1
  %a1 = getelementptr inbounds i32, ptr %p, i64 %o
  store i32 %w, ptr %a1, align 4, !nontemporal !0
  %a0 = getelementptr inbounds i32, ptr %p, i64 %e
  store i32 %v, ptr %a0, align 4, !nontemporal !0
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; CHECK-LABEL: define void @alone(
; CHECK-NOT: nt_store_alloca
; CHECK: store i32 %v, ptr %a0, align 4, !nontemporal
define void @alone(ptr noalias %p, ptr noalias %q, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %v = load i32, ptr %q, align 4
  %e = shl i64 %i, 1
  %a0 = getelementptr inbounds i32, ptr %p, i64 %e
  store i32 %v, ptr %a0, align 4, !nontemporal !0
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; The loop reads the array it streams to: the stores stay, the under-aligned
; 16-byte one without its hint, the 4-byte one with it.
; CHECK-LABEL: define void @conflict(
; CHECK-NOT: nt_store_alloca
; CHECK: store <4 x i32> %vec, ptr %a, align 4{{$}}
; CHECK: store i32 %v, ptr %b, align 4, !nontemporal
; OFF-LABEL: define void @conflict(
; OFF: store <4 x i32> %vec, ptr %a, align 4{{$}}
; OFF: store i32 %v, ptr %b, align 4, !nontemporal
define void @conflict(ptr %p, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %r = getelementptr inbounds i32, ptr %p, i64 %i
  %v = load i32, ptr %r, align 4
  %vec = insertelement <4 x i32> poison, i32 %v, i64 0
  %k = mul i64 %i, 5
  %a = getelementptr inbounds i32, ptr %p, i64 %k
  store <4 x i32> %vec, ptr %a, align 4, !nontemporal !0
  %b = getelementptr inbounds i32, ptr %a, i64 4
  store i32 %v, ptr %b, align 4, !nontemporal !0
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; CHECK-LABEL: define void @native(
; CHECK-NOT: nt_store_alloca
; CHECK: store <4 x i32> %vec, ptr %a, align 16, !nontemporal
define void @native(ptr noalias %p, <4 x i32> %vec, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %a = getelementptr inbounds <4 x i32>, ptr %p, i64 %i
  store <4 x i32> %vec, ptr %a, align 16, !nontemporal !0
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; The exit is also reached straight from the entry.
; CHECK-LABEL: define void @entered_exit(
; CHECK: exit:
; CHECK-NEXT: %a.nt_buf_exit_phi = phi i64 [ %a.nt_buf_post_phi, %loop.split ], [ 0, %entry ]
; CHECK-NEXT: [[BYTES:%.*]] = mul i64 %a.nt_buf_exit_phi, 16
; CHECK-NEXT: call void @__libvhq_nontemporal_store(ptr %a.nt_store_alloca, i64 [[BYTES]], i32 1)
define void @entered_exit(ptr noalias %p, <4 x i32> %vec, i64 %n) {
entry:
  %none = icmp eq i64 %n, 0
  br i1 %none, label %exit, label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %a = getelementptr inbounds <4 x i32>, ptr %p, i64 %i
  store <4 x i32> %vec, ptr %a, align 4, !nontemporal !0
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; A second way out of the loop: no candidate.
; CHECK-LABEL: define void @two_exits(
; CHECK-NOT: nt_store_alloca
; CHECK: store <4 x i32> %vec, ptr %a, align 4{{$}}
define void @two_exits(ptr noalias %p, <4 x i32> %vec, i64 %n, i64 %m) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %a = getelementptr inbounds <4 x i32>, ptr %p, i64 %i
  store <4 x i32> %vec, ptr %a, align 4, !nontemporal !0
  %stop = icmp eq i64 %i, %m
  br i1 %stop, label %exit, label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; A cycle inside the loop body that has no header of its own: no buffer,
; and the under-aligned 16-byte store loses its hint.
; CHECK-LABEL: define void @irreducible_body(
; CHECK-NOT: nt_store_alloca
; CHECK: store <4 x i32> %vec, ptr %a, align 4{{$}}
define void @irreducible_body(ptr noalias %p, <4 x i32> %vec, i64 %n, i1 %x, i1 %y) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %a = getelementptr inbounds <4 x i32>, ptr %p, i64 %i
  store <4 x i32> %vec, ptr %a, align 4, !nontemporal !0
  br i1 %x, label %left, label %right
left:
  br i1 %y, label %right, label %latch
right:
  br i1 %y, label %left, label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; Two destinations get two storage blocks, in their order, after the
; function's own allocas; the test at the top of the loop drains the index
; the previous iteration left.
; CHECK-LABEL: define void @two_buffers(
; CHECK: entry:
; CHECK-NEXT: %own = alloca i32
; CHECK-NEXT: %a.nt_store_alloca = alloca i8, i64 4184
; CHECK-NEXT: getelementptr
; CHECK-NEXT: %b.nt_store_alloca = alloca i8, i64 4184
; CHECK: exit:
; CHECK-DAG: mul i64 %a.nt_buf_idx, 16
; CHECK-DAG: mul i64 %b.nt_buf_idx, 16
define void @two_buffers(ptr noalias %p, ptr noalias %q, <4 x i32> %vec, i64 %n) {
entry:
  %own = alloca i32
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %body ]
  %c = icmp ult i64 %i, %n
  br i1 %c, label %body, label %exit
body:
  %a = getelementptr inbounds <4 x i32>, ptr %p, i64 %i
  store <4 x i32> %vec, ptr %a, align 4, !nontemporal !0
  %b = getelementptr inbounds <4 x i32>, ptr %q, i64 %i
  store <4 x i32> %vec, ptr %b, align 8, !nontemporal !0
  %i.next = add nuw nsw i64 %i, 1
  br label %loop
exit:
  ret void
}

!0 = !{i32 1}
