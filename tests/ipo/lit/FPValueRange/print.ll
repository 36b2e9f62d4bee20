; The ranges of integer conversions, products and remainders, and of a phi
; that grows each round until it is widened towards infinity.
; RUN: zemyx-opt -disable-output -passes='print<fp-value-range>' %s 2>&1 | FileCheck %s

; CHECK-LABEL: FP value ranges of function 'conversions':
; CHECK-NEXT: %x: unknown{{$}}
; CHECK-NEXT: %a: [-128, 127]{{$}}
; CHECK-NEXT: %b: [0, 255]{{$}}
; CHECK-NEXT: %c: [-5, 7]{{$}}
; CHECK-NEXT: %m: [-16256, 16384]{{$}}
; The divisor may be zero.
; CHECK-NEXT: %r: [-7, 7] nan{{$}}
; CHECK-NEXT: %k: constant 6{{$}}
; CHECK-NEXT: %u: unknown nan inf{{$}}
; CHECK-NEXT: %n: unknown{{$}}
define void @conversions(i8 %i, i8 %j, i32 %w, float %x) {
  %a = sitofp i8 %i to float
  %b = uitofp i8 %j to float
  %lim = call i32 @llvm.smin.i32(i32 %w, i32 7)
  %lim2 = call i32 @llvm.smax.i32(i32 %lim, i32 -5)
  %c = sitofp i32 %lim2 to float
  %m = fmul float %a, %a
  %r = frem float %m, %c
  %k = fmul float 2.0, 3.0
  %u = fadd float %x, 1.0
  %n = fadd nnan ninf float %x, 1.0
  ret void
}

; CHECK-LABEL: FP value ranges of function 'growing':
; CHECK-NEXT: %p: [1, +Inf] inf{{$}}
; CHECK-NEXT: %q: [2, +Inf] inf{{$}}
define float @growing(i1 %c) {
entry:
  br label %loop
loop:
  %p = phi float [ 1.0, %entry ], [ %q, %loop ]
  %q = fmul float %p, 2.0
  br i1 %c, label %loop, label %exit
exit:
  ret float %p
}

declare i32 @llvm.smin.i32(i32, i32)
declare i32 @llvm.smax.i32(i32, i32)
