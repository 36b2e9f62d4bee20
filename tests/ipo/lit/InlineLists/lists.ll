; The inline, no-inline and recursive-inline lists as attributes on
; functions and on direct calls.
; RUN: zemyx-opt -S -passes=inlinelists %s | FileCheck %s --check-prefix=NONE
; RUN: zemyx-opt -S -passes=inlinelists -inline-inline-list=foo %s | FileCheck %s --check-prefix=FOO
; RUN: zemyx-opt -S -passes=inlinelists -inline-inline-list=foo -inline-noinline-list=foo %s \
; RUN:   | FileCheck %s --check-prefix=BOTH
; RUN: zemyx-opt -S -passes=inlinelists -inline-noinline-list=main,foo,12 %s \
; RUN:   | FileCheck %s --check-prefix=LINE
; RUN: zemyx-opt -S -passes=inlinelists '-inline-noinline-list=main,foo,12;main,foo' %s \
; RUN:   | FileCheck %s --check-prefix=ALL
; RUN: zemyx-opt -S -passes=inlinelists '-inline-noinline-list=main,foo;main,foo,12' %s \
; RUN:   | FileCheck %s --check-prefix=ALL
; RUN: zemyx-opt -S -passes=inlinelists -inline-noinline-list=main,foo,abc %s \
; RUN:   | FileCheck %s --check-prefix=ALL
; RUN: zemyx-opt -S -passes=inlinelists -inline-noinline-list=main,foo,-3 %s \
; RUN:   | FileCheck %s --check-prefix=ALL
; RUN: zemyx-opt -S -passes=inlinelists '-inline-recursive-list=bar;b,c,d,e;foo' %s \
; RUN:   | FileCheck %s --check-prefix=STOP
; RUN: zemyx-opt -S -passes=inlinelists '-inline-inline-list=;,;main,,;,foo,' %s \
; RUN:   | FileCheck %s --check-prefix=EMPTY

target triple = "x86_64-unknown-linux-gnu"

; NONE: define void @foo() #0
; FOO: define void @foo() #[[FOOATTR:[0-9]+]]
; BOTH: define void @foo() #0
define void @foo() #0 {
  ret void
}

; STOP: define void @bar() #[[BARATTR:[0-9]+]]
define void @bar() {
  ret void
}

; NONE-LABEL: define void @main(
; NONE-NEXT: call void @foo()
; NONE-NEXT: call void @foo()
; FOO-LABEL: define void @main(
; FOO-NEXT: call void @foo() #[[CALL:[0-9]+]]
; FOO-NEXT: call void @foo() #[[CALL]]
; FOO-NEXT: call void %fp()
; FOO-NEXT: call void @foo(i32 1)
; BOTH-LABEL: define void @main(
; BOTH-NEXT: call void @foo(){{$}}
; LINE-LABEL: define void @main(
; LINE-NEXT: call void @foo(){{$}}
; LINE-NEXT: call void @foo(){{$}}
; ALL-LABEL: define void @main(
; ALL-NEXT: call void @foo() #[[NOCALL:[0-9]+]]
; ALL-NEXT: call void @foo() #[[NOCALL]]
; STOP-LABEL: define void @main(
; STOP-NEXT: call void @foo(){{$}}
; STOP: call void @bar() #[[RECCALL:[0-9]+]]
; EMPTY-LABEL: define void @main(
; EMPTY-NEXT: call void @foo(){{$}}
define void @main(ptr %fp) {
  call void @foo()
  call void @foo()
  call void %fp()
  call void @foo(i32 1)
  call void @bar()
  ret void
}

; In another caller, only the name of the inline list matches.
; FOO-LABEL: define void @other(
; FOO-NEXT: call void @foo() #[[CALL]]
; ALL-LABEL: define void @other(
; ALL-NEXT: call void @foo(){{$}}
define void @other() {
  call void @foo()
  ret void
}

attributes #0 = { noinline optnone }

; NONE: attributes #0 = { noinline optnone }
; FOO-DAG: attributes #[[FOOATTR]] = { alwaysinline }
; FOO-DAG: attributes #[[CALL]] = { alwaysinline "inline-list" }
; ALL-DAG: attributes #[[NOCALL]] = { noinline "noinline-list" }
; STOP-DAG: attributes #[[BARATTR]] = { "alwaysinline_recursive" }
; STOP-DAG: attributes #[[RECCALL]] = { "alwaysinline_recursive" "inline-recursive-list" }
