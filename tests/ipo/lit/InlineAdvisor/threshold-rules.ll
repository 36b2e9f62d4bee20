; The threshold rules of the inline advisor, read from the cost part of the
; inline report (cost, then "<=" or ">" and the final threshold, which holds
; the single-block bonus of half the threshold where the callee keeps one
; block). The inliner's base threshold is 225.
; RUN: zemyx-opt %s -disable-output -passes='inliner-wrapper,inlinereportemitter' \
; RUN:   -inline-report=0x40F859 2>&1 | FileCheck %s
; Without the system's rules, link-once-ODR callees get no last-call bonus.
; RUN: zemyx-opt %s -disable-output -passes='inliner-wrapper,inlinereportemitter' \
; RUN:   -inline-report=0x40F859 -inline-for-kelto=0 2>&1 | FileCheck %s --check-prefix=NOKELTO
; A hot callee counts as hot only where a profile summary exists.
; RUN: zemyx-opt %s -disable-output \
; RUN:   -passes='require<profile-summary>,inliner-wrapper,inlinereportemitter' \
; RUN:   -inline-report=0x40F859 2>&1 | FileCheck %s --check-prefix=PSI
; Our size threshold replaces LLVM's constant.
; RUN: zemyx-opt %s -disable-output -passes='inliner-wrapper,inlinereportemitter' \
; RUN:   -inline-report=0x40F859 -inlineoptsize-threshold=10 2>&1 \
; RUN:   | FileCheck %s --check-prefix=OPTSIZE
; The hidden switch gives LLVM's default advisor: no link-once-ODR bonus and
; no report node (the default advisor records nothing).
; RUN: zemyx-opt %s -disable-output -passes='inliner-wrapper,inlinereportemitter' \
; RUN:   -inline-report=0x40F859 -zemyx-inline-advisor=0 2>&1 \
; RUN:   | FileCheck %s --check-prefix=DEFAULT

source_filename = "t.c"
target triple = "x86_64-unknown-linux-gnu"

; A callee of some weight, called from two places so that no last-call
; bonus applies.
define internal void @work(ptr %p) {
  store volatile i32 0, ptr %p
  store volatile i32 1, ptr %p
  store volatile i32 2, ptr %p
  store volatile i32 3, ptr %p
  store volatile i32 4, ptr %p
  store volatile i32 5, ptr %p
  store volatile i32 6, ptr %p
  store volatile i32 7, ptr %p
  store volatile i32 8, ptr %p
  store volatile i32 9, ptr %p
  store volatile i32 10, ptr %p
  store volatile i32 11, ptr %p
  ret void
}

define internal void @big(ptr %p) {
  store volatile i32 0, ptr %p
  store volatile i32 1, ptr %p
  store volatile i32 2, ptr %p
  store volatile i32 3, ptr %p
  store volatile i32 4, ptr %p
  store volatile i32 5, ptr %p
  store volatile i32 6, ptr %p
  store volatile i32 7, ptr %p
  store volatile i32 8, ptr %p
  store volatile i32 9, ptr %p
  store volatile i32 10, ptr %p
  store volatile i32 11, ptr %p
  store volatile i32 12, ptr %p
  store volatile i32 13, ptr %p
  store volatile i32 14, ptr %p
  store volatile i32 15, ptr %p
  store volatile i32 16, ptr %p
  store volatile i32 17, ptr %p
  store volatile i32 18, ptr %p
  store volatile i32 19, ptr %p
  store volatile i32 20, ptr %p
  store volatile i32 21, ptr %p
  store volatile i32 22, ptr %p
  store volatile i32 23, ptr %p
  store volatile i32 24, ptr %p
  store volatile i32 25, ptr %p
  store volatile i32 26, ptr %p
  store volatile i32 27, ptr %p
  store volatile i32 28, ptr %p
  store volatile i32 29, ptr %p
  ret void
}

define void @before_unreachable(ptr %p) {
  call void @work(ptr %p)
  unreachable
}

