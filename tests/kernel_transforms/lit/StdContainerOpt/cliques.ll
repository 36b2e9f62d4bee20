; Container markers become alias cliques of the marked loads: each marked
; load and each access through its value carries the clique numbers, and
; the accesses carry the same facts as !alias.scope/!noalias.
;
; RUN: zemyx-opt -S -passes=std-container-opt %s | FileCheck %s
; RUN: zemyx-opt -S -passes=std-container-opt -std-cont-max-refs=2 %s | FileCheck %s --check-prefix=CAPPED
; RUN: zemyx-opt -S -passes='std-container-opt<markers-only>' %s | FileCheck %s --check-prefix=CAPPED
; RUN: zemyx-opt -S -passes='std-container-opt,gvn' %s | FileCheck %s --check-prefix=GVN

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux-gnu"

declare ptr @llvm.zemyx.std.container.ptr.p0(ptr)
declare ptr @llvm.zemyx.std.container.ptr.iter.p0(ptr)

; Fields 0 and 2 cannot overlap, the unknown element may overlap either:
; cliques {1, 2} and {0, 1}.
; CHECK-LABEL: define void @three_loads(
; CHECK: %l0 = load ptr, ptr %f0, align 8, !std.container.ptr ![[N1:[0-9]+]]
; CHECK: %l1 = load ptr, ptr %f1, align 8, !std.container.ptr ![[N01:[0-9]+]]
; CHECK: %l2 = load ptr, ptr %f2, align 8, !std.container.ptr ![[N0:[0-9]+]]
; CHECK: store i32 0, ptr %l0, align 4, !alias.scope ![[S1:[0-9]+]], !noalias ![[S0:[0-9]+]], !std.container.ptr ![[N1]]
; CHECK: store i32 1, ptr %l1, align 4, !alias.scope ![[S01:[0-9]+]], !std.container.ptr ![[N01]]
; CHECK: store i32 2, ptr %l2, align 4, !alias.scope ![[S0]], !noalias ![[S1]], !std.container.ptr ![[N0]]
; CAPPED-LABEL: define void @three_loads(
; CAPPED-NOT: call ptr @llvm.zemyx
; CAPPED-NOT: !std.container.ptr
; CAPPED-NOT: !alias.scope
; CAPPED: ret void
define void @three_loads(ptr %objects, i64 %i) {
  %f0 = getelementptr inbounds [8 x ptr], ptr %objects, i64 0, i64 0
  %f1 = getelementptr inbounds [8 x ptr], ptr %objects, i64 0, i64 %i
  %f2 = getelementptr inbounds [8 x ptr], ptr %objects, i64 0, i64 2
  %l0 = load ptr, ptr %f0, align 8
  %d0 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l0)
  %l1 = load ptr, ptr %f1, align 8
  %d1 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l1)
  %l2 = load ptr, ptr %f2, align 8
  %d2 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l2)
  store i32 0, ptr %d0, align 4
  store i32 1, ptr %d1, align 4
  store i32 2, ptr %d2, align 4
  ret void
}

; Two loads of one container's data pointer share a clique; a second
; container's load has another. Accesses through their values, also
; through address computations, casts and a PHI, inherit the tags; a
; pointer loaded through a marked value, a pointer stored as a value and a
; marker of something that is no load are not tagged.
; CHECK-LABEL: define i32 @two_containers(
; CHECK: %la1 = load ptr, ptr %va, align 8, !std.container.ptr ![[N0]]
; CHECK: %la2 = load ptr, ptr %va, align 8, !std.container.ptr ![[N0]]
; CHECK: %lb1 = load ptr, ptr %vb, align 8, !std.container.ptr ![[N1]]
; CHECK: %ea = getelementptr inbounds i32, ptr %la1, i64 %i
; CHECK-NEXT: %x = load i32, ptr %ea, align 4, !alias.scope ![[SA:[0-9]+]], !noalias ![[SB:[0-9]+]], !std.container.ptr ![[N0]]
; CHECK: store i32 %x, ptr %eb, align 4, !alias.scope ![[SB]], !noalias ![[SA]], !std.container.ptr ![[N1]]
; CHECK: %inner = load ptr, ptr %la2, align 8, !alias.scope ![[SA]], !noalias ![[SB]], !std.container.ptr ![[N0]]
; CHECK-NEXT: %y = load i32, ptr %inner, align 4{{$}}
; CHECK-NEXT: store ptr %la1, ptr %out, align 8{{$}}
; CHECK: %either = phi ptr [ %la1, %left ], [ %lb1, %right ]
; CHECK-NEXT: %z = load i32, ptr %either, align 4, !alias.scope ![[SAB:[0-9]+]], !std.container.ptr ![[N01]]
; CHECK-NEXT: %w = load i32, ptr %plain, align 4{{$}}
define i32 @two_containers(i64 %i, i1 %c, ptr %out, ptr %plain) {
entry:
  %va = alloca ptr, align 8
  %vb = alloca ptr, align 8
  call void @fill(ptr %va, ptr %vb)
  %la1 = load ptr, ptr %va, align 8
  %a1 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %la1)
  %la2 = load ptr, ptr %va, align 8
  %a2 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %la2)
  %lb1 = load ptr, ptr %vb, align 8
  %b1 = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %lb1)
  %not.load = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %plain)
  %ea = getelementptr inbounds i32, ptr %a1, i64 %i
  %x = load i32, ptr %ea, align 4
  %as.int = ptrtoint ptr %b1 to i64
  %eb = inttoptr i64 %as.int to ptr
  store i32 %x, ptr %eb, align 4
  %inner = load ptr, ptr %a2, align 8
  %y = load i32, ptr %inner, align 4
  store ptr %a1, ptr %out, align 8
  br i1 %c, label %left, label %right
