; ModuleID = 'padded_annotation.cl'
source_filename = "padded_annotation.cl"
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

%struct.padded_view = type { ptr addrspace(1), i32 }

@.str = private unnamed_addr addrspace(2) constant [16 x i8] c"padded 64 bytes\00", section "llvm.metadata"
@.str.1 = private unnamed_addr addrspace(2) constant [21 x i8] c"padded_annotation.cl\00", section "llvm.metadata"

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @padded_sum(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out, i32 noundef %count) #0 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !9 !kernel_arg_base_type !9 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %count.addr = alloca i32, align 4
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store i32 %count, ptr %count.addr, align 4, !tbaa !3
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !12
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %2 = load i32, ptr %count.addr, align 4, !tbaa !3
  call spir_func void @__clang_ocl_kern_imp_padded_sum(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, i32 noundef %2) #5
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_padded_sum(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out, i32 noundef %count) #1 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !9 !kernel_arg_base_type !9 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %count.addr = alloca i32, align 4
  %view = alloca %struct.padded_view, align 8
  %i = alloca i64, align 8
  %sum = alloca float, align 4
  %k = alloca i32, align 4
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store i32 %count, ptr %count.addr, align 4, !tbaa !3
  call void @llvm.lifetime.start.p0(ptr %view) #6
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !12
  %data = getelementptr inbounds nuw %struct.padded_view, ptr %view, i32 0, i32 0
  %1 = call ptr @llvm.ptr.annotation.p0.p2(ptr %data, ptr addrspace(2) @.str, ptr addrspace(2) @.str.1, i32 4, ptr addrspace(2) null)
  store ptr addrspace(1) %0, ptr %1, align 8, !tbaa !15
  %2 = load i32, ptr %count.addr, align 4, !tbaa !3
  %count1 = getelementptr inbounds nuw %struct.padded_view, ptr %view, i32 0, i32 1
  store i32 %2, ptr %count1, align 8, !tbaa !17
  call void @llvm.lifetime.start.p0(ptr %i) #6
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #7
  store i64 %call, ptr %i, align 8, !tbaa !18
  call void @llvm.lifetime.start.p0(ptr %sum) #6
  store float 0.000000e+00, ptr %sum, align 4, !tbaa !20
  call void @llvm.lifetime.start.p0(ptr %k) #6
  store i32 0, ptr %k, align 4, !tbaa !3
  br label %for.cond

for.cond:                                         ; preds = %for.inc, %entry
  %3 = load i32, ptr %k, align 4, !tbaa !3
  %count2 = getelementptr inbounds nuw %struct.padded_view, ptr %view, i32 0, i32 1
  %4 = load i32, ptr %count2, align 8, !tbaa !17
  %cmp = icmp slt i32 %3, %4
  br i1 %cmp, label %for.body, label %for.cond.cleanup

for.cond.cleanup:                                 ; preds = %for.cond
  call void @llvm.lifetime.end.p0(ptr %k) #6
  br label %for.end

for.body:                                         ; preds = %for.cond
  %data3 = getelementptr inbounds nuw %struct.padded_view, ptr %view, i32 0, i32 0
  %5 = call ptr @llvm.ptr.annotation.p0.p2(ptr %data3, ptr addrspace(2) @.str, ptr addrspace(2) @.str.1, i32 4, ptr addrspace(2) null)
  %6 = load ptr addrspace(1), ptr %5, align 8, !tbaa !15
  %7 = load i64, ptr %i, align 8, !tbaa !18
  %8 = load i32, ptr %k, align 4, !tbaa !3
  %conv = sext i32 %8 to i64
  %add = add i64 %7, %conv
  %arrayidx = getelementptr inbounds nuw float, ptr addrspace(1) %6, i64 %add
  %9 = load float, ptr addrspace(1) %arrayidx, align 4, !tbaa !20
  %10 = load float, ptr %sum, align 4, !tbaa !20
  %add4 = fadd float %10, %9
  store float %add4, ptr %sum, align 4, !tbaa !20
  br label %for.inc

for.inc:                                          ; preds = %for.body
  %11 = load i32, ptr %k, align 4, !tbaa !3
  %inc = add nsw i32 %11, 1
  store i32 %inc, ptr %k, align 4, !tbaa !3
  br label %for.cond

for.end:                                          ; preds = %for.cond.cleanup
  %12 = load float, ptr %sum, align 4, !tbaa !20
  %13 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %14 = load i64, ptr %i, align 8, !tbaa !18
  %arrayidx5 = getelementptr inbounds nuw float, ptr addrspace(1) %13, i64 %14
  store float %12, ptr addrspace(1) %arrayidx5, align 4, !tbaa !20
  call void @llvm.lifetime.end.p0(ptr %sum) #6
  call void @llvm.lifetime.end.p0(ptr %i) #6
  call void @llvm.lifetime.end.p0(ptr %view) #6
  ret void
}

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(argmem: readwrite)
declare void @llvm.lifetime.start.p0(ptr captures(none)) #2

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(inaccessiblemem: readwrite)
declare ptr @llvm.ptr.annotation.p0.p2(ptr, ptr addrspace(2), ptr addrspace(2), i32, ptr addrspace(2)) #3

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z13get_global_idj(i32 noundef) #4

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(argmem: readwrite)
declare void @llvm.lifetime.end.p0(ptr captures(none)) #2

attributes #0 = { convergent norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" "uniform-work-group-size"="false" }
attributes #1 = { alwaysinline convergent norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" "uniform-work-group-size"="false" }
attributes #2 = { nocallback nofree nosync nounwind willreturn memory(argmem: readwrite) }
attributes #3 = { nocallback nofree nosync nounwind willreturn memory(inaccessiblemem: readwrite) }
attributes #4 = { convergent nounwind willreturn memory(none) "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #5 = { convergent nounwind "uniform-work-group-size"="false" }
attributes #6 = { nounwind }
attributes #7 = { convergent nounwind willreturn memory(none) }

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
!7 = !{i32 1, i32 1, i32 0}
!8 = !{!"none", !"none", !"none"}
!9 = !{!"float*", !"float*", !"int"}
!10 = !{!"const", !"", !""}
!11 = !{!"in", !"out", !"count"}
!12 = !{!13, !13, i64 0}
!13 = !{!"p1 float", !14, i64 0}
!14 = !{!"any pointer", !5, i64 0}
!15 = !{!16, !13, i64 0}
!16 = !{!"padded_view", !13, i64 0, !4, i64 8}
!17 = !{!16, !4, i64 8}
!18 = !{!19, !19, i64 0}
!19 = !{!"long", !5, i64 0}
!20 = !{!21, !21, i64 0}
!21 = !{!"float", !5, i64 0}
