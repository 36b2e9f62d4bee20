; Directive calls the set-up pass cannot make sense of get no report, or an
; empty name, and nothing crashes; a block that leaves two loops at once
; puts the loop after it back at the function's level.
;
; RUN: zemyx-opt -S -passes=zemyx-opt-report-setup -zemyx-opt-report-meta-tree \
; RUN:   -zemyx-opt-report=low %s -o - | FileCheck %s

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: define void @not_openmp()
; CHECK: call token @llvm.directive.region.entry() [ "DIR.VPO.GUARD.MEM.MOTION"() ]{{$}}
define void @not_openmp() {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.VPO.GUARD.MEM.MOTION"() ]
  call void @llvm.directive.region.exit(token %t) [ "DIR.VPO.END.GUARD.MEM.MOTION"() ]
  ret void
}

; An exit whose operand is no entry call names no region: the loop after it
; stays under the open region.
; CHECK-LABEL: define void @foreign_exit(i64 %n)
; CHECK: call token @llvm.directive.region.entry() [ "DIR.OMP.BOGUS"() ], !zemyx.optreport ![[BOGUS:[0-9]+]]
; CHECK: call void @llvm.directive.region.exit(token none) [ "DIR.OMP.END.SIMD"() ]{{$}}
; CHECK: br i1 %c, {{.*}} !llvm.loop ![[LOOP_ID:[0-9]+]]
define void @foreign_exit(i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.BOGUS"() ]
  call void @llvm.directive.region.exit(token none) [ "DIR.OMP.END.SIMD"() ]
  br label %loop

loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %i.next = add i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %done

done:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.BOGUS"() ]
  ret void
}

; The inner loop's exit to %after leaves both loops: the loop there comes
; after the outer loop, at the function's level.
; CHECK-LABEL: define void @two_levels(i64 %n)
; CHECK: br i1 %c.inner, {{.*}} !llvm.loop ![[INNER_ID:[0-9]+]]
; CHECK: br i1 %c.outer, {{.*}} !llvm.loop
; CHECK: br i1 %c.after, {{.*}} !llvm.loop ![[AFTER_ID:[0-9]+]]
define void @two_levels(i64 %n) {
entry:
  br label %outer

outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %outer.latch ]
  %i.next = add i64 %i, 1
  br label %inner

inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner.latch ]
  %j.next = add i64 %j, 1
  %c.out = icmp eq i64 %j.next, 7
  br i1 %c.out, label %after, label %inner.latch

inner.latch:
  %c.inner = icmp ult i64 %j.next, %n
  br i1 %c.inner, label %inner, label %outer.latch

outer.latch:
  %c.outer = icmp ult i64 %i.next, %n
  br i1 %c.outer, label %outer, label %done

after:
  %k = phi i64 [ 0, %inner ], [ %k.next, %after ]
  %k.next = add i64 %k, 1
  %c.after = icmp ult i64 %k.next, %n
  br i1 %c.after, label %after, label %done

done:
  ret void
}

; A loop that shares its latch with the loop around it shares that loop's
; ID and report, which is placed once.
; CHECK-LABEL: define void @shared_latch(i64 %n)
; CHECK: br i1 %c, label %inner, label %outer, !llvm.loop ![[SHARED_ID:[0-9]+]]
define void @shared_latch(i64 %n) {
entry:
  br label %outer

outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %i.next = add i64 %i, 1
  br label %inner

inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %latch ]
  %j.next = add i64 %j, 1
  br label %latch

latch:
  %c = icmp ult i64 %j.next, %n
  br i1 %c, label %inner, label %outer
}

; An unknown OpenMP directive is titled "OMP " with nothing after it, and
; the loop after the stray exit sits under it.
; CHECK: ![[BOGUS]] = distinct !{!"zemyx.optreport", null, ![[FOREIGN:[0-9]+]], ![[LOOP:[0-9]+]], ![[EMPTY_TITLE:[0-9]+]]}
; CHECK: ![[LOOP]] = distinct !{!"zemyx.optreport", null, ![[BOGUS]]}
; CHECK: ![[EMPTY_TITLE]] = !{!"zemyx.optreport.title", !"OMP "}
; CHECK: ![[TWO:[0-9]+]] = distinct !{!"zemyx.optreport", null, !{{[0-9]+}}, ![[OUTER:[0-9]+]], ![[AFTER:[0-9]+]], !{{[0-9]+}}, !{{[0-9]+}}}
; CHECK: ![[OUTER]] = distinct !{!"zemyx.optreport", null, ![[TWO]], ![[INNER:[0-9]+]]}
; CHECK: ![[INNER]] = distinct !{!"zemyx.optreport", null, ![[OUTER]]}
; CHECK: ![[AFTER]] = distinct !{!"zemyx.optreport", null, ![[TWO]]}
; CHECK: ![[SHARED_FUNCTION:[0-9]+]] = distinct !{!"zemyx.optreport", null, !{{[0-9]+}}, ![[SHARED:[0-9]+]], !{{[0-9]+}}, !{{[0-9]+}}}
; CHECK: ![[SHARED]] = distinct !{!"zemyx.optreport", null, ![[SHARED_FUNCTION]]}
; CHECK-DAG: ![[LOOP_ID]] = distinct !{![[LOOP_ID]], ![[LOOP]]}
; CHECK-DAG: ![[INNER_ID]] = distinct !{![[INNER_ID]], ![[INNER]]}
; CHECK-DAG: ![[AFTER_ID]] = distinct !{![[AFTER_ID]], ![[AFTER]]}
; CHECK-DAG: ![[SHARED_ID]] = distinct !{![[SHARED_ID]], ![[SHARED]]}
