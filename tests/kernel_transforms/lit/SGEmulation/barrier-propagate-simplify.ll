; Propagation closes every function with sub-group barriers: a dummy barrier
; opens its entry and a barrier ends each return; each call of it from a
; function with sizes is bracketed, and the caller is handled in turn.
; Functions without sizes are left alone. Simplification then removes
; redundant points and makes every point head its block.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-sg-emu-barrier-propagate %s | FileCheck %s --check-prefix=PROP
; RUN: zemyx-opt -S -passes=sycl-kernel-sg-emu-barrier-propagate,sycl-kernel-sg-emu-barrier-simplify %s | FileCheck %s --check-prefix=SIMP

declare void @_Z17sub_group_barrierj(i32)
declare void @dummy_sg_barrier()
declare void @_Z18work_group_barrierj(i32)
declare void @dummy_barrier.()

; PROP-LABEL: define void @helper(
; PROP-NEXT: call void @dummy_sg_barrier()
; PROP-NEXT: call void @_Z17sub_group_barrierj(i32 1)
; PROP: call void @_Z17sub_group_barrierj(i32 1)
; PROP-NEXT: ret void
define void @helper() {
  call void @_Z17sub_group_barrierj(i32 1)
  call void @dummy_sg_barrier()
  ret void
}

; PROP-LABEL: define void @k(
; PROP-NEXT: call void @dummy_sg_barrier()
; PROP-NEXT: call void @_Z17sub_group_barrierj(i32 1)
; PROP-NEXT: call void @helper()
; PROP-NEXT: call void @dummy_sg_barrier()
; PROP-NEXT: call void @_Z17sub_group_barrierj(i32 1)
; PROP-NEXT: ret void

; Simplification: a dummy barrier right before a barrier drops the barrier
; (the region would be empty), and every point heads a block.
; SIMP-LABEL: define void @k(
; SIMP-NEXT: call void @dummy_sg_barrier()
; SIMP-NEXT: call void @helper()
; SIMP-NEXT: br label %sg.dummy.bb.
; SIMP: sg.dummy.bb.:
; SIMP-NEXT: call void @dummy_sg_barrier()
; SIMP-NEXT: ret void
define void @k() !kernel_has_sub_groups !1 !sg_emu_size !2 {
  call void @helper()
  ret void
}

; Mutually recursive functions are each handled once.
; PROP-LABEL: define void @ping(
; PROP-NEXT: call void @dummy_sg_barrier()
; PROP-NOT: dummy_sg_barrier()
; PROP: call void @pong()
; PROP-NEXT: call void @dummy_sg_barrier()
; PROP-NEXT: call void @_Z17sub_group_barrierj(i32 1)
; PROP-NEXT: ret void
define void @ping() {
  call void @_Z17sub_group_barrierj(i32 1)
  call void @pong()
  ret void
}

define void @pong() {
  call void @ping()
  ret void
}

define void @k2() !kernel_has_sub_groups !1 !sg_emu_size !2 {
  call void @ping()
  ret void
}

; No sizes: untouched, and so are its callers.
; PROP-LABEL: define void @lonely(
; PROP-NEXT: call void @_Z17sub_group_barrierj(i32 1)
; PROP-NEXT: ret void
; PROP-LABEL: define void @lonely_caller(
; PROP-NEXT: call void @lonely()
; PROP-NEXT: ret void
define void @lonely() {
  call void @_Z17sub_group_barrierj(i32 1)
  ret void
}

define void @lonely_caller() {
  call void @lonely()
  ret void
}

; dummy, barrier, dummy collapses to one dummy; barrier, barrier, barrier to
; one barrier; a dummy right before a work-group barrier goes, a barrier
; right before one stays.
; SIMP-LABEL: define void @redundant(
; SIMP-NEXT: call void @dummy_sg_barrier()
; SIMP-NEXT: store i32 1, ptr %p
; SIMP-NEXT: br label %[[B1:sg.barrier.bb.[0-9]*]]
; SIMP: [[B1]]:
; SIMP-NEXT: call void @_Z17sub_group_barrierj(i32 1)
; SIMP-NEXT: store i32 2, ptr %p
; SIMP-NEXT: call void @_Z18work_group_barrierj(i32 1)
; SIMP-NEXT: br label %[[B2:sg.barrier.bb.[0-9]*]]
; SIMP: [[B2]]:
; SIMP-NEXT: call void @_Z17sub_group_barrierj(i32 1)
; SIMP-NEXT: call void @_Z18work_group_barrierj(i32 1)
define void @redundant(ptr %p) !kernel_has_sub_groups !1 !sg_emu_size !2 {
  call void @dummy_sg_barrier()
  call void @_Z17sub_group_barrierj(i32 1)
  call void @dummy_sg_barrier()
  store i32 1, ptr %p
  call void @_Z17sub_group_barrierj(i32 1)
  call void @_Z17sub_group_barrierj(i32 1)
  call void @_Z17sub_group_barrierj(i32 1)
  store i32 2, ptr %p
  call void @dummy_sg_barrier()
  call void @_Z18work_group_barrierj(i32 1)
  call void @_Z17sub_group_barrierj(i32 1)
  call void @_Z18work_group_barrierj(i32 1)
  ret void
}

!sycl.kernels = !{!0}
!0 = !{ptr @k, ptr @k2, ptr @redundant}
!1 = !{i1 true}
!2 = !{i32 8}
