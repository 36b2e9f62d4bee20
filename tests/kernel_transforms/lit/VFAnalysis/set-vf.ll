; What "sycl-kernel-set-vf" writes. Kernels with sub-groups that stay at
; VF 1 are emulated at their vector length, else at one register of 32-bit
; lanes (4 on SSE4.2 and AVX, 8 on AVX2, 16 on AVX-512), and take the
; barrier road. On the scalar road (the vectoriser does not run) every
; kernel keeps VF 1 and its hints choose the emulation size, which must be
; one the sub-group built-ins have.
;
; RUN: split-file %s %t
; RUN: not zemyx-opt -S -mcpu=tarvo3 -sycl-enable-subgroup-emulation=false -passes='sycl-kernel-set-vf<scalar-road>' %t/sub-groups.ll 2>&1 | FileCheck %t/sub-groups.ll --check-prefix=OFF
; RUN: zemyx-opt -S -mcpu=tarvo3 -passes='sycl-kernel-set-vf<scalar-road>' %t/sub-groups.ll | FileCheck %t/sub-groups.ll --check-prefixes=CHECK,AVX2
; RUN: zemyx-opt -S -mcpu=tarvo1 -passes='sycl-kernel-set-vf<scalar-road>' %t/sub-groups.ll | FileCheck %t/sub-groups.ll --check-prefixes=CHECK,SSE
; RUN: zemyx-opt -S -mcpu=tarvo2 -passes='sycl-kernel-set-vf<scalar-road>' %t/sub-groups.ll | FileCheck %t/sub-groups.ll --check-prefixes=CHECK,SSE
; RUN: zemyx-opt -S -mcpu=tarvo4 -passes='sycl-kernel-set-vf<scalar-road>' %t/sub-groups.ll | FileCheck %t/sub-groups.ll --check-prefixes=CHECK,AVX512
; RUN: zemyx-opt -S -mattr=+avx2 -passes='sycl-kernel-set-vf<scalar-road>' %t/sub-groups.ll | FileCheck %t/sub-groups.ll --check-prefixes=CHECK,AVX2
; RUN: zemyx-opt -S -mcpu=tarvo4 -sycl-vector-variant-isa-encoding-override=SSE42 -passes='sycl-kernel-set-vf<scalar-road>' %t/sub-groups.ll | FileCheck %t/sub-groups.ll --check-prefixes=CHECK,SSE
; RUN: zemyx-opt -S -passes='sycl-kernel-set-vf<scalar-road>' %t/sub-groups.ll | FileCheck %t/sub-groups.ll --check-prefixes=CHECK,SSE
; The vectoriser switched off forces VF 1, which is the scalar road's own:
; the required size is still the emulation's. Another forced VF conflicts.
; RUN: zemyx-opt -S -mcpu=tarvo3 -sycl-force-vf=1 -passes='sycl-kernel-set-vf<scalar-road>' %t/sub-groups.ll 2>&1 | FileCheck %t/sub-groups.ll --check-prefixes=CHECK,AVX2,MODE1
; RUN: not zemyx-opt -S -mcpu=tarvo3 -sycl-force-vf=8 -passes='sycl-kernel-set-vf<scalar-road>' %t/sub-groups.ll 2>&1 | FileCheck %t/sub-groups.ll --check-prefix=MODE8
; RUN: not zemyx-opt -disable-output -mcpu=tarvo3 -passes='sycl-kernel-set-vf<scalar-road>' %t/scalar-sizes.ll 2>&1 | FileCheck %t/scalar-sizes.ll
; RUN: zemyx-opt -S -mcpu=tarvo3 -passes=sycl-kernel-set-vf %t/vector.ll | FileCheck %t/vector.ll
; RUN: not zemyx-opt -S -mcpu=tarvo3 -sycl-enable-subgroup-emulation=false -passes=sycl-kernel-set-vf %t/vector.ll 2>&1 | FileCheck %t/vector.ll --check-prefix=OFF

