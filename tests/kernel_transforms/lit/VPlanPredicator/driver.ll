; The plan-wide transforms around predication: safe divisors and operands
; on masked-off lanes, and the peephole that runs before predication.
;
; RUN: zemyx-opt -passes=vplan-planner-test -vplan-planner-test-stop=predicated -vplan-import-orig-bb-names -disable-output %s 2>&1 | FileCheck %s
; RUN: zemyx-opt -passes=vplan-planner-test -vplan-planner-test-stop=predicated -vplan-import-orig-bb-names -vplan-enable-bool-cmp-peephole=false -disable-output %s 2>&1 | FileCheck %s --check-prefix=NOPEEP

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare float @llvm.experimental.constrained.fdiv.f32(float, float, metadata, metadata)
declare float @llvm.experimental.constrained.fmul.f32(float, float, metadata, metadata)
declare float @llvm.experimental.constrained.powi.f32(float, i32, metadata, metadata)

; A divergent sdiv by a loop-variant divisor in a masked block divides by
; select(mask, d, 1); one in an unmasked block and one by a non-zero constant stay, and -1,
; which traps for INT_MIN, is blended too.
; CHECK-LABEL: Planner of function 'sdiv_masked':
; CHECK:        i32 %vp.q0 = sdiv i32 %vp.va, i32 %vp.vb
; CHECK:      t: ; preds:
; CHECK-NEXT:   i1 %[[P:[0-9]+]] = Pred i1 %vp.c
; CHECK-NEXT:   i32 %[[S:[0-9]+]] = select i1 %vp.c, i32 %vp.vb, i32 1
; CHECK-NEXT:   i32 %vp.q = sdiv i32 %vp.va, i32 %[[S]]
; CHECK-NEXT:   i32 %vp.q7 = sdiv i32 %vp.va, i32 7
; CHECK-NEXT:   i32 %[[M:[0-9]+]] = select i1 %vp.c, i32 -1, i32 1
; CHECK-NEXT:   i32 %vp.qm = sdiv i32 %vp.va, i32 %[[M]]

define void @sdiv_masked(ptr %a, ptr %out, i32 %u, ptr %bp, ptr %f) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i32 %index
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i32 %index
  br label %body
body:
  %pb = getelementptr inbounds i32, ptr %bp, i32 %index
  %vb = load i32, ptr %pb, align 4
  %q0 = sdiv i32 %va, %vb
  store i32 %q0, ptr %po, align 4
  %c = icmp sgt i32 %va, 0
  br i1 %c, label %t, label %j
t:
  %q = sdiv i32 %va, %vb
  %q7 = sdiv i32 %va, 7
  %qm = sdiv i32 %va, -1
  store i32 %q, ptr %po, align 4
  store i32 %q7, ptr %po, align 4
  store i32 %qm, ptr %po, align 4
  br label %j
j:
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 4
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

; A strict constrained fdiv blends every float operand but 1.0 with 1.0, so
; masked-off lanes divide 1.0 by 1.0; with exception behaviour "ignore" it is
; untouched.
; CHECK-LABEL: Planner of function 'fdiv_strict':
; CHECK:      t: ; preds:
; CHECK-NEXT:   Pred i1 %vp.c
; CHECK-NEXT:   float %[[X:[0-9]+]] = select i1 %vp.c, float %vp.x, float 1.000000e+00
; CHECK-NEXT:   float %[[Y:[0-9]+]] = select i1 %vp.c, float %vp.y, float 1.000000e+00
; CHECK-NEXT:   float %vp.d = call float %[[X]], float %[[Y]], metadata
; CHECK-NEXT:   float %[[X2:[0-9]+]] = select i1 %vp.c, float %vp.x, float 1.000000e+00
; CHECK-NEXT:   float %[[K:[0-9]+]] = select i1 %vp.c, float 2.000000e+00, float 1.000000e+00
; CHECK-NEXT:   float %vp.k = call float %[[X2]], float %[[K]], metadata
; CHECK-NEXT:   float %vp.i = call float %vp.x, float %vp.y, metadata !"round.dynamic", metadata !"fpexcept.ignore"

