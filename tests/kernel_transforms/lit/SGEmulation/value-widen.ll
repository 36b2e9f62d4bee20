; Value widening of emulated functions. Kernel k (size 8) becomes its
; variant "_ZGVbN8uu_k" under its own name; nothing named
; "_after_value_widen" is left. Values crossing a sync point get one "w."
; slot per lane (an i1 as i8, zero-extended and truncated back), a stack
; object [4 x float] becomes [8 x [4 x float]], a sub-group reduction one
; "u." slot written with element 0 of its vector variant, and the reduction
; call becomes one masked vector call. The helper f (sizes 8 and 16 through
; k and k16) gets "_ZGVbN8vv_f,_ZGVbN16vv_f"; g without parameters
; "_ZGVbN8_g". f's float4 parameter becomes <32 x float> at 8 and its i1
; <16 x i8> at 16, each lane reading its part; its int result goes through
; "w.ret".
;
; RUN: zemyx-opt -S -passes=sycl-kernel-sg-emu-builtin,sycl-kernel-sg-emu-barrier-propagate,sycl-kernel-sg-emu-barrier-simplify,sycl-kernel-sg-emu-value-widen -sycl-vect-info=%S/Inputs/vect-info.txt %s | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare i32 @_Z20sub_group_reduce_addi(i32)


; CHECK-NOT: _after_value_widen
; CHECK-LABEL: define void @k(ptr addrspace(1) %in, ptr addrspace(1) %out) #
; CHECK: sg.loop.exclude:
; CHECK-DAG: %w.arr = alloca [8 x [4 x float]], align 32
; CHECK-DAG: %w.x = alloca <8 x i32>
; CHECK-DAG: %w.c = alloca <8 x i8>
; CHECK-DAG: %u.r = alloca i32
; The i1 goes in as a byte.
; CHECK: %c = icmp sgt i32 %x, 0
; CHECK: [[CSLOT:%.*]] = getelementptr <8 x i8>, ptr %w.c, i32 0, i32 %sg.lid
; CHECK-NEXT: [[CBYTE:%.*]] = zext i1 %c to i8
; CHECK-NEXT: store i8 [[CBYTE]], ptr [[CSLOT]]
; One vector call for all lanes, its lane-0 result kept once.
; CHECK: [[XS:%.*]] = load <8 x i32>, ptr %w.x
; CHECK: %mask.i32 = sext <8 x i1> %mask.i1 to <8 x i32>
; CHECK-NEXT: [[SUM:%.*]] = call <8 x i32> @_Z20sub_group_reduce_addDv8_iDv8_j(<8 x i32> [[XS]], <8 x i32> %mask.i32)
; CHECK-NEXT: [[LANE0:%.*]] = extractelement <8 x i32> [[SUM]], i32 0
; CHECK-NEXT: store i32 [[LANE0]], ptr %u.r
; ... and read back truncated.
; CHECK: [[BYTE:%.*]] = load i8, ptr
; CHECK-NEXT: trunc i8 [[BYTE]] to i1
; CHECK: call <8 x i32> @_ZGVbN8vv_f(<32 x float>
; CHECK: call void @_ZGVbN8_g()
define void @k(ptr addrspace(1) %in, ptr addrspace(1) %out) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %arr = alloca [4 x float]
  %p = getelementptr i32, ptr addrspace(1) %in, i64 0
  %x = load i32, ptr addrspace(1) %p
  %c = icmp sgt i32 %x, 0
  store float 1.0, ptr %arr
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %x)
  %y = add i32 %r, %x
  %z = zext i1 %c to i32
  %w = add i32 %y, %z
  %a = load float, ptr %arr
  %v = insertelement <4 x float> zeroinitializer, float %a, i32 0
  %h = call i32 @f(<4 x float> %v, i1 %c)
  call void @g()
  %t = add i32 %w, %h
  store i32 %t, ptr addrspace(1) %out
  ret void
}

define void @k16(ptr addrspace(1) %in) !kernel_has_sub_groups !1 !sg_emu_size !3 {
  %x = load i32, ptr addrspace(1) %in
  %c = icmp sgt i32 %x, 0
  %h = call i32 @f(<4 x float> zeroinitializer, i1 %c)
  ret void
}

; CHECK-LABEL: define <8 x i32> @_ZGVbN8vv_f(<32 x float> %v, <8 x i8> %b)
; CHECK: %w.ret = alloca <8 x i32>
; CHECK: [[L:%.*]] = call i32 @_Z22get_sub_group_local_idv()
; CHECK-NEXT: [[I0:%.*]] = mul i32 [[L]], 4
; CHECK-NEXT: extractelement <32 x float> %v, i32 [[I0]]
; CHECK: load <8 x i32>, ptr %w.ret
; CHECK-LABEL: define <16 x i32> @_ZGVbN16vv_f(<64 x float> %v, <16 x i8> %b)
; CHECK: [[B:%.*]] = extractelement <16 x i8> %b, i32
; CHECK-NEXT: trunc i8 [[B]] to i1
define i32 @f(<4 x float> %v, i1 %b) {
  %e = extractelement <4 x float> %v, i32 0
  %s = fptosi float %e to i32
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %s)
  %n = sub i32 0, %r
  %o = select i1 %b, i32 %r, i32 %n
  ret i32 %o
}

define void @g() {
  %r = call i32 @_Z20sub_group_reduce_addi(i32 1)
  ret void
}

; CHECK-NOT: _after_value_widen
; CHECK-DAG: attributes #{{[0-9]+}} = { "vector-variants"="_ZGVbN8uu_k" }
; CHECK-DAG: attributes #{{[0-9]+}} = { "vector-variants"="_ZGVbN8vv_f,_ZGVbN16vv_f" }
; CHECK-DAG: attributes #{{[0-9]+}} = { "vector-variants"="_ZGVbN8_g" }

!sycl.kernels = !{!0}
!0 = !{ptr @k, ptr @k16}
!1 = !{i1 true}
!2 = !{i32 8}
!3 = !{i32 16}
