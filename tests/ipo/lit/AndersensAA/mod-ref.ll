; Calls answered from the per-function mod/ref sets and the library model.
; Each function of the fixture is one case; aa-eval prints the answer for
; every pointer of @caller against every call. Constant memory answers
; NoModRef whatever the sets say, so the read-only format case goes through
; a select of the format and a writable buffer.
; RUN: zemyx-opt %s -disable-output -aa-pipeline=anders-aa \
; RUN:   -passes='require<anders-aa>,function(aa-eval)' -print-all-alias-modref-info 2>&1 \
; RUN:   | FileCheck %s
; Without the sets every call answers ModRef.
; RUN: zemyx-opt %s -disable-output -aa-pipeline=anders-aa -use-zemyx-mod-ref=false \
; RUN:   -passes='require<anders-aa>,function(aa-eval)' -print-all-alias-modref-info 2>&1 \
; RUN:   | FileCheck %s --check-prefix=OFF
; RUN: zemyx-opt %s -disable-output -aa-pipeline=anders-aa -anders-mod-ref-before-inl \
; RUN:   -passes='require<anders-aa>,function(aa-eval)' -print-all-alias-modref-info 2>&1 \
; RUN:   | FileCheck %s --check-prefix=OFF
; A static whose address left the module is written by a function that
; stores through a pointer from outside: GVN must reload it after the call.
; RUN: zemyx-opt %s -S -aa-pipeline=anders-aa -passes='require<anders-aa>,function(gvn)' \
; RUN:   | FileCheck %s --check-prefix=GVN

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

@g = internal global i32 0
@h = internal global i32 0
@a = internal global i32 0
@b = internal global i32 0
@c = internal global i32 0
@fmt = private unnamed_addr constant [3 x i8] c"%d\00"
@fmtn = private unnamed_addr constant [5 x i8] c"%1$n\00"
@buf = internal global [16 x i8] zeroinitializer
@other = internal global [16 x i8] zeroinitializer
@leaked = internal global i32 0
@slot = external global ptr

declare i32 @printf(ptr, ...)
declare i32 @sprintf(ptr, ptr, ...)
declare i64 @strlen(ptr) memory(argmem: read)

define internal void @store_g() {
  store i32 1, ptr @g
  ret void
}

define internal void @calls_printf() {
  %r = call i32 (ptr, ...) @printf(ptr @fmt, i32 1)
  ret void
}

define internal void @ping(i32 %n) {
  store i32 %n, ptr @a
  %z = icmp eq i32 %n, 0
  br i1 %z, label %done, label %more
more:
  %m = sub i32 %n, 1
  call void @pong(i32 %m)
  br label %done
done:
  ret void
}

define internal void @pong(i32 %n) {
  store i32 %n, ptr @b
  call void @ping(i32 %n)
  ret void
}

; CHECK-LABEL: Function: caller:
; CHECK-DAG: Just Mod:  Ptr: i32* @g{{.*}}<->  call void @store_g()
; CHECK-DAG: NoModRef:  Ptr: i32* @h{{.*}}<->  call void @store_g()
; CHECK-DAG: Both ModRef:  Ptr: i32* @h{{.*}}<->  call void @calls_printf()
; CHECK-DAG: Just Mod:  Ptr: i32* @a{{.*}}<->  call void @ping(i32 3)
; CHECK-DAG: Just Mod:  Ptr: i32* @b{{.*}}<->  call void @ping(i32 3)
; CHECK-DAG: NoModRef:  Ptr: i32* @g{{.*}}<->  call void @ping(i32 3)
; CHECK-DAG: Just Ref:  Ptr: i8* %sel{{.*}}<->  %s = call {{.*}} @sprintf(ptr @other, ptr @fmt, i32 %x)
; CHECK-DAG: Both ModRef:  Ptr: i8* @other{{.*}}<->  %s = call {{.*}} @sprintf(ptr @other, ptr @fmt, i32 %x)
; CHECK-DAG: NoModRef:  Ptr: i32* @c{{.*}}<->  %s = call {{.*}} @sprintf(ptr @other, ptr @fmt, i32 %x)
; CHECK-DAG: Both ModRef:  Ptr: i32* @c{{.*}}<->  %t = call {{.*}} @sprintf(ptr @other, ptr @fmtn, ptr @c)
; CHECK-DAG: NoModRef:  Ptr: i32* @h{{.*}}<->  %t = call {{.*}} @sprintf(ptr @other, ptr @fmtn, ptr @c)
; CHECK-DAG: NoModRef:  Ptr: i32* @h{{.*}}<->  %l = call i64 @strlen(ptr @other)
; CHECK-DAG: Just Ref:  Ptr: i8* @other{{.*}}<->  %l = call i64 @strlen(ptr @other)
; OFF-LABEL: Function: caller:
; OFF-NOT: NoModRef:  Ptr: i32* @h{{.*}}<->  call void @store_g()
; OFF: Both ModRef:  Ptr: i32* @h{{.*}}<->  call void @store_g()
define void @caller(i1 %k) {
  %x = load i32, ptr @g
  %y = load i32, ptr @h
  %z = load i32, ptr @a
  %w = load i32, ptr @b
  %v = load i32, ptr @c
  %sel = select i1 %k, ptr @fmt, ptr @buf
  %f = load i8, ptr %sel
  %o = load i8, ptr @other
  call void @store_g()
  call void @calls_printf()
  call void @ping(i32 3)
  %s = call i32 (ptr, ptr, ...) @sprintf(ptr @other, ptr @fmt, i32 %x)
  %t = call i32 (ptr, ptr, ...) @sprintf(ptr @other, ptr @fmtn, ptr @c)
  %l = call i64 @strlen(ptr @other)
  ret void
}

define ptr @leak() {
  ret ptr @leaked
}

define void @write_through() {
  %p = load ptr, ptr @slot
  store i32 0, ptr %p
  ret void
}

; GVN-LABEL: define i32 @reload(
; GVN:       %x = load i32, ptr @leaked
; GVN-NEXT:  call void @write_through()
; GVN-NEXT:  %y = load i32, ptr @leaked
define i32 @reload(ptr %outside) {
  %x = load i32, ptr @leaked
  call void @write_through()
  %y = load i32, ptr @leaked
  %s = add i32 %x, %y
  ret i32 %s
}
