; Integer arithmetic on pointers: element counts of pointer differences,
; bit tests, and everything else.
;
; RUN: zemyx-opt -disable-output -whole-program-assume -target-libvhq-allowed \
; RUN:   -passes='require<dtrans-safetyanalyzer>,print<dtrans-safety>' %s 2>&1 | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; CHECK: dtrans-safety: completed
; CHECK-NEXT: useDTransSafetyAnalysis: true

; In the printer's order (by name); each case is described at its function.
; CHECK-LABEL: type %struct.Compared: UnsafePointerArithmetic{{$}}
; CHECK-LABEL: type %struct.Counted: none
; CHECK-LABEL: type %struct.FieldMask: UnhandledUse{{$}}
; CHECK-LABEL: type %struct.Grow: CppNewDeleteOrInvoke{{$}}
; CHECK-LABEL: type %struct.GrowUnguarded: AllocSizeMismatch CppNewDeleteOrInvoke{{$}}
; CHECK-LABEL: type %struct.Masked: none
; CHECK-LABEL: type %struct.MaskedAdd: UnhandledUse{{$}}
; CHECK-LABEL: type %struct.MixS: UnsafePointerArithmetic{{$}}
; CHECK-LABEL: type %struct.MixT: UnsafePointerArithmetic{{$}}
; CHECK-LABEL: type %struct.PtrPtr: none
; CHECK-LABEL: type %struct.ToNew: none

; Only the element counts are recorded.
; CHECK-NOT: pointer difference of %struct.PtrPtr
; CHECK-NOT: pointer difference of %struct.Compared
; CHECK: pointer difference of %struct.Counted:  %d = sub i64 %ie, %ib
; CHECK-NOT: pointer difference of %struct.PtrPtr
; CHECK-NOT: pointer difference of %struct.Compared

%struct.Counted = type { i32, i32 }
%struct.Compared = type { i32, i32 }
%struct.ToNew = type { i32, i32 }
%struct.MixS = type { i32, i32 }
%struct.MixT = type { i64 }
%struct.PtrPtr = type { i32 }
%struct.Masked = type { i64 }
%struct.MaskedAdd = type { i64 }
%struct.FieldMask = type { i64, i64 }
%struct.Grow = type { i32, i32 }
%struct.GrowUnguarded = type { i32, i32 }

; The difference divided by the size of S (or a multiple) only counts
; elements; compared with zero it is used as an address distance.
define i64 @counted(ptr "zemyx_dtrans_func_index"="1" %b, ptr "zemyx_dtrans_func_index"="2" %e) !zemyx.dtrans.func.type !40 {
  %ib = ptrtoint ptr %b to i64
  %ie = ptrtoint ptr %e to i64
  %d = sub i64 %ie, %ib
  %n = sdiv exact i64 %d, 16
  ret i64 %n
}

define i1 @compared(ptr "zemyx_dtrans_func_index"="1" %b, ptr "zemyx_dtrans_func_index"="2" %e) !zemyx.dtrans.func.type !41 {
  %ib = ptrtoint ptr %b to i64
  %ie = ptrtoint ptr %e to i64
  %d = sub i64 %ie, %ib
  %n = udiv i64 %d, 8
  %z = icmp eq i64 %d, 0
  ret i1 %z
}

define void @to_new(ptr "zemyx_dtrans_func_index"="1" %b, ptr "zemyx_dtrans_func_index"="2" %e) !zemyx.dtrans.func.type !42 {
  %ib = ptrtoint ptr %b to i64
  %ie = ptrtoint ptr %e to i64
  %d = sub i64 %ie, %ib
  %m = call ptr @_Znwm(i64 %d)
  ret void
}

define i64 @mixed(ptr "zemyx_dtrans_func_index"="1" %s, ptr "zemyx_dtrans_func_index"="2" %t) !zemyx.dtrans.func.type !43 {
  %is = ptrtoint ptr %s to i64
  %it = ptrtoint ptr %t to i64
  %d = sub i64 %is, %it
  %n = sdiv exact i64 %d, 8
  ret i64 %n
}

; Pointers to pointers: nothing to count in structures.
define i64 @ptr_ptr(ptr "zemyx_dtrans_func_index"="1" %b, ptr "zemyx_dtrans_func_index"="2" %e) !zemyx.dtrans.func.type !44 {
  %ib = ptrtoint ptr %b to i64
  %ie = ptrtoint ptr %e to i64
  %d = sub i64 %ie, %ib
  %z = icmp eq i64 %d, 0
  %n = sdiv exact i64 %d, 8
  ret i64 %n
}

