; How values vary across neighbouring work-items of dimension 0, one
; function per group of rows: arithmetic, shifts and masks, casts, calls,
; and control flow (divergent joins and loops, PHI cycles, an irreducible
; cycle). Without the built-in library's information nothing is proven.
; With the counters: each instruction is computed once and then only when
; an operand changed, and each branch's region is processed once.
;
; RUN: split-file %s %t
; RUN: zemyx-opt -disable-output -passes='require<sycl-kernel-builtin-info-analysis>,function(print<sycl-kernel-work-item-analysis>)' -sycl-kernel-builtin-lib=%S/Inputs/builtins.ll %t/arith.ll 2>&1 | FileCheck %t/arith.ll
; RUN: zemyx-opt -disable-output -passes='function(print<sycl-kernel-work-item-analysis>)' %t/arith.ll 2>&1 | FileCheck %t/arith.ll --check-prefix=NOLIB
; RUN: zemyx-opt -disable-output -passes='require<sycl-kernel-builtin-info-analysis>,function(print<sycl-kernel-work-item-analysis>)' -sycl-kernel-work-item-analysis-counters -sycl-kernel-builtin-lib=%S/Inputs/builtins.ll %t/control-flow.ll 2>&1 | FileCheck %t/control-flow.ll --check-prefixes=CHECK,COUNT
; RUN: zemyx-opt -disable-output -passes='require<sycl-kernel-builtin-info-analysis>,function(print<sycl-kernel-work-item-analysis>)' %t/private-arrays.ll 2>&1 | FileCheck %t/private-arrays.ll

;--- arith.ll
; CHECK-LABEL: dependencies of arith along dimension 0:
; CHECK-NEXT: CONSECUTIVE: %g0 =
; CHECK-NEXT: UNIFORM: %g1 =
; CHECK-NEXT: STRIDED: %times4 =
; CHECK-NEXT: STRIDED: %twice =
; CHECK-NEXT: STRIDED: %u.minus =
; CHECK-NEXT: CONSECUTIVE: %minus.u =
; CHECK-NEXT: RANDOM: %prod =
; CHECK-NEXT: PTR_CONSECUTIVE: %ptr =
; CHECK-NEXT: RANDOM: %load =
; CHECK-NEXT: STRIDED: %shl32 =
; CHECK-NEXT: CONSECUTIVE: %sext32 =
; CHECK-NEXT: STRIDED: %shl56 =
; CHECK-NEXT: RANDOM: %sext8 =
; CHECK-NEXT: STRIDED: %shladd =
; CHECK-NEXT: CONSECUTIVE: %sextadd =
; CHECK-NEXT: CONSECUTIVE: %low16 =
; CHECK-NEXT: RANDOM: %low8 =
; CHECK-NEXT: CONSECUTIVE: %t32 =
; CHECK-NEXT: RANDOM: %t8 =
; CHECK-NEXT: RANDOM: %z =
; CHECK-NEXT: CONSECUTIVE: %s =
; CHECK-NEXT: CONSECUTIVE: %fp =
; CHECK-NEXT: UNIFORM: %pure.u =
; CHECK-NEXT: RANDOM: %pure.c =
; CHECK-NEXT: RANDOM: %def =
; CHECK-NEXT: UNIFORM: ret void
; NOLIB-LABEL: dependencies of arith along dimension 0:
; NOLIB-NEXT: RANDOM: %g0 =
; NOLIB-NEXT: RANDOM: %g1 =
; NOLIB-NEXT: RANDOM: %times4 =
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
declare i64 @_Z13get_global_idj(i32)
declare i64 @_Z12get_local_idj(i32)
declare float @_Z4fabsf(float)
define float @defined(float %x) {
  ret float %x
}
define void @arith(ptr addrspace(1) %a, i64 %u, float %f) {
  %g0 = call i64 @_Z13get_global_idj(i32 0)
  %g1 = call i64 @_Z13get_global_idj(i32 1)
  %times4 = mul i64 %g0, 4
  %twice = add i64 %g0, %g0
  %u.minus = sub i64 %u, %g0
  %minus.u = sub i64 %g0, %u
  %prod = mul i64 %g0, %g0
  %ptr = getelementptr float, ptr addrspace(1) %a, i64 %g0
  %load = load float, ptr addrspace(1) %ptr
  %shl32 = shl i64 %g0, 32
  %sext32 = ashr i64 %shl32, 32
  %shl56 = shl i64 %g0, 56
  %sext8 = ashr i64 %shl56, 56
  %shladd = add i64 %shl32, %u
  %sextadd = ashr i64 %shladd, 32
  %low16 = and i64 %g0, 65535
  %low8 = and i64 %g0, 255
  %t32 = trunc i64 %g0 to i32
  %t8 = trunc i64 %g0 to i8
  %z = zext i32 %t32 to i64
  %s = sext i32 %t32 to i64
  %fp = sitofp i64 %g0 to float
  %pure.u = call float @_Z4fabsf(float %f)
  %pure.c = call float @_Z4fabsf(float %fp)
  %def = call float @defined(float %f)
  ret void
}

