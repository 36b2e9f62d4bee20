; Internal globals accessed in blocks with profile counts get a section
; named by their heat per byte: 64 bytes read in a block of count 6400 are
; 100 per byte, (2 + 45) * 10000 = 0x72bf0. Kind 2 adds the bit width of
; the size, kind 3 also the alignment's.
; RUN: zemyx-opt -S -passes=datareordering %s | FileCheck %s --check-prefix=KIND1
; RUN: zemyx-opt -S -passes=datareordering -data-reordering-kind=2 %s \
; RUN:   | FileCheck %s --check-prefix=KIND2
; RUN: zemyx-opt -S -passes=datareordering -data-reordering-kind=3 %s \
; RUN:   | FileCheck %s --check-prefix=KIND3
; RUN: zemyx-opt -S -passes=datareordering -force-global-data-reordering %s \
; RUN:   | FileCheck %s --check-prefix=FORCED
; On Windows the name is left out: equal heat shares one section.
; RUN: sed -e 's/x86_64-unknown-linux-gnu/x86_64-pc-windows-msvc/' %s > %t.win.ll
; RUN: zemyx-opt -S -passes=datareordering %t.win.ll | FileCheck %s --check-prefix=WINDOWS
; Other systems are left unchanged.
; RUN: sed -e 's/x86_64-unknown-linux-gnu/x86_64-apple-macosx/' %s > %t.mac.ll
; RUN: zemyx-opt -S -passes=datareordering %t.mac.ll | FileCheck %s --check-prefix=OTHER

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

; KIND1: @hot = internal global [16 x i32] zeroinitializer, section ".pdo72bf0.hot", align 16
; KIND1: @twin = internal global [16 x i32] zeroinitializer, section ".pdo72bf0.twin", align 16
; Count 0: five zeros whatever the kind.
; KIND1: @cold = internal global i32 0, section ".pdo00000.cold"
; No profile count: no section.
; KIND1: @unprofiled = internal global i32 0{{$}}
; KIND1: @external = global [16 x i32] zeroinitializer{{$}}
; KIND1: @placed = internal global i32 0, section "mine"
; A memcpy from the global to itself counts twice: 2 * 6400 / 4 per byte,
; (log10(3200) + 45) * 10000 = 485051.
; KIND1: @copied = internal global i32 0, section ".pdo766bb.copied"
; Through a getelementptr of a getelementptr: not counted.
; KIND1: @deep = internal global [4 x [4 x i32]] zeroinitializer{{$}}
; KIND2: section ".pdo772bf0.hot"
; KIND2: section ".pdo00000.cold"
; KIND3: section ".pdo5772bf0.hot"
; KIND3: section ".pdo00000.cold"
; FORCED: @external = global [16 x i32] zeroinitializer, section ".pdo72bf0.external"
; WINDOWS: section ".pdo$72bf0"
; WINDOWS: section ".pdo$72bf0"
; OTHER-NOT: section ".pdo

@hot = internal global [16 x i32] zeroinitializer, align 16
@twin = internal global [16 x i32] zeroinitializer, align 16
@cold = internal global i32 0
@unprofiled = internal global i32 0
@external = global [16 x i32] zeroinitializer
@placed = internal global i32 0, section "mine"
@copied = internal global i32 0
@deep = internal global [4 x [4 x i32]] zeroinitializer

define void @f(i1 %c) !prof !0 {
entry:
  %v = load i32, ptr @hot
  %w = load i32, ptr getelementptr ([16 x i32], ptr @twin, i64 0, i64 3)
  %e = load i32, ptr @external
  %p = load i32, ptr @placed
  call void @llvm.memcpy.p0.p0.i64(ptr @copied, ptr @copied, i64 4, i1 false)
  %row = getelementptr [4 x [4 x i32]], ptr @deep, i64 0, i64 1
  %cell = getelementptr [4 x i32], ptr %row, i64 0, i64 2
  %d = load i32, ptr %cell
  br i1 %c, label %never, label %done, !prof !1
never:
  store i32 %v, ptr @cold
  br label %done
done:
  ret void
}

define void @g() {
  store i32 1, ptr @unprofiled
  ret void
}

declare void @llvm.memcpy.p0.p0.i64(ptr, ptr, i64, i1)

!0 = !{!"function_entry_count", i64 6400}
!1 = !{!"branch_weights", i32 0, i32 1}
