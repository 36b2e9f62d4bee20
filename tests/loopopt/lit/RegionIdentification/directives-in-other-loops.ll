; A loop's directive region must be entered and left once around the loop.
; A begin directive met above the preheader that lies in an earlier loop
; runs once per iteration of that loop, an end directive in a later loop
; once per iteration of that one, and an end met after the loop may close
; another region: none of them brackets the loop, which then forms a region
; of its own. Taking them in made regions overlap, read the earlier loop's
; counter at its last value (`%a[%n - 1]`) or lose the later loop.
; RUN: zemyx-opt -passes='loop-simplify,lcssa,hir-ssa-deconstruction,print<hir>' -disable-output %s 2>&1 | FileCheck %s

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: Function: begin.in.other.loop
; CHECK-NEXT:  region 1 {
; CHECK-NEXT:     loop i1 = 0 to %n - 1 step 1
; CHECK-NEXT:     |   %a[i1] = store 1
; CHECK-NEXT:     |   %t = call
; CHECK-NEXT:     end loop i1
; CHECK-NEXT:  }
; CHECK-NEXT:  region 2 {
; CHECK-NEXT:     loop i1 = 0 to 7 step 1
; CHECK-NEXT:     |   %a[i1] = store 2
; CHECK-NEXT:     end loop i1
; CHECK-NEXT:  }
define void @begin.in.other.loop(ptr %a, i64 %n) {
entry:
  br label %h1
h1:
  %i1 = phi i64 [ 0, %entry ], [ %i1.n, %h1 ]
  %p1 = getelementptr inbounds i32, ptr %a, i64 %i1
  store i32 1, ptr %p1
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  %i1.n = add nuw nsw i64 %i1, 1
  %c1 = icmp ne i64 %i1.n, %n
  br i1 %c1, label %h1, label %pre
pre:
  br label %loop
loop:
  %i = phi i64 [ 0, %pre ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  store i32 2, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 8
  br i1 %c, label %loop, label %loop.exit
loop.exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: Function: end.closes.other
; CHECK-NEXT:  region 1 {
; CHECK-NEXT:     loop i1 = 0 to 7 step 1
; CHECK-NEXT:     |   %a[i1] = store 2
; CHECK-NEXT:     end loop i1
; CHECK-NEXT:  }
define void @end.closes.other(ptr %a) {
entry:
  %t0 = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.PARALLEL.LOOP"() ]
  br label %pre
pre:
  br label %loop
loop:
  %i = phi i64 [ 0, %pre ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  store i32 2, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 8
  br i1 %c, label %loop, label %loop.exit
loop.exit:
  call void @llvm.directive.region.exit(token %t0) [ "DIR.OMP.END.SIMD"() ]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.PARALLEL.LOOP"() ]
  ret void
}

; CHECK-LABEL: Function: end.in.other.loop
; CHECK-NEXT:  region 1 {
; CHECK-NEXT:     loop i1 = 0 to 7 step 1
; CHECK-NEXT:     |   %a[i1] = store 2
; CHECK-NEXT:     end loop i1
; CHECK-NEXT:  }
; CHECK-NEXT:  region 2 {
; CHECK-NEXT:     loop i1 = 0 to %n - 1 step 1
; CHECK-NEXT:     |   call %t
; CHECK-NEXT:     |   %a[i1] = store 3
; CHECK-NEXT:     end loop i1
; CHECK-NEXT:  }
define void @end.in.other.loop(ptr %a, i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %pre
pre:
  br label %loop
loop:
  %i = phi i64 [ 0, %pre ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  store i32 2, ptr %p
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 8
  br i1 %c, label %loop, label %h2
h2:
  %i2 = phi i64 [ 0, %loop ], [ %i2.n, %h2 ]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  %p2 = getelementptr inbounds i32, ptr %a, i64 %i2
  store i32 3, ptr %p2
  %i2.n = add nuw nsw i64 %i2, 1
  %c2 = icmp ne i64 %i2.n, %n
  br i1 %c2, label %h2, label %exit
exit:
  ret void
}
