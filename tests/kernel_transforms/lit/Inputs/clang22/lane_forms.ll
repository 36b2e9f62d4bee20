; ModuleID = 'lane_forms.cl'
source_filename = "lane_forms.cl"
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

%struct.triple = type { i32, i32, i32 }
%struct.quad = type { i32, i32, i32, i32 }

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @vector_add(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %b, ptr addrspace(1) noundef align 4 %c) #0 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !9 !kernel_arg_base_type !9 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %b.addr = alloca ptr addrspace(1), align 8
  %c.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !12
  store ptr addrspace(1) %b, ptr %b.addr, align 8, !tbaa !12
  store ptr addrspace(1) %c, ptr %c.addr, align 8, !tbaa !12
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !12
  %1 = load ptr addrspace(1), ptr %b.addr, align 8, !tbaa !12
  %2 = load ptr addrspace(1), ptr %c.addr, align 8, !tbaa !12
  call spir_func void @__clang_ocl_kern_imp_vector_add(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, ptr addrspace(1) noundef align 4 %2) #5
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_vector_add(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %b, ptr addrspace(1) noundef align 4 %c) #1 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !9 !kernel_arg_base_type !9 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %b.addr = alloca ptr addrspace(1), align 8
  %c.addr = alloca ptr addrspace(1), align 8
  %i = alloca i64, align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !12
  store ptr addrspace(1) %b, ptr %b.addr, align 8, !tbaa !12
  store ptr addrspace(1) %c, ptr %c.addr, align 8, !tbaa !12
  call void @llvm.lifetime.start.p0(ptr %i) #6
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #7
  store i64 %call, ptr %i, align 8, !tbaa !15
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !12
  %1 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx = getelementptr inbounds nuw float, ptr addrspace(1) %0, i64 %1
  %2 = load float, ptr addrspace(1) %arrayidx, align 4, !tbaa !17
  %3 = load ptr addrspace(1), ptr %b.addr, align 8, !tbaa !12
  %4 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx1 = getelementptr inbounds nuw float, ptr addrspace(1) %3, i64 %4
  %5 = load float, ptr addrspace(1) %arrayidx1, align 4, !tbaa !17
  %add = fadd float %2, %5
  %6 = load ptr addrspace(1), ptr %c.addr, align 8, !tbaa !12
  %7 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx2 = getelementptr inbounds nuw float, ptr addrspace(1) %6, i64 %7
  store float %add, ptr addrspace(1) %arrayidx2, align 4, !tbaa !17
  call void @llvm.lifetime.end.p0(ptr %i) #6
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @guarded_saxpy(ptr addrspace(1) noundef align 4 %x, ptr addrspace(1) noundef align 4 %y, float noundef %k, float noundef %m, i32 noundef %n) #0 !kernel_arg_addr_space !19 !kernel_arg_access_qual !20 !kernel_arg_type !21 !kernel_arg_base_type !21 !kernel_arg_type_qual !22 !kernel_arg_name !23 {
entry:
  %x.addr = alloca ptr addrspace(1), align 8
  %y.addr = alloca ptr addrspace(1), align 8
  %k.addr = alloca float, align 4
  %m.addr = alloca float, align 4
  %n.addr = alloca i32, align 4
  store ptr addrspace(1) %x, ptr %x.addr, align 8, !tbaa !12
  store ptr addrspace(1) %y, ptr %y.addr, align 8, !tbaa !12
  store float %k, ptr %k.addr, align 4, !tbaa !17
  store float %m, ptr %m.addr, align 4, !tbaa !17
  store i32 %n, ptr %n.addr, align 4, !tbaa !3
  %0 = load ptr addrspace(1), ptr %x.addr, align 8, !tbaa !12
  %1 = load ptr addrspace(1), ptr %y.addr, align 8, !tbaa !12
  %2 = load float, ptr %k.addr, align 4, !tbaa !17
  %3 = load float, ptr %m.addr, align 4, !tbaa !17
  %4 = load i32, ptr %n.addr, align 4, !tbaa !3
  call spir_func void @__clang_ocl_kern_imp_guarded_saxpy(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, float noundef %2, float noundef %3, i32 noundef %4) #5
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_guarded_saxpy(ptr addrspace(1) noundef align 4 %x, ptr addrspace(1) noundef align 4 %y, float noundef %k, float noundef %m, i32 noundef %n) #1 !kernel_arg_addr_space !19 !kernel_arg_access_qual !20 !kernel_arg_type !21 !kernel_arg_base_type !21 !kernel_arg_type_qual !22 !kernel_arg_name !23 {
entry:
  %x.addr = alloca ptr addrspace(1), align 8
  %y.addr = alloca ptr addrspace(1), align 8
  %k.addr = alloca float, align 4
  %m.addr = alloca float, align 4
  %n.addr = alloca i32, align 4
  %i = alloca i64, align 8
  store ptr addrspace(1) %x, ptr %x.addr, align 8, !tbaa !12
  store ptr addrspace(1) %y, ptr %y.addr, align 8, !tbaa !12
  store float %k, ptr %k.addr, align 4, !tbaa !17
  store float %m, ptr %m.addr, align 4, !tbaa !17
  store i32 %n, ptr %n.addr, align 4, !tbaa !3
  call void @llvm.lifetime.start.p0(ptr %i) #6
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #7
  store i64 %call, ptr %i, align 8, !tbaa !15
  %0 = load i64, ptr %i, align 8, !tbaa !15
  %1 = load i32, ptr %n.addr, align 4, !tbaa !3
  %conv = zext i32 %1 to i64
  %cmp = icmp ult i64 %0, %conv
  br i1 %cmp, label %if.then, label %if.end

