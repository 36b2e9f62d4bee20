; The width in bits of the target's vector registers on every function but
; LLVM's intrinsics, declarations included; a value already there stays.
;
; RUN: zemyx-opt -S -mcpu=tarvo1 -passes=sycl-kernel-set-prefer-vector-width %s | FileCheck %s -DW=128
; RUN: zemyx-opt -S -mcpu=tarvo2 -passes=sycl-kernel-set-prefer-vector-width %s | FileCheck %s -DW=128
; RUN: zemyx-opt -S -mcpu=tarvo3 -passes=sycl-kernel-set-prefer-vector-width %s | FileCheck %s -DW=256
; RUN: zemyx-opt -S -mcpu=tarvo4 -passes=sycl-kernel-set-prefer-vector-width %s | FileCheck %s -DW=512
; RUN: zemyx-opt -S -sycl-vector-variant-isa-encoding-override=AVX512Core -passes=sycl-kernel-set-prefer-vector-width %s | FileCheck %s -DW=512
; RUN: zemyx-opt -S -mcpu=tarvo4 -sycl-force-prefer-vector-width=64 -passes=sycl-kernel-set-prefer-vector-width %s | FileCheck %s -DW=64

; CHECK: define void @k() [[KERNEL:#[0-9]+]]
; CHECK: declare float @_Z3sinf(float) [[DECL:#[0-9]+]]
; CHECK: declare void @llvm.assume(i1 noundef) [[INTRINSIC:#[0-9]+]]
; CHECK: define void @own() [[OWN:#[0-9]+]]
; CHECK-DAG: attributes [[KERNEL]] = { "prefer-vector-width"="[[W]]" }
; CHECK-DAG: attributes [[DECL]] = { nounwind "prefer-vector-width"="[[W]]" }
; CHECK-DAG: attributes [[OWN]] = { "prefer-vector-width"="32" }
; CHECK-NOT: attributes [[INTRINSIC]] = {{.*}}prefer-vector-width
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
define void @k() {
  call void @llvm.assume(i1 true)
  ret void
}
declare float @_Z3sinf(float) nounwind
declare void @llvm.assume(i1)
define void @own() "prefer-vector-width"="32" {
  ret void
}
