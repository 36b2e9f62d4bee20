; Trip counts of the initial plan: a constant count beats loop-count
; metadata; otherwise the metadata's minimum, maximum and average, the
; maximum clamped by scalar evolution's, and the estimate over them; no
; knowledge gives the default. Malformed or misnamed entries are skipped.
;
; RUN: zemyx-opt -passes='print<vplan-initial>' -disable-output %s 2>&1 | FileCheck %s

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: Initial VPlan of function 'constant':
; CHECK: trip count: min 8, max 8, count 8, exact{{$}}
; CHECK-NEXT: Loop at
define void @constant(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 8
  br i1 %c, label %loop, label %exit, !llvm.loop !0
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
; CHECK-LABEL: Initial VPlan of function 'min_max':
; CHECK: trip count: min 10, max 100, count 55, estimated{{$}}
; CHECK-NEXT: Loop at
define void @min_max(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit, !llvm.loop !0
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
; CHECK-LABEL: Initial VPlan of function 'average':
; CHECK: trip count: min 0, max 100, count 42, estimated{{$}}
; CHECK-NEXT: Loop at
define void @average(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit, !llvm.loop !3
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
; CHECK-LABEL: Initial VPlan of function 'nothing':
; CHECK: trip count: min 0, max 4294967295, count 319, estimated, default{{$}}
; CHECK-NEXT: Loop at
define void @nothing(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit, !llvm.loop !5
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
; CHECK-LABEL: Initial VPlan of function 'misnamed':
; CHECK: trip count: min 0, max 4294967295, count 319, estimated, default{{$}}
; CHECK-NEXT: Loop at
define void @misnamed(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit, !llvm.loop !6
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
; CHECK-LABEL: Initial VPlan of function 'malformed':
; CHECK: trip count: min 0, max 4294967295, count 319, estimated, default{{$}}
; CHECK-NEXT: Loop at
define void @malformed(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit, !llvm.loop !10
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
; CHECK-LABEL: Initial VPlan of function 'zero_max':
; CHECK: trip count: min 0, max 0, count 0, estimated{{$}}
; CHECK-NEXT: Loop at
define void @zero_max(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit, !llvm.loop !14
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
; CHECK-LABEL: Initial VPlan of function 'min_above_max':
; CHECK: trip count: min 200, max 100, count 150, estimated{{$}}
; CHECK-NEXT: Loop at
define void @min_above_max(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit, !llvm.loop !16
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
; CHECK-LABEL: Initial VPlan of function 'later_wins':
; CHECK: trip count: min 0, max 50, count 50, estimated{{$}}
; CHECK-NEXT: Loop at
define void @later_wins(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit, !llvm.loop !18
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
; CHECK-LABEL: Initial VPlan of function 'scev_max':
; CHECK: trip count: min 10, max 31, count 20, estimated{{$}}
; CHECK-NEXT: Loop at
define void @scev_max(ptr %a, i64 %n) {
entry:
  %m = and i64 %n, 31
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %m
  br i1 %c, label %loop, label %exit, !llvm.loop !0
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

!0 = distinct !{!0, !1, !2}
!1 = !{!"llvm.loop.zemyx.loopcount_maximum", i32 100}
!2 = !{!"llvm.loop.zemyx.loopcount_minimum", i32 10}
!3 = distinct !{!3, !1, !4}
!4 = !{!"llvm.loop.zemyx.loopcount_average", i64 42}
!5 = distinct !{!5}
!6 = distinct !{!6, !7, !8, !9}
!7 = !{!"llvm.loop.zemyx.loopcount_maximum.x", i32 100}
!8 = !{!"LLVM.LOOP.ZEMYX.LOOPCOUNT_MINIMUM", i32 10}
!9 = !{i32 5, i32 7}
!10 = distinct !{!10, !11, !12, !13}
!11 = !{!"llvm.loop.zemyx.loopcount_maximum"}
!12 = !{!"llvm.loop.zemyx.loopcount_minimum", !"ten"}
!13 = !{!"llvm.loop.zemyx.loopcount_average", float 4.0}
!14 = distinct !{!14, !15}
!15 = !{!"llvm.loop.zemyx.loopcount_maximum", i32 0}
!16 = distinct !{!16, !1, !17}
!17 = !{!"llvm.loop.zemyx.loopcount_minimum", i32 200}
!18 = distinct !{!18, !1, !19}
!19 = !{!"llvm.loop.zemyx.loopcount_maximum", i32 50}
