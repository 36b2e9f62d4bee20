; Hand-made vector clones whose first vector load carries the vectoriser's
; "zemyx.preferred_alignment". Bodies add their marker to the float cell of
; each work-item they run: 1 the scalar body, 3 the masked body, and the
; vector body 2 when its load is 32-byte aligned, 20 when it is not (every
; vector iteration after the peel must be aligned; LLVM's O2 may fold the
; test away once the load promises the alignment). Cell: the work-item's
; global id in dimension 0 (p_rows: x + 1001 y, p_lid: the local id).
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare i64 @_Z13get_global_idj(i32)
declare i64 @_Z12get_local_idj(i32)
declare i64 @_Z12get_group_idj(i32)
declare <8 x float> @llvm.masked.load.v8f32.p1(ptr addrspace(1), i32, <8 x i1>, <8 x float>)
declare void @llvm.masked.store.v8f32.p1(<8 x float>, ptr addrspace(1), i32, <8 x i1>)

define internal void @scalar_add(ptr addrspace(1) %p, float %marker) alwaysinline {
  %old = load float, ptr addrspace(1) %p, align 4
  %new = fadd float %old, %marker
  store float %new, ptr addrspace(1) %p, align 4
  ret void
}

; %old was loaded from %p by the caller's marked load.
define internal void @vector_add(ptr addrspace(1) %p, <8 x float> %old) alwaysinline {
  %address = ptrtoint ptr addrspace(1) %p to i64
  %misaligned = and i64 %address, 31
  %aligned = icmp eq i64 %misaligned, 0
  %marker = select i1 %aligned, float 2.0, float 20.0
  %marker.insert = insertelement <8 x float> poison, float %marker, i64 0
  %markers = shufflevector <8 x float> %marker.insert, <8 x float> poison, <8 x i32> zeroinitializer
  %new = fadd <8 x float> %old, %markers
  store <8 x float> %new, ptr addrspace(1) %p, align 4
  ret void
}

define internal void @masked_add(ptr addrspace(1) %p, <8 x i32> %mask) alwaysinline {
  %on = icmp ne <8 x i32> %mask, zeroinitializer
  %old = call <8 x float> @llvm.masked.load.v8f32.p1(ptr addrspace(1) %p, i32 4, <8 x i1> %on, <8 x float> zeroinitializer)
  %new = fadd <8 x float> %old, splat (float 3.0)
  call void @llvm.masked.store.v8f32.p1(<8 x float> %new, ptr addrspace(1) %p, i32 4, <8 x i1> %on)
  ret void
}

; A vector variant, preferred alignment 32.
define void @p_v(ptr addrspace(1) %out) !no_barrier_path !1 !vectorized_kernel !40 !kernel_arg_addr_space !20 !kernel_arg_access_qual !21 !kernel_arg_type !22 !kernel_arg_base_type !22 !kernel_arg_type_qual !23 !kernel_arg_name !24 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %p = getelementptr float, ptr addrspace(1) %out, i64 %x
  call void @scalar_add(ptr addrspace(1) %p, float 1.0)
  ret void
}
define void @p_v.V(ptr addrspace(1) %out) !vectorized_width !2 !scalar_kernel !41 !vectorization_dimension !3 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %p = getelementptr float, ptr addrspace(1) %out, i64 %x
  %old = load <8 x float>, ptr addrspace(1) %p, align 4, !zemyx.preferred_alignment !30
  call void @vector_add(ptr addrspace(1) %p, <8 x float> %old)
  ret void
}

; The same without the mark: nothing is peeled, so on a buffer that is not
; aligned every vector iteration is misaligned.
define void @p_plain(ptr addrspace(1) %out) !no_barrier_path !1 !vectorized_kernel !54 !kernel_arg_addr_space !20 !kernel_arg_access_qual !21 !kernel_arg_type !22 !kernel_arg_base_type !22 !kernel_arg_type_qual !23 !kernel_arg_name !24 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %p = getelementptr float, ptr addrspace(1) %out, i64 %x
  call void @scalar_add(ptr addrspace(1) %p, float 1.0)
  ret void
}
define void @p_plain.V(ptr addrspace(1) %out) !vectorized_width !2 !scalar_kernel !55 !vectorization_dimension !3 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %p = getelementptr float, ptr addrspace(1) %out, i64 %x
  %old = load <8 x float>, ptr addrspace(1) %p, align 4
  call void @vector_add(ptr addrspace(1) %p, <8 x float> %old)
  ret void
}

