; The points-to sets describe the IR they were solved for. CFG
; simplification sinks the stores of a diamond into one store through a
; new select of the two bases, reusing the GEP of one arm, whose set then
; covers one object only; the module result stays cached within the
; function pipeline. Queries about a function changed since solving are
; answered MayAlias, so GVN keeps the load of B[i] below the sunk store
; (it forwarded the old B[i] when the stale set answered NoAlias).
; RUN: zemyx-opt %s -S -aa-pipeline=basic-aa,anders-aa \
; RUN:   -passes='require<anders-aa>,function(simplifycfg<sink-common-insts>,gvn)' \
; RUN:   | FileCheck %s
; A pass that preserves the analysis keeps its answers (here: none changed
; the IR, and GVN forwards through the disjoint slots).
; RUN: zemyx-opt %s -S -aa-pipeline=basic-aa,anders-aa \
; RUN:   -passes='require<anders-aa>,function(gvn)' | FileCheck %s --check-prefix=KEPT
; A module pass that kept nothing leaves the module result cached (function
; passes read it through the module proxy) but clears the function
; analyses, so every function is answered conservatively.
; RUN: zemyx-opt %s -disable-output -aa-pipeline=anders-aa \
; RUN:   -passes='require<anders-aa>,strip-dead-prototypes,function(aa-eval)' \
; RUN:   -print-all-alias-modref-info 2>&1 | FileCheck %s --check-prefix=DROPPED
; Abandoned by name, it goes.
; RUN: zemyx-opt %s -disable-output -aa-pipeline=anders-aa \
; RUN:   -passes='require<anders-aa>,invalidate<anders-aa>,function(aa-eval)' \
; RUN:   -print-all-alias-modref-info 2>&1 | FileCheck %s --check-prefix=DROPPED
; RUN: zemyx-opt %s -disable-output -aa-pipeline=anders-aa \
; RUN:   -passes='require<anders-aa>,function(aa-eval)' \
; RUN:   -print-all-alias-modref-info 2>&1 | FileCheck %s --check-prefix=CACHED

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

declare void @unused()

; CHECK-LABEL: define i32 @diamond(
; CHECK:       store i32 %{{.*}}, ptr %pb
; CHECK-NEXT:  %r = load i32, ptr
; CHECK-NEXT:  ret i32 %r
define i32 @diamond(i1 %c, i64 %i) {
entry:
  %A = alloca [4 x i32]
  %B = alloca [4 x i32]
  %bi0 = getelementptr [4 x i32], ptr %B, i64 0, i64 %i
  store i32 5, ptr %bi0
  br i1 %c, label %then, label %else
then:
  %pa = getelementptr [4 x i32], ptr %B, i64 0, i64 %i
  store i32 1, ptr %pa
  br label %join
else:
  %pb = getelementptr [4 x i32], ptr %A, i64 0, i64 %i
  store i32 2, ptr %pb
  br label %join
join:
  %bi = getelementptr [4 x i32], ptr %B, i64 0, i64 %i
  %r = load i32, ptr %bi
  ret i32 %r
}

; KEPT-LABEL: define internal i32 @slots(
; KEPT-NOT:   load i32
; KEPT:       ret i32 1
define internal i32 @slots(ptr %slot_a, ptr %slot_b) {
  %pa = load ptr, ptr %slot_a
  %pb = load ptr, ptr %slot_b
  store i32 1, ptr %pa
  store i32 2, ptr %pb
  %r = load i32, ptr %pa
  ret i32 %r
}

define i32 @slots_caller() {
  %a = alloca i32
  %b = alloca i32
  %slot_a = alloca ptr
  %slot_b = alloca ptr
  store ptr %a, ptr %slot_a
  store ptr %b, ptr %slot_b
  %r = call i32 @slots(ptr %slot_a, ptr %slot_b)
  ret i32 %r
}

; DROPPED-LABEL: Function: slots
; DROPPED:       MayAlias: i32* %pa, i32* %pb
; CACHED-LABEL:  Function: slots
; CACHED:        NoAlias: i32* %pa, i32* %pb
