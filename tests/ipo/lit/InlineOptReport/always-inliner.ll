; LLVM's always-inliner with the tree-form report: the loop IDs it copies
; from an always-inline callee carry no report while it runs (a report's
; parent link would lead its walk over loop metadata round in a cycle).
; The callee that stays keeps its loop's report, a copied loop keeps its
; other properties but no report, and a callee deleted after inlining
; leaves nothing behind.
; RUN: zemyx-opt %s -disable-output -zemyx-opt-report-meta-tree -zemyx-opt-report=low \
; RUN:   -passes='zemyx-opt-report-setup,always-inline,zemyx-ir-optreport-emitter' 2>&1 \
; RUN:   | FileCheck %s
; The reports change no code.
; RUN: zemyx-opt %s -S -passes='always-inline' -o %t.plain
; RUN: zemyx-opt %s -S -zemyx-opt-report-meta-tree -zemyx-opt-report=low \
; RUN:   -passes='zemyx-opt-report-setup,always-inline' -o %t.reported
; RUN: sed -e '/^!/d' -e 's/, !llvm.loop ![0-9]*//' -e 's/ !zemyx.optreport ![0-9]*//' -e 's/,* !dbg ![0-9]*//' %t.plain > %t.plain.code
; RUN: sed -e '/^!/d' -e 's/, !llvm.loop ![0-9]*//' -e 's/ !zemyx.optreport ![0-9]*//' -e 's/,* !dbg ![0-9]*//' %t.reported > %t.reported.code
; RUN: diff %t.plain.code %t.reported.code
; RUN: FileCheck %s --input-file=%t.reported --check-prefix=IR

; CHECK:      Begin optimization report for: f
; CHECK-EMPTY:
; CHECK-NEXT: LOOP BEGIN at t.c (3, 5)
; CHECK-NEXT: LOOP END
; CHECK:      Begin optimization report for: inside
; CHECK-EMPTY:
; CHECK-NEXT: LOOP BEGIN at t.c (11, 3)
; CHECK-NEXT: LOOP END
; CHECK-NEXT: ===
; CHECK:      Begin optimization report for: after
; CHECK-EMPTY:
; CHECK-NEXT: LOOP BEGIN at t.c (21, 3)
; CHECK-NEXT: LOOP END
; CHECK-EMPTY:
; CHECK-NEXT: LOOP BEGIN at t.c (23, 3)
; CHECK-NEXT: LOOP END
; CHECK-NEXT: ===
; CHECK:      Begin optimization report for: once_caller
; CHECK-NEXT: ===

; IR-NOT: zemyx.inlrpt.loop
; IR-NOT: define internal void @once(
; IR-LABEL: define void @f(
; IR: br i1 %c, label %loop, label %exit, !dbg !{{[0-9]+}}, !llvm.loop [[OWN:![0-9]+]]
; IR-LABEL: define void @inside(
; IR: br i1 %c.i, label %loop.i, label %f.exit, !dbg !{{[0-9]+}}, !llvm.loop [[COPY:![0-9]+]]
; IR-NOT: zemyx.inlrpt.loop
; IR: [[OWN]] = distinct !{[[OWN]], [[PROGRESS:![0-9]+]], [[REPORT:![0-9]+]]}
; IR: [[PROGRESS]] = !{!"llvm.loop.mustprogress"}
; IR: [[COPY]] = distinct !{[[COPY]], [[PROGRESS]]}

source_filename = "t.c"

define void @f(ptr %p, i64 %n) alwaysinline !dbg !10 {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %a = getelementptr i32, ptr %p, i64 %i
  store i32 0, ptr %a
  %i.next = add i64 %i, 1
  %c = icmp slt i64 %i.next, %n
  br i1 %c, label %loop, label %exit, !dbg !11, !llvm.loop !20
exit:
  ret void
}

define internal void @once(ptr %p, i64 %n) alwaysinline !dbg !30 {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %a = getelementptr i32, ptr %p, i64 %i
  store i32 2, ptr %a
  %i.next = add i64 %i, 1
  %c = icmp slt i64 %i.next, %n
  br i1 %c, label %loop, label %exit, !dbg !31
exit:
  ret void
}

; The call in a loop.
define void @inside(ptr %p, i64 %n, i64 %m) !dbg !12 {
entry:
  br label %outer
outer:
  %j = phi i64 [ 0, %entry ], [ %j.next, %outer ]
  call void @f(ptr %p, i64 %n), !dbg !14
  %j.next = add i64 %j, 1
  %c = icmp slt i64 %j.next, %m
  br i1 %c, label %outer, label %exit, !dbg !13, !llvm.loop !0
exit:
  ret void
}

; The call between two loops.
define void @after(ptr %p, i64 %n) !dbg !15 {
entry:
  br label %first
first:
  %j = phi i64 [ 0, %entry ], [ %j.next, %first ]
  %j.next = add i64 %j, 1
  %c = icmp slt i64 %j.next, %n
  br i1 %c, label %first, label %mid, !dbg !16, !llvm.loop !2
mid:
  call void @f(ptr %p, i64 %n), !dbg !17
  br label %last
last:
  %k = phi i64 [ 0, %mid ], [ %k.next, %last ]
  %k.next = add i64 %k, 1
  %d = icmp slt i64 %k.next, %n
  br i1 %d, label %last, label %exit, !dbg !18, !llvm.loop !3
exit:
  ret void
}

; The only call of @once, which goes after inlining.
define void @once_caller(ptr %p, i64 %n) !dbg !32 {
  call void @once(ptr %p, i64 %n), !dbg !33
  ret void
}

!0 = distinct !{!0, !1}
!1 = !{!"llvm.loop.mustprogress"}
!2 = distinct !{!2, !1}
!3 = distinct !{!3, !1}
!20 = distinct !{!20, !1}

!llvm.dbg.cu = !{!4}
!llvm.module.flags = !{!7}
!4 = distinct !DICompileUnit(language: DW_LANG_C99, file: !5, emissionKind: FullDebug)
!5 = !DIFile(filename: "t.c", directory: "/src")
!6 = !DISubroutineType(types: !8)
!7 = !{i32 2, !"Debug Info Version", i32 3}
!8 = !{}
!10 = distinct !DISubprogram(name: "f", scope: !5, file: !5, line: 2, type: !6, unit: !4, spFlags: DISPFlagDefinition)
!11 = !DILocation(line: 3, column: 5, scope: !10)
!12 = distinct !DISubprogram(name: "inside", scope: !5, file: !5, line: 10, type: !6, unit: !4, spFlags: DISPFlagDefinition)
!13 = !DILocation(line: 11, column: 3, scope: !12)
!14 = !DILocation(line: 12, column: 5, scope: !12)
!15 = distinct !DISubprogram(name: "after", scope: !5, file: !5, line: 20, type: !6, unit: !4, spFlags: DISPFlagDefinition)
!16 = !DILocation(line: 21, column: 3, scope: !15)
!17 = !DILocation(line: 22, column: 3, scope: !15)
!18 = !DILocation(line: 23, column: 3, scope: !15)
!30 = distinct !DISubprogram(name: "once", scope: !5, file: !5, line: 30, type: !6, unit: !4, spFlags: DISPFlagDefinition)
!31 = !DILocation(line: 31, column: 3, scope: !30)
!32 = distinct !DISubprogram(name: "once_caller", scope: !5, file: !5, line: 40, type: !6, unit: !4, spFlags: DISPFlagDefinition)
!33 = !DILocation(line: 41, column: 3, scope: !32)
