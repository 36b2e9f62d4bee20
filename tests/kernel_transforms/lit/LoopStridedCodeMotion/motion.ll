; Strided vector values of a work-item loop are computed once in the
; preheader and advanced by one addition per iteration.
;
; RUN: zemyx-opt -S -passes='loop-mssa(sycl-kernel-loop-strided-code-motion)' -verify-memoryssa %s | FileCheck %s
; Disabled (the benchmarks' yardstick), nothing moves.
; RUN: zemyx-opt -S -passes='loop-mssa(sycl-kernel-loop-strided-code-motion)' -sycl-kernel-disable-loop-strided-code-motion %s | FileCheck %s --check-prefix=DISABLED
; DISABLED-NOT: strided.add

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare void @llvm.assume(i1)

; A vector loop stepping by 4 with splat(i) + <0, 1, 2, 3>: the splat and the
; lanes move (i replaced by its start), the lanes get a PHI stepping by 4;
; i keeps only its increment.
; CHECK-LABEL: define void @lanes(
; CHECK: entry:
; CHECK-NEXT: %insert = insertelement <4 x i64> poison, i64 %start, i64 0
; CHECK-NEXT: %splat = shufflevector <4 x i64> %insert, <4 x i64> poison, <4 x i32> zeroinitializer
; CHECK-NEXT: %lanes = add nuw <4 x i64> %splat, <i64 0, i64 1, i64 2, i64 3>
; CHECK-NEXT: br label %loop
; CHECK: loop:
; CHECK-NEXT: %i = phi i64 [ %start, %entry ], [ %i.next, %loop ]
; CHECK-NEXT: [[LANES:%.*]] = phi <4 x i64> [ %lanes, %entry ], [ %strided.add, %loop ]
; CHECK-NEXT: store <4 x i64> [[LANES]], ptr %out
; CHECK-NEXT: %i.next = add i64 %i, 4
; CHECK: %strided.add = add nuw <4 x i64> [[LANES]], splat (i64 4)
define void @lanes(ptr %out, i64 %start, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ %start, %entry ], [ %i.next, %loop ]
  %insert = insertelement <4 x i64> poison, i64 %i, i64 0
  %splat = shufflevector <4 x i64> %insert, <4 x i64> poison, <4 x i32> zeroinitializer
  %lanes = add nuw <4 x i64> %splat, <i64 0, i64 1, i64 2, i64 3>
  store <4 x i64> %lanes, ptr %out
  %i.next = add i64 %i, 4
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  ret void
}

; A scalar strided value alone is not worth a PHI; neither is a value only
; an assumption reads; nor floating-point work without fast-math flags (the
; integer lanes under it still move); nor anything fed by a load.
; CHECK-LABEL: define void @stay(
; CHECK: entry:
; CHECK-NEXT: %insert.f = insertelement <4 x i64> poison, i64 0, i64 0
; CHECK-NEXT: %splat.f = shufflevector
; CHECK-NEXT: %lanes.f = add <4 x i64> %splat.f, <i64 0, i64 1, i64 2, i64 3>
; CHECK-NEXT: br label %loop
; CHECK: loop:
; CHECK-NEXT: %i = phi i64
; CHECK-NEXT: [[LANES:%.*]] = phi <4 x i64> [ %lanes.f, %entry ], [ %strided.add, %loop ]
; CHECK-NEXT: %scalar = add i64 %i, 7
; CHECK: %assumed = add <4 x i64> %splat, <i64 0, i64 1, i64 2, i64 3>
; CHECK: %float = sitofp <4 x i64> [[LANES]] to <4 x float>
; CHECK-NEXT: %half = fmul <4 x float> %float
; CHECK: %lanes.l = add <4 x i64> %splat.l
; CHECK: %strided.add = add <4 x i64> [[LANES]], splat (i64 4)
; CHECK-NEXT: br i1 %more
define void @stay(ptr %out, ptr %p, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %scalar = add i64 %i, 7
  store i64 %scalar, ptr %out
  %insert = insertelement <4 x i64> poison, i64 %i, i64 0
  %splat = shufflevector <4 x i64> %insert, <4 x i64> poison, <4 x i32> zeroinitializer
  %assumed = add <4 x i64> %splat, <i64 0, i64 1, i64 2, i64 3>
  %small = icmp ult <4 x i64> %assumed, splat (i64 2147483648)
  %small.0 = extractelement <4 x i1> %small, i64 0
  call void @llvm.assume(i1 %small.0)
  %insert.f = insertelement <4 x i64> poison, i64 %i, i64 0
  %splat.f = shufflevector <4 x i64> %insert.f, <4 x i64> poison, <4 x i32> zeroinitializer
  %lanes.f = add <4 x i64> %splat.f, <i64 0, i64 1, i64 2, i64 3>
  %float = sitofp <4 x i64> %lanes.f to <4 x float>
  %half = fmul <4 x float> %float, splat (float 5.000000e-01)
  store <4 x float> %half, ptr %out
  %loaded = load i64, ptr %p
  %insert.l = insertelement <4 x i64> poison, i64 %loaded, i64 0
  %splat.l = shufflevector <4 x i64> %insert.l, <4 x i64> poison, <4 x i32> zeroinitializer
  %lanes.l = add <4 x i64> %splat.l, <i64 0, i64 1, i64 2, i64 3>
  store <4 x i64> %lanes.l, ptr %out
  %i.next = add i64 %i, 4
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  ret void
}

; With fast-math flags too, the conversions of the lanes stay in the loop,
; converting the carried integer lanes in every iteration: a float carried
; across iterations rounds at every step (past 2^24 it drifts from the
; conversion of the id, and a step below half the spacing never moves it).
; Signed and unsigned, to float and to double; what reads the converted
; lanes stays with them.
; CHECK-LABEL: define void @scaled(
; CHECK: entry:
; CHECK-NEXT: %scale.insert = insertelement
; CHECK-NEXT: %scale.splat = shufflevector
; CHECK-NEXT: %insert = insertelement <4 x i64> poison, i64 0, i64 0
; CHECK-NEXT: %splat = shufflevector
; CHECK-NEXT: %lanes = add <4 x i64> %splat, <i64 0, i64 1, i64 2, i64 3>
; CHECK-NEXT: br label %loop
; CHECK: loop:
; CHECK-NEXT: %i = phi i64
; CHECK-NEXT: [[LANES:%.*]] = phi <4 x i64> [ %lanes, %entry ], [ %strided.add, %loop ]
; CHECK-NEXT: %float = sitofp <4 x i64> [[LANES]] to <4 x float>
; CHECK-NEXT: %half = fmul fast <4 x float> %float, %scale.splat
; CHECK-NEXT: store <4 x float> %half, ptr %out
; CHECK-NEXT: %ufloat = uitofp <4 x i64> [[LANES]] to <4 x float>
; CHECK-NEXT: %uhalf = fmul fast <4 x float> %ufloat, %scale.splat
; CHECK-NEXT: store <4 x float> %uhalf, ptr %out
; CHECK-NEXT: %double = sitofp <4 x i64> [[LANES]] to <4 x double>
; CHECK-NEXT: %dplus = fadd fast <4 x double> %double, splat (double 5.000000e-01)
; CHECK-NEXT: store <4 x double> %dplus, ptr %out
; CHECK: %strided.add = add <4 x i64> [[LANES]], splat (i64 4)
; CHECK-NOT: fadd
; CHECK: ret void
define void @scaled(ptr %out, float %scale, i64 %n) {
entry:
  %scale.insert = insertelement <4 x float> poison, float %scale, i64 0
  %scale.splat = shufflevector <4 x float> %scale.insert, <4 x float> poison, <4 x i32> zeroinitializer
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %insert = insertelement <4 x i64> poison, i64 %i, i64 0
  %splat = shufflevector <4 x i64> %insert, <4 x i64> poison, <4 x i32> zeroinitializer
  %lanes = add <4 x i64> %splat, <i64 0, i64 1, i64 2, i64 3>
  %float = sitofp <4 x i64> %lanes to <4 x float>
  %half = fmul fast <4 x float> %float, %scale.splat
  store <4 x float> %half, ptr %out
  %ufloat = uitofp <4 x i64> %lanes to <4 x float>
  %uhalf = fmul fast <4 x float> %ufloat, %scale.splat
  store <4 x float> %uhalf, ptr %out
  %double = sitofp <4 x i64> %lanes to <4 x double>
  %dplus = fadd fast <4 x double> %double, splat (double 0.5)
  store <4 x double> %dplus, ptr %out
  %i.next = add i64 %i, 4
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  ret void
}

; Nothing moves in a function that must not be optimised.
; CHECK-LABEL: define void @not_optimised(
; CHECK: loop:
; CHECK-NEXT: %i = phi
; CHECK-NEXT: %insert = insertelement
define void @not_optimised(ptr %out, i64 %n) noinline optnone {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %insert = insertelement <4 x i64> poison, i64 %i, i64 0
  %splat = shufflevector <4 x i64> %insert, <4 x i64> poison, <4 x i32> zeroinitializer
  %lanes = add <4 x i64> %splat, <i64 0, i64 1, i64 2, i64 3>
  store <4 x i64> %lanes, ptr %out
  %i.next = add i64 %i, 4
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  ret void
}

; A scalar strided value that also feeds the lanes: one PHI for the lanes,
; and the scalar's other users read its lane 0.
; CHECK-LABEL: define void @shared_phi(
; CHECK: entry:
; CHECK-NEXT: %x = add i64 0, 3
; CHECK-NEXT: %insert = insertelement <4 x i64> poison, i64 %x, i64 0
; CHECK-NEXT: %splat = shufflevector
; CHECK-NEXT: %lanes = add <4 x i64> %splat, <i64 0, i64 1, i64 2, i64 3>
; CHECK: loop:
; CHECK-NEXT: %i = phi i64
; CHECK-NEXT: [[LANES:%.*]] = phi <4 x i64> [ %lanes, %entry ], [ %strided.add, %loop ]
; CHECK-NEXT: [[X:%.*]] = extractelement <4 x i64> [[LANES]], i64 0
; CHECK-NEXT: store i64 [[X]], ptr %p
; CHECK-NEXT: store <4 x i64> [[LANES]], ptr %out
; CHECK-NOT: phi
; CHECK: %strided.add = add <4 x i64> [[LANES]], splat (i64 4)
define void @shared_phi(ptr %out, ptr %p, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %x = add i64 %i, 3
  store i64 %x, ptr %p
  %insert = insertelement <4 x i64> poison, i64 %x, i64 0
  %splat = shufflevector <4 x i64> %insert, <4 x i64> poison, <4 x i32> zeroinitializer
  %lanes = add <4 x i64> %splat, <i64 0, i64 1, i64 2, i64 3>
  store <4 x i64> %lanes, ptr %out
  %i.next = add i64 %i, 4
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  ret void
}
