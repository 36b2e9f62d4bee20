; The sub-group reservation and commit of a pipe run once per sub-group: the
; elected lane calls the work-item form, and the reservation reaches every
; lane through sub_group_broadcast_first; both new calls are bracketed like
; any sub-group call. No sub-group pipe call is left.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-sg-emu-builtin -sycl-vect-info=%S/Inputs/pipe-vect-info.txt %s | FileCheck %s

declare ptr addrspace(1) @__sub_group_reserve_write_pipe(ptr addrspace(1), i32, i32, i32)
declare void @__sub_group_commit_write_pipe(ptr addrspace(1), ptr addrspace(1), i32, i32)

; CHECK-NOT: call {{.*}}@__sub_group_
; CHECK-LABEL: define void @k(
; CHECK: call void @_Z17sub_group_barrierj(
; CHECK-NEXT: [[E:%.*]] = call i32 @_Z15sub_group_electv()
; CHECK-NEXT: call void @dummy_sg_barrier()
; CHECK-NEXT: %sg.pipe.elected = icmp ne i32 [[E]], 0
; CHECK-NEXT: br i1 %sg.pipe.elected, label %[[THEN:.*]], label %[[JOIN:.*]]
; CHECK: [[THEN]]:
; CHECK-NEXT: [[ONE:%.*]] = call ptr addrspace(1) @__reserve_write_pipe(ptr addrspace(1) %p, i32 8, i32 4, i32 4)
; CHECK: [[JOIN]]:
; CHECK-NEXT: %sg.pipe.id = phi ptr addrspace(1) [ [[ONE]], %[[THEN]] ], [ null, %entry ]
; CHECK-NEXT: [[BITS:%.*]] = ptrtoint ptr addrspace(1) %sg.pipe.id to i64
; CHECK-NEXT: call void @_Z17sub_group_barrierj(
; CHECK-NEXT: [[SHARED:%.*]] = call i64 @_Z25sub_group_broadcast_firstm(i64 [[BITS]])
; CHECK-NEXT: call void @dummy_sg_barrier()
; CHECK-NEXT: [[ID:%.*]] = inttoptr i64 [[SHARED]] to ptr addrspace(1)
; CHECK: call void @__commit_write_pipe(ptr addrspace(1) %p, ptr addrspace(1) [[ID]], i32 4, i32 4)
; CHECK: ret void
; CHECK-NOT: call {{.*}}@__sub_group_
define void @k(ptr addrspace(1) %p) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %r = call ptr addrspace(1) @__sub_group_reserve_write_pipe(ptr addrspace(1) %p, i32 8, i32 4, i32 4)
  call void @__sub_group_commit_write_pipe(ptr addrspace(1) %p, ptr addrspace(1) %r, i32 4, i32 4)
  ret void
}

; CHECK: declare i32 @_Z15sub_group_electv() #[[ELECT:[0-9]+]]
; CHECK: declare i64 @_Z25sub_group_broadcast_firstm(i64) #[[FIRST:[0-9]+]]
; CHECK: attributes #[[ELECT]] = { "vector-variants"="_ZGVbM8__Z15sub_group_electv(_Z15sub_group_electDv8_j)" }
; CHECK: attributes #[[FIRST]] = { "vector-variants"="_ZGVbM8v__Z25sub_group_broadcast_firstm(_Z25sub_group_broadcast_firstDv8_mDv8_j)" }

!sycl.kernels = !{!0}
!0 = !{ptr @k}
!1 = !{i1 true}
!2 = !{i32 8}