define void @normal(ptr %p) {
  call void @work(ptr %p)
  ret void
}

define void @at_minsize(ptr %p) minsize {
  call void @work(ptr %p)
  ret void
}

define void @at_optsize(ptr %p) optsize {
  call void @work(ptr %p)
  ret void
}

define internal void @hinted(ptr %p) inlinehint {
  store volatile i32 1, ptr %p
  ret void
}

define void @calls_hinted(ptr %p) {
  call void @hinted(ptr %p)
  call void @hinted(ptr %p)
  ret void
}

define linkonce_odr void @hinted_odr(ptr %p) inlinehint {
  store volatile i32 1, ptr %p
  ret void
}

define void @calls_hinted_odr(ptr %p) {
  call void @hinted_odr(ptr %p)
  call void @hinted_odr(ptr %p)
  ret void
}

define void @warm_site(ptr %p) {
  call void @big(ptr %p)
  ret void
}

define void @cold_site(ptr %p, i1 %c) {
entry:
  br i1 %c, label %rare, label %done, !prof !0
rare:
  call void @big(ptr %p)
  br label %done
done:
  ret void
}

define internal void @hot_callee(ptr %p) hot {
  store volatile i32 1, ptr %p
  ret void
}

define void @calls_hot(ptr %p) {
  call void @hot_callee(ptr %p)
  call void @hot_callee(ptr %p)
  ret void
}

define internal coldcc void @cold_cc(ptr %p) {
  store volatile i32 1, ptr %p
  ret void
}

define void @calls_cold_cc(ptr %p) {
  call coldcc void @cold_cc(ptr %p)
  call coldcc void @cold_cc(ptr %p)
  ret void
}

!0 = !{!"branch_weights", i32 1, i32 100000}

