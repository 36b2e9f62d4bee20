; ModuleID = 'ext_types.cl'
source_filename = "ext_types.cl"
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @k(target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0) %img, target("spirv.Sampler") %smp, ptr addrspace(1) noundef align 16 %out, target("spirv.Pipe", 0) %p, target("spirv.Image", void, 5, 0, 0, 0, 0, 0, 1) %buf, target("spirv.Queue") %q) #0 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !9 !kernel_arg_base_type !10 !kernel_arg_type_qual !11 !kernel_arg_name !12 {
entry:
  %img.addr = alloca target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0), align 8
  %smp.addr = alloca target("spirv.Sampler"), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %p.addr = alloca target("spirv.Pipe", 0), align 8
  %buf.addr = alloca target("spirv.Image", void, 5, 0, 0, 0, 0, 0, 1), align 8
  %q.addr = alloca target("spirv.Queue"), align 8
  store target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0) %img, ptr %img.addr, align 8, !tbaa !13
  store target("spirv.Sampler") %smp, ptr %smp.addr, align 8, !tbaa !15
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !17
  store target("spirv.Pipe", 0) %p, ptr %p.addr, align 8, !tbaa !19
  store target("spirv.Image", void, 5, 0, 0, 0, 0, 0, 1) %buf, ptr %buf.addr, align 8, !tbaa !20
  store target("spirv.Queue") %q, ptr %q.addr, align 8, !tbaa !22
  %0 = load target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0), ptr %img.addr, align 8, !tbaa !13
  %1 = load target("spirv.Sampler"), ptr %smp.addr, align 8, !tbaa !15
  %2 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !17
  %3 = load target("spirv.Pipe", 0), ptr %p.addr, align 8, !tbaa !19
  %4 = load target("spirv.Image", void, 5, 0, 0, 0, 0, 0, 1), ptr %buf.addr, align 8, !tbaa !20
  %5 = load target("spirv.Queue"), ptr %q.addr, align 8, !tbaa !22
  call spir_func void @__clang_ocl_kern_imp_k(target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0) %0, target("spirv.Sampler") %1, ptr addrspace(1) noundef align 16 %2, target("spirv.Pipe", 0) %3, target("spirv.Image", void, 5, 0, 0, 0, 0, 0, 1) %4, target("spirv.Queue") %5) #7
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_k(target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0) %img, target("spirv.Sampler") %smp, ptr addrspace(1) noundef align 16 %out, target("spirv.Pipe", 0) %p, target("spirv.Image", void, 5, 0, 0, 0, 0, 0, 1) %buf, target("spirv.Queue") %q) #1 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !9 !kernel_arg_base_type !10 !kernel_arg_type_qual !11 !kernel_arg_name !12 {
entry:
  %img.addr = alloca target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0), align 8
  %smp.addr = alloca target("spirv.Sampler"), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %p.addr = alloca target("spirv.Pipe", 0), align 8
  %buf.addr = alloca target("spirv.Image", void, 5, 0, 0, 0, 0, 0, 1), align 8
  %q.addr = alloca target("spirv.Queue"), align 8
  %.compoundliteral = alloca <2 x i32>, align 8
  store target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0) %img, ptr %img.addr, align 8, !tbaa !13
  store target("spirv.Sampler") %smp, ptr %smp.addr, align 8, !tbaa !15
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !17
  store target("spirv.Pipe", 0) %p, ptr %p.addr, align 8, !tbaa !19
  store target("spirv.Image", void, 5, 0, 0, 0, 0, 0, 1) %buf, ptr %buf.addr, align 8, !tbaa !20
  store target("spirv.Queue") %q, ptr %q.addr, align 8, !tbaa !22
  %0 = load target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0), ptr %img.addr, align 8, !tbaa !13
  %1 = load target("spirv.Sampler"), ptr %smp.addr, align 8, !tbaa !15
  store <2 x i32> zeroinitializer, ptr %.compoundliteral, align 8, !tbaa !19
  %2 = load <2 x i32>, ptr %.compoundliteral, align 8, !tbaa !19
  %call = call spir_func <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_i(target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0) %0, target("spirv.Sampler") %1, <2 x i32> noundef %2) #8
  %3 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !17
  %arrayidx = getelementptr inbounds <4 x float>, ptr addrspace(1) %3, i64 0
  store <4 x float> %call, ptr addrspace(1) %arrayidx, align 16, !tbaa !19
  %4 = load target("spirv.Pipe", 0), ptr %p.addr, align 8, !tbaa !19
  %5 = call spir_func i32 @__get_pipe_num_packets_ro(target("spirv.Pipe", 0) %4, i32 4, i32 4)
  %conv = uitofp i32 %5 to float
  %splat.splatinsert = insertelement <4 x float> poison, float %conv, i64 0
  %splat.splat = shufflevector <4 x float> %splat.splatinsert, <4 x float> poison, <4 x i32> zeroinitializer
  %6 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !17
  %arrayidx1 = getelementptr inbounds <4 x float>, ptr addrspace(1) %6, i64 1
  store <4 x float> %splat.splat, ptr addrspace(1) %arrayidx1, align 16, !tbaa !19
  %7 = load target("spirv.Image", void, 5, 0, 0, 0, 0, 0, 1), ptr %buf.addr, align 8, !tbaa !20
  %8 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !17
  %arrayidx2 = getelementptr inbounds <4 x float>, ptr addrspace(1) %8, i64 0
  %9 = load <4 x float>, ptr addrspace(1) %arrayidx2, align 16, !tbaa !19
  call spir_func void @_Z12write_imagef21ocl_image1d_buffer_woiDv4_f(target("spirv.Image", void, 5, 0, 0, 0, 0, 0, 1) %7, i32 noundef 0, <4 x float> noundef %9) #9
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func <4 x float> @both(target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0) %img, target("spirv.Sampler") %s, <2 x i32> noundef %at) #2 {
entry:
  %img.addr = alloca target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0), align 8
  %s.addr = alloca target("spirv.Sampler"), align 8
  %at.addr = alloca <2 x i32>, align 8
  store target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0) %img, ptr %img.addr, align 8, !tbaa !13
  store target("spirv.Sampler") %s, ptr %s.addr, align 8, !tbaa !15
  store <2 x i32> %at, ptr %at.addr, align 8, !tbaa !19
  %0 = load target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0), ptr %img.addr, align 8, !tbaa !13
  %1 = load target("spirv.Sampler"), ptr %s.addr, align 8, !tbaa !15
  %2 = load <2 x i32>, ptr %at.addr, align 8, !tbaa !19
  %call = call spir_func <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_i(target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0) %0, target("spirv.Sampler") %1, <2 x i32> noundef %2) #8
  %3 = load target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0), ptr %img.addr, align 8, !tbaa !13
  %4 = call spir_func target("spirv.Sampler") @__translate_sampler_initializer(i32 18)
  %5 = load <2 x i32>, ptr %at.addr, align 8, !tbaa !19
  %call1 = call spir_func <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_i(target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0) %3, target("spirv.Sampler") %4, <2 x i32> noundef %5) #8
  %add = fadd <4 x float> %call, %call1
  ret <4 x float> %add
}

