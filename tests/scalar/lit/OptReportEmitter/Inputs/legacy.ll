; Reports in the legacy form, as the loop passes leave them:
;
; @f: a function report with a remark and, as its child, the report of a
;     loop that is gone; a nest (a.c lines 3 and 4); a loop (line 10) whose
;     report links a lost sibling; a loop whose ID holds only a hint and one
;     without an ID, both printed at their start locations.
; @g: no function report, one loop without a report.
target triple = "x86_64-pc-linux-gnu"

define void @f(ptr %p, i64 %n) !dbg !4 !zemyx.optreport !60 {
entry:
  br label %outer
outer:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  br label %inner
inner:
  %j = phi i64 [ 0, %outer ], [ %j.next, %inner ]
  store i64 %j, ptr %p
  %j.next = add i64 %j, 1
  %cj = icmp ult i64 %j.next, %n
  br i1 %cj, label %inner, label %latch, !llvm.loop !20
latch:
  %i.next = add i64 %i, 1
  %ci = icmp ult i64 %i.next, %n
  br i1 %ci, label %outer, label %second.entry, !llvm.loop !10
second.entry:
  br label %second
second:
  %k = phi i64 [ 0, %second.entry ], [ %k.next, %second ]
  %k.next = add i64 %k, 1
  %ck = icmp ult i64 %k.next, %n
  br i1 %ck, label %second, label %hinted.entry, !llvm.loop !30
hinted.entry:
  br label %hinted, !dbg !41
hinted:
  %h = phi i64 [ 0, %hinted.entry ], [ %h.next, %hinted ]
  %h.next = add i64 %h, 1
  %ch = icmp ult i64 %h.next, %n
  br i1 %ch, label %hinted, label %bare.entry, !llvm.loop !40
bare.entry:
  br label %bare, !dbg !42
bare:
  %b = phi i64 [ 0, %bare.entry ], [ %b.next, %bare ]
  %b.next = add i64 %b, 1
  %cb = icmp ult i64 %b.next, %n
  br i1 %cb, label %bare, label %exit
exit:
  ret void
}

define void @g(i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %i.next = add i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

declare void @declared()

!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!2}
!0 = distinct !DICompileUnit(language: DW_LANG_C99, file: !1, emissionKind: FullDebug)
!1 = !DIFile(filename: "a.c", directory: "/src")
!2 = !{i32 2, !"Debug Info Version", i32 3}
!4 = distinct !DISubprogram(name: "f", scope: !1, file: !1, line: 1, type: !5, unit: !0, spFlags: DISPFlagDefinition)
!5 = !DISubroutineType(types: !6)
!6 = !{}
!9 = !{!"llvm.loop.mustprogress"}
!10 = distinct !{!10, !11, !12, !9, !50}
!11 = !DILocation(line: 3, column: 1, scope: !4)
!12 = !DILocation(line: 8, column: 1, scope: !4)
!20 = distinct !{!20, !21, !22, !9, !52}
!21 = !DILocation(line: 4, column: 3, scope: !4)
!22 = !DILocation(line: 4, column: 20, scope: !4)
!30 = distinct !{!30, !31, !32, !54}
!31 = !DILocation(line: 10, column: 3, scope: !4)
!32 = !DILocation(line: 10, column: 20, scope: !4)
!40 = distinct !{!40, !9}
!41 = !DILocation(line: 14, column: 5, scope: !4)
!42 = !DILocation(line: 16, column: 7, scope: !4)

; The reports. Remarks: 15300 "LOOP WAS VECTORIZED", 25436 "Loop completely
; unrolled by %d".
!50 = distinct !{!"zemyx.optreport", !51}
!51 = !{!"zemyx.optreport.remarks", !70}
!52 = distinct !{!"zemyx.optreport", !53}
!53 = !{!"zemyx.optreport.remarks", !71}
!54 = distinct !{!"zemyx.optreport", !55, !56}
!55 = !{!"zemyx.optreport.remarks", !70}
!56 = !{!"zemyx.optreport.next_sibling", !57}
!57 = distinct !{!"zemyx.optreport", !58, !59}
!58 = !{!"zemyx.optreport.debug_location", !31}
!59 = !{!"zemyx.optreport.remarks", !71}
!60 = distinct !{!"zemyx.optreport", !61, !62, !63}
!61 = !{!"zemyx.optreport.title", !"FUNCTION REPORT"}
!62 = !{!"zemyx.optreport.remarks", !72}
!63 = !{!"zemyx.optreport.first_child", !64}
!64 = distinct !{!"zemyx.optreport", !65}
!65 = !{!"zemyx.optreport.remarks", !71}
!70 = !{!"zemyx.optreport.remark", i32 15300}
!71 = !{!"zemyx.optreport.remark", i32 25436, i32 4}
!72 = !{!"zemyx.optreport.remark", i32 99999}
