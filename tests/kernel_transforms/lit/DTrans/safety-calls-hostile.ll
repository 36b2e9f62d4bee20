; Calls of unusual shapes finish with conservative conditions: inline
; assembly (plain and callbr), a callee reached through a cast of another
; function type, aliases that can and cannot be replaced at link time,
; invokes, and callbacks of a broker call.
;
; RUN: zemyx-opt -disable-output -whole-program-assume -target-libvhq-allowed \
; RUN:   -passes='require<dtrans-safetyanalyzer>,print<dtrans-safety>' %s 2>&1 | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; CHECK: dtrans-safety: completed
; Inline assembly receiving a pointer leaves it unanalysed: the result is
; not to be used, and the conditions stay conservative.
; CHECK-NEXT: useDTransSafetyAnalysis: false (unhandled pointer: %asm)

; In the printer's order (by name).
; CHECK-LABEL: type %struct.Alias: none
; CHECK-LABEL: type %struct.Asm: UnhandledUse{{$}}
; CHECK-LABEL: type %struct.AsmBr: UnhandledUse{{$}}
; CHECK-LABEL: type %struct.Cast: UnhandledUse{{$}}
; CHECK-LABEL: type %struct.CbS: MismatchedArgument{{$}}
; CHECK-LABEL: type %struct.CbT: MismatchedArgument{{$}}
; CHECK-LABEL: type %struct.CbUse: none
; CHECK-LABEL: type %struct.Invoked: CppNewDeleteOrInvoke{{$}}
; CHECK-LABEL: type %struct.WeakAlias: UnhandledUse{{$}}

%struct.Asm = type { i32 }
%struct.AsmBr = type { i32 }
%struct.Cast = type { i32 }
%struct.Alias = type { i32 }
%struct.WeakAlias = type { i32 }
%struct.Invoked = type { i32 }
%struct.CbUse = type { i32 }
%struct.CbS = type { i32 }
%struct.CbT = type { i32 }

@alias = alias void (ptr), ptr @alias_target
@weak_alias = weak alias void (ptr), ptr @weak_target

define void @shapes(ptr "zemyx_dtrans_func_index"="1" %asm, ptr "zemyx_dtrans_func_index"="2" %asmbr, ptr "zemyx_dtrans_func_index"="3" %cast, ptr "zemyx_dtrans_func_index"="4" %al, ptr "zemyx_dtrans_func_index"="5" %wal) !zemyx.dtrans.func.type !40 {
entry:
  call void asm sideeffect "", "r"(ptr %asm)
  callbr void asm "", "r,!i"(ptr %asmbr) to label %next [label %next]
next:
  ; One argument more than the callee has.
  call void (ptr, ptr) @cast_target(ptr %cast, ptr %cast)
  call void @alias(ptr %al)
  call void @weak_alias(ptr %wal)
  ret void
}

define void @cast_target(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !47 {
  %f = getelementptr %struct.Cast, ptr %p, i64 0, i32 0
  ret void
}

define void @alias_target(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !41 {
  %f = getelementptr %struct.Alias, ptr %p, i64 0, i32 0
  ret void
}

; A weak alias may stand for another function at link time: without a
; signature on the call, nothing is known of the callee.
define weak void @weak_target(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !42 {
  %f = getelementptr %struct.WeakAlias, ptr %p, i64 0, i32 0
  ret void
}

define void @invoker(ptr "zemyx_dtrans_func_index"="1" %p) personality ptr @personality !zemyx.dtrans.func.type !43 {
entry:
  invoke void @takes_invoked(ptr %p) to label %done unwind label %lp
done:
  ret void
lp:
  %l = landingpad { ptr, i32 } cleanup
  resume { ptr, i32 } %l
}

define void @takes_invoked(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !43 {
  %f = getelementptr %struct.Invoked, ptr %p, i64 0, i32 0
  ret void
}

; The broker passes its second argument on to the callback: a callback
; using it as the structure given is fine, one using it as another is not.
define void @brokers(ptr "zemyx_dtrans_func_index"="1" %u, ptr "zemyx_dtrans_func_index"="2" %s) !zemyx.dtrans.func.type !44 {
  call void @broker(ptr @cb_use, ptr %u)
  call void @broker(ptr @cb_t, ptr %s)
  ret void
}

define internal void @cb_use(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !45 {
  %f = getelementptr %struct.CbUse, ptr %p, i64 0, i32 0
  ret void
}

define internal void @cb_t(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !45 {
  %f = getelementptr %struct.CbT, ptr %p, i64 0, i32 0
  ret void
}

declare !callback !60 !zemyx.dtrans.func.type !46 void @broker(ptr "zemyx_dtrans_func_index"="1", ptr "zemyx_dtrans_func_index"="2")
declare i32 @personality(...)

!zemyx.dtrans.types = !{!0, !1, !2, !3, !4, !5, !6, !7, !8}
!0 = !{!"S", %struct.Asm zeroinitializer, i32 1, !20}
!1 = !{!"S", %struct.AsmBr zeroinitializer, i32 1, !20}
!2 = !{!"S", %struct.Cast zeroinitializer, i32 1, !20}
!3 = !{!"S", %struct.Alias zeroinitializer, i32 1, !20}
!4 = !{!"S", %struct.WeakAlias zeroinitializer, i32 1, !20}
!5 = !{!"S", %struct.Invoked zeroinitializer, i32 1, !20}
!6 = !{!"S", %struct.CbUse zeroinitializer, i32 1, !20}
!7 = !{!"S", %struct.CbS zeroinitializer, i32 1, !20}
!8 = !{!"S", %struct.CbT zeroinitializer, i32 1, !20}
!20 = !{i32 0, i32 0}
!22 = !{i8 0, i32 1}
!23 = !{!"void", i32 0}
!40 = distinct !{!{%struct.Asm zeroinitializer, i32 1}, !{%struct.AsmBr zeroinitializer, i32 1}, !{%struct.Cast zeroinitializer, i32 1}, !{%struct.Alias zeroinitializer, i32 1}, !{%struct.WeakAlias zeroinitializer, i32 1}}
!41 = distinct !{!{%struct.Alias zeroinitializer, i32 1}}
!42 = distinct !{!{%struct.WeakAlias zeroinitializer, i32 1}}
!43 = distinct !{!{%struct.Invoked zeroinitializer, i32 1}}
!44 = distinct !{!{%struct.CbUse zeroinitializer, i32 1}, !{%struct.CbS zeroinitializer, i32 1}}
!45 = distinct !{!22}
!46 = distinct !{!{!{!"F", i1 false, i32 1, !23, !22}, i32 1}, !22}
!47 = distinct !{!{%struct.Cast zeroinitializer, i32 1}}
!60 = !{!61}
!61 = !{i64 0, i64 1, i1 false}
