; How a comparison is traced back to its id and turned into bounds, one
; kernel per case. Refused cases get no boundaries function.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-wg-loop-bound -pass-remarks=sycl-kernel-wg-loop-bound %s -o %t.ll 2>%t.remarks
; RUN: FileCheck %s < %t.ll
; RUN: FileCheck %s --check-prefix=KERNEL < %t.ll
; RUN: FileCheck %s --check-prefix=REFUSED < %t.ll
; RUN: FileCheck %s --check-prefix=REMARK < %t.remarks

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare i64 @_Z13get_global_idj(i32)
declare i64 @_Z12get_local_idj(i32)
declare i64 @llvm.smin.i64(i64, i64)
declare i64 @llvm.umax.i64(i64, i64)

; select(id < n, id, n), signed: an inclusive upper bound n.
; CHECK-LABEL: define [7 x i64] @WG.boundaries.select_min(
; CHECK: %upper.bound0.exclusive = add i64 %n, 1
; CHECK-NEXT: [[WRAP:%.*]] = icmp sgt i64 %n, %upper.bound0.exclusive
; CHECK-NEXT: %upper.bound0.correct = select i1 [[WRAP]], i64 %n, i64 %upper.bound0.exclusive
define void @select_min(ptr %out, i64 %n) !no_barrier_path !1 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %c = icmp slt i64 %x, %n
  %i = select i1 %c, i64 %x, i64 %n
  %p = getelementptr i64, ptr %out, i64 %i
  store i64 1, ptr %p
  ret void
}

; select(id < n, n, id): an inclusive lower bound n.
; CHECK-LABEL: define [7 x i64] @WG.boundaries.select_max(
; CHECK: [[ABOVE:%.*]] = icmp sgt i64 %base.gid0, %lower.bound0.in.range
; CHECK-NEXT: %lower.bound0 = select i1 [[ABOVE]], i64 %base.gid0, i64 %lower.bound0.in.range
define void @select_max(ptr %out, i64 %n) !no_barrier_path !1 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %c = icmp slt i64 %x, %n
  %i = select i1 %c, i64 %n, i64 %x
  %p = getelementptr i64, ptr %out, i64 %i
  store i64 1, ptr %p
  ret void
}

; REFUSED-NOT: @WG.boundaries.select_eq
define void @select_eq(ptr %out, i64 %n) !no_barrier_path !1 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %c = icmp eq i64 %x, %n
  %i = select i1 %c, i64 %x, i64 %n
  %p = getelementptr i64, ptr %out, i64 %i
  store i64 1, ptr %p
  ret void
}

; The clamp intrinsics InstCombine makes: kind and sign from the intrinsic.
; CHECK-LABEL: define [7 x i64] @WG.boundaries.smin_intrinsic(
; CHECK: %upper.bound0.exclusive = add i64 %n, 1
; CHECK-NEXT: icmp sgt i64 %n, %upper.bound0.exclusive
; CHECK-LABEL: define [7 x i64] @WG.boundaries.umax_intrinsic(
; CHECK: icmp ugt i64 %base.gid0, %lower.bound0.in.range
define void @smin_intrinsic(ptr %out, i64 %n) !no_barrier_path !1 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %i = call i64 @llvm.smin.i64(i64 %x, i64 %n)
  %p = getelementptr i64, ptr %out, i64 %i
  store i64 1, ptr %p
  ret void
}
define void @umax_intrinsic(ptr %out, i64 %n) !no_barrier_path !1 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %i = call i64 @llvm.umax.i64(i64 %x, i64 %n)
  %p = getelementptr i64, ptr %out, i64 %i
  store i64 1, ptr %p
  ret void
}

; Continue only when id + 1 < n, signed: the exclusive upper bound n - 1,
; or -1 when n < 1, computed at run time.
; CHECK-LABEL: define [7 x i64] @WG.boundaries.plus_one(
; CHECK: %right_lt_left = icmp slt i64 %n, 1
; CHECK-NEXT: %non_negative_right_bound = xor i1 %right_lt_left, true
; CHECK-NEXT: %right_boundary_align = sub i64 %n, 1
; CHECK-NEXT: %right_bound = select i1 %right_lt_left, i64 -1, i64 %right_boundary_align
; CHECK-NEXT: %negative_right = icmp slt i64 %right_bound, 0
; CHECK-NEXT: %right_overflow = and i1 %negative_right, %non_negative_right_bound
; CHECK-NEXT: %final_right_bound = select i1 %right_overflow, i64 9223372036854775807, i64 %right_bound
; CHECK: %upper.bound0 = select i1 {{%.*}}, i64 %init.upper.bound0, i64 %final_right_bound
define void @plus_one(ptr %out, i64 %n) !no_barrier_path !1 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %a = add i64 %x, 1
  %c = icmp slt i64 %a, %n
  br i1 %c, label %body, label %leave
body:
  %p = getelementptr i64, ptr %out, i64 %x
  store i64 1, ptr %p
  br label %leave
leave:
  ret void
}

