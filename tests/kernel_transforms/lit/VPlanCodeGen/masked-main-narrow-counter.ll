; A masked main loop runs every count itself, its counter's lanes reaching
; the count rounded down to the factor plus twice the factor less one. A
; pragma's average count below the factor chooses one for a count known
; only at run time: an 8-bit counter would wrap at counts 250 to 255 (8
; lanes) and never leave, so the loop stays scalar. A count scalar
; evolution bounds below the factor keeps the masked loop, and so does a
; 64-bit counter.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec,vpo-directive-cleanup)' %s | FileCheck %s
; RUN: zemyx-opt -disable-output -mcpu=x86-64-v3 -zemyx-opt-report=medium -passes='function(vpo-cfg-restructuring,vplan-vec),zemyx-ir-optreport-emitter' %s 2>&1 | FileCheck %s --check-prefix=REPORT
;
; The loop left scalar is reported as not vectorised, with no reason.
; REPORT-LABEL: report for: i8_average
; REPORT-NOT:   VECTORIZED
; REPORT:       remark #15436: loop was not vectorized:
; REPORT-NOT:   VECTORIZED
; REPORT-LABEL: report for: i8_bounded
; REPORT:       remark #15301: SIMD LOOP WAS VECTORIZED
; REPORT-LABEL: report for: i64_average
; REPORT:       remark #15301: SIMD LOOP WAS VECTORIZED

target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: define void @i8_average(
; CHECK-NOT:   vector.body:
; CHECK:       loop:
; CHECK:         %i.next = add nuw i8 %i, 1
; CHECK-NEXT:    %c = icmp ult i8 %i.next, %n
; CHECK-NEXT:    br i1 %c, label %loop, label %{{.*}}, !llvm.loop
define void @i8_average(ptr %a, ptr %out, i8 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %any = icmp ne i8 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i8 [ 0, %ph ], [ %i.next, %loop ]
  %ie = zext i8 %i to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ie
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i64 %ie
  store i32 %va, ptr %po, align 4
  %i.next = add nuw i8 %i, 1
  %c = icmp ult i8 %i.next, %n
  br i1 %c, label %loop, label %done, !llvm.loop !0
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @i8_bounded(
; CHECK:       vector.body:
; CHECK:         [[NEXT:%.*]] = add nuw nsw <8 x i8> %vec.phi, splat (i8 8)
; CHECK:         icmp ult <8 x i8> [[NEXT]],
define void @i8_bounded(ptr %a, ptr %out, i8 %m) {
entry:
  %n = and i8 %m, 7
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %any = icmp ne i8 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i8 [ 0, %ph ], [ %i.next, %loop ]
  %ie = zext i8 %i to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ie
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i64 %ie
  store i32 %va, ptr %po, align 4
  %i.next = add nuw i8 %i, 1
  %c = icmp ult i8 %i.next, %n
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @i64_average(
; CHECK:       vector.body:
; CHECK:         [[NEXT:%.*]] = add nuw nsw <8 x i64> %vec.phi, splat (i64 8)
; CHECK:         icmp ult <8 x i64> [[NEXT]],
define void @i64_average(ptr %a, ptr %out, i64 %n) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  %any = icmp ne i64 %n, 0
  br i1 %any, label %ph, label %exit
ph:
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %va, ptr %po, align 4
  %i.next = add nuw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %done, !llvm.loop !0
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

!0 = distinct !{!0, !1}
!1 = !{!"llvm.loop.zemyx.loopcount_average", i32 2}
