; Reports that came with the module, kept with "KeepModuleReports" and
; printed with the new decisions: the earlier inlining of @leaf stays under
; its call, the new inlining of @helper is printed beside it, and a summary
; index that lies far past the module list prints no line.
; A dead function prints with its module name.

source_filename = "new.c"

declare void @ext()

define internal void @helper() {
  call void @ext()
  ret void
}

define void @nested() !zemyx.function.inlining.report !200 {
  call void @ext(), !zemyx.callsite.inlining.report !211
  call void @helper(), !zemyx.callsite.inlining.report !230
  ret void
}

!zemyx.module.inlining.report = !{!200, !700}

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
!12 = !{!"reason: 53"}
!13 = !{!"inlineCost: -1"}
!14 = !{!"name: ext"}
!15 = !{!"isInlined: 1"}
!16 = !{!"reason: 41"}
!17 = !{!"fileName: "}

!200 = distinct !{!"zemyx.function.inlining.report", !{!"name: nested"}, !201, !2, !3, !4, !5, !6, !7, !8, !220, !221, !9, !10}
!201 = distinct !{!"zemyx.callsites.inlining.report", !210, !230}
!210 = distinct !{!"zemyx.callsite.inlining.report", !{!"name: leaf"}, !212, !15, !16, !13, !13, !13, !13, !13, !"line: 5 col: 6", !2, !7, !13, !13, !13, !13, !8, !{!""}, !17, !13, !13}
!212 = distinct !{!"zemyx.callsites.inlining.report", !211}
!211 = distinct !{!"zemyx.callsite.inlining.report", !14, null, !11, !12, !13, !13, !13, !13, !13, !"line: 7 col: 8", !2, !7, !13, !13, !13, !13, !8, !{!""}, !17, !13, !13}
!230 = distinct !{!"zemyx.callsite.inlining.report", !{!"name: helper"}, null, !11, !{!"reason: 44"}, !13, !13, !13, !13, !13, !"line: 9 col: 2", !2, !7, !13, !13, !13, !13, !8, !{!""}, !17, !13, !13}
!220 = distinct !{!{!"Index: 1000000"}, !{!"Index: 1"}}
!221 = distinct !{!{!"Count: 3"}, !{!"Count: 2"}}
!700 = distinct !{!"zemyx.function.inlining.report", !{!"name: leaf"}, null, !2, !{!"isDead: 1"}, !4, !5, !6, !7, !8, null, null, !9, !10}


