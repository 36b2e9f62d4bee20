; Flags the plan does not keep: `samesign` on compares, `nneg` on zero
; extensions, `disjoint` on ors, `nuw`/`nsw` on truncations and
; `nusw`/`nuw` on address computations. The widened instructions are valid
; without them: compares and truncations plain, the extension of a
; non-negative index a sign extension, the unit-stride and reversed
; accesses' addresses without wrap flags (a `nuw` on the reversed access's
; step back of 3 elements would make its address poison), and a divergent
; address under a condition a plain vector of addresses. Flags the plan
; does keep (`nuw`/`nsw` on adds, subtractions and shifts) stay.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s
; RUN: zemyx-opt -S -mcpu=x86-64-v4 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s --check-prefix=V16

target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: define void @flags(
; CHECK:       vector.body:
; CHECK-NOT:     {{samesign|nneg|disjoint|nusw}}
; CHECK:         %[[E:[0-9]+]] = sext <4 x i32> %vec.phi to <4 x i64>
; CHECK:         %scalar.gep = getelementptr i32, ptr %a, i64 %{{.*}}
; CHECK:         %wide.load = load <4 x i32>, ptr %scalar.gep
; CHECK:         shl nuw <4 x i32> %vec.phi, splat (i32 4)
; CHECK-NEXT:    %[[O:[0-9]+]] = or <4 x i32> %{{[0-9]+}}, splat (i32 3)
; CHECK-NEXT:    %[[X:[0-9]+]] = add <4 x i32> %[[O]], %wide.load
; CHECK-NEXT:    %[[C:[0-9]+]] = icmp ult <4 x i32> %[[X]], %wide.load
; CHECK-NEXT:    %[[T:[0-9]+]] = trunc <4 x i32> %[[X]] to <4 x i16>
; CHECK:         getelementptr i16, ptr %out
; CHECK:         sub nuw nsw <4 x i32> splat (i32 15), %vec.phi
; CHECK:         %[[BASE:.+]] = getelementptr i32, ptr %w,
; CHECK-NEXT:    %[[BACK:[0-9]+]] = getelementptr i32, ptr %[[BASE]], i32 -3
; CHECK-NEXT:    %reverse = shufflevector
; CHECK-NEXT:    store <4 x i32> %reverse, ptr %[[BACK]]
; CHECK-NOT:     {{samesign|nneg|disjoint|nusw|getelementptr nuw|trunc nuw|trunc nsw}}
; CHECK:         br i1 %{{[0-9]+}}, label %vector.body
define void @flags(ptr %a, ptr %out, ptr %w) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = zext nneg i32 %i to i64
  %pa = getelementptr nusw nuw i32, ptr %a, i64 %ie
  %v = load i32, ptr %pa, align 4
  %sh = shl nuw i32 %i, 4
  %o = or disjoint i32 %sh, 3
  %x = add i32 %o, %v
  %c = icmp samesign ult i32 %x, %v
  %tr = trunc nuw nsw i32 %x to i16
  %tz = zext i1 %c to i16
  %r = add i16 %tr, %tz
  %po = getelementptr nuw i16, ptr %out, i64 %ie
  store i16 %r, ptr %po, align 2
  %rev = sub nuw nsw i32 15, %i
  %re = zext nneg i32 %rev to i64
  %pw = getelementptr nusw nuw i32, ptr %w, i64 %re
  store i32 %x, ptr %pw, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cc = icmp samesign ult i32 %i.next, 16
  br i1 %cc, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Loaded indices under a condition: the truncated, disjoint-or'd index
; addresses a gather, and the address vector carries no wrap flags.
; CHECK-LABEL: define void @masked_gather(
; CHECK:       vector.body:
; CHECK-NOT:     {{samesign|nneg|disjoint|nusw|getelementptr nuw|trunc nuw|trunc nsw}}
; CHECK:         %wide.masked.gather = call <4 x float> @llvm.masked.gather.v4f32.v4p0(
; CHECK-NOT:     {{samesign|nneg|disjoint|nusw|getelementptr nuw|trunc nuw|trunc nsw}}
; CHECK:         br i1
; V16-LABEL: define void @masked_gather(
; V16:       vector.body:
; V16-NOT:     {{samesign|nneg|disjoint|nusw|getelementptr nuw|trunc nuw|trunc nsw}}
; V16:         %wide.masked.gather = call <16 x float> @llvm.masked.gather.v16f32.v16p0(
; V16-NOT:     {{samesign|nneg|disjoint|nusw|getelementptr nuw|trunc nuw|trunc nsw}}
; V16:         br i1
define void @masked_gather(ptr %idx, ptr %src, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pi = getelementptr nusw nuw i64, ptr %idx, i64 %i
  %k = load i64, ptr %pi, align 8
  %k32 = trunc nuw nsw i64 %k to i32
  %on = icmp samesign ult i32 %k32, 1000
  br i1 %on, label %then, label %latch
then:
  %k2 = shl nuw nsw i32 %k32, 1
  %k3 = or disjoint i32 %k2, 1
  %kx = zext nneg i32 %k3 to i64
  %ps = getelementptr nusw nuw float, ptr %src, i64 %kx
  %v = load float, ptr %ps, align 4
  br label %latch
latch:
  %r = phi float [ %v, %then ], [ 0.0, %loop ]
  %po = getelementptr nuw float, ptr %out, i64 %i
  store float %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
