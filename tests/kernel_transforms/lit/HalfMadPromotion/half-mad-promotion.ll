; A chain of half mads (one mad's result feeding another, directly or through
; phis and selects) is computed in float: each mad becomes a call of the
; library's float mad of its width, declared as the half one is, the phis
; and selects float ones, and a value is rounded to half only where it
; leaves the chain (store, comparison, other arithmetic, another call,
; return). fma, half arithmetic and isolated mads stay as they are, and so
; does everything with the option off.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-half-mad-promotion %s | FileCheck %s
; RUN: zemyx-opt -S -passes=sycl-kernel-half-mad-promotion -sycl-kernel-promote-half-mad-chains=false %s \
; RUN:   | FileCheck %s --check-prefix=OFF

target triple = "x86_64-pc-linux"

declare half @_Z3madDhDhDh(half, half, half)
declare <4 x half> @_Z3madDv4_DhS_S_(<4 x half>, <4 x half>, <4 x half>) #0
declare <3 x half> @_Z3madDv3_DhS_S_(<3 x half>, <3 x half>, <3 x half>)
declare half @_Z3fmaDhDhDh(half, half, half)
declare float @_Z3madfff(float, float, float)
declare half @_Z4sqrtDh(half)

; The benchmark's loop: two loop-carried values, widened once before the
; loop and rounded once after it.
; CHECK-LABEL: define void @loop(
; CHECK: entry:
; CHECK-DAG: [[A:%.*]] = fpext half %a to float
; CHECK-DAG: [[B:%.*]] = fpext half %b to float
; CHECK: br label %body
; CHECK: body:
; CHECK-NEXT: %x = phi float [ [[A]], %entry ], [ %x.next, %body ]
; CHECK-NEXT: %y = phi float [ [[B]], %entry ], [ %y.next, %body ]
; CHECK-NEXT: %i = phi i32
; CHECK-NEXT: %x.next = call float @_Z3madfff(float %y, float %x, float %y)
; CHECK-NEXT: %y.next = call float @_Z3madfff(float %x.next, float %y, float %x.next)
; CHECK-NEXT: %y.next.half = fptrunc float %y.next to half
; CHECK: exit:
; CHECK-NEXT: store half %y.next.half, ptr %p
; CHECK-NOT: @_Z3madDhDhDh
; OFF-LABEL: define void @loop(
; OFF: %x.next = call half @_Z3madDhDhDh(half %y, half %x, half %y)
; OFF-NOT: fpext
; OFF: ret void
define void @loop(half %a, half %b, ptr %p) {
entry:
  br label %body
body:
  %x = phi half [ %a, %entry ], [ %x.next, %body ]
  %y = phi half [ %b, %entry ], [ %y.next, %body ]
  %i = phi i32 [ 0, %entry ], [ %i.next, %body ]
  %x.next = call half @_Z3madDhDhDh(half %y, half %x, half %y)
  %y.next = call half @_Z3madDhDhDh(half %x.next, half %y, half %x.next)
  %i.next = add i32 %i, 1
  %more = icmp slt i32 %i.next, 16
  br i1 %more, label %body, label %exit
exit:
  store half %y.next, ptr %p
  ret void
}

; A value used by a mad and by other users: the mad takes the float value,
; the store, the comparison, the half multiply and the call take one rounding
; made after the definition; the last mad's result is returned rounded. A
; value from outside is widened once, after its definition.
; CHECK-LABEL: define half @leaves(
; CHECK-DAG: [[A:%.*]] = fpext half %a to float
; CHECK-DAG: [[B:%.*]] = fpext half %b to float
; CHECK-DAG: [[C:%.*]] = fpext half %c to float
; CHECK: %m1 = call float @_Z3madfff(float [[A]], float [[B]], float [[C]])
; CHECK-NEXT: %m1.half = fptrunc float %m1 to half
; CHECK-NEXT: store half %m1.half, ptr %p
; CHECK-NEXT: %less = fcmp olt half %m1.half, %a
; CHECK-NEXT: %twice = fmul half %m1.half, %a
; CHECK-NEXT: [[T:%.*]] = fpext half %twice to float
; CHECK-NEXT: %root = call half @_Z4sqrtDh(half %m1.half)
; CHECK-NEXT: %m2 = call float @_Z3madfff(float %m1, float [[B]], float [[T]])
; CHECK-NEXT: %m2.half = fptrunc float %m2 to half
; CHECK-NEXT: ret half %m2.half
define half @leaves(half %a, half %b, half %c, ptr %p) {
  %m1 = call half @_Z3madDhDhDh(half %a, half %b, half %c)
  store half %m1, ptr %p
  %less = fcmp olt half %m1, %a
  %twice = fmul half %m1, %a
  %root = call half @_Z4sqrtDh(half %m1)
  %m2 = call half @_Z3madDhDhDh(half %m1, half %b, half %twice)
  ret half %m2
}

; No mad takes another mad's value: through half arithmetic, through fma,
; through a call, or not at all. Every call stays.
; CHECK-LABEL: define half @broken(
; CHECK-NEXT: %m1 = call half @_Z3madDhDhDh(half %a, half %b, half %c)
; CHECK-NEXT: %sum = fadd half %m1, %a
; CHECK-NEXT: %m2 = call half @_Z3madDhDhDh(half %sum, half %b, half %c)
; CHECK-NEXT: %f = call half @_Z3fmaDhDhDh(half %m2, half %b, half %c)
; CHECK-NEXT: %m3 = call half @_Z3madDhDhDh(half %f, half %b, half %c)
; CHECK-NEXT: %m4 = call half @_Z3madDhDhDh(half %a, half %a, half %a)
; CHECK-NEXT: %s = select i1 %k, half %m3, half %m4
; CHECK-NEXT: ret half %s
define half @broken(half %a, half %b, half %c, i1 %k) {
  %m1 = call half @_Z3madDhDhDh(half %a, half %b, half %c)
  %sum = fadd half %m1, %a
  %m2 = call half @_Z3madDhDhDh(half %sum, half %b, half %c)
  %f = call half @_Z3fmaDhDhDh(half %m2, half %b, half %c)
  %m3 = call half @_Z3madDhDhDh(half %f, half %b, half %c)
  %m4 = call half @_Z3madDhDhDh(half %a, half %a, half %a)
  %s = select i1 %k, half %m3, half %m4
  ret half %s
}

; Selects and phis between mads join the chain: a select of two mads feeds a
; mad, and a phi merges the branches of an if. A phi that lists its block
; several times takes one widening there.
; CHECK-LABEL: define half @merges(
; CHECK: [[D:%.*]] = fpext half %d to float
; CHECK: %s = select nnan i1 %k, float %m1, float %m2
; CHECK-NEXT: %m3 = call float @_Z3madfff(float %s, float %s, float
; CHECK: then:
; CHECK-NEXT: %m4 = call float @_Z3madfff(float %m3, float
; CHECK: other:
; CHECK-NEXT: switch i32 %n, label %join [
; CHECK: join:
; CHECK-NEXT: %j = phi float [ %m4, %then ], [ [[D]], %other ], [ [[D]], %other ], [ [[D]], %other ]
; CHECK-NEXT: %m5 = call float @_Z3madfff(float %j, float %j, float %m3)
; CHECK-NEXT: %m5.half = fptrunc float %m5 to half
; CHECK-NEXT: ret half %m5.half
define half @merges(half %a, half %b, half %d, i1 %k, i32 %n) {
entry:
  %m1 = call half @_Z3madDhDhDh(half %a, half %b, half %a)
  %m2 = call half @_Z3madDhDhDh(half %b, half %a, half %b)
  %s = select nnan i1 %k, half %m1, half %m2
  %m3 = call half @_Z3madDhDhDh(half %s, half %s, half %a)
  br i1 %k, label %then, label %other
then:
  %m4 = call half @_Z3madDhDhDh(half %m3, half %b, half %b)
  br label %join
other:
  switch i32 %n, label %join [ i32 1, label %join
                               i32 2, label %join ]
join:
  %j = phi half [ %m4, %then ], [ %d, %other ], [ %d, %other ], [ %d, %other ]
  %m5 = call half @_Z3madDhDhDh(half %j, half %j, half %m3)
  ret half %m5
}

; Vectors of half: the same at every width, constants widened in place.
; CHECK-LABEL: define void @vectors(
; CHECK: %v1 = call <4 x float> @_Z3madDv4_fS_S_(<4 x float> [[A:%.*]], <4 x float> splat (float 2.500000e-01), <4 x float> [[A]])
; CHECK-NEXT: %v2 = call <4 x float> @_Z3madDv4_fS_S_(<4 x float> %v1, <4 x float> %v1, <4 x float> %v1)
; CHECK-NEXT: %v2.half = fptrunc <4 x float> %v2 to <4 x half>
; CHECK-NEXT: store <4 x half> %v2.half, ptr %p
; CHECK: %w1 = call <3 x float> @_Z3madDv3_fS_S_(
; CHECK-NEXT: %w2 = call <3 x float> @_Z3madDv3_fS_S_(<3 x float> %w1,
; CHECK-NEXT: %w2.half = fptrunc <3 x float> %w2 to <3 x half>
define void @vectors(<4 x half> %a, <3 x half> %b, ptr %p, ptr %q) {
  %v1 = call <4 x half> @_Z3madDv4_DhS_S_(<4 x half> %a, <4 x half> splat (half 0xH3400), <4 x half> %a)
  %v2 = call <4 x half> @_Z3madDv4_DhS_S_(<4 x half> %v1, <4 x half> %v1, <4 x half> %v1)
  store <4 x half> %v2, ptr %p
  %w1 = call <3 x half> @_Z3madDv3_DhS_S_(<3 x half> %b, <3 x half> %b, <3 x half> %b)
  %w2 = call <3 x half> @_Z3madDv3_DhS_S_(<3 x half> %w1, <3 x half> %b, <3 x half> %b)
  store <3 x half> %w2, ptr %q
  ret void
}

; Float mad and mads in an unreachable block (where a value may use itself)
; are not touched.
; CHECK-LABEL: define float @untouched(
; CHECK-NEXT: entry:
; CHECK-NEXT: %f1 = call float @_Z3madfff(
; CHECK-NEXT: %f2 = call float @_Z3madfff(float %f1,
; CHECK-NEXT: ret float %f2
; CHECK: dead:
; CHECK-NEXT: %self = call half @_Z3madDhDhDh(half %self, half %h, half %h)
; CHECK-NEXT: %next = call half @_Z3madDhDhDh(half %self, half %h, half %h)
define float @untouched(float %a, half %h) {
entry:
  %f1 = call float @_Z3madfff(float %a, float %a, float %a)
  %f2 = call float @_Z3madfff(float %f1, float %a, float %a)
  ret float %f2
dead:
  %self = call half @_Z3madDhDhDh(half %self, half %h, half %h)
  %next = call half @_Z3madDhDhDh(half %self, half %h, half %h)
  br label %dead
}

; The float forms are declared once each, with the attributes of the half
; ones; the scalar one the module declares already is taken as it is.
; CHECK-NOT: declare float @_Z3madfff
; CHECK: declare <4 x float> @_Z3madDv4_fS_S_(<4 x float>, <4 x float>, <4 x float>) [[ATTRS:#[0-9]+]]
; CHECK-EMPTY:
; CHECK-NEXT: declare <3 x float> @_Z3madDv3_fS_S_(<3 x float>, <3 x float>, <3 x float>){{$}}
; CHECK-NOT: declare
; CHECK: attributes [[ATTRS]] = { convergent nounwind willreturn memory(none) }

attributes #0 = { convergent nounwind willreturn memory(none) }
