; A pass that copies a call through a pointer while the record is kept must
; drop the record: the kernel barrier paths read from it would miss the copy.
; @outer calls the kernel @inner, which calls through a pointer that may
; reach @with_barrier; @outer's call goes to a copy of @inner. @second shares
; @local_user (a __local array and a call through a pointer) with @first and
; gets a copy of it. Both copies' callers reach the barrier.
;
; RUN: zemyx-opt -S -passes='require<sycl-kernel-indirect-call-analysis>,sycl-kernel-duplicate-called-kernels,sycl-kernel-analysis' %s | FileCheck %s
; RUN: zemyx-opt -disable-output -passes='require<sycl-kernel-indirect-call-analysis>,sycl-kernel-duplicate-called-kernels,print<sycl-kernel-indirect-call-analysis>' %s 2>&1 | FileCheck %s --check-prefix=RECORD

target datalayout = "e-p:64:64:64-i1:8:8-i8:8:8-i16:16:16-i32:32:32-i64:64:64-f32:32:32-f64:64:64-v16:16:16-v24:32:32-v32:32:32-v48:64:64-v64:64:64-v96:128:128-v128:128:128-v192:256:256-v256:256:256-v512:512:512-v1024:1024:1024"
target triple = "spir64-unknown-unknown"

@callbacks = global [1 x ptr] [ptr @with_barrier]
@tile = internal addrspace(3) global [4 x i32] undef, align 4

declare void @_Z7barrierj(i32)

define void @with_barrier() {
  call void @_Z7barrierj(i32 1)
  ret void
}

define void @inner(ptr %fn) {
  call void %fn()
  ret void
}

define void @outer(ptr %fn) {
  call void @inner(ptr %fn)
  ret void
}

define internal void @local_user(ptr %fn) {
  store i32 1, ptr addrspace(3) @tile, align 4
  call void %fn()
  ret void
}

define void @first(ptr %fn) {
  call void @local_user(ptr %fn)
  ret void
}

define void @second(ptr %fn) {
  call void @local_user(ptr %fn)
  ret void
}

; CHECK: define void @inner({{.*}} !no_barrier_path ![[FALSE:[0-9]+]]
; CHECK: define void @outer({{.*}} !no_barrier_path ![[FALSE]]
; CHECK: call void @inner.clone(
; CHECK: define void @first({{.*}} !no_barrier_path ![[FALSE]]
; CHECK: define void @second({{.*}} !no_barrier_path ![[FALSE]]
; CHECK: call void @local_user.clone(
; CHECK: ![[FALSE]] = !{i1 false}

; RECORD:      Indirect calls by type:
; RECORD-NEXT:   void ():
; RECORD-NEXT:     in inner:  call void %fn()
; RECORD-NEXT:     in local_user:  call void %fn()
; RECORD-NEXT:     in inner.clone:  call void %fn()
; RECORD-NEXT:     in local_user.clone:  call void %fn()

!sycl.kernels = !{!0}
!0 = !{ptr @inner, ptr @outer, ptr @first, ptr @second}
