; Pointer types from definitions and from uses: module objects, calls with
; their signatures and allocation kinds, loads and stores through element
; zero, phis, atomics, conversions and the byte-wise swap loop.
;
; RUN: zemyx-opt -disable-output -passes='print<dtrans-ptrtypes>' %s 2>&1 | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

%struct._ZTS8_IO_FILE._IO_FILE = type { i32 }
%struct.T = type { i32 }
%struct.S = type { ptr, i32 }
%struct.N = type { ptr, i32 }

; CHECK-LABEL: module values:
; CHECK:      @untyped: NotAnalyzed, Unhandled
; CHECK:      @exempt: NotAnalyzed{{$}}
; CHECK:      @stdout: CompletelyAnalyzed
; CHECK-NEXT:   aliases: %struct._ZTS8_IO_FILE._IO_FILE** (declared)
; CHECK:      @stdin: NotAnalyzed, Unhandled
; CHECK:      @handlers: CompletelyAnalyzed
; CHECK-NEXT:   aliases: { void (%struct.S*)*, i32 }* (declared)
; CHECK:      @no_handler: NotAnalyzed, Unhandled
; CHECK:      @table_alias: CompletelyAnalyzed
; CHECK-NEXT:   aliases: [4 x %struct.T]* (declared)
@stdout = external global ptr
@stdin = external global ptr
@handlers = global { ptr, i32 } { ptr @takes_s, i32 1 }
@no_handler = global { ptr, i32 } { ptr null, i32 1 }
@table = global [4 x %struct.T] zeroinitializer
@table_alias = alias [4 x %struct.T], ptr @table

declare ptr @untyped(ptr)
declare ptr @exempt(ptr) "processed-by-vpo"
declare ptr @malloc(i64)
declare void @free(ptr)
declare !zemyx.dtrans.func.type !30 void @vararg(ptr "zemyx_dtrans_func_index"="1", ...)
declare !zemyx.dtrans.func.type !36 "zemyx_dtrans_func_index"="1" { ptr, ptr } @pair()

define void @takes_s(ptr "zemyx_dtrans_func_index"="1" %s) !zemyx.dtrans.func.type !30 {
  %f = getelementptr %struct.S, ptr %s, i64 0, i32 1
  store i32 0, ptr %f
  ret void
}

; Only an i8-pointer parameter is inferred from its uses.
; CHECK-LABEL: function @generic:
; CHECK-NEXT:  %p: CompletelyAnalyzed
; CHECK-NEXT:    aliases: %struct.S*, i8* (declared)
; CHECK-NEXT:  %q: CompletelyAnalyzed
; CHECK-NEXT:    aliases: %struct.S*, %struct.T* (declared)
define void @generic(ptr %p, ptr "zemyx_dtrans_func_index"="1" %q) !zemyx.dtrans.func.type !31 {
  call void @takes_s(ptr %p)
  call void @takes_s(ptr %q)
  ret void
}

; CHECK-LABEL: function @conversions:
; CHECK:       %i: CompletelyAnalyzed, Unhandled
; CHECK-NOT:   %sum:
; CHECK:       %self: CompletelyAnalyzed
; CHECK-NEXT:    aliases: %struct.T* (declared)
define void @conversions(ptr "zemyx_dtrans_func_index"="1" %q, i64 %n) !zemyx.dtrans.func.type !32 {
entry:
  %a = ptrtoint ptr %q to i64
  %b = ptrtoint ptr %q to i64
  %sum = add i64 %a, %b
  %i = inttoptr i64 %n to ptr
  br label %loop
loop:
  %self = phi ptr [ %q, %entry ], [ %self, %loop ]
  br i1 false, label %loop, label %exit
exit:
  ret void
}

; The vararg argument beyond the declared parameter is left alone.
; CHECK-LABEL: function @allocate:
; CHECK-NEXT:  %s: CompletelyAnalyzed{{$}}
; CHECK-NEXT:    aliases: %struct.S* (declared), %struct.T**, i64*
; CHECK-NEXT:    pointees: (%struct.S, field 0)
; CHECK-NEXT:  %m: CompletelyAnalyzed
; CHECK-NEXT:    aliases: %struct.T* (declared), i8* (declared)
; CHECK:       operand 0 of `store ptr null, ptr %f, align 8`: CompletelyAnalyzed
; CHECK-NEXT:    aliases: %struct.T* (declared)
; CHECK:       %x: CompletelyAnalyzed
; CHECK-NEXT:    aliases: %struct.T* (declared)
define void @allocate(ptr "zemyx_dtrans_func_index"="1" %s) !zemyx.dtrans.func.type !30 {
  %m = call ptr @malloc(i64 4)
  %f = getelementptr %struct.S, ptr %s, i64 0, i32 0
  store ptr %m, ptr %f
  store ptr null, ptr %f
  %x = load i64, ptr %s
  call void @free(ptr %m)
  call void @vararg(ptr %s, ptr %s)
  ret void
}

