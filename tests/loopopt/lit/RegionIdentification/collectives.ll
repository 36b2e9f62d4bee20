; Loops whose work-items meet (a barrier, a sub-group collective: calls the
; front end marks convergent) form no region, so forced code generation
; leaves them as they are; the same loop without the call forms one.
; RUN: zemyx-opt -passes='print<hir-region-identification>' -disable-output \
; RUN:   -loopopt-stress-testing-mode=3 %s 2>&1 | FileCheck %s
; RUN: zemyx-opt -S -passes='loop-simplify,lcssa,hir-ssa-deconstruction,hir-cg,verify' \
; RUN:   -force-hir-cg -loopopt-stress-testing-mode=3 %s | FileCheck %s --check-prefix=IR

; CHECK: HIR regions of with.barrier: 0
; CHECK: HIR regions of with.sub.group.reduce: 0
; CHECK: HIR regions of with.sub.group.broadcast: 0
; CHECK: HIR regions of plain: 1

; IR-LABEL: define void @with.barrier(
; IR-NOT:   {{^}}region.
; IR:       call void @_Z7barrierj(i32 1)
; IR-LABEL: define void @with.sub.group.reduce(
; IR-NOT:   {{^}}region.
; IR:       call i32 @_Z20sub_group_reduce_addi(
; IR-LABEL: define void @with.sub.group.broadcast(
; IR-NOT:   {{^}}region.
; IR:       call i32 @_Z19sub_group_broadcastij(
; IR-LABEL: define void @plain(
; IR:       {{^}}region.1:

define void @with.barrier(ptr %a, i64 %n) "pre_loopopt" {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  call void @_Z7barrierj(i32 1)
  %w = add i32 %v, 1
  store i32 %w, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

define void @with.sub.group.reduce(ptr %a, i64 %n) "pre_loopopt" {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %w = call i32 @_Z20sub_group_reduce_addi(i32 %v)
  store i32 %w, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

define void @with.sub.group.broadcast(ptr %a, i64 %n) "pre_loopopt" {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %w = call i32 @_Z19sub_group_broadcastij(i32 %v, i32 0)
  store i32 %w, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

define void @plain(ptr %a, i64 %n) "pre_loopopt" {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %w = add i32 %v, 1
  store i32 %w, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

declare void @_Z7barrierj(i32) convergent nounwind
declare i32 @_Z20sub_group_reduce_addi(i32) convergent nounwind
declare i32 @_Z19sub_group_broadcastij(i32, i32) convergent nounwind
