; "inline-forceinline" turns hints into forced inlining; a list decision
; made after it wins.
; RUN: zemyx-opt -S -passes=inlineforceinline %s | FileCheck %s --check-prefix=OFF
; RUN: zemyx-opt -S -passes=inlineforceinline -inline-forceinline %s | FileCheck %s
; RUN: zemyx-opt -S -passes=inlineforceinline,inlinelists -inline-forceinline \
; RUN:   -inline-noinline-list=hinted %s | FileCheck %s --check-prefix=LIST

target triple = "x86_64-unknown-linux-gnu"

; OFF: define void @hinted() #0
; CHECK: define void @hinted() #[[FORCED:[0-9]+]]
; LIST: define void @hinted() #[[NOINLINE:[0-9]+]]
define void @hinted() #0 {
  ret void
}

; CHECK: define void @recursive_noinline() #1
define void @recursive_noinline() #1 {
  ret void
}

; CHECK: define void @recursive_hint() #[[REC:[0-9]+]]
define void @recursive_hint() #2 {
  ret void
}

; CHECK: define void @callee() #[[CALLEE:[0-9]+]]
define void @callee() #3 {
  ret void
}

; A hint on the call forces it, the callee keeps noinline; a hint only the
; callee carries leaves the call alone.
; CHECK-LABEL: define void @caller(
; CHECK-NEXT: call void @callee() #[[FORCED]]
; CHECK-NEXT: call void @hinted(){{$}}
define void @caller() {
  call void @callee() inlinehint
  call void @hinted()
  ret void
}

attributes #0 = { inlinehint noinline optnone }
attributes #1 = { noinline "inlinehint_recursive" }
attributes #2 = { "inlinehint_recursive" }
attributes #3 = { noinline }

; CHECK-DAG: attributes #[[FORCED]] = { alwaysinline }
; CHECK-DAG: attributes #1 = { noinline "inlinehint_recursive" }
; CHECK-DAG: attributes #[[REC]] = { "alwaysinline_recursive" }
; CHECK-DAG: attributes #[[CALLEE]] = { noinline }
; LIST: attributes #[[NOINLINE]] = { noinline }
