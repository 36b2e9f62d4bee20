; The force-inline pass by its pipeline name: the methods of a structure of
; arrays and of its array classes are kept out of line (not the empty one),
; and the calls that pass one generic pointer on to callees expecting two
; different structures are marked. Nothing else changes.
;
; RUN: zemyx-opt -S -passes=dtrans-force-inline-op %s | FileCheck %s
; Without the type metadata nothing is marked.
; RUN: sed '/^!zemyx.dtrans.types/d' %s | zemyx-opt -S -passes=dtrans-force-inline-op | FileCheck %s --check-prefix=NOMD
; Kernels of our front end, also after the built-in import: the pass leaves
; them as they are.
; RUN: zemyx-opt -S -passes=verify %S/../Inputs/clang22/structs.ll -o %t.plain.ll
; RUN: zemyx-opt -S -passes=dtrans-force-inline-op %S/../Inputs/clang22/structs.ll -o %t.pass.ll
; RUN: diff %t.plain.ll %t.pass.ll
; RUN: zemyx-opt -S -passes=sycl-kernel-builtin-import -sycl-kernel-builtin-lib=%builtin_library_dir/vexabifshared.rtl,%builtin_library_dir/vexabifa3.rtl %S/../Inputs/clang22/structs.ll -o %t.imported.ll
; RUN: zemyx-opt -S -passes=sycl-kernel-builtin-import,dtrans-force-inline-op -sycl-kernel-builtin-lib=%builtin_library_dir/vexabifshared.rtl,%builtin_library_dir/vexabifa3.rtl %S/../Inputs/clang22/structs.ll -o %t.imported.pass.ll
; RUN: diff %t.imported.ll %t.imported.pass.ll

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

%struct.Mem = type { ptr }
%struct.ArrA = type { ptr, i32, i32, ptr }
%struct.ArrB = type { ptr, i32, i32, ptr }
%struct.SOA = type { ptr, ptr, ptr }
%struct.A = type { i32 }
%struct.B = type { i64 }

@sink = global i32 0

; CHECK: define void @soa.init(ptr {{.*}}) #[[KEEP:[0-9]+]]
define void @soa.init(ptr "zemyx_dtrans_func_index"="1" %s) !zemyx.dtrans.func.type !30 {
  store volatile i32 1, ptr @sink
  ret void
}

; CHECK: define void @soa.empty(ptr {{.*}}) !zemyx
define void @soa.empty(ptr "zemyx_dtrans_func_index"="1" %s) !zemyx.dtrans.func.type !30 {
  ret void
}

; CHECK: define void @arra.push(ptr {{.*}}, ptr {{.*}}) #[[KEEP]]
define void @arra.push(ptr "zemyx_dtrans_func_index"="1" %a, ptr "zemyx_dtrans_func_index"="2" %e) !zemyx.dtrans.func.type !31 {
  store volatile i32 1, ptr @sink
  ret void
}

; CHECK: define void @arrb.push(ptr {{.*}}, ptr {{.*}}) #[[KEEP]]
define void @arrb.push(ptr "zemyx_dtrans_func_index"="1" %b, ptr "zemyx_dtrans_func_index"="2" %e) !zemyx.dtrans.func.type !32 {
  store volatile i32 1, ptr @sink
  ret void
}

define void @takesA(ptr "zemyx_dtrans_func_index"="1" %a) !zemyx.dtrans.func.type !33 {
  store i32 0, ptr %a
  ret void
}

define void @takesB(ptr "zemyx_dtrans_func_index"="1" %b) !zemyx.dtrans.func.type !34 {
  store i64 0, ptr %b
  ret void
}

; CHECK-LABEL: define void @take(
; CHECK: call void @takesA(ptr %p) #[[KEEP]]
; CHECK: call void @takesB(ptr %p) #[[KEEP]]
define void @take(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !35 {
  call void @takesA(ptr %p)
  call void @takesB(ptr %p)
  ret void
}

; CHECK: attributes #[[KEEP]] = { "noinline-dtrans" }
; CHECK-NOT: attributes
; CHECK-NOT: prefer-inline-dtrans

; NOMD-NOT: noinline-dtrans

!zemyx.dtrans.types = !{!0, !1, !2, !3, !4, !5}
!0 = !{!"S", %struct.Mem zeroinitializer, i32 1, !10}
!1 = !{!"S", %struct.ArrA zeroinitializer, i32 4, !11, !20, !20, !12}
!2 = !{!"S", %struct.ArrB zeroinitializer, i32 4, !11, !20, !20, !13}
!3 = !{!"S", %struct.SOA zeroinitializer, i32 3, !14, !15, !11}
!4 = !{!"S", %struct.A zeroinitializer, i32 1, !20}
!5 = !{!"S", %struct.B zeroinitializer, i32 1, !21}
!10 = !{!{!"F", i1 true, i32 0, !20}, i32 2}
!11 = !{%struct.Mem zeroinitializer, i32 1}
!12 = !{i32 0, i32 2}
!13 = !{float 0.0, i32 2}
!14 = !{%struct.ArrA zeroinitializer, i32 1}
!15 = !{%struct.ArrB zeroinitializer, i32 1}
!16 = !{%struct.SOA zeroinitializer, i32 1}
!17 = !{i32 0, i32 1}
!18 = !{float 0.0, i32 1}
!20 = !{i32 0, i32 0}
!21 = !{i64 0, i32 0}
!22 = !{i8 0, i32 1}
!30 = distinct !{!16}
!31 = distinct !{!14, !17}
!32 = distinct !{!15, !18}
!33 = distinct !{!{%struct.A zeroinitializer, i32 1}}
!34 = distinct !{!{%struct.B zeroinitializer, i32 1}}
!35 = distinct !{!22}