;--- control-flow.ll
; CHECK-LABEL: dependencies of diverge along dimension 0:
; CHECK: RANDOM: br i1 %c
; CHECK: UNIFORM: %t = add
; CHECK: RANDOM: %p = phi
; CHECK-NEXT: UNIFORM: %same = phi
; CHECK: divergent blocks: %then %else
; COUNT-NEXT: computations 9, most processing of one branch 1
; CHECK-LABEL: dependencies of uniform_merge along dimension 0:
; CHECK: UNIFORM: br i1 %c
; CHECK: STRIDED: %mixed = phi
; CHECK-NEXT: CONSECUTIVE: %both = phi
; CHECK-NEXT: CONSECUTIVE: %sel = select
; CHECK-NEXT: CONSECUTIVE: %const = select
; CHECK: divergent blocks:{{$}}
; COUNT-NEXT: computations 14, most processing of one branch 0
; CHECK-LABEL: dependencies of cycle along dimension 0:
; CHECK: CONSECUTIVE: %x = phi
; CHECK-NEXT: UNIFORM: %j = phi
; CHECK-NEXT: CONSECUTIVE: %x.next =
; CHECK-NEXT: UNIFORM: %j.next =
; CHECK-NEXT: UNIFORM: %done =
; CHECK-NEXT: UNIFORM: br i1 %done
; CHECK-NEXT: PTR_CONSECUTIVE: %out =
; CHECK-LABEL: dependencies of divergent_loop along dimension 0:
; CHECK: UNIFORM: %j = phi
; CHECK-NEXT: UNIFORM: %j.next =
; CHECK-NEXT: RANDOM: %done =
; CHECK-NEXT: RANDOM: br i1 %done
; CHECK-NEXT: RANDOM: store i64 %j.next
; CHECK: divergent blocks: %loop{{$}}
; COUNT-NEXT: most processing of one branch 1
; CHECK-LABEL: dependencies of irreducible along dimension 0:
; CHECK-NEXT: CONSECUTIVE: %g =
; CHECK-NEXT: RANDOM: br i1 %c
; CHECK-NEXT: RANDOM: %l = phi
; CHECK: divergent blocks: %left %right{{$}}
; COUNT-NEXT: most processing of one branch 1
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
declare i64 @_Z13get_global_idj(i32)
declare i64 @_Z12get_local_idj(i32)
define void @diverge(ptr addrspace(1) %a, i64 %u) {
entry:
  %l = call i64 @_Z12get_local_idj(i32 0)
  %c = icmp ult i64 %l, 4
  br i1 %c, label %then, label %else
then:
  %t = add i64 %u, 1
  br label %join
else:
  br label %join
join:
  %p = phi i64 [ %t, %then ], [ %u, %else ]
  %same = phi i64 [ %u, %then ], [ %u, %else ]
  store i64 %p, ptr addrspace(1) %a
  ret void
}
define void @uniform_merge(ptr addrspace(1) %a, i1 %c) {
entry:
  %g = call i64 @_Z13get_global_idj(i32 0)
  %g2 = add i64 %g, 7
  br i1 %c, label %then, label %join
then:
  br label %join
join:
  %mixed = phi i64 [ %g, %then ], [ 3, %entry ]
  %both = phi i64 [ %g, %then ], [ %g2, %entry ]
  %sel = select i1 %c, i64 %g, i64 %g2
  %const = select i1 true, i64 %g, i64 5
  ret void
}
define void @cycle(ptr addrspace(1) %a, i64 %n) {
entry:
  %g = call i64 @_Z13get_global_idj(i32 0)
  br label %loop
loop:
  %x = phi i64 [ %g, %entry ], [ %x.next, %loop ]
  %j = phi i64 [ 0, %entry ], [ %j.next, %loop ]
  %x.next = add i64 %x, 1
  %j.next = add i64 %j, 1
  %done = icmp eq i64 %j.next, %n
  br i1 %done, label %exit, label %loop
exit:
  %out = getelementptr i64, ptr addrspace(1) %a, i64 %x.next
  store i64 %j, ptr addrspace(1) %out
  ret void
}
define void @divergent_loop(ptr addrspace(1) %a) {
entry:
  %g = call i64 @_Z13get_global_idj(i32 0)
  br label %loop
loop:
  %j = phi i64 [ 0, %entry ], [ %j.next, %loop ]
  %j.next = add i64 %j, 1
  %done = icmp eq i64 %j.next, %g
  br i1 %done, label %exit, label %loop
exit:
  store i64 %j.next, ptr addrspace(1) %a
  ret void
}
define void @irreducible(ptr addrspace(1) %a, i1 %c, i64 %n) {
entry:
  %g = call i64 @_Z13get_global_idj(i32 0)
  br i1 %c, label %left, label %right
left:
  %l = phi i64 [ %g, %entry ], [ %r.next, %right ]
  %l.next = add i64 %l, 1
  %lc = icmp eq i64 %l.next, %n
  br i1 %lc, label %exit, label %right
right:
  %r = phi i64 [ 0, %entry ], [ %l.next, %left ]
  %r.next = add i64 %r, 2
  br label %left
exit:
  ret void
}

;--- private-arrays.ll
; A private array read element by element has consecutive addresses per
; lane (each lane's copy interleaved); one whose address escapes does not.
; CHECK-LABEL: dependencies of arrays along dimension 0:
; CHECK: PTR_CONSECUTIVE: %soa = alloca
; CHECK-NEXT: RANDOM: %escapes = alloca
; CHECK-NEXT: PTR_CONSECUTIVE: %elem = getelementptr
; CHECK-NEXT: RANDOM: %other = getelementptr
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
declare i64 @_Z13get_global_idj(i32)
define void @arrays(ptr addrspace(1) %out, i64 %i) {
  %soa = alloca [16 x float]
  %escapes = alloca [16 x float]
  %elem = getelementptr [16 x float], ptr %soa, i64 0, i64 %i
  %other = getelementptr [16 x float], ptr %escapes, i64 0, i64 %i
  store float 1.0, ptr %elem
  store ptr %escapes, ptr addrspace(1) %out
  ret void
}
