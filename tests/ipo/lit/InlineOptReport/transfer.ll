; An inlined function's optimisation report joins its caller's tree: the
; inlined loop sits under the loop of the call, or after the loop that comes
; before the call and before the loop after it, with its location inlined
; at the call; with "zemyx-opt-report-preserve-inlined" an "INLINE" node
; holds it. A callee whose report is empty (@empty) changes nothing. Calls
; with debug locations inline callees whose loops carry reports.
; RUN: zemyx-opt %s -disable-output -zemyx-opt-report-meta-tree -zemyx-opt-report=low \
; RUN:   -passes='zemyx-opt-report-setup,inliner-wrapper,zemyx-ir-optreport-emitter' 2>&1 \
; RUN:   | FileCheck %s --check-prefix=COLLAPSED
; RUN: zemyx-opt %s -disable-output -zemyx-opt-report-meta-tree -zemyx-opt-report=low \
; RUN:   -zemyx-opt-report-preserve-inlined \
; RUN:   -passes='zemyx-opt-report-setup,inliner-wrapper,zemyx-ir-optreport-emitter' 2>&1 \
; RUN:   | FileCheck %s --check-prefix=PRESERVED
; The reports change no code.
; RUN: zemyx-opt %s -S -passes='inliner-wrapper' -o %t.plain
; RUN: zemyx-opt %s -S -zemyx-opt-report-meta-tree -zemyx-opt-report=low \
; RUN:   -passes='zemyx-opt-report-setup,inliner-wrapper' -o %t.reported
; RUN: sed -e '/^!/d' -e 's/, !llvm.loop ![0-9]*//' -e 's/ !zemyx.optreport ![0-9]*//' -e 's/,* !dbg ![0-9]*//' %t.plain > %t.plain.code
; RUN: sed -e '/^!/d' -e 's/, !llvm.loop ![0-9]*//' -e 's/ !zemyx.optreport ![0-9]*//' -e 's/,* !dbg ![0-9]*//' %t.reported > %t.reported.code
; RUN: diff %t.plain.code %t.reported.code
; No pairing tag stays on a loop.
; RUN: FileCheck %s --input-file=%t.reported --check-prefix=IR

; COLLAPSED:      Begin optimization report for: inside
; COLLAPSED-EMPTY:
; COLLAPSED-NEXT: LOOP BEGIN at t.c (11, 3)
; COLLAPSED-EMPTY:
; COLLAPSED-NEXT:     LOOP BEGIN at t.c (12, 5)
; COLLAPSED-NEXT:     LOOP END
; COLLAPSED-NEXT: LOOP END
; COLLAPSED:      Begin optimization report for: after
; COLLAPSED-EMPTY:
; COLLAPSED-NEXT: LOOP BEGIN at t.c (21, 3)
; COLLAPSED-NEXT: LOOP END
; COLLAPSED-EMPTY:
; COLLAPSED-NEXT: LOOP BEGIN at t.c (22, 3)
; COLLAPSED-NEXT: LOOP END
; COLLAPSED-EMPTY:
; COLLAPSED-NEXT: LOOP BEGIN at t.c (23, 3)
; COLLAPSED-NEXT: LOOP END
; COLLAPSED-NOT:  INLINE

; PRESERVED:      Begin optimization report for: inside
; PRESERVED-EMPTY:
; PRESERVED-NEXT: LOOP BEGIN at t.c (11, 3)
; PRESERVED-EMPTY:
; PRESERVED-NEXT:     INLINE f BEGIN at t.c (12, 5)
; PRESERVED-EMPTY:
; PRESERVED-NEXT:         LOOP BEGIN at t.c (12, 5)
; PRESERVED-NEXT:         LOOP END
; PRESERVED-NEXT:     INLINE f END
; PRESERVED-NEXT: LOOP END
; PRESERVED:      Begin optimization report for: after
; PRESERVED-EMPTY:
; PRESERVED-NEXT: LOOP BEGIN at t.c (21, 3)
; PRESERVED-NEXT: LOOP END
; PRESERVED-EMPTY:
; PRESERVED-NEXT: INLINE f BEGIN at t.c (22, 3)
; PRESERVED-EMPTY:
; PRESERVED-NEXT:     LOOP BEGIN at t.c (22, 3)
; PRESERVED-NEXT:     LOOP END
; PRESERVED-NEXT: INLINE f END
; PRESERVED-EMPTY:
; PRESERVED-NEXT: LOOP BEGIN at t.c (23, 3)
; PRESERVED-NOT:  INLINE empty

; IR-NOT: zemyx.inlrpt.loop

source_filename = "t.c"

define internal void @f(ptr %p, i64 %n) !dbg !10 {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %a = getelementptr i32, ptr %p, i64 %i
  store i32 0, ptr %a
  %i.next = add i64 %i, 1
  %c = icmp slt i64 %i.next, %n
  br i1 %c, label %loop, label %exit, !dbg !11
exit:
  ret void
}

define internal void @empty(ptr %p) {
  store i32 1, ptr %p
  ret void
}

; The call in a loop.
define void @inside(ptr %p, i64 %n, i64 %m) !dbg !12 {
entry:
  br label %outer
outer:
  %j = phi i64 [ 0, %entry ], [ %j.next, %outer ]
  call void @f(ptr %p, i64 %n), !dbg !14
  call void @empty(ptr %p)
  %j.next = add i64 %j, 1
  %c = icmp slt i64 %j.next, %m
  br i1 %c, label %outer, label %exit, !dbg !13, !llvm.loop !0
exit:
  ret void
}

; The call after a loop, before another.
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

!0 = distinct !{!0, !1}
!1 = !{!"llvm.loop.mustprogress"}
!2 = distinct !{!2, !1}
!3 = distinct !{!3, !1}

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
