; The record outlives the function passes that run after it: a call they
; delete or make direct, and a function they erase, are no longer reported,
; and a later kernel pass reads only calls that still exist.
;
; RUN: zemyx-opt -disable-output -passes='require<sycl-kernel-indirect-call-analysis>,function(sroa,instcombine),globaldce,print<sycl-kernel-indirect-call-analysis>' %s 2>&1 | FileCheck %s --check-prefix=RECORD
; RUN: zemyx-opt -S -passes='require<sycl-kernel-indirect-call-analysis>,function(sroa,instcombine,simplifycfg),sycl-kernel-analysis' %s | FileCheck %s --check-prefix=PATHS

target datalayout = "e-p:64:64:64-i1:8:8-i8:8:8-i16:16:16-i32:32:32-i64:64:64-f32:32:32-f64:64:64-v16:16:16-v24:32:32-v32:32:32-v48:64:64-v64:64:64-v96:128:128-v128:128:128-v192:256:256-v256:256:256-v512:512:512-v1024:1024:1024"
target triple = "spir64-unknown-unknown"

declare spir_func i64 @_Z13get_global_idj(i32)
declare spir_func void @_Z7barrierj(i32)

define spir_kernel void @kernel_plain(ptr addrspace(1) %out) {
entry:
  %g = call spir_func i64 @_Z13get_global_idj(i32 0)
  %g32 = trunc i64 %g to i32
  %po = getelementptr inbounds i32, ptr addrspace(1) %out, i64 %g
  store i32 %g32, ptr addrspace(1) %po, align 4
  ret void
}

define spir_kernel void @kernel_barrier(ptr addrspace(1) %out) {
entry:
  %g = call spir_func i64 @_Z13get_global_idj(i32 0)
  call spir_func void @_Z7barrierj(i32 1)
  %g32 = trunc i64 %g to i32
  %po = getelementptr inbounds i32, ptr addrspace(1) %out, i64 %g
  store i32 %g32, ptr addrspace(1) %po, align 4
  ret void
}

define spir_func void @helper(ptr addrspace(1) %out) {
entry:
  store i32 7, ptr addrspace(1) %out, align 4
  ret void
}

; The kernels sit in a private array; for k = 3 the compiler sees that
; kernel 0 is called, with the wrong calling convention, and deletes the
; call. The call at an unknown index stays.
define spir_kernel void @call_private(ptr addrspace(1) %out, i64 %k) {
entry:
  %kernels = alloca [2 x ptr], align 8
  %p1 = getelementptr inbounds [2 x ptr], ptr %kernels, i64 0, i64 1
  store ptr @kernel_plain, ptr %kernels, align 8
  store ptr @kernel_barrier, ptr %p1, align 8
  %known = icmp eq i64 %k, 3
  br i1 %known, label %first, label %indexed

first:
  %f0 = load ptr, ptr %kernels, align 8
  call spir_func void %f0(ptr addrspace(1) %out)
  ret void

indexed:
  %slot = getelementptr inbounds [2 x ptr], ptr %kernels, i64 0, i64 %k
  %fk = load ptr, ptr %slot, align 8
  call spir_func void %fk(ptr addrspace(1) %out)
  ret void
}

; A helper kept in a private slot: the call becomes a direct call of it.
define spir_kernel void @call_helper(ptr addrspace(1) %out) {
entry:
  %slot = alloca ptr, align 8
  store ptr @helper, ptr %slot, align 8
  %f = load ptr, ptr %slot, align 8
  call spir_func void %f(ptr addrspace(1) %out, i64 1)
  ret void
}

; Erased with its indirect call, and the only user of @dead_target.
define internal spir_func void @unused(ptr %fn) {
entry:
  store ptr @dead_target, ptr %fn, align 8
  call spir_func void %fn(i32 1)
  ret void
}

define internal spir_func void @dead_target(i32 %x) {
entry:
  ret void
}

; RECORD:      Indirectly callable functions:
; RECORD-NEXT:   kernel_plain
; RECORD-NEXT:   kernel_barrier
; RECORD-NEXT:   helper
; RECORD-NEXT: Indirect calls by type:
; RECORD-NEXT:   void (ptr addrspace(1)):
; RECORD-NEXT:     in call_private:  call spir_func void %fk(ptr addrspace(1) %out)
; RECORD-NOT:  in
; RECORD-NOT:  {{.}}

; The call that may reach kernel_barrier still puts call_private on a
; barrier path; call_helper reaches none.
; PATHS: define spir_kernel void @call_private({{.*}} !no_barrier_path ![[FALSE:[0-9]+]]
; PATHS: define spir_kernel void @call_helper({{.*}} !no_barrier_path ![[TRUE:[0-9]+]]
; PATHS-DAG: ![[FALSE]] = !{i1 false}
; PATHS-DAG: ![[TRUE]] = !{i1 true}

!sycl.kernels = !{!0}
!0 = !{ptr @kernel_plain, ptr @kernel_barrier, ptr @call_private, ptr @call_helper}
