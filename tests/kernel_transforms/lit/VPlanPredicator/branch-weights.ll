; Branch weights mark the successor a branch takes rarely (a share of at
; most one fifth) for the all-zero bypass. The shares are taken on a 64-bit
; sum, so weights whose 32-bit sum wraps still mark the rare side.
;
; RUN: zemyx-opt -passes=vplan-planner-test -vplan-planner-test-stop=predicated -vplan-import-orig-bb-names -disable-output %s 2>&1 | FileCheck %s

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: Planner of function 'w1_9':
; CHECK: bypass-enforced: t{{$}}

define void @w1_9(ptr %a, ptr %out, i32 %u) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i32 %index
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i32 %index
  br label %body
body:
  %c = icmp sgt i32 %va, 0
  br i1 %c, label %t, label %e, !prof !0
t:
  store i32 1, ptr %po, align 4
  br label %j
e:
  store i32 2, ptr %po, align 4
  br label %j
j:
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 4
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

; CHECK-LABEL: Planner of function 'w1_4':
; CHECK: bypass-enforced:{{$}}

define void @w1_4(ptr %a, ptr %out, i32 %u) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i32 %index
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i32 %index
  br label %body
body:
  %c = icmp sgt i32 %va, 0
  br i1 %c, label %t, label %e, !prof !1
t:
  store i32 1, ptr %po, align 4
  br label %j
e:
  store i32 2, ptr %po, align 4
  br label %j
j:
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 4
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

; CHECK-LABEL: Planner of function 'w0_0':
; CHECK: bypass-enforced:{{$}}

define void @w0_0(ptr %a, ptr %out, i32 %u) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i32 %index
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i32 %index
  br label %body
body:
  %c = icmp sgt i32 %va, 0
  br i1 %c, label %t, label %e, !prof !2
t:
  store i32 1, ptr %po, align 4
  br label %j
e:
  store i32 2, ptr %po, align 4
  br label %j
j:
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 4
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

; CHECK-LABEL: Planner of function 'w0_5':
; CHECK: bypass-enforced: t{{$}}

define void @w0_5(ptr %a, ptr %out, i32 %u) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i32 %index
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i32 %index
  br label %body
body:
  %c = icmp sgt i32 %va, 0
  br i1 %c, label %t, label %e, !prof !3
t:
  store i32 1, ptr %po, align 4
  br label %j
e:
  store i32 2, ptr %po, align 4
  br label %j
j:
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 4
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

; CHECK-LABEL: Planner of function 'w199_801':
; CHECK: bypass-enforced: t{{$}}

define void @w199_801(ptr %a, ptr %out, i32 %u) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i32 %index
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i32 %index
  br label %body
body:
  %c = icmp sgt i32 %va, 0
  br i1 %c, label %t, label %e, !prof !4
t:
  store i32 1, ptr %po, align 4
  br label %j
e:
  store i32 2, ptr %po, align 4
  br label %j
j:
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 4
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

; CHECK-LABEL: Planner of function 'wrap':
; CHECK: bypass-enforced: e{{$}}

define void @wrap(ptr %a, ptr %out, i32 %u) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i32 %index
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i32 %index
  br label %body
body:
  %c = icmp sgt i32 %va, 0
  br i1 %c, label %t, label %e, !prof !5
t:
  store i32 1, ptr %po, align 4
  br label %j
e:
  store i32 2, ptr %po, align 4
  br label %j
j:
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 4
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

!0 = !{!"branch_weights", i32 1, i32 9}
!1 = !{!"branch_weights", i32 1, i32 4}
!2 = !{!"branch_weights", i32 0, i32 0}
!3 = !{!"branch_weights", i32 0, i32 5}
!4 = !{!"branch_weights", i32 199, i32 801}
!5 = !{!"branch_weights", i32 4000000000, i32 294967297}
