; In a range that need not be uniform, a remapped kernel's user local size
; reads the tail row in the user's last group along the dimension: mode 1
; tests the group id of the internal dimension that holds it, the linear
; mode the user's group id recovered from the linear one. In the linear
; mode the internal local size of dimension 0 is the user group's item count.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-resolve-wi-call %s | FileCheck %s --check-prefix=ONE
; RUN: sed -e 's/^!2 = !{i32 1}/!2 = !{i32 -1}/' %s | zemyx-opt -S -passes=sycl-kernel-resolve-wi-call | FileCheck %s --check-prefix=LINEAR

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; ONE-LABEL: define void @k(
; ONE: %NumGroups_0 = load
; ONE: %GroupID_1 = load
; ONE: [[NEXT:%.*]] = add nuw i64 %GroupID_1, 1
; ONE: [[LAST:%.*]] = icmp eq i64 %NumGroups_0, [[NEXT]]
; ONE: [[ROW:%.*]] = zext i1 [[LAST]] to i32
; ONE: getelementptr {{.*}}, ptr %pWorkDim, i32 0, i32 3, i32 [[ROW]], i32 0
; ONE: store volatile i64 %LocalSize_0, ptr %out
; ONE: %InternalNumGroups_0 = load
; ONE: store volatile i64 %InternalLocalSize_0, ptr %out

; LINEAR-LABEL: define void @k(
; LINEAR: %GroupID_0 = load
; LINEAR: [[G0:%.*]] = urem i64 %GroupID_0, %NumGroups_0{{[0-9]*}}
; LINEAR: add nuw i64 [[G0]], 1
; LINEAR: store volatile i64 %LocalSize_0, ptr %out
; LINEAR: [[REST:%.*]] = udiv i64 %GroupID_0{{[0-9]*}}, %NumGroups_0{{[0-9]*}}
; LINEAR: [[G1:%.*]] = urem i64 [[REST]], %NumGroups_1{{[0-9]*}}
; LINEAR: add nuw i64 [[G1]], 1
; LINEAR: [[XY:%.*]] = mul nuw i64 %LocalSize_0{{[0-9]+}}, %LocalSize_1
; LINEAR: [[G2:%.*]] = udiv i64 {{%[0-9]+}}, %NumGroups_1{{[0-9]*}}
; LINEAR: add nuw i64 [[G2]], 1
; LINEAR: [[XYZ:%.*]] = mul nuw i64 [[XY]], %LocalSize_2
; LINEAR: store volatile i64 [[XYZ]], ptr %out
; LINEAR-NOT: InternalLocalSize_0

declare i64 @user._Z14get_local_sizej(i32)
declare i64 @_Z14get_local_sizej(i32)

define void @k(ptr %out, ptr addrspace(3) %pLocalMemBase, ptr %pWorkDim, ptr %pWGId, [4 x i64] %BaseGlbId, ptr %pSpecialBuf, ptr %RuntimeHandle) #0 !sg_construction_mode !2 {
  %u = call i64 @user._Z14get_local_sizej(i32 0)
  store volatile i64 %u, ptr %out
  %i = call i64 @_Z14get_local_sizej(i32 0)
  store volatile i64 %i, ptr %out
  ret void
}

attributes #0 = { "uniform-work-group-size"="false" }

!sycl.kernels = !{!1}
!1 = !{ptr @k}
!2 = !{i32 1}
!opencl.ocl.version = !{!3}
!3 = !{i32 3, i32 0}
