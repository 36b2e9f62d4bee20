; Second built-in library: a later definition of _Z3dupi loses.
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "spir64"

define spir_func i32 @_Z3dupi(i32 %x) {
  ret i32 2
}

define spir_func i32 @_Z3bazi(i32 %x) {
  ret i32 %x
}
