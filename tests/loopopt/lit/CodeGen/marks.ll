; Deconstruction's marks go, inside the regions and outside them, whether a
; region is lowered or not; only copies are replaced by what they copy.
; RUN: zemyx-opt -S -passes='loop-simplify,lcssa,hir-ssa-deconstruction,hir-cg,verify' %s \
; RUN:   | FileCheck %s --implicit-check-not=de.ssa
; RUN: zemyx-opt -S -passes='loop-simplify,lcssa,hir-ssa-deconstruction,hir-cg,verify' \
; RUN:   -force-hir-cg %s | FileCheck %s --check-prefixes=CHECK,FORCED --implicit-check-not=de.ssa

target triple = "x86_64-pc-linux"

; The address %g leaves the preheader region for the store after it: the
; live-out phi at the region's successor loses its mark too.
; CHECK-LABEL: define void @traced(
; CHECK:       %liveoutcopy = phi ptr [ %g, %loop ]
; FORCED-SAME:   , [ %{{[0-9]+}}, %afterloop.{{[0-9]+}} ]
; CHECK-NEXT:  store i32 1, ptr %liveoutcopy
define void @traced(ptr %a, i32 %n) "pre_loopopt" {
entry:
  %pos = icmp sgt i32 %n, 0
  br i1 %pos, label %ph, label %out
ph:
  %g = getelementptr inbounds i32, ptr %a, i64 9
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %w = add i32 %v, 2
  store i32 %w, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %d = icmp eq i64 %i.next, 4
  br i1 %d, label %exit, label %loop
exit:
  store i32 1, ptr %g
  br label %out
out:
  ret void
}

; An add that carries the live-out mark without being a copy keeps its sum.
; CHECK-LABEL: define i64 @marked(
; CHECK:       %s = phi i64 [ 0, %entry ], [ %s.next, %{{[0-9a-z]+}} ]
; CHECK:       %s.next = add i64 %s, %v{{$}}
; CHECK:       %r = phi i64 [ %s.next, %{{[0-9a-z]+}} ]
define i64 @marked(ptr %a, i64 %n) "pre_loopopt" {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %s = phi i64 [ 0, %entry ], [ %s.next, %loop ]
  %p = getelementptr inbounds i64, ptr %a, i64 %i
  %v = load i64, ptr %p
  %s.next = add i64 %s, %v, !out.de.ssa !0
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  %r = phi i64 [ %s.next, %loop ]
  ret i64 %r
}

!0 = !{}
