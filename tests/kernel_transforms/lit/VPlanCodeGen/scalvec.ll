; The generator that follows the ScalVec analysis: a value every lane
; shares is computed once, on the first lane, and broadcast, with no vector
; instruction of its own; the lanes' own values are vector code. A plan
; holding an operation whose vector form the generator does not emit
; (integer division) is refused before any IR changes: the loop stays as
; it was.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -vplan-enable-sva-cg -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s

target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: define void @shared_value(
; CHECK:       vector.body:
; CHECK-NOT:     mul <8 x i32>
; CHECK:         %[[U:.*]] = mul i32 %n, 3
; CHECK-NEXT:    %[[INS:.*]] = insertelement <8 x i32> poison, i32 %[[U]], i64 0
; CHECK-NEXT:    %[[SPLAT:.*]] = shufflevector <8 x i32> %[[INS]], <8 x i32> poison, <8 x i32> zeroinitializer
; CHECK-NOT:     mul <8 x i32>
; CHECK:         add <8 x i32> %{{.*}}, %[[SPLAT]]
define void @shared_value(ptr %a, i32 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %u = mul i32 %n, 3
  %w = add i32 %v, %u
  store i32 %w, ptr %p, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @lane_division(
; CHECK-NOT:   vector.body
; CHECK:       sdiv i32 %v, %d
define void @lane_division(ptr %a, ptr %b) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %q = getelementptr inbounds i32, ptr %b, i64 %i
  %d = load i32, ptr %q, align 4
  %w = sdiv i32 %v, %d
  store i32 %w, ptr %p, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
