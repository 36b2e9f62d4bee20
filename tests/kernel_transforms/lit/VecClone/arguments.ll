; How each kind of parameter reaches the lanes. A masked variant skips the
; body of a lane whose mask element is zero (icmp ne for integer masks,
; fcmp une for floating-point ones), and writes the result slot of every
; lane in the latch (undef for a skipped lane), so that the vectorised
; clone stores its result whole instead of under the mask. Uniform and linear arguments are
; stored to memory in the entry block and reloaded in the preheader; linear
; ones then give each use its lane's value: a pointer with constant step 8
; advances 8 × index bytes, one whose step is parameter s and whose element
; size is 4 advances 4 × s × index bytes; integers and floats add step ×
; index. A by-value uniform argument is its own memory. A linear-uval
; pointer points each lane at its own copy of the value, advanced by the
; step. An alignment becomes an assumption on each read of the pointer.
; With "-vec-clone-typed-omp=false" the clauses carry their items only.
;
; RUN: zemyx-opt -S -passes=vec-clone %s | FileCheck %s
; RUN: zemyx-opt -S -passes=vec-clone -vec-clone-typed-omp=false %s | FileCheck %s --check-prefix=UNTYPED

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

%S = type { i32, float }
declare void @llvm.zemyx.directive.elementsize.p1(ptr addrspace(1), i64)

; CHECK-LABEL: define <4 x float> @_ZGVbM4v_masked(<4 x float> %x, <4 x float> %mask)
; CHECK: store <4 x float> %mask, ptr %vec.mask
; CHECK: simd.loop.header:
; CHECK-NEXT: %index = phi i32
; CHECK-NEXT: %mask.gep = getelementptr float, ptr %vec.mask, i32 %index
; CHECK-NEXT: %mask.parm = load float, ptr %mask.gep
; CHECK-NEXT: %mask.cond = fcmp une float %mask.parm, 0.000000e+00
; CHECK-NEXT: br i1 %mask.cond, label %simd.loop.then, label %simd.loop.else
; CHECK: simd.loop.then:
; CHECK-NOT: store
; CHECK: %y = fadd
; CHECK-NEXT: br label %simd.loop.latch
; CHECK: simd.loop.else:
; CHECK-NEXT: br label %simd.loop.latch
; CHECK: simd.loop.latch:
; CHECK-NEXT: %vec.retval.lane = phi float [ undef, %simd.loop.else ], [ %y, %simd.loop.then ]
; CHECK-NEXT: %vec.retval.gep = getelementptr float, ptr %vec.retval, i32 %index
; CHECK-NEXT: store float %vec.retval.lane, ptr %vec.retval.gep
define float @masked(float %x) #0 {
  %y = fadd float %x, 1.0
  ret float %y
}

; CHECK-LABEL: define <4 x i32> @_ZGVbM4v_counted(<4 x i32> %x, <4 x i32> %mask)
; CHECK: %mask.cond = icmp ne i32 %mask.parm, 0
define i32 @counted(i32 %x) #7 {
  ret i32 %x
}

; CHECK-LABEL: define <4 x i32> @_ZGVbN4uv_uni(ptr %p, <4 x i32> %i)
; CHECK: %alloca.p = alloca ptr
; CHECK-NEXT: store ptr %p, ptr %alloca.p
; CHECK: "QUAL.OMP.UNIFORM:TYPED"(ptr %alloca.p, ptr null, i32 1)
; CHECK: simd.loop.preheader:
; CHECK-NEXT: %load.p = load ptr, ptr %alloca.p
; CHECK: %q = getelementptr i32, ptr %load.p, i32 %vec.i.elem
; UNTYPED-LABEL: define <4 x i32> @_ZGVbN4uv_uni(
; UNTYPED: "QUAL.OMP.UNIFORM"(ptr %alloca.p) ]
define i32 @uni(ptr %p, i32 %i) #1 {
  %q = getelementptr i32, ptr %p, i32 %i
  %v = load i32, ptr %q
  ret i32 %v
}

