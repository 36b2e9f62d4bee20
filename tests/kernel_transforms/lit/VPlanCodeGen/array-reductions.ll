; Array reductions: every element of every lane's copy starts as the
; identity; after the loop each element of the copies is combined into the
; original. Copies kept one array per lane are combined W elements at a
; time, W the widest power of two that fits a register and the array, the
; rest one at a time; copies laid out as rows of lanes are reduced one row
; per element, from the original element.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s --check-prefixes=CHECK,AVX2
; RUN: zemyx-opt -S -mcpu=x86-64-v4 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s --check-prefixes=CHECK,AVX512

target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare i32 @llvm.smax.i32(i32, i32)
declare float @llvm.minimum.f32(float, float)
declare void @use(ptr)

; Ten floats picked by each lane (i mod 10): one array per lane; with
; 256-bit registers 8 elements at a time, then 2.
; CHECK-LABEL: define void @lane_floats(
; CHECK:         %r.vec = alloca [8 x [10 x float]]
; CHECK:       array.redn.init.loop:
; CHECK:         store float -0.000000e+00, ptr %cur.elem.ptr
; CHECK:         icmp ult i64 %next.array.redn.init.loop.idx, 10
; AVX2:        array.redn.final.main.loop:
; AVX2:          %orig.arr.ld = load <8 x float>, ptr %orig.arr.gep, align 4
; AVX2:          %priv.arr.ld.lane = load <8 x float>
; AVX2-NEXT:     %arr.fin.red = fadd <8 x float> %orig.arr.ld, %priv.arr.ld.lane
; AVX2:          store <8 x float> {{.*}}, ptr %orig.arr.gep, align 4
; AVX2:          icmp ult i64 %next.array.redn.final.main.loop.idx, 8
; AVX2:        array.redn.final.rem.loop:
; AVX2:          load float, ptr
; AVX2:          fadd float
; AVX2:          icmp ult i64 %next.array.redn.final.rem.loop.idx, 2
define void @lane_floats(ptr %a, ptr %r) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %r, float 0.0, i64 10) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %region ], [ %i.next, %loop ]
  %p = getelementptr inbounds float, ptr %a, i64 %i
  %v = load float, ptr %p
  %k = urem i64 %i, 10
  %q = getelementptr inbounds [10 x float], ptr %r, i64 0, i64 %k
  %e = load float, ptr %q
  %e.next = fadd float %e, %v
  store float %e.next, ptr %q
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Four doubles with 512-bit registers: 4 at a time, no remainder loop.
; AVX512-LABEL: define void @lane_doubles(
; AVX512:       array.redn.final.main.loop:
; AVX512:         %orig.arr.ld = load <4 x double>
; AVX512:         fadd <4 x double>
; AVX512-NOT:   array.redn.final.rem.loop
; AVX512:         ret void
define void @lane_doubles(ptr %a, ptr %r) "prefer-vector-width"="512" {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %r, double 0.0, i64 4) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %region ], [ %i.next, %loop ]
  %p = getelementptr inbounds double, ptr %a, i64 %i
  %v = load double, ptr %p
  %k = and i64 %i, 3
  %q = getelementptr inbounds [4 x double], ptr %r, i64 0, i64 %k
  %e = load double, ptr %q
  %e.next = fadd double %e, %v
  store double %e.next, ptr %q
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Every element updated by an inner loop, alike on all lanes: the copies
; are rows of lanes, filled by one loop over VF * N elements and reduced
; one row per element. A signed max starts each element at the smallest
; value and combines the row's maximum with the original's.
; CHECK-LABEL: define void @rows_smax(
; CHECK:         %r.soa = alloca [6 x [8 x i32]]
; CHECK:       array.redn.init.loop:
; CHECK:         %cur.elem.ptr = getelementptr i32, ptr %r.soa, i64 %array.redn.init.loop.idx
; CHECK-NEXT:    store i32 -2147483648, ptr %cur.elem.ptr
; CHECK:         icmp ult i64 %next.array.redn.init.loop.idx, 48
; CHECK:       soa.array.redn.final.loop:
; CHECK:         [[ROW:%.*]] = getelementptr [6 x [8 x i32]], ptr %r.soa, i64 0, i64 %soa.array.redn.final.loop.idx
; CHECK-NEXT:    %priv.arr.lanes = load <8 x i32>, ptr [[ROW]]
; CHECK:         %orig.arr.ld = load i32, ptr %orig.arr.gep
; CHECK-NEXT:    [[RED:%.*]] = call i32 @llvm.vector.reduce.smax.v8i32(<8 x i32> %priv.arr.lanes)
; CHECK-NEXT:    [[FIN:%.*]] = call i32 @llvm.smax.i32(i32 %orig.arr.ld, i32 [[RED]])
; CHECK-NEXT:    store i32 [[FIN]], ptr %orig.arr.gep
; CHECK:         icmp ult i64 %next.soa.array.redn.final.loop.idx, 6
define void @rows_smax(ptr %a, ptr %out) {
entry:
  %r = alloca [6 x i32], align 4
  call void @llvm.memcpy.p0.p0.i64(ptr %r, ptr %out, i64 24, i1 false)
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.REDUCTION.MAX:TYPED"(ptr %r, i32 0, i64 6) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %region ], [ %i.next, %latch ]
  %row = mul i64 %i, 6
  br label %inner
inner:
  %j = phi i64 [ 0, %loop ], [ %j.next, %inner ]
  %ai = add i64 %row, %j
  %p = getelementptr inbounds i32, ptr %a, i64 %ai
  %v = load i32, ptr %p
  %q = getelementptr inbounds [6 x i32], ptr %r, i64 0, i64 %j
  %e = load i32, ptr %q
  %e.next = call i32 @llvm.smax.i32(i32 %e, i32 %v)
  store i32 %e.next, ptr %q
  %j.next = add nuw nsw i64 %j, 1
  %jc = icmp ult i64 %j.next, 6
  br i1 %jc, label %inner, label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  call void @llvm.memcpy.p0.p0.i64(ptr %out, ptr %r, i64 24, i1 false)
  ret void
}

; Loops whose updates are not the clause's operation, or that read an
; element's partial value or pass the array on, stay scalar.
; CHECK-LABEL: define void @clause_add_loop_mul(
; CHECK-NOT:     <{{[0-9]+}} x
; CHECK:         ret void
define void @clause_add_loop_mul(ptr %a, ptr %r) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %r, i32 0, i64 4) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %region ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %k = and i64 %i, 3
  %q = getelementptr inbounds [4 x i32], ptr %r, i64 0, i64 %k
  %e = load i32, ptr %q
  %e.next = mul i32 %e, %v
  store i32 %e.next, ptr %q
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @element_minus_running(
; CHECK-NOT:     <{{[0-9]+}} x
; CHECK:         ret void
define void @element_minus_running(ptr %a, ptr %r) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.REDUCTION.SUB:TYPED"(ptr %r, i32 0, i64 4) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %region ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %k = and i64 %i, 3
  %q = getelementptr inbounds [4 x i32], ptr %r, i64 0, i64 %k
  %e = load i32, ptr %q
  %e.next = sub i32 %v, %e
  store i32 %e.next, ptr %q
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @partial_read(
; CHECK-NOT:     <{{[0-9]+}} x
; CHECK:         ret void
define void @partial_read(ptr %a, ptr %r, ptr %out) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %r, i32 0, i64 4) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %region ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %k = and i64 %i, 3
  %q = getelementptr inbounds [4 x i32], ptr %r, i64 0, i64 %k
  %e = load i32, ptr %q
  %e.next = add i32 %e, %v
  store i32 %e.next, ptr %q
  %o = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %e, ptr %o
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @passed_on(
; CHECK-NOT:     <{{[0-9]+}} x
; CHECK:         ret void
define void @passed_on(ptr %a, ptr %r) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %r, i32 0, i64 4) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %region ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %k = and i64 %i, 3
  %q = getelementptr inbounds [4 x i32], ptr %r, i64 0, i64 %k
  %e = load i32, ptr %q
  %e.next = add i32 %e, %v
  store i32 %e.next, ptr %q
  call void @use(ptr %r)
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

declare void @llvm.memcpy.p0.p0.i64(ptr, ptr, i64, i1)

; An array whose sixteen copies would take more bits than a 64-bit size
; holds: the loop stays scalar rather than allocate a wrapped size.
; CHECK-LABEL: define void @huge_array(
; CHECK-NOT:     alloca [16 x
; CHECK:         %e.next = add i32 %e, %v
; CHECK-NOT:     array.redn.init.loop
; CHECK:         ret void
define void @huge_array(ptr %a, ptr %r) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16), "QUAL.OMP.REDUCTION.ADD:TYPED"(ptr %r, i32 0, i64 144115188075855872) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %region ], [ %i.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %q = getelementptr inbounds [144115188075855872 x i32], ptr %r, i64 0, i64 %i
  %e = load i32, ptr %q
  %e.next = add i32 %e, %v
  store i32 %e.next, ptr %q
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
