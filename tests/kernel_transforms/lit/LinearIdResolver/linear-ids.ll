; get_global_linear_id and get_local_linear_id become the named arithmetic
; over constant-dimension queries, in the order of the tables.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-linear-id-resolver %s | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare i64 @_Z20get_global_linear_idv()
declare i64 @_Z19get_local_linear_idv()

; CHECK-LABEL: define void @global(
define void @global(ptr %out) {
; CHECK-NEXT: %gid2 = call i64 @_Z13get_global_idj(i32 2)
; CHECK-NEXT: %gid1 = call i64 @_Z13get_global_idj(i32 1)
; CHECK-NEXT: %gid0 = call i64 @_Z13get_global_idj(i32 0)
; CHECK-NEXT: %goff2 = call i64 @_Z17get_global_offsetj(i32 2)
; CHECK-NEXT: %goff1 = call i64 @_Z17get_global_offsetj(i32 1)
; CHECK-NEXT: %goff0 = call i64 @_Z17get_global_offsetj(i32 0)
; CHECK-NEXT: %gsz1 = call i64 @_Z15get_global_sizej(i32 1)
; CHECK-NEXT: %gsz0 = call i64 @_Z15get_global_sizej(i32 0)
; CHECK-NEXT: %lgid.op0 = sub i64 %gid2, %goff2
; CHECK-NEXT: %lgid.op1 = mul i64 %lgid.op0, %gsz1
; CHECK-NEXT: %lgid.op2 = sub i64 %gid1, %goff1
; CHECK-NEXT: %lgid.op3 = add i64 %lgid.op1, %lgid.op2
; CHECK-NEXT: %lgid.op4 = mul i64 %lgid.op3, %gsz0
; CHECK-NEXT: %lgid.op5 = sub i64 %gid0, %goff0
; CHECK-NEXT: %lgid.res = add i64 %lgid.op4, %lgid.op5
; CHECK-NEXT: store i64 %lgid.res, ptr %out
  %id = call i64 @_Z20get_global_linear_idv()
  store i64 %id, ptr %out
  ret void
}

; CHECK-LABEL: define void @local(
define void @local(ptr %out) {
; CHECK-NEXT: %lid2 = call i64 @_Z12get_local_idj(i32 2)
; CHECK-NEXT: %lid1 = call i64 @_Z12get_local_idj(i32 1)
; CHECK-NEXT: %lid0 = call i64 @_Z12get_local_idj(i32 0)
; CHECK-NEXT: %lsz1 = call i64 @_Z14get_local_sizej(i32 1)
; CHECK-NEXT: %lsz0 = call i64 @_Z14get_local_sizej(i32 0)
; CHECK-NEXT: %llid.p0 = mul i64 %lid2, %lsz1
; CHECK-NEXT: %llid.p1 = add i64 %llid.p0, %lid1
; CHECK-NEXT: %llid.p2 = mul i64 %llid.p1, %lsz0
; CHECK-NEXT: %llid.res = add i64 %llid.p2, %lid0
; CHECK-NEXT: store i64 %llid.res, ptr %out
  %id = call i64 @_Z19get_local_linear_idv()
  store i64 %id, ptr %out
  ret void
}

; The queries are declared once, as not accessing memory.
; CHECK: declare i64 @_Z13get_global_idj(i32) #[[PURE:[0-9]+]]
; CHECK: attributes #[[PURE]] = { memory(none) }
