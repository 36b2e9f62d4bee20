; Branches, switches and selects that mispredict at least a tenth of the
; times they run are marked unpredictable.
; RUN: zemyx-opt -S -passes=unpredictable-profile-loader \
; RUN:   -unpredictable-hints-file=%S/Inputs/hints.prof \
; RUN:   -unpredictable-hints-frequency-profile=%S/Inputs/freq.prof %s \
; RUN:   | FileCheck %s --check-prefixes=CHECK,DEFAULT
; The factor 2.0 doubles every ratio: 5 of 100 is marked.
; RUN: zemyx-opt -S -passes=unpredictable-profile-loader \
; RUN:   -unpredictable-hints-file=%S/Inputs/hints.prof -unpredictable-hints-factor=2.0 \
; RUN:   -unpredictable-hints-frequency-profile=%S/Inputs/freq.prof %s \
; RUN:   | FileCheck %s --check-prefixes=CHECK,DOUBLED
; A NaN factor marks nothing.
; RUN: zemyx-opt -S -passes=unpredictable-profile-loader \
; RUN:   -unpredictable-hints-file=%S/Inputs/hints.prof -unpredictable-hints-factor=nan \
; RUN:   -unpredictable-hints-frequency-profile=%S/Inputs/freq.prof %s \
; RUN:   | FileCheck %s --check-prefix=NONE
; Without a frequency profile, or with a missing hints file, nothing changes;
; the missing file is named in one warning.
; RUN: zemyx-opt -S -passes=unpredictable-profile-loader \
; RUN:   -unpredictable-hints-file=%S/Inputs/hints.prof %s 2>&1 \
; RUN:   | FileCheck %s --check-prefix=NONE --implicit-check-not=warning:
; RUN: zemyx-opt -S -passes=unpredictable-profile-loader \
; RUN:   -unpredictable-hints-file=%S/Inputs/absent.prof \
; RUN:   -unpredictable-hints-frequency-profile=%S/Inputs/freq.prof %s 2>&1 \
; RUN:   | FileCheck %s --check-prefixes=MISSING,NONE --implicit-check-not=warning:

; MISSING: warning: {{.*}}absent.prof: Could not open profile: No such file or directory
; NONE-NOT: = !{}

; CHECK-LABEL: define i32 @f(
; 10 of 100
; CHECK: br i1 %c1, label %a, label %b, !dbg !{{[0-9]+}}, !unpredictable ![[U:[0-9]+]]
; 9 of 100
; DEFAULT: br i1 %c2, label %c, label %d, !dbg !{{[0-9]+}}{{$}}
; DOUBLED: br i1 %c2, label %c, label %d, !dbg !{{[0-9]+}}, !unpredictable
; 5 of 100
; DEFAULT: %s = select i1 %c3, i32 1, i32 2, !dbg !{{[0-9]+}}{{$}}
; DOUBLED: %s = select i1 %c3, i32 1, i32 2, !dbg !{{[0-9]+}}, !unpredictable
; CHECK: switch i32 %x, label %e [
; CHECK: ], !dbg !{{[0-9]+}}, !unpredictable
; 0 executions: never
; CHECK: br i1 %c5, label %f, label %g, !dbg !{{[0-9]+}}{{$}}
; already marked: left as it was
; CHECK: br i1 %c6, label %h, label %i, !dbg !{{[0-9]+}}, !unpredictable ![[OLD:[0-9]+]]
; no hints record
; CHECK: br i1 %c7, label %j, label %k, !dbg !{{[0-9]+}}{{$}}
; CHECK: ![[U]] = !{}
define i32 @f(i1 %c1, i1 %c2, i1 %c3, i32 %x, i1 %c5, i1 %c6, i1 %c7) !dbg !10 {
entry:
  br i1 %c1, label %a, label %b, !dbg !11
a:
  br label %b
b:
  br i1 %c2, label %c, label %d, !dbg !12
c:
  br label %d
d:
  %s = select i1 %c3, i32 1, i32 2, !dbg !13
  switch i32 %x, label %e [ i32 0, label %f0 ], !dbg !14
f0:
  br label %e
e:
  br i1 %c5, label %f, label %g, !dbg !15
f:
  br label %g
g:
  br i1 %c6, label %h, label %i, !dbg !16, !unpredictable !20
h:
  br label %i
i:
  br i1 %c7, label %j, label %k, !dbg !17
j:
  br label %k
k:
  ret i32 %s
}

!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!2}
!0 = distinct !DICompileUnit(language: DW_LANG_C99, file: !1, emissionKind: LineTablesOnly)
!1 = !DIFile(filename: "k.cl", directory: "/")
!2 = !{i32 2, !"Debug Info Version", i32 3}
!10 = distinct !DISubprogram(name: "f", scope: !1, file: !1, line: 10, unit: !0, spFlags: DISPFlagDefinition)
!11 = !DILocation(line: 11, column: 1, scope: !10)
!12 = !DILocation(line: 12, column: 1, scope: !10)
!13 = !DILocation(line: 13, column: 1, scope: !10)
!14 = !DILocation(line: 14, column: 1, scope: !10)
!15 = !DILocation(line: 15, column: 1, scope: !10)
!16 = !DILocation(line: 16, column: 1, scope: !10)
!17 = !DILocation(line: 17, column: 1, scope: !10)
!20 = !{!"old"}
