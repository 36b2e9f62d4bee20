; A guard on a truncated id is a bound on the id only while the truncation
; keeps the id's value. Past 2^31, (int)get_global_id(0) is negative, and
; (long)(int)get_global_id(0) + 2^31 < n holds for the ids past 2^31, not for
; the ids below n - 2^31. So the truncation is passed only when it is taken of
; the id itself, to 32 bits or more, and the ids lie below 2^31: local ids
; (unless the work-group size may reach 2^31), global ids when the global
; work size is declared below 2^31. Without that promise an early exit on a
; global id so narrowed still becomes a bound, for the groups whose ids lie
; below 2^31, and its condition goes into the kernel's id guard, which the
; other groups ask for each work-item. Every other guard stays in its kernel.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-wg-loop-bound %s -o %t.auto.ll
; RUN: FileCheck %s --check-prefix=AUTO < %t.auto.ll
; RUN: FileCheck %s --check-prefix=AUTO-KERNEL < %t.auto.ll
; RUN: FileCheck %s --check-prefix=AUTO-GUARD < %t.auto.ll
; RUN: FileCheck %s --check-prefix=LOCAL < %t.auto.ll
; RUN: zemyx-opt -S -passes=sycl-kernel-wg-loop-bound -sycl-less-than-two-gig-max-global-work-size=true %s -o %t.fits.ll
; RUN: FileCheck %s --check-prefix=FITS < %t.fits.ll
; RUN: FileCheck %s --check-prefix=FITS-REFUSED < %t.fits.ll
; RUN: FileCheck %s --check-prefix=LOCAL < %t.fits.ll
; RUN: zemyx-opt -S -passes=sycl-kernel-wg-loop-bound -sycl-less-than-two-gig-max-work-group-size=false %s | FileCheck %s --check-prefix=LARGE

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare i64 @_Z13get_global_idj(i32)
declare i64 @_Z12get_local_idj(i32)
declare i32 @llvm.smax.i32(i32, i32)

