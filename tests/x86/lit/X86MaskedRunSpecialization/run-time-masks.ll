; A block's stretch from the first to the last masked access of local memory
; under one run-time mask, holding a store, in a loop, runs in one copy per
; mask value that sets a leading run of a power of two lanes (a switch on the
; frozen mask bits), the accesses plain accesses of the run there, and in the
; original copy for any other value; what the stretch defines reaches later
; code through a join. Masks of other kinds, stretches outside loops, of other
; memory, without a store or holding a call, and the option off stay as they
; are; llc below level 1 does not run the pass.
;
; RUN: zemyx-opt -mcpu=x86-64-v4 -passes=x86-masked-run-specialization -S %s | FileCheck %s
; RUN: zemyx-opt -mcpu=x86-64-v4 -passes=x86-masked-run-specialization \
; RUN:   -x86-specialize-masked-runs=false -S %s | FileCheck %s --check-prefix=OFF
; RUN: llc-22 --load=%plugin -O0 -mcpu=x86-64-v4 -stop-after=x86-inst-combine %s -o - \
; RUN:   | FileCheck %s --check-prefix=OFF
; The 16-lane tree reduction in a loop: each run length's copy stores and
; loads again with plain 512-, 256-, 128-, 64- and 32-bit accesses; only the
; original copy keeps masked ones.
; RUN: llc-22 --load=%plugin -O2 -mcpu=x86-64-v4 %s -o - | FileCheck %s --check-prefix=ASM

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

