; The field mod/ref analyzer on structures that pass the safety analysis:
; which fields get an entry, with which readers, writers and value
; accessors, and each way a field or its whole structure becomes bottom.
;
; RUN: zemyx-opt -disable-output -whole-program-assume -target-libvhq-allowed \
; RUN:   -passes='print<dtrans-fieldmodref>' %s 2>&1 | FileCheck %s --check-prefixes=CHECK,OOB
; RUN: zemyx-opt -disable-output -whole-program-assume -target-libvhq-allowed \
; RUN:   -dtrans-outofboundsok=false \
; RUN:   -passes='print<dtrans-fieldmodref>' %s 2>&1 | FileCheck %s --check-prefixes=CHECK,INBOUNDS
; Without the debug option the analyzer writes nothing of its own.
; RUN: zemyx-opt -disable-output -whole-program-assume -target-libvhq-allowed \
; RUN:   -passes='require<dtrans-fieldmodref-analysis>' %s 2>&1 | count 0
; RUN: zemyx-opt -disable-output -whole-program-assume -target-libvhq-allowed \
; RUN:   -dtrans-fieldmodref-debug-escapes \
; RUN:   -passes='require<dtrans-fieldmodrefop-analysis>' %s 2>&1 | FileCheck %s --check-prefix=DEBUG
; Broker encodings naming operands the call does not have: a missing
; callee operand leaves every function operand unknown, a missing
; parameter operand is skipped.
; RUN: sed 's/^!61 = .*/!61 = !{i64 9, i64 1, i1 false}/' %s > %t.callee.ll
; RUN: zemyx-opt -disable-output -disable-verify -whole-program-assume -target-libvhq-allowed \
; RUN:   -passes='print<dtrans-fieldmodref>' %t.callee.ll 2>&1 | FileCheck %s --check-prefix=NOCALLEE
; RUN: sed 's/^!61 = .*/!61 = !{i64 0, i64 7, i1 false}/' %s > %t.param.ll
; RUN: zemyx-opt -disable-output -disable-verify -whole-program-assume -target-libvhq-allowed \
; RUN:   -passes='print<dtrans-fieldmodref>' %t.param.ll 2>&1 | FileCheck %s --check-prefix=NOPARAM
; Not a whole program: no entry at all.
; RUN: zemyx-opt -disable-output -target-libvhq-allowed \
; RUN:   -passes='print<dtrans-fieldmodref>' %s 2>&1 | FileCheck %s --check-prefix=NOTWP

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; CHECK: dtrans-fieldmodref: populated
; The broker forwards operand 1 to its callback; operand 2 is not forwarded.
; CHECK-NEXT: unknown: [hidden]
; CHECK-NEXT: reach: [hidden, touch]
; CHECK-DAG: struct.Arr field 0: bottom
; CHECK-DAG: struct.Arr field 1: analysed
; CHECK-DAG: struct.Buf field 0: analysed
; CHECK-DAG: struct.Buf field 1: analysed
; CHECK-DAG: struct.Cnt field 0: analysed
; CHECK-DAG: struct.Esc field 0: bottom
; OOB-DAG: struct.Esc field 1: bottom
; INBOUNDS-DAG: struct.Esc field 1: analysed
; CHECK-DAG: struct.Freed field 0: analysed
; CHECK-DAG: struct.Par field 0: bottom
; OOB-DAG: struct.Par field 1: bottom
; INBOUNDS-DAG: struct.Par field 1: analysed
; CHECK-DAG: struct.Ld field 0: bottom
; CHECK-DAG: struct.Hid field 0: bottom
; OOB-DAG: struct.Outer field 0: bottom
; INBOUNDS-DAG: struct.Outer field 0: analysed
; CHECK-DAG: struct.Outer field 1: bottom
; The holder's entries, by name.
; CHECK-LABEL: Field mod/ref:
; CHECK-NEXT: struct.Arr field 1: readers {arr.get} writers {} value readers {} value writers {}
; CHECK-NEXT: struct.Buf field 0: readers {buf.copy, buf.free, buf.get, buf.set} writers {buf.clear, buf.init} value readers {buf.copy, buf.get} value writers {buf.copy, buf.set}
; CHECK-NEXT: struct.Buf field 1: readers {} writers {buf.init} value readers {} value writers {}
; CHECK-NEXT: struct.Cnt field 0: readers {inc} writers {inc} value readers {} value writers {}
; INBOUNDS-NEXT: struct.Esc field 1: readers {} writers {esc.leak} value readers {} value writers {}
; CHECK-NEXT: struct.Freed field 0: readers {freed.drop} writers {} value readers {} value writers {}
; INBOUNDS-NEXT: struct.Outer field 0: readers {} writers {outer.leak} value readers {} value writers {}
; INBOUNDS-NEXT: struct.Par field 1: readers {} writers {par.store} value readers {} value writers {}
; CHECK-NEXT: apply calls through parameters {inc}
; CHECK-NOT: struct.

