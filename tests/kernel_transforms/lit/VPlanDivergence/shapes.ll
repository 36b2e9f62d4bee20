; Shapes of the values of imported SIMD loops. The loop's induction and the
; lane id are unit stride 1; the latch compares the vector trip count and
; stays uniform although the induction is not. Pointer strides are in
; bytes, so a contiguous access of elements of E bytes is Strided E.
;
; RUN: zemyx-opt -passes='print<vplan-divergence>' -vplan-import-orig-bb-names -vplan-da-print-largest-vf=4 -disable-output %s 2>&1 | FileCheck %s
; RUN: zemyx-opt -passes='print<vplan-divergence>' -vplan-import-orig-bb-names -vplan-da-print-largest-vf=2 -disable-output %s 2>&1 | FileCheck %s --check-prefix=VF2
; RUN: zemyx-opt -passes='print<vplan-divergence>' -vplan-import-orig-bb-names -vplan-da-enable-and-optimization -disable-output %s 2>&1 | FileCheck %s --check-prefix=ANDOPT
; RUN: zemyx-opt -passes='print<vplan-divergence>' -vplan-import-orig-bb-names -vplan-da-ignore-integer-overflow=false -disable-output %s 2>&1 | FileCheck %s --check-prefix=GUARD
; RUN: zemyx-opt -passes='print<vplan-divergence>' -vplan-import-orig-bb-names -vplan-da-enable-zext-optimization -disable-output %s 2>&1 | FileCheck %s --check-prefix=ZEXTOPT

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare i16 @llvm.vplan.laneid()
declare i64 @_Z13get_global_idj(i32) nounwind willreturn memory(none)

