; Lanes whose bits do not fill their allocation: a vector of i24 (a
; three-byte structure passed by value) is stored three bytes a lane, while
; the lane loop steps over one i24's allocation, four bytes. Such lanes go
; through their buffers as the integer of their allocation size: the vector
; is zero-extended before its store and each lane read is truncated back; a
; result is zero-extended before its lane store and the whole vector
; truncated after its load. Floating-point lanes (x86_fp80, ten bytes in
; sixteen) go through their bits. Uniform and linear arguments stay scalars
; in memory of their own type. With a target machine, the chunks of a
; padded vector are laid out the same way. The vectoriser widens the lane
; loops into whole-vector reads and writes of the buffers.
;
; RUN: zemyx-opt -S -passes=vec-clone %s | FileCheck %s
; RUN: zemyx-opt -S -mcpu=x86-64 -passes=vec-clone %s | FileCheck %s --check-prefix=CHUNK
; RUN: zemyx-opt -S -passes='vec-clone,function(vplan-vec)' %s | FileCheck %s --check-prefix=VEC

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; CHECK-LABEL: define <8 x i64> @_ZGVbN8v_bytes3(<8 x i24> %s)
; CHECK-NEXT: %vec.s = alloca <8 x i32>, align 32
; CHECK-NEXT: %vec.retval = alloca <8 x i64>
; CHECK-NEXT: %s.zext = zext <8 x i24> %s to <8 x i32>
; CHECK-NEXT: store <8 x i32> %s.zext, ptr %vec.s, align 32
; CHECK: simd.loop.header:
; CHECK-NEXT: %index = phi i32
; CHECK-NEXT: %vec.s.gep = getelementptr i32, ptr %vec.s, i32 %index
; CHECK-NEXT: %vec.s.elem = load i32, ptr %vec.s.gep, align 4
; CHECK-NEXT: %vec.s.elem.trunc = trunc i32 %vec.s.elem to i24
; CHECK-NEXT: %z = sext i24 %vec.s.elem.trunc to i64
; VEC-LABEL: define <8 x i64> @_ZGVbN8v_bytes3(
; VEC: vector.body:
; VEC: %wide.load = load <8 x i32>, ptr %scalar.gep, align 4
; VEC-NEXT: [[LANES:%.*]] = trunc <8 x i32> %wide.load to <8 x i24>
; VEC-NEXT: [[WIDE:%.*]] = sext <8 x i24> [[LANES]] to <8 x i64>
; VEC: store <8 x i64> [[WIDE]]
define i64 @bytes3(i24 %s) #0 {
  %z = sext i24 %s to i64
  ret i64 %z
}

; CHECK-LABEL: define <8 x i24> @_ZGVbN8v_ret3(<8 x i32> %x)
; CHECK: %vec.retval = alloca <8 x i32>, align 32
; CHECK: %t = trunc i32 %vec.x.elem to i24
; CHECK-NEXT: %t.zext = zext i24 %t to i32
; CHECK-NEXT: %vec.retval.gep = getelementptr i32, ptr %vec.retval, i32 %index
; CHECK-NEXT: store i32 %t.zext, ptr %vec.retval.gep, align 4
; CHECK: return:
; CHECK-NEXT: %vec.ret = load <8 x i32>, ptr %vec.retval
; CHECK-NEXT: %vec.ret.trunc = trunc <8 x i32> %vec.ret to <8 x i24>
; CHECK-NEXT: ret <8 x i24> %vec.ret.trunc
; VEC-LABEL: define <8 x i24> @_ZGVbN8v_ret3(
; VEC: vector.body:
; VEC: %wide.load = load <8 x i32>, ptr %scalar.gep, align 4
; VEC-NEXT: [[LOW:%.*]] = and <8 x i32> %wide.load, splat (i32 16777215)
; VEC: store <8 x i32> [[LOW]], ptr %scalar.gep{{[0-9]+}}, align 4
define i24 @ret3(i32 %x) #1 {
  %t = trunc i32 %x to i24
  ret i24 %t
}

