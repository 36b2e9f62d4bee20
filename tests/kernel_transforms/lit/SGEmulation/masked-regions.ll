; Regions that also reach global, constant or local memory become vector
; code when everything else in them could: each access at addresses that
; vary by lane is masked to the sub-group's own lanes (the size's mask, made
; once per region), so that a short sub-group's missing lanes touch nothing.
;
; @consecutive: lane l reads and writes lane 0's element plus l (the ids of
; dimension 0 plus values the same for all lanes): plain vector loads and
; stores for a whole sub-group, masked ones for a short one, also through
; an address carried to the next region in a lane slot; the
; other dimension's id stays scalar; fmuladd becomes its vector form.
; @strided: other addresses (twice the id, an i32 index widened after its
; sum) give a gather from global and a scatter to local memory.
; @one_place: one address for all lanes is read and written once.
; @own_gather: a gather the kernel makes itself, in a region beside a widened
; one, is the kernel's own: it is not split like the widened region's
; accesses.
;
; Lane loops stay for: a place all lanes write different values to (the
; last lane's is seen), a generic pointer (it may reach a lane's own private
; memory), a volatile access and a division (the missing lanes' would trap).
;
; RUN: zemyx-opt -S -passes=sycl-kernel-sg-emu-loop-construct %s | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare void @_Z17sub_group_barrierj(i32)
declare void @dummy_sg_barrier()
declare i32 @_Z22get_sub_group_local_idv()
declare i64 @_Z13get_global_idj(i32)
declare i64 @_Z15get_global_sizej(i32)
declare float @llvm.fmuladd.f32(float, float, float)
declare <4 x float> @llvm.masked.gather.v4f32.v4p1(<4 x ptr addrspace(1)>, <4 x i1>, <4 x float>)

; CHECK-LABEL: define void @consecutive(
; CHECK: [[MASK:%lane.mask[0-9]*]] = icmp ult <8 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7>, %{{.*}}
; CHECK: %gid = call i64 @_Z13get_global_idj(i32 0)
; CHECK: %gid.lanes = add <8 x i64> %{{.*}}, <i64 0, i64 1, i64 2, i64 3, i64 4, i64 5, i64 6, i64 7>
; CHECK: %row = call i64 @_Z13get_global_idj(i32 1)
; CHECK: %i = add <8 x i64> %{{.*}}, %gid.lanes
; CHECK: [[FIRST:%[0-9]+]] = extractelement <8 x i64> %i, i64 0
; CHECK-NEXT: [[SRC:%[0-9]+]] = getelementptr inbounds float, ptr addrspace(1) %in, i64 [[FIRST]]
; CHECK-NEXT: [[BITS:%[0-9]+]] = bitcast <8 x i1> [[MASK]] to i8
; CHECK-NEXT: %lanes.all = icmp eq i8 [[BITS]], -1
; CHECK-NEXT: br i1 %lanes.all, label %lanes.whole, label %lanes.part
; CHECK: lanes.whole:
; CHECK-NEXT: [[ALL:%[0-9]+]] = load <8 x float>, ptr addrspace(1) [[SRC]], align 4
; CHECK: lanes.part:
; CHECK-NEXT: [[PART:%[0-9]+]] = call <8 x float> @llvm.masked.load.v8f32.p1(ptr addrspace(1) align 4 [[SRC]], <8 x i1> [[MASK]], <8 x float> zeroinitializer)
; CHECK: lanes.join:
; CHECK-NEXT: %x = phi <8 x float> [ [[ALL]], %lanes.whole ], [ [[PART]], %lanes.part ]
; CHECK-NEXT: %y = call <8 x float> @llvm.fmuladd.v8f32(<8 x float> %x, <8 x float> splat (float 2.000000e+00), <8 x float> splat (float 1.000000e+00))
; CHECK: [[NEXT:%lane.mask[0-9]*]] = icmp ult <8 x i32>
; CHECK: [[DST:%[0-9]+]] = getelementptr inbounds float, ptr addrspace(1) %out, i64 %{{[0-9]+}}
; CHECK: br i1 %lanes.all{{[0-9]+}}, label %lanes.whole{{[0-9]+}}, label %lanes.part{{[0-9]+}}
; CHECK: lanes.whole{{[0-9]+}}:
; CHECK-NEXT: store <8 x float> %y, ptr addrspace(1) [[DST]], align 4
; CHECK: lanes.part{{[0-9]+}}:
; CHECK-NEXT: call void @llvm.masked.store.v8f32.p1(<8 x float> %y, ptr addrspace(1) align 4 [[DST]], <8 x i1> [[NEXT]])
; CHECK-NOT: sg.loop.header
; CHECK-NOT: gather
; CHECK-NOT: scatter
; CHECK-LABEL: ret void
define void @consecutive(ptr addrspace(1) %in, ptr addrspace(1) %out) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %w.p = alloca <8 x ptr addrspace(1)>, align 64
  %w.x = alloca <8 x float>, align 32
  br label %body
body:
  call void @dummy_sg_barrier()
  %gid = call i64 @_Z13get_global_idj(i32 0)
  %row = call i64 @_Z13get_global_idj(i32 1)
  %size = call i64 @_Z15get_global_sizej(i32 0)
  %base = mul i64 %row, %size
  %i = add i64 %base, %gid
  %src = getelementptr inbounds float, ptr addrspace(1) %in, i64 %i
  %x = load float, ptr addrspace(1) %src, align 4
  %y = call float @llvm.fmuladd.f32(float %x, float 2.0, float 1.0)
  %dst = getelementptr inbounds float, ptr addrspace(1) %out, i64 %i
  %l0 = call i32 @_Z22get_sub_group_local_idv()
  %sp = getelementptr <8 x ptr addrspace(1)>, ptr %w.p, i32 0, i32 %l0
  store ptr addrspace(1) %dst, ptr %sp, align 8
  %sx = getelementptr <8 x float>, ptr %w.x, i32 0, i32 %l0
  store float %y, ptr %sx, align 4
  br label %mid
mid:
  call void @_Z17sub_group_barrierj(i32 1)
  %l1 = call i32 @_Z22get_sub_group_local_idv()
  %lp = getelementptr <8 x ptr addrspace(1)>, ptr %w.p, i32 0, i32 %l1
  %p = load ptr addrspace(1), ptr %lp, align 8
  %lx = getelementptr <8 x float>, ptr %w.x, i32 0, i32 %l1
  %v = load float, ptr %lx, align 4
  store float %v, ptr addrspace(1) %p, align 4
  br label %end
end:
  call void @_Z17sub_group_barrierj(i32 1)
  ret void
}

; CHECK-LABEL: define void @strided(
; CHECK: %twice = shl <8 x i64> %gid.lanes, splat (i64 1)
; CHECK-NEXT: %src = getelementptr inbounds i32, ptr addrspace(1) %in, <8 x i64> %twice
; CHECK-NEXT: %x = call <8 x i32> @llvm.masked.gather.v8i32.v8p1(<8 x ptr addrspace(1)> align 4 %src, <8 x i1> %lane.mask, <8 x i32> zeroinitializer)
; CHECK: %wide = sext <8 x i32> %narrow to <8 x i64>
; CHECK-NEXT: %dst = getelementptr inbounds i32, ptr addrspace(3) %tmp, <8 x i64> %wide
; CHECK-NEXT: call void @llvm.masked.scatter.v8i32.v8p3(<8 x i32> %x, <8 x ptr addrspace(3)> align 4 %dst, <8 x i1> %lane.mask)
; CHECK-NOT: sg.loop.header
; CHECK-LABEL: ret void
define void @strided(ptr addrspace(1) %in, ptr addrspace(3) %tmp, i32 %k) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  br label %body
body:
  call void @dummy_sg_barrier()
  %gid = call i64 @_Z13get_global_idj(i32 0)
  %twice = shl i64 %gid, 1
  %src = getelementptr inbounds i32, ptr addrspace(1) %in, i64 %twice
  %x = load i32, ptr addrspace(1) %src, align 4
  %lane = call i32 @_Z22get_sub_group_local_idv()
  %narrow = add i32 %lane, %k
  %wide = sext i32 %narrow to i64
  %dst = getelementptr inbounds i32, ptr addrspace(3) %tmp, i64 %wide
  store i32 %x, ptr addrspace(3) %dst, align 4
  br label %end
end:
  call void @_Z17sub_group_barrierj(i32 1)
  ret void
}

; CHECK-LABEL: define void @one_place(
; CHECK-NOT: get_sub_group_size
; CHECK: %v = load i32, ptr addrspace(1) %flag, align 4
; CHECK-NEXT: %w = add i32 %v, 1
; CHECK-NEXT: store i32 %w, ptr addrspace(1) %flag, align 4
; CHECK-NOT: sg.loop.header
; CHECK-LABEL: ret void
define void @one_place(ptr addrspace(1) %in, ptr addrspace(1) %flag) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  br label %body
body:
  call void @dummy_sg_barrier()
  %v = load i32, ptr addrspace(1) %flag, align 4
  %w = add i32 %v, 1
  store i32 %w, ptr addrspace(1) %flag, align 4
  br label %end
end:
  call void @_Z17sub_group_barrierj(i32 1)
  ret void
}

; CHECK-LABEL: define void @last_lane_wins(
; CHECK: sg.loop.header.:
; CHECK-LABEL: define void @generic(
; CHECK: sg.loop.header.:
; CHECK-LABEL: define void @volatile(
; CHECK: sg.loop.header.:
; CHECK-LABEL: define void @division(
; CHECK: sg.loop.header.:
define void @last_lane_wins(ptr addrspace(1) %flag) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  br label %body
body:
  call void @dummy_sg_barrier()
  %lane = call i32 @_Z22get_sub_group_local_idv()
  store i32 %lane, ptr addrspace(1) %flag, align 4
  br label %end
end:
  call void @_Z17sub_group_barrierj(i32 1)
  ret void
}

define void @generic(ptr addrspace(4) %in) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  br label %body
body:
  call void @dummy_sg_barrier()
  %gid = call i64 @_Z13get_global_idj(i32 0)
  %src = getelementptr inbounds i32, ptr addrspace(4) %in, i64 %gid
  store i32 1, ptr addrspace(4) %src, align 4
  br label %end
end:
  call void @_Z17sub_group_barrierj(i32 1)
  ret void
}

define void @volatile(ptr addrspace(1) %in) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  br label %body
body:
  call void @dummy_sg_barrier()
  %gid = call i64 @_Z13get_global_idj(i32 0)
  %src = getelementptr inbounds i32, ptr addrspace(1) %in, i64 %gid
  store volatile i32 1, ptr addrspace(1) %src, align 4
  br label %end
end:
  call void @_Z17sub_group_barrierj(i32 1)
  ret void
}

define void @division(ptr addrspace(1) %in) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  br label %body
body:
  call void @dummy_sg_barrier()
  %gid = call i64 @_Z13get_global_idj(i32 0)
  %src = getelementptr inbounds i64, ptr addrspace(1) %in, i64 %gid
  %x = load i64, ptr addrspace(1) %src, align 8
  %q = udiv i64 100, %x
  store i64 %q, ptr addrspace(1) %src, align 8
  br label %end
end:
  call void @_Z17sub_group_barrierj(i32 1)
  ret void
}

; CHECK-LABEL: define void @own_gather(
; CHECK: br i1 %lanes.all, label %lanes.whole, label %lanes.part
; CHECK: %v = call <4 x float> @llvm.masked.gather.v4f32.v4p1(<4 x ptr addrspace(1)> align 4 %ptrs, <4 x i1> splat (i1 true), <4 x float> zeroinitializer)
; CHECK-NOT: lanes.all
; CHECK-LABEL: ret void
define void @own_gather(ptr addrspace(1) %in, ptr addrspace(1) %out) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  br label %body
body:
  call void @dummy_sg_barrier()
  %gid = call i64 @_Z13get_global_idj(i32 0)
  %src = getelementptr inbounds float, ptr addrspace(1) %in, i64 %gid
  %x = load float, ptr addrspace(1) %src, align 4
  %dst = getelementptr inbounds float, ptr addrspace(1) %out, i64 %gid
  store float %x, ptr addrspace(1) %dst, align 4
  br label %next
next:
  call void @_Z17sub_group_barrierj(i32 1)
  %ptrs = getelementptr float, ptr addrspace(1) %in, <4 x i64> <i64 0, i64 1, i64 2, i64 3>
  %v = call <4 x float> @llvm.masked.gather.v4f32.v4p1(<4 x ptr addrspace(1)> align 4 %ptrs, <4 x i1> splat (i1 true), <4 x float> zeroinitializer)
  store <4 x float> %v, ptr addrspace(1) %out, align 16
  br label %end
end:
  call void @_Z17sub_group_barrierj(i32 1)
  ret void
}

!sycl.kernels = !{!0}
!0 = !{ptr @consecutive, ptr @strided, ptr @one_place, ptr @last_lane_wins, ptr @generic, ptr @volatile, ptr @division, ptr @own_gather}
!1 = !{i1 true}
!2 = !{i32 8}