define void @fdiv_strict(ptr %a, ptr %out, i32 %u, ptr %bp, ptr %f) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i32 %index
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i32 %index
  br label %body
body:
  %pf = getelementptr inbounds float, ptr %f, i32 %index
  %x = load float, ptr %pf, align 4
  %y = fadd float %x, 1.0
  %c = fcmp ogt float %x, 0.0
  br i1 %c, label %t, label %j
t:
  %d = call float @llvm.experimental.constrained.fdiv.f32(float %x, float %y, metadata !"round.dynamic", metadata !"fpexcept.strict") strictfp
  %k = call float @llvm.experimental.constrained.fdiv.f32(float %x, float 2.0, metadata !"round.dynamic", metadata !"fpexcept.strict") strictfp
  %i = call float @llvm.experimental.constrained.fdiv.f32(float %x, float %y, metadata !"round.dynamic", metadata !"fpexcept.ignore") strictfp
  store float %d, ptr %pf, align 4
  store float %k, ptr %pf, align 4
  store float %i, ptr %pf, align 4
  br label %j
j:
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 4
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

; Operands that are not instructions: a uniform zero divisor, a kernel
; argument and an undef are blended as well, or a lane that is off still
; divides by zero; 1.0 and integer operands stay, and an operand used twice
; gets one select. "maytrap" is blended like "strict".
; CHECK-LABEL: Planner of function 'fdiv_outside':
; CHECK:      t: ; preds:
; CHECK-NEXT:   Pred i1 %vp.c
; CHECK-NEXT:   float %[[X:[0-9]+]] = select i1 %vp.c, float %vp.x, float 1.000000e+00
; CHECK-NEXT:   float %[[Z:[0-9]+]] = select i1 %vp.c, float 0.000000e+00, float 1.000000e+00
; CHECK-NEXT:   float %vp.z = call float %[[X]], float %[[Z]], metadata !"round.dynamic", metadata !"fpexcept.strict"
; CHECK-NEXT:   float %[[S:[0-9]+]] = select i1 %vp.c, float %vp.s, float 1.000000e+00
; CHECK-NEXT:   float %[[X1:[0-9]+]] = select i1 %vp.c, float %vp.x, float 1.000000e+00
; CHECK-NEXT:   float %vp.w = call float %[[S]], float %[[X1]], metadata !"round.dynamic", metadata !"fpexcept.maytrap"
; CHECK-NEXT:   float %[[X2:[0-9]+]] = select i1 %vp.c, float %vp.x, float 1.000000e+00
; CHECK-NEXT:   float %vp.o = call float %[[X2]], float 1.000000e+00, metadata
; CHECK-NEXT:   float %[[X3:[0-9]+]] = select i1 %vp.c, float %vp.x, float 1.000000e+00
; CHECK-NEXT:   float %vp.sq = call float %[[X3]], float %[[X3]], metadata
; CHECK-NEXT:   float %[[X4:[0-9]+]] = select i1 %vp.c, float %vp.x, float 1.000000e+00
; CHECK-NEXT:   float %vp.pw = call float %[[X4]], i32 %vp.n, metadata
; CHECK-NEXT:   float %[[U:[0-9]+]] = select i1 %vp.c, float undef, float 1.000000e+00
; CHECK-NEXT:   float %vp.un = call float %[[U]], float 1.000000e+00, metadata

define void @fdiv_outside(ptr %a, ptr %out, float %s, i32 %n, ptr %f) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pf = getelementptr inbounds float, ptr %f, i32 %index
  %x = load float, ptr %pf, align 4
  %c = fcmp ogt float %x, 0.0
  br i1 %c, label %t, label %j
