; A lane loop whose trip count the vector factor does not divide, or that is
; known only at run time, is merged with the source loop as its scalar
; remainder into one plan: "vec.tc.check" before the vector code sends
; counts below VF (and counts the vector counter cannot reach) to the
; remainder's merge block, "remtc.check" after it skips the remainder when
; the vector trip count is the whole count, and the merge block's PHIs start
; the remainder where the vector loop stopped or, from the first check,
; where the source loop starts. The remainder leaves through its own exit
; block, whose values meet the vector loop's finals in "final.merge"; a
; final nothing reads after the loop (here the counter's) is dropped. A
; count the factor divides gets neither check. The 512-bit tier is checked
; on the dump only. The vector and masked remainders selection would put
; between them are turned off here (vector-remainder.ll and masked-loops.ll
; have them).
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-enable-non-masked-vectorized-remainder=false -vplan-enable-masked-variant=false %s | FileCheck %s
; RUN: zemyx-opt -S -mcpu=x86-64-v4 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-enable-non-masked-vectorized-remainder=false -vplan-enable-masked-variant=false %s | FileCheck %s --check-prefix=V16

target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: define void @runtime8(
; CHECK:       ph:
; CHECK-NEXT:    br label %[[TOP:.+]]
; CHECK:       [[TOP]]:
; CHECK-NEXT:    %[[ROUND:.+]] = and i32 %n, -8
; CHECK-NEXT:    %vec.tc.reach = icmp ugt i32 %n, 2147483647
; CHECK-NEXT:    %[[COPY:.+]] = select i1 %vec.tc.reach, i32 0, i32 %[[ROUND]]
; CHECK-NEXT:    %vec.tc.check = icmp eq i32 0, %[[COPY]]
; CHECK-NEXT:    br i1 %vec.tc.check, label %[[RMERGE:merge.blk[0-9]+]], label
; CHECK:         %[[VTC:.+]] = and i32 %n, -8
; CHECK:       vector.body:
; CHECK:         load <8 x float>
; CHECK:         store <8 x float>
; CHECK:         br i1 %{{.+}}, label %vector.body, label
; CHECK:         %[[OFF:.+]] = mul i32 1, %[[VTC]]
; CHECK-NEXT:    %[[FINAL:.+]] = add i32 0, %[[OFF]]
; CHECK:         %remtc.check = icmp eq i32 %n, %[[VTC]]
; CHECK-NEXT:    br i1 %remtc.check, label %final.merge, label %[[RMERGE]]
; CHECK:       [[RMERGE]]:
; CHECK-NEXT:    %[[START:.+]] = phi i32 [ %[[FINAL]], %[[CHK:.+]] ], [ 0, %[[TOP]] ]
; CHECK-NEXT:    br label %[[REMBLK:RemBlk[0-9]+]]
; CHECK:       [[REMBLK]]:
; CHECK-NEXT:    br label %loop
; CHECK:       [[REXIT:VPlannedBB[0-9]+]]:
; CHECK-NEXT:    br label %final.merge
; CHECK:       final.merge:
; CHECK-NEXT:    br label %done
; CHECK:       loop:
; CHECK-NEXT:    %i = phi i32 [ %[[START]], %[[REMBLK]] ], [ %i.next, %loop ]
; CHECK:         br i1 %c, label %loop, label %[[REXIT]], !llvm.loop ![[REM:[0-9]+]]
define void @runtime8(ptr %a, ptr %out, i32 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %pa = getelementptr inbounds float, ptr %a, i64 %ie
  %va = load float, ptr %pa, align 4
  %s = fmul float %va, 3.0
  %po = getelementptr inbounds float, ptr %out, i64 %ie
  store float %s, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Pointer inductions resume at their finals, their start plus the vector
; trip count (a count, extended as unsigned) times their step in bytes;
; the reach of the i32 vector counter is checked on the i64 trip count.
; CHECK-LABEL: define void @pointers4(
; CHECK:         %vec.tc.reach = icmp ugt i64 %{{.+}}, 2147483647
; CHECK:         %vec.tc.check = icmp eq i32 0,
; CHECK:         %[[VTC4:.+]] = and i32 %n, -4
; CHECK:       vector.body:
; CHECK:         <4 x i32>
; CHECK:         %[[CAST:.+]] = zext i32 %[[VTC4]] to i64
; CHECK-NEXT:    %[[OFF:.+]] = mul i64 4, %[[CAST]]
; CHECK-NEXT:    %[[PR:.+]] = getelementptr inbounds i8, ptr %a, i64 %[[OFF]]
; CHECK:         %remtc.check = icmp eq i32 %n, %[[VTC4]]
; CHECK:       merge.blk{{[0-9]+}}:
; CHECK-NEXT:    phi i32
; CHECK-NEXT:    %[[P:.+]] = phi ptr [ %[[PR]], %{{.+}} ], [ %a, %{{.+}} ]
; CHECK:       loop:
; CHECK-NEXT:    %i = phi i32
; CHECK-NEXT:    %p = phi ptr [ %[[P]], %RemBlk{{[0-9]+}} ], [ %p.next, %loop ]
define void @pointers4(ptr %a, ptr %out, i32 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %p = phi ptr [ %a, %ph ], [ %p.next, %loop ]
  %q = phi ptr [ %out, %ph ], [ %q.next, %loop ]
  %v = load i32, ptr %p, align 4
  %w = xor i32 %v, %i
  store i32 %w, ptr %q, align 4
  %p.next = getelementptr inbounds i8, ptr %p, i64 4
  %q.next = getelementptr inbounds i8, ptr %q, i64 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A constant count of 21 at 8 lanes: the vector loop runs 16 iterations and
; the remainder 5; a count of 24 needs no remainder.
; CHECK-LABEL: define void @const21(
; CHECK:         br i1 false, label %[[RMERGE:merge.blk[0-9]+]], label
; CHECK:       vector.body:
; CHECK:         store <8 x float>
; CHECK:         br i1 false, label %final.merge, label %[[RMERGE]]
; CHECK:       [[RMERGE]]:
; CHECK-NEXT:    phi i32 [ 16, %{{.+}} ], [ 0, %{{.+}} ]
; CHECK-LABEL: define void @const24(
; CHECK-NOT:     vec.tc.check
; CHECK-NOT:     remtc.check
; CHECK-NOT:     merge.blk
; CHECK-NOT:     RemBlk
; CHECK:       vector.body:
; CHECK-NOT:     remtc.check
; CHECK:         ret void
define void @const21(ptr %a, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %pa = getelementptr inbounds float, ptr %a, i64 %ie
  %va = load float, ptr %pa, align 4
  %po = getelementptr inbounds float, ptr %out, i64 %ie
  store float %va, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 21
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @const24(ptr %a, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %pa = getelementptr inbounds float, ptr %a, i64 %ie
  %va = load float, ptr %pa, align 4
  %po = getelementptr inbounds float, ptr %out, i64 %ie
  store float %va, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp ult i32 %i.next, 24
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; At 16 lanes on the 512-bit tier, the same shape.
; V16-LABEL:   define void @runtime16(
; V16:           and i32 %n, -16
; V16:           %vec.tc.check = icmp eq i32 0,
; V16:           %[[VTC:.+]] = and i32 %n, -16
; V16:         vector.body:
; V16:           load <16 x float>
; V16:           store <16 x float>
; V16:           %remtc.check = icmp eq i32 %n, %[[VTC]]
; V16:         merge.blk{{[0-9]+}}:
; V16-NEXT:      phi i32
; V16:         final.merge:
define void @runtime16(ptr %a, ptr %out, i32 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %pa = getelementptr inbounds float, ptr %a, i64 %ie
  %va = load float, ptr %pa, align 4
  %s = fmul float %va, 3.0
  %po = getelementptr inbounds float, ptr %out, i64 %ie
  store float %s, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}


; A sum read after the loop (unrolled by the model): the remainder's accumulator starts at the
; vector loop's final, or at the sum's start when the vector loop did not
; run, and the value after the loop is the remainder's or the final.
; CHECK-LABEL: define void @sum8(
; CHECK:         %vec.tc.check = icmp eq i32 0,
; CHECK-NEXT:    br i1 %vec.tc.check, label %[[RMERGE:merge.blk[0-9]+]], label
; CHECK:       vector.body:
; CHECK:         fadd <8 x float>
; CHECK:         %[[FINAL:.+]] = call {{.*}}float @llvm.vector.reduce.fadd.v8f32(float %init,
; CHECK:         %remtc.check = icmp eq i32 %n,
; CHECK-NEXT:    br i1 %remtc.check, label %final.merge, label %[[RMERGE]]
; CHECK:       [[RMERGE]]:
; CHECK:         %[[START:.+]] = phi float [ %[[FINAL]], %{{.+}} ], [ %init, %{{.+}} ]
; CHECK:       final.merge:
; CHECK:         %[[OUT:.+]] = phi float [ %s.next.lcssa, %{{.+}} ], [ %[[FINAL]], %{{.+}} ]
; CHECK:       loop:
; CHECK:         %s = phi float [ %[[START]], %RemBlk{{[0-9]+}} ], [ %s.next, %loop ]
; CHECK:       done:
; CHECK-NEXT:    %r = phi float [ %[[OUT]], %final.merge ]
define void @sum8(ptr %a, ptr %out, i32 %n, float %init) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %out, float 0.0, i32 1) ]
  %any = icmp sgt i32 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i32 [ 0, %ph ], [ %i.next, %loop ]
  %s = phi float [ %init, %ph ], [ %s.next, %loop ]
  %ie = sext i32 %i to i64
  %pa = getelementptr inbounds float, ptr %a, i64 %ie
  %va = load float, ptr %pa, align 4
  %s.next = fadd reassoc float %s, %va
  %i.next = add nuw nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  %r = phi float [ %s.next, %loop ]
  store float %r, ptr %out, align 4
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-DAG: ![[REM]] = distinct !{![[REM]], {{.*}}![[VECD:[0-9]+]]
; CHECK-DAG: ![[VECD]] = !{!"llvm.loop.isvectorized", i32 1}
