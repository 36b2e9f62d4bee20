; The rewrite stores the address of a local-memory global that lives across
; a barrier in the special buffer: the global-variable alias analysis goes,
; or it would take the global for one whose address is never stored, answer
; its load as apart from the stores through the reloaded address, and LICM
; would hoist the final read of the array above the loop that updates it.
;
; RUN: zemyx-opt -S -passes='require<globals-aa>,sycl-kernel-barrier-in-function,sycl-kernel-split-on-barrier,sycl-kernel-barrier,function(sroa,loop-mssa(licm))' %s | FileCheck %s

; CHECK-LABEL: define void @k(
; CHECK-NOT: load i32, ptr addrspace(3) @sums
; CHECK: {{^}}exit:
; CHECK-NEXT: %s = load i32, ptr addrspace(3) @sums

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

@sums = internal addrspace(3) global [64 x i32] zeroinitializer, align 4

declare void @_Z7barrierj(i32)
declare i64 @_Z12get_local_idj(i32)

define void @k(ptr addrspace(1) %out, i64 %n) !max_wg_dimensions !1 {
entry:
  %lid = call i64 @_Z12get_local_idj(i32 0)
  %p = getelementptr inbounds i32, ptr addrspace(3) @sums, i64 %lid
  store i32 1, ptr addrspace(3) %p, align 4
  call void @_Z7barrierj(i32 1)
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %v = load i32, ptr addrspace(3) %p, align 4
  %w = add i32 %v, 1
  store i32 %w, ptr addrspace(3) %p, align 4
  call void @_Z7barrierj(i32 1)
  %i.next = add i64 %i, 1
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  %s = load i32, ptr addrspace(3) @sums, align 4
  %o = getelementptr inbounds i32, ptr addrspace(1) %out, i64 %lid
  store i32 %s, ptr addrspace(1) %o, align 4
  ret void
}

!sycl.kernels = !{!0}
!0 = !{ptr @k}
!1 = !{i32 1}
