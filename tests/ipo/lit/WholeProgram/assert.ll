; "whole-program-assert" fails the compilation of a module that is not a
; whole program with one error diagnostic (a kernel module never is one:
; it has no entry point); without the option the analysis is silent.
; RUN: not zemyx-opt %s -disable-output -whole-program-assert \
; RUN:   -passes='require<wholeprogram>' 2>&1 | FileCheck %s
; RUN: zemyx-opt %s -disable-output -passes='require<wholeprogram>' 2>&1 \
; RUN:   | FileCheck %s --allow-empty --check-prefix=QUIET

target triple = "x86_64-unknown-linux-gnu"

define void @k() {
  ret void
}

; CHECK: error: Whole-Program-Analysis: Did not detect whole program
; CHECK-NOT: Did not detect
; QUIET-NOT: Whole-Program-Analysis