; DEBUG: ArgUnknown: Marked as address-taken: hidden
; DEBUG-NOT: ArgUnknown

; NOCALLEE: dtrans-fieldmodref: populated
; NOCALLEE-NEXT: unknown: [cb, hidden]
; NOPARAM: dtrans-fieldmodref: populated
; NOPARAM-NEXT: unknown: [hidden]

; NOTWP: dtrans-fieldmodref: safety result not usable: not whole-program safe
; NOTWP: Field mod/ref:
; NOTWP-NOT: field

%struct.Arr = type { [4 x i32], i32 }
%struct.Buf = type { ptr, i32 }
%struct.Cnt = type { i32 }
%struct.Esc = type { ptr, i32 }
%struct.Freed = type { ptr }
%struct.Par = type { ptr, i32 }
%struct.Ld = type { ptr }
%struct.Hid = type { i32 }
%struct.Outer = type { i32, ptr }

; An array field is bottom; its sibling keeps its reader.
define i32 @arr.get(ptr "zemyx_dtrans_func_index"="1" %a) !zemyx.dtrans.func.type !40 {
  %f0 = getelementptr %struct.Arr, ptr %a, i64 0, i32 0
  %f = getelementptr %struct.Arr, ptr %a, i64 0, i32 1
  %v = load i32, ptr %f
  ret i32 %v
}

; The pointer field holds only null or an allocation, through integers;
; its memory is loaded, stored, compared, cleared, copied and freed.
define void @buf.init(ptr "zemyx_dtrans_func_index"="1" %b) !zemyx.dtrans.func.type !41 {
  %m = call ptr @malloc(i64 40)
  %i = ptrtoint ptr %m to i64
  %j = add i64 %i, 0
  %k = and i64 %j, -1
  %p = inttoptr i64 %k to ptr
  %f = getelementptr %struct.Buf, ptr %b, i64 0, i32 0
  store ptr %p, ptr %f
  %n = getelementptr %struct.Buf, ptr %b, i64 0, i32 1
  store i32 10, ptr %n
  ret void
}

define void @buf.clear(ptr "zemyx_dtrans_func_index"="1" %b) !zemyx.dtrans.func.type !41 {
  %f = getelementptr %struct.Buf, ptr %b, i64 0, i32 0
  store ptr null, ptr %f
  ret void
}

define i32 @buf.get(ptr "zemyx_dtrans_func_index"="1" %b) !zemyx.dtrans.func.type !42 {
  %f = getelementptr %struct.Buf, ptr %b, i64 0, i32 0
  %p = load ptr, ptr %f
  %c = icmp eq ptr %p, null
  %v = load i32, ptr %p
  %r = select i1 %c, i32 0, i32 %v
  ret i32 %r
}

define void @buf.set(ptr "zemyx_dtrans_func_index"="1" %b, i32 %v) !zemyx.dtrans.func.type !43 {
  %f = getelementptr %struct.Buf, ptr %b, i64 0, i32 0
  %p = load ptr, ptr %f
  store i32 %v, ptr %p
  call void @llvm.memset.p0.i64(ptr %p, i8 0, i64 8, i1 false)
  ret void
}

