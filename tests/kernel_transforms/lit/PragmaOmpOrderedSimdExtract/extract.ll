; The body of every ordered region with the SIMD property moves into an
; always-inline function of its own; ordered regions with the threads
; property and functions without one stay as they are. In a vector variant
; (_ZGV...) the functions are named after the scalar function and numbered
; by the variant's position among the defined functions plus the region's.
; RUN: zemyx-opt -S -passes=pragma-omp-ordered-simd-extract %s | FileCheck %s

target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: define void @plain(
; CHECK-NOT: call void @
; CHECK: ret void
define void @plain(ptr %a) {
  store i32 0, ptr %a
  ret void
}

; CHECK-LABEL: define void @threads(
; CHECK: "DIR.OMP.ORDERED"(), "QUAL.OMP.ORDERED.THREADS"()
; CHECK-NEXT: br label %body
; CHECK: store i32 1, ptr %a
define void @threads(ptr %a) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.ORDERED"(), "QUAL.OMP.ORDERED.THREADS"() ]
  br label %body
body:
  store i32 1, ptr %a
  br label %end
end:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.ORDERED"() ]
  br label %exit
exit:
  ret void
}

define void @third(ptr %a) {
  ret void
}

; CHECK-LABEL: define void @_ZGVbN4v_foo(
; CHECK: call void @foo.ordered.simd.region_3(ptr %a)
; CHECK: call void @foo.ordered.simd.region_4(ptr %a)
define void @_ZGVbN4v_foo(ptr %a) #0 {
entry:
  br label %r1
r1:
  %t1 = call token @llvm.directive.region.entry() [ "DIR.OMP.ORDERED"(), "QUAL.OMP.ORDERED.SIMD"() ]
  br label %b1
b1:
  store i32 1, ptr %a
  br label %e1
e1:
  call void @llvm.directive.region.exit(token %t1) [ "DIR.OMP.END.ORDERED"() ]
  br label %mid
mid:
  br label %r2
r2:
  %t2 = call token @llvm.directive.region.entry() [ "DIR.OMP.ORDERED"(), "QUAL.OMP.ORDERED.SIMD"() ]
  br label %b2
b2:
  store i32 2, ptr %a
  br label %e2
e2:
  call void @llvm.directive.region.exit(token %t2) [ "DIR.OMP.END.ORDERED"() ]
  br label %exit
exit:
  ret void
}

; Outside a vector variant the extractor's name stays. A region the
; extractor refuses (it starts a variadic argument list) stays in place;
; the next one is still extracted.
; CHECK-LABEL: define void @variadic(
; CHECK: "DIR.OMP.ORDERED"(), "QUAL.OMP.ORDERED.SIMD"()
; CHECK: call void @llvm.va_start
; CHECK: call void @variadic.ordered.simd.region(ptr %a)
declare void @llvm.va_start.p0(ptr)
define void @variadic(ptr %a, ...) {
entry:
  %list = alloca ptr
  br label %r1
r1:
  %t1 = call token @llvm.directive.region.entry() [ "DIR.OMP.ORDERED"(), "QUAL.OMP.ORDERED.SIMD"() ]
  br label %b1
b1:
  call void @llvm.va_start.p0(ptr %list)
  br label %e1
e1:
  call void @llvm.directive.region.exit(token %t1) [ "DIR.OMP.END.ORDERED"() ]
  br label %r2
r2:
  %t2 = call token @llvm.directive.region.entry() [ "DIR.OMP.ORDERED"(), "QUAL.OMP.ORDERED.SIMD"() ]
  br label %b2
b2:
  store i32 2, ptr %a
  br label %e2
e2:
  call void @llvm.directive.region.exit(token %t2) [ "DIR.OMP.END.ORDERED"() ]
  br label %exit
exit:
  ret void
}

; CHECK: define internal void @foo.ordered.simd.region_3(ptr %a) [[ATTRS:#[0-9]+]]
; CHECK: "DIR.OMP.ORDERED"(), "QUAL.OMP.ORDERED.SIMD"()
; CHECK: store i32 1, ptr %a
; CHECK: define internal void @foo.ordered.simd.region_4(ptr %a) [[ATTRS]]
; CHECK: store i32 2, ptr %a
; CHECK: attributes [[ATTRS]] = { alwaysinline }

attributes #0 = { noinline "vector-variants"="_ZGVbN4v_foo" }