; CHECK-LABEL: define void @reduce16(
; CHECK:       [[SPLAT:%.*]] = shufflevector
; CHECK-NEXT:    [[MASK:%.*]] = icmp ult <16 x i32> <i32 0, i32 1,
; CHECK-NEXT:    [[HIGH:%.*]] = getelementptr float, ptr addrspace(3) %t, i64 %s
; CHECK-NEXT:    [[BITS:%.*]] = bitcast <16 x i1> [[MASK]] to i16
; CHECK-NEXT:    [[FROZEN:%.*]] = freeze i16 [[BITS]]
; CHECK-NEXT:    switch i16 [[FROZEN]], label %[[ANY:.*]] [
; CHECK-NEXT:      i16 1, label %[[RUN1:.*]]
; CHECK-NEXT:      i16 3, label %[[RUN2:.*]]
; CHECK-NEXT:      i16 15, label %[[RUN4:.*]]
; CHECK-NEXT:      i16 255, label %[[RUN8:.*]]
; CHECK-NEXT:      i16 -1, label %[[RUN16:.*]]
; CHECK-NEXT:    ]
; CHECK:       [[ANY]]:
; CHECK-NEXT:    [[A:%.*]] = call <16 x float> @llvm.masked.load.v16f32.p3(ptr addrspace(3) align 4 [[HIGH]], <16 x i1> [[MASK]], <16 x float> poison)
; CHECK-NEXT:    [[B:%.*]] = call <16 x float> @llvm.masked.load.v16f32.p3(ptr addrspace(3) align 4 %t, <16 x i1> [[MASK]], <16 x float> poison)
; CHECK-NEXT:    [[SUM:%.*]] = fadd <16 x float> [[A]], [[B]]
; CHECK-NEXT:    call void @llvm.masked.store.v16f32.p3(<16 x float> [[SUM]], ptr addrspace(3) align 4 %t, <16 x i1> [[MASK]])
; CHECK-NEXT:    br label %[[JOIN:.*]]
; CHECK:       [[RUN1]]:
; CHECK-NEXT:    load float, ptr addrspace(3) [[HIGH]], align 4
; CHECK-NEXT:    insertelement
; CHECK-NEXT:    shufflevector
; CHECK:         load float, ptr addrspace(3) %t, align 4
; CHECK:         store float {{%.*}}, ptr addrspace(3) %t, align 4
; CHECK-NEXT:    br label %[[JOIN]]
; CHECK:       [[RUN2]]:
; CHECK-NEXT:    load <2 x float>, ptr addrspace(3) [[HIGH]], align 4
; CHECK-NOT:     masked
; CHECK:         store <2 x float> {{%.*}}, ptr addrspace(3) %t, align 4
; CHECK-NEXT:    br label %[[JOIN]]
; CHECK:       [[RUN4]]:
; CHECK-NEXT:    load <4 x float>, ptr addrspace(3) [[HIGH]], align 4
; CHECK-NOT:     masked
; CHECK:         store <4 x float> {{%.*}}, ptr addrspace(3) %t, align 4
; CHECK:       [[RUN8]]:
; CHECK-NEXT:    load <8 x float>, ptr addrspace(3) [[HIGH]], align 4
; CHECK-NOT:     masked
; CHECK:         store <8 x float> {{%.*}}, ptr addrspace(3) %t, align 4
; CHECK:       [[RUN16]]:
; CHECK-NEXT:    [[A16:%.*]] = load <16 x float>, ptr addrspace(3) [[HIGH]], align 4
; CHECK-NEXT:    [[B16:%.*]] = load <16 x float>, ptr addrspace(3) %t, align 4
; CHECK-NEXT:    [[S16:%.*]] = fadd <16 x float> [[A16]], [[B16]]
; CHECK-NEXT:    store <16 x float> [[S16]], ptr addrspace(3) %t, align 4
; CHECK-NEXT:    br label %[[JOIN]]
; CHECK:       [[JOIN]]:
; CHECK-NEXT:    [[SUMS:%.*]] = phi <16 x float> [ [[SUM]], %[[ANY]] ], [ {{%.*}}, %[[RUN1]] ], [ {{%.*}}, %[[RUN2]] ], [ {{%.*}}, %[[RUN4]] ], [ {{%.*}}, %[[RUN8]] ], [ [[S16]], %[[RUN16]] ]
; CHECK-NEXT:    extractelement <16 x float> [[SUMS]], i64 0
; OFF-LABEL: define void @reduce16(
; OFF-NOT:     switch
; OFF:         call void @llvm.masked.store.v16f32.p3(
; OFF-NOT:     switch
; OFF:         ret void
;
; ASM-LABEL: reduce16:
; ASM-DAG:     vmovups %zmm{{[0-9]+}}, (%[[T:[a-z0-9]+]]){{$}}
; ASM-DAG:     vmovups %ymm{{[0-9]+}}, (%[[T]]){{$}}
; ASM-DAG:     vmovups %xmm{{[0-9]+}}, (%[[T]]){{$}}
; ASM-DAG:     vmovlps %xmm{{[0-9]+}}, (%[[T]]){{$}}
; ASM-DAG:     vmovss %xmm{{[0-9]+}}, (%[[T]]){{$}}
; ASM-DAG:     vmovups %zmm{{[0-9]+}}, (%[[T]]) {%k{{[0-9]}}}
; ASM:         retq
define void @reduce16(ptr addrspace(3) %t, ptr addrspace(1) %out, i64 %n) {
entry:
  br label %round

round:
  %s = phi i64 [ %n, %entry ], [ %half, %round ]
  %narrow = trunc i64 %s to i32
  %ins = insertelement <16 x i32> poison, i32 %narrow, i64 0
  %splat = shufflevector <16 x i32> %ins, <16 x i32> poison, <16 x i32> zeroinitializer
  %mask = icmp ult <16 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7, i32 8, i32 9, i32 10, i32 11, i32 12, i32 13, i32 14, i32 15>, %splat
  %high = getelementptr float, ptr addrspace(3) %t, i64 %s
  %a = call <16 x float> @llvm.masked.load.v16f32.p3(ptr addrspace(3) align 4 %high, <16 x i1> %mask, <16 x float> poison)
  %b = call <16 x float> @llvm.masked.load.v16f32.p3(ptr addrspace(3) align 4 %t, <16 x i1> %mask, <16 x float> poison)
  %sum = fadd <16 x float> %a, %b
  call void @llvm.masked.store.v16f32.p3(<16 x float> %sum, ptr addrspace(3) align 4 %t, <16 x i1> %mask)
  %first = extractelement <16 x float> %sum, i64 0
  store float %first, ptr addrspace(1) %out, align 4
  %half = lshr i64 %s, 1
  %more = icmp ne i64 %half, 0
  br i1 %more, label %round, label %done

done:
  ret void
}

; Eight lanes (a 256-bit tier): runs of 1, 2, 4 and 8 lanes, an i8 switch.
; Only the stretch is copied: the load of global memory after the last local
; access stays behind the join.
; CHECK-LABEL: define void @eight_lanes(
; CHECK:         [[BITS8:%.*]] = bitcast <8 x i1> %m to i8
; CHECK-NEXT:    [[FROZEN8:%.*]] = freeze i8 [[BITS8]]
; CHECK-NEXT:    switch i8 [[FROZEN8]], label %{{.*}} [
; CHECK-NEXT:      i8 1, label
; CHECK-NEXT:      i8 3, label
; CHECK-NEXT:      i8 15, label
; CHECK-NEXT:      i8 -1, label
; CHECK-NEXT:    ]
; CHECK:       masked.run.1:
; CHECK-NEXT:    [[LANE:%.*]] = extractelement <8 x i32> %v, i64 0
; CHECK-NEXT:    store i32 [[LANE]], ptr addrspace(3) %p, align 32
; CHECK-NEXT:    load i32, ptr addrspace(3) %q, align 4
; CHECK:       masked.run.join:
; CHECK-NEXT:    [[R:%.*]] = phi <8 x i32>
; CHECK-NEXT:    call <8 x i32> @llvm.masked.load.v8i32.p1(ptr addrspace(1) align 4 %g, <8 x i1> %m, <8 x i32> [[R]])
define void @eight_lanes(ptr addrspace(3) %p, ptr addrspace(3) %q, ptr addrspace(1) %g, <8 x i32> %v, <8 x i1> %m, i1 %c) {
entry:
  br label %loop

loop:
  call void @llvm.masked.store.v8i32.p3(<8 x i32> %v, ptr addrspace(3) align 32 %p, <8 x i1> %m)
  %r = call <8 x i32> @llvm.masked.load.v8i32.p3(ptr addrspace(3) align 4 %q, <8 x i1> %m, <8 x i32> zeroinitializer)
  %x = call <8 x i32> @llvm.masked.load.v8i32.p1(ptr addrspace(1) align 4 %g, <8 x i1> %m, <8 x i32> %r)
  store <8 x i32> %x, ptr addrspace(1) %g, align 4
  br i1 %c, label %loop, label %done

done:
  ret void
}

; Left alone: a stretch outside a loop; masked accesses of global memory; of
; local memory without a store; a stretch holding a call; constant masks
; (the instruction combine's); two masks each with half the accesses, where
; only the group holding the store is specialised.
; CHECK-LABEL: define void @not_in_a_loop(
; CHECK-NOT:     switch
; CHECK:         ret void
define void @not_in_a_loop(ptr addrspace(3) %p, <8 x i32> %v, <8 x i1> %m) {
  call void @llvm.masked.store.v8i32.p3(<8 x i32> %v, ptr addrspace(3) align 4 %p, <8 x i1> %m)
  ret void
}

; CHECK-LABEL: define void @kept_in_loops(
; CHECK-NOT:     switch
; CHECK:         ret void
define void @kept_in_loops(ptr addrspace(1) %g, ptr addrspace(3) %p, <8 x i32> %v, <8 x i1> %m, i1 %c) {
entry:
  br label %global

global:
  %g1 = call <8 x i32> @llvm.masked.load.v8i32.p1(ptr addrspace(1) align 4 %g, <8 x i1> %m, <8 x i32> zeroinitializer)
  call void @llvm.masked.store.v8i32.p1(<8 x i32> %g1, ptr addrspace(1) align 4 %g, <8 x i1> %m)
  br i1 %c, label %global, label %loads

loads:
  %l1 = call <8 x i32> @llvm.masked.load.v8i32.p3(ptr addrspace(3) align 4 %p, <8 x i1> %m, <8 x i32> zeroinitializer)
  store <8 x i32> %l1, ptr addrspace(1) %g, align 4
  br i1 %c, label %loads, label %call

call:
  %l2 = call <8 x i32> @llvm.masked.load.v8i32.p3(ptr addrspace(3) align 4 %p, <8 x i1> %m, <8 x i32> zeroinitializer)
  call void @opaque()
  call void @llvm.masked.store.v8i32.p3(<8 x i32> %l2, ptr addrspace(3) align 4 %p, <8 x i1> %m)
  br i1 %c, label %call, label %constant

constant:
  call void @llvm.masked.store.v8i32.p3(<8 x i32> %v, ptr addrspace(3) align 4 %p, <8 x i1> <i1 true, i1 true, i1 false, i1 false, i1 false, i1 false, i1 false, i1 false>)
  br i1 %c, label %constant, label %done

done:
  ret void
}

; CHECK-LABEL: define void @two_masks(
; CHECK:         bitcast <8 x i1> %store.mask to i8
; CHECK-NOT:     bitcast <8 x i1> %load.mask
; CHECK:         ret void
define void @two_masks(ptr addrspace(3) %p, ptr addrspace(1) %g, <8 x i32> %v, <8 x i1> %load.mask, <8 x i1> %store.mask, i1 %c) {
entry:
  br label %loop

loop:
  %l = call <8 x i32> @llvm.masked.load.v8i32.p3(ptr addrspace(3) align 4 %p, <8 x i1> %load.mask, <8 x i32> zeroinitializer)
  call void @llvm.masked.store.v8i32.p3(<8 x i32> %v, ptr addrspace(3) align 4 %p, <8 x i1> %store.mask)
  store <8 x i32> %l, ptr addrspace(1) %g, align 4
  br i1 %c, label %loop, label %done

done:
  ret void
}

declare void @opaque()
declare <16 x float> @llvm.masked.load.v16f32.p3(ptr addrspace(3), <16 x i1>, <16 x float>)
declare void @llvm.masked.store.v16f32.p3(<16 x float>, ptr addrspace(3), <16 x i1>)
declare <8 x i32> @llvm.masked.load.v8i32.p3(ptr addrspace(3), <8 x i1>, <8 x i32>)
declare void @llvm.masked.store.v8i32.p3(<8 x i32>, ptr addrspace(3), <8 x i1>)
declare <8 x i32> @llvm.masked.load.v8i32.p1(ptr addrspace(1), <8 x i1>, <8 x i32>)
declare void @llvm.masked.store.v8i32.p1(<8 x i32>, ptr addrspace(1), <8 x i1>)
