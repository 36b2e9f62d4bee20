; Alias answers: a pointer that may point anywhere does not alias a pointer
; to a local object that never escaped, but may alias one that escaped; two
; pointers that may only be null do not alias; a pointer with no known
; pointee may alias anything. Constant memory: a location whose pointees
; are constant globals (and the null object) is never written.
; RUN: zemyx-opt %s -disable-output -aa-pipeline=anders-aa \
; RUN:   -passes='require<anders-aa>,function(aa-eval)' -print-all-alias-modref-info \
; RUN:   -anders-ignore-nullptr=false 2>&1 | FileCheck %s
; RUN: zemyx-opt %s -disable-output -aa-pipeline=anders-aa \
; RUN:   -passes='require<anders-aa>,function(aa-eval)' -anders-ignore-nullptr=false \
; RUN:   -print-anders-alias-queries -print-anders-const-mem-queries 2>&1 \
; RUN:   | FileCheck %s --check-prefix=TRACE

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

@table = internal constant [2 x i32] [i32 1, i32 2]
@other = internal constant [2 x i32] [i32 3, i32 4]

declare void @unknown(ptr)
declare void @sink()

define void @escape(ptr %anywhere) {
  %local = alloca i32
  %escaped = alloca i32
  call void @unknown(ptr %escaped)
  store i32 1, ptr %local
  store i32 2, ptr %escaped
  store i32 3, ptr %anywhere
  ret void
}
; CHECK-LABEL: Function: escape
; CHECK-DAG: NoAlias: i32* %anywhere, i32* %local
; CHECK-DAG: MayAlias: i32* %anywhere, i32* %escaped
; CHECK-DAG: NoAlias: i32* %escaped, i32* %local

define void @nulls(i1 %c, i1 %d) {
entry:
  %n1 = select i1 %c, ptr null, ptr null
  %n2 = select i1 %d, ptr null, ptr null
  br i1 %c, label %a, label %b
a:
  br label %join
b:
  br label %join
join:
  %none = phi ptr [ undef, %a ], [ undef, %b ]
  %x = alloca i32
  store i32 0, ptr %n1
  store i32 0, ptr %n2
  store i32 0, ptr %none
  store i32 0, ptr %x
  ret void
}
; CHECK-LABEL: Function: nulls
; CHECK-DAG: NoAlias: i32* %n1, i32* %n2
; CHECK-DAG: MayAlias: i32* %n1, i32* %none
; CHECK-DAG: MayAlias: i32* %none, i32* %x

define i32 @constant(i1 %c, i1 %d) {
  %t = select i1 %c, ptr @table, ptr @other
  %tn = select i1 %d, ptr %t, ptr null
  %x = alloca i32
  %w = select i1 %d, ptr %t, ptr %x
  %v1 = load i32, ptr %t
  %v2 = load i32, ptr %tn
  %v3 = load i32, ptr %w
  call void @sink()
  ret i32 %v1
}
; CHECK-LABEL: Function: constant
; CHECK-DAG: NoModRef: Ptr: i32* %t <-> call void @sink()
; CHECK-DAG: NoModRef: Ptr: i32* %tn <-> call void @sink()
; CHECK-DAG: ModRef: Ptr: i32* %w <-> call void @sink()

; TRACE:      Alias_Begin
; TRACE-NEXT: Loc 1: %escaped = alloca i32
; TRACE-NEXT: Loc 2: %local = alloca i32
; TRACE-NEXT: Node 1: escape:escaped
; TRACE-NEXT: Node 2: escape:local
; TRACE-NEXT: Result: NoAlias -- from escape analysis
; TRACE-NEXT: Alias_End
; TRACE-NEXT: Alias_Begin
; TRACE-NEXT: Loc 1: ptr %anywhere
; TRACE-NEXT: Loc 2: %local = alloca i32
; TRACE-NEXT: Node 1: escape:anywhere
; TRACE-NEXT: Node 2: escape:local
; TRACE-NEXT: Result: NoAlias -- from escape analysis
; TRACE-NEXT: Alias_End
; TRACE-NEXT: Alias_Begin
; TRACE-NEXT: Loc 1: ptr %anywhere
; TRACE-NEXT: Loc 2: %escaped = alloca i32
; TRACE-NEXT: Node 1: escape:anywhere
; TRACE-NEXT: Node 2: escape:escaped
; TRACE-NEXT: one of them is Universal and the other one escapes
; TRACE-NEXT: Alias_End
; TRACE:      Loc : %t = select
; TRACE-NEXT: Node : constant:t
; TRACE-NEXT: Pointee : table<mem>
; TRACE-NEXT: Pointee : other<mem>
; TRACE-NEXT: Result: NoModRef
; TRACE-NEXT: ConstMem_End

; Subscript and fake-load calls, declared with type suffixes as the passes
; write them, are address computations on their base: the address points
; where the base does, so it does not alias another object that escaped. A
; non-exact subscript is a call of unknown code, and a vector result points
; anywhere.
define void @addresses(i64 %i, <2 x i64> %v) {
  %a = alloca [8 x i32]
  %b = alloca i32
  call void @unknown(ptr %b)
  %sa = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8 0, i64 0, i64 4, ptr elementtype(i32) %a, i64 %i, i64 8)
  %fa = call ptr @llvm.zemyx.fakeload.p0(ptr %a, metadata !0)
  %na = call ptr @llvm.zemyx.subscript.nonexact.p0.i64.i64.p0.i64.i64(i8 0, i64 0, i64 3, ptr elementtype(i8) %a, i64 %i, i64 8)
  %va = call <2 x ptr> @llvm.zemyx.subscript.v2p0.i64.i64.p0.v2i64.i64(i8 0, i64 0, i64 4, ptr elementtype(i32) %a, <2 x i64> %v, i64 8)
  %wa = extractelement <2 x ptr> %va, i32 0
  store i32 0, ptr %b
  store i32 1, ptr %sa
  store i32 2, ptr %fa
  store i32 3, ptr %na
  store i32 4, ptr %wa
  ret void
}
; CHECK-LABEL: Function: addresses
; CHECK-DAG: NoAlias: i32* %b, i32* %sa
; CHECK-DAG: NoAlias: i32* %b, i32* %fa
; CHECK-DAG: MayAlias: i32* %fa, i32* %sa
; CHECK-DAG: MayAlias: i32* %b, i32* %na
; CHECK-DAG: MayAlias: i32* %b, i32* %wa

declare ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8, i64, i64, ptr, i64, i64)
declare ptr @llvm.zemyx.subscript.nonexact.p0.i64.i64.p0.i64.i64(i8, i64, i64, ptr, i64, i64)
declare <2 x ptr> @llvm.zemyx.subscript.v2p0.i64.i64.p0.v2i64.i64(i8, i64, i64, ptr, <2 x i64>, i64)
declare ptr @llvm.zemyx.fakeload.p0(ptr, metadata)

!0 = !{!"int", !1}
!1 = !{!"root"}