define linkonce_odr void @odr35(ptr %p, i1 %c) {
entry:
  store volatile i32 0, ptr %p
  store volatile i32 0, ptr %p
  store volatile i32 0, ptr %p
  br label %b1
b1:
  store volatile i32 1, ptr %p
  store volatile i32 1, ptr %p
  store volatile i32 1, ptr %p
  br label %b2
b2:
  store volatile i32 2, ptr %p
  store volatile i32 2, ptr %p
  store volatile i32 2, ptr %p
  br label %b3
b3:
  store volatile i32 3, ptr %p
  store volatile i32 3, ptr %p
  store volatile i32 3, ptr %p
  br label %b4
b4:
  store volatile i32 4, ptr %p
  store volatile i32 4, ptr %p
  store volatile i32 4, ptr %p
  br label %b5
b5:
  store volatile i32 5, ptr %p
  store volatile i32 5, ptr %p
  store volatile i32 5, ptr %p
  br label %b6
b6:
  store volatile i32 6, ptr %p
  store volatile i32 6, ptr %p
  store volatile i32 6, ptr %p
  br label %b7
b7:
  store volatile i32 7, ptr %p
  store volatile i32 7, ptr %p
  store volatile i32 7, ptr %p
  br label %b8
b8:
  store volatile i32 8, ptr %p
  store volatile i32 8, ptr %p
  store volatile i32 8, ptr %p
  br label %b9
b9:
  store volatile i32 9, ptr %p
  store volatile i32 9, ptr %p
  store volatile i32 9, ptr %p
  br label %b10
b10:
  store volatile i32 10, ptr %p
  store volatile i32 10, ptr %p
  store volatile i32 10, ptr %p
  br label %b11
b11:
  store volatile i32 11, ptr %p
  store volatile i32 11, ptr %p
  store volatile i32 11, ptr %p
  br label %b12
b12:
  store volatile i32 12, ptr %p
  store volatile i32 12, ptr %p
  store volatile i32 12, ptr %p
  br label %b13
b13:
  store volatile i32 13, ptr %p
  store volatile i32 13, ptr %p
  store volatile i32 13, ptr %p
  br label %b14
b14:
  store volatile i32 14, ptr %p
  store volatile i32 14, ptr %p
  store volatile i32 14, ptr %p
  br label %b15
b15:
  store volatile i32 15, ptr %p
  store volatile i32 15, ptr %p
  store volatile i32 15, ptr %p
  br label %b16
b16:
  store volatile i32 16, ptr %p
  store volatile i32 16, ptr %p
  store volatile i32 16, ptr %p
  br label %b17
b17:
  store volatile i32 17, ptr %p
  store volatile i32 17, ptr %p
  store volatile i32 17, ptr %p
  br label %b18
b18:
  store volatile i32 18, ptr %p
  store volatile i32 18, ptr %p
  store volatile i32 18, ptr %p
  br label %b19
b19:
  store volatile i32 19, ptr %p
  store volatile i32 19, ptr %p
  store volatile i32 19, ptr %p
  br label %b20
b20:
  store volatile i32 20, ptr %p
  store volatile i32 20, ptr %p
  store volatile i32 20, ptr %p
  br label %b21
b21:
  store volatile i32 21, ptr %p
  store volatile i32 21, ptr %p
  store volatile i32 21, ptr %p
  br label %b22
b22:
  store volatile i32 22, ptr %p
  store volatile i32 22, ptr %p
  store volatile i32 22, ptr %p
  br label %b23
b23:
  store volatile i32 23, ptr %p
  store volatile i32 23, ptr %p
  store volatile i32 23, ptr %p
  br label %b24
b24:
  store volatile i32 24, ptr %p
  store volatile i32 24, ptr %p
  store volatile i32 24, ptr %p
  br label %b25
b25:
  store volatile i32 25, ptr %p
  store volatile i32 25, ptr %p
  store volatile i32 25, ptr %p
  br label %b26
b26:
  store volatile i32 26, ptr %p
  store volatile i32 26, ptr %p
  store volatile i32 26, ptr %p
  br label %b27
b27:
  store volatile i32 27, ptr %p
  store volatile i32 27, ptr %p
  store volatile i32 27, ptr %p
  br label %b28
b28:
  store volatile i32 28, ptr %p
  store volatile i32 28, ptr %p
  store volatile i32 28, ptr %p
  br label %b29
b29:
  store volatile i32 29, ptr %p
  store volatile i32 29, ptr %p
  store volatile i32 29, ptr %p
  br label %b30
b30:
  store volatile i32 30, ptr %p
  store volatile i32 30, ptr %p
  store volatile i32 30, ptr %p
  br label %b31
b31:
  store volatile i32 31, ptr %p
  store volatile i32 31, ptr %p
  store volatile i32 31, ptr %p
  br label %b32
b32:
  store volatile i32 32, ptr %p
  store volatile i32 32, ptr %p
  store volatile i32 32, ptr %p
  br label %b33
b33:
  store volatile i32 33, ptr %p
  store volatile i32 33, ptr %p
  store volatile i32 33, ptr %p
  br label %b34
b34:
  ret void
}