if.then:                                          ; preds = %entry
  %2 = load float, ptr %k.addr, align 4, !tbaa !17
  %3 = load ptr addrspace(1), ptr %x.addr, align 8, !tbaa !12
  %4 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx = getelementptr inbounds nuw float, ptr addrspace(1) %3, i64 %4
  %5 = load float, ptr addrspace(1) %arrayidx, align 4, !tbaa !17
  %6 = load ptr addrspace(1), ptr %y.addr, align 8, !tbaa !12
  %7 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx2 = getelementptr inbounds nuw float, ptr addrspace(1) %6, i64 %7
  %8 = load float, ptr addrspace(1) %arrayidx2, align 4, !tbaa !17
  %9 = call float @llvm.fmuladd.f32(float %2, float %5, float %8)
  %10 = load float, ptr %m.addr, align 4, !tbaa !17
  %add = fadd float %9, %10
  %11 = load ptr addrspace(1), ptr %y.addr, align 8, !tbaa !12
  %12 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx3 = getelementptr inbounds nuw float, ptr addrspace(1) %11, i64 %12
  store float %add, ptr addrspace(1) %arrayidx3, align 4, !tbaa !17
  br label %if.end

if.end:                                           ; preds = %if.then, %entry
  call void @llvm.lifetime.end.p0(ptr %i) #6
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @conditional_load(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %b, ptr addrspace(1) noundef align 4 %out) #0 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !24 !kernel_arg_base_type !24 !kernel_arg_type_qual !10 !kernel_arg_name !25 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %b.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !26
  store ptr addrspace(1) %b, ptr %b.addr, align 8, !tbaa !26
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !26
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !26
  %1 = load ptr addrspace(1), ptr %b.addr, align 8, !tbaa !26
  %2 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !26
  call spir_func void @__clang_ocl_kern_imp_conditional_load(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, ptr addrspace(1) noundef align 4 %2) #5
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_conditional_load(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %b, ptr addrspace(1) noundef align 4 %out) #1 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !24 !kernel_arg_base_type !24 !kernel_arg_type_qual !10 !kernel_arg_name !25 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %b.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %i = alloca i64, align 8
  %v = alloca i32, align 4
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !26
  store ptr addrspace(1) %b, ptr %b.addr, align 8, !tbaa !26
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !26
  call void @llvm.lifetime.start.p0(ptr %i) #6
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #7
  store i64 %call, ptr %i, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %v) #6
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !26
  %1 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %0, i64 %1
  %2 = load i32, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  %cmp = icmp sgt i32 %2, 0
  br i1 %cmp, label %if.then, label %if.else

if.then:                                          ; preds = %entry
  %3 = load ptr addrspace(1), ptr %b.addr, align 8, !tbaa !26
  %4 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx1 = getelementptr inbounds nuw i32, ptr addrspace(1) %3, i64 %4
  %5 = load i32, ptr addrspace(1) %arrayidx1, align 4, !tbaa !3
  store i32 %5, ptr %v, align 4, !tbaa !3
  br label %if.end

if.else:                                          ; preds = %entry
  %6 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !26
  %7 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx2 = getelementptr inbounds nuw i32, ptr addrspace(1) %6, i64 %7
  %8 = load i32, ptr addrspace(1) %arrayidx2, align 4, !tbaa !3
  %sub = sub nsw i32 %8, 1
  store i32 %sub, ptr %v, align 4, !tbaa !3
  br label %if.end

