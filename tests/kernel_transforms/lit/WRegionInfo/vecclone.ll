; The region graph of vector variants: each variant body is one SIMD
; region whose clauses come from the variant's parameters, with the lane
; loop as its loop. Unmasked, masked and packed-mask variants alike.
;
; RUN: zemyx-opt -passes='vec-clone,function(vpo-cfg-restructuring,print<vpo-wrninfo>)' -disable-output %s 2>&1 | FileCheck %s
; RUN: zemyx-opt -passes='vec-clone,function(vpo-cfg-restructuring,print<vpo-wrninfo>)' -use-i1-mask-for-simd-funcs -disable-output %s 2>&1 | FileCheck %s --check-prefix=PACKED

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; CHECK-LABEL: Region graph of function 'foo':
; CHECK-NOT: BEGIN
; CHECK-LABEL: Region graph of function '_ZGVbN4ul_foo':
; CHECK-NEXT: BEGIN SIMD ID={{[0-9]+}} {
; CHECK-EMPTY:
; CHECK-NEXT: SIMDLEN: 4
; CHECK: PRIVATE clause (size=1): {{.*}}%t
; CHECK: LINEAR clause (size=1): {{.*}}%alloca.i
; CHECK: UNIFORM clause (size=1): {{.*}}%alloca.p
; CHECK: EntryBB: %simd.begin.region
; CHECK-NEXT: ExitBB: %simd.end.region
; CHECK: Loop Header: %simd.loop.header
; CHECK: } END SIMD ID={{[0-9]+}}
; CHECK-LABEL: Region graph of function '_ZGVbM4ul_foo':
; CHECK-NEXT: BEGIN SIMD ID={{[0-9]+}} {
; CHECK: SIMDLEN: 4
; CHECK: EntryBB: %simd.begin.region
; CHECK-NEXT: ExitBB: %simd.end.region
; CHECK: Loop Header: %simd.loop.header
; CHECK: } END SIMD ID={{[0-9]+}}

; PACKED-LABEL: Region graph of function '_ZGVbM4ul_foo':
; PACKED-NEXT: BEGIN SIMD ID={{[0-9]+}} {
; PACKED: SIMDLEN: 4
; PACKED: Loop Header: %simd.loop.header
; PACKED: } END SIMD ID={{[0-9]+}}

define i32 @foo(ptr %p, i32 %i) #0 {
entry:
  %t = alloca i32
  %v = load i32, ptr %p
  store i32 %v, ptr %t
  %x = load i32, ptr %t
  %s = add i32 %x, %i
  ret i32 %s
}

attributes #0 = { "vector-variants"="_ZGVbN4ul_foo,_ZGVbM4ul_foo" }
