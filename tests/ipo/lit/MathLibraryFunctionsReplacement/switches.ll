; What turns the division rewrite off: "disable-mf-replacement"; any
; occurrence of "mf-x86-target", false included; and the vectoriser road's
; instances, which change nothing and keep every analysis. An existing
; declaration is reused as it is.
; RUN: zemyx-opt -S -passes=replace-with-math-library-functions %s \
; RUN:   | FileCheck %s --check-prefix=ON
; RUN: zemyx-opt -S -passes=replace-with-math-library-functions -disable-mf-replacement %s \
; RUN:   | FileCheck %s --check-prefix=OFF
; RUN: zemyx-opt -S -passes=replace-with-math-library-functions -mf-x86-target=false %s \
; RUN:   | FileCheck %s --check-prefix=OFF
; RUN: zemyx-opt -S -passes=replace-with-math-library-functions -mf-x86-target %s \
; RUN:   | FileCheck %s --check-prefix=OFF
; RUN: zemyx-opt -S -passes='replace-with-math-library-functions<no-div-rem>' %s \
; RUN:   | FileCheck %s --check-prefix=OFF
; RUN: zemyx-opt -disable-output -debug-pass-manager \
; RUN:   -passes='function(require<domtree>,replace-with-math-library-functions<no-div-rem>,require<domtree>)' %s 2>&1 \
; RUN:   | FileCheck %s --check-prefix=KEPT
; RUN: zemyx-opt -disable-output -debug-pass-manager \
; RUN:   -passes='function(require<domtree>,replace-with-math-library-functions,require<domtree>)' %s 2>&1 \
; RUN:   | FileCheck %s --check-prefix=DROPPED

target triple = "x86_64-unknown-linux-gnu"

; The existing declaration keeps its own attributes.
; ON: declare i32 @_Z4idivii(i32, i32) [[OWN:#[0-9]+]]
declare i32 @_Z4idivii(i32, i32) #0

; ON-LABEL: define i32 @f(
; ON-NEXT: %_Z4idivii = call i32 @_Z4idivii(i32 %a, i32 %b)
; ON-NEXT: %_Z4udivjj = call i32 @_Z4udivjj(i32 %a, i32 %b)
; ON: [[OWN]] = { cold }
; OFF-LABEL: define i32 @f(
; OFF-NEXT: sdiv i32 %a, %b
; OFF-NEXT: udiv i32 %a, %b
; OFF-NOT: call
define i32 @f(i32 %a, i32 %b) {
  %q = sdiv i32 %a, %b
  %u = udiv i32 %a, %b
  %s = add i32 %q, %u
  ret i32 %s
}

attributes #0 = { cold }

; KEPT: Running analysis: DominatorTreeAnalysis on f
; KEPT-NOT: Running analysis: DominatorTreeAnalysis on f
; DROPPED: Running analysis: DominatorTreeAnalysis on f
; DROPPED: Running pass: MathLibraryFunctionsReplacementPass on f
; DROPPED: Running analysis: DominatorTreeAnalysis on f
