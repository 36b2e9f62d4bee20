; The static cost of a function: each instruction's weight times its
; block's probability (1 / 2^n for n blocks in its post-dominance frontier)
; times its loops' iterations (32 per loop without a proven trip count);
; and the VF proposed before vectorisation. The target's costs (loads and
; stores outside loops, intrinsics) are only compared with each other.
;
; RUN: split-file %s %t
; RUN: zemyx-opt -disable-output -passes='function(print<sycl-kernel-weighted-inst-count-analysis>)' %t/shapes.ll 2>&1 | FileCheck %t/shapes.ll
; RUN: zemyx-opt -disable-output -passes='function(print<sycl-kernel-weighted-inst-count-analysis>)' %t/hostile.ll 2>&1 | FileCheck %t/hostile.ll
; RUN: zemyx-opt -disable-output -passes='function(print<sycl-kernel-weighted-inst-count-analysis>)' %t/vector.ll 2>&1 | FileCheck %t/vector.ll
; RUN: zemyx-opt -disable-output -mcpu=tarvo3 -passes='function(print<sycl-kernel-weighted-inst-count-analysis>)' %t/memory.ll 2>&1 | FileCheck %t/memory.ll
; RUN: zemyx-opt -disable-output -mcpu=tarvo1 -passes='function(print<sycl-kernel-weighted-inst-count-analysis>)' %t/widths.ll 2>&1 | FileCheck %t/widths.ll --check-prefix=SSE
; RUN: zemyx-opt -disable-output -mcpu=tarvo2 -passes='function(print<sycl-kernel-weighted-inst-count-analysis>)' %t/widths.ll 2>&1 | FileCheck %t/widths.ll --check-prefix=AVX
; RUN: zemyx-opt -disable-output -mcpu=tarvo3 -passes='function(print<sycl-kernel-weighted-inst-count-analysis>)' %t/widths.ll 2>&1 | FileCheck %t/widths.ll --check-prefix=AVX2
; RUN: zemyx-opt -disable-output -mcpu=tarvo4 -passes='function(print<sycl-kernel-weighted-inst-count-analysis>)' %t/widths.ll 2>&1 | FileCheck %t/widths.ll --check-prefix=AVX512
; RUN: zemyx-opt -disable-output -sycl-vector-variant-isa-encoding-override=AVX512Core -passes='function(print<sycl-kernel-weighted-inst-count-analysis>)' %t/widths.ll 2>&1 | FileCheck %t/widths.ll --check-prefix=AVX512
; RUN: zemyx-opt -disable-output -mcpu=tarvo3 -passes='function(print<sycl-kernel-weighted-inst-count-analysis>)' %t/intrinsics.ll 2>&1 | FileCheck %t/intrinsics.ll --check-prefix=AVX2
; RUN: zemyx-opt -disable-output -mcpu=tarvo4 -passes='function(print<sycl-kernel-weighted-inst-count-analysis>)' %t/intrinsics.ll 2>&1 | FileCheck %t/intrinsics.ll --check-prefix=AVX512

