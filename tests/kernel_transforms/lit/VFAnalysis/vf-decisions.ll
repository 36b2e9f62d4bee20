; The vectorisation factor of each kernel and the diagnostics of the
; situations it cannot serve, one module per row; VFs printed after the
; diagnostics. AVX2 (tarvo3) gives the cost model's VF 8.
;
; RUN: split-file %s %t
; RUN: not zemyx-opt -disable-output -mcpu=tarvo3 -passes='print<sycl-kernel-vf-analysis>' %t/hint-conflict.ll 2>&1 | FileCheck %t/hint-conflict.ll
; RUN: not zemyx-opt -disable-output -mcpu=tarvo3 -sycl-force-vf=8 -passes='print<sycl-kernel-vf-analysis>' %t/forced-conflict.ll 2>&1 | FileCheck %t/forced-conflict.ll
; RUN: zemyx-opt -disable-output -mcpu=tarvo3 -passes='print<sycl-kernel-vf-analysis>' %t/type-hint.ll 2>&1 | FileCheck %t/type-hint.ll
; RUN: zemyx-opt -disable-output -mcpu=tarvo3 -passes='print<sycl-kernel-vf-analysis>' %t/fall-back.ll 2>&1 | FileCheck %t/fall-back.ll
; RUN: not zemyx-opt -disable-output -mcpu=tarvo3 -passes='print<sycl-kernel-vf-analysis>' %t/required-two.ll 2>&1 | FileCheck %t/required-two.ll
; RUN: not zemyx-opt -disable-output -mcpu=tarvo3 -passes='print<sycl-kernel-vf-analysis>' %t/power-of-two.ll 2>&1 | FileCheck %t/power-of-two.ll
; RUN: zemyx-opt -disable-output -mcpu=tarvo3 -passes='print<sycl-kernel-vf-analysis>' %t/optnone.ll 2>&1 | FileCheck %t/optnone.ll --check-prefix=O0
; RUN: zemyx-opt -disable-output -mcpu=tarvo3 -sycl-enable-o0-vectorization -passes='print<sycl-kernel-vf-analysis>' %t/optnone.ll 2>&1 | FileCheck %t/optnone.ll --check-prefix=O0VEC
; RUN: zemyx-opt -disable-output -mcpu=tarvo3 -passes='print<sycl-kernel-vf-analysis>' %t/callees.ll 2>&1 | FileCheck %t/callees.ll
; RUN: not zemyx-opt -disable-output -mcpu=tarvo3 -passes='print<sycl-kernel-vf-analysis>' %t/two-kernels.ll 2>&1 | FileCheck %t/two-kernels.ll
; RUN: zemyx-opt -disable-output -mcpu=tarvo3 -passes='print<sycl-kernel-vf-analysis>' %t/patterns.ll 2>&1 | FileCheck %t/patterns.ll
; RUN: zemyx-opt -disable-output -mcpu=tarvo3 -sycl-enable-byval-byref-function-call-vectorization -passes='print<sycl-kernel-vf-analysis>' %t/patterns.ll 2>&1 | FileCheck %t/patterns.ll --check-prefix=BYREF
; RUN: not zemyx-opt -disable-output -mcpu=tarvo3 -passes='print<sycl-kernel-vf-analysis>' %t/work-group.ll 2>&1 | FileCheck %t/work-group.ll

;--- hint-conflict.ll
; The vector length is the hint's: 8.
; CHECK: error: kernel "k": Conflicting CL_CONFIG_CPU_VECTORIZER_MODE, zemyx_vec_len_hint and zemyx_reqd_sub_group_size are specified
; CHECK: k: VF 8, sub-group emulation size 0
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
define void @k(ptr addrspace(1) %a) !zemyx_vec_len_hint !1 !zemyx_reqd_sub_group_size !2 {
  store float 1.0, ptr addrspace(1) %a
  ret void
}
!sycl.kernels = !{!0}
!0 = !{ptr @k}
!1 = !{i32 8}
!2 = !{i32 16}

;--- forced-conflict.ll
; The hint wins over the forced VF; a kernel without one gets the forced VF.
; CHECK: error: kernel "k": Conflicting CL_CONFIG_CPU_VECTORIZER_MODE
; CHECK-NOT: error
; CHECK: k: VF 16,
; CHECK: plain: VF 8,
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
define void @k(ptr addrspace(1) %a) !zemyx_reqd_sub_group_size !2 {
  store float 1.0, ptr addrspace(1) %a
  ret void
}
define void @plain(ptr addrspace(1) %a) {
  store float 1.0, ptr addrspace(1) %a
  ret void
}
!sycl.kernels = !{!0}
!0 = !{ptr @k, ptr @plain}
!2 = !{i32 16}