define linkonce_odr void @odr36(ptr %p, i1 %c) {
entry:
  store volatile i32 0, ptr %p
  store volatile i32 0, ptr %p
  store volatile i32 0, ptr %p
  br label %b1
b1:
  store volatile i32 1, ptr %p
  store volatile i32 1, ptr %p
  store volatile i32 1, ptr %p
  br label %b2
b2:
  store volatile i32 2, ptr %p
  store volatile i32 2, ptr %p
  store volatile i32 2, ptr %p
  br label %b3
b3:
  store volatile i32 3, ptr %p
  store volatile i32 3, ptr %p
  store volatile i32 3, ptr %p
  br label %b4
b4:
  store volatile i32 4, ptr %p
  store volatile i32 4, ptr %p
  store volatile i32 4, ptr %p
  br label %b5
b5:
  store volatile i32 5, ptr %p
  store volatile i32 5, ptr %p
  store volatile i32 5, ptr %p
  br label %b6
b6:
  store volatile i32 6, ptr %p
  store volatile i32 6, ptr %p
  store volatile i32 6, ptr %p
  br label %b7
b7:
  store volatile i32 7, ptr %p
  store volatile i32 7, ptr %p
  store volatile i32 7, ptr %p
  br label %b8
b8:
  store volatile i32 8, ptr %p
  store volatile i32 8, ptr %p
  store volatile i32 8, ptr %p
  br label %b9
b9:
  store volatile i32 9, ptr %p
  store volatile i32 9, ptr %p
  store volatile i32 9, ptr %p
  br label %b10
b10:
  store volatile i32 10, ptr %p
  store volatile i32 10, ptr %p
  store volatile i32 10, ptr %p
  br label %b11
b11:
  store volatile i32 11, ptr %p
  store volatile i32 11, ptr %p
  store volatile i32 11, ptr %p
  br label %b12
b12:
  store volatile i32 12, ptr %p
  store volatile i32 12, ptr %p
  store volatile i32 12, ptr %p
  br label %b13
b13:
  store volatile i32 13, ptr %p
  store volatile i32 13, ptr %p
  store volatile i32 13, ptr %p
  br label %b14
b14:
  store volatile i32 14, ptr %p
  store volatile i32 14, ptr %p
  store volatile i32 14, ptr %p
  br label %b15
b15:
  store volatile i32 15, ptr %p
  store volatile i32 15, ptr %p
  store volatile i32 15, ptr %p
  br label %b16
b16:
  store volatile i32 16, ptr %p
  store volatile i32 16, ptr %p
  store volatile i32 16, ptr %p
  br label %b17
b17:
  store volatile i32 17, ptr %p
  store volatile i32 17, ptr %p
  store volatile i32 17, ptr %p
  br label %b18
b18:
  store volatile i32 18, ptr %p
  store volatile i32 18, ptr %p
  store volatile i32 18, ptr %p
  br label %b19
b19:
  store volatile i32 19, ptr %p
  store volatile i32 19, ptr %p
  store volatile i32 19, ptr %p
  br label %b20
b20:
  store volatile i32 20, ptr %p
  store volatile i32 20, ptr %p
  store volatile i32 20, ptr %p
  br label %b21
b21:
  store volatile i32 21, ptr %p
  store volatile i32 21, ptr %p
  store volatile i32 21, ptr %p
  br label %b22
b22:
  store volatile i32 22, ptr %p
  store volatile i32 22, ptr %p
  store volatile i32 22, ptr %p
  br label %b23
b23:
  store volatile i32 23, ptr %p
  store volatile i32 23, ptr %p
  store volatile i32 23, ptr %p
  br label %b24
b24:
  store volatile i32 24, ptr %p
  store volatile i32 24, ptr %p
  store volatile i32 24, ptr %p
  br label %b25
b25:
  store volatile i32 25, ptr %p
  store volatile i32 25, ptr %p
  store volatile i32 25, ptr %p
  br label %b26
b26:
  store volatile i32 26, ptr %p
  store volatile i32 26, ptr %p
  store volatile i32 26, ptr %p
  br label %b27
b27:
  store volatile i32 27, ptr %p
  store volatile i32 27, ptr %p
  store volatile i32 27, ptr %p
  br label %b28
b28:
  store volatile i32 28, ptr %p
  store volatile i32 28, ptr %p
  store volatile i32 28, ptr %p
  br label %b29
b29:
  store volatile i32 29, ptr %p
  store volatile i32 29, ptr %p
  store volatile i32 29, ptr %p
  br label %b30
b30:
  store volatile i32 30, ptr %p
  store volatile i32 30, ptr %p
  store volatile i32 30, ptr %p
  br label %b31
b31:
  store volatile i32 31, ptr %p
  store volatile i32 31, ptr %p
  store volatile i32 31, ptr %p
  br label %b32
b32:
  store volatile i32 32, ptr %p
  store volatile i32 32, ptr %p
  store volatile i32 32, ptr %p
  br label %b33
b33:
  store volatile i32 33, ptr %p
  store volatile i32 33, ptr %p
  store volatile i32 33, ptr %p
  br label %b34
b34:
  store volatile i32 34, ptr %p
  store volatile i32 34, ptr %p
  store volatile i32 34, ptr %p
  br label %b35
b35:
  ret void
}

