; Floating-point arithmetic, compares and calls returning floating point
; (scalar, vector, array of either) get every fast-math flag; negation,
; conversions, select, phi and calls returning a struct do not. A function
; without any of them is left as it is.
;
; RUN: zemyx-opt -S -passes='function(sycl-kernel-add-fast-math)' %s | FileCheck %s

target triple = "x86_64-pc-linux"

declare float @_Z3sinf(float)
declare <4 x double> @_Z3cosDv4_d(<4 x double>)
declare [4 x <4 x float>] @rows()
declare [2 x half] @pair()
declare { float, float } @two()
declare i32 @count()

; CHECK-LABEL: define void @k(
; CHECK-NEXT: %a = fadd fast float %x, %y
; CHECK-NEXT: %b = fsub fast <4 x float> %v, %v
; CHECK-NEXT: %c = fmul fast double %d, %d
; CHECK-NEXT: %e = fdiv fast float %x, %y
; CHECK-NEXT: %f = frem fast float %x, %y
; CHECK-NEXT: %g = fcmp fast olt float %x, %y
; CHECK-NEXT: %h = call fast float @_Z3sinf(float %x)
; CHECK-NEXT: %i = call fast <4 x double> @_Z3cosDv4_d(<4 x double> %w)
; CHECK-NEXT: %j = call fast [4 x <4 x float>] @rows()
; CHECK-NEXT: %k = call fast [2 x half] @pair()
; CHECK-NEXT: %l = call { float, float } @two()
; CHECK-NEXT: %m = call i32 @count()
; CHECK-NEXT: %n = fneg float %x
; CHECK-NEXT: %o = fptrunc double %d to float
; CHECK-NEXT: %p = select i1 %g, float %x, float %y
define void @k(float %x, float %y, <4 x float> %v, double %d, <4 x double> %w) {
  %a = fadd float %x, %y
  %b = fsub <4 x float> %v, %v
  %c = fmul double %d, %d
  %e = fdiv float %x, %y
  %f = frem float %x, %y
  %g = fcmp olt float %x, %y
  %h = call float @_Z3sinf(float %x)
  %i = call <4 x double> @_Z3cosDv4_d(<4 x double> %w)
  %j = call [4 x <4 x float>] @rows()
  %k = call [2 x half] @pair()
  %l = call { float, float } @two()
  %m = call i32 @count()
  %n = fneg float %x
  %o = fptrunc double %d to float
  %p = select i1 %g, float %x, float %y
  ret void
}

; CHECK-LABEL: define i32 @integers(
; CHECK-NEXT: %s = add i32 %a, %b
define i32 @integers(i32 %a, i32 %b) {
  %s = add i32 %a, %b
  ret i32 %s
}
