; Sine and cosine of one precision give sincos and fmod of that precision;
; on Windows only when the math library may be used. With the support
; library allowed and advanced optimisation or a dispatch request, the
; processor-feature set-up is declared once and kept alive.
; RUN: zemyx-opt -S -passes=zemyx-math-libraries-decl %s | FileCheck %s
; RUN: sed -e 's/x86_64-unknown-linux-gnu/x86_64-pc-windows-msvc/' %s > %t.win.ll
; RUN: zemyx-opt -S -passes=zemyx-math-libraries-decl %t.win.ll \
; RUN:   | FileCheck %s --check-prefix=WINDOWS
; RUN: zemyx-opt -S -passes=zemyx-math-libraries-decl -target-zemyx-libm-allowed %t.win.ll \
; RUN:   | FileCheck %s
; RUN: zemyx-opt -S -passes=zemyx-math-libraries-decl -target-libvhq-allowed %s \
; RUN:   | FileCheck %s --check-prefix=INIT
; RUN: zemyx-opt -S -passes=zemyx-math-libraries-decl -target-libvhq-allowed \
; RUN:   -target-advanced-optim %s | FileCheck %s --check-prefix=INIT

target triple = "x86_64-unknown-linux-gnu"

define float @user(float %x) {
  %s = call float @llvm.sin.f32(float %x)
  %c = call float @llvm.cos.f32(float %s)
  ret float %c
}

define float @dispatched(float %x) !llvm.auto.cpu.dispatch !0 {
  ret float %x
}

define float @also(float %x) !llvm.auto.cpu.dispatch !0 {
  ret float %x
}

declare float @llvm.sin.f32(float)
declare float @llvm.cos.f32(float)

; CHECK-DAG: declare void @sincosf(float, ptr, ptr)
; CHECK-DAG: declare float @fmodf(float, float)
; CHECK-NOT: __zemyx_new_feature_proc_init

; WINDOWS-NOT: sincosf
; WINDOWS-NOT: fmodf

; INIT: @llvm.compiler.used = appending global [1 x ptr] [ptr @__zemyx_new_feature_proc_init], section "llvm.metadata"
; INIT: declare void @__zemyx_new_feature_proc_init(i32, i64)
; INIT-NOT: __zemyx_new_feature_proc_init

!0 = !{!"tarvo3"}
