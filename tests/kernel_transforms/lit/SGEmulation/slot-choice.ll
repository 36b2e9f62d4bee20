; Which values of an emulated kernel get lane slots. Queries of the
; work-item's ids and sizes (its sub-group's size too) with constant
; arguments are called again in the
; region that uses them (dimension-0 ids gain that region's lane later)
; instead of going through a slot; a query with a varying dimension, and one
; that a vector call takes as an operand, keep their slots. A value read only
; by a PHI node on the edge from its own block needs no slot: the PHI takes
; it in the same lane's pass through the region.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-sg-emu-builtin,sycl-kernel-sg-emu-barrier-propagate,sycl-kernel-sg-emu-barrier-simplify,sycl-kernel-sg-emu-value-widen -sycl-vect-info=%S/Inputs/query-vect-info.txt %s | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare i64 @_Z13get_global_idj(i32)
declare i64 @_Z14get_local_sizej(i32)
declare i32 @_Z18get_sub_group_sizev()
declare i32 @_Z20sub_group_reduce_addi(i32)
declare i64 @_Z20sub_group_reduce_addm(i64)
declare <8 x i32> @_Z20sub_group_reduce_addDv8_iDv8_j(<8 x i32>, <8 x i32>)
declare <8 x i64> @_Z20sub_group_reduce_addDv8_mDv8_j(<8 x i64>, <8 x i32>)

; CHECK-LABEL: define void @operand(
; CHECK: %w.gid = alloca <8 x i64>
; CHECK: [[ALL:%.*]] = load <8 x i64>, ptr %w.gid
; CHECK: call <8 x i64> @_Z20sub_group_reduce_addDv8_mDv8_j(<8 x i64> [[ALL]],
; CHECK-LABEL: define void @queries(
; CHECK: sg.loop.exclude:
; CHECK-NOT: %w.gid =
; CHECK-NOT: %w.size =
; CHECK-NOT: %w.sgsize =
; CHECK: %w.var = alloca <8 x i64>
; CHECK: br label %entry
; CHECK: call <8 x i32> @_Z20sub_group_reduce_addDv8_iDv8_j(
; CHECK: call void @dummy_sg_barrier()
; CHECK-NEXT: %gid1 = call i64 @_Z13get_global_idj(i32 0)
; CHECK: %size2 = call i64 @_Z14get_local_sizej(i32 0)
; CHECK: load i64, ptr
; CHECK: [[SGSIZE:%sgsize[0-9]+]] = call i32 @_Z18get_sub_group_sizev()
; CHECK-NEXT: store i32 [[SGSIZE]]
; CHECK-LABEL: ret void
define void @queries(ptr addrspace(1) %out, i32 %d) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %gid = call i64 @_Z13get_global_idj(i32 0)
  %size = call i64 @_Z14get_local_sizej(i32 0)
  %var = call i64 @_Z13get_global_idj(i32 %d)
  %sgsize = call i32 @_Z18get_sub_group_sizev()
  %r = call i32 @_Z20sub_group_reduce_addi(i32 1)
  %p = getelementptr i32, ptr addrspace(1) %out, i64 %gid
  store i32 %r, ptr addrspace(1) %p
  %q = getelementptr i64, ptr addrspace(1) %out, i64 %size
  store i64 %var, ptr addrspace(1) %q
  store i32 %sgsize, ptr addrspace(1) %out
  ret void
}

define void @operand(ptr addrspace(1) %out) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %gid = call i64 @_Z13get_global_idj(i32 0)
  %r = call i64 @_Z20sub_group_reduce_addm(i64 %gid)
  store i64 %r, ptr addrspace(1) %out
  ret void
}

; CHECK-LABEL: define void @phis(
; CHECK: sg.loop.exclude:
; CHECK-NOT: %w.x =
; CHECK-NOT: %w.next =
; CHECK: %w.acc = alloca <8 x i32>
; CHECK: br label %entry
; CHECK: %acc = phi i32 [ %x, %{{.*}} ], [ %next, %loop.end ]
; CHECK: loop.end:
; CHECK: %next = add i32
; CHECK-NEXT: store i32 %next, ptr addrspace(1) %out
define void @phis(ptr addrspace(1) %in, ptr addrspace(1) %out, i32 %n) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %x = load i32, ptr addrspace(1) %in
  br label %loop
loop:
  %acc = phi i32 [ %x, %entry ], [ %next, %loop.end ]
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %acc)
  br label %loop.end
loop.end:
  %next = add i32 %r, 1
  store i32 %next, ptr addrspace(1) %out
  %more = icmp slt i32 %next, %n
  br i1 %more, label %loop, label %exit
exit:
  ret void
}

!sycl.kernels = !{!0}
!0 = !{ptr @queries, ptr @operand, ptr @phis}
!1 = !{i1 true}
!2 = !{i32 8}
