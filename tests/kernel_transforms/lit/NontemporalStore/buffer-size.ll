; The buffer takes the buffer size over the row size rounded to nearest,
; an exact half down: rows of 64 bytes give 64 rows, rows of 24 bytes 171,
; rows of 32 bytes in a 48-byte buffer 1. Size 0 gives the minimum of one
; row. A size of 2^40 is cut to what fits in 64 KB of stack with the
; record, with one warning.
; RUN: zemyx-opt -S -passes='require<zemyx-target-settings>,function(unaligned-nontemporal)' -target-libvhq-allowed -target-advanced-opt-levels=2 %s | FileCheck %s
; RUN: zemyx-opt -S -passes='require<zemyx-target-settings>,function(unaligned-nontemporal)' -target-libvhq-allowed -target-advanced-opt-levels=2 -unaligned-nontemporal-buffer-size=48 %s | FileCheck %s --check-prefix=SMALL
; RUN: zemyx-opt -S -passes='require<zemyx-target-settings>,function(unaligned-nontemporal)' -target-libvhq-allowed -target-advanced-opt-levels=2 -unaligned-nontemporal-buffer-size=0 %s | FileCheck %s --check-prefix=ZERO
; RUN: zemyx-opt -S -passes='require<zemyx-target-settings>,function(unaligned-nontemporal)' -target-libvhq-allowed -target-advanced-opt-levels=2 -unaligned-nontemporal-buffer-size=1099511627776 %s 2>%t.err | FileCheck %s --check-prefix=HUGE
; RUN: FileCheck %s --check-prefix=WARN < %t.err

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux-gnu"

; CHECK-LABEL: define void @row64(
; CHECK: alloca i8, i64 4184, align 64
; CHECK: icmp eq i64 64, %a.nt_buf_idx1
; CHECK: call void @__libvhq_nontemporal_store(ptr %a.nt_store_alloca, i64 4096, i32 0)
; SMALL-LABEL: define void @row64(
; SMALL: alloca i8, i64 152, align 64
; SMALL: icmp eq i64 1, %a.nt_buf_idx1
; ZERO-LABEL: define void @row64(
; ZERO: alloca i8, i64 152, align 64
; HUGE-LABEL: define void @row64(
; HUGE: alloca i8, i64 65496, align 64
; HUGE: icmp eq i64 1022, %a.nt_buf_idx1
; HUGE: call void @__libvhq_nontemporal_store(ptr %a.nt_store_alloca, i64 65408, i32 0)
define void @row64(ptr noalias %p, <16 x i32> %v, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %a = getelementptr inbounds <16 x i32>, ptr %p, i64 %i
  store <16 x i32> %v, ptr %a, align 4, !nontemporal !0
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; CHECK-LABEL: define void @row24(
; CHECK: alloca i8, i64 4192, align 64
; CHECK: getelementptr [3 x i64], ptr {{%.*}}, i64 %a.nt_buf_idx, i64 2
; CHECK: icmp eq i64 171, %a.nt_buf_idx1
; CHECK: call void @__libvhq_nontemporal_store(ptr %a.nt_store_alloca, i64 4104, i32 0)
define void @row24(ptr noalias %p, i64 %v, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %k = mul i64 %i, 3
  %a = getelementptr inbounds i64, ptr %p, i64 %k
  store i64 %v, ptr %a, align 8, !nontemporal !0
  %b = getelementptr inbounds i64, ptr %a, i64 1
  store i64 %i, ptr %b, align 8, !nontemporal !0
  %c2 = getelementptr inbounds i64, ptr %a, i64 2
  store i64 %k, ptr %c2, align 8, !nontemporal !0
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; SMALL-LABEL: define void @row32(
; SMALL: alloca i8, i64 120, align 64
; SMALL: icmp eq i64 1, %a.nt_buf_idx1
; SMALL: call void @__libvhq_nontemporal_store(ptr %a.nt_store_alloca, i64 32, i32 0)
define void @row32(ptr noalias %p, <8 x i32> %v, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %a = getelementptr inbounds <8 x i32>, ptr %p, i64 %i
  store <8 x i32> %v, ptr %a, align 4, !nontemporal !0
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; A stride period larger than the stack budget is no candidate.
; CHECK-LABEL: define void @far_apart(
; CHECK-NOT: nt_store_alloca
; CHECK: store i32 %v, ptr %a, align 4, !nontemporal
define void @far_apart(ptr noalias %p, i32 %v, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %k = mul i64 %i, 274877906944
  %a = getelementptr inbounds i32, ptr %p, i64 %k
  store i32 %v, ptr %a, align 4, !nontemporal !0
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; WARN: warning: non-temporal store buffers of 'row64' are limited to 65536 bytes of stack together
; WARN-NOT: 'row64'

!0 = !{i32 1}
