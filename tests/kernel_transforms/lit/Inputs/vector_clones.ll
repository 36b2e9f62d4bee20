; Hand-made vector clones in the form the vectoriser leaves them: a scalar
; kernel, its vector variant (8 work-items of the vectorisation dimension per
; call, "vectorized_width" 8, "scalar_kernel" back to the kernel) and its
; masked variant (the same with an <8 x i32> lane mask as last parameter).
; Each body adds its marker to the float cell of every work-item it runs:
; 1 the scalar body, 2 the vector body, 3 the masked body. A cell is
; x + 64 y + 4096 z for global ids x, y, z. The bodies are always-inline
; functions, so that every kernel reads its ids itself once they are inlined.
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare i64 @_Z13get_global_idj(i32)
declare <8 x float> @llvm.masked.load.v8f32.p1(ptr addrspace(1), i32, <8 x i1>, <8 x float>)
declare void @llvm.masked.store.v8f32.p1(<8 x float>, ptr addrspace(1), i32, <8 x i1>)
declare <8 x float> @llvm.masked.gather.v8f32.v8p1(<8 x ptr addrspace(1)>, i32, <8 x i1>, <8 x float>)
declare void @llvm.masked.scatter.v8f32.v8p1(<8 x float>, <8 x ptr addrspace(1)>, i32, <8 x i1>)

; The scalar body, shared by every kernel.
define internal void @scalar_body(ptr addrspace(1) %out) alwaysinline {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %y = call i64 @_Z13get_global_idj(i32 1)
  %z = call i64 @_Z13get_global_idj(i32 2)
  %y64 = mul i64 %y, 64
  %z4096 = mul i64 %z, 4096
  %xy = add i64 %x, %y64
  %i = add i64 %xy, %z4096
  %p = getelementptr float, ptr addrspace(1) %out, i64 %i
  %old = load float, ptr addrspace(1) %p, align 4
  %new = fadd float %old, 1.0
  store float %new, ptr addrspace(1) %p, align 4
  ret void
}

; Dimension 0 vector body: lanes are consecutive cells.
define internal void @vector_body(ptr addrspace(1) %out) alwaysinline {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %y = call i64 @_Z13get_global_idj(i32 1)
  %z = call i64 @_Z13get_global_idj(i32 2)
  %y64 = mul i64 %y, 64
  %z4096 = mul i64 %z, 4096
  %xy = add i64 %x, %y64
  %i = add i64 %xy, %z4096
  %p = getelementptr float, ptr addrspace(1) %out, i64 %i
  %old = load <8 x float>, ptr addrspace(1) %p, align 4
  %new = fadd <8 x float> %old, splat (float 2.0)
  store <8 x float> %new, ptr addrspace(1) %p, align 4
  ret void
}

define internal void @masked_body(ptr addrspace(1) %out, <8 x i32> %mask) alwaysinline {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %y = call i64 @_Z13get_global_idj(i32 1)
  %z = call i64 @_Z13get_global_idj(i32 2)
  %y64 = mul i64 %y, 64
  %z4096 = mul i64 %z, 4096
  %xy = add i64 %x, %y64
  %i = add i64 %xy, %z4096
  %p = getelementptr float, ptr addrspace(1) %out, i64 %i
  %on = icmp ne <8 x i32> %mask, zeroinitializer
  %old = call <8 x float> @llvm.masked.load.v8f32.p1(ptr addrspace(1) %p, i32 4, <8 x i1> %on, <8 x float> zeroinitializer)
  %new = fadd <8 x float> %old, splat (float 3.0)
  call void @llvm.masked.store.v8f32.p1(<8 x float> %new, ptr addrspace(1) %p, i32 4, <8 x i1> %on)
  ret void
}

; Dimension 1 bodies: lanes are 64 cells apart.
define internal void @vector_body_dim1(ptr addrspace(1) %out, <8 x i1> %on, float %marker) alwaysinline {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %y = call i64 @_Z13get_global_idj(i32 1)
  %z = call i64 @_Z13get_global_idj(i32 2)
  %z4096 = mul i64 %z, 4096
  %xz = add i64 %x, %z4096
  %ys.insert = insertelement <8 x i64> poison, i64 %y, i64 0
  %ys.splat = shufflevector <8 x i64> %ys.insert, <8 x i64> poison, <8 x i32> zeroinitializer
  %ys = add <8 x i64> %ys.splat, <i64 0, i64 1, i64 2, i64 3, i64 4, i64 5, i64 6, i64 7>
  %rows = mul <8 x i64> %ys, splat (i64 64)
  %xz.insert = insertelement <8 x i64> poison, i64 %xz, i64 0
  %xz.splat = shufflevector <8 x i64> %xz.insert, <8 x i64> poison, <8 x i32> zeroinitializer
  %cells = add <8 x i64> %rows, %xz.splat
  %ps = getelementptr float, ptr addrspace(1) %out, <8 x i64> %cells
  %old = call <8 x float> @llvm.masked.gather.v8f32.v8p1(<8 x ptr addrspace(1)> %ps, i32 4, <8 x i1> %on, <8 x float> zeroinitializer)
  %marker.insert = insertelement <8 x float> poison, float %marker, i64 0
  %markers = shufflevector <8 x float> %marker.insert, <8 x float> poison, <8 x i32> zeroinitializer
  %new = fadd <8 x float> %old, %markers
  call void @llvm.masked.scatter.v8f32.v8p1(<8 x float> %new, <8 x ptr addrspace(1)> %ps, i32 4, <8 x i1> %on)
  ret void
}

