; Extensions of 32-bit values consecutive across the lanes that the lane-wrap
; versioning does not check: the divergence analysis keeps the operand's
; stride only where no lane can wrap between two lanes of a step, so the
; access through the extension is a gather or scatter, never one wide access
; at the first lane's address.
;
; @in_loop: a part loaded inside the lane loop (not known before the region):
;   no check, the store scatters.
; @big_stride: the id times 2^21, a stride the versioning declines: scatters.
; @barrier: a kernel with barriers (its steps are not split where the global
;   id wraps): (uint)gid - 5 and the global id itself scatter; the local id's
;   sum and a no-signed-wrap sum over it stay one wide store.
; @helper: a function kernels call (no kernel of its own): an argument plus
;   the lane scatters; with no-signed-wrap it stays wide, and so does a sum
;   whose operands' known bits keep it in range (no flag); the global id's
;   sum is guarded by no work-group loop there.
; @kept: a kernel without barriers and sub-groups: the global id the
;   work-group loops guard and a no-signed-wrap sum over it stay wide
;   without a check; a zero extension takes the stride of a
;   no-unsigned-wrap sum of the local id (with the zero-extension option),
;   not of a flagless one.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes=vplan-vec %s | FileCheck %s
; RUN: zemyx-opt -passes='print<vplan-divergence>' -vplan-import-orig-bb-names -disable-output %s 2>&1 | FileCheck %s --check-prefix=DA
; RUN: zemyx-opt -passes='print<vplan-divergence>' -vplan-import-orig-bb-names -vplan-da-enable-zext-optimization -disable-output %s 2>&1 | FileCheck %s --check-prefix=ZEXT

target triple = "x86_64-pc-linux"

; CHECK-LABEL: define void @in_loop(
; CHECK-NOT: lane.wrap
; CHECK: call void @llvm.masked.scatter.v8i32
; CHECK-NOT: store <8 x i32>
; CHECK: ret void
; DA-LABEL: Divergence of function 'in_loop'
; DA: %vp.add: UnitStride 1
; DA: %vp.u: UnitStride 1
; DA-NEXT: %vp.e: Random
; DA-NEXT: %vp.p: Random
define void @in_loop(ptr addrspace(1) %out, ptr addrspace(1) %b) #0 !scalar_kernel !1 !no_barrier_path !2 {
entry:
  %alloca.out = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %out, ptr %alloca.out, align 8
  %call = tail call i64 @_Z13get_global_idj(i32 0) #1
  %id = trunc i64 %call to i32
  %alloca.b = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %b, ptr %alloca.b, align 8
  br label %simd.begin.region

simd.begin.region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.UNIFORM:TYPED"(ptr %alloca.out, ptr addrspace(1) null, i32 1), "QUAL.OMP.UNIFORM:TYPED"(ptr %alloca.b, ptr addrspace(1) null, i32 1) ]
  br label %simd.loop.preheader

simd.loop.preheader:
  %load.b = load ptr addrspace(1), ptr %alloca.b, align 8
  %load.out = load ptr addrspace(1), ptr %alloca.out, align 8
  br label %simd.loop.header

simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %simd.loop.header ]
  %add = add i32 %id, %index
  %base = load i32, ptr addrspace(1) %load.b, align 4
  %u = add i32 %add, %base
  %e = sext i32 %u to i64
  %p = getelementptr i32, ptr addrspace(1) %load.out, i64 %e
  store i32 %u, ptr addrspace(1) %p, align 4
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region, !llvm.loop !10

simd.end.region:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  br label %return

return:
  ret void
}

; CHECK-LABEL: define void @big_stride(
; CHECK-NOT: lane.wrap
; CHECK: call void @llvm.masked.scatter.v8i32
; CHECK: ret void
; DA-LABEL: Divergence of function 'big_stride'
; DA: %vp.m: Strided 2097152
; DA-NEXT: %vp.e: Random
define void @big_stride(ptr addrspace(1) %out) #0 !scalar_kernel !1 !no_barrier_path !2 {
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
  %m = mul i32 %add, 2097152
  %e = sext i32 %m to i64
  %p = getelementptr i8, ptr addrspace(1) %load.out, i64 %e
  store i32 %m, ptr addrspace(1) %p, align 4
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region, !llvm.loop !11

simd.end.region:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  br label %return

return:
  ret void
}

; CHECK-LABEL: define void @barrier(
; CHECK-NOT: lane.wrap
; CHECK: call void @llvm.masked.scatter.v8i32
; CHECK: call void @llvm.masked.scatter.v8i32
; CHECK: store <8 x i32>
; CHECK: store <8 x i32>
; CHECK: ret void
; DA-LABEL: Divergence of function 'barrier'
; DA: %vp.add: UnitStride 1
; DA-NEXT: %vp.e: Random
; DA: %vp.u: UnitStride 1
; DA-NEXT: %vp.ue: Random
; DA: %vp.ladd: UnitStride 1
; DA-NEXT: %vp.le: UnitStride 1
; DA: %vp.l3: UnitStride 1
; DA-NEXT: %vp.l3e: UnitStride 1
define void @barrier(ptr addrspace(1) %out) #0 !scalar_kernel !1 !no_barrier_path !3 {
entry:
  %alloca.out = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %out, ptr %alloca.out, align 8
  %call = tail call i64 @_Z13get_global_idj(i32 0) #1
  %id = trunc i64 %call to i32
  %lcall = tail call i64 @_Z12get_local_idj(i32 0) #1
  %lid = trunc i64 %lcall to i32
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
  %u = add i32 %add, -5
  %ue = sext i32 %u to i64
  %pu = getelementptr i32, ptr addrspace(1) %load.out, i64 %ue
  store i32 %u, ptr addrspace(1) %pu, align 4
  %ladd = add nuw i32 %lid, %index
  %le = sext i32 %ladd to i64
  %pl = getelementptr i32, ptr addrspace(1) %load.out, i64 %le
  store i32 %ladd, ptr addrspace(1) %pl, align 4
  %l3 = add nsw i32 %ladd, 3
  %l3e = sext i32 %l3 to i64
  %pl3 = getelementptr i32, ptr addrspace(1) %load.out, i64 %l3e
  store i32 %l3, ptr addrspace(1) %pl3, align 4
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region, !llvm.loop !12

simd.end.region:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  br label %return

return:
  ret void
}

