; A table that no "vector_function_ptrs" names keeps its scalar function in
; entry 0 and has no variant entries: calls through it lose their variants
; (an empty call-site list hides the callee's), so the lowering calls entry 0
; with the scalar arguments instead of reading entry 1 past the table. Calls
; through a rebuilt table and through a table the pass cannot see keep theirs;
; the rebuilt table keeps its scalar function after the variants, so that
; the lowering of these scalar calls calls it (entry 2) with the scalar
; arguments.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-vector-variant-fillin %s | FileCheck %s
; RUN: zemyx-opt -S -passes=sycl-kernel-vector-variant-fillin,sycl-kernel-indirect-call-lowering %s | FileCheck %s --check-prefix=LOWER

; CHECK-LABEL: define i32 @listed(
; CHECK: call i32 @__zemyx_indirect_call_i32(ptr @T, i32 %x) #[[LISTED:[0-9]+]]
; CHECK-LABEL: define i32 @unlisted(
; CHECK: call i32 @__zemyx_indirect_call_i32(ptr @U, i32 %x){{$}}
; CHECK-LABEL: define i32 @unlisted_callee_list(
; CHECK: call i32 @__zemyx_indirect_call_listed(ptr @U, i32 %x) #[[EMPTY:[0-9]+]]
; CHECK-LABEL: define i32 @unknown_table(
; CHECK: call i32 @__zemyx_indirect_call_i32(ptr %t, i32 %x) #[[LISTED]]
; CHECK-DAG: attributes #[[LISTED]] = { "vector-variants"="_ZGVbN4v___zemyx_indirect_call_XXX,_ZGVbM4v___zemyx_indirect_call_XXX" }
; CHECK-DAG: attributes #[[EMPTY]] = { "vector-variants" }

; LOWER: @T = global [3 x ptr] [ptr @_ZGVbN4v_g, ptr @_ZGVbM4v_g, ptr @g]
; LOWER: @U = global [1 x ptr] [ptr @h]
; LOWER-LABEL: define i32 @listed(
; LOWER-NEXT: %[[F:[0-9]+]] = load ptr, ptr getelementptr (ptr, ptr @T, i32 2), align 8
; LOWER-NEXT: %[[R:[0-9]+]] = call i32 %[[F]](i32 %x)
; LOWER-NEXT: ret i32 %[[R]]
; LOWER-LABEL: define i32 @unlisted(
; LOWER-NEXT: %[[F:[0-9]+]] = load ptr, ptr @U, align 8
; LOWER-NEXT: %[[R:[0-9]+]] = call i32 %[[F]](i32 %x)
; LOWER-NEXT: ret i32 %[[R]]
; LOWER-LABEL: define i32 @unlisted_callee_list(
; LOWER-NEXT: %[[F:[0-9]+]] = load ptr, ptr @U, align 8
; LOWER-NEXT: %[[R:[0-9]+]] = call i32 %[[F]](i32 %x)
; LOWER-NEXT: ret i32 %[[R]]
; LOWER-LABEL: define i32 @unknown_table(
; LOWER-NEXT: %[[SLOT:[0-9]+]] = getelementptr ptr, ptr %t, i32 2
; LOWER-NEXT: %[[F:[0-9]+]] = load ptr, ptr %[[SLOT]], align 8
; LOWER-NEXT: call i32 %[[F]](i32 %x)

target triple = "x86_64-pc-linux"
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"

@T = global [1 x ptr] [ptr @g]
@U = global [1 x ptr] [ptr @h]

declare i32 @__zemyx_indirect_call_i32(ptr, i32)
declare i32 @__zemyx_indirect_call_listed(ptr, i32) "vector-variants"="_ZGVbN4v___zemyx_indirect_call_XXX,_ZGVbM4v___zemyx_indirect_call_XXX"

define i32 @g(i32 %x) "vector_function_ptrs"="T(_ZGVbN4v_g,_ZGVbM4v_g)" {
  ret i32 %x
}
define i32 @h(i32 %x) {
  ret i32 %x
}
define <4 x i32> @_ZGVbN4v_g(<4 x i32> %x) {
  ret <4 x i32> %x
}
define <4 x i32> @_ZGVbM4v_g(<4 x i32> %x, <4 x i32> %m) {
  ret <4 x i32> %x
}

define i32 @listed(i32 %x) {
  %r = call i32 @__zemyx_indirect_call_i32(ptr @T, i32 %x) "vector-variants"="_ZGVbN4v___zemyx_indirect_call_XXX,_ZGVbM4v___zemyx_indirect_call_XXX"
  ret i32 %r
}
define i32 @unlisted(i32 %x) {
  %r = call i32 @__zemyx_indirect_call_i32(ptr @U, i32 %x) "vector-variants"="_ZGVbN4v___zemyx_indirect_call_XXX,_ZGVbM4v___zemyx_indirect_call_XXX"
  ret i32 %r
}
define i32 @unlisted_callee_list(i32 %x) {
  %r = call i32 @__zemyx_indirect_call_listed(ptr @U, i32 %x)
  ret i32 %r
}
define i32 @unknown_table(ptr %t, i32 %x) {
  %r = call i32 @__zemyx_indirect_call_i32(ptr %t, i32 %x) "vector-variants"="_ZGVbN4v___zemyx_indirect_call_XXX,_ZGVbM4v___zemyx_indirect_call_XXX"
  ret i32 %r
}
