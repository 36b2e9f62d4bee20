; Vector-variant mode reads the SIMD variants' requests only. Its ifunc
; resolver falls back to the generic clone (a processor that matches no
; listed one still runs the variant); its constructor leaves the pointers
; with the fallback they start with.
; RUN: zemyx-opt -S -passes='auto-cpu-clone<vector-variants>' %s | FileCheck %s
; RUN: zemyx-opt -S -passes='auto-cpu-clone<vector-variants;dispatch-pointer>' %s \
; RUN:   | FileCheck %s --check-prefix=POINTER
; The plain-mode request stays for the plain-mode run.
; RUN: zemyx-opt -S -passes='auto-cpu-clone<vector-variants>' %s \
; RUN:   | FileCheck %s --check-prefix=PLAIN

target triple = "x86_64-unknown-linux-gnu"

; CHECK: @_ZGVbN4v_f = ifunc <4 x i32> (<4 x i32>), ptr @_ZGVbN4v_f.resolver
; CHECK-LABEL: define ptr @_ZGVbN4v_f.resolver()
; CHECK: call void @__zemyx_cpu_features_init()
; CHECK: br i1 %tarvo4.cond, label %tarvo4, label %not.tarvo4
; CHECK: br i1 %tarvo3.cond, label %tarvo3, label %generic
; CHECK: generic:
; CHECK-NEXT: ret ptr @_ZGVbN4v_f.A

; POINTER: @_ZGVbN4v_f.ptr = internal global ptr @_ZGVbN4v_f.A
; POINTER-LABEL: define internal void @__zemyx.acd.resolver()
; POINTER: tarvo4:
; POINTER-NEXT: store ptr @_ZGVbN4v_f.F, ptr @_ZGVbN4v_f.ptr, align 8
; POINTER: tarvo3:
; POINTER-NEXT: store ptr @_ZGVbN4v_f.E, ptr @_ZGVbN4v_f.ptr, align 8
; POINTER: generic:
; POINTER-NEXT: ret void

; PLAIN: define i32 @scalar(i32 %x) {{.*}}!llvm.auto.cpu.dispatch
define <4 x i32> @_ZGVbN4v_f(<4 x i32> %x) !llvm.vec.auto.cpu.dispatch !0 {
  %r = call <4 x i32> @llvm.smax.v4i32(<4 x i32> %x, <4 x i32> zeroinitializer)
  ret <4 x i32> %r
}

define i32 @scalar(i32 %x) !llvm.auto.cpu.dispatch !0 {
  %r = call i32 @llvm.smax.i32(i32 %x, i32 0)
  ret i32 %r
}

declare <4 x i32> @llvm.smax.v4i32(<4 x i32>, <4 x i32>)
declare i32 @llvm.smax.i32(i32, i32)

!0 = !{!"tarvo3", !"tarvo4"}
