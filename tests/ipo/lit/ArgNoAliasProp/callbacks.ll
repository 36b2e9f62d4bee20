; A callback broker may run its callee on several threads at once with the
; same pointer: the callee's pointer argument becomes noalias only when the
; callee does not synchronise, else loads could move across its
; synchronisation.
; RUN: zemyx-opt -S -passes=arg-noalias-prop %s | FileCheck %s

target triple = "x86_64-unknown-linux-gnu"

declare !callback !0 void @broker(ptr, ptr)

; CHECK: define internal void @synchronising(ptr %a)
define internal void @synchronising(ptr %a) {
  fence seq_cst
  store i32 1, ptr %a
  ret void
}

; CHECK: define internal void @nosync(ptr noalias %a)
define internal void @nosync(ptr %a) nosync {
  store i32 1, ptr %a
  ret void
}

define void @caller() {
  %x = alloca [4 x i32]
  %y = alloca [4 x i32]
  call void @broker(ptr @synchronising, ptr %x)
  call void @broker(ptr @nosync, ptr %y)
  ret void
}

!0 = !{!1}
!1 = !{i64 0, i64 1, i1 false}