if.end:                                           ; preds = %if.else, %if.then
  %9 = load i32, ptr %v, align 4, !tbaa !3
  %10 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !26
  %11 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx3 = getelementptr inbounds nuw i32, ptr addrspace(1) %10, i64 %11
  store i32 %9, ptr addrspace(1) %arrayidx3, align 4, !tbaa !3
  call void @llvm.lifetime.end.p0(ptr %v) #6
  call void @llvm.lifetime.end.p0(ptr %i) #6
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @conditional_gather(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %idx, ptr addrspace(1) noundef align 4 %b, ptr addrspace(1) noundef align 4 %out) #0 !kernel_arg_addr_space !28 !kernel_arg_access_qual !29 !kernel_arg_type !30 !kernel_arg_base_type !30 !kernel_arg_type_qual !31 !kernel_arg_name !32 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %idx.addr = alloca ptr addrspace(1), align 8
  %b.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !26
  store ptr addrspace(1) %idx, ptr %idx.addr, align 8, !tbaa !26
  store ptr addrspace(1) %b, ptr %b.addr, align 8, !tbaa !26
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !26
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !26
  %1 = load ptr addrspace(1), ptr %idx.addr, align 8, !tbaa !26
  %2 = load ptr addrspace(1), ptr %b.addr, align 8, !tbaa !26
  %3 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !26
  call spir_func void @__clang_ocl_kern_imp_conditional_gather(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, ptr addrspace(1) noundef align 4 %2, ptr addrspace(1) noundef align 4 %3) #5
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_conditional_gather(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %idx, ptr addrspace(1) noundef align 4 %b, ptr addrspace(1) noundef align 4 %out) #1 !kernel_arg_addr_space !28 !kernel_arg_access_qual !29 !kernel_arg_type !30 !kernel_arg_base_type !30 !kernel_arg_type_qual !31 !kernel_arg_name !32 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %idx.addr = alloca ptr addrspace(1), align 8
  %b.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %i = alloca i64, align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !26
  store ptr addrspace(1) %idx, ptr %idx.addr, align 8, !tbaa !26
  store ptr addrspace(1) %b, ptr %b.addr, align 8, !tbaa !26
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !26
  call void @llvm.lifetime.start.p0(ptr %i) #6
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #7
  store i64 %call, ptr %i, align 8, !tbaa !15
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !26
  %1 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %0, i64 %1
  %2 = load i32, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  %cmp = icmp sgt i32 %2, 0
  br i1 %cmp, label %if.then, label %if.end

if.then:                                          ; preds = %entry
  %3 = load ptr addrspace(1), ptr %b.addr, align 8, !tbaa !26
  %4 = load ptr addrspace(1), ptr %idx.addr, align 8, !tbaa !26
  %5 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx1 = getelementptr inbounds nuw i32, ptr addrspace(1) %4, i64 %5
  %6 = load i32, ptr addrspace(1) %arrayidx1, align 4, !tbaa !3
  %idxprom = sext i32 %6 to i64
  %arrayidx2 = getelementptr inbounds i32, ptr addrspace(1) %3, i64 %idxprom
  %7 = load i32, ptr addrspace(1) %arrayidx2, align 4, !tbaa !3
  %8 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !26
  %9 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx3 = getelementptr inbounds nuw i32, ptr addrspace(1) %8, i64 %9
  store i32 %7, ptr addrspace(1) %arrayidx3, align 4, !tbaa !3
  br label %if.end

