; Kernels chosen for a width of 2 or more (and not single work-item tasks)
; are cloned: the unmasked variant, and with sub-groups the masked one too.
; The clones and kernels are linked in the kernel metadata; work-item ids
; become per lane; built-in calls list the table's variants at the clone's
; width ("kernel-call-once" when every row has it, "has-vplan-mask" when
; every variant is masked, "call-params-num" when some are); names already
; on a call stay in front.
;
; RUN: zemyx-opt -S -sycl-vect-info=%S/Inputs/vect-info.txt -passes=sycl-kernel-vec-clone %s | FileCheck %s
; RUN: zemyx-opt -S -mcpu=tarvo4 -sycl-vect-info=%S/Inputs/vect-info.txt -passes=sycl-kernel-vec-clone %s | FileCheck %s --check-prefix=AVX512
; The encoding override wins over the processor's instruction set.
; RUN: zemyx-opt -S -mcpu=tarvo4 -sycl-vector-variant-isa-encoding-override=SSE42 -sycl-vect-info=%S/Inputs/vect-info.txt -passes=sycl-kernel-vec-clone %s | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; RUN: zemyx-opt -S -sycl-vect-info=%S/Inputs/vect-info.txt -passes=sycl-kernel-vec-clone %s | FileCheck %s --check-prefix=LINKS
; RUN: zemyx-opt -S -sycl-vect-info=%S/Inputs/vect-info.txt -passes=sycl-kernel-vec-clone,sycl-kernel-vec-clone %s | FileCheck %s --check-prefix=ONCE

