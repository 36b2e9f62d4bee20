; Functions that are never multiversioned, whatever they request: used by a
; block address, holding inline assembly, serving as an ifunc resolver,
; available_externally, or external with a library function's name.
; RUN: zemyx-opt -S -passes=auto-cpu-clone -acd-enable-all %s | FileCheck %s

target triple = "x86_64-unknown-linux-gnu"

; CHECK-NOT: = ifunc {{.*}}@{{.*}}.resolver
; CHECK-NOT: define {{.*}}.A(
; CHECK-NOT: define {{.*}}.E(

@addr = global ptr blockaddress(@labelled, %target)
@picked = ifunc i32 (i32), ptr @chooser

define i32 @labelled(i32 %x) !llvm.auto.cpu.dispatch !0 {
  br label %target
target:
  ret i32 %x
}

define i32 @asm(i32 %x) !llvm.auto.cpu.dispatch !0 {
  %r = call i32 asm "mov $1, $0", "=r,r"(i32 %x)
  ret i32 %r
}

define ptr @chooser() !llvm.auto.cpu.dispatch !0 {
  ret ptr @labelled
}

define available_externally i32 @external(i32 %x) !llvm.auto.cpu.dispatch !0 {
  ret i32 %x
}

define i32 @abs(i32 %x) !llvm.auto.cpu.dispatch !0 {
  %r = call i32 @llvm.abs.i32(i32 %x, i1 false)
  ret i32 %r
}

declare i32 @llvm.abs.i32(i32, i1)

!0 = !{!"tarvo3"}
