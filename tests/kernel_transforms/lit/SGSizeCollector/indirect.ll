; Function-pointer tables and indirect-call sites get variants at every
; width of the module. A "vector_function_ptrs" entry naming a defined
; table is rebuilt with the variants of the table's first function; entries
; that name a missing, internal or declared table, an empty table, one that
; does not start with a function, or nothing, are kept as they are. A
; second run rebuilds the same list (entries with their lists stay whole)
; and leaves the call sites that already have variants.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-sg-size-collector-indirect %s | FileCheck %s
; RUN: zemyx-opt -S -passes=sycl-kernel-sg-size-collector-indirect,sycl-kernel-sg-size-collector-indirect %s | FileCheck %s
; RUN: zemyx-opt -S -sycl-enable-vector-variant-passes=false -passes=sycl-kernel-sg-size-collector-indirect %s | FileCheck %s --check-prefix=OFF
;
; OFF-NOT: _ZGV

; CHECK: call i32 (ptr, ...) @__zemyx_indirect_call_i32(ptr %t, i32 1, float 2.0{{.*}}) #[[CALL:[0-9]+]]
; CHECK: call i32 @__zemyx_indirect_call_i32(ptr %t, i32 3, float 4.0{{.*}}) #[[KEPT:[0-9]+]]
; CHECK: define void @user() #[[USER:[0-9]+]]
; CHECK: define void @junk() #[[JUNK:[0-9]+]]
; CHECK-DAG: attributes #[[CALL]] = { "vector-variants"="_ZGVbM4vv___zemyx_indirect_call_XXX,_ZGVbN4vv___zemyx_indirect_call_XXX,_ZGVbM8vv___zemyx_indirect_call_XXX,_ZGVbN8vv___zemyx_indirect_call_XXX" }
; CHECK-DAG: attributes #[[KEPT]] = { "vector-variants"="mine" }
; CHECK-DAG: attributes #[[USER]] = { "vector-variants"="_ZGVbM4vv_g,_ZGVbN4vv_g,_ZGVbM8vv_g,_ZGVbN8vv_g" "vector_function_ptrs"="T(_ZGVbM4vv_g,_ZGVbN4vv_g,_ZGVbM8vv_g,_ZGVbN8vv_g)" }
; CHECK-DAG: attributes #[[JUNK]] = { "vector_function_ptrs"="missing,Internal(x),Declared,Empty,NotFunction,(,),,Unclosed(" }

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

@T = global [2 x ptr] [ptr @g, ptr @h]
@Internal = internal global [1 x ptr] [ptr @g]
@Declared = external global [1 x ptr]
@Empty = global [0 x ptr] zeroinitializer
@NotFunction = global [1 x ptr] [ptr @T]

define void @k(ptr %t) !recommended_vector_length !8 {
  %a = call i32 (ptr, ...) @__zemyx_indirect_call_i32(ptr %t, i32 1, float 2.0)
  %b = call i32 @__zemyx_indirect_call_i32(ptr %t, i32 3, float 4.0) "vector-variants"="mine"
  ret void
}
define void @k4() !recommended_vector_length !4 {
  ret void
}

define i32 @g(i32 %x, float %y) {
  ret i32 %x
}
define i32 @h(i32 %x, float %y) {
  ret i32 %x
}
define void @user() "vector_function_ptrs"="T" {
  ret void
}
define void @junk() "vector_function_ptrs"="missing,Internal(x),Declared,Empty,NotFunction,(,),,Unclosed(" {
  ret void
}
declare i32 @__zemyx_indirect_call_i32(ptr, ...)

!sycl.kernels = !{!0}
!0 = !{ptr @k, ptr @k4}
!4 = !{i32 4}
!8 = !{i32 8}
