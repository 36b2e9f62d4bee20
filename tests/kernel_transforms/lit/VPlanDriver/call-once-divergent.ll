; A call that runs once for all the lanes ("kernel-call-once", a sub-group
; collective) without a variant for the factor: with the same arguments in
; every lane one scalar call serves them and the loop is vectorised; with a
; lane's own argument it would see lane 0's alone, so no factor can be
; vectorised, the function is marked "vector-variant-failure"="Bailout"
; and the scalar loop stays as it was, without a fatal error.
;
; RUN: zemyx-opt -disable-output -mcpu=x86-64-v3 -passes='print<vplan-sva>' -vplan-sva-print-vf=8 %s 2>&1 \
; RUN:   | FileCheck %s --check-prefix=DECIDED
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -vplan-vec-mark-failures \
; RUN:   -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s

; DECIDED-LABEL: Scalar/vector analysis of function 'uniform_argument':
; DECIDED:       At VF 8:{{$}}
; DECIDED:         call: kind 5 vf 8 pump 1{{$}}
; DECIDED-LABEL: Scalar/vector analysis of function 'lane_argument':
; DECIDED:       At VF 8: undecidable calls
; DECIDED:         call: kind 0 vf 8 pump 1 remark 15558{{$}}

target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare void @collective(i32) #0

; CHECK-LABEL: define void @uniform_argument(ptr %a, i32 %k)
; CHECK-NOT:   #
; CHECK:       vector.body:
; CHECK:         call void @collective(i32 %k)
; CHECK-NOT:     call void @collective
; CHECK:         store <8 x i32>
define void @uniform_argument(ptr %a, i32 %k) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  call void @collective(i32 %k) #0
  %v = trunc i64 %i to i32
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  store i32 %v, ptr %p, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @lane_argument(ptr %a)
; CHECK-SAME:  #[[BAILOUT:[0-9]+]]
; CHECK-NOT:   vector.body
; CHECK:         call void @collective(i32 %v)
; CHECK-NOT:   vector.body
; CHECK:       ret void
define void @lane_argument(ptr %a) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  call void @collective(i32 %v) #0
  %r = add i32 %v, 1
  store i32 %r, ptr %p, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK: attributes #[[BAILOUT]] = { "vector-variant-failure"="Bailout" }

attributes #0 = { convergent nounwind "kernel-call-once" }
