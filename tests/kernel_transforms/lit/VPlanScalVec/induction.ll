; An induction whose user repeats with a period within the VF (the lane's
; parity) is made by broadcasting its scalar; the step it adds is a uniform
; scalar broadcast into the vector increment.
;
; RUN: zemyx-opt -passes='print<vplan-sva>' -vplan-import-orig-bb-names -vplan-sva-print-vf=4 -disable-output %s 2>&1 | FileCheck %s

; CHECK-LABEL: Scalar/vector analysis of function 'mix':
; CHECK:      %vp.index: FV ops FV FV
; CHECK-NEXT: %vp.odd: V ops V V
; CHECK:      broadcast: %vp.index.ind.init.step{{$}}
; CHECK-NEXT: broadcast-induction: %vp.index{{$}}

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare i64 @_Z13get_global_idj(i32) "opencl-vec-uniform-return"

define void @mix(ptr %a, ptr %b, ptr %u, i32 %n, i32 %d) {
entry:
  %g0 = call i64 @_Z13get_global_idj(i32 0)
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %simd.loop.latch ]
  %odd = and i32 %index, 1
  %lane = sext i32 %odd to i64
  %gid = add nuw i64 %g0, %lane
  %pa = getelementptr inbounds i32, ptr %a, i64 %gid
  %va = load i32, ptr %pa, align 4
  %vu = load i32, ptr %u, align 4
  %sum = add i32 %va, %vu
  %twice = mul i64 %gid, 2
  %pb = getelementptr inbounds i32, ptr %b, i64 %twice
  %vb = load i32, ptr %pb, align 4
  %q = udiv i32 %vb, %d
  store i32 %sum, ptr %u, align 4
  %unused = add i32 %vu, 1
  br label %simd.loop.latch
simd.loop.latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 4
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}