if.end:                                           ; preds = %if.then, %entry
  call void @llvm.lifetime.end.p0(ptr %i) #6
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @reversed(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out, i64 noundef %n) #0 !kernel_arg_addr_space !33 !kernel_arg_access_qual !8 !kernel_arg_type !34 !kernel_arg_base_type !34 !kernel_arg_type_qual !35 !kernel_arg_name !36 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %n.addr = alloca i64, align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store i64 %n, ptr %n.addr, align 8, !tbaa !15
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !12
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %2 = load i64, ptr %n.addr, align 8, !tbaa !15
  call spir_func void @__clang_ocl_kern_imp_reversed(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, i64 noundef %2) #5
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_reversed(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out, i64 noundef %n) #1 !kernel_arg_addr_space !33 !kernel_arg_access_qual !8 !kernel_arg_type !34 !kernel_arg_base_type !34 !kernel_arg_type_qual !35 !kernel_arg_name !36 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %n.addr = alloca i64, align 8
  %i = alloca i64, align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store i64 %n, ptr %n.addr, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %i) #6
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #7
  store i64 %call, ptr %i, align 8, !tbaa !15
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !12
  %1 = load i64, ptr %n.addr, align 8, !tbaa !15
  %sub = sub i64 %1, 1
  %2 = load i64, ptr %i, align 8, !tbaa !15
  %sub1 = sub i64 %sub, %2
  %arrayidx = getelementptr inbounds nuw float, ptr addrspace(1) %0, i64 %sub1
  %3 = load float, ptr addrspace(1) %arrayidx, align 4, !tbaa !17
  %mul = fmul float %3, 2.000000e+00
  %4 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %5 = load i64, ptr %n.addr, align 8, !tbaa !15
  %sub2 = sub i64 %5, 1
  %6 = load i64, ptr %i, align 8, !tbaa !15
  %sub3 = sub i64 %sub2, %6
  %arrayidx4 = getelementptr inbounds nuw float, ptr addrspace(1) %4, i64 %sub3
  store float %mul, ptr addrspace(1) %arrayidx4, align 4, !tbaa !17
  call void @llvm.lifetime.end.p0(ptr %i) #6
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @strided(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out) #0 !kernel_arg_addr_space !37 !kernel_arg_access_qual !38 !kernel_arg_type !39 !kernel_arg_base_type !39 !kernel_arg_type_qual !40 !kernel_arg_name !41 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !26
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !26
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !26
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !26
  call spir_func void @__clang_ocl_kern_imp_strided(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1) #5
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_strided(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out) #1 !kernel_arg_addr_space !37 !kernel_arg_access_qual !38 !kernel_arg_type !39 !kernel_arg_base_type !39 !kernel_arg_type_qual !40 !kernel_arg_name !41 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %i = alloca i64, align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !26
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !26
  call void @llvm.lifetime.start.p0(ptr %i) #6
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #7
  store i64 %call, ptr %i, align 8, !tbaa !15
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !26
  %1 = load i64, ptr %i, align 8, !tbaa !15
  %mul = mul i64 2, %1
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %0, i64 %mul
  %2 = load i32, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  %3 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !26
  %4 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx1 = getelementptr inbounds nuw i32, ptr addrspace(1) %3, i64 %4
  store i32 %2, ptr addrspace(1) %arrayidx1, align 4, !tbaa !3
  call void @llvm.lifetime.end.p0(ptr %i) #6
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @strided_pair(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out) #0 !kernel_arg_addr_space !37 !kernel_arg_access_qual !38 !kernel_arg_type !39 !kernel_arg_base_type !39 !kernel_arg_type_qual !40 !kernel_arg_name !41 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !26
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !26
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !26
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !26
  call spir_func void @__clang_ocl_kern_imp_strided_pair(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1) #5
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_strided_pair(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out) #1 !kernel_arg_addr_space !37 !kernel_arg_access_qual !38 !kernel_arg_type !39 !kernel_arg_base_type !39 !kernel_arg_type_qual !40 !kernel_arg_name !41 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %i = alloca i64, align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !26
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !26
  call void @llvm.lifetime.start.p0(ptr %i) #6
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #7
  store i64 %call, ptr %i, align 8, !tbaa !15
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !26
  %1 = load i64, ptr %i, align 8, !tbaa !15
  %mul = mul i64 2, %1
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %0, i64 %mul
  %2 = load i32, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  %3 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !26
  %4 = load i64, ptr %i, align 8, !tbaa !15
  %mul1 = mul i64 2, %4
  %add = add i64 %mul1, 1
  %arrayidx2 = getelementptr inbounds nuw i32, ptr addrspace(1) %3, i64 %add
  %5 = load i32, ptr addrspace(1) %arrayidx2, align 4, !tbaa !3
  %add3 = add nsw i32 %2, %5
  %6 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !26
  %7 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx4 = getelementptr inbounds nuw i32, ptr addrspace(1) %6, i64 %7
  store i32 %add3, ptr addrspace(1) %arrayidx4, align 4, !tbaa !3
  call void @llvm.lifetime.end.p0(ptr %i) #6
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @private_struct(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out) #0 !kernel_arg_addr_space !37 !kernel_arg_access_qual !38 !kernel_arg_type !39 !kernel_arg_base_type !39 !kernel_arg_type_qual !40 !kernel_arg_name !41 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !26
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !26
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !26
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !26
  call spir_func void @__clang_ocl_kern_imp_private_struct(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1) #5
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_private_struct(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out) #1 !kernel_arg_addr_space !37 !kernel_arg_access_qual !38 !kernel_arg_type !39 !kernel_arg_base_type !39 !kernel_arg_type_qual !40 !kernel_arg_name !41 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %i = alloca i64, align 8
  %t = alloca %struct.triple, align 16
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !26
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !26
  call void @llvm.lifetime.start.p0(ptr %i) #6
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #7
  store i64 %call, ptr %i, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %t) #6
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !26
  %1 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %0, i64 %1
  %2 = load i32, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  %x = getelementptr inbounds nuw %struct.triple, ptr %t, i32 0, i32 0
  store i32 %2, ptr %x, align 16, !tbaa !42
  %3 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !26
  %4 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx1 = getelementptr inbounds nuw i32, ptr addrspace(1) %3, i64 %4
  %5 = load i32, ptr addrspace(1) %arrayidx1, align 4, !tbaa !3
  %add = add nsw i32 %5, 1
  %y = getelementptr inbounds nuw %struct.triple, ptr %t, i32 0, i32 1
  store i32 %add, ptr %y, align 4, !tbaa !44
  %6 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !26
  %7 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx2 = getelementptr inbounds nuw i32, ptr addrspace(1) %6, i64 %7
  %8 = load i32, ptr addrspace(1) %arrayidx2, align 4, !tbaa !3
  %add3 = add nsw i32 %8, 2
  %z = getelementptr inbounds nuw %struct.triple, ptr %t, i32 0, i32 2
  store i32 %add3, ptr %z, align 8, !tbaa !45
  %9 = addrspacecast ptr %t to ptr addrspace(4)
  %10 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !26
  %11 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx4 = getelementptr inbounds nuw i32, ptr addrspace(1) %10, i64 %11
  %12 = load i32, ptr addrspace(1) %arrayidx4, align 4, !tbaa !3
  %and = and i32 %12, 1
  %idxprom = sext i32 %and to i64
  %arrayidx5 = getelementptr inbounds i32, ptr addrspace(4) %9, i64 %idxprom
  %13 = load i32, ptr addrspace(4) %arrayidx5, align 4, !tbaa !3
  %14 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !26
  %15 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx6 = getelementptr inbounds nuw i32, ptr addrspace(1) %14, i64 %15
  store i32 %13, ptr addrspace(1) %arrayidx6, align 4, !tbaa !3
  call void @llvm.lifetime.end.p0(ptr %t) #6
  call void @llvm.lifetime.end.p0(ptr %i) #6
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @private_quad(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out) #0 !kernel_arg_addr_space !37 !kernel_arg_access_qual !38 !kernel_arg_type !39 !kernel_arg_base_type !39 !kernel_arg_type_qual !40 !kernel_arg_name !41 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !26
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !26
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !26
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !26
  call spir_func void @__clang_ocl_kern_imp_private_quad(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1) #5
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_private_quad(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out) #1 !kernel_arg_addr_space !37 !kernel_arg_access_qual !38 !kernel_arg_type !39 !kernel_arg_base_type !39 !kernel_arg_type_qual !40 !kernel_arg_name !41 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %i = alloca i64, align 8
  %q = alloca %struct.quad, align 16
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !26
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !26
  call void @llvm.lifetime.start.p0(ptr %i) #6
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #7
  store i64 %call, ptr %i, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %q) #6
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !26
  %1 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %0, i64 %1
  %2 = load i32, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  %x = getelementptr inbounds nuw %struct.quad, ptr %q, i32 0, i32 0
  store i32 %2, ptr %x, align 16, !tbaa !46
  %3 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !26
  %4 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx1 = getelementptr inbounds nuw i32, ptr addrspace(1) %3, i64 %4
  %5 = load i32, ptr addrspace(1) %arrayidx1, align 4, !tbaa !3
  %add = add nsw i32 %5, 1
  %y = getelementptr inbounds nuw %struct.quad, ptr %q, i32 0, i32 1
  store i32 %add, ptr %y, align 4, !tbaa !48
  %6 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !26
  %7 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx2 = getelementptr inbounds nuw i32, ptr addrspace(1) %6, i64 %7
  %8 = load i32, ptr addrspace(1) %arrayidx2, align 4, !tbaa !3
  %add3 = add nsw i32 %8, 2
  %z = getelementptr inbounds nuw %struct.quad, ptr %q, i32 0, i32 2
  store i32 %add3, ptr %z, align 8, !tbaa !49
  %9 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !26
  %10 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx4 = getelementptr inbounds nuw i32, ptr addrspace(1) %9, i64 %10
  %11 = load i32, ptr addrspace(1) %arrayidx4, align 4, !tbaa !3
  %add5 = add nsw i32 %11, 3
  %w = getelementptr inbounds nuw %struct.quad, ptr %q, i32 0, i32 3
  store i32 %add5, ptr %w, align 4, !tbaa !50
  %12 = addrspacecast ptr %q to ptr addrspace(4)
  %13 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !26
  %14 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx6 = getelementptr inbounds nuw i32, ptr addrspace(1) %13, i64 %14
  %15 = load i32, ptr addrspace(1) %arrayidx6, align 4, !tbaa !3
  %and = and i32 %15, 3
  %idxprom = sext i32 %and to i64
  %arrayidx7 = getelementptr inbounds i32, ptr addrspace(4) %12, i64 %idxprom
  %16 = load i32, ptr addrspace(4) %arrayidx7, align 4, !tbaa !3
  %17 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !26
  %18 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx8 = getelementptr inbounds nuw i32, ptr addrspace(1) %17, i64 %18
  store i32 %16, ptr addrspace(1) %arrayidx8, align 4, !tbaa !3
  call void @llvm.lifetime.end.p0(ptr %q) #6
  call void @llvm.lifetime.end.p0(ptr %i) #6
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @private_array(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out) #0 !kernel_arg_addr_space !37 !kernel_arg_access_qual !38 !kernel_arg_type !39 !kernel_arg_base_type !39 !kernel_arg_type_qual !40 !kernel_arg_name !41 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !26
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !26
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !26
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !26
  call spir_func void @__clang_ocl_kern_imp_private_array(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1) #5
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_private_array(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out) #1 !kernel_arg_addr_space !37 !kernel_arg_access_qual !38 !kernel_arg_type !39 !kernel_arg_base_type !39 !kernel_arg_type_qual !40 !kernel_arg_name !41 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %i = alloca i64, align 8
  %t = alloca [4 x i32], align 4
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !26
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !26
  call void @llvm.lifetime.start.p0(ptr %i) #6
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #7
  store i64 %call, ptr %i, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %t) #6
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !26
  %1 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %0, i64 %1
  %2 = load i32, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  %arrayidx1 = getelementptr inbounds [4 x i32], ptr %t, i64 0, i64 0
  store i32 %2, ptr %arrayidx1, align 4, !tbaa !3
  %3 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !26
  %4 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx2 = getelementptr inbounds nuw i32, ptr addrspace(1) %3, i64 %4
  %5 = load i32, ptr addrspace(1) %arrayidx2, align 4, !tbaa !3
  %mul = mul nsw i32 %5, 2
  %arrayidx3 = getelementptr inbounds [4 x i32], ptr %t, i64 0, i64 1
  store i32 %mul, ptr %arrayidx3, align 4, !tbaa !3
  %6 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !26
  %7 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx4 = getelementptr inbounds nuw i32, ptr addrspace(1) %6, i64 %7
  %8 = load i32, ptr addrspace(1) %arrayidx4, align 4, !tbaa !3
  %mul5 = mul nsw i32 %8, 3
  %arrayidx6 = getelementptr inbounds [4 x i32], ptr %t, i64 0, i64 2
  store i32 %mul5, ptr %arrayidx6, align 4, !tbaa !3
  %9 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !26
  %10 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx7 = getelementptr inbounds nuw i32, ptr addrspace(1) %9, i64 %10
  %11 = load i32, ptr addrspace(1) %arrayidx7, align 4, !tbaa !3
  %mul8 = mul nsw i32 %11, 4
  %arrayidx9 = getelementptr inbounds [4 x i32], ptr %t, i64 0, i64 3
  store i32 %mul8, ptr %arrayidx9, align 4, !tbaa !3
  %12 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !26
  %13 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx10 = getelementptr inbounds nuw i32, ptr addrspace(1) %12, i64 %13
  %14 = load i32, ptr addrspace(1) %arrayidx10, align 4, !tbaa !3
  %and = and i32 %14, 3
  %idxprom = sext i32 %and to i64
  %arrayidx11 = getelementptr inbounds [4 x i32], ptr %t, i64 0, i64 %idxprom
  %15 = load i32, ptr %arrayidx11, align 4, !tbaa !3
  %16 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !26
  %17 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx12 = getelementptr inbounds nuw i32, ptr addrspace(1) %16, i64 %17
  store i32 %15, ptr addrspace(1) %arrayidx12, align 4, !tbaa !3
  call void @llvm.lifetime.end.p0(ptr %t) #6
  call void @llvm.lifetime.end.p0(ptr %i) #6
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @conditional_volatile(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %v, ptr addrspace(1) noundef align 4 %out) #0 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !24 !kernel_arg_base_type !24 !kernel_arg_type_qual !51 !kernel_arg_name !52 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %v.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !26
  store ptr addrspace(1) %v, ptr %v.addr, align 8, !tbaa !26
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !26
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !26
  %1 = load ptr addrspace(1), ptr %v.addr, align 8, !tbaa !26
  %2 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !26
  call spir_func void @__clang_ocl_kern_imp_conditional_volatile(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, ptr addrspace(1) noundef align 4 %2) #5
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_conditional_volatile(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %v, ptr addrspace(1) noundef align 4 %out) #1 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !24 !kernel_arg_base_type !24 !kernel_arg_type_qual !51 !kernel_arg_name !52 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %v.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %i = alloca i64, align 8
  %r = alloca i32, align 4
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !26
  store ptr addrspace(1) %v, ptr %v.addr, align 8, !tbaa !26
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !26
  call void @llvm.lifetime.start.p0(ptr %i) #6
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #7
  store i64 %call, ptr %i, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %r) #6
  store i32 0, ptr %r, align 4, !tbaa !3
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !26
  %1 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %0, i64 %1
  %2 = load i32, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  %cmp = icmp sgt i32 %2, 0
  br i1 %cmp, label %if.then, label %if.end

