; Loops for the report thunks, with clang's loop IDs: a start and an end
; location, then the hints.
;
; @nest:     one loop (a.c line 3) around three loops (lines 4, 5, 6)
; @siblings: three loops (lines 10, 11, 12)
target triple = "x86_64-pc-linux-gnu"

define void @nest(ptr %p, i64 %n) !dbg !4 {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  br label %a
a:
  %ja = phi i64 [ 0, %outer ], [ %ja.next, %a ]
  store i64 %ja, ptr %p
  %ja.next = add i64 %ja, 1
  %ca = icmp ult i64 %ja.next, %n
  br i1 %ca, label %a, label %b.entry, !llvm.loop !20
b.entry:
  br label %b
b:
  %jb = phi i64 [ 0, %b.entry ], [ %jb.next, %b ]
  store i64 %jb, ptr %p
  %jb.next = add i64 %jb, 1
  %cb = icmp ult i64 %jb.next, %n
  br i1 %cb, label %b, label %c.entry, !llvm.loop !23
c.entry:
  br label %c
c:
  %jc = phi i64 [ 0, %c.entry ], [ %jc.next, %c ]
  store i64 %jc, ptr %p
  %jc.next = add i64 %jc, 1
  %cc = icmp ult i64 %jc.next, %n
  br i1 %cc, label %c, label %latch, !llvm.loop !26
latch:
  %i.next = add i64 %i, 1
  %ci = icmp ult i64 %i.next, %n
  br i1 %ci, label %outer, label %exit, !llvm.loop !10
exit:
  ret void
}

define void @siblings(ptr %p, i64 %n) !dbg !30 {
entry:
  br label %first
first:
  %i1 = phi i64 [ 0, %entry ], [ %i1.next, %first ]
  store i64 %i1, ptr %p
  %i1.next = add i64 %i1, 1
  %c1 = icmp ult i64 %i1.next, %n
  br i1 %c1, label %first, label %second.entry, !llvm.loop !31
second.entry:
  br label %second
second:
  %i2 = phi i64 [ 0, %second.entry ], [ %i2.next, %second ]
  store i64 %i2, ptr %p
  %i2.next = add i64 %i2, 1
  %c2 = icmp ult i64 %i2.next, %n
  br i1 %c2, label %second, label %third.entry, !llvm.loop !34
third.entry:
  br label %third
third:
  %i3 = phi i64 [ 0, %third.entry ], [ %i3.next, %third ]
  store i64 %i3, ptr %p
  %i3.next = add i64 %i3, 1
  %c3 = icmp ult i64 %i3.next, %n
  br i1 %c3, label %third, label %exit, !llvm.loop !37
exit:
  ret void
}

!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!2}
!0 = distinct !DICompileUnit(language: DW_LANG_C99, file: !1, emissionKind: FullDebug)
!1 = !DIFile(filename: "a.c", directory: "/src")
!2 = !{i32 2, !"Debug Info Version", i32 3}
!4 = distinct !DISubprogram(name: "nest", scope: !1, file: !1, line: 1, type: !5, unit: !0, spFlags: DISPFlagDefinition)
!5 = !DISubroutineType(types: !6)
!6 = !{}
!9 = !{!"llvm.loop.mustprogress"}
!10 = distinct !{!10, !11, !12, !9}
!11 = !DILocation(line: 3, column: 1, scope: !4)
!12 = !DILocation(line: 8, column: 1, scope: !4)
!20 = distinct !{!20, !21, !22, !9}
!21 = !DILocation(line: 4, column: 3, scope: !4)
!22 = !DILocation(line: 4, column: 20, scope: !4)
!23 = distinct !{!23, !24, !25, !9}
!24 = !DILocation(line: 5, column: 3, scope: !4)
!25 = !DILocation(line: 5, column: 20, scope: !4)
!26 = distinct !{!26, !27, !28, !9}
!27 = !DILocation(line: 6, column: 3, scope: !4)
!28 = !DILocation(line: 6, column: 20, scope: !4)
!30 = distinct !DISubprogram(name: "siblings", scope: !1, file: !1, line: 9, type: !5, unit: !0, spFlags: DISPFlagDefinition)
!31 = distinct !{!31, !32, !33, !9}
!32 = !DILocation(line: 10, column: 3, scope: !30)
!33 = !DILocation(line: 10, column: 20, scope: !30)
!34 = distinct !{!34, !35, !36, !9}
!35 = !DILocation(line: 11, column: 3, scope: !30)
!36 = !DILocation(line: 11, column: 20, scope: !30)
!37 = distinct !{!37, !38, !39, !9}
!38 = !DILocation(line: 12, column: 3, scope: !30)
!39 = !DILocation(line: 12, column: 20, scope: !30)