define void @calls_odr35(ptr %p) {
  call void @odr35(ptr %p, i1 true)
  ret void
}

define void @calls_odr36(ptr %p) {
  call void @odr36(ptr %p, i1 true)
  ret void
}

define void @caller44(ptr %p) {
  call void @back44(ptr %p)
  store volatile i32 0, ptr %p
  store volatile i32 1, ptr %p
  store volatile i32 2, ptr %p
  store volatile i32 3, ptr %p
  store volatile i32 4, ptr %p
  store volatile i32 5, ptr %p
  store volatile i32 6, ptr %p
  store volatile i32 7, ptr %p
  store volatile i32 8, ptr %p
  store volatile i32 9, ptr %p
  store volatile i32 10, ptr %p
  store volatile i32 11, ptr %p
  store volatile i32 12, ptr %p
  store volatile i32 13, ptr %p
  store volatile i32 14, ptr %p
  store volatile i32 15, ptr %p
  store volatile i32 16, ptr %p
  store volatile i32 17, ptr %p
  store volatile i32 18, ptr %p
  store volatile i32 19, ptr %p
  store volatile i32 20, ptr %p
  store volatile i32 21, ptr %p
  store volatile i32 22, ptr %p
  store volatile i32 23, ptr %p
  store volatile i32 24, ptr %p
  store volatile i32 25, ptr %p
  store volatile i32 26, ptr %p
  store volatile i32 27, ptr %p
  store volatile i32 28, ptr %p
  store volatile i32 29, ptr %p
  store volatile i32 30, ptr %p
  store volatile i32 31, ptr %p
  store volatile i32 32, ptr %p
  store volatile i32 33, ptr %p
  store volatile i32 34, ptr %p
  store volatile i32 35, ptr %p
  store volatile i32 36, ptr %p
  store volatile i32 37, ptr %p
  store volatile i32 38, ptr %p
  store volatile i32 39, ptr %p
  store volatile i32 40, ptr %p
  store volatile i32 41, ptr %p
  ret void
}

define void @caller45(ptr %p) {
  call void @back45(ptr %p)
  store volatile i32 0, ptr %p
  store volatile i32 1, ptr %p
  store volatile i32 2, ptr %p
  store volatile i32 3, ptr %p
  store volatile i32 4, ptr %p
  store volatile i32 5, ptr %p
  store volatile i32 6, ptr %p
  store volatile i32 7, ptr %p
  store volatile i32 8, ptr %p
  store volatile i32 9, ptr %p
  store volatile i32 10, ptr %p
  store volatile i32 11, ptr %p
  store volatile i32 12, ptr %p
  store volatile i32 13, ptr %p
  store volatile i32 14, ptr %p
  store volatile i32 15, ptr %p
  store volatile i32 16, ptr %p
  store volatile i32 17, ptr %p
  store volatile i32 18, ptr %p
  store volatile i32 19, ptr %p
  store volatile i32 20, ptr %p
  store volatile i32 21, ptr %p
  store volatile i32 22, ptr %p
  store volatile i32 23, ptr %p
  store volatile i32 24, ptr %p
  store volatile i32 25, ptr %p
  store volatile i32 26, ptr %p
  store volatile i32 27, ptr %p
  store volatile i32 28, ptr %p
  store volatile i32 29, ptr %p
  store volatile i32 30, ptr %p
  store volatile i32 31, ptr %p
  store volatile i32 32, ptr %p
  store volatile i32 33, ptr %p
  store volatile i32 34, ptr %p
  store volatile i32 35, ptr %p
  store volatile i32 36, ptr %p
  store volatile i32 37, ptr %p
  store volatile i32 38, ptr %p
  store volatile i32 39, ptr %p
  store volatile i32 40, ptr %p
  store volatile i32 41, ptr %p
  store volatile i32 42, ptr %p
  ret void
}

