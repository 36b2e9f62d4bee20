; The set-up pass builds the report tree's skeleton: a report per defined
; function under the module's, and beneath it the loops and OpenMP regions
; nested as the code nests them.
;
; RUN: zemyx-opt -S -passes=zemyx-opt-report-setup -zemyx-opt-report-meta-tree \
; RUN:   -zemyx-opt-report=low %S/Inputs/nest.ll -o - | FileCheck %s
;
; Without the tree form, or with the report off, nothing changes.
; RUN: zemyx-opt -S -passes=zemyx-opt-report-setup -zemyx-opt-report=high \
; RUN:   %S/Inputs/nest.ll -o %t.legacy
; RUN: zemyx-opt -S -passes=zemyx-opt-report-setup -zemyx-opt-report-meta-tree \
; RUN:   %S/Inputs/nest.ll -o %t.off
; RUN: zemyx-opt -S -passes=verify %S/Inputs/nest.ll -o %t.none
; RUN: diff %t.none %t.legacy
; RUN: diff %t.none %t.off
;
; A second run finds the tree in place and changes nothing.
; RUN: zemyx-opt -S -passes=zemyx-opt-report-setup -zemyx-opt-report-meta-tree \
; RUN:   -zemyx-opt-report=low %S/Inputs/nest.ll -o %t.once
; RUN: zemyx-opt -S -passes=zemyx-opt-report-setup,zemyx-opt-report-setup \
; RUN:   -zemyx-opt-report-meta-tree -zemyx-opt-report=low %S/Inputs/nest.ll -o %t.twice
; RUN: diff %t.once %t.twice
;
; Without the openmp phase the regions get no report: the loop in the region
; sits beside the others.
; RUN: zemyx-opt -S -passes=zemyx-opt-report-setup -zemyx-opt-report-meta-tree \
; RUN:   -zemyx-opt-report=low -zemyx-opt-report-phases=loop %S/Inputs/nest.ll -o - \
; RUN:   | FileCheck %s --check-prefix=NO-OMP

; CHECK: define void @f(i64 %n) !zemyx.optreport ![[F:[0-9]+]] {
; CHECK: br i1 %c.inner, {{.*}} !llvm.loop ![[INNER_ID:[0-9]+]]
; CHECK: br i1 %c.outer, {{.*}} !llvm.loop ![[OUTER_ID:[0-9]+]]
; CHECK: call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ], !zemyx.optreport ![[SIMD:[0-9]+]]
; CHECK: br i1 %c.second, {{.*}} !llvm.loop ![[SECOND_ID:[0-9]+]]
; CHECK: br i1 %c.third, {{.*}} !llvm.loop ![[THIRD_ID:[0-9]+]]
; CHECK: define void @unreachable_region() !zemyx.optreport ![[U:[0-9]+]] {
; CHECK: call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ], !zemyx.optreport ![[DEAD:[0-9]+]]
; CHECK: define void @fortran(i64 %n) #{{[0-9]+}} !zemyx.optreport ![[FORTRAN:[0-9]+]] {
; CHECK: call token @llvm.directive.region.entry() [ "DIR.OMP.LOOP"() ], !zemyx.optreport ![[DO:[0-9]+]]
; CHECK: define void @c_loop(i64 %n) !zemyx.optreport ![[C:[0-9]+]] {
; CHECK: call token @llvm.directive.region.entry() [ "DIR.OMP.LOOP"() ], !zemyx.optreport ![[FOR:[0-9]+]]
; CHECK-NOT: define void @declared() !zemyx.optreport
;
; The module report holds the four definitions in module order.
; CHECK: !zemyx.module.optreport = !{![[M:[0-9]+]]}
; CHECK: ![[M]] = distinct !{!"zemyx.optreport", null, null, ![[F]], ![[U]], ![[FORTRAN]], ![[C]], ![[MODULE_TITLE:[0-9]+]], !{{[0-9]+}}}
; The nest, the region and the loop after it, in that order, under @f.
; CHECK: ![[F]] = distinct !{!"zemyx.optreport", null, ![[M]], ![[OUTER:[0-9]+]], ![[SIMD]], ![[THIRD:[0-9]+]], ![[FUNCTION_TITLE:[0-9]+]], !{{[0-9]+}}}
; CHECK: ![[OUTER]] = distinct !{!"zemyx.optreport", null, ![[F]], ![[INNER:[0-9]+]]}
; CHECK: ![[INNER]] = distinct !{!"zemyx.optreport", null, ![[OUTER]]}
; CHECK: ![[SIMD]] = distinct !{!"zemyx.optreport", null, ![[F]], ![[SECOND:[0-9]+]], ![[SIMD_TITLE:[0-9]+]]}
; CHECK: ![[SECOND]] = distinct !{!"zemyx.optreport", null, ![[SIMD]]}
; CHECK: ![[SIMD_TITLE]] = !{!"zemyx.optreport.title", !"OMP SIMD"}
; CHECK: ![[THIRD]] = distinct !{!"zemyx.optreport", null, ![[F]]}
; CHECK: ![[FUNCTION_TITLE]] = !{!"zemyx.optreport.title", !"FUNCTION REPORT"}
; A region no path reaches still has its report, under its function's.
; CHECK: ![[U]] = distinct !{!"zemyx.optreport", null, ![[M]], ![[DEAD]], ![[FUNCTION_TITLE]], !{{[0-9]+}}}
; CHECK: ![[DEAD]] = distinct !{!"zemyx.optreport", null, ![[U]], ![[SIMD_TITLE]]}
; The Fortran spelling for a Fortran function, the C one otherwise.
; CHECK: ![[FORTRAN]] = distinct !{!"zemyx.optreport", null, ![[M]], ![[DO]], ![[FUNCTION_TITLE]], !{{[0-9]+}}}
; CHECK: ![[DO]] = distinct !{!"zemyx.optreport", null, ![[FORTRAN]], ![[DO_TITLE:[0-9]+]]}
; CHECK: ![[DO_TITLE]] = !{!"zemyx.optreport.title", !"OMP DO"}
; CHECK: ![[FOR]] = distinct !{!"zemyx.optreport", null, ![[C]], ![[FOR_TITLE:[0-9]+]]}
; CHECK: ![[FOR_TITLE]] = !{!"zemyx.optreport.title", !"OMP FOR"}
; CHECK: ![[MODULE_TITLE]] = !{!"zemyx.optreport.title", !"MODULE REPORT"}
; Each loop's report is the one in its loop ID.
; CHECK-DAG: ![[INNER_ID]] = distinct !{![[INNER_ID]], ![[INNER]]}
; CHECK-DAG: ![[OUTER_ID]] = distinct !{![[OUTER_ID]], ![[OUTER]]}
; CHECK-DAG: ![[SECOND_ID]] = distinct !{![[SECOND_ID]], ![[SECOND]]}
; CHECK-DAG: ![[THIRD_ID]] = distinct !{![[THIRD_ID]], ![[THIRD]]}

; NO-OMP-NOT: !"OMP
; NO-OMP: define void @f(i64 %n) !zemyx.optreport ![[F:[0-9]+]] {
; NO-OMP: ![[F]] = distinct !{!"zemyx.optreport", null, !{{[0-9]+}}, ![[OUTER:[0-9]+]], ![[SECOND:[0-9]+]], ![[THIRD:[0-9]+]], !{{[0-9]+}}, !{{[0-9]+}}}
; NO-OMP-NOT: !"OMP