;--- type-hint.ll
; A vector type hint without a length hint stops vectorisation; a scalar
; one does not; beside a length hint it is not examined.
; CHECK: warning: kernel "float4": Kernel can't be vectorized due to unsupported vec type hint
; CHECK-NOT: warning
; CHECK: float4: VF 1,
; CHECK: int: VF 8,
; CHECK: with_length: VF 4,
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
define void @float4(ptr addrspace(1) %a) !vec_type_hint !1 {
  ret void
}
define void @int(ptr addrspace(1) %a) !vec_type_hint !2 {
  ret void
}
define void @with_length(ptr addrspace(1) %a) !vec_type_hint !1 !zemyx_vec_len_hint !3 {
  ret void
}
!sycl.kernels = !{!0}
!0 = !{ptr @float4, ptr @int, ptr @with_length}
!1 = !{<4 x float> undef, i32 0}
!2 = !{i32 undef, i32 1}
!3 = !{i32 4}

;--- fall-back.ll
; A length hint the sub-group built-ins have no form for falls back to the
; cost model's VF, once per such built-in.
; CHECK: warning: kernel "k": Fall back vectorization width to 8 due to unsupported vec_len_hint value for workgroup/subgroup builtins
; CHECK-NOT: warning
; CHECK: k: VF 8, sub-group emulation size 0
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
declare i32 @_Z20sub_group_reduce_addi(i32)
define void @k(ptr addrspace(1) %a) !zemyx_vec_len_hint !1 !kernel_has_sub_groups !2 {
  %v = load i32, ptr addrspace(1) %a
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %v)
  store i32 %r, ptr addrspace(1) %a
  ret void
}
!sycl.kernels = !{!0}
!0 = !{ptr @k}
!1 = !{i32 2}
!2 = !{i1 true}

;--- required-two.ll
; A required size has no fall-back.
; CHECK: error: kernel "k": Unimplemented function(s): _Z20sub_group_reduce_addi with vectorization width 2
; CHECK: k: VF 2, sub-group emulation size 0
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
declare i32 @_Z20sub_group_reduce_addi(i32)
define void @k(ptr addrspace(1) %a) !zemyx_reqd_sub_group_size !1 !kernel_has_sub_groups !2 {
  %v = load i32, ptr addrspace(1) %a
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %v)
  store i32 %r, ptr addrspace(1) %a
  ret void
}
!sycl.kernels = !{!0}
!0 = !{ptr @k}
!1 = !{i32 2}
!2 = !{i1 true}

;--- power-of-two.ll
; Hints that are no power of two, 0 and 2^32-1 included; 128 is one, and
; without group built-ins nothing limits it.
; CHECK-DAG: error: kernel "three": Vectorization width 3 is not a power of 2
; CHECK-DAG: error: kernel "zero": Vectorization width 0 is not a power of 2
; CHECK-DAG: error: kernel "huge": Vectorization width 4294967295 is not a power of 2
; CHECK-NOT: error: kernel "wide"
; CHECK: three: VF 3,
; CHECK: zero: VF 0,
; CHECK: huge: VF 4294967295,
; CHECK: wide: VF 128,
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
define void @three() !zemyx_vec_len_hint !1 {
  ret void
}
define void @zero() !zemyx_vec_len_hint !2 {
  ret void
}
define void @huge() !zemyx_vec_len_hint !3 {
  ret void
}
define void @wide() !zemyx_vec_len_hint !4 {
  ret void
}
!sycl.kernels = !{!0}
!0 = !{ptr @three, ptr @zero, ptr @huge, ptr @wide}
!1 = !{i32 3}
!2 = !{i32 0}
!3 = !{i32 -1}
!4 = !{i32 128}

;--- optnone.ll
; O0: k: VF 1,
; O0VEC: k: VF 8,
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
define void @k(ptr addrspace(1) %a) noinline optnone {
  store float 1.0, ptr addrspace(1) %a
  ret void
}
!sycl.kernels = !{!0}
!0 = !{ptr @k}

;--- callees.ll
; A callee's length reaches the kernel and the smallest wins; a function
; outside the kernel's calls does not count; recursion ends.
; CHECK: outer: VF 4,
; CHECK: only_callee: VF 16,
; CHECK: recursive: VF 8,
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
define void @helper4() !zemyx_reqd_sub_group_size !4 {
  ret void
}
define void @helper16() !zemyx_vec_len_hint !16 {
  call void @helper16()
  ret void
}
define void @unreached() !zemyx_vec_len_hint !1 {
  ret void
}
define void @outer() !zemyx_vec_len_hint !16 {
  call void @helper16()
  call void @helper4()
  ret void
}
define void @only_callee() {
  call void @helper16()
  ret void
}
define void @ping() {
  call void @pong()
  ret void
}
define void @pong() {
  call void @ping()
  ret void
}
define void @recursive() {
  call void @ping()
  call void @recursive()
  ret void
}
!sycl.kernels = !{!0}
!0 = !{ptr @outer, ptr @only_callee, ptr @recursive}
!1 = !{i32 1}
!4 = !{i32 4}
!16 = !{i32 16}

