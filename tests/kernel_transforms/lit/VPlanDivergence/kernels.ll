; Lane loops of kernels as kernel cloning writes them (hand-written): the
; lane is the loop's induction, the work-item id the first id plus the
; lane. Every access along dimension 0 must stay unit stride, or each
; vectorised kernel gathers.
;
; RUN: zemyx-opt -passes='print<vplan-divergence>' -vplan-import-orig-bb-names -vplan-da-print-largest-vf=8 -disable-output %s 2>&1 | FileCheck %s

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare i64 @_Z13get_global_idj(i32) "opencl-vec-uniform-return"
declare <4 x i32> @_Z21get_sub_group_eq_maskv() nounwind willreturn memory(none) "opencl-vec-non-uniform-return"

; CHECK-LABEL: Divergence of function '_ZGVbN8uuu_vadd' (largest VF 8):
; CHECK: %vp.index: UnitStride 1
; CHECK: %vp.gid: UnitStride 1
; CHECK: %vp.va: Random unit-stride{{$}}
; CHECK: %vp.vb: Random unit-stride{{$}}
; CHECK: store: Strided 4 unit-stride{{$}}
; CHECK: %vp.vl.cond: Uniform 0
define void @_ZGVbN8uuu_vadd(ptr addrspace(1) %a, ptr addrspace(1) %b, ptr addrspace(1) %c) {
entry:
  %g0 = call i64 @_Z13get_global_idj(i32 0)
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %simd.loop.latch ]
  %lane = sext i32 %index to i64
  %gid = add nuw i64 %g0, %lane
  %pa = getelementptr inbounds float, ptr addrspace(1) %a, i64 %gid
  %va = load float, ptr addrspace(1) %pa, align 4
  %pb = getelementptr inbounds float, ptr addrspace(1) %b, i64 %gid
  %vb = load float, ptr addrspace(1) %pb, align 4
  %sum = fadd float %va, %vb
  %pc = getelementptr inbounds float, ptr addrspace(1) %c, i64 %gid
  store float %sum, ptr addrspace(1) %pc, align 4
  br label %simd.loop.latch
simd.loop.latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

; CHECK-LABEL: Divergence of function '_ZGVbN8uuu_saxpy' (largest VF 8):
; CHECK: %vp.vx: Random unit-stride{{$}}
; CHECK: %vp.vy: Random unit-stride{{$}}
; CHECK: store: Strided 4 unit-stride{{$}}
define void @_ZGVbN8uuu_saxpy(float %alpha, ptr addrspace(1) %x, ptr addrspace(1) %y) {
entry:
  %g0 = call i64 @_Z13get_global_idj(i32 0)
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %simd.loop.latch ]
  %lane = sext i32 %index to i64
  %gid = add nuw i64 %g0, %lane
  %px = getelementptr inbounds float, ptr addrspace(1) %x, i64 %gid
  %vx = load float, ptr addrspace(1) %px, align 4
  %py = getelementptr inbounds float, ptr addrspace(1) %y, i64 %gid
  %vy = load float, ptr addrspace(1) %py, align 4
  %ax = fmul float %alpha, %vx
  %r = fadd float %ax, %vy
  store float %r, ptr addrspace(1) %py, align 4
  br label %simd.loop.latch
simd.loop.latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

; C[row][col] = sum over k of A[row][k] * B[k][col], col along dimension 0:
; the row of A is uniform in every lane, B and C unit stride.
; CHECK-LABEL: Divergence of function '_ZGVbN8uuuuu_sgemm' (largest VF 8):
; CHECK: kloop:
; CHECK: %vp.k: Uniform 0
; CHECK: %vp.pa: Uniform 0
; CHECK: %vp.va: Uniform 0
; CHECK: %vp.pb: Strided 4
; CHECK: %vp.vb: Random unit-stride{{$}}
; CHECK: %vp.kc: Uniform 0
; CHECK: kdone:
; CHECK: %vp.pc: Strided 4
; CHECK: store: Strided 4 unit-stride{{$}}
define void @_ZGVbN8uuuuu_sgemm(ptr addrspace(1) %A, ptr addrspace(1) %B, ptr addrspace(1) %C, i64 %N, i64 %K) {
entry:
  %row = call i64 @_Z13get_global_idj(i32 1)
  %g0 = call i64 @_Z13get_global_idj(i32 0)
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %simd.loop.latch ]
  %lane = sext i32 %index to i64
  %col = add nuw i64 %g0, %lane
  %rowK = mul i64 %row, %K
  br label %kloop
