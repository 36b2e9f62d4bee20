; A module without joint-matrix calls is left as it is by each of the four
; matrix passes, and every analysis survives them.
;
; RUN: zemyx-opt -disable-output -debug-pass-manager -passes='function(require<domtree>),sycl-kernel-resolve-matrix-layout,function(require<domtree>)' %s 2>&1 | FileCheck %s
; RUN: zemyx-opt -disable-output -debug-pass-manager -passes='function(require<domtree>),sycl-kernel-resolve-matrix-fill,function(require<domtree>)' %s 2>&1 | FileCheck %s
; RUN: zemyx-opt -disable-output -debug-pass-manager -passes='function(require<domtree>),sycl-kernel-resolve-matrix-wi-slice,function(require<domtree>)' %s 2>&1 | FileCheck %s
; RUN: zemyx-opt -disable-output -debug-pass-manager -passes='function(require<domtree>),sycl-kernel-matrix-loadpair-combine,function(require<domtree>)' %s 2>&1 | FileCheck %s

; CHECK: Running analysis: DominatorTreeAnalysis on f
; CHECK-NOT: Invalidating analysis: DominatorTreeAnalysis
; CHECK-NOT: Running analysis: DominatorTreeAnalysis on f

declare <4 x float> @llvm.matrix.transpose.v4f32(<4 x float>, i32, i32)

define <4 x float> @f(<4 x float> %m) {
  %t = call <4 x float> @llvm.matrix.transpose.v4f32(<4 x float> %m, i32 2, i32 2)
  ret <4 x float> %t
}