if.then:                                          ; preds = %entry
  %3 = load ptr addrspace(1), ptr %v.addr, align 8, !tbaa !26
  %4 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx1 = getelementptr inbounds nuw i32, ptr addrspace(1) %3, i64 %4
  %5 = load volatile i32, ptr addrspace(1) %arrayidx1, align 4, !tbaa !3
  store i32 %5, ptr %r, align 4, !tbaa !3
  %6 = load i32, ptr %r, align 4, !tbaa !3
  %add = add nsw i32 %6, 1
  %7 = load ptr addrspace(1), ptr %v.addr, align 8, !tbaa !26
  %8 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx2 = getelementptr inbounds nuw i32, ptr addrspace(1) %7, i64 %8
  store volatile i32 %add, ptr addrspace(1) %arrayidx2, align 4, !tbaa !3
  br label %if.end

if.end:                                           ; preds = %if.then, %entry
  %9 = load i32, ptr %r, align 4, !tbaa !3
  %10 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !26
  %11 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx3 = getelementptr inbounds nuw i32, ptr addrspace(1) %10, i64 %11
  store i32 %9, ptr addrspace(1) %arrayidx3, align 4, !tbaa !3
  call void @llvm.lifetime.end.p0(ptr %r) #6
  call void @llvm.lifetime.end.p0(ptr %i) #6
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @loop_properties(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out, i32 noundef %n) #0 !kernel_arg_addr_space !33 !kernel_arg_access_qual !8 !kernel_arg_type !53 !kernel_arg_base_type !53 !kernel_arg_type_qual !35 !kernel_arg_name !36 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %n.addr = alloca i32, align 4
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !26
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !26
  store i32 %n, ptr %n.addr, align 4, !tbaa !3
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !26
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !26
  %2 = load i32, ptr %n.addr, align 4, !tbaa !3
  call spir_func void @__clang_ocl_kern_imp_loop_properties(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, i32 noundef %2) #5
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_loop_properties(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out, i32 noundef %n) #1 !kernel_arg_addr_space !33 !kernel_arg_access_qual !8 !kernel_arg_type !53 !kernel_arg_base_type !53 !kernel_arg_type_qual !35 !kernel_arg_name !36 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %n.addr = alloca i32, align 4
  %i = alloca i64, align 8
  %s = alloca i32, align 4
  %j = alloca i32, align 4
  %j2 = alloca i32, align 4
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !26
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !26
  store i32 %n, ptr %n.addr, align 4, !tbaa !3
  call void @llvm.lifetime.start.p0(ptr %i) #6
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #7
  store i64 %call, ptr %i, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %s) #6
  store i32 0, ptr %s, align 4, !tbaa !3
  call void @llvm.lifetime.start.p0(ptr %j) #6
  store i32 0, ptr %j, align 4, !tbaa !3
  br label %for.cond

