; Directive loops bring the blocks down from their begin directive and up to
; their end directive; loop metadata other than the known kinds rejects a
; loop unless the pragma bail-out is off.
; RUN: zemyx-opt -passes='print<hir-region-identification>' -disable-output %s 2>&1 | FileCheck %s
; RUN: zemyx-opt -passes='print<hir-region-identification>' -disable-output %s \
; RUN:   -disable-hir-pragma-bailout 2>&1 | FileCheck %s --check-prefix=NOBAIL

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: HIR regions of simd: 1
; CHECK-NEXT: Region 1
; CHECK-NEXT:   EntryBBlock: %dir.begin
; CHECK-NEXT:   ExitBBlock: %dir.end
; CHECK-NEXT:   BBlocks: %loop %pre %dir.begin %loop.exit %dir.end
; CHECK-NEXT:   NonLoopBBlocks: %pre %dir.begin %loop.exit %dir.end
define void @simd(ptr %a) {
entry:
  br label %dir.begin
dir.begin:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %pre
pre:
  br label %loop
loop:
  %i = phi i64 [ 0, %pre ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 8
  br i1 %c, label %loop, label %loop.exit
loop.exit:
  br label %dir.end
dir.end:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  br label %exit
exit:
  ret void
}

; A distribute point is generable in a block but makes no directive loop:
; the loop gets its preheader as it would without it.
; CHECK-LABEL: HIR regions of distribute.point: 1
; CHECK-NEXT: Region 1
; CHECK-NEXT:   EntryBBlock: %pre
; CHECK-NEXT:   ExitBBlock: %loop
; CHECK-NEXT:   BBlocks: %loop %pre
define void @distribute.point(ptr %a) {
entry:
  br label %dir.begin
dir.begin:
  %t = call token @llvm.directive.region.entry() [ "DIR.PRAGMA.DISTRIBUTE_POINT"() ]
  br label %pre
pre:
  br label %loop
loop:
  %i = phi i64 [ 0, %pre ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 8
  br i1 %c, label %loop, label %loop.exit
loop.exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.PRAGMA.END.DISTRIBUTE_POINT"() ]
  ret void
}

; CHECK-LABEL: HIR regions of pragmas: 1
; CHECK: OutermostLoops: %l1
; Without the bail-out both loops are kept, and their equal counts make them
; one fusion span.
; NOBAIL-LABEL: HIR regions of pragmas: 1
; NOBAIL: NonLoopBBlocks: %l2.pre
; NOBAIL-NEXT: OutermostLoops: %l1 %l2
define void @pragmas(ptr %a, i64 %n) {
entry:
  br label %l1
l1:
  %i = phi i64 [ 0, %entry ], [ %i.n, %l1 ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  store i32 0, ptr %p
  %i.n = add nuw nsw i64 %i, 1
  %c1 = icmp ult i64 %i.n, %n
  br i1 %c1, label %l1, label %l2.pre, !llvm.loop !0
l2.pre:
  %q = getelementptr inbounds i8, ptr %a, i64 3
  br label %l2
l2:
  %j = phi i64 [ 0, %l2.pre ], [ %j.n, %l2 ]
  %pj = getelementptr inbounds i8, ptr %q, i64 %j
  store i8 0, ptr %pj
  %j.n = add nuw nsw i64 %j, 1
  %c2 = icmp ult i64 %j.n, %n
  br i1 %c2, label %l2, label %exit, !llvm.loop !3
exit:
  ret void
}

!0 = distinct !{!0, !1, !2}
!1 = !{!"llvm.loop.unroll.count", i32 4}
!2 = !{!"llvm.loop.vectorize.width", i32 8}
!3 = distinct !{!3, !4}
!4 = !{!"llvm.loop.licm_versioning.disable"}
