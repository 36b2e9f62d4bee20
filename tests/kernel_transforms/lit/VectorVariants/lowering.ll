; Call-site variant names with an unknown instruction set take the
; target's letter; lists with none are left as they are. Names that do not
; decode stay. The option turns the pass off.
;
; RUN: zemyx-opt -S -mcpu=tarvo3 -passes=sycl-kernel-vector-variant-lowering %s | FileCheck %s
; RUN: zemyx-opt -S -mcpu=tarvo3 -sycl-enable-vector-variant-passes=false -passes=sycl-kernel-vector-variant-lowering %s | FileCheck %s --check-prefix=OFF

; CHECK: call void @f(i32 1) #[[KNOWN:[0-9]+]]
; CHECK: call void @f(i32 2) #[[MIXED:[0-9]+]]
; CHECK-DAG: attributes #[[KNOWN]] = { "vector-variants"="_ZGVbN4v_f,_ZGVeM16v_f" }
; CHECK-DAG: attributes #[[MIXED]] = { "vector-variants"="_ZGVdN8v_f,_ZGVbN4v_f,_ZGVdM8v_f(f8),junk,_ZGV" }
; OFF: "vector-variants"="_ZGV_unknown_N8v_f,_ZGVbN4v_f,_ZGV_unknown_M8v_f(f8),junk,_ZGV"

target triple = "x86_64-pc-linux"
declare void @f(i32)
define void @k() {
  call void @f(i32 1) "vector-variants"="_ZGVbN4v_f,_ZGVeM16v_f"
  call void @f(i32 2) "vector-variants"="_ZGV_unknown_N8v_f,_ZGVbN4v_f,_ZGV_unknown_M8v_f(f8),junk,_ZGV"
  ret void
}
