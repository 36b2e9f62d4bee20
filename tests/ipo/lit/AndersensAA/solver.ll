; The solver: a copy cycle whose nodes reach equal sets becomes one node;
; what a pointer that may point anywhere points to may hold anything; an
; indirect call links only targets whose arity matches, and a variadic
; target receives the extra pointers in its vararg node.
; RUN: zemyx-opt %s -disable-output -passes='require<anders-aa>' \
; RUN:   -print-anders-points-to 2>&1 | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

@one_result = internal global i32 0
@two_result = internal global i32 0
@var_result = internal global i32 0
@table = internal global [3 x ptr] [ptr @one, ptr @two, ptr @var]

define internal ptr @one(ptr %x) {
  ret ptr @one_result
}
define internal ptr @two(ptr %x, ptr %y) {
  ret ptr @two_result
}
define internal ptr @var(ptr %x, ...) {
  ret ptr @var_result
}

; The cycle p -> q -> r -> p reaches equal sets before the object that
; comes the long way round arrives, which makes another pass that searches.
define void @cycle(i64 %n, i1 %c) {
entry:
  %a = alloca [4 x i32]
  %b = alloca [4 x i32]
  %b1 = getelementptr i32, ptr %b, i64 1
  %b2 = getelementptr i32, ptr %b1, i64 1
  %b3 = getelementptr i32, ptr %b2, i64 1
  %b4 = getelementptr i32, ptr %b3, i64 1
  %b5 = getelementptr i32, ptr %b4, i64 1
  %b6 = getelementptr i32, ptr %b5, i64 1
  %b7 = getelementptr i32, ptr %b6, i64 1
  br i1 %c, label %loop, label %other
other:
  br label %loop
loop:
  %p = phi ptr [ %a, %entry ], [ %r, %loop ], [ %b7, %other ]
  %q = getelementptr i32, ptr %p, i64 1
  %r = getelementptr i32, ptr %q, i64 1
  %done = icmp eq ptr %r, null
  br i1 %done, label %exit, label %loop
exit:
  ret void
}

define void @closure(i1 %c, ptr %outside) {
  %b = alloca i32
  %s = select i1 %c, ptr %b, ptr %outside
  store i32 0, ptr %s
  ret void
}

define ptr @calls(i64 %i, ptr %v) {
  %slot = getelementptr [3 x ptr], ptr @table, i64 0, i64 %i
  %f = load ptr, ptr %slot
  %r1 = call ptr %f(ptr %v)
  %loc = alloca i32
  %r2 = call ptr %f(ptr %v, ptr %v)
  %r3 = call ptr (ptr, ptr, ptr) %f(ptr %v, ptr %loc, ptr %v)
  ret ptr %r1
}

; CHECK-LABEL: Points-to Graph Dump
; The three members of the cycle share one representative.
; CHECK-DAG: ([[R:[0-9]+]]): [2] cycle:p	--> ({{[0-9]+}}): cycle:a<mem>, ({{[0-9]+}}): cycle:b<mem>
; CHECK-DAG: cycle:q	--> same as ([[R]]) cycle:p
; CHECK-DAG: cycle:r	--> same as ([[R]]) cycle:p
; CHECK-DAG: [1] closure:b<mem>	--> (0): <universal>
; CHECK-DAG: [2] closure:s	--> (0): <universal>, ({{[0-9]+}}): closure:b<mem>
; Each call reaches the targets of its arity and the variadic one.
; CHECK-DAG: [2] calls:r1	--> ({{[0-9]+}}): one_result<mem>, ({{[0-9]+}}): var_result<mem>
; CHECK-DAG: [2] calls:r2	--> ({{[0-9]+}}): two_result<mem>, ({{[0-9]+}}): var_result<mem>
; CHECK-DAG: [1] calls:r3	--> ({{[0-9]+}}): var_result<mem>
; CHECK-DAG: var:vararg	--> (0): <universal>, ({{[0-9]+}}): calls:loc<mem>
