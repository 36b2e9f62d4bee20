; Imported structure types lose a numeric suffix when the shorter name is
; free; a name whose last part is not a number stays.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-builtin-import -sycl-kernel-builtin-lib=%S/Inputs/lib-a.ll %s | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; CHECK-DAG: %struct.free = type { i32, i32 }
; CHECK-DAG: %struct.keep.abc = type { i64 }
; CHECK-DAG: getelementptr %struct.free, ptr %p, i32 0, i32 1

declare void @_Z8use_freeP4free(ptr)

define void @k(ptr %p) {
  call void @_Z8use_freeP4free(ptr %p)
  ret void
}
