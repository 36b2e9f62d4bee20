; The processor each variant is built for. "vector-dispatch" names it per
; variant (the tier names; entries without ":" and unknown processors are
; ignored, a processor named twice counts once); one processor gives the
; clone its LLVM processor, its features and "tune-cpu"; several give the
; metadata "llvm.vec.auto.cpu.dispatch" only. Without the attribute, on
; 64-bit targets, the x86 classes take their rows: SSE "x86-64", AVX tier
; 2, AVX2 tier 3, AVX512 tier 4, without "tune-cpu". A function whose
; processor already has every feature of the row keeps its own (a tier-7
; kernel's AVX512 variant keeps tier 7). On a 32-bit target nothing is
; applied. The scalar function loses "vector-dispatch".
;
; RUN: split-file %s %t
; RUN: zemyx-opt -S -passes=vec-clone %t/x86-64.ll | FileCheck %t/x86-64.ll
; RUN: zemyx-opt -S -passes=vec-clone %t/i386.ll | FileCheck %t/i386.ll

;--- x86-64.ll
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; CHECK-LABEL: define i32 @foo(i32 %x)
; CHECK-SAME: #[[FOO:[0-9]+]]
define i32 @foo(i32 %x) #0 {
  ret i32 %x
}

; CHECK-LABEL: define i32 @plain(i32 %x)
define i32 @plain(i32 %x) #1 {
  ret i32 %x
}

; CHECK-LABEL: define i32 @kernel(i32 %x)
define i32 @kernel(i32 %x) #2 {
  ret i32 %x
}

; CHECK-LABEL: define i32 @low(i32 %x)
define i32 @low(i32 %x) #3 {
  ret i32 %x
}

; CHECK: define <8 x i32> @_ZGVdN8v_foo(<8 x i32> %x) #[[TIER3:[0-9]+]] {
; CHECK: define <4 x i32> @_ZGVbN4v_foo(<4 x i32> %x) #[[NONE:[0-9]+]] !llvm.vec.auto.cpu.dispatch [[BOTH:![0-9]+]] {
; CHECK: define <8 x i32> @_ZGVcN8v_foo(<8 x i32> %x) #[[TIER2:[0-9]+]] {
; CHECK: define <4 x i32> @_ZGVbN4v_plain(<4 x i32> %x) #[[SSE:[0-9]+]] {
; CHECK: define <16 x i32> @_ZGVeN16v_kernel(<16 x i32> %x) #[[TIER7:[0-9]+]] {
; CHECK: define <16 x i32> @_ZGVeN16v_low(<16 x i32> %x) #[[TIER4:[0-9]+]] {

; CHECK: attributes #[[FOO]] = { "vector-variants"=
; CHECK-NOT: vector-dispatch
; CHECK-SAME: }
; CHECK: attributes #[[TIER3]] = { {{.*}}"target-cpu"="x86-64-v3" "target-features"="+{{.*}}avx2{{.*}}" "tune-cpu"="x86-64-v3" }
; CHECK: attributes #[[NONE]] = { memory(readwrite) "may-have-openmp-directive"="true" }
; CHECK: attributes #[[TIER2]] = { {{.*}}"target-cpu"="x86-64-v2" "target-features"="+{{.*}},+avx" "tune-cpu"="x86-64-v2" }
; CHECK: attributes #[[SSE]] = { {{.*}}"target-cpu"="x86-64" "target-features"="+{{[^"]*}}" }
; CHECK: attributes #[[TIER7]] = { {{.*}}"target-cpu"="x86-64-v4" "target-features"="+avx512bw,+avx512dq,+avx512vl,+avx512vnni,+avx512bitalg,+avx512vbmi2,+avx512vpopcntdq,+wbnoinvd,+clwb,+pconfig" }
; CHECK: attributes #[[TIER4]] = { {{.*}}"target-cpu"="x86-64-v4" "target-features"="+{{.*}}avx512bw
; CHECK-NOT: tune-cpu
; CHECK-SAME: }
; CHECK: [[BOTH]] = !{!"tarvo3", !"tarvo4"}

attributes #0 = { "vector-variants"="_ZGVdN8v_foo,_ZGVbN4v_foo,_ZGVcN8v_foo" "vector-dispatch"="_ZGVdN8v_foo:tarvo3,tarvo3;_ZGVbN4v_foo:tarvo3,tarvo4;junk;_ZGVcN8v_foo:tarvo99,tarvo2" }
attributes #1 = { "vector-variants"="_ZGVbN4v_plain" }
attributes #2 = { "vector-variants"="_ZGVeN16v_kernel" "target-cpu"="x86-64-v4" "target-features"="+avx512bw,+avx512dq,+avx512vl,+avx512vnni,+avx512bitalg,+avx512vbmi2,+avx512vpopcntdq,+wbnoinvd,+clwb,+pconfig" }
attributes #3 = { "vector-variants"="_ZGVeN16v_low" "target-cpu"="x86-64-v3" }

;--- i386.ll
target datalayout = "e-m:e-p:32:32-p270:32:32-p271:32:32-p272:64:64-i128:128-f64:32:64-f80:32-n8:16:32-S128"
target triple = "i386-pc-linux"

; CHECK: define <4 x i32> @_ZGVbN4v_foo(<4 x i32> %x) #[[CLONE:[0-9]+]] {
; CHECK: attributes #[[CLONE]] = { memory(readwrite) "may-have-openmp-directive"="true" }
define i32 @foo(i32 %x) #0 {
  ret i32 %x
}
attributes #0 = { "vector-variants"="_ZGVbN4v_foo" }
