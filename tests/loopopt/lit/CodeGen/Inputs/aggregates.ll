target triple = "x86_64-pc-linux"

; float3 elements read whole and taken apart lane by lane.
define void @lanes(ptr %v, ptr %out, i32 %n) "pre_loopopt" {
entry:
  %wide = zext i32 %n to i64
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pv = getelementptr inbounds <3 x float>, ptr %v, i64 %i
  %e = load <3 x float>, ptr %pv, align 16
  %x = extractelement <3 x float> %e, i64 0
  %y = extractelement <3 x float> %e, i64 1
  %z = extractelement <3 x float> %e, i64 2
  %xy = fmul float %x, %y
  %s = fadd float %xy, %z
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %s, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %wide
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; Whole vectors: lanes swapped, one lane replaced by a value of the
; iteration, at an index the loop computes, then added lane by lane.
define void @shuffle(ptr %a, i32 %n) "pre_loopopt" {
entry:
  %wide = zext i32 %n to i64
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds <4 x i32>, ptr %a, i64 %i
  %w = load <4 x i32>, ptr %p, align 16
  %r = shufflevector <4 x i32> %w, <4 x i32> poison, <4 x i32> <i32 3, i32 2, i32 1, i32 0>
  %t = trunc i64 %i to i32
  %lane = and i32 %t, 3
  %ins = insertelement <4 x i32> %r, i32 %t, i32 %lane
  %sum = add <4 x i32> %ins, %w
  store <4 x i32> %sum, ptr %p, align 16
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %wide
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; A struct result taken apart, and one built and taken apart again; the
; sum leaves the loop.
define i32 @overflow(ptr %a, i32 %n) "pre_loopopt" {
entry:
  %wide = zext i32 %n to i64
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %acc = phi i32 [ 0, %entry ], [ %acc.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %big = shl i32 %v, 27
  %o = call { i32, i1 } @llvm.sadd.with.overflow.i32(i32 %big, i32 %acc)
  %val = extractvalue { i32, i1 } %o, 0
  %ovf = extractvalue { i32, i1 } %o, 1
  %pair0 = insertvalue { i32, i32 } poison, i32 %val, 0
  %pair = insertvalue { i32, i32 } %pair0, i32 %v, 1
  %back = extractvalue { i32, i32 } %pair, 1
  %flag = zext i1 %ovf to i32
  %w = add i32 %back, %flag
  store i32 %w, ptr %p, align 4
  %acc.next = add i32 %acc, %val
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %wide
  br i1 %c, label %loop, label %exit
exit:
  %r = phi i32 [ %acc.next, %loop ]
  ret i32 %r
}

; A stack buffer of a size the iteration computes, made anew each time.
define void @scratch(ptr %a, i32 %n) "pre_loopopt" {
entry:
  %wide = zext i32 %n to i64
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %cnt = and i64 %i, 1
  %k = add i64 %cnt, 1
  %buf = alloca i32, i64 %k, align 8
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %last = getelementptr inbounds i32, ptr %buf, i64 %cnt
  store i32 %v, ptr %last, align 4
  %b = load i32, ptr %last, align 4
  %w = add i32 %b, 1
  store i32 %w, ptr %p, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %wide
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; Vector constants, a scalar splat by insert and shuffle, a lane-wise
; compare and select, a freeze of a vector.
define void @lanewise(ptr %a, i32 %n, i32 %s) "pre_loopopt" {
entry:
  %wide = zext i32 %n to i64
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds <4 x i32>, ptr %a, i64 %i
  %w = load <4 x i32>, ptr %p, align 16
  %x = add <4 x i32> %w, <i32 1, i32 2, i32 3, i32 4>
  %h = insertelement <4 x i32> poison, i32 %s, i64 0
  %sp = shufflevector <4 x i32> %h, <4 x i32> poison, <4 x i32> zeroinitializer
  %y = mul <4 x i32> %x, %sp
  %c = icmp sgt <4 x i32> %y, splat (i32 20)
  %z = select <4 x i1> %c, <4 x i32> %y, <4 x i32> zeroinitializer
  %f = freeze <4 x i32> %z
  store <4 x i32> %f, ptr %p, align 16
  %i.next = add nuw nsw i64 %i, 1
  %cc = icmp ult i64 %i.next, %wide
  br i1 %cc, label %loop, label %exit
exit:
  ret void
}

; Lanes read and written through vectors of pointers built lane by lane:
; a gather of a[i] and a[2i], scattered to b[2i], b[2i + 1] where the lane
; is odd; a scatter through null pointers with every lane off writes
; nothing.
define void @by_lane(ptr %a, ptr %b, i32 %n) "pre_loopopt" {
entry:
  %wide = zext i32 %n to i64
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p0 = getelementptr inbounds i32, ptr %a, i64 %i
  %i2 = shl nuw nsw i64 %i, 1
  %p1 = getelementptr inbounds i32, ptr %a, i64 %i2
  %v0 = insertelement <2 x ptr> poison, ptr %p0, i64 0
  %ps = insertelement <2 x ptr> %v0, ptr %p1, i64 1
  %g = call <2 x i32> @llvm.masked.gather.v2i32.v2p0(<2 x ptr> align 4 %ps, <2 x i1> splat (i1 true), <2 x i32> poison)
  %odd = and <2 x i32> %g, splat (i32 1)
  %on = icmp ne <2 x i32> %odd, zeroinitializer
  %q0 = getelementptr inbounds i32, ptr %b, i64 %i2
  %q1 = getelementptr inbounds i32, ptr %q0, i64 1
  %w0 = insertelement <2 x ptr> poison, ptr %q0, i64 0
  %qs = insertelement <2 x ptr> %w0, ptr %q1, i64 1
  call void @llvm.masked.scatter.v2i32.v2p0(<2 x i32> %g, <2 x ptr> align 4 %qs, <2 x i1> %on)
  call void @llvm.masked.scatter.v2i32.v2p0(<2 x i32> %g, <2 x ptr> align 4 zeroinitializer, <2 x i1> zeroinitializer)
  %i.next = add nuw nsw i64 %i, 1
  %cc = icmp ult i64 %i.next, %wide
  br i1 %cc, label %loop, label %exit
exit:
  ret void
}

declare { i32, i1 } @llvm.sadd.with.overflow.i32(i32, i32)
declare <2 x i32> @llvm.masked.gather.v2i32.v2p0(<2 x ptr>, <2 x i1>, <2 x i32>)
declare void @llvm.masked.scatter.v2i32.v2p0(<2 x i32>, <2 x ptr>, <2 x i1>)
