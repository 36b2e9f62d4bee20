; Lane loops over regions whose sync points already head their blocks. The
; lane counter and the region source are values, not stack objects: the
; counter starts at 0 where a region is entered and is incremented in the
; region's one latch, which every barrier ending the region branches to; the
; loop asks the loop vectoriser for the emulated width and no interleaving.
; A region with one way out leaves to its barrier; the if/else region, whose
; arms end in two barriers, records the arm a lane took and dispatches on it
; after the last lane. The region after the if/else is entered from two
; points: its code is copied, one lane loop per entry, each with its own
; header. A barrier inside a loop of the kernel heads a lane loop of its own;
; there the loop counter, defined before the barrier and used after it, has
; no copy a second lane loop could give it, so that kernel keeps one loop per
; barrier, a latch switching on the region source (default: the first point
; found). Dimension 0 work-item ids gain the lane, dimension 1 ones do not.
; Helper h, without regions, gains "sg.lid": the lane from emulated callers,
; 0 from others. A kernel reached from kernels of sizes 8 and 16 records
; width 8. No sync call is left.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-sg-emu-loop-construct %s | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare void @_Z17sub_group_barrierj(i32)
declare void @dummy_sg_barrier()
declare i64 @_Z13get_global_idj(i32)
declare i32 @_Z22get_sub_group_local_idv()

; CHECK-NOT: call void @dummy_sg_barrier()
; CHECK-NOT: call void @_Z17sub_group_barrierj

; CHECK-LABEL: define void @single(
; CHECK-NOT: alloca
; CHECK: [[HEAD:sg.loop.header.[0-9]*]]:
; CHECK-NEXT: [[LID:%sg.lid.[0-9]+]] = phi i32 [ 0, %body ], [ [[INC:%sg.lid.inc.[0-9]*]], %[[LATCH:sg.loop.latch.[0-9]*]] ]
; CHECK-NEXT: %gid0 = call i64 @_Z13get_global_idj(i32 0)
; CHECK-NEXT: [[LANE:%.*]] = zext i32 [[LID]] to i64
; CHECK-NEXT: [[GID:%.*]] = add i64 [[LANE]], %gid0
; CHECK-NEXT: %gid1 = call i64 @_Z13get_global_idj(i32 1)
; CHECK-NEXT: store i64 [[GID]], ptr %out
; CHECK-NEXT: store i64 %gid1, ptr %out
; CHECK: [[LATCH]]:
; CHECK-NEXT: [[SIZE:%sg.size.[0-9]*]] = call i32 @_Z18get_sub_group_sizev()
; CHECK-NEXT: [[INC]] = add nuw nsw i32 [[LID]], 1
; CHECK-NEXT: [[MORE:%.*]] = icmp ne i32 [[INC]], [[SIZE]]
; CHECK-NEXT: br i1 [[MORE]], label %[[HEAD]], label %{{sg.loop.exit.[0-9]*}}, !llvm.loop ![[HINTS:[0-9]+]]
; CHECK-NOT: store i32
; CHECK-LABEL: ret void
define void @single(ptr %out) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  br label %body
body:
  call void @dummy_sg_barrier()
  %gid0 = call i64 @_Z13get_global_idj(i32 0)
  %gid1 = call i64 @_Z13get_global_idj(i32 1)
  store i64 %gid0, ptr %out
  store i64 %gid1, ptr %out
  br label %end
end:
  call void @_Z17sub_group_barrierj(i32 1)
  ret void
}

; CHECK-LABEL: define void @branches(
; CHECK-NOT: alloca
; CHECK: [[ARMS:sg.loop.header.[0-9]*]]:
; CHECK-NEXT: phi i32 [ 0, %body ]
; CHECK-NEXT: br i1 %c, label %then, label %else
; CHECK: then:
; CHECK-NEXT: br label %[[ARMSLATCH:sg.loop.latch.[0-9]*]]
; CHECK: {{sg.loop.header.[0-9]*}}: ; preds = %[[FROMTHEN:sg.loop.exit.[0-9]+]], %sg.loop.latch.{{[0-9]+}}
; CHECK: br label %join.sg
; CHECK: else:
; CHECK-NEXT: br label %[[ARMSLATCH]]
; CHECK: [[ARMSLATCH]]: ; preds = %then, %else
; CHECK-NEXT: [[DEST:%sg.loop.dest.[0-9]*]] = phi i32 [ {{[0-9]+}}, %else ], [ [[THENID:[0-9]+]], %then ]
; CHECK: br i1 %{{.*}}, label %[[ARMS]], label %[[DISPATCH:sg.loop.dispatch.[0-9]*]]
; CHECK: [[DISPATCH]]:
; CHECK-NEXT: switch i32 [[DEST]], label %{{sg.loop.exit.[0-9]+}} [
; CHECK-NEXT: i32 [[THENID]], label %[[FROMTHEN]]
; CHECK-NEXT: ]
; CHECK: join:
; CHECK-NEXT: store i32 1, ptr %out
; CHECK: join.sg:
; CHECK-NEXT: store i32 1, ptr %out
; CHECK-NOT: switch
define void @branches(ptr %out, i1 %c) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  br label %body
body:
  call void @dummy_sg_barrier()
  br i1 %c, label %then, label %else
then:
  call void @_Z17sub_group_barrierj(i32 1)
  br label %join
else:
  call void @_Z17sub_group_barrierj(i32 1)
  br label %join
join:
  store i32 1, ptr %out
  br label %end
end:
  call void @_Z17sub_group_barrierj(i32 1)
  ret void
}

