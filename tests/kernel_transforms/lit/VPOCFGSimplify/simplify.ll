; In functions that parallel-region lowering outlined ("processed-by-vpo"),
; a block joins its only predecessor when that predecessor leads only to
; it and the seam carries no metadata and one debug location. Functions
; without the attribute stay as they are.
;
; RUN: zemyx-opt -S -passes=vpo-cfg-simplify %s | FileCheck %s

target triple = "x86_64-pc-linux"

declare void @use(i32)

; CHECK-LABEL: define void @outlined(
; CHECK-NEXT: entry:
; CHECK-NEXT: call void @use(i32 1)
; CHECK-NEXT: call void @use(i32 2)
; CHECK-NEXT: call void @use(i32 3)
; CHECK-NEXT: ret void
define void @outlined() "processed-by-vpo" {
entry:
  call void @use(i32 1)
  br label %a
a:
  call void @use(i32 2)
  br label %b
b:
  call void @use(i32 3)
  ret void
}

; Different debug locations on the seam, and metadata on it, keep the
; blocks apart; the same location lets them join.
; CHECK-LABEL: define void @seams(
; CHECK: entry:
; CHECK-NEXT: call void @use(i32 1), !dbg [[L1:![0-9]+]]
; CHECK-NEXT: br label %moved, !dbg [[L1]]
; CHECK: moved:
; CHECK-NEXT: call void @use(i32 2), !dbg [[L2:![0-9]+]]
; CHECK-NEXT: call void @use(i32 3), !dbg [[L2]]
; CHECK-NEXT: br label %marked, !dbg [[L2]], !prof
; CHECK: marked:
; CHECK-NEXT: call void @use(i32 4), !dbg [[L2]]
define void @seams() "processed-by-vpo" !dbg !4 {
entry:
  call void @use(i32 1), !dbg !5
  br label %moved, !dbg !5
moved:
  call void @use(i32 2), !dbg !6
  br label %same, !dbg !6
same:
  call void @use(i32 3), !dbg !6
  br label %marked, !dbg !6, !prof !7
marked:
  call void @use(i32 4), !dbg !6
  ret void
}

; CHECK-LABEL: define void @not_outlined(
; CHECK: a:
; CHECK: b:
define void @not_outlined() {
entry:
  call void @use(i32 1)
  br label %a
a:
  call void @use(i32 2)
  br label %b
b:
  ret void
}

!llvm.module.flags = !{!0}
!llvm.dbg.cu = !{!1}
!0 = !{i32 2, !"Debug Info Version", i32 3}
!1 = distinct !DICompileUnit(language: DW_LANG_C99, file: !2, emissionKind: FullDebug)
!2 = !DIFile(filename: "m.c", directory: "/")
!3 = !DISubroutineType(types: !{})
!4 = distinct !DISubprogram(name: "seams", scope: !2, file: !2, line: 1, type: !3, unit: !1, spFlags: DISPFlagDefinition)
!5 = !DILocation(line: 2, scope: !4)
!6 = !DILocation(line: 3, scope: !4)
!7 = !{!"branch_weights", i32 1}