;--- two-kernels.ll
; The list is never cleared: the second kernel's error names the first's
; built-in too. A null entry of the kernel list is skipped.
; CHECK: error: kernel "first": Unimplemented function(s): _Z20sub_group_reduce_addi with vectorization width 2
; CHECK: error: kernel "second": Unimplemented function(s): _Z20sub_group_reduce_addi with vectorization width 2, _Z13sub_group_alli with vectorization width 128
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
declare i32 @_Z20sub_group_reduce_addi(i32)
declare i32 @_Z13sub_group_alli(i32)
define void @first(ptr addrspace(1) %a) !zemyx_reqd_sub_group_size !2 {
  %v = load i32, ptr addrspace(1) %a
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %v)
  store i32 %r, ptr addrspace(1) %a
  ret void
}
define void @second(ptr addrspace(1) %a) !zemyx_reqd_sub_group_size !128 {
  %v = load i32, ptr addrspace(1) %a
  %r = call i32 @_Z13sub_group_alli(i32 %v)
  store i32 %r, ptr addrspace(1) %a
  ret void
}
!sycl.kernels = !{!0}
!0 = !{ptr @first, null, ptr @second}
!2 = !{i32 2}
!128 = !{i32 128}

;--- patterns.ll
; Callees the vector kernel could not call: a sub-group function returning
; a structure (with a warning), and functions taking an argument by
; reference that synchronise, run once per kernel or wrap indirect calls
; (silently, unless such calls may be vectorised).
; CHECK: warning: kernel "struct_return": Kernel can't be vectorized due to unsupported struct type return in callee
; CHECK: struct_return: VF 1,
; CHECK: byref_sub_groups: VF 1,
; CHECK: byref_once: VF 1,
; CHECK: byref_indirect: VF 1,
; CHECK: byref_plain: VF 8,
; BYREF: struct_return: VF 1,
; BYREF: byref_sub_groups: VF 8,
; BYREF: byref_once: VF 8,
; BYREF: byref_indirect: VF 8,
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
%pair = type { i32, i32 }
define %pair @pair_sg() "has-sub-groups" {
  ret %pair zeroinitializer
}
define void @sg_ref(ptr byref(i32) %p) "has-sub-groups" {
  ret void
}
define void @once_ref(ptr byref(i32) %p) "kernel-call-once" {
  ret void
}
define void @__zemyx_indirect_call_1(ptr byref(i32) %p) {
  ret void
}
define void @plain_ref(ptr byref(i32) %p) {
  ret void
}
define void @struct_return() {
  %r = call %pair @pair_sg()
  ret void
}
define void @byref_sub_groups(ptr %p) {
  call void @sg_ref(ptr byref(i32) %p)
  ret void
}
define void @byref_once(ptr %p) {
  call void @once_ref(ptr byref(i32) %p)
  ret void
}
define void @byref_indirect(ptr %p) {
  call void @__zemyx_indirect_call_1(ptr byref(i32) %p)
  ret void
}
define void @byref_plain(ptr %p) {
  call void @plain_ref(ptr byref(i32) %p)
  ret void
}
!sycl.kernels = !{!0}
!0 = !{ptr @struct_return, ptr @byref_sub_groups, ptr @byref_once, ptr @byref_indirect, ptr @byref_plain}

;--- work-group.ll
; Work-group built-ins exist at 1, 4, 8, 16, 32 and 64 lanes only.
; CHECK: error: kernel "at_two": Unimplemented function(s): _Z21work_group_reduce_addi with vectorization width 2
; CHECK-NOT: error: kernel "at_one"
; CHECK: at_two: VF 2,
; CHECK: at_one: VF 1,
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
declare i32 @_Z21work_group_reduce_addi(i32)
define void @at_two(ptr addrspace(1) %a) !zemyx_reqd_sub_group_size !2 {
  %v = load i32, ptr addrspace(1) %a
  %r = call i32 @_Z21work_group_reduce_addi(i32 %v)
  store i32 %r, ptr addrspace(1) %a
  ret void
}
define void @at_one(ptr addrspace(1) %a) !zemyx_vec_len_hint !1 {
  %v = load i32, ptr addrspace(1) %a
  %r = call i32 @_Z21work_group_reduce_addi(i32 %v)
  store i32 %r, ptr addrspace(1) %a
  ret void
}
!sycl.kernels = !{!0}
!0 = !{ptr @at_two, ptr @at_one}
!1 = !{i32 1}
!2 = !{i32 2}
