; Node numbering, the initial constraints and the dump texts: globals (object
; node, then value node), aliases, then each function's block (value,
; return, vararg, pointer-like formals) and one node per instruction, an
; alloca's object right after it.
; RUN: zemyx-opt %s -disable-output -aa-pipeline=anders-aa \
; RUN:   -passes='require<anders-aa>' -anders-offline-opt=false -print-anders-constraints \
; RUN:   -print-anders-points-to 2>&1 | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

@g = internal global ptr @h
@h = global i32 0
@al = alias i32, ptr @h

declare ptr @ext(ptr)

define internal ptr @f(ptr %p, i32 %n, ...) {
  %a = alloca ptr
  store ptr %p, ptr %a
  %l = load ptr, ptr %a
  ret ptr %l
}

define void @k(ptr %q) {
  %r = call ptr (ptr, i32, ...) @f(ptr %q, i32 1, ptr @h)
  ret void
}

; CHECK-LABEL: Constraints Dump
; CHECK-NEXT: Constraints:
; CHECK-NEXT: <universal> = &<universal> (Addressof)
; CHECK-NEXT: *<universal> = <universal> (Store)
; CHECK-NEXT: <nullptr> = &<null> (Addressof)
; CHECK-NEXT: g = &g<mem> (Addressof)
; CHECK-NEXT: g<mem> = h (Copy)
; CHECK-NEXT: h = &h<mem> (Addressof)
; CHECK-NEXT: h<mem> = <universal> (Copy)
; CHECK-NEXT: f:a = &f:a<mem> (Addressof)
; CHECK-NEXT: *f:a = f:p (Store)
; CHECK-NEXT: f:l = *f:a (Load)
; CHECK-NEXT: f:retval = f:l (Copy)
; CHECK-NEXT: k:r = f:retval (Copy)
; CHECK-NEXT: f:p = k:q (Copy)
; CHECK-NEXT: f:vararg = h (Copy)
; CHECK-NEXT: k:q = <universal> (Copy)
; CHECK-NEXT: artificial{{.*}} = <universal> (Copy)
; CHECK-NEXT: artificial{{.*}} = h (Copy)
; CHECK-NEXT: h = artificial{{.*}} (Copy)
; CHECK-NEXT: Points-to Graph Dump
; CHECK-NEXT: Points-to graph:24
; CHECK-NEXT: (0): [1] <universal>	--> (0): <universal>
; CHECK-NEXT: (1): [1] <nullptr>	--> (2): <null>
; CHECK-NEXT: (2): [0] <null>	-->
; CHECK-NEXT: (3): [2] g<mem>	--> (0): <universal>, (5): h<mem>
; CHECK-NEXT: (4): [1] g	--> (3): g<mem>
; CHECK-NEXT: (5): [1] h<mem>	--> (0): <universal>
; The alias and its aliasee copy into each other: one cycle, one node.
; CHECK-NEXT: (6): h	--> same as (7) artificial
; CHECK-NEXT: (7): [2] artificial{{.*}}	--> (0): <universal>, (5): h<mem>
; CHECK-NEXT: (8): [0] artificial
; CHECK-NEXT: (9): [0] ext:retval	-->
; CHECK-NEXT: (10): [0] ext:%0	-->
; CHECK-NEXT: (11): [0] artificial
; CHECK-NEXT: (12): [1] f:retval	--> (0): <universal>
; CHECK-NEXT: (13): [2] f:vararg	--> (0): <universal>, (5): h<mem>
; CHECK-NEXT: (14): [1] f:p	--> (0): <universal>
; CHECK-NEXT: (15): [1] f:a	--> (16): f:a<mem>
; CHECK-NEXT: (16): [1] f:a<mem>	--> (0): <universal>
; CHECK-NEXT: (17): [0] artificial
; CHECK-NEXT: (18): [1] f:l	--> (0): <universal>
; CHECK-NEXT: (19): [0] artificial
; CHECK-NEXT: (20): [0] artificial
; CHECK-NEXT: (21): [1] k:q	--> (0): <universal>
; CHECK-NEXT: (22): [1] k:r	--> (0): <universal>
; CHECK-NEXT: (23): [0] artificial
; CHECK-LABEL: Final Constraints Dump
