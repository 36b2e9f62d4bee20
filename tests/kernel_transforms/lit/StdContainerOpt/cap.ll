; More marked loads of one kind than "std-cont-max-refs" (250): the markers
; go and no metadata is written. Allowed one more, each of the 251 loads of
; distinct fields gets a clique of its own.
;
; RUN: zemyx-opt -S -passes=std-container-opt %S/Inputs/many-markers.ll | FileCheck %s --check-prefix=OVER
; RUN: zemyx-opt -S -passes=std-container-opt -std-cont-max-refs=251 %S/Inputs/many-markers.ll | FileCheck %s --check-prefix=ALLOWED

; OVER-NOT: call ptr @llvm.zemyx
; OVER-NOT: !std.container.ptr
; OVER: ret void

; ALLOWED: %l0 = load ptr, ptr %f0, align 8, !std.container.ptr ![[FIRST:[0-9]+]]
; ALLOWED: %l250 = load ptr, ptr %f250, align 8, !std.container.ptr ![[LAST:[0-9]+]]
; ALLOWED-DAG: ![[FIRST]] = !{i32 0}
; ALLOWED-DAG: ![[LAST]] = !{i32 250}
