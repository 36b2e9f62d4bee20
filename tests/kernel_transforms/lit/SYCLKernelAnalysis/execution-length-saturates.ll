; Twenty nested loops: 10 to the 20th overflows 64 bits; every term and the
; sum stop at 2^32 - 1, stored as the 32-bit pattern of -1.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-analysis %s | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; CHECK: define void @deep(i1 %c) {{.*}}!kernel_execution_length ![[LENGTH:[0-9]+]]
define void @deep(i1 %c) {
entry:
  br label %h1
h1:
  br label %h2
h2:
  br label %h3
h3:
  br label %h4
h4:
  br label %h5
h5:
  br label %h6
h6:
  br label %h7
h7:
  br label %h8
h8:
  br label %h9
h9:
  br label %h10
h10:
  br label %h11
h11:
  br label %h12
h12:
  br label %h13
h13:
  br label %h14
h14:
  br label %h15
h15:
  br label %h16
h16:
  br label %h17
h17:
  br label %h18
h18:
  br label %h19
h19:
  br label %h20
h20:
  br i1 %c, label %h20, label %l19
l19:
  br i1 %c, label %h19, label %l18
l18:
  br i1 %c, label %h18, label %l17
l17:
  br i1 %c, label %h17, label %l16
l16:
  br i1 %c, label %h16, label %l15
l15:
  br i1 %c, label %h15, label %l14
l14:
  br i1 %c, label %h14, label %l13
l13:
  br i1 %c, label %h13, label %l12
l12:
  br i1 %c, label %h12, label %l11
l11:
  br i1 %c, label %h11, label %l10
l10:
  br i1 %c, label %h10, label %l9
l9:
  br i1 %c, label %h9, label %l8
l8:
  br i1 %c, label %h8, label %l7
l7:
  br i1 %c, label %h7, label %l6
l6:
  br i1 %c, label %h6, label %l5
l5:
  br i1 %c, label %h5, label %l4
l4:
  br i1 %c, label %h4, label %l3
l3:
  br i1 %c, label %h3, label %l2
l2:
  br i1 %c, label %h2, label %l1
l1:
  br i1 %c, label %h1, label %exit
exit:
  ret void
}
; CHECK: ![[LENGTH]] = !{i32 -1}

!sycl.kernels = !{!0}
!0 = !{ptr @deep}