; Alignment tests of a pointer's bits are fine; arithmetic on them is not,
; nor masking the address of a field. Arithmetic on plain integers changes
; nothing.
define i1 @masked(ptr "zemyx_dtrans_func_index"="1" %p, ptr "zemyx_dtrans_func_index"="2" %q, ptr "zemyx_dtrans_func_index"="3" %r, i64 %k) !zemyx.dtrans.func.type !45 {
  %ip = ptrtoint ptr %p to i64
  %mp = and i64 %ip, 7
  %zp = icmp eq i64 %mp, 0
  %iq = ptrtoint ptr %q to i64
  %mq = and i64 %iq, 7
  %aq = add i64 %mq, 8
  %zq = icmp eq i64 %aq, 0
  %f = getelementptr %struct.FieldMask, ptr %r, i64 0, i32 1
  %if = ptrtoint ptr %f to i64
  %mf = and i64 %if, 7
  %zf = icmp eq i64 %mf, 0
  %x = mul i64 %k, 3
  %zx = icmp eq i64 %x, 0
  %all = and i1 %zp, %zq
  %all2 = and i1 %all, %zf
  ret i1 %all2
}

; A vector's growth: the element count of the old buffer is tested against
; zero and against a bound before the byte difference is allocated; without
; the zero test the size is not known to be whole objects.
define void @grow(ptr "zemyx_dtrans_func_index"="1" %b, ptr "zemyx_dtrans_func_index"="2" %e) !zemyx.dtrans.func.type !46 {
  %ib = ptrtoint ptr %b to i64
  %ie = ptrtoint ptr %e to i64
  %d = sub i64 %ie, %ib
  %n = sdiv exact i64 %d, 8
  %empty = icmp eq i64 %n, 0
  %small = icmp ult i64 %n, 1000
  %m = call ptr @_Znwm(i64 %d)
  %f = getelementptr %struct.Grow, ptr %m, i64 0, i32 1
  ret void
}

define void @grow_unguarded(ptr "zemyx_dtrans_func_index"="1" %b, ptr "zemyx_dtrans_func_index"="2" %e) !zemyx.dtrans.func.type !47 {
  %ib = ptrtoint ptr %b to i64
  %ie = ptrtoint ptr %e to i64
  %d = sub i64 %ie, %ib
  %n = sdiv exact i64 %d, 8
  %small = icmp ult i64 %n, 1000
  %m = call ptr @_Znwm(i64 %d)
  %f = getelementptr %struct.GrowUnguarded, ptr %m, i64 0, i32 1
  ret void
}

declare !zemyx.dtrans.func.type !48 "zemyx_dtrans_func_index"="1" ptr @_Znwm(i64)

!zemyx.dtrans.types = !{!0, !1, !2, !3, !4, !5, !6, !7, !8, !9, !10}
!0 = !{!"S", %struct.Counted zeroinitializer, i32 2, !20, !20}
!1 = !{!"S", %struct.Compared zeroinitializer, i32 2, !20, !20}
!2 = !{!"S", %struct.ToNew zeroinitializer, i32 2, !20, !20}
!3 = !{!"S", %struct.MixS zeroinitializer, i32 2, !20, !20}
!4 = !{!"S", %struct.MixT zeroinitializer, i32 1, !21}
!5 = !{!"S", %struct.PtrPtr zeroinitializer, i32 1, !20}
!6 = !{!"S", %struct.Masked zeroinitializer, i32 1, !21}
!7 = !{!"S", %struct.MaskedAdd zeroinitializer, i32 1, !21}
!8 = !{!"S", %struct.FieldMask zeroinitializer, i32 2, !21, !21}
!9 = !{!"S", %struct.Grow zeroinitializer, i32 2, !20, !20}
!10 = !{!"S", %struct.GrowUnguarded zeroinitializer, i32 2, !20, !20}
!20 = !{i32 0, i32 0}
!21 = !{i64 0, i32 0}
!22 = !{i8 0, i32 1}
!40 = distinct !{!{%struct.Counted zeroinitializer, i32 1}, !{%struct.Counted zeroinitializer, i32 1}}
!41 = distinct !{!{%struct.Compared zeroinitializer, i32 1}, !{%struct.Compared zeroinitializer, i32 1}}
!42 = distinct !{!{%struct.ToNew zeroinitializer, i32 1}, !{%struct.ToNew zeroinitializer, i32 1}}
!43 = distinct !{!{%struct.MixS zeroinitializer, i32 1}, !{%struct.MixT zeroinitializer, i32 1}}
!44 = distinct !{!{%struct.PtrPtr zeroinitializer, i32 2}, !{%struct.PtrPtr zeroinitializer, i32 2}}
!45 = distinct !{!{%struct.Masked zeroinitializer, i32 1}, !{%struct.MaskedAdd zeroinitializer, i32 1}, !{%struct.FieldMask zeroinitializer, i32 1}}
!46 = distinct !{!{%struct.Grow zeroinitializer, i32 1}, !{%struct.Grow zeroinitializer, i32 1}}
!47 = distinct !{!{%struct.GrowUnguarded zeroinitializer, i32 1}, !{%struct.GrowUnguarded zeroinitializer, i32 1}}
!48 = distinct !{!22}