; CHECK-LABEL: Divergence of function 'linear' (largest VF 4):
; CHECK: %vp.i.ind.init: UnitStride 1
; CHECK: %vp.vector.trip.count: Uniform 0
; CHECK: %vp.i: UnitStride 1
; CHECK: %vp.lane: UnitStride 1
; CHECK: %vp.l: UnitStride 1
; CHECK: %vp.two: Strided 2
; CHECK: %vp.neg: UnitStride -1
; CHECK: %vp.pf: Strided 4
; CHECK: %vp.vf: Random unit-stride{{$}}
; CHECK: %vp.rev: UnitStride -1
; CHECK: %vp.qf: Strided -4
; CHECK: store: Strided -4 unit-stride-reversed
; CHECK: %vp.pd: Strided 8
; CHECK: %vp.vd: Random unit-stride{{$}}
; CHECK: %vp.ai: Strided 4
; CHECK: %vp.aa: Strided 4
; CHECK: %vp.off: Strided 4
; CHECK: %vp.pb: Strided 4
; CHECK: %vp.vb: Random unit-stride{{$}}
; CHECK: %vp.px: Strided 16
; CHECK: %vp.vx: Random{{$}}
; CHECK: %vp.idx: Random unit-stride{{$}}
; CHECK: %vp.pi: Random
; CHECK: %vp.vi: Random{{$}}
; CHECK: %vp.u.load: Uniform 0
; CHECK: %vp.vol: Random{{$}}
; CHECK: %vp.i.next: UnitStride 1
; CHECK-NEXT: %vp.c: Uniform 0
define void @linear(ptr %a, ptr %b, i64 %n, ptr %u) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %two = mul i64 %l, 2
  %neg = sub i64 0, %l
  %pf = getelementptr float, ptr %a, i64 %l
  %vf = load float, ptr %pf
  %rev = sub i64 %n, %l
  %qf = getelementptr float, ptr %a, i64 %rev
  store float %vf, ptr %qf
  %pd = getelementptr double, ptr %a, i64 %l
  %vd = load double, ptr %pd
  ; An address read as an integer keeps its stride, ptrtoaddr as ptrtoint.
  %ai = ptrtoint ptr %pf to i64
  %aa = ptrtoaddr ptr %pf to i64
  ; The byte form of InstCombine gives the same shape as the typed one.
  %off = shl nuw nsw i64 %l, 2
  %pb = getelementptr i8, ptr %a, i64 %off
  %vb = load float, ptr %pb
  ; x86_fp80 pads 10 bytes to 16: never a contiguous access.
  %px = getelementptr x86_fp80, ptr %a, i64 %l
  %vx = load x86_fp80, ptr %px
  %pidx = getelementptr i64, ptr %b, i64 %l
  %idx = load i64, ptr %pidx
  %pi = getelementptr float, ptr %a, i64 %idx
  %vi = load float, ptr %pi
  %u.load = load i32, ptr %u
  %vol = load volatile i32, ptr %u
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Divergence of function 'bits' (largest VF 4):
; CHECK: %vp.m3: Periodic period 4
; CHECK: %vp.m7: Random
; CHECK: %vp.ze: Periodic period 4
; CHECK: %vp.low: Random
; CHECK: %vp.low32: Random
; CHECK: %vp.sh: Strided 8
; CHECK: %vp.sh.nsw: Random
; CHECK: %vp.sh.nuw: Random
; VF2-LABEL: Divergence of function 'bits' (largest VF 2):
; VF2: %vp.m3: Random
; VF2: %vp.ze: Random
; ANDOPT-LABEL: Divergence of function 'bits' (largest VF 16):
; ANDOPT: %vp.m7: Periodic period 8
; ANDOPT: %vp.low: UnitStride 1
; ANDOPT: %vp.low32: Random
define void @bits(i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %m3 = and i64 %l, 3
  %m7 = and i64 %l, 7
  %tr = trunc i64 %l to i2
  %ze = zext i2 %tr to i64
  %low = and i64 %l, 4294967295
  ; An i32 all-ones mask is -1, not the 64-bit clamp.
  %l32 = trunc i64 %l to i32
  %low32 = and i32 %l32, -1
  %sh = shl nuw nsw i64 %l, 3
  %sh.nsw = shl nsw i64 %l, 3
  %sh.nuw = shl nuw i64 %l, 3
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A branch on the lane makes the merge a divergent join: a phi of two
; different uniform values there is Random, one value and undef keeps it,
; and so do undef and poison alone.
; CHECK-LABEL: Divergence of function 'control' (largest VF 4):
; CHECK: loop:
; CHECK: %vp.cond: Random
; CHECK: br: Random
; CHECK: merge: divergent-join
; CHECK-NEXT: %vp.two.values: Random
; CHECK-NEXT: %vp.with.undef: Uniform 0
; CHECK-NEXT: %vp.same: Uniform 0
; CHECK-NEXT: %vp.undefs: Uniform 0
; CHECK-NEXT: %vp.sel: Random
; CHECK-NEXT: %vp.sel.u: Uniform 0
; CHECK-NEXT: %vp.sel.t: UnitStride 1
; CHECK-NEXT: %vp.sel.f: Uniform 0
; CHECK: %vp.c: Uniform 0
define void @control(i64 %n, i64 %x, i64 %y, i1 %uc) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %cond = icmp eq i64 %l, 0
  br i1 %cond, label %then, label %merge
then:
  br label %merge
merge:
  %two.values = phi i64 [%x, %then], [%y, %loop]
  %with.undef = phi i64 [%x, %then], [undef, %loop]
  %same = phi i64 [%x, %then], [%x, %loop]
  %undefs = phi i64 [undef, %then], [poison, %loop]
  %sel = select i1 %cond, i64 %x, i64 %x
  %sel.u = select i1 %uc, i64 %x, i64 %y
  ; A constant condition picks one value, shape and all.
  %sel.t = select i1 true, i64 %l, i64 %x
  %sel.f = select i1 false, i64 %l, i64 %x
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Lanes leave the inner loop at different iterations: its counter is
; uniform inside and Random where it is used after the loop. The region
; loop's own values are never temporally divergent.
; CHECK-LABEL: Divergence of function 'inner_exit' (largest VF 4):
; CHECK: inner:
; CHECK-NEXT: %vp.j: Uniform 0
; CHECK-NEXT: %vp.j.next: Uniform 0
; CHECK-NEXT: %vp.in.use: Uniform 0
; CHECK-NEXT: %vp.ic: Random
; CHECK: after: divergent-join divergent-loop-exit
; CHECK-NEXT: %vp.j.out: Random
; CHECK-NEXT: %vp.j.use: Random
; CHECK-NEXT: %vp.r.use: Uniform 0
; CHECK: after2:
; CHECK-NEXT: %vp.j.late: Random
; CHECK: %vp.c: Uniform 0
define void @inner_exit(i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %after2]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %r = add i64 %n, 1
  br label %inner
inner:
  %j = phi i64 [0, %loop], [%j.next, %inner]
  %j.next = add nuw nsw i64 %j, 1
  %in.use = mul i64 %j.next, 3
  %ic = icmp ult i64 %j.next, %l
  br i1 %ic, label %inner, label %after
after:
  %j.out = phi i64 [%j.next, %inner]
  %j.use = add i64 %j.next, 1
  %r.use = add i64 %r, 1
  br label %after2
after2:
  %j.late = add i64 %j.next, 2
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

declare i64 @uniform_ret(i64) "opencl-vec-uniform-return"
declare i64 @non_uniform_ret(i64) nounwind willreturn memory(none) "opencl-vec-non-uniform-return"
declare i64 @pure(i64) nounwind willreturn memory(none)
declare i64 @no_args() nounwind willreturn memory(none)
declare i64 @writes(i64)

; CHECK-LABEL: Divergence of function 'calls' (largest VF 4):
; CHECK: %vp.ur: Uniform 0
; CHECK: %vp.nur: Random
; CHECK: %vp.pure.u: Uniform 0
; CHECK: %vp.pure.d: Random
; CHECK: %vp.noargs: Uniform 0
; CHECK: %vp.side: Random
; CHECK: %vp.site.u: Uniform 0
; CHECK: %vp.site.n: Random
define void @calls(i64 %n, i64 %x) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %ur = call i64 @uniform_ret(i64 %l)
  %nur = call i64 @non_uniform_ret(i64 %x)
  %pure.u = call i64 @pure(i64 %x)
  %pure.d = call i64 @pure(i64 %l)
  %noargs = call i64 @no_args()
  %side = call i64 @writes(i64 %x)
  ; The marks count on the call as on the callee.
  %site.u = call i64 @pure(i64 %l) "opencl-vec-uniform-return"
  %site.n = call i64 @pure(i64 %x) "opencl-vec-non-uniform-return"
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Strides are 64-bit and checked: a product or step that does not fit, and
; arithmetic with constants wider than 64 bits, is Random, never a
; truncated stride.
; CHECK-LABEL: Divergence of function 'wide' (largest VF 4):
; CHECK: %vp.big: Strided 4294967300
; CHECK: %vp.pbig: Strided 4294967300
; CHECK: %vp.vbig: Random{{$}}
; CHECK: %vp.s40: Strided 1099511627776
; CHECK: %vp.smin: Strided -9223372036854775808
; CHECK: %vp.psmin: Random
; CHECK: %vp.over: Random
; CHECK: %vp.shl64: Random
; CHECK: %vp.shl62: Random
; CHECK: %vp.w: UnitStride 1
; CHECK: %vp.w3: Random
; CHECK: %vp.wbig: Random
; CHECK: %vp.narrow: Random
define void @wide(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %big = mul i64 %l, 4294967300
  %pbig = getelementptr i8, ptr %a, i64 %big
  %vbig = load i32, ptr %pbig
  %s40 = mul i64 %l, 1099511627776
  %smin = mul i64 %l, -9223372036854775808
  %psmin = getelementptr i32, ptr %a, i64 %smin
  %over = mul i64 %smin, 2
  %shl64 = shl nuw nsw i64 %l, 64
  %shl62 = shl nuw nsw i64 %s40, 30
  %w = sext i64 %l to i128
  %w3 = mul i128 %w, 3
  %wbig = mul i128 %w, 36893488147419103232
  %l32 = trunc i64 %l to i32
  %narrow = mul i32 %l32, 3
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; out[n - 1 - i] with a 32-bit i: InstCombine writes the index as n + ~i,
; sign-extended. The complement is -1 - i, reversed unit stride in 32 bits,
; and a complement is the only xor that keeps a stride. Extended, a value
; keeps its stride only where no lane can wrap: here i is the first lane's
; i plus the lane without a no-wrap flag (not the id the work-group loops
; guard), so n + ~i, the nsw subtraction from it and the zero extension are
; Random. Over the lane induction itself the nsw subtraction stays reversed
; unit stride; the flagless n + ~index does not.
; CHECK-LABEL: Divergence of function 'reversed32' (largest VF 4):
; CHECK: %vp.g: UnitStride 1
; CHECK: %vp.not: UnitStride -1
; CHECK: %vp.idx: UnitStride -1
; CHECK: %vp.idx64: Random
; CHECK: %vp.p: Random
; CHECK: store: Random
; CHECK: %vp.sub: UnitStride -1
; CHECK: %vp.sub64: Random
; CHECK: store: Random
; CHECK: %vp.uidx64: Random{{$}}
; CHECK: %vp.pu: Random
; CHECK: %vp.two.not: Strided -2
; CHECK: %vp.mask: Random{{$}}
; CHECK: %vp.inot: UnitStride -1
; CHECK: %vp.iidx: UnitStride -1
; CHECK-NEXT: %vp.iidx64: Random
; CHECK: %vp.isub: UnitStride -1
; CHECK-NEXT: %vp.isub64: UnitStride -1
; CHECK-NEXT: %vp.pi: Strided -4
; CHECK-NEXT: store: Strided -4 unit-stride-reversed
; With the zero-extension option, a zext takes its operand's shape only
; where it cannot wrap either: not here.
; ZEXTOPT-LABEL: Divergence of function 'reversed32'
; ZEXTOPT: %vp.uidx64: Random
; ZEXTOPT-NEXT: %vp.pu: Random
; With the overflow guard on, a complement still cannot wrap, an nsw
; subtraction only sign-extended keeps its stride, and a flagless add does
; not.
; GUARD-LABEL: Divergence of function 'reversed32'
; GUARD: %vp.g: Random
; GUARD: %vp.inot: UnitStride -1
; GUARD: %vp.iidx: Random
; GUARD: %vp.iidx64: Random
; GUARD: %vp.isub: UnitStride -1
; GUARD: %vp.isub64: UnitStride -1
; GUARD: store: Strided -4 unit-stride-reversed
define void @reversed32(ptr %out, i32 %n, i64 %gid) {
entry:
  %g0 = trunc i64 %gid to i32
  %n1 = add nsw i32 %n, -1
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %index = phi i32 [0, %region], [%index.next, %loop]
  %g = add i32 %g0, %index
  %not = xor i32 %g, -1
  %idx = add i32 %n, %not
  %idx64 = sext i32 %idx to i64
  %p = getelementptr inbounds i32, ptr %out, i64 %idx64
  store i32 %g, ptr %p
  %sub = sub nsw i32 %n1, %g
  %sub64 = sext i32 %sub to i64
  %ps = getelementptr inbounds i32, ptr %out, i64 %sub64
  store i32 %g, ptr %ps
  %uidx64 = zext i32 %idx to i64
  %pu = getelementptr inbounds i32, ptr %out, i64 %uidx64
  store i32 %g, ptr %pu
  %two = shl nuw nsw i32 %g, 1
  %two.not = xor i32 %two, -1
  %mask = xor i32 %g, 5
  %inot = xor i32 %index, -1
  %iidx = add i32 %n, %inot
  %iidx64 = sext i32 %iidx to i64
  %isub = sub nsw i32 %n1, %index
  %isub64 = sext i32 %isub to i64
  %pi = getelementptr inbounds i32, ptr %out, i64 %isub64
  store i32 %index, ptr %pi
  %index.next = add nuw nsw i32 %index, 1
  %c = icmp ult i32 %index.next, 4
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; InstCombine writes sext(trunc X to i32) << K as ashr (shl X, 32), 32 - K,
; and the zero-extending form with lshr. On the bounded lane induction the
; trunc loses nothing, so the pair is X << K: a[(int)i] over floats is
; Strided 4, unit stride. So is the pair over a 32-bit value extended to
; 64 bits (what id rewriting leaves of (int)get_global_id(0) in a kernel
; without barriers and sub-groups), which gives that value back; not over
; the reversed n + ~i, which may wrap between two lanes. Random: a shift that is not the
; 32-bit width's (31; 40, a trunc to i24), a right shift beyond the left
; one, the 64-bit id (the trunc could wrap inside a vector), lshr of an
; extension (the zero extension of a 32-bit value that may be negative).
; CHECK-LABEL: Divergence of function 'narrow_shifts' (largest VF 4):
; CHECK: %vp.s32: Random
; CHECK-NEXT: %vp.a30: Strided 4
; CHECK-NEXT: %vp.pa: Strided 4
; CHECK-NEXT: %vp.va: Random unit-stride{{$}}
; CHECK-NEXT: %vp.a32: UnitStride 1
; CHECK-NEXT: %vp.l30: Strided 4
; CHECK-NEXT: %vp.a29: Strided 8
; CHECK-NEXT: %vp.a0: Strided 4294967296
; CHECK-NEXT: %vp.a34: Random
; CHECK-NEXT: %vp.s31: Random
; CHECK-NEXT: %vp.b29: Random
; CHECK-NEXT: %vp.s40: Random
; CHECK-NEXT: %vp.b40: Random
; CHECK-NEXT: %vp.gid: UnitStride 1
; CHECK-NEXT: %vp.gs: Random
; CHECK-NEXT: %vp.ga: Random
; CHECK-NEXT: %vp.pg: Random
; CHECK-NEXT: %vp.vg: Random{{$}}
; CHECK: %vp.ea: Strided 4
; CHECK-NEXT: %vp.pe: Strided 4
; CHECK-NEXT: store: Strided 4 unit-stride{{$}}
; CHECK-NEXT: %vp.el: Random
; CHECK: %vp.za: Strided 4
; CHECK: %vp.ra: Random
; CHECK-NEXT: %vp.pr: Random
; CHECK-NEXT: store: Random
; With the overflow guard on, the induction's pair keeps its stride; the
; flagless 32-bit addition does not, and neither do the pairs over it.
; GUARD-LABEL: Divergence of function 'narrow_shifts'
; GUARD: %vp.a30: Strided 4
; GUARD: %vp.va: Random unit-stride{{$}}
; GUARD: %vp.g32: Random
; GUARD: %vp.ea: Random
; GUARD: %vp.za: Random
; GUARD: %vp.ra: Random
define void @narrow_shifts(ptr %a, ptr %out, i64 %g0.arg, i32 %n) !scalar_kernel !0 !no_barrier_path !1 {
entry:
  %g0 = call i64 @_Z13get_global_idj(i32 0)
  %g0.32 = trunc i64 %g0 to i32
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %index = phi i64 [0, %region], [%index.next, %loop]
  %s32 = shl i64 %index, 32
  %a30 = ashr exact i64 %s32, 30
  %pa = getelementptr inbounds i8, ptr %a, i64 %a30
  %va = load float, ptr %pa
  %a32 = ashr i64 %s32, 32
  %l30 = lshr i64 %s32, 30
  %a29 = ashr i64 %s32, 29
  %a0 = ashr i64 %s32, 0
  %a34 = ashr i64 %s32, 34
  %s31 = shl i64 %index, 31
  %b29 = ashr i64 %s31, 29
  %s40 = shl i64 %index, 40
  %b40 = ashr i64 %s40, 40
  %gid = add nuw i64 %g0, %index
  %gs = shl i64 %gid, 32
  %ga = ashr exact i64 %gs, 30
  %pg = getelementptr inbounds i8, ptr %a, i64 %ga
  %vg = load float, ptr %pg
  %lane32 = trunc i64 %index to i32
  %g32 = add i32 %g0.32, %lane32
  %e = sext i32 %g32 to i64
  %es = shl i64 %e, 32
  %ea = ashr exact i64 %es, 30
  %pe = getelementptr inbounds i8, ptr %out, i64 %ea
  store float %va, ptr %pe
  %el = lshr i64 %es, 30
  %z = zext i32 %g32 to i64
  %zs = shl i64 %z, 32
  %za = ashr exact i64 %zs, 30
  %not = xor i32 %g32, -1
  %r = add i32 %n, %not
  %re = sext i32 %r to i64
  %rs = shl i64 %re, 32
  %ra = ashr exact i64 %rs, 30
  %pr = getelementptr inbounds i8, ptr %out, i64 %ra
  store float %va, ptr %pr
  %index.next = add nuw nsw i64 %index, 1
  %c = icmp ult i64 %index.next, 4
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Once the product of the extension is known not to wrap, InstCombine folds
; the pair over a sign-extended 32-bit value into one shift with
; no-signed-wrap: sext(V) << K, the value the pair stands for. Shifts up to
; the bits above V keep the stride of the id; without no-signed-wrap, by
; more, or with no-unsigned-wrap alone they are Random, and so is the
; reversed n + ~id, whose extension may wrap between two lanes.
; CHECK-LABEL: Divergence of function 'extended_shifts' (largest VF 4):
; CHECK: %vp.q2: Strided 4
; CHECK-NEXT: %vp.pq: Strided 4
; CHECK-NEXT: store: Strided 4 unit-stride{{$}}
; CHECK-NEXT: %vp.q32: Strided 4294967296
; CHECK-NEXT: %vp.q33: Random
; CHECK-NEXT: %vp.qf: Random
; CHECK-NEXT: %vp.qu: Random
; CHECK: %vp.re: Random
; CHECK-NEXT: %vp.rq: Random
; CHECK-NEXT: %vp.pr: Random
; CHECK-NEXT: store: Random
define void @extended_shifts(ptr %out, i64 %g0.arg, i32 %n, float %v) !scalar_kernel !0 !no_barrier_path !1 {
entry:
  %g0 = call i64 @_Z13get_global_idj(i32 0)
  %g0.32 = trunc i64 %g0 to i32
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %index = phi i64 [0, %region], [%index.next, %loop]
  %lane32 = trunc i64 %index to i32
  %g32 = add i32 %g0.32, %lane32
  %e = sext i32 %g32 to i64
  %q2 = shl nsw i64 %e, 2
  %pq = getelementptr inbounds i8, ptr %out, i64 %q2
  store float %v, ptr %pq
  %q32 = shl nsw i64 %e, 32
  %q33 = shl nsw i64 %e, 33
  %qf = shl i64 %e, 2
  %qu = shl nuw i64 %e, 2
  %not = xor i32 %g32, -1
  %r = add i32 %n, %not
  %re = sext i32 %r to i64
  %rq = shl nsw i64 %re, 2
  %pr = getelementptr inbounds i8, ptr %out, i64 %rq
  store float %v, ptr %pr
  %index.next = add nuw nsw i64 %index, 1
  %c = icmp ult i64 %index.next, 4
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; An induction from -4: the sign-extending pair keeps its stride, the
; zero-extending one would turn the negative lanes into large positive ones.
; CHECK-LABEL: Divergence of function 'negative_lanes' (largest VF 4):
; CHECK: %vp.a30: Strided 4
; CHECK-NEXT: %vp.l30: Random
define void @negative_lanes(ptr %a) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %index = phi i64 [-4, %region], [%index.next, %loop]
  %s32 = shl i64 %index, 32
  %a30 = ashr exact i64 %s32, 30
  %l30 = lshr i64 %s32, 30
  %index.next = add nsw i64 %index, 1
  %c = icmp slt i64 %index.next, 4
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; The inner loop's %v starts unit stride and turns Random once its back
; edge (v + lane, Strided 2) is seen. The shl and the trunc between stay
; Random throughout, yet the pair and the zext(trunc to i2) read through
; them: both must follow %v to Random, not keep the Strided 4 and the
; Periodic 4 of the first visit.
; CHECK-LABEL: Divergence of function 'late_change' (largest VF 4):
; CHECK: %vp.v: Random
; CHECK: %vp.ea: Random
; CHECK-NEXT: %vp.pe: Random
; CHECK-NEXT: store: Random
; CHECK-NEXT: %vp.et: Random
; CHECK-NEXT: %vp.ez: Random
define void @late_change(ptr %a, i64 %m) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %index = phi i64 [0, %region], [%index.next, %latch]
  %lane32 = trunc i64 %index to i32
  br label %inner
inner:
  %v = phi i32 [%lane32, %loop], [%v.next, %inner]
  %j = phi i64 [0, %loop], [%j.next, %inner]
  %e = sext i32 %v to i64
  %es = shl i64 %e, 32
  %ea = ashr exact i64 %es, 30
  %pe = getelementptr inbounds i8, ptr %a, i64 %ea
  store i32 %v, ptr %pe
  %et = trunc i64 %e to i2
  %ez = zext i2 %et to i64
  %v.next = add i32 %v, %lane32
  %j.next = add nuw nsw i64 %j, 1
  %jc = icmp ult i64 %j.next, %m
  br i1 %jc, label %inner, label %latch
latch:
  %index.next = add nuw nsw i64 %index, 1
  %c = icmp ult i64 %index.next, 4
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; InstCombine writes the sign extension of a 32-bit index it knows to be
; non-negative as `zext nneg`, which is poison for a negative index and so
; equals the sign extension; the plan holds it as one. The lane loop's
; index through it is unit stride and a[index] a unit-stride access; so are
; the index plus a uniform offset and twice the index (Strided 2). A zero
; extension without the flag can wrap at 2^32 inside a vector and stays
; Random; so does `zext nneg` of a Random value, and of the inner loop's
; value that turns Random on its back edge.
; CHECK-LABEL: Divergence of function 'zext_nneg' (largest VF 4):
; CHECK: %vp.index: UnitStride 1
; CHECK-NEXT: %vp.z: UnitStride 1
; CHECK-NEXT: %vp.pz: Strided 4
; CHECK-NEXT: %vp.vz: Random unit-stride{{$}}
; CHECK-NEXT: %vp.g: UnitStride 1
; CHECK-NEXT: %vp.zg: UnitStride 1
; CHECK-NEXT: %vp.pg: Strided 4
; CHECK-NEXT: store: Strided 4 unit-stride{{$}}
; CHECK-NEXT: %vp.two: Strided 2
; CHECK-NEXT: %vp.z2: Strided 2
; CHECK-NEXT: %vp.zp: Random{{$}}
; CHECK-NEXT: %vp.pp: Random
; CHECK-NEXT: %vp.vp: Random{{$}}
; CHECK-NEXT: %vp.sq: Random{{$}}
; CHECK-NEXT: %vp.zsq: Random{{$}}
; CHECK: %vp.v: Random
; CHECK-NEXT: %vp.j: Uniform
; CHECK-NEXT: %vp.zv: Random{{$}}
; With the overflow guard on it is the sign extension too: the nsw addition
; it alone extends keeps its stride, as in reversed32.
; GUARD-LABEL: Divergence of function 'zext_nneg'
; GUARD: %vp.z: UnitStride 1
; GUARD: %vp.g: UnitStride 1
; GUARD-NEXT: %vp.zg: UnitStride 1
; GUARD: %vp.zp: Random{{$}}
define void @zext_nneg(ptr %a, ptr %out, i32 %g0, i64 %m) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %index = phi i32 [0, %region], [%index.next, %latch]
  %z = zext nneg i32 %index to i64
  %pz = getelementptr inbounds float, ptr %a, i64 %z
  %vz = load float, ptr %pz
  %g = add nsw i32 %g0, %index
  %zg = zext nneg i32 %g to i64
  %pg = getelementptr inbounds float, ptr %out, i64 %zg
  store float %vz, ptr %pg
  %two = shl nuw nsw i32 %index, 1
  %z2 = zext nneg i32 %two to i64
  %zp = zext i32 %index to i64
  %pp = getelementptr inbounds float, ptr %a, i64 %zp
  %vp = load float, ptr %pp
  %sq = mul nuw nsw i32 %index, %index
  %zsq = zext nneg i32 %sq to i64
  br label %inner
inner:
  %v = phi i32 [%index, %loop], [%v.next, %inner]
  %j = phi i64 [0, %loop], [%j.next, %inner]
  %zv = zext nneg i32 %v to i64
  %pv = getelementptr inbounds float, ptr %out, i64 %zv
  store float %vz, ptr %pv
  %v.next = add nuw nsw i32 %v, %index
  %j.next = add nuw nsw i64 %j, 1
  %jc = icmp ult i64 %j.next, %m
  br i1 %jc, label %inner, label %latch
latch:
  %index.next = add nuw nsw i32 %index, 1
  %c = icmp ult i32 %index.next, 4
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Linear values kept in memory step by their whole 64-bit step: read as 32
; bits, 2^32 + 1 would be unit stride and 2^40 no step at all. A pointer
; stepping 2^32 + 4 bytes is no contiguous access of its i32 elements (its
; low 32 bits, 4, would say it is); one stepping one i32 is.
; CHECK-LABEL: Divergence of function 'linear_steps' (largest VF 4):
; CHECK: %vp.v4: Strided 4
; CHECK: %vp.vbig: Strided 4294967297
; CHECK: %vp.v40: Strided 1099511627776
; CHECK: %vp.qb: Strided 4294967300
; CHECK: %vp.xb: Random{{$}}
; CHECK: %vp.qi: Strided 4
; CHECK: %vp.xi: Random unit-stride{{$}}
define void @linear_steps(i64 %n) {
entry:
  %l4 = alloca i64
  %lbig = alloca i64
  %l40 = alloca i64
  %pb = alloca ptr
  %pi = alloca ptr
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.LINEAR:TYPED"(ptr %l4, i64 0, i32 1, i64 4), "QUAL.OMP.LINEAR:TYPED"(ptr %lbig, i64 0, i32 1, i64 4294967297), "QUAL.OMP.LINEAR:TYPED"(ptr %l40, i64 0, i32 1, i64 1099511627776), "QUAL.OMP.LINEAR:TYPED.PTR_TO_PTR"(ptr %pb, i8 0, i32 1, i64 4294967300), "QUAL.OMP.LINEAR:TYPED.PTR_TO_PTR"(ptr %pi, i32 0, i32 1, i64 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %v4 = load i64, ptr %l4
  %vbig = load i64, ptr %lbig
  %v40 = load i64, ptr %l40
  %qb = load ptr, ptr %pb
  %xb = load i32, ptr %qb
  %qi = load ptr, ptr %pi
  %xi = load i32, ptr %qi
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A function whose vector steps may hold the wrap of a 32-bit value between
; two lanes (the clone of a kernel with sub-groups, or of a function such a
; kernel calls): the sign extension of a 32-bit value keeps its stride only
; where no lane can wrap, the lane induction and uniform values combined by
; arithmetic with the no-signed-wrap flag. extended_shifts above has the
; same forms in a function whose steps the work-group loops split.
; CHECK-LABEL: Divergence of function 'wrap_in_step' (largest VF 4):
; CHECK:      %vp.le: UnitStride 1
; CHECK-NEXT: %vp.g32: UnitStride 1
; CHECK-NEXT: %vp.e: Random
; CHECK-NEXT: %vp.q2: Random
; CHECK-NEXT: %vp.pq: Random
; CHECK-NEXT: store: Random
; CHECK:      %vp.zp: Random
; CHECK-NEXT: %vp.k: UnitStride 1
; CHECK-NEXT: %vp.ke: Random
; CHECK-NEXT: %vp.h32: UnitStride 1
; CHECK-NEXT: %vp.he: UnitStride 1
; CHECK-NEXT: %vp.hq: Strided 4
; CHECK-NEXT: %vp.ph: Strided 4
; CHECK-NEXT: store: Strided 4 unit-stride
; CHECK:      %vp.hzp: Strided 4
; CHECK-NEXT: %vp.m: Strided 3
; CHECK-NEXT: %vp.me: Strided 3
; CHECK-NEXT: %vp.r: UnitStride -1
; CHECK-NEXT: %vp.re: UnitStride -1
; CHECK-NEXT: %vp.hu: UnitStride 1
; CHECK-NEXT: %vp.hue: Random
define void @wrap_in_step(ptr %out, i64 %g0, i32 %n, float %v) #0 {
entry:
  %g0.32 = trunc i64 %g0 to i32
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %index = phi i64 [0, %region], [%index.next, %loop]
  %lane32 = trunc i64 %index to i32
  %le = sext i32 %lane32 to i64
  ; May wrap: the extension, its shift and the shift pair lose the stride.
  %g32 = add i32 %g0.32, %lane32
  %e = sext i32 %g32 to i64
  %q2 = shl nsw i64 %e, 2
  %pq = getelementptr inbounds i8, ptr %out, i64 %q2
  store float %v, ptr %pq
  %z = zext i32 %g32 to i64
  %zs = shl i64 %z, 32
  %zp = ashr exact i64 %zs, 30
  ; The flag on the last step alone does not do.
  %k = add nsw i32 %g32, 5
  %ke = sext i32 %k to i64
  %h32 = add nsw i32 %g0.32, %lane32
  %he = sext i32 %h32 to i64
  %hq = shl nsw i64 %he, 2
  %ph = getelementptr inbounds i8, ptr %out, i64 %hq
  store float %v, ptr %ph
  %hz = zext i32 %h32 to i64
  %hzs = shl i64 %hz, 32
  %hzp = ashr exact i64 %hzs, 30
  %m = mul nsw i32 %h32, 3
  %me = sext i32 %m to i64
  %r = sub nsw i32 %n, %h32
  %re = sext i32 %r to i64
  ; No unsigned wrap says nothing of the sign bit.
  %hu = add nuw i32 %g0.32, %lane32
  %hue = sext i32 %hu to i64
  %index.next = add nuw nsw i64 %index, 1
  %c = icmp ult i64 %index.next, 4
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

attributes #0 = { "id-wrap-in-vector-step" }

!0 = !{ptr null}
!1 = !{i1 true}
