; In llc's X86 pipeline the split runs at -O3 only, after loop strength
; reduction and before the pre-selection intrinsic lowering, on the nests
; of marked functions; the result is compiled to the end.
;
; RUN: llc-22 --load=%plugin -O3 -debug-pass=Arguments %s -o /dev/null 2>&1 | FileCheck %s --check-prefix=O3
; RUN: llc-22 --load=%plugin -O2 -debug-pass=Arguments %s -o /dev/null 2>&1 | FileCheck %s --check-prefix=O2
; RUN: llc-22 --load=%plugin -O3 -stop-after=iv-split %s -o - | FileCheck %s
; RUN: llc-22 --load=%plugin -O3 %s -o /dev/null

; O3: -loop-reduce
; O3: -indirectbr-expand -fpbuiltin-fn-selection {{.*}}-iv-split -x86-pre-isel-intrinsic-lowering
; O2-NOT: -iv-split

; CHECK-LABEL: define void @nest8(
; CHECK-COUNT-7: alloca i32
; CHECK: iv-inner-reload-var
; CHECK: iv-reload-var
; CHECK: iv-split-phi

target triple = "x86_64-unknown-linux-gnu"

define void @nest8(ptr %a, i32 %n) #0 {
entry:
  br label %h1
h1:
  %i1 = phi i32 [ 0, %entry ], [ %i1.next, %join1 ]
  %g1 = icmp sgt i32 %n, %i1
  br i1 %g1, label %pre2, label %join1
pre2:
  br label %h2
h2:
  %i2 = phi i32 [ 0, %pre2 ], [ %i2.next, %join2 ]
  %g2 = icmp sgt i32 %n, %i2
  br i1 %g2, label %pre3, label %join2
pre3:
  br label %h3
h3:
  %i3 = phi i32 [ 0, %pre3 ], [ %i3.next, %join3 ]
  %g3 = icmp sgt i32 %n, %i3
  br i1 %g3, label %pre4, label %join3
pre4:
  br label %h4
h4:
  %i4 = phi i32 [ 0, %pre4 ], [ %i4.next, %join4 ]
  %g4 = icmp sgt i32 %n, %i4
  br i1 %g4, label %pre5, label %join4
pre5:
  br label %h5
h5:
  %i5 = phi i32 [ 0, %pre5 ], [ %i5.next, %join5 ]
  %g5 = icmp sgt i32 %n, %i5
  br i1 %g5, label %pre6, label %join5
pre6:
  br label %h6
h6:
  %i6 = phi i32 [ 0, %pre6 ], [ %i6.next, %join6 ]
  %g6 = icmp sgt i32 %n, %i6
  br i1 %g6, label %pre7, label %join6
pre7:
  br label %h7
h7:
  %i7 = phi i32 [ 0, %pre7 ], [ %i7.next, %join7 ]
  %g7 = icmp sgt i32 %n, %i7
  br i1 %g7, label %pre8, label %join7
pre8:
  br label %h8
h8:
  %i8 = phi i32 [ 0, %pre8 ], [ %i8.next, %m ]
  %s2 = add i32 %i1, %i2
  %s3 = add i32 %s2, %i3
  %s4 = add i32 %s3, %i4
  %s5 = add i32 %s4, %i5
  %s6 = add i32 %s5, %i6
  %s7 = add i32 %s6, %i7
  %s8 = add i32 %s7, %i8
  %p = getelementptr i32, ptr %a, i32 %s8
  %odd = trunc i32 %i8 to i1
  br i1 %odd, label %t, label %m
t:
  br label %m
m:
  %v = phi i32 [ %i1, %h8 ], [ %i2, %t ]
  store i32 %v, ptr %p, align 4
  %i8.next = add i32 %i8, 1
  %c8 = icmp slt i32 %i8.next, %n
  br i1 %c8, label %h8, label %exit8
exit8:
  br label %join7
join7:
  %i7.next = add i32 %i7, 1
  %c7 = icmp slt i32 %i7.next, %n
  br i1 %c7, label %h7, label %exit7
exit7:
  br label %join6
join6:
  %i6.next = add i32 %i6, 1
  %c6 = icmp slt i32 %i6.next, %n
  br i1 %c6, label %h6, label %exit6
exit6:
  br label %join5
join5:
  %i5.next = add i32 %i5, 1
  %c5 = icmp slt i32 %i5.next, %n
  br i1 %c5, label %h5, label %exit5
exit5:
  br label %join4
join4:
  %i4.next = add i32 %i4, 1
  %c4 = icmp slt i32 %i4.next, %n
  br i1 %c4, label %h4, label %exit4
exit4:
  br label %join3
join3:
  %i3.next = add i32 %i3, 1
  %c3 = icmp slt i32 %i3.next, %n
  br i1 %c3, label %h3, label %exit3
exit3:
  br label %join2
join2:
  %i2.next = add i32 %i2, 1
  %c2 = icmp slt i32 %i2.next, %n
  br i1 %c2, label %h2, label %exit2
exit2:
  br label %join1
join1:
  %i1.next = add i32 %i1, 1
  %c1 = icmp slt i32 %i1.next, %n
  br i1 %c1, label %h1, label %done
done:
  ret void
}

attributes #0 = { "contains-rec-pro-clone" }
