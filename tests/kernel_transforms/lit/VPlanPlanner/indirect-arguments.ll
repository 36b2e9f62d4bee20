; Calls whose vector form takes an output pointer as one pointer to a vector
; of the lanes' values: a pointer that does not address consecutive lanes
; gets a private copy the call writes, stored through the original pointer
; right after the call. Shapes this does not rewrite keep the loop scalar.
;
; RUN: zemyx-opt -mcpu=x86-64-v3 -passes='vplan-planner-test' -vplan-planner-test-stop=early -disable-output %s 2>&1 | FileCheck %s

target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare void @llvm.fpbuiltin.sincos.f32(float, ptr, ptr)
declare void @llvm.fpbuiltin.sincos.f64(double, ptr, ptr)
declare void @llvm.fpbuiltin.sincos.p1(float, ptr addrspace(1), ptr addrspace(1))
declare void @llvm.fpbuiltin.sincos.i32(i32, ptr, ptr)
declare void @sincos_like(float, ptr, ptr)
declare void @llvm.fpbuiltin.sincospi.f32(float, ptr, ptr)
declare void @llvm.fpbuiltin.sincos()

; The sine goes to every second element: copied; the cosine goes to
; consecutive elements: passed as it is.
; CHECK-LABEL: Planner of function 'strided':
; CHECK:         VFs: [2, 4, 8, 16]
; CHECK:       BB{{[0-9]+}}: ; preds: (none)
; CHECK-NEXT:    ptr %vp.priv.arg = AllocatePrivate
; CHECK-NEXT:    br BB
; CHECK:         call float %vp.x, ptr %vp.priv.arg, ptr %vp.pc, ptr @llvm.fpbuiltin.sincos.f32
; CHECK-NEXT:    float %vp.load = load ptr %vp.priv.arg, align 4
; CHECK-NEXT:    store float %vp.load, ptr %vp.ps, align 4
; CHECK-NEXT:    i64 %vp.i.next = add
define void @strided(ptr %a, ptr %s, ptr %c) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  %x = load float, ptr %p
  %i2 = mul i64 %i, 2
  %ps = getelementptr float, ptr %s, i64 %i2
  %pc = getelementptr float, ptr %c, i64 %i
  call void @llvm.fpbuiltin.sincos.f32(float %x, ptr %ps, ptr %pc)
  %i.next = add nuw nsw i64 %i, 1
  %cmp = icmp ult i64 %i.next, 100
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Both results to one address for every lane, on doubles: two copies of
; the double's alignment, stored in argument order.
; CHECK-LABEL: Planner of function 'uniform_doubles':
; CHECK:         ptr %vp.priv.arg = AllocatePrivate
; CHECK-NEXT:    ptr %vp.priv.arg{{[.0-9]*}} = AllocatePrivate
; CHECK:         call double %vp.x, ptr %vp.priv.arg, ptr %vp.priv.arg{{[.0-9]*}}, ptr @llvm.fpbuiltin.sincos.f64
; CHECK-NEXT:    double %vp.load = load ptr %vp.priv.arg, align 8
; CHECK-NEXT:    store double %vp.load, ptr %vp.s, align 8
; CHECK-NEXT:    double %vp.load{{[.0-9]*}} = load ptr %vp.priv.arg{{[.0-9]*}}, align 8
; CHECK-NEXT:    store double %vp.load{{[.0-9]*}}, ptr %vp.c, align 8
define void @uniform_doubles(ptr %a, ptr %s, ptr %c) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr double, ptr %a, i64 %i
  %x = load double, ptr %p
  call void @llvm.fpbuiltin.sincos.f64(double %x, ptr %s, ptr %c)
  %i.next = add nuw nsw i64 %i, 1
  %cmp = icmp ult i64 %i.next, 100
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Consecutive elements, and other functions of the same signature: nothing
; changes.
; CHECK-LABEL: Planner of function 'untouched':
; CHECK-NOT:     priv.arg
; CHECK:         call float %vp.x, ptr %vp.ps, ptr %vp.pc, ptr @llvm.fpbuiltin.sincos.f32
; CHECK:         call float %vp.x, ptr %vp.ps2, ptr %vp.ps2, ptr @sincos_like
; CHECK:         call float %vp.x, ptr %vp.ps2, ptr %vp.ps2, ptr @llvm.fpbuiltin.sincospi.f32
; CHECK-NOT:     priv.arg
; CHECK-LABEL: Planner of function 'other_space':
define void @untouched(ptr %a, ptr %s, ptr %c) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  %x = load float, ptr %p
  %ps = getelementptr float, ptr %s, i64 %i
  %pc = getelementptr float, ptr %c, i64 %i
  call void @llvm.fpbuiltin.sincos.f32(float %x, ptr %ps, ptr %pc)
  %i2 = mul i64 %i, 2
  %ps2 = getelementptr float, ptr %s, i64 %i2
  call void @sincos_like(float %x, ptr %ps2, ptr %ps2)
  call void @llvm.fpbuiltin.sincospi.f32(float %x, ptr %ps2, ptr %ps2)
  %i.next = add nuw nsw i64 %i, 1
  %cmp = icmp ult i64 %i.next, 100
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A pointer outside private memory's address space cannot take a private
; in its place: refused, the plan not rewritten.
; CHECK-NEXT:  SIMD loop at 'loop' (#[[#]])
; CHECK-NEXT:    VFs: [2, 4, 8, 16]
; CHECK-NEXT:    bail-out: remark 15436 level 3: "loop was not vectorized:  "
define void @other_space(ptr %a, ptr addrspace(1) %s, ptr addrspace(1) %c) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr float, ptr %a, i64 %i
  %x = load float, ptr %p
  %i2 = mul i64 %i, 2
  %ps = getelementptr float, ptr addrspace(1) %s, i64 %i2
  %pc = getelementptr float, ptr addrspace(1) %c, i64 %i2
  call void @llvm.fpbuiltin.sincos.p1(float %x, ptr addrspace(1) %ps, ptr addrspace(1) %pc)
  %i.next = add nuw nsw i64 %i, 1
  %cmp = icmp ult i64 %i.next, 100
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A first argument that is not a floating-point value gives no type for the
; copies: refused.
; CHECK-LABEL: Planner of function 'integer_argument':
; CHECK-NEXT:  SIMD loop at 'loop' (#[[#]])
; CHECK-NEXT:    VFs: [2, 4, 8, 16]
; CHECK-NEXT:    bail-out: remark 15436 level 3: "loop was not vectorized:  "
define void @integer_argument(ptr %a, ptr %s, ptr %c) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  %p = getelementptr i32, ptr %a, i64 %i
  %x = load i32, ptr %p
  call void @llvm.fpbuiltin.sincos.i32(i32 %x, ptr %s, ptr %c)
  %i.next = add nuw nsw i64 %i, 1
  %cmp = icmp ult i64 %i.next, 100
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A call without arguments: refused, not read past its operands.
; CHECK-LABEL: Planner of function 'no_arguments':
; CHECK-NEXT:  SIMD loop at 'loop' (#[[#]])
; CHECK-NEXT:    VFs: [2, 4, 8]
; CHECK-NEXT:    bail-out: remark 15436 level 3: "loop was not vectorized:  "
define void @no_arguments() {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [0, %region], [%i.next, %loop]
  call void @llvm.fpbuiltin.sincos()
  %i.next = add nuw nsw i64 %i, 1
  %cmp = icmp ult i64 %i.next, 100
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
