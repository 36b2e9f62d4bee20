; Scalar loads join only with "load-coalescing-allow-scalars"; a group whose
; members lie more than the scheduling distance (128 instructions) from its
; first member stays as it is.
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes=load-coalescing %s | FileCheck %s --check-prefix=DEFAULT
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes=load-coalescing -load-coalescing-allow-scalars \
; RUN:   -load-coalescing-profitability-threshold=100 %s | FileCheck %s --check-prefix=SCALARS
; RUN: %python %S/Inputs/far-apart.py 126 | zemyx-opt -S -mcpu=x86-64-v3 -passes=load-coalescing \
; RUN:   | FileCheck %s --check-prefix=NEAR
; RUN: %python %S/Inputs/far-apart.py 127 | zemyx-opt -S -mcpu=x86-64-v3 -passes=load-coalescing \
; RUN:   | FileCheck %s --check-prefix=FAR

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

; DEFAULT-LABEL: define float @scalars(
; DEFAULT-NOT: CoalescedLoad
; SCALARS-LABEL: define float @scalars(
; SCALARS: %CoalescedLoad = load <4 x float>, ptr %p, align 4
; SCALARS-NEXT: extractelement <4 x float> %CoalescedLoad, i32 0
; SCALARS-NEXT: extractelement <4 x float> %CoalescedLoad, i32 1
; SCALARS-NEXT: extractelement <4 x float> %CoalescedLoad, i32 2
; SCALARS-NEXT: extractelement <4 x float> %CoalescedLoad, i32 3
define float @scalars(ptr %p) {
  %p1 = getelementptr inbounds i8, ptr %p, i64 4
  %p2 = getelementptr inbounds i8, ptr %p, i64 8
  %p3 = getelementptr inbounds i8, ptr %p, i64 12
  %a = load float, ptr %p, align 4
  %b = load float, ptr %p1, align 4
  %c = load float, ptr %p2, align 4
  %d = load float, ptr %p3, align 4
  %s1 = fadd float %a, %b
  %s2 = fadd float %c, %d
  %s = fadd float %s1, %s2
  ret float %s
}

; Loads in different address spaces never share a bucket.
; SCALARS-LABEL: define float @address_spaces(
; SCALARS-NOT: CoalescedLoad
define float @address_spaces(ptr %p, ptr addrspace(1) %g) {
  %a = load float, ptr %p, align 4
  %b = load float, ptr addrspace(1) %g, align 4
  %s = fadd float %a, %b
  ret float %s
}

; NEAR: %CoalescedLoad = load <8 x float>
; FAR-NOT: CoalescedLoad
