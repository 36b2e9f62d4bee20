; Which requesting functions are multiversioned: hot ones, ones with loops
; or with intrinsic calls that are not assume-like, and the functions called
; from their loops; the options force or refuse them.
; RUN: zemyx-opt -S -passes=auto-cpu-clone %s | FileCheck %s --check-prefix=DEFAULT
; RUN: zemyx-opt -S -passes=auto-cpu-clone -acd-enable-all %s | FileCheck %s --check-prefix=ALL
; RUN: zemyx-opt -S -passes=auto-cpu-clone -acd-disable-all -acd-force-funcs=plain,other %s \
; RUN:   | FileCheck %s --check-prefix=FORCED
; RUN: zemyx-opt -S -passes=auto-cpu-clone -acd-force-no-funcs=callee,hot %s \
; RUN:   | FileCheck %s --check-prefix=REFUSED

target triple = "x86_64-unknown-linux-gnu"

; DEFAULT-NOT: @plain = ifunc
; DEFAULT-NOT: @assume = ifunc
; DEFAULT-DAG: @hot = ifunc
; DEFAULT-DAG: @intrin = ifunc
; DEFAULT-DAG: @looped = ifunc
; DEFAULT-DAG: @callee = ifunc
; DEFAULT-DAG: @deep = ifunc

; ALL-DAG: @plain = ifunc
; ALL-DAG: @assume = ifunc
; ALL-DAG: @hot = ifunc

; "acd-disable-all" refuses all but the forced ones.
; FORCED-NOT: @hot = ifunc
; FORCED-NOT: @looped = ifunc
; FORCED: @plain = ifunc
; FORCED-NOT: @hot = ifunc
; FORCED-NOT: @looped = ifunc

; A refused function is still reached as a callee inside a loop.
; REFUSED-NOT: @hot = ifunc
; REFUSED-DAG: @callee = ifunc
; REFUSED-DAG: @looped = ifunc
; REFUSED-NOT: @hot = ifunc

define i32 @plain(i32 %x) !llvm.auto.cpu.dispatch !0 {
  %r = add i32 %x, 1
  ret i32 %r
}

define i32 @assume(i32 %x) !llvm.auto.cpu.dispatch !0 {
  %c = icmp sgt i32 %x, 0
  call void @llvm.assume(i1 %c)
  ret i32 %x
}

define i32 @hot(i32 %x) #0 !llvm.auto.cpu.dispatch !0 {
  ret i32 %x
}

define i32 @intrin(i32 %x) !llvm.auto.cpu.dispatch !0 {
  %r = call i32 @llvm.smax.i32(i32 %x, i32 0)
  ret i32 %r
}

; Called in a loop; it calls @deep, which the closure reaches too.
define i32 @callee(i32 %x) !llvm.auto.cpu.dispatch !0 {
  %r = call i32 @deep(i32 %x)
  ret i32 %r
}

define i32 @deep(i32 %x) !llvm.auto.cpu.dispatch !0 {
  %r = mul i32 %x, 3
  ret i32 %r
}

define i32 @looped(i32 %n) !llvm.auto.cpu.dispatch !0 {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %next, %loop ]
  %s = phi i32 [ 0, %entry ], [ %t, %loop ]
  %v = call i32 @callee(i32 %i)
  %t = add i32 %s, %v
  %next = add i32 %i, 1
  %c = icmp slt i32 %next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret i32 %t
}

declare void @llvm.assume(i1)
declare i32 @llvm.smax.i32(i32, i32)

attributes #0 = { hot }

!0 = !{!"tarvo3"}