; Vector and masked variants, dimension 0.
define void @k_vm(ptr addrspace(1) %out) !no_barrier_path !1 !vectorized_kernel !10 !vectorized_masked_kernel !11 !kernel_arg_addr_space !20 !kernel_arg_access_qual !21 !kernel_arg_type !22 !kernel_arg_base_type !22 !kernel_arg_type_qual !23 !kernel_arg_name !24 {
  call void @scalar_body(ptr addrspace(1) %out)
  ret void
}
define void @k_vm.V(ptr addrspace(1) %out) !vectorized_width !2 !scalar_kernel !12 !vectorization_dimension !3 {
  call void @vector_body(ptr addrspace(1) %out)
  ret void
}
define void @k_vm.M(ptr addrspace(1) %out, <8 x i32> %mask) !vectorized_width !2 !scalar_kernel !12 !vectorization_dimension !3 {
  call void @masked_body(ptr addrspace(1) %out, <8 x i32> %mask)
  ret void
}

; A vector variant only.
define void @k_v(ptr addrspace(1) %out) !no_barrier_path !1 !vectorized_kernel !13 !kernel_arg_addr_space !20 !kernel_arg_access_qual !21 !kernel_arg_type !22 !kernel_arg_base_type !22 !kernel_arg_type_qual !23 !kernel_arg_name !24 {
  call void @scalar_body(ptr addrspace(1) %out)
  ret void
}
define void @k_v.V(ptr addrspace(1) %out) !vectorized_width !2 !scalar_kernel !14 !vectorization_dimension !3 {
  call void @vector_body(ptr addrspace(1) %out)
  ret void
}

; A masked variant only.
define void @k_m(ptr addrspace(1) %out) !no_barrier_path !1 !vectorized_masked_kernel !15 !kernel_arg_addr_space !20 !kernel_arg_access_qual !21 !kernel_arg_type !22 !kernel_arg_base_type !22 !kernel_arg_type_qual !23 !kernel_arg_name !24 {
  call void @scalar_body(ptr addrspace(1) %out)
  ret void
}
define void @k_m.M(ptr addrspace(1) %out, <8 x i32> %mask) !vectorized_width !2 !scalar_kernel !16 !vectorization_dimension !3 {
  call void @masked_body(ptr addrspace(1) %out, <8 x i32> %mask)
  ret void
}

; Vectorised along dimension 1, with an <8 x i1> mask.
define void @k_dim1(ptr addrspace(1) %out) !no_barrier_path !1 !vectorized_kernel !17 !vectorized_masked_kernel !18 !kernel_arg_addr_space !20 !kernel_arg_access_qual !21 !kernel_arg_type !22 !kernel_arg_base_type !22 !kernel_arg_type_qual !23 !kernel_arg_name !24 {
  call void @scalar_body(ptr addrspace(1) %out)
  ret void
}
define void @k_dim1.V(ptr addrspace(1) %out) !vectorized_width !2 !scalar_kernel !19 !vectorization_dimension !4 {
  call void @vector_body_dim1(ptr addrspace(1) %out, <8 x i1> splat (i1 true), float 2.0)
  ret void
}
define void @k_dim1.M(ptr addrspace(1) %out, <8 x i1> %mask) !vectorized_width !2 !scalar_kernel !19 !vectorization_dimension !4 {
  call void @vector_body_dim1(ptr addrspace(1) %out, <8 x i1> %mask, float 3.0)
  ret void
}

; A width the loops cannot step by: scalar loops, the variants go.
define void @k_width6(ptr addrspace(1) %out) !no_barrier_path !1 !vectorized_kernel !25 !kernel_arg_addr_space !20 !kernel_arg_access_qual !21 !kernel_arg_type !22 !kernel_arg_base_type !22 !kernel_arg_type_qual !23 !kernel_arg_name !24 {
  call void @scalar_body(ptr addrspace(1) %out)
  ret void
}
define void @k_width6.V(ptr addrspace(1) %out) !vectorized_width !5 !scalar_kernel !26 !vectorization_dimension !3 {
  call void @vector_body(ptr addrspace(1) %out)
  ret void
}

!sycl.kernels = !{!0}
; OpenCL C 3.0: the last group of a dimension may be smaller.
!opencl.ocl.version = !{!27}
!27 = !{i32 3, i32 0}
!0 = !{ptr @k_vm, ptr @k_v, ptr @k_m, ptr @k_dim1, ptr @k_width6}
!1 = !{i1 true}
!2 = !{i32 8}
!3 = !{i32 0}
!4 = !{i32 1}
!5 = !{i32 6}
!10 = !{ptr @k_vm.V}
!11 = !{ptr @k_vm.M}
!12 = !{ptr @k_vm}
!13 = !{ptr @k_v.V}
!14 = !{ptr @k_v}
!15 = !{ptr @k_m.M}
!16 = !{ptr @k_m}
!17 = !{ptr @k_dim1.V}
!18 = !{ptr @k_dim1.M}
!19 = !{ptr @k_dim1}
!20 = !{i32 1}
!21 = !{!"none"}
!22 = !{!"float*"}
!23 = !{!""}
!24 = !{!"out"}
!25 = !{ptr @k_width6.V}
!26 = !{ptr @k_width6}
