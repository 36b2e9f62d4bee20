; One row per LLVM instruction a SIMD loop body may hold (exception
; handling and its terminators aside; insertelement, extractvalue and phi
; appear within other rows), at 4 lanes: the code generator's walk before
; any IR changes either admits the loop and the instruction is widened
; (its vector form in "vector.body") or serialised (one scalar copy per
; lane), or refuses the loop, which then takes the bail-out
; ("vector-variant-failure"="Bailout", the scalar loop kept) with no fatal
; error. Terminators other than the loop's branches (a switch, an
; unreachable path) and instructions without a lane form (a fence, va_arg)
; are refused. Rows run on both tiers; the exit status says no row ended
; the run.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -vplan-vec-mark-failures \
; RUN:   -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s
; RUN: zemyx-opt -S -mcpu=x86-64-v4 -vplan-vec-mark-failures \
; RUN:   -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s

target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare i32 @opaque(i32)

; CHECK-LABEL: define void @op_fneg(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         fneg <4 x float>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_fneg(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %r = fneg float %fx
  br label %latch
latch:
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_add(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         add <4 x i32>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_add(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %r = add i32 %x, %y
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_fadd(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         fadd <4 x float>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_fadd(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %r = fadd float %fx, %fy
  br label %latch
latch:
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_sub(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         sub <4 x i32>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_sub(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %r = sub i32 %x, %y
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_fsub(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         fsub <4 x float>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_fsub(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %r = fsub float %fx, %fy
  br label %latch
latch:
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_mul(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         mul <4 x i32>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_mul(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %r = mul i32 %x, %y
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_fmul(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         fmul <4 x float>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_fmul(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %r = fmul float %fx, %fy
  br label %latch
latch:
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_udiv(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         udiv <4 x i32>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_udiv(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %yy = or i32 %y, 1
  %r = udiv i32 %x, %yy
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_sdiv(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         sdiv <4 x i32>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_sdiv(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %yy = or i32 %y, 1
  %r = sdiv i32 %x, %yy
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_fdiv(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         fdiv <4 x float>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_fdiv(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %r = fdiv float %fx, %fy
  br label %latch
latch:
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_urem(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         urem <4 x i32>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_urem(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %yy = or i32 %y, 1
  %r = urem i32 %x, %yy
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_srem(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         srem <4 x i32>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_srem(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %yy = or i32 %y, 1
  %r = srem i32 %x, %yy
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_frem(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         frem <4 x float>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_frem(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %r = frem float %fx, %fy
  br label %latch
latch:
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_shl(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         shl <4 x i32>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_shl(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %r = shl i32 %x, 3
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_lshr(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         lshr <4 x i32>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_lshr(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %r = lshr i32 %x, 3
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_ashr(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         ashr <4 x i32>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_ashr(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %r = ashr i32 %x, 3
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_and(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         and <4 x i32>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_and(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %r = and i32 %x, %y
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_or(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         or <4 x i32>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_or(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %r = or i32 %x, %y
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_xor(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         xor <4 x i32>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_xor(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %r = xor i32 %x, %y
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_alloca(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK-COUNT-4: alloca i32, align 4
; CHECK-NOT:     alloca i32, align 4
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_alloca(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %m = alloca i32, align 4
  store i32 %x, ptr %m, align 4
  %r = load i32, ptr %m, align 4
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_gep(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         @llvm.masked.gather.v4i32.v4p0(
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_gep(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %q = getelementptr i32, ptr %b, i32 %x
  %r = load i32, ptr %q, align 4
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_fence(
; CHECK-SAME:    #[[BAIL:[0-9]+]] {
; CHECK-NOT:     vector.body
; CHECK:         br i1 %c, label %body, label %exit
define void @op_fence(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  fence seq_cst
  %r = add i32 %x, 1
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_cmpxchg(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK-COUNT-4: cmpxchg ptr
; CHECK-NOT:     cmpxchg ptr
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_cmpxchg(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %pr = cmpxchg ptr %pb, i32 %x, i32 %y seq_cst seq_cst
  %r = extractvalue { i32, i1 } %pr, 0
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_atomicrmw(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK-COUNT-4: atomicrmw add ptr
; CHECK-NOT:     atomicrmw add ptr
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_atomicrmw(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %r = atomicrmw add ptr %pb, i32 %x seq_cst
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_trunc(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         trunc <4 x i64>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_trunc(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %w = sext i32 %x to i64
  %s = shl i64 %w, 3
  %r = trunc i64 %s to i32
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_zext(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         zext <4 x i16>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_zext(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %h = load i16, ptr %pa, align 2
  %r = zext i16 %h to i32
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_sext(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         sext <4 x i8>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_sext(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %n8 = trunc i32 %x to i8
  %r = sext i8 %n8 to i32
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_fptoui(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         fptoui <4 x float>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_fptoui(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %r = fptoui float %fx to i32
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_fptosi(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         fptosi <4 x float>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_fptosi(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %r = fptosi float %fx to i32
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_uitofp(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         uitofp <4 x i32>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_uitofp(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %r = uitofp i32 %x to float
  br label %latch
latch:
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_sitofp(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         sitofp <4 x i32>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_sitofp(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %r = sitofp i32 %x to float
  br label %latch
latch:
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_fptrunc(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         fptrunc <4 x double>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_fptrunc(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %d = fpext float %fx to double
  %d2 = fmul double %d, 3.0
  %r = fptrunc double %d2 to float
  br label %latch
latch:
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_fpext(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         fpext <4 x float>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_fpext(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %d = fpext float %fx to double
  %d2 = fadd double %d, 1.0
  %r = fptrunc double %d2 to float
  br label %latch
latch:
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_ptrtoint(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         ptrtoint <4 x ptr>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_ptrtoint(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %pi = ptrtoint ptr %pa to i64
  %r = trunc i64 %pi to i32
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_ptrtoaddr(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         ptrtoaddr <4 x ptr>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_ptrtoaddr(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %pi = ptrtoaddr ptr %pa to i64
  %r = trunc i64 %pi to i32
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_inttoptr(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         inttoptr <4 x i64>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_inttoptr(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %pi = ptrtoint ptr %pa to i64
  %pp = inttoptr i64 %pi to ptr
  %r = load i32, ptr %pp, align 4
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_bitcast(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         bitcast <4 x i32>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_bitcast(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %r = bitcast i32 %x to float
  br label %latch
latch:
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_addrspacecast(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         addrspacecast ptr %scalar.gep to ptr addrspace(1)
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_addrspacecast(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %pg = addrspacecast ptr %pa to ptr addrspace(1)
  %r = load i32, ptr addrspace(1) %pg, align 4
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_icmp(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         icmp slt <4 x i32>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_icmp(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %k = icmp slt i32 %x, %y
  %r = zext i1 %k to i32
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_fcmp(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         fcmp olt <4 x float>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_fcmp(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %k = fcmp olt float %fx, %fy
  %r = zext i1 %k to i32
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_select(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         select <4 x i1>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_select(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %k = icmp slt i32 %x, %y
  %r = select i1 %k, i32 %x, i32 %y
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_call(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK-COUNT-4: call i32 @opaque(
; CHECK-NOT:     call i32 @opaque(
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_call(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %r = call i32 @opaque(i32 %x)
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_extractelement(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         shufflevector <8 x i32>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_extractelement(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %v0 = insertelement <2 x i32> poison, i32 %x, i32 0
  %v1 = insertelement <2 x i32> %v0, i32 %y, i32 1
  %r = extractelement <2 x i32> %v1, i32 1
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_shufflevector(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         shufflevector <8 x i32>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_shufflevector(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %v0 = insertelement <2 x i32> poison, i32 %x, i32 0
  %v1 = insertelement <2 x i32> %v0, i32 %y, i32 1
  %sv = shufflevector <2 x i32> %v1, <2 x i32> poison, <2 x i32> <i32 1, i32 0>
  %r = extractelement <2 x i32> %sv, i32 0
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_insertvalue(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK-COUNT-4: insertvalue { i32, i32 } poison
; CHECK-NOT:     insertvalue { i32, i32 } poison
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_insertvalue(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %a0 = insertvalue { i32, i32 } poison, i32 %x, 0
  %a1 = insertvalue { i32, i32 } %a0, i32 %y, 1
  %r = extractvalue { i32, i32 } %a1, 1
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_freeze(ptr %a, ptr %b, ptr %out) {
; CHECK:       vector.body:
; CHECK:         freeze <4 x i32>
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @op_freeze(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %r = freeze i32 %x
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_vaarg(
; CHECK-SAME:    #[[BAIL]] {
; CHECK-NOT:     vector.body
; CHECK:         br i1 %c, label %body, label %exit
define void @op_vaarg(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %r = va_arg ptr %pa, i32
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_switch(
; CHECK-SAME:    #[[BAIL]] {
; CHECK-NOT:     vector.body
; CHECK:         br i1 %c, label %body, label %exit
define void @op_switch(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  switch i32 %x, label %d [ i32 1, label %s1 ]
s1:
  br label %d
d:
  %r = phi i32 [ 5, %s1 ], [ %y, %body ]
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @op_unreachable(
; CHECK-SAME:    #[[BAIL]] {
; CHECK-NOT:     vector.body
; CHECK:         br i1 %c, label %body, label %exit
define void @op_unreachable(ptr %a, ptr %b, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %pb = getelementptr inbounds i32, ptr %b, i64 %i
  %x = load i32, ptr %pa, align 4
  %y = load i32, ptr %pb, align 4
  %fx = load float, ptr %pa, align 4
  %fy = load float, ptr %pb, align 4
  %bad = icmp eq i32 %x, -7
  br i1 %bad, label %dead, label %live
dead:
  unreachable
live:
  %r = add i32 %x, 2
  br label %latch
latch:
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %body, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK: attributes #[[BAIL]] = { "vector-variant-failure"="Bailout" }