; Return when id != 7: only id 7 runs, and the kernel uses 7.
; KERNEL-LABEL: define void @only_seven(
; KERNEL-NOT: get_global_id
; KERNEL: store i64 7, ptr
; CHECK-LABEL: define [7 x i64] @WG.boundaries.only_seven(
; CHECK: %upper.bound0 = select i1 {{%.*}}, i64 %init.upper.bound0, i64 8
; CHECK: %lower.bound0 = select i1 {{%.*}}, i64 %base.gid0, i64 7
define void @only_seven(ptr %out) !no_barrier_path !1 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %c = icmp ne i64 %x, 7
  br i1 %c, label %leave, label %body
body:
  %p = getelementptr i64, ptr %out, i64 %x
  store i64 %x, ptr %p
  br label %leave
leave:
  ret void
}

; Return when id == 0: an exclusive lower bound 0.
; CHECK-LABEL: define [7 x i64] @WG.boundaries.not_zero(
; CHECK: %lower.bound0 = select i1 {{%.*}}, i64 %base.gid0, i64 1
define void @not_zero(ptr %out) !no_barrier_path !1 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %c = icmp eq i64 %x, 0
  br i1 %c, label %leave, label %body
body:
  %p = getelementptr i64, ptr %out, i64 %x
  store i64 1, ptr %p
  br label %leave
leave:
  ret void
}

; Return when id == 3 leaves two ranges.
; REFUSED-NOT: @WG.boundaries.not_three
define void @not_three(ptr %out) !no_barrier_path !1 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %c = icmp eq i64 %x, 3
  br i1 %c, label %leave, label %body
body:
  %p = getelementptr i64, ptr %out, i64 %x
  store i64 1, ptr %p
  br label %leave
leave:
  ret void
}

; Return when (id >= n) | c: one id bound, one uniform condition.
; CHECK-LABEL: define [7 x i64] @WG.boundaries.or_uniform(
; CHECK: %c = icmp ne i32 %s, 0
; CHECK: [[NOT:%.*]] = xor i1 %c, true
; CHECK-NEXT: [[FLAG:%.*]] = and i1 true, [[NOT]]
; CHECK-NEXT: %bound0.meets.group = icmp ugt i64 %n, %base.gid0
; CHECK-NEXT: [[MEETS:%.*]] = and i1 [[FLAG]], %bound0.meets.group
; CHECK-NEXT: [[ANY:%.*]] = icmp sgt i64 %loop.size0, 0
; CHECK-NEXT: and i1 [[MEETS]], [[ANY]]
define void @or_uniform(ptr %out, i64 %n, i32 %s) !no_barrier_path !1 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %ge = icmp uge i64 %x, %n
  %c = icmp ne i32 %s, 0
  %either = or i1 %ge, %c
  br i1 %either, label %leave, label %body
body:
  %p = getelementptr i64, ptr %out, i64 %x
  store i64 1, ptr %p
  br label %leave
leave:
  ret void
}

; The same with a comparison that cannot be traced: nothing recorded and
; the id stays.
; KERNEL-LABEL: define void @or_untraceable(
; KERNEL: br i1 %either
define void @or_untraceable(ptr %out, i32 %s) !no_barrier_path !1 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %y = call i64 @_Z13get_global_idj(i32 1)
  %ge = icmp uge i64 %x, %y
  %c = icmp ne i32 %s, 0
  %either = or i1 %ge, %c
  br i1 %either, label %leave, label %body
body:
  %p = getelementptr i64, ptr %out, i64 %x
  store i64 1, ptr %p
  br label %leave
leave:
  ret void
}

; Return when id - 4 >= 10, or continue when id - 4 < 10 (unsigned): ids 4
; to 13 run.
; CHECK-LABEL: define [7 x i64] @WG.boundaries.exit_past_window(
; CHECK: %final_right_bound = add i64 4, 10
; CHECK: %upper.bound0 = select i1 {{%.*}}, i64 %init.upper.bound0, i64 %final_right_bound
; CHECK: %lower.bound0 = select i1 {{%.*}}, i64 %base.gid0, i64 4
; CHECK-LABEL: define [7 x i64] @WG.boundaries.stay_in_window(
; CHECK: %final_right_bound = add i64 4, 10
; CHECK: %upper.bound0 = select i1 {{%.*}}, i64 %init.upper.bound0, i64 %final_right_bound
; CHECK: %lower.bound0 = select i1 {{%.*}}, i64 %base.gid0, i64 4
define void @exit_past_window(ptr %out) !no_barrier_path !1 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %d = sub i64 %x, 4
  %c = icmp uge i64 %d, 10
  br i1 %c, label %leave, label %body
body:
  %p = getelementptr i64, ptr %out, i64 %x
  store i64 1, ptr %p
  br label %leave
leave:
  ret void
}
define void @stay_in_window(ptr %out) !no_barrier_path !1 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %d = sub i64 %x, 4
  %c = icmp ult i64 %d, 10
  br i1 %c, label %body, label %leave
body:
  %p = getelementptr i64, ptr %out, i64 %x
  store i64 1, ptr %p
  br label %leave
leave:
  ret void
}

