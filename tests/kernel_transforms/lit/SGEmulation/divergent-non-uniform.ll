; Lanes that skip a non-uniform sub-group call would end its region for all
; lanes, so such a call under lane-varying control flow is refused: a
; condition on the lane id, on get_global_id(0), or on a value stored to
; private memory and loaded back. Under uniform control (a condition on a
; kernel argument or on get_global_id(1)) the call is emulated. The same
; holds for a helper reaching such a call, for elect, broadcast-first and the
; lane masks, for a branch on the result of elect, and for a non-uniform call
; that took the name of its converged form (marked "sub-group-non-uniform").
;
; RUN: not zemyx-opt -S -passes=sycl-kernel-sg-emu-builtin %s -o /dev/null 2>&1 | FileCheck %s \
; RUN:   --implicit-check-not='Function "uniform"' --implicit-check-not='Function "global1"' \
; RUN:   --implicit-check-not='Function "helper_outside"' --implicit-check-not='Function "nu_helper"' \
; RUN:   --implicit-check-not='Function "nu_outer"' --implicit-check-not='Function "converged_form"'

declare i32 @_Z32sub_group_non_uniform_reduce_addi(i32)
declare i32 @_Z22get_sub_group_local_idv()
declare i64 @_Z13get_global_idj(i32)
declare i32 @_Z15sub_group_electv()
declare <4 x i32> @_Z21get_sub_group_lt_maskv()
declare i32 @_Z25sub_group_broadcast_firsti(i32)

; CHECK-DAG: error: Function "lane": a non-uniform sub-group call under lane-varying control flow is not supported yet
; CHECK-DAG: error: Function "global0": a non-uniform sub-group call under lane-varying control flow is not supported yet
; CHECK-DAG: error: Function "through_memory": a non-uniform sub-group call under lane-varying control flow is not supported yet
; CHECK-DAG: error: Function "helper_inside": a non-uniform sub-group call under lane-varying control flow is not supported yet
; CHECK-DAG: error: Function "elect_inside": a non-uniform sub-group call under lane-varying control flow is not supported yet
; CHECK-DAG: error: Function "mask_inside": a non-uniform sub-group call under lane-varying control flow is not supported yet
; CHECK-DAG: error: Function "first_inside": a non-uniform sub-group call under lane-varying control flow is not supported yet
; CHECK-DAG: error: Function "renamed": a non-uniform sub-group call under lane-varying control flow is not supported yet
; CHECK-DAG: error: Function "on_elect": a non-uniform sub-group call under lane-varying control flow is not supported yet

define void @lane(ptr %out) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %l = call i32 @_Z22get_sub_group_local_idv()
  %odd = and i32 %l, 1
  %c = icmp ne i32 %odd, 0
  br i1 %c, label %then, label %end
then:
  %r = call i32 @_Z32sub_group_non_uniform_reduce_addi(i32 %l)
  store i32 %r, ptr %out
  br label %end
end:
  ret void
}

define void @global0(ptr %out) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %g = call i64 @_Z13get_global_idj(i32 0)
  %c = icmp ult i64 %g, 5
  br i1 %c, label %then, label %end
then:
  %r = call i32 @_Z32sub_group_non_uniform_reduce_addi(i32 1)
  store i32 %r, ptr %out
  br label %end
end:
  ret void
}

define void @through_memory(ptr %out) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %slot = alloca i32
  %l = call i32 @_Z22get_sub_group_local_idv()
  store i32 %l, ptr %slot
  %v = load i32, ptr %slot
  %c = icmp eq i32 %v, 0
  br i1 %c, label %then, label %end
then:
  %r = call i32 @_Z32sub_group_non_uniform_reduce_addi(i32 1)
  store i32 %r, ptr %out
  br label %end
end:
  ret void
}

define void @uniform(ptr %out, i32 %n) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %c = icmp sgt i32 %n, 0
  br i1 %c, label %then, label %end
then:
  %r = call i32 @_Z32sub_group_non_uniform_reduce_addi(i32 1)
  store i32 %r, ptr %out
  br label %end