for.cond:                                         ; preds = %for.inc, %entry
  %0 = load i32, ptr %j, align 4, !tbaa !3
  %1 = load i32, ptr %n.addr, align 4, !tbaa !3
  %cmp = icmp slt i32 %0, %1
  br i1 %cmp, label %for.body, label %for.cond.cleanup

for.cond.cleanup:                                 ; preds = %for.cond
  call void @llvm.lifetime.end.p0(ptr %j) #6
  br label %for.end

for.body:                                         ; preds = %for.cond
  %2 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !26
  %3 = load i64, ptr %i, align 8, !tbaa !15
  %4 = load i32, ptr %j, align 4, !tbaa !3
  %conv = sext i32 %4 to i64
  %add = add i64 %3, %conv
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %2, i64 %add
  %5 = load i32, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  %6 = load i32, ptr %s, align 4, !tbaa !3
  %add1 = add nsw i32 %6, %5
  store i32 %add1, ptr %s, align 4, !tbaa !3
  br label %for.inc

for.inc:                                          ; preds = %for.body
  %7 = load i32, ptr %j, align 4, !tbaa !3
  %inc = add nsw i32 %7, 1
  store i32 %inc, ptr %j, align 4, !tbaa !3
  br label %for.cond, !llvm.loop !54

for.end:                                          ; preds = %for.cond.cleanup
  call void @llvm.lifetime.start.p0(ptr %j2) #6
  store i32 0, ptr %j2, align 4, !tbaa !3
  br label %for.cond3

