; Constant dimensions 0 to 2 and modules without the queries are left as
; they are; so are users that are not calls of the query's own type.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-resolve-var-tid-call %s -o %t.out
; RUN: zemyx-opt -S -passes=verify %s -o %t.ref
; RUN: diff %t.out %t.ref

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

@table = global ptr @_Z13get_global_idj

declare i64 @_Z13get_global_idj(i32)

define void @k(ptr %out, i32 %d) {
  %a = call i64 @_Z13get_global_idj(i32 0)
  %b = call i64 @_Z13get_global_idj(i32 2)
  %c = call i32 @_Z13get_global_idj(i32 %d)
  %s = add i64 %a, %b
  store i64 %s, ptr %out
  store i32 %c, ptr %out
  ret void
}
