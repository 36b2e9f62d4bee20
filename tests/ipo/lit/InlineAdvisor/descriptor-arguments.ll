; Before the link, a callee called once with ten stack array descriptors,
; each holding a stack array walked by subscripts of equal stride, marks its
; call and the calls inside it that pass the descriptors on, so that the
; link-time inliner may hoist their allocas. The descriptor types come from
; the module's table; without it nothing is marked.
; RUN: zemyx-opt %s -S -passes='require<zemyx-target-settings>,inliner-wrapper' \
; RUN:   -pre-lto-inline-cost | FileCheck %s --check-prefix=TABLE
; RUN: sed '/^!xqj.types.dv/d' %s | zemyx-opt -S -passes='require<zemyx-target-settings>,inliner-wrapper' \
; RUN:   -pre-lto-inline-cost | FileCheck %s --check-prefix=NOTABLE
; RUN: zemyx-opt %s -S -passes='require<zemyx-target-settings>,inliner-wrapper' \
; RUN:   -lto-inline-cost | FileCheck %s --check-prefix=NOTABLE

target triple = "x86_64-unknown-linux-gnu"

%dv = type { ptr, i64, i64, i64, i64, i64, [1 x { i64, i64, i64 }] }

declare void @sink(ptr)
declare ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64(i8, i64, i64, ptr, i64)
declare void @inner(ptr %d0, ptr %d1, ptr %d2, ptr %d3, ptr %d4, ptr %d5, ptr %d6, ptr %d7, ptr %d8, ptr %d9)

; The bonus makes the inlining certain, so the dynamic alloca is asked about.
define internal void @many(ptr %d0, ptr %d1, ptr %d2, ptr %d3, ptr %d4, ptr %d5, ptr %d6, ptr %d7, ptr %d8, ptr %d9, i1 %c, i64 %n) "prefer-inline-rec-pro-clone" {
entry:
  br i1 %c, label %a, label %b
a:
  %x = alloca i8, i64 %n
  call void @sink(ptr %x)
  br label %b
b:
  call void @inner(ptr %d0, ptr %d1, ptr %d2, ptr %d3, ptr %d4, ptr %d5, ptr %d6, ptr %d7, ptr %d8, ptr %d9)
  ret void
}

define void @caller(i1 %c, i64 %n) {
  %dv0 = alloca %dv
  %s0 = alloca [16 x double]
  %f0 = getelementptr %dv, ptr %dv0, i64 0, i32 0
  store ptr %s0, ptr %f0
  %a0 = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64(i8 1, i64 0, i64 8, ptr %s0, i64 1)
  %b0 = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64(i8 0, i64 0, i64 8, ptr %a0, i64 2)
  call void @sink(ptr %b0)
  %dv1 = alloca %dv
  %s1 = alloca [16 x double]
  %f1 = getelementptr %dv, ptr %dv1, i64 0, i32 0
  store ptr %s1, ptr %f1
  %a1 = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64(i8 1, i64 0, i64 8, ptr %s1, i64 1)
  %b1 = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64(i8 0, i64 0, i64 8, ptr %a1, i64 2)
  call void @sink(ptr %b1)
  %dv2 = alloca %dv
  %s2 = alloca [16 x double]
  %f2 = getelementptr %dv, ptr %dv2, i64 0, i32 0
  store ptr %s2, ptr %f2
  %a2 = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64(i8 1, i64 0, i64 8, ptr %s2, i64 1)
  %b2 = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64(i8 0, i64 0, i64 8, ptr %a2, i64 2)
  call void @sink(ptr %b2)
  %dv3 = alloca %dv
  %s3 = alloca [16 x double]
  %f3 = getelementptr %dv, ptr %dv3, i64 0, i32 0
  store ptr %s3, ptr %f3
  %a3 = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64(i8 1, i64 0, i64 8, ptr %s3, i64 1)
  %b3 = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64(i8 0, i64 0, i64 8, ptr %a3, i64 2)
  call void @sink(ptr %b3)
  %dv4 = alloca %dv
  %s4 = alloca [16 x double]
  %f4 = getelementptr %dv, ptr %dv4, i64 0, i32 0
  store ptr %s4, ptr %f4
  %a4 = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64(i8 1, i64 0, i64 8, ptr %s4, i64 1)
  %b4 = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64(i8 0, i64 0, i64 8, ptr %a4, i64 2)
  call void @sink(ptr %b4)
  %dv5 = alloca %dv
  %s5 = alloca [16 x double]
  %f5 = getelementptr %dv, ptr %dv5, i64 0, i32 0
  store ptr %s5, ptr %f5
  %a5 = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64(i8 1, i64 0, i64 8, ptr %s5, i64 1)
  %b5 = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64(i8 0, i64 0, i64 8, ptr %a5, i64 2)
  call void @sink(ptr %b5)
  %dv6 = alloca %dv
  %s6 = alloca [16 x double]
  %f6 = getelementptr %dv, ptr %dv6, i64 0, i32 0
  store ptr %s6, ptr %f6
  %a6 = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64(i8 1, i64 0, i64 8, ptr %s6, i64 1)
  %b6 = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64(i8 0, i64 0, i64 8, ptr %a6, i64 2)
  call void @sink(ptr %b6)
  %dv7 = alloca %dv
  %s7 = alloca [16 x double]
  %f7 = getelementptr %dv, ptr %dv7, i64 0, i32 0
  store ptr %s7, ptr %f7
  %a7 = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64(i8 1, i64 0, i64 8, ptr %s7, i64 1)
  %b7 = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64(i8 0, i64 0, i64 8, ptr %a7, i64 2)
  call void @sink(ptr %b7)
  %dv8 = alloca %dv
  %s8 = alloca [16 x double]
  %f8 = getelementptr %dv, ptr %dv8, i64 0, i32 0
  store ptr %s8, ptr %f8
  %a8 = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64(i8 1, i64 0, i64 8, ptr %s8, i64 1)
  %b8 = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64(i8 0, i64 0, i64 8, ptr %a8, i64 2)
  call void @sink(ptr %b8)
  %dv9 = alloca %dv
  %s9 = alloca [16 x double]
  %f9 = getelementptr %dv, ptr %dv9, i64 0, i32 0
  store ptr %s9, ptr %f9
  %a9 = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64(i8 1, i64 0, i64 8, ptr %s9, i64 1)
  %b9 = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64(i8 0, i64 0, i64 8, ptr %a9, i64 2)
  call void @sink(ptr %b9)
  call void @many(ptr %dv0, ptr %dv1, ptr %dv2, ptr %dv3, ptr %dv4, ptr %dv5, ptr %dv6, ptr %dv7, ptr %dv8, ptr %dv9, i1 %c, i64 %n)
  ret void
}

; Before the link the dynamic alloca is no exception, so @many stays.
; TABLE-LABEL: define internal void @many(
; TABLE: call void @inner({{.*}}) [[MARK:#[0-9]+]]
; TABLE-LABEL: define void @caller(
; TABLE: call void @many({{.*}}) [[MARK]]
; TABLE: attributes [[MARK]] = { "prefer-inline-scdynalloca" }

; NOTABLE-NOT: prefer-inline-scdynalloca

!xqj.types.dv = !{!0}
!0 = !{%dv zeroinitializer, double 0.0}
