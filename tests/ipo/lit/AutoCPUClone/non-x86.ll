; Another architecture gets no clones, but the requests are erased and every
; analysis is kept.
; RUN: zemyx-opt -S -passes=auto-cpu-clone -debug-pass-manager %s 2>&1 | FileCheck %s
;
; A processor named for that architecture is not asked about x86 features
; (which it does not know) when the driver picks the vector instruction set.
; RUN: zemyx-opt -S -mcpu=generic -passes=auto-cpu-clone %s 2>&1 | FileCheck %s --check-prefix=CPU

target triple = "aarch64-unknown-linux-gnu"

; CHECK: Running pass: AutoCPUClonePass
; CHECK-NOT: Invalidating
; CHECK: define i32 @f(i32 %x) {
; CHECK-NOT: define i32 @f.
; CHECK-NOT: !llvm.auto
; CPU-NOT: LLVM ERROR
; CPU: define i32 @f(i32 %x) {
; CPU-NOT: !llvm.auto
define i32 @f(i32 %x) #0 !llvm.auto.cpu.dispatch !0 {
  %r = call i32 @llvm.smax.i32(i32 %x, i32 0)
  ret i32 %r
}

declare i32 @llvm.smax.i32(i32, i32)

!0 = !{!"tarvo3", !"tarvo4"}
