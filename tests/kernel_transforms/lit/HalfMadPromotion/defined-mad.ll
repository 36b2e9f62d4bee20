; A mad the program defines itself is its own function, not the library's:
; its calls stay.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-half-mad-promotion %s | FileCheck %s

target triple = "x86_64-pc-linux"

define half @_Z3madDhDhDh(half %a, half %b, half %c) {
  ret half %a
}

; CHECK-LABEL: define half @own(
; CHECK-NEXT: %m1 = call half @_Z3madDhDhDh(half %a, half %a, half %a)
; CHECK-NEXT: %m2 = call half @_Z3madDhDhDh(half %m1, half %a, half %a)
define half @own(half %a) {
  %m1 = call half @_Z3madDhDhDh(half %a, half %a, half %a)
  %m2 = call half @_Z3madDhDhDh(half %m1, half %a, half %a)
  ret half %m2
}
