; Accesses tagged with disjoint container numbers do not alias; shared
; numbers, a missing tag, or a tag that is not a tuple of integers leave
; the answer to the other analyses. Two formals of a function called from
; one place are answered by their actuals' tags, not when there is a
; second call site. Calls are never narrowed.
; RUN: zemyx-opt %s -disable-output -aa-pipeline=std-container-alias \
; RUN:   -passes='function(aa-eval)' -print-all-alias-modref-info 2>&1 | FileCheck %s
; RUN: zemyx-opt %s -disable-output -aa-pipeline=std-container-alias \
; RUN:   -enable-std-container-alias=false -passes='function(aa-eval)' \
; RUN:   -print-all-alias-modref-info 2>&1 | FileCheck %s --check-prefix=OFF

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

declare void @sink()

; CHECK-LABEL: Function: tags:
; CHECK-DAG: NoAlias:      i32* %a, i32* %b
; CHECK-DAG: MayAlias:     i32* %a, i32* %c
; CHECK-DAG: MayAlias:     i32* %a, i32* %u
; CHECK-DAG: MayAlias:     i32* %a, i32* %bad
; CHECK-DAG: NoAlias:      i32* %i, i32* %j
; CHECK-DAG: Both ModRef:  Ptr: i32* %a{{.*}}<->  call void @sink()
; OFF-LABEL: Function: tags:
; OFF-NOT: NoAlias
define void @tags(ptr %a, ptr %b, ptr %c, ptr %u, ptr %bad, ptr %i, ptr %j) {
  %la = load i32, ptr %a, !std.container.ptr !0
  %lb = load i32, ptr %b, !std.container.ptr !1
  store i32 0, ptr %c, !std.container.ptr !2
  %lu = load i32, ptr %u
  %lbad = load i32, ptr %bad, !std.container.ptr !3
  %li = load i32, ptr %i, !std.container.ptr.iter !0
  %lj = load i32, ptr %j, !std.container.ptr.iter !1
  call void @sink()
  ret void
}

; CHECK-LABEL: Function: callee_once:
; CHECK: NoAlias:      i32* %p, i32* %q
define internal void @callee_once(ptr %p, ptr %q) {
  %lp = load i32, ptr %p
  %lq = load i32, ptr %q
  ret void
}

; CHECK-LABEL: Function: callee_twice:
; CHECK: MayAlias:     i32* %p, i32* %q
define internal void @callee_twice(ptr %p, ptr %q) {
  %lp = load i32, ptr %p
  %lq = load i32, ptr %q
  ret void
}

define void @callers(ptr %s, ptr %t) {
  %x = load ptr, ptr %s, !std.container.ptr !0
  %y = load ptr, ptr %t, !std.container.ptr !1
  call void @callee_once(ptr %x, ptr %y)
  call void @callee_twice(ptr %x, ptr %y)
  call void @callee_twice(ptr %y, ptr %x)
  ret void
}

; Constant data keeps no list of its users: a tagged access through a null
; pointer gives its location no tag.
; CHECK-LABEL: Function: constant_data:
; CHECK: MayAlias:     i32* %a, i32* null
define void @constant_data(ptr %a) {
  %la = load i32, ptr %a, !std.container.ptr !0
  %ln = load i32, ptr null, !std.container.ptr !1
  ret void
}

!0 = !{i32 1, i32 2}
!1 = !{i32 3}
!2 = !{i32 2, i32 5}
!3 = !{!"three"}