; By default a narrower truncation, one of a sum, and a clamp keep their
; guards; so does a local id in a register narrower than 32 bits.
; AUTO-NOT: @WG.boundaries.global_trunc_i16(
; AUTO-NOT: @WG.boundaries.global_trunc_of_sum(
; AUTO-NOT: @WG.boundaries.global_clamp_trunc(
; AUTO-NOT: @WG.boundaries.local_sext_in_reg_16(
; AUTO-NOT: @WG.id.guard.global_trunc_i16(
; AUTO-NOT: @WG.id.guard.global_trunc_of_sum(
; AUTO-NOT: @WG.id.guard.global_clamp_trunc(
; AUTO-NOT: @WG.id.guard.local_trunc_signed(

; The narrowed global-id exits leave their kernels.
; AUTO-KERNEL-LABEL: define void @global_trunc_signed(
; AUTO-KERNEL-NOT: br i1 %c
; AUTO-KERNEL-LABEL: define void @global_sext_in_reg(
; AUTO-KERNEL-NOT: br i1 %c
; AUTO-KERNEL-LABEL: define void @global_trunc_i16(
; AUTO-KERNEL: br i1 %c, label %body, label %leave
; AUTO-KERNEL-LABEL: define void @global_clamp_trunc(
; AUTO-KERNEL: %m = call i32 @llvm.smax.i32(i32 %t, i32 %first)

; Their bounds are the promised reading's; the guard keeps the exit's own
; condition on the id it is given, and names the narrowed dimensions.
; AUTO-GUARD-LABEL: define i1 @WG.id.guard.global_trunc_signed(
; AUTO-GUARD-SAME: ptr %out, i32 %n, i64 %gid0, i64 %gid1, i64 %gid2) #[[DIMS:[0-9]+]]
; AUTO-GUARD-NEXT: entry:
; AUTO-GUARD-NEXT: %t = trunc i64 %gid0 to i32
; AUTO-GUARD-NEXT: %c = icmp slt i32 %t, %n
; AUTO-GUARD-NEXT: ret i1 %c
; AUTO-GUARD-LABEL: define [7 x i64] @WG.boundaries.global_trunc_signed(
; AUTO-GUARD: %to_tid_type = sext i32 %n to i64
; AUTO-GUARD-LABEL: define i1 @WG.id.guard.global_trunc_unsigned(
; AUTO-GUARD: icmp ult i32 %t, %n
; AUTO-GUARD-LABEL: define i1 @WG.id.guard.global_sext_in_reg(
; AUTO-GUARD: %s = shl i64 %gid0, 32
; AUTO-GUARD: %a = ashr exact i64 %s, 32
; AUTO-GUARD: %k = add nsw i64 %a, 2147483648
; AUTO-GUARD: %c = icmp slt i64 %k, %n
; AUTO-GUARD: attributes #[[DIMS]] = {{{.*}}"narrowed-id-dims"="1"

; The global ids declared below 2^31: the Part's reading, the bound
; sign-extended (signed) or zero-extended (unsigned).
; FITS-LABEL: define [7 x i64] @WG.boundaries.global_trunc_signed(
; FITS: %to_tid_type = sext i32 %n to i64
; FITS: %upper.bound0 = select i1 {{%.*}}, i64 %init.upper.bound0, i64 %to_tid_type
; FITS-LABEL: define [7 x i64] @WG.boundaries.global_trunc_unsigned(
; FITS: %to_tid_type = zext i32 %n to i64
; FITS: %upper.bound0 = select i1 {{%.*}}, i64 %init.upper.bound0, i64 %to_tid_type
; FITS-LABEL: define [7 x i64] @WG.boundaries.global_sext_in_reg(
; FITS: %right_boundary_align = sub i64 %n, 2147483648
; FITS-LABEL: define [7 x i64] @WG.boundaries.global_clamp_trunc(
; FITS: %to_tid_type = sext i32 %first to i64

; A narrower truncation, or one of a sum, is refused even then: the id may
; lie below 2^31 and its low 16 bits, or the sum, still wrap.
; FITS-REFUSED-NOT: @WG.boundaries.global_trunc_i16(
; FITS-REFUSED-NOT: @WG.boundaries.global_trunc_of_sum(
; FITS-REFUSED-NOT: @WG.boundaries.local_sext_in_reg_16(

; A local id lies below the work-group size.
; LOCAL-LABEL: define [7 x i64] @WG.boundaries.local_trunc_signed(
; LOCAL: %to_tid_type = sext i32 %n to i64
; LOCAL: %upper.bound0.exclusive.gid = add i64 %to_tid_type, %base.gid0

; LARGE-NOT: @WG.boundaries.local_trunc_signed(

define void @global_trunc_signed(ptr %out, i32 %n) !no_barrier_path !1 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %t = trunc i64 %x to i32
  %c = icmp slt i32 %t, %n
  br i1 %c, label %body, label %leave
body:
  %p = getelementptr i32, ptr %out, i64 %x
  store i32 1, ptr %p
  br label %leave
leave:
  ret void
}

define void @global_trunc_unsigned(ptr %out, i32 %n) !no_barrier_path !1 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %t = trunc i64 %x to i32
  %c = icmp ult i32 %t, %n
  br i1 %c, label %body, label %leave
body:
  %p = getelementptr i32, ptr %out, i64 %x
  store i32 1, ptr %p
  br label %leave
leave:
  ret void
}

; long k = (long)(int)get_global_id(0) + 0x80000000L; if (k < n) out[k] = 1;
define void @global_sext_in_reg(ptr %out, i64 %n) !no_barrier_path !1 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %s = shl i64 %x, 32
  %a = ashr exact i64 %s, 32
  %k = add nsw i64 %a, 2147483648
  %c = icmp slt i64 %k, %n
  br i1 %c, label %body, label %leave
body:
  %p = getelementptr i32, ptr %out, i64 %k
  store i32 1, ptr %p
  br label %leave
leave:
  ret void
}

define void @global_trunc_i16(ptr %out, i16 %n) !no_barrier_path !1 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %t = trunc i64 %x to i16
  %c = icmp slt i16 %t, %n
  br i1 %c, label %body, label %leave
body:
  %p = getelementptr i32, ptr %out, i64 %x
  store i32 1, ptr %p
  br label %leave
leave:
  ret void
}

define void @global_trunc_of_sum(ptr %out, i32 %n) !no_barrier_path !1 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %y = add i64 %x, 1
  %t = trunc i64 %y to i32
  %c = icmp slt i32 %t, %n
  br i1 %c, label %body, label %leave
body:
  %p = getelementptr i32, ptr %out, i64 %x
  store i32 1, ptr %p
  br label %leave
leave:
  ret void
}

; int i = max((int)get_global_id(0), first): the clamp stays; the range is
; narrowed only where the truncation keeps the id.
define void @global_clamp_trunc(ptr %out, i32 %first) !no_barrier_path !1 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %t = trunc i64 %x to i32
  %m = call i32 @llvm.smax.i32(i32 %t, i32 %first)
  %i = sext i32 %m to i64
  %p = getelementptr i32, ptr %out, i64 %i
  store i32 1, ptr %p
  ret void
}

define void @local_trunc_signed(ptr %out, i32 %n) !no_barrier_path !1 {
  %l = call i64 @_Z12get_local_idj(i32 0)
  %t = trunc i64 %l to i32
  %c = icmp slt i32 %t, %n
  br i1 %c, label %body, label %leave
body:
  %p = getelementptr i32, ptr %out, i64 %l
  store i32 1, ptr %p
  br label %leave
leave:
  ret void
}

; (long)(short)get_local_id(0) < n: a work-group of more than 2^15 items
; wraps the short.
define void @local_sext_in_reg_16(ptr %out, i64 %n) !no_barrier_path !1 {
  %l = call i64 @_Z12get_local_idj(i32 0)
  %s = shl i64 %l, 48
  %a = ashr exact i64 %s, 48
  %c = icmp slt i64 %a, %n
  br i1 %c, label %body, label %leave
body:
  %p = getelementptr i32, ptr %out, i64 %l
  store i32 1, ptr %p
  br label %leave
leave:
  ret void
}

!sycl.kernels = !{!0}
!0 = !{ptr @global_trunc_signed, ptr @global_trunc_unsigned, ptr @global_sext_in_reg, ptr @global_trunc_i16, ptr @global_trunc_of_sum, ptr @global_clamp_trunc, ptr @local_trunc_signed, ptr @local_sext_in_reg_16}
!1 = !{i1 true}
