; What the cloner drops, and how it says so. A function with a dynamic
; stack array loses both variant attributes (remark 15580). In an optnone
; function a variant with a uval parameter is dropped (15582) while the
; others are still cloned, although the attribute is gone. A name whose
; function exists is skipped silently. "vector-variants" is application
; input: every name that is not a variant of the function, or not one the
; cloner supports, is dropped with 15581 naming it, and the function loses
; the attribute. Remarks are built only when asked for.
;
; RUN: zemyx-opt -S -passes=vec-clone -pass-remarks-missed=vec-clone %s 2>%t.remarks | FileCheck %s
; RUN: FileCheck %s --check-prefix=REMARK < %t.remarks
; RUN: zemyx-opt -S -passes=vec-clone %s 2>&1 >/dev/null | count 0

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; A constant-size array does not count.
; CHECK-LABEL: define i32 @vla(i32 %n) {
; CHECK-LABEL: define i32 @fixed(
; CHECK-SAME: #[[FIXED:[0-9]+]]
; REMARK: remark: remark #15580: 'omp declare' vector variants were skipped due to presence of unsupported variable-length array allocations.
define i32 @vla(i32 %n) #0 {
  %a = alloca i32, i32 %n
  ret i32 %n
}
define i32 @fixed(i32 %n) #1 {
  %a = alloca i32, i32 4
  ret i32 %n
}

; CHECK-LABEL: define i32 @quiet(ptr %p, i32 %x)
; CHECK-SAME: #[[QUIET:[0-9]+]]
; REMARK-NEXT: remark: remark #15582: 'omp declare' vector variants were skipped due to limited support for uval parameters at -O0.
define i32 @quiet(ptr %p, i32 %x) #2 {
  %v = load i32, ptr %p
  ret i32 %v
}

; The clone that exists already stays as it is.
; CHECK-LABEL: define <4 x i32> @_ZGVbN4v_taken(<4 x i32> %x) {
; CHECK-NEXT: ret <4 x i32> zeroinitializer
define i32 @taken(i32 %x) #3 {
  ret i32 %x
}
define <4 x i32> @_ZGVbN4v_taken(<4 x i32> %x) {
  ret <4 x i32> zeroinitializer
}

; REMARK-NEXT: remark: remark #15581: {{.*}}return type: _ZGVbN4va12_bad.
; REMARK-NEXT: remark: remark #15581: {{.*}}return type: _ZGVbN0v_bad.
; REMARK-NEXT: remark: remark #15581: {{.*}}return type: _ZGVbNxv_bad.
; REMARK-NEXT: remark: remark #15581: {{.*}}return type: _ZGVbN4v.
; REMARK-NEXT: remark: remark #15581: {{.*}}return type: _ZGVbN4v_bad().
; REMARK-NEXT: remark: remark #15581: {{.*}}return type: _ZGVbN4w_bad.
; REMARK-NEXT: remark: remark #15581: {{.*}}return type: _ZGVbN4ls9_bad.
; REMARK-NEXT: remark: remark #15581: {{.*}}return type: .
; REMARK-NEXT: remark: remark #15581: {{.*}}return type: _ZGVbN4vv_bad.
; REMARK-NEXT: remark: remark #15581: {{.*}}return type: _ZGVbN200v_bad.
; REMARK-NEXT: remark: remark #15581: {{.*}}return type: _ZGVZN256v_bad.
; CHECK-LABEL: define i32 @bad(i32 %x) {
define i32 @bad(i32 %x) #4 {
  ret i32 %x
}

; Steps that are not uniform, a pointer step counted in elements of a
; size nobody recorded, a uval pointer nothing reads or writes.
; REMARK-NEXT: remark: remark #15581: {{.*}}: _ZGVbN4vls0_steps.
; REMARK-NEXT: remark: remark #15581: {{.*}}: _ZGVbN4ls1u_steps.
; REMARK-NEXT: remark: remark #15581: {{.*}}: _ZGVbN4Uu_steps.
; CHECK-LABEL: define i32 @steps(ptr %p, i32 %s) {
define i32 @steps(ptr %p, i32 %s) #5 {
  ret i32 %s
}

