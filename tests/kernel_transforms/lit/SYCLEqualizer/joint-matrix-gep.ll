; Byte offsets into arrays of joint matrices that count one pointer per
; matrix are rescaled to the matrix size (here 8 bytes to 256). Only i8
; GEPs with one constant index are changed.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-equalizer %s | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

%"struct.joint_matrix" = type { <64 x i32> }
%"struct.plain" = type { <64 x i32> }

declare void @use(ptr)

; CHECK-LABEL: define void @k(
define spir_kernel void @k(i64 %n, i1 %c) {
entry:
  %tiles = alloca [2 x [2 x %"struct.joint_matrix"]], align 64
  %other = alloca [2 x %"struct.plain"], align 64
  %generic = addrspacecast ptr %tiles to ptr addrspace(4)
  br i1 %c, label %a, label %b
a:
  br label %join
b:
  br label %join
join:
  %p = phi ptr addrspace(4) [ %generic, %a ], [ %generic, %b ]
; CHECK: getelementptr inbounds i8, ptr addrspace(4) %p, i64 256
  %one = getelementptr inbounds i8, ptr addrspace(4) %p, i64 8
; An offset that is not a multiple of the pointer size is truncated.
; CHECK: getelementptr inbounds i8, ptr addrspace(4) %p, i64 768
  %three = getelementptr inbounds i8, ptr addrspace(4) %p, i64 31
; CHECK: getelementptr inbounds i8, ptr %tiles, i32 512
  %two = getelementptr inbounds i8, ptr %tiles, i32 16
; CHECK: getelementptr inbounds i8, ptr %tiles, i64 %n
  %variable = getelementptr inbounds i8, ptr %tiles, i64 %n
; CHECK: getelementptr inbounds [2 x %struct.joint_matrix], ptr %tiles, i64 0, i64 1
  %typed = getelementptr inbounds [2 x %"struct.joint_matrix"], ptr %tiles, i64 0, i64 1
; CHECK: getelementptr inbounds i16, ptr %tiles, i64 8
  %wide = getelementptr inbounds i16, ptr %tiles, i64 8
; Not an array of joint matrices.
; CHECK: getelementptr inbounds i8, ptr %other, i64 8
  %plain = getelementptr inbounds i8, ptr %other, i64 8
  call void @use(ptr %typed)
  ret void
}
