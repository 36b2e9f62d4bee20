; The analysis gives up, and every answer is MayAlias, for a function with
; more blocks than the limit, for more constraints than either limit (0
; gives up on every module, -1 removes the limit), and for inline assembly
; called or branched to anywhere in the module.
; RUN: %python %S/Inputs/blocks.py 15001 > %t.15001.ll
; RUN: zemyx-opt %t.15001.ll -disable-output -aa-pipeline=anders-aa \
; RUN:   -passes='require<anders-aa>,function(aa-eval)' -print-all-alias-modref-info \
; RUN:   -print-anders-points-to 2>&1 | FileCheck %s --check-prefix=GIVEUP-SIZE
; RUN: %python %S/Inputs/blocks.py 15000 > %t.15000.ll
; RUN: zemyx-opt %t.15000.ll -disable-output -aa-pipeline=anders-aa \
; RUN:   -passes='require<anders-aa>,function(aa-eval)' -print-all-alias-modref-info \
; RUN:   2>&1 | FileCheck %s --check-prefix=RUNS
; RUN: zemyx-opt %t.15000.ll -disable-output -aa-pipeline=anders-aa \
; RUN:   -passes='require<anders-aa>,function(aa-eval)' -print-all-alias-modref-info \
; RUN:   -anders-function-size-max-limit=100 -print-anders-constraints 2>&1 \
; RUN:   | FileCheck %s --check-prefix=GIVEUP-SIZE
;
; RUN: zemyx-opt %s -disable-output -aa-pipeline=anders-aa \
; RUN:   -passes='require<anders-aa>,function(aa-eval)' -print-all-alias-modref-info \
; RUN:   -anders-num-constraints-before-opt-limit=0 -print-anders-constraints 2>&1 \
; RUN:   | FileCheck %s --check-prefix=GIVEUP-BEFORE
; RUN: zemyx-opt %s -disable-output -aa-pipeline=anders-aa \
; RUN:   -passes='require<anders-aa>,function(aa-eval)' -print-all-alias-modref-info \
; RUN:   -anders-num-constraints-before-opt-limit=-1 \
; RUN:   -anders-num-constraints-after-opt-limit=-1 2>&1 | FileCheck %s --check-prefix=RUNS
; RUN: zemyx-opt %s -disable-output -aa-pipeline=anders-aa \
; RUN:   -passes='require<anders-aa>,function(aa-eval)' -print-all-alias-modref-info \
; RUN:   -anders-num-constraints-after-opt-limit=0 -print-anders-points-to 2>&1 \
; RUN:   | FileCheck %s --check-prefix=GIVEUP-AFTER
; Nothing is printed without the print options.
; RUN: zemyx-opt %s -disable-output -aa-pipeline=anders-aa \
; RUN:   -passes='require<anders-aa>,function(aa-eval)' \
; RUN:   -anders-num-constraints-before-opt-limit=0 2>&1 | not grep Anders
;
; RUN: sed -e 's/;ASM //' %s > %t.asm.ll
; RUN: zemyx-opt %t.asm.ll -disable-output -aa-pipeline=anders-aa \
; RUN:   -passes='require<anders-aa>,function(aa-eval)' -print-all-alias-modref-info \
; RUN:   -print-anders-constraints 2>&1 | FileCheck %s --check-prefix=SKIP
; RUN: sed -e 's/;CALLBR //' %s > %t.callbr.ll
; RUN: zemyx-opt %t.callbr.ll -disable-output -aa-pipeline=anders-aa \
; RUN:   -passes='require<anders-aa>,function(aa-eval)' -print-all-alias-modref-info \
; RUN:   -print-anders-constraints 2>&1 | FileCheck %s --check-prefix=SKIP

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

define void @big() {
entry:
  %a = alloca i32
  %b = alloca i32
  store i32 1, ptr %a
  store i32 2, ptr %b
  ret void
}

define void @other() {
entry:
;ASM   call void asm sideeffect "", ""()
;CALLBR   callbr void asm "", "!i"() to label %next [label %next]
;CALLBR next:
  ret void
}

; GIVEUP-SIZE: Anders disabled...exceeded FunctionSizeMaxLimit
; GIVEUP-SIZE: MayAlias: i32* %a, i32* %b
; RUNS:        NoAlias: i32* %a, i32* %b
; GIVEUP-BEFORE: Anders disabled...exceeded NumConstraintsBeforeOptLimit
; GIVEUP-BEFORE: MayAlias: i32* %a, i32* %b
; GIVEUP-AFTER: Anders disabled...exceeded NumConstraintsAfterOptLimit
; GIVEUP-AFTER: MayAlias: i32* %a, i32* %b
; SKIP:        Constraints Dump: Skipping Analysis
; SKIP-NOT:    Points-to
; SKIP:        MayAlias: i32* %a, i32* %b