; Pointers advance by bytes; an integer with the step in a uniform
; parameter and a float with a constant step by step × index.
; CHECK-LABEL: define void @_ZGVbN4l8ls3ls3ul2_lin(ptr %p, ptr addrspace(1) %q, i64 %n, i64 %s, float %f)
; CHECK-NOT: elementsize
; CHECK: "QUAL.OMP.LINEAR:TYPED.PTR_TO_PTR"(ptr %alloca.p, i8 0, i32 1, i32 8), "QUAL.OMP.LINEAR:TYPED.PTR_TO_PTR"(ptr %alloca.q, i8 0, i32 1, ptr %alloca.s), "QUAL.OMP.LINEAR:TYPED"(ptr %alloca.n, i64 0, i32 1, ptr %alloca.s), "QUAL.OMP.LINEAR:TYPED"(ptr %alloca.f, float 0.000000e+00, i32 1, float 2.000000e+00), "QUAL.OMP.UNIFORM:TYPED"(ptr %alloca.s, i64 0, i32 1) ]
; CHECK: simd.loop.header:
; CHECK: %stride.bytes = mul i32 8, %index
; CHECK-NEXT: %load.p.gep = getelementptr i8, ptr %load.p, i32 %stride.bytes
; CHECK-NEXT: store i32 1, ptr %load.p.gep
; CHECK-NEXT: [[ELEMENTS:%.*]] = mul i64 %load.s, 4
; CHECK-NEXT: [[BYTES:%.*]] = trunc i64 [[ELEMENTS]] to i32
; CHECK-NEXT: %stride.bytes{{[0-9]+}} = mul i32 [[BYTES]], %index
; CHECK: %phi.cast = zext i32 %index to i64
; CHECK-NEXT: %stride.mul = mul i64 %load.s, %phi.cast
; CHECK-NEXT: %stride.add = add i64 %load.n, %stride.mul
; CHECK: uitofp i32 %index to float
; CHECK-NEXT: fmul float 2.000000e+00
; CHECK-NEXT: fadd float %load.f
; UNTYPED-LABEL: define void @_ZGVbN4l8ls3ls3ul2_lin(
; UNTYPED: "QUAL.OMP.LINEAR"(ptr %alloca.p, i32 8), "QUAL.OMP.LINEAR"(ptr %alloca.q, ptr %alloca.s)
define void @lin(ptr %p, ptr addrspace(1) %q, i64 %n, i64 %s, float %f) #2 {
  call void @llvm.zemyx.directive.elementsize.p1(ptr addrspace(1) %q, i64 4)
  store i32 1, ptr %p
  store i32 2, ptr addrspace(1) %q
  %g = getelementptr i64, ptr %p, i64 %n
  store i64 %n, ptr %g
  store float %f, ptr %p
  ret void
}

; A step held in a narrower parameter is sign-extended: negative steps
; stay negative.
; CHECK-LABEL: define <4 x i64> @_ZGVbN4ls1u_wide(i64 %x, i32 %step)
; CHECK: %stride.cast = sext i32 %load.step to i64
define i64 @wide(i64 %x, i32 %step) #6 {
  ret i64 %x
}

; CHECK-LABEL: define <4 x i32> @_ZGVbN4uv_byv(ptr byval(%S) %s, <4 x i32> %k)
; CHECK-NOT: alloca.s
; CHECK: "QUAL.OMP.UNIFORM:TYPED"(ptr %s, %S zeroinitializer, i32 1)
; CHECK: %v = load i32, ptr %s
define i32 @byv(ptr byval(%S) %s, i32 %k) #3 {
  %v = load i32, ptr %s
  %r = add i32 %v, %k
  ret i32 %r
}

