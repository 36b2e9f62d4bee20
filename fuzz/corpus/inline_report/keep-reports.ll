; Reports that came with the module. With "KeepModuleReports" a report whose
; leaves are the function's reported calls is kept (here the reason 62 and
; the module name of the earlier build); a cyclic report, one of the wrong
; arity and one whose leaves do not match the calls are rebuilt. Without it
; every report is rebuilt in place. Entries of other kinds leave the list,
; a declaration's report yields to the definition's report of the name, and
; the entry of a function that is gone stays.

source_filename = "new.c"

declare void @ext()

define void @keep() !zemyx.function.inlining.report !100 {
  call void @ext(), !zemyx.callsite.inlining.report !110
  ret void
}

define void @nested() !zemyx.function.inlining.report !200 {
  call void @ext(), !zemyx.callsite.inlining.report !211
  ret void
}

define void @cycle() !zemyx.function.inlining.report !300 {
  call void @ext(), !zemyx.callsite.inlining.report !310
  ret void
}

define void @arity() !zemyx.function.inlining.report !400 {
  call void @ext()
  ret void
}

define void @unmatched() !zemyx.function.inlining.report !500 {
  call void @ext()
  ret void
}

define void @linked() !zemyx.function.inlining.report !600 {
  ret void
}

!zemyx.module.inlining.report = !{!1, !100, !200, !300, !400, !500, !601, !600, !700}

!1 = !{!"junk"}
!2 = !{!"moduleName: old.c"}
!3 = !{!"isDead: 0"}
!4 = !{!"isDeclaration: 0"}
!5 = !{!"linkage: A"}
!6 = !{!"language: C"}
!7 = !{!"isSuppressPrint: 0"}
!8 = !{!"isCompact: 0"}
!9 = !{!"isPrinted: 0"}
!10 = !{!"cloneInfo: "}
!11 = !{!"isInlined: 0"}
!12 = !{!"reason: 62"}
!13 = !{!"inlineCost: -1"}
!14 = !{!"name: ext"}
!15 = !{!"isInlined: 1"}
!16 = !{!"reason: 41"}
!17 = !{!"isDeclaration: 1"}

!100 = distinct !{!"zemyx.function.inlining.report", !{!"name: keep"}, !101, !2, !3, !4, !5, !6, !7, !8, null, null, !9, !10}
!101 = distinct !{!"zemyx.callsites.inlining.report", !110}
!110 = distinct !{!"zemyx.callsite.inlining.report", !14, null, !11, !12, !13, !13, !13, !13, !13, !"line: 3 col: 4", !2, !7, !13, !13, !13, !13, !8, !{!""}, !13, !13, !13}

; The call to ext came from inlining @leaf: its report sits under the
; inlined call's report.
!200 = distinct !{!"zemyx.function.inlining.report", !{!"name: nested"}, !201, !2, !3, !4, !5, !6, !7, !8, null, null, !9, !10}
!201 = distinct !{!"zemyx.callsites.inlining.report", !210}
!210 = distinct !{!"zemyx.callsite.inlining.report", !{!"name: leaf"}, !212, !15, !16, !13, !13, !13, !13, !13, !"line: 5 col: 6", !2, !7, !13, !13, !13, !13, !8, !{!""}, !13, !13, !13}
!212 = distinct !{!"zemyx.callsites.inlining.report", !211}
!211 = distinct !{!"zemyx.callsite.inlining.report", !14, null, !11, !12, !13, !13, !13, !13, !13, !"line: 7 col: 8", !2, !7, !13, !13, !13, !13, !8, !{!""}, !13, !13, !13}

; A call whose inlined body lists the call itself.
!300 = distinct !{!"zemyx.function.inlining.report", !{!"name: cycle"}, !301, !2, !3, !4, !5, !6, !7, !8, null, null, !9, !10}
!301 = distinct !{!"zemyx.callsites.inlining.report", !310}
!310 = distinct !{!"zemyx.callsite.inlining.report", !14, !301, !11, !12, !13, !13, !13, !13, !13, !"line: 9 col: 1", !2, !7, !13, !13, !13, !13, !8, !{!""}, !13, !13, !13}

!400 = distinct !{!"zemyx.function.inlining.report", !{!"name: arity"}, null, !2, !3, !4, !5, !6, !7, !8, null, null, !9}

; Two leaves, one call that matches neither.
!500 = distinct !{!"zemyx.function.inlining.report", !{!"name: unmatched"}, !501, !2, !3, !4, !5, !6, !7, !8, null, null, !9, !10}
!501 = distinct !{!"zemyx.callsites.inlining.report", !510, !511}
!511 = distinct !{!"zemyx.callsite.inlining.report", !{!"name: other"}, null, !11, !12, !13, !13, !13, !13, !13, !"line: 2 col: 3", !2, !7, !13, !13, !13, !13, !8, !{!""}, !13, !13, !13}
!510 = distinct !{!"zemyx.callsite.inlining.report", !{!"name: other"}, null, !11, !12, !13, !13, !13, !13, !13, !"line: 2 col: 2", !2, !7, !13, !13, !13, !13, !8, !{!""}, !13, !13, !13}

!600 = distinct !{!"zemyx.function.inlining.report", !{!"name: linked"}, null, !2, !3, !4, !5, !6, !7, !8, null, null, !9, !10}
!601 = distinct !{!"zemyx.function.inlining.report", !{!"name: linked"}, null, !2, !3, !17, !5, !6, !7, !8, null, null, !9, !10}
!700 = distinct !{!"zemyx.function.inlining.report", !{!"name: gone"}, null, !2, !{!"isDead: 1"}, !4, !5, !6, !7, !8, null, null, !9, !10}


