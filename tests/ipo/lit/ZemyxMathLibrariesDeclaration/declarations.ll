; The C math functions of the scalar math intrinsics a module declares, each
; with the intrinsic's type, linkage and attributes; vectors and names the
; module already has are left alone. Sine and cosine of one precision add
; sincos and fmod of it.
; RUN: zemyx-opt -S -passes=zemyx-math-libraries-decl %s | FileCheck %s
; RUN: zemyx-opt -S -passes=zemyx-math-libraries-decl -enable-math-libs-decls=false %s \
; RUN:   | FileCheck %s --check-prefix=OFF

target triple = "x86_64-unknown-linux-gnu"

define double @sin(double %x) {
  ret double %x
}

define float @user(float %x, double %y, <4 x float> %v) {
  %a = call float @llvm.sqrt.f32(float %x)
  %b = call double @llvm.sqrt.f64(double %y)
  %s = call float @llvm.sin.f32(float %a)
  %c = call float @llvm.cos.f32(float %s)
  %d = call double @llvm.sin.f64(double %b)
  %p = call <4 x float> @llvm.pow.v4f32(<4 x float> %v, <4 x float> %v)
  %l = call x86_fp80 @llvm.floor.f80(x86_fp80 0xK3FFF8000000000000000)
  ret float %c
}

declare float @llvm.sqrt.f32(float)
declare double @llvm.sqrt.f64(double)
declare float @llvm.sin.f32(float)
declare float @llvm.cos.f32(float)
declare double @llvm.sin.f64(double)
declare <4 x float> @llvm.pow.v4f32(<4 x float>, <4 x float>)
declare x86_fp80 @llvm.floor.f80(x86_fp80)

; The existing "sin" is untouched.
; CHECK: define double @sin(double %x) {
; CHECK-NEXT: ret double %x
; CHECK-DAG: declare float @sqrtf(float) [[ATTRS:#[0-9]+]]
; CHECK-DAG: declare double @sqrt(double) [[ATTRS]]
; CHECK-DAG: declare float @sinf(float) [[ATTRS]]
; CHECK-DAG: declare float @cosf(float) [[ATTRS]]
; CHECK-DAG: declare x86_fp80 @floorl(x86_fp80) [[ATTRS]]
; The last sine met is double, the cosine float: no sincos.
; CHECK-NOT: sincos
; CHECK-NOT: @pow
; CHECK-NOT: @fmod
; CHECK-NOT: __zemyx_new_feature_proc_init
; CHECK: attributes [[ATTRS]] = { nocallback nocreateundeforpoison nofree nosync nounwind speculatable willreturn memory(none) }

; OFF-NOT: declare {{.*}} @sqrtf
