; ModuleID = 'kernels.cl'
source_filename = "kernels.cl"
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

%struct.ndrange_t = type { i32, [3 x i64], [3 x i64], [3 x i64] }

@.str = private unnamed_addr addrspace(2) constant [4 x i8] c"%d\0A\00", align 1

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @linear_ids(ptr addrspace(1) noundef align 8 %out) #0 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !9 !kernel_arg_base_type !9 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  %0 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  call spir_func void @__clang_ocl_kern_imp_linear_ids(ptr addrspace(1) noundef align 8 %0) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_linear_ids(ptr addrspace(1) noundef align 8 %out) #1 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !9 !kernel_arg_base_type !9 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %i = alloca i64, align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  call void @llvm.lifetime.start.p0(ptr %i) #7
  %call = call spir_func i64 @_Z20get_global_linear_idv() #8
  store i64 %call, ptr %i, align 8, !tbaa !15
  %call1 = call spir_func i64 @_Z19get_local_linear_idv() #8
  %0 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %1 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx = getelementptr inbounds nuw i64, ptr addrspace(1) %0, i64 %1
  store i64 %call1, ptr addrspace(1) %arrayidx, align 8, !tbaa !15
  call void @llvm.lifetime.end.p0(ptr %i) #7
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @variable_dim(ptr addrspace(1) noundef align 8 %out, i32 noundef %d) #0 !kernel_arg_addr_space !17 !kernel_arg_access_qual !18 !kernel_arg_type !19 !kernel_arg_base_type !19 !kernel_arg_type_qual !20 !kernel_arg_name !21 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %d.addr = alloca i32, align 4
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store i32 %d, ptr %d.addr, align 4, !tbaa !3
  %0 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %1 = load i32, ptr %d.addr, align 4, !tbaa !3
  call spir_func void @__clang_ocl_kern_imp_variable_dim(ptr addrspace(1) noundef align 8 %0, i32 noundef %1) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_variable_dim(ptr addrspace(1) noundef align 8 %out, i32 noundef %d) #1 !kernel_arg_addr_space !17 !kernel_arg_access_qual !18 !kernel_arg_type !19 !kernel_arg_base_type !19 !kernel_arg_type_qual !20 !kernel_arg_name !21 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %d.addr = alloca i32, align 4
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store i32 %d, ptr %d.addr, align 4, !tbaa !3
  %0 = load i32, ptr %d.addr, align 4, !tbaa !3
  %call = call spir_func i64 @_Z12get_local_idj(i32 noundef %0) #9
  %call1 = call spir_func i64 @_Z12get_group_idj(i32 noundef 7) #9
  %add = add i64 %call, %call1
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %call2 = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #9
  %arrayidx = getelementptr inbounds nuw i64, ptr addrspace(1) %1, i64 %call2
  store i64 %add, ptr addrspace(1) %arrayidx, align 8, !tbaa !15
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @one_dim(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %b) #0 !kernel_arg_addr_space !22 !kernel_arg_access_qual !18 !kernel_arg_type !23 !kernel_arg_base_type !23 !kernel_arg_type_qual !24 !kernel_arg_name !25 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %b.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !26
  store ptr addrspace(1) %b, ptr %b.addr, align 8, !tbaa !26
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !26
  %1 = load ptr addrspace(1), ptr %b.addr, align 8, !tbaa !26
  call spir_func void @__clang_ocl_kern_imp_one_dim(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_one_dim(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %b) #1 !kernel_arg_addr_space !22 !kernel_arg_access_qual !18 !kernel_arg_type !23 !kernel_arg_base_type !23 !kernel_arg_type_qual !24 !kernel_arg_name !25 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %b.addr = alloca ptr addrspace(1), align 8
  %i = alloca i64, align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !26
  store ptr addrspace(1) %b, ptr %b.addr, align 8, !tbaa !26
  call void @llvm.lifetime.start.p0(ptr %i) #7
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #9
  store i64 %call, ptr %i, align 8, !tbaa !15
  %0 = load ptr addrspace(1), ptr %b.addr, align 8, !tbaa !26
  %1 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx = getelementptr inbounds nuw float, ptr addrspace(1) %0, i64 %1
  %2 = load float, ptr addrspace(1) %arrayidx, align 4, !tbaa !28
  %3 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !26
  %4 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx1 = getelementptr inbounds nuw float, ptr addrspace(1) %3, i64 %4
  %5 = load float, ptr addrspace(1) %arrayidx1, align 4, !tbaa !28
  %add = fadd float %5, %2
  store float %add, ptr addrspace(1) %arrayidx1, align 4, !tbaa !28
  call void @llvm.lifetime.end.p0(ptr %i) #7
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @with_barrier(ptr addrspace(1) noundef align 4 %out, ptr addrspace(3) noundef align 4 %scratch) #0 !kernel_arg_addr_space !30 !kernel_arg_access_qual !18 !kernel_arg_type !31 !kernel_arg_base_type !31 !kernel_arg_type_qual !20 !kernel_arg_name !32 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %scratch.addr = alloca ptr addrspace(3), align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !33
  store ptr addrspace(3) %scratch, ptr %scratch.addr, align 8, !tbaa !33
  %0 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !33
  %1 = load ptr addrspace(3), ptr %scratch.addr, align 8, !tbaa !33
  call spir_func void @__clang_ocl_kern_imp_with_barrier(ptr addrspace(1) noundef align 4 %0, ptr addrspace(3) noundef align 4 %1) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_with_barrier(ptr addrspace(1) noundef align 4 %out, ptr addrspace(3) noundef align 4 %scratch) #1 !kernel_arg_addr_space !30 !kernel_arg_access_qual !18 !kernel_arg_type !31 !kernel_arg_base_type !31 !kernel_arg_type_qual !20 !kernel_arg_name !32 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %scratch.addr = alloca ptr addrspace(3), align 8
  %l = alloca i64, align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !33
  store ptr addrspace(3) %scratch, ptr %scratch.addr, align 8, !tbaa !33
  call void @llvm.lifetime.start.p0(ptr %l) #7
  %call = call spir_func i64 @_Z12get_local_idj(i32 noundef 0) #9
  store i64 %call, ptr %l, align 8, !tbaa !15
  %0 = load i64, ptr %l, align 8, !tbaa !15
  %conv = trunc i64 %0 to i32
  %1 = load ptr addrspace(3), ptr %scratch.addr, align 8, !tbaa !33
  %2 = load i64, ptr %l, align 8, !tbaa !15
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(3) %1, i64 %2
  store i32 %conv, ptr addrspace(3) %arrayidx, align 4, !tbaa !3
  call spir_func void @_Z7barrierj(i32 noundef 1) #8
  %3 = load ptr addrspace(3), ptr %scratch.addr, align 8, !tbaa !33
  %call1 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 0) #9
  %sub = sub i64 %call1, 1
  %4 = load i64, ptr %l, align 8, !tbaa !15
  %sub2 = sub i64 %sub, %4
  %arrayidx3 = getelementptr inbounds nuw i32, ptr addrspace(3) %3, i64 %sub2
  %5 = load i32, ptr addrspace(3) %arrayidx3, align 4, !tbaa !3
  %6 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !33
  %call4 = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #9
  %arrayidx5 = getelementptr inbounds nuw i32, ptr addrspace(1) %6, i64 %call4
  store i32 %5, ptr addrspace(1) %arrayidx5, align 4, !tbaa !3
  call void @llvm.lifetime.end.p0(ptr %l) #7
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @sub_groups(ptr addrspace(1) noundef align 4 %out) #0 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !35 !kernel_arg_base_type !35 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !33
  %0 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !33
  call spir_func void @__clang_ocl_kern_imp_sub_groups(ptr addrspace(1) noundef align 4 %0) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_sub_groups(ptr addrspace(1) noundef align 4 %out) #1 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !35 !kernel_arg_base_type !35 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !33
  %call = call spir_func i32 @_Z22get_sub_group_local_idv() #8
  %call1 = call spir_func i32 @_Z20sub_group_reduce_addi(i32 noundef %call) #8
  %0 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !33
  %call2 = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #9
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %0, i64 %call2
  store i32 %call1, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @global_atomic(ptr addrspace(1) noundef align 4 %counter) #0 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !35 !kernel_arg_base_type !35 !kernel_arg_type_qual !10 !kernel_arg_name !36 {
