; Running reductions: the lanes' prefix, then the value carried from the
; last vector iteration; an exclusive scan first moves the prefix up by one
; lane. The prefix is built from moves within 128-bit blocks (shifts by 1,
; 2, ... lanes inside each block, then every lane of an odd chunk of B, 2B,
; ... lanes takes in the last lane of the chunk below it), or, with
; -vplan-blockwise-running-prefix=false, in log2(VF) rounds shifting the
; whole vector by 1, VF/2, 2, ...; the identity fills the emptied lanes.
; At VF 4 with 32-bit lanes the two are the same. The carry is the last
; lane, plus the last lane's own element for an exclusive scan; it is the
; final stored after the loop. The carry's last lane is taken before the
; carried value is added, and the carried value added to it as a scalar:
; the next iteration waits for one scalar add, not for an extraction and a
; broadcast.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s --check-prefixes=CHECK,BLOCK
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -vplan-blockwise-running-prefix=false -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s --check-prefixes=CHECK,ROUNDS

target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: define void @inclusive_add_vf8(
; CHECK:       vector.body:
; CHECK-NEXT:    %[[ACC:.*]] = phi i32 [ %[[START:.*]], %{{.*}} ], [ %[[CARRY:.*]], %{{.*}} ]
; CHECK:         store <8 x i32> zeroinitializer, ptr %r.vec
; CHECK:         %[[X:.*]] = load <8 x i32>, ptr %r.vec, align 1
; BLOCK-NEXT:    %[[S1:.*]] = shufflevector <8 x i32> %[[X]], <8 x i32> zeroinitializer, <8 x i32> <i32 8, i32 0, i32 1, i32 2, i32 12, i32 4, i32 5, i32 6>
; BLOCK-NEXT:    %[[P1:.*]] = add <8 x i32> %[[X]], %[[S1]]
; BLOCK-NEXT:    %[[S2:.*]] = shufflevector <8 x i32> %[[P1]], <8 x i32> zeroinitializer, <8 x i32> <i32 8, i32 9, i32 0, i32 1, i32 12, i32 13, i32 4, i32 5>
; BLOCK-NEXT:    %[[P2:.*]] = add <8 x i32> %[[P1]], %[[S2]]
; BLOCK-NEXT:    %[[S4:.*]] = shufflevector <8 x i32> %[[P2]], <8 x i32> zeroinitializer, <8 x i32> <i32 8, i32 9, i32 10, i32 11, i32 3, i32 3, i32 3, i32 3>
; BLOCK-NEXT:    %[[P:.*]] = add <8 x i32> %[[P2]], %[[S4]]
; ROUNDS-NEXT:   %[[S1:.*]] = shufflevector <8 x i32> %[[X]], <8 x i32> zeroinitializer, <8 x i32> <i32 8, i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6>
; ROUNDS-NEXT:   %[[P1:.*]] = add <8 x i32> %[[X]], %[[S1]]
; ROUNDS-NEXT:   %[[S4:.*]] = shufflevector <8 x i32> %[[P1]], <8 x i32> zeroinitializer, <8 x i32> <i32 8, i32 9, i32 10, i32 11, i32 0, i32 1, i32 2, i32 3>
; ROUNDS-NEXT:   %[[P4:.*]] = add <8 x i32> %[[P1]], %[[S4]]
; ROUNDS-NEXT:   %[[S2:.*]] = shufflevector <8 x i32> %[[P4]], <8 x i32> zeroinitializer, <8 x i32> <i32 8, i32 9, i32 0, i32 1, i32 2, i32 3, i32 4, i32 5>
; ROUNDS-NEXT:   %[[P:.*]] = add <8 x i32> %[[P4]], %[[S2]]
; CHECK-NEXT:    %[[SCANNED:.*]] = add <8 x i32> %[[P]], %broadcast.splat
; CHECK-NEXT:    store <8 x i32> %[[SCANNED]], ptr %r.vec
; CHECK-NEXT:    %[[LAST:.*]] = extractelement <8 x i32> %[[P]], i32 7
; CHECK-NEXT:    %[[CARRY]] = add i32 %[[LAST]], %[[ACC]]
; CHECK:         %[[FINAL:.*]] = phi i32 [ %[[CARRY]], %{{.*}} ]
; CHECK-NEXT:    store i32 %[[FINAL]], ptr %r
define void @inclusive_add_vf8(ptr %a, ptr %b, ptr %res) {
entry:
  %r = alloca i32
  %r0 = load i32, ptr %res
  store i32 %r0, ptr %r
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.REDUCTION.ADD:INSCAN.TYPED"(ptr %r, i32 0, i32 1, i64 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %rv = load i32, ptr %r
  %rn = add i32 %rv, %v
  store i32 %rn, ptr %r
  br label %scan
scan:
  %s = call token @llvm.directive.region.entry() [ "DIR.OMP.SCAN"(), "QUAL.OMP.INCLUSIVE"(ptr %r, i64 1) ]
  br label %scan.end
scan.end:
  call void @llvm.directive.region.exit(token %s) [ "DIR.OMP.END.SCAN"() ]
  %q = getelementptr i32, ptr %b, i64 %i
  %o = load i32, ptr %r
  store i32 %o, ptr %q
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %rf = load i32, ptr %r
  store i32 %rf, ptr %res
  ret void
}

; 64-bit lanes, two to a block: one move within blocks, then chunks of 2
; and 4 lanes take in the last lane of the chunk below them.
; CHECK-LABEL: define void @inclusive_add_i64_vf8(
; CHECK:         %[[X:.*]] = load <8 x i64>, ptr %r.vec, align 1
; BLOCK-NEXT:    %[[S1:.*]] = shufflevector <8 x i64> %[[X]], <8 x i64> zeroinitializer, <8 x i32> <i32 8, i32 0, i32 10, i32 2, i32 12, i32 4, i32 14, i32 6>
; BLOCK-NEXT:    %[[P1:.*]] = add <8 x i64> %[[X]], %[[S1]]
; BLOCK-NEXT:    %[[S2:.*]] = shufflevector <8 x i64> %[[P1]], <8 x i64> zeroinitializer, <8 x i32> <i32 8, i32 9, i32 1, i32 1, i32 12, i32 13, i32 5, i32 5>
; BLOCK-NEXT:    %[[P2:.*]] = add <8 x i64> %[[P1]], %[[S2]]
; BLOCK-NEXT:    %[[S4:.*]] = shufflevector <8 x i64> %[[P2]], <8 x i64> zeroinitializer, <8 x i32> <i32 8, i32 9, i32 10, i32 11, i32 3, i32 3, i32 3, i32 3>
; BLOCK-NEXT:    %[[P:.*]] = add <8 x i64> %[[P2]], %[[S4]]
; BLOCK-NEXT:    %[[SCANNED:.*]] = add <8 x i64> %[[P]], %broadcast.splat
; ROUNDS:        shufflevector <8 x i64> %[[X]], <8 x i64> zeroinitializer, <8 x i32> <i32 8, i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6>
define void @inclusive_add_i64_vf8(ptr %a, ptr %b, ptr %res) {
entry:
  %r = alloca i64
  %r0 = load i64, ptr %res
  store i64 %r0, ptr %r
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.REDUCTION.ADD:INSCAN.TYPED"(ptr %r, i64 0, i32 1, i64 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %p = getelementptr i64, ptr %a, i64 %i
  %v = load i64, ptr %p
  %rv = load i64, ptr %r
  %rn = add i64 %rv, %v
  store i64 %rn, ptr %r
  br label %scan
scan:
  %s = call token @llvm.directive.region.entry() [ "DIR.OMP.SCAN"(), "QUAL.OMP.INCLUSIVE"(ptr %r, i64 1) ]
  br label %scan.end
scan.end:
  call void @llvm.directive.region.exit(token %s) [ "DIR.OMP.END.SCAN"() ]
  %q = getelementptr i64, ptr %b, i64 %i
  %o = load i64, ptr %r
  store i64 %o, ptr %q
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %rf = load i64, ptr %r
  store i64 %rf, ptr %res
  ret void
}

; CHECK-LABEL: define void @exclusive_add_vf4(
; CHECK:         %[[X:.*]] = load <4 x i32>, ptr %r.vec, align 1
; CHECK-NEXT:    %[[OWN:.*]] = extractelement <4 x i32> %[[X]], i32 3
; CHECK-NEXT:    %[[S1:.*]] = shufflevector <4 x i32> %[[X]], <4 x i32> zeroinitializer, <4 x i32> <i32 4, i32 0, i32 1, i32 2>
; CHECK-NEXT:    %[[P1:.*]] = add <4 x i32> %[[X]], %[[S1]]
; CHECK-NEXT:    %[[S2:.*]] = shufflevector <4 x i32> %[[P1]], <4 x i32> zeroinitializer, <4 x i32> <i32 4, i32 5, i32 0, i32 1>
; CHECK-NEXT:    %[[P2:.*]] = add <4 x i32> %[[P1]], %[[S2]]
; CHECK-NEXT:    %[[EX:.*]] = shufflevector <4 x i32> %[[P2]], <4 x i32> zeroinitializer, <4 x i32> <i32 4, i32 0, i32 1, i32 2>
; CHECK-NEXT:    %[[SCANNED:.*]] = add <4 x i32> %[[EX]], %broadcast.splat
; CHECK-NEXT:    store <4 x i32> %[[SCANNED]], ptr %r.vec
; CHECK-NEXT:    %[[LAST:.*]] = extractelement <4 x i32> %[[EX]], i32 3
; CHECK-NEXT:    %[[BEFORE:.*]] = add i32 %[[LAST]], %uni.phi
; CHECK-NEXT:    add i32 %[[BEFORE]], %[[OWN]]
define void @exclusive_add_vf4(ptr %a, ptr %b, ptr %res) {
entry:
  %r = alloca i32
  %r0 = load i32, ptr %res
  store i32 %r0, ptr %r
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4), "QUAL.OMP.REDUCTION.ADD:INSCAN.TYPED"(ptr %r, i32 0, i32 1, i64 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %rv = load i32, ptr %r
  %rn = add i32 %rv, %v
  store i32 %rn, ptr %r
  br label %scan
scan:
  %s = call token @llvm.directive.region.entry() [ "DIR.OMP.SCAN"(), "QUAL.OMP.EXCLUSIVE"(ptr %r, i64 1) ]
  br label %scan.end
scan.end:
  call void @llvm.directive.region.exit(token %s) [ "DIR.OMP.END.SCAN"() ]
  %q = getelementptr i32, ptr %b, i64 %i
  %o = load i32, ptr %r
  store i32 %o, ptr %q
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %rf = load i32, ptr %r
  store i32 %rf, ptr %res
  ret void
}

