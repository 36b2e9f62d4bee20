; SIMD variants of kernels without sub-groups: an extension of a 32-bit
; value consecutive across the lanes, other than the id the work-group loops
; guard, is checked once per step before the region. A step whose first and
; last lanes' extended values are not the lanes apart runs a copy of the lane
; loop outside the region; in the region the extension becomes the first
; lane's value plus the lane, and the store stays one masked wide store.
;
; @minus: (uint)gid - 5, sign-extended: checked.
; @rev: n + ~gid (InstCombine's n - 1 - i), stride -1, under a shift pair
;   that becomes a shift: checked.
; @id: the guarded id and a no-signed-wrap sum over it: no check, two wide
;   stores.
; @sub_groups: a variant marked "id-wrap-in-vector-step": no check.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes=vplan-vec %s | FileCheck %s
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes=vplan-vec -vplan-version-lane-wraps=false %s | FileCheck %s --check-prefix=OFF

target triple = "x86_64-pc-linux"

; CHECK-LABEL: define void @minus(
; CHECK: entry:
; CHECK: %add.lane0 = add i32 %id, 0
; CHECK-NEXT: %u.lane0 = add i32 %add.lane0, -5
; CHECK-NEXT: %add.lane7 = add i32 %id, 7
; CHECK-NEXT: %u.lane7 = add i32 %add.lane7, -5
; CHECK-NEXT: %lane.wrap.first = sext i32 %u.lane0 to i64
; CHECK-NEXT: %lane.wrap.last = sext i32 %u.lane7 to i64
; CHECK-NEXT: %lane.wrap.span = sub i64 %lane.wrap.last, %lane.wrap.first
; CHECK-NEXT: %lane.wrap.fits = icmp eq i64 %lane.wrap.span, 7
; CHECK-NEXT: %lane.wrap.base = sext i32 %u.lane0 to i64
; CHECK-NEXT: %lane.wrap.fit = freeze i1 %lane.wrap.fits
; CHECK-NEXT: br i1 %lane.wrap.fit, label %simd.begin.region, label %simd.loop.preheader.lanes, !prof [[RARE:![0-9]+]]
; CHECK: vector.body:
; CHECK-NOT: scatter
; CHECK: call void @llvm.masked.store.v8i32.p1(
; CHECK-NOT: scatter
; CHECK: simd.loop.header.lanes:
; CHECK: %u.lanes = add i32 %add.lanes, -5
; CHECK: then.lanes:
; CHECK-NEXT: %e.lanes = sext i32 %u.lanes to i64
; CHECK: store i32 %u.lanes, ptr addrspace(1) %p.lanes, align 4
; CHECK: br i1 %vl.cond.lanes, label %simd.loop.header.lanes, label %return, !llvm.loop [[LANES:![0-9]+]]
; Unchecked, the extension is no stride: the store scatters.
; OFF-LABEL: define void @minus(
; OFF-NOT: lanes
; OFF: call void @llvm.masked.scatter.v8i32
define void @minus(ptr addrspace(1) %out, i32 %n) #0 !scalar_kernel !1 !no_barrier_path !2 {
entry:
  %alloca.out = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %out, ptr %alloca.out, align 8
  %call = tail call i64 @_Z13get_global_idj(i32 0) #1
  %id = trunc i64 %call to i32
  br label %simd.begin.region

simd.begin.region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.UNIFORM:TYPED"(ptr %alloca.out, ptr addrspace(1) null, i32 1) ]
  br label %simd.loop.preheader

simd.loop.preheader:
  %load.out = load ptr addrspace(1), ptr %alloca.out, align 8
  br label %simd.loop.header

simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %add = add i32 %id, %index
  %u = add i32 %add, -5
  %cmp = icmp ult i32 %u, %n
  br i1 %cmp, label %then, label %latch

then:
  %e = sext i32 %u to i64
  %p = getelementptr i32, ptr addrspace(1) %load.out, i64 %e
  store i32 %u, ptr addrspace(1) %p, align 4
  br label %latch

latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region, !llvm.loop !3

simd.end.region:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  br label %return

return:
  ret void
}

; CHECK-LABEL: define void @rev(
; CHECK: entry:
; CHECK: [[RF:%.*]] = sext i32 {{.*}} to i64
; CHECK: [[RL:%.*]] = sext i32 {{.*}} to i64
; CHECK: [[RSPAN:%.*]] = sub i64 [[RL]], [[RF]]
; CHECK: icmp eq i64 [[RSPAN]], -7
; CHECK: vector.body:
; CHECK-NOT: gather
; CHECK: load <8 x i32>
; CHECK-NOT: gather
; CHECK: ret void
; OFF-LABEL: define void @rev(
; OFF-NOT: lanes
; OFF: ret void
define void @rev(ptr addrspace(1) %a, ptr addrspace(1) %out, i32 %n) #0 !scalar_kernel !1 !no_barrier_path !2 {
entry:
  %alloca.a = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %a, ptr %alloca.a, align 8
  %alloca.out = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %out, ptr %alloca.out, align 8
  %alloca.n = alloca i32, align 4
  store i32 %n, ptr %alloca.n, align 4
  %call = tail call i64 @_Z13get_global_idj(i32 0) #1
  %id = trunc i64 %call to i32
  br label %simd.begin.region

simd.begin.region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.UNIFORM:TYPED"(ptr %alloca.a, ptr addrspace(1) null, i32 1), "QUAL.OMP.UNIFORM:TYPED"(ptr %alloca.out, ptr addrspace(1) null, i32 1), "QUAL.OMP.UNIFORM:TYPED"(ptr %alloca.n, i32 0, i32 1) ]
  br label %simd.loop.preheader

simd.loop.preheader:
  %load.a = load ptr addrspace(1), ptr %alloca.a, align 8
  %load.out = load ptr addrspace(1), ptr %alloca.out, align 8
  %load.n = load i32, ptr %alloca.n, align 4
  br label %simd.loop.header

simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %simd.loop.header ]
  %add = add i32 %id, %index
  %not = xor i32 %add, -1
  %r = add i32 %load.n, %not
  %e = sext i32 %r to i64
  %s = shl i64 %e, 32
  %o = ashr exact i64 %s, 30
  %p = getelementptr inbounds i8, ptr addrspace(1) %load.a, i64 %o
  %v = load i32, ptr addrspace(1) %p, align 4
  %q = getelementptr inbounds i32, ptr addrspace(1) %load.out, i64 %e
  store i32 %v, ptr addrspace(1) %q, align 4
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region, !llvm.loop !4

simd.end.region:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  br label %return

return:
  ret void
}

; CHECK-LABEL: define void @id(
; CHECK-NOT: lane.wrap
; CHECK: store <8 x i32>
; CHECK: store <8 x i32>
; CHECK-NOT: lane.wrap
; CHECK: ret void
define void @id(ptr addrspace(1) %out) #0 !scalar_kernel !1 !no_barrier_path !2 {
entry:
  %alloca.out = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %out, ptr %alloca.out, align 8
  %call = tail call i64 @_Z13get_global_idj(i32 0) #1
  %id = trunc i64 %call to i32
  br label %simd.begin.region

simd.begin.region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.UNIFORM:TYPED"(ptr %alloca.out, ptr addrspace(1) null, i32 1) ]
  br label %simd.loop.preheader

simd.loop.preheader:
  %load.out = load ptr addrspace(1), ptr %alloca.out, align 8
  br label %simd.loop.header

simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %simd.loop.header ]
  %add = add i32 %id, %index
  %e = sext i32 %add to i64
  %p = getelementptr i32, ptr addrspace(1) %load.out, i64 %e
  store i32 %add, ptr addrspace(1) %p, align 4
  %plus = add nsw i32 %add, 3
  %e2 = sext i32 %plus to i64
  %p2 = getelementptr i32, ptr addrspace(1) %load.out, i64 %e2
  store i32 %add, ptr addrspace(1) %p2, align 4
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region, !llvm.loop !5

simd.end.region:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  br label %return

return:
  ret void
}

; CHECK-LABEL: define void @sub_groups(
; CHECK-NOT: lane.wrap
; CHECK: ret void
define void @sub_groups(ptr addrspace(1) %out) #2 !scalar_kernel !1 !no_barrier_path !2 {
entry:
  %alloca.out = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %out, ptr %alloca.out, align 8
  %call = tail call i64 @_Z13get_global_idj(i32 0) #1
  %id = trunc i64 %call to i32
  br label %simd.begin.region

simd.begin.region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.UNIFORM:TYPED"(ptr %alloca.out, ptr addrspace(1) null, i32 1) ]
  br label %simd.loop.preheader

simd.loop.preheader:
  %load.out = load ptr addrspace(1), ptr %alloca.out, align 8
  br label %simd.loop.header

simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %simd.loop.header ]
  %add = add i32 %id, %index
  %u = add i32 %add, -5
  %e = sext i32 %u to i64
  %p = getelementptr i32, ptr addrspace(1) %load.out, i64 %e
  store i32 %u, ptr addrspace(1) %p, align 4
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region, !llvm.loop !6

simd.end.region:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  br label %return

return:
  ret void
}

; CHECK-DAG: [[LANES]] = distinct !{[[LANES]], [[NOUNROLL:![0-9]+]]}
; CHECK-DAG: [[NOUNROLL]] = !{!"llvm.loop.unroll.disable"}
; CHECK-DAG: [[RARE]] = !{!"branch_weights", i32 1048576, i32 1}

declare i64 @_Z13get_global_idj(i32)
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

attributes #0 = { "may-have-openmp-directive"="true" }
attributes #1 = { nounwind willreturn memory(none) }
attributes #2 = { "may-have-openmp-directive"="true" "id-wrap-in-vector-step" }

!1 = !{ptr null}
!2 = !{i1 true}
!3 = distinct !{!3}
!4 = distinct !{!4}
!5 = distinct !{!5}
!6 = distinct !{!6}