;--- shapes.ll
; Three adds and a return.
; CHECK: count of adds: weight 4,
; A single-block loop: its block depends on its own branch (0.5), and
; load, compare and branch (6) run 32 times: 1 + 96 + 1.
; CHECK: count of unknown_loop: weight 98,
; CHECK: %loop: probability 0.5
; Nested: the inner block depends on both latches (0.25) and runs 1024
; times: 1 + 16 + 1536 + 96 + 1.
; CHECK: count of nested_loops: weight 1650,
; CHECK: %inner: probability 0.25
; A trip count of 10 replaces 32: 1 + 6 x 0.5 x 10 + 1.
; CHECK: count of counted_loop: weight 32,
; A loop's largest count bounds it where no trip count is proven: 6 gives
; 1 + 6 x 0.5 x 6 + 1; one above 32 leaves 32; a proven count of 10 wins
; over a largest count of 4.
; CHECK: count of bounded_loop: weight 20,
; CHECK: count of loosely_bounded_loop: weight 98,
; CHECK: count of counted_bounded_loop: weight 32,
; A block under an if inside an if depends on the inner branch only; a
; block whose frontier holds two blocks has 0.25.
; CHECK-LABEL: count of branches:
; CHECK-NEXT: %entry: probability 1
; CHECK-NEXT: %outer.then: probability 0.5
; CHECK-NEXT: %inner.then: probability 0.5
; CHECK-NEXT: %inner.join: probability 0.5
; CHECK-NEXT: %join: probability 1
; CHECK-NEXT: %two: probability 0.5
; CHECK-NEXT: %exit2: probability 0.5
; CHECK-NEXT: %end: probability 0.25
; An external call 25, a masked one 30, an indirect one 25, a table entry
; 70, and the return.
; CHECK: count of calls: weight 151,
; CHECK: count of __pipe_global_ctor: weight 1, desired VF 1
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
declare i64 @_Z13get_global_idj(i32)
declare void @external()
declare void @foo_maskedf_1_bar()
declare void @__ocl_load_transpose_float_4x8()
define void @adds(i32 %x) {
  %a = add i32 %x, 1
  %b = add i32 %a, 2
  %c = add i32 %b, 3
  ret void
}
define void @unknown_loop(ptr %p) {
entry:
  br label %loop
loop:
  %x = load volatile i32, ptr %p
  %c = icmp eq i32 %x, 0
  br i1 %c, label %exit, label %loop
exit:
  ret void
}
define void @nested_loops(ptr %p) {
entry:
  br label %outer
outer:
  br label %inner
inner:
  %x = load volatile i32, ptr %p
  %c = icmp eq i32 %x, 0
  br i1 %c, label %latch, label %inner
latch:
  %y = load volatile i32, ptr %p
  %d = icmp eq i32 %y, 0
  br i1 %d, label %exit, label %outer
exit:
  ret void
}
define void @counted_loop() {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %i.next = add i32 %i, 1
  %c = icmp eq i32 %i.next, 10
  br i1 %c, label %exit, label %loop
exit:
  ret void
}
define void @bounded_loop(ptr %p) {
entry:
  br label %loop
loop:
  %x = load volatile i32, ptr %p
  %c = icmp eq i32 %x, 0
  br i1 %c, label %exit, label %loop, !llvm.loop !0
exit:
  ret void
}
define void @loosely_bounded_loop(ptr %p) {
entry:
  br label %loop
loop:
  %x = load volatile i32, ptr %p
  %c = icmp eq i32 %x, 0
  br i1 %c, label %exit, label %loop, !llvm.loop !2
exit:
  ret void
}
define void @counted_bounded_loop() {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %i.next = add i32 %i, 1
  %c = icmp eq i32 %i.next, 10
  br i1 %c, label %exit, label %loop, !llvm.loop !4
exit:
  ret void
}
define void @branches(i1 %a, i1 %b) {
entry:
  br i1 %a, label %outer.then, label %join
outer.then:
  br i1 %b, label %inner.then, label %inner.join
inner.then:
  br label %inner.join
inner.join:
  br label %join
join:
  br i1 %a, label %two, label %end
two:
  br i1 %b, label %end, label %exit2
exit2:
  ret void
end:
  ret void
}
define void @calls(ptr %f) {
  call void @external()
  call void @foo_maskedf_1_bar()
  call void %f()
  call void @__ocl_load_transpose_float_4x8()
  ret void
}
define void @__pipe_global_ctor() {
  call void @external()
  ret void
}

!0 = distinct !{!0, !1}
!1 = !{!"llvm.loop.zemyx.loopcount_maximum", i32 6}
!2 = distinct !{!2, !3}
!3 = !{!"llvm.loop.zemyx.loopcount_maximum", i32 100}
!4 = distinct !{!4, !5}
!5 = !{!"llvm.loop.zemyx.loopcount_maximum", i32 4}