entry:
  %counter.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %counter, ptr %counter.addr, align 8, !tbaa !33
  %0 = load ptr addrspace(1), ptr %counter.addr, align 8, !tbaa !33
  call spir_func void @__clang_ocl_kern_imp_global_atomic(ptr addrspace(1) noundef align 4 %0) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_global_atomic(ptr addrspace(1) noundef align 4 %counter) #1 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !35 !kernel_arg_base_type !35 !kernel_arg_type_qual !10 !kernel_arg_name !36 {
entry:
  %counter.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %counter, ptr %counter.addr, align 8, !tbaa !33
  %0 = load ptr addrspace(1), ptr %counter.addr, align 8, !tbaa !33
  %call = call spir_func i32 @_Z10atomic_incPU3AS1Vi(ptr addrspace(1) noundef %0) #8
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @prints() #0 !kernel_arg_addr_space !37 !kernel_arg_access_qual !37 !kernel_arg_type !37 !kernel_arg_base_type !37 !kernel_arg_type_qual !37 !kernel_arg_name !37 {
entry:
  call spir_func void @__clang_ocl_kern_imp_prints() #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_prints() #1 !kernel_arg_addr_space !37 !kernel_arg_access_qual !37 !kernel_arg_type !37 !kernel_arg_base_type !37 !kernel_arg_type_qual !37 !kernel_arg_name !37 {
