; The variant body: a lane loop inside a SIMD region. _ZGVbN4vv_foo takes
; and returns <4 x i32>; each vector argument goes to its buffer and each
; use reads the lane's element; every alloca of the entry block is private
; in the region; the result is gathered lane by lane. The scalar function
; keeps "vector-variants", the clone does not. A declaration with variants
; is left alone.
;
; RUN: zemyx-opt -S -passes=vec-clone %s | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; CHECK-LABEL: define i32 @foo(i32 %a, i32 %b)
; CHECK-SAME: #[[FOO:[0-9]+]]
define i32 @foo(i32 %a, i32 %b) #0 {
entry:
  %t = alloca i32
  store i32 %a, ptr %t
  %x = load i32, ptr %t
  %s = add i32 %x, %b
  ret i32 %s
}

declare i32 @decl(i32) #1
; CHECK-NOT: @_ZGVbN4v_decl

; CHECK-LABEL: define <4 x i32> @_ZGVbN4vv_foo(<4 x i32> %a, <4 x i32> %b)
; CHECK-SAME: #[[CLONE:[0-9]+]]
; CHECK-NEXT: entry:
; CHECK-NEXT: %vec.a = alloca <4 x i32>, align 16
; CHECK-NEXT: %vec.b = alloca <4 x i32>, align 16
; CHECK-NEXT: %vec.retval = alloca <4 x i32>, align 16
; CHECK-NEXT: %t = alloca i32
; CHECK-NEXT: store <4 x i32> %a, ptr %vec.a, align 16
; CHECK-NEXT: store <4 x i32> %b, ptr %vec.b, align 16
; CHECK-NEXT: br label %simd.begin.region
; CHECK: simd.begin.region:
; CHECK-NEXT: %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4), "QUAL.OMP.PRIVATE:TYPED"(ptr %t, i32 0, i32 1) ]
; CHECK-NEXT: br label %simd.loop.preheader
; CHECK: simd.loop.preheader:
; CHECK-NEXT: br label %simd.loop.header
; CHECK: simd.loop.header:
; CHECK-NEXT: %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %simd.loop.latch ]
; CHECK-NEXT: %vec.a.gep = getelementptr i32, ptr %vec.a, i32 %index
; CHECK-NEXT: %vec.a.elem = load i32, ptr %vec.a.gep, align 4
; CHECK-NEXT: store i32 %vec.a.elem, ptr %t
; CHECK-NEXT: %x = load i32, ptr %t
; CHECK-NEXT: %vec.b.gep = getelementptr i32, ptr %vec.b, i32 %index
; CHECK-NEXT: %vec.b.elem = load i32, ptr %vec.b.gep, align 4
; CHECK-NEXT: %s = add i32 %x, %vec.b.elem
; CHECK-NEXT: %vec.retval.gep = getelementptr i32, ptr %vec.retval, i32 %index
; CHECK-NEXT: store i32 %s, ptr %vec.retval.gep, align 4
; CHECK-NEXT: br label %simd.loop.latch
; CHECK: simd.loop.latch:
; CHECK-NEXT: %indvar = add nuw nsw i32 %index, 1
; CHECK-NEXT: %vl.cond = icmp ult i32 %indvar, 4
; CHECK-NEXT: br i1 %vl.cond, label %simd.loop.header, label %simd.end.region, !llvm.loop [[LOOP:![0-9]+]]
; CHECK: simd.end.region:
; CHECK-NEXT: call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
; CHECK-NEXT: br label %return
; CHECK: return:
; CHECK-NEXT: %vec.ret = load <4 x i32>, ptr %vec.retval, align 16
; CHECK-NEXT: ret <4 x i32> %vec.ret

; i1 lanes travel as bytes: read back truncated, returned zero-extended. A
; vector parameter the body never reads gets no buffer.
; CHECK-LABEL: define <8 x i8> @_ZGVbN8vvv_flag(<8 x i8> %a, <8 x i32> %unused, <8 x i8> %b)
; CHECK-NOT: %vec.unused
; CHECK: %vec.a.elem = load i8
; CHECK-NEXT: %vec.a.elem.trunc = trunc i8 %vec.a.elem to i1
; CHECK: %x = xor i1 %vec.a.elem.trunc, %vec.b.elem.trunc
; CHECK-NEXT: %x.zext = zext i1 %x to i8
; CHECK-NEXT: %vec.retval.gep = getelementptr i8, ptr %vec.retval, i32 %index
; CHECK-NEXT: store i8 %x.zext, ptr %vec.retval.gep, align 1
define i1 @flag(i1 %a, i32 %unused, i1 %b) #2 {
  %x = xor i1 %a, %b
  ret i1 %x
}

; A void function that only returns gets a clone without loop or region.
; CHECK-LABEL: define void @_ZGVbN4v_nothing(<4 x i32> %a)
; CHECK-NEXT: ret void
; CHECK-NEXT: }
define void @nothing(i32 %a) #3 {
  ret void
}

; Without a return the latch still leaves through the region's end, to a
; block that holds only "unreachable".
; CHECK-LABEL: define <4 x i32> @_ZGVbN4v_noret(
; CHECK: simd.loop.latch:
; CHECK: br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
; CHECK: simd.end.region:
; CHECK-NEXT: call void @llvm.directive.region.exit
; CHECK-NEXT: br label %unreachable.ret
; CHECK: unreachable.ret:
; CHECK-NEXT: unreachable
define i32 @noret(i32 %a) #4 {
  call void @abort()
  unreachable
}
declare void @abort()

; Several returns meet in one before the lane's result is stored, so no
; lane leaves the loop early.
; CHECK-LABEL: define <4 x float> @_ZGVbN4v_two(
; CHECK: neg:
; CHECK-NEXT: br label %unified.return
; CHECK: pos:
; CHECK: br label %unified.return
; CHECK: unified.return:
; CHECK-NEXT: %unified.retval = phi float [ 0.000000e+00, %neg ], [ %s, %pos ]
; CHECK-NEXT: %vec.retval.gep = getelementptr float, ptr %vec.retval, i32 %index
; CHECK-NEXT: store float %unified.retval
; CHECK-NEXT: br label %simd.loop.latch
; CHECK-NOT: ret float
define float @two(float %a) #5 {
entry:
  %c = fcmp olt float %a, 0.0
  br i1 %c, label %neg, label %pos
neg:
  ret float 0.0
pos:
  %s = fmul float %a, 2.0
  ret float %s
}

; CHECK: attributes #[[FOO]] = { "vector-variants"="_ZGVbN4vv_foo" }
; CHECK: attributes #[[CLONE]] = { memory(readwrite) "may-have-openmp-directive"="true"
; CHECK-NOT: vector-variants
; CHECK-SAME: }
; CHECK: [[LOOP]] = distinct !{[[LOOP]], [[DISABLE:![0-9]+]]}
; CHECK: [[DISABLE]] = !{!"llvm.loop.unroll.disable"}

attributes #0 = { "vector-variants"="_ZGVbN4vv_foo" }
attributes #1 = { "vector-variants"="_ZGVbN4v_decl" }
attributes #2 = { "vector-variants"="_ZGVbN8vvv_flag" }
attributes #3 = { "vector-variants"="_ZGVbN4v_nothing" }
attributes #4 = { "vector-variants"="_ZGVbN4v_noret" }
attributes #5 = { "vector-variants"="_ZGVbN4v_two" }
