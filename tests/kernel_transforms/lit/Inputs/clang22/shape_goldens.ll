; ModuleID = 'shape_goldens.cl'
source_filename = "shape_goldens.cl"
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @sgemm2d(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %b, ptr addrspace(1) noundef align 4 %c, i32 noundef %n) #0 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !9 !kernel_arg_base_type !9 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %b.addr = alloca ptr addrspace(1), align 8
  %c.addr = alloca ptr addrspace(1), align 8
  %n.addr = alloca i32, align 4
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !12
  store ptr addrspace(1) %b, ptr %b.addr, align 8, !tbaa !12
  store ptr addrspace(1) %c, ptr %c.addr, align 8, !tbaa !12
  store i32 %n, ptr %n.addr, align 4, !tbaa !3
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !12
  %1 = load ptr addrspace(1), ptr %b.addr, align 8, !tbaa !12
  %2 = load ptr addrspace(1), ptr %c.addr, align 8, !tbaa !12
  %3 = load i32, ptr %n.addr, align 4, !tbaa !3
  call spir_func void @__clang_ocl_kern_imp_sgemm2d(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, ptr addrspace(1) noundef align 4 %2, i32 noundef %3) #5
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_sgemm2d(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %b, ptr addrspace(1) noundef align 4 %c, i32 noundef %n) #1 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !9 !kernel_arg_base_type !9 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %b.addr = alloca ptr addrspace(1), align 8
  %c.addr = alloca ptr addrspace(1), align 8
  %n.addr = alloca i32, align 4
  %row = alloca i32, align 4
  %col = alloca i32, align 4
  %acc = alloca float, align 4
  %k = alloca i32, align 4
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !12
  store ptr addrspace(1) %b, ptr %b.addr, align 8, !tbaa !12
  store ptr addrspace(1) %c, ptr %c.addr, align 8, !tbaa !12
  store i32 %n, ptr %n.addr, align 4, !tbaa !3
  call void @llvm.lifetime.start.p0(ptr %row) #6
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 1) #7
  %conv = trunc i64 %call to i32
  store i32 %conv, ptr %row, align 4, !tbaa !3
  call void @llvm.lifetime.start.p0(ptr %col) #6
  %call1 = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #7
  %conv2 = trunc i64 %call1 to i32
  store i32 %conv2, ptr %col, align 4, !tbaa !3
  call void @llvm.lifetime.start.p0(ptr %acc) #6
  store float 0.000000e+00, ptr %acc, align 4, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %k) #6
  store i32 0, ptr %k, align 4, !tbaa !3
  br label %for.cond

for.cond:                                         ; preds = %for.inc, %entry
  %0 = load i32, ptr %k, align 4, !tbaa !3
  %1 = load i32, ptr %n.addr, align 4, !tbaa !3
  %cmp = icmp slt i32 %0, %1
  br i1 %cmp, label %for.body, label %for.cond.cleanup

for.cond.cleanup:                                 ; preds = %for.cond
  call void @llvm.lifetime.end.p0(ptr %k) #6
  br label %for.end

for.body:                                         ; preds = %for.cond
  %2 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !12
  %3 = load i32, ptr %row, align 4, !tbaa !3
  %4 = load i32, ptr %n.addr, align 4, !tbaa !3
  %mul = mul nsw i32 %3, %4
  %5 = load i32, ptr %k, align 4, !tbaa !3
  %add = add nsw i32 %mul, %5
  %idxprom = sext i32 %add to i64
  %arrayidx = getelementptr inbounds float, ptr addrspace(1) %2, i64 %idxprom
  %6 = load float, ptr addrspace(1) %arrayidx, align 4, !tbaa !15
  %7 = load ptr addrspace(1), ptr %b.addr, align 8, !tbaa !12
  %8 = load i32, ptr %k, align 4, !tbaa !3
  %9 = load i32, ptr %n.addr, align 4, !tbaa !3
  %mul4 = mul nsw i32 %8, %9
  %10 = load i32, ptr %col, align 4, !tbaa !3
  %add5 = add nsw i32 %mul4, %10
  %idxprom6 = sext i32 %add5 to i64
  %arrayidx7 = getelementptr inbounds float, ptr addrspace(1) %7, i64 %idxprom6
  %11 = load float, ptr addrspace(1) %arrayidx7, align 4, !tbaa !15
  %12 = load float, ptr %acc, align 4, !tbaa !15
  %13 = call float @llvm.fmuladd.f32(float %6, float %11, float %12)
  store float %13, ptr %acc, align 4, !tbaa !15
  br label %for.inc

for.inc:                                          ; preds = %for.body
  %14 = load i32, ptr %k, align 4, !tbaa !3
  %inc = add nsw i32 %14, 1
  store i32 %inc, ptr %k, align 4, !tbaa !3
  br label %for.cond