define void @buf.copy(ptr "zemyx_dtrans_func_index"="1" %b, ptr "zemyx_dtrans_func_index"="2" %to) !zemyx.dtrans.func.type !44 {
  %f = getelementptr %struct.Buf, ptr %b, i64 0, i32 0
  %p = load ptr, ptr %f
  call void @llvm.memcpy.p0.p0.i64(ptr %to, ptr %p, i64 8, i1 false)
  ret void
}

define void @buf.free(ptr "zemyx_dtrans_func_index"="1" %b) !zemyx.dtrans.func.type !41 {
  %f = getelementptr %struct.Buf, ptr %b, i64 0, i32 0
  %p = load ptr, ptr %f
  call void @free(ptr %p)
  ret void
}

; The loaded pointer kept elsewhere: the field is bottom, and under the
; out-of-bounds rule so is its whole structure.
define void @esc.leak(ptr "zemyx_dtrans_func_index"="1" %e, ptr "zemyx_dtrans_func_index"="2" %slot) !zemyx.dtrans.func.type !45 {
  %f = getelementptr %struct.Esc, ptr %e, i64 0, i32 0
  %p = load ptr, ptr %f
  store ptr %p, ptr %slot
  %n = getelementptr %struct.Esc, ptr %e, i64 0, i32 1
  store i32 0, ptr %n
  ret void
}

; Passed to free only: the field stays.
define void @freed.drop(ptr "zemyx_dtrans_func_index"="1" %d) !zemyx.dtrans.func.type !46 {
  %f = getelementptr %struct.Freed, ptr %d, i64 0, i32 0
  %p = load ptr, ptr %f
  call void @free(ptr %p)
  ret void
}

; A parameter stored into the field; a loaded pointer stored into another.
define void @par.store(ptr "zemyx_dtrans_func_index"="1" %s, ptr "zemyx_dtrans_func_index"="2" %q) !zemyx.dtrans.func.type !47 {
  %f = getelementptr %struct.Par, ptr %s, i64 0, i32 0
  store ptr %q, ptr %f
  %n = getelementptr %struct.Par, ptr %s, i64 0, i32 1
  store i32 1, ptr %n
  ret void
}

define void @ld.store(ptr "zemyx_dtrans_func_index"="1" %l, ptr "zemyx_dtrans_func_index"="2" %pp) !zemyx.dtrans.func.type !48 {
  %q = load ptr, ptr %pp
  %f = getelementptr %struct.Ld, ptr %l, i64 0, i32 0
  store ptr %q, ptr %f
  ret void
}

; One escaping pointer field of Outer: with the out-of-bounds rule all of
; Outer is bottom; without it only that field.
define void @outer.leak(ptr "zemyx_dtrans_func_index"="1" %o, ptr "zemyx_dtrans_func_index"="2" %slot) !zemyx.dtrans.func.type !49 {
  %f = getelementptr %struct.Outer, ptr %o, i64 0, i32 1
  %p = load ptr, ptr %f
  store ptr %p, ptr %slot
  %n = getelementptr %struct.Outer, ptr %o, i64 0, i32 0
  store i32 0, ptr %n
  ret void
}

; @inc goes only to a no-capture parameter that @apply only calls; it
; works on an object of its own.
define internal void @inc(i64 %n) {
  %c = call ptr @malloc(i64 4)
  %f = getelementptr %struct.Cnt, ptr %c, i64 0, i32 0
  %v = load i32, ptr %f
  %w = add i32 %v, 1
  store i32 %w, ptr %f
  ret void
}

define internal void @apply(ptr nocapture "zemyx_dtrans_func_index"="1" %fp, ptr "zemyx_dtrans_func_index"="2" %c) !zemyx.dtrans.func.type !51 {
  call void %fp(i64 1), !zemyx_dtrans_type !57
  ret void
}

define void @run(ptr "zemyx_dtrans_func_index"="1" %c) !zemyx.dtrans.func.type !50 {
  call void @apply(ptr @inc, ptr %c)
  ret void
}

; @hidden reaches the broker where the encoding does not forward it: it
; and what it calls are reachable from unknown code.
define internal void @touch(ptr "zemyx_dtrans_func_index"="1" %h) !zemyx.dtrans.func.type !52 {
  %f = getelementptr %struct.Hid, ptr %h, i64 0, i32 0
  store i32 3, ptr %f
  ret void
}