end:
  ret void
}

define void @global1(ptr %out) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %g = call i64 @_Z13get_global_idj(i32 1)
  %c = icmp ult i64 %g, 5
  br i1 %c, label %then, label %end
then:
  %r = call i32 @_Z32sub_group_non_uniform_reduce_addi(i32 1)
  store i32 %r, ptr %out
  br label %end
end:
  ret void
}

; Two helpers deep: the call sits in the inner one, which runs for every lane
; that reaches it.
define void @nu_helper(ptr %out) {
  %r = call i32 @_Z32sub_group_non_uniform_reduce_addi(i32 1)
  store i32 %r, ptr %out
  ret void
}

define void @nu_outer(ptr %out) {
  call void @nu_helper(ptr %out)
  ret void
}

define void @helper_inside(ptr %out) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %l = call i32 @_Z22get_sub_group_local_idv()
  %c = icmp ult i32 %l, 3
  br i1 %c, label %then, label %end
then:
  call void @nu_outer(ptr %out)
  br label %end
end:
  ret void
}

define void @helper_outside(ptr %out) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %l = call i32 @_Z22get_sub_group_local_idv()
  call void @nu_outer(ptr %out)
  %c = icmp ult i32 %l, 3
  br i1 %c, label %then, label %end
then:
  store i32 %l, ptr %out
  br label %end
end:
  ret void
}

define void @elect_inside(ptr %out) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %l = call i32 @_Z22get_sub_group_local_idv()
  %c = icmp ugt i32 %l, 2
  br i1 %c, label %then, label %end
then:
  %r = call i32 @_Z15sub_group_electv()
  store i32 %r, ptr %out
  br label %end
end:
  ret void
}

define void @mask_inside(ptr %out) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %l = call i32 @_Z22get_sub_group_local_idv()
  %c = icmp ugt i32 %l, 2
  br i1 %c, label %then, label %end
then:
  %m = call <4 x i32> @_Z21get_sub_group_lt_maskv()
  %x = extractelement <4 x i32> %m, i32 0
  store i32 %x, ptr %out
  br label %end
end:
  ret void
}

define void @first_inside(ptr %out) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %l = call i32 @_Z22get_sub_group_local_idv()
  %c = icmp ugt i32 %l, 2
  br i1 %c, label %then, label %end
then:
  %r = call i32 @_Z25sub_group_broadcast_firsti(i32 %l)
  store i32 %r, ptr %out
  br label %end
end:
  ret void
}

; Only the elected lane takes the branch.
define void @on_elect(ptr %out) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %e = call i32 @_Z15sub_group_electv()
  %c = icmp ne i32 %e, 0
  br i1 %c, label %then, label %end
then:
  %r = call i32 @_Z32sub_group_non_uniform_reduce_addi(i32 1)
  store i32 %r, ptr %out
  br label %end
end:
  ret void
}

; A non-uniform call that took the name of its converged form.
declare i32 @_Z20sub_group_reduce_addi(i32)

define void @renamed(ptr %out) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %l = call i32 @_Z22get_sub_group_local_idv()
  %c = icmp ult i32 %l, 3
  br i1 %c, label %then, label %end
then:
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %l) "sub-group-non-uniform"
  store i32 %r, ptr %out
  br label %end
end:
  ret void
}

; The converged form under the same condition is the program's business.
define void @converged_form(ptr %out) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %l = call i32 @_Z22get_sub_group_local_idv()
  %c = icmp ult i32 %l, 3
  br i1 %c, label %then, label %end
then:
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %l)
  store i32 %r, ptr %out
  br label %end
end:
  ret void
}

!sycl.kernels = !{!0}
!0 = !{ptr @lane, ptr @global0, ptr @through_memory, ptr @uniform, ptr @global1, ptr @helper_inside,
       ptr @helper_outside, ptr @elect_inside, ptr @mask_inside, ptr @first_inside, ptr @on_elect,
       ptr @renamed, ptr @converged_form}
!1 = !{i1 true}
!2 = !{i32 8}
