; Which requests make clones, how clones are named and what they are
; compiled for. Names are tiers; each gets its generic LLVM processor and
; its features, enabled only, with "+", in name order; features the
; function disabled are not written.
; RUN: zemyx-opt -S -passes=auto-cpu-clone %s | FileCheck %s

target triple = "x86_64-unknown-linux-gnu"

; The ifuncs replace the multiversioned functions; the others stay.
; CHECK: @one = ifunc i32 (i32), ptr @one.resolver
; CHECK-NOT: @unknown = ifunc
; CHECK-NOT: @generic_only = ifunc
; CHECK: @shared = ifunc i32 (i32), ptr @shared.resolver
; CHECK: define i32 @unknown(i32 %x) #{{[0-9]+}} {
; CHECK: define i32 @generic_only(i32 %x) #{{[0-9]+}} {
; CHECK: define i32 @one.E(i32 %x) #[[TIER3:[0-9]+]] !llvm.acd.clone
; CHECK: define i32 @one.A(i32 %x) #[[BASE:[0-9]+]] !llvm.acd.clone

; CHECK-LABEL: define ptr @one.resolver()
; CHECK: br i1 %tarvo3.cond, label %tarvo3, label %generic
; CHECK: tarvo3:
; CHECK-NEXT: ret ptr @one.E
; CHECK: generic:
; CHECK-NEXT: ret ptr @one.A
; CHECK: define i32 @shared.F(i32 %x) #[[TIER4:[0-9]+]] !llvm.acd.clone
; CHECK: define i32 @shared.B(i32 %x) #[[TIER1:[0-9]+]] !llvm.acd.clone
; CHECK-NOT: @shared.C
; CHECK: define i32 @shared.A(i32 %x) #[[BASE]] !llvm.acd.clone

; CHECK-LABEL: define ptr @shared.resolver()
; CHECK: br i1 %tarvo4.cond, label %tarvo4, label %not.tarvo4
; CHECK: br i1 %tarvo1.cond, label %tarvo1, label %generic
; CHECK: generic:
; CHECK-NEXT: ret ptr @shared.A

; CHECK-NOT: !llvm.auto
; CHECK-DAG: attributes #[[BASE]] = { "advanced-optim"="false" "target-cpu"="x86-64" "target-features"="+sse2,-avx" }
; CHECK-DAG: attributes #[[TIER3]] = { "advanced-optim"="false" "target-cpu"="x86-64-v3" "target-features"="+avx,+avx2,+bmi,+bmi2,+cmov,+crc32,+cx16,+cx8,+f16c,+fma,+fxsr,+lzcnt,+mmx,+movbe,+popcnt,+sahf,+sse,+sse2,+sse3,+sse4.1,+sse4.2,+ssse3,+x87,+xsave" "tune-cpu"="x86-64-v3" }
; CHECK-DAG: attributes #[[TIER4]] = { "advanced-optim"="true" "loopopt-pipeline"="full" "prefer-vector-width"="512" "target-cpu"="x86-64-v4" "target-features"="+avx,+avx2,+avx512bw,+avx512cd,+avx512dq,+avx512f,+avx512vl,+bmi,+bmi2,+cmov,+crc32,+cx16,+cx8,+f16c,+fma,+fxsr,+lzcnt,+mmx,+movbe,+popcnt,+sahf,+sse,+sse2,+sse3,+sse4.1,+sse4.2,+ssse3,+x87,+xsave" "tune-cpu"="x86-64-v4" }
; CHECK-DAG: attributes #[[TIER1]] = { "advanced-optim"="true" "loopopt-pipeline"="full" "target-cpu"="x86-64-v2" "target-features"="+cmov,+crc32,+cx16,+cx8,+fxsr,+mmx,+popcnt,+sahf,+sse,+sse2,+sse3,+sse4.1,+sse4.2,+ssse3,+x87" "tune-cpu"="x86-64-v2" }

; One accepted tier: two clones, the tier's and the generic one (A).
; Unknown names only, or "generic" only: unchanged, request erased.

define i32 @one(i32 %x) #0 !llvm.auto.arch !0 {
  %r = call i32 @llvm.smax.i32(i32 %x, i32 0)
  ret i32 %r
}

define i32 @unknown(i32 %x) !llvm.auto.arch !1 {
  %r = call i32 @llvm.smax.i32(i32 %x, i32 0)
  ret i32 %r
}

define i32 @generic_only(i32 %x) !llvm.auto.arch !2 {
  %r = call i32 @llvm.smax.i32(i32 %x, i32 0)
  ret i32 %r
}

; Two tiers with the same dispatchable features share one clone, named
; after the one met first; a 512-bit tier prefers 512-bit vectors. The
; generic clone is always the fallback and keeps the function's own
; attributes. Non-string operands are ignored.
define i32 @shared(i32 %x) #0 !llvm.auto.cpu.dispatch !3 {
  %r = call i32 @llvm.smax.i32(i32 %x, i32 0)
  ret i32 %r
}

declare i32 @llvm.smax.i32(i32, i32)

attributes #0 = { "target-cpu"="x86-64" "target-features"="+sse2,-avx" }

!0 = !{!"tarvo3"}
!1 = !{!"skylake-avx512", !"x86-64-v3"}
!2 = !{!"generic"}
!3 = !{!"tarvo1b", !"tarvo4", i32 7, !"tarvo1"}
