; Source of corrupt-body.bc: llvm-as of this file, byte 384 set to 0xff,
; which breaks the body of _Z3fooi but not the module header.
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "spir64"

define spir_func i32 @_Z3fooi(i32 %x) {
  %a = add i32 %x, 1
  %b = mul i32 %a, %x
  %c = sub i32 %b, 7
  %d = xor i32 %c, %a
  %e = add i32 %d, %b
  ret i32 %e
}
