; A load whose stride times the trip count passes 2^64 sweeps more than any
; 64-bit size can hold: it reads the stored array (p[0] right after the
; first store), so the store keeps its hint and is not buffered.
; RUN: zemyx-opt -S -passes='require<zemyx-target-settings>,function(unaligned-nontemporal)' -target-libvhq-allowed -target-advanced-opt-levels=2 %s | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux-gnu"

; CHECK-LABEL: define void @wrapping_load(
; CHECK-NOT: nt_store_alloca
; CHECK: store i64 %v, ptr %a, align 4, !nontemporal
; CHECK-NOT: __libvhq_nontemporal_store
; CHECK: ret void
define void @wrapping_load(ptr %p, ptr noalias %out) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %v = load i64, ptr %out, align 8
  %a = getelementptr inbounds i64, ptr %p, i64 %i
  store i64 %v, ptr %a, align 4, !nontemporal !0
  %off = mul i64 %i, 4611686018427387904
  %r = getelementptr i8, ptr %p, i64 %off
  %x = load i64, ptr %r, align 8
  store i64 %x, ptr %out, align 8
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp eq i64 %i.next, 4
  br i1 %c, label %exit, label %loop
exit:
  ret void
}

!0 = !{i32 1}
