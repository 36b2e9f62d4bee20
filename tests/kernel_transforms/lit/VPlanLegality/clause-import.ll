; What an accepted SIMD loop records of its clauses: descriptors, kinds,
; updates and aliases, in clause order.
;
; RUN: zemyx-opt -passes='print<vplan-legality>' -disable-output %s 2>&1 | FileCheck %s

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare void @consume(ptr)
declare ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8, i64, i64, ptr, i64, i64)
declare float @llvm.maximum.f32(float, float)
declare float @llvm.maxnum.f32(float, float)
declare i32 @llvm.umax.i32(i32, i32)
declare i32 @llvm.smax.i32(i32, i32)

; The last-private clause is read first: the variable keeps that descriptor.
; CHECK-LABEL: Legality of function 'last_and_private':
; CHECK-NEXT: SIMD loop at 'loop': legal
; CHECK: private %x kind last type i32{{$}}
; CHECK-NEXT: private %y kind private type [4 x i32]{{$}}
; CHECK-NEXT: allowed live-outs
define void @last_and_private(i64 %n) {
entry:
  %x = alloca i32
  %y = alloca [4 x i32]
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.PRIVATE:TYPED"(ptr %x, i32 0, i32 1), "QUAL.OMP.LASTPRIVATE:TYPED"(ptr %x, i32 0, i32 1), "QUAL.OMP.PRIVATE:TYPED"(ptr %y, i32 0, i32 4) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Register min/max reductions: the kind follows signedness and type, and an
; update through llvm.maximum makes it the maximum kind.
; CHECK-LABEL: Legality of function 'max_kinds':
; CHECK-NEXT: SIMD loop at 'loop': legal
; CHECK-NEXT: explicit reduction %u kind 9 (umax) var %up start %u0 exit %u.next
; CHECK-NEXT: explicit reduction %s kind 7 (smax) var %sp start %s0 exit %s.next
; CHECK-NEXT: explicit reduction %f kind 13 (fmax) var %fp start %f0 exit %f.next
; CHECK-NEXT: explicit reduction %g kind 15 (fmaximum) var %gp start %g0 exit %g.next
define void @max_kinds(ptr %a, i64 %n) {
entry:
  %up = alloca i32
  %sp = alloca i32
  %fp = alloca float
  %gp = alloca float
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.MAX:UNSIGNED.TYPED"(ptr %up, i32 0, i32 1), "QUAL.OMP.REDUCTION.MAX:TYPED"(ptr %sp, i32 0, i32 1), "QUAL.OMP.REDUCTION.MAX:TYPED"(ptr %fp, float 0.0, i32 1), "QUAL.OMP.REDUCTION.MAX:TYPED"(ptr %gp, float 0.0, i32 1) ]
  br label %ph
ph:
  %u0 = load i32, ptr %up
  %s0 = load i32, ptr %sp
  %f0 = load float, ptr %fp
  %g0 = load float, ptr %gp
  br label %loop
loop:
  %i = phi i64 [0, %ph], [%i.next, %loop]
  %u = phi i32 [%u0, %ph], [%u.next, %loop]
  %s = phi i32 [%s0, %ph], [%s.next, %loop]
  %f = phi float [%f0, %ph], [%f.next, %loop]
  %g = phi float [%g0, %ph], [%g.next, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %w = sitofp i32 %v to float
  %u.next = call i32 @llvm.umax.i32(i32 %u, i32 %v)
  %s.next = call i32 @llvm.smax.i32(i32 %s, i32 %v)
  %f.next = call float @llvm.maxnum.f32(float %f, float %w)
  %g.next = call float @llvm.maximum.f32(float %g, float %w)
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %u.l = phi i32 [%u.next, %loop]
  %s.l = phi i32 [%s.next, %loop]
  %f.l = phi float [%f.next, %loop]
  %g.l = phi float [%g.next, %loop]
  store i32 %u.l, ptr %up
  store i32 %s.l, ptr %sp
  store float %f.l, ptr %fp
  store float %g.l, ptr %gp
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Reductions through memory: the in-loop store, or the last call that
; receives the variable; an unused variable records nothing.
; CHECK-LABEL: Legality of function 'in_memory':
; CHECK-NEXT: SIMD loop at 'loop': legal
; CHECK-NEXT: in-memory reduction %m kind 1 (add) type i32 update store i32 %m.next, ptr %m, align 4
; CHECK-NEXT: in-memory reduction %k kind 10 (fadd) type float update call void @consume(ptr %k.back)
; CHECK-NOT: reduction
; CHECK: allowed live-outs
define void @in_memory(i64 %n) {
entry:
  %m = alloca i32
  %k = alloca float
  %unused = alloca i32
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %m, i32 0, i32 1), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %k, float 0.0, i32 1), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %unused, i32 0, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %m.v = load i32, ptr %m
  %m.next = add i32 %m.v, 1
  store i32 %m.next, ptr %m
  call void @consume(ptr %k)
  %k.cast = addrspacecast ptr %k to ptr addrspace(4)
  %k.back = addrspacecast ptr addrspace(4) %k.cast to ptr
  call void @consume(ptr %k.back)
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; An in-memory reduction reached through subscripts: their users count,
; the subscript calls themselves are never the update.
; CHECK-LABEL: Legality of function 'in_memory_subscript':
; CHECK-NEXT: SIMD loop at 'loop': legal
; CHECK-NEXT: in-memory reduction %a kind 1 (add) type [4 x i32] update call void @consume(ptr %a.sub)
; CHECK-NOT: reduction
; CHECK: allowed live-outs
define void @in_memory_subscript(i64 %n) {
entry:
  %a = alloca [4 x i32]
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %a, [4 x i32] zeroinitializer, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %a.sub = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8 0, i64 0, i64 4, ptr elementtype(i32) %a, i64 1, i64 0)
  call void @consume(ptr %a.sub)
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Loads of a private before the loop are its aliases, one each, found from
; the preheader backwards; a live-out
; value stored twice after the loop is one alias.
; CHECK-LABEL: Legality of function 'aliases':
; CHECK-NEXT: SIMD loop at 'loop': legal
; CHECK: private %x kind last type i32{{$}}
; CHECK-NEXT: alias %x.b{{$}}
; CHECK-NEXT: alias %x.a{{$}}
; CHECK-NEXT: alias %v{{$}}
; CHECK-NEXT: allowed live-outs
define void @aliases(ptr %a, i64 %n) {
entry:
  %x = alloca i32
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.LASTPRIVATE:TYPED"(ptr %x, i32 0, i32 1) ]
  %x.a = load i32, ptr %x
  br label %ph
ph:
  %x.b = load i32, ptr %x
  br label %loop
loop:
  %i = phi i64 [0, %ph], [%i.next, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %v.l = phi i32 [%v, %loop]
  store i32 %v.l, ptr %x
  br label %after
after:
  store i32 %v.l, ptr %x
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A pointer induction alone makes the loop legal; no main induction.
; CHECK-LABEL: Legality of function 'pointer_induction':
; CHECK-NEXT: SIMD loop at 'loop': legal
; CHECK-NEXT: induction %q kind 2 start %a
; CHECK-NEXT: main induction null
; CHECK-NEXT: widest induction type i64
define void @pointer_induction(ptr %a, ptr %end) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %q = phi ptr [%a, %region], [%q.next, %loop]
  store i32 0, ptr %q
  %q.next = getelementptr inbounds i32, ptr %q, i64 1
  %c = icmp ne ptr %q.next, %end
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Linear clause items in order, with their step and pointee type.
; CHECK-LABEL: Legality of function 'linears':
; CHECK-NEXT: SIMD loop at 'loop': legal
; CHECK: linear %l type i32 step 2{{$}}
; CHECK-NEXT: linear %pp type ptr pointee i16 step 1{{$}}
define void @linears(i64 %n) {
entry:
  %l = alloca i32
  %pp = alloca ptr
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.LINEAR:TYPED"(ptr %l, i32 0, i32 1, i32 2), "QUAL.OMP.LINEAR:TYPED.PTR_TO_PTR"(ptr %pp, i16 0, i32 1, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