; Six bytes with a uniform pointer and a linear index: the pointer and the
; index keep their own memory, the i48 lanes travel as i64.
; CHECK-LABEL: define <4 x i48> @_ZGVbN4uvl1_mix(ptr %p, <4 x i48> %a, i64 %n)
; CHECK-NEXT: %vec.a = alloca <4 x i64>, align 32
; CHECK-NEXT: %vec.retval = alloca <4 x i64>, align 32
; CHECK-NEXT: %alloca.p = alloca ptr
; CHECK-NEXT: store ptr %p, ptr %alloca.p
; CHECK-NEXT: %alloca.n = alloca i64
; CHECK-NEXT: store i64 %n, ptr %alloca.n
; CHECK-NEXT: %a.zext = zext <4 x i48> %a to <4 x i64>
; CHECK-NEXT: store <4 x i64> %a.zext, ptr %vec.a, align 32
; CHECK: "QUAL.OMP.LINEAR:TYPED"(ptr %alloca.n, i64 0, i32 1, i64 1), "QUAL.OMP.UNIFORM:TYPED"(ptr %alloca.p, ptr null, i32 1)
; CHECK: %vec.a.gep = getelementptr i64, ptr %vec.a, i32 %index
; CHECK-NEXT: %vec.a.elem = load i64, ptr %vec.a.gep, align 8
; CHECK-NEXT: %vec.a.elem.trunc = trunc i64 %vec.a.elem to i48
; CHECK: %s = add i48 %vec.a.elem.trunc, %w
; CHECK-NEXT: %s.zext = zext i48 %s to i64
; CHECK-NEXT: %vec.retval.gep = getelementptr i64, ptr %vec.retval, i32 %index
; CHECK-NEXT: store i64 %s.zext, ptr %vec.retval.gep, align 8
; CHECK: %vec.ret = load <4 x i64>, ptr %vec.retval
; CHECK-NEXT: %vec.ret.trunc = trunc <4 x i64> %vec.ret to <4 x i48>
define i48 @mix(ptr %p, i48 %a, i64 %n) #2 {
  %q = getelementptr i48, ptr %p, i64 %n
  %w = load i48, ptr %q
  %s = add i48 %a, %w
  ret i48 %s
}

; CHECK-LABEL: define <4 x x86_fp80> @_ZGVbN4v_ext(<4 x x86_fp80> %x)
; CHECK: %vec.x = alloca <4 x i128>
; CHECK: %x.bits = bitcast <4 x x86_fp80> %x to <4 x i80>
; CHECK-NEXT: %x.zext = zext <4 x i80> %x.bits to <4 x i128>
; CHECK-NEXT: store <4 x i128> %x.zext, ptr %vec.x
; CHECK: %vec.x.gep = getelementptr i128, ptr %vec.x, i32 %index
; CHECK-NEXT: %vec.x.elem = load i128, ptr %vec.x.gep, align 16
; CHECK-NEXT: %vec.x.elem.trunc = trunc i128 %vec.x.elem to i80
; CHECK-NEXT: %vec.x.elem.cast = bitcast i80 %vec.x.elem.trunc to x86_fp80
; CHECK: %d = fadd x86_fp80 %vec.x.elem2.cast, %vec.x.elem.cast
; CHECK-NEXT: %d.bits = bitcast x86_fp80 %d to i80
; CHECK-NEXT: %d.zext = zext i80 %d.bits to i128
; CHECK-NEXT: %vec.retval.gep = getelementptr i128, ptr %vec.retval, i32 %index
; CHECK-NEXT: store i128 %d.zext, ptr %vec.retval.gep, align 16
; CHECK: %vec.ret = load <4 x i128>, ptr %vec.retval
; CHECK-NEXT: %vec.ret.trunc = trunc <4 x i128> %vec.ret to <4 x i80>
; CHECK-NEXT: %vec.ret.cast = bitcast <4 x i80> %vec.ret.trunc to <4 x x86_fp80>
; CHECK-NEXT: ret <4 x x86_fp80> %vec.ret.cast
define x86_fp80 @ext(x86_fp80 %x) #3 {
  %d = fadd x86_fp80 %x, %x
  ret x86_fp80 %d
}

; The mask takes the characteristic type, i24 here: it is laid out as the
; result is, and each lane's test reads a whole i32.
; CHECK-LABEL: define <4 x i24> @_ZGVbM4v_masked3(<4 x i32> %x, <4 x i24> %mask)
; CHECK: %vec.mask = alloca <4 x i32>
; CHECK: %mask.zext = zext <4 x i24> %mask to <4 x i32>
; CHECK-NEXT: store <4 x i32> %mask.zext, ptr %vec.mask
; CHECK: %mask.gep = getelementptr i32, ptr %vec.mask, i32 %index
; CHECK-NEXT: %mask.parm = load i32, ptr %mask.gep
; CHECK-NEXT: %mask.cond = icmp ne i32 %mask.parm, 0
define i24 @masked3(i32 %x) #4 {
  %t = trunc i32 %x to i24
  ret i24 %t
}

