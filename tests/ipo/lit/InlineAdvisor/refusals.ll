; Calls the refusal rules keep, through the inliner: with default options
; only the attribute-driven rules and the self-call rule fire; the shapes
; that wait for link time need the data-layout heuristics, the support
; library and the pre-link flag. The advisor reads the build's settings
; where they are computed before the inliner runs.
; RUN: zemyx-opt %s -disable-output -passes='inliner-wrapper,inlinereportemitter' \
; RUN:   -inline-report=0x40F859 2>&1 | FileCheck %s --check-prefixes=CHECK,DEFAULT
; RUN: zemyx-opt %s -disable-output -passes='require<zemyx-target-settings>,inliner-wrapper,inlinereportemitter' \
; RUN:   -inline-report=0x40F859 -dtrans-inline-heuristics -target-libvhq-allowed \
; RUN:   -pre-lto-inline-cost 2>&1 | FileCheck %s --check-prefixes=CHECK,PRELINK
; At link time the 4-block guarded caller is too big to wait.
; RUN: zemyx-opt %s -disable-output -passes='require<zemyx-target-settings>,inliner-wrapper,inlinereportemitter' \
; RUN:   -inline-report=0x40F859 -dtrans-inline-heuristics -target-libvhq-allowed \
; RUN:   -lto-inline-cost 2>&1 | FileCheck %s --check-prefixes=CHECK,DEFAULT
; The rules answer no opinion without the system's customisation.
; RUN: zemyx-opt %s -disable-output -passes='inliner-wrapper,inlinereportemitter' \
; RUN:   -inline-report=0x40F859 -inline-for-kelto=0 2>&1 | FileCheck %s --check-prefix=NOKELTO

source_filename = "t.c"
target triple = "x86_64-unknown-linux-gnu"

declare void @sink(ptr)

define internal void @work(ptr %p) {
  call void @sink(ptr %p)
  ret void
}

define internal void @outlined(ptr %p) "prefer-partial-inline-outlined-func" {
  call void @sink(ptr %p)
  ret void
}

define internal void @recpro(ptr %p) "prefer-noinline-rec-pro-clone" {
  call void @sink(ptr %p)
  ret void
}

define void @calls(ptr %p) {
  call void @work(ptr %p) "ippredopt-callsite"
  call void @work(ptr %p)
  call void @outlined(ptr %p)
  call void @outlined(ptr %p)
  call void @recpro(ptr %p)
  call void @recpro(ptr %p)
  ret void
}

define internal i32 @field(ptr %s) {
  call void @sink(ptr %s)
  ret i32 1
}

define i32 @guard(ptr %s) {
entry:
  %g = getelementptr inbounds i8, ptr %s, i64 8
  %v = load i32, ptr %g
  %c = icmp sgt i32 %v, 0
  br i1 %c, label %then, label %else
then:
  %r = call i32 @field(ptr %s)
  br label %out
else:
  br label %out
out:
  %q = phi i32 [ %r, %then ], [ 0, %else ]
  ret i32 %q
}

; CHECK-LABEL: COMPILE FUNC: calls
; CHECK-NEXT:    -> work t.c
; CHECK-NEXT:    -> INLINE: work t.c
; CHECK-NEXT:       -> EXTERN: sink t.c
; CHECK-NEXT:    -> outlined t.c
; CHECK-NEXT:    -> outlined t.c
; CHECK-NEXT:    -> recpro t.c
; CHECK-NEXT:    -> recpro t.c
; CHECK-LABEL: COMPILE FUNC: guard
; DEFAULT-NEXT:  -> INLINE: field t.c
; PRELINK-NEXT:  -> field t.c
; PRELINK-EMPTY:

; NOKELTO-LABEL: COMPILE FUNC: calls
; NOKELTO-COUNT-2: -> INLINE: work t.c
; NOKELTO-COUNT-2: -> INLINE: outlined t.c
; NOKELTO-COUNT-2: -> INLINE: recpro t.c
