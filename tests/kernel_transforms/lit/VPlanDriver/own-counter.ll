; A SIMD loop whose counter is not the normalised one (a run-time start, a
; step of 3) is counted by a vector-loop counter of the plan's own: it
; starts at 0, steps by VF and leaves at the vector trip count of the
; source loop's trip count; the source counter starts the remainder where
; the vector loop stopped.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s \
; RUN:   | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: define void @from_lo(
; CHECK:       [[TC:%[0-9]+]] = sub i64 %hi, %lo
; CHECK:       vector.body:
; CHECK-NEXT:    [[IV:%uni.phi[0-9]*]] = phi i64 [ 0, %{{.*}} ], [ [[NEXT:%[0-9]+]], %vector.body ]
; CHECK-NEXT:    [[SRC:%uni.phi[0-9]*]] = phi i64 [ %lo, %{{.*}} ], [ {{%[0-9]+}}, %vector.body ]
; CHECK:         store <4 x i32> zeroinitializer
; CHECK:         [[NEXT]] = add nuw nsw i64 [[IV]], 4
; CHECK-NEXT:    [[EXIT:%[0-9]+]] = icmp ult i64 [[NEXT]], [[NVEC:%[0-9]+]]
; CHECK-NEXT:    br i1 [[EXIT]], label %vector.body,
; CHECK:         %remtc.check = icmp eq i64 [[TC]], [[NVEC]]
define void @from_lo(ptr %a, i64 %lo, i64 %hi) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  %any = icmp slt i64 %lo, %hi
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i64 [ %lo, %ph ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.next = add nsw i64 %i, 1
  %c = icmp slt i64 %i.next, %hi
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A step of 3 over [0, 100): 34 iterations, 32 of them in vector form.
; CHECK-LABEL: define void @step_three(
; CHECK:       vector.body:
; CHECK:         call void @llvm.masked.scatter.v4i32.v4p0(<4 x i32> splat (i32 7)
; CHECK:         [[NEXT:%[0-9]+]] = add nuw nsw i64 %{{.*}}, 4
; CHECK-NEXT:    {{%[0-9]+}} = icmp ult i64 [[NEXT]], 32
define void @step_three(ptr %a) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %ph
ph:
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i64 %i
  store i32 7, ptr %p
  %i.next = add nuw nsw i64 %i, 3
  %c = icmp ult i64 %i.next, 100
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Refused: a loop whose trip count is unknown (it leaves on a loaded value)
; keeps its scalar form.
; CHECK-LABEL: define void @unknown_count(
; CHECK-NOT:   vector.body:
; CHECK:       ret void
define void @unknown_count(ptr %a, i64 %lo) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %ph
ph:
  br label %loop
loop:
  %i = phi i64 [ %lo, %ph ], [ %i.next, %loop ]
  %p = getelementptr i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.next = add nsw i64 %i, 1
  %b = load i64, ptr %a
  %c = icmp slt i64 %i.next, %b
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
