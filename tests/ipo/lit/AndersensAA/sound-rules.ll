; Loads that GVN may forward only when the points-to answers are sound. Each
; function stores a constant, writes another value through a pointer the
; analysis reaches by a lossy road, and reads the first location again: the
; read must stay (or see the second value), never fold to the first.
;
; Under the rules that make these roads plain "anywhere" (a pointer
; converted to an integer and back, put into a vector or a structure and
; taken out again, frozen, copied as two integer halves, or kept in a
; block that realloc moved), the two pointers get disjoint answers and the
; first constant is forwarded. Here the pointees escape, or the copied
; contents follow, and the answers are MayAlias.
; RUN: zemyx-opt %s -S -aa-pipeline=basic-aa,anders-aa \
; RUN:   -passes='require<anders-aa>,function(gvn)' | FileCheck %s
; The answers alone (GVN itself folds some of the round trips).
; RUN: zemyx-opt %s -disable-output -aa-pipeline=anders-aa \
; RUN:   -passes='require<anders-aa>,function(aa-eval)' -print-all-alias-modref-info 2>&1 \
; RUN:   | FileCheck %s --check-prefix=ANSWER

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

declare ptr @malloc(i64)
declare ptr @realloc(ptr, i64)

; ANSWER-LABEL: Function: integer_round_trip
; ANSWER-DAG:   MayAlias: float* %g5, float* %p
; CHECK-LABEL: define float @integer_round_trip(
; CHECK:       %r = load float, ptr %g5
; CHECK-NEXT:  ret float %r
@arr = private global [8 x float] zeroinitializer

define float @integer_round_trip(i64 %n) {
  %n1 = add i64 %n, 1
  %g4 = getelementptr inbounds float, ptr @arr, i64 %n
  %g5 = getelementptr inbounds float, ptr @arr, i64 %n1
  store float 1.0, ptr %g5
  %i = ptrtoint ptr %g4 to i64
  %j = add i64 %i, 4
  %p = inttoptr i64 %j to ptr
  store float 2.0, ptr %p
  %r = load float, ptr %g5
  ret float %r
}

; ANSWER-LABEL: Function: through_vector
; ANSWER-DAG:   MayAlias: float* %g5, float* %p
define float @through_vector() {
  %arr = alloca [8 x float]
  %g5 = getelementptr inbounds float, ptr %arr, i64 5
  store float 1.0, ptr %g5
  %v = insertelement <2 x ptr> poison, ptr %g5, i64 1
  %p = extractelement <2 x ptr> %v, i64 1
  store float 2.0, ptr %p
  %r = load float, ptr %g5
  ret float %r
}

; ANSWER-LABEL: Function: through_structure
; ANSWER-DAG:   MayAlias: float* %g5, float* %p
define float @through_structure() {
  %arr = alloca [8 x float]
  %g5 = getelementptr inbounds float, ptr %arr, i64 5
  store float 1.0, ptr %g5
  %s = insertvalue { i32, ptr } poison, ptr %g5, 1
  %p = extractvalue { i32, ptr } %s, 1
  store float 2.0, ptr %p
  %r = load float, ptr %g5
  ret float %r
}

; ANSWER-LABEL: Function: frozen
; ANSWER-DAG:   MayAlias: float* %g5, float* %p
define float @frozen() {
  %arr = alloca [8 x float]
  %g5 = getelementptr inbounds float, ptr %arr, i64 5
  store float 1.0, ptr %g5
  %p = freeze ptr %g5
  store float 2.0, ptr %p
  %r = load float, ptr %g5
  ret float %r
}

; The pointer to %x is copied as two 32-bit halves.
; CHECK-LABEL: define i32 @halves(
; CHECK:       %r = load i32, ptr %x
; CHECK-NEXT:  ret i32 %r
define i32 @halves() {
  %x = alloca i32
  store i32 1, ptr %x
  %src = alloca ptr
  %dst = alloca ptr
  store ptr %x, ptr %src
  %lo = load i32, ptr %src
  %srchi = getelementptr i8, ptr %src, i64 4
  %hi = load i32, ptr %srchi
  store i32 %lo, ptr %dst
  %dsthi = getelementptr i8, ptr %dst, i64 4
  store i32 %hi, ptr %dsthi
  %p = load ptr, ptr %dst
  store i32 2, ptr %p
  %r = load i32, ptr %x
  ret i32 %r
}

; arr[0] = &x; arr = realloc(arr, 16); *arr[0] = 2; return x;
; CHECK-LABEL: define i32 @moved_block(
; CHECK:       %r = load i32, ptr %x
; CHECK-NEXT:  ret i32 %r
define i32 @moved_block() {
  %x = alloca i32
  %arr = call ptr @malloc(i64 8)
  store ptr %x, ptr %arr
  %moved = call ptr @realloc(ptr %arr, i64 16)
  store i32 1, ptr %x
  %p = load ptr, ptr %moved
  store i32 2, ptr %p
  %r = load i32, ptr %x
  ret i32 %r
}

; Where the answers are sound and BasicAA cannot tell, they are used: the
; two pointers loaded from the slots point to different private objects.
; ANSWER-LABEL: Function: halves
; ANSWER-DAG:   MayAlias: i32* %p, i32* %x
; ANSWER-LABEL: Function: moved_block
; ANSWER-DAG:   MayAlias: i32* %p, i32* %x
; ANSWER-LABEL: Function: kept_in_memory
; ANSWER-DAG:   NoAlias: i32* %pa, i32* %pb

; CHECK-LABEL: define internal i32 @kept_in_memory(
; CHECK-NOT:   %r = load
; CHECK:       ret i32 1
define internal i32 @kept_in_memory(ptr %slot_a, ptr %slot_b) {
  %pa = load ptr, ptr %slot_a
  %pb = load ptr, ptr %slot_b
  store i32 1, ptr %pa
  store i32 2, ptr %pb
  %r = load i32, ptr %pa
  ret i32 %r
}

define i32 @kept_in_memory_caller() {
  %a = alloca i32
  %b = alloca i32
  %slot_a = alloca ptr
  %slot_b = alloca ptr
  store ptr %a, ptr %slot_a
  store ptr %b, ptr %slot_b
  %r = call i32 @kept_in_memory(ptr %slot_a, ptr %slot_b)
  ret i32 %r
}