define internal void @hidden(ptr "zemyx_dtrans_func_index"="1" %h) !zemyx.dtrans.func.type !52 {
  call void @touch(ptr %h)
  ret void
}

define internal void @cb(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !53 {
  ret void
}

define void @brokers(ptr "zemyx_dtrans_func_index"="1" %u) !zemyx.dtrans.func.type !53 {
  call void @broker(ptr @cb, ptr %u, ptr @hidden)
  ret void
}

declare !callback !60 !zemyx.dtrans.func.type !54 void @broker(ptr "zemyx_dtrans_func_index"="1", ptr "zemyx_dtrans_func_index"="2", ptr "zemyx_dtrans_func_index"="3")
declare !zemyx.dtrans.func.type !55 "zemyx_dtrans_func_index"="1" ptr @malloc(i64)
declare !zemyx.dtrans.func.type !56 void @free(ptr "zemyx_dtrans_func_index"="1")
declare void @llvm.memset.p0.i64(ptr, i8, i64, i1 immarg)
declare void @llvm.memcpy.p0.p0.i64(ptr, ptr, i64, i1 immarg)

!zemyx.dtrans.types = !{!0, !1, !2, !3, !4, !5, !6, !7, !8}
!0 = !{!"S", %struct.Arr zeroinitializer, i32 2, !{!"A", i32 4, !20}, !20}
!1 = !{!"S", %struct.Buf zeroinitializer, i32 2, !21, !20}
!2 = !{!"S", %struct.Cnt zeroinitializer, i32 1, !20}
!3 = !{!"S", %struct.Esc zeroinitializer, i32 2, !21, !20}
!4 = !{!"S", %struct.Freed zeroinitializer, i32 1, !21}
!5 = !{!"S", %struct.Par zeroinitializer, i32 2, !21, !20}
!6 = !{!"S", %struct.Ld zeroinitializer, i32 1, !21}
!7 = !{!"S", %struct.Hid zeroinitializer, i32 1, !20}
!8 = !{!"S", %struct.Outer zeroinitializer, i32 2, !20, !21}
!20 = !{i32 0, i32 0}
!21 = !{i32 0, i32 1}
!22 = !{i8 0, i32 1}
!23 = !{!"void", i32 0}
!24 = !{i32 0, i32 2}
!40 = distinct !{!{%struct.Arr zeroinitializer, i32 1}}
!41 = distinct !{!{%struct.Buf zeroinitializer, i32 1}}
!42 = distinct !{!{%struct.Buf zeroinitializer, i32 1}}
!43 = distinct !{!{%struct.Buf zeroinitializer, i32 1}}
!44 = distinct !{!{%struct.Buf zeroinitializer, i32 1}, !21}
!45 = distinct !{!{%struct.Esc zeroinitializer, i32 1}, !24}
!46 = distinct !{!{%struct.Freed zeroinitializer, i32 1}}
!47 = distinct !{!{%struct.Par zeroinitializer, i32 1}, !21}
!48 = distinct !{!{%struct.Ld zeroinitializer, i32 1}, !24}
!49 = distinct !{!{%struct.Outer zeroinitializer, i32 1}, !24}
!50 = distinct !{!{%struct.Cnt zeroinitializer, i32 1}}
!51 = distinct !{!{!57, i32 1}, !{%struct.Cnt zeroinitializer, i32 1}}
!57 = !{!"F", i1 false, i32 1, !23, !{i64 0, i32 0}}
!52 = distinct !{!{%struct.Hid zeroinitializer, i32 1}}
!53 = distinct !{!22}
!54 = distinct !{!{!{!"F", i1 false, i32 1, !23, !22}, i32 1}, !22, !{!{!"F", i1 false, i32 1, !23, !{%struct.Hid zeroinitializer, i32 1}}, i32 1}}
!55 = distinct !{!22}
!56 = distinct !{!22}
!60 = !{!61}
!61 = !{i64 0, i64 1, i1 false}