;--- memory.ll
; Inside a loop, an address the id reaches through an addition costs 30
; (a gather or scatter once vectorised), through a multiplication or
; directly 2; outside loops both take the target's store cost.
; CHECK: count of loop_neighbour: weight 595,
; CHECK: count of loop_strided: weight 163,
; CHECK: count of loop_id_index: weight 131,
; CHECK: count of straight_neighbour: weight [[STORE:[0-9.]+]],
; CHECK: count of straight_strided: weight [[STORE]],
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
declare i64 @_Z13get_global_idj(i32)
define void @loop_neighbour(ptr addrspace(1) %a, i64 %n) {
entry:
  %g = call i64 @_Z13get_global_idj(i32 0)
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %idx = add i64 %g, 1
  %p = getelementptr float, ptr addrspace(1) %a, i64 %idx
  store float 1.0, ptr addrspace(1) %p
  %i.next = add i64 %i, 1
  %c = icmp eq i64 %i.next, %n
  br i1 %c, label %exit, label %loop
exit:
  ret void
}
define void @loop_strided(ptr addrspace(1) %a, i64 %n) {
entry:
  %g = call i64 @_Z13get_global_idj(i32 0)
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %row = mul i64 %g, %n
  %idx = add i64 %row, %i
  %p = getelementptr float, ptr addrspace(1) %a, i64 %idx
  store float 1.0, ptr addrspace(1) %p
  %i.next = add i64 %i, 1
  %c = icmp eq i64 %i.next, %n
  br i1 %c, label %exit, label %loop
exit:
  ret void
}
define void @loop_id_index(ptr addrspace(1) %a, i64 %n) {
entry:
  %g = call i64 @_Z13get_global_idj(i32 0)
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr float, ptr addrspace(1) %a, i64 %g
  store float 1.0, ptr addrspace(1) %p
  %i.next = add i64 %i, 1
  %c = icmp eq i64 %i.next, %n
  br i1 %c, label %exit, label %loop
exit:
  ret void
}
define void @straight_neighbour(ptr addrspace(1) %a, i64 %n) {
  %g = call i64 @_Z13get_global_idj(i32 0)
  %idx = add i64 %g, 1
  %p = getelementptr float, ptr addrspace(1) %a, i64 %idx
  store float 1.0, ptr addrspace(1) %p
  ret void
}
define void @straight_strided(ptr addrspace(1) %a, i64 %n) {
  %g = call i64 @_Z13get_global_idj(i32 0)
  %row = mul i64 %g, %n
  %p = getelementptr float, ptr addrspace(1) %a, i64 %row
  store float 1.0, ptr addrspace(1) %p
  ret void
}

