; An unsigned compare of lanes sign-extended from i32 with a bound the same
; on every lane compares the i32 lanes: with the bound's truncation when the
; bound is its own truncation sign-extended, else with the sign split
; (0x80000000 for < and >=, 0x7fffffff for <= and >), in either operand
; order; a bound from outside the loop is narrowed before the loop. Signed compares, zero extensions and the option off keep the wide
; compare.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-narrow-extended-uniform-compares=false %s | FileCheck %s --check-prefix=OFF

target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; The tree reduction's test `lid < s`, lanes first.
; CHECK-LABEL: define void @below(
; CHECK:         %narrow.bound.trunc = trunc i64 %s to i32
; CHECK-NEXT:    [[WIDE:%.*]] = sext i32 %narrow.bound.trunc to i64
; CHECK-NEXT:    %narrow.bound.fits = icmp eq i64 [[WIDE]], %s
; CHECK-NEXT:    %narrow.bound = select i1 %narrow.bound.fits, i32 %narrow.bound.trunc, i32 -2147483648
; CHECK-NEXT:    [[INS:%.*]] = insertelement <8 x i32> poison, i32 %narrow.bound, i64 0
; CHECK-NEXT:    [[SPLAT:%.*]] = shufflevector <8 x i32> [[INS]], <8 x i32> poison, <8 x i32> zeroinitializer
; CHECK-NEXT:    br label %vector.body
; CHECK:       vector.body:
; CHECK-NOT:     narrow.bound
; CHECK:         icmp ult <8 x i32> %{{.*}}, [[SPLAT]]
; CHECK-NOT:     icmp ult <8 x i64>
; OFF-LABEL:   define void @below(
; OFF:           icmp ult <8 x i64>
; OFF-NOT:       narrow.bound
define void @below(ptr %a, ptr %out, i64 %s) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ie
  %v = load i32, ptr %pa, align 4
  %x = sext i32 %v to i64
  %c = icmp ult i64 %x, %s
  %r = zext i1 %c to i32
  %po = getelementptr inbounds i32, ptr %out, i64 %ie
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %more = icmp ult i32 %i.next, 8
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; `s > x` is `x < s`; `s >= x` is `x <= s`, split at 0x7fffffff.
; CHECK-LABEL: define void @bound_first(
; CHECK-DAG:     select i1 %narrow.bound.fits, i32 %narrow.bound.trunc, i32 -2147483648
; CHECK-DAG:     select i1 %narrow.bound.fits{{[0-9]+}}, i32 %narrow.bound.trunc{{[0-9]+}}, i32 2147483647
; CHECK:       vector.body:
; CHECK:         icmp ult <8 x i32>
; CHECK:         icmp ule <8 x i32>
; CHECK-NOT:     icmp {{.*}} <8 x i64>
define void @bound_first(ptr %a, ptr %out, i64 %s) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ie
  %v = load i32, ptr %pa, align 4
  %x = sext i32 %v to i64
  %c = icmp ugt i64 %s, %x
  %d = icmp uge i64 %s, %x
  %cd = select i1 %c, i32 1, i32 0
  %dd = select i1 %d, i32 2, i32 0
  %r = or i32 %cd, %dd
  %po = getelementptr inbounds i32, ptr %out, i64 %ie
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %more = icmp ult i32 %i.next, 8
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A signed compare and a zero extension stay wide.
; CHECK-LABEL: define void @kept(
; CHECK-NOT:     narrow.bound
; CHECK:         icmp slt <8 x i64>
; CHECK:         icmp ult <8 x i64>
; CHECK-LABEL: {{^}}exit:
define void @kept(ptr %a, ptr %out, i64 %s) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ie
  %v = load i32, ptr %pa, align 4
  %x = sext i32 %v to i64
  %z = zext i32 %v to i64
  %c = icmp slt i64 %x, %s
  %d = icmp ult i64 %z, %s
  %cd = select i1 %c, i32 1, i32 0
  %dd = select i1 %d, i32 2, i32 0
  %r = or i32 %cd, %dd
  %po = getelementptr inbounds i32, ptr %out, i64 %ie
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %more = icmp ult i32 %i.next, 8
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
