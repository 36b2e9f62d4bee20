; IR the model reads as "anywhere": integer constants made pointers,
; frozen and extracted values, stores of pointer vectors, scalable vectors,
; target-extension values, and constants the analysis has no rule for. Every
; answer about them is MayAlias, never an assertion; an unknown constant is
; reported only when asked, and still points anywhere.
; RUN: zemyx-opt %s -disable-output -aa-pipeline=anders-aa \
; RUN:   -passes='require<anders-aa>,function(aa-eval)' -print-all-alias-modref-info \
; RUN:   2>&1 | FileCheck %s
; RUN: zemyx-opt %s -disable-output -aa-pipeline=anders-aa \
; RUN:   -passes='require<anders-aa>,function(aa-eval)' -print-all-alias-modref-info \
; RUN:   -skip-anders-unreachable-asserts=false 2>&1 | FileCheck %s --check-prefixes=CHECK,REPORT
; RUN: zemyx-opt %s -disable-output -aa-pipeline=anders-aa \
; RUN:   -passes='require<anders-aa>,function(aa-eval)' 2>&1 | not grep "not yet handled"

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

@g = internal global [4 x i32] zeroinitializer

define internal void @callee() {
  ret void
}

define void @unusual(ptr %arg, <vscale x 2 x ptr> %scalable, target("spirv.Event") %event) {
  %local = alloca [4 x i32]
  %fromint = getelementptr i32, ptr inttoptr (i64 4096 to ptr), i64 1
  %frozen = freeze ptr %local
  %pair = insertvalue { ptr, i32 } poison, ptr @g, 0
  %extracted = extractvalue { ptr, i32 } %pair, 0
  %vec = insertelement <2 x ptr> poison, ptr %local, i64 0
  %slot = alloca <2 x ptr>
  store <2 x ptr> %vec, ptr %slot
  %reloaded = load ptr, ptr %slot
  %lane = extractelement <vscale x 2 x ptr> %scalable, i64 0
  %unknown = select i1 true, ptr dso_local_equivalent @callee, ptr %local
  store i32 1, ptr %fromint
  store i32 2, ptr %frozen
  store i32 3, ptr %extracted
  store i32 4, ptr %reloaded
  store i32 5, ptr %lane
  store i32 6, ptr %unknown
  store i32 7, ptr %local
  store i32 8, ptr @g
  ret void
}

; REPORT: Constant not yet handled: ptr dso_local_equivalent @callee
; CHECK-LABEL: Function: unusual
; CHECK-DAG: MayAlias: i32* %fromint, i32* %local
; CHECK-DAG: MayAlias: i32* %frozen, i32* %local
; CHECK-DAG: MayAlias: i32* %extracted, i32* @g
; CHECK-DAG: MayAlias: i32* %local, i32* %reloaded
; CHECK-DAG: MayAlias: i32* %lane, i32* %local
; CHECK-DAG: MayAlias: i32* %local, i32* %unknown

; Calls named as the address calls but of another shape (no base argument,
; a base that is no pointer) are ordinary calls: they point anywhere, and
; no operand past the arguments is read as a base.
declare void @keep(ptr)
declare ptr @llvm.zemyx.fakeload.p0()
declare ptr @llvm.zemyx.subscript.p0.i64(i8, i64, i64, i64)

define void @misshapen() {
  %local = alloca i32
  call void @keep(ptr %local)
  %none = call ptr @llvm.zemyx.fakeload.p0()
  %int = call ptr @llvm.zemyx.subscript.p0.i64(i8 0, i64 0, i64 4, i64 8)
  %l0 = load i32, ptr %local
  %l1 = load i32, ptr %none
  %l2 = load i32, ptr %int
  ret void
}
; CHECK-LABEL: Function: misshapen
; CHECK-DAG: MayAlias: i32* %local, i32* %none
; CHECK-DAG: MayAlias: i32* %int, i32* %local
