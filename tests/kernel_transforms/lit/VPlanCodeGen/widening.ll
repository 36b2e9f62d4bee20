; Vector code of SIMD lane loops whose trip count the vector factor
; divides: unit-stride accesses become one wide access (masked under a lane
; condition, reversed for a stride of -1), other addresses gathers, values
; from before the loop are broadcast once in the preheader, the induction
; keeps a scalar and a vector PHI, a division under a condition divides by
; a safe value on the lanes that skip it, and a call without a vector form
; runs per lane behind its lane's bit. The 512-bit tier is checked on the
; dump only.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s 
; RUN: zemyx-opt -S -mcpu=x86-64-v4 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s --check-prefix=V16

target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare i32 @host_hash(i32)

; CHECK-LABEL: define void @add(
; CHECK:         %broadcast.splatinsert = insertelement <4 x i64> poison, i64 %base, i64 0
; CHECK:       vector.body:
; CHECK-NEXT:    %uni.phi = phi i32
; CHECK-NEXT:    %vec.phi = phi <4 x i32> [ <i32 0, i32 1, i32 2, i32 3>,
; CHECK:         %wide.load = load <4 x float>, ptr
; CHECK:         store <4 x float>
; CHECK:         add nuw nsw <4 x i32> %vec.phi, splat (i32 4)
; CHECK:         add nuw nsw i32 %uni.phi, 4
define void @add(ptr %a, ptr %b, ptr %out, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds float, ptr %a, i64 %g
  %va = load float, ptr %pa, align 4
  %pb = getelementptr inbounds float, ptr %b, i64 %g
  %vb = load float, ptr %pb, align 4
  %s = fadd float %va, %vb
  %po = getelementptr inbounds float, ptr %out, i64 %g
  store float %s, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 16
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; At 16 lanes on the 512-bit tier: one zmm-wide access each.
; V16-LABEL:   define void @add16(
; V16:           %wide.load = load <16 x float>, ptr
; V16:           fadd <16 x float>
; V16:           store <16 x float>
define void @add16(ptr %a, ptr %b, ptr %out, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds float, ptr %a, i64 %g
  %va = load float, ptr %pa, align 4
  %pb = getelementptr inbounds float, ptr %b, i64 %g
  %vb = load float, ptr %pb, align 4
  %s = fadd float %va, %vb
  %po = getelementptr inbounds float, ptr %out, i64 %g
  store float %s, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 16
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A guarded access: the lane condition masks the loads and the store.
; CHECK-LABEL: define void @guarded(
; CHECK:         %[[C:[0-9]+]] = icmp ult <4 x i64>
; CHECK:         %wide.masked.load = call <4 x float> @llvm.masked.load.v4f32.p0(ptr align 4 %{{.*}}, <4 x i1> %[[C]], <4 x float> poison)
; CHECK:         call void @llvm.masked.store.v4f32.p0(<4 x float> %{{.*}}, ptr align 4 %{{.*}}, <4 x i1> %[[C]])
define void @guarded(ptr %a, ptr %out, i64 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %latch ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %in = icmp ult i64 %g, %n
  br i1 %in, label %then, label %latch
then:
  %pa = getelementptr inbounds float, ptr %a, i64 %g
  %va = load float, ptr %pa, align 4
  %d = fmul float %va, 2.0
  %po = getelementptr inbounds float, ptr %out, i64 %g
  store float %d, ptr %po, align 4
  br label %latch
latch:
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; a[i] for i = g - s behind its own test i >= 0, as InstCombine leaves it:
; the index extended as `zext nneg`, over sums with no-signed-wrap (without
; it the extension could wrap between two lanes, and the load gathers). The lanes that are on read one masked
; wide load, whose address is the first lane's, negative on the lanes that
; are off: the extension is a sign extension, so the lanes that are on find
; their elements (a zero extension would put the first lane 2^32 elements
; away), and the address is computed without flags that could make it
; poison there (no `nsw`, no in-bounds step).
; CHECK-LABEL: define void @guarded_nneg(
; CHECK:       vector.body:
; CHECK:         %[[I:[0-9]+]] = sub <4 x i32>
; CHECK-NEXT:    %[[C:[0-9]+]] = icmp sgt <4 x i32> %[[I]], splat (i32 -1)
; CHECK-NOT:     zext
; CHECK:         %[[E:[0-9]+]] = sext <4 x i32> %[[I]] to <4 x i64>
; CHECK-NEXT:    %[[L:.+]] = extractelement <4 x i64> %[[E]], i32 0
; CHECK-NEXT:    %[[P:.+]] = getelementptr float, ptr %a, i64 %[[L]]
; CHECK-NEXT:    %wide.masked.load = call <4 x float> @llvm.masked.load.v4f32.p0(ptr align 4 %[[P]], <4 x i1> %[[C]], <4 x float> poison)
; CHECK-NOT:     @llvm.masked.gather
; CHECK:         ret void
define void @guarded_nneg(ptr %a, ptr %out, i32 %g0, i32 %s) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %latch ]
  %g = add nsw i32 %g0, %i
  %k = sub nsw i32 %g, %s
  %ok = icmp sgt i32 %k, -1
  br i1 %ok, label %then, label %latch
then:
  %kz = zext nneg i32 %k to i64
  %pa = getelementptr inbounds float, ptr %a, i64 %kz
  %va = load float, ptr %pa, align 4
  br label %latch
latch:
  %v = phi float [ %va, %then ], [ -1.0, %loop ]
  %ge = sext i32 %g to i64
  %po = getelementptr inbounds float, ptr %out, i64 %ge
  store float %v, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 8
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A store at n-1-i: the base moves back by 3 elements and the value is
; reversed; a load through loaded indices is a gather.
; CHECK-LABEL: define void @reversed_and_gathered(
; CHECK:         %wide.masked.gather = call <4 x i32> @llvm.masked.gather.v4i32.v4p0(<4 x ptr> align 4 %{{.*}}, <4 x i1> splat (i1 true), <4 x i32> poison)
; CHECK:         %[[B:[0-9]+]] = getelementptr i32, ptr %{{.*}}, i32 -3
; CHECK-NEXT:    %reverse = shufflevector <4 x i32> %{{.*}}, <4 x i32> poison, <4 x i32> <i32 3, i32 2, i32 1, i32 0>
; CHECK-NEXT:    store <4 x i32> %reverse, ptr %[[B]], align 4
define void @reversed_and_gathered(ptr %a, ptr %idx, ptr %out, i64 %n, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  %last = sub i64 %n, 1
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pi = getelementptr inbounds i32, ptr %idx, i64 %g
  %k = load i32, ptr %pi, align 4
  %ke = zext i32 %k to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ke
  %va = load i32, ptr %pa, align 4
  %r = sub i64 %last, %g
  %po = getelementptr inbounds i32, ptr %out, i64 %r
  store i32 %va, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 4
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A division on some lanes divides by 1 on the others; the merge is a
; blend. A call without a vector form runs on each selected lane behind
; its bit, and its result joins the vector through a PHI of the vector.
; CHECK-LABEL: define void @divide_and_call(
; CHECK:         %[[M:[0-9]+]] = icmp ne <4 x i64>
; CHECK:         %[[SAFE:[0-9]+]] = select <4 x i1> %[[M]], <4 x i32> %wide.masked.load, <4 x i32> splat (i32 1)
; CHECK-NEXT:    sdiv <4 x i32> %wide.load, %[[SAFE]]
; CHECK:         %Predicate = extractelement <4 x i1> %[[M]], i64 0
; CHECK-NEXT:    %[[P:[0-9]+]] = icmp eq i1 %Predicate, true
; CHECK-NEXT:    br i1 %[[P]], label %pred.call, label %[[J:[0-9]+]]
; CHECK:       pred.call:
; CHECK-NEXT:    %[[H:[0-9]+]] = call i32 @host_hash(i32
; CHECK-NEXT:    %[[I:[0-9]+]] = insertelement <4 x i32> poison, i32 %[[H]], i32 0
; CHECK-NEXT:    br label %[[J]]
; CHECK:       [[J]]:
; CHECK-NEXT:    phi <4 x i32> [ poison, %{{.*}} ], [ %[[I]], %pred.call ]
; CHECK-NEXT:    br label %pred.call.continue
; CHECK:         %predblend = select <4 x i1> %[[M]]
; CHECK:         ret void
define void @divide_and_call(ptr %a, ptr %b, ptr %out, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %latch ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %m = urem i64 %g, 3
  %take = icmp ne i64 %m, 0
  br i1 %take, label %then, label %latch
then:
  %pb = getelementptr inbounds i32, ptr %b, i64 %g
  %vb = load i32, ptr %pb, align 4
  %q = sdiv i32 %va, %vb
  %h = call i32 @host_hash(i32 %q)
  br label %latch
latch:
  %v = phi i32 [ %h, %then ], [ %va, %loop ]
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %v, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 4
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A value used after a loop whose trip count the factor does not divide:
; the exit's PHI takes the remainder's value from its loop, and the vector
; loop's final (the counter before its last step) from the check that
; skips the remainder.
; CHECK-LABEL: define void @short(
; CHECK:         store <4 x i32>
; CHECK:       remtc.check:
; CHECK:       exit:
; CHECK-NEXT:    %last = phi i32 [ %i, %loop ], [ 3, %remtc.check ]
define void @short(ptr %a, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  store i32 %i, ptr %pa, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 7
  br i1 %c, label %loop, label %exit
exit:
  %last = phi i32 [ %i, %loop ]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  store i32 %last, ptr %a, align 4
  ret void
}
