; The code generation stress mode, code generation on, takes each loop of
; the function in turn and finds it again by its header, since lowering a
; loop makes the loop information anew: both sibling loops are still taken
; (each ends with the generic remark) after the first is processed. Neither
; development mode emits the "-way vectorized" remark.
;
; RUN: zemyx-opt -disable-output -mcpu=x86-64-v3 -vplan-build-vect-candidates=1 \
; RUN:   -zemyx-opt-report=medium -pass-remarks=VPlan.Vectorization \
; RUN:   -passes='function(vpo-cfg-restructuring,vplan-vec),zemyx-ir-optreport-emitter' %s 2>&1 \
; RUN:   | FileCheck %s --implicit-check-not="way vectorized"

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; CHECK-LABEL: Begin optimization report for: two
; CHECK-EMPTY:
; CHECK-NEXT: LOOP BEGIN
; CHECK-NEXT: remark #15436: loop was not vectorized:  {{$}}
; CHECK-NEXT: LOOP END
; CHECK-EMPTY:
; CHECK-NEXT: LOOP BEGIN
; CHECK-NEXT: remark #15436: loop was not vectorized:  {{$}}
; CHECK-NEXT: LOOP END
define void @two(ptr noalias %a, ptr noalias %b, i64 %n) #0 {
entry:
  br label %first
first:
  %i = phi i64 [ 0, %entry ], [ %i.next, %first ]
  %pa = getelementptr i32, ptr %a, i64 %i
  store i32 0, ptr %pa
  %i.next = add nuw nsw i64 %i, 1
  %ci = icmp ult i64 %i.next, %n
  br i1 %ci, label %first, label %mid
mid:
  br label %second
second:
  %j = phi i64 [ 0, %mid ], [ %j.next, %second ]
  %pb = getelementptr i32, ptr %b, i64 %j
  store i32 1, ptr %pb
  %j.next = add nuw nsw i64 %j, 1
  %cj = icmp ult i64 %j.next, %n
  br i1 %cj, label %second, label %exit
exit:
  ret void
}

attributes #0 = { "target-cpu"="x86-64-v3" }