; Function Attrs: convergent nounwind willreturn memory(read)
declare spir_func <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_i(target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0), target("spirv.Sampler"), <2 x i32> noundef) #3

declare spir_func target("spirv.Sampler") @__translate_sampler_initializer(i32)

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @sample(target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0) %img, target("spirv.Sampler") %s, ptr addrspace(1) noundef align 8 %at, ptr addrspace(1) noundef align 16 %out) #0 !kernel_arg_addr_space !24 !kernel_arg_access_qual !25 !kernel_arg_type !26 !kernel_arg_base_type !27 !kernel_arg_type_qual !28 !kernel_arg_name !29 {
entry:
  %img.addr = alloca target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0), align 8
  %s.addr = alloca target("spirv.Sampler"), align 8
  %at.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0) %img, ptr %img.addr, align 8, !tbaa !13
  store target("spirv.Sampler") %s, ptr %s.addr, align 8, !tbaa !15
  store ptr addrspace(1) %at, ptr %at.addr, align 8, !tbaa !17
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !17
  %0 = load target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0), ptr %img.addr, align 8, !tbaa !13
  %1 = load target("spirv.Sampler"), ptr %s.addr, align 8, !tbaa !15
  %2 = load ptr addrspace(1), ptr %at.addr, align 8, !tbaa !17
  %3 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !17
  call spir_func void @__clang_ocl_kern_imp_sample(target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0) %0, target("spirv.Sampler") %1, ptr addrspace(1) noundef align 8 %2, ptr addrspace(1) noundef align 16 %3) #7
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_sample(target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0) %img, target("spirv.Sampler") %s, ptr addrspace(1) noundef align 8 %at, ptr addrspace(1) noundef align 16 %out) #1 !kernel_arg_addr_space !24 !kernel_arg_access_qual !25 !kernel_arg_type !26 !kernel_arg_base_type !27 !kernel_arg_type_qual !28 !kernel_arg_name !29 {
entry:
  %img.addr = alloca target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0), align 8
  %s.addr = alloca target("spirv.Sampler"), align 8
  %at.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %i = alloca i64, align 8
  %.compoundliteral = alloca <2 x float>, align 8
  store target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0) %img, ptr %img.addr, align 8, !tbaa !13
  store target("spirv.Sampler") %s, ptr %s.addr, align 8, !tbaa !15
  store ptr addrspace(1) %at, ptr %at.addr, align 8, !tbaa !17
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !17
  call void @llvm.lifetime.start.p0(ptr %i) #10
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #11
  store i64 %call, ptr %i, align 8, !tbaa !30
  %0 = load target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0), ptr %img.addr, align 8, !tbaa !13
  %1 = load target("spirv.Sampler"), ptr %s.addr, align 8, !tbaa !15
  %2 = load ptr addrspace(1), ptr %at.addr, align 8, !tbaa !17
  %3 = load i64, ptr %i, align 8, !tbaa !30
  %arrayidx = getelementptr inbounds nuw <2 x i32>, ptr addrspace(1) %2, i64 %3
  %4 = load <2 x i32>, ptr addrspace(1) %arrayidx, align 8, !tbaa !19
  %call1 = call spir_func <4 x float> @both(target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0) %0, target("spirv.Sampler") %1, <2 x i32> noundef %4) #9
  %5 = load target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0), ptr %img.addr, align 8, !tbaa !13
  %6 = call spir_func target("spirv.Sampler") @__translate_sampler_initializer(i32 18)
  store <2 x float> splat (float 5.000000e-01), ptr %.compoundliteral, align 8, !tbaa !19
  %7 = load <2 x float>, ptr %.compoundliteral, align 8, !tbaa !19
  %call2 = call spir_func <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0) %5, target("spirv.Sampler") %6, <2 x float> noundef %7) #8
  %add = fadd <4 x float> %call1, %call2
  %8 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !17
  %9 = load i64, ptr %i, align 8, !tbaa !30
  %arrayidx3 = getelementptr inbounds nuw <4 x float>, ptr addrspace(1) %8, i64 %9
  store <4 x float> %add, ptr addrspace(1) %arrayidx3, align 16, !tbaa !19
  call void @llvm.lifetime.end.p0(ptr %i) #10
  ret void
}

