; An ordered region with the SIMD property moved into a function of its
; own takes its calls' reports along: the region's function gets a report
; of its own with the calls that went into it, and the function it came
; from keeps the calls before the region and the new call.
; RUN: zemyx-opt %s -disable-output \
; RUN:   -passes='inlinereportsetup,pragma-omp-ordered-simd-extract,inlinereportemitter' \
; RUN:   -inline-report=0x40F8D9 2>&1 | FileCheck %s --match-full-lines
; The report tuples themselves: the new call carries reason 93.
; RUN: zemyx-opt %s -S -passes='inlinereportsetup,pragma-omp-ordered-simd-extract' \
; RUN:   -inline-report=0x40F8D9 | FileCheck %s --check-prefix=MD

source_filename = "o.c"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare void @before()
declare void @inside()

define void @k(ptr %a) {
entry:
  call void @before()
  br label %r
r:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.ORDERED"(), "QUAL.OMP.ORDERED.SIMD"() ]
  br label %b
b:
  call void @inside()
  store i32 1, ptr %a
  br label %e
e:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.ORDERED"() ]
  br label %x
x:
  ret void
}

; CHECK:      COMPILE FUNC: k
; CHECK-NEXT:    -> EXTERN: before o.c
; CHECK-NEXT:    -> (MANUAL) k.ordered.simd.region o.c
; CHECK-EMPTY:
; CHECK-NEXT: COMPILE FUNC: k.ordered.simd.region
; CHECK-NEXT:    -> llvm.directive.region.entry o.c
; CHECK-NEXT:    -> EXTERN: inside o.c
; CHECK-NEXT:    -> llvm.directive.region.exit o.c

; MD: call void @k.ordered.simd.region(ptr %a), !zemyx.callsite.inlining.report ![[CALL:[0-9]+]]
; MD: define internal void @k.ordered.simd.region(ptr %a){{.*}}!zemyx.function.inlining.report
; MD: ![[CALL]] = distinct !{!"zemyx.callsite.inlining.report", ![[NAME:[0-9]+]], null, !{{[0-9]+}}, ![[REASON:[0-9]+]],
; MD-DAG: ![[NAME]] = !{!"name: k.ordered.simd.region"}
; MD-DAG: ![[REASON]] = !{!"reason: 93"}
