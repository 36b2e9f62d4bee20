; The names the pipeline extensions give these passes run the passes
; themselves in our driver, never the do-nothing stand-ins that held their
; places before.
;
; RUN: zemyx-opt -disable-output -debug-pass-manager -passes=replace-with-math-library-functions %s 2>&1 | FileCheck %s --check-prefix=DIVREM
; RUN: zemyx-opt -disable-output -debug-pass-manager -passes=pragma-omp-ordered-simd-extract %s 2>&1 | FileCheck %s --check-prefix=ORDERED
; RUN: zemyx-opt -disable-output -debug-pass-manager -passes=pragma-omp-simd-if %s 2>&1 | FileCheck %s --check-prefix=SIMDIF
; RUN: zemyx-opt -disable-output -debug-pass-manager -passes=dopevector-constprop %s 2>&1 | FileCheck %s --check-prefix=DOPE
; RUN: zemyx-opt -disable-output -debug-pass-manager -passes=kelto-opt-level-analysis-init %s 2>&1 | FileCheck %s --check-prefix=LEVEL
; RUN: zemyx-opt -disable-output -debug-pass-manager -passes=kxq-module-opt-level-init %s 2>&1 | FileCheck %s --check-prefix=LEVEL

; DIVREM-NOT: StandIn
; DIVREM: Running pass: MathLibraryFunctionsReplacementPass on f
; ORDERED-NOT: StandIn
; ORDERED: Running pass: PragmaOmpOrderedSimdExtractPass on [module]
; SIMDIF-NOT: StandIn
; SIMDIF: Running pass: PragmaOmpSimdIfPass on f
; DOPE-NOT: StandIn
; DOPE: Running pass: DopeVectorConstPropPass on f
; LEVEL-NOT: StandIn
; LEVEL: Running pass: KeltoOptLevelAnalysisInit on [module]
; LEVEL-NOT: StandIn

define void @f() {
  ret void
}
