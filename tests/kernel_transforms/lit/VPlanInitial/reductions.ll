; Reductions of the initial plan: a recognised sum; a clause reduction
; promoted to a PHI, whose exit completion finds and whose unused memory is
; dropped; one kept in memory (memory-only); one on a field address, whose
; base is start and memory (both GEP forms); a float maximum through
; llvm.maxnum with the exit's fast-math flags.
;
; RUN: zemyx-opt -passes='print<vplan-initial>' -disable-output %s 2>&1 | FileCheck %s

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare float @llvm.maxnum.f32(float, float)

; CHECK-LABEL: Initial VPlan of function 'auto_sum':
; CHECK:      Entities of loop at
; CHECK-NEXT:   reduction red kind 1 unsigned type i32 start i32 0 exit %vp.s.next linked [%vp.s, %vp.s.next]{{$}}
; CHECK-NEXT:   induction kind 1
; CHECK-NEXT:   loop induction %vp.i
; CHECK-NEXT:   import error 0
define i32 @auto_sum(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %s = phi i32 [0, %region], [%s.next, %loop]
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

; CHECK-LABEL: Initial VPlan of function 'promoted':
; CHECK:      Entities of loop at
; CHECK-NEXT:   reduction red kind 1 signed type i32 start %vp.s0 exit %vp.s.next linked [%vp.s, %vp.s.next]{{$}}
; CHECK-NEXT:   induction kind 1
; CHECK-NEXT:   loop induction %vp.i
define void @promoted(ptr %a, i64 %n) {
entry:
  %sp = alloca i32
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %sp, i32 0, i32 1) ]
  br label %ph
ph:
  %s0 = load i32, ptr %sp
  br label %loop
loop:
  %i = phi i64 [0, %ph], [%i.next, %loop]
  %s = phi i32 [%s0, %ph], [%s.next, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %s.next = add i32 %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %s.l = phi i32 [%s.next, %loop]
  store i32 %s.l, ptr %sp
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Initial VPlan of function 'in_memory':
; CHECK:      Entities of loop at
; CHECK-NEXT:   reduction red kind 1 unsigned type i32 start %vp.m exit none memory-only linked [] memory %vp.m{{$}}
; CHECK-NEXT:   induction kind 1
define void @in_memory(i64 %n) {
entry:
  %m = alloca i32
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

; CHECK-LABEL: Initial VPlan of function 'field':
; CHECK:      Entities of loop at
; CHECK-NEXT:   reduction red kind 1 unsigned type i32 start %vp.st exit none memory-only linked [] memory %vp.st aliases [%vp.f -> getelementptr detached]{{$}}
; CHECK-NEXT:   reduction red kind 1 unsigned type i32 start %vp.su exit none memory-only linked [] memory %vp.su aliases [%vp.g -> getelementptr detached]{{$}}
define void @field(i64 %n) {
entry:
  %st = alloca { i32, i32 }
  %su = alloca { i32, i32 }
  %f = getelementptr inbounds { i32, i32 }, ptr %st, i32 0, i32 1
  %g = getelementptr i8, ptr %su, i64 4
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %f, i32 0, i32 1), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %g, i32 0, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %f.v = load i32, ptr %f
  %f.next = add i32 %f.v, 1
  store i32 %f.next, ptr %f
  %g.v = load i32, ptr %g
  %g.next = add i32 %g.v, 1
  store i32 %g.next, ptr %g
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Initial VPlan of function 'float_max':
; CHECK:      Entities of loop at
; CHECK-NEXT:   reduction minmax.red kind 13 signed fmf nnan nsz type float start %vp.f0 exit %vp.f.next linked [%vp.f, %vp.f.next]{{$}}
define void @float_max(ptr %a, i64 %n) {
entry:
  %fp = alloca float
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.REDUCTION.MAX:TYPED"(ptr %fp, float 0.0, i32 1) ]
  br label %ph
ph:
  %f0 = load float, ptr %fp
  br label %loop
loop:
  %i = phi i64 [0, %ph], [%i.next, %loop]
  %f = phi float [%f0, %ph], [%f.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  %w = load float, ptr %p
  %f.next = call nnan nsz float @llvm.maxnum.f32(float %f, float %w)
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %f.l = phi float [%f.next, %loop]
  store float %f.l, ptr %fp
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
