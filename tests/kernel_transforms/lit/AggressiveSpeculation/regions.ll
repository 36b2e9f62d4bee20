; Regions behind unpredictable branches become straight code: divisions get
; a divisor of 1 and private accesses the type's stack slot on the path not
; taken (late run, or with the always option), loads are accepted when a
; related access proves them, and one call of equivalent callees on each
; side of a diamond becomes one call with selected arguments.
;
; RUN: zemyx-opt -S -passes='aggressive-speculation<sanitize>' %s | FileCheck %s --check-prefixes=CHECK,LATE,RELATED
; RUN: zemyx-opt -S -passes=aggressive-speculation %s | FileCheck %s --check-prefixes=CHECK,EARLY,RELATED
; RUN: zemyx-opt -S -passes=aggressive-speculation -aggressive-speculation-always-do-sanitization %s | FileCheck %s --check-prefixes=CHECK,LATE,RELATED
; RUN: zemyx-opt -S -passes=aggressive-speculation -aggressive-speculation-related-loads=false %s | FileCheck %s --check-prefixes=CHECK,EARLY,NORELATED
; RUN: zemyx-opt -S -passes='aggressive-speculation<sanitize>' -aggressive-speculation-disable-sanitization %s | FileCheck %s --check-prefixes=CHECK,EARLY,RELATED
; RUN: zemyx-opt -S -passes='aggressive-speculation<sanitize>' -disable-aggressive-speculation %s | FileCheck %s --check-prefix=OFF

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux-gnu"

%pair = type { i32, i32, i32 }