; Vector and masked variants, preferred alignment 32.
define void @p_vm(ptr addrspace(1) %out) !no_barrier_path !1 !vectorized_kernel !42 !vectorized_masked_kernel !43 !kernel_arg_addr_space !20 !kernel_arg_access_qual !21 !kernel_arg_type !22 !kernel_arg_base_type !22 !kernel_arg_type_qual !23 !kernel_arg_name !24 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %p = getelementptr float, ptr addrspace(1) %out, i64 %x
  call void @scalar_add(ptr addrspace(1) %p, float 1.0)
  ret void
}
define void @p_vm.V(ptr addrspace(1) %out) !vectorized_width !2 !scalar_kernel !44 !vectorization_dimension !3 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %p = getelementptr float, ptr addrspace(1) %out, i64 %x
  %old = load <8 x float>, ptr addrspace(1) %p, align 4, !zemyx.preferred_alignment !30
  call void @vector_add(ptr addrspace(1) %p, <8 x float> %old)
  ret void
}
define void @p_vm.M(ptr addrspace(1) %out, <8 x i32> %mask) !vectorized_width !2 !scalar_kernel !44 !vectorization_dimension !3 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %p = getelementptr float, ptr addrspace(1) %out, i64 %x
  call void @masked_add(ptr addrspace(1) %p, <8 x i32> %mask)
  ret void
}

; Preferred alignment 64 with a masked variant: up to 15 ids are peeled, more
; than one masked iteration holds.
define void @p_a64(ptr addrspace(1) %out) !no_barrier_path !1 !vectorized_kernel !45 !vectorized_masked_kernel !46 !kernel_arg_addr_space !20 !kernel_arg_access_qual !21 !kernel_arg_type !22 !kernel_arg_base_type !22 !kernel_arg_type_qual !23 !kernel_arg_name !24 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %p = getelementptr float, ptr addrspace(1) %out, i64 %x
  call void @scalar_add(ptr addrspace(1) %p, float 1.0)
  ret void
}
define void @p_a64.V(ptr addrspace(1) %out) !vectorized_width !2 !scalar_kernel !47 !vectorization_dimension !3 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %p = getelementptr float, ptr addrspace(1) %out, i64 %x
  %old = load <8 x float>, ptr addrspace(1) %p, align 4, !zemyx.preferred_alignment !31
  call void @vector_add(ptr addrspace(1) %p, <8 x float> %old)
  ret void
}
define void @p_a64.M(ptr addrspace(1) %out, <8 x i32> %mask) !vectorized_width !2 !scalar_kernel !47 !vectorization_dimension !3 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %p = getelementptr float, ptr addrspace(1) %out, i64 %x
  call void @masked_add(ptr addrspace(1) %p, <8 x i32> %mask)
  ret void
}

; The address also takes an argument: out + gid + off.
define void @p_arg(ptr addrspace(1) %out, i64 %off) !no_barrier_path !1 !vectorized_kernel !48 !kernel_arg_addr_space !25 !kernel_arg_access_qual !26 !kernel_arg_type !27 !kernel_arg_base_type !27 !kernel_arg_type_qual !28 !kernel_arg_name !29 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %i = add i64 %x, %off
  %p = getelementptr float, ptr addrspace(1) %out, i64 %i
  call void @scalar_add(ptr addrspace(1) %p, float 1.0)
  ret void
}
define void @p_arg.V(ptr addrspace(1) %out, i64 %off) !vectorized_width !2 !scalar_kernel !49 !vectorization_dimension !3 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %i = add i64 %x, %off
  %p = getelementptr float, ptr addrspace(1) %out, i64 %i
  %old = load <8 x float>, ptr addrspace(1) %p, align 4, !zemyx.preferred_alignment !30
  call void @vector_add(ptr addrspace(1) %p, <8 x float> %old)
  ret void
}

