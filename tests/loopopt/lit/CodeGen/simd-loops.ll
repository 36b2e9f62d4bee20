; SIMD-directive loops through HIR and back: the directive calls are made
; again with their clauses, the exit takes the new entry's token, and the
; unit-stride latch compares the incremented IV with the bound plus one.
; RUN: zemyx-opt -S -passes='loop-simplify,lcssa,hir-ssa-deconstruction,hir-cg,verify' \
; RUN:   -force-hir-cg %s | FileCheck %s

; CHECK-LABEL: define void @simd.plain(
; CHECK:       region.1:
; CHECK:         %[[TOKEN:[0-9]+]] = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.PRIVATE"(ptr %x) ]
; CHECK:         %[[UB:[0-9]+]] = add i64 %{{[0-9]+}}, 1
; CHECK:       loop.[[L:[0-9]+]]:
; CHECK:         %nextivloop.[[L]] = add nuw nsw i64 %[[IV:[0-9]+]], 1
; CHECK:         %condloop.[[L]] = icmp ne i64 %nextivloop.[[L]], %[[UB]]
; CHECK-NEXT:    br i1 %condloop.[[L]], label %loop.[[L]], label %afterloop.[[L]]
; CHECK:       afterloop.[[L]]:
; CHECK-NEXT:    call void @llvm.directive.region.exit(token %[[TOKEN]]) [ "DIR.OMP.END.SIMD"() ]
define void @simd.plain(ptr %a, i64 %n) {
entry:
  %x = alloca i32
  br label %dir.begin
dir.begin:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.PRIVATE"(ptr %x) ]
  br label %pre
pre:
  br label %loop
loop:
  %i = phi i64 [ 0, %pre ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %w = add i32 %v, 3
  store i32 %w, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ne i64 %i.next, %n
  br i1 %c, label %loop, label %loop.exit
loop.exit:
  br label %dir.end
dir.end:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  br label %exit
exit:
  ret void
}

; A stride of two is normalised to one: the bound 49 plus one is folded.
; CHECK-LABEL: define void @simd.by.two(
; CHECK:       loop.[[L:[0-9]+]]:
; CHECK:         %nextivloop.[[L]] = add nuw nsw i64 %{{[0-9]+}}, 1
; CHECK:         %condloop.[[L]] = icmp ne i64 %nextivloop.[[L]], 50
define void @simd.by.two(ptr %a) {
entry:
  br label %dir.begin
dir.begin:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %pre
pre:
  br label %loop
loop:
  %i = phi i64 [ 0, %pre ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  store i32 1, ptr %p
  %i.next = add nuw nsw i64 %i, 2
  %c = icmp ult i64 %i.next, 100
  br i1 %c, label %loop, label %loop.exit
loop.exit:
  br label %dir.end
dir.end:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  br label %exit
exit:
  ret void
}

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
