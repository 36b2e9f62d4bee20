; How each value of a loop changes per iteration, with its constant step.
;
; RUN: zemyx-opt -disable-output -passes='loop(print<sycl-kernel-loop-wi-analysis>)' %s 2>&1 | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; CHECK-LABEL: loop work-item values of loop loop in steps:
; CHECK-NEXT: %i STRIDED stride 4
; CHECK-NEXT: %j STRIDED stride 8
; CHECK-NEXT: %f STRIDED stride 5.000000e-01
; CHECK-NEXT: %minus.one STRIDED stride 4
; CHECK-NEXT: %one.minus STRIDED stride -4
; CHECK-NEXT: %twice STRIDED{{$}}
; CHECK-NEXT: %square RANDOM
; CHECK-NEXT: %masked RANDOM
; CHECK-NEXT: %narrow STRIDED stride 4
; CHECK-NEXT: %zext RANDOM
; The 32-bit value wraps past 2^31, and its sign extension jumps by 2^32.
; CHECK-NEXT: %sext RANDOM
; CHECK-NEXT: %to.i8 RANDOM
; CHECK-NEXT: %to.i16 STRIDED stride 4
; CHECK-NEXT: %narrow.fp RANDOM
; CHECK-NEXT: %wide.fp STRIDED stride 4.000000e+00
; CHECK-NEXT: %insert RANDOM stride 4 intermediate
; CHECK-NEXT: %splat STRIDED stride 4
; CHECK-NEXT: %lanes STRIDED stride 4
; CHECK-NEXT: %insert.down RANDOM stride 4 intermediate
; CHECK-NEXT: %splat.down STRIDED stride 4
; CHECK-NEXT: %lanes.down STRIDED stride 4
; CHECK-NEXT: %insert.8 RANDOM
; CHECK-NEXT: %splat.8 RANDOM
; CHECK-NEXT: %insert.n UNIFORM
; CHECK-NEXT: %splat.n UNIFORM
; CHECK-NEXT: %lane.2 STRIDED stride 4
; CHECK-NEXT: %loaded RANDOM
; CHECK-NEXT: %from.load RANDOM
; CHECK-NEXT: %i.next STRIDED stride 4
; CHECK-NEXT: %j.next STRIDED stride 8
; CHECK-NEXT: %f.next STRIDED{{$}}
; CHECK-NEXT: %more RANDOM
define void @steps(ptr %out, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %j = phi i64 [ 0, %entry ], [ %j.next, %loop ]
  %f = phi float [ 0.0, %entry ], [ %f.next, %loop ]
  %minus.one = sub i64 %i, 1
  %one.minus = sub i64 1, %i
  %twice = mul i64 %i, 2
  %square = mul i64 %i, %i
  %masked = and i64 %i, 7
  %narrow = trunc i64 %i to i32
  %zext = zext i32 %narrow to i64
  %sext = sext i32 %narrow to i64
  %to.i8 = trunc i32 %narrow to i8
  %to.i16 = trunc i32 %narrow to i16
  %narrow.fp = sitofp i32 %narrow to float
  %wide.fp = sitofp i64 %i to float
  %insert = insertelement <4 x i64> poison, i64 %i, i64 0
  %splat = shufflevector <4 x i64> %insert, <4 x i64> poison, <4 x i32> zeroinitializer
  %lanes = add <4 x i64> %splat, <i64 0, i64 1, i64 2, i64 3>
  %insert.down = insertelement <4 x i64> poison, i64 %i, i64 0
  %splat.down = shufflevector <4 x i64> %insert.down, <4 x i64> poison, <4 x i32> zeroinitializer
  %lanes.down = add <4 x i64> <i64 0, i64 -1, i64 -2, i64 -3>, %splat.down
  %insert.8 = insertelement <4 x i64> poison, i64 %j, i64 0
  %splat.8 = shufflevector <4 x i64> %insert.8, <4 x i64> poison, <4 x i32> zeroinitializer
  %insert.n = insertelement <4 x i64> poison, i64 %n, i64 0
  %splat.n = shufflevector <4 x i64> %insert.n, <4 x i64> poison, <4 x i32> zeroinitializer
  %lane.2 = extractelement <4 x i64> %lanes, i64 2
  %loaded = load i64, ptr %out
  %from.load = add i64 %loaded, %i
  store <4 x i64> %lanes, ptr %out
  store <4 x i64> %lanes.down, ptr %out
  store <4 x i64> %splat.8, ptr %out
  store <4 x i64> %splat.n, ptr %out
  store i64 %square, ptr %out
  %i.next = add i64 %i, 4
  %j.next = add i64 %j, 8
  %f.next = fadd float %f, 0.5
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  ret void
}

; Values of an inner loop are random for the outer loop; in the inner loop
; its own counter is strided.
; CHECK-LABEL: loop work-item values of loop inner in nested:
; CHECK-NEXT: %k STRIDED stride 1
; CHECK-NEXT: %k.next STRIDED stride 1
; CHECK-NEXT: %in.inner STRIDED stride 1
; CHECK-NEXT: %inner.more RANDOM
; CHECK-LABEL: loop work-item values of loop outer in nested:
; CHECK-NEXT: %i STRIDED stride 1
; CHECK-NEXT: %k RANDOM
; CHECK-NEXT: %k.next RANDOM
; CHECK-NEXT: %in.inner RANDOM
; CHECK-NEXT: %inner.more RANDOM
; CHECK-NEXT: %i.next STRIDED stride 1
; CHECK-NEXT: %more RANDOM
define void @nested(ptr %out, i64 %n) {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.latch ]
  br label %inner
inner:
  %k = phi i64 [ 0, %outer ], [ %k.next, %inner ]
  %k.next = add i64 %k, 1
  %in.inner = add i64 %k, %i
  store i64 %in.inner, ptr %out
  %inner.more = icmp ult i64 %k.next, %n
  br i1 %inner.more, label %inner, label %outer.latch
outer.latch:
  %i.next = add i64 %i, 1
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %outer, label %exit
exit:
  ret void
}