; The barrier in the loop is the entry of its own region: its block heads a
; lane loop too.
; CHECK-LABEL: define void @looped(
; CHECK: switch i32 %sg.loop.src.{{[0-9]+}}, label %{{sg.loop.header.[0-9]*}} [
; CHECK-NEXT: i32 1, label %[[OWN:sg.loop.header.[0-9]*]]
; CHECK: [[OWN]]:
; CHECK-NEXT: %sg.loop.src.{{[0-9]+}} = phi i32
; CHECK-NEXT: %sg.lid.{{[0-9]+}} = phi i32
; CHECK-NEXT: br label %work
; CHECK: sg.loop.latch.{{[0-9]*}}:
; CHECK-NEXT: br label %[[OWN]]
define void @looped(ptr %out, i32 %n) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  br label %body
body:
  call void @dummy_sg_barrier()
  br label %loop
loop:
  %i = phi i32 [ 0, %body ], [ %next, %latch ]
  call void @_Z17sub_group_barrierj(i32 1)
  br label %work
work:
  store i32 %i, ptr %out
  %next = add i32 %i, 1
  %more = icmp slt i32 %next, %n
  br label %latch
latch:
  br i1 %more, label %loop, label %end
end:
  call void @_Z17sub_group_barrierj(i32 1)
  ret void
}

; CHECK-LABEL: define void @called(
; CHECK: %{{.*}} = call i32 @h(i32 %sg.lid.{{[0-9]*}})
; CHECK-LABEL: define void @plain(
; CHECK: call i32 @h(i32 0)
define void @called(ptr %out) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  br label %body
body:
  call void @dummy_sg_barrier()
  %l = call i32 @h()
  store i32 %l, ptr %out
  br label %end
end:
  call void @_Z17sub_group_barrierj(i32 1)
  ret void
}

define void @plain(ptr %out) {
  %l = call i32 @h()
  store i32 %l, ptr %out
  ret void
}

define i32 @h() {
  %l = call i32 @_Z22get_sub_group_local_idv()
  ret i32 %l
}

; CHECK-LABEL: define void @k16(
; CHECK-SAME: !vectorized_width ![[W16:[0-9]+]]
; CHECK-LABEL: define void @k8(
; CHECK-SAME: !vectorized_width ![[W8:[0-9]+]] !vectorization_dimension ![[ZERO:[0-9]+]]
; CHECK-NOT: sg_emu_size
define void @k16(ptr %out) !kernel_has_sub_groups !1 !sg_emu_size !3 {
entry:
  br label %body
body:
  call void @dummy_sg_barrier()
  call void @k8(ptr %out)
  br label %end
end:
  call void @_Z17sub_group_barrierj(i32 1)
  ret void
}

define void @k8(ptr %out) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  br label %body
body:
  call void @dummy_sg_barrier()
  store i32 8, ptr %out
  br label %end
end:
  call void @_Z17sub_group_barrierj(i32 1)
  ret void
}

; CHECK-LABEL: define i32 @h(i32 %sg.lid)
; CHECK-NEXT: ret i32 %sg.lid
; CHECK-DAG: ![[HINTS]] = distinct !{![[HINTS]], ![[ENABLE:[0-9]+]], ![[WIDTH:[0-9]+]], ![[ONE:[0-9]+]]}
; CHECK-DAG: ![[ENABLE]] = !{!"llvm.loop.vectorize.enable", i1 true}
; CHECK-DAG: ![[WIDTH]] = !{!"llvm.loop.vectorize.width", i32 8}
; CHECK-DAG: ![[ONE]] = !{!"llvm.loop.interleave.count", i32 1}
; CHECK-DAG: ![[W8]] = !{i32 8}
; CHECK-DAG: ![[W16]] = !{i32 16}
; CHECK-DAG: ![[ZERO]] = !{i32 0}

!sycl.kernels = !{!0}
!0 = !{ptr @single, ptr @branches, ptr @looped, ptr @called, ptr @plain, ptr @k16, ptr @k8}
!1 = !{i1 true}
!2 = !{i32 8}
!3 = !{i32 16}
