; ModuleID = 'local_args.cl'
source_filename = "local_args.cl"
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @local_arg(ptr addrspace(3) noundef align 4 %p, i32 noundef %use, ptr addrspace(1) noundef align 4 %out) #0 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !9 !kernel_arg_base_type !9 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %p.addr = alloca ptr addrspace(3), align 8
  %use.addr = alloca i32, align 4
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(3) %p, ptr %p.addr, align 8, !tbaa !12
  store i32 %use, ptr %use.addr, align 4, !tbaa !3
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  %0 = load ptr addrspace(3), ptr %p.addr, align 8, !tbaa !12
  %1 = load i32, ptr %use.addr, align 4, !tbaa !3
  %2 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  call spir_func void @__clang_ocl_kern_imp_local_arg(ptr addrspace(3) noundef align 4 %0, i32 noundef %1, ptr addrspace(1) noundef align 4 %2) #4
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_local_arg(ptr addrspace(3) noundef align 4 %p, i32 noundef %use, ptr addrspace(1) noundef align 4 %out) #1 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !9 !kernel_arg_base_type !9 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %p.addr = alloca ptr addrspace(3), align 8
  %use.addr = alloca i32, align 4
  %out.addr = alloca ptr addrspace(1), align 8
  %i = alloca i64, align 8
  store ptr addrspace(3) %p, ptr %p.addr, align 8, !tbaa !12
  store i32 %use, ptr %use.addr, align 4, !tbaa !3
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  call void @llvm.lifetime.start.p0(ptr %i) #5
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #6
  store i64 %call, ptr %i, align 8, !tbaa !15
  %0 = load i32, ptr %use.addr, align 4, !tbaa !3
  %tobool = icmp ne i32 %0, 0
  br i1 %tobool, label %if.then, label %if.else

if.then:                                          ; preds = %entry
  %1 = load i64, ptr %i, align 8, !tbaa !15
  %conv = trunc i64 %1 to i32
  %2 = load ptr addrspace(3), ptr %p.addr, align 8, !tbaa !12
  %call1 = call spir_func i64 @_Z12get_local_idj(i32 noundef 0) #6
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(3) %2, i64 %call1
  store i32 %conv, ptr addrspace(3) %arrayidx, align 4, !tbaa !3
  %3 = load ptr addrspace(3), ptr %p.addr, align 8, !tbaa !12
  %call2 = call spir_func i64 @_Z12get_local_idj(i32 noundef 0) #6
  %arrayidx3 = getelementptr inbounds nuw i32, ptr addrspace(3) %3, i64 %call2
  %4 = load i32, ptr addrspace(3) %arrayidx3, align 4, !tbaa !3
  %add = add nsw i32 %4, 1
  %5 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %6 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx4 = getelementptr inbounds nuw i32, ptr addrspace(1) %5, i64 %6
  store i32 %add, ptr addrspace(1) %arrayidx4, align 4, !tbaa !3
  br label %if.end

if.else:                                          ; preds = %entry
  %7 = load i64, ptr %i, align 8, !tbaa !15
  %conv5 = trunc i64 %7 to i32
  %sub = sub nsw i32 0, %conv5
  %8 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %9 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx6 = getelementptr inbounds nuw i32, ptr addrspace(1) %8, i64 %9
  store i32 %sub, ptr addrspace(1) %arrayidx6, align 4, !tbaa !3
  br label %if.end

if.end:                                           ; preds = %if.else, %if.then
  call void @llvm.lifetime.end.p0(ptr %i) #5
  ret void
}

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(argmem: readwrite)
declare void @llvm.lifetime.start.p0(ptr captures(none)) #2

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z13get_global_idj(i32 noundef) #3

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z12get_local_idj(i32 noundef) #3

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(argmem: readwrite)
declare void @llvm.lifetime.end.p0(ptr captures(none)) #2

attributes #0 = { convergent norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" "uniform-work-group-size"="false" }
attributes #1 = { alwaysinline convergent norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" "uniform-work-group-size"="false" }
attributes #2 = { nocallback nofree nosync nounwind willreturn memory(argmem: readwrite) }
attributes #3 = { convergent nounwind willreturn memory(none) "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #4 = { convergent nounwind "uniform-work-group-size"="false" }
attributes #5 = { nounwind }
attributes #6 = { convergent nounwind willreturn memory(none) }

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
!7 = !{i32 3, i32 0, i32 1}
!8 = !{!"none", !"none", !"none"}
!9 = !{!"int*", !"uint", !"int*"}
!10 = !{!"", !"", !""}
!11 = !{!"p", !"use", !"out"}
!12 = !{!13, !13, i64 0}
!13 = !{!"p1 int", !14, i64 0}
!14 = !{!"any pointer", !5, i64 0}
!15 = !{!16, !16, i64 0}
!16 = !{!"long", !5, i64 0}
