; Variants requested through __zemyx_create_simd_variant go onto the
; function, each request once, after the variants it already lists.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-create-simd-variant-propagation %s | FileCheck %s
; RUN: zemyx-opt -S -sycl-enable-vector-variant-passes=false -passes=sycl-kernel-create-simd-variant-propagation %s | FileCheck %s --check-prefix=OFF

; CHECK: define i32 @f(i32 %x) #[[F:[0-9]+]]
; CHECK: define i32 @g(i32 %x) #[[G:[0-9]+]]
; CHECK-DAG: attributes #[[F]] = { "vector-variants"="{{(_ZGVbN4v_f,_ZGVbM8v_f|_ZGVbM8v_f,_ZGVbN4v_f)}}" }
; CHECK-DAG: attributes #[[G]] = { "vector-variants"="_ZGVbN2v_g,_ZGVbN4v_g" }
; OFF: define i32 @f(i32 %x) {

target triple = "x86_64-pc-linux"
declare ptr @__zemyx_create_simd_variant_1(ptr)
define i32 @f(i32 %x) {
  ret i32 %x
}
define i32 @g(i32 %x) "vector-variants"="_ZGVbN2v_g" {
  ret i32 %x
}
define void @user() {
  %a = call ptr @__zemyx_create_simd_variant_1(ptr @f) "vector-variants"="_ZGVbN4v_f"
  %b = call ptr @__zemyx_create_simd_variant_1(ptr @f) "vector-variants"="_ZGVbN4v_f"
  %c = call ptr @__zemyx_create_simd_variant_1(ptr @f) "vector-variants"="_ZGVbM8v_f"
  %d = call ptr @__zemyx_create_simd_variant_1(ptr @g) "vector-variants"="_ZGVbN4v_g"
  ret void
}
