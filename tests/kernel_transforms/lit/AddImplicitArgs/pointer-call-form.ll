; A function that may be called through a pointer takes all seven implicit
; arguments in a module whose kernels need no private heap; the passes after
; find its implicit parameters by its own count (here the work-group record
; and the work-info record, which would be one place off by the module's).
;
; RUN: zemyx-opt -S -passes=sycl-kernel-add-implicit-args,sycl-kernel-resolve-wi-call %s | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare i64 @_Z12get_group_idj(i32)
declare i32 @_Z12get_work_dimv()

; CHECK-LABEL: define i64 @callee(i64 %x, ptr addrspace(3) noalias %pLocalMemBase, ptr noalias %pWorkDim, ptr noalias %pWGId, [4 x i64] %BaseGlbId, ptr noalias %pSpecialBuf, ptr noalias %RuntimeHandle, ptr noalias %pPrivateHeapMem)
; CHECK-NEXT: %1 = getelementptr i64, ptr %pWGId, i32 0
; CHECK-NEXT: %GroupID_0 = load i64, ptr %1
; CHECK-NEXT: %2 = getelementptr { i64, {{.*}} }, ptr %pWorkDim, i32 0, i32 0
define i64 @callee(i64 %x) #0 {
  %g = call i64 @_Z12get_group_idj(i32 0)
  %d = call i32 @_Z12get_work_dimv()
  %d64 = zext i32 %d to i64
  %s = add i64 %g, %d64
  ret i64 %s
}

; CHECK-LABEL: define void @kernel(ptr %out, ptr %fp, ptr addrspace(3) noalias %pLocalMemBase, ptr noalias %pWorkDim, ptr noalias %pWGId, [4 x i64] %BaseGlbId, ptr noalias %pSpecialBuf, ptr noalias %RuntimeHandle)
; CHECK: %v = call i64 %{{.*}}(i64 1, ptr addrspace(3) %pLocalMemBase, ptr %pWorkDim, ptr %pWGId, [4 x i64] %BaseGlbId, ptr null, ptr %RuntimeHandle, ptr null)
define void @kernel(ptr %out, ptr %fp) !sycl !1 {
  %v = call i64 %fp(i64 1)
  store i64 %v, ptr %out
  ret void
}

attributes #0 = { "referenced-indirectly" }

!sycl.kernels = !{!0}
!0 = !{ptr @kernel}
!1 = !{i32 1}
