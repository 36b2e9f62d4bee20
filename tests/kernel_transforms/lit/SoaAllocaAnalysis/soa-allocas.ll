; Private arrays whose every use allows one copy per lane side by side:
; element loads and stores through addresses of at most depth + 1 indices,
; safe intrinsics and constant memsets. Each function below holds one
; alloca; the printer lists every value of a supported one with the width
; of its base type (0 for a scalar).
;
; RUN: zemyx-opt -disable-output -passes='function(print<sycl-kernel-soa-alloca-analysis>)' %s 2>&1 | FileCheck %s --implicit-check-not=":  "

; CHECK-LABEL: SoA allocas of two_indices:
; CHECK-NEXT: 0: %a = alloca [16 x float]
; CHECK-NEXT: 0: %p = getelementptr [16 x float], ptr %a, i64 0, i64 %i
; CHECK-NEXT: 0: %v = load float, ptr %p
; CHECK-NEXT: 0: store float %v, ptr %a
; CHECK-NEXT: 0: call void @llvm.lifetime.start.p0(ptr %a)
; CHECK-NEXT: 0: call void @llvm.memset.p0.i64(ptr %a, i8 0, i64 64, i1 false)
define void @two_indices(i64 %i) {
  %a = alloca [16 x float]
  %p = getelementptr [16 x float], ptr %a, i64 0, i64 %i
  %v = load float, ptr %p
  store float %v, ptr %a
  call void @llvm.lifetime.start.p0(ptr %a)
  call void @llvm.memset.p0.i64(ptr %a, i8 0, i64 64, i1 false)
  ret void
}

; CHECK-LABEL: SoA allocas of three_indices:
; CHECK-NEXT: SoA allocas of nested:
; CHECK-NEXT: 0: %a = alloca [4 x [4 x i32]]
; CHECK-NEXT: 0: %p = getelementptr [4 x [4 x i32]], ptr %a, i64 0, i64 %i, i64 %i
define void @three_indices(i64 %i) {
  %a = alloca [16 x float]
  %p = getelementptr [2 x [16 x float]], ptr %a, i64 0, i64 %i, i64 0
  ret void
}
define void @nested(i64 %i) {
  %a = alloca [4 x [4 x i32]]
  %p = getelementptr [4 x [4 x i32]], ptr %a, i64 0, i64 %i, i64 %i
  ret void
}

; An address through a PHI or a select, passed to a function, copied by
; memcpy, set by a memset of a varying value, or stored (the alloca itself
; or an element's address): not supported. A value stored into it is.
; CHECK-LABEL: SoA allocas of phi:
; CHECK-NEXT: SoA allocas of select:
; CHECK-NEXT: SoA allocas of call:
; CHECK-NEXT: SoA allocas of memcpy:
; CHECK-NEXT: SoA allocas of varying_memset:
; CHECK-NEXT: SoA allocas of address_stored:
; CHECK-NEXT: SoA allocas of element_address_stored:
; CHECK-NEXT: SoA allocas of value_stored:
; CHECK-NEXT: 0: %a = alloca [4 x float]
; CHECK-NEXT: 0: store float %v, ptr %a
define void @phi(i1 %c) {
entry:
  %a = alloca [4 x float]
  br i1 %c, label %x, label %y
x:
  br label %y
y:
  %p = phi ptr [ %a, %entry ], [ null, %x ]
  ret void
}
define void @select(i1 %c) {
  %a = alloca [4 x float]
  %p = select i1 %c, ptr %a, ptr null
  ret void
}
declare void @use(ptr)
define void @call() {
  %a = alloca [4 x float]
  call void @use(ptr %a)
  ret void
}
define void @memcpy(ptr %src) {
  %a = alloca [4 x float]
  call void @llvm.memcpy.p0.p0.i64(ptr %a, ptr %src, i64 16, i1 false)
  ret void
}
define void @varying_memset(i8 %x) {
  %a = alloca [4 x float]
  call void @llvm.memset.p0.i64(ptr %a, i8 %x, i64 16, i1 false)
  ret void
}
define void @address_stored(ptr %out) {
  %a = alloca [4 x float]
  store ptr %a, ptr %out
  ret void
}
define void @element_address_stored(ptr %out, i64 %i) {
  %a = alloca [4 x float]
  %p = getelementptr [4 x float], ptr %a, i64 0, i64 %i
  store ptr %p, ptr %out
  ret void
}
define void @value_stored(float %v) {
  %a = alloca [4 x float]
  store float %v, ptr %a
  ret void
}

; A vector base has its lane count as width (it is not scalar-related); a
; cast is accepted for scalar bases only, and only when safe calls use it;
; a structure is never supported.
; CHECK-LABEL: SoA allocas of vector:
; CHECK-NEXT: 4: %a = alloca [2 x <4 x float>]
; CHECK-NEXT: 4: %p = getelementptr [2 x <4 x float>], ptr %a, i64 0, i64 %i
; CHECK-NEXT: 4: %v = load <4 x float>, ptr %p
; CHECK-NEXT: SoA allocas of vector_cast:
; CHECK-NEXT: SoA allocas of scalar_cast:
; CHECK-NEXT: 0: %a = alloca [8 x i32]
; CHECK-NEXT: 0: %g = addrspacecast ptr %a to ptr addrspace(4)
; CHECK-NEXT: 0: %i = call ptr @llvm.invariant.start.p4(i64 32, ptr addrspace(4) %g)
; CHECK-NEXT: SoA allocas of scalar_cast_loaded:
; CHECK-NEXT: SoA allocas of structure:
define void @vector(i64 %i) {
  %a = alloca [2 x <4 x float>]
  %p = getelementptr [2 x <4 x float>], ptr %a, i64 0, i64 %i
  %v = load <4 x float>, ptr %p
  ret void
}
define void @vector_cast() {
  %a = alloca <4 x float>
  %g = addrspacecast ptr %a to ptr addrspace(4)
  ret void
}
define void @scalar_cast() {
  %a = alloca [8 x i32]
  %g = addrspacecast ptr %a to ptr addrspace(4)
  %i = call ptr @llvm.invariant.start.p4(i64 32, ptr addrspace(4) %g)
  ret void
}
define void @scalar_cast_loaded() {
  %a = alloca [8 x i32]
  %g = addrspacecast ptr %a to ptr addrspace(4)
  %v = load i32, ptr addrspace(4) %g
  ret void
}
define void @structure() {
  %a = alloca { float, float }
  %p = getelementptr { float, float }, ptr %a, i64 0, i32 1
  ret void
}

declare void @llvm.lifetime.start.p0(ptr)
declare ptr @llvm.invariant.start.p4(i64, ptr addrspace(4))
declare void @llvm.memset.p0.i64(ptr, i8, i64, i1)
declare void @llvm.memcpy.p0.p0.i64(ptr, ptr, i64, i1)
