; Loop entities lowered into plan instructions: private allocations at the
; top of the preheader, then reduction inits, then induction inits; finals
; before the exit block's branch, read by the users after the loop.
;
; RUN: zemyx-opt -passes='print<vplan-entity-lowering>' -vplan-import-orig-bb-names -vplan-dump-live-inout -disable-output %s 2>&1 | FileCheck %s

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare i32 @llvm.smax.i32(i32, i32)

; An integer sum: init (0, start) with use-start, one-operand final; the
; induction's header phi starts from its init and its update steps by the
; init step. The sum's external use (merge id 0) reads the final through
; live-out 0 and its init's start is live-in 0, whose original value is the
; start; the induction's final has no outside user, so it gets an IR-less use
; at merge id 1 and its init reads live-in 1.
; CHECK-LABEL: Lowered entities of function 'int_sum':
; CHECK:       External uses:
; CHECK-NEXT:    [0] i32 external-use{{$}}
; CHECK-NEXT:    [1] i64 external-use{{$}}
; CHECK-NEXT:  Live-ins:
; CHECK-NEXT:    [0] i32 %vp.livein.0
; CHECK-NEXT:    [1] i64 %vp.livein.1
; CHECK-NEXT:  Live-outs:
; CHECK-NEXT:    [0] i32 %vp.liveout.0 = live-out i32 %vp.sred.final
; CHECK-NEXT:    [1] i64 %vp.liveout.1 = live-out i64 %vp.i.ind.final
; CHECK:       region:
; CHECK-NEXT:    i32 %vp.sred.init = ReductionInit i32 0, i32 %vp.livein.0
; CHECK-NEXT:    i64 %vp.i.ind.init = InductionInit i64 %vp.livein.1, i64 1
; CHECK-NEXT:    i64 %vp.i.ind.init.step = InductionInitStep i64 1
; CHECK-NEXT:    br loop
; CHECK:         i64 %vp.i = phi [ i64 %vp.i.ind.init, region ], [ i64 %vp.i.next, loop ]
; CHECK-NEXT:    i32 %vp.s = phi [ i32 %vp.sred.init, region ], [ i32 %vp.s.next, loop ]
; CHECK:         i64 %vp.i.next = add nuw nsw i64 %vp.i, i64 %vp.i.ind.init.step
; CHECK:       exit:
; CHECK-NEXT:    i32 %vp.sred.final = ReductionFinal i32 %vp.s.next
; CHECK-NEXT:    i64 %vp.i.ind.final = InductionFinal i64 0, i64 1
; CHECK-NEXT:    br
; CHECK:       Entity instruction fields:
; CHECK-NEXT:    ReductionInit %vp.sred.init: use-start
; CHECK-NEXT:    InductionInit %vp.i.ind.init: opcode add main
; CHECK-NEXT:    InductionInitStep %vp.i.ind.init.step: opcode add main
; CHECK-NEXT:    ReductionFinal %vp.sred.final: opcode add{{$}}
; CHECK-NEXT:    InductionFinal %vp.i.ind.final: opcode add main
; CHECK-NEXT:  Original incoming values:
; CHECK-NEXT:    [0] i32 %vp.s0
; CHECK-NEXT:    [1] i64 0
define i32 @int_sum(ptr %a, i64 %n, i32 %s0) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %s = phi i32 [%s0, %region], [%s.next, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %s.next = add i32 %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %s.l = phi i32 [%s.next, %loop]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret i32 %s.l
}

; A float sum: one-operand init of -0.0 and the final (vector, start), whose
; start operand then becomes live-in 0; under nsz the identity is 0.0 and the
; flags reach the final.
; CHECK-LABEL: Lowered entities of function 'float_sum':
; CHECK:         float %vp.sred.init = ReductionInit float -0.000000e+00
; CHECK:         float %vp.sred.final = ReductionFinal float %vp.s.next, float %vp.livein.0
; CHECK:         ReductionInit %vp.sred.init:{{$}}
; CHECK:         ReductionFinal %vp.sred.final: opcode fadd{{$}}
define float @float_sum(ptr %a, i64 %n, float %s0) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %s = phi float [%s0, %region], [%s.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  %v = load float, ptr %p
  %s.next = fadd float %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %s.l = phi float [%s.next, %loop]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret float %s.l
}

; CHECK-LABEL: Lowered entities of function 'float_sum_nsz':
; CHECK:         float %vp.sred.init = ReductionInit float 0.000000e+00
; CHECK:         float %vp.sred.final = ReductionFinal fast float %vp.s.next, float %vp.livein.0
; CHECK:       Original incoming values:
; CHECK-NEXT:    [0] float %vp.s0
define float @float_sum_nsz(ptr %a, i64 %n, float %s0) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %s = phi float [%s0, %region], [%s.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  %v = load float, ptr %p
  %s.next = fadd fast float %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %s.l = phi float [%s.next, %loop]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret float %s.l
}