;--- widths.ll
; Desired VF by instruction set; AVX picks 4 for integer-dominated kernels
; and kernels with sub-groups; a used vector of 16-bit integers passed by
; value halves the wider sets' VF. Vector operations weigh the registers
; they take.
; SSE: count of floats: weight 4, desired VF 4
; SSE: count of ints: weight 4, desired VF 4
; SSE: count of vectors: weight 9,
; AVX: count of floats: weight 4, desired VF 8
; AVX: count of ints: weight 4, desired VF 4
; AVX: count of sub_groups: weight 2, desired VF 4
; AVX: count of byval_used: weight 2, desired VF 4
; AVX: count of vectors: weight 7, desired VF 8
; AVX2: count of ints: weight 4, desired VF 8
; AVX2: count of sub_groups: weight 2, desired VF 8
; AVX2: count of byval_used: weight 2, desired VF 4
; AVX2: count of byval_unused: weight 1, desired VF 8
; AVX2: count of vectors: weight 5,
; Shuffles on AVX-512: a whole piece from a multiple of its length and two
; inputs joined end to end weigh the registers of their result (1, 1, 2);
; a piece from elsewhere and a strided pick 5 per register of the input
; (10 each); and the return.
; AVX512: count of shuffles: weight 25,
; AVX512: count of floats: weight 4, desired VF 16
; AVX512: count of byval_used: weight 2, desired VF 4
; AVX512: count of byval_unused: weight 1, desired VF 16
; AVX512: count of vectors: weight 4,
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
define void @shuffles(<32 x float> %v, <16 x float> %a, <16 x float> %b) {
  %lo = shufflevector <32 x float> %v, <32 x float> poison, <16 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7, i32 8, i32 9, i32 10, i32 11, i32 12, i32 13, i32 14, i32 15>
  %hi = shufflevector <32 x float> %v, <32 x float> poison, <16 x i32> <i32 16, i32 17, i32 18, i32 19, i32 20, i32 21, i32 22, i32 23, i32 24, i32 25, i32 26, i32 27, i32 28, i32 29, i32 30, i32 31>
  %joined = shufflevector <16 x float> %a, <16 x float> %b, <32 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7, i32 8, i32 9, i32 10, i32 11, i32 12, i32 13, i32 14, i32 15, i32 16, i32 17, i32 18, i32 19, i32 20, i32 21, i32 22, i32 23, i32 24, i32 25, i32 26, i32 27, i32 28, i32 29, i32 30, i32 31>
  %shifted = shufflevector <32 x float> %v, <32 x float> poison, <16 x i32> <i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7, i32 8, i32 9, i32 10, i32 11, i32 12, i32 13, i32 14, i32 15, i32 16>
  %even = shufflevector <32 x float> %v, <32 x float> poison, <16 x i32> <i32 0, i32 2, i32 4, i32 6, i32 8, i32 10, i32 12, i32 14, i32 16, i32 18, i32 20, i32 22, i32 24, i32 26, i32 28, i32 30>
  ret void
}
define void @floats(float %x, i32 %y) {
  %a = fadd float %x, 1.0
  %b = fmul float %a, %a
  %c = add i32 %y, 1
  ret void
}
define void @ints(float %x, i32 %y) {
  %a = fadd float %x, 1.0
  %c = add i32 %y, 1
  %d = mul i32 %c, %c
  ret void
}
define void @sub_groups(float %x) !kernel_has_sub_groups !0 {
  %a = fadd float %x, 1.0
  ret void
}
define void @byval_used(ptr byval(<8 x i16>) %v) {
  %x = load <8 x i16>, ptr %v
  ret void
}
define void @byval_unused(ptr byval(<8 x i16>) %v) {
  ret void
}
define void @vectors(<8 x float> %f, <16 x i32> %i, <4 x double> %d) {
  %a = fadd <8 x float> %f, %f
  %b = add <16 x i32> %i, %i
  %c = fadd <4 x double> %d, %d
  ret void
}
!0 = !{i1 true}

;--- hostile.ll
; Graphs a front end does not make: a loop without exit, an unreachable
; exit and a block nothing reaches, a loop with two latches (no single
; latch: 32 iterations), an irreducible cycle (no loop: counted once).
; CHECK: count of infinite: weight 33,
; CHECK: %spin: probability 0.5
; CHECK: count of unreachable_exit: weight 6,
; CHECK: count of two_latches: weight 66,
; CHECK: count of irreducible: weight 8.25,
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
define void @infinite(ptr %p) {
entry:
  br label %spin
spin:
  %x = load volatile i32, ptr %p
  br label %spin
}
define void @unreachable_exit(i1 %c) {
entry:
  br i1 %c, label %dead, label %done
dead:
  unreachable
done:
  ret void
orphan:
  br label %done
}
define void @two_latches(ptr %p) {
entry:
  br label %header
header:
  %x = load volatile i32, ptr %p
  switch i32 %x, label %exit [ i32 0, label %latch.a
                               i32 1, label %latch.b ]
latch.a:
  br label %header
latch.b:
  br label %header
exit:
  ret void
}
define void @irreducible(i1 %c, ptr %p) {
entry:
  br i1 %c, label %a, label %b
a:
  %x = load volatile i32, ptr %p
  %t = icmp eq i32 %x, 0
  br i1 %t, label %b, label %exit
b:
  br label %a
exit:
  ret void
}

