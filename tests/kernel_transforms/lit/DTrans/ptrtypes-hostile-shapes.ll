; Shapes the analysis has to survive and say what it cannot type: vectors of
; pointers, scalable vectors, target-extension types, zero-sized element
; types, constant addresses, offsets near 2^63, unreachable code, a landing
; pad's phi cycle towards its resume, ptrtoaddr, 32-bit address spaces, and
; calls to bodiless functions and to address-space overloads of intrinsics.
;
; RUN: zemyx-opt -disable-output -passes='print<dtrans-ptrtypes>' %s 2>&1 | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

%struct.S = type { i64, ptr }
%struct.Z = type { [0 x i32], i64 }

@str = private constant [2 x i8] c"a\00"

declare void @external(ptr)
declare void @llvm.memset.p1.i64(ptr addrspace(1), i8, i64, i1)
declare ptr @llvm.ptr.annotation.p0.p0(ptr, ptr, ptr, i32, ptr)
declare i32 @__gxx_personality_v0(...)
declare void @may_throw()

; CHECK: unsupported address space: yes

; CHECK-LABEL: function @vectors:
; CHECK:       %e: NotAnalyzed, Unhandled
define void @vectors(ptr "zemyx_dtrans_func_index"="1" %p) !zemyx.dtrans.func.type !20 {
  %v = insertelement <2 x ptr> poison, ptr %p, i32 0
  %g = getelementptr i8, <2 x ptr> %v, <2 x i64> <i64 8, i64 8>
  %e = extractelement <2 x ptr> %g, i32 0
  %s = alloca <vscale x 4 x i32>
  %sg = getelementptr <vscale x 4 x i32>, ptr %s, i64 1
  %t = alloca target("spirv.Event")
  ret void
}

; CHECK-LABEL: function @sizes:
; CHECK:       %far: CompletelyAnalyzed, UnresolvedByteFlattenedGEP
; CHECK-NEXT:    aliases: i8* (declared)
; CHECK-NEXT:  %wrap: CompletelyAnalyzed
; CHECK-NEXT:    aliases: %struct.S* (declared), i64*
; CHECK-NEXT:  %empty: CompletelyAnalyzed
; CHECK:       %constant: CompletelyAnalyzed
; CHECK-NEXT:    aliases: i32*
define void @sizes(ptr "zemyx_dtrans_func_index"="1" %p, ptr %z) !zemyx.dtrans.func.type !20 {
  %far = getelementptr i8, ptr %p, i64 9223372036854775807
  %wrap = getelementptr i64, ptr %p, i64 -4611686018427387904
  %empty = getelementptr {}, ptr %z, i64 3
  %zero = getelementptr [0 x i32], ptr %z, i64 0, i64 5
  %z8 = getelementptr i8, ptr %z, i64 8
  %constant = inttoptr i64 4096 to ptr
  %v = load i32, ptr %constant
  %a = ptrtoaddr ptr %p to i64
  ret void
}

; Address spaces 270 and 271 have 32-bit pointers: constant offsets are
; computed at that width.
; CHECK-LABEL: function @narrow:
; CHECK:       %a: CompletelyAnalyzed, DependsOnUnhandled
; CHECK:       %b: CompletelyAnalyzed{{$}}
; CHECK-NEXT:    aliases: i32** (declared)
; CHECK-NEXT:    pointees: (%struct.S, field 1) (declared)
define void @narrow(ptr addrspace(270) %p, ptr addrspace(271) %q) {
  %a = getelementptr i8, ptr addrspace(270) %p, i32 8
  %b = getelementptr %struct.S, ptr addrspace(271) %q, i32 1, i32 1
  %c = getelementptr i64, ptr addrspace(270) %p, i32 -2
  ret void
}

; CHECK-LABEL: function @unreachable_code:
define void @unreachable_code(ptr %p) {
entry:
  ret void
dead:
  %loop = phi ptr [ %loop, %dead ]
  %self = getelementptr i8, ptr %self, i64 1
  br label %dead
}

; CHECK-LABEL: function @calls:
define void @calls(ptr addrspace(1) %global, ptr %p) {
  call void @external(ptr %p)
  call void @llvm.memset.p1.i64(ptr addrspace(1) %global, i8 0, i64 8, i1 false)
  %annotated = call ptr @llvm.ptr.annotation.p0.p0(ptr %p, ptr @str, ptr @str, i32 0, ptr null)
  ret void
}

; CHECK-LABEL: function @landing:
; CHECK:       %lp: CompletelyAnalyzed
; CHECK-NEXT:    aliases: { i8*, i32 } (declared)
define void @landing() personality ptr @__gxx_personality_v0 {
entry:
  invoke void @may_throw() to label %done unwind label %pad
pad:
  %lp = landingpad { ptr, i32 } cleanup
  %x = extractvalue { ptr, i32 } %lp, 0
  br label %again
again:
  %cycle = phi { ptr, i32 } [ %lp, %pad ], [ %rebuilt, %again ]
  %rebuilt = insertvalue { ptr, i32 } %cycle, ptr %x, 0
  br i1 false, label %again, label %out
out:
  resume { ptr, i32 } %rebuilt
done:
  ret void
}

!zemyx.dtrans.types = !{!0}
!0 = !{!"S", %struct.S zeroinitializer, i32 2, !10, !11}
!10 = !{i64 0, i32 0}
!11 = !{i32 0, i32 1}
!14 = !{%struct.S zeroinitializer, i32 1}
!20 = distinct !{!14}