for.cond3:                                        ; preds = %for.inc11, %for.end
  %8 = load i32, ptr %j2, align 4, !tbaa !3
  %9 = load i32, ptr %n.addr, align 4, !tbaa !3
  %cmp4 = icmp slt i32 %8, %9
  br i1 %cmp4, label %for.body7, label %for.cond.cleanup6

for.cond.cleanup6:                                ; preds = %for.cond3
  call void @llvm.lifetime.end.p0(ptr %j2) #6
  br label %for.end13

for.body7:                                        ; preds = %for.cond3
  %10 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !26
  %11 = load i64, ptr %i, align 8, !tbaa !15
  %12 = load i32, ptr %j2, align 4, !tbaa !3
  %mul = mul nsw i32 2, %12
  %conv8 = sext i32 %mul to i64
  %add9 = add i64 %11, %conv8
  %arrayidx10 = getelementptr inbounds nuw i32, ptr addrspace(1) %10, i64 %add9
  %13 = load i32, ptr addrspace(1) %arrayidx10, align 4, !tbaa !3
  %14 = load i32, ptr %s, align 4, !tbaa !3
  %xor = xor i32 %14, %13
  store i32 %xor, ptr %s, align 4, !tbaa !3
  br label %for.inc11

for.inc11:                                        ; preds = %for.body7
  %15 = load i32, ptr %j2, align 4, !tbaa !3
  %inc12 = add nsw i32 %15, 1
  store i32 %inc12, ptr %j2, align 4, !tbaa !3
  br label %for.cond3, !llvm.loop !57

