; The lane counter of an emulated kernel stays out of the work-item's
; special buffer through the barrier passes: each lane loop counts in a phi
; that starts at 0 where its region is entered and takes the incremented
; lane on the way back, in both work-group regions of a kernel with a
; work-group barrier between a sub-group reduction and its store. The
; special buffer holds only the lane slots; nothing loads or stores the
; counter. The global accesses are volatile, which keeps both regions lane
; loops (plain ones would become masked vector code).
;
; RUN: zemyx-opt -disable-output -passes='sycl-kernel-sg-emu-builtin,sycl-kernel-sg-emu-barrier-propagate,sycl-kernel-sg-emu-barrier-simplify,sycl-kernel-sg-emu-value-widen,sycl-kernel-sg-emu-loop-construct,sycl-kernel-split-on-barrier,print<sycl-kernel-data-per-value-analysis>' -sycl-vect-info=%S/Inputs/vect-info.txt %s 2>&1 | FileCheck %s --check-prefix=SLOTS
; RUN: zemyx-opt -S -passes=sycl-kernel-sg-emu-builtin,sycl-kernel-sg-emu-barrier-propagate,sycl-kernel-sg-emu-barrier-simplify,sycl-kernel-sg-emu-value-widen,sycl-kernel-sg-emu-loop-construct,sycl-kernel-split-on-barrier,sycl-kernel-barrier -sycl-vect-info=%S/Inputs/vect-info.txt %s | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare void @dummy_barrier.()
declare void @_Z18work_group_barrierj(i32)
declare i64 @_Z13get_global_idj(i32)
declare i32 @_Z20sub_group_reduce_addi(i32)
declare <8 x i32> @_Z20sub_group_reduce_addDv8_iDv8_j(<8 x i32>, <8 x i32>)

; SLOTS-LABEL: function k
; SLOTS-NEXT: alloca %w.x
; SLOTS-NEXT: alloca %u.r
; SLOTS-NEXT: record of k

; CHECK-LABEL: define void @k(
; CHECK-NOT: sg.lid{{.*}} = {{load|alloca}}
; CHECK: [[FIRSTHEAD:sg.loop.header.[0-9]*]]:
; CHECK-NEXT: [[LANE0:%sg.lid.[0-9]+]] = phi i32 [ 0, %sg.dummy.bb. ], [ [[INC0:%sg.lid.inc.[0-9]+]], %{{sg.loop.latch.[0-9]+}} ]
; CHECK: [[INC0]] = add nuw nsw i32 [[LANE0]], 1
; CHECK-NOT: store i32 [[INC0]]
; CHECK: SyncBB1:
; CHECK: sg.loop.header.:
; CHECK-NEXT: [[LANE1:%sg.lid.[0-9]+]] = phi i32 [ 0, %{{sg.dummy.bb.[0-9]+}} ], [ %sg.lid.inc., %sg.loop.latch. ]
; CHECK: %sg.lid.inc. = add nuw nsw i32 [[LANE1]], 1
; CHECK-NOT: store i32 %sg.lid.inc.
; CHECK-NOT: sg.lid{{.*}} = {{load|alloca}}
; CHECK-LABEL: ret void
define void @k(ptr addrspace(1) %in, ptr addrspace(1) %out) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  call void @dummy_barrier.()
  %gid = call i64 @_Z13get_global_idj(i32 0)
  %p = getelementptr i32, ptr addrspace(1) %in, i64 %gid
  %x = load volatile i32, ptr addrspace(1) %p
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %x)
  call void @_Z18work_group_barrierj(i32 1)
  %q = getelementptr i32, ptr addrspace(1) %out, i64 %gid
  store volatile i32 %r, ptr addrspace(1) %q
  call void @_Z18work_group_barrierj(i32 1)
  ret void
}

!sycl.kernels = !{!0}
!0 = !{ptr @k}
!1 = !{i1 true}
!2 = !{i32 8}
