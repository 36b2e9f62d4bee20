; Complex uses of field addresses: a field whose address reaches, directly
; or through casts, a user other than a load, a store or a cast. The rows
; below cover users met before the address (a loop phi), chains of casts,
; several users of which only one is complex, a cycle of casts in
; unreachable code, and addresses of two fields of which one is marked
; already (by an earlier address).
;
; RUN: zemyx-opt -disable-output -whole-program-assume -target-libvhq-allowed \
; RUN:   -passes='require<dtrans-safetyanalyzer>,print<dtrans-safety>' %s 2>&1 | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; CHECK: dtrans-safety: completed

; Field 0's address goes through ptrtoint and trunc into an add; field 1's
; through ptrtoint into a store only (a cast whose users are stores: the
; address is taken, not complex-used); field 2's is loaded, stored and
; compared, and the compare alone makes it complex.
; CHECK-LABEL: type %struct.Casts:
; CHECK:         field 0 i32: complex-use{{$}}
; CHECK:         field 1 i32: address-taken{{$}}
; CHECK:         field 2 i32: read written complex-use{{$}}

; An i8 address at a selected offset points at fields 0 and 1 and is passed
; to a call. Each struct has one of them marked already by an earlier
; address: the other is marked all the same, whichever of the two it is.
; CHECK-LABEL: type %struct.Earlier:
; CHECK:         field 0 i64: complex-use address-taken{{$}}
; CHECK:         field 1 i64: complex-use address-taken{{$}}
; CHECK-LABEL: type %struct.Later:
; CHECK:         field 0 i64: complex-use address-taken{{$}}
; CHECK:         field 1 i64: complex-use address-taken{{$}}

; The phi of the loop header takes field 1's address, made later in the
; loop body: the use is met before the address. Field 0 is only loaded.
; CHECK-LABEL: type %struct.Loop:
; CHECK:         field 0 i32: read value-used{{$}}
; CHECK:         field 1 i32: complex-use{{$}}

; A field address whose only users are a load and a store; the cycle of
; casts in the unreachable block reaches no field address and ends.
; CHECK-LABEL: type %struct.Quiet:
; CHECK:         field 0 i32: read written value-used{{$}}

%struct.Loop = type { i32, i32 }
%struct.Casts = type { i32, i32, i32 }
%struct.Quiet = type { i32 }
%struct.Earlier = type { i64, i64 }
%struct.Later = type { i64, i64 }

declare void @sink(ptr)
declare !zemyx.dtrans.func.type !43 void @sink.i64(ptr "zemyx_dtrans_func_index"="1")

define i32 @loop(ptr "zemyx_dtrans_func_index"="1" %p, i64 %n) !zemyx.dtrans.func.type !40 {
entry:
  %f0 = getelementptr %struct.Loop, ptr %p, i64 0, i32 0
  br label %head

head:
  %a = phi ptr [ null, %entry ], [ %f1, %body ]
  %i = phi i64 [ 0, %entry ], [ %i.next, %body ]
  %v = load i32, ptr %f0
  %done = icmp eq i64 %i, %n
  br i1 %done, label %exit, label %body

body:
  %f1 = getelementptr %struct.Loop, ptr %p, i64 0, i32 1
  %i.next = add i64 %i, 1
  br label %head

exit:
  ret i32 %v
}

define i1 @casts(ptr "zemyx_dtrans_func_index"="1" %p, ptr "zemyx_dtrans_func_index"="2" %q) !zemyx.dtrans.func.type !41 {
  %f0 = getelementptr %struct.Casts, ptr %p, i64 0, i32 0
  %i0 = ptrtoint ptr %f0 to i64
  %t0 = trunc i64 %i0 to i32
  %s0 = add i32 %t0, 4
  %f1 = getelementptr %struct.Casts, ptr %p, i64 0, i32 1
  %i1 = ptrtoint ptr %f1 to i64
  store i64 %i1, ptr %q
  %f2 = getelementptr %struct.Casts, ptr %p, i64 0, i32 2
  %v2 = load i32, ptr %f2
  store i32 %v2, ptr %f2
  %z = icmp eq ptr %f2, null
  ret i1 %z
}

define i32 @quiet(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !42 {
entry:
  %f0 = getelementptr %struct.Quiet, ptr %p, i64 0, i32 0
  %v = load i32, ptr %f0
  store i32 %v, ptr %f0
  ret i32 %v

dead:
  %c1 = bitcast ptr %c2 to ptr
  %c2 = bitcast ptr %c1 to ptr
  call void @sink(ptr %c2)
  br label %dead
}

define void @earlier(ptr "zemyx_dtrans_func_index"="1" %p, i1 %c) !zemyx.dtrans.func.type !44 {
  %f0 = getelementptr %struct.Earlier, ptr %p, i64 0, i32 0
  call void @sink.i64(ptr %f0)
  %i = select i1 %c, i64 0, i64 8
  %g = getelementptr i8, ptr %p, i64 %i
  call void @sink.i64(ptr %g)
  ret void
}

define void @later(ptr "zemyx_dtrans_func_index"="1" %p, i1 %c) !zemyx.dtrans.func.type !45 {
  %f1 = getelementptr %struct.Later, ptr %p, i64 0, i32 1
  call void @sink.i64(ptr %f1)
  %i = select i1 %c, i64 0, i64 8
  %g = getelementptr i8, ptr %p, i64 %i
  call void @sink.i64(ptr %g)
  ret void
}

!zemyx.dtrans.types = !{!0, !1, !2, !3, !4}
!0 = !{!"S", %struct.Loop zeroinitializer, i32 2, !20, !20}
!1 = !{!"S", %struct.Casts zeroinitializer, i32 3, !20, !20, !20}
!2 = !{!"S", %struct.Quiet zeroinitializer, i32 1, !20}
!3 = !{!"S", %struct.Earlier zeroinitializer, i32 2, !21, !21}
!4 = !{!"S", %struct.Later zeroinitializer, i32 2, !21, !21}
!20 = !{i32 0, i32 0}
!21 = !{i64 0, i32 0}
!40 = distinct !{!{%struct.Loop zeroinitializer, i32 1}}
!41 = distinct !{!{%struct.Casts zeroinitializer, i32 1}, !{i64 0, i32 1}}
!42 = distinct !{!{%struct.Quiet zeroinitializer, i32 1}}
!43 = distinct !{!{i64 0, i32 1}}
!44 = distinct !{!{%struct.Earlier zeroinitializer, i32 1}}
!45 = distinct !{!{%struct.Later zeroinitializer, i32 1}}