kloop:
  %k = phi i64 [ 0, %simd.loop.header ], [ %k.next, %kloop ]
  %acc = phi float [ 0.0, %simd.loop.header ], [ %acc.next, %kloop ]
  %ai = add i64 %rowK, %k
  %pa = getelementptr inbounds float, ptr addrspace(1) %A, i64 %ai
  %va = load float, ptr addrspace(1) %pa, align 4
  %kN = mul i64 %k, %N
  %bi = add i64 %kN, %col
  %pb = getelementptr inbounds float, ptr addrspace(1) %B, i64 %bi
  %vb = load float, ptr addrspace(1) %pb, align 4
  %prod = fmul float %va, %vb
  %acc.next = fadd float %acc, %prod
  %k.next = add nuw nsw i64 %k, 1
  %kc = icmp ult i64 %k.next, %K
  br i1 %kc, label %kloop, label %kdone
kdone:
  %acc.out = phi float [ %acc.next, %kloop ]
  %rowN = mul i64 %row, %N
  %ci = add i64 %rowN, %col
  %pc = getelementptr inbounds float, ptr addrspace(1) %C, i64 %ci
  store float %acc.out, ptr addrspace(1) %pc, align 4
  br label %simd.loop.latch
simd.loop.latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

; The escape loop runs a different number of times per lane: its exit is a
; divergent loop exit and the count seen after it Random; the output store
; stays unit stride.
; CHECK-LABEL: Divergence of function '_ZGVbN8uuuu_mandelbrot' (largest VF 8):
; CHECK: iter:
; CHECK: %vp.it: Uniform 0
; CHECK: %vp.go: Random
; CHECK: done: divergent-join divergent-loop-exit
; CHECK-NEXT: %vp.it.out: Random
; CHECK-NEXT: %vp.po: Strided 4
; CHECK-NEXT: store: Strided 4 unit-stride{{$}}
define void @_ZGVbN8uuuu_mandelbrot(ptr addrspace(1) %out, float %scale, float %y0, i32 %max) {
entry:
  %g0 = call i64 @_Z13get_global_idj(i32 0)
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %simd.loop.latch ]
  %lane = sext i32 %index to i64
  %gid = add nuw i64 %g0, %lane
  %gidf = sitofp i64 %gid to float
  %x0 = fmul float %gidf, %scale
  br label %iter
iter:
  %it = phi i32 [ 0, %simd.loop.header ], [ %it.next, %iter ]
  %x = phi float [ 0.0, %simd.loop.header ], [ %x.next, %iter ]
  %y = phi float [ 0.0, %simd.loop.header ], [ %y.next, %iter ]
  %xx = fmul float %x, %x
  %yy = fmul float %y, %y
  %r = fadd float %xx, %yy
  %xy = fmul float %x, %y
  %xt = fsub float %xx, %yy
  %x.next = fadd float %xt, %x0
  %y2 = fmul float %xy, 2.0
  %y.next = fadd float %y2, %y0
  %it.next = add nuw nsw i32 %it, 1
  %inside = fcmp olt float %r, 4.0
  %more = icmp ult i32 %it.next, %max
  %go = and i1 %inside, %more
  br i1 %go, label %iter, label %done
done:
  %it.out = phi i32 [ %it.next, %iter ]
  %po = getelementptr inbounds i32, ptr addrspace(1) %out, i64 %gid
  store i32 %it.out, ptr addrspace(1) %po, align 4
  br label %simd.loop.latch
simd.loop.latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

