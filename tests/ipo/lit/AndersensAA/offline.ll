; The offline constraint optimisation, one function per edge case: what
; reaches the solver (the final dump) and what it unites (the points-to
; graph), with the phase on and, for comparison, off.
; RUN: zemyx-opt %s -disable-output -passes='require<anders-aa>' \
; RUN:   -print-anders-constraints -print-anders-points-to 2>&1 | FileCheck %s
; RUN: zemyx-opt %s -disable-output -passes='require<anders-aa>' \
; RUN:   -anders-offline-opt=false -print-anders-constraints \
; RUN:   -print-anders-points-to 2>&1 | FileCheck %s --check-prefix=OFF

@g = internal global ptr null

; A cycle of pointers that point nowhere (label 0): the copies between them,
; the store through one (destination label 0) and the store of one
; (source label 0) are dropped.
define void @nowhere(ptr %x, ptr %s) {
entry:
  br label %loop
loop:
  %a = phi ptr [ poison, %entry ], [ %b, %loop ]
  %b = getelementptr i8, ptr %a, i64 1
  store ptr %x, ptr %a
  store ptr %a, ptr %s
  %c = icmp eq ptr %b, %x
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; Two direct copies of one source are united with it; their copies become
; self-copies and go, and the two stores become one.
define void @copies(ptr %s) {
  %v = load ptr, ptr %s
  %c1 = getelementptr i8, ptr %v, i64 1
  %c2 = getelementptr i8, ptr %v, i64 2
  store ptr %c1, ptr @g
  store ptr %c2, ptr @g
  ret void
}

; The argument and the result of an indirect call keep nodes of their own,
; although the argument is a plain copy of %v.
define void @indirect(ptr %fp, ptr %s) {
  %v = load ptr, ptr %s
  %a1 = getelementptr i8, ptr %v, i64 1
  %r = call ptr %fp(ptr %a1)
  %x = getelementptr i8, ptr %r, i64 1
  store ptr %x, ptr @g
  ret void
}

; A function's block (return node, formals) stays in order and whole, though
; both formals receive the same single source.
define internal ptr @blk(ptr %p, ptr %q) {
  store ptr %p, ptr @g
  store ptr %q, ptr @g
  ret ptr %p
}

define void @callsblk(ptr %s) {
  %v = load ptr, ptr %s
  %r = call ptr @blk(ptr %v, ptr %v)
  ret void
}

; %slot's only constraint is its address, so it points to its object alone:
; the store and the load through it become copies into and out of the
; object, whose contents are %l's. %l joins the object's node (the object
; stays its own representative) and the copy out of it goes. Then nothing
; reads %slot: its node starts with its object and its address leaves the
; list. The stores through @g become copies into its object.
define void @known(ptr %s) {
  %slot = alloca ptr
  %v = load ptr, ptr %s
  store ptr %v, ptr %slot
  %l = load ptr, ptr %slot
  store ptr %l, ptr @g
  ret void
}

; The load and the store through %p close a cycle with the dereference of
; %p: the solver collapses %p's targets into the cycle's smallest member,
; %x. The cycle of %y and %z holds no dereference: %y's targets stay apart.
define void @hybrid(i1 %c) {
entry:
  %o1 = alloca ptr
  %o2 = alloca ptr
  %o3 = alloca ptr
  %o4 = alloca ptr
  %p = select i1 %c, ptr %o1, ptr %o2
  %x = load ptr, ptr %p
  store ptr %x, ptr %p
  br label %loop
loop:
  %y = phi ptr [ %o3, %entry ], [ %z, %loop ]
  %z = select i1 %c, ptr %y, ptr %o4
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; CHECK-LABEL: {{^}} Constraints Dump
; CHECK:      nowhere:a = nowhere:b (Copy)
; CHECK-NEXT: nowhere:b = nowhere:a (Copy)
; CHECK-NEXT: *nowhere:a = nowhere:x (Store)
; CHECK-NEXT: *nowhere:s = nowhere:a (Store)
; CHECK-NEXT: copies:v = *copies:s (Load)
; CHECK-NEXT: copies:c1 = copies:v (Copy)
; CHECK-NEXT: copies:c2 = copies:v (Copy)
; CHECK-NEXT: *g = copies:c1 (Store)
; CHECK-NEXT: *g = copies:c2 (Store)

; The special nodes keep their numbers.
; CHECK-LABEL: Points-to Graph Dump
; CHECK:      (0): [1] <universal> --> (0): <universal>
; CHECK-NEXT: (1): [1] <nullptr> --> (2): <null>
; CHECK-NEXT: (2): [0] <null> -->
; CHECK:      ([[#B:]]): [1] blk:retval --> (0): <universal>
; CHECK-NEXT: ([[#B+1]]): [1] blk:p --> (0): <universal>
; CHECK-NEXT: ([[#B+2]]): [1] blk:q --> (0): <universal>
; CHECK:      ([[#O:]]): [1] known:slot<mem> --> (0): <universal>
; CHECK:      hybrid:o1<mem> --> same as ([[#X:]]) hybrid:x
; CHECK-NEXT: hybrid:o2<mem> --> same as ([[#X]]) hybrid:x
; CHECK-NEXT: [0] hybrid:o3<mem> -->
; CHECK-NEXT: [0] hybrid:o4<mem> -->
; CHECK:      [0] nowhere:a -->
; CHECK-NEXT: [0] nowhere:b -->
; CHECK:      ([[#V:]]): [1] copies:v --> (0): <universal>
; CHECK-NEXT: copies:c1 --> same as ([[#V]]) copies:v
; CHECK-NEXT: copies:c2 --> same as ([[#V]]) copies:v
; CHECK:      [1] indirect:v --> (0): <universal>
; CHECK-NEXT: [1] indirect:a1 --> (0): <universal>
; CHECK-NEXT: [1] indirect:r --> (0): <universal>
; CHECK:      [1] known:slot --> ([[#O]]): known:slot<mem>
; CHECK:      known:l --> same as ([[#O]]) known:slot<mem>
; CHECK:      ([[#X]]): [0] hybrid:x -->
; CHECK:      [2] hybrid:y --> ([[#]]): hybrid:o3<mem>, ([[#]]): hybrid:o4<mem>

; CHECK-LABEL: Final Constraints Dump
; CHECK-NOT:  nowhere:a
; CHECK-NOT:  nowhere:b
; CHECK-NOT:  copies:c
; CHECK:      copies:v = *copies:s (Load)
; CHECK-NEXT: g<mem> = copies:v (Copy)
; CHECK-NEXT: indirect:v = *indirect:s (Load)
; CHECK-NEXT: indirect:a1 = indirect:v (Copy)
; CHECK-NEXT: indirect:x = indirect:r (Copy)
; CHECK-NEXT: g<mem> = indirect:x (Copy)
; CHECK-NEXT: g<mem> = blk:p (Copy)
; CHECK-NEXT: g<mem> = blk:q (Copy)
; CHECK-NEXT: blk:retval = blk:p (Copy)
; CHECK-NEXT: callsblk:v = *callsblk:s (Load)
; CHECK-NEXT: callsblk:r = blk:retval (Copy)
; CHECK-NEXT: blk:p = callsblk:v (Copy)
; CHECK-NEXT: blk:q = callsblk:v (Copy)
; CHECK-NOT:  known:slot = &known:slot<mem>
; CHECK:      known:v = *known:s (Load)
; CHECK-NEXT: known:slot<mem> = known:v (Copy)
; CHECK-NEXT: g<mem> = known:slot<mem> (Copy)
; CHECK-NOT:  nowhere:a
; CHECK-NOT:  nowhere:b
; CHECK-NOT:  copies:c
; CHECK-NOT:  known:slot =
; CHECK-NOT:  known:l

; With the phase off only duplicates go, and nothing is united before
; solving.
; OFF-LABEL: Points-to Graph Dump
; OFF:       [0] hybrid:o1<mem> -->
; OFF:       [0] hybrid:o2<mem> -->
; OFF-LABEL: Final Constraints Dump
; OFF:       nowhere:a = nowhere:b (Copy)
; OFF-NEXT:  nowhere:b = nowhere:a (Copy)
; OFF-NEXT:  *nowhere:a = nowhere:x (Store)
; OFF-NEXT:  *nowhere:s = nowhere:a (Store)
; OFF-NEXT:  copies:v = *copies:s (Load)
; OFF-NEXT:  copies:c1 = copies:v (Copy)
; OFF-NEXT:  copies:c2 = copies:v (Copy)
; OFF:       *known:slot = known:v (Store)
; OFF-NEXT:  known:l = *known:slot (Load)
; OFF-NEXT:  *g = known:l (Store)