for.end:                                          ; preds = %for.cond.cleanup
  %15 = load float, ptr %acc, align 4, !tbaa !15
  %16 = load ptr addrspace(1), ptr %c.addr, align 8, !tbaa !12
  %17 = load i32, ptr %row, align 4, !tbaa !3
  %18 = load i32, ptr %n.addr, align 4, !tbaa !3
  %mul9 = mul nsw i32 %17, %18
  %19 = load i32, ptr %col, align 4, !tbaa !3
  %add10 = add nsw i32 %mul9, %19
  %idxprom11 = sext i32 %add10 to i64
  %arrayidx12 = getelementptr inbounds float, ptr addrspace(1) %16, i64 %idxprom11
  store float %15, ptr addrspace(1) %arrayidx12, align 4, !tbaa !15
  call void @llvm.lifetime.end.p0(ptr %acc) #6
  call void @llvm.lifetime.end.p0(ptr %col) #6
  call void @llvm.lifetime.end.p0(ptr %row) #6
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @int_gid(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out) #0 !kernel_arg_addr_space !17 !kernel_arg_access_qual !18 !kernel_arg_type !19 !kernel_arg_base_type !19 !kernel_arg_type_qual !20 !kernel_arg_name !21 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !12
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  call spir_func void @__clang_ocl_kern_imp_int_gid(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1) #5
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_int_gid(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out) #1 !kernel_arg_addr_space !17 !kernel_arg_access_qual !18 !kernel_arg_type !19 !kernel_arg_base_type !19 !kernel_arg_type_qual !20 !kernel_arg_name !21 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %i = alloca i32, align 4
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  call void @llvm.lifetime.start.p0(ptr %i) #6
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #7
  %conv = trunc i64 %call to i32
  store i32 %conv, ptr %i, align 4, !tbaa !3
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !12
  %1 = load i32, ptr %i, align 4, !tbaa !3
  %idxprom = sext i32 %1 to i64
  %arrayidx = getelementptr inbounds float, ptr addrspace(1) %0, i64 %idxprom
  %2 = load float, ptr addrspace(1) %arrayidx, align 4, !tbaa !15
  %mul = fmul float %2, 2.000000e+00
  %3 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %4 = load i32, ptr %i, align 4, !tbaa !3
  %idxprom1 = sext i32 %4 to i64
  %arrayidx2 = getelementptr inbounds float, ptr addrspace(1) %3, i64 %idxprom1
  store float %mul, ptr addrspace(1) %arrayidx2, align 4, !tbaa !15
  call void @llvm.lifetime.end.p0(ptr %i) #6
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @eq_mask(ptr addrspace(1) noundef align 16 %out) #0 !kernel_arg_addr_space !22 !kernel_arg_access_qual !23 !kernel_arg_type !24 !kernel_arg_base_type !25 !kernel_arg_type_qual !26 !kernel_arg_name !27 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !28
  %0 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !28
  call spir_func void @__clang_ocl_kern_imp_eq_mask(ptr addrspace(1) noundef align 16 %0) #5
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_eq_mask(ptr addrspace(1) noundef align 16 %out) #1 !kernel_arg_addr_space !22 !kernel_arg_access_qual !23 !kernel_arg_type !24 !kernel_arg_base_type !25 !kernel_arg_type_qual !26 !kernel_arg_name !27 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %i = alloca i64, align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !28
  call void @llvm.lifetime.start.p0(ptr %i) #6
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #7
  store i64 %call, ptr %i, align 8, !tbaa !29
  %call1 = call spir_func <4 x i32> @_Z21get_sub_group_eq_maskv() #7
  %0 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !28
  %1 = load i64, ptr %i, align 8, !tbaa !29
  %arrayidx = getelementptr inbounds nuw <4 x i32>, ptr addrspace(1) %0, i64 %1
  store <4 x i32> %call1, ptr addrspace(1) %arrayidx, align 16, !tbaa !31
  call void @llvm.lifetime.end.p0(ptr %i) #6
  ret void
}

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(argmem: readwrite)
declare void @llvm.lifetime.start.p0(ptr captures(none)) #2

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z13get_global_idj(i32 noundef) #3

; Function Attrs: nocallback nocreateundeforpoison nofree nosync nounwind speculatable willreturn memory(none)
declare float @llvm.fmuladd.f32(float, float, float) #4

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(argmem: readwrite)
declare void @llvm.lifetime.end.p0(ptr captures(none)) #2

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func <4 x i32> @_Z21get_sub_group_eq_maskv() #3

attributes #0 = { convergent norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" "uniform-work-group-size"="false" }
attributes #1 = { alwaysinline convergent norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" "uniform-work-group-size"="false" }
attributes #2 = { nocallback nofree nosync nounwind willreturn memory(argmem: readwrite) }
attributes #3 = { convergent nounwind willreturn memory(none) "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #4 = { nocallback nocreateundeforpoison nofree nosync nounwind speculatable willreturn memory(none) }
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
!7 = !{i32 1, i32 1, i32 1, i32 0}
!8 = !{!"none", !"none", !"none", !"none"}
!9 = !{!"float*", !"float*", !"float*", !"int"}
!10 = !{!"const", !"const", !"", !""}
!11 = !{!"a", !"b", !"c", !"n"}
!12 = !{!13, !13, i64 0}
!13 = !{!"p1 float", !14, i64 0}
!14 = !{!"any pointer", !5, i64 0}
!15 = !{!16, !16, i64 0}
!16 = !{!"float", !5, i64 0}
!17 = !{i32 1, i32 1}
!18 = !{!"none", !"none"}
!19 = !{!"float*", !"float*"}
!20 = !{!"const", !""}
!21 = !{!"a", !"out"}
!22 = !{i32 1}
!23 = !{!"none"}
!24 = !{!"uint4*"}
!25 = !{!"uint __attribute__((ext_vector_type(4)))*"}
!26 = !{!""}
!27 = !{!"out"}
!28 = !{!14, !14, i64 0}
!29 = !{!30, !30, i64 0}
!30 = !{!"long", !5, i64 0}
!31 = !{!5, !5, i64 0}