entry:
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #9
  %conv = trunc i64 %call to i32
  %call1 = call spir_func i32 (ptr addrspace(2), ...) @printf(ptr addrspace(2) noundef @.str, i32 noundef %conv) #8
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @enqueues(ptr addrspace(1) noundef align 4 %out) #0 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !35 !kernel_arg_base_type !35 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !33
  %0 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !33
  call spir_func void @__clang_ocl_kern_imp_enqueues(ptr addrspace(1) noundef align 4 %0) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_enqueues(ptr addrspace(1) noundef align 4 %out) #1 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !35 !kernel_arg_base_type !35 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %q = alloca target("spirv.Queue"), align 8
  %range = alloca %struct.ndrange_t, align 8
  %tmp = alloca %struct.ndrange_t, align 8
  %block = alloca <{ i32, i32, ptr addrspace(4), ptr addrspace(1) }>, align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !33
  call void @llvm.lifetime.start.p0(ptr %q) #7
  %call = call spir_func target("spirv.Queue") @_Z17get_default_queuev() #8
  store target("spirv.Queue") %call, ptr %q, align 8, !tbaa !38
  call void @llvm.lifetime.start.p0(ptr %range) #7
  call spir_func void @_Z10ndrange_1Dm(ptr dead_on_unwind writable sret(%struct.ndrange_t) align 8 %range, i64 noundef 1) #8
  %0 = load target("spirv.Queue"), ptr %q, align 8, !tbaa !38
  call void @llvm.memcpy.p0.p0.i64(ptr align 8 %tmp, ptr align 8 %range, i64 80, i1 false), !tbaa.struct !40
  %block.size = getelementptr inbounds nuw <{ i32, i32, ptr addrspace(4), ptr addrspace(1) }>, ptr %block, i32 0, i32 0
  store i32 24, ptr %block.size, align 8
  %block.align = getelementptr inbounds nuw <{ i32, i32, ptr addrspace(4), ptr addrspace(1) }>, ptr %block, i32 0, i32 1
  store i32 8, ptr %block.align, align 4
  %block.invoke = getelementptr inbounds nuw <{ i32, i32, ptr addrspace(4), ptr addrspace(1) }>, ptr %block, i32 0, i32 2
  store ptr addrspace(4) addrspacecast (ptr @__enqueues_block_invoke to ptr addrspace(4)), ptr %block.invoke, align 8
  %block.captured = getelementptr inbounds nuw <{ i32, i32, ptr addrspace(4), ptr addrspace(1) }>, ptr %block, i32 0, i32 3
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !33
  store ptr addrspace(1) %1, ptr %block.captured, align 8, !tbaa !33
  %2 = addrspacecast ptr %block to ptr addrspace(4)
  %3 = call spir_func i32 @__enqueue_kernel_basic(target("spirv.Queue") %0, i32 0, ptr %tmp, ptr addrspace(4) addrspacecast (ptr @__enqueues_block_invoke_kernel to ptr addrspace(4)), ptr addrspace(4) %2)
  call void @llvm.lifetime.end.p0(ptr %range) #7
  call void @llvm.lifetime.end.p0(ptr %q) #7
  ret void
}

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(argmem: readwrite)
declare void @llvm.lifetime.start.p0(ptr captures(none)) #2

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z20get_global_linear_idv() #3

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z19get_local_linear_idv() #3

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(argmem: readwrite)
declare void @llvm.lifetime.end.p0(ptr captures(none)) #2

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z12get_local_idj(i32 noundef) #4

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z12get_group_idj(i32 noundef) #4

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z13get_global_idj(i32 noundef) #4

; Function Attrs: convergent nounwind
declare spir_func void @_Z7barrierj(i32 noundef) #3

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z14get_local_sizej(i32 noundef) #4