; Ids below 3 return at once (a guard the boundaries pass takes out); the
; cell is the local id, so the first id the loops run is local id 3.
define void @p_lid(ptr addrspace(1) %out) !no_barrier_path !1 !vectorized_kernel !50 !kernel_arg_addr_space !20 !kernel_arg_access_qual !21 !kernel_arg_type !22 !kernel_arg_base_type !22 !kernel_arg_type_qual !23 !kernel_arg_name !24 {
entry:
  %x = call i64 @_Z13get_global_idj(i32 0)
  %below = icmp ult i64 %x, 3
  br i1 %below, label %done, label %body
body:
  %l = call i64 @_Z12get_local_idj(i32 0)
  %p = getelementptr float, ptr addrspace(1) %out, i64 %l
  call void @scalar_add(ptr addrspace(1) %p, float 1.0)
  br label %done
done:
  ret void
}
define void @p_lid.V(ptr addrspace(1) %out) !vectorized_width !2 !scalar_kernel !51 !vectorization_dimension !3 {
  %l = call i64 @_Z12get_local_idj(i32 0)
  %p = getelementptr float, ptr addrspace(1) %out, i64 %l
  %old = load <8 x float>, ptr addrspace(1) %p, align 4, !zemyx.preferred_alignment !30
  call void @vector_add(ptr addrspace(1) %p, <8 x float> %old)
  ret void
}

; Rows of 1001 floats: the rows do not share the first row's alignment, so
; nothing is peeled and the load keeps its alignment. The vector body adds 2
; wherever it runs.
define void @p_rows(ptr addrspace(1) %out) !no_barrier_path !1 !vectorized_kernel !52 !kernel_arg_addr_space !20 !kernel_arg_access_qual !21 !kernel_arg_type !22 !kernel_arg_base_type !22 !kernel_arg_type_qual !23 !kernel_arg_name !24 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %y = call i64 @_Z13get_global_idj(i32 1)
  %row = mul i64 %y, 1001
  %i = add i64 %row, %x
  %p = getelementptr float, ptr addrspace(1) %out, i64 %i
  call void @scalar_add(ptr addrspace(1) %p, float 1.0)
  ret void
}
define void @p_rows.V(ptr addrspace(1) %out) !vectorized_width !2 !scalar_kernel !53 !vectorization_dimension !3 {
  %x = call i64 @_Z13get_global_idj(i32 0)
  %y = call i64 @_Z13get_global_idj(i32 1)
  %row = mul i64 %y, 1001
  %i = add i64 %row, %x
  %p = getelementptr float, ptr addrspace(1) %out, i64 %i
  %old = load <8 x float>, ptr addrspace(1) %p, align 4, !zemyx.preferred_alignment !30
  %new = fadd <8 x float> %old, splat (float 2.0)
  store <8 x float> %new, ptr addrspace(1) %p, align 4
  ret void
}

!sycl.kernels = !{!0}
!opencl.ocl.version = !{!10}
!10 = !{i32 3, i32 0}
!0 = !{ptr @p_v, ptr @p_plain, ptr @p_vm, ptr @p_a64, ptr @p_arg, ptr @p_lid, ptr @p_rows}
!1 = !{i1 true}
!2 = !{i32 8}
!3 = !{i32 0}
!20 = !{i32 1}
!21 = !{!"none"}
!22 = !{!"float*"}
!23 = !{!""}
!24 = !{!"out"}
!25 = !{i32 1, i32 0}
!26 = !{!"none", !"none"}
!27 = !{!"float*", !"long"}
!28 = !{!"", !""}
!29 = !{!"out", !"off"}
!30 = !{i32 32}
!31 = !{i32 64}
!40 = !{ptr @p_v.V}
!41 = !{ptr @p_v}
!42 = !{ptr @p_vm.V}
!43 = !{ptr @p_vm.M}
!44 = !{ptr @p_vm}
!45 = !{ptr @p_a64.V}
!46 = !{ptr @p_a64.M}
!47 = !{ptr @p_a64}
!48 = !{ptr @p_arg.V}
!49 = !{ptr @p_arg}
!50 = !{ptr @p_lid.V}
!51 = !{ptr @p_lid}
!52 = !{ptr @p_rows.V}
!53 = !{ptr @p_rows}
!54 = !{ptr @p_plain.V}
!55 = !{ptr @p_plain}
