; A module whose calls gain no attribute keeps its analyses: the call
; graph is not computed a second time.
;
; RUN: zemyx-opt -disable-output -debug-pass-manager -passes='require<callgraph>,sycl-kernel-update-call-attrs,require<callgraph>' %s 2>&1 | FileCheck %s

; CHECK: Running analysis: CallGraphAnalysis
; CHECK-NOT: Running analysis: CallGraphAnalysis
; CHECK-NOT: Invalidating analysis: CallGraphAnalysis

target triple = "x86_64-pc-linux"

define i64 @leaf(i64 %x) {
  ret i64 %x
}

define i64 @caller(i64 %x) {
  %r = call i64 @leaf(i64 %x)
  ret i64 %r
}
