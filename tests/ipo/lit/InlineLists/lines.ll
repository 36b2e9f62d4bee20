; Call-site items with line numbers match calls at those lines only; a line
; beyond 32 bits counts by its low 32 bits.
; RUN: zemyx-opt -S -passes=inlinelists '-inline-inline-list=main,foo,12;main,foo,30' %s \
; RUN:   | FileCheck %s --check-prefix=LINES
; RUN: zemyx-opt -S -passes=inlinelists -inline-inline-list=main,foo,4294967308 %s \
; RUN:   | FileCheck %s --check-prefix=WRAP

target triple = "x86_64-unknown-linux-gnu"

define void @foo() {
  ret void
}

; LINES-LABEL: define void @main(
; LINES-NEXT: call void @foo() #[[A:[0-9]+]], !dbg
; LINES-NEXT: call void @foo(), !dbg
; LINES-NEXT: call void @foo() #[[A]], !dbg
; WRAP-LABEL: define void @main(
; WRAP-NEXT: call void @foo() #[[A:[0-9]+]], !dbg
; WRAP-NEXT: call void @foo(), !dbg
; WRAP-NEXT: call void @foo(), !dbg
define void @main() !dbg !5 {
  call void @foo(), !dbg !8
  call void @foo(), !dbg !9
  call void @foo(), !dbg !10
  ret void
}
; LINES: attributes #[[A]] = { alwaysinline "inline-list" }

!llvm.module.flags = !{!0}
!llvm.dbg.cu = !{!1}
!0 = !{i32 2, !"Debug Info Version", i32 3}
!1 = distinct !DICompileUnit(language: DW_LANG_OpenCL, file: !2, emissionKind: FullDebug)
!2 = !DIFile(filename: "k.cl", directory: "/")
!3 = !DISubroutineType(types: !4)
!4 = !{null}
!5 = distinct !DISubprogram(name: "main", scope: !2, file: !2, line: 1, type: !3, unit: !1, spFlags: DISPFlagDefinition)
!8 = !DILocation(line: 12, scope: !5)
!9 = !DILocation(line: 20, scope: !5)
!10 = !DILocation(line: 30, scope: !5)
