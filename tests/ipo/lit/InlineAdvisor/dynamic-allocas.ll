; Callees with dynamic allocas through the inliner. LLVM refuses every
; dynamic alloca in its own walk and gives no cost estimate for such a
; callee, so an exception acts only where the certain bonus decides: the
; 4096-byte buffer of a preferred callee is inlined under the data-layout
; heuristics with the support library, the 4097-byte one never, and a
; callee without the bonus never.
; RUN: zemyx-opt %s -disable-output -passes='require<zemyx-target-settings>,inliner-wrapper,inlinereportemitter' \
; RUN:   -inline-report=0x40F859 -dtrans-inline-heuristics -target-libvhq-allowed 2>&1 \
; RUN:   | FileCheck %s --check-prefixes=CHECK,GATES
; RUN: zemyx-opt %s -disable-output -passes='require<zemyx-target-settings>,inliner-wrapper,inlinereportemitter' \
; RUN:   -inline-report=0x40F859 2>&1 | FileCheck %s --check-prefixes=CHECK,DEFAULT

source_filename = "t.c"
target triple = "x86_64-unknown-linux-gnu"

declare void @sink(ptr)

define internal void @preferred(i1 %c) "prefer-inline-rec-pro-clone" {
entry:
  br i1 %c, label %a, label %b
a:
  %p = alloca [4096 x i8]
  call void @sink(ptr %p)
  br label %b
b:
  ret void
}

define internal void @toolarge(i1 %c) "prefer-inline-rec-pro-clone" {
entry:
  br i1 %c, label %a, label %b
a:
  %p = alloca [4097 x i8]
  call void @sink(ptr %p)
  br label %b
b:
  ret void
}

define internal void @plain(i1 %c) {
entry:
  br i1 %c, label %a, label %b
a:
  %p = alloca [4096 x i8]
  call void @sink(ptr %p)
  br label %b
b:
  ret void
}

define void @calls(i1 %c) {
  call void @preferred(i1 %c)
  call void @toolarge(i1 %c)
  call void @plain(i1 %c)
  ret void
}

; CHECK-LABEL: COMPILE FUNC: calls
; GATES-NEXT:    -> INLINE: preferred t.c
; GATES-NEXT:       -> EXTERN: sink t.c
; DEFAULT-NEXT:  -> preferred t.c
; CHECK-NEXT:    -> toolarge t.c
; CHECK-NEXT:    -> plain t.c
