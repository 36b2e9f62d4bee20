; Generated nests of the dependence-test sweep (seed 1, 60 nests).
%pair = type { i32, i32 }
declare i64 @llvm.smax.i64(i64, i64)
define void @n0(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 0, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  br label %g0l2
g0l2:
  %g0iv2 = phi i64 [ 0, %g0l1 ], [ %g0iv2.n, %g0l2.latch ]
  %a0d0t0m = mul nsw i64 %g0iv0, 1
  %a0d0t0 = add nsw i64 -1, %a0d0t0m
  %a0d0t1m = mul nsw i64 %g0iv1, 3
  %a0d0t1 = add nsw i64 %a0d0t0, %a0d0t1m
  %a0d0t2m = mul nsw i64 %g0iv2, 2
  %a0d0t2 = add nsw i64 %a0d0t1, %a0d0t2m
  %p0 = getelementptr inbounds i32, ptr %A, i64 %a0d0t2
  store i32 1, ptr %p0
  %a1d0t0m = mul nsw i64 %g0iv1, 3
  %a1d0t0 = add nsw i64 -8, %a1d0t0m
  %p1 = getelementptr inbounds i64, ptr %A, i64 %a1d0t0
  %v1 = load i64, ptr %p1
  store i64 %v1, ptr %Out
  %a2d0x = add i64 7, 0
  %p2 = getelementptr inbounds i64, ptr %A, i64 %a2d0x
  store i64 1, ptr %p2
  br label %g0l2.latch
g0l2.latch:
  %g0iv2.n = add nuw nsw i64 %g0iv2, 1
  %g0iv2.c = icmp eq i64 %g0iv2.n, 3
  br i1 %g0iv2.c, label %g0l1.latch.pre, label %g0l2
g0l1.latch.pre:
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nsw i64 %g0iv1, -1
  %g0iv1.c = icmp eq i64 %g0iv1.n, -1
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 6
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n1(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 0, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  br label %g0l2
g0l2:
  %g0iv2 = phi i64 [ 2, %g0l1 ], [ %g0iv2.n, %g0l2.latch ]
  %a0d0t0m = mul nsw i64 %g0iv2, 1
  %a0d0t0 = add nsw i64 -7, %a0d0t0m
  %a0d1t0m = mul nsw i64 %g0iv0, -1
  %a0d1t0 = add nsw i64 -5, %a0d1t0m
  %a0d1t1m = mul nsw i64 %g0iv1, 3
  %a0d1t1 = add nsw i64 %a0d1t0, %a0d1t1m
  %a0d2t0m = mul nsw i64 %g0iv0, -1
  %a0d2t0 = add nsw i64 3, %a0d2t0m
  %p0 = getelementptr inbounds [8 x [8 x %pair]], ptr %A, i64 %a0d0t0, i64 %a0d1t1, i64 %a0d2t0, i32 0
  store i32 1, ptr %p0
  %a1d0t0n = trunc i64 %g0iv1 to i32
  %a1d0t0m = mul nsw i32 %a1d0t0n, 1
  %a1d0t0 = add nsw i32 4, %a1d0t0m
  %a1d0t1n = trunc i64 %g0iv2 to i32
  %a1d0t1m = mul nsw i32 %a1d0t1n, 1
  %a1d0t1 = add nsw i32 %a1d0t0, %a1d0t1m
  %a1d0x = sext i32 %a1d0t1 to i64
  %a1d1t0n = trunc i64 %g0iv2 to i32
  %a1d1t0m = mul nsw i32 %a1d1t0n, 2
  %a1d1t0 = add nsw i32 -5, %a1d1t0m
  %a1d1x = sext i32 %a1d1t0 to i64
  %a1d2x = sext i32 7 to i64
  %p1 = getelementptr inbounds [8 x [8 x %pair]], ptr %A, i64 %a1d0x, i64 %a1d1x, i64 %a1d2x, i32 0
  store i32 1, ptr %p1
  br label %g0l2.latch
g0l2.latch:
  %g0iv2.n = add nsw i64 %g0iv2, -1
  %g0iv2.c = icmp eq i64 %g0iv2.n, -1
  br i1 %g0iv2.c, label %g0l1.latch.pre, label %g0l2
g0l1.latch.pre:
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nuw nsw i64 %g0iv1, 1
  %g0iv1.c = icmp eq i64 %g0iv1.n, 7
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 6
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n2(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 22
  br i1 %g0iv0.c, label %g1l0, label %g0l0
g1l0:
  %g1iv0 = phi i64 [ 21, %g0l0.latch ], [ %g1iv0.n, %g1l0.latch ]
  %a0d0t0m = mul nsw i64 %g1iv0, -2
  %a0d0t0 = add nsw i64 -3, %a0d0t0m
  %p0 = getelementptr inbounds float, ptr %A, i64 %a0d0t0
  store float 1.0, ptr %p0
  %a1d0t0m = mul nsw i64 %g1iv0, 1
  %a1d0t0 = add nsw i64 -6, %a1d0t0m
  %p1 = getelementptr inbounds i32, ptr %A, i64 %a1d0t0
  %v1 = load i32, ptr %p1
  store i32 %v1, ptr %Out
  br label %g1l0.latch
g1l0.latch:
  %g1iv0.n = add nsw i64 %g1iv0, -1
  %g1iv0.c = icmp eq i64 %g1iv0.n, -1
  br i1 %g1iv0.c, label %exit, label %g1l0
exit:
  ret void
}
define void @n3(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 1, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  %a0d0x = sext i32 3 to i64
  %a0d1t0n = trunc i64 %g0iv1 to i32
  %a0d1t0m = mul nsw i32 %a0d1t0n, 2
  %a0d1t0 = add nsw i32 8, %a0d1t0m
  %a0d1x = sext i32 %a0d1t0 to i64
  %p0 = getelementptr inbounds [8 x <3 x float>], ptr %A, i64 %a0d0x, i64 %a0d1x
  store <3 x float> zeroinitializer, ptr %p0
  %a1d0x = add i64 -1, 0
  %a1d1t0m = mul nsw i64 %g0iv1, 2
  %a1d1t0 = add nsw i64 -2, %a1d1t0m
  %p1 = getelementptr inbounds [8 x <3 x float>], ptr %A, i64 %a1d0x, i64 %a1d1t0
  %v1 = load <3 x float>, ptr %p1
  store <3 x float> %v1, ptr %Out
  %a2d0t0m = mul nsw i64 %g0iv0, 3
  %a2d0t0 = add nsw i64 1, %a2d0t0m
  %a2d0t1m = mul nsw i64 %g0iv1, -1
  %a2d0t1 = add nsw i64 %a2d0t0, %a2d0t1m
  %a2d1t0m = mul nsw i64 %g0iv0, 1
  %a2d1t0 = add nsw i64 7, %a2d1t0m
  %a2d1t1m = mul nsw i64 %g0iv1, -3
  %a2d1t1 = add nsw i64 %a2d1t0, %a2d1t1m
  %p2 = getelementptr inbounds [8 x <3 x float>], ptr %A, i64 %a2d0t1, i64 %a2d1t1
  %v2 = load <3 x float>, ptr %p2
  store <3 x float> %v2, ptr %Out
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nsw i64 %g0iv1, -1
  %g0iv1.c = icmp eq i64 %g0iv1.n, -1
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 2
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n4(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 0, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  %a0d0t0n = trunc i64 %g0iv1 to i32
  %a0d0t0m = mul nsw i32 %a0d0t0n, -3
  %a0d0t0 = add nsw i32 -7, %a0d0t0m
  %a0d0x = sext i32 %a0d0t0 to i64
  %a0d1t0n = trunc i64 %g0iv0 to i32
  %a0d1t0m = mul nsw i32 %a0d1t0n, 3
  %a0d1t0 = add nsw i32 -1, %a0d1t0m
  %a0d1x = sext i32 %a0d1t0 to i64
  %a0d2t0n = trunc i64 %g0iv0 to i32
  %a0d2t0m = mul nsw i32 %a0d2t0n, 1
  %a0d2t0 = add nsw i32 -2, %a0d2t0m
  %a0d2t1n = trunc i64 %g0iv1 to i32
  %a0d2t1m = mul nsw i32 %a0d2t1n, -1
  %a0d2t1 = add nsw i32 %a0d2t0, %a0d2t1m
  %a0d2x = sext i32 %a0d2t1 to i64
  %p0 = getelementptr inbounds [4 x [8 x <3 x float>]], ptr %A, i64 %a0d0x, i64 %a0d1x, i64 %a0d2x
  store <3 x float> zeroinitializer, ptr %p0
  %a1d0t0m = mul nsw i64 %g0iv0, 1
  %a1d0t0 = add nsw i64 -8, %a1d0t0m
  %a1d1t0m = mul nsw i64 %g0iv0, 1
  %a1d1t0 = add nsw i64 -3, %a1d1t0m
  %a1d2x = add i64 7, 0
  %p1 = getelementptr inbounds [4 x [8 x <3 x float>]], ptr %A, i64 %a1d0t0, i64 %a1d1t0, i64 %a1d2x
  %v1 = load <3 x float>, ptr %p1
  store <3 x float> %v1, ptr %Out
  %a2d0t0m = mul nsw i64 %g0iv0, 2
  %a2d0t0 = add nsw i64 -8, %a2d0t0m
  %a2d1t0m = mul nsw i64 %g0iv1, 2
  %a2d1t0 = add nsw i64 3, %a2d1t0m
  %a2d2t0m = mul nsw i64 %g0iv0, 3
  %a2d2t0 = add nsw i64 -6, %a2d2t0m
  %p2 = getelementptr inbounds [4 x [8 x <3 x float>]], ptr %A, i64 %a2d0t0, i64 %a2d1t0, i64 %a2d2t0
  store <3 x float> zeroinitializer, ptr %p2
  %a3d0t0m = mul nsw i64 %g0iv0, -2
  %a3d0t0 = add nsw i64 -7, %a3d0t0m
  %a3d1x = add i64 4, 0
  %a3d2t0m = mul nsw i64 %g0iv1, -3
  %a3d2t0 = add nsw i64 4, %a3d2t0m
  %p3 = getelementptr inbounds [4 x [8 x float]], ptr %A, i64 %a3d0t0, i64 %a3d1x, i64 %a3d2t0
  %v3 = load float, ptr %p3
  store float %v3, ptr %Out
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nuw nsw i64 %g0iv1, 1
  %g0iv1.c = icmp eq i64 %g0iv1.n, 3
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 5
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n5(ptr noalias %A, ptr noalias %Out, i64 %Nin) {
entry:
  %N = call i64 @llvm.smax.i64(i64 %Nin, i64 27)
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 1, %entry ], [ %g0iv0.n, %g0l0.latch ]
  %a0d0t0m = mul nsw i64 %g0iv0, -2
  %a0d0t0 = add nsw i64 1, %a0d0t0m
  %a0d1t0m = mul nsw i64 %g0iv0, 3
  %a0d1t0 = add nsw i64 1, %a0d1t0m
  %a0linm = mul nsw i64 %a0d0t0, %N
  %a0lin = add nsw i64 %a0linm, %a0d1t0
  %p0 = getelementptr inbounds i32, ptr %A, i64 %a0lin
  store i32 1, ptr %p0
  %a1d0x = sext i32 8 to i64
  %a1d1t0n = trunc i64 %g0iv0 to i32
  %a1d1t0m = mul nsw i32 %a1d1t0n, 2
  %a1d1t0 = add nsw i32 0, %a1d1t0m
  %a1d1x = sext i32 %a1d1t0 to i64
  %a1linm = mul nsw i64 %a1d0x, %N
  %a1lin = add nsw i64 %a1linm, %a1d1x
  %p1 = getelementptr inbounds i32, ptr %A, i64 %a1lin
  %v1 = load i32, ptr %p1
  store i32 %v1, ptr %Out
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nsw i64 %g0iv0, -1
  %g0iv0.c = icmp eq i64 %g0iv0.n, -1
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n6(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 0, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  br label %g0l2
g0l2:
  %g0iv2 = phi i64 [ 0, %g0l1 ], [ %g0iv2.n, %g0l2.latch ]
  %a0d0t0m = mul nsw i64 %g0iv0, -3
  %a0d0t0 = add nsw i64 7, %a0d0t0m
  %a0d1t0m = mul nsw i64 %g0iv1, -3
  %a0d1t0 = add nsw i64 2, %a0d1t0m
  %a0d1t1m = mul nsw i64 %g0iv2, -2
  %a0d1t1 = add nsw i64 %a0d1t0, %a0d1t1m
  %p0 = getelementptr inbounds [7 x <3 x float>], ptr %A, i64 %a0d0t0, i64 %a0d1t1
  store <3 x float> zeroinitializer, ptr %p0
  %a1d0t0m = mul nsw i64 %g0iv0, -3
  %a1d0t0 = add nsw i64 -3, %a1d0t0m
  %a1d1t0m = mul nsw i64 %g0iv0, -1
  %a1d1t0 = add nsw i64 -7, %a1d1t0m
  %a1d1t1m = mul nsw i64 %g0iv1, -2
  %a1d1t1 = add nsw i64 %a1d1t0, %a1d1t1m
  %p1 = getelementptr inbounds [7 x float], ptr %A, i64 %a1d0t0, i64 %a1d1t1
  store float 1.0, ptr %p1
  %a2d0t0m = mul nsw i64 %g0iv2, 1
  %a2d0t0 = add nsw i64 -2, %a2d0t0m
  %a2d1t0m = mul nsw i64 %g0iv0, -3
  %a2d1t0 = add nsw i64 -3, %a2d1t0m
  %a2d1t1m = mul nsw i64 %g0iv1, 2
  %a2d1t1 = add nsw i64 %a2d1t0, %a2d1t1m
  %p2 = getelementptr inbounds [7 x float], ptr %A, i64 %a2d0t0, i64 %a2d1t1
  %v2 = load float, ptr %p2
  store float %v2, ptr %Out
  br label %g0l2.latch
g0l2.latch:
  %g0iv2.n = add nuw nsw i64 %g0iv2, 1
  %g0iv2.c = icmp eq i64 %g0iv2.n, 5
  br i1 %g0iv2.c, label %g0l1.latch.pre, label %g0l2
g0l1.latch.pre:
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nuw nsw i64 %g0iv1, 1
  %g0iv1.c = icmp eq i64 %g0iv1.n, 6
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 3
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n7(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  %a0d0t0m = mul nsw i64 %g0iv0, 1
  %a0d0t0 = add nsw i64 4, %a0d0t0m
  %a0d1x = add i64 -3, 0
  %a0d2t0m = mul nsw i64 %g0iv0, 3
  %a0d2t0 = add nsw i64 -7, %a0d2t0m
  %p0 = getelementptr inbounds [3 x [7 x <3 x float>]], ptr %A, i64 %a0d0t0, i64 %a0d1x, i64 %a0d2t0
  store <3 x float> zeroinitializer, ptr %p0
  %a1d0x = add i64 -5, 0
  %a1d1t0m = mul nsw i64 %g0iv0, 3
  %a1d1t0 = add nsw i64 3, %a1d1t0m
  %a1d2t0m = mul nsw i64 %g0iv0, -2
  %a1d2t0 = add nsw i64 -6, %a1d2t0m
  %p1 = getelementptr inbounds [3 x [7 x <3 x float>]], ptr %A, i64 %a1d0x, i64 %a1d1t0, i64 %a1d2t0
  store <3 x float> zeroinitializer, ptr %p1
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 5
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n8(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  %a0d0x = add i64 -7, 0
  %p0 = getelementptr inbounds i32, ptr %A, i64 %a0d0x
  store i32 1, ptr %p0
  %a1d0t0m = mul nsw i64 %g0iv0, 1
  %a1d0t0 = add nsw i64 0, %a1d0t0m
  %p1 = getelementptr inbounds i32, ptr %A, i64 %a1d0t0
  store i32 1, ptr %p1
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 26
  br i1 %g0iv0.c, label %g1l0, label %g0l0
g1l0:
  %g1iv0 = phi i64 [ 0, %g0l0.latch ], [ %g1iv0.n, %g1l0.latch ]
  %a2d0x = add i64 -7, 0
  %p2 = getelementptr inbounds i64, ptr %A, i64 %a2d0x
  store i64 1, ptr %p2
  %a3d0t0m = mul nsw i64 %g1iv0, 3
  %a3d0t0 = add nsw i64 -6, %a3d0t0m
  %p3 = getelementptr inbounds i64, ptr %A, i64 %a3d0t0
  store i64 1, ptr %p3
  br label %g1l0.latch
g1l0.latch:
  %g1iv0.n = add nuw nsw i64 %g1iv0, 1
  %g1iv0.c = icmp eq i64 %g1iv0.n, 21
  br i1 %g1iv0.c, label %exit, label %g1l0
exit:
  ret void
}
define void @n9(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 0, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  br label %g0l2
g0l2:
  %g0iv2 = phi i64 [ 0, %g0l1 ], [ %g0iv2.n, %g0l2.latch ]
  %a0d0t0m = mul nsw i64 %g0iv0, -1
  %a0d0t0 = add nsw i64 2, %a0d0t0m
  %a0d0t1m = mul nsw i64 %g0iv2, -2
  %a0d0t1 = add nsw i64 %a0d0t0, %a0d0t1m
  %a0d1t0m = mul nsw i64 %g0iv2, 2
  %a0d1t0 = add nsw i64 7, %a0d1t0m
  %a0d2t0m = mul nsw i64 %g0iv0, -1
  %a0d2t0 = add nsw i64 -6, %a0d2t0m
  %a0d2t1m = mul nsw i64 %g0iv1, 3
  %a0d2t1 = add nsw i64 %a0d2t0, %a0d2t1m
  %p0 = getelementptr inbounds [8 x [8 x i64]], ptr %A, i64 %a0d0t1, i64 %a0d1t0, i64 %a0d2t1
  store i64 1, ptr %p0
  %a1d0x = sext i32 -8 to i64
  %a1d1t0n = trunc i64 %g0iv0 to i32
  %a1d1t0m = mul nsw i32 %a1d1t0n, 3
  %a1d1t0 = add nsw i32 0, %a1d1t0m
  %a1d1t1n = trunc i64 %g0iv1 to i32
  %a1d1t1m = mul nsw i32 %a1d1t1n, 2
  %a1d1t1 = add nsw i32 %a1d1t0, %a1d1t1m
  %a1d1t2n = trunc i64 %g0iv2 to i32
  %a1d1t2m = mul nsw i32 %a1d1t2n, -3
  %a1d1t2 = add nsw i32 %a1d1t1, %a1d1t2m
  %a1d1x = sext i32 %a1d1t2 to i64
  %a1d2x = sext i32 0 to i64
  %p1 = getelementptr inbounds [8 x [8 x i64]], ptr %A, i64 %a1d0x, i64 %a1d1x, i64 %a1d2x
  %v1 = load i64, ptr %p1
  store i64 %v1, ptr %Out
  %a2d0t0m = mul nsw i64 %g0iv0, -1
  %a2d0t0 = add nsw i64 1, %a2d0t0m
  %a2d0t1m = mul nsw i64 %g0iv2, -1
  %a2d0t1 = add nsw i64 %a2d0t0, %a2d0t1m
  %a2d1t0m = mul nsw i64 %g0iv0, 3
  %a2d1t0 = add nsw i64 7, %a2d1t0m
  %a2d1t1m = mul nsw i64 %g0iv2, -3
  %a2d1t1 = add nsw i64 %a2d1t0, %a2d1t1m
  %a2d2t0m = mul nsw i64 %g0iv2, 2
  %a2d2t0 = add nsw i64 1, %a2d2t0m
  %p2 = getelementptr inbounds [8 x [8 x float]], ptr %A, i64 %a2d0t1, i64 %a2d1t1, i64 %a2d2t0
  %v2 = load float, ptr %p2
  store float %v2, ptr %Out
  %a3d0t0m = mul nsw i64 %g0iv0, 1
  %a3d0t0 = add nsw i64 8, %a3d0t0m
  %a3d1t0m = mul nsw i64 %g0iv0, -2
  %a3d1t0 = add nsw i64 -3, %a3d1t0m
  %a3d1t1m = mul nsw i64 %g0iv1, -2
  %a3d1t1 = add nsw i64 %a3d1t0, %a3d1t1m
  %a3d1t2m = mul nsw i64 %g0iv2, 3
  %a3d1t2 = add nsw i64 %a3d1t1, %a3d1t2m
  %a3d2t0m = mul nsw i64 %g0iv1, 2
  %a3d2t0 = add nsw i64 -5, %a3d2t0m
  %p3 = getelementptr inbounds [8 x [8 x i64]], ptr %A, i64 %a3d0t0, i64 %a3d1t2, i64 %a3d2t0
  %v3 = load i64, ptr %p3
  store i64 %v3, ptr %Out
  br label %g0l2.latch
g0l2.latch:
  %g0iv2.n = add nuw nsw i64 %g0iv2, 1
  %g0iv2.c = icmp eq i64 %g0iv2.n, 5
  br i1 %g0iv2.c, label %g0l1.latch.pre, label %g0l2
g0l1.latch.pre:
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nuw nsw i64 %g0iv1, 1
  %g0iv1.c = icmp eq i64 %g0iv1.n, 2
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 1
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n10(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 0, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  br label %g0l2
g0l2:
  %g0iv2 = phi i64 [ 0, %g0l1 ], [ %g0iv2.n, %g0l2.latch ]
  %a0d0t0n = trunc i64 %g0iv0 to i32
  %a0d0t0m = mul nsw i32 %a0d0t0n, 3
  %a0d0t0 = add nsw i32 8, %a0d0t0m
  %a0d0t1n = trunc i64 %g0iv1 to i32
  %a0d0t1m = mul nsw i32 %a0d0t1n, -1
  %a0d0t1 = add nsw i32 %a0d0t0, %a0d0t1m
  %a0d0x = sext i32 %a0d0t1 to i64
  %p0 = getelementptr inbounds <3 x float>, ptr %A, i64 %a0d0x
  store <3 x float> zeroinitializer, ptr %p0
  %a1d0t0m = mul nsw i64 %g0iv0, -2
  %a1d0t0 = add nsw i64 -4, %a1d0t0m
  %a1d0t1m = mul nsw i64 %g0iv1, -1
  %a1d0t1 = add nsw i64 %a1d0t0, %a1d0t1m
  %a1d0t2m = mul nsw i64 %g0iv2, -1
  %a1d0t2 = add nsw i64 %a1d0t1, %a1d0t2m
  %p1 = getelementptr inbounds <3 x float>, ptr %A, i64 %a1d0t2
  %v1 = load <3 x float>, ptr %p1
  store <3 x float> %v1, ptr %Out
  %a2d0t0m = mul nsw i64 %g0iv0, -3
  %a2d0t0 = add nsw i64 3, %a2d0t0m
  %a2d0t1m = mul nsw i64 %g0iv1, -3
  %a2d0t1 = add nsw i64 %a2d0t0, %a2d0t1m
  %a2d0t2m = mul nsw i64 %g0iv2, 2
  %a2d0t2 = add nsw i64 %a2d0t1, %a2d0t2m
  %p2 = getelementptr inbounds <3 x float>, ptr %A, i64 %a2d0t2
  store <3 x float> zeroinitializer, ptr %p2
  %a3d0x = sext i32 -1 to i64
  %p3 = getelementptr inbounds <3 x float>, ptr %A, i64 %a3d0x
  store <3 x float> zeroinitializer, ptr %p3
  br label %g0l2.latch
g0l2.latch:
  %g0iv2.n = add nuw nsw i64 %g0iv2, 1
  %g0iv2.c = icmp eq i64 %g0iv2.n, 1
  br i1 %g0iv2.c, label %g0l1.latch.pre, label %g0l2
g0l1.latch.pre:
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nsw i64 %g0iv1, -1
  %g0iv1.c = icmp eq i64 %g0iv1.n, -1
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 5
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n11(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 0, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  %a0d0t0m = mul nsw i64 %g0iv0, 1
  %a0d0t0 = add nsw i64 -4, %a0d0t0m
  %a0d0t1m = mul nsw i64 %g0iv1, -2
  %a0d0t1 = add nsw i64 %a0d0t0, %a0d0t1m
  %a0d1t0m = mul nsw i64 %g0iv0, -3
  %a0d1t0 = add nsw i64 5, %a0d1t0m
  %a0d1t1m = mul nsw i64 %g0iv1, -2
  %a0d1t1 = add nsw i64 %a0d1t0, %a0d1t1m
  %p0 = getelementptr inbounds [2 x float], ptr %A, i64 %a0d0t1, i64 %a0d1t1
  store float 1.0, ptr %p0
  %a1d0t0m = mul nsw i64 %g0iv0, 2
  %a1d0t0 = add nsw i64 -4, %a1d0t0m
  %a1d1x = add i64 -3, 0
  %p1 = getelementptr inbounds [2 x <3 x float>], ptr %A, i64 %a1d0t0, i64 %a1d1x
  %v1 = load <3 x float>, ptr %p1
  store <3 x float> %v1, ptr %Out
  %a2d0t0m = mul nsw i64 %g0iv0, 2
  %a2d0t0 = add nsw i64 1, %a2d0t0m
  %a2d1t0m = mul nsw i64 %g0iv1, -3
  %a2d1t0 = add nsw i64 0, %a2d1t0m
  %p2 = getelementptr inbounds [2 x <3 x float>], ptr %A, i64 %a2d0t0, i64 %a2d1t0
  store <3 x float> zeroinitializer, ptr %p2
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nuw nsw i64 %g0iv1, 1
  %g0iv1.c = icmp eq i64 %g0iv1.n, 1
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 2
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n12(ptr noalias %A, ptr noalias %Out, i64 %Nin) {
entry:
  %N = call i64 @llvm.smax.i64(i64 %Nin, i64 27)
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 0, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  br label %g0l2
g0l2:
  %g0iv2 = phi i64 [ 0, %g0l1 ], [ %g0iv2.n, %g0l2.latch ]
  %a0d0t0n = trunc i64 %g0iv2 to i32
  %a0d0t0m = mul nsw i32 %a0d0t0n, 3
  %a0d0t0 = add nsw i32 6, %a0d0t0m
  %a0d0x = sext i32 %a0d0t0 to i64
  %a0d1t0n = trunc i64 %g0iv0 to i32
  %a0d1t0m = mul nsw i32 %a0d1t0n, 1
  %a0d1t0 = add nsw i32 0, %a0d1t0m
  %a0d1t1n = trunc i64 %g0iv1 to i32
  %a0d1t1m = mul nsw i32 %a0d1t1n, -2
  %a0d1t1 = add nsw i32 %a0d1t0, %a0d1t1m
  %a0d1x = sext i32 %a0d1t1 to i64
  %a0linm = mul nsw i64 %a0d0x, %N
  %a0lin = add nsw i64 %a0linm, %a0d1x
  %p0 = getelementptr inbounds <3 x float>, ptr %A, i64 %a0lin
  store <3 x float> zeroinitializer, ptr %p0
  %a1d0t0m = mul nsw i64 %g0iv0, -2
  %a1d0t0 = add nsw i64 -6, %a1d0t0m
  %a1d0t1m = mul nsw i64 %g0iv1, 1
  %a1d0t1 = add nsw i64 %a1d0t0, %a1d0t1m
  %a1d0t2m = mul nsw i64 %g0iv2, -1
  %a1d0t2 = add nsw i64 %a1d0t1, %a1d0t2m
  %a1d1t0m = mul nsw i64 %g0iv2, 2
  %a1d1t0 = add nsw i64 4, %a1d1t0m
  %a1linm = mul nsw i64 %a1d0t2, %N
  %a1lin = add nsw i64 %a1linm, %a1d1t0
  %p1 = getelementptr inbounds <3 x float>, ptr %A, i64 %a1lin
  %v1 = load <3 x float>, ptr %p1
  store <3 x float> %v1, ptr %Out
  br label %g0l2.latch
g0l2.latch:
  %g0iv2.n = add nuw nsw i64 %g0iv2, 1
  %g0iv2.c = icmp eq i64 %g0iv2.n, 6
  br i1 %g0iv2.c, label %g0l1.latch.pre, label %g0l2
g0l1.latch.pre:
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nuw nsw i64 %g0iv1, 1
  %g0iv1.c = icmp eq i64 %g0iv1.n, 1
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 1
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n13(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  %a0d0x = sext i32 0 to i64
  %p0 = getelementptr inbounds float, ptr %A, i64 %a0d0x
  store float 1.0, ptr %p0
  %a1d0x = add i64 -1, 0
  %p1 = getelementptr inbounds float, ptr %A, i64 %a1d0x
  %v1 = load float, ptr %p1
  store float %v1, ptr %Out
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 1
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n14(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  %a0d0x = add i64 2, 0
  %p0 = getelementptr inbounds float, ptr %A, i64 %a0d0x
  store float 1.0, ptr %p0
  %a2d0t0n = trunc i64 %g0iv0 to i32
  %a2d0t0m = mul nsw i32 %a2d0t0n, 3
  %a2d0t0 = add nsw i32 5, %a2d0t0m
  %a2d0x = sext i32 %a2d0t0 to i64
  %p2 = getelementptr inbounds float, ptr %A, i64 %a2d0x
  store float 1.0, ptr %p2
  %a3d0t0m = mul nsw i64 %g0iv0, -3
  %a3d0t0 = add nsw i64 6, %a3d0t0m
  %p3 = getelementptr inbounds %pair, ptr %A, i64 %a3d0t0, i32 0
  store i32 1, ptr %p3
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 24
  br i1 %g0iv0.c, label %g1l0, label %g0l0
g1l0:
  %g1iv0 = phi i64 [ 0, %g0l0.latch ], [ %g1iv0.n, %g1l0.latch ]
  %a1d0t0m = mul nsw i64 %g1iv0, -2
  %a1d0t0 = add nsw i64 8, %a1d0t0m
  %p1 = getelementptr inbounds float, ptr %A, i64 %a1d0t0
  store float 1.0, ptr %p1
  br label %g1l0.latch
g1l0.latch:
  %g1iv0.n = add nuw nsw i64 %g1iv0, 1
  %g1iv0.c = icmp eq i64 %g1iv0.n, 21
  br i1 %g1iv0.c, label %exit, label %g1l0
exit:
  ret void
}
define void @n15(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 0, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  %a0d0t0n = trunc i64 %g0iv0 to i32
  %a0d0t0m = mul nsw i32 %a0d0t0n, 2
  %a0d0t0 = add nsw i32 2, %a0d0t0m
  %a0d0t1n = trunc i64 %g0iv1 to i32
  %a0d0t1m = mul nsw i32 %a0d0t1n, 2
  %a0d0t1 = add nsw i32 %a0d0t0, %a0d0t1m
  %a0d0x = sext i32 %a0d0t1 to i64
  %p0 = getelementptr inbounds %pair, ptr %A, i64 %a0d0x, i32 0
  store i32 1, ptr %p0
  %a1d0t0n = trunc i64 %g0iv0 to i32
  %a1d0t0m = mul nsw i32 %a1d0t0n, 2
  %a1d0t0 = add nsw i32 -3, %a1d0t0m
  %a1d0t1n = trunc i64 %g0iv1 to i32
  %a1d0t1m = mul nsw i32 %a1d0t1n, 2
  %a1d0t1 = add nsw i32 %a1d0t0, %a1d0t1m
  %a1d0x = sext i32 %a1d0t1 to i64
  %p1 = getelementptr inbounds %pair, ptr %A, i64 %a1d0x, i32 1
  %v1 = load i32, ptr %p1
  store i32 %v1, ptr %Out
  %a2d0t0m = mul nsw i64 %g0iv0, 1
  %a2d0t0 = add nsw i64 5, %a2d0t0m
  %a2d0t1m = mul nsw i64 %g0iv1, 2
  %a2d0t1 = add nsw i64 %a2d0t0, %a2d0t1m
  %p2 = getelementptr inbounds %pair, ptr %A, i64 %a2d0t1, i32 0
  %v2 = load i32, ptr %p2
  store i32 %v2, ptr %Out
  %a3d0x = add i64 -3, 0
  %p3 = getelementptr inbounds %pair, ptr %A, i64 %a3d0x, i32 1
  store i32 1, ptr %p3
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nuw nsw i64 %g0iv1, 1
  %g0iv1.c = icmp eq i64 %g0iv1.n, 5
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 1
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n16(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  %a0d0t0m = mul nsw i64 %g0iv0, 1
  %a0d0t0 = add nsw i64 0, %a0d0t0m
  %a0d1t0m = mul nsw i64 %g0iv0, -3
  %a0d1t0 = add nsw i64 -1, %a0d1t0m
  %p0 = getelementptr inbounds [4 x %pair], ptr %A, i64 %a0d0t0, i64 %a0d1t0, i32 1
  store i32 1, ptr %p0
  %a1d0x = add i64 1, 0
  %a1d1t0m = mul nsw i64 %g0iv0, 3
  %a1d1t0 = add nsw i64 -8, %a1d1t0m
  %p1 = getelementptr inbounds [4 x %pair], ptr %A, i64 %a1d0x, i64 %a1d1t0, i32 0
  %v1 = load i32, ptr %p1
  store i32 %v1, ptr %Out
  %a2d0t0m = mul nsw i64 %g0iv0, 1
  %a2d0t0 = add nsw i64 0, %a2d0t0m
  %a2d1x = add i64 -5, 0
  %p2 = getelementptr inbounds [4 x %pair], ptr %A, i64 %a2d0t0, i64 %a2d1x, i32 1
  %v2 = load i32, ptr %p2
  store i32 %v2, ptr %Out
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 3
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n17(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 0, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  %a0d0x = add i64 -8, 0
  %a0d1t0m = mul nsw i64 %g0iv1, -2
  %a0d1t0 = add nsw i64 4, %a0d1t0m
  %a0linm = mul nsw i64 %a0d0x, %N
  %a0lin = add nsw i64 %a0linm, %a0d1t0
  %p0 = getelementptr inbounds i64, ptr %A, i64 %a0lin
  store i64 1, ptr %p0
  %a1d0t0m = mul nsw i64 %g0iv0, -3
  %a1d0t0 = add nsw i64 2, %a1d0t0m
  %a1d1t0m = mul nsw i64 %g0iv1, -2
  %a1d1t0 = add nsw i64 -2, %a1d1t0m
  %a1linm = mul nsw i64 %a1d0t0, %N
  %a1lin = add nsw i64 %a1linm, %a1d1t0
  %p1 = getelementptr inbounds i64, ptr %A, i64 %a1lin
  store i64 1, ptr %p1
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nuw nsw i64 %g0iv1, 1
  %g0iv1.c = icmp eq i64 %g0iv1.n, 2
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 4
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n18(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 0, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  br label %g0l2
g0l2:
  %g0iv2 = phi i64 [ 0, %g0l1 ], [ %g0iv2.n, %g0l2.latch ]
  %a0d0t0m = mul nsw i64 %g0iv0, -3
  %a0d0t0 = add nsw i64 3, %a0d0t0m
  %a0d0t1m = mul nsw i64 %g0iv2, -2
  %a0d0t1 = add nsw i64 %a0d0t0, %a0d0t1m
  %a0d1t0m = mul nsw i64 %g0iv2, -3
  %a0d1t0 = add nsw i64 5, %a0d1t0m
  %a0d2t0m = mul nsw i64 %g0iv0, -3
  %a0d2t0 = add nsw i64 5, %a0d2t0m
  %a0d2t1m = mul nsw i64 %g0iv1, -1
  %a0d2t1 = add nsw i64 %a0d2t0, %a0d2t1m
  %p0 = getelementptr inbounds [3 x [2 x float]], ptr %A, i64 %a0d0t1, i64 %a0d1t0, i64 %a0d2t1
  store float 1.0, ptr %p0
  %a1d0t0m = mul nsw i64 %g0iv0, -2
  %a1d0t0 = add nsw i64 2, %a1d0t0m
  %a1d0t1m = mul nsw i64 %g0iv1, 2
  %a1d0t1 = add nsw i64 %a1d0t0, %a1d0t1m
  %a1d0t2m = mul nsw i64 %g0iv2, 1
  %a1d0t2 = add nsw i64 %a1d0t1, %a1d0t2m
  %a1d1t0m = mul nsw i64 %g0iv2, -3
  %a1d1t0 = add nsw i64 2, %a1d1t0m
  %a1d2t0m = mul nsw i64 %g0iv1, -3
  %a1d2t0 = add nsw i64 1, %a1d2t0m
  %p1 = getelementptr inbounds [3 x [2 x float]], ptr %A, i64 %a1d0t2, i64 %a1d1t0, i64 %a1d2t0
  store float 1.0, ptr %p1
  br label %g0l2.latch
g0l2.latch:
  %g0iv2.n = add nuw nsw i64 %g0iv2, 1
  %g0iv2.c = icmp eq i64 %g0iv2.n, 2
  br i1 %g0iv2.c, label %g0l1.latch.pre, label %g0l2
g0l1.latch.pre:
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nuw nsw i64 %g0iv1, 1
  %g0iv1.c = icmp eq i64 %g0iv1.n, 7
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 6
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n19(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 21, %entry ], [ %g0iv0.n, %g0l0.latch ]
  %a0d0t0m = mul nsw i64 %g0iv0, -3
  %a0d0t0 = add nsw i64 5, %a0d0t0m
  %a0d1t0m = mul nsw i64 %g0iv0, -1
  %a0d1t0 = add nsw i64 5, %a0d1t0m
  %a0d2t0m = mul nsw i64 %g0iv0, 3
  %a0d2t0 = add nsw i64 -8, %a0d2t0m
  %p0 = getelementptr inbounds [4 x [7 x %pair]], ptr %A, i64 %a0d0t0, i64 %a0d1t0, i64 %a0d2t0, i32 0
  store i32 1, ptr %p0
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nsw i64 %g0iv0, -1
  %g0iv0.c = icmp eq i64 %g0iv0.n, -1
  br i1 %g0iv0.c, label %g1l0, label %g0l0
g1l0:
  %g1iv0 = phi i64 [ 0, %g0l0.latch ], [ %g1iv0.n, %g1l0.latch ]
  %a1d0t0m = mul nsw i64 %g1iv0, 1
  %a1d0t0 = add nsw i64 3, %a1d0t0m
  %a1d1x = add i64 2, 0
  %a1d2t0m = mul nsw i64 %g1iv0, -3
  %a1d2t0 = add nsw i64 -8, %a1d2t0m
  %p1 = getelementptr inbounds [4 x [7 x float]], ptr %A, i64 %a1d0t0, i64 %a1d1x, i64 %a1d2t0
  store float 1.0, ptr %p1
  %a2d0x = add i64 7, 0
  %a2d1t0m = mul nsw i64 %g1iv0, -2
  %a2d1t0 = add nsw i64 -7, %a2d1t0m
  %a2d2x = add i64 2, 0
  %p2 = getelementptr inbounds [4 x [7 x %pair]], ptr %A, i64 %a2d0x, i64 %a2d1t0, i64 %a2d2x, i32 1
  %v2 = load i32, ptr %p2
  store i32 %v2, ptr %Out
  %a3d0t0m = mul nsw i64 %g1iv0, 3
  %a3d0t0 = add nsw i64 6, %a3d0t0m
  %a3d1t0m = mul nsw i64 %g1iv0, 2
  %a3d1t0 = add nsw i64 4, %a3d1t0m
  %a3d2x = add i64 7, 0
  %p3 = getelementptr inbounds [4 x [7 x %pair]], ptr %A, i64 %a3d0t0, i64 %a3d1t0, i64 %a3d2x, i32 1
  %v3 = load i32, ptr %p3
  store i32 %v3, ptr %Out
  br label %g1l0.latch
g1l0.latch:
  %g1iv0.n = add nuw nsw i64 %g1iv0, 1
  %g1iv0.c = icmp eq i64 %g1iv0.n, 27
  br i1 %g1iv0.c, label %exit, label %g1l0
exit:
  ret void
}
define void @n20(ptr noalias %A, ptr noalias %Out, i64 %Nin) {
entry:
  %N = call i64 @llvm.smax.i64(i64 %Nin, i64 27)
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 4, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  %a0d0t0m = mul nsw i64 %g0iv0, -1
  %a0d0t0 = add nsw i64 8, %a0d0t0m
  %a0d1t0m = mul nsw i64 %g0iv1, 1
  %a0d1t0 = add nsw i64 4, %a0d1t0m
  %a0linm = mul nsw i64 %a0d0t0, %N
  %a0lin = add nsw i64 %a0linm, %a0d1t0
  %p0 = getelementptr inbounds %pair, ptr %A, i64 %a0lin, i32 1
  store i32 1, ptr %p0
  %a1d0t0m = mul nsw i64 %g0iv1, 3
  %a1d0t0 = add nsw i64 -1, %a1d0t0m
  %a1d1t0m = mul nsw i64 %g0iv0, -2
  %a1d1t0 = add nsw i64 -8, %a1d1t0m
  %a1d1t1m = mul nsw i64 %g0iv1, 2
  %a1d1t1 = add nsw i64 %a1d1t0, %a1d1t1m
  %a1linm = mul nsw i64 %a1d0t0, %N
  %a1lin = add nsw i64 %a1linm, %a1d1t1
  %p1 = getelementptr inbounds %pair, ptr %A, i64 %a1lin, i32 1
  store i32 1, ptr %p1
  %a2d0t0m = mul nsw i64 %g0iv0, -3
  %a2d0t0 = add nsw i64 0, %a2d0t0m
  %a2d1t0m = mul nsw i64 %g0iv1, 1
  %a2d1t0 = add nsw i64 7, %a2d1t0m
  %a2linm = mul nsw i64 %a2d0t0, %N
  %a2lin = add nsw i64 %a2linm, %a2d1t0
  %p2 = getelementptr inbounds %pair, ptr %A, i64 %a2lin, i32 0
  %v2 = load i32, ptr %p2
  store i32 %v2, ptr %Out
  %a3d0t0m = mul nsw i64 %g0iv1, 3
  %a3d0t0 = add nsw i64 2, %a3d0t0m
  %a3d1t0m = mul nsw i64 %g0iv0, 1
  %a3d1t0 = add nsw i64 0, %a3d1t0m
  %a3linm = mul nsw i64 %a3d0t0, %N
  %a3lin = add nsw i64 %a3linm, %a3d1t0
  %p3 = getelementptr inbounds %pair, ptr %A, i64 %a3lin, i32 1
  store i32 1, ptr %p3
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nsw i64 %g0iv1, -1
  %g0iv1.c = icmp eq i64 %g0iv1.n, -1
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 5
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n21(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 0, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  %a0d0t0n = trunc i64 %g0iv0 to i32
  %a0d0t0m = mul nsw i32 %a0d0t0n, 3
  %a0d0t0 = add nsw i32 6, %a0d0t0m
  %a0d0t1n = trunc i64 %g0iv1 to i32
  %a0d0t1m = mul nsw i32 %a0d0t1n, 1
  %a0d0t1 = add nsw i32 %a0d0t0, %a0d0t1m
  %a0d0x = sext i32 %a0d0t1 to i64
  %a0d1t0n = trunc i64 %g0iv0 to i32
  %a0d1t0m = mul nsw i32 %a0d1t0n, 3
  %a0d1t0 = add nsw i32 -6, %a0d1t0m
  %a0d1t1n = trunc i64 %g0iv1 to i32
  %a0d1t1m = mul nsw i32 %a0d1t1n, -2
  %a0d1t1 = add nsw i32 %a0d1t0, %a0d1t1m
  %a0d1x = sext i32 %a0d1t1 to i64
  %a0d2t0n = trunc i64 %g0iv1 to i32
  %a0d2t0m = mul nsw i32 %a0d2t0n, -2
  %a0d2t0 = add nsw i32 -2, %a0d2t0m
  %a0d2x = sext i32 %a0d2t0 to i64
  %p0 = getelementptr inbounds [5 x [4 x i32]], ptr %A, i64 %a0d0x, i64 %a0d1x, i64 %a0d2x
  store i32 1, ptr %p0
  %a1d0t0m = mul nsw i64 %g0iv0, 1
  %a1d0t0 = add nsw i64 -1, %a1d0t0m
  %a1d1t0m = mul nsw i64 %g0iv0, 2
  %a1d1t0 = add nsw i64 -5, %a1d1t0m
  %a1d2t0m = mul nsw i64 %g0iv0, 1
  %a1d2t0 = add nsw i64 -4, %a1d2t0m
  %p1 = getelementptr inbounds [5 x [4 x i64]], ptr %A, i64 %a1d0t0, i64 %a1d1t0, i64 %a1d2t0
  %v1 = load i64, ptr %p1
  store i64 %v1, ptr %Out
  %a2d0t0m = mul nsw i64 %g0iv0, -1
  %a2d0t0 = add nsw i64 -4, %a2d0t0m
  %a2d1x = add i64 3, 0
  %a2d2t0m = mul nsw i64 %g0iv1, 2
  %a2d2t0 = add nsw i64 0, %a2d2t0m
  %p2 = getelementptr inbounds [5 x [4 x i32]], ptr %A, i64 %a2d0t0, i64 %a2d1x, i64 %a2d2t0
  store i32 1, ptr %p2
  %a3d0t0m = mul nsw i64 %g0iv0, 3
  %a3d0t0 = add nsw i64 5, %a3d0t0m
  %a3d0t1m = mul nsw i64 %g0iv1, -3
  %a3d0t1 = add nsw i64 %a3d0t0, %a3d0t1m
  %a3d1t0m = mul nsw i64 %g0iv0, 1
  %a3d1t0 = add nsw i64 8, %a3d1t0m
  %a3d2t0m = mul nsw i64 %g0iv1, 2
  %a3d2t0 = add nsw i64 2, %a3d2t0m
  %p3 = getelementptr inbounds [5 x [4 x i64]], ptr %A, i64 %a3d0t1, i64 %a3d1t0, i64 %a3d2t0
  %v3 = load i64, ptr %p3
  store i64 %v3, ptr %Out
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nuw nsw i64 %g0iv1, 1
  %g0iv1.c = icmp eq i64 %g0iv1.n, 6
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 2
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n22(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 4, %entry ], [ %g0iv0.n, %g0l0.latch ]
  %a0d0x = add i64 8, 0
  %p0 = getelementptr inbounds i32, ptr %A, i64 %a0d0x
  store i32 1, ptr %p0
  %a1d0t0m = mul nsw i64 %g0iv0, -1
  %a1d0t0 = add nsw i64 5, %a1d0t0m
  %p1 = getelementptr inbounds i32, ptr %A, i64 %a1d0t0
  store i32 1, ptr %p1
  %a2d0t0m = mul nsw i64 %g0iv0, 1
  %a2d0t0 = add nsw i64 3, %a2d0t0m
  %p2 = getelementptr inbounds i32, ptr %A, i64 %a2d0t0
  %v2 = load i32, ptr %p2
  store i32 %v2, ptr %Out
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nsw i64 %g0iv0, -1
  %g0iv0.c = icmp eq i64 %g0iv0.n, -1
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n23(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  %a0d0t0m = mul nsw i64 %g0iv0, -3
  %a0d0t0 = add nsw i64 -3, %a0d0t0m
  %a0d1x = add i64 -7, 0
  %p0 = getelementptr inbounds [5 x i64], ptr %A, i64 %a0d0t0, i64 %a0d1x
  store i64 1, ptr %p0
  %a1d0t0m = mul nsw i64 %g0iv0, -2
  %a1d0t0 = add nsw i64 -5, %a1d0t0m
  %a1d1t0m = mul nsw i64 %g0iv0, -1
  %a1d1t0 = add nsw i64 2, %a1d1t0m
  %p1 = getelementptr inbounds [5 x i64], ptr %A, i64 %a1d0t0, i64 %a1d1t0
  store i64 1, ptr %p1
  %a2d0t0m = mul nsw i64 %g0iv0, 3
  %a2d0t0 = add nsw i64 -6, %a2d0t0m
  %a2d1x = add i64 -3, 0
  %p2 = getelementptr inbounds [5 x i64], ptr %A, i64 %a2d0t0, i64 %a2d1x
  store i64 1, ptr %p2
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 23
  br i1 %g0iv0.c, label %g1l0, label %g0l0
g1l0:
  %g1iv0 = phi i64 [ 0, %g0l0.latch ], [ %g1iv0.n, %g1l0.latch ]
  br label %g1l0.latch
g1l0.latch:
  %g1iv0.n = add nuw nsw i64 %g1iv0, 1
  %g1iv0.c = icmp eq i64 %g1iv0.n, 20
  br i1 %g1iv0.c, label %exit, label %g1l0
exit:
  ret void
}
define void @n24(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  %a1d0x = add i64 -7, 0
  %a1d1t0m = mul nsw i64 %g0iv0, -1
  %a1d1t0 = add nsw i64 6, %a1d1t0m
  %a1d2t0m = mul nsw i64 %g0iv0, 2
  %a1d2t0 = add nsw i64 2, %a1d2t0m
  %p1 = getelementptr inbounds [2 x [4 x i32]], ptr %A, i64 %a1d0x, i64 %a1d1t0, i64 %a1d2t0
  store i32 1, ptr %p1
  %a2d0t0m = mul nsw i64 %g0iv0, -2
  %a2d0t0 = add nsw i64 -4, %a2d0t0m
  %a2d1x = add i64 5, 0
  %a2d2x = add i64 -3, 0
  %p2 = getelementptr inbounds [2 x [4 x i32]], ptr %A, i64 %a2d0t0, i64 %a2d1x, i64 %a2d2x
  store i32 1, ptr %p2
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 24
  br i1 %g0iv0.c, label %g1l0, label %g0l0
g1l0:
  %g1iv0 = phi i64 [ 0, %g0l0.latch ], [ %g1iv0.n, %g1l0.latch ]
  %a0d0x = add i64 8, 0
  %a0d1t0m = mul nsw i64 %g1iv0, 1
  %a0d1t0 = add nsw i64 3, %a0d1t0m
  %a0d2x = add i64 1, 0
  %p0 = getelementptr inbounds [2 x [4 x i32]], ptr %A, i64 %a0d0x, i64 %a0d1t0, i64 %a0d2x
  store i32 1, ptr %p0
  br label %g1l0.latch
g1l0.latch:
  %g1iv0.n = add nuw nsw i64 %g1iv0, 1
  %g1iv0.c = icmp eq i64 %g1iv0.n, 25
  br i1 %g1iv0.c, label %exit, label %g1l0
exit:
  ret void
}
define void @n25(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 0, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  br label %g0l2
g0l2:
  %g0iv2 = phi i64 [ 0, %g0l1 ], [ %g0iv2.n, %g0l2.latch ]
  %a0d0t0m = mul nsw i64 %g0iv2, 2
  %a0d0t0 = add nsw i64 -1, %a0d0t0m
  %a0d1t0m = mul nsw i64 %g0iv1, 2
  %a0d1t0 = add nsw i64 4, %a0d1t0m
  %p0 = getelementptr inbounds [3 x float], ptr %A, i64 %a0d0t0, i64 %a0d1t0
  store float 1.0, ptr %p0
  %a1d0t0m = mul nsw i64 %g0iv1, -2
  %a1d0t0 = add nsw i64 -6, %a1d0t0m
  %a1d1t0m = mul nsw i64 %g0iv0, -1
  %a1d1t0 = add nsw i64 -7, %a1d1t0m
  %a1d1t1m = mul nsw i64 %g0iv1, -3
  %a1d1t1 = add nsw i64 %a1d1t0, %a1d1t1m
  %p1 = getelementptr inbounds [3 x float], ptr %A, i64 %a1d0t0, i64 %a1d1t1
  %v1 = load float, ptr %p1
  store float %v1, ptr %Out
  %a2d0t0m = mul nsw i64 %g0iv0, 1
  %a2d0t0 = add nsw i64 -5, %a2d0t0m
  %a2d1t0m = mul nsw i64 %g0iv0, -2
  %a2d1t0 = add nsw i64 0, %a2d1t0m
  %a2d1t1m = mul nsw i64 %g0iv1, 3
  %a2d1t1 = add nsw i64 %a2d1t0, %a2d1t1m
  %a2d1t2m = mul nsw i64 %g0iv2, 1
  %a2d1t2 = add nsw i64 %a2d1t1, %a2d1t2m
  %p2 = getelementptr inbounds [3 x float], ptr %A, i64 %a2d0t0, i64 %a2d1t2
  store float 1.0, ptr %p2
  %a3d0t0m = mul nsw i64 %g0iv0, 2
  %a3d0t0 = add nsw i64 -7, %a3d0t0m
  %a3d0t1m = mul nsw i64 %g0iv2, 3
  %a3d0t1 = add nsw i64 %a3d0t0, %a3d0t1m
  %a3d1t0m = mul nsw i64 %g0iv0, -3
  %a3d1t0 = add nsw i64 -2, %a3d1t0m
  %a3d1t1m = mul nsw i64 %g0iv1, -3
  %a3d1t1 = add nsw i64 %a3d1t0, %a3d1t1m
  %p3 = getelementptr inbounds [3 x float], ptr %A, i64 %a3d0t1, i64 %a3d1t1
  store float 1.0, ptr %p3
  br label %g0l2.latch
g0l2.latch:
  %g0iv2.n = add nuw nsw i64 %g0iv2, 1
  %g0iv2.c = icmp eq i64 %g0iv2.n, 2
  br i1 %g0iv2.c, label %g0l1.latch.pre, label %g0l2
g0l1.latch.pre:
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nuw nsw i64 %g0iv1, 1
  %g0iv1.c = icmp eq i64 %g0iv1.n, 2
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nsw i64 %g0iv0, -1
  %g0iv0.c = icmp eq i64 %g0iv0.n, -1
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n26(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 0, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  br label %g0l2
g0l2:
  %g0iv2 = phi i64 [ 0, %g0l1 ], [ %g0iv2.n, %g0l2.latch ]
  %a0d0t0n = trunc i64 %g0iv1 to i32
  %a0d0t0m = mul nsw i32 %a0d0t0n, 3
  %a0d0t0 = add nsw i32 6, %a0d0t0m
  %a0d0x = sext i32 %a0d0t0 to i64
  %a0d1t0n = trunc i64 %g0iv0 to i32
  %a0d1t0m = mul nsw i32 %a0d1t0n, 2
  %a0d1t0 = add nsw i32 2, %a0d1t0m
  %a0d1t1n = trunc i64 %g0iv1 to i32
  %a0d1t1m = mul nsw i32 %a0d1t1n, 3
  %a0d1t1 = add nsw i32 %a0d1t0, %a0d1t1m
  %a0d1t2n = trunc i64 %g0iv2 to i32
  %a0d1t2m = mul nsw i32 %a0d1t2n, -1
  %a0d1t2 = add nsw i32 %a0d1t1, %a0d1t2m
  %a0d1x = sext i32 %a0d1t2 to i64
  %p0 = getelementptr inbounds [3 x <3 x float>], ptr %A, i64 %a0d0x, i64 %a0d1x
  store <3 x float> zeroinitializer, ptr %p0
  %a1d0t0n = trunc i64 %g0iv0 to i32
  %a1d0t0m = mul nsw i32 %a1d0t0n, -1
  %a1d0t0 = add nsw i32 5, %a1d0t0m
  %a1d0t1n = trunc i64 %g0iv1 to i32
  %a1d0t1m = mul nsw i32 %a1d0t1n, -3
  %a1d0t1 = add nsw i32 %a1d0t0, %a1d0t1m
  %a1d0t2n = trunc i64 %g0iv2 to i32
  %a1d0t2m = mul nsw i32 %a1d0t2n, 3
  %a1d0t2 = add nsw i32 %a1d0t1, %a1d0t2m
  %a1d0x = sext i32 %a1d0t2 to i64
  %a1d1t0n = trunc i64 %g0iv0 to i32
  %a1d1t0m = mul nsw i32 %a1d1t0n, -3
  %a1d1t0 = add nsw i32 -1, %a1d1t0m
  %a1d1t1n = trunc i64 %g0iv1 to i32
  %a1d1t1m = mul nsw i32 %a1d1t1n, 2
  %a1d1t1 = add nsw i32 %a1d1t0, %a1d1t1m
  %a1d1t2n = trunc i64 %g0iv2 to i32
  %a1d1t2m = mul nsw i32 %a1d1t2n, -2
  %a1d1t2 = add nsw i32 %a1d1t1, %a1d1t2m
  %a1d1x = sext i32 %a1d1t2 to i64
  %p1 = getelementptr inbounds [3 x i64], ptr %A, i64 %a1d0x, i64 %a1d1x
  store i64 1, ptr %p1
  %a2d0x = add i64 7, 0
  %a2d1t0m = mul nsw i64 %g0iv0, -1
  %a2d1t0 = add nsw i64 1, %a2d1t0m
  %p2 = getelementptr inbounds [3 x <3 x float>], ptr %A, i64 %a2d0x, i64 %a2d1t0
  %v2 = load <3 x float>, ptr %p2
  store <3 x float> %v2, ptr %Out
  br label %g0l2.latch
g0l2.latch:
  %g0iv2.n = add nuw nsw i64 %g0iv2, 1
  %g0iv2.c = icmp eq i64 %g0iv2.n, 4
  br i1 %g0iv2.c, label %g0l1.latch.pre, label %g0l2
g0l1.latch.pre:
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nuw nsw i64 %g0iv1, 1
  %g0iv1.c = icmp eq i64 %g0iv1.n, 2
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 2
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n27(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  %a0d0t0m = mul nsw i64 %g0iv0, -3
  %a0d0t0 = add nsw i64 5, %a0d0t0m
  %a0d1t0m = mul nsw i64 %g0iv0, 2
  %a0d1t0 = add nsw i64 -5, %a0d1t0m
  %a0d2t0m = mul nsw i64 %g0iv0, 1
  %a0d2t0 = add nsw i64 3, %a0d2t0m
  %p0 = getelementptr inbounds [5 x [3 x <3 x float>]], ptr %A, i64 %a0d0t0, i64 %a0d1t0, i64 %a0d2t0
  store <3 x float> zeroinitializer, ptr %p0
  %a2d0t0m = mul nsw i64 %g0iv0, 2
  %a2d0t0 = add nsw i64 4, %a2d0t0m
  %a2d1t0m = mul nsw i64 %g0iv0, -2
  %a2d1t0 = add nsw i64 -4, %a2d1t0m
  %a2d2t0m = mul nsw i64 %g0iv0, 3
  %a2d2t0 = add nsw i64 -8, %a2d2t0m
  %p2 = getelementptr inbounds [5 x [3 x i64]], ptr %A, i64 %a2d0t0, i64 %a2d1t0, i64 %a2d2t0
  store i64 1, ptr %p2
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 21
  br i1 %g0iv0.c, label %g1l0, label %g0l0
g1l0:
  %g1iv0 = phi i64 [ 24, %g0l0.latch ], [ %g1iv0.n, %g1l0.latch ]
  %a1d0x = sext i32 1 to i64
  %a1d1t0n = trunc i64 %g1iv0 to i32
  %a1d1t0m = mul nsw i32 %a1d1t0n, 1
  %a1d1t0 = add nsw i32 4, %a1d1t0m
  %a1d1x = sext i32 %a1d1t0 to i64
  %a1d2t0n = trunc i64 %g1iv0 to i32
  %a1d2t0m = mul nsw i32 %a1d2t0n, -2
  %a1d2t0 = add nsw i32 -4, %a1d2t0m
  %a1d2x = sext i32 %a1d2t0 to i64
  %p1 = getelementptr inbounds [5 x [3 x <3 x float>]], ptr %A, i64 %a1d0x, i64 %a1d1x, i64 %a1d2x
  %v1 = load <3 x float>, ptr %p1
  store <3 x float> %v1, ptr %Out
  %a3d0t0m = mul nsw i64 %g1iv0, -1
  %a3d0t0 = add nsw i64 3, %a3d0t0m
  %a3d1t0m = mul nsw i64 %g1iv0, -2
  %a3d1t0 = add nsw i64 4, %a3d1t0m
  %a3d2t0m = mul nsw i64 %g1iv0, 3
  %a3d2t0 = add nsw i64 8, %a3d2t0m
  %p3 = getelementptr inbounds [5 x [3 x <3 x float>]], ptr %A, i64 %a3d0t0, i64 %a3d1t0, i64 %a3d2t0
  store <3 x float> zeroinitializer, ptr %p3
  br label %g1l0.latch
g1l0.latch:
  %g1iv0.n = add nsw i64 %g1iv0, -1
  %g1iv0.c = icmp eq i64 %g1iv0.n, -1
  br i1 %g1iv0.c, label %exit, label %g1l0
exit:
  ret void
}
define void @n28(ptr noalias %A, ptr noalias %Out, i64 %Nin) {
entry:
  %N = call i64 @llvm.smax.i64(i64 %Nin, i64 28)
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 0, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  %a0d0t0m = mul nsw i64 %g0iv0, 2
  %a0d0t0 = add nsw i64 4, %a0d0t0m
  %a0d1t0m = mul nsw i64 %g0iv0, 1
  %a0d1t0 = add nsw i64 -4, %a0d1t0m
  %a0d1t1m = mul nsw i64 %g0iv1, -1
  %a0d1t1 = add nsw i64 %a0d1t0, %a0d1t1m
  %a0d2t0m = mul nsw i64 %g0iv0, 1
  %a0d2t0 = add nsw i64 6, %a0d2t0m
  %a0linm = mul nsw i64 %a0d1t1, %N
  %a0lin = add nsw i64 %a0linm, %a0d2t0
  %p0 = getelementptr inbounds [7 x %pair], ptr %A, i64 %a0d0t0, i64 %a0lin, i32 1
  store i32 1, ptr %p0
  %a1d0t0m = mul nsw i64 %g0iv1, -3
  %a1d0t0 = add nsw i64 -7, %a1d0t0m
  %a1d1t0m = mul nsw i64 %g0iv1, -1
  %a1d1t0 = add nsw i64 7, %a1d1t0m
  %a1d2t0m = mul nsw i64 %g0iv1, 1
  %a1d2t0 = add nsw i64 1, %a1d2t0m
  %a1linm = mul nsw i64 %a1d1t0, %N
  %a1lin = add nsw i64 %a1linm, %a1d2t0
  %p1 = getelementptr inbounds [7 x %pair], ptr %A, i64 %a1d0t0, i64 %a1lin, i32 1
  store i32 1, ptr %p1
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nuw nsw i64 %g0iv1, 1
  %g0iv1.c = icmp eq i64 %g0iv1.n, 7
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nsw i64 %g0iv0, -1
  %g0iv0.c = icmp eq i64 %g0iv0.n, -1
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n29(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  %a0d0x = sext i32 -1 to i64
  %p0 = getelementptr inbounds <3 x float>, ptr %A, i64 %a0d0x
  store <3 x float> zeroinitializer, ptr %p0
  %a1d0t0m = mul nsw i64 %g0iv0, 1
  %a1d0t0 = add nsw i64 -3, %a1d0t0m
  %p1 = getelementptr inbounds <3 x float>, ptr %A, i64 %a1d0t0
  %v1 = load <3 x float>, ptr %p1
  store <3 x float> %v1, ptr %Out
  %a2d0x = add i64 -3, 0
  %p2 = getelementptr inbounds <3 x float>, ptr %A, i64 %a2d0x
  %v2 = load <3 x float>, ptr %p2
  store <3 x float> %v2, ptr %Out
  %a3d0t0m = mul nsw i64 %g0iv0, 1
  %a3d0t0 = add nsw i64 4, %a3d0t0m
  %p3 = getelementptr inbounds <3 x float>, ptr %A, i64 %a3d0t0
  %v3 = load <3 x float>, ptr %p3
  store <3 x float> %v3, ptr %Out
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nsw i64 %g0iv0, -1
  %g0iv0.c = icmp eq i64 %g0iv0.n, -1
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n30(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 0, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  %a0d0t0m = mul nsw i64 %g0iv0, -2
  %a0d0t0 = add nsw i64 5, %a0d0t0m
  %a0d0t1m = mul nsw i64 %g0iv1, 3
  %a0d0t1 = add nsw i64 %a0d0t0, %a0d0t1m
  %a0d1x = add i64 -2, 0
  %a0linm = mul nsw i64 %a0d0t1, %N
  %a0lin = add nsw i64 %a0linm, %a0d1x
  %p0 = getelementptr inbounds <3 x float>, ptr %A, i64 %a0lin
  store <3 x float> zeroinitializer, ptr %p0
  %a1d0t0n = trunc i64 %g0iv0 to i32
  %a1d0t0m = mul nsw i32 %a1d0t0n, 1
  %a1d0t0 = add nsw i32 7, %a1d0t0m
  %a1d0t1n = trunc i64 %g0iv1 to i32
  %a1d0t1m = mul nsw i32 %a1d0t1n, 3
  %a1d0t1 = add nsw i32 %a1d0t0, %a1d0t1m
  %a1d0x = sext i32 %a1d0t1 to i64
  %a1d1t0n = trunc i64 %g0iv0 to i32
  %a1d1t0m = mul nsw i32 %a1d1t0n, -3
  %a1d1t0 = add nsw i32 -6, %a1d1t0m
  %a1d1x = sext i32 %a1d1t0 to i64
  %a1linm = mul nsw i64 %a1d0x, %N
  %a1lin = add nsw i64 %a1linm, %a1d1x
  %p1 = getelementptr inbounds <3 x float>, ptr %A, i64 %a1lin
  store <3 x float> zeroinitializer, ptr %p1
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nuw nsw i64 %g0iv1, 1
  %g0iv1.c = icmp eq i64 %g0iv1.n, 6
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 4
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n31(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 0, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  br label %g0l2
g0l2:
  %g0iv2 = phi i64 [ 0, %g0l1 ], [ %g0iv2.n, %g0l2.latch ]
  %a0d0x = add i64 -1, 0
  %a0d1t0m = mul nsw i64 %g0iv0, 3
  %a0d1t0 = add nsw i64 5, %a0d1t0m
  %a0d2t0m = mul nsw i64 %g0iv2, 1
  %a0d2t0 = add nsw i64 -4, %a0d2t0m
  %p0 = getelementptr inbounds [6 x [6 x %pair]], ptr %A, i64 %a0d0x, i64 %a0d1t0, i64 %a0d2t0, i32 1
  store i32 1, ptr %p0
  %a1d0t0m = mul nsw i64 %g0iv0, -3
  %a1d0t0 = add nsw i64 -3, %a1d0t0m
  %a1d0t1m = mul nsw i64 %g0iv1, 3
  %a1d0t1 = add nsw i64 %a1d0t0, %a1d0t1m
  %a1d0t2m = mul nsw i64 %g0iv2, 3
  %a1d0t2 = add nsw i64 %a1d0t1, %a1d0t2m
  %a1d1t0m = mul nsw i64 %g0iv0, -2
  %a1d1t0 = add nsw i64 3, %a1d1t0m
  %a1d1t1m = mul nsw i64 %g0iv1, 1
  %a1d1t1 = add nsw i64 %a1d1t0, %a1d1t1m
  %a1d1t2m = mul nsw i64 %g0iv2, 1
  %a1d1t2 = add nsw i64 %a1d1t1, %a1d1t2m
  %a1d2t0m = mul nsw i64 %g0iv1, -1
  %a1d2t0 = add nsw i64 -5, %a1d2t0m
  %p1 = getelementptr inbounds [6 x [6 x %pair]], ptr %A, i64 %a1d0t2, i64 %a1d1t2, i64 %a1d2t0, i32 1
  store i32 1, ptr %p1
  br label %g0l2.latch
g0l2.latch:
  %g0iv2.n = add nuw nsw i64 %g0iv2, 1
  %g0iv2.c = icmp eq i64 %g0iv2.n, 4
  br i1 %g0iv2.c, label %g0l1.latch.pre, label %g0l2
g0l1.latch.pre:
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nuw nsw i64 %g0iv1, 1
  %g0iv1.c = icmp eq i64 %g0iv1.n, 5
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 2
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n32(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 1, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  br label %g0l2
g0l2:
  %g0iv2 = phi i64 [ 3, %g0l1 ], [ %g0iv2.n, %g0l2.latch ]
  %a0d0t0m = mul nsw i64 %g0iv1, -3
  %a0d0t0 = add nsw i64 5, %a0d0t0m
  %a0d0t1m = mul nsw i64 %g0iv2, -2
  %a0d0t1 = add nsw i64 %a0d0t0, %a0d0t1m
  %p0 = getelementptr inbounds <3 x float>, ptr %A, i64 %a0d0t1
  store <3 x float> zeroinitializer, ptr %p0
  %a1d0t0n = trunc i64 %g0iv0 to i32
  %a1d0t0m = mul nsw i32 %a1d0t0n, -1
  %a1d0t0 = add nsw i32 -5, %a1d0t0m
  %a1d0t1n = trunc i64 %g0iv1 to i32
  %a1d0t1m = mul nsw i32 %a1d0t1n, -2
  %a1d0t1 = add nsw i32 %a1d0t0, %a1d0t1m
  %a1d0t2n = trunc i64 %g0iv2 to i32
  %a1d0t2m = mul nsw i32 %a1d0t2n, 1
  %a1d0t2 = add nsw i32 %a1d0t1, %a1d0t2m
  %a1d0x = sext i32 %a1d0t2 to i64
  %p1 = getelementptr inbounds i32, ptr %A, i64 %a1d0x
  store i32 1, ptr %p1
  %a2d0t0m = mul nsw i64 %g0iv1, -1
  %a2d0t0 = add nsw i64 6, %a2d0t0m
  %a2d0t1m = mul nsw i64 %g0iv2, -2
  %a2d0t1 = add nsw i64 %a2d0t0, %a2d0t1m
  %p2 = getelementptr inbounds i32, ptr %A, i64 %a2d0t1
  %v2 = load i32, ptr %p2
  store i32 %v2, ptr %Out
  %a3d0x = add i64 8, 0
  %p3 = getelementptr inbounds i32, ptr %A, i64 %a3d0x
  %v3 = load i32, ptr %p3
  store i32 %v3, ptr %Out
  br label %g0l2.latch
g0l2.latch:
  %g0iv2.n = add nsw i64 %g0iv2, -1
  %g0iv2.c = icmp eq i64 %g0iv2.n, -1
  br i1 %g0iv2.c, label %g0l1.latch.pre, label %g0l2
g0l1.latch.pre:
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nsw i64 %g0iv1, -1
  %g0iv1.c = icmp eq i64 %g0iv1.n, -1
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 7
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n33(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 0, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  %a0d0x = add i64 -2, 0
  %p0 = getelementptr inbounds <3 x float>, ptr %A, i64 %a0d0x
  store <3 x float> zeroinitializer, ptr %p0
  %a1d0t0n = trunc i64 %g0iv0 to i32
  %a1d0t0m = mul nsw i32 %a1d0t0n, -3
  %a1d0t0 = add nsw i32 -4, %a1d0t0m
  %a1d0x = sext i32 %a1d0t0 to i64
  %p1 = getelementptr inbounds <3 x float>, ptr %A, i64 %a1d0x
  store <3 x float> zeroinitializer, ptr %p1
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nuw nsw i64 %g0iv1, 1
  %g0iv1.c = icmp eq i64 %g0iv1.n, 2
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 4
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n34(ptr noalias %A, ptr noalias %Out, i64 %Nin) {
entry:
  %N = call i64 @llvm.smax.i64(i64 %Nin, i64 28)
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 2, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 0, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  %a0d0x = add i64 7, 0
  %a0d1t0m = mul nsw i64 %g0iv0, 1
  %a0d1t0 = add nsw i64 5, %a0d1t0m
  %a0linm = mul nsw i64 %a0d0x, %N
  %a0lin = add nsw i64 %a0linm, %a0d1t0
  %p0 = getelementptr inbounds %pair, ptr %A, i64 %a0lin, i32 1
  store i32 1, ptr %p0
  %a1d0x = add i64 -4, 0
  %a1d1t0m = mul nsw i64 %g0iv1, 2
  %a1d1t0 = add nsw i64 2, %a1d1t0m
  %a1linm = mul nsw i64 %a1d0x, %N
  %a1lin = add nsw i64 %a1linm, %a1d1t0
  %p1 = getelementptr inbounds %pair, ptr %A, i64 %a1lin, i32 0
  store i32 1, ptr %p1
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nuw nsw i64 %g0iv1, 1
  %g0iv1.c = icmp eq i64 %g0iv1.n, 4
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nsw i64 %g0iv0, -1
  %g0iv0.c = icmp eq i64 %g0iv0.n, -1
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n35(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 0, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  %a0d0t0m = mul nsw i64 %g0iv0, 2
  %a0d0t0 = add nsw i64 -8, %a0d0t0m
  %a0d1x = add i64 0, 0
  %p0 = getelementptr inbounds [3 x float], ptr %A, i64 %a0d0t0, i64 %a0d1x
  store float 1.0, ptr %p0
  %a1d0t0m = mul nsw i64 %g0iv1, 1
  %a1d0t0 = add nsw i64 -8, %a1d0t0m
  %a1d1t0m = mul nsw i64 %g0iv1, -2
  %a1d1t0 = add nsw i64 4, %a1d1t0m
  %p1 = getelementptr inbounds [3 x float], ptr %A, i64 %a1d0t0, i64 %a1d1t0
  %v1 = load float, ptr %p1
  store float %v1, ptr %Out
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nuw nsw i64 %g0iv1, 1
  %g0iv1.c = icmp eq i64 %g0iv1.n, 2
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 6
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n36(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 1, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  %a0d0t0m = mul nsw i64 %g0iv0, 3
  %a0d0t0 = add nsw i64 0, %a0d0t0m
  %a0d0t1m = mul nsw i64 %g0iv1, -1
  %a0d0t1 = add nsw i64 %a0d0t0, %a0d0t1m
  %a0d1t0m = mul nsw i64 %g0iv0, -2
  %a0d1t0 = add nsw i64 6, %a0d1t0m
  %a0d1t1m = mul nsw i64 %g0iv1, -1
  %a0d1t1 = add nsw i64 %a0d1t0, %a0d1t1m
  %a0linm = mul nsw i64 %a0d0t1, %N
  %a0lin = add nsw i64 %a0linm, %a0d1t1
  %p0 = getelementptr inbounds %pair, ptr %A, i64 %a0lin, i32 0
  store i32 1, ptr %p0
  %a1d0t0m = mul nsw i64 %g0iv0, 1
  %a1d0t0 = add nsw i64 2, %a1d0t0m
  %a1d1x = add i64 4, 0
  %a1linm = mul nsw i64 %a1d0t0, %N
  %a1lin = add nsw i64 %a1linm, %a1d1x
  %p1 = getelementptr inbounds %pair, ptr %A, i64 %a1lin, i32 1
  %v1 = load i32, ptr %p1
  store i32 %v1, ptr %Out
  %a2d0t0m = mul nsw i64 %g0iv0, 3
  %a2d0t0 = add nsw i64 2, %a2d0t0m
  %a2d0t1m = mul nsw i64 %g0iv1, 2
  %a2d0t1 = add nsw i64 %a2d0t0, %a2d0t1m
  %a2d1t0m = mul nsw i64 %g0iv0, -3
  %a2d1t0 = add nsw i64 -1, %a2d1t0m
  %a2linm = mul nsw i64 %a2d0t1, %N
  %a2lin = add nsw i64 %a2linm, %a2d1t0
  %p2 = getelementptr inbounds %pair, ptr %A, i64 %a2lin, i32 0
  store i32 1, ptr %p2
  %a3d0t0m = mul nsw i64 %g0iv0, 1
  %a3d0t0 = add nsw i64 -6, %a3d0t0m
  %a3d1t0m = mul nsw i64 %g0iv0, 1
  %a3d1t0 = add nsw i64 1, %a3d1t0m
  %a3linm = mul nsw i64 %a3d0t0, %N
  %a3lin = add nsw i64 %a3linm, %a3d1t0
  %p3 = getelementptr inbounds %pair, ptr %A, i64 %a3lin, i32 1
  %v3 = load i32, ptr %p3
  store i32 %v3, ptr %Out
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nsw i64 %g0iv1, -1
  %g0iv1.c = icmp eq i64 %g0iv1.n, -1
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 4
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n37(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 4, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  br label %g0l2
g0l2:
  %g0iv2 = phi i64 [ 0, %g0l1 ], [ %g0iv2.n, %g0l2.latch ]
  %a0d0x = sext i32 8 to i64
  %a0d1t0n = trunc i64 %g0iv0 to i32
  %a0d1t0m = mul nsw i32 %a0d1t0n, 2
  %a0d1t0 = add nsw i32 2, %a0d1t0m
  %a0d1x = sext i32 %a0d1t0 to i64
  %a0d2t0n = trunc i64 %g0iv0 to i32
  %a0d2t0m = mul nsw i32 %a0d2t0n, -3
  %a0d2t0 = add nsw i32 3, %a0d2t0m
  %a0d2t1n = trunc i64 %g0iv1 to i32
  %a0d2t1m = mul nsw i32 %a0d2t1n, -2
  %a0d2t1 = add nsw i32 %a0d2t0, %a0d2t1m
  %a0d2t2n = trunc i64 %g0iv2 to i32
  %a0d2t2m = mul nsw i32 %a0d2t2n, -3
  %a0d2t2 = add nsw i32 %a0d2t1, %a0d2t2m
  %a0d2x = sext i32 %a0d2t2 to i64
  %p0 = getelementptr inbounds [6 x [4 x %pair]], ptr %A, i64 %a0d0x, i64 %a0d1x, i64 %a0d2x, i32 1
  store i32 1, ptr %p0
  %a1d0t0m = mul nsw i64 %g0iv1, -3
  %a1d0t0 = add nsw i64 -8, %a1d0t0m
  %a1d1t0m = mul nsw i64 %g0iv0, 3
  %a1d1t0 = add nsw i64 0, %a1d1t0m
  %a1d1t1m = mul nsw i64 %g0iv1, -3
  %a1d1t1 = add nsw i64 %a1d1t0, %a1d1t1m
  %a1d1t2m = mul nsw i64 %g0iv2, 2
  %a1d1t2 = add nsw i64 %a1d1t1, %a1d1t2m
  %a1d2t0m = mul nsw i64 %g0iv1, -3
  %a1d2t0 = add nsw i64 2, %a1d2t0m
  %p1 = getelementptr inbounds [6 x [4 x i64]], ptr %A, i64 %a1d0t0, i64 %a1d1t2, i64 %a1d2t0
  store i64 1, ptr %p1
  br label %g0l2.latch
g0l2.latch:
  %g0iv2.n = add nuw nsw i64 %g0iv2, 1
  %g0iv2.c = icmp eq i64 %g0iv2.n, 6
  br i1 %g0iv2.c, label %g0l1.latch.pre, label %g0l2
g0l1.latch.pre:
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nsw i64 %g0iv1, -1
  %g0iv1.c = icmp eq i64 %g0iv1.n, -1
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 3
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n38(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 21, %entry ], [ %g0iv0.n, %g0l0.latch ]
  %a1d0t0m = mul nsw i64 %g0iv0, 3
  %a1d0t0 = add nsw i64 0, %a1d0t0m
  %a1d1x = add i64 8, 0
  %p1 = getelementptr inbounds [4 x float], ptr %A, i64 %a1d0t0, i64 %a1d1x
  store float 1.0, ptr %p1
  %a2d0t0n = trunc i64 %g0iv0 to i32
  %a2d0t0m = mul nsw i32 %a2d0t0n, 2
  %a2d0t0 = add nsw i32 8, %a2d0t0m
  %a2d0x = sext i32 %a2d0t0 to i64
  %a2d1t0n = trunc i64 %g0iv0 to i32
  %a2d1t0m = mul nsw i32 %a2d1t0n, -3
  %a2d1t0 = add nsw i32 5, %a2d1t0m
  %a2d1x = sext i32 %a2d1t0 to i64
  %p2 = getelementptr inbounds [4 x i32], ptr %A, i64 %a2d0x, i64 %a2d1x
  store i32 1, ptr %p2
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nsw i64 %g0iv0, -1
  %g0iv0.c = icmp eq i64 %g0iv0.n, -1
  br i1 %g0iv0.c, label %g1l0, label %g0l0
g1l0:
  %g1iv0 = phi i64 [ 20, %g0l0.latch ], [ %g1iv0.n, %g1l0.latch ]
  %a0d0t0m = mul nsw i64 %g1iv0, 2
  %a0d0t0 = add nsw i64 2, %a0d0t0m
  %a0d1t0m = mul nsw i64 %g1iv0, 3
  %a0d1t0 = add nsw i64 7, %a0d1t0m
  %p0 = getelementptr inbounds [4 x i32], ptr %A, i64 %a0d0t0, i64 %a0d1t0
  store i32 1, ptr %p0
  br label %g1l0.latch
g1l0.latch:
  %g1iv0.n = add nsw i64 %g1iv0, -1
  %g1iv0.c = icmp eq i64 %g1iv0.n, -1
  br i1 %g1iv0.c, label %exit, label %g1l0
exit:
  ret void
}
define void @n39(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 3, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  %a0d0t0n = trunc i64 %g0iv0 to i32
  %a0d0t0m = mul nsw i32 %a0d0t0n, 1
  %a0d0t0 = add nsw i32 4, %a0d0t0m
  %a0d0t1n = trunc i64 %g0iv1 to i32
  %a0d0t1m = mul nsw i32 %a0d0t1n, 2
  %a0d0t1 = add nsw i32 %a0d0t0, %a0d0t1m
  %a0d0x = sext i32 %a0d0t1 to i64
  %p0 = getelementptr inbounds i64, ptr %A, i64 %a0d0x
  store i64 1, ptr %p0
  %a1d0t0m = mul nsw i64 %g0iv1, -2
  %a1d0t0 = add nsw i64 -6, %a1d0t0m
  %p1 = getelementptr inbounds i64, ptr %A, i64 %a1d0t0
  %v1 = load i64, ptr %p1
  store i64 %v1, ptr %Out
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nsw i64 %g0iv1, -1
  %g0iv1.c = icmp eq i64 %g0iv1.n, -1
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 1
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n40(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 5, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 0, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  %a0d0t0m = mul nsw i64 %g0iv1, -1
  %a0d0t0 = add nsw i64 -8, %a0d0t0m
  %p0 = getelementptr inbounds float, ptr %A, i64 %a0d0t0
  store float 1.0, ptr %p0
  %a1d0t0n = trunc i64 %g0iv0 to i32
  %a1d0t0m = mul nsw i32 %a1d0t0n, -1
  %a1d0t0 = add nsw i32 7, %a1d0t0m
  %a1d0t1n = trunc i64 %g0iv1 to i32
  %a1d0t1m = mul nsw i32 %a1d0t1n, -3
  %a1d0t1 = add nsw i32 %a1d0t0, %a1d0t1m
  %a1d0x = sext i32 %a1d0t1 to i64
  %p1 = getelementptr inbounds float, ptr %A, i64 %a1d0x
  %v1 = load float, ptr %p1
  store float %v1, ptr %Out
  %a2d0t0m = mul nsw i64 %g0iv0, 3
  %a2d0t0 = add nsw i64 -5, %a2d0t0m
  %a2d0t1m = mul nsw i64 %g0iv1, -3
  %a2d0t1 = add nsw i64 %a2d0t0, %a2d0t1m
  %p2 = getelementptr inbounds float, ptr %A, i64 %a2d0t1
  %v2 = load float, ptr %p2
  store float %v2, ptr %Out
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nuw nsw i64 %g0iv1, 1
  %g0iv1.c = icmp eq i64 %g0iv1.n, 4
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nsw i64 %g0iv0, -1
  %g0iv0.c = icmp eq i64 %g0iv0.n, -1
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n41(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 3, %entry ], [ %g0iv0.n, %g0l0.latch ]
  %a0d0x = add i64 -5, 0
  %a0d1t0m = mul nsw i64 %g0iv0, -1
  %a0d1t0 = add nsw i64 -4, %a0d1t0m
  %a0d2t0m = mul nsw i64 %g0iv0, -2
  %a0d2t0 = add nsw i64 3, %a0d2t0m
  %p0 = getelementptr inbounds [3 x [8 x %pair]], ptr %A, i64 %a0d0x, i64 %a0d1t0, i64 %a0d2t0, i32 1
  store i32 1, ptr %p0
  %a1d0x = add i64 -2, 0
  %a1d1t0m = mul nsw i64 %g0iv0, 1
  %a1d1t0 = add nsw i64 -3, %a1d1t0m
  %a1d2x = add i64 1, 0
  %p1 = getelementptr inbounds [3 x [8 x i32]], ptr %A, i64 %a1d0x, i64 %a1d1t0, i64 %a1d2x
  %v1 = load i32, ptr %p1
  store i32 %v1, ptr %Out
  %a2d0t0n = trunc i64 %g0iv0 to i32
  %a2d0t0m = mul nsw i32 %a2d0t0n, -3
  %a2d0t0 = add nsw i32 -1, %a2d0t0m
  %a2d0x = sext i32 %a2d0t0 to i64
  %a2d1t0n = trunc i64 %g0iv0 to i32
  %a2d1t0m = mul nsw i32 %a2d1t0n, 2
  %a2d1t0 = add nsw i32 -2, %a2d1t0m
  %a2d1x = sext i32 %a2d1t0 to i64
  %a2d2t0n = trunc i64 %g0iv0 to i32
  %a2d2t0m = mul nsw i32 %a2d2t0n, -1
  %a2d2t0 = add nsw i32 0, %a2d2t0m
  %a2d2x = sext i32 %a2d2t0 to i64
  %p2 = getelementptr inbounds [3 x [8 x i32]], ptr %A, i64 %a2d0x, i64 %a2d1x, i64 %a2d2x
  %v2 = load i32, ptr %p2
  store i32 %v2, ptr %Out
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nsw i64 %g0iv0, -1
  %g0iv0.c = icmp eq i64 %g0iv0.n, -1
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n42(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  %a0d0t0m = mul nsw i64 %g0iv0, -1
  %a0d0t0 = add nsw i64 -3, %a0d0t0m
  %a0d1t0m = mul nsw i64 %g0iv0, 3
  %a0d1t0 = add nsw i64 -3, %a0d1t0m
  %a0d2t0m = mul nsw i64 %g0iv0, 2
  %a0d2t0 = add nsw i64 1, %a0d2t0m
  %p0 = getelementptr inbounds [6 x [8 x %pair]], ptr %A, i64 %a0d0t0, i64 %a0d1t0, i64 %a0d2t0, i32 0
  store i32 1, ptr %p0
  %a1d0x = add i64 6, 0
  %a1d1x = add i64 -4, 0
  %a1d2x = add i64 -4, 0
  %p1 = getelementptr inbounds [6 x [8 x %pair]], ptr %A, i64 %a1d0x, i64 %a1d1x, i64 %a1d2x, i32 0
  %v1 = load i32, ptr %p1
  store i32 %v1, ptr %Out
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 7
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n43(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  %a0d0t0m = mul nsw i64 %g0iv0, -3
  %a0d0t0 = add nsw i64 -8, %a0d0t0m
  %p0 = getelementptr inbounds i64, ptr %A, i64 %a0d0t0
  store i64 1, ptr %p0
  %a1d0x = add i64 -2, 0
  %p1 = getelementptr inbounds float, ptr %A, i64 %a1d0x
  store float 1.0, ptr %p1
  %a2d0t0m = mul nsw i64 %g0iv0, 2
  %a2d0t0 = add nsw i64 -7, %a2d0t0m
  %p2 = getelementptr inbounds i64, ptr %A, i64 %a2d0t0
  %v2 = load i64, ptr %p2
  store i64 %v2, ptr %Out
  %a3d0t0n = trunc i64 %g0iv0 to i32
  %a3d0t0m = mul nsw i32 %a3d0t0n, 2
  %a3d0t0 = add nsw i32 5, %a3d0t0m
  %a3d0x = sext i32 %a3d0t0 to i64
  %p3 = getelementptr inbounds i64, ptr %A, i64 %a3d0x
  %v3 = load i64, ptr %p3
  store i64 %v3, ptr %Out
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 6
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n44(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  %a0d0t0m = mul nsw i64 %g0iv0, 3
  %a0d0t0 = add nsw i64 -3, %a0d0t0m
  %a0d1t0m = mul nsw i64 %g0iv0, 2
  %a0d1t0 = add nsw i64 -8, %a0d1t0m
  %a0d2x = add i64 0, 0
  %p0 = getelementptr inbounds [5 x [5 x i64]], ptr %A, i64 %a0d0t0, i64 %a0d1t0, i64 %a0d2x
  store i64 1, ptr %p0
  %a1d0t0m = mul nsw i64 %g0iv0, -2
  %a1d0t0 = add nsw i64 -1, %a1d0t0m
  %a1d1t0m = mul nsw i64 %g0iv0, -2
  %a1d1t0 = add nsw i64 3, %a1d1t0m
  %a1d2x = add i64 8, 0
  %p1 = getelementptr inbounds [5 x [5 x %pair]], ptr %A, i64 %a1d0t0, i64 %a1d1t0, i64 %a1d2x, i32 1
  store i32 1, ptr %p1
  %a2d0t0n = trunc i64 %g0iv0 to i32
  %a2d0t0m = mul nsw i32 %a2d0t0n, 1
  %a2d0t0 = add nsw i32 6, %a2d0t0m
  %a2d0x = sext i32 %a2d0t0 to i64
  %a2d1t0n = trunc i64 %g0iv0 to i32
  %a2d1t0m = mul nsw i32 %a2d1t0n, -2
  %a2d1t0 = add nsw i32 -1, %a2d1t0m
  %a2d1x = sext i32 %a2d1t0 to i64
  %a2d2t0n = trunc i64 %g0iv0 to i32
  %a2d2t0m = mul nsw i32 %a2d2t0n, 2
  %a2d2t0 = add nsw i32 -6, %a2d2t0m
  %a2d2x = sext i32 %a2d2t0 to i64
  %p2 = getelementptr inbounds [5 x [5 x i64]], ptr %A, i64 %a2d0x, i64 %a2d1x, i64 %a2d2x
  %v2 = load i64, ptr %p2
  store i64 %v2, ptr %Out
  %a3d0t0n = trunc i64 %g0iv0 to i32
  %a3d0t0m = mul nsw i32 %a3d0t0n, -3
  %a3d0t0 = add nsw i32 -8, %a3d0t0m
  %a3d0x = sext i32 %a3d0t0 to i64
  %a3d1x = sext i32 2 to i64
  %a3d2t0n = trunc i64 %g0iv0 to i32
  %a3d2t0m = mul nsw i32 %a3d2t0n, 2
  %a3d2t0 = add nsw i32 -8, %a3d2t0m
  %a3d2x = sext i32 %a3d2t0 to i64
  %p3 = getelementptr inbounds [5 x [5 x i64]], ptr %A, i64 %a3d0x, i64 %a3d1x, i64 %a3d2x
  store i64 1, ptr %p3
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 4
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n45(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 0, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  %a0d0t0m = mul nsw i64 %g0iv0, -3
  %a0d0t0 = add nsw i64 -4, %a0d0t0m
  %a0d0t1m = mul nsw i64 %g0iv1, 3
  %a0d0t1 = add nsw i64 %a0d0t0, %a0d0t1m
  %p0 = getelementptr inbounds float, ptr %A, i64 %a0d0t1
  store float 1.0, ptr %p0
  %a1d0t0m = mul nsw i64 %g0iv1, -3
  %a1d0t0 = add nsw i64 -8, %a1d0t0m
  %p1 = getelementptr inbounds float, ptr %A, i64 %a1d0t0
  store float 1.0, ptr %p1
  %a2d0x = add i64 -1, 0
  %p2 = getelementptr inbounds <3 x float>, ptr %A, i64 %a2d0x
  %v2 = load <3 x float>, ptr %p2
  store <3 x float> %v2, ptr %Out
  %a3d0x = add i64 -2, 0
  %p3 = getelementptr inbounds float, ptr %A, i64 %a3d0x
  %v3 = load float, ptr %p3
  store float %v3, ptr %Out
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nuw nsw i64 %g0iv1, 1
  %g0iv1.c = icmp eq i64 %g0iv1.n, 5
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 4
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n46(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  %a0d0t0m = mul nsw i64 %g0iv0, 3
  %a0d0t0 = add nsw i64 8, %a0d0t0m
  %p0 = getelementptr inbounds i64, ptr %A, i64 %a0d0t0
  store i64 1, ptr %p0
  %a2d0x = add i64 6, 0
  %p2 = getelementptr inbounds i32, ptr %A, i64 %a2d0x
  store i32 1, ptr %p2
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 27
  br i1 %g0iv0.c, label %g1l0, label %g0l0
g1l0:
  %g1iv0 = phi i64 [ 0, %g0l0.latch ], [ %g1iv0.n, %g1l0.latch ]
  %a1d0t0m = mul nsw i64 %g1iv0, -1
  %a1d0t0 = add nsw i64 -8, %a1d0t0m
  %p1 = getelementptr inbounds i32, ptr %A, i64 %a1d0t0
  store i32 1, ptr %p1
  br label %g1l0.latch
g1l0.latch:
  %g1iv0.n = add nuw nsw i64 %g1iv0, 1
  %g1iv0.c = icmp eq i64 %g1iv0.n, 24
  br i1 %g1iv0.c, label %exit, label %g1l0
exit:
  ret void
}
define void @n47(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 0, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  %a0d0t0m = mul nsw i64 %g0iv0, 1
  %a0d0t0 = add nsw i64 5, %a0d0t0m
  %a0d1t0m = mul nsw i64 %g0iv0, -3
  %a0d1t0 = add nsw i64 5, %a0d1t0m
  %a0d1t1m = mul nsw i64 %g0iv1, -3
  %a0d1t1 = add nsw i64 %a0d1t0, %a0d1t1m
  %a0d2t0m = mul nsw i64 %g0iv0, 1
  %a0d2t0 = add nsw i64 1, %a0d2t0m
  %a0d2t1m = mul nsw i64 %g0iv1, 1
  %a0d2t1 = add nsw i64 %a0d2t0, %a0d2t1m
  %p0 = getelementptr inbounds [6 x [6 x float]], ptr %A, i64 %a0d0t0, i64 %a0d1t1, i64 %a0d2t1
  store float 1.0, ptr %p0
  %a1d0t0m = mul nsw i64 %g0iv1, 3
  %a1d0t0 = add nsw i64 -3, %a1d0t0m
  %a1d1t0m = mul nsw i64 %g0iv0, 2
  %a1d1t0 = add nsw i64 0, %a1d1t0m
  %a1d2t0m = mul nsw i64 %g0iv0, -3
  %a1d2t0 = add nsw i64 -3, %a1d2t0m
  %p1 = getelementptr inbounds [6 x [6 x float]], ptr %A, i64 %a1d0t0, i64 %a1d1t0, i64 %a1d2t0
  store float 1.0, ptr %p1
  %a2d0x = add i64 2, 0
  %a2d1x = add i64 2, 0
  %a2d2t0m = mul nsw i64 %g0iv0, 2
  %a2d2t0 = add nsw i64 -4, %a2d2t0m
  %p2 = getelementptr inbounds [6 x [6 x <3 x float>]], ptr %A, i64 %a2d0x, i64 %a2d1x, i64 %a2d2t0
  store <3 x float> zeroinitializer, ptr %p2
  %a3d0t0m = mul nsw i64 %g0iv0, -1
  %a3d0t0 = add nsw i64 2, %a3d0t0m
  %a3d1t0m = mul nsw i64 %g0iv1, 1
  %a3d1t0 = add nsw i64 4, %a3d1t0m
  %a3d2t0m = mul nsw i64 %g0iv1, -3
  %a3d2t0 = add nsw i64 -2, %a3d2t0m
  %p3 = getelementptr inbounds [6 x [6 x <3 x float>]], ptr %A, i64 %a3d0t0, i64 %a3d1t0, i64 %a3d2t0
  store <3 x float> zeroinitializer, ptr %p3
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nuw nsw i64 %g0iv1, 1
  %g0iv1.c = icmp eq i64 %g0iv1.n, 1
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 5
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n48(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 23
  br i1 %g0iv0.c, label %g1l0, label %g0l0
g1l0:
  %g1iv0 = phi i64 [ 0, %g0l0.latch ], [ %g1iv0.n, %g1l0.latch ]
  %a0d0t0m = mul nsw i64 %g1iv0, -3
  %a0d0t0 = add nsw i64 -3, %a0d0t0m
  %a0d1t0m = mul nsw i64 %g1iv0, 2
  %a0d1t0 = add nsw i64 8, %a0d1t0m
  %a0d2x = add i64 -4, 0
  %p0 = getelementptr inbounds [3 x [4 x <3 x float>]], ptr %A, i64 %a0d0t0, i64 %a0d1t0, i64 %a0d2x
  store <3 x float> zeroinitializer, ptr %p0
  %a1d0x = add i64 -1, 0
  %a1d1x = add i64 -1, 0
  %a1d2t0m = mul nsw i64 %g1iv0, -2
  %a1d2t0 = add nsw i64 2, %a1d2t0m
  %p1 = getelementptr inbounds [3 x [4 x <3 x float>]], ptr %A, i64 %a1d0x, i64 %a1d1x, i64 %a1d2t0
  %v1 = load <3 x float>, ptr %p1
  store <3 x float> %v1, ptr %Out
  %a2d0x = add i64 5, 0
  %a2d1t0m = mul nsw i64 %g1iv0, 3
  %a2d1t0 = add nsw i64 -3, %a2d1t0m
  %a2d2x = add i64 7, 0
  %p2 = getelementptr inbounds [3 x [4 x <3 x float>]], ptr %A, i64 %a2d0x, i64 %a2d1t0, i64 %a2d2x
  store <3 x float> zeroinitializer, ptr %p2
  br label %g1l0.latch
g1l0.latch:
  %g1iv0.n = add nuw nsw i64 %g1iv0, 1
  %g1iv0.c = icmp eq i64 %g1iv0.n, 26
  br i1 %g1iv0.c, label %exit, label %g1l0
exit:
  ret void
}
define void @n49(ptr noalias %A, ptr noalias %Out, i64 %Nin) {
entry:
  %N = call i64 @llvm.smax.i64(i64 %Nin, i64 27)
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  %a0d0x = add i64 2, 0
  %a0d1t0m = mul nsw i64 %g0iv0, 3
  %a0d1t0 = add nsw i64 8, %a0d1t0m
  %a0linm = mul nsw i64 %a0d0x, %N
  %a0lin = add nsw i64 %a0linm, %a0d1t0
  %p0 = getelementptr inbounds %pair, ptr %A, i64 %a0lin, i32 1
  store i32 1, ptr %p0
  %a1d0t0m = mul nsw i64 %g0iv0, 3
  %a1d0t0 = add nsw i64 -5, %a1d0t0m
  %a1d1t0m = mul nsw i64 %g0iv0, 3
  %a1d1t0 = add nsw i64 6, %a1d1t0m
  %a1linm = mul nsw i64 %a1d0t0, %N
  %a1lin = add nsw i64 %a1linm, %a1d1t0
  %p1 = getelementptr inbounds %pair, ptr %A, i64 %a1lin, i32 0
  store i32 1, ptr %p1
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 20
  br i1 %g0iv0.c, label %g1l0, label %g0l0
g1l0:
  %g1iv0 = phi i64 [ 0, %g0l0.latch ], [ %g1iv0.n, %g1l0.latch ]
  br label %g1l0.latch
g1l0.latch:
  %g1iv0.n = add nuw nsw i64 %g1iv0, 1
  %g1iv0.c = icmp eq i64 %g1iv0.n, 20
  br i1 %g1iv0.c, label %exit, label %g1l0
exit:
  ret void
}
define void @n50(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 0, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  br label %g0l2
g0l2:
  %g0iv2 = phi i64 [ 0, %g0l1 ], [ %g0iv2.n, %g0l2.latch ]
  %a0d0t0m = mul nsw i64 %g0iv1, 3
  %a0d0t0 = add nsw i64 -1, %a0d0t0m
  %a0d0t1m = mul nsw i64 %g0iv2, 2
  %a0d0t1 = add nsw i64 %a0d0t0, %a0d0t1m
  %p0 = getelementptr inbounds i32, ptr %A, i64 %a0d0t1
  store i32 1, ptr %p0
  %a1d0x = add i64 3, 0
  %p1 = getelementptr inbounds float, ptr %A, i64 %a1d0x
  store float 1.0, ptr %p1
  %a2d0t0m = mul nsw i64 %g0iv1, -1
  %a2d0t0 = add nsw i64 3, %a2d0t0m
  %a2d0t1m = mul nsw i64 %g0iv2, -3
  %a2d0t1 = add nsw i64 %a2d0t0, %a2d0t1m
  %p2 = getelementptr inbounds i32, ptr %A, i64 %a2d0t1
  %v2 = load i32, ptr %p2
  store i32 %v2, ptr %Out
  %a3d0t0m = mul nsw i64 %g0iv0, -2
  %a3d0t0 = add nsw i64 -6, %a3d0t0m
  %a3d0t1m = mul nsw i64 %g0iv2, 2
  %a3d0t1 = add nsw i64 %a3d0t0, %a3d0t1m
  %p3 = getelementptr inbounds i32, ptr %A, i64 %a3d0t1
  store i32 1, ptr %p3
  br label %g0l2.latch
g0l2.latch:
  %g0iv2.n = add nuw nsw i64 %g0iv2, 1
  %g0iv2.c = icmp eq i64 %g0iv2.n, 3
  br i1 %g0iv2.c, label %g0l1.latch.pre, label %g0l2
g0l1.latch.pre:
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nuw nsw i64 %g0iv1, 1
  %g0iv1.c = icmp eq i64 %g0iv1.n, 3
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 2
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n51(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 0, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  br label %g0l2
g0l2:
  %g0iv2 = phi i64 [ 0, %g0l1 ], [ %g0iv2.n, %g0l2.latch ]
  %a0d0t0m = mul nsw i64 %g0iv1, -3
  %a0d0t0 = add nsw i64 -1, %a0d0t0m
  %a0d1t0m = mul nsw i64 %g0iv1, -1
  %a0d1t0 = add nsw i64 7, %a0d1t0m
  %a0d1t1m = mul nsw i64 %g0iv2, -2
  %a0d1t1 = add nsw i64 %a0d1t0, %a0d1t1m
  %p0 = getelementptr inbounds [4 x float], ptr %A, i64 %a0d0t0, i64 %a0d1t1
  store float 1.0, ptr %p0
  %a1d0t0m = mul nsw i64 %g0iv0, 1
  %a1d0t0 = add nsw i64 -7, %a1d0t0m
  %a1d1x = add i64 -1, 0
  %p1 = getelementptr inbounds [4 x float], ptr %A, i64 %a1d0t0, i64 %a1d1x
  store float 1.0, ptr %p1
  %a2d0t0n = trunc i64 %g0iv0 to i32
  %a2d0t0m = mul nsw i32 %a2d0t0n, 2
  %a2d0t0 = add nsw i32 1, %a2d0t0m
  %a2d0t1n = trunc i64 %g0iv1 to i32
  %a2d0t1m = mul nsw i32 %a2d0t1n, 2
  %a2d0t1 = add nsw i32 %a2d0t0, %a2d0t1m
  %a2d0t2n = trunc i64 %g0iv2 to i32
  %a2d0t2m = mul nsw i32 %a2d0t2n, -1
  %a2d0t2 = add nsw i32 %a2d0t1, %a2d0t2m
  %a2d0x = sext i32 %a2d0t2 to i64
  %a2d1t0n = trunc i64 %g0iv0 to i32
  %a2d1t0m = mul nsw i32 %a2d1t0n, -2
  %a2d1t0 = add nsw i32 3, %a2d1t0m
  %a2d1t1n = trunc i64 %g0iv1 to i32
  %a2d1t1m = mul nsw i32 %a2d1t1n, 1
  %a2d1t1 = add nsw i32 %a2d1t0, %a2d1t1m
  %a2d1t2n = trunc i64 %g0iv2 to i32
  %a2d1t2m = mul nsw i32 %a2d1t2n, 2
  %a2d1t2 = add nsw i32 %a2d1t1, %a2d1t2m
  %a2d1x = sext i32 %a2d1t2 to i64
  %p2 = getelementptr inbounds [4 x %pair], ptr %A, i64 %a2d0x, i64 %a2d1x, i32 0
  store i32 1, ptr %p2
  br label %g0l2.latch
g0l2.latch:
  %g0iv2.n = add nuw nsw i64 %g0iv2, 1
  %g0iv2.c = icmp eq i64 %g0iv2.n, 2
  br i1 %g0iv2.c, label %g0l1.latch.pre, label %g0l2
g0l1.latch.pre:
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nuw nsw i64 %g0iv1, 1
  %g0iv1.c = icmp eq i64 %g0iv1.n, 2
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 7
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n52(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 0, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  %a0d0t0m = mul nsw i64 %g0iv1, 1
  %a0d0t0 = add nsw i64 0, %a0d0t0m
  %a0d1t0m = mul nsw i64 %g0iv0, 2
  %a0d1t0 = add nsw i64 0, %a0d1t0m
  %a0d2t0m = mul nsw i64 %g0iv0, 2
  %a0d2t0 = add nsw i64 4, %a0d2t0m
  %p0 = getelementptr inbounds [2 x [4 x float]], ptr %A, i64 %a0d0t0, i64 %a0d1t0, i64 %a0d2t0
  store float 1.0, ptr %p0
  %a1d0x = add i64 -6, 0
  %a1d1t0m = mul nsw i64 %g0iv1, 3
  %a1d1t0 = add nsw i64 6, %a1d1t0m
  %a1d2t0m = mul nsw i64 %g0iv1, 2
  %a1d2t0 = add nsw i64 2, %a1d2t0m
  %p1 = getelementptr inbounds [2 x [4 x float]], ptr %A, i64 %a1d0x, i64 %a1d1t0, i64 %a1d2t0
  store float 1.0, ptr %p1
  %a2d0t0m = mul nsw i64 %g0iv0, 2
  %a2d0t0 = add nsw i64 6, %a2d0t0m
  %a2d1t0m = mul nsw i64 %g0iv0, -2
  %a2d1t0 = add nsw i64 8, %a2d1t0m
  %a2d1t1m = mul nsw i64 %g0iv1, 3
  %a2d1t1 = add nsw i64 %a2d1t0, %a2d1t1m
  %a2d2t0m = mul nsw i64 %g0iv0, -1
  %a2d2t0 = add nsw i64 6, %a2d2t0m
  %a2d2t1m = mul nsw i64 %g0iv1, 3
  %a2d2t1 = add nsw i64 %a2d2t0, %a2d2t1m
  %p2 = getelementptr inbounds [2 x [4 x float]], ptr %A, i64 %a2d0t0, i64 %a2d1t1, i64 %a2d2t1
  %v2 = load float, ptr %p2
  store float %v2, ptr %Out
  %a3d0x = add i64 -2, 0
  %a3d1t0m = mul nsw i64 %g0iv0, 3
  %a3d1t0 = add nsw i64 8, %a3d1t0m
  %a3d2t0m = mul nsw i64 %g0iv1, -2
  %a3d2t0 = add nsw i64 8, %a3d2t0m
  %p3 = getelementptr inbounds [2 x [4 x float]], ptr %A, i64 %a3d0x, i64 %a3d1t0, i64 %a3d2t0
  store float 1.0, ptr %p3
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nuw nsw i64 %g0iv1, 1
  %g0iv1.c = icmp eq i64 %g0iv1.n, 3
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 6
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n53(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 6, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 0, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  br label %g0l2
g0l2:
  %g0iv2 = phi i64 [ 0, %g0l1 ], [ %g0iv2.n, %g0l2.latch ]
  %a0d0t0m = mul nsw i64 %g0iv0, -1
  %a0d0t0 = add nsw i64 -7, %a0d0t0m
  %p0 = getelementptr inbounds float, ptr %A, i64 %a0d0t0
  store float 1.0, ptr %p0
  %a1d0t0n = trunc i64 %g0iv0 to i32
  %a1d0t0m = mul nsw i32 %a1d0t0n, 2
  %a1d0t0 = add nsw i32 8, %a1d0t0m
  %a1d0t1n = trunc i64 %g0iv1 to i32
  %a1d0t1m = mul nsw i32 %a1d0t1n, -2
  %a1d0t1 = add nsw i32 %a1d0t0, %a1d0t1m
  %a1d0t2n = trunc i64 %g0iv2 to i32
  %a1d0t2m = mul nsw i32 %a1d0t2n, 1
  %a1d0t2 = add nsw i32 %a1d0t1, %a1d0t2m
  %a1d0x = sext i32 %a1d0t2 to i64
  %p1 = getelementptr inbounds float, ptr %A, i64 %a1d0x
  store float 1.0, ptr %p1
  %a2d0t0m = mul nsw i64 %g0iv0, -3
  %a2d0t0 = add nsw i64 6, %a2d0t0m
  %p2 = getelementptr inbounds float, ptr %A, i64 %a2d0t0
  %v2 = load float, ptr %p2
  store float %v2, ptr %Out
  %a3d0x = add i64 -8, 0
  %p3 = getelementptr inbounds float, ptr %A, i64 %a3d0x
  store float 1.0, ptr %p3
  br label %g0l2.latch
g0l2.latch:
  %g0iv2.n = add nuw nsw i64 %g0iv2, 1
  %g0iv2.c = icmp eq i64 %g0iv2.n, 1
  br i1 %g0iv2.c, label %g0l1.latch.pre, label %g0l2
g0l1.latch.pre:
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nuw nsw i64 %g0iv1, 1
  %g0iv1.c = icmp eq i64 %g0iv1.n, 2
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nsw i64 %g0iv0, -1
  %g0iv0.c = icmp eq i64 %g0iv0.n, -1
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n54(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 21
  br i1 %g0iv0.c, label %g1l0, label %g0l0
g1l0:
  %g1iv0 = phi i64 [ 0, %g0l0.latch ], [ %g1iv0.n, %g1l0.latch ]
  %a0d0x = add i64 -1, 0
  %p0 = getelementptr inbounds <3 x float>, ptr %A, i64 %a0d0x
  store <3 x float> zeroinitializer, ptr %p0
  %a1d0t0m = mul nsw i64 %g1iv0, -1
  %a1d0t0 = add nsw i64 -5, %a1d0t0m
  %p1 = getelementptr inbounds <3 x float>, ptr %A, i64 %a1d0t0
  %v1 = load <3 x float>, ptr %p1
  store <3 x float> %v1, ptr %Out
  br label %g1l0.latch
g1l0.latch:
  %g1iv0.n = add nuw nsw i64 %g1iv0, 1
  %g1iv0.c = icmp eq i64 %g1iv0.n, 21
  br i1 %g1iv0.c, label %exit, label %g1l0
exit:
  ret void
}
define void @n55(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  %a0d0t0m = mul nsw i64 %g0iv0, -1
  %a0d0t0 = add nsw i64 -3, %a0d0t0m
  %a0d1x = add i64 4, 0
  %p0 = getelementptr inbounds [5 x i32], ptr %A, i64 %a0d0t0, i64 %a0d1x
  store i32 1, ptr %p0
  %a1d0x = sext i32 -5 to i64
  %a1d1t0n = trunc i64 %g0iv0 to i32
  %a1d1t0m = mul nsw i32 %a1d1t0n, 1
  %a1d1t0 = add nsw i32 4, %a1d1t0m
  %a1d1x = sext i32 %a1d1t0 to i64
  %p1 = getelementptr inbounds [5 x i64], ptr %A, i64 %a1d0x, i64 %a1d1x
  %v1 = load i64, ptr %p1
  store i64 %v1, ptr %Out
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 7
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n56(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 0, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  %a0d0t0m = mul nsw i64 %g0iv0, -1
  %a0d0t0 = add nsw i64 -4, %a0d0t0m
  %a0d0t1m = mul nsw i64 %g0iv1, 1
  %a0d0t1 = add nsw i64 %a0d0t0, %a0d0t1m
  %a0d1t0m = mul nsw i64 %g0iv0, 1
  %a0d1t0 = add nsw i64 -5, %a0d1t0m
  %a0d2t0m = mul nsw i64 %g0iv0, -3
  %a0d2t0 = add nsw i64 0, %a0d2t0m
  %p0 = getelementptr inbounds [7 x [4 x float]], ptr %A, i64 %a0d0t1, i64 %a0d1t0, i64 %a0d2t0
  store float 1.0, ptr %p0
  %a1d0x = sext i32 1 to i64
  %a1d1t0n = trunc i64 %g0iv0 to i32
  %a1d1t0m = mul nsw i32 %a1d1t0n, -3
  %a1d1t0 = add nsw i32 3, %a1d1t0m
  %a1d1t1n = trunc i64 %g0iv1 to i32
  %a1d1t1m = mul nsw i32 %a1d1t1n, -1
  %a1d1t1 = add nsw i32 %a1d1t0, %a1d1t1m
  %a1d1x = sext i32 %a1d1t1 to i64
  %a1d2t0n = trunc i64 %g0iv0 to i32
  %a1d2t0m = mul nsw i32 %a1d2t0n, -3
  %a1d2t0 = add nsw i32 8, %a1d2t0m
  %a1d2t1n = trunc i64 %g0iv1 to i32
  %a1d2t1m = mul nsw i32 %a1d2t1n, 1
  %a1d2t1 = add nsw i32 %a1d2t0, %a1d2t1m
  %a1d2x = sext i32 %a1d2t1 to i64
  %p1 = getelementptr inbounds [7 x [4 x float]], ptr %A, i64 %a1d0x, i64 %a1d1x, i64 %a1d2x
  %v1 = load float, ptr %p1
  store float %v1, ptr %Out
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nuw nsw i64 %g0iv1, 1
  %g0iv1.c = icmp eq i64 %g0iv1.n, 3
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 2
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n57(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  %a0d0t0m = mul nsw i64 %g0iv0, -3
  %a0d0t0 = add nsw i64 7, %a0d0t0m
  %p0 = getelementptr inbounds i32, ptr %A, i64 %a0d0t0
  store i32 1, ptr %p0
  %a1d0t0m = mul nsw i64 %g0iv0, -1
  %a1d0t0 = add nsw i64 1, %a1d0t0m
  %p1 = getelementptr inbounds i32, ptr %A, i64 %a1d0t0
  %v1 = load i32, ptr %p1
  store i32 %v1, ptr %Out
  %a2d0t0m = mul nsw i64 %g0iv0, -1
  %a2d0t0 = add nsw i64 2, %a2d0t0m
  %p2 = getelementptr inbounds i32, ptr %A, i64 %a2d0t0
  store i32 1, ptr %p2
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 2
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n58(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 1, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 0, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  br label %g0l2
g0l2:
  %g0iv2 = phi i64 [ 0, %g0l1 ], [ %g0iv2.n, %g0l2.latch ]
  %a0d0t0m = mul nsw i64 %g0iv1, 3
  %a0d0t0 = add nsw i64 2, %a0d0t0m
  %a0d0t1m = mul nsw i64 %g0iv2, 3
  %a0d0t1 = add nsw i64 %a0d0t0, %a0d0t1m
  %p0 = getelementptr inbounds float, ptr %A, i64 %a0d0t1
  store float 1.0, ptr %p0
  %a1d0t0m = mul nsw i64 %g0iv0, -2
  %a1d0t0 = add nsw i64 -3, %a1d0t0m
  %a1d0t1m = mul nsw i64 %g0iv1, -3
  %a1d0t1 = add nsw i64 %a1d0t0, %a1d0t1m
  %p1 = getelementptr inbounds <3 x float>, ptr %A, i64 %a1d0t1
  %v1 = load <3 x float>, ptr %p1
  store <3 x float> %v1, ptr %Out
  %a2d0t0m = mul nsw i64 %g0iv2, 3
  %a2d0t0 = add nsw i64 0, %a2d0t0m
  %p2 = getelementptr inbounds <3 x float>, ptr %A, i64 %a2d0t0
  %v2 = load <3 x float>, ptr %p2
  store <3 x float> %v2, ptr %Out
  %a3d0t0m = mul nsw i64 %g0iv0, 2
  %a3d0t0 = add nsw i64 -2, %a3d0t0m
  %a3d0t1m = mul nsw i64 %g0iv2, 1
  %a3d0t1 = add nsw i64 %a3d0t0, %a3d0t1m
  %p3 = getelementptr inbounds <3 x float>, ptr %A, i64 %a3d0t1
  store <3 x float> zeroinitializer, ptr %p3
  br label %g0l2.latch
g0l2.latch:
  %g0iv2.n = add nuw nsw i64 %g0iv2, 1
  %g0iv2.c = icmp eq i64 %g0iv2.n, 1
  br i1 %g0iv2.c, label %g0l1.latch.pre, label %g0l2
g0l1.latch.pre:
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nuw nsw i64 %g0iv1, 1
  %g0iv1.c = icmp eq i64 %g0iv1.n, 1
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nsw i64 %g0iv0, -1
  %g0iv0.c = icmp eq i64 %g0iv0.n, -1
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
define void @n59(ptr noalias %A, ptr noalias %Out, i64 %N) {
entry:
  br label %g0l0
g0l0:
  %g0iv0 = phi i64 [ 0, %entry ], [ %g0iv0.n, %g0l0.latch ]
  br label %g0l1
g0l1:
  %g0iv1 = phi i64 [ 0, %g0l0 ], [ %g0iv1.n, %g0l1.latch ]
  br label %g0l2
g0l2:
  %g0iv2 = phi i64 [ 0, %g0l1 ], [ %g0iv2.n, %g0l2.latch ]
  %a0d0t0m = mul nsw i64 %g0iv0, -3
  %a0d0t0 = add nsw i64 -3, %a0d0t0m
  %a0d0t1m = mul nsw i64 %g0iv1, -2
  %a0d0t1 = add nsw i64 %a0d0t0, %a0d0t1m
  %p0 = getelementptr inbounds %pair, ptr %A, i64 %a0d0t1, i32 1
  store i32 1, ptr %p0
  %a1d0t0m = mul nsw i64 %g0iv1, -1
  %a1d0t0 = add nsw i64 1, %a1d0t0m
  %p1 = getelementptr inbounds i32, ptr %A, i64 %a1d0t0
  %v1 = load i32, ptr %p1
  store i32 %v1, ptr %Out
  %a2d0t0m = mul nsw i64 %g0iv0, 1
  %a2d0t0 = add nsw i64 3, %a2d0t0m
  %a2d0t1m = mul nsw i64 %g0iv1, 1
  %a2d0t1 = add nsw i64 %a2d0t0, %a2d0t1m
  %p2 = getelementptr inbounds i32, ptr %A, i64 %a2d0t1
  %v2 = load i32, ptr %p2
  store i32 %v2, ptr %Out
  br label %g0l2.latch
g0l2.latch:
  %g0iv2.n = add nuw nsw i64 %g0iv2, 1
  %g0iv2.c = icmp eq i64 %g0iv2.n, 2
  br i1 %g0iv2.c, label %g0l1.latch.pre, label %g0l2
g0l1.latch.pre:
  br label %g0l1.latch
g0l1.latch:
  %g0iv1.n = add nuw nsw i64 %g0iv1, 1
  %g0iv1.c = icmp eq i64 %g0iv1.n, 2
  br i1 %g0iv1.c, label %g0l0.latch.pre, label %g0l1
g0l0.latch.pre:
  br label %g0l0.latch
g0l0.latch:
  %g0iv0.n = add nuw nsw i64 %g0iv0, 1
  %g0iv0.c = icmp eq i64 %g0iv0.n, 7
  br i1 %g0iv0.c, label %exit, label %g0l0
exit:
  ret void
}
