; Calls deleted by a pass after the inliner, at the top of a function and
; among the calls inlining copied, are reported as deleted: each site stops
; pointing at its call when the call goes. With ShowManual (0x400000) a
; site that still pointed at a deleted call would read it while printing.
; RUN: zemyx-opt %s -disable-output \
; RUN:   -passes='inliner-wrapper,function(instcombine),inlinereportemitter' \
; RUN:   -inline-report=0x404019 2>&1 | FileCheck %s --check-prefix=LATER \
; RUN:   --match-full-lines --strict-whitespace
; Without the pass the same calls stay.
; RUN: zemyx-opt %s -disable-output -passes='inliner-wrapper,inlinereportemitter' \
; RUN:   -inline-report=0x404019 2>&1 | FileCheck %s --check-prefix=KEPT \
; RUN:   --match-full-lines --strict-whitespace

source_filename = "later.c"

declare i32 @pure(i32) memory(none) nounwind willreturn
declare void @ext()

define internal i32 @keep(i32 %x) noinline memory(none) nounwind willreturn {
  ret i32 %x
}

define internal void @leaf(i32 %x) {
  %unused = call i32 @pure(i32 %x)
  %kept = call i32 @keep(i32 %x)
  call void @ext()
  ret void
}

define void @k(i32 %x) {
  call void @leaf(i32 %x)
  %dead = call i32 @keep(i32 1)
  ret void
}

; LATER:COMPILE FUNC: k
; LATER-NEXT:   -> INLINE: leaf later.c
; LATER-NEXT:      -> DELETE: pure later.c
; LATER-NEXT:      -> DELETE: keep later.c
; LATER-NEXT:      -> EXTERN: ext later.c
; LATER-NEXT:   -> DELETE: keep later.c
; LATER-EMPTY:

; KEPT:COMPILE FUNC: k
; KEPT-NEXT:   -> INLINE: leaf later.c
; KEPT-NEXT:      -> EXTERN: pure later.c
; KEPT-NEXT:      -> keep later.c
; KEPT-NEXT:      -> EXTERN: ext later.c
; KEPT-NEXT:   -> keep later.c
; KEPT-EMPTY:
