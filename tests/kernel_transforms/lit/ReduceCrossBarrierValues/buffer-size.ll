; A size_t value get_local_id(0) * 4 + 1 (as Clang's O2 leaves it) that
; crosses two barriers is computed again after each one: the kernel needs no
; special buffer. With the copy threshold 0 the value crosses both barriers
; through the special buffer instead: 8 bytes per work-item.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-barrier-in-function,sycl-kernel-split-on-barrier,sycl-kernel-reduce-cross-barrier-values,sycl-kernel-barrier %s | FileCheck %s --check-prefix=RECOMPUTED
; RUN: zemyx-opt -S -passes=sycl-kernel-barrier-in-function,sycl-kernel-split-on-barrier,sycl-kernel-reduce-cross-barrier-values,sycl-kernel-barrier -sycl-barrier-copy-instruction-threshold=0 %s | FileCheck %s --check-prefix=BUFFERED

; RECOMPUTED: define void @k(ptr addrspace(1) %out) {{.*}}!barrier_buffer_size ![[SIZE:[0-9]+]]
; RECOMPUTED: ![[SIZE]] = !{i64 0}
; BUFFERED: define void @k(ptr addrspace(1) %out) {{.*}}!barrier_buffer_size ![[SIZE:[0-9]+]]
; BUFFERED: ![[SIZE]] = !{i64 8}
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare void @_Z7barrierj(i32)
declare i64 @_Z12get_local_idj(i32)

define void @k(ptr addrspace(1) %out) !no_barrier_path !1 {
entry:
  %lid = call i64 @_Z12get_local_idj(i32 0)
  %times = shl nuw i64 %lid, 2
  %v = or disjoint i64 %times, 1
  %p0 = getelementptr i64, ptr addrspace(1) %out, i64 %lid
  store i64 0, ptr addrspace(1) %p0
  call void @_Z7barrierj(i32 1)
  %p1 = getelementptr i64, ptr addrspace(1) %out, i64 %v
  store i64 %v, ptr addrspace(1) %p1
  call void @_Z7barrierj(i32 1)
  %p2 = getelementptr i64, ptr addrspace(1) %out, i64 %v
  %old = load i64, ptr addrspace(1) %p2
  %sum = add i64 %old, %v
  store i64 %sum, ptr addrspace(1) %p2
  ret void
}

!sycl.kernels = !{!0}
!0 = !{ptr @k}
!1 = !{i1 false}