define internal void @back44(ptr %p) {
  %v = load volatile i32, ptr %p
  %z = icmp eq i32 %v, 12345
  br i1 %z, label %again, label %done
again:
  call void @caller44(ptr %p)
  br label %done
done:
  ret void
}

define internal void @back45(ptr %p) {
  %v = load volatile i32, ptr %p
  %z = icmp eq i32 %v, 12345
  br i1 %z, label %again, label %done
again:
  call void @caller45(ptr %p)
  br label %done
done:
  ret void
}

; CHECK-LABEL: COMPILE FUNC: before_unreachable
; CHECK-NEXT:    -> work t.c (25>0)
; CHECK-LABEL: COMPILE FUNC: normal
; CHECK-NEXT:    -> INLINE: work t.c (25<=337)
; CHECK-LABEL: COMPILE FUNC: at_minsize
; CHECK-NEXT:    -> work t.c (25>5)
; CHECK-LABEL: COMPILE FUNC: at_optsize
; CHECK-NEXT:    -> INLINE: work t.c (25<=75)
; CHECK-LABEL: COMPILE FUNC: calls_hinted
; CHECK-NEXT:    -> INLINE: hinted t.c (-30<=487)
; A hinted link-once-ODR callee with two calls: the double-call threshold.
; CHECK-LABEL: COMPILE FUNC: calls_hinted_odr
; CHECK-NEXT:    -> INLINE: hinted_odr t.c (-30<=1012)
; CHECK-NEXT:    -> INLINE: hinted_odr t.c (-15030<=487)
; CHECK-LABEL: COMPILE FUNC: warm_site
; CHECK-NEXT:    -> INLINE: big t.c (115<=337)
; CHECK-LABEL: COMPILE FUNC: cold_site
; CHECK-NEXT:    -> big t.c (115>45)
; CHECK-LABEL: COMPILE FUNC: calls_hot
; CHECK-NEXT:    -> INLINE: hot_callee t.c (-30<=337)
; CHECK-LABEL: COMPILE FUNC: calls_cold_cc
; CHECK-NEXT:    -> cold_cc t.c (1970>337)
; 35 blocks get the last-call bonus, 36 do not.
; CHECK-LABEL: COMPILE FUNC: calls_odr35
; CHECK-NEXT:    -> INLINE: odr35 t.c (-14530<=337)
; CHECK-LABEL: COMPILE FUNC: calls_odr36
; CHECK-NEXT:    -> odr36 t.c (485>337)
; A callee calling back into a caller of 44 instructions is refused ("Callee
; has a call to caller" prints no cost); with 45 the caller is too big to be
; inlined itself and the call is inlined.
; CHECK-LABEL: COMPILE FUNC: caller44
; CHECK-NEXT:    -> back44 t.c{{$}}
; CHECK-LABEL: COMPILE FUNC: caller45
; CHECK-NEXT:    -> INLINE: back45 t.c (-14985<=225)
; CHECK-NEXT:       -> caller45 t.c{{$}}

; NOKELTO-LABEL: COMPILE FUNC: calls_hinted_odr
; NOKELTO-NEXT:    -> INLINE: hinted_odr t.c (-30<=1012)
; NOKELTO-NEXT:    -> INLINE: hinted_odr t.c (-30<=487)
; NOKELTO-LABEL: COMPILE FUNC: calls_odr35
; NOKELTO-NEXT:    -> odr35 t.c (470>337)

; PSI-LABEL: COMPILE FUNC: calls_hot
; PSI-NEXT:    -> INLINE: hot_callee t.c (-30<=487)

; OPTSIZE-LABEL: COMPILE FUNC: at_optsize
; OPTSIZE-NEXT:    -> work t.c (25>15)

; DEFAULT: Begin Inlining Report
; DEFAULT-NOT: INLINE
