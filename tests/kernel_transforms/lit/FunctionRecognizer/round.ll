; The floor/ceil rounding helper is marked "is-round-helper" when its
; recogniser is on ("funcrec-round", off by default); one changed
; instruction, or a join that lists the ceil call first, drops the mark.
; RUN: zemyx-opt -S -passes=functionrecognizer -funcrec-round %s | FileCheck %s
; RUN: zemyx-opt -S -passes=functionrecognizer %s | FileCheck %s --check-prefix=OFF

; CHECK: define double @round_helper(double %x) #[[ROUND:[0-9]+]]
; CHECK: define double @ceil_first(double %x) {
; CHECK: define double @ole(double %x) {
; CHECK: define float @extra_instruction(float %x) {
; CHECK: define double @cycle(double %x) {
; CHECK: attributes #[[ROUND]] = { "is-round-helper" }
; OFF-NOT: is-round-helper

define double @round_helper(double %x) {
entry:
  %f = call double @llvm.floor.f64(double %x)
  %c = call double @llvm.ceil.f64(double %x)
  %down = fsub double %x, %f
  %up = fsub double %c, %x
  %closer = fcmp olt double %down, %up
  br i1 %closer, label %t, label %e
t:
  %tf = call double @llvm.floor.f64(double %x)
  br label %j
e:
  %ec = call double @llvm.ceil.f64(double %x)
  br label %j
j:
  %r = phi double [ %tf, %t ], [ %ec, %e ]
  ret double %r
}

define double @ceil_first(double %x) {
entry:
  %f = call double @llvm.floor.f64(double %x)
  %c = call double @llvm.ceil.f64(double %x)
  %down = fsub double %x, %f
  %up = fsub double %c, %x
  %closer = fcmp olt double %down, %up
  br i1 %closer, label %t, label %e
t:
  %tf = call double @llvm.floor.f64(double %x)
  br label %j
e:
  %ec = call double @llvm.ceil.f64(double %x)
  br label %j
j:
  %r = phi double [ %ec, %e ], [ %tf, %t ]
  ret double %r
}

define double @ole(double %x) {
entry:
  %f = call double @llvm.floor.f64(double %x)
  %c = call double @llvm.ceil.f64(double %x)
  %down = fsub double %x, %f
  %up = fsub double %c, %x
  %closer = fcmp ole double %down, %up
  br i1 %closer, label %t, label %e
t:
  %tf = call double @llvm.floor.f64(double %x)
  br label %j
e:
  %ec = call double @llvm.ceil.f64(double %x)
  br label %j
j:
  %r = phi double [ %tf, %t ], [ %ec, %e ]
  ret double %r
}

define float @extra_instruction(float %x) {
entry:
  %f = call float @llvm.floor.f32(float %x)
  %c = call float @llvm.ceil.f32(float %x)
  %down = fsub float %x, %f
  %up = fsub float %c, %x
  %closer = fcmp olt float %down, %up
  br i1 %closer, label %t, label %e
t:
  %tf = call float @llvm.floor.f32(float %x)
  br label %j
e:
  %ec = call float @llvm.ceil.f32(float %x)
  br label %j
j:
  %r = phi float [ %tf, %t ], [ %ec, %e ]
  %r2 = fadd float %r, 0.0
  ret float %r2
}

; The arms branch back to the entry: no join, no mark, and no endless walk.
define double @cycle(double %x) {
entry:
  %f = call double @llvm.floor.f64(double %x)
  %c = call double @llvm.ceil.f64(double %x)
  %down = fsub double %x, %f
  %up = fsub double %c, %x
  %closer = fcmp olt double %down, %up
  br i1 %closer, label %t, label %e
t:
  %tf = call double @llvm.floor.f64(double %x)
  br label %e
e:
  %ec = call double @llvm.ceil.f64(double %x)
  br label %t
}
