; With "KeepModuleReports" a kept report is re-linked to calls that changed
; since it was written: calls are matched to the leaves in order, a call
; that matches no leaf gets a new report beside its neighbours (inside the
; inlined call that holds them), and calls past the last leaf are appended.
; Leaves left over when the calls run out make the function's report fresh.

source_filename = "new.c"

declare void @x()
declare void @y()
declare void @z()

; A new call between two calls that came from inlining @leaf.
define void @between() !zemyx.function.inlining.report !100 {
  call void @x(), !zemyx.callsite.inlining.report !111
  call void @z()
  call void @y(), !zemyx.callsite.inlining.report !112
  ret void
}

; A new call in front of the only leaf.
define void @front() !zemyx.function.inlining.report !200 {
  call void @z()
  call void @y(), !zemyx.callsite.inlining.report !210
  ret void
}

; Calls without reports match leaves by name; the extra call is appended.
define void @tail() !zemyx.function.inlining.report !300 {
  call void @x()
  call void @z()
  ret void
}

; No calls at all: the leaves stay, unattached.
define void @nocalls() !zemyx.function.inlining.report !400 {
  ret void
}

; The call to @y is gone: the leaf of @w is left over.
define void @leftover() !zemyx.function.inlining.report !500 {
  call void @x(), !zemyx.callsite.inlining.report !510
  ret void
}

!zemyx.module.inlining.report = !{!100, !200, !300, !400, !500}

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
!15 = !{!"isInlined: 1"}
!16 = !{!"reason: 41"}
!20 = !{!"name: x"}
!21 = !{!"name: y"}
!22 = !{!"name: w"}

!100 = distinct !{!"zemyx.function.inlining.report", !{!"name: between"}, !101, !2, !3, !4, !5, !6, !7, !8, null, null, !9, !10}
!101 = distinct !{!"zemyx.callsites.inlining.report", !110}
!110 = distinct !{!"zemyx.callsite.inlining.report", !{!"name: leaf"}, !113, !15, !16, !13, !13, !13, !13, !13, !"line: 1 col: 1", !2, !7, !13, !13, !13, !13, !8, !{!""}, !13, !13, !13}
!113 = distinct !{!"zemyx.callsites.inlining.report", !111, !112}
!111 = distinct !{!"zemyx.callsite.inlining.report", !20, null, !11, !12, !13, !13, !13, !13, !13, !"line: 2 col: 2", !2, !7, !13, !13, !13, !13, !8, !{!""}, !13, !13, !13}
!112 = distinct !{!"zemyx.callsite.inlining.report", !21, null, !11, !12, !13, !13, !13, !13, !13, !"line: 3 col: 3", !2, !7, !13, !13, !13, !13, !8, !{!""}, !13, !13, !13}

!200 = distinct !{!"zemyx.function.inlining.report", !{!"name: front"}, !201, !2, !3, !4, !5, !6, !7, !8, null, null, !9, !10}
!201 = distinct !{!"zemyx.callsites.inlining.report", !210}
!210 = distinct !{!"zemyx.callsite.inlining.report", !21, null, !11, !12, !13, !13, !13, !13, !13, !"line: 4 col: 4", !2, !7, !13, !13, !13, !13, !8, !{!""}, !13, !13, !13}

!300 = distinct !{!"zemyx.function.inlining.report", !{!"name: tail"}, !301, !2, !3, !4, !5, !6, !7, !8, null, null, !9, !10}
!301 = distinct !{!"zemyx.callsites.inlining.report", !310}
!310 = distinct !{!"zemyx.callsite.inlining.report", !20, null, !11, !12, !13, !13, !13, !13, !13, !"line: 5 col: 5", !2, !7, !13, !13, !13, !13, !8, !{!""}, !13, !13, !13}

!400 = distinct !{!"zemyx.function.inlining.report", !{!"name: nocalls"}, !401, !2, !3, !4, !5, !6, !7, !8, null, null, !9, !10}
!401 = distinct !{!"zemyx.callsites.inlining.report", !410, !411}
!410 = distinct !{!"zemyx.callsite.inlining.report", !20, null, !11, !12, !13, !13, !13, !13, !13, !"line: 6 col: 6", !2, !7, !13, !13, !13, !13, !8, !{!""}, !13, !13, !13}
!411 = distinct !{!"zemyx.callsite.inlining.report", !21, null, !11, !12, !13, !13, !13, !13, !13, !"line: 7 col: 7", !2, !7, !13, !13, !13, !13, !8, !{!""}, !13, !13, !13}

!500 = distinct !{!"zemyx.function.inlining.report", !{!"name: leftover"}, !501, !2, !3, !4, !5, !6, !7, !8, null, null, !9, !10}
!501 = distinct !{!"zemyx.callsites.inlining.report", !510, !511}
!510 = distinct !{!"zemyx.callsite.inlining.report", !20, null, !11, !12, !13, !13, !13, !13, !13, !"line: 8 col: 8", !2, !7, !13, !13, !13, !13, !8, !{!""}, !13, !13, !13}
!511 = distinct !{!"zemyx.callsite.inlining.report", !22, null, !11, !12, !13, !13, !13, !13, !13, !"line: 9 col: 9", !2, !7, !13, !13, !13, !13, !8, !{!""}, !13, !13, !13}


