; The sub-group queries become arithmetic over local ids and sizes with the
; kernel's width: "vectorized_width", else "sg_emu_size", else 1, a
; vectorised twin's width first. A helper reached from kernels of widths 16
; and 8 gains one "vf" parameter, and each kernel passes its own width.
; Sub-group barriers become the fence (flags, 4, 4) or (flags, 4, scope) only
; when the pass is asked to. In a kernel run as emulated sub-groups, the size
; and the id, which read the local id, are left to the run that resolves the
; barriers (after the lane loops); the count is resolved in both runs.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-resolve-sub-group-wi-call -sycl-kernel-builtin-lib=%S/Inputs/fence.ll %s | FileCheck %s --check-prefixes=CHECK,KEEP
; RUN: zemyx-opt -S -passes='sycl-kernel-resolve-sub-group-wi-call<resolve-sg-barrier>' -sycl-kernel-builtin-lib=%S/Inputs/fence.ll %s | FileCheck %s --check-prefixes=CHECK,FENCE

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare i32 @_Z18get_sub_group_sizev()
declare i32 @_Z22get_max_sub_group_sizev()
declare i32 @_Z18get_num_sub_groupsv()
declare i32 @_Z16get_sub_group_idv()
declare i32 @_Z27get_enqueued_num_sub_groupsv()
declare void @_Z17sub_group_barrierj(i32)
declare void @_Z17sub_group_barrierj12memory_scope(i32, i32)

define i32 @helper() {
  %s = call i32 @_Z18get_sub_group_sizev()
  ret i32 %s
}

; CHECK-LABEL: define void @wide(
; CHECK: call i32 @helper(i64 16)
; CHECK: store i32 16, ptr %out
; KEEP: call void @_Z17sub_group_barrierj(i32 1)
; FENCE: call void @_Z22atomic_work_item_fencej12memory_order12memory_scope(i32 1, i32 4, i32 4)
define void @wide(ptr %out) !vectorized_width !1 {
  %h = call i32 @helper()
  store i32 %h, ptr %out
  %m = call i32 @_Z22get_max_sub_group_sizev()
  store i32 %m, ptr %out
  call void @_Z17sub_group_barrierj(i32 1)
  ret void
}

; CHECK-LABEL: define void @narrow(
; CHECK: call i32 @helper(i64 8)
; CHECK: %sg.num.vecdim = add i64
; CHECK: %sg.num = mul i64
; CHECK: %sg.id.res.trunc = trunc i64 %sg.id.res to i32
; KEEP: call void @_Z17sub_group_barrierj12memory_scope(i32 2, i32 3)
; FENCE: call void @_Z22atomic_work_item_fencej12memory_order12memory_scope(i32 2, i32 4, i32 3)
define void @narrow(ptr %out) !sg_emu_size !2 {
  %h = call i32 @helper()
  store i32 %h, ptr %out
  %n = call i32 @_Z18get_num_sub_groupsv()
  store i32 %n, ptr %out
  %i = call i32 @_Z16get_sub_group_idv()
  store i32 %i, ptr %out
  call void @_Z17sub_group_barrierj12memory_scope(i32 2, i32 3)
  ret void
}

; CHECK-LABEL: define void @emulated(
; KEEP: call i32 @_Z18get_sub_group_sizev()
; KEEP: call i32 @_Z16get_sub_group_idv()
; FENCE: %subgroup.size = select i1 {{%.*}}, i64 8, i64 %nonuniform.size
; FENCE: %sg.id.res.trunc = trunc i64 %sg.id.res to i32
; CHECK: %sg.num = mul i64
; CHECK-NOT: call i32 @_Z18get_num_sub_groupsv
; FENCE-NOT: call i32 @_Z{{18get_sub_group_size|16get_sub_group_id}}v
; CHECK: ret void
define void @emulated(ptr %out) !kernel_has_sub_groups !4 !sg_emu_size !2 {
  %s = call i32 @_Z18get_sub_group_sizev()
  store i32 %s, ptr %out
  %i = call i32 @_Z16get_sub_group_idv()
  store i32 %i, ptr %out
  %n = call i32 @_Z18get_num_sub_groupsv()
  store i32 %n, ptr %out
  ret void
}

; CHECK-LABEL: define void @scalar_with_twin(
; CHECK: udiv i64 {{%.*}}, 16
; CHECK: %sg.num.vecdim.enqd = add i64 {{%.*}}, 1
define void @scalar_with_twin(ptr %out) !vectorized_kernel !3 {
  %n = call i32 @_Z27get_enqueued_num_sub_groupsv()
  store i32 %n, ptr %out
  ret void
}

; CHECK-LABEL: define void @plain(
; CHECK: store i32 1, ptr %out
define void @plain(ptr %out) {
  %m = call i32 @_Z22get_max_sub_group_sizev()
  store i32 %m, ptr %out
  ret void
}

define void @twin(ptr %out) !vectorized_width !1 {
  ret void
}

; The helper with its "vf" parameter comes last.
; CHECK-LABEL: define i32 @helper(i64 %vf)
; CHECK: %minus.vf = sub i64 0, %vf
; CHECK: %uniform.id.max = and i64 %minus.vf,
; CHECK: %nonuniform.size = sub i64
; CHECK: %subgroup.size = select i1 {{%.*}}, i64 %vf, i64 %nonuniform.size
; CHECK-NOT: call i32 @_Z18get_sub_group_sizev

!sycl.kernels = !{!0}
!0 = !{ptr @wide, ptr @narrow, ptr @emulated, ptr @scalar_with_twin, ptr @plain}
!1 = !{i32 16}
!2 = !{i32 8}
!3 = !{ptr @twin}
!4 = !{i1 true}
