; The stand-ins change nothing, directive regions and subscript calls
; included. (The refusing ones serve the pipeline registry only: their names
; here are the built passes'; backend_tests checks them.) A pipeline printed
; with the stand-ins marked ("vplan-vec<stand-in>") parses back.
;
; RUN: zemyx-opt -S -passes='function(vplan-vec,hir-loop-fusion),vpo-paropt' %s | FileCheck %s --check-prefix=KEEP
; RUN: zemyx-opt -S -passes='function(vplan-vec<stand-in>,hir-loop-fusion<stand-in>),vpo-paropt<stand-in>' %s | FileCheck %s --check-prefix=KEEP

target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare ptr @llvm.zemyx.subscript.p0(i8, i64, i64, ptr, i64)

; KEEP-LABEL: define void @simd(
; KEEP-NEXT: %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
; KEEP-NEXT: call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
define void @simd() {
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; KEEP-LABEL: define void @both(
; KEEP: call ptr @llvm.zemyx.subscript.p0(i8 0, i64 0, i64 4, ptr %p, i64 1)
define void @both(ptr %p) {
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  %q = call ptr @llvm.zemyx.subscript.p0(i8 0, i64 0, i64 4, ptr %p, i64 1)
  store i32 0, ptr %q
  %r = call ptr @llvm.zemyx.subscript.p0(i8 0, i64 0, i64 4, ptr %p, i64 2)
  store i32 0, ptr %r
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @plain(ptr %p) {
  store i32 0, ptr %p
  ret void
}
