; Inputs the report must survive: direct and mutual recursion, a callee
; deleted by inlining, an indirect call, a call through a function of
; another type, an invoke, a callbr and a function without a name; by both
; inliners. No copy tag stays in the IR.
; RUN: zemyx-opt %s -disable-output -passes='inliner-wrapper,inlinereportemitter' \
; RUN:   -inline-report=0x40F859 2>&1 | FileCheck %s
; RUN: zemyx-opt %s -disable-output -passes='module-inline,inlinereportemitter' \
; RUN:   -inline-report=0x40F859 2>&1 | FileCheck %s --check-prefix=MODULE
; RUN: zemyx-opt %s -S -passes='module-inline,inliner-wrapper' -inline-report=0x40F859 \
; RUN:   2>/dev/null | FileCheck %s --check-prefix=IR

source_filename = "t.c"
target triple = "x86_64-unknown-linux-gnu"

define void @self(ptr %p, i32 %n) {
entry:
  %z = icmp eq i32 %n, 0
  br i1 %z, label %done, label %more
more:
  %m = sub i32 %n, 1
  call void @self(ptr %p, i32 %m)
  br label %done
done:
  ret void
}

define internal void @ping(ptr %p, i32 %n) {
  %z = icmp eq i32 %n, 0
  br i1 %z, label %done, label %more
more:
  %m = sub i32 %n, 1
  call void @pong(ptr %p, i32 %m)
  br label %done
done:
  ret void
}

define internal void @pong(ptr %p, i32 %n) {
  store i32 %n, ptr %p
  call void @ping(ptr %p, i32 %n)
  ret void
}

define internal void @once(ptr %p) {
  store i32 3, ptr %p
  ret void
}

define internal void @0(ptr %p) {
  store i32 4, ptr %p
  ret void
}

define internal i32 @casted(i32 %x) {
  ret i32 %x
}

define void @k(ptr %p, ptr %fp) personality ptr @pers {
entry:
  call void @self(ptr %p, i32 3)
  call void @ping(ptr %p, i32 2)
  call void @once(ptr %p)
  call void @0(ptr %p)
  call void %fp()
  call void @casted(ptr %p)
  invoke void @once2(ptr %p) to label %cont unwind label %lp
cont:
  callbr void asm "", "!i"() to label %after [label %after]
after:
  ret void
lp:
  %l = landingpad { ptr, i32 } cleanup
  resume { ptr, i32 } %l
}

define internal void @once2(ptr %p) {
  store i32 5, ptr %p
  ret void
}

declare i32 @pers(...)

; CHECK:      DEAD STATIC FUNC: {{$}}
; CHECK:      DEAD STATIC FUNC: once
; CHECK:      DEAD STATIC FUNC: once2
; CHECK:      DEAD STATIC FUNC: pong
; CHECK:      COMPILE FUNC: self
; CHECK-NEXT:    -> self t.c
; CHECK:      COMPILE FUNC: ping
; CHECK-NEXT:    -> INLINE: pong t.c
; CHECK-NEXT:       -> ping t.c
; CHECK:      COMPILE FUNC: k
; CHECK-NEXT:    -> self t.c
; CHECK-NEXT:    -> ping t.c
; CHECK-NEXT:    -> INLINE: once t.c
; CHECK-NEXT:    -> INLINE:  t.c
; CHECK-NEXT:    -> INDIRECT: t.c
; CHECK-NEXT:    -> INDIRECT: t.c
; CHECK-NEXT:    -> INLINE: once2 t.c
; CHECK-NEXT:    -> INDIRECT: t.c
; CHECK-EMPTY:
; CHECK-NEXT: ---- End Inlining Report ------

; MODULE: COMPILE FUNC: k
; MODULE: -> INLINE: once t.c
; MODULE: ---- End Inlining Report ------

; IR: define void @k
; IR-NOT: zemyx.inlrpt
