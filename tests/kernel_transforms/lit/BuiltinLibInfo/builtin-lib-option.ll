; The built-in analysis loads the files of -sycl-kernel-builtin-lib in order,
; bitcode or text, and stands without any.
;
; RUN: llvm-as %S/../BuiltinImport/Inputs/lib-b.ll -o %t.bc
; RUN: zemyx-opt -disable-output -passes='print<sycl-kernel-builtin-info-analysis>' -sycl-kernel-builtin-lib=%S/../BuiltinImport/Inputs/lib-a.ll,%t.bc %s 2>&1 | FileCheck %s --check-prefix=TWO
; RUN: zemyx-opt -disable-output -passes='require<sycl-kernel-builtin-info-analysis>,print<sycl-kernel-builtin-info-analysis>' %s 2>&1 | FileCheck %s --check-prefix=NONE

; TWO: Built-in modules of {{.*}}builtin-lib-option.ll:
; TWO-NEXT: {{.*}}lib-a.ll: 10 definitions
; TWO-NEXT: {{.*}}.bc: 2 definitions

; NONE: Built-in modules of {{.*}}builtin-lib-option.ll:
; NONE-NOT: definitions

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
