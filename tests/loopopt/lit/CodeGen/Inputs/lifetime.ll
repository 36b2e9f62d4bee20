; Lifetime markers in loops: on allocas from before the region (an array
; and a structure), on an alloca made in each trip, next to calls with
; immediate operands.
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare void @llvm.lifetime.start.p0(ptr)
declare void @llvm.lifetime.end.p0(ptr)
declare void @llvm.memset.p0.i64(ptr, i8, i64, i1 immarg)
declare void @llvm.prefetch.p0(ptr, i32 immarg, i32 immarg, i32 immarg)

define void @outside(ptr noalias %out) {
entry:
  %t = alloca [4 x i32]
  %s = alloca { i32, [2 x float] }
  br label %pre

pre:
  br label %loop

loop:
  %i = phi i64 [ 0, %pre ], [ %i.next, %loop ]
  call void @llvm.lifetime.start.p0(ptr %t)
  call void @llvm.lifetime.start.p0(ptr %s)
  call void @llvm.memset.p0.i64(ptr %t, i8 0, i64 16, i1 false)
  %p = getelementptr [4 x i32], ptr %t, i64 0, i64 %i
  store i32 1, ptr %p
  %v = load i32, ptr %p
  store i32 %v, ptr %s
  %w = load i32, ptr %s
  %o = getelementptr i32, ptr %out, i64 %i
  call void @llvm.prefetch.p0(ptr %o, i32 1, i32 3, i32 1)
  store i32 %w, ptr %o
  call void @llvm.lifetime.end.p0(ptr %s)
  call void @llvm.lifetime.end.p0(ptr %t)
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp eq i64 %i.next, 4
  br i1 %c, label %exit, label %loop

exit:
  ret void
}

define void @inside(ptr noalias %out, i64 %n) {
entry:
  br label %pre

pre:
  br label %loop

loop:
  %i = phi i64 [ 0, %pre ], [ %i.next, %loop ]
  %d = alloca i32
  call void @llvm.lifetime.start.p0(ptr %d)
  store i32 7, ptr %d
  %v = load i32, ptr %d
  %o = getelementptr i32, ptr %out, i64 %i
  store i32 %v, ptr %o
  call void @llvm.lifetime.end.p0(ptr %d)
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp eq i64 %i.next, %n
  br i1 %c, label %exit, label %loop

exit:
  ret void
}
