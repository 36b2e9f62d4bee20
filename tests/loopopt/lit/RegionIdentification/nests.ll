; Loop nests: the preheader joins with a count below 16, a rejected latch
; leaves its inner nest a region, an all-ones count rejects the loop.
; RUN: zemyx-opt -passes='print<hir-region-identification>' -disable-output %s 2>&1 | FileCheck %s

; CHECK-LABEL: HIR regions of count15: 1
; CHECK-NEXT: Region 1
; CHECK-NEXT:   EntryBBlock: %ph
; CHECK-NEXT:   ExitBBlock: %loop
; CHECK-NEXT:   BBlocks: %loop %ph
; CHECK-NEXT:   NonLoopBBlocks: %ph
; CHECK-NEXT:   OutermostLoops: %loop
; CHECK-NEXT:   IsLoopMaterializationCandidate: false
; CHECK-NEXT:   IsFunctionLevel: false
define void @count15(ptr %a) {
entry:
  br label %ph
ph:
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 16
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; CHECK-LABEL: HIR regions of count16: 1
; CHECK-NEXT: Region 1
; CHECK-NEXT:   EntryBBlock: %loop
; CHECK-NEXT:   ExitBBlock: %loop
; CHECK-NEXT:   BBlocks: %loop
; CHECK-NEXT:   NonLoopBBlocks:
; CHECK-NEXT:   OutermostLoops: %loop
define void @count16(ptr %a) {
entry:
  br label %ph
ph:
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 17
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; The preheader is the function's entry block: never taken.
; CHECK-LABEL: HIR regions of entry.preheader: 1
; CHECK-NEXT: Region 1
; CHECK-NEXT:   EntryBBlock: %loop
define void @entry.preheader(ptr %a) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 4
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
