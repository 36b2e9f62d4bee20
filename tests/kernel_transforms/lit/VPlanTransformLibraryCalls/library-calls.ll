; Library calls whose scalar interface differs from their vector forms, in
; the chosen plan: sincos calls decided for a vector library function, the
; sincos intrinsic, and calls whose vector form takes packed arguments.
;
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes=vplan-planner-test -vplan-planner-test-stop=library-calls -vplan-import-orig-bb-names -vplan-planner-test-repacked-fn=__triple8 -disable-output %s 2>&1 | FileCheck %s
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes=vplan-planner-test -vplan-planner-test-stop=library-calls -vplan-import-orig-bb-names -disable-output %s 2>&1 | FileCheck %s --check-prefix=NOREPACK

; A sincos call of the library scenario returns its pair and stores it.
; CHECK-LABEL: Planner of function 'lib_sincos':
; CHECK:         { float, float } %vp.transformed = TransformLibraryCall float %vp.x, ptr @sincosf
; CHECK-NEXT:    float %vp.sincos.sin = AggregateExtract { float, float } %vp.transformed, i64 0
; CHECK-NEXT:    float %vp.sincos.cos = AggregateExtract { float, float } %vp.transformed, i64 1
; CHECK-NEXT:    store float %vp.sincos.sin, ptr %vp.ps
; CHECK-NEXT:    store float %vp.sincos.cos, ptr %vp.pc
; CHECK-NOT:     @sincosf
; CHECK:       Loops:

; Serialised (no vector form): left alone.
; CHECK-LABEL: Planner of function 'serial_sincos':
; CHECK:         call float %vp.x, ptr %vp.ps, ptr %vp.pc, ptr @sincosf
; CHECK-NOT:     TransformLibraryCall

; The intrinsic stays; its element extractions become the plan's own.
; CHECK-LABEL: Planner of function 'intrinsic':
; CHECK:         { float, float } %vp.r = call float %vp.x, ptr @llvm.sincos.f32
; CHECK-NEXT:    float %vp.sincos.sin = AggregateExtract { float, float } %vp.r, i64 0
; CHECK-NEXT:    float %vp.sincos.cos = AggregateExtract { float, float } %vp.r, i64 1
; CHECK-NEXT:    ptr %vp.ps = getelementptr
; CHECK-NEXT:    store float %vp.sincos.sin, ptr %vp.ps

; A user that takes the whole pair: the call is not rewritten.
; CHECK-LABEL: Planner of function 'intrinsic_whole':
; CHECK-NOT:     AggregateExtract
; CHECK:         store { float, float } %vp.r, ptr %vp.ps
; CHECK-NOT:     AggregateExtract

; Three scalar arguments packed into one vector, the results extracted.
; CHECK-LABEL: Planner of function 'repacked':
; CHECK:         <3 x float> %vp.cwar.arg.0 = insertelement <3 x float> poison, float %vp.x, i64 0
; CHECK-NEXT:    <3 x float> %vp.cwar.arg.1 = insertelement <3 x float> %vp.cwar.arg.0, float %vp.y, i64 1
; CHECK-NEXT:    <3 x float> %vp.cwar.arg.2 = insertelement <3 x float> %vp.cwar.arg.1, float 1.000000e+00, i64 2
; CHECK-NEXT:    <3 x float> %vp.transformed = TransformLibraryCall <3 x float> %vp.cwar.arg.2, ptr @triple
; CHECK-NEXT:    float [[R0:%[0-9]+]] = extractelement <3 x float> %vp.transformed, i64 0
; CHECK-NEXT:    float [[R2:%[0-9]+]] = extractelement <3 x float> %vp.transformed, i64 2
; CHECK-NEXT:    float %vp.sum = fadd float [[R0]], float [[R2]]
; NOREPACK-LABEL: Planner of function 'repacked':
; NOREPACK-NOT:  cwar.arg
; NOREPACK:      extractvalue

target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare void @sincosf(float, ptr, ptr)
declare void @__kvlm_sincosf8(<8 x float>, <8 x ptr>, <8 x ptr>)
declare { float, float } @llvm.sincos.f32(float)
declare { float, float, float } @triple(float, float, float)
declare { <8 x float>, <8 x float>, <8 x float> } @__triple8(<8 x float>, <8 x float>, <8 x float>)

define void @lib_sincos(ptr %a, ptr %s, ptr %c) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %simd.loop.header ]
  %pa = getelementptr inbounds float, ptr %a, i32 %index
  %x = load float, ptr %pa, align 4
  %ps = getelementptr inbounds float, ptr %s, i32 %index
  %pc = getelementptr inbounds float, ptr %c, i32 %index
  call void @sincosf(float %x, ptr %ps, ptr %pc) #1
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @serial_sincos(ptr %a, ptr %s, ptr %c) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %simd.loop.header ]
  %pa = getelementptr inbounds float, ptr %a, i32 %index
  %x = load float, ptr %pa, align 4
  %ps = getelementptr inbounds float, ptr %s, i32 %index
  %pc = getelementptr inbounds float, ptr %c, i32 %index
  call void @sincosf(float %x, ptr %ps, ptr %pc)
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @intrinsic(ptr %a, ptr %s, ptr %c) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %simd.loop.header ]
  %pa = getelementptr inbounds float, ptr %a, i32 %index
  %x = load float, ptr %pa, align 4
  %r = call { float, float } @llvm.sincos.f32(float %x)
  %rs = extractvalue { float, float } %r, 0
  %rc = extractvalue { float, float } %r, 1
  %ps = getelementptr inbounds float, ptr %s, i32 %index
  store float %rs, ptr %ps, align 4
  %pc = getelementptr inbounds float, ptr %c, i32 %index
  store float %rc, ptr %pc, align 4
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @intrinsic_whole(ptr %a, ptr %s) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %simd.loop.header ]
  %pa = getelementptr inbounds float, ptr %a, i32 %index
  %x = load float, ptr %pa, align 4
  %r = call { float, float } @llvm.sincos.f32(float %x)
  %rs = extractvalue { float, float } %r, 0
  %ps = getelementptr inbounds { float, float }, ptr %s, i32 %index
  store { float, float } %r, ptr %ps, align 4
  store float %rs, ptr %pa, align 4
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @repacked(ptr %a, ptr %s) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %simd.loop.header ]
  %pa = getelementptr inbounds float, ptr %a, i32 %index
  %x = load float, ptr %pa, align 4
  %y = fmul float %x, 2.0
  %r = call { float, float, float } @triple(float %x, float %y, float 1.0) #2
  %r0 = extractvalue { float, float, float } %r, 0
  %r2 = extractvalue { float, float, float } %r, 2
  %sum = fadd float %r0, %r2
  %ps = getelementptr inbounds float, ptr %s, i32 %index
  store float %sum, ptr %ps, align 4
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

attributes #1 = { "vector-function-abi-variant"="_ZGV_LLVM_N8vvv_sincosf(__kvlm_sincosf8)" }
attributes #2 = { "vector-function-abi-variant"="_ZGV_LLVM_N8vvv_triple(__triple8)" }
