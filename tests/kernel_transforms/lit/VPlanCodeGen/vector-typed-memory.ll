; Loads and stores of vector-typed values (an OpenCL float4, int2, double2
; per lane) take VF times their elements, lane L's elements at N*L to
; N*L+N-1, as they lie in memory: a unit-stride access is one wide access
; (masked with each lane's bit repeated N times, reversed lane by lane for
; a stride of -1 from VF-1 elements back), any other address is a gather or
; scatter of each lane's N elements from its own address, a uniform load is
; one load repeated for every lane, and an unmasked uniform store stores the
; last lane's vector. A volatile access runs lane by lane behind its lane's
; bit. A vector of booleans, whose elements are packed as bits in memory,
; keeps its loop scalar.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s
; RUN: zemyx-opt -S -mcpu=x86-64-v4 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s --check-prefix=V16

target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: define void @unit(
; CHECK:       vector.body:
; CHECK:         %[[A:.*]] = getelementptr inbounds <4 x float>, ptr %a, i64 %{{.*}}
; CHECK-NEXT:    %wide.load = load <32 x float>, ptr %[[A]], align 16
; CHECK-NEXT:    %wide.extract = shufflevector <32 x float> %wide.load, <32 x float> poison, <8 x i32> <i32 0, i32 4, i32 8, i32 12, i32 16, i32 20, i32 24, i32 28>
; CHECK:         %[[W:.*]] = fmul <32 x float> %wide.load, splat (float 2.000000e+00)
; CHECK:         %replicatedMaskElts. = shufflevector <8 x i1> %{{.*}}, <8 x i1> poison, <32 x i32> <i32 0, i32 0, i32 0, i32 0, i32 1, i32 1, i32 1, i32 1, i32 2,
; CHECK-NEXT:    call void @llvm.masked.store.v32f32.p0(<32 x float> %[[W]], ptr align 16 %{{.*}}, <32 x i1> %replicatedMaskElts.)
; CHECK:       final.merge:
define void @unit(ptr %a, ptr %out, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds <4 x float>, ptr %a, i64 %g
  %v = load <4 x float>, ptr %pa, align 16
  %e = extractelement <4 x float> %v, i64 0
  %c = fcmp ogt float %e, 0.0
  br i1 %c, label %then, label %join
then:
  %w = fmul <4 x float> %v, splat (float 2.0)
  %po = getelementptr inbounds <4 x float>, ptr %out, i64 %g
  store <4 x float> %w, ptr %po, align 16
  br label %join
join:
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A masked load of int2 and the blend of the loaded lanes with the others.
; CHECK-LABEL: define void @masked_load(
; CHECK:       vector.body:
; CHECK:         %[[C:.*]] = icmp sgt <8 x i32> %wide.load, zeroinitializer
; CHECK:         %replicatedMaskElts. = shufflevector <8 x i1> %[[C]], <8 x i1> poison, <16 x i32> <i32 0, i32 0, i32 1, i32 1, i32 2, i32 2, i32 3, i32 3, i32 4, i32 4, i32 5, i32 5, i32 6, i32 6, i32 7, i32 7>
; CHECK-NEXT:    %wide.masked.load = call <16 x i32> @llvm.masked.load.v16i32.p0(ptr align 8 %{{.*}}, <16 x i1> %replicatedMaskElts., <16 x i32> poison)
; CHECK:         %predblend = select <16 x i1> %{{.*}}, <16 x i32> %wide.masked.load, <16 x i32> zeroinitializer
; CHECK-NEXT:    %[[O:.*]] = getelementptr inbounds <2 x i32>, ptr %out, i64 %{{.*}}
; CHECK-NEXT:    store <16 x i32> %predblend, ptr %[[O]], align 8
; CHECK:       final.merge:
define void @masked_load(ptr %a, ptr %b, ptr %out, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pb = getelementptr inbounds i32, ptr %b, i64 %g
  %x = load i32, ptr %pb, align 4
  %c = icmp sgt i32 %x, 0
  br i1 %c, label %then, label %join
then:
  %pa = getelementptr inbounds <2 x i32>, ptr %a, i64 %g
  %v = load <2 x i32>, ptr %pa, align 8
  br label %join
join:
  %r = phi <2 x i32> [ %v, %then ], [ zeroinitializer, %loop ]
  %po = getelementptr inbounds <2 x i32>, ptr %out, i64 %g
  store <2 x i32> %r, ptr %po, align 8
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Stride -1 in int4s: the wide access starts 7 int4s back, and its lanes
; (four elements each) are reversed, never the elements inside a lane.
; CHECK-LABEL: define void @reversed(
; CHECK:       vector.body:
; CHECK:         %[[A:.*]] = getelementptr inbounds <4 x i32>, ptr %a, i64 %{{.*}}
; CHECK-NEXT:    %[[AB:.*]] = getelementptr <4 x i32>, ptr %[[A]], i32 -7
; CHECK-NEXT:    %wide.load = load <32 x i32>, ptr %[[AB]], align 16
; CHECK-NEXT:    %reverse = shufflevector <32 x i32> %wide.load, <32 x i32> poison, <32 x i32> <i32 28, i32 29, i32 30, i32 31, i32 24, i32 25, i32 26, i32 27, i32 20, {{.*}}, i32 4, i32 5, i32 6, i32 7, i32 0, i32 1, i32 2, i32 3>
; CHECK-NEXT:    %[[W:.*]] = add <32 x i32> %reverse, <i32 1, i32 2, i32 3, i32 4, i32 1,
; CHECK-NEXT:    %[[O:.*]] = getelementptr inbounds <4 x i32>, ptr %out, i64 %{{.*}}
; CHECK-NEXT:    %[[OB:.*]] = getelementptr <4 x i32>, ptr %[[O]], i32 -7
; CHECK-NEXT:    %[[R:.*]] = shufflevector <32 x i32> %[[W]], <32 x i32> poison, <32 x i32> <i32 28, i32 29, i32 30, i32 31, i32 24,
; CHECK-NEXT:    store <32 x i32> %[[R]], ptr %[[OB]], align 16
; CHECK:       final.merge:
define void @reversed(ptr %a, ptr %out, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %r = sub i64 %base, %ie
  %pa = getelementptr inbounds <4 x i32>, ptr %a, i64 %r
  %v = load <4 x i32>, ptr %pa, align 16
  %w = add <4 x i32> %v, <i32 1, i32 2, i32 3, i32 4>
  %po = getelementptr inbounds <4 x i32>, ptr %out, i64 %r
  store <4 x i32> %w, ptr %po, align 16
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A gather of double2s at lane-varying indexes and a scatter of them under
; a lane condition: each lane's address twice, elements 0 and 1 past it, at
; the alignment of one double; the scatter's mask takes each lane's bit
; twice.
; CHECK-LABEL: define void @gather_scatter(
; CHECK:       vector.body:
; CHECK:         %[[P:.*]] = getelementptr inbounds <2 x double>, ptr %a, <8 x i64> %{{.*}}
; CHECK-NEXT:    %vecBasePtr. = shufflevector <8 x ptr> %[[P]], <8 x ptr> poison, <16 x i32> <i32 0, i32 0, i32 1, i32 1, i32 2, i32 2, i32 3, i32 3, i32 4, i32 4, i32 5, i32 5, i32 6, i32 6, i32 7, i32 7>
; CHECK-NEXT:    %elemBasePtr. = getelementptr double, <16 x ptr> %vecBasePtr., <16 x i64> <i64 0, i64 1, i64 0, i64 1, i64 0, i64 1, i64 0, i64 1, i64 0, i64 1, i64 0, i64 1, i64 0, i64 1, i64 0, i64 1>
; CHECK-NEXT:    %wide.masked.gather = call <16 x double> @llvm.masked.gather.v16f64.v16p0(<16 x ptr> align 8 %elemBasePtr., <16 x i1> splat (i1 true), <16 x double> poison)
; CHECK:         %[[Q:.*]] = getelementptr inbounds <2 x double>, ptr %out, <8 x i64> %{{.*}}
; CHECK-NEXT:    %[[QB:.*]] = shufflevector <8 x ptr> %[[Q]], <8 x ptr> poison, <16 x i32> <i32 0, i32 0, i32 1, i32 1,
; CHECK-NEXT:    %[[QE:.*]] = getelementptr double, <16 x ptr> %[[QB]], <16 x i64> <i64 0, i64 1, i64 0, i64 1,
; CHECK-NEXT:    %[[M:.*]] = shufflevector <8 x i1> %{{.*}}, <8 x i1> poison, <16 x i32> <i32 0, i32 0, i32 1, i32 1,
; CHECK-NEXT:    call void @llvm.masked.scatter.v16f64.v16p0(<16 x double> %wide.masked.gather, <16 x ptr> align 8 %[[QE]], <16 x i1> %[[M]])
; CHECK:       final.merge:
define void @gather_scatter(ptr %a, ptr %b, ptr %out, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pb = getelementptr inbounds i32, ptr %b, i64 %g
  %x = load i32, ptr %pb, align 4
  %k = and i32 %x, 15
  %ke = zext i32 %k to i64
  %pa = getelementptr inbounds <2 x double>, ptr %a, i64 %ke
  %v = load <2 x double>, ptr %pa, align 16
  %c = icmp sgt i32 %x, 0
  br i1 %c, label %then, label %join
then:
  %s = xor i64 %g, 5
  %po = getelementptr inbounds <2 x double>, ptr %out, i64 %s
  store <2 x double> %v, ptr %po, align 16
  br label %join
join:
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; One load of the float4 every lane reads, repeated for the lanes; the
; store every lane makes to one address keeps the last lane's vector.
; CHECK-LABEL: define void @uniform(
; CHECK:       vector.body:
; CHECK:         %[[U:.*]] = load <4 x float>, ptr %a, align 16
; CHECK-NEXT:    %replicatedVal. = shufflevector <4 x float> %[[U]], <4 x float> poison, <32 x i32> <i32 0, i32 1, i32 2, i32 3, i32 0, i32 1, i32 2, i32 3,
; CHECK:         %[[S:.*]] = fadd <32 x float> %replicatedVal., %wide.load
; CHECK-NEXT:    %extractsubvec. = shufflevector <32 x float> %[[S]], <32 x float> poison, <4 x i32> <i32 28, i32 29, i32 30, i32 31>
; CHECK-NEXT:    store <4 x float> %extractsubvec., ptr %out, align 16
; CHECK-NOT:     store
; CHECK:       final.merge:
define void @uniform(ptr %a, ptr %b, ptr %out, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %u = load <4 x float>, ptr %a, align 16
  %pb = getelementptr inbounds <4 x float>, ptr %b, i64 %g
  %v = load <4 x float>, ptr %pb, align 16
  %w = fadd <4 x float> %u, %v
  store <4 x float> %w, ptr %out, align 16
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A volatile int4 under a lane condition: one load per lane behind its bit.
; CHECK-LABEL: define void @volatile(
; CHECK:       vector.body:
; CHECK-NOT:     load volatile <32 x i32>
; CHECK:       pred.load:
; CHECK-NEXT:    load volatile <4 x i32>, ptr %mm_vectorGEP.extract.0., align 16
; CHECK-COUNT-7: load volatile <4 x i32>
; CHECK-NOT:     load volatile
; CHECK:       final.merge:
define void @volatile(ptr %a, ptr %b, ptr %out, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pb = getelementptr inbounds i32, ptr %b, i64 %g
  %x = load i32, ptr %pb, align 4
  %c = icmp sgt i32 %x, 0
  br i1 %c, label %then, label %join
then:
  %pa = getelementptr inbounds <4 x i32>, ptr %a, i64 %g
  %v = load volatile <4 x i32>, ptr %pa, align 16
  br label %join
join:
  %r = phi <4 x i32> [ %v, %then ], [ zeroinitializer, %loop ]
  %po = getelementptr inbounds <4 x i32>, ptr %out, i64 %g
  store <4 x i32> %r, ptr %po, align 16
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Booleans packed four to a byte have no lane layout in memory: the loop
; stays as it is.
; CHECK-LABEL: define void @bools(
; CHECK-NOT:   vector.body:
; CHECK:         load <4 x i1>, ptr %pa, align 1
; CHECK:       ret void
define void @bools(ptr %a, ptr %out, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds <4 x i1>, ptr %a, i64 %g
  %v = load <4 x i1>, ptr %pa, align 1
  %w = xor <4 x i1> %v, <i1 true, i1 false, i1 true, i1 false>
  %po = getelementptr inbounds <4 x i1>, ptr %out, i64 %g
  store <4 x i1> %w, ptr %po, align 1
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; At 16 lanes on the 512-bit tier: sixteen uchar4s in one 64-byte access
; each way.
; V16-LABEL:   define void @bytes16(
; V16:         vector.body:
; V16:           %wide.load = load <64 x i8>, ptr %{{.*}}, align 4
; V16-NEXT:      %[[S:.*]] = shufflevector <64 x i8> %wide.load, <64 x i8> %wide.load, <64 x i32> <i32 2, i32 1, i32 0, i32 3, i32 6, i32 5, i32 4, i32 7,
; V16-NEXT:      %[[O:.*]] = getelementptr inbounds <4 x i8>, ptr %out, i64 %{{.*}}
; V16-NEXT:      store <64 x i8> %[[S]], ptr %[[O]], align 4
define void @bytes16(ptr %a, ptr %out, i64 %base) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds <4 x i8>, ptr %a, i64 %g
  %v = load <4 x i8>, ptr %pa, align 4
  %s = shufflevector <4 x i8> %v, <4 x i8> %v, <4 x i32> <i32 2, i32 1, i32 0, i32 3>
  %po = getelementptr inbounds <4 x i8>, ptr %out, i64 %g
  store <4 x i8> %s, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 16
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
