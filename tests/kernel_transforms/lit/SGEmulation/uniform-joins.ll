; A region that lanes can leave towards two synchronisation points runs the
; code of both ways out per lane, predicated. Where a uniform branch with a
; synchronisation point on one side makes that choice, the emulation ends
; the region at the branch's join and starts a new one there, when the join
; accesses memory or calls. Joins of lane-varying branches, of branches
; without a synchronisation point on either side, and joins that only
; compute or already start with a point keep their regions.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-sg-emu-builtin,sycl-kernel-sg-emu-barrier-propagate,sycl-kernel-sg-emu-barrier-simplify -sycl-vect-info=%S/Inputs/query-vect-info.txt %s | FileCheck %s

declare i64 @_Z13get_global_idj(i32)
declare i32 @_Z22get_sub_group_local_idv()
declare i32 @_Z20sub_group_reduce_addi(i32)

; A loop around a sub-group call, leaving by a uniform condition: the store
; after it gets a region of its own.
; CHECK-LABEL: define void @loop_exit(
; CHECK: exit:
; CHECK-NEXT: call void @_Z17sub_group_barrierj(i32 1)
; CHECK-NEXT: br label %[[D:sg.dummy.bb.[0-9]*]]
; CHECK: [[D]]:
; CHECK-NEXT: call void @dummy_sg_barrier()
; CHECK-NEXT: store i32 %next, ptr addrspace(1) %out
define void @loop_exit(ptr addrspace(1) %out, i32 %n) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  br label %loop
loop:
  %acc = phi i32 [ 0, %entry ], [ %next, %loop ]
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %acc)
  %next = add i32 %r, 1
  %more = icmp slt i32 %next, %n
  br i1 %more, label %loop, label %exit
exit:
  store i32 %next, ptr addrspace(1) %out
  ret void
}

; A guarded loop: the guard's join takes the point; the loop's own exit,
; which only branches there, does not.
; CHECK-LABEL: define void @guarded(
; CHECK: exit:
; CHECK-NEXT: br label %join
; CHECK: join:
; CHECK-NEXT: %v = phi i32
; CHECK-NEXT: br label %[[B:sg.barrier.bb.[0-9]*]]
; CHECK: [[B]]:
; CHECK-NEXT: call void @_Z17sub_group_barrierj(i32 1)
; CHECK-NEXT: br label %[[D:sg.dummy.bb.[0-9]*]]
; CHECK: [[D]]:
; CHECK-NEXT: call void @dummy_sg_barrier()
; CHECK-NEXT: store i32 %v, ptr addrspace(1) %out
define void @guarded(ptr addrspace(1) %out, i32 %n) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %go = icmp sgt i32 %n, 0
  br i1 %go, label %loop, label %join
loop:
  %acc = phi i32 [ 0, %entry ], [ %next, %loop ]
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %acc)
  %next = add i32 %r, 1
  %more = icmp slt i32 %next, %n
  br i1 %more, label %loop, label %exit
exit:
  br label %join
join:
  %v = phi i32 [ 0, %entry ], [ %next, %exit ]
  store i32 %v, ptr addrspace(1) %out
  ret void
}

; The lanes leave by their own ids: no point at the join.
; CHECK-LABEL: define void @varying(
; CHECK: exit:
; CHECK-NEXT: store i32 %next, ptr addrspace(1) %out
define void @varying(ptr addrspace(1) %out) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %gid = call i64 @_Z13get_global_idj(i32 0)
  %n = trunc i64 %gid to i32
  br label %loop
loop:
  %acc = phi i32 [ 0, %entry ], [ %next, %loop ]
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %acc)
  %next = add i32 %r, 1
  %more = icmp slt i32 %next, %n
  br i1 %more, label %loop, label %exit
exit:
  store i32 %next, ptr addrspace(1) %out
  ret void
}

; A lane-varying branch around the loop makes the uniform branches inside
; it divergent: no point at either join.
; CHECK-LABEL: define void @under_varying(
; CHECK: exit:
; CHECK-NEXT: store i32 %next, ptr addrspace(1) %out
; CHECK: join:
; CHECK-NEXT: store i32 0, ptr addrspace(1) %out
define void @under_varying(ptr addrspace(1) %out, i32 %n) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %lid = call i32 @_Z22get_sub_group_local_idv()
  %odd = trunc i32 %lid to i1
  br i1 %odd, label %loop, label %join
loop:
  %acc = phi i32 [ 0, %entry ], [ %next, %loop ]
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %acc)
  %next = add i32 %r, 1
  %more = icmp slt i32 %next, %n
  br i1 %more, label %loop, label %exit
exit:
  store i32 %next, ptr addrspace(1) %out
  br label %join
join:
  store i32 0, ptr addrspace(1) %out
  ret void
}

; No synchronisation point on either side of the branch, and a join that
; only computes before the function's end: the regions stay.
; CHECK-LABEL: define void @plain(
; CHECK: join:
; CHECK-NEXT: %v = phi i32
; CHECK-NEXT: store i32 %v, ptr addrspace(1) %out
; CHECK: done:
; CHECK-NEXT: %r = phi i32
; CHECK-NEXT: %w = add i32 %r, 1
; CHECK-NEXT: br label %sg.barrier.bb.
define void @plain(ptr addrspace(1) %out, i32 %n) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %c = icmp sgt i32 %n, 0
  br i1 %c, label %then, label %join
then:
  br label %join
join:
  %v = phi i32 [ 1, %entry ], [ 2, %then ]
  store i32 %v, ptr addrspace(1) %out
  %d = icmp sgt i32 %n, 5
  br i1 %d, label %call, label %done
call:
  %r0 = call i32 @_Z20sub_group_reduce_addi(i32 %v)
  br label %done
done:
  %r = phi i32 [ 0, %join ], [ %r0, %call ]
  %w = add i32 %r, 1
  ret void
}

!sycl.kernels = !{!0}
!0 = !{ptr @loop_exit, ptr @guarded, ptr @varying, ptr @under_varying, ptr @plain}
!1 = !{i1 true}
!2 = !{i32 8}
