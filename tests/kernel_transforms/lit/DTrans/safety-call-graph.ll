; Which structure's methods are the only functions touching a structure:
; itself, an enclosing owner (the outer one wins in either visiting order),
; or nobody (a free function, unrelated owners, an owner too far above).
; Pointer fields are not followed.
;
; RUN: zemyx-opt -disable-output -whole-program-assume -target-libvhq-allowed \
; RUN:   -passes='require<dtrans-safetyanalyzer>,print<dtrans-safety>' %s 2>&1 | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; CHECK: dtrans-safety: completed

; CHECK-LABEL: type %struct.D0:
; CHECK-NEXT:    role: {{.*}}, call graph: %struct.D0{{$}}
; CHECK-LABEL: type %struct.D3:
; CHECK-NEXT:    role: {{.*}}, call graph: %struct.D0{{$}}
; CHECK-LABEL: type %struct.D4:
; CHECK-NEXT:    role: {{.*}}, call graph: bottom{{$}}
; CHECK-LABEL: type %struct.Free:
; CHECK-NEXT:    role: {{.*}}, call graph: bottom{{$}}
; CHECK-LABEL: type %struct.InnerA:
; CHECK-NEXT:    role: {{.*}}, call graph: %struct.OuterA{{$}}
; CHECK-LABEL: type %struct.InnerB:
; CHECK-NEXT:    role: {{.*}}, call graph: %struct.OuterB{{$}}
; CHECK-LABEL: type %struct.PtrOwner:
; CHECK-NEXT:    role: {{.*}}, call graph: %struct.PtrOwner{{$}}
; CHECK-LABEL: type %struct.PtrTarget:
; CHECK-NEXT:    role: none, total frequency: 0{{$}}
; CHECK-LABEL: type %struct.Self:
; CHECK-NEXT:    role: {{.*}}, call graph: %struct.Self{{$}}
; CHECK-LABEL: type %struct.Shared:
; CHECK-NEXT:    role: {{.*}}, call graph: bottom{{$}}

%struct.Self = type { i32 }
%struct.Free = type { i32 }
%struct.InnerA = type { i32 }
%struct.OuterA = type { i32, %struct.InnerA }
%struct.InnerB = type { i32 }
%struct.OuterB = type { i32, %struct.InnerB }
%struct.Shared = type { i32 }
%struct.Own1 = type { i32, %struct.Shared }
%struct.Own2 = type { i64, %struct.Shared }
%struct.D0 = type { %struct.D1 }
%struct.D1 = type { %struct.D2 }
%struct.D2 = type { %struct.D3 }
%struct.D3 = type { %struct.D4 }
%struct.D4 = type { i32 }
%struct.PtrOwner = type { ptr }
%struct.PtrTarget = type { i32 }

define void @self_method(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !40 {
  %f = getelementptr %struct.Self, ptr %p, i64 0, i32 0
  ret void
}

define void @free_function(i32 %n, ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !41 {
  %f = getelementptr %struct.Free, ptr %p, i64 0, i32 0
  ret void
}

; The outer method first for A, the inner method first for B.
define void @outer_a(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !42 {
  %f = getelementptr %struct.OuterA, ptr %p, i64 0, i32 1
  ret void
}

define void @inner_a(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !43 {
  %f = getelementptr %struct.InnerA, ptr %p, i64 0, i32 0
  ret void
}

define void @inner_b(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !44 {
  %f = getelementptr %struct.InnerB, ptr %p, i64 0, i32 0
  ret void
}

define void @outer_b(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !45 {
  %f = getelementptr %struct.OuterB, ptr %p, i64 0, i32 1
  ret void
}

define void @own1(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !46 {
  %f = getelementptr %struct.Own1, ptr %p, i64 0, i32 1
  ret void
}

define void @own2(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !47 {
  %f = getelementptr %struct.Own2, ptr %p, i64 0, i32 1
  ret void
}

define void @deep(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !48 {
  %f = getelementptr %struct.D0, ptr %p, i64 0, i32 0
  ret void
}

define i1 @ptr_owner(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !49 {
  %z = icmp eq ptr %p, null
  ret i1 %z
}

!zemyx.dtrans.types = !{!0, !1, !2, !3, !4, !5, !6, !7, !8, !9, !10, !11, !12, !13, !14, !15}
!0 = !{!"S", %struct.Self zeroinitializer, i32 1, !20}
!1 = !{!"S", %struct.Free zeroinitializer, i32 1, !20}
!2 = !{!"S", %struct.InnerA zeroinitializer, i32 1, !20}
!3 = !{!"S", %struct.OuterA zeroinitializer, i32 2, !20, !{%struct.InnerA zeroinitializer, i32 0}}
!4 = !{!"S", %struct.InnerB zeroinitializer, i32 1, !20}
!5 = !{!"S", %struct.OuterB zeroinitializer, i32 2, !20, !{%struct.InnerB zeroinitializer, i32 0}}
!6 = !{!"S", %struct.Shared zeroinitializer, i32 1, !20}
!7 = !{!"S", %struct.Own1 zeroinitializer, i32 2, !20, !{%struct.Shared zeroinitializer, i32 0}}
!8 = !{!"S", %struct.Own2 zeroinitializer, i32 2, !21, !{%struct.Shared zeroinitializer, i32 0}}
!9 = !{!"S", %struct.D0 zeroinitializer, i32 1, !{%struct.D1 zeroinitializer, i32 0}}
!10 = !{!"S", %struct.D1 zeroinitializer, i32 1, !{%struct.D2 zeroinitializer, i32 0}}
!11 = !{!"S", %struct.D2 zeroinitializer, i32 1, !{%struct.D3 zeroinitializer, i32 0}}
!12 = !{!"S", %struct.D3 zeroinitializer, i32 1, !{%struct.D4 zeroinitializer, i32 0}}
!13 = !{!"S", %struct.D4 zeroinitializer, i32 1, !20}
!14 = !{!"S", %struct.PtrOwner zeroinitializer, i32 1, !{%struct.PtrTarget zeroinitializer, i32 1}}
!15 = !{!"S", %struct.PtrTarget zeroinitializer, i32 1, !20}
!20 = !{i32 0, i32 0}
!21 = !{i64 0, i32 0}
!40 = distinct !{!{%struct.Self zeroinitializer, i32 1}}
!41 = distinct !{!{%struct.Free zeroinitializer, i32 1}}
!42 = distinct !{!{%struct.OuterA zeroinitializer, i32 1}}
!43 = distinct !{!{%struct.InnerA zeroinitializer, i32 1}}
!44 = distinct !{!{%struct.InnerB zeroinitializer, i32 1}}
!45 = distinct !{!{%struct.OuterB zeroinitializer, i32 1}}
!46 = distinct !{!{%struct.Own1 zeroinitializer, i32 1}}
!47 = distinct !{!{%struct.Own2 zeroinitializer, i32 1}}
!48 = distinct !{!{%struct.D0 zeroinitializer, i32 1}}
!49 = distinct !{!{%struct.PtrOwner zeroinitializer, i32 1}}
