; Structure-of-arrays layout of private memory: which privates are safe and
; profitable, and the shapes their addresses get.
;
; RUN: zemyx-opt -passes='print<vplan-soa>' -vplan-import-orig-bb-names -vplan-da-print-largest-vf=4 -disable-output %s 2>&1 | FileCheck %s
; RUN: zemyx-opt -passes='print<vplan-soa>' -vplan-import-orig-bb-names -vplan-da-print-largest-vf=4 -vplan-enable-soa-phis=false -disable-output %s 2>&1 | FileCheck %s --check-prefix=NOPHI

; A private int is always given the layout; arrays of aggregates and
; structures never; an array indexed with values equal in all lanes is, one
; indexed per lane is safe but gains nothing. Escapes (stores of the address,
; calls, integers), accesses of another size or volatile ones, and merges
; with outside pointers make it unsafe; merged privates share one decision.
; Byte offsets that are whole elements take the element form first.
; With "vplan-enable-soa-phis" off any phi or select on the address refuses.

; CHECK-LABEL: Divergence of function 'scalar_int' (largest VF 4, SOA):
; CHECK:       %vp.x: Strided 4 soa-safe soa-profitable{{$}}
; CHECK-LABEL: Divergence of function 'acc_uniform' (largest VF 4, SOA):
; CHECK:       %vp.acc: SOAUnitStride 4 soa-safe soa-profitable{{$}}
; CHECK:       %vp.e: SOAUnitStride 4{{$}}
; CHECK:       %vp.old: Random unit-stride{{$}}
; CHECK:       store: SOAUnitStride 4 unit-stride{{$}}
; CHECK-LABEL: Divergence of function 'array_of_structs' (largest VF 4, SOA):
; CHECK:       %vp.x: Strided 32 soa-unsafe{{$}}
; CHECK-LABEL: Divergence of function 'structure' (largest VF 4, SOA):
; CHECK:       %vp.x: Strided 8 soa-unsafe{{$}}
; CHECK-LABEL: Divergence of function 'array_of_vectors' (largest VF 4, SOA):
; CHECK:       %vp.x: Strided 64 soa-unsafe{{$}}
; CHECK-LABEL: Divergence of function 'acc_lane_index' (largest VF 4, SOA):
; CHECK:       %vp.acc: Strided 32 soa-safe{{$}}
; CHECK:       %vp.e: Random{{$}}
; CHECK-LABEL: Divergence of function 'address_stored' (largest VF 4, SOA):
; CHECK:       %vp.acc: Strided 32 soa-unsafe{{$}}
; CHECK-LABEL: Divergence of function 'address_to_call' (largest VF 4, SOA):
; CHECK:       %vp.acc: Strided 32 soa-unsafe{{$}}
; CHECK-LABEL: Divergence of function 'lifetime_marker' (largest VF 4, SOA):
; CHECK:       %vp.acc: SOAUnitStride 4 soa-safe soa-profitable{{$}}
; CHECK-LABEL: Divergence of function 'wider_load' (largest VF 4, SOA):
; CHECK:       %vp.x: Strided 32 soa-unsafe{{$}}
; CHECK-LABEL: Divergence of function 'volatile_access' (largest VF 4, SOA):
; CHECK:       %vp.x: Strided 32 soa-unsafe{{$}}
; CHECK-LABEL: Divergence of function 'address_to_integer' (largest VF 4, SOA):
; CHECK:       %vp.x: Strided 32 soa-unsafe{{$}}
; CHECK-LABEL: Divergence of function 'select_address' (largest VF 4, SOA):
; CHECK:       %vp.x: SOAUnitStride 4 soa-safe soa-profitable{{$}}
; CHECK-LABEL: Divergence of function 'merge_with_outside' (largest VF 4, SOA):
; CHECK:       %vp.x: Strided 32 soa-unsafe{{$}}
; CHECK-LABEL: Divergence of function 'merged_one_escapes' (largest VF 4, SOA):
; CHECK:       %vp.y: Strided 32 soa-unsafe{{$}}
; CHECK:       %vp.x: Strided 32 soa-unsafe{{$}}
; CHECK-LABEL: Divergence of function 'merged_both_safe' (largest VF 4, SOA):
; CHECK:       %vp.y: SOAUnitStride 4 soa-safe soa-profitable{{$}}
; CHECK:       %vp.x: SOAUnitStride 4 soa-safe soa-profitable{{$}}
; CHECK:       %vp.e: SOARandom{{$}}
; CHECK-LABEL: Divergence of function 'use_after_loop' (largest VF 4, SOA):
; CHECK:       %vp.acc: SOAUnitStride 4 soa-safe soa-profitable{{$}}
; CHECK-LABEL: Divergence of function 'byte_offsets' (largest VF 4, SOA):
; CHECK:       %vp.acc: SOAUnitStride 4 soa-safe soa-profitable{{$}}
; CHECK:       %vp.e: SOAUnitStride 4{{$}}
; CHECK:       %vp.old: Random unit-stride{{$}}
; CHECK:       store: SOAUnitStride 4 unit-stride{{$}}
; CHECK-LABEL: Divergence of function 'element_offsets' (largest VF 4, SOA):
; CHECK:       %vp.acc: SOAUnitStride 4 soa-safe soa-profitable{{$}}
; CHECK:       %vp.e: SOAUnitStride 4{{$}}
; CHECK:       %vp.old: Random unit-stride{{$}}
; CHECK:       store: SOAUnitStride 4 unit-stride{{$}}
; CHECK-LABEL: Divergence of function 'byte_offset_inside_element' (largest VF 4, SOA):
; CHECK:       %vp.acc: Strided 32 soa-unsafe{{$}}