;--- sub-groups.ll
; MODE1-NOT: error
; CHECK: define void @default({{.*}} !no_barrier_path [[FALSE:![0-9]+]] {{.*}}!recommended_vector_length [[ONE:![0-9]+]] !sg_emu_size [[DEFAULT:![0-9]+]]
; CHECK: define void @required({{.*}} !no_barrier_path [[FALSE]] {{.*}}!recommended_vector_length [[ONE]] !sg_emu_size [[THIRTYTWO:![0-9]+]]
; CHECK: define void @plain({{.*}} !no_barrier_path [[TRUE:![0-9]+]] !recommended_vector_length [[ONE]] {
; CHECK-DAG: [[ONE]] = !{i32 1}
; CHECK-DAG: [[FALSE]] = !{i1 false}
; CHECK-DAG: [[THIRTYTWO]] = !{i32 32}
; SSE-DAG: [[DEFAULT]] = !{i32 4}
; AVX2-DAG: [[DEFAULT]] = !{i32 8}
; AVX512-DAG: [[DEFAULT]] = !{i32 16}
; OFF: error: kernel "default": Subgroup calls in scalar function can't be resolved
; OFF-NOT: sg_emu_size
; MODE8: error: kernel "required": Conflicting CL_CONFIG_CPU_VECTORIZER_MODE, zemyx_vec_len_hint and zemyx_reqd_sub_group_size are specified
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
declare i32 @_Z20sub_group_reduce_addi(i32)
define void @default(ptr addrspace(1) %a) !no_barrier_path !3 !kernel_has_sub_groups !1 {
  %v = load i32, ptr addrspace(1) %a
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %v)
  store i32 %r, ptr addrspace(1) %a
  ret void
}
define void @required(ptr addrspace(1) %a) !no_barrier_path !3 !kernel_has_sub_groups !1 !zemyx_reqd_sub_group_size !2 {
  %v = load i32, ptr addrspace(1) %a
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %v)
  store i32 %r, ptr addrspace(1) %a
  ret void
}
define void @plain(ptr addrspace(1) %a) !no_barrier_path !3 {
  store i32 1, ptr addrspace(1) %a
  ret void
}
!sycl.kernels = !{!0}
!0 = !{ptr @default, ptr @required, ptr @plain}
!1 = !{i1 true}
!2 = !{i32 32}
!3 = !{i1 true}

;--- scalar-sizes.ll
; Sizes the emulation cannot serve; a kernel without sub-groups keeps its
; hints unchecked.
; CHECK-DAG: error: kernel "two": Unimplemented function(s): _Z20sub_group_reduce_addi with vectorization width 2
; CHECK-DAG: error: kernel "three": Vectorization width 3 is not a power of 2
; CHECK-DAG: error: kernel "one": Required subgroup size can't be 1 for subgroup calls
; CHECK-DAG: error: kernel "huge": Unimplemented function(s): _Z20sub_group_reduce_addi with vectorization width 128
; CHECK-NOT: error: kernel "no_sub_groups"
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
declare i32 @_Z20sub_group_reduce_addi(i32)
define void @two(ptr addrspace(1) %a) !kernel_has_sub_groups !1 !zemyx_reqd_sub_group_size !2 {
  %v = load i32, ptr addrspace(1) %a
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %v)
  store i32 %r, ptr addrspace(1) %a
  ret void
}
define void @three(ptr addrspace(1) %a) !kernel_has_sub_groups !1 !zemyx_reqd_sub_group_size !3 {
  %v = load i32, ptr addrspace(1) %a
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %v)
  store i32 %r, ptr addrspace(1) %a
  ret void
}
define void @one(ptr addrspace(1) %a) !kernel_has_sub_groups !1 !zemyx_reqd_sub_group_size !4 {
  %v = load i32, ptr addrspace(1) %a
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %v)
  store i32 %r, ptr addrspace(1) %a
  ret void
}
define void @huge(ptr addrspace(1) %a) !kernel_has_sub_groups !1 !zemyx_vec_len_hint !5 {
  %v = load i32, ptr addrspace(1) %a
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %v)
  store i32 %r, ptr addrspace(1) %a
  ret void
}
define void @no_sub_groups(ptr addrspace(1) %a) !zemyx_vec_len_hint !3 {
  ret void
}
!sycl.kernels = !{!0}
!0 = !{ptr @two, ptr @three, ptr @one, ptr @huge, ptr @no_sub_groups}
!1 = !{i1 true}
!2 = !{i32 2}
!3 = !{i32 3}
!4 = !{i32 1}
!5 = !{i32 128}

;--- vector.ll
; A vectorised kernel gets its VF and no emulation; one that stays at VF 1
; (optnone) is emulated.
; CHECK: define void @k({{.*}} !no_barrier_path [[TRUE:![0-9]+]] {{.*}}!recommended_vector_length [[EIGHT:![0-9]+]] {
; CHECK: define void @scalar({{.*}} !no_barrier_path [[FALSE:![0-9]+]] {{.*}}!recommended_vector_length [[ONE:![0-9]+]] !sg_emu_size [[EIGHT]] {
; CHECK-DAG: [[EIGHT]] = !{i32 8}
; CHECK-DAG: [[ONE]] = !{i32 1}
; CHECK-DAG: [[FALSE]] = !{i1 false}
; OFF: error: kernel "scalar": Subgroup calls in scalar function can't be resolved
; OFF-NOT: error
; OFF-NOT: sg_emu_size
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
declare i32 @_Z20sub_group_reduce_addi(i32)
define void @k(ptr addrspace(1) %a) !no_barrier_path !1 !kernel_has_sub_groups !1 {
  %v = load i32, ptr addrspace(1) %a
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %v)
  store i32 %r, ptr addrspace(1) %a
  ret void
}
define void @scalar(ptr addrspace(1) %a) noinline optnone !no_barrier_path !1 !kernel_has_sub_groups !1 {
  %v = load i32, ptr addrspace(1) %a
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %v)
  store i32 %r, ptr addrspace(1) %a
  ret void
}
!sycl.kernels = !{!0}
!0 = !{ptr @k, ptr @scalar}
!1 = !{i1 true}
