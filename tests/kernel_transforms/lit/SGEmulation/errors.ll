; Inputs the emulation cannot serve fail the build with an error naming the
; function (as the program named it), instead of running one lane's code for
; the whole sub-group or asserting: a stack object of run-time size, an array
; passed to a function with sub-group calls, sub-group calls in a function
; reached through a function pointer, and a function whose first dummy
; barrier has no block above it for the lane counter.
;
; RUN: split-file %s %t
; RUN: not zemyx-opt -S -passes=sycl-kernel-sg-emu-builtin,sycl-kernel-sg-emu-barrier-propagate,sycl-kernel-sg-emu-barrier-simplify,sycl-kernel-sg-emu-value-widen -sycl-vect-info=%S/Inputs/vect-info.txt %t/vla.ll -o /dev/null 2>&1 | FileCheck %t/vla.ll
; RUN: not zemyx-opt -S -passes=sycl-kernel-sg-emu-builtin,sycl-kernel-sg-emu-barrier-propagate,sycl-kernel-sg-emu-barrier-simplify,sycl-kernel-sg-emu-value-widen -sycl-vect-info=%S/Inputs/vect-info.txt %t/array.ll -o /dev/null 2>&1 | FileCheck %t/array.ll
; RUN: not zemyx-opt -S -passes=sycl-kernel-sg-emu-builtin -sycl-vect-info=%S/Inputs/vect-info.txt %t/pointer.ll -o /dev/null 2>&1 | FileCheck %t/pointer.ll
; RUN: not zemyx-opt -S -passes=sycl-kernel-sg-emu-loop-construct %t/entry-dummy.ll -o /dev/null 2>&1 | FileCheck %t/entry-dummy.ll

;--- vla.ll
; CHECK: error: Function "vla": a stack object of non-constant size is not supported with sub-group emulation
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
declare i32 @_Z20sub_group_reduce_addi(i32)
define void @vla(ptr addrspace(1) %in, i32 %n) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %a = alloca i32, i32 %n
  %x = load i32, ptr addrspace(1) %in
  store i32 %x, ptr %a
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %x)
  %y = load i32, ptr %a
  %s = add i32 %r, %y
  store i32 %s, ptr addrspace(1) %in
  ret void
}
!sycl.kernels = !{!0}
!0 = !{ptr @vla}
!1 = !{i1 true}
!2 = !{i32 8}

;--- array.ll
; CHECK: error: Function "agg": an array or structure passed to or returned from a function with sub-group calls is not supported yet
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
declare i32 @_Z20sub_group_reduce_addi(i32)
define i32 @agg([2 x i32] %v) {
  %e = extractvalue [2 x i32] %v, 0
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %e)
  ret i32 %r
}
define void @passes_array(ptr addrspace(1) %in) !kernel_has_sub_groups !1 !sg_emu_size !2 {
  %x = load i32, ptr addrspace(1) %in
  %v = insertvalue [2 x i32] poison, i32 %x, 0
  %r = call i32 @agg([2 x i32] %v)
  store i32 %r, ptr addrspace(1) %in
  ret void
}
!sycl.kernels = !{!0}
!0 = !{ptr @passes_array}
!1 = !{i1 true}
!2 = !{i32 8}

;--- pointer.ll
; The kernel's own call is served; the helper only a table reaches is not.
; CHECK-NOT: error: Function "k"
; CHECK: error: Function "helper": sub-group calls in a function reached through a function pointer are not supported yet
; CHECK-NOT: error
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
declare i32 @_Z20sub_group_reduce_addi(i32)
define i32 @helper(i32 %x) {
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %x)
  ret i32 %r
}
@table = global [1 x ptr] [ptr @helper]
define void @k(ptr addrspace(1) %in) !kernel_has_sub_groups !1 !sg_emu_size !2 {
  %x = load i32, ptr addrspace(1) %in
  %f = load ptr, ptr @table
  %r = call i32 %f(i32 %x)
  %d = call i32 @_Z20sub_group_reduce_addi(i32 %r)
  store i32 %d, ptr addrspace(1) %in
  ret void
}
!sycl.kernels = !{!0}
!0 = !{ptr @k}
!1 = !{i1 true}
!2 = !{i32 8}

;--- entry-dummy.ll
; CHECK: error: Function "entry_dummy": sub-group emulation found no block for its lane counter
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
declare void @_Z17sub_group_barrierj(i32)
declare void @dummy_sg_barrier()
define void @entry_dummy(ptr %out) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  call void @dummy_sg_barrier()
  store i64 1, ptr %out
  call void @_Z17sub_group_barrierj(i32 1)
  ret void
}
!sycl.kernels = !{!0}
!0 = !{ptr @entry_dummy}
!1 = !{i1 true}
!2 = !{i32 8}
