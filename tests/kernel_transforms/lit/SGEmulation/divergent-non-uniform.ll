; Lanes that skip a non-uniform sub-group call would end its region for all
; lanes, so such a call under lane-varying control flow is refused: a
; condition on the lane id, on get_global_id(0), or on a value stored to
; private memory and loaded back. Under uniform control (a condition on a
; kernel argument or on get_global_id(1)) the call is emulated.
;
; RUN: not zemyx-opt -S -passes=sycl-kernel-sg-emu-builtin %s -o /dev/null 2>&1 | FileCheck %s

declare i32 @_Z32sub_group_non_uniform_reduce_addi(i32)
declare i32 @_Z22get_sub_group_local_idv()
declare i64 @_Z13get_global_idj(i32)

; CHECK-DAG: error: Function "lane": a non-uniform sub-group call under lane-varying control flow is not supported yet
; CHECK-DAG: error: Function "global0": a non-uniform sub-group call under lane-varying control flow is not supported yet
; CHECK-DAG: error: Function "through_memory": a non-uniform sub-group call under lane-varying control flow is not supported yet
; CHECK-NOT: "uniform"
; CHECK-NOT: "global1"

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

!sycl.kernels = !{!0}
!0 = !{ptr @lane, ptr @global0, ptr @through_memory, ptr @uniform, ptr @global1}
!1 = !{i1 true}
!2 = !{i32 8}
