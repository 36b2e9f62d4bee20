; Sub-group built-in calls in functions with emulation sizes read barrier,
; call, dummy barrier and carry "has-vplan-mask"; the declaration lists the
; variants of the emulated lengths only, each once, in table order. Calls in
; functions without sizes, and built-ins without table rows, are left alone.
; A work-group barrier gets barrier before and dummy after, a work-group
; dummy barrier a dummy after, only where the function has sizes. A built-in
; without a variant at an emulated length is refused.
;
; RUN: not zemyx-opt -S -passes=sycl-kernel-sg-emu-builtin -sycl-vect-info=%S/Inputs/vect-info.txt %s 2>%t.err | FileCheck %s
; RUN: FileCheck %s --check-prefix=ERR < %t.err

declare i32 @_Z20sub_group_reduce_addi(i32)
declare i32 @_Z18get_sub_group_sizev()
declare i32 @_Z15sub_group_only8i(i32)
declare void @_Z18work_group_barrierj(i32)
declare void @dummy_barrier.()

; CHECK: declare i32 @_Z20sub_group_reduce_addi(i32) #[[VARIANTS:[0-9]+]]
; CHECK: declare i32 @_Z15sub_group_only8i(i32) #[[ONLY8:[0-9]+]]

; CHECK-LABEL: define void @helper(
; CHECK-NEXT: call void @_Z17sub_group_barrierj(i32 1)
; CHECK-NEXT: %r = call i32 @_Z20sub_group_reduce_addi(i32 %x) #[[MASK:[0-9]+]]
; CHECK-NEXT: call void @dummy_sg_barrier()
; CHECK-NEXT: %s = call i32 @_Z18get_sub_group_sizev()
; CHECK-NEXT: call void @_Z17sub_group_barrierj(i32 1)
; CHECK-NEXT: call void @_Z18work_group_barrierj(i32 1)
; CHECK-NEXT: call void @dummy_sg_barrier()
; CHECK-NEXT: call void @dummy_barrier.()
; CHECK-NEXT: call void @dummy_sg_barrier()
define void @helper(i32 %x, ptr %out) {
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %x)
  %s = call i32 @_Z18get_sub_group_sizev()
  call void @_Z18work_group_barrierj(i32 1)
  call void @dummy_barrier.()
  store i32 %r, ptr %out
  ret void
}

; CHECK-LABEL: define void @k8(
; CHECK: call i32 @_Z15sub_group_only8i(i32 %x) #[[MASK]]
define void @k8(i32 %x, ptr %out) !kernel_has_sub_groups !1 !sg_emu_size !2 {
  call void @helper(i32 %x, ptr %out)
  %o = call i32 @_Z15sub_group_only8i(i32 %x)
  ret void
}

define void @k16(i32 %x, ptr %out) !kernel_has_sub_groups !1 !sg_emu_size !3 {
  call void @helper(i32 %x, ptr %out)
  %o = call i32 @_Z15sub_group_only8i(i32 %x)
  ret void
}

; CHECK-LABEL: define void @not_emulated(
; CHECK-NEXT: %r = call i32 @_Z20sub_group_reduce_addi(i32 %x){{$}}
; CHECK-NEXT: call void @_Z18work_group_barrierj(i32 1)
; CHECK-NEXT: ret void
define void @not_emulated(i32 %x) {
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %x)
  call void @_Z18work_group_barrierj(i32 1)
  ret void
}

; CHECK-DAG: attributes #[[VARIANTS]] = { "vector-variants"="_ZGVbM8v__Z20sub_group_reduce_addi(_Z20sub_group_reduce_addDv8_iDv8_j),_ZGVbM16v__Z20sub_group_reduce_addi(_Z20sub_group_reduce_addDv16_iDv16_j)" }
; CHECK-DAG: attributes #[[ONLY8]] = { "vector-variants"="_ZGVbM8v__Z15sub_group_only8i(_Z15sub_group_only8Dv8_iDv8_j)" }
; CHECK-DAG: attributes #[[MASK]] = { "has-vplan-mask" }

; ERR: error: kernel "k16": Unimplemented function(s): _Z15sub_group_only8i with vectorization width 16
; ERR-NOT: error

!sycl.kernels = !{!0}
!0 = !{ptr @k8, ptr @k16}
!1 = !{i1 true}
!2 = !{i32 8}
!3 = !{i32 16}