; Return when id - 4 < 10: the ids left form two ranges.
; REFUSED-NOT: @WG.boundaries.exit_in_window
define void @exit_in_window(ptr %out) !no_barrier_path !1 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %d = sub i64 %x, 4
  %c = icmp ult i64 %d, 10
  br i1 %c, label %leave, label %body
body:
  %p = getelementptr i64, ptr %out, i64 %x
  store i64 1, ptr %p
  br label %leave
leave:
  ret void
}

; Two constant additions under an unsigned comparison.
; REFUSED-NOT: @WG.boundaries.two_additions
define void @two_additions(ptr %out) !no_barrier_path !1 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %a = add i64 %x, 1
  %b = add i64 %a, 2
  %c = icmp uge i64 %b, 10
  br i1 %c, label %leave, label %body
body:
  %p = getelementptr i64, ptr %out, i64 %x
  store i64 1, ptr %p
  br label %leave
leave:
  ret void
}

; A local-id bound and a signed subtraction that saturates: n + 100 past
; the largest signed value becomes that value.
; CHECK-LABEL: define [7 x i64] @WG.boundaries.local_minus(
; CHECK: %right_boundary_align = add i64 %n, 100
; CHECK: %final_right_bound = select i1 %right_overflow, i64 9223372036854775807, i64 %right_bound
; CHECK-NEXT: %upper.bound0.exclusive.gid = add i64 %final_right_bound, %base.gid0
define void @local_minus(ptr %out, i64 %n) !no_barrier_path !1 {
  %l = call i64 @_Z12get_local_idj(i32 0)
  %d = sub i64 %l, 100
  %c = icmp slt i64 %d, %n
  br i1 %c, label %body, label %leave
body:
  %p = getelementptr i64, ptr %out, i64 %l
  store i64 1, ptr %p
  br label %leave
leave:
  ret void
}

; Logical or of logical ors: every comparison an exit. A logical and under
; an exit on true is not a list of exits and is refused.
; CHECK-LABEL: define [7 x i64] @WG.boundaries.nested_or(
; CHECK: %upper.bound0 = select
; CHECK: %upper.bound1 = select
; REFUSED-NOT: @WG.boundaries.and_under_or
define void @nested_or(ptr %out, i64 %n, i64 %m) !no_barrier_path !1 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %y = call i64 @_Z13get_global_idj(i32 1)
  %gx = icmp uge i64 %x, %n
  %gy = icmp uge i64 %y, %m
  %gz = icmp uge i64 %x, %m
  %inner = select i1 %gx, i1 true, i1 %gy
  %outer = select i1 %inner, i1 true, i1 %gz
  br i1 %outer, label %leave, label %body
body:
  %p = getelementptr i64, ptr %out, i64 %x
  store i64 %y, ptr %p
  br label %leave
leave:
  ret void
}
define void @and_under_or(ptr %out, i64 %n, i64 %m) !no_barrier_path !1 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %y = call i64 @_Z13get_global_idj(i32 1)
  %gx = icmp uge i64 %x, %n
  %gy = icmp uge i64 %y, %m
  %gz = icmp uge i64 %x, %m
  %inner = select i1 %gx, i1 %gy, i1 false
  %outer = select i1 %inner, i1 true, i1 %gz
  br i1 %outer, label %leave, label %body
body:
  %p = getelementptr i64, ptr %out, i64 %x
  store i64 %y, ptr %p
  br label %leave
leave:
  ret void
}

; REMARK: kernel select_min (1 early exit boundaries, 0 uniform
; REMARK: kernel select_max (1 early exit boundaries, 0 uniform
; REMARK: kernel smin_intrinsic (1 early exit boundaries, 0 uniform
; REMARK: kernel umax_intrinsic (1 early exit boundaries, 0 uniform
; REMARK: kernel plus_one (1 early exit boundaries, 0 uniform
; REMARK: kernel only_seven (2 early exit boundaries, 0 uniform
; REMARK: kernel not_zero (1 early exit boundaries, 0 uniform
; REMARK: kernel or_uniform (1 early exit boundaries, 1 uniform
; REMARK: kernel exit_past_window (2 early exit boundaries, 0 uniform
; REMARK: kernel stay_in_window (2 early exit boundaries, 0 uniform
; REMARK: kernel local_minus (1 early exit boundaries, 0 uniform
; REMARK: kernel nested_or (3 early exit boundaries, 0 uniform
; REMARK-NOT: remark

!sycl.kernels = !{!0}
!0 = !{ptr @select_min, ptr @select_max, ptr @select_eq, ptr @smin_intrinsic, ptr @umax_intrinsic, ptr @plus_one, ptr @only_seven, ptr @not_zero, ptr @not_three, ptr @or_uniform, ptr @or_untraceable, ptr @exit_past_window, ptr @stay_in_window, ptr @exit_in_window, ptr @two_additions, ptr @local_minus, ptr @nested_or, ptr @and_under_or}
!1 = !{i1 true}
