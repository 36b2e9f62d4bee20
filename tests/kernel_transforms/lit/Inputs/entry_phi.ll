; Kernels whose entry block feeds PHIs, run by WorkGroupJitTest with one
; work-item per group: a loop right at the start (the shape tail-recursion
; elimination leaves) and a switch reaching one block over several edges.
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare i64 @_Z12get_group_idj(i32)

; out[group] = group + n + (n - 1) + ... + 1
define void @loop_first(ptr addrspace(1) %out, i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ %n, %entry ], [ %j, %loop ]
  %acc = phi i32 [ 0, %entry ], [ %sum, %loop ]
  %sum = add i32 %acc, %i
  %j = sub i32 %i, 1
  %more = icmp sgt i32 %j, 0
  br i1 %more, label %loop, label %exit
exit:
  %g = call i64 @_Z12get_group_idj(i32 0)
  %g32 = trunc i64 %g to i32
  %value = add i32 %sum, %g32
  %slot = getelementptr i32, ptr addrspace(1) %out, i64 %g
  store i32 %value, ptr addrspace(1) %slot
  ret void
}

; out[group] = group + (n == 3 ? 2 * n : n)
define void @switch_first(ptr addrspace(1) %out, i32 %n) {
entry:
  switch i32 %n, label %join [
    i32 1, label %join
    i32 2, label %join
    i32 3, label %other
  ]
other:
  %twice = shl i32 %n, 1
  br label %join
join:
  %v = phi i32 [ %n, %entry ], [ %n, %entry ], [ %n, %entry ], [ %twice, %other ]
  %g = call i64 @_Z12get_group_idj(i32 0)
  %g32 = trunc i64 %g to i32
  %value = add i32 %v, %g32
  %slot = getelementptr i32, ptr addrspace(1) %out, i64 %g
  store i32 %value, ptr addrspace(1) %slot
  ret void
}

!sycl.kernels = !{!0}
!0 = !{ptr @loop_first, ptr @switch_first}
