; A declaration of the query's name with another type is no query: its call
; stays, and the check before selection names it.
;
; RUN: not zemyx-opt -passes='x86-pre-isel-intrinsic-lowering,function(unknown-intrinsic-call-check)' -S %s 2>&1 \
; RUN:   | FileCheck %s

target triple = "x86_64-unknown-linux-gnu"

declare i32 @llvm.x86.zemyx.fast.cpuid.coretype(i32)

; CHECK: error: the call of llvm.x86.zemyx.fast.cpuid.coretype reached instruction selection: this LLVM has no such intrinsic and no pass lowered it (in function 'f'
; CHECK-NOT: __cpu_core_type
; CHECK: call i32 @llvm.x86.zemyx.fast.cpuid.coretype(i32 1)
define i32 @f() {
  %t = call i32 @llvm.x86.zemyx.fast.cpuid.coretype(i32 1)
  ret i32 %t
}
