; ModuleID = 'called_kernels.cl'
source_filename = "called_kernels.cl"
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

@B.l = internal addrspace(3) global [64 x i32] undef, align 4

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @B(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out) #0 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !9 !kernel_arg_base_type !9 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !12
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  call spir_func void @__clang_ocl_kern_imp_B(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1) #5
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_B(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out) #1 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !9 !kernel_arg_base_type !9 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %i = alloca i64, align 8
  %n = alloca i64, align 8
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  call void @llvm.lifetime.start.p0(ptr %i) #6
  %call = call spir_func i64 @_Z12get_local_idj(i32 noundef 0) #7
  store i64 %call, ptr %i, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %n) #6
  %call1 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 0) #7
  store i64 %call1, ptr %n, align 8, !tbaa !15
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !12
  %call2 = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #7
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %0, i64 %call2
  %1 = load i32, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  %2 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx3 = getelementptr inbounds nuw [64 x i32], ptr addrspace(3) @B.l, i64 0, i64 %2
  store i32 %1, ptr addrspace(3) %arrayidx3, align 4, !tbaa !3
  call spir_func void @_Z7barrierj(i32 noundef 1) #8
  %3 = load i64, ptr %n, align 8, !tbaa !15
  %sub = sub i64 %3, 1
  %4 = load i64, ptr %i, align 8, !tbaa !15
  %sub4 = sub i64 %sub, %4
  %arrayidx5 = getelementptr inbounds nuw [64 x i32], ptr addrspace(3) @B.l, i64 0, i64 %sub4
  %5 = load i32, ptr addrspace(3) %arrayidx5, align 4, !tbaa !3
  %6 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %call6 = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #7
  %arrayidx7 = getelementptr inbounds nuw i32, ptr addrspace(1) %6, i64 %call6
  store i32 %5, ptr addrspace(1) %arrayidx7, align 4, !tbaa !3
  call void @llvm.lifetime.end.p0(ptr %n) #6
  call void @llvm.lifetime.end.p0(ptr %i) #6
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @A(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %tmp, ptr addrspace(1) noundef align 4 %out) #0 !kernel_arg_addr_space !17 !kernel_arg_access_qual !18 !kernel_arg_type !19 !kernel_arg_base_type !19 !kernel_arg_type_qual !20 !kernel_arg_name !21 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %tmp.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !12
  store ptr addrspace(1) %tmp, ptr %tmp.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !12
  %1 = load ptr addrspace(1), ptr %tmp.addr, align 8, !tbaa !12
  %2 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  call spir_func void @__clang_ocl_kern_imp_A(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, ptr addrspace(1) noundef align 4 %2) #5
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_A(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %tmp, ptr addrspace(1) noundef align 4 %out) #1 !kernel_arg_addr_space !17 !kernel_arg_access_qual !18 !kernel_arg_type !19 !kernel_arg_base_type !19 !kernel_arg_type_qual !20 !kernel_arg_name !21 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %tmp.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !12
  store ptr addrspace(1) %tmp, ptr %tmp.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !12
  %1 = load ptr addrspace(1), ptr %tmp.addr, align 8, !tbaa !12
  call spir_func void @__clang_ocl_kern_imp_B(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1) #5
  call spir_func void @_Z7barrierj(i32 noundef 2) #8
  %2 = load ptr addrspace(1), ptr %tmp.addr, align 8, !tbaa !12
  %3 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  call spir_func void @__clang_ocl_kern_imp_B(ptr addrspace(1) noundef align 4 %2, ptr addrspace(1) noundef align 4 %3) #5
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @C(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %tmp, ptr addrspace(1) noundef align 4 %out) #0 !kernel_arg_addr_space !17 !kernel_arg_access_qual !18 !kernel_arg_type !19 !kernel_arg_base_type !19 !kernel_arg_type_qual !20 !kernel_arg_name !21 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %tmp.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !12
  store ptr addrspace(1) %tmp, ptr %tmp.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !12
  %1 = load ptr addrspace(1), ptr %tmp.addr, align 8, !tbaa !12
  %2 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  call spir_func void @__clang_ocl_kern_imp_C(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, ptr addrspace(1) noundef align 4 %2) #5
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_C(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %tmp, ptr addrspace(1) noundef align 4 %out) #1 !kernel_arg_addr_space !17 !kernel_arg_access_qual !18 !kernel_arg_type !19 !kernel_arg_base_type !19 !kernel_arg_type_qual !20 !kernel_arg_name !21 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %tmp.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !12
  store ptr addrspace(1) %tmp, ptr %tmp.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !12
  %1 = load ptr addrspace(1), ptr %tmp.addr, align 8, !tbaa !12
  %2 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  call spir_func void @__clang_ocl_kern_imp_A(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, ptr addrspace(1) noundef align 4 %2) #5
  ret void
}

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(argmem: readwrite)
declare void @llvm.lifetime.start.p0(ptr captures(none)) #2

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z12get_local_idj(i32 noundef) #3

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z14get_local_sizej(i32 noundef) #3

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z13get_global_idj(i32 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func void @_Z7barrierj(i32 noundef) #4

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(argmem: readwrite)
declare void @llvm.lifetime.end.p0(ptr captures(none)) #2

attributes #0 = { convergent norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" "uniform-work-group-size"="false" }
attributes #1 = { alwaysinline convergent norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" "uniform-work-group-size"="false" }
attributes #2 = { nocallback nofree nosync nounwind willreturn memory(argmem: readwrite) }
attributes #3 = { convergent nounwind willreturn memory(none) "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #4 = { convergent nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #5 = { convergent nounwind "uniform-work-group-size"="false" }
attributes #6 = { nounwind }
attributes #7 = { convergent nounwind willreturn memory(none) }
attributes #8 = { convergent nounwind }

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
!7 = !{i32 1, i32 1}
!8 = !{!"none", !"none"}
!9 = !{!"int*", !"int*"}
!10 = !{!"const", !""}
!11 = !{!"in", !"out"}
!12 = !{!13, !13, i64 0}
!13 = !{!"p1 int", !14, i64 0}
!14 = !{!"any pointer", !5, i64 0}
!15 = !{!16, !16, i64 0}
!16 = !{!"long", !5, i64 0}
!17 = !{i32 1, i32 1, i32 1}
!18 = !{!"none", !"none", !"none"}
!19 = !{!"int*", !"int*", !"int*"}
!20 = !{!"const", !"", !""}
!21 = !{!"in", !"tmp", !"out"}
