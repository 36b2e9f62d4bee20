; Spin-wait kernels: a loop that polls a volatile or atomic flag, or runs
; fences, never becomes a region, so the clean-up that drops effect-free
; loops never sees it; through the framework and code generation the loop
; stays as it was. A plain counted loop beside it does become a region.
; RUN: zemyx-opt -passes='loop-simplify,lcssa,hir-ssa-deconstruction,print<hir>' \
; RUN:   -disable-output %s 2>&1 | FileCheck %s --check-prefix=HIR
; RUN: zemyx-opt -S -passes='loop-simplify,lcssa,hir-ssa-deconstruction,hir-cg,verify' \
; RUN:   -force-hir-cg %s | FileCheck %s

; HIR-LABEL: Function: spin_volatile
; HIR-NOT:   region
; HIR-LABEL: Function: spin_atomic
; HIR-NOT:   region
; HIR-LABEL: Function: fences
; HIR-NOT:   region
; HIR-LABEL: Function: plain
; HIR:       region 1 {

; CHECK-LABEL: define void @spin_volatile(
; CHECK:       spin:
; CHECK-NEXT:    %f = load volatile i32, ptr addrspace(1) %flag
; CHECK-NEXT:    %wait = icmp eq i32 %f, 0
; CHECK-NEXT:    br i1 %wait, label %spin, label %done
define void @spin_volatile(ptr addrspace(1) %flag, ptr addrspace(1) %out) {
entry:
  br label %spin
spin:
  %f = load volatile i32, ptr addrspace(1) %flag, align 4
  %wait = icmp eq i32 %f, 0
  br i1 %wait, label %spin, label %done
done:
  store i32 1, ptr addrspace(1) %out, align 4
  ret void
}

; CHECK-LABEL: define void @spin_atomic(
; CHECK:       spin:
; CHECK-NEXT:    %f = load atomic i32, ptr addrspace(1) %flag acquire
; CHECK-NEXT:    %wait = icmp eq i32 %f, 0
; CHECK-NEXT:    br i1 %wait, label %spin, label %done
define void @spin_atomic(ptr addrspace(1) %flag, ptr addrspace(1) %out) {
entry:
  br label %spin
spin:
  %f = load atomic i32, ptr addrspace(1) %flag acquire, align 4
  %wait = icmp eq i32 %f, 0
  br i1 %wait, label %spin, label %done
done:
  store i32 1, ptr addrspace(1) %out, align 4
  ret void
}

; A counted loop of fences alone writes nothing, yet must stay.
; CHECK-LABEL: define void @fences(
; CHECK:       loop:
; CHECK-NEXT:    %i = phi i64
; CHECK-NEXT:    fence syncscope("workgroup") acq_rel
; CHECK-NEXT:    %i.next = add nuw nsw i64 %i, 1
define void @fences(i64 %n) {
entry:
  %any = icmp sgt i64 %n, 0
  br i1 %any, label %loop, label %exit
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  fence syncscope("workgroup") acq_rel
  %i.next = add nuw nsw i64 %i, 1
  %more = icmp slt i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  ret void
}

; CHECK-LABEL: define void @plain(
; CHECK:       region.1:
define void @plain(ptr addrspace(1) %a, i64 %n) {
entry:
  %any = icmp sgt i64 %n, 0
  br i1 %any, label %loop, label %exit
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr addrspace(1) %a, i64 %i
  store i32 0, ptr addrspace(1) %p, align 4
  %i.next = add nuw nsw i64 %i, 1
  %more = icmp slt i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  ret void
}