; A vector lane of padded elements: two i24 a lane, two i32 in the buffer.
; CHECK-LABEL: define <8 x i24> @_ZGVbN4v_pair(<8 x i24> %v)
; CHECK: %vec.v = alloca <8 x i32>
; CHECK: %v.zext = zext <8 x i24> %v to <8 x i32>
; CHECK: %vec.v.gep = getelementptr <2 x i32>, ptr %vec.v, i32 %index
; CHECK-NEXT: %vec.v.elem = load <2 x i32>, ptr %vec.v.gep, align 8
; CHECK-NEXT: %vec.v.elem.trunc = trunc <2 x i32> %vec.v.elem to <2 x i24>
; CHECK: %vec.retval.gep = getelementptr <2 x i32>, ptr %vec.retval, i32 %index
; CHECK: %vec.ret.trunc = trunc <8 x i32> %vec.ret to <8 x i24>
define <2 x i24> @pair(<2 x i24> %v) #5 {
  %s = shufflevector <2 x i24> %v, <2 x i24> poison, <2 x i32> <i32 1, i32 0>
  ret <2 x i24> %s
}

; Sixteen lanes on AVX come in chunks; each is laid out on its own.
; CHUNK-LABEL: define x86_regcallcc { <4 x i24>, <4 x i24>, <4 x i24>, <4 x i24> } @_ZGVyN16v_wide3(<4 x i24> %s.0, <4 x i24> %s.1, <4 x i24> %s.2, <4 x i24> %s.3)
; CHUNK-NEXT: %vec.s = alloca <16 x i32>
; CHUNK-NEXT: %vec.retval = alloca <16 x i32>
; CHUNK-NEXT: %s.0.zext = zext <4 x i24> %s.0 to <4 x i32>
; CHUNK-NEXT: %vec.s.gep.0 = getelementptr inbounds <4 x i32>, ptr %vec.s, i32 0
; CHUNK-NEXT: store <4 x i32> %s.0.zext, ptr %vec.s.gep.0, align 16
; CHUNK: %s.3.zext = zext <4 x i24> %s.3 to <4 x i32>
; CHUNK-NEXT: %vec.s.gep.3 = getelementptr inbounds <4 x i32>, ptr %vec.s, i32 3
; CHUNK-NEXT: store <4 x i32> %s.3.zext, ptr %vec.s.gep.3, align 16
; CHUNK: %vec.s.gep = getelementptr i32, ptr %vec.s, i32 %index
; CHUNK: return:
; CHUNK-NEXT: %vec.retval.gep.0 = getelementptr inbounds <4 x i32>, ptr %vec.retval, i32 0
; CHUNK-NEXT: %vec.ret.0 = load <4 x i32>, ptr %vec.retval.gep.0
; CHUNK-NEXT: %vec.ret.0.trunc = trunc <4 x i32> %vec.ret.0 to <4 x i24>
; CHUNK-NEXT: %vec.retval.ins.0 = insertvalue { <4 x i24>, <4 x i24>, <4 x i24>, <4 x i24> } poison, <4 x i24> %vec.ret.0.trunc, 0
; CHUNK: %vec.ret.3.trunc = trunc <4 x i32> %vec.ret.3 to <4 x i24>
define i24 @wide3(i24 %s) #6 {
  %t = add i24 %s, 1
  ret i24 %t
}

attributes #0 = { "vector-variants"="_ZGVbN8v_bytes3" }
attributes #1 = { "vector-variants"="_ZGVbN8v_ret3" }
attributes #2 = { "vector-variants"="_ZGVbN4uvl1_mix" }
attributes #3 = { "vector-variants"="_ZGVbN4v_ext" }
attributes #4 = { "vector-variants"="_ZGVbM4v_masked3" }
attributes #5 = { "vector-variants"="_ZGVbN4v_pair" }
attributes #6 = { "vector-variants"="_ZGVyN16v_wide3" }
