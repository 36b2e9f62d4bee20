; A dynamic peel in front of a loop counted by an 8-bit counter whose
; count may pass 127: the test in front of the vector loop refuses, as it
; does without a peel, a count beyond the counter's signed reach (the copy
; of the vector trip count is then 0), so the vector loop's counter never
; passes it and the peel and the scalar remainder run every iteration. The
; 64-bit index resumes after the vector loop from its count extended as
; unsigned. A constant count of 128 that the vector factor divides reaches
; the vector loop with no test: its 8-bit counter wraps in the signed sense
; at the last step and carries no signed no-wrap flag; a count below 128
; keeps it.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)' -vplan-enable-peeling -vplan-force-dyn-alignment %s | FileCheck %s
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)' %s | FileCheck %s --check-prefix=SIGN

target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: define void @narrow(
; CHECK:         [[TC:%.*]] = call i64 @llvm.umax.i64(
; CHECK:         [[REACH:%vec.tc.reach.*]] = icmp ugt i64 [[TC]], 127
; CHECK-NEXT:    [[VTC:%.*]] = select i1 [[REACH]], i8 0, i8 %n.vec
; CHECK-NEXT:    [[NEXT:%.*]] = add i8 {{%.*}}, 2
; CHECK-NEXT:    [[PAST:%.*]] = icmp ugt i8 [[NEXT]], %bound
; CHECK-NEXT:    [[NONE:%.*]] = icmp eq i8 0, [[VTC]]
; CHECK-NEXT:    [[SKIP:%.*]] = or i1 [[PAST]], [[NONE]]
; CHECK-NEXT:    br i1 [[SKIP]], label
; CHECK:       vector.body:
; CHECK:         %cast.crd = zext i8 %n.vec{{[0-9]*}} to i64
define void @narrow(ptr %a, ptr %out, i64 %n64) {
entry:
  %bound = trunc i64 %n64 to i8
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 2) ]
  br label %ph
ph:
  br label %loop
loop:
  %i = phi i8 [ 0, %ph ], [ %i.next, %loop ]
  %k = phi i64 [ 0, %ph ], [ %k.next, %loop ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %k
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i64 %k
  store i32 %va, ptr %po, align 4
  %k.next = add nuw nsw i64 %k, 1
  %i.next = add i8 %i, 1
  %c = icmp ult i8 %i.next, %bound
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; SIGN-LABEL: define void @const128(
; SIGN:       vector.body:
; SIGN:         add nuw <4 x i8> %vec.phi, splat (i8 4)
; SIGN:         [[NEXT:%.*]] = add nuw i8 %uni.phi, 4
; SIGN-NEXT:    icmp ult i8 [[NEXT]], -128
define void @const128(ptr %a, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i8 [ 0, %entry ], [ %i.next, %loop ]
  %ie = zext i8 %i to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ie
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i64 %ie
  store i32 %va, ptr %po, align 4
  %i.next = add nuw i8 %i, 1
  %c = icmp ugt i8 -128, %i.next
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; SIGN-LABEL: define void @const124(
; SIGN:       vector.body:
; SIGN:         [[NEXT:%.*]] = add nuw nsw i8 %uni.phi, 4
; SIGN-NEXT:    icmp ult i8 [[NEXT]], 124
define void @const124(ptr %a, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i8 [ 0, %entry ], [ %i.next, %loop ]
  %ie = zext i8 %i to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ie
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i64 %ie
  store i32 %va, ptr %po, align 4
  %i.next = add nuw i8 %i, 1
  %c = icmp ult i8 %i.next, 124
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
