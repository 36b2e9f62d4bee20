; The generator that follows the ScalVec analysis on merged plans. A main
; loop of 8 lanes unrolled twice, a vector remainder of 4 lanes and the
; scalar remainder come from one plan: a value from outside the loop used
; as a vector is widened once where the main loop's values are, at 8
; lanes, and again at 4 where the remainder's region starts, after the
; push of its factor; the main loop's splat is not used past the pop. A
; private array in structure-of-arrays form is rows that all lanes share:
; the rows are read and written as vectors, a per-lane element is gathered
; at the lanes' own addresses, and no lane gets a copy or an address of its
; own taken out of the rows.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -vplan-enable-sva-cg -vplan-force-uf=2 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s --check-prefix=REM
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -vplan-enable-sva-cg -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s --check-prefix=SOA

target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; REM-LABEL: define void @scale(
; REM:         %[[INS8:.+]] = insertelement <8 x float> poison, float %k, i64 0
; REM-NEXT:    %[[K8:.+]] = shufflevector <8 x float> %[[INS8]], <8 x float> poison, <8 x i32> zeroinitializer
; REM:       vector.body:
; REM:         fmul <8 x float> %{{.+}}, %[[K8]]
; REM:         fmul <8 x float> %{{.+}}, %[[K8]]
; REM:         %remtc.check = icmp eq i64
; REM-NOT:     %[[K8]]
; REM:         %[[INS4:.+]] = insertelement <4 x float> poison, float %k, i64 0
; REM-NEXT:    %[[K4:.+]] = shufflevector <4 x float> %[[INS4]], <4 x float> poison, <4 x i32> zeroinitializer
; REM-NOT:     %[[K8]]
; REM:         %[[L4:.+]] = load <4 x float>
; REM-NEXT:    fmul <4 x float> %[[L4]], %[[K4]]
; REM-NOT:     %[[K8]]
; REM:       final.merge:
; REM:       loop:
; REM:         fmul float %v, %k
define void @scale(ptr %a, ptr %out, float %k, i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %any = icmp sgt i64 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %pa = getelementptr inbounds float, ptr %a, i64 %i
  %v = load float, ptr %pa, align 4
  %w = fmul float %v, %k
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %w, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp slt i64 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; SOA-LABEL: define void @soa_rows(
; SOA:         %tmp.soa = alloca [4 x [8 x i32]], align 32
; SOA-NOT:     alloca
; SOA:       vector.body:
; SOA-NOT:     extractelement <8 x ptr>
; SOA:         %[[R0:.+]] = getelementptr inbounds [4 x [8 x i32]], ptr %tmp.soa, i64 0, i64 0
; SOA:         %[[R2:.+]] = getelementptr inbounds [4 x [8 x i32]], ptr %tmp.soa, i64 0, i64 2
; SOA:         store <8 x i32> %{{.+}}, ptr %[[R0]], align 4
; SOA:         store <8 x i32> %{{.+}}, ptr %[[R2]], align 4
; SOA:         %[[ROWS:.+]] = getelementptr inbounds [4 x [8 x i32]], ptr %tmp.soa, <8 x i64> zeroinitializer, <8 x i64> %{{.+}}
; SOA-NEXT:    %[[LANES:.+]] = getelementptr [8 x i32], <8 x ptr> %[[ROWS]], <8 x i32> zeroinitializer, <8 x i32> <i32 0, i32 1, i32 2, i32 3, i32 4, i32 5, i32 6, i32 7>
; SOA-NEXT:    call <8 x i32> @llvm.masked.gather.v8i32.v8p0(<8 x ptr> align 4 %[[LANES]]
; SOA-NOT:     extractelement <8 x ptr>
; SOA:       final.merge:
; SOA:         ret void
define void @soa_rows(ptr %a, ptr %b, ptr %out, i32 %n, i64 %base) {
entry:
  %tmp = alloca [4 x i32], align 4
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.PRIVATE:TYPED"(ptr %tmp, i32 0, i32 4) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %va = load i32, ptr %pa, align 4
  %pb = getelementptr inbounds i32, ptr %b, i64 %g
  %vb = load i32, ptr %pb, align 4
  %p0 = getelementptr inbounds [4 x i32], ptr %tmp, i64 0, i64 0
  %p1 = getelementptr inbounds [4 x i32], ptr %tmp, i64 0, i64 1
  %p2 = getelementptr inbounds [4 x i32], ptr %tmp, i64 0, i64 2
  store i32 %va, ptr %p0, align 4
  store i32 %vb, ptr %p1, align 4
  %l0 = load i32, ptr %p0, align 4
  %l1 = load i32, ptr %p1, align 4
  %m = mul i32 %l0, %l1
  store i32 %m, ptr %p2, align 4
  %k = and i32 %va, 1
  %ke = zext i32 %k to i64
  %pk = getelementptr inbounds [4 x i32], ptr %tmp, i64 0, i64 %ke
  %lk = load i32, ptr %pk, align 4
  %l2 = load i32, ptr %p2, align 4
  %s = add i32 %l2, %lk
  %go = add nuw i64 %g, 4
  %po = getelementptr inbounds i32, ptr %out, i64 %go
  store i32 %s, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
