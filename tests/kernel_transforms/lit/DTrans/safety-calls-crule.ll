; A call through a function pointer. Without the C compatibility rule every
; structure passed escapes; with it, only a structure that another known
; type could stand for under C's rules (Twin1, whose fields are integers
; like Twin2's), while Lone has no twin. A declaration whose address is
; taken and whose signature fits the call brings back the general rule.
;
; RUN: zemyx-opt -disable-output -whole-program-assume -target-libvhq-allowed \
; RUN:   -passes='require<dtrans-safetyanalyzer>,print<dtrans-safety>' %s 2>&1 \
; RUN:   | FileCheck %s --check-prefixes=CHECK,ALL
; RUN: zemyx-opt -disable-output -whole-program-assume -target-libvhq-allowed \
; RUN:   -dtrans-usecrulecompat \
; RUN:   -passes='require<dtrans-safetyanalyzer>,print<dtrans-safety>' %s 2>&1 \
; RUN:   | FileCheck %s --check-prefixes=CHECK,CRULE
; RUN: sed -e 's/^;EXTERNAL //' %s > %t.ll
; RUN: zemyx-opt -disable-output -whole-program-assume -target-libvhq-allowed \
; RUN:   -dtrans-usecrulecompat \
; RUN:   -passes='require<dtrans-safetyanalyzer>,print<dtrans-safety>' %t.ll 2>&1 \
; RUN:   | FileCheck %s --check-prefixes=CHECK,ALL

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; CHECK: dtrans-safety: completed

%struct.Twin1 = type { i32, i32 }
%struct.Twin2 = type { i64, i64 }
%struct.Lone = type { float, float, float }

; ALL-LABEL:   type %struct.Lone: GenericPointerEscape{{$}}
; CRULE-LABEL: type %struct.Lone: none
; CHECK-LABEL: type %struct.Twin1: GenericPointerEscape{{$}}
; CHECK-LABEL: type %struct.Twin2: none
define void @indirect(ptr "zemyx_dtrans_func_index"="1" %fp, ptr "zemyx_dtrans_func_index"="2" %a, ptr "zemyx_dtrans_func_index"="3" %b) !zemyx.dtrans.func.type !40 {
  call void %fp(ptr %a, ptr %b), !zemyx_dtrans_type !30
  ret void
}

define void @twin2_user(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !41 {
  %f = getelementptr %struct.Twin2, ptr %p, i64 0, i32 1
  ret void
}

;EXTERNAL @slot = internal global ptr @hidden, !zemyx_dtrans_type !50
;EXTERNAL declare !zemyx.dtrans.func.type !51 void @hidden(ptr "zemyx_dtrans_func_index"="1", ptr "zemyx_dtrans_func_index"="2")

!zemyx.dtrans.types = !{!0, !1, !2}
!0 = !{!"S", %struct.Twin1 zeroinitializer, i32 2, !20, !20}
!1 = !{!"S", %struct.Twin2 zeroinitializer, i32 2, !21, !21}
!2 = !{!"S", %struct.Lone zeroinitializer, i32 3, !22, !22, !22}
!20 = !{i32 0, i32 0}
!21 = !{i64 0, i32 0}
!22 = !{float 0.0, i32 0}
!23 = !{!"void", i32 0}
!30 = !{!"F", i1 false, i32 2, !23, !{%struct.Twin1 zeroinitializer, i32 1}, !{%struct.Lone zeroinitializer, i32 1}}
!40 = distinct !{!{!30, i32 1}, !{%struct.Twin1 zeroinitializer, i32 1}, !{%struct.Lone zeroinitializer, i32 1}}
!41 = distinct !{!{%struct.Twin2 zeroinitializer, i32 1}}
!50 = !{!{!"F", i1 false, i32 2, !23, !{%struct.Twin2 zeroinitializer, i32 1}, !{%struct.Lone zeroinitializer, i32 1}}, i32 1}
!51 = distinct !{!{%struct.Twin2 zeroinitializer, i32 1}, !{%struct.Lone zeroinitializer, i32 1}}