t:
  %z = call float @llvm.experimental.constrained.fdiv.f32(float %x, float 0.0, metadata !"round.dynamic", metadata !"fpexcept.strict") strictfp
  %w = call float @llvm.experimental.constrained.fdiv.f32(float %s, float %x, metadata !"round.dynamic", metadata !"fpexcept.maytrap") strictfp
  %o = call float @llvm.experimental.constrained.fmul.f32(float %x, float 1.0, metadata !"round.dynamic", metadata !"fpexcept.strict") strictfp
  %sq = call float @llvm.experimental.constrained.fmul.f32(float %x, float %x, metadata !"round.dynamic", metadata !"fpexcept.strict") strictfp
  %pw = call float @llvm.experimental.constrained.powi.f32(float %x, i32 %n, metadata !"round.dynamic", metadata !"fpexcept.strict") strictfp
  %un = call float @llvm.experimental.constrained.fmul.f32(float undef, float 1.0, metadata !"round.dynamic", metadata !"fpexcept.strict") strictfp
  store float %z, ptr %pf, align 4
  store float %w, ptr %pf, align 4
  store float %o, ptr %pf, align 4
  store float %sq, ptr %pf, align 4
  store float %pw, ptr %pf, align 4
  store float %un, ptr %pf, align 4
  br label %j
j:
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 4
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

; zext(trunc x) to x's type is x & mask, unless the trunc has another user.
; CHECK-LABEL: Planner of function 'zext_trunc':
; CHECK:        i32 %[[AND:[0-9]+]] = and i32 %vp.va, i32 255
; CHECK-NEXT:   store i32 %[[AND]], ptr %vp.po
; CHECK-NEXT:   i16 %vp.t2 = trunc i32 %vp.va
; CHECK-NEXT:   i32 %vp.z2 = zext i16 %vp.t2

define void @zext_trunc(ptr %a, ptr %out, i32 %u, ptr %bp, ptr %f) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i32 %index
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i32 %index
  br label %body
body:
  %t1 = trunc i32 %va to i8
  %z1 = zext i8 %t1 to i32
  store i32 %z1, ptr %po, align 4
  %t2 = trunc i32 %va to i16
  %z2 = zext i16 %t2 to i32
  store i32 %z2, ptr %po, align 4
  store i16 %t2, ptr %po, align 2
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 4
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

; i1 comparisons with constants: b ne 0 is b, b eq 0 is not b, 1 eq b is b.
; CHECK-LABEL: Planner of function 'bool_cmp':
; CHECK:        i1 %vp.b = icmp sgt i32 %vp.va, i32 0
; CHECK-NEXT:   i8 %vp.z0 = zext i1 %vp.b
; CHECK-NEXT:   i1 %[[N:[0-9]+]] = Not i1 %vp.b
; CHECK-NEXT:   i8 %vp.z1 = zext i1 %[[N]]
; CHECK-NEXT:   i8 %vp.z2 = zext i1 %vp.b
; NOPEEP-LABEL: Planner of function 'bool_cmp':
; NOPEEP:       icmp ne i1 %vp.b, i1 false
; NOPEEP:       icmp eq i1 %vp.b, i1 false
; NOPEEP:       icmp eq i1 true, i1 %vp.b

define void @bool_cmp(ptr %a, ptr %out, i32 %u, ptr %bp, ptr %f) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i32 %index
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i32 %index
  br label %body
body:
  %b = icmp sgt i32 %va, 0
  %ne = icmp ne i1 %b, false
  %z0 = zext i1 %ne to i8
  %eq = icmp eq i1 %b, false
  %z1 = zext i1 %eq to i8
  %one = icmp eq i1 true, %b
  %z2 = zext i1 %one to i8
  store i8 %z0, ptr %po, align 1
  store i8 %z1, ptr %po, align 1
  store i8 %z2, ptr %po, align 1
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 4
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}
