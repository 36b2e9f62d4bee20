; Modules of the SPIR readers hold opaque "opencl.*" structs and
; target-extension types: the opaque structs stay opaque and need no
; descriptor, target-extension types are atomic, in fields and signatures.
;
; RUN: zemyx-opt -disable-output -passes='print<dtrans-types>' %s 2>&1 | FileCheck %s

; CHECK: verdict: true (every struct is described)
; CHECK: IR structs:
; CHECK-NEXT: %opencl.image2d_ro_t: opaque
; CHECK-NEXT: %opencl.sampler_t: opaque
; CHECK-NEXT: %struct.events: typed from the IR, fields 2
; CHECK-NEXT:     0: target("spirv.Event")
; CHECK-NEXT:     1: i32
; CHECK: @wait_all: void (target("spirv.Event"), i32)

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

%opencl.image2d_ro_t = type opaque
%opencl.sampler_t = type opaque
%struct.events = type { target("spirv.Event"), i32 }

@pending = global %struct.events zeroinitializer
@image = external global %opencl.image2d_ro_t
@sampler = external global %opencl.sampler_t

define void @wait_all(target("spirv.Event") %e, i32 %n) {
  ret void
}

!zemyx.dtrans.types = !{}