; CHECK-LABEL: define void @helper(
; CHECK: call void @llvm.masked.scatter.v8i32
; CHECK: store <8 x i32>
; CHECK: call void @llvm.masked.scatter.v8i32
; CHECK: ret void
; DA-LABEL: Divergence of function 'helper'
; DA: %vp.x: UnitStride 1
; DA-NEXT: %vp.xe: Random
; DA: %vp.y: UnitStride 1
; DA-NEXT: %vp.ye: UnitStride 1
; DA: %vp.add: UnitStride 1
; DA-NEXT: %vp.ie: Random
; DA: %vp.r: UnitStride 1
; DA-NEXT: %vp.re: UnitStride 1
; ZEXT-LABEL: Divergence of function 'helper'
; ZEXT: %vp.r: UnitStride 1
; ZEXT-NEXT: %vp.re: UnitStride 1
; ZEXT-NEXT: %vp.rz: UnitStride 1
define void @helper(ptr addrspace(1) %out, i32 %a) #0  {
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
  %x = add i32 %a, %index
  %xe = sext i32 %x to i64
  %px = getelementptr i32, ptr addrspace(1) %load.out, i64 %xe
  store i32 %x, ptr addrspace(1) %px, align 4
  %y = add nsw i32 %a, %index
  %ye = sext i32 %y to i64
  %py = getelementptr i32, ptr addrspace(1) %load.out, i64 %ye
  store i32 %y, ptr addrspace(1) %py, align 4
  %add = add i32 %id, %index
  %ie = sext i32 %add to i64
  %pi = getelementptr i32, ptr addrspace(1) %load.out, i64 %ie
  store i32 %add, ptr addrspace(1) %pi, align 4
  %s = and i32 %a, 65535
  %r = add i32 %s, %index
  %re = sext i32 %r to i64
  %rz = zext i32 %r to i64
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region, !llvm.loop !13

simd.end.region:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  br label %return

return:
  ret void
}

; The sign extensions need no check; the zero extension is checked, as
; the analysis gives no zero extension a stride by default.
; CHECK-LABEL: define void @kept(
; CHECK-NOT: lane.wrap.first = sext
; CHECK: %lane.wrap.first = zext i32 %lu.lane0 to i64
; CHECK-NOT: lane.wrap.first = sext
; CHECK: vector.body:
; CHECK-NOT: scatter
; CHECK: store <8 x i32>
; CHECK: store <8 x i32>
; CHECK: store <8 x i32>
; CHECK-NOT: scatter
; CHECK: ret void
; DA-LABEL: Divergence of function 'kept'
; DA: %vp.add: UnitStride 1
; DA-NEXT: %vp.e: UnitStride 1
; DA: %vp.plus: UnitStride 1
; DA-NEXT: %vp.e2: UnitStride 1
; ZEXT-LABEL: Divergence of function 'kept'
; ZEXT: %vp.lu: UnitStride 1
; ZEXT-NEXT: %vp.lz: UnitStride 1
; ZEXT: %vp.n: UnitStride 1
; ZEXT-NEXT: %vp.nz: Random
define void @kept(ptr addrspace(1) %out) #0 !scalar_kernel !1 !no_barrier_path !2 {
entry:
  %alloca.out = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %out, ptr %alloca.out, align 8
  %call = tail call i64 @_Z13get_global_idj(i32 0) #1
  %id = trunc i64 %call to i32
  %lcall = tail call i64 @_Z12get_local_idj(i32 0) #1
  %lid = trunc i64 %lcall to i32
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
  store i32 %plus, ptr addrspace(1) %p2, align 4
  %ladd = add nuw i32 %lid, %index
  %lu = add nuw i32 %ladd, 7
  %lz = zext i32 %lu to i64
  %pz = getelementptr i32, ptr addrspace(1) %load.out, i64 %lz
  store i32 %lu, ptr addrspace(1) %pz, align 4
  %n = add i32 %ladd, 7
  %nz = zext i32 %n to i64
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 8
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region, !llvm.loop !14

simd.end.region:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  br label %return

return:
  ret void
}

declare i64 @_Z13get_global_idj(i32)
declare i64 @_Z12get_local_idj(i32)
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

attributes #0 = { "may-have-openmp-directive"="true" }
attributes #1 = { nounwind willreturn memory(none) }

!1 = !{ptr null}
!2 = !{i1 true}
!3 = !{i1 false}
!10 = distinct !{!10}
!11 = distinct !{!11}
!12 = distinct !{!12}
!13 = distinct !{!13}
!14 = distinct !{!14}
