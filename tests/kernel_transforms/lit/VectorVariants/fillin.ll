; Once the variants exist, the tables listed in "vector_function_ptrs" hold
; their addresses (a table named twice is rebuilt once, from the first
; entry), followed by the function the table held first when that is a
; function, and variant handles become the variant. A named variant that does
; not exist is an error: the table or handle would be null. Malformed
; entries are skipped.
;
; RUN: not zemyx-opt -S -passes=sycl-kernel-vector-variant-fillin %s 2>&1 | FileCheck %s
; RUN: zemyx-opt -S -sycl-enable-vector-variant-passes=false -passes=sycl-kernel-vector-variant-fillin %s | FileCheck %s --check-prefix=OFF

; CHECK: error: Function "missing": vector variant _ZGVbN4v_gone does not exist
; CHECK: error: Function "handle_missing": vector variant _ZGVbN4v_nothing does not exist
; CHECK: @T = global [3 x ptr] [ptr @_ZGVbM4v_g, ptr @_ZGVbN4v_g, ptr @g]
; CHECK: @U = global [1 x ptr] [ptr @g]
; CHECK: @V = global [1 x ptr] [ptr @_ZGVbN4v_g]
; CHECK: @users = global [1 x ptr] [ptr @T]
; CHECK-LABEL: define ptr @handle()
; CHECK-NEXT: ret ptr @_ZGVbN4v_g
; CHECK-LABEL: define ptr @handle_missing()
; CHECK-NEXT: call ptr @__zemyx_create_simd_variant_1(
; OFF: @T = global [1 x ptr] [ptr @g]

target triple = "x86_64-pc-linux"
@T = global [1 x ptr] [ptr @g]
@U = global [1 x ptr] [ptr @g]
@V = global [1 x ptr] [ptr null]
@users = global [1 x ptr] [ptr @T]
declare ptr @__zemyx_create_simd_variant_1(ptr)
define i32 @g(i32 %x) "vector_function_ptrs"="T(_ZGVbM4v_g,_ZGVbN4v_g),T(_ZGVbN4v_g),V(_ZGVbN4v_g),Nolist,(x),U(unclosed" {
  ret i32 %x
}
define i32 @missing(i32 %x) "vector_function_ptrs"="U(_ZGVbN4v_gone)" {
  ret i32 %x
}
define <4 x i32> @_ZGVbN4v_g(<4 x i32> %x) {
  ret <4 x i32> %x
}
define <4 x i32> @_ZGVbM4v_g(<4 x i32> %x, <4 x i32> %m) {
  ret <4 x i32> %x
}
define ptr @handle() {
  %v = call ptr @__zemyx_create_simd_variant_1(ptr @g) "vector-variants"="_ZGVbN4v_g"
  ret ptr %v
}
define ptr @handle_missing() {
  %v = call ptr @__zemyx_create_simd_variant_1(ptr @g) "vector-variants"="_ZGVbN4v_nothing"
  ret ptr %v
}