left:
  br label %join
right:
  br label %join
join:
  %either = phi ptr [ %a1, %left ], [ %b1, %right ]
  %z = load i32, ptr %either, align 4
  %w = load i32, ptr %not.load, align 4
  %s1 = add i32 %y, %z
  %s2 = add i32 %s1, %w
  ret i32 %s2
}

declare void @fill(ptr, ptr)

; A PHI that merges a marked value with a pointer of no container (or a
; loop PHI whose other value is not derived from one) gives what may be any
; pointer: accesses through it get no cliques, so a store through the other
; container's value is not taken as apart from them (with %other the second
; container's data and %c false, the function returns 2).
; CHECK-LABEL: define i32 @mixed_phi(
; CHECK: store i32 1, ptr %q, align 4{{$}}
; CHECK: %v = load i32, ptr %q, align 4{{$}}
; GVN-LABEL: define i32 @mixed_phi(
; GVN: ret i32 %v
define i32 @mixed_phi(ptr %x1, ptr %x2, ptr %other, i1 %c) {
entry:
  %c1 = alloca ptr
  %c2 = alloca ptr
  store ptr %x1, ptr %c1
  store ptr %x2, ptr %c2
  %a.load = load ptr, ptr %c1
  %a = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %a.load)
  %b.load = load ptr, ptr %c2
  %b = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %b.load)
  br i1 %c, label %then, label %else
then:
  br label %join
else:
  br label %join
join:
  %q = phi ptr [ %a, %then ], [ %other, %else ]
  store i32 1, ptr %q
  store i32 2, ptr %b
  %v = load i32, ptr %q
  ret i32 %v
}

; A loop walking one container's data keeps its cliques through the PHI.
; CHECK-LABEL: define void @loop_phi(
; CHECK: store i32 0, ptr %p, align 4, !alias.scope
define void @loop_phi(ptr %x1, i64 %n) {
entry:
  %c1 = alloca ptr
  store ptr %x1, ptr %c1
  %a.load = load ptr, ptr %c1
  %a = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %a.load)
  %b.load = load ptr, ptr %c1
  %b = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %b.load)
  store i32 9, ptr %b
  br label %loop
loop:
  %p = phi ptr [ %a, %entry ], [ %next, %loop ]
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  store i32 0, ptr %p
  %next = getelementptr inbounds i32, ptr %p, i64 1
  %i.next = add i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}

; With iterator markers the tags also reach the other accesses of a tagged
; access's address; never a store of the tagged pointer as a value.
; CHECK-LABEL: define void @siblings(
; CHECK: %l = load ptr, ptr %slot, align 8, !std.container.ptr.iter ![[I:[0-9]+]]
; CHECK: %again = load ptr, ptr %slot, align 8, !std.container.ptr.iter ![[I]]
; CHECK: store ptr %p, ptr %slot, align 8, !std.container.ptr.iter ![[I]]
; CHECK: store ptr %slot, ptr %out, align 8{{$}}
define void @siblings(ptr %slot, ptr %p, ptr %out) {
  %l = load ptr, ptr %slot, align 8
  %it = call ptr @llvm.zemyx.std.container.ptr.iter.p0(ptr %l)
  %again = load ptr, ptr %slot, align 8
  store ptr %p, ptr %slot, align 8
  store ptr %slot, ptr %out, align 8
  ret void
}

; Container markers alone: no sibling propagation.
; CHECK-LABEL: define void @no_iterators(
; CHECK: %l = load ptr, ptr %slot, align 8, !std.container.ptr
; CHECK: %again = load ptr, ptr %slot, align 8{{$}}
define void @no_iterators(ptr %slot) {
  %l = load ptr, ptr %slot, align 8
  %d = call ptr @llvm.zemyx.std.container.ptr.p0(ptr %l)
  %again = load ptr, ptr %slot, align 8
  ret void
}

; CHECK-DAG: ![[N1]] = !{i32 1}
; CHECK-DAG: ![[N01]] = !{i32 0, i32 1}
; CHECK-DAG: ![[N0]] = !{i32 0}
; CHECK-DAG: ![[SAB]] = !{![[SCOPE_A:[0-9]+]], ![[SCOPE_B:[0-9]+]]}
; CHECK-DAG: ![[SA]] = !{![[SCOPE_A]]}
; CHECK-DAG: ![[SB]] = !{![[SCOPE_B]]}
; CHECK-DAG: ![[SCOPE_A]] = distinct !{![[SCOPE_A]], ![[DOMAIN:[0-9]+]], !"clique 0"}
; CHECK-DAG: ![[SCOPE_B]] = distinct !{![[SCOPE_B]], ![[DOMAIN]], !"clique 1"}
; CHECK-DAG: ![[DOMAIN]] = distinct !{![[DOMAIN]], !"two_containers.std.container.ptr"}
