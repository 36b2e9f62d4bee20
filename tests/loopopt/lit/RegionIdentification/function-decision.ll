; Which functions get regions, and when the whole function is one region.
; RUN: zemyx-opt -passes='print<hir-region-identification>' -disable-output %s 2>&1 | FileCheck %s --check-prefix=DEFAULT
; RUN: zemyx-opt -passes='print<hir-region-identification>' -disable-output %s \
; RUN:   -hir-region-number-threshold=1 -hir-region-print-cost-model-stats 2>&1 | FileCheck %s --check-prefix=DEFAULT
; RUN: zemyx-opt -passes='print<hir-region-identification>' -disable-output %s \
; RUN:   -disable-hir-regions-func-list=other,simple 2>&1 | FileCheck %s --check-prefix=LISTED
; RUN: zemyx-opt -passes='print<hir-region-identification>' -disable-output %s \
; RUN:   -hir-create-function-level-region 2>&1 | FileCheck %s --check-prefix=FORCED
; RUN: zemyx-opt -passes='print<hir-region-identification>' -disable-output %s \
; RUN:   -hir-create-function-level-region -hir-create-function-level-region-filter-func=other 2>&1 \
; RUN:   | FileCheck %s --check-prefix=FILTERED

; DEFAULT-LABEL: HIR regions of simple: 1
; DEFAULT: IsFunctionLevel: false
; DEFAULT-LABEL: HIR regions of noopt: 0
; DEFAULT-LABEL: HIR regions of other: 1
; DEFAULT: IsFunctionLevel: false
; DEFAULT-LABEL: HIR regions of preferred: 1
; DEFAULT-NEXT: Region 1
; DEFAULT-NEXT:   EntryBBlock: %entry
; DEFAULT-NEXT:   ExitBBlock: none
; DEFAULT-NEXT:   BBlocks: %entry %loop %exit
; DEFAULT-NEXT:   NonLoopBBlocks:
; DEFAULT-NEXT:   OutermostLoops: %loop
; DEFAULT-NEXT:   IsLoopMaterializationCandidate: false
; DEFAULT-NEXT:   IsFunctionLevel: true

; LISTED-LABEL: HIR regions of simple: 0
; LISTED-LABEL: HIR regions of noopt: 0
; LISTED-LABEL: HIR regions of other: 0

; FORCED-LABEL: HIR regions of simple: 1
; FORCED: IsFunctionLevel: true
; FORCED-LABEL: HIR regions of noopt: 0
; FORCED-LABEL: HIR regions of other: 1
; FORCED: IsFunctionLevel: true

; FILTERED-LABEL: HIR regions of simple: 1
; FILTERED: IsFunctionLevel: false
; FILTERED-LABEL: HIR regions of other: 1
; FILTERED: IsFunctionLevel: true

define void @simple(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

define void @noopt(ptr %a, i64 %n) noinline optnone {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

define void @other(ptr %a, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

define void @preferred(ptr %a, i64 %n) "prefer-function-level-region" {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
