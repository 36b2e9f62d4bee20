; By-value arguments of calls in masked loops: each masked loop gives every
; lane its own copy, as the unmasked vector loop does, allocated once per
; loop and filled right before the call under the lane's mask bit, and a
; masked variant takes the copies with the mask.
;
; A masked remainder taken at any gain: the vector loop's copies and the
; masked loop's are two allocations of 8 pairs.
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-masked-remainder-gain-threshold=0 -vplan-enable-non-masked-vectorized-remainder=false %s | FileCheck %s --check-prefix=MREM
;
; A masked peel (dynamic alignment) before the vector loop and a masked
; remainder after it: the masked plan runs twice, each run with copies of
; its own.
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-enable-vectorized-peel -vplan-enable-peeling -vplan-force-dyn-alignment -vplan-calc-min-profitable-dyn-peel-tc=false %s | FileCheck %s --check-prefix=MPEEL
;
; The masked main loop of a count below the factor (5 of 8 lanes).
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s --check-prefix=MMAIN

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

%Pair = type { i32, i32 }

; MREM-LABEL: define void @byval_masked(
; MREM:         %[[MAIN:[^ ]+]] = alloca [8 x %Pair]
; MREM:         %[[REM:[^ ]+]] = alloca [8 x %Pair]
; MREM:       vector.body:
; MREM:         call void @llvm.memcpy.p0.p0.i64(ptr %[[MAIN]].base.addr.extract.7.,
; MREM:         call <8 x i32> @bv_take8(<8 x ptr> %[[MAIN]].base.addr)
; MREM:       pred.call:
; MREM-NEXT:    call void @llvm.memcpy.p0.p0.i64(ptr %[[REM]].base.addr.extract.0.,
; MREM:         call void @llvm.memcpy.p0.p0.i64(ptr %[[REM]].base.addr.extract.7.,
; MREM:         call <8 x i32> @bv_take8m(<8 x ptr> %[[REM]].base.addr, <8 x i32> %maskext)
; MREM:       loop:
; MREM:         call i32 @bv_take(ptr byval(%Pair) align 4 %pa)
; MREM-LABEL: define void @byval_masked_main(

; MPEEL-LABEL: define void @byval_masked(
; MPEEL:         %[[PEEL:[^ ]+]] = alloca [8 x %Pair]
; MPEEL:         %[[MAIN:[^ ]+]] = alloca [8 x %Pair]
; MPEEL:         %[[REM:[^ ]+]] = alloca [8 x %Pair]
; MPEEL:       peel.checkz{{[0-9]+}}:
; MPEEL:       pred.call:
; MPEEL-NEXT:    call void @llvm.memcpy.p0.p0.i64(ptr %[[PEEL]].base.addr.extract.0.,
; MPEEL:         call <8 x i32> @bv_take8m(<8 x ptr> %[[PEEL]].base.addr, <8 x i32> %maskext)
; MPEEL:       vector.body:
; MPEEL:         call <8 x i32> @bv_take8(<8 x ptr> %[[MAIN]].base.addr)
; MPEEL:         call void @llvm.memcpy.p0.p0.i64(ptr %[[REM]].base.addr.extract.0.,
; MPEEL:         call <8 x i32> @bv_take8m(<8 x ptr> %[[REM]].base.addr, <8 x i32> %maskext{{[0-9]+}})
; MPEEL-LABEL: define void @byval_masked_main(

; MMAIN-LABEL: define void @byval_masked_main(
; MMAIN:         %[[COPY:[^ ]+]] = alloca [8 x %Pair]
; MMAIN-NOT:     alloca [8 x %Pair]
; MMAIN:       vector.body:
; MMAIN:       pred.call:
; MMAIN-NEXT:    call void @llvm.memcpy.p0.p0.i64(ptr %[[COPY]].base.addr.extract.0.,
; MMAIN-NOT:     @bv_take8(
; MMAIN:         call <8 x i32> @bv_take8m(<8 x ptr> %[[COPY]].base.addr, <8 x i32> %maskext)
; MMAIN-NOT:     @bv_take8(
; MMAIN:         ret void

define void @byval_masked(ptr %a, ptr %out, i32 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ie
  %m = call i32 @bv_take(ptr byval(%Pair) align 4 %pa) #1
  %po = getelementptr inbounds i32, ptr %out, i64 %ie
  store i32 %m, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @byval_masked_main(ptr %a, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ie
  %m = call i32 @bv_take(ptr byval(%Pair) align 4 %pa) #1
  %po = getelementptr inbounds i32, ptr %out, i64 %ie
  store i32 %m, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, 5
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare i32 @bv_take(ptr byval(%Pair) align 4) #2
declare <8 x i32> @bv_take8(<8 x ptr>) #2
declare <8 x i32> @bv_take8m(<8 x ptr>, <8 x i32>) #2

attributes #1 = { "vector-variants"="_ZGVbN8v_bv_take(bv_take8),_ZGVbM8v_bv_take(bv_take8m)" }
attributes #2 = { nounwind willreturn memory(argmem: readwrite) }