; CHECK-LABEL: define i32 @divide(
; LATE-NEXT: entry:
; LATE-NEXT: %b.div.sanitize = select i1 %c, i32 %b, i32 1, !unpredictable
; LATE-NEXT: %q = sdiv i32 %a, %b.div.sanitize
; LATE-NEXT: select i1 %c, i32 %q, i32 0
; LATE-NOT: br
; LATE: ret i32
; EARLY: br i1 %c, label %then, label %join, !unpredictable
; EARLY: then:
; EARLY-NEXT: %q = sdiv i32 %a, %b
; OFF: br i1 %c, label %then, label %join, !unpredictable
define i32 @divide(i1 %c, i32 %a, i32 %b) {
entry:
  br i1 %c, label %then, label %join, !unpredictable !0
then:
  %q = sdiv i32 %a, %b
  br label %join
join:
  %r = phi i32 [ %q, %then ], [ 0, %entry ]
  ret i32 %r
}

; Two regions, each storing on its false side: i32 stores share one slot,
; the i64 store has its own; the address is the slot where the branch would
; not have stored.
; CHECK-LABEL: define void @private_stores(
; LATE: %[[SLOT64:temp.for.memop.*]] = alloca i64, align 8
; LATE-NEXT: %[[SLOT32:temp.for.memop.*]] = alloca i32, align 4
; LATE-NOT: alloca
; LATE: %c.not = xor i1 %c, true
; LATE: %p.memop.sanitize = select i1 %c.not, ptr %p, ptr %[[SLOT32]], !unpredictable
; LATE-NEXT: store i32 1, ptr %p.memop.sanitize
; LATE: %d.not = xor i1 %d, true
; LATE: %q.memop.sanitize = select i1 %d.not, ptr %q, ptr %[[SLOT32]], !unpredictable
; LATE: %r.memop.sanitize = select i1 %d.not, ptr %r, ptr %[[SLOT64]], !unpredictable
; LATE-NOT: br i1
; EARLY: br i1 %c
define void @private_stores(i1 %c, i1 %d, ptr %p, ptr %q, ptr %r) {
entry:
  br i1 %c, label %mid, label %store1, !unpredictable !0
store1:
  store i32 1, ptr %p, align 4
  br label %mid
mid:
  br i1 %d, label %done, label %store2, !unpredictable !0
store2:
  store i32 2, ptr %q, align 4
  store i64 3, ptr %r, align 8
  br label %done
done:
  ret void
}

; The store to field 1 proves the object is there: the load of field 2
; moves up without sanitization.
; CHECK-LABEL: define i32 @related_field(
; RELATED: store i32 %v, ptr %f1, align 4, !tbaa
; RELATED-NEXT: %f2 = getelementptr inbounds %pair, ptr %s, i64 0, i32 2
; RELATED-NEXT: %x = load i32, ptr %f2, align 4
; RELATED-NOT: br i1
; NORELATED: br i1 %c, label %then, label %join
; NORELATED: then:
; NORELATED-NEXT: %f2 = getelementptr
define i32 @related_field(i1 %c, ptr addrspace(1) %g, i32 %v, ptr %s0) {
entry:
  %s = getelementptr inbounds i8, ptr %s0, i64 0
  %f1 = getelementptr inbounds %pair, ptr %s, i64 0, i32 1
  store i32 %v, ptr %f1, align 4, !tbaa !1
  br i1 %c, label %then, label %join, !unpredictable !0
then:
  %f2 = getelementptr inbounds %pair, ptr %s, i64 0, i32 2
  %x = load i32, ptr %f2, align 4, !tbaa !5
  br label %join
join:
  %r = phi i32 [ %x, %then ], [ 0, %entry ]
  ret i32 %r
}

declare i32 @g(i32)

define internal i32 @wrapper(i32 %x) {
  %r = call i32 @g(i32 %x)
  ret i32 %r
}

; CHECK-LABEL: define i32 @same_callee(
; CHECK-NEXT: entry:
; CHECK-NEXT: %x.hoist = select i1 %c, i32 %x, i32 %y, !unpredictable
; CHECK-NEXT: %a = call i32 @g(i32 %x.hoist)
; CHECK-NEXT: ret i32 %a
define i32 @same_callee(i1 %c, i32 %x, i32 %y) {
entry:
  br i1 %c, label %t, label %f, !unpredictable !0
t:
  %a = call i32 @g(i32 %x)
  br label %join
f:
  %b = call i32 @g(i32 %y)
  br label %join
join:
  %r = phi i32 [ %a, %t ], [ %b, %f ]
  ret i32 %r
}

; The wrapper only forwards: both sides call @g.
; CHECK-LABEL: define i32 @wrapper_and_callee(
; CHECK: %x.hoist = select i1 %c, i32 %x, i32 %y
; CHECK-NEXT: call i32 @g(i32 %x.hoist)
; CHECK-NOT: @wrapper(
; CHECK: ret i32
define i32 @wrapper_and_callee(i1 %c, i32 %x, i32 %y) {
entry:
  br i1 %c, label %t, label %f, !unpredictable !0
t:
  %a = call i32 @wrapper(i32 %x)
  br label %join
f:
  %b = call i32 @g(i32 %y)
  br label %join
join:
  %r = phi i32 [ %a, %t ], [ %b, %f ]
  ret i32 %r
}

; Left alone: a noinline wrapper call, one call only, a convergent call,
; calls whose differing operand must stay an immediate, a branch without
; "unpredictable".
; CHECK-LABEL: define i32 @noinline_wrapper(
; CHECK: br i1 %c
define i32 @noinline_wrapper(i1 %c, i32 %x, i32 %y) {
entry:
  br i1 %c, label %t, label %f, !unpredictable !0
t:
  %a = call i32 @wrapper(i32 %x) noinline
  br label %join
f:
  %b = call i32 @g(i32 %y)
  br label %join
join:
  %r = phi i32 [ %a, %t ], [ %b, %f ]
  ret i32 %r
}

; CHECK-LABEL: define i32 @one_call(
; CHECK: br i1 %c
define i32 @one_call(i1 %c, i32 %x, i32 %y) {
entry:
  br i1 %c, label %t, label %f, !unpredictable !0
t:
  %a = call i32 @g(i32 %x)
  br label %join
f:
  %b = add i32 %y, 1
  br label %join
join:
  %r = phi i32 [ %a, %t ], [ %b, %f ]
  ret i32 %r
}

declare i32 @barrier_like(i32) convergent

; CHECK-LABEL: define i32 @convergent_calls(
; CHECK: br i1 %c
define i32 @convergent_calls(i1 %c, i32 %x, i32 %y) {
entry:
  br i1 %c, label %t, label %f, !unpredictable !0
t:
  %a = call i32 @barrier_like(i32 %x)
  br label %join
f:
  %b = call i32 @barrier_like(i32 %y)
  br label %join
join:
  %r = phi i32 [ %a, %t ], [ %b, %f ]
  ret i32 %r
}

declare void @llvm.prefetch.p0(ptr, i32 immarg, i32 immarg, i32 immarg)

; CHECK-LABEL: define void @prefetch_localities(
; CHECK: br i1 %c
; CHECK: call void @llvm.prefetch.p0(ptr %p, i32 0, i32 3, i32 1)
; CHECK: call void @llvm.prefetch.p0(ptr %p, i32 0, i32 1, i32 1)
define void @prefetch_localities(i1 %c, ptr %p) {
entry:
  br i1 %c, label %t, label %f, !unpredictable !0
t:
  call void @llvm.prefetch.p0(ptr %p, i32 0, i32 3, i32 1)
  br label %join
f:
  call void @llvm.prefetch.p0(ptr %p, i32 0, i32 1, i32 1)
  br label %join
join:
  ret void
}

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; Calls with a token operand are not merged (the result is checked by
; the verifier; code generation cannot lower directive bundles).
; CHECK-LABEL: define void @token_operands(
; CHECK: br i1 %c
define void @token_operands(i1 %c) {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br i1 %c, label %t, label %f, !unpredictable !0
t:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  br label %join
f:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  br label %join
join:
  ret void
}

; CHECK-LABEL: define i32 @predictable(
; CHECK: br i1 %c, label %then, label %join{{$}}
define i32 @predictable(i1 %c, i32 %a) {
entry:
  br i1 %c, label %then, label %join
then:
  %q = add i32 %a, 7
  br label %join
join:
  %r = phi i32 [ %q, %then ], [ 0, %entry ]
  ret i32 %r
}

; OFF-NOT: select

!0 = !{}
!1 = !{!2, !3, i64 4}
!2 = !{!"pair", !3, i64 0, !3, i64 4, !3, i64 8}
!3 = !{!"int", !4, i64 0}
!4 = !{!"root"}
!5 = !{!2, !3, i64 8}