declare spir_func i32 @__get_pipe_num_packets_ro(target("spirv.Pipe", 0), i32, i32)

; Function Attrs: convergent nounwind
declare spir_func void @_Z12write_imagef21ocl_image1d_buffer_woiDv4_f(target("spirv.Image", void, 5, 0, 0, 0, 0, 0, 1), i32 noundef, <4 x float> noundef) #4

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(argmem: readwrite)
declare void @llvm.lifetime.start.p0(ptr captures(none)) #5

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z13get_global_idj(i32 noundef) #6

; Function Attrs: convergent nounwind willreturn memory(read)
declare spir_func <4 x float> @_Z11read_imagef14ocl_image2d_ro11ocl_samplerDv2_f(target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0), target("spirv.Sampler"), <2 x float> noundef) #3

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(argmem: readwrite)
declare void @llvm.lifetime.end.p0(ptr captures(none)) #5

attributes #0 = { convergent norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" "uniform-work-group-size"="false" }
attributes #1 = { alwaysinline convergent norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" "uniform-work-group-size"="false" }
attributes #2 = { convergent norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #3 = { convergent nounwind willreturn memory(read) "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #4 = { convergent nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #5 = { nocallback nofree nosync nounwind willreturn memory(argmem: readwrite) }
attributes #6 = { convergent nounwind willreturn memory(none) "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #7 = { convergent nounwind "uniform-work-group-size"="false" }
attributes #8 = { convergent nounwind willreturn memory(read) }
attributes #9 = { convergent nounwind }
attributes #10 = { nounwind }
attributes #11 = { convergent nounwind willreturn memory(none) }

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
!7 = !{i32 1, i32 0, i32 1, i32 1, i32 1, i32 0}
!8 = !{!"read_only", !"none", !"none", !"read_only", !"write_only", !"none"}
!9 = !{!"image2d_t", !"sampler_t", !"float4*", !"int", !"image1d_buffer_t", !"queue_t"}
!10 = !{!"image2d_t", !"sampler_t", !"float __attribute__((ext_vector_type(4)))*", !"int", !"image1d_buffer_t", !"queue_t"}
!11 = !{!"", !"", !"", !"pipe", !"", !""}
!12 = !{!"img", !"smp", !"out", !"p", !"buf", !"q"}
!13 = !{!14, !14, i64 0}
!14 = !{!"__read_only image2d_t", !5, i64 0}
!15 = !{!16, !16, i64 0}
!16 = !{!"sampler_t", !5, i64 0}
!17 = !{!18, !18, i64 0}
!18 = !{!"any pointer", !5, i64 0}
!19 = !{!5, !5, i64 0}
!20 = !{!21, !21, i64 0}
!21 = !{!"__write_only image1d_buffer_t", !5, i64 0}
!22 = !{!23, !23, i64 0}
!23 = !{!"queue_t", !5, i64 0}
!24 = !{i32 1, i32 0, i32 1, i32 1}
!25 = !{!"read_only", !"none", !"none", !"none"}
!26 = !{!"image2d_t", !"sampler_t", !"int2*", !"float4*"}
!27 = !{!"image2d_t", !"sampler_t", !"int __attribute__((ext_vector_type(2)))*", !"float __attribute__((ext_vector_type(4)))*"}
!28 = !{!"", !"", !"const", !""}
!29 = !{!"img", !"s", !"at", !"out"}
!30 = !{!31, !31, i64 0}
!31 = !{!"long", !5, i64 0}