for.end13:                                        ; preds = %for.cond.cleanup6
  %16 = load i32, ptr %s, align 4, !tbaa !3
  %17 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !26
  %18 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx14 = getelementptr inbounds nuw i32, ptr addrspace(1) %17, i64 %18
  store i32 %16, ptr addrspace(1) %arrayidx14, align 4, !tbaa !3
  call void @llvm.lifetime.end.p0(ptr %s) #6
  call void @llvm.lifetime.end.p0(ptr %i) #6
  ret void
}

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(argmem: readwrite)
declare void @llvm.lifetime.start.p0(ptr captures(none)) #2

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z13get_global_idj(i32 noundef) #3

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(argmem: readwrite)
declare void @llvm.lifetime.end.p0(ptr captures(none)) #2

; Function Attrs: nocallback nocreateundeforpoison nofree nosync nounwind speculatable willreturn memory(none)
declare float @llvm.fmuladd.f32(float, float, float) #4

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
!7 = !{i32 1, i32 1, i32 1}
!8 = !{!"none", !"none", !"none"}
!9 = !{!"float*", !"float*", !"float*"}
!10 = !{!"const", !"const", !""}
!11 = !{!"a", !"b", !"c"}
!12 = !{!13, !13, i64 0}
!13 = !{!"p1 float", !14, i64 0}
!14 = !{!"any pointer", !5, i64 0}
!15 = !{!16, !16, i64 0}
!16 = !{!"long", !5, i64 0}
!17 = !{!18, !18, i64 0}
!18 = !{!"float", !5, i64 0}
!19 = !{i32 1, i32 1, i32 0, i32 0, i32 0}
!20 = !{!"none", !"none", !"none", !"none", !"none"}
!21 = !{!"float*", !"float*", !"float", !"float", !"uint"}
!22 = !{!"const", !"", !"", !"", !""}
!23 = !{!"x", !"y", !"k", !"m", !"n"}
!24 = !{!"int*", !"int*", !"int*"}
!25 = !{!"a", !"b", !"out"}
!26 = !{!27, !27, i64 0}
!27 = !{!"p1 int", !14, i64 0}
!28 = !{i32 1, i32 1, i32 1, i32 1}
!29 = !{!"none", !"none", !"none", !"none"}
!30 = !{!"int*", !"int*", !"int*", !"int*"}
!31 = !{!"const", !"const", !"const", !""}
!32 = !{!"a", !"idx", !"b", !"out"}
!33 = !{i32 1, i32 1, i32 0}
!34 = !{!"float*", !"float*", !"ulong"}
!35 = !{!"const", !"", !""}
!36 = !{!"a", !"out", !"n"}
!37 = !{i32 1, i32 1}
!38 = !{!"none", !"none"}
!39 = !{!"int*", !"int*"}
!40 = !{!"const", !""}
!41 = !{!"a", !"out"}
!42 = !{!43, !4, i64 0}
!43 = !{!"", !4, i64 0, !4, i64 4, !4, i64 8}
!44 = !{!43, !4, i64 4}
!45 = !{!43, !4, i64 8}
!46 = !{!47, !4, i64 0}
!47 = !{!"", !4, i64 0, !4, i64 4, !4, i64 8, !4, i64 12}
!48 = !{!47, !4, i64 4}
!49 = !{!47, !4, i64 8}
!50 = !{!47, !4, i64 12}
!51 = !{!"const", !"volatile", !""}
!52 = !{!"a", !"v", !"out"}
!53 = !{!"int*", !"int*", !"int"}
!54 = distinct !{!54, !55, !56}
!55 = !{!"llvm.loop.unroll.disable"}
!56 = !{!"llvm.loop.vectorize.enable", i1 true}
!57 = distinct !{!57, !58}
!58 = !{!"llvm.loop.unroll.count", i32 2}
