; OpenCL C's scalar select takes its second value where the condition is
; not 0; the vector overloads its variants call take it where a lane's
; sign bit is set. The widened condition is therefore (c != 0) extended to
; all bits set, a condition zero-extended from a boolean is that boolean
; sign-extended, and one sign-extended from a boolean is passed as it is.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s

target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare i32 @_Z6selectiii(i32, i32, i32) #0
declare float @_Z6selectffi(float, float, i32) #0

; CHECK-LABEL: define void @selects(
; CHECK:       vector.body:
; CHECK:         %[[AND:.*]] = and <8 x i32> %{{.*}}, splat (i32 6)
; CHECK:         %[[NE:.*]] = icmp ne <8 x i32> %[[AND]], zeroinitializer
; CHECK:         %[[M1:.*]] = sext <8 x i1> %[[NE]] to <8 x i32>
; CHECK:         call <8 x i32> @_Z6selectDv8_iS_S_(<8 x i32> %{{.*}}, <8 x i32> %{{.*}}, <8 x i32> %[[M1]])
; CHECK:         %[[LT:.*]] = icmp slt <8 x i32>
; CHECK:         %[[M2:.*]] = sext <8 x i1> %[[LT]] to <8 x i32>
; CHECK:         call <8 x i32> @_Z6selectDv8_iS_S_(<8 x i32> %{{.*}}, <8 x i32> %{{.*}}, <8 x i32> %[[M2]])
; CHECK:         %[[GT:.*]] = icmp sgt <8 x i32>
; CHECK:         %[[S:.*]] = sext <8 x i1> %[[GT]] to <8 x i32>
; CHECK:         call <8 x float> @_Z6selectDv8_fS_Dv8_i(<8 x float> %{{.*}}, <8 x float> %{{.*}}, <8 x i32> %[[S]])
; CHECK:       final.merge:
define void @selects(ptr %a, ptr %b, ptr %out, ptr %fout, i64 %base) {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %x = load i32, ptr %pa, align 4
  %pb = getelementptr inbounds i32, ptr %b, i64 %g
  %y = load i32, ptr %pb, align 4
  %bits = and i32 %x, 6
  %s1 = call i32 @_Z6selectiii(i32 %x, i32 %y, i32 %bits) #1
  %lt = icmp slt i32 %x, %y
  %c2 = zext i1 %lt to i32
  %s2 = call i32 @_Z6selectiii(i32 %s1, i32 %x, i32 %c2) #1
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %s2, ptr %po, align 4
  %gt = icmp sgt i32 %x, %y
  %c3 = sext i1 %gt to i32
  %fx = sitofp i32 %x to float
  %fy = sitofp i32 %y to float
  %s3 = call float @_Z6selectffi(float %fx, float %fy, i32 %c3) #2
  %pf = getelementptr inbounds float, ptr %fout, i64 %g
  store float %s3, ptr %pf, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

attributes #0 = { nounwind willreturn memory(none) }
attributes #1 = { nounwind willreturn memory(none) "vector-variants"="_ZGVbN8vvv__Z6selectiii(_Z6selectDv8_iS_S_)" }
attributes #2 = { nounwind willreturn memory(none) "vector-variants"="_ZGVbN8vvv__Z6selectffi(_Z6selectDv8_fS_Dv8_i)" }
