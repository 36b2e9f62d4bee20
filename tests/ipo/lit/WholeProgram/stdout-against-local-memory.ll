; The stream behind stdout cannot be memory the program allocated only when
; the module is the whole program. A kernel build never is one, so the
; points-to analysis keeps MayAlias unless the whole program is assumed; the
; decision is read from the cached "wholeprogram" result.
; RUN: zemyx-opt %s -disable-output -aa-pipeline=anders-aa \
; RUN:   -passes='require<wholeprogram>,require<anders-aa>,function(aa-eval)' \
; RUN:   -print-all-alias-modref-info 2>&1 | FileCheck %s --check-prefix=KERNEL
; RUN: zemyx-opt %s -disable-output -aa-pipeline=anders-aa -whole-program-assume \
; RUN:   -passes='require<wholeprogram>,require<anders-aa>,function(aa-eval)' \
; RUN:   -print-all-alias-modref-info 2>&1 | FileCheck %s --check-prefix=WHOLE
; Not cached: the option alone changes nothing.
; RUN: zemyx-opt %s -disable-output -aa-pipeline=anders-aa -whole-program-assume \
; RUN:   -passes='require<anders-aa>,function(aa-eval)' \
; RUN:   -print-all-alias-modref-info 2>&1 | FileCheck %s --check-prefix=KERNEL

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

@stdout = external global ptr
declare noalias ptr @malloc(i64)
declare void @unknown(ptr)

define void @f() {
  %out = load ptr, ptr @stdout
  %m = call ptr @malloc(i64 8)
  call void @unknown(ptr %m)
  store i8 0, ptr %m
  store i8 0, ptr %out
  ret void
}

; KERNEL: MayAlias: i8* %m, i8* %out
; WHOLE: NoAlias: i8* %m, i8* %out