; A register last private: its final is read after the loop through
; live-out 0, no store; its original incoming value is undef.
; CHECK-LABEL: Lowered entities of function 'register_last':
; CHECK:         [0] i32 %vp.liveout.0 = live-out i32 %vp.v.priv.final
; CHECK:       exit:
; CHECK:         i32 %vp.v.priv.final = PrivateFinalUncond i32 %vp.v
; CHECK-NOT:     store
; CHECK:       Loops:
; CHECK:       Original incoming values:
; CHECK-NEXT:    [0] i32 undef
define void @register_last(ptr %a, i64 %n) {
entry:
  %x = alloca i32
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.LASTPRIVATE:TYPED"(ptr %x, i32 0, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %v.l = phi i32 [%v, %loop]
  store i32 %v.l, ptr %x
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A memory-only sum: its start is loaded from the original memory, its last
; value from the private memory, and the final goes back to the original.
; An alloca aligned 16 gives a 16-byte allocation.
; CHECK-LABEL: Lowered entities of function 'in_memory':
; CHECK:       region:
; CHECK-NEXT:    ptr %vp.m = AllocatePrivate
; CHECK-NEXT:    call ptr %vp.m, ptr @llvm.lifetime.start.p0
; CHECK-NEXT:    i32 [[START:%[0-9]+]] = load ptr %vp.m
; CHECK-NEXT:    i32 %vp.mred.init = ReductionInit i32 0, i32 [[START]]
; CHECK-NEXT:    store i32 %vp.mred.init, ptr %vp.m
; CHECK:       exit:
; CHECK-NEXT:    i32 [[LAST:%[0-9]+]] = load ptr %vp.m
; CHECK-NEXT:    i32 %vp.mred.final = ReductionFinal i32 [[LAST]]
; CHECK-NEXT:    store i32 %vp.mred.final, ptr %vp.m
; CHECK-NEXT:    call ptr %vp.m, ptr @llvm.lifetime.end.p0
; CHECK:         AllocatePrivate %vp.m: type i32 align 16 entity 0
; The memory-only sum gets no live-in or live-out: only the induction does.
; CHECK:       Original incoming values:
; CHECK-NEXT:    [0] i64 0
; CHECK-NOT:     [1]
define void @in_memory(i64 %n) {
entry:
  %m = alloca i32, align 16
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %m, i32 0, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %m.v = load i32, ptr %m
  %m.next = add i32 %m.v, 1
  store i32 %m.next, ptr %m
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A memory-only last private loads its last value from the private memory,
; makes the memory final and stores it to the original; a last-private array
; is copied back whole and its lifetime does not end before that copy.
; CHECK-LABEL: Lowered entities of function 'mem_last':
; CHECK:       region:
; CHECK-NEXT:    ptr %vp.arr = AllocatePrivate
; CHECK-NEXT:    call ptr %vp.arr, ptr @llvm.lifetime.start.p0
; CHECK-NEXT:    ptr %vp.x = AllocatePrivate
; CHECK-NEXT:    call ptr %vp.x, ptr @llvm.lifetime.start.p0
; CHECK:       exit:
; CHECK-NEXT:    i64 %vp.i.ind.final = InductionFinal
; CHECK-NEXT:    i32 [[LAST:%[0-9]+]] = load ptr %vp.x
; CHECK-NEXT:    i32 %vp.loaded.priv.final = PrivateFinalUncondMem i32 [[LAST]]
; CHECK-NEXT:    store i32 %vp.loaded.priv.final, ptr %vp.x
; CHECK-NEXT:    call ptr %vp.x, ptr @llvm.lifetime.end.p0
; CHECK-NEXT:    PrivateFinalArray ptr %vp.arr, ptr %vp.arr
; CHECK-NEXT:    br
; CHECK:         AllocatePrivate %vp.arr: type [4 x i32] align 4 entity 7
define void @mem_last(ptr %a, i64 %n) {
entry:
  %x = alloca i32
  %arr = alloca [4 x i32]
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.LASTPRIVATE:TYPED"(ptr %x, i32 0, i32 1), "QUAL.OMP.LASTPRIVATE:TYPED"(ptr %arr, [4 x i32] zeroinitializer, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  store i32 %v, ptr %x
  %q = getelementptr [4 x i32], ptr %arr, i64 0, i64 1
  store i32 %v, ptr %q
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; User-defined reductions. A class type with constructor and initializer:
; the copy is constructed, then initialised from the original; after the
; loop the copies are combined into the original and destroyed, before the
; copy's lifetime ends. The loop reaches the copy in place of the original.
; Without a constructor only the initializer runs.
; CHECK-LABEL: Lowered entities of function 'udr':
; CHECK:       region:
; CHECK-NEXT:    ptr %vp.s = AllocatePrivate
; CHECK-NEXT:    call ptr %vp.s, ptr @llvm.lifetime.start.p0
; CHECK-NEXT:    ptr %vp.r = AllocatePrivate
; CHECK-NEXT:    call ptr %vp.r, ptr @llvm.lifetime.start.p0
; CHECK-NEXT:    call ptr %vp.r, ptr @udr_ctor
; CHECK-NEXT:    call ptr %vp.r, ptr %vp.r, ptr @udr_init
; CHECK-NEXT:    call ptr %vp.s, ptr %vp.s, ptr @udr_init
; CHECK-NEXT:    i64 %vp.i.ind.init = InductionInit
; CHECK:       loop:
; CHECK:         call ptr %vp.r, ptr %vp.p, ptr @udr_comb
; CHECK-NEXT:    call ptr %vp.s, ptr %vp.p, ptr @udr_comb
; CHECK:       exit:
; CHECK-NEXT:    ReductionFinalUDR ptr %vp.r, ptr %vp.r
; CHECK-NEXT:    call ptr %vp.r, ptr @llvm.lifetime.end.p0
; CHECK-NEXT:    ReductionFinalUDR ptr %vp.s, ptr %vp.s
; CHECK-NEXT:    call ptr %vp.s, ptr @llvm.lifetime.end.p0
; CHECK-NEXT:    i64 %vp.i.ind.final = InductionFinal
; CHECK:       Entity instruction fields:
; CHECK-NEXT:    AllocatePrivate %vp.s: type i32 align 4 entity 4
; CHECK-NEXT:    AllocatePrivate %vp.r: type %udr.obj = type { i64 } align 8 entity 4
; CHECK:         ReductionFinalUDR %vp.r.red.final.udr: combiner @udr_comb destructor @udr_dtor
; CHECK-NEXT:    ReductionFinalUDR %vp.s.red.final.udr: combiner @udr_comb{{$}}
%udr.obj = type { i64 }
declare void @udr_comb(ptr, ptr)
declare void @udr_init(ptr, ptr)
declare void @udr_ctor(ptr)
declare void @udr_dtor(ptr)
define void @udr(ptr %a, i64 %n) {
entry:
  %r = alloca %udr.obj
  %s = alloca i32
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.UDR:TYPED"(ptr %r, %udr.obj zeroinitializer, i32 1, ptr @udr_ctor, ptr @udr_dtor, ptr @udr_comb, ptr @udr_init), "QUAL.OMP.REDUCTION.UDR:TYPED"(ptr %s, i32 0, i32 1, ptr null, ptr null, ptr @udr_comb, ptr @udr_init) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  call void @udr_comb(ptr %r, ptr %p)
  call void @udr_comb(ptr %s, ptr %p)
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A user-defined reduction of an array of objects: one array-level init
; over the original and the copy carries the constructor and the
; initializer, which run per element; the final combines and destroys the
; copies element by element. No per-object call is made in the preheader.
; CHECK-LABEL: Lowered entities of function 'udr_array':
; CHECK:       region:
; CHECK-NEXT:    ptr %vp.r = AllocatePrivate
; CHECK-NEXT:    call ptr %vp.r, ptr @llvm.lifetime.start.p0
; CHECK-NEXT:    ReductionInitArray ptr %vp.r, ptr %vp.r
; CHECK-NEXT:    i64 %vp.i.ind.init = InductionInit
; CHECK:       exit:
; CHECK-NEXT:    ReductionFinalUDR ptr %vp.r, ptr %vp.r
; CHECK-NEXT:    call ptr %vp.r, ptr @llvm.lifetime.end.p0
; CHECK:       Entity instruction fields:
; CHECK-NEXT:    AllocatePrivate %vp.r: type [3 x %udr.obj] align 8 entity 4
; CHECK-NEXT:    ReductionInitArray %vp.red.init.arr: constructor @udr_ctor initializer @udr_init
; CHECK:         ReductionFinalUDR %vp.r.red.final.udr: combiner @udr_comb destructor @udr_dtor
define void @udr_array(ptr %a, i64 %n) {
entry:
  %r = alloca [3 x %udr.obj], align 8
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.UDR:TYPED"(ptr %r, %udr.obj zeroinitializer, i32 3, ptr @udr_ctor, ptr @udr_dtor, ptr @udr_comb, ptr @udr_init) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %k = urem i64 %i, 3
  %q = getelementptr inbounds [3 x %udr.obj], ptr %r, i64 0, i64 %k
  %p = getelementptr i64, ptr %a, i64 %i
  call void @udr_comb(ptr %q, ptr %p)
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Array reductions: the copy is filled with the element identity in the
; preheader and combined into the original after the loop; the loop's
; accesses reach the copy. A maxnum array starts from a quiet NaN, which
; maxnum ignores, and a maximum array from negative infinity.
; CHECK-LABEL: Lowered entities of function 'array_sums':
; CHECK:       region:
; CHECK:         ReductionInitArray i32 0, ptr %vp.s
; CHECK:         ReductionInitArray float 0x7FF8000000000000, ptr %vp.m
; CHECK:         ReductionInitArray float 0xFFF0000000000000, ptr %vp.x
; CHECK:       loop:
; CHECK:         getelementptr inbounds [4 x i32], ptr %vp.s, i64 0, i64 %vp.k
; CHECK:       exit:
; CHECK-NEXT:    [4 x i32] %vp.red.final.arr = ReductionFinalArray ptr %vp.s, ptr %vp.s
; CHECK-NEXT:    call ptr %vp.s, ptr @llvm.lifetime.end.p0
; CHECK-NEXT:    [2 x float] %vp.red.final.arr{{.*}} = ReductionFinalArray ptr %vp.m, ptr %vp.m
; CHECK:       Entity instruction fields:
; CHECK:         ReductionFinalArray %vp.red.final.arr: opcode add
; CHECK-NEXT:    ReductionFinalArray %vp.red.final.arr: opcode FMax
; CHECK-NEXT:    ReductionFinalArray %vp.red.final.arr: opcode FMaximum
declare float @llvm.maxnum.f32(float, float)
declare float @llvm.maximum.f32(float, float)
define void @array_sums(ptr %a, i64 %n) {
entry:
  %s = alloca [4 x i32]
  %m = alloca [2 x float]
  %x = alloca [2 x float]
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %s, i32 0, i64 4), "QUAL.OMP.REDUCTION.MAX:TYPED"(ptr %m, float 0.0, i64 2), "QUAL.OMP.REDUCTION.MAX:TYPED"(ptr %x, float 0.0, i64 2) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %k = and i64 %i, 3
  %q = getelementptr inbounds [4 x i32], ptr %s, i64 0, i64 %k
  %e = load i32, ptr %q
  %e.next = add i32 %e, %v
  store i32 %e.next, ptr %q
  %f = sitofp i32 %v to float
  %me = load float, ptr %m
  %me.next = call float @llvm.maxnum.f32(float %me, float %f)
  store float %me.next, ptr %m
  %xe = load float, ptr %x
  %xe.next = call float @llvm.maximum.f32(float %xe, float %f)
  store float %xe.next, ptr %x
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A complex float sum: the copy starts as a pair of negative zeros (a sum
; of negative zeros stays one), stored into the copy; the "red.final.cmplx"
; final over the copy and the original adds into the original itself: no
; load of the copy and no store of the final.
; CHECK-LABEL: Lowered entities of function 'complex_sum':
; CHECK:       region:
; CHECK:         <2 x float> %vp.zred.init = ReductionInit <2 x float> splat (float -0.000000e+00)
; CHECK-NEXT:    store <2 x float> %vp.zred.init, ptr %vp.z
; CHECK:       exit:
; CHECK-NEXT:    %cplx = type { float, float } %vp.red.final.cmplx = ReductionFinalCmplx ptr %vp.z, ptr %vp.z
; CHECK-NEXT:    call ptr %vp.z, ptr @llvm.lifetime.end.p0
; CHECK-NEXT:    i64 %vp.i.ind.final = InductionFinal
; CHECK:       Entity instruction fields:
; CHECK:         ReductionInit %vp.zred.init: complex
%cplx = type { float, float }
define void @complex_sum(ptr %a, i64 %n) {
entry:
  %z = alloca %cplx
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.ADD:CMPLX.TYPED"(ptr %z, %cplx zeroinitializer, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr inbounds %cplx, ptr %a, i64 %i
  %pi = getelementptr inbounds %cplx, ptr %a, i64 %i, i32 1
  %vr = load float, ptr %p
  %vi = load float, ptr %pi
  %zi.p = getelementptr inbounds %cplx, ptr %z, i32 0, i32 1
  %zr = load float, ptr %z
  %zi = load float, ptr %zi.p
  %nr = fadd float %zr, %vr
  %ni = fadd float %zi, %vi
  store float %nr, ptr %z
  store float %ni, ptr %zi.p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A signed max: its init is the start, with use-start, and becomes live-in
; 0; the final is one SMax over the lanes. An unnamed header phi gives the
; name "minmax.red".
; CHECK-LABEL: Lowered entities of function 'smax_red':
; CHECK:       Live-outs:
; CHECK-NEXT:    [0] i32 %vp.liveout.0 = live-out i32 %vp.minmax.red.final
; CHECK:       region:
; CHECK-NEXT:    i32 %vp.minmax.red.init = ReductionInit i32 %vp.livein.0{{$}}
; CHECK:       exit:
; CHECK-NEXT:    i32 %vp.minmax.red.final = ReductionFinal i32 %1{{$}}
; CHECK:       Entity instruction fields:
; CHECK-NEXT:    ReductionInit %vp.minmax.red.init: use-start{{$}}
; CHECK:         ReductionFinal %vp.minmax.red.final: opcode SMax{{$}}
; CHECK:       Original incoming values:
; CHECK-NEXT:    [0] i32 %vp.s0
define i32 @smax_red(ptr %a, i64 %n, i32 %s0) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %0 = phi i32 [%s0, %region], [%1, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %1 = call i32 @llvm.smax.i32(i32 %0, i32 %v)
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %m.l = phi i32 [%1, %loop]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret i32 %m.l
}

; LINEAR clauses kept in memory: each linear gets its private copy, an init
; from the loaded start and an init step (a typed pointer-to-pointer linear
; steps by bytes: 1 element of i32 is 4), the header phi stored back to the
; copy, and after the loop the two-operand final (start, step) stored to
; the original; neither is the main induction.
; CHECK-LABEL: Lowered entities of function 'linears':
; CHECK:       region:
; CHECK-NEXT:    ptr %vp.pp = AllocatePrivate
; CHECK-NEXT:    call ptr %vp.pp, ptr @llvm.lifetime.start.p0
; CHECK-NEXT:    ptr %vp.x = AllocatePrivate
; CHECK-NEXT:    call ptr %vp.x, ptr @llvm.lifetime.start.p0
; CHECK-NEXT:    i64 %vp.i.ind.init = InductionInit
; CHECK-NEXT:    i64 %vp.i.ind.init.step = InductionInitStep
; CHECK-NEXT:    i32 [[XS:%[0-9]+]] = load ptr %vp.x
; CHECK-NEXT:    i32 %vp.x.ind.init = InductionInit i32 [[XS]], i32 2
; CHECK-NEXT:    store i32 %vp.x.ind.init, ptr %vp.x
; CHECK-NEXT:    i32 %vp.x.ind.init.step = InductionInitStep i32 2
; CHECK-NEXT:    ptr [[PS:%[0-9]+]] = load ptr %vp.pp
; CHECK-NEXT:    ptr %vp.pp.ind.init = InductionInit ptr [[PS]], i64 4
; CHECK-NEXT:    store ptr %vp.pp.ind.init, ptr %vp.pp
; CHECK-NEXT:    i64 %vp.pp.ind.init.step = InductionInitStep i64 4
; CHECK-NEXT:    br loop
; CHECK:       loop:
; CHECK:         i32 [[XP:%[0-9]+]] = phi [ i32 %vp.x.ind.init, region ], [ i32 [[XN:%[0-9]+]], loop ]
; CHECK-NEXT:    ptr [[PP:%[0-9]+]] = phi [ ptr %vp.pp.ind.init, region ], [ ptr [[PN:%[0-9]+]], loop ]
; CHECK-NEXT:    store ptr [[PP]], ptr %vp.pp
; CHECK-NEXT:    store i32 [[XP]], ptr %vp.x
; CHECK:         i32 [[XN]] = add i32 [[XP]], i32 %vp.x.ind.init.step
; CHECK-NEXT:    ptr [[PN]] = getelementptr inbounds i8, ptr [[PP]], i64 %vp.pp.ind.init.step
; CHECK:       exit:
; CHECK:         i32 %vp.x.ind.final = InductionFinal i32 [[XS]], i32 2
; CHECK-NEXT:    store i32 %vp.x.ind.final, ptr %vp.x
; CHECK-NEXT:    call ptr %vp.x, ptr @llvm.lifetime.end.p0
; CHECK:         ptr %vp.pp.ind.final = InductionFinal ptr [[PS]], i64 4
; CHECK-NEXT:    store ptr %vp.pp.ind.final, ptr %vp.pp
; CHECK-NEXT:    call ptr %vp.pp, ptr @llvm.lifetime.end.p0
; CHECK:       Entity instruction fields:
; CHECK-NEXT:    AllocatePrivate %vp.pp: type ptr align 8 entity 6
; CHECK-NEXT:    AllocatePrivate %vp.x: type i32 align 4 entity 6
; CHECK-NEXT:    InductionInit %vp.i.ind.init: opcode add main
; CHECK-NEXT:    InductionInitStep %vp.i.ind.init.step: opcode add main
; CHECK-NEXT:    InductionInit %vp.x.ind.init: opcode add{{$}}
; CHECK-NEXT:    InductionInitStep %vp.x.ind.init.step: opcode add{{$}}
; CHECK-NEXT:    InductionInit %vp.pp.ind.init: opcode getelementptr{{$}}
; CHECK-NEXT:    InductionInitStep %vp.pp.ind.init.step: opcode getelementptr{{$}}
; CHECK-NEXT:    InductionFinal %vp.i.ind.final: opcode add main
; CHECK-NEXT:    InductionFinal %vp.x.ind.final: opcode add{{$}}
; CHECK-NEXT:    InductionFinal %vp.pp.ind.final: opcode getelementptr{{$}}
define void @linears(ptr %a, i64 %n) {
entry:
  %x = alloca i32
  %pp = alloca ptr
  store ptr %a, ptr %pp
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.LINEAR:TYPED"(ptr %x, i32 0, i32 1, i32 2), "QUAL.OMP.LINEAR:TYPED.PTR_TO_PTR"(ptr %pp, i32 0, i32 1, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %xv = load i32, ptr %x
  %pv = load ptr, ptr %pp
  store i32 %xv, ptr %pv
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A float induction: the two-operand final like an integer one, and the
; update's fast-math flags on the init, the init step and the final.
; CHECK-LABEL: Lowered entities of function 'float_iv':
; CHECK:         float %vp.f.ind.init = InductionInit fast float %vp.livein.1, float 2.000000e+00
; CHECK-NEXT:    float %vp.f.ind.init.step = InductionInitStep fast float 2.000000e+00
; CHECK:         float %vp.f.next = fadd fast float %vp.f, float %vp.f.ind.init.step
; CHECK:         float %vp.f.ind.final = InductionFinal fast float 1.000000e+00, float 2.000000e+00
; CHECK:         InductionFinal %vp.f.ind.final: opcode fadd{{$}}
define void @float_iv(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %f = phi float [1.0, %region], [%f.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  store float %f, ptr %p
  %f.next = fadd fast float %f, 2.0
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Private memory that is no alloca of constant size: a pointer argument
; gets the preferred alignment of its type (8 for i64, whose ABI alignment
; is 4 here) and a variable-size alloca its own; neither gets lifetime
; markers. A last private whose memory the loop never uses gets its
; allocation and nothing further: no final, no lifetime end.
; CHECK-LABEL: Lowered entities of function 'private_kinds':
; CHECK:       region:
; CHECK-NEXT:    ptr %vp.dyn = AllocatePrivate
; CHECK-NEXT:    ptr %vp.buf = AllocatePrivate
; CHECK-NEXT:    ptr %vp.unused = AllocatePrivate
; CHECK-NEXT:    call ptr %vp.unused, ptr @llvm.lifetime.start.p0
; CHECK-NEXT:    i64 %vp.i.ind.init = InductionInit
; CHECK:         store i64 %vp.v, ptr %vp.buf
; CHECK:         store i32 1, ptr %vp.dyn
; CHECK:       exit:
; CHECK-NEXT:    i64 %vp.i.ind.final = InductionFinal
; CHECK-NEXT:    br
; CHECK:       Entity instruction fields:
; CHECK-NEXT:    AllocatePrivate %vp.dyn: type i32 align 4 entity 7
; CHECK-NEXT:    AllocatePrivate %vp.buf: type i64 align 8 entity 7
; CHECK-NEXT:    AllocatePrivate %vp.unused: type i32 align 4 entity 7
define void @private_kinds(ptr %a, ptr %buf, i64 %n, i32 %k) {
entry:
  %unused = alloca i32
  %dyn = alloca i32, i32 %k
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.PRIVATE:TYPED"(ptr %buf, i64 0, i32 1), "QUAL.OMP.PRIVATE:TYPED"(ptr %dyn, i32 0, i32 1), "QUAL.OMP.LASTPRIVATE:TYPED"(ptr %unused, i32 0, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr i64, ptr %a, i64 %i
  %v = load i64, ptr %p
  store i64 %v, ptr %buf
  %w = load i64, ptr %buf
  store i64 %w, ptr %p
  store i32 1, ptr %dyn
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Dope vectors. Each lane's copy is set up by the run-time's call, whose
; answer, the data's size in bytes, asks for the lanes' data buffers; the
; loop brackets the copies' buffers by a stack save and restore. A last
; private copies the last lane's data back by that size; a reduction fills
; the lanes' data with the identity and combines it into the original's,
; both over size / element size elements. A private that is not last gets
; no final.
; CHECK-LABEL: Lowered entities of function 'dv_private':
; CHECK:       region:
; CHECK-NEXT:    ptr [[SAVE:%vp.llvm.stacksave.p0]] = call ptr @llvm.stacksave.p0
; CHECK-NEXT:    ptr [[D:%vp.d]] = AllocatePrivate
; CHECK-NEXT:    call ptr [[D]], ptr @llvm.lifetime.start.p0
; CHECK-NEXT:    i64 [[S:%vp._f90_dope_vector_init2]] = call ptr [[D]], ptr [[D]], ptr @_f90_dope_vector_init2
; CHECK-NEXT:    F90DVPrivateInit i64 [[S]], ptr [[D]]
; CHECK:       exit:
; CHECK-NOT:     F90DVPrivateFinal
; CHECK:         call ptr [[D]], ptr @llvm.lifetime.end.p0
; CHECK-NEXT:    call ptr [[SAVE]], ptr @llvm.stackrestore.p0
; CHECK-NEXT:    br
; CHECK:       Entity instruction fields:
; CHECK-NEXT:    AllocatePrivate %vp.d: type %dv = {{.*}} entity 9
; CHECK-NEXT:    F90DVPrivateInit %vp..priv_f90_init: element i32
; CHECK-LABEL: Lowered entities of function 'dv_last_private':
; CHECK:         i64 [[S:%vp._f90_dope_vector_init2]] = call ptr [[D:%vp.d]], ptr [[D]], ptr @_f90_dope_vector_init2
; CHECK-NEXT:    F90DVPrivateInit i64 [[S]], ptr [[D]]
; CHECK:       exit:
; CHECK:         F90DVPrivateFinal ptr [[D]], ptr [[D]], i64 [[S]]
; CHECK-NEXT:    call ptr [[D]], ptr @llvm.lifetime.end.p0
; CHECK-NEXT:    call ptr %vp.llvm.stacksave.p0, ptr @llvm.stackrestore.p0
; CHECK:         F90DVPrivateFinal %vp..priv_f90_final: element i32
; CHECK-LABEL: Lowered entities of function 'dv_reduction':
; CHECK:       region:
; CHECK-NEXT:    ptr [[SAVE:%vp.llvm.stacksave.p0]] = call ptr @llvm.stacksave.p0
; CHECK-NEXT:    ptr [[D:%vp.d]] = AllocatePrivate
; CHECK-NEXT:    call ptr [[D]], ptr @llvm.lifetime.start.p0
; CHECK-NEXT:    i64 [[S:%vp._f90_dope_vector_init2]] = call ptr [[D]], ptr [[D]], ptr @_f90_dope_vector_init2
; CHECK-NEXT:    F90DVPrivateInit i64 [[S]], ptr [[D]]
; CHECK-NEXT:    i64 [[N:%[0-9]+]] = udiv i64 [[S]], i64 4
; CHECK-NEXT:    F90DVReductionInit i32 0, ptr [[D]], i64 [[N]]
; CHECK:       loop:
; CHECK:         ptr %vp.p = load ptr [[D]]
; CHECK:       exit:
; CHECK-NEXT:    i32 %vp.red.final.f90dv = ReductionFinalF90DV ptr [[D]], ptr [[D]], i64 [[N]]
; CHECK-NEXT:    call ptr [[D]], ptr @llvm.lifetime.end.p0
; CHECK:         call ptr [[SAVE]], ptr @llvm.stackrestore.p0
; CHECK-NEXT:    br
; CHECK:       Entity instruction fields:
; CHECK-NEXT:    AllocatePrivate %vp.d: type %dv = {{.*}} entity 3
; CHECK-NEXT:    F90DVPrivateInit %vp..priv_f90_init: element i32
; CHECK-NEXT:    F90DVReductionInit %vp.red.init.f90dv: element i32
; CHECK:         ReductionFinalF90DV %vp.red.final.f90dv: element i32 opcode add
%dv = type { ptr, i64, i64, i64, i64, i64, [1 x { i64, i64, i64 }] }
define void @dv_private(ptr %a, i64 %n) {
entry:
  %d = alloca %dv
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.PRIVATE:F90_DV.TYPED"(ptr %d, %dv zeroinitializer, i32 0) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = load ptr, ptr %d
  store i32 1, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
define void @dv_last_private(ptr %a, i64 %n) {
entry:
  %d = alloca %dv
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.LASTPRIVATE:F90_DV.TYPED"(ptr %d, %dv zeroinitializer, i32 0) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = load ptr, ptr %d
  store i32 1, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
define void @dv_reduction(ptr %a, i64 %n) {
entry:
  %d = alloca %dv
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.ADD:F90_DV.TYPED"(ptr %d, %dv zeroinitializer, i32 0) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = load ptr, ptr %d
  %v = load i32, ptr %p
  %v2 = add i32 %v, 1
  store i32 %v2, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A dope-vector reduction whose loop reads its fields and updates elements
; it addresses from the data address is lowered; one whose loop lets a lane
; see its partial value, updates the data by another operation, or writes
; the dope vector is not: the lanes' data combined after the loop would not
; be what the scalar loop leaves.
; CHECK-LABEL: Lowered entities of function 'dv_red_fields':
; CHECK:         F90DVReductionInit i32 0, ptr %vp.d,
; CHECK-LABEL: Lowered entities of function 'dv_red_reads_partial':
; CHECK-NEXT:  SIMD loop at 'loop' entities not lowered: entity kind 3 not supported
; CHECK-LABEL: Lowered entities of function 'dv_red_other_op':
; CHECK-NEXT:  SIMD loop at 'loop' entities not lowered: entity kind 3 not supported
; CHECK-LABEL: Lowered entities of function 'dv_red_writes_descriptor':
; CHECK-NEXT:  SIMD loop at 'loop' entities not lowered: entity kind 3 not supported
define void @dv_red_fields(ptr %a, i64 %n) {
entry:
  %d = alloca %dv
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.ADD:F90_DV.TYPED"(ptr %d, %dv zeroinitializer, i32 0) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %f0 = getelementptr %dv, ptr %d, i64 0, i32 0
  %p = load ptr, ptr %f0
  %lenp = getelementptr %dv, ptr %d, i64 0, i32 2
  %len = load i64, ptr %lenp
  %j = urem i64 %i, %len
  %ep = getelementptr i32, ptr %p, i64 %j
  %v = load i32, ptr %ep
  %v2 = add i32 %v, 1
  store i32 %v2, ptr %ep
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
define void @dv_red_reads_partial(ptr %a, i64 %n) {
entry:
  %d = alloca %dv
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.ADD:F90_DV.TYPED"(ptr %d, %dv zeroinitializer, i32 0) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = load ptr, ptr %d
  %v = load i32, ptr %p
  %v2 = add i32 %v, 1
  store i32 %v2, ptr %p
  %ap = getelementptr i32, ptr %a, i64 %i
  store i32 %v, ptr %ap
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
define void @dv_red_other_op(ptr %a, i64 %n) {
entry:
  %d = alloca %dv
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.ADD:F90_DV.TYPED"(ptr %d, %dv zeroinitializer, i32 0) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = load ptr, ptr %d
  %v = load i32, ptr %p
  %v2 = mul i32 %v, 3
  store i32 %v2, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
define void @dv_red_writes_descriptor(ptr %a, i64 %n) {
entry:
  %d = alloca %dv
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.ADD:F90_DV.TYPED"(ptr %d, %dv zeroinitializer, i32 0) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = load ptr, ptr %d
  %v = load i32, ptr %p
  %v2 = add i32 %v, 1
  store i32 %v2, ptr %p
  %q = getelementptr i32, ptr %p, i64 1
  store ptr %q, ptr %d
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Steps. A pointer induction whose step is known only as a SCEV (2 * m
; bytes) gets "vplan.step.scev" ahead of its init, and a close form that
; steps by the init step; an integer one stepping by a loop-invariant value
; keeps that value.
; CHECK-LABEL: Lowered entities of function 'scev_steps':
; CHECK:       region:
; CHECK:         i64 %vp.j.ind.init = InductionInit i64 %vp.livein.1, i64 %vp.s2
; CHECK-NEXT:    i64 %vp.j.ind.init.step = InductionInitStep i64 %vp.s2
; CHECK-NEXT:    i64 %vp.vplan.step.scev = InvSCEVWrapper
; CHECK-NEXT:    ptr %vp.p.ind.init = InductionInit ptr %vp.livein.2, i64 %vp.vplan.step.scev
; CHECK-NEXT:    i64 %vp.p.ind.init.step = InductionInitStep i64 %vp.vplan.step.scev
; CHECK:       loop:
; CHECK:         ptr %vp.p = phi [ ptr %vp.p.ind.init, region ], [ ptr [[PN:%[0-9]+]], loop ]
; CHECK:         ptr [[PN]] = getelementptr inbounds i8, ptr %vp.p, i64 %vp.p.ind.init.step
; CHECK:         i64 %vp.j.next = add i64 %vp.j, i64 %vp.j.ind.init.step
; CHECK:       exit:
; CHECK:         ptr %vp.p.ind.final = InductionFinal ptr %vp.a, i64 %vp.vplan.step.scev
; CHECK:         InductionFinal %vp.p.ind.final: opcode getelementptr{{$}}
define void @scev_steps(ptr %a, i64 %n, i64 %m) {
entry:
  %s2 = shl i64 %m, 1
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %j = phi i64 [0, %region], [%j.next, %loop]
  %p = phi ptr [%a, %region], [%p.next, %loop]
  store i64 %j, ptr %p
  %p.next = getelementptr i8, ptr %p, i64 %s2
  %j.next = add i64 %j, %s2
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Variable linear steps: an i64 step of an i32 linear value is cut to i32
; for its init and init step; a pointer linear value over elements of 3
; bytes steps by the variable times 3.
; CHECK-LABEL: Lowered entities of function 'linear_steps':
; CHECK:         i32 [[XS:%[0-9]+]] = load ptr %vp.x
; CHECK-NEXT:    i32 [[CUT:%[0-9]+]] = trunc i64 %vp.s
; CHECK-NEXT:    i32 %vp.x.ind.init = InductionInit i32 [[XS]], i32 [[CUT]]
; CHECK-NEXT:    store i32 %vp.x.ind.init, ptr %vp.x
; CHECK-NEXT:    i32 %vp.x.ind.init.step = InductionInitStep i32 [[CUT]]
; CHECK-NEXT:    ptr [[QS:%[0-9]+]] = load ptr %vp.q
; CHECK-NEXT:    i32 [[BYTES:%[0-9]+]] = mul i32 %vp.k, i32 3
; CHECK-NEXT:    ptr %vp.q.ind.init = InductionInit ptr [[QS]], i32 [[BYTES]]
; CHECK-NEXT:    store ptr %vp.q.ind.init, ptr %vp.q
; CHECK-NEXT:    i32 %vp.q.ind.init.step = InductionInitStep i32 [[BYTES]]
; CHECK:       exit:
; CHECK:         i32 %vp.x.ind.final = InductionFinal i32 [[XS]], i32 [[CUT]]
; CHECK:         ptr %vp.q.ind.final = InductionFinal ptr [[QS]], i32 [[BYTES]]
define void @linear_steps(ptr %a, i64 %n, i64 %s, i32 %k) {
entry:
  %x = alloca i32
  %q = alloca ptr
  store ptr %a, ptr %q
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.LINEAR:TYPED"(ptr %x, i32 0, i32 1, i64 %s), "QUAL.OMP.LINEAR:TYPED.PTR_TO_PTR"(ptr %q, [3 x i8] zeroinitializer, i32 1, i32 %k) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %xv = load i32, ptr %x
  %qv = load ptr, ptr %q
  store i32 %xv, ptr %qv
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; The header phi read after the loop: its final is the value before the
; last increment. The increment also addresses a store, so the induction
; gets a close form stepping by the init step; the latch compare, also read
; by the zext, is cloned for the latch over the new update, right before
; the original, which keeps the old increment for its other user. The
; induction's one external use (merge id 0) reads the final through
; live-out 0, no longer the final itself; its init reads live-in 0, whose
; original value is the old start.
; CHECK-LABEL: Lowered entities of function 'pre_increment':
; CHECK:       External uses:
; CHECK-NEXT:    [0] i64 external-use{{$}}
; CHECK-NEXT:  Live-ins:
; CHECK-NEXT:    [0] i64 %vp.livein.0
; CHECK-NEXT:  Live-outs:
; CHECK-NEXT:    [0] i64 %vp.liveout.0 = live-out i64 %vp.i.ind.final
; CHECK:       region:
; CHECK-NEXT:    i64 %vp.i.ind.init = InductionInit i64 %vp.livein.0, i64 1
; CHECK:       loop:
; CHECK-NEXT:    i64 %vp.i = phi [ i64 %vp.i.ind.init, region ], [ i64 [[N:%[0-9]+]], loop ]
; CHECK-NEXT:    i64 [[N]] = add nuw nsw i64 %vp.i, i64 %vp.i.ind.init.step
; CHECK-NEXT:    i64 %vp.i.next = add nuw nsw i64 %vp.i, i64 1
; CHECK-NEXT:    i1 %vp.c = icmp ult i64 [[N]], i64 %vp.n
; CHECK-NEXT:    i1 %vp.c = icmp ult i64 %vp.i.next, i64 %vp.n
; CHECK-NEXT:    i8 %vp.cz = zext i1 %vp.c
; CHECK:       Entity instruction fields:
; CHECK:         InductionFinal %vp.i.ind.final: opcode add pre-increment main
; CHECK:       Original incoming values:
; CHECK-NEXT:    [0] i64 0
define i64 @pre_increment(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  %cz = zext i1 %c to i8
  %p = getelementptr i8, ptr %a, i64 %i
  store i8 %cz, ptr %p
  %q = getelementptr i64, ptr %a, i64 %i.next
  store i64 0, ptr %q
  br i1 %c, label %loop, label %exit
exit:
  %i.l = phi i64 [%i, %loop]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret i64 %i.l
}

; A float linear value stepping by a variable integer: the step is
; converted to the float type as a signed value.
; CHECK-LABEL: Lowered entities of function 'float_linear_var':
; CHECK:         float [[FS:%[0-9]+]] = load ptr %vp.f
; CHECK-NEXT:    float [[STEP:%[0-9]+]] = sitofp i32 %vp.k
; CHECK-NEXT:    float %vp.f.ind.init = InductionInit float [[FS]], float [[STEP]]
; CHECK-NEXT:    store float %vp.f.ind.init, ptr %vp.f
; CHECK-NEXT:    float %vp.f.ind.init.step = InductionInitStep float [[STEP]]
; CHECK:         InductionInit %vp.f.ind.init: opcode fadd{{$}}
define void @float_linear_var(ptr %a, i64 %n, i32 %k) {
entry:
  %f = alloca float
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.LINEAR:TYPED"(ptr %f, float 0.0, i32 1, i32 %k) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %fv = load float, ptr %f
  %p = getelementptr float, ptr %a, i64 %i
  store float %fv, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