; Function Attrs: convergent nounwind
declare spir_func i32 @_Z20sub_group_reduce_addi(i32 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i32 @_Z22get_sub_group_local_idv() #3

; Function Attrs: convergent nounwind
declare spir_func i32 @_Z10atomic_incPU3AS1Vi(ptr addrspace(1) noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i32 @printf(ptr addrspace(2) noundef, ...) #3

; Function Attrs: convergent nounwind
declare spir_func target("spirv.Queue") @_Z17get_default_queuev() #3

; Function Attrs: convergent nounwind
declare spir_func void @_Z10ndrange_1Dm(ptr dead_on_unwind writable sret(%struct.ndrange_t) align 8, i64 noundef) #3

; Function Attrs: nocallback nofree nounwind willreturn memory(argmem: readwrite)
declare void @llvm.memcpy.p0.p0.i64(ptr noalias writeonly captures(none), ptr noalias readonly captures(none), i64, i1 immarg) #5

; Function Attrs: convergent nounwind
define internal spir_func void @__enqueues_block_invoke(ptr addrspace(4) noundef %.block_descriptor) #3 {
entry:
  %.block_descriptor.addr = alloca ptr addrspace(4), align 8
  store ptr addrspace(4) %.block_descriptor, ptr %.block_descriptor.addr, align 8
  %block.capture.addr = getelementptr inbounds nuw <{ i32, i32, ptr addrspace(4), ptr addrspace(1) }>, ptr addrspace(4) %.block_descriptor, i32 0, i32 3
  %0 = load ptr addrspace(1), ptr addrspace(4) %block.capture.addr, align 8, !tbaa !33
  %arrayidx = getelementptr inbounds i32, ptr addrspace(1) %0, i64 0
  store i32 1, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  ret void
}

; Function Attrs: convergent nounwind
define spir_kernel void @__enqueues_block_invoke_kernel(ptr addrspace(4) %0) #3 {
entry:
  call spir_func void @__enqueues_block_invoke(ptr addrspace(4) %0)
  ret void
}

declare spir_func i32 @__enqueue_kernel_basic(target("spirv.Queue"), i32, ptr, ptr addrspace(4), ptr addrspace(4))

attributes #0 = { convergent norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" "uniform-work-group-size"="false" }
attributes #1 = { alwaysinline convergent norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" "uniform-work-group-size"="false" }
attributes #2 = { nocallback nofree nosync nounwind willreturn memory(argmem: readwrite) }
attributes #3 = { convergent nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #4 = { convergent nounwind willreturn memory(none) "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #5 = { nocallback nofree nounwind willreturn memory(argmem: readwrite) }
attributes #6 = { convergent nounwind "uniform-work-group-size"="false" }
attributes #7 = { nounwind }
attributes #8 = { convergent nounwind }
attributes #9 = { convergent nounwind willreturn memory(none) }

!llvm.module.flags = !{!0}
!opencl.ocl.version = !{!1}
!opencl.spir.version = !{!1}
!llvm.ident = !{!2}
!llvm.errno.tbaa = !{!3}

!0 = !{i32 1, !"wchar_size", i32 4}
!1 = !{i32 3, i32 0}
!2 = !{!"Debian clang version 22.1.8 (1~deb12u1)"}
!3 = !{!4, !4, i64 0}
!4 = !{!"int", !5, i64 0}
!5 = !{!"omnipotent char", !6, i64 0}
!6 = !{!"Simple C/C++ TBAA"}
!7 = !{i32 1}
!8 = !{!"none"}
!9 = !{!"ulong*"}
!10 = !{!""}
!11 = !{!"out"}
!12 = !{!13, !13, i64 0}
!13 = !{!"p1 long", !14, i64 0}
!14 = !{!"any pointer", !5, i64 0}
!15 = !{!16, !16, i64 0}
!16 = !{!"long", !5, i64 0}
!17 = !{i32 1, i32 0}
!18 = !{!"none", !"none"}
!19 = !{!"ulong*", !"uint"}
!20 = !{!"", !""}
!21 = !{!"out", !"d"}
!22 = !{i32 1, i32 1}
!23 = !{!"float*", !"float*"}
!24 = !{!"", !"const"}
!25 = !{!"a", !"b"}
!26 = !{!27, !27, i64 0}
!27 = !{!"p1 float", !14, i64 0}
!28 = !{!29, !29, i64 0}
!29 = !{!"float", !5, i64 0}
!30 = !{i32 1, i32 3}
!31 = !{!"int*", !"int*"}
!32 = !{!"out", !"scratch"}
!33 = !{!34, !34, i64 0}
!34 = !{!"p1 int", !14, i64 0}
!35 = !{!"int*"}
!36 = !{!"counter"}
!37 = !{}
!38 = !{!39, !39, i64 0}
!39 = !{!"queue_t", !5, i64 0}
!40 = !{i64 0, i64 4, !3, i64 8, i64 24, !41, i64 32, i64 24, !41, i64 56, i64 24, !41}
!41 = !{!5, !5, i64 0}