; CHECK: declare i32 @_Z20sub_group_reduce_addi(i32) #[[UNIFORM:[0-9]+]]
; CHECK: define void @plain(ptr addrspace(1) %out) #[[PLAIN:[0-9]+]] {{.*}}!vectorized_kernel ![[PLAINV:[0-9]+]] !vectorized_width ![[ONE:[0-9]+]] {
; CHECK: define void @sg(ptr addrspace(1) %out, i32 %n) #[[SG:[0-9]+]] {{.*}}!vectorized_kernel ![[SGV:[0-9]+]] !vectorized_masked_kernel ![[SGM:[0-9]+]] !vectorized_width ![[ONE]] {
; CHECK: define void @narrow(ptr addrspace(1) %out) !recommended_vector_length ![[ONE]] {
; CHECK-NEXT: call void @_Z7barrierj(i32 1) #[[SYNC:[0-9]+]]
; CHECK: define void @task(ptr addrspace(1) %out) !recommended_vector_length !{{[0-9]+}} !max_wg_dimensions !{{[0-9]+}} {
; CHECK: define void @unhinted(ptr addrspace(1) %out) {

; Vector kernels link back to their kernel only.
; LINKS-NOT: define void @_ZGV{{.*}}!vectorized_kernel
; LINKS-NOT: define void @_ZGV{{.*}}!vectorized_masked_kernel
; A second run finds the clones there and makes none.
; ONCE-COUNT-3: define void @_ZGV
; ONCE-NOT: define void @_ZGV

; The other dimension's id once, before the lane loop; the id along
; dimension 0 as the first work-item's plus the lane.
; CHECK: define void @_ZGVbN8u_plain(ptr addrspace(1) %out) {{.*}}!vectorized_width ![[EIGHT:[0-9]+]] !vectorization_dimension ![[ZERO:[0-9]+]] !scalar_kernel ![[PLAINK:[0-9]+]] !can_unite_workgroups ![[FALSE:[0-9]+]] {
; CHECK: %g1 = call i64 @_Z13get_global_idj(i32 1)
; CHECK-NEXT: %g0 = call i64 @_Z13get_global_idj(i32 0)
; CHECK-NEXT: br label %simd.begin.region
; CHECK: %index = phi i32
; CHECK-NEXT: [[LANE:%[0-9]+]] = sext i32 %index to i64
; CHECK-NEXT: %add = add nuw i64 %g0, [[LANE]]
; CHECK: call float @_Z3sinf(float %f) #[[SIN:[0-9]+]]
; CHECK: call float @_Z3cosf(float %f) #[[COS:[0-9]+]]
; CHECK: call float @_Z3tanf(float %f) #[[TAN:[0-9]+]]
; CHECK: getelementptr float, ptr addrspace(1) %load.out, i64 %add
; CHECK: store float {{.*}} ptr addrspace(1) %{{.*}}
; CHECK: call void @use(i64 %g1)

; The sub-group kernel: the local id is the lane; the reduction is called
; once per sub-group with a masked variant.
; CHECK: define void @_ZGVbN8uu_sg(ptr addrspace(1) %out, i32 %n) {{.*}}!vectorized_width ![[EIGHT]] {{.*}}!scalar_kernel ![[SGK:[0-9]+]]
; CHECK-NOT: get_sub_group_local_id
; CHECK: call i32 @_Z20sub_group_reduce_addi(i32 %index) #[[REDUCE:[0-9]+]]
; CHECK: define void @_ZGVbM8uu_sg(ptr addrspace(1) %out, i32 %n, <8 x i32> %mask) {{.*}}!scalar_kernel ![[SGK]]

; CHECK-DAG: attributes #[[UNIFORM]] = { "opencl-vec-uniform-return" }
; CHECK-DAG: attributes #[[SYNC]] = { "kernel-uniform-call" }
; CHECK-DAG: attributes #[[PLAIN]] = { "vector-variants"="_ZGVbN8u_plain" }
; CHECK-DAG: attributes #[[SG]] = { "vector-variants"="_ZGVbN8uu_sg,_ZGVbM8uu_sg" }
; CHECK-DAG: attributes #[[SIN]] = { "call-params-num"="1" "vector-variants"="mine,_ZGVbN8v__Z3sinf(_Z3sinDv8_f),_ZGVbM8v__Z3sinf(_Z3sinDv8_fS_)" }
; CHECK-DAG: attributes #[[COS]] = { "has-vplan-mask" "vector-variants"="_ZGVbM8v__Z3cosf(_Z3cosDv8_fS_)" }
; CHECK-DAG: attributes #[[TAN]] = { "vector-variants"="_ZGVbN8v__Z3tanf(_Z3tanDv8_f)" }
; CHECK-DAG: attributes #[[REDUCE]] = { "has-vplan-mask" "kernel-call-once" "vector-variants"="_ZGVbM8v__Z20sub_group_reduce_addi(_Z20sub_group_reduce_addDv8_iDv8_j)" }
; CHECK-DAG: ![[ONE]] = !{i32 1}
; CHECK-DAG: ![[EIGHT]] = !{i32 8}
; CHECK-DAG: ![[ZERO]] = !{i32 0}
; CHECK-DAG: ![[FALSE]] = !{i1 false}
; CHECK-DAG: ![[PLAINV]] = !{ptr @_ZGVbN8u_plain}
; CHECK-DAG: ![[PLAINK]] = !{ptr @plain}
; CHECK-DAG: ![[SGV]] = !{ptr @_ZGVbN8uu_sg}
; CHECK-DAG: ![[SGM]] = !{ptr @_ZGVbM8uu_sg}
; CHECK-DAG: ![[SGK]] = !{ptr @sg}

; The target's letter names the variants.
; AVX512: define void @_ZGVeN8u_plain(
; AVX512: "vector-variants"="_ZGVeN8u_plain"

declare i64 @_Z13get_global_idj(i32)
declare i32 @_Z22get_sub_group_local_idv()
declare i32 @_Z20sub_group_reduce_addi(i32)
declare float @_Z3sinf(float)
declare float @_Z3cosf(float)
declare float @_Z3tanf(float)
declare void @use(i64)
declare void @_Z7barrierj(i32)

define void @plain(ptr addrspace(1) %out) !recommended_vector_length !8 {
  %g0 = call i64 @_Z13get_global_idj(i32 0)
  %g1 = call i64 @_Z13get_global_idj(i32 1)
  %t = trunc i64 %g0 to i32
  %f = sitofp i32 %t to float
  %s = call float @_Z3sinf(float %f) "vector-variants"="mine"
  %c = call float @_Z3cosf(float %f)
  %n = call float @_Z3tanf(float %f)
  %a = fadd float %s, %c
  %b = fadd float %a, %n
  %p = getelementptr float, ptr addrspace(1) %out, i64 %g0
  store float %b, ptr addrspace(1) %p
  call void @use(i64 %g1)
  ret void
}

define void @sg(ptr addrspace(1) %out, i32 %n) !recommended_vector_length !8 !kernel_has_sub_groups !2 {
  %l = call i32 @_Z22get_sub_group_local_idv()
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %l)
  %g = call i64 @_Z13get_global_idj(i32 0)
  %p = getelementptr i32, ptr addrspace(1) %out, i64 %g
  store i32 %r, ptr addrspace(1) %p
  ret void
}

define void @narrow(ptr addrspace(1) %out) !recommended_vector_length !1 {
  call void @_Z7barrierj(i32 1)
  ret void
}
define void @task(ptr addrspace(1) %out) !recommended_vector_length !8 !max_wg_dimensions !0 {
  ret void
}
define void @unhinted(ptr addrspace(1) %out) {
  ret void
}

!sycl.kernels = !{!9}
!0 = !{i32 0}
!1 = !{i32 1}
!2 = !{i1 true}
!8 = !{i32 8}
!9 = !{ptr @plain, ptr @sg, ptr @narrow, ptr @task, ptr @unhinted}