; An address-space cast is not modelled: it and its operand are Unhandled.
; CHECK-LABEL: function @cast:
; CHECK-NEXT:  %q: CompletelyAnalyzed, Unhandled
; CHECK-NEXT:    aliases: %struct.T* (declared)
; CHECK-NEXT:  %cast: NotAnalyzed, Unhandled
define void @cast(ptr "zemyx_dtrans_func_index"="1" %q) !zemyx.dtrans.func.type !32 {
  %cast = addrspacecast ptr %q to ptr addrspace(1)
  ret void
}

; CHECK-LABEL: function @atomics:
; CHECK-NEXT:  %s: CompletelyAnalyzed, Unhandled
; CHECK:       %cx: CompletelyAnalyzed, Unhandled
define void @atomics(ptr "zemyx_dtrans_func_index"="1" %s, ptr "zemyx_dtrans_func_index"="2" %q) !zemyx.dtrans.func.type !33 {
  %cx = cmpxchg ptr %s, ptr %q, ptr null seq_cst seq_cst
  ret void
}

; The phi of the array and a pointer to its element points to element 0.
; CHECK-LABEL: function @array_phi:
; CHECK:       %e: CompletelyAnalyzed
; CHECK-NEXT:    aliases: %struct.T* (declared)
; CHECK-NEXT:    pointees: ([4 x %struct.T], field 0)
define void @array_phi(ptr "zemyx_dtrans_func_index"="1" %q, i1 %c) !zemyx.dtrans.func.type !32 {
entry:
  br i1 %c, label %a, label %b
a:
  br label %b
b:
  %e = phi ptr [ @table, %entry ], [ %q, %a ]
  ret void
}

; A list walk: the loaded next pointer flows back into the pointer it was
; loaded from.
; CHECK-LABEL: function @walk:
; CHECK:       %n: CompletelyAnalyzed
; CHECK-NEXT:    aliases: %struct.N* (declared)
; CHECK:       %next: CompletelyAnalyzed
; CHECK-NEXT:    aliases: %struct.N* (declared)
define void @walk(ptr "zemyx_dtrans_func_index"="1" %head) !zemyx.dtrans.func.type !34 {
entry:
  br label %loop
loop:
  %n = phi ptr [ %head, %entry ], [ %next, %loop ]
  %next = load ptr, ptr %n
  %done = icmp eq ptr %next, null
  br i1 %done, label %exit, label %loop
exit:
  ret void
}

; Only a pointer's integer minus a constant keeps the pointer's types: a
; difference of two such integers, and one of two constants, get nothing.
; CHECK-LABEL: function @differences:
; CHECK:       %b: CompletelyAnalyzed
; CHECK-NEXT:    aliases: %struct.T* (declared)
; CHECK-NEXT:  %less: CompletelyAnalyzed
; CHECK-NEXT:    aliases: %struct.T* (declared)
; CHECK-NOT:   {{%diff|%consts}}
define void @differences(ptr "zemyx_dtrans_func_index"="1" %q) !zemyx.dtrans.func.type !32 {
  %a = ptrtoint ptr %q to i64
  %b = ptrtoint ptr %q to i64
  %diff = sub i64 %a, %b
  %less = sub i64 %a, 8
  %consts = sub i64 3, 1
  ret void
}

; A va_arg is not modelled: it and its list pointer are Unhandled.
; CHECK-LABEL: function @varargs:
; CHECK-NEXT:  %list: CompletelyAnalyzed, Unhandled
; CHECK-NEXT:    aliases: %struct.T* (declared)
; CHECK-NEXT:  %v: NotAnalyzed, Unhandled
define void @varargs(ptr "zemyx_dtrans_func_index"="1" %list) !zemyx.dtrans.func.type !32 {
  %v = va_arg ptr %list, ptr
  ret void
}

; Element 1 of a call result declared { S*, T* } is a T*.
; CHECK-LABEL: function @second:
; CHECK-NEXT:  %p: CompletelyAnalyzed
; CHECK-NEXT:    aliases: { %struct.S*, %struct.T* } (declared)
; CHECK-NEXT:  %b: CompletelyAnalyzed
; CHECK-NEXT:    aliases: %struct.T* (declared)
define void @second() {
  %p = call { ptr, ptr } @pair()
  %b = extractvalue { ptr, ptr } %p, 1
  ret void
}