; (int)get_global_id(0) in a kernel without barriers and sub-groups, whose
; steps the work-group loops split where the id wraps: a trunc stays linear
; only on the bounded lane induction, so the 32-bit id is the truncated
; first id plus the truncated lane, and its extension keeps the stride. A trunc of the 64-bit id could wrap inside a vector: Random. An
; argument-free call is uniform unless marked non-uniform.
; CHECK-LABEL: Divergence of function '_ZGVbN8u_ids' (largest VF 8):
; CHECK: %vp.lane32: UnitStride 1
; CHECK: %vp.gid32: UnitStride 1
; CHECK: %vp.p32: Strided 4
; CHECK: %vp.gid.trunc: Random
; CHECK: %vp.eq: Random
define void @_ZGVbN8u_ids(ptr addrspace(1) %out) !scalar_kernel !0 !no_barrier_path !1 {
entry:
  %g0 = call i64 @_Z13get_global_idj(i32 0)
  %g0.32 = trunc i64 %g0 to i32
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i64 [ 0, %simd.loop.preheader ], [ %indvar, %simd.loop.latch ]
  %lane32 = trunc i64 %index to i32
  %gid32 = add nuw i32 %g0.32, %lane32
  %gidx = sext i32 %gid32 to i64
  %p32 = getelementptr inbounds i32, ptr addrspace(1) %out, i64 %gidx
  store i32 %gid32, ptr addrspace(1) %p32, align 4
  %gid = add nuw i64 %g0, %index
  %gid.trunc = trunc i64 %gid to i32
  %eq = call <4 x i32> @_Z21get_sub_group_eq_maskv()
  br label %simd.loop.latch
simd.loop.latch:
  %indvar = add nuw nsw i64 %index, 1
  %vl.cond = icmp ult i64 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

; out[(int)get_global_id(0)] = a[(int)get_global_id(0)] * 2 as it reaches
; the vectoriser: id rewriting gives the 32-bit id, extended, and InstCombine
; folds the sext(trunc) with the scale into shl 32 / ashr 30. Both accesses
; are unit stride, as they are for a size_t index. The reversed read of
; a[n - 1 - i] beside them, n + ~i without a no-wrap flag, wraps where n + ~i
; passes 2^31 and no check covers it here (the lane-wrap versioning checks
; it before the plan is built): Random.
; CHECK-LABEL: Divergence of function '_ZGVbN8uuu_int_gid' (largest VF 8):
; CHECK: %vp.add: UnitStride 1
; CHECK-NEXT: %vp.id64: UnitStride 1
; CHECK-NEXT: %vp.sext: Random
; CHECK-NEXT: %vp.off: Strided 4
; CHECK-NEXT: %vp.arrayidx.i: Strided 4
; CHECK-NEXT: %vp.va: Random unit-stride{{$}}
; CHECK: %vp.arrayidx4.i: Strided 4
; CHECK-NEXT: store: Strided 4 unit-stride{{$}}
; CHECK: %vp.idxprom.i: Random
; CHECK-NEXT: %vp.arrayidx6.i: Random
; CHECK-NEXT: %vp.vr: Random{{$}}
define void @_ZGVbN8uuu_int_gid(ptr addrspace(1) %a, ptr addrspace(1) %out, i32 %n) !scalar_kernel !0 !no_barrier_path !1 {
entry:
  %call.i = call i64 @_Z13get_global_idj(i32 0)
  %g0.32 = trunc i64 %call.i to i32
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %simd.loop.header ]
  %add = add i32 %g0.32, %index
  %id64 = sext i32 %add to i64
  %sext = shl i64 %id64, 32
  %off = ashr exact i64 %sext, 30
  %arrayidx.i = getelementptr inbounds i8, ptr addrspace(1) %a, i64 %off
  %va = load float, ptr addrspace(1) %arrayidx.i, align 4
  %mul.i = fmul float %va, 2.000000e+00
  %arrayidx4.i = getelementptr inbounds i8, ptr addrspace(1) %out, i64 %off
  store float %mul.i, ptr addrspace(1) %arrayidx4.i, align 4
  %not = xor i32 %add, -1
  %sub.i = add i32 %n, %not
  %idxprom.i = sext i32 %sub.i to i64
  %arrayidx6.i = getelementptr inbounds float, ptr addrspace(1) %a, i64 %idxprom.i
  %vr = load float, ptr addrspace(1) %arrayidx6.i, align 4
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

!0 = !{ptr null}
!1 = !{i1 true}
