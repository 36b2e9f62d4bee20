; A profile that cannot be opened, is not a profile, is malformed or is cut
; short gives one warning and leaves the module as it was; a plain binary
; profile reads as its text form does. The sectioned binary form, whose
; reader trusts the file's offsets, is refused.
; RUN: llvm-profdata merge --sample --binary %S/Inputs/loads.prof -o %t.bin
; RUN: llvm-profdata merge --sample --extbinary %S/Inputs/loads.prof -o %t.extbin
; RUN: head -c 60 %t.bin > %t.cut
; RUN: zemyx-opt -S -passes=data-prefetch-profile-loader \
; RUN:   -cache-misses-profile-file=%S/Inputs/misses.prof \
; RUN:   -all-loads-profile-file=%t.bin %s 2>&1 | FileCheck %s --check-prefix=BINARY
; RUN: zemyx-opt -S -passes=data-prefetch-profile-loader \
; RUN:   -cache-misses-profile-file=%S/Inputs/misses.prof \
; RUN:   -all-loads-profile-file=%t.extbin %s 2>&1 | FileCheck %s --check-prefixes=SECTIONED,SAME \
; RUN:   --implicit-check-not=warning: --implicit-check-not=error:
; RUN: zemyx-opt -S -passes=data-prefetch-profile-loader \
; RUN:   -cache-misses-profile-file=%S/Inputs/misses.prof \
; RUN:   -all-loads-profile-file=%t.cut %s 2>&1 | FileCheck %s --check-prefixes=CUT,SAME \
; RUN:   --implicit-check-not=warning: --implicit-check-not=error:
; A plain binary profile whose name table claims 2^40 names.
; RUN: zemyx-opt -S -passes=data-prefetch-profile-loader \
; RUN:   -cache-misses-profile-file=%S/Inputs/misses.prof \
; RUN:   -all-loads-profile-file=%S/Inputs/name-table.prof %s 2>&1 | FileCheck %s --check-prefixes=NAMES,SAME \
; RUN:   --implicit-check-not=warning: --implicit-check-not=error:
; RUN: zemyx-opt -S -passes=data-prefetch-profile-loader \
; RUN:   -cache-misses-profile-file=%S/Inputs/missing.prof \
; RUN:   -all-loads-profile-file=%S/Inputs/loads.prof %s 2>&1 | FileCheck %s --check-prefixes=MISSING,SAME \
; RUN:   --implicit-check-not=warning: --implicit-check-not=error:
; RUN: zemyx-opt -S -passes=data-prefetch-profile-loader \
; RUN:   -cache-misses-profile-file=%S/Inputs/misses.prof \
; RUN:   -all-loads-profile-file=%S/Inputs/malformed.prof %s 2>&1 | FileCheck %s --check-prefixes=MALFORMED,SAME \
; RUN:   --implicit-check-not=warning: --implicit-check-not=error:
; RUN: zemyx-opt -S -passes=data-prefetch-profile-loader \
; RUN:   -cache-misses-profile-file=%s \
; RUN:   -all-loads-profile-file=%S/Inputs/loads.prof %s 2>&1 | FileCheck %s --check-prefixes=NOTPROFILE,SAME \
; RUN:   --implicit-check-not=warning: --implicit-check-not=error:

; BINARY: region.entry() [ "DIR.PRAGMA.PREFETCH_LOOP"()
; SECTIONED: warning: {{.*}}.extbin: Could not open profile: only text and plain binary sample profiles are read
; CUT: warning: {{.*}}.cut: Could not open profile: Truncated profile data
; NAMES: warning: {{.*}}name-table.prof: Could not open profile: the name table is larger than the file
; MISSING: warning: {{.*}}missing.prof: Could not open profile:
; MALFORMED: warning: {{.*}}malformed.prof: Could not read profile: Malformed sample profile data ({{.*}}malformed.prof:2: Expected
; NOTPROFILE: warning: {{.*}}bad-profiles.ll: Could not open profile: Unrecognized sample profile encoding format
; SAME: define void @good(
; SAME-NOT: directive
; SAME: ret void

define void @good(ptr %a, i64 %n) !dbg !10 {
entry:
  br label %loop, !dbg !11
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr float, ptr %a, i64 %i
  %va = load volatile float, ptr %pa, !dbg !12
  %i.next = add i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop, !dbg !11
exit:
  ret void
}

!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!2}
!0 = distinct !DICompileUnit(language: DW_LANG_C99, file: !1, emissionKind: LineTablesOnly)
!1 = !DIFile(filename: "k.cl", directory: "/")
!2 = !{i32 2, !"Debug Info Version", i32 3}
!10 = distinct !DISubprogram(name: "good", scope: !1, file: !1, line: 10, unit: !0, spFlags: DISPFlagDefinition)
!11 = !DILocation(line: 11, column: 1, scope: !10)
!12 = !DILocation(line: 12, column: 3, scope: !10)