; An argument beyond the parameters of a callee that is not variadic is
; Unhandled; the declared one is not.
; CHECK-LABEL: function @extra:
; CHECK-NEXT:  %s: CompletelyAnalyzed{{$}}
; CHECK-NEXT:    aliases: %struct.S* (declared)
; CHECK-NEXT:  %t: CompletelyAnalyzed, Unhandled
; CHECK-NEXT:    aliases: %struct.T* (declared)
define void @extra(ptr "zemyx_dtrans_func_index"="1" %s, ptr "zemyx_dtrans_func_index"="2" %t) !zemyx.dtrans.func.type !33 {
  call void @takes_s(ptr %s, ptr %t)
  ret void
}

; CHECK-LABEL: function @swap_down:
; CHECK:       %p: CompletelyAnalyzed, {{.*}}PartialPointerUse
; CHECK:       %q: CompletelyAnalyzed, {{.*}}PartialPointerUse
; CHECK:       %p.next: CompletelyAnalyzed, {{.*}}PartialPointerUse
; CHECK:       %q.next: CompletelyAnalyzed, {{.*}}PartialPointerUse
define void @swap_down(ptr %a, ptr %b, i64 %n) {
entry:
  br label %loop
loop:
  %k = phi i64 [ %n, %entry ], [ %k.dec, %loop ]
  %p = phi ptr [ %a, %entry ], [ %p.next, %loop ]
  %q = phi ptr [ %b, %entry ], [ %q.next, %loop ]
  %x = load i8, ptr %p
  %y = load i8, ptr %q
  store i8 %y, ptr %p
  store i8 %x, ptr %q
  %p.next = getelementptr i8, ptr %p, i64 1
  %q.next = getelementptr i8, ptr %q, i64 1
  %k.dec = add i64 %k, -1
  %more = icmp sgt i64 %k, 1
  br i1 %more, label %loop, label %exit
exit:
  ret void
}

; CHECK-LABEL: function @swap_up:
; CHECK-NOT:   PartialPointerUse
define void @swap_up(ptr %a, ptr %b, i64 %n) {
entry:
  br label %loop
loop:
  %k = phi i64 [ 0, %entry ], [ %k.inc, %loop ]
  %p = phi ptr [ %a, %entry ], [ %p.next, %loop ]
  %q = phi ptr [ %b, %entry ], [ %q.next, %loop ]
  %x = load i8, ptr %p
  %y = load i8, ptr %q
  store i8 %y, ptr %p
  store i8 %x, ptr %q
  %p.next = getelementptr i8, ptr %p, i64 1
  %q.next = getelementptr i8, ptr %q, i64 1
  %k.inc = add i64 %k, 1
  %more = icmp ult i64 %k.inc, %n
  br i1 %more, label %loop, label %exit
exit:
  ret void
}

; The integer of a pointer stored where a T* lives: the pointer is a T*.
; CHECK-LABEL: function @store_address:
; CHECK-NEXT:  %p: CompletelyAnalyzed
; CHECK-NEXT:    aliases: %struct.T*, i8* (declared)
define void @store_address(ptr %p, ptr "zemyx_dtrans_func_index"="1" %slot) !zemyx.dtrans.func.type !35 {
  %i = ptrtoint ptr %p to i64
  store i64 %i, ptr %slot
  ret void
}

; CHECK-LABEL: allocations:
; CHECK-NEXT:  @allocate %m: Malloc
; CHECK-NEXT:  frees:
; CHECK-NEXT:  @allocate call void @free(ptr %m): Free

!zemyx.dtrans.types = !{!0, !1, !2, !3}
!0 = !{!"S", %struct._ZTS8_IO_FILE._IO_FILE zeroinitializer, i32 1, !10}
!1 = !{!"S", %struct.T zeroinitializer, i32 1, !10}
!2 = !{!"S", %struct.S zeroinitializer, i32 2, !11, !10}
!3 = !{!"S", %struct.N zeroinitializer, i32 2, !13, !10}
!10 = !{i32 0, i32 0}
!11 = !{%struct.T zeroinitializer, i32 1}
!12 = !{%struct.S zeroinitializer, i32 1}
!13 = !{%struct.N zeroinitializer, i32 1}
!14 = !{%struct.T zeroinitializer, i32 2}
!30 = distinct !{!12}
!31 = distinct !{!11}
!32 = distinct !{!11}
!33 = distinct !{!12, !11}
!34 = distinct !{!13}
!35 = distinct !{!14}
!36 = distinct !{!37}
!37 = !{!"L", i32 2, !12, !11}