; NOPHI-LABEL: Divergence of function 'acc_uniform' (largest VF 4, SOA):
; NOPHI:       %vp.acc: SOAUnitStride 4 soa-safe soa-profitable{{$}}
; NOPHI-LABEL: Divergence of function 'select_address' (largest VF 4, SOA):
; NOPHI:       %vp.x: Strided 32 soa-unsafe{{$}}
; NOPHI-LABEL: Divergence of function 'merged_both_safe' (largest VF 4, SOA):
; NOPHI:       %vp.y: Strided 32 soa-unsafe{{$}}
; NOPHI:       %vp.x: Strided 32 soa-unsafe{{$}}

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare i16 @llvm.vplan.laneid()
declare void @llvm.lifetime.start.p0(ptr)
declare void @use(ptr)

define void @scalar_int(ptr %a, i64 %n) {
entry:
  %x = alloca i32
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.PRIVATE:TYPED"(ptr %x, i32 0, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  store i32 %v, ptr %x
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @acc_uniform(ptr %a, i64 %n, i64 %k) {
entry:
  %acc = alloca [8 x float]
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.PRIVATE:TYPED"(ptr %acc, [8 x float] zeroinitializer, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  %v = load float, ptr %p
  %e = getelementptr [8 x float], ptr %acc, i64 0, i64 %k
  %old = load float, ptr %e
  %s = fadd float %old, %v
  store float %s, ptr %e
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @array_of_structs(ptr %a, i64 %n, i64 %k) {
entry:
  %x = alloca [4 x {i32, i32}]
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.PRIVATE:TYPED"(ptr %x, [4 x {i32, i32}] zeroinitializer, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %e = getelementptr [4 x {i32, i32}], ptr %x, i64 0, i64 %k, i32 0
  store i32 0, ptr %e
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @structure(ptr %a, i64 %n, i64 %k) {
entry:
  %x = alloca {i32, float}
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.PRIVATE:TYPED"(ptr %x, {i32, float} zeroinitializer, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %e = getelementptr {i32, float}, ptr %x, i64 0, i32 1
  store float 0.0, ptr %e
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @array_of_vectors(ptr %a, i64 %n, i64 %k) {
entry:
  %x = alloca [4 x <4 x float>]
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.PRIVATE:TYPED"(ptr %x, [4 x <4 x float>] zeroinitializer, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %e = getelementptr [4 x <4 x float>], ptr %x, i64 0, i64 %k
  store <4 x float> zeroinitializer, ptr %e
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @acc_lane_index(ptr %a, i64 %n, i64 %k) {
entry:
  %acc = alloca [8 x float]
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.PRIVATE:TYPED"(ptr %acc, [8 x float] zeroinitializer, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %j = and i64 %i, 7
  %e = getelementptr [8 x float], ptr %acc, i64 0, i64 %j
  store float 1.0, ptr %e
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @address_stored(ptr %a, i64 %n, i64 %k) {
entry:
  %acc = alloca [8 x float]
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.PRIVATE:TYPED"(ptr %acc, [8 x float] zeroinitializer, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %e = getelementptr [8 x float], ptr %acc, i64 0, i64 %k
  store float 1.0, ptr %e
  store ptr %e, ptr %a
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @address_to_call(ptr %a, i64 %n, i64 %k) {
entry:
  %acc = alloca [8 x float]
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.PRIVATE:TYPED"(ptr %acc, [8 x float] zeroinitializer, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %e = getelementptr [8 x float], ptr %acc, i64 0, i64 %k
  store float 1.0, ptr %e
  call void @use(ptr %acc)
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @lifetime_marker(ptr %a, i64 %n, i64 %k) {
entry:
  %acc = alloca [8 x float]
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.PRIVATE:TYPED"(ptr %acc, [8 x float] zeroinitializer, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  call void @llvm.lifetime.start.p0(ptr %acc)
  %e = getelementptr [8 x float], ptr %acc, i64 0, i64 %k
  store float 1.0, ptr %e
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @wider_load(ptr %a, i64 %n, i64 %k) {
entry:
  %x = alloca [8 x i32]
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.PRIVATE:TYPED"(ptr %x, [8 x i32] zeroinitializer, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %e = getelementptr [8 x i32], ptr %x, i64 0, i64 %k
  store i32 1, ptr %e
  %w = load i64, ptr %e
  store i64 %w, ptr %a
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @volatile_access(ptr %a, i64 %n, i64 %k) {
entry:
  %x = alloca [8 x i32]
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.PRIVATE:TYPED"(ptr %x, [8 x i32] zeroinitializer, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %e = getelementptr [8 x i32], ptr %x, i64 0, i64 %k
  store volatile i32 1, ptr %e
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @address_to_integer(ptr %a, i64 %n, i64 %k) {
entry:
  %x = alloca [8 x i32]
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.PRIVATE:TYPED"(ptr %x, [8 x i32] zeroinitializer, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %e = getelementptr [8 x i32], ptr %x, i64 0, i64 %k
  store i32 1, ptr %e
  %pi = ptrtoint ptr %e to i64
  store i64 %pi, ptr %a
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @select_address(ptr %a, i64 %n, i64 %k) {
entry:
  %x = alloca [8 x i32]
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.PRIVATE:TYPED"(ptr %x, [8 x i32] zeroinitializer, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %e0 = getelementptr [8 x i32], ptr %x, i64 0, i64 0
  %e1 = getelementptr [8 x i32], ptr %x, i64 0, i64 1
  %u = icmp eq i64 %k, 0
  %e = select i1 %u, ptr %e0, ptr %e1
  store i32 1, ptr %e
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @merge_with_outside(ptr %a, i64 %n, i64 %k) {
entry:
  %x = alloca [8 x i32]
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.PRIVATE:TYPED"(ptr %x, [8 x i32] zeroinitializer, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %u = icmp eq i64 %k, 0
  %e = select i1 %u, ptr %x, ptr %a
  store i32 1, ptr %e
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @merged_one_escapes(ptr %a, i64 %n, i64 %k) {
entry:
  %x = alloca [8 x i32]
  %y = alloca [8 x i32]
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.PRIVATE:TYPED"(ptr %x, [8 x i32] zeroinitializer, i32 1), "QUAL.OMP.PRIVATE:TYPED"(ptr %y, [8 x i32] zeroinitializer, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %u = icmp eq i64 %k, 0
  br i1 %u, label %l, label %r
l:
  call void @use(ptr %y)
  br label %m
r:
  br label %m
m:
  %p = phi ptr [%x, %l], [%y, %r]
  %e = getelementptr [8 x i32], ptr %p, i64 0, i64 %k
  store i32 1, ptr %e
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @merged_both_safe(ptr %a, i64 %n, i64 %k) {
entry:
  %x = alloca [8 x i32]
  %y = alloca [8 x i32]
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.PRIVATE:TYPED"(ptr %x, [8 x i32] zeroinitializer, i32 1), "QUAL.OMP.PRIVATE:TYPED"(ptr %y, [8 x i32] zeroinitializer, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %j = and i64 %i, 7
  %ex = getelementptr [8 x i32], ptr %x, i64 0, i64 %k
  store i32 2, ptr %ex
  %u = icmp eq i64 %k, 0
  br i1 %u, label %l, label %r
l:
  br label %m
r:
  br label %m
m:
  %p = phi ptr [%x, %l], [%y, %r]
  %e = getelementptr [8 x i32], ptr %p, i64 0, i64 %j
  store i32 1, ptr %e
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @use_after_loop(ptr %a, i64 %n, i64 %k) {
entry:
  %acc = alloca [8 x float]
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.PRIVATE:TYPED"(ptr %acc, [8 x float] zeroinitializer, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %e = getelementptr [8 x float], ptr %acc, i64 0, i64 %k
  store float 1.0, ptr %e
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  call void @use(ptr %acc)
  ret void
}

define void @byte_offsets(ptr %a, i64 %n, i64 %k) {
entry:
  %acc = alloca [8 x float]
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.PRIVATE:TYPED"(ptr %acc, [8 x float] zeroinitializer, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %e = getelementptr i8, ptr %acc, i64 12
  %old = load float, ptr %e
  %s = fadd float %old, 1.0
  store float %s, ptr %e
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @element_offsets(ptr %a, i64 %n, i64 %k) {
entry:
  %acc = alloca [8 x float]
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.PRIVATE:TYPED"(ptr %acc, [8 x float] zeroinitializer, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %e = getelementptr float, ptr %acc, i64 3
  %old = load float, ptr %e
  %s = fadd float %old, 1.0
  store float %s, ptr %e
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @byte_offset_inside_element(ptr %a, i64 %n, i64 %k) {
entry:
  %acc = alloca [8 x float]
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.PRIVATE:TYPED"(ptr %acc, [8 x float] zeroinitializer, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %latch]
  %e = getelementptr i8, ptr %acc, i64 6
  store i16 1, ptr %e
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
