; A nest of ten loops: the outermost has ten levels and is rejected; the
; nine-level nest inside it is the region.
; RUN: zemyx-opt -passes='print<hir-region-identification>' -disable-output %s 2>&1 | FileCheck %s

; CHECK-LABEL: HIR regions of deep: 1
; CHECK: OutermostLoops: %h2
; CHECK-NOT: Region 2

define void @deep(ptr %a, i64 %n) {
entry:
  br label %h1
h1:
  %i1 = phi i64 [ 0, %entry ], [ %i1.next, %latch1 ]
  br label %h2
h2:
  %i2 = phi i64 [ 0, %h1 ], [ %i2.next, %latch2 ]
  br label %h3
h3:
  %i3 = phi i64 [ 0, %h2 ], [ %i3.next, %latch3 ]
  br label %h4
h4:
  %i4 = phi i64 [ 0, %h3 ], [ %i4.next, %latch4 ]
  br label %h5
h5:
  %i5 = phi i64 [ 0, %h4 ], [ %i5.next, %latch5 ]
  br label %h6
h6:
  %i6 = phi i64 [ 0, %h5 ], [ %i6.next, %latch6 ]
  br label %h7
h7:
  %i7 = phi i64 [ 0, %h6 ], [ %i7.next, %latch7 ]
  br label %h8
h8:
  %i8 = phi i64 [ 0, %h7 ], [ %i8.next, %latch8 ]
  br label %h9
h9:
  %i9 = phi i64 [ 0, %h8 ], [ %i9.next, %latch9 ]
  br label %h10
h10:
  %i10 = phi i64 [ 0, %h9 ], [ %i10.next, %latch10 ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i10
  store i32 0, ptr %p
  br label %latch10
latch10:
  %i10.next = add nuw nsw i64 %i10, 1
  %c10 = icmp ult i64 %i10.next, %n
  br i1 %c10, label %h10, label %latch9
latch9:
  %i9.next = add nuw nsw i64 %i9, 1
  %c9 = icmp ult i64 %i9.next, %n
  br i1 %c9, label %h9, label %latch8
latch8:
  %i8.next = add nuw nsw i64 %i8, 1
  %c8 = icmp ult i64 %i8.next, %n
  br i1 %c8, label %h8, label %latch7
latch7:
  %i7.next = add nuw nsw i64 %i7, 1
  %c7 = icmp ult i64 %i7.next, %n
  br i1 %c7, label %h7, label %latch6
latch6:
  %i6.next = add nuw nsw i64 %i6, 1
  %c6 = icmp ult i64 %i6.next, %n
  br i1 %c6, label %h6, label %latch5
latch5:
  %i5.next = add nuw nsw i64 %i5, 1
  %c5 = icmp ult i64 %i5.next, %n
  br i1 %c5, label %h5, label %latch4
latch4:
  %i4.next = add nuw nsw i64 %i4, 1
  %c4 = icmp ult i64 %i4.next, %n
  br i1 %c4, label %h4, label %latch3
latch3:
  %i3.next = add nuw nsw i64 %i3, 1
  %c3 = icmp ult i64 %i3.next, %n
  br i1 %c3, label %h3, label %latch2
latch2:
  %i2.next = add nuw nsw i64 %i2, 1
  %c2 = icmp ult i64 %i2.next, %n
  br i1 %c2, label %h2, label %latch1
latch1:
  %i1.next = add nuw nsw i64 %i1, 1
  %c1 = icmp ult i64 %i1.next, %n
  br i1 %c1, label %h1, label %exit
exit:
  ret void
}
