; Lane loops of one latch and one exit. @butterfly is a kernel loop around a
; sub-group call: the loop test and the store after the loop are reached
; from the kernel's start and from the point after the call. Each of the two
; regions gets its own lane loop over its own copy of that code (the loop
; phis keep only their region's entry), its latch records which barrier the
; lane reached, and the barrier is picked after the last lane. The stack
; slots are told apart from global memory for alias analysis; a load through
; a pointer of no named address space is not.
;
; @outside: a value of a region that leaves through two barriers is used
; after one of them; the shared latch would not keep its definition ahead of
; that use, so the function keeps one loop per barrier.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-sg-emu-loop-construct %s | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare void @_Z17sub_group_barrierj(i32)
declare void @dummy_sg_barrier()
declare i32 @_Z22get_sub_group_local_idv()

; CHECK-LABEL: define void @butterfly(
; CHECK: [[START:sg.loop.header.[0-9]*]]:
; CHECK: load i32, ptr addrspace(1) %{{.*}}, align 4, !noalias ![[SCOPES:[0-9]+]]
; CHECK-NEXT: br label %cond.sg
; CHECK: cond:
; CHECK-NEXT: %m = phi i32 [ %m2, %{{sg.loop.header.[0-9]*}} ]
; CHECK-NEXT: %x = phi i32 [ %x2, %{{sg.loop.header.[0-9]*}} ]
; CHECK: store i32 %x, ptr %{{.*}}, align 4, !alias.scope ![[SCOPES]]
; CHECK: [[RESUMELATCH:sg.loop.latch.[0-9]*]]: ; preds = %call, %end
; CHECK-NEXT: [[DEST:%sg.loop.dest.[0-9]*]] = phi i32
; CHECK: br i1 %{{.*}}, label %{{sg.loop.header.[0-9]*}}, label %[[RESUMEOUT:sg.loop.dispatch.[0-9]*]], !llvm.loop
; CHECK: [[RESUMEOUT]]:
; CHECK-NEXT: switch i32 [[DEST]]
; CHECK: [[STARTLATCH:sg.loop.latch.[0-9]*]]: ; preds = %call.sg, %end.sg
; CHECK: br i1 %{{.*}}, label %[[START]], label %{{sg.loop.dispatch.[0-9]*}}, !llvm.loop
; CHECK: cond.sg:
; CHECK-NEXT: %m.sg = phi i32 [ 1, %[[START]] ]
; CHECK-NEXT: %x.sg = phi i32 [ %x0, %[[START]] ]
; CHECK: done.sg:
; CHECK: load i32, ptr %generic, align 4{{$}}
; CHECK: store i32 %{{.*}}, ptr addrspace(1) %{{.*}}, align 4, !noalias ![[SCOPES]]
; CHECK-NOT: sg.loop.src
; CHECK-LABEL: define void @outside(
; CHECK: sg.loop.exiting.
; CHECK-NOT: sg.loop.dest
; CHECK-NOT: !alias.scope
; CHECK-LABEL: ret void
; CHECK-DAG: ![[SCOPES]] = !{![[SCOPE:[0-9]+]]}
; CHECK-DAG: ![[SCOPE]] = distinct !{![[SCOPE]], ![[DOMAIN:[0-9]+]], !"sg.private"}
; CHECK-DAG: ![[DOMAIN]] = distinct !{![[DOMAIN]], !"sg.lanes"}
define void @butterfly(ptr addrspace(1) %in, ptr addrspace(1) %out, ptr %generic) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %w.x = alloca <8 x i32>, align 32
  %w.m = alloca <8 x i32>, align 32
  %w.y = alloca <8 x i32>, align 32
  br label %body
body:
  call void @dummy_sg_barrier()
  %lid = call i32 @_Z22get_sub_group_local_idv()
  %l64 = zext i32 %lid to i64
  %p = getelementptr i32, ptr addrspace(1) %in, i64 %l64
  %x0 = load i32, ptr addrspace(1) %p, align 4
  br label %cond
cond:
  %m = phi i32 [ 1, %body ], [ %m2, %resume ]
  %x = phi i32 [ %x0, %body ], [ %x2, %resume ]
  %lid2 = call i32 @_Z22get_sub_group_local_idv()
  %sx = getelementptr <8 x i32>, ptr %w.x, i32 0, i32 %lid2
  store i32 %x, ptr %sx, align 4
  %sm = getelementptr <8 x i32>, ptr %w.m, i32 0, i32 %lid2
  store i32 %m, ptr %sm, align 4
  %more = icmp ult i32 %m, 8
  br i1 %more, label %call, label %done
call:
  call void @_Z17sub_group_barrierj(i32 1)
  %v = load <8 x i32>, ptr %w.x, align 32
  store <8 x i32> %v, ptr %w.y, align 32
  br label %resume
resume:
  call void @dummy_sg_barrier()
  %lid3 = call i32 @_Z22get_sub_group_local_idv()
  %sx3 = getelementptr <8 x i32>, ptr %w.x, i32 0, i32 %lid3
  %xo = load i32, ptr %sx3, align 4
  %sy3 = getelementptr <8 x i32>, ptr %w.y, i32 0, i32 %lid3
  %y = load i32, ptr %sy3, align 4
  %x2 = add i32 %xo, %y
  %sm3 = getelementptr <8 x i32>, ptr %w.m, i32 0, i32 %lid3
  %mo = load i32, ptr %sm3, align 4
  %m2 = shl i32 %mo, 1
  br label %cond
done:
  %lid4 = call i32 @_Z22get_sub_group_local_idv()
  %o64 = zext i32 %lid4 to i64
  %q = getelementptr i32, ptr addrspace(1) %out, i64 %o64
  %sx4 = getelementptr <8 x i32>, ptr %w.x, i32 0, i32 %lid4
  %r = load i32, ptr %sx4, align 4
  %g = load i32, ptr %generic, align 4
  %sum = add i32 %r, %g
  store i32 %sum, ptr addrspace(1) %q, align 4
  br label %end
end:
  call void @_Z17sub_group_barrierj(i32 1)
  ret void
}

define void @outside(ptr addrspace(1) %out, i1 %c) !kernel_has_sub_groups !1 !sg_emu_size !2 {
entry:
  %w = alloca <8 x i32>, align 32
  br label %body
body:
  call void @dummy_sg_barrier()
  %v = load i32, ptr addrspace(1) %out, align 4
  br i1 %c, label %left, label %right
left:
  call void @_Z17sub_group_barrierj(i32 1)
  store i32 %v, ptr %w, align 4
  br label %end
right:
  call void @_Z17sub_group_barrierj(i32 1)
  br label %end
end:
  call void @_Z17sub_group_barrierj(i32 1)
  ret void
}

!sycl.kernels = !{!0}
!0 = !{ptr @butterfly, ptr @outside}
!1 = !{i1 true}
!2 = !{i32 8}
