; A lane loop whose trip count the vector factor does not divide, or that is
; known only at run time, keeps the source loop as its scalar remainder:
; "vec.tc.check" before the vector code sends counts below VF (and counts
; the vector counter cannot reach) to the remainder, "remtc.check" after it
; skips the remainder when the vector trip count is the whole count, and the
; remainder's PHIs start where the vector loop stopped. A count the factor
; divides gets neither check. The 512-bit tier is checked on the dump only.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s
; RUN: zemyx-opt -S -mcpu=x86-64-v4 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s --check-prefix=V16

target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: define void @runtime8(
; CHECK:       ph:
; CHECK:         %[[LOW:.+]] = icmp ult i32 %n, 8
; CHECK-NEXT:    %[[HIGH:.+]] = icmp ugt i32 %n, 2147483647
; CHECK-NEXT:    %vec.tc.check = or i1 %[[LOW]], %[[HIGH]]
; CHECK-NEXT:    br i1 %vec.tc.check, label %scalar.ph, label %[[VEC:.+]]
; CHECK:         %[[VTC:.+]] = and i32 %n, -8
; CHECK:       vector.body:
; CHECK:         load <8 x float>
; CHECK:         store <8 x float>
; CHECK:         br i1 %{{.+}}, label %vector.body, label
; CHECK:       scalar.ph:
; CHECK-NEXT:    %i.resume = phi i32 [ 0, %ph ], [ %ind.resume, %remtc.check ]
; CHECK-NEXT:    br label %loop
; CHECK:       loop:
; CHECK-NEXT:    %i = phi i32 [ %i.resume, %scalar.ph ], [ %i.next, %loop ]
; CHECK:         br i1 %c, label %loop, label %done, !llvm.loop ![[REM:[0-9]+]]
; CHECK:       remtc.check:
; CHECK-NEXT:    %remtc.cmp = icmp eq i32 %n, %[[VTC]]
; CHECK-NEXT:    %ind.offset = mul i32 %[[VTC]], 1
; CHECK-NEXT:    %ind.resume = add i32 0, %ind.offset
; CHECK-NEXT:    br i1 %remtc.cmp, label %done, label %scalar.ph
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

; Pointer inductions resume at their start plus the vector trip count times
; their step in bytes; the i64 trip count is compared with the i32 vector
; trip count widened.
; CHECK-LABEL: define void @pointers4(
; CHECK:         %vec.tc.check = or i1
; CHECK:         %[[VTC4:.+]] = and i32 %n, -4
; CHECK:       vector.body:
; CHECK:         <4 x i32>
; CHECK:       scalar.ph:
; CHECK:         %p.resume = phi ptr [ %a, %ph ], [ %[[PR:.+]], %remtc.check ]
; CHECK:       remtc.check:
; CHECK-NEXT:    %[[WIDE:.+]] = zext i32 %[[VTC4]] to i64
; CHECK-NEXT:    %remtc.cmp = icmp eq i64 %{{.+}}, %[[WIDE]]
; CHECK:         %[[CAST:.+]] = zext i32 %[[VTC4]] to i64
; CHECK-NEXT:    %[[OFF:.+]] = mul i64 %[[CAST]], 4
; CHECK-NEXT:    %[[PR]] = getelementptr i8, ptr %a, i64 %[[OFF]]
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
; CHECK:         br i1 false, label %scalar.ph, label
; CHECK:       vector.body:
; CHECK:         store <8 x float>
; CHECK:       scalar.ph:
; CHECK-NEXT:    %i.resume = phi i32 [ 0, %{{.+}} ], [ 16, %remtc.check ]
; CHECK:       remtc.check:
; CHECK-NEXT:    br i1 false, label %exit, label %scalar.ph
; CHECK-LABEL: define void @const24(
; CHECK-NOT:     vec.tc.check
; CHECK-NOT:     remtc.check
; CHECK-NOT:     scalar.ph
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
; V16:           %[[LOW:.+]] = icmp ult i32 %n, 16
; V16:           %vec.tc.check = or i1 %[[LOW]],
; V16:           %[[VTC:.+]] = and i32 %n, -16
; V16:         vector.body:
; V16:           load <16 x float>
; V16:           store <16 x float>
; V16:         scalar.ph:
; V16-NEXT:      %i.resume = phi i32 [ 0, %ph ], [ %ind.resume, %remtc.check ]
; V16:         remtc.check:
; V16-NEXT:      %remtc.cmp = icmp eq i32 %n, %[[VTC]]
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

; CHECK: ![[REM]] = distinct !{![[REM]], {{.*}}![[VECD:[0-9]+]]
; CHECK: ![[VECD]] = !{!"llvm.loop.isvectorized", i32 1}
