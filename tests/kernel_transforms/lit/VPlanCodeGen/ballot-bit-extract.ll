; The ballot's bit extract reads each lane's own ballot: where every lane
; runs it, the call takes its unmasked variant, the lanes' ballots one after
; the other; under a lane condition, the masked one. A call whose arguments
; are the same in every lane (lane 0's bit of a ballot made before the
; condition) is made once, by the scalar form, for the lanes that are on.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s

; CHECK-LABEL: define void @uniform_flow(
; CHECK:       vector.body:
; CHECK:         call <8 x i32> @_Z28sub_group_ballot_bit_extractDv32_jDv8_j(<32 x i32> %{{.*}}, <8 x i32> %vec.phi)
; CHECK-NOT:     call i32 @_Z28sub_group_ballot_bit_extractDv4_jj
; CHECK:       final.merge:

; CHECK-LABEL: define void @under_condition(
; CHECK:       vector.body:
; CHECK:         call <8 x i32> @_Z28sub_group_ballot_bit_extractDv32_jDv8_jS0_(<32 x i32> %{{.*}}, <8 x i32> %vec.phi, <8 x i32> {{.*}})
; CHECK:       pred.call:
; CHECK-NEXT:    call i32 @_Z28sub_group_ballot_bit_extractDv4_jj(<4 x i32> %u, i32 0)
; CHECK:       final.merge:
target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare i32 @_Z28sub_group_ballot_bit_extractDv4_jj(<4 x i32>, i32) #0

define void @uniform_flow(ptr %a, ptr %out, i64 %base) {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %x = load i32, ptr %pa, align 4
  %v = insertelement <4 x i32> splat (i32 -1), i32 %x, i64 1
  %bit = call i32 @_Z28sub_group_ballot_bit_extractDv4_jj(<4 x i32> %v, i32 %i) #1
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %bit, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @under_condition(ptr %a, ptr %out, i64 %base, <4 x i32> %u) {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %x = load i32, ptr %pa, align 4
  %c = icmp sgt i32 %x, 0
  br i1 %c, label %then, label %join
then:
  %v = insertelement <4 x i32> splat (i32 -1), i32 %x, i64 1
  %own = call i32 @_Z28sub_group_ballot_bit_extractDv4_jj(<4 x i32> %v, i32 %i) #1
  %first = call i32 @_Z28sub_group_ballot_bit_extractDv4_jj(<4 x i32> %u, i32 0) #1
  %sum = add i32 %own, %first
  br label %join
join:
  %r = phi i32 [ %sum, %then ], [ -1, %loop ]
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

attributes #0 = { convergent nounwind willreturn memory(none) }
attributes #1 = { convergent nounwind willreturn memory(none) "call-params-num"="2" "kernel-call-once" "vector-variants"="_ZGVbM8vv__Z28sub_group_ballot_bit_extractDv4_jj(_Z28sub_group_ballot_bit_extractDv32_jDv8_jS0_),_ZGVbN8vv__Z28sub_group_ballot_bit_extractDv4_jj(_Z28sub_group_ballot_bit_extractDv32_jDv8_j)" }
