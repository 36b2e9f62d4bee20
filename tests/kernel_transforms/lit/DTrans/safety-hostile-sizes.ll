; Sizes and shapes at the edges: allocation sizes near 2^64, a guard with a
; negative bound, a structure without fields, memory intrinsics of 0 and
; 2^64-1 bytes and of run-time lengths, and metadata that describes a
; structure as holding itself.
;
; RUN: zemyx-opt -disable-output -whole-program-assume -target-libvhq-allowed \
; RUN:   -passes='require<dtrans-safetyanalyzer>,print<dtrans-safety>' %s 2>&1 | FileCheck %s
; Metadata making Self hold itself by value is refused as a whole.
; RUN: sed -e 's/^!4 = .*$/!4 = !{!"S", %%struct.Self zeroinitializer, i32 2, !{%%struct.Self zeroinitializer, i32 0}, !20}/' %s > %t.ll
; RUN: zemyx-opt -disable-output -whole-program-assume -target-libvhq-allowed \
; RUN:   -passes='require<dtrans-safetyanalyzer>,print<dtrans-safety>' %t.ll 2>&1 \
; RUN:   | FileCheck %s --check-prefix=SELF
; SELF: dtrans-safety: stopped: no type metadata

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; CHECK: dtrans-safety: completed
; CHECK-NEXT: useDTransSafetyAnalysis: true

; CHECK-LABEL: type %struct.Empty: AllocSizeMismatch NoFields{{$}}
; CHECK-LABEL: type %struct.Huge: AllocSizeMismatch{{$}}
; CHECK-LABEL: type %struct.Mem: BadMemFuncSize{{$}}
; CHECK-LABEL: type %struct.NegGuard: AllocSizeMismatch CppNewDeleteOrInvoke{{$}}
; CHECK-LABEL: type %struct.Self: none
; CHECK:         field 0 i32: read written value-used nested-element-access{{$}}
; CHECK-NEXT:      values (complete): [i32 1]

%struct.Huge = type { i32, i32 }
%struct.NegGuard = type { i32, i32 }
%struct.Empty = type {}
%struct.Mem = type { i32, i32 }
%struct.Self = type { i32, i32 }

define void @huge() {
  %m = call ptr @malloc(i64 -1)
  %f = getelementptr %struct.Huge, ptr %m, i64 0, i32 1
  %e = call ptr @malloc(i64 8)
  %g = getelementptr %struct.Empty, ptr %e, i64 1
  ret void
}

define void @negative_guard(ptr "zemyx_dtrans_func_index"="1" %b, ptr "zemyx_dtrans_func_index"="2" %e) !zemyx.dtrans.func.type !40 {
  %ib = ptrtoint ptr %b to i64
  %ie = ptrtoint ptr %e to i64
  %d = sub i64 %ie, %ib
  %n = sdiv exact i64 %d, 8
  %empty = icmp eq i64 %n, 0
  %small = icmp ult i64 %n, -1
  %m = call ptr @_Znwm(i64 %d)
  %f = getelementptr %struct.NegGuard, ptr %m, i64 0, i32 1
  ret void
}

define void @mem(ptr "zemyx_dtrans_func_index"="1" %p, ptr "zemyx_dtrans_func_index"="2" %q, i64 %n) !zemyx.dtrans.func.type !41 {
  call void @llvm.memset.p0.i64(ptr %p, i8 0, i64 0, i1 false)
  call void @llvm.memset.p0.i64(ptr %p, i8 0, i64 -1, i1 false)
  call void @llvm.memset.p0.i64(ptr %p, i8 0, i64 %n, i1 false)
  call void @llvm.memcpy.p0.p0.i64(ptr %p, ptr %q, i64 -1, i1 false)
  ret void
}

define i32 @self(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !42 {
  %f = getelementptr %struct.Self, ptr %p, i64 0, i32 0
  store i32 1, ptr %f
  %v = load i32, ptr %p
  ret i32 %v
}

declare ptr @malloc(i64)
declare !zemyx.dtrans.func.type !43 "zemyx_dtrans_func_index"="1" ptr @_Znwm(i64)
declare void @llvm.memset.p0.i64(ptr, i8, i64, i1 immarg)
declare void @llvm.memcpy.p0.p0.i64(ptr, ptr, i64, i1 immarg)

!zemyx.dtrans.types = !{!0, !1, !2, !3, !4}
!0 = !{!"S", %struct.Huge zeroinitializer, i32 2, !20, !20}
!1 = !{!"S", %struct.NegGuard zeroinitializer, i32 2, !20, !20}
!2 = !{!"S", %struct.Empty zeroinitializer, i32 0}
!3 = !{!"S", %struct.Mem zeroinitializer, i32 2, !20, !20}
!4 = !{!"S", %struct.Self zeroinitializer, i32 2, !20, !20}
!20 = !{i32 0, i32 0}
!22 = !{i8 0, i32 1}
!40 = distinct !{!{%struct.NegGuard zeroinitializer, i32 1}, !{%struct.NegGuard zeroinitializer, i32 1}}
!41 = distinct !{!{%struct.Mem zeroinitializer, i32 1}, !{%struct.Mem zeroinitializer, i32 1}}
!42 = distinct !{!{%struct.Self zeroinitializer, i32 1}}
!43 = distinct !{!22}
