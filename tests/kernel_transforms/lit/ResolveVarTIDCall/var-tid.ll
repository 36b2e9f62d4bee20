; Out-of-range constant dimensions become 0; a variable dimension chooses
; among three calls made once per function at the top of its entry block.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-resolve-var-tid-call %s | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare i64 @_Z12get_local_idj(i32)
declare i64 @_Z13get_global_idj(i32)
declare i64 @_Z12get_group_idj(i32)

; CHECK-LABEL: define void @constants(
define void @constants(ptr %out) {
; CHECK-NEXT: store i64 0, ptr %out
; CHECK-NEXT: store i64 0, ptr %out
; CHECK-NEXT: %keep = call i64 @_Z13get_global_idj(i32 2)
; CHECK-NEXT: store i64 %keep, ptr %out
; A negative dimension is a large unsigned one.
; CHECK-NEXT: store i64 0, ptr %out
  %l3 = call i64 @_Z12get_local_idj(i32 3)
  store i64 %l3, ptr %out
  %g7 = call i64 @_Z12get_group_idj(i32 7)
  store i64 %g7, ptr %out
  %keep = call i64 @_Z13get_global_idj(i32 2)
  store i64 %keep, ptr %out
  %neg = call i64 @_Z13get_global_idj(i32 -1)
  store i64 %neg, ptr %out
  ret void
}

; CHECK-LABEL: define void @variable(
define void @variable(ptr %out, i32 %d, i32 %e) {
entry:
; CHECK-NEXT: entry:
; CHECK-NEXT: %gid.0 = call i64 @_Z13get_global_idj(i32 0)
; CHECK-NEXT: %gid.1 = call i64 @_Z13get_global_idj(i32 1)
; CHECK-NEXT: %gid.2 = call i64 @_Z13get_global_idj(i32 2)
; CHECK-NEXT: br label %body
  br label %body
body:
; CHECK: [[D0:%.*]] = icmp eq i32 %d, 0
; CHECK-NEXT: [[S0:%.*]] = select i1 [[D0]], i64 %gid.0, i64 0
; CHECK-NEXT: [[D1:%.*]] = icmp eq i32 %d, 1
; CHECK-NEXT: [[S1:%.*]] = select i1 [[D1]], i64 %gid.1, i64 [[S0]]
; CHECK-NEXT: [[D2:%.*]] = icmp eq i32 %d, 2
; CHECK-NEXT: [[S2:%.*]] = select i1 [[D2]], i64 %gid.2, i64 [[S1]]
; CHECK-NEXT: store i64 [[S2]], ptr %out
  %a = call i64 @_Z13get_global_idj(i32 %d)
  store i64 %a, ptr %out
; The second call shares the three calls.
; CHECK: icmp eq i32 %e, 2
; CHECK-NEXT: select i1 {{.*}}, i64 %gid.2,
  %b = call i64 @_Z13get_global_idj(i32 %e)
  store i64 %b, ptr %out
  ret void
}

; Local ids are resolved before group ids, each set placed at the top.
; CHECK-LABEL: define void @local_and_group(
define void @local_and_group(ptr %out, i32 %d) {
; CHECK-NEXT: %groupid.0 = call i64 @_Z12get_group_idj(i32 0)
; CHECK-NEXT: %groupid.1 = call i64 @_Z12get_group_idj(i32 1)
; CHECK-NEXT: %groupid.2 = call i64 @_Z12get_group_idj(i32 2)
; CHECK-NEXT: %lid.0 = call i64 @_Z12get_local_idj(i32 0)
; CHECK-NEXT: %lid.1 = call i64 @_Z12get_local_idj(i32 1)
; CHECK-NEXT: %lid.2 = call i64 @_Z12get_local_idj(i32 2)
  %l = call i64 @_Z12get_local_idj(i32 %d)
  %g = call i64 @_Z12get_group_idj(i32 %d)
  %s = add i64 %l, %g
  store i64 %s, ptr %out
  ret void
}
