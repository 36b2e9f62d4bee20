; The main vector loop unrolled by the chosen factor. A re-associable sum
; gets one new initialiser and one accumulator phi per extra copy, combined
; pairwise after the loop; a sum without re-association and the induction
; run serially, each copy reading the previous copy's value. The source
; loop of an unrolled plan is marked unrolled; at factor 1 nothing changes.
;
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=unrolled -vplan-force-uf=4 -disable-output %s 2>&1 | FileCheck %s --check-prefix=UF4
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=unrolled -vplan-force-uf=3 -disable-output %s 2>&1 | FileCheck %s --check-prefix=UF3
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=unrolled -vplan-force-uf=4 -vplan-enable-partial-sums=false -disable-output %s 2>&1 | FileCheck %s --check-prefix=SERIAL
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=unrolled -vplan-force-uf=1 -disable-output %s 2>&1 | FileCheck %s --check-prefix=UF1

target triple = "x86_64-unknown-linux-gnu"
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; UF1:       main: vector, VF 8, UF 1
; UF1-NOT:   source loop: unroll disabled
; UF1:       vector trip count unroll factor: 1

; UF4-LABEL: Planner of function 'fsum':
; UF4:         main: vector, VF 8, UF 4
; UF4:         source loop: unroll disabled
; UF4-NEXT:    vector trip count unroll factor: 4
; UF4:         float [[INIT:%[0-9]+]] = ReductionInit float -0.000000e+00
; UF4-NEXT:    float %vp.sred.init = ReductionInit float -0.000000e+00
; UF4:         i64 %vp.i = phi [ i64 %vp.i.ind.init, BB1 ], [ i64 %vp.i.next.u3, [[LATCH:cloned.BB[0-9]+]] ]
; UF4-NEXT:    float %vp.s.psum = phi [ float [[INIT]], BB1 ], [ float %vp.s.next.u1, [[LATCH]] ]
; UF4-NEXT:    float %vp.s.psum.u1 = phi [ float [[INIT]], BB1 ], [ float %vp.s.next.u2, [[LATCH]] ]
; UF4-NEXT:    float %vp.s.psum.u2 = phi [ float [[INIT]], BB1 ], [ float %vp.s.next.u3, [[LATCH]] ]
; UF4-NEXT:    float %vp.s = phi [ float %vp.sred.init, BB1 ], [ float %vp.s.next, [[LATCH]] ]
; UF4-NOT:     phi
; UF4:         float %vp.s.next = fadd reassoc float %vp.s, float %vp.v
; UF4:         float %vp.s.next.u3 = fadd reassoc float %vp.s.psum.u2, float %vp.v.u3
; UF4:         br BB2, BB3, i1 %vp.vector.loop.exitcond.u3
; UF4:         i64 %vp.i.next.u1 = add nuw nsw i64 %vp.i.next, i64 %vp.i.ind.init.step
; UF4:       BB3: ; preds: [[LATCH]]
; UF4-NEXT:    float [[AB:%[0-9]+]] = fadd float %vp.s.next, float %vp.s.next.u1
; UF4-NEXT:    float [[CD:%[0-9]+]] = fadd float %vp.s.next.u2, float %vp.s.next.u3
; UF4-NEXT:    float [[ALL:%[0-9]+]] = fadd float [[AB]], float [[CD]]
; UF4-NEXT:    float %vp.sred.final = ReductionFinal reassoc float [[ALL]], float %vp.livein.0
; UF4:         Loop at depth 1: header BB2, latch [[LATCH]], blocks BB2, cloned.BB{{[0-9]+}}, cloned.BB{{[0-9]+}}, cloned.BB{{[0-9]+}}{{$}}

; UF3-LABEL: Planner of function 'fsum':
; UF3:         vector trip count unroll factor: 3
; UF3:       {{^}}BB3: ; preds: cloned.BB{{[0-9]+}}
; UF3-NEXT:    float [[AB:%[0-9]+]] = fadd float %vp.s.next, float %vp.s.next.u1
; UF3-NEXT:    float [[ALL:%[0-9]+]] = fadd float [[AB]], float %vp.s.next.u2
; UF3-NEXT:    float %vp.sred.final = ReductionFinal reassoc float [[ALL]], float %vp.livein.0

; Without partial sums every copy reads the previous copy's sum.
; SERIAL-LABEL: Planner of function 'fsum':
; SERIAL-NOT:    psum
; SERIAL:        float %vp.s = phi [ float %vp.sred.init, BB1 ], [ float %vp.s.next.u3, cloned.BB{{[0-9]+}} ]
; SERIAL:        float %vp.s.next.u1 = fadd reassoc float %vp.s.next, float %vp.v.u1
; SERIAL:        float %vp.s.next.lcssa = phi [ float %vp.s.next.u3, cloned.BB{{[0-9]+}} ]
; SERIAL-NEXT:   float %vp.sred.final = ReductionFinal reassoc float %vp.s.next.lcssa, float %vp.livein.0
define float @fsum(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %s = phi float [0.0, %region], [%s.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  %v = load float, ptr %p
  %s.next = fadd reassoc float %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %r = phi float [%s.next, %loop]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret float %r
}

; A sum without re-association stays one serial chain.
; UF4-LABEL: Planner of function 'strict':
; UF4-NOT:     psum
; UF4:         float %vp.s.next.u1 = fadd float %vp.s.next, float %vp.v.u1
; UF4-NOT:     psum
; UF4:       Loops:
define float @strict(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %s = phi float [0.0, %region], [%s.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  %v = load float, ptr %p
  %s.next = fadd float %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %r = phi float [%s.next, %loop]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret float %r
}

; Partials of a difference were each subtracted from their own start: they
; are added up.
; UF4-LABEL: Planner of function 'isub':
; UF4:       {{^}}BB{{[0-9]+}}: ; preds: cloned.BB{{[0-9]+}}
; UF4-NEXT:    i32 [[AB:%[0-9]+]] = add i32 %vp.s.next, i32 %vp.s.next.u1
; UF4-NEXT:    i32 [[CD:%[0-9]+]] = add i32 %vp.s.next.u2, i32 %vp.s.next.u3
; UF4-NEXT:    i32 [[ALL:%[0-9]+]] = add i32 [[AB]], i32 [[CD]]
define i32 @isub(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %s = phi i32 [100, %region], [%s.next, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %s.next = sub i32 %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %r = phi i32 [%s.next, %loop]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret i32 %r
}

; A latch compare with the bound first: the vector loop's exit test takes
; its vector trip count, which counts trips of the unrolled loop.
; UF4-LABEL: Planner of function 'bound_first':
; UF4:         main: vector, VF 8, UF 4
; UF4:         vector trip count unroll factor: 4
; UF4:         i1 %vp.vector.loop.exitcond.u3 = icmp ult i64 %vp.i.next.u3, i64 %vp.vector.trip.count
define float @bound_first(ptr %a, i64 %n) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %s = phi float [0.0, %region], [%s.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  %v = load float, ptr %p
  %s.next = fadd reassoc float %s, %v
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ugt i64 %n, %i.next
  br i1 %c, label %loop, label %exit
exit:
  %r = phi float [%s.next, %loop]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret float %r
}