; Too wide: 128 lanes of <128 x i32> need 64 KiB of lane buffer, plus
; the result's.
; CHECK-LABEL: define i32 @huge(<128 x i32> %v) {
; REMARK-NEXT: remark: remark #15581: {{.*}}: _ZGVbN128v_huge.
define i32 @huge(<128 x i32> %v) #6 {
  %e = extractelement <128 x i32> %v, i32 0
  ret i32 %e
}

; A call that must stay in tail position cannot move into a lane loop; an
; argument that lives in the caller's frame cannot be spread over lanes.
; CHECK-LABEL: define i32 @tail(i32 %x) {
; CHECK-LABEL: define i32 @frame(ptr inalloca(i32) %p) {
; REMARK-NEXT: remark: remark #15581: {{.*}}: _ZGVbN4v_tail.
; REMARK-NEXT: remark: remark #15581: {{.*}}: _ZGVbN4u_frame.
define i32 @tail(i32 %x) #7 {
  %r = musttail call i32 @callee(i32 %x)
  ret i32 %r
}
declare i32 @callee(i32)
define i32 @frame(ptr inalloca(i32) %p) #8 {
  %v = load i32, ptr %p
  ret i32 %v
}

; Element-size calls of other forms record nothing, and all of them go:
; the pointer step has no size.
; CHECK-LABEL: define i32 @odd(ptr %p, i64 %n) {
; CHECK-NOT: elementsize
; CHECK: ret i32
; REMARK-NEXT: remark: remark #15581: {{.*}}: _ZGVbN4ls1u_odd.
; REMARK-NOT: remark
declare void @llvm.zemyx.directive.elementsize(ptr, i64)
define i32 @odd(ptr %p, i64 %n) #9 {
  %local = alloca i32
  call void @llvm.zemyx.directive.elementsize(ptr %local, i64 4)
  call void @llvm.zemyx.directive.elementsize(ptr %p, i64 %n)
  call void @llvm.zemyx.directive.elementsize(ptr %p, i64 -8)
  call void @llvm.zemyx.directive.elementsize(ptr %p, i64 0)
  %v = load i32, ptr %p
  ret i32 %v
}

; The clones: one each for fixed, quiet and bad.
; CHECK-NOT: define
; CHECK: define <4 x i32> @_ZGVbN4v_fixed(
; CHECK-NOT: define
; CHECK: define <4 x i32> @_ZGVbN4uv_quiet(ptr %p, <4 x i32> %x)
; CHECK-NOT: define
; CHECK: define <4 x i32> @_ZGVbN4v_bad(<4 x i32> %x)
; CHECK-NOT: define
; CHECK: attributes #[[FIXED]] = { "vector-variants"="_ZGVbN4v_fixed" }
; CHECK: attributes #[[QUIET]] = { noinline optnone }

attributes #0 = { "vector-variants"="_ZGVbN4v_vla" "vector-dispatch"="_ZGVbN4v_vla:tarvo3" }
attributes #1 = { "vector-variants"="_ZGVbN4v_fixed" }
attributes #2 = { noinline optnone "vector-variants"="_ZGVbN4Uv_quiet,_ZGVbN4uv_quiet" }
attributes #3 = { "vector-variants"="_ZGVbN4v_taken" }
attributes #4 = { "vector-variants"="_ZGVbN4va12_bad,_ZGVbN0v_bad,_ZGVbNxv_bad,_ZGVbN4v,_ZGVbN4v_bad(),_ZGVbN4w_bad,_ZGVbN4ls9_bad,,_ZGVbN4vv_bad,_ZGVbN200v_bad,_ZGVZN256v_bad,_ZGVbN4v_bad" }
attributes #5 = { "vector-variants"="_ZGVbN4vls0_steps,_ZGVbN4ls1u_steps,_ZGVbN4Uu_steps" }
attributes #6 = { "vector-variants"="_ZGVbN128v_huge" }
attributes #7 = { "vector-variants"="_ZGVbN4v_tail" }
attributes #8 = { "vector-variants"="_ZGVbN4u_frame" }
attributes #9 = { "vector-variants"="_ZGVbN4ls1u_odd" }