; The pointee type comes from the accesses: i32 for p (step -2), float for
; q (step in st).
; CHECK-LABEL: define <4 x i32> @_ZGVbN4Un2Us2u_uval(ptr %p, ptr %q, i32 %st)
; CHECK: %alloca.fake.p = alloca <4 x i32>
; CHECK-NEXT: %load.p1 = load ptr, ptr %alloca.p
; CHECK-NEXT: %load.elem.p = load i32, ptr %load.p1
; CHECK: store <4 x i32> %.splat, ptr %alloca.fake.p
; CHECK: %alloca.fake.q = alloca <4 x float>
; CHECK: "QUAL.OMP.LINEAR:TYPED.PTR_TO_PTR"(ptr %alloca.p, i8 0, i32 1, i32 -2), "QUAL.OMP.LINEAR:TYPED.PTR_TO_PTR"(ptr %alloca.q, i8 0, i32 1, i32 0)
; CHECK: simd.loop.header:
; CHECK-NEXT: %index = phi i32
; CHECK-NEXT: %alloca.fake.p.gep = getelementptr i32, ptr %alloca.fake.p, i32 %index
; CHECK-NEXT: %load.alloca.fake.p.gep = load i32, ptr %alloca.fake.p.gep
; CHECK-NEXT: %stride.mul = mul i32 -2, %index
; CHECK-NEXT: %stride.add = add i32 %load.alloca.fake.p.gep, %stride.mul
; CHECK-NEXT: store i32 %stride.add, ptr %alloca.fake.p.gep
; CHECK-NEXT: %alloca.fake.q.gep = getelementptr float, ptr %alloca.fake.q, i32 %index
; CHECK-NEXT: %load.alloca.fake.q.gep = load float, ptr %alloca.fake.q.gep
; CHECK-NEXT: %stride.cast = sitofp i32 %load.st to float
; CHECK: store float %{{.*}}, ptr %alloca.fake.q.gep
; CHECK-NEXT: %a = load i32, ptr %alloca.fake.p.gep
; CHECK-NEXT: %b = load float, ptr %alloca.fake.q.gep
define i32 @uval(ptr %p, ptr %q, i32 %st) #4 {
  %a = load i32, ptr %p
  %b = load float, ptr %q
  %c = fptosi float %b to i32
  %r = add i32 %a, %c
  ret i32 %r
}

; CHECK-LABEL: define <4 x i32> @_ZGVbN4va16_aligned(<4 x ptr> align 16 %p)
; CHECK: %vec.p.elem = load ptr, ptr %vec.p.gep
; CHECK-NEXT: call void @llvm.assume(i1 true) [ "align"(ptr %vec.p.elem, i64 16) ], !zemyx.vecclone.align.assume [[EMPTY:![0-9]+]]
; CHECK-LABEL: define <4 x i32> @_ZGVbN4ua16_aligned(ptr align 16 %p)
; CHECK: simd.loop.preheader:
; CHECK-NEXT: %load.p = load ptr, ptr %alloca.p
; CHECK-NEXT: call void @llvm.assume(i1 true) [ "align"(ptr %load.p, i64 16) ], !zemyx.vecclone.align.assume [[EMPTY]]
; CHECK: [[EMPTY]] = !{}
define i32 @aligned(ptr %p) #5 {
  %v = load i32, ptr %p
  ret i32 %v
}

attributes #0 = { "vector-variants"="_ZGVbM4v_masked" }
attributes #1 = { "vector-variants"="_ZGVbN4uv_uni" }
attributes #2 = { "vector-variants"="_ZGVbN4l8ls3ls3ul2_lin" }
attributes #3 = { "vector-variants"="_ZGVbN4uv_byv" }
attributes #4 = { "vector-variants"="_ZGVbN4Un2Us2u_uval" }
attributes #5 = { "vector-variants"="_ZGVbN4va16_aligned,_ZGVbN4ua16_aligned" }
attributes #6 = { "vector-variants"="_ZGVbN4ls1u_wide" }
attributes #7 = { "vector-variants"="_ZGVbM4v_counted" }