;--- vector.ll
; The all-ones bypass counts its region once: the unmasked copy not at all,
; the masked one as often as the block choosing between them, without its
; branch; the join without its PHIs. The test and the branch on it weigh 0;
; two 8-lane operations take two 4-lane registers each: 4 + 1.
; CHECK-LABEL: count of bypass: weight 5,
; CHECK-NEXT: %entry: probability 1
; CHECK-NEXT: %unmasked: probability 0
; CHECK-NEXT: %masked: probability 1
; CHECK-NEXT: %join: probability 1
; A vector kernel (it names its scalar kernel) proposes no VF, and a branch
; on a lane of an address-dependent mask, on an all-zeros test of one or on
; the constant 1 makes no block conditional; a lane of any other mask does.
; CHECK-LABEL: count of vector_masks: weight 29.5, desired VF 1
; CHECK: %by_address: probability 1
; CHECK: %by_mask: probability 1
; CHECK: %by_one: probability 1
; CHECK: %by_value: probability 0.5
; CHECK-LABEL: count of vector_masks_scalar:
; CHECK: %by_address: probability 0.5
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
declare i1 @__ocl_allOne_v8(<8 x i1>)
declare i1 @__ocl_allZero_v8(<8 x i1>)
declare i1 @__ocl_allZero_i32(i32)
define void @bypass(<8 x i1> %m, <8 x float> %x) {
entry:
  %all = call i1 @__ocl_allOne_v8(<8 x i1> %m)
  br i1 %all, label %unmasked, label %masked
unmasked:
  %a = fadd <8 x float> %x, %x
  br label %join
masked:
  %b = fadd <8 x float> %x, %x
  %c = fmul <8 x float> %b, %x
  br label %join
join:
  %p = phi <8 x float> [ %a, %unmasked ], [ %c, %masked ]
  ret void
}
define void @vector_masks(ptr %base, <8 x float> %x) !scalar_kernel !0 {
entry:
  %addr = getelementptr float, ptr %base, i64 8
  %v = load <8 x float>, ptr %addr
  %cmp = fcmp olt <8 x float> %v, %x
  %lane = extractelement <8 x i1> %cmp, i32 0
  br i1 %lane, label %by_address, label %next
by_address:
  br label %next
next:
  %none = call i1 @__ocl_allZero_v8(<8 x i1> %cmp)
  br i1 %none, label %by_mask, label %next2
by_mask:
  br label %next2
next2:
  %one = call i1 @__ocl_allZero_i32(i32 1)
  br i1 %one, label %by_one, label %next3
by_one:
  br label %next3
next3:
  %plain = fcmp olt <8 x float> %x, %x
  %plane = extractelement <8 x i1> %plain, i32 0
  br i1 %plane, label %by_value, label %exit
by_value:
  br label %exit
exit:
  ret void
}
define void @vector_masks_scalar(ptr %base, <8 x float> %x) {
entry:
  %addr = getelementptr float, ptr %base, i64 8
  %v = load <8 x float>, ptr %addr
  %cmp = fcmp olt <8 x float> %v, %x
  %lane = extractelement <8 x i1> %cmp, i32 0
  br i1 %lane, label %by_address, label %next
by_address:
  br label %next
next:
  ret void
}
!0 = !{ptr @vector_masks_scalar}
;--- intrinsics.ll
; An element-wise intrinsic weighs its one-register form once per register,
; as a binary operator does; the target alone would price a vector it
; splits at twice its parts. With the return: an fma of 8 floats 1 on
; either tier, of 128 floats 16 on 256-bit registers and 8 on 512-bit ones
; (the target says 32 and 16); of 64 floats 8 and 4.
; AVX2: count of fma8: weight 2,
; AVX2: count of fma128: weight 17,
; AVX2: count of fma64: weight 9,
; AVX512: count of fma8: weight 2,
; AVX512: count of fma128: weight 9,
; AVX512: count of fma64: weight 5,
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
declare <8 x float> @llvm.fma.v8f32(<8 x float>, <8 x float>, <8 x float>)
declare <64 x float> @llvm.fma.v64f32(<64 x float>, <64 x float>, <64 x float>)
declare <128 x float> @llvm.fma.v128f32(<128 x float>, <128 x float>, <128 x float>)
define void @fma8(<8 x float> %x) {
  %r = call <8 x float> @llvm.fma.v8f32(<8 x float> %x, <8 x float> %x, <8 x float> %x)
  ret void
}
define void @fma128(<128 x float> %x) {
  %r = call <128 x float> @llvm.fma.v128f32(<128 x float> %x, <128 x float> %x, <128 x float> %x)
  ret void
}
define void @fma64(<64 x float> %x) {
  %r = call <64 x float> @llvm.fma.v64f32(<64 x float> %x, <64 x float> %x, <64 x float> %x)
  ret void
}
