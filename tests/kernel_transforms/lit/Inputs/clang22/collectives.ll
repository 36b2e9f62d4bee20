; ModuleID = 'collectives.cl'
source_filename = "collectives.cl"
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @collectives_int(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out) #0 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !9 !kernel_arg_base_type !9 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !12
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  call spir_func void @__clang_ocl_kern_imp_collectives_int(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_collectives_int(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out) #1 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !9 !kernel_arg_base_type !9 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %g = alloca i64, align 8
  %x = alloca i32, align 4
  %o = alloca ptr addrspace(1), align 8
  %l0 = alloca i64, align 8
  %l1 = alloca i64, align 8
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  call void @llvm.lifetime.start.p0(ptr %g) #7
  %call = call spir_func i64 @_Z20get_global_linear_idv() #8
  store i64 %call, ptr %g, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %x) #7
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !12
  %1 = load i64, ptr %g, align 8, !tbaa !15
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %0, i64 %1
  %2 = load i32, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  store i32 %2, ptr %x, align 4, !tbaa !3
  call void @llvm.lifetime.start.p0(ptr %o) #7
  %3 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %4 = load i64, ptr %g, align 8, !tbaa !15
  %mul = mul i64 %4, 10
  %add.ptr = getelementptr inbounds nuw i32, ptr addrspace(1) %3, i64 %mul
  store ptr addrspace(1) %add.ptr, ptr %o, align 8, !tbaa !12
  %5 = load i32, ptr %x, align 4, !tbaa !3
  %call1 = call spir_func i32 @_Z21work_group_reduce_addi(i32 noundef %5) #8
  %6 = load ptr addrspace(1), ptr %o, align 8, !tbaa !12
  %arrayidx2 = getelementptr inbounds i32, ptr addrspace(1) %6, i64 0
  store i32 %call1, ptr addrspace(1) %arrayidx2, align 4, !tbaa !3
  %7 = load i32, ptr %x, align 4, !tbaa !3
  %call3 = call spir_func i32 @_Z21work_group_reduce_mini(i32 noundef %7) #8
  %8 = load ptr addrspace(1), ptr %o, align 8, !tbaa !12
  %arrayidx4 = getelementptr inbounds i32, ptr addrspace(1) %8, i64 1
  store i32 %call3, ptr addrspace(1) %arrayidx4, align 4, !tbaa !3
  %9 = load i32, ptr %x, align 4, !tbaa !3
  %call5 = call spir_func i32 @_Z21work_group_reduce_maxi(i32 noundef %9) #8
  %10 = load ptr addrspace(1), ptr %o, align 8, !tbaa !12
  %arrayidx6 = getelementptr inbounds i32, ptr addrspace(1) %10, i64 2
  store i32 %call5, ptr addrspace(1) %arrayidx6, align 4, !tbaa !3
  %11 = load i32, ptr %x, align 4, !tbaa !3
  %call7 = call spir_func i32 @_Z29work_group_scan_inclusive_addi(i32 noundef %11) #8
  %12 = load ptr addrspace(1), ptr %o, align 8, !tbaa !12
  %arrayidx8 = getelementptr inbounds i32, ptr addrspace(1) %12, i64 3
  store i32 %call7, ptr addrspace(1) %arrayidx8, align 4, !tbaa !3
  %13 = load i32, ptr %x, align 4, !tbaa !3
  %call9 = call spir_func i32 @_Z29work_group_scan_inclusive_mini(i32 noundef %13) #8
  %14 = load ptr addrspace(1), ptr %o, align 8, !tbaa !12
  %arrayidx10 = getelementptr inbounds i32, ptr addrspace(1) %14, i64 4
  store i32 %call9, ptr addrspace(1) %arrayidx10, align 4, !tbaa !3
  %15 = load i32, ptr %x, align 4, !tbaa !3
  %call11 = call spir_func i32 @_Z29work_group_scan_inclusive_maxi(i32 noundef %15) #8
  %16 = load ptr addrspace(1), ptr %o, align 8, !tbaa !12
  %arrayidx12 = getelementptr inbounds i32, ptr addrspace(1) %16, i64 5
  store i32 %call11, ptr addrspace(1) %arrayidx12, align 4, !tbaa !3
  %17 = load i32, ptr %x, align 4, !tbaa !3
  %call13 = call spir_func i32 @_Z29work_group_scan_exclusive_addi(i32 noundef %17) #8
  %18 = load ptr addrspace(1), ptr %o, align 8, !tbaa !12
  %arrayidx14 = getelementptr inbounds i32, ptr addrspace(1) %18, i64 6
  store i32 %call13, ptr addrspace(1) %arrayidx14, align 4, !tbaa !3
  %19 = load i32, ptr %x, align 4, !tbaa !3
  %call15 = call spir_func i32 @_Z29work_group_scan_exclusive_mini(i32 noundef %19) #8
  %20 = load ptr addrspace(1), ptr %o, align 8, !tbaa !12
  %arrayidx16 = getelementptr inbounds i32, ptr addrspace(1) %20, i64 7
  store i32 %call15, ptr addrspace(1) %arrayidx16, align 4, !tbaa !3
  %21 = load i32, ptr %x, align 4, !tbaa !3
  %call17 = call spir_func i32 @_Z29work_group_scan_exclusive_maxi(i32 noundef %21) #8
  %22 = load ptr addrspace(1), ptr %o, align 8, !tbaa !12
  %arrayidx18 = getelementptr inbounds i32, ptr addrspace(1) %22, i64 8
  store i32 %call17, ptr addrspace(1) %arrayidx18, align 4, !tbaa !3
  call void @llvm.lifetime.start.p0(ptr %l0) #7
  %call19 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 0) #9
  %sub = sub i64 %call19, 1
  store i64 %sub, ptr %l0, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %l1) #7
  %call20 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 1) #9
  %sub21 = sub i64 %call20, 1
  store i64 %sub21, ptr %l1, align 8, !tbaa !15
  %call22 = call spir_func i32 @_Z12get_work_dimv() #9
  %cmp = icmp eq i32 %call22, 1
  br i1 %cmp, label %if.then, label %if.else

if.then:                                          ; preds = %entry
  %23 = load i32, ptr %x, align 4, !tbaa !3
  %24 = load i64, ptr %l0, align 8, !tbaa !15
  %call23 = call spir_func i32 @_Z20work_group_broadcastim(i32 noundef %23, i64 noundef %24) #8
  %25 = load ptr addrspace(1), ptr %o, align 8, !tbaa !12
  %arrayidx24 = getelementptr inbounds i32, ptr addrspace(1) %25, i64 9
  store i32 %call23, ptr addrspace(1) %arrayidx24, align 4, !tbaa !3
  br label %if.end35

if.else:                                          ; preds = %entry
  %call25 = call spir_func i32 @_Z12get_work_dimv() #9
  %cmp26 = icmp eq i32 %call25, 2
  br i1 %cmp26, label %if.then27, label %if.else30

if.then27:                                        ; preds = %if.else
  %26 = load i32, ptr %x, align 4, !tbaa !3
  %27 = load i64, ptr %l0, align 8, !tbaa !15
  %28 = load i64, ptr %l1, align 8, !tbaa !15
  %call28 = call spir_func i32 @_Z20work_group_broadcastimm(i32 noundef %26, i64 noundef %27, i64 noundef %28) #8
  %29 = load ptr addrspace(1), ptr %o, align 8, !tbaa !12
  %arrayidx29 = getelementptr inbounds i32, ptr addrspace(1) %29, i64 9
  store i32 %call28, ptr addrspace(1) %arrayidx29, align 4, !tbaa !3
  br label %if.end

if.else30:                                        ; preds = %if.else
  %30 = load i32, ptr %x, align 4, !tbaa !3
  %31 = load i64, ptr %l0, align 8, !tbaa !15
  %32 = load i64, ptr %l1, align 8, !tbaa !15
  %call31 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 2) #9
  %sub32 = sub i64 %call31, 1
  %call33 = call spir_func i32 @_Z20work_group_broadcastimmm(i32 noundef %30, i64 noundef %31, i64 noundef %32, i64 noundef %sub32) #8
  %33 = load ptr addrspace(1), ptr %o, align 8, !tbaa !12
  %arrayidx34 = getelementptr inbounds i32, ptr addrspace(1) %33, i64 9
  store i32 %call33, ptr addrspace(1) %arrayidx34, align 4, !tbaa !3
  br label %if.end

if.end:                                           ; preds = %if.else30, %if.then27
  br label %if.end35

if.end35:                                         ; preds = %if.end, %if.then
  call void @llvm.lifetime.end.p0(ptr %l1) #7
  call void @llvm.lifetime.end.p0(ptr %l0) #7
  call void @llvm.lifetime.end.p0(ptr %o) #7
  call void @llvm.lifetime.end.p0(ptr %x) #7
  call void @llvm.lifetime.end.p0(ptr %g) #7
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @collectives_uint(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out) #0 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !17 !kernel_arg_base_type !17 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !12
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  call spir_func void @__clang_ocl_kern_imp_collectives_uint(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_collectives_uint(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out) #1 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !17 !kernel_arg_base_type !17 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %g = alloca i64, align 8
  %x = alloca i32, align 4
  %o = alloca ptr addrspace(1), align 8
  %l0 = alloca i64, align 8
  %l1 = alloca i64, align 8
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  call void @llvm.lifetime.start.p0(ptr %g) #7
  %call = call spir_func i64 @_Z20get_global_linear_idv() #8
  store i64 %call, ptr %g, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %x) #7
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !12
  %1 = load i64, ptr %g, align 8, !tbaa !15
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %0, i64 %1
  %2 = load i32, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  store i32 %2, ptr %x, align 4, !tbaa !3
  call void @llvm.lifetime.start.p0(ptr %o) #7
  %3 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %4 = load i64, ptr %g, align 8, !tbaa !15
  %mul = mul i64 %4, 10
  %add.ptr = getelementptr inbounds nuw i32, ptr addrspace(1) %3, i64 %mul
  store ptr addrspace(1) %add.ptr, ptr %o, align 8, !tbaa !12
  %5 = load i32, ptr %x, align 4, !tbaa !3
  %call1 = call spir_func i32 @_Z21work_group_reduce_addj(i32 noundef %5) #8
  %6 = load ptr addrspace(1), ptr %o, align 8, !tbaa !12
  %arrayidx2 = getelementptr inbounds i32, ptr addrspace(1) %6, i64 0
  store i32 %call1, ptr addrspace(1) %arrayidx2, align 4, !tbaa !3
  %7 = load i32, ptr %x, align 4, !tbaa !3
  %call3 = call spir_func i32 @_Z21work_group_reduce_minj(i32 noundef %7) #8
  %8 = load ptr addrspace(1), ptr %o, align 8, !tbaa !12
  %arrayidx4 = getelementptr inbounds i32, ptr addrspace(1) %8, i64 1
  store i32 %call3, ptr addrspace(1) %arrayidx4, align 4, !tbaa !3
  %9 = load i32, ptr %x, align 4, !tbaa !3
  %call5 = call spir_func i32 @_Z21work_group_reduce_maxj(i32 noundef %9) #8
  %10 = load ptr addrspace(1), ptr %o, align 8, !tbaa !12
  %arrayidx6 = getelementptr inbounds i32, ptr addrspace(1) %10, i64 2
  store i32 %call5, ptr addrspace(1) %arrayidx6, align 4, !tbaa !3
  %11 = load i32, ptr %x, align 4, !tbaa !3
  %call7 = call spir_func i32 @_Z29work_group_scan_inclusive_addj(i32 noundef %11) #8
  %12 = load ptr addrspace(1), ptr %o, align 8, !tbaa !12
  %arrayidx8 = getelementptr inbounds i32, ptr addrspace(1) %12, i64 3
  store i32 %call7, ptr addrspace(1) %arrayidx8, align 4, !tbaa !3
  %13 = load i32, ptr %x, align 4, !tbaa !3
  %call9 = call spir_func i32 @_Z29work_group_scan_inclusive_minj(i32 noundef %13) #8
  %14 = load ptr addrspace(1), ptr %o, align 8, !tbaa !12
  %arrayidx10 = getelementptr inbounds i32, ptr addrspace(1) %14, i64 4
  store i32 %call9, ptr addrspace(1) %arrayidx10, align 4, !tbaa !3
  %15 = load i32, ptr %x, align 4, !tbaa !3
  %call11 = call spir_func i32 @_Z29work_group_scan_inclusive_maxj(i32 noundef %15) #8
  %16 = load ptr addrspace(1), ptr %o, align 8, !tbaa !12
  %arrayidx12 = getelementptr inbounds i32, ptr addrspace(1) %16, i64 5
  store i32 %call11, ptr addrspace(1) %arrayidx12, align 4, !tbaa !3
  %17 = load i32, ptr %x, align 4, !tbaa !3
  %call13 = call spir_func i32 @_Z29work_group_scan_exclusive_addj(i32 noundef %17) #8
  %18 = load ptr addrspace(1), ptr %o, align 8, !tbaa !12
  %arrayidx14 = getelementptr inbounds i32, ptr addrspace(1) %18, i64 6
  store i32 %call13, ptr addrspace(1) %arrayidx14, align 4, !tbaa !3
  %19 = load i32, ptr %x, align 4, !tbaa !3
  %call15 = call spir_func i32 @_Z29work_group_scan_exclusive_minj(i32 noundef %19) #8
  %20 = load ptr addrspace(1), ptr %o, align 8, !tbaa !12
  %arrayidx16 = getelementptr inbounds i32, ptr addrspace(1) %20, i64 7
  store i32 %call15, ptr addrspace(1) %arrayidx16, align 4, !tbaa !3
  %21 = load i32, ptr %x, align 4, !tbaa !3
  %call17 = call spir_func i32 @_Z29work_group_scan_exclusive_maxj(i32 noundef %21) #8
  %22 = load ptr addrspace(1), ptr %o, align 8, !tbaa !12
  %arrayidx18 = getelementptr inbounds i32, ptr addrspace(1) %22, i64 8
  store i32 %call17, ptr addrspace(1) %arrayidx18, align 4, !tbaa !3
  call void @llvm.lifetime.start.p0(ptr %l0) #7
  %call19 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 0) #9
  %sub = sub i64 %call19, 1
  store i64 %sub, ptr %l0, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %l1) #7
  %call20 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 1) #9
  %sub21 = sub i64 %call20, 1
  store i64 %sub21, ptr %l1, align 8, !tbaa !15
  %call22 = call spir_func i32 @_Z12get_work_dimv() #9
  %cmp = icmp eq i32 %call22, 1
  br i1 %cmp, label %if.then, label %if.else

if.then:                                          ; preds = %entry
  %23 = load i32, ptr %x, align 4, !tbaa !3
  %24 = load i64, ptr %l0, align 8, !tbaa !15
  %call23 = call spir_func i32 @_Z20work_group_broadcastjm(i32 noundef %23, i64 noundef %24) #8
  %25 = load ptr addrspace(1), ptr %o, align 8, !tbaa !12
  %arrayidx24 = getelementptr inbounds i32, ptr addrspace(1) %25, i64 9
  store i32 %call23, ptr addrspace(1) %arrayidx24, align 4, !tbaa !3
  br label %if.end35

if.else:                                          ; preds = %entry
  %call25 = call spir_func i32 @_Z12get_work_dimv() #9
  %cmp26 = icmp eq i32 %call25, 2
  br i1 %cmp26, label %if.then27, label %if.else30

if.then27:                                        ; preds = %if.else
  %26 = load i32, ptr %x, align 4, !tbaa !3
  %27 = load i64, ptr %l0, align 8, !tbaa !15
  %28 = load i64, ptr %l1, align 8, !tbaa !15
  %call28 = call spir_func i32 @_Z20work_group_broadcastjmm(i32 noundef %26, i64 noundef %27, i64 noundef %28) #8
  %29 = load ptr addrspace(1), ptr %o, align 8, !tbaa !12
  %arrayidx29 = getelementptr inbounds i32, ptr addrspace(1) %29, i64 9
  store i32 %call28, ptr addrspace(1) %arrayidx29, align 4, !tbaa !3
  br label %if.end

if.else30:                                        ; preds = %if.else
  %30 = load i32, ptr %x, align 4, !tbaa !3
  %31 = load i64, ptr %l0, align 8, !tbaa !15
  %32 = load i64, ptr %l1, align 8, !tbaa !15
  %call31 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 2) #9
  %sub32 = sub i64 %call31, 1
  %call33 = call spir_func i32 @_Z20work_group_broadcastjmmm(i32 noundef %30, i64 noundef %31, i64 noundef %32, i64 noundef %sub32) #8
  %33 = load ptr addrspace(1), ptr %o, align 8, !tbaa !12
  %arrayidx34 = getelementptr inbounds i32, ptr addrspace(1) %33, i64 9
  store i32 %call33, ptr addrspace(1) %arrayidx34, align 4, !tbaa !3
  br label %if.end

if.end:                                           ; preds = %if.else30, %if.then27
  br label %if.end35

if.end35:                                         ; preds = %if.end, %if.then
  call void @llvm.lifetime.end.p0(ptr %l1) #7
  call void @llvm.lifetime.end.p0(ptr %l0) #7
  call void @llvm.lifetime.end.p0(ptr %o) #7
  call void @llvm.lifetime.end.p0(ptr %x) #7
  call void @llvm.lifetime.end.p0(ptr %g) #7
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @collectives_long(ptr addrspace(1) noundef align 8 %in, ptr addrspace(1) noundef align 8 %out) #0 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !18 !kernel_arg_base_type !18 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !19
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !19
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !19
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !19
  call spir_func void @__clang_ocl_kern_imp_collectives_long(ptr addrspace(1) noundef align 8 %0, ptr addrspace(1) noundef align 8 %1) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_collectives_long(ptr addrspace(1) noundef align 8 %in, ptr addrspace(1) noundef align 8 %out) #1 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !18 !kernel_arg_base_type !18 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %g = alloca i64, align 8
  %x = alloca i64, align 8
  %o = alloca ptr addrspace(1), align 8
  %l0 = alloca i64, align 8
  %l1 = alloca i64, align 8
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !19
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !19
  call void @llvm.lifetime.start.p0(ptr %g) #7
  %call = call spir_func i64 @_Z20get_global_linear_idv() #8
  store i64 %call, ptr %g, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %x) #7
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !19
  %1 = load i64, ptr %g, align 8, !tbaa !15
  %arrayidx = getelementptr inbounds nuw i64, ptr addrspace(1) %0, i64 %1
  %2 = load i64, ptr addrspace(1) %arrayidx, align 8, !tbaa !15
  store i64 %2, ptr %x, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %o) #7
  %3 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !19
  %4 = load i64, ptr %g, align 8, !tbaa !15
  %mul = mul i64 %4, 10
  %add.ptr = getelementptr inbounds nuw i64, ptr addrspace(1) %3, i64 %mul
  store ptr addrspace(1) %add.ptr, ptr %o, align 8, !tbaa !19
  %5 = load i64, ptr %x, align 8, !tbaa !15
  %call1 = call spir_func i64 @_Z21work_group_reduce_addl(i64 noundef %5) #8
  %6 = load ptr addrspace(1), ptr %o, align 8, !tbaa !19
  %arrayidx2 = getelementptr inbounds i64, ptr addrspace(1) %6, i64 0
  store i64 %call1, ptr addrspace(1) %arrayidx2, align 8, !tbaa !15
  %7 = load i64, ptr %x, align 8, !tbaa !15
  %call3 = call spir_func i64 @_Z21work_group_reduce_minl(i64 noundef %7) #8
  %8 = load ptr addrspace(1), ptr %o, align 8, !tbaa !19
  %arrayidx4 = getelementptr inbounds i64, ptr addrspace(1) %8, i64 1
  store i64 %call3, ptr addrspace(1) %arrayidx4, align 8, !tbaa !15
  %9 = load i64, ptr %x, align 8, !tbaa !15
  %call5 = call spir_func i64 @_Z21work_group_reduce_maxl(i64 noundef %9) #8
  %10 = load ptr addrspace(1), ptr %o, align 8, !tbaa !19
  %arrayidx6 = getelementptr inbounds i64, ptr addrspace(1) %10, i64 2
  store i64 %call5, ptr addrspace(1) %arrayidx6, align 8, !tbaa !15
  %11 = load i64, ptr %x, align 8, !tbaa !15
  %call7 = call spir_func i64 @_Z29work_group_scan_inclusive_addl(i64 noundef %11) #8
  %12 = load ptr addrspace(1), ptr %o, align 8, !tbaa !19
  %arrayidx8 = getelementptr inbounds i64, ptr addrspace(1) %12, i64 3
  store i64 %call7, ptr addrspace(1) %arrayidx8, align 8, !tbaa !15
  %13 = load i64, ptr %x, align 8, !tbaa !15
  %call9 = call spir_func i64 @_Z29work_group_scan_inclusive_minl(i64 noundef %13) #8
  %14 = load ptr addrspace(1), ptr %o, align 8, !tbaa !19
  %arrayidx10 = getelementptr inbounds i64, ptr addrspace(1) %14, i64 4
  store i64 %call9, ptr addrspace(1) %arrayidx10, align 8, !tbaa !15
  %15 = load i64, ptr %x, align 8, !tbaa !15
  %call11 = call spir_func i64 @_Z29work_group_scan_inclusive_maxl(i64 noundef %15) #8
  %16 = load ptr addrspace(1), ptr %o, align 8, !tbaa !19
  %arrayidx12 = getelementptr inbounds i64, ptr addrspace(1) %16, i64 5
  store i64 %call11, ptr addrspace(1) %arrayidx12, align 8, !tbaa !15
  %17 = load i64, ptr %x, align 8, !tbaa !15
  %call13 = call spir_func i64 @_Z29work_group_scan_exclusive_addl(i64 noundef %17) #8
  %18 = load ptr addrspace(1), ptr %o, align 8, !tbaa !19
  %arrayidx14 = getelementptr inbounds i64, ptr addrspace(1) %18, i64 6
  store i64 %call13, ptr addrspace(1) %arrayidx14, align 8, !tbaa !15
  %19 = load i64, ptr %x, align 8, !tbaa !15
  %call15 = call spir_func i64 @_Z29work_group_scan_exclusive_minl(i64 noundef %19) #8
  %20 = load ptr addrspace(1), ptr %o, align 8, !tbaa !19
  %arrayidx16 = getelementptr inbounds i64, ptr addrspace(1) %20, i64 7
  store i64 %call15, ptr addrspace(1) %arrayidx16, align 8, !tbaa !15
  %21 = load i64, ptr %x, align 8, !tbaa !15
  %call17 = call spir_func i64 @_Z29work_group_scan_exclusive_maxl(i64 noundef %21) #8
  %22 = load ptr addrspace(1), ptr %o, align 8, !tbaa !19
  %arrayidx18 = getelementptr inbounds i64, ptr addrspace(1) %22, i64 8
  store i64 %call17, ptr addrspace(1) %arrayidx18, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %l0) #7
  %call19 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 0) #9
  %sub = sub i64 %call19, 1
  store i64 %sub, ptr %l0, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %l1) #7
  %call20 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 1) #9
  %sub21 = sub i64 %call20, 1
  store i64 %sub21, ptr %l1, align 8, !tbaa !15
  %call22 = call spir_func i32 @_Z12get_work_dimv() #9
  %cmp = icmp eq i32 %call22, 1
  br i1 %cmp, label %if.then, label %if.else

if.then:                                          ; preds = %entry
  %23 = load i64, ptr %x, align 8, !tbaa !15
  %24 = load i64, ptr %l0, align 8, !tbaa !15
  %call23 = call spir_func i64 @_Z20work_group_broadcastlm(i64 noundef %23, i64 noundef %24) #8
  %25 = load ptr addrspace(1), ptr %o, align 8, !tbaa !19
  %arrayidx24 = getelementptr inbounds i64, ptr addrspace(1) %25, i64 9
  store i64 %call23, ptr addrspace(1) %arrayidx24, align 8, !tbaa !15
  br label %if.end35

if.else:                                          ; preds = %entry
  %call25 = call spir_func i32 @_Z12get_work_dimv() #9
  %cmp26 = icmp eq i32 %call25, 2
  br i1 %cmp26, label %if.then27, label %if.else30

if.then27:                                        ; preds = %if.else
  %26 = load i64, ptr %x, align 8, !tbaa !15
  %27 = load i64, ptr %l0, align 8, !tbaa !15
  %28 = load i64, ptr %l1, align 8, !tbaa !15
  %call28 = call spir_func i64 @_Z20work_group_broadcastlmm(i64 noundef %26, i64 noundef %27, i64 noundef %28) #8
  %29 = load ptr addrspace(1), ptr %o, align 8, !tbaa !19
  %arrayidx29 = getelementptr inbounds i64, ptr addrspace(1) %29, i64 9
  store i64 %call28, ptr addrspace(1) %arrayidx29, align 8, !tbaa !15
  br label %if.end

if.else30:                                        ; preds = %if.else
  %30 = load i64, ptr %x, align 8, !tbaa !15
  %31 = load i64, ptr %l0, align 8, !tbaa !15
  %32 = load i64, ptr %l1, align 8, !tbaa !15
  %call31 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 2) #9
  %sub32 = sub i64 %call31, 1
  %call33 = call spir_func i64 @_Z20work_group_broadcastlmmm(i64 noundef %30, i64 noundef %31, i64 noundef %32, i64 noundef %sub32) #8
  %33 = load ptr addrspace(1), ptr %o, align 8, !tbaa !19
  %arrayidx34 = getelementptr inbounds i64, ptr addrspace(1) %33, i64 9
  store i64 %call33, ptr addrspace(1) %arrayidx34, align 8, !tbaa !15
  br label %if.end

if.end:                                           ; preds = %if.else30, %if.then27
  br label %if.end35

if.end35:                                         ; preds = %if.end, %if.then
  call void @llvm.lifetime.end.p0(ptr %l1) #7
  call void @llvm.lifetime.end.p0(ptr %l0) #7
  call void @llvm.lifetime.end.p0(ptr %o) #7
  call void @llvm.lifetime.end.p0(ptr %x) #7
  call void @llvm.lifetime.end.p0(ptr %g) #7
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @collectives_ulong(ptr addrspace(1) noundef align 8 %in, ptr addrspace(1) noundef align 8 %out) #0 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !21 !kernel_arg_base_type !21 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !19
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !19
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !19
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !19
  call spir_func void @__clang_ocl_kern_imp_collectives_ulong(ptr addrspace(1) noundef align 8 %0, ptr addrspace(1) noundef align 8 %1) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_collectives_ulong(ptr addrspace(1) noundef align 8 %in, ptr addrspace(1) noundef align 8 %out) #1 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !21 !kernel_arg_base_type !21 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %g = alloca i64, align 8
  %x = alloca i64, align 8
  %o = alloca ptr addrspace(1), align 8
  %l0 = alloca i64, align 8
  %l1 = alloca i64, align 8
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !19
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !19
  call void @llvm.lifetime.start.p0(ptr %g) #7
  %call = call spir_func i64 @_Z20get_global_linear_idv() #8
  store i64 %call, ptr %g, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %x) #7
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !19
  %1 = load i64, ptr %g, align 8, !tbaa !15
  %arrayidx = getelementptr inbounds nuw i64, ptr addrspace(1) %0, i64 %1
  %2 = load i64, ptr addrspace(1) %arrayidx, align 8, !tbaa !15
  store i64 %2, ptr %x, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %o) #7
  %3 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !19
  %4 = load i64, ptr %g, align 8, !tbaa !15
  %mul = mul i64 %4, 10
  %add.ptr = getelementptr inbounds nuw i64, ptr addrspace(1) %3, i64 %mul
  store ptr addrspace(1) %add.ptr, ptr %o, align 8, !tbaa !19
  %5 = load i64, ptr %x, align 8, !tbaa !15
  %call1 = call spir_func i64 @_Z21work_group_reduce_addm(i64 noundef %5) #8
  %6 = load ptr addrspace(1), ptr %o, align 8, !tbaa !19
  %arrayidx2 = getelementptr inbounds i64, ptr addrspace(1) %6, i64 0
  store i64 %call1, ptr addrspace(1) %arrayidx2, align 8, !tbaa !15
  %7 = load i64, ptr %x, align 8, !tbaa !15
  %call3 = call spir_func i64 @_Z21work_group_reduce_minm(i64 noundef %7) #8
  %8 = load ptr addrspace(1), ptr %o, align 8, !tbaa !19
  %arrayidx4 = getelementptr inbounds i64, ptr addrspace(1) %8, i64 1
  store i64 %call3, ptr addrspace(1) %arrayidx4, align 8, !tbaa !15
  %9 = load i64, ptr %x, align 8, !tbaa !15
  %call5 = call spir_func i64 @_Z21work_group_reduce_maxm(i64 noundef %9) #8
  %10 = load ptr addrspace(1), ptr %o, align 8, !tbaa !19
  %arrayidx6 = getelementptr inbounds i64, ptr addrspace(1) %10, i64 2
  store i64 %call5, ptr addrspace(1) %arrayidx6, align 8, !tbaa !15
  %11 = load i64, ptr %x, align 8, !tbaa !15
  %call7 = call spir_func i64 @_Z29work_group_scan_inclusive_addm(i64 noundef %11) #8
  %12 = load ptr addrspace(1), ptr %o, align 8, !tbaa !19
  %arrayidx8 = getelementptr inbounds i64, ptr addrspace(1) %12, i64 3
  store i64 %call7, ptr addrspace(1) %arrayidx8, align 8, !tbaa !15
  %13 = load i64, ptr %x, align 8, !tbaa !15
  %call9 = call spir_func i64 @_Z29work_group_scan_inclusive_minm(i64 noundef %13) #8
  %14 = load ptr addrspace(1), ptr %o, align 8, !tbaa !19
  %arrayidx10 = getelementptr inbounds i64, ptr addrspace(1) %14, i64 4
  store i64 %call9, ptr addrspace(1) %arrayidx10, align 8, !tbaa !15
  %15 = load i64, ptr %x, align 8, !tbaa !15
  %call11 = call spir_func i64 @_Z29work_group_scan_inclusive_maxm(i64 noundef %15) #8
  %16 = load ptr addrspace(1), ptr %o, align 8, !tbaa !19
  %arrayidx12 = getelementptr inbounds i64, ptr addrspace(1) %16, i64 5
  store i64 %call11, ptr addrspace(1) %arrayidx12, align 8, !tbaa !15
  %17 = load i64, ptr %x, align 8, !tbaa !15
  %call13 = call spir_func i64 @_Z29work_group_scan_exclusive_addm(i64 noundef %17) #8
  %18 = load ptr addrspace(1), ptr %o, align 8, !tbaa !19
  %arrayidx14 = getelementptr inbounds i64, ptr addrspace(1) %18, i64 6
  store i64 %call13, ptr addrspace(1) %arrayidx14, align 8, !tbaa !15
  %19 = load i64, ptr %x, align 8, !tbaa !15
  %call15 = call spir_func i64 @_Z29work_group_scan_exclusive_minm(i64 noundef %19) #8
  %20 = load ptr addrspace(1), ptr %o, align 8, !tbaa !19
  %arrayidx16 = getelementptr inbounds i64, ptr addrspace(1) %20, i64 7
  store i64 %call15, ptr addrspace(1) %arrayidx16, align 8, !tbaa !15
  %21 = load i64, ptr %x, align 8, !tbaa !15
  %call17 = call spir_func i64 @_Z29work_group_scan_exclusive_maxm(i64 noundef %21) #8
  %22 = load ptr addrspace(1), ptr %o, align 8, !tbaa !19
  %arrayidx18 = getelementptr inbounds i64, ptr addrspace(1) %22, i64 8
  store i64 %call17, ptr addrspace(1) %arrayidx18, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %l0) #7
  %call19 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 0) #9
  %sub = sub i64 %call19, 1
  store i64 %sub, ptr %l0, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %l1) #7
  %call20 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 1) #9
  %sub21 = sub i64 %call20, 1
  store i64 %sub21, ptr %l1, align 8, !tbaa !15
  %call22 = call spir_func i32 @_Z12get_work_dimv() #9
  %cmp = icmp eq i32 %call22, 1
  br i1 %cmp, label %if.then, label %if.else

if.then:                                          ; preds = %entry
  %23 = load i64, ptr %x, align 8, !tbaa !15
  %24 = load i64, ptr %l0, align 8, !tbaa !15
  %call23 = call spir_func i64 @_Z20work_group_broadcastmm(i64 noundef %23, i64 noundef %24) #8
  %25 = load ptr addrspace(1), ptr %o, align 8, !tbaa !19
  %arrayidx24 = getelementptr inbounds i64, ptr addrspace(1) %25, i64 9
  store i64 %call23, ptr addrspace(1) %arrayidx24, align 8, !tbaa !15
  br label %if.end35

if.else:                                          ; preds = %entry
  %call25 = call spir_func i32 @_Z12get_work_dimv() #9
  %cmp26 = icmp eq i32 %call25, 2
  br i1 %cmp26, label %if.then27, label %if.else30

if.then27:                                        ; preds = %if.else
  %26 = load i64, ptr %x, align 8, !tbaa !15
  %27 = load i64, ptr %l0, align 8, !tbaa !15
  %28 = load i64, ptr %l1, align 8, !tbaa !15
  %call28 = call spir_func i64 @_Z20work_group_broadcastmmm(i64 noundef %26, i64 noundef %27, i64 noundef %28) #8
  %29 = load ptr addrspace(1), ptr %o, align 8, !tbaa !19
  %arrayidx29 = getelementptr inbounds i64, ptr addrspace(1) %29, i64 9
  store i64 %call28, ptr addrspace(1) %arrayidx29, align 8, !tbaa !15
  br label %if.end

if.else30:                                        ; preds = %if.else
  %30 = load i64, ptr %x, align 8, !tbaa !15
  %31 = load i64, ptr %l0, align 8, !tbaa !15
  %32 = load i64, ptr %l1, align 8, !tbaa !15
  %call31 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 2) #9
  %sub32 = sub i64 %call31, 1
  %call33 = call spir_func i64 @_Z20work_group_broadcastmmmm(i64 noundef %30, i64 noundef %31, i64 noundef %32, i64 noundef %sub32) #8
  %33 = load ptr addrspace(1), ptr %o, align 8, !tbaa !19
  %arrayidx34 = getelementptr inbounds i64, ptr addrspace(1) %33, i64 9
  store i64 %call33, ptr addrspace(1) %arrayidx34, align 8, !tbaa !15
  br label %if.end

if.end:                                           ; preds = %if.else30, %if.then27
  br label %if.end35

if.end35:                                         ; preds = %if.end, %if.then
  call void @llvm.lifetime.end.p0(ptr %l1) #7
  call void @llvm.lifetime.end.p0(ptr %l0) #7
  call void @llvm.lifetime.end.p0(ptr %o) #7
  call void @llvm.lifetime.end.p0(ptr %x) #7
  call void @llvm.lifetime.end.p0(ptr %g) #7
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @collectives_float(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out) #0 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !22 !kernel_arg_base_type !22 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !23
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !23
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !23
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !23
  call spir_func void @__clang_ocl_kern_imp_collectives_float(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_collectives_float(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out) #1 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !22 !kernel_arg_base_type !22 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %g = alloca i64, align 8
  %x = alloca float, align 4
  %o = alloca ptr addrspace(1), align 8
  %l0 = alloca i64, align 8
  %l1 = alloca i64, align 8
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !23
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !23
  call void @llvm.lifetime.start.p0(ptr %g) #7
  %call = call spir_func i64 @_Z20get_global_linear_idv() #8
  store i64 %call, ptr %g, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %x) #7
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !23
  %1 = load i64, ptr %g, align 8, !tbaa !15
  %arrayidx = getelementptr inbounds nuw float, ptr addrspace(1) %0, i64 %1
  %2 = load float, ptr addrspace(1) %arrayidx, align 4, !tbaa !25
  store float %2, ptr %x, align 4, !tbaa !25
  call void @llvm.lifetime.start.p0(ptr %o) #7
  %3 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !23
  %4 = load i64, ptr %g, align 8, !tbaa !15
  %mul = mul i64 %4, 10
  %add.ptr = getelementptr inbounds nuw float, ptr addrspace(1) %3, i64 %mul
  store ptr addrspace(1) %add.ptr, ptr %o, align 8, !tbaa !23
  %5 = load float, ptr %x, align 4, !tbaa !25
  %call1 = call spir_func float @_Z21work_group_reduce_addf(float noundef %5) #8
  %6 = load ptr addrspace(1), ptr %o, align 8, !tbaa !23
  %arrayidx2 = getelementptr inbounds float, ptr addrspace(1) %6, i64 0
  store float %call1, ptr addrspace(1) %arrayidx2, align 4, !tbaa !25
  %7 = load float, ptr %x, align 4, !tbaa !25
  %call3 = call spir_func float @_Z21work_group_reduce_minf(float noundef %7) #8
  %8 = load ptr addrspace(1), ptr %o, align 8, !tbaa !23
  %arrayidx4 = getelementptr inbounds float, ptr addrspace(1) %8, i64 1
  store float %call3, ptr addrspace(1) %arrayidx4, align 4, !tbaa !25
  %9 = load float, ptr %x, align 4, !tbaa !25
  %call5 = call spir_func float @_Z21work_group_reduce_maxf(float noundef %9) #8
  %10 = load ptr addrspace(1), ptr %o, align 8, !tbaa !23
  %arrayidx6 = getelementptr inbounds float, ptr addrspace(1) %10, i64 2
  store float %call5, ptr addrspace(1) %arrayidx6, align 4, !tbaa !25
  %11 = load float, ptr %x, align 4, !tbaa !25
  %call7 = call spir_func float @_Z29work_group_scan_inclusive_addf(float noundef %11) #8
  %12 = load ptr addrspace(1), ptr %o, align 8, !tbaa !23
  %arrayidx8 = getelementptr inbounds float, ptr addrspace(1) %12, i64 3
  store float %call7, ptr addrspace(1) %arrayidx8, align 4, !tbaa !25
  %13 = load float, ptr %x, align 4, !tbaa !25
  %call9 = call spir_func float @_Z29work_group_scan_inclusive_minf(float noundef %13) #8
  %14 = load ptr addrspace(1), ptr %o, align 8, !tbaa !23
  %arrayidx10 = getelementptr inbounds float, ptr addrspace(1) %14, i64 4
  store float %call9, ptr addrspace(1) %arrayidx10, align 4, !tbaa !25
  %15 = load float, ptr %x, align 4, !tbaa !25
  %call11 = call spir_func float @_Z29work_group_scan_inclusive_maxf(float noundef %15) #8
  %16 = load ptr addrspace(1), ptr %o, align 8, !tbaa !23
  %arrayidx12 = getelementptr inbounds float, ptr addrspace(1) %16, i64 5
  store float %call11, ptr addrspace(1) %arrayidx12, align 4, !tbaa !25
  %17 = load float, ptr %x, align 4, !tbaa !25
  %call13 = call spir_func float @_Z29work_group_scan_exclusive_addf(float noundef %17) #8
  %18 = load ptr addrspace(1), ptr %o, align 8, !tbaa !23
  %arrayidx14 = getelementptr inbounds float, ptr addrspace(1) %18, i64 6
  store float %call13, ptr addrspace(1) %arrayidx14, align 4, !tbaa !25
  %19 = load float, ptr %x, align 4, !tbaa !25
  %call15 = call spir_func float @_Z29work_group_scan_exclusive_minf(float noundef %19) #8
  %20 = load ptr addrspace(1), ptr %o, align 8, !tbaa !23
  %arrayidx16 = getelementptr inbounds float, ptr addrspace(1) %20, i64 7
  store float %call15, ptr addrspace(1) %arrayidx16, align 4, !tbaa !25
  %21 = load float, ptr %x, align 4, !tbaa !25
  %call17 = call spir_func float @_Z29work_group_scan_exclusive_maxf(float noundef %21) #8
  %22 = load ptr addrspace(1), ptr %o, align 8, !tbaa !23
  %arrayidx18 = getelementptr inbounds float, ptr addrspace(1) %22, i64 8
  store float %call17, ptr addrspace(1) %arrayidx18, align 4, !tbaa !25
  call void @llvm.lifetime.start.p0(ptr %l0) #7
  %call19 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 0) #9
  %sub = sub i64 %call19, 1
  store i64 %sub, ptr %l0, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %l1) #7
  %call20 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 1) #9
  %sub21 = sub i64 %call20, 1
  store i64 %sub21, ptr %l1, align 8, !tbaa !15
  %call22 = call spir_func i32 @_Z12get_work_dimv() #9
  %cmp = icmp eq i32 %call22, 1
  br i1 %cmp, label %if.then, label %if.else

if.then:                                          ; preds = %entry
  %23 = load float, ptr %x, align 4, !tbaa !25
  %24 = load i64, ptr %l0, align 8, !tbaa !15
  %call23 = call spir_func float @_Z20work_group_broadcastfm(float noundef %23, i64 noundef %24) #8
  %25 = load ptr addrspace(1), ptr %o, align 8, !tbaa !23
  %arrayidx24 = getelementptr inbounds float, ptr addrspace(1) %25, i64 9
  store float %call23, ptr addrspace(1) %arrayidx24, align 4, !tbaa !25
  br label %if.end35

if.else:                                          ; preds = %entry
  %call25 = call spir_func i32 @_Z12get_work_dimv() #9
  %cmp26 = icmp eq i32 %call25, 2
  br i1 %cmp26, label %if.then27, label %if.else30

if.then27:                                        ; preds = %if.else
  %26 = load float, ptr %x, align 4, !tbaa !25
  %27 = load i64, ptr %l0, align 8, !tbaa !15
  %28 = load i64, ptr %l1, align 8, !tbaa !15
  %call28 = call spir_func float @_Z20work_group_broadcastfmm(float noundef %26, i64 noundef %27, i64 noundef %28) #8
  %29 = load ptr addrspace(1), ptr %o, align 8, !tbaa !23
  %arrayidx29 = getelementptr inbounds float, ptr addrspace(1) %29, i64 9
  store float %call28, ptr addrspace(1) %arrayidx29, align 4, !tbaa !25
  br label %if.end

if.else30:                                        ; preds = %if.else
  %30 = load float, ptr %x, align 4, !tbaa !25
  %31 = load i64, ptr %l0, align 8, !tbaa !15
  %32 = load i64, ptr %l1, align 8, !tbaa !15
  %call31 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 2) #9
  %sub32 = sub i64 %call31, 1
  %call33 = call spir_func float @_Z20work_group_broadcastfmmm(float noundef %30, i64 noundef %31, i64 noundef %32, i64 noundef %sub32) #8
  %33 = load ptr addrspace(1), ptr %o, align 8, !tbaa !23
  %arrayidx34 = getelementptr inbounds float, ptr addrspace(1) %33, i64 9
  store float %call33, ptr addrspace(1) %arrayidx34, align 4, !tbaa !25
  br label %if.end

if.end:                                           ; preds = %if.else30, %if.then27
  br label %if.end35

if.end35:                                         ; preds = %if.end, %if.then
  call void @llvm.lifetime.end.p0(ptr %l1) #7
  call void @llvm.lifetime.end.p0(ptr %l0) #7
  call void @llvm.lifetime.end.p0(ptr %o) #7
  call void @llvm.lifetime.end.p0(ptr %x) #7
  call void @llvm.lifetime.end.p0(ptr %g) #7
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @collectives_double(ptr addrspace(1) noundef align 8 %in, ptr addrspace(1) noundef align 8 %out) #0 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !27 !kernel_arg_base_type !27 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !28
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !28
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !28
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !28
  call spir_func void @__clang_ocl_kern_imp_collectives_double(ptr addrspace(1) noundef align 8 %0, ptr addrspace(1) noundef align 8 %1) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_collectives_double(ptr addrspace(1) noundef align 8 %in, ptr addrspace(1) noundef align 8 %out) #1 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !27 !kernel_arg_base_type !27 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %g = alloca i64, align 8
  %x = alloca double, align 8
  %o = alloca ptr addrspace(1), align 8
  %l0 = alloca i64, align 8
  %l1 = alloca i64, align 8
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !28
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !28
  call void @llvm.lifetime.start.p0(ptr %g) #7
  %call = call spir_func i64 @_Z20get_global_linear_idv() #8
  store i64 %call, ptr %g, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %x) #7
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !28
  %1 = load i64, ptr %g, align 8, !tbaa !15
  %arrayidx = getelementptr inbounds nuw double, ptr addrspace(1) %0, i64 %1
  %2 = load double, ptr addrspace(1) %arrayidx, align 8, !tbaa !30
  store double %2, ptr %x, align 8, !tbaa !30
  call void @llvm.lifetime.start.p0(ptr %o) #7
  %3 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !28
  %4 = load i64, ptr %g, align 8, !tbaa !15
  %mul = mul i64 %4, 10
  %add.ptr = getelementptr inbounds nuw double, ptr addrspace(1) %3, i64 %mul
  store ptr addrspace(1) %add.ptr, ptr %o, align 8, !tbaa !28
  %5 = load double, ptr %x, align 8, !tbaa !30
  %call1 = call spir_func double @_Z21work_group_reduce_addd(double noundef %5) #8
  %6 = load ptr addrspace(1), ptr %o, align 8, !tbaa !28
  %arrayidx2 = getelementptr inbounds double, ptr addrspace(1) %6, i64 0
  store double %call1, ptr addrspace(1) %arrayidx2, align 8, !tbaa !30
  %7 = load double, ptr %x, align 8, !tbaa !30
  %call3 = call spir_func double @_Z21work_group_reduce_mind(double noundef %7) #8
  %8 = load ptr addrspace(1), ptr %o, align 8, !tbaa !28
  %arrayidx4 = getelementptr inbounds double, ptr addrspace(1) %8, i64 1
  store double %call3, ptr addrspace(1) %arrayidx4, align 8, !tbaa !30
  %9 = load double, ptr %x, align 8, !tbaa !30
  %call5 = call spir_func double @_Z21work_group_reduce_maxd(double noundef %9) #8
  %10 = load ptr addrspace(1), ptr %o, align 8, !tbaa !28
  %arrayidx6 = getelementptr inbounds double, ptr addrspace(1) %10, i64 2
  store double %call5, ptr addrspace(1) %arrayidx6, align 8, !tbaa !30
  %11 = load double, ptr %x, align 8, !tbaa !30
  %call7 = call spir_func double @_Z29work_group_scan_inclusive_addd(double noundef %11) #8
  %12 = load ptr addrspace(1), ptr %o, align 8, !tbaa !28
  %arrayidx8 = getelementptr inbounds double, ptr addrspace(1) %12, i64 3
  store double %call7, ptr addrspace(1) %arrayidx8, align 8, !tbaa !30
  %13 = load double, ptr %x, align 8, !tbaa !30
  %call9 = call spir_func double @_Z29work_group_scan_inclusive_mind(double noundef %13) #8
  %14 = load ptr addrspace(1), ptr %o, align 8, !tbaa !28
  %arrayidx10 = getelementptr inbounds double, ptr addrspace(1) %14, i64 4
  store double %call9, ptr addrspace(1) %arrayidx10, align 8, !tbaa !30
  %15 = load double, ptr %x, align 8, !tbaa !30
  %call11 = call spir_func double @_Z29work_group_scan_inclusive_maxd(double noundef %15) #8
  %16 = load ptr addrspace(1), ptr %o, align 8, !tbaa !28
  %arrayidx12 = getelementptr inbounds double, ptr addrspace(1) %16, i64 5
  store double %call11, ptr addrspace(1) %arrayidx12, align 8, !tbaa !30
  %17 = load double, ptr %x, align 8, !tbaa !30
  %call13 = call spir_func double @_Z29work_group_scan_exclusive_addd(double noundef %17) #8
  %18 = load ptr addrspace(1), ptr %o, align 8, !tbaa !28
  %arrayidx14 = getelementptr inbounds double, ptr addrspace(1) %18, i64 6
  store double %call13, ptr addrspace(1) %arrayidx14, align 8, !tbaa !30
  %19 = load double, ptr %x, align 8, !tbaa !30
  %call15 = call spir_func double @_Z29work_group_scan_exclusive_mind(double noundef %19) #8
  %20 = load ptr addrspace(1), ptr %o, align 8, !tbaa !28
  %arrayidx16 = getelementptr inbounds double, ptr addrspace(1) %20, i64 7
  store double %call15, ptr addrspace(1) %arrayidx16, align 8, !tbaa !30
  %21 = load double, ptr %x, align 8, !tbaa !30
  %call17 = call spir_func double @_Z29work_group_scan_exclusive_maxd(double noundef %21) #8
  %22 = load ptr addrspace(1), ptr %o, align 8, !tbaa !28
  %arrayidx18 = getelementptr inbounds double, ptr addrspace(1) %22, i64 8
  store double %call17, ptr addrspace(1) %arrayidx18, align 8, !tbaa !30
  call void @llvm.lifetime.start.p0(ptr %l0) #7
  %call19 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 0) #9
  %sub = sub i64 %call19, 1
  store i64 %sub, ptr %l0, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %l1) #7
  %call20 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 1) #9
  %sub21 = sub i64 %call20, 1
  store i64 %sub21, ptr %l1, align 8, !tbaa !15
  %call22 = call spir_func i32 @_Z12get_work_dimv() #9
  %cmp = icmp eq i32 %call22, 1
  br i1 %cmp, label %if.then, label %if.else

if.then:                                          ; preds = %entry
  %23 = load double, ptr %x, align 8, !tbaa !30
  %24 = load i64, ptr %l0, align 8, !tbaa !15
  %call23 = call spir_func double @_Z20work_group_broadcastdm(double noundef %23, i64 noundef %24) #8
  %25 = load ptr addrspace(1), ptr %o, align 8, !tbaa !28
  %arrayidx24 = getelementptr inbounds double, ptr addrspace(1) %25, i64 9
  store double %call23, ptr addrspace(1) %arrayidx24, align 8, !tbaa !30
  br label %if.end35

if.else:                                          ; preds = %entry
  %call25 = call spir_func i32 @_Z12get_work_dimv() #9
  %cmp26 = icmp eq i32 %call25, 2
  br i1 %cmp26, label %if.then27, label %if.else30

if.then27:                                        ; preds = %if.else
  %26 = load double, ptr %x, align 8, !tbaa !30
  %27 = load i64, ptr %l0, align 8, !tbaa !15
  %28 = load i64, ptr %l1, align 8, !tbaa !15
  %call28 = call spir_func double @_Z20work_group_broadcastdmm(double noundef %26, i64 noundef %27, i64 noundef %28) #8
  %29 = load ptr addrspace(1), ptr %o, align 8, !tbaa !28
  %arrayidx29 = getelementptr inbounds double, ptr addrspace(1) %29, i64 9
  store double %call28, ptr addrspace(1) %arrayidx29, align 8, !tbaa !30
  br label %if.end

if.else30:                                        ; preds = %if.else
  %30 = load double, ptr %x, align 8, !tbaa !30
  %31 = load i64, ptr %l0, align 8, !tbaa !15
  %32 = load i64, ptr %l1, align 8, !tbaa !15
  %call31 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 2) #9
  %sub32 = sub i64 %call31, 1
  %call33 = call spir_func double @_Z20work_group_broadcastdmmm(double noundef %30, i64 noundef %31, i64 noundef %32, i64 noundef %sub32) #8
  %33 = load ptr addrspace(1), ptr %o, align 8, !tbaa !28
  %arrayidx34 = getelementptr inbounds double, ptr addrspace(1) %33, i64 9
  store double %call33, ptr addrspace(1) %arrayidx34, align 8, !tbaa !30
  br label %if.end

if.end:                                           ; preds = %if.else30, %if.then27
  br label %if.end35

if.end35:                                         ; preds = %if.end, %if.then
  call void @llvm.lifetime.end.p0(ptr %l1) #7
  call void @llvm.lifetime.end.p0(ptr %l0) #7
  call void @llvm.lifetime.end.p0(ptr %o) #7
  call void @llvm.lifetime.end.p0(ptr %x) #7
  call void @llvm.lifetime.end.p0(ptr %g) #7
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @collectives_half(ptr addrspace(1) noundef align 2 %in, ptr addrspace(1) noundef align 2 %out) #0 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !32 !kernel_arg_base_type !32 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !33
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !33
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !33
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !33
  call spir_func void @__clang_ocl_kern_imp_collectives_half(ptr addrspace(1) noundef align 2 %0, ptr addrspace(1) noundef align 2 %1) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_collectives_half(ptr addrspace(1) noundef align 2 %in, ptr addrspace(1) noundef align 2 %out) #1 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !32 !kernel_arg_base_type !32 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %g = alloca i64, align 8
  %x = alloca half, align 2
  %o = alloca ptr addrspace(1), align 8
  %l0 = alloca i64, align 8
  %l1 = alloca i64, align 8
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !33
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !33
  call void @llvm.lifetime.start.p0(ptr %g) #7
  %call = call spir_func i64 @_Z20get_global_linear_idv() #8
  store i64 %call, ptr %g, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %x) #7
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !33
  %1 = load i64, ptr %g, align 8, !tbaa !15
  %arrayidx = getelementptr inbounds nuw half, ptr addrspace(1) %0, i64 %1
  %2 = load half, ptr addrspace(1) %arrayidx, align 2, !tbaa !35
  store half %2, ptr %x, align 2, !tbaa !35
  call void @llvm.lifetime.start.p0(ptr %o) #7
  %3 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !33
  %4 = load i64, ptr %g, align 8, !tbaa !15
  %mul = mul i64 %4, 10
  %add.ptr = getelementptr inbounds nuw half, ptr addrspace(1) %3, i64 %mul
  store ptr addrspace(1) %add.ptr, ptr %o, align 8, !tbaa !33
  %5 = load half, ptr %x, align 2, !tbaa !35
  %call1 = call spir_func half @_Z21work_group_reduce_addDh(half noundef %5) #8
  %6 = load ptr addrspace(1), ptr %o, align 8, !tbaa !33
  %arrayidx2 = getelementptr inbounds half, ptr addrspace(1) %6, i64 0
  store half %call1, ptr addrspace(1) %arrayidx2, align 2, !tbaa !35
  %7 = load half, ptr %x, align 2, !tbaa !35
  %call3 = call spir_func half @_Z21work_group_reduce_minDh(half noundef %7) #8
  %8 = load ptr addrspace(1), ptr %o, align 8, !tbaa !33
  %arrayidx4 = getelementptr inbounds half, ptr addrspace(1) %8, i64 1
  store half %call3, ptr addrspace(1) %arrayidx4, align 2, !tbaa !35
  %9 = load half, ptr %x, align 2, !tbaa !35
  %call5 = call spir_func half @_Z21work_group_reduce_maxDh(half noundef %9) #8
  %10 = load ptr addrspace(1), ptr %o, align 8, !tbaa !33
  %arrayidx6 = getelementptr inbounds half, ptr addrspace(1) %10, i64 2
  store half %call5, ptr addrspace(1) %arrayidx6, align 2, !tbaa !35
  %11 = load half, ptr %x, align 2, !tbaa !35
  %call7 = call spir_func half @_Z29work_group_scan_inclusive_addDh(half noundef %11) #8
  %12 = load ptr addrspace(1), ptr %o, align 8, !tbaa !33
  %arrayidx8 = getelementptr inbounds half, ptr addrspace(1) %12, i64 3
  store half %call7, ptr addrspace(1) %arrayidx8, align 2, !tbaa !35
  %13 = load half, ptr %x, align 2, !tbaa !35
  %call9 = call spir_func half @_Z29work_group_scan_inclusive_minDh(half noundef %13) #8
  %14 = load ptr addrspace(1), ptr %o, align 8, !tbaa !33
  %arrayidx10 = getelementptr inbounds half, ptr addrspace(1) %14, i64 4
  store half %call9, ptr addrspace(1) %arrayidx10, align 2, !tbaa !35
  %15 = load half, ptr %x, align 2, !tbaa !35
  %call11 = call spir_func half @_Z29work_group_scan_inclusive_maxDh(half noundef %15) #8
  %16 = load ptr addrspace(1), ptr %o, align 8, !tbaa !33
  %arrayidx12 = getelementptr inbounds half, ptr addrspace(1) %16, i64 5
  store half %call11, ptr addrspace(1) %arrayidx12, align 2, !tbaa !35
  %17 = load half, ptr %x, align 2, !tbaa !35
  %call13 = call spir_func half @_Z29work_group_scan_exclusive_addDh(half noundef %17) #8
  %18 = load ptr addrspace(1), ptr %o, align 8, !tbaa !33
  %arrayidx14 = getelementptr inbounds half, ptr addrspace(1) %18, i64 6
  store half %call13, ptr addrspace(1) %arrayidx14, align 2, !tbaa !35
  %19 = load half, ptr %x, align 2, !tbaa !35
  %call15 = call spir_func half @_Z29work_group_scan_exclusive_minDh(half noundef %19) #8
  %20 = load ptr addrspace(1), ptr %o, align 8, !tbaa !33
  %arrayidx16 = getelementptr inbounds half, ptr addrspace(1) %20, i64 7
  store half %call15, ptr addrspace(1) %arrayidx16, align 2, !tbaa !35
  %21 = load half, ptr %x, align 2, !tbaa !35
  %call17 = call spir_func half @_Z29work_group_scan_exclusive_maxDh(half noundef %21) #8
  %22 = load ptr addrspace(1), ptr %o, align 8, !tbaa !33
  %arrayidx18 = getelementptr inbounds half, ptr addrspace(1) %22, i64 8
  store half %call17, ptr addrspace(1) %arrayidx18, align 2, !tbaa !35
  call void @llvm.lifetime.start.p0(ptr %l0) #7
  %call19 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 0) #9
  %sub = sub i64 %call19, 1
  store i64 %sub, ptr %l0, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %l1) #7
  %call20 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 1) #9
  %sub21 = sub i64 %call20, 1
  store i64 %sub21, ptr %l1, align 8, !tbaa !15
  %call22 = call spir_func i32 @_Z12get_work_dimv() #9
  %cmp = icmp eq i32 %call22, 1
  br i1 %cmp, label %if.then, label %if.else

if.then:                                          ; preds = %entry
  %23 = load half, ptr %x, align 2, !tbaa !35
  %24 = load i64, ptr %l0, align 8, !tbaa !15
  %call23 = call spir_func half @_Z20work_group_broadcastDhm(half noundef %23, i64 noundef %24) #8
  %25 = load ptr addrspace(1), ptr %o, align 8, !tbaa !33
  %arrayidx24 = getelementptr inbounds half, ptr addrspace(1) %25, i64 9
  store half %call23, ptr addrspace(1) %arrayidx24, align 2, !tbaa !35
  br label %if.end35

if.else:                                          ; preds = %entry
  %call25 = call spir_func i32 @_Z12get_work_dimv() #9
  %cmp26 = icmp eq i32 %call25, 2
  br i1 %cmp26, label %if.then27, label %if.else30

if.then27:                                        ; preds = %if.else
  %26 = load half, ptr %x, align 2, !tbaa !35
  %27 = load i64, ptr %l0, align 8, !tbaa !15
  %28 = load i64, ptr %l1, align 8, !tbaa !15
  %call28 = call spir_func half @_Z20work_group_broadcastDhmm(half noundef %26, i64 noundef %27, i64 noundef %28) #8
  %29 = load ptr addrspace(1), ptr %o, align 8, !tbaa !33
  %arrayidx29 = getelementptr inbounds half, ptr addrspace(1) %29, i64 9
  store half %call28, ptr addrspace(1) %arrayidx29, align 2, !tbaa !35
  br label %if.end

if.else30:                                        ; preds = %if.else
  %30 = load half, ptr %x, align 2, !tbaa !35
  %31 = load i64, ptr %l0, align 8, !tbaa !15
  %32 = load i64, ptr %l1, align 8, !tbaa !15
  %call31 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 2) #9
  %sub32 = sub i64 %call31, 1
  %call33 = call spir_func half @_Z20work_group_broadcastDhmmm(half noundef %30, i64 noundef %31, i64 noundef %32, i64 noundef %sub32) #8
  %33 = load ptr addrspace(1), ptr %o, align 8, !tbaa !33
  %arrayidx34 = getelementptr inbounds half, ptr addrspace(1) %33, i64 9
  store half %call33, ptr addrspace(1) %arrayidx34, align 2, !tbaa !35
  br label %if.end

if.end:                                           ; preds = %if.else30, %if.then27
  br label %if.end35

if.end35:                                         ; preds = %if.end, %if.then
  call void @llvm.lifetime.end.p0(ptr %l1) #7
  call void @llvm.lifetime.end.p0(ptr %l0) #7
  call void @llvm.lifetime.end.p0(ptr %o) #7
  call void @llvm.lifetime.end.p0(ptr %x) #7
  call void @llvm.lifetime.end.p0(ptr %g) #7
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @votes(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out, i32 noundef %threshold) #0 !kernel_arg_addr_space !37 !kernel_arg_access_qual !38 !kernel_arg_type !39 !kernel_arg_base_type !39 !kernel_arg_type_qual !40 !kernel_arg_name !41 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %threshold.addr = alloca i32, align 4
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store i32 %threshold, ptr %threshold.addr, align 4, !tbaa !3
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !12
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %2 = load i32, ptr %threshold.addr, align 4, !tbaa !3
  call spir_func void @__clang_ocl_kern_imp_votes(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, i32 noundef %2) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_votes(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out, i32 noundef %threshold) #1 !kernel_arg_addr_space !37 !kernel_arg_access_qual !38 !kernel_arg_type !39 !kernel_arg_base_type !39 !kernel_arg_type_qual !40 !kernel_arg_name !41 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %threshold.addr = alloca i32, align 4
  %g = alloca i64, align 8
  %x = alloca i32, align 4
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store i32 %threshold, ptr %threshold.addr, align 4, !tbaa !3
  call void @llvm.lifetime.start.p0(ptr %g) #7
  %call = call spir_func i64 @_Z20get_global_linear_idv() #8
  store i64 %call, ptr %g, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %x) #7
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !12
  %1 = load i64, ptr %g, align 8, !tbaa !15
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %0, i64 %1
  %2 = load i32, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  store i32 %2, ptr %x, align 4, !tbaa !3
  %3 = load i32, ptr %x, align 4, !tbaa !3
  %4 = load i32, ptr %threshold.addr, align 4, !tbaa !3
  %cmp = icmp sgt i32 %3, %4
  %conv = zext i1 %cmp to i32
  %call1 = call spir_func i32 @_Z14work_group_alli(i32 noundef %conv) #8
  %5 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %6 = load i64, ptr %g, align 8, !tbaa !15
  %mul = mul i64 %6, 3
  %arrayidx2 = getelementptr inbounds nuw i32, ptr addrspace(1) %5, i64 %mul
  store i32 %call1, ptr addrspace(1) %arrayidx2, align 4, !tbaa !3
  %7 = load i32, ptr %x, align 4, !tbaa !3
  %8 = load i32, ptr %threshold.addr, align 4, !tbaa !3
  %cmp3 = icmp sgt i32 %7, %8
  %conv4 = zext i1 %cmp3 to i32
  %call5 = call spir_func i32 @_Z14work_group_anyi(i32 noundef %conv4) #8
  %9 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %10 = load i64, ptr %g, align 8, !tbaa !15
  %mul6 = mul i64 %10, 3
  %add = add i64 %mul6, 1
  %arrayidx7 = getelementptr inbounds nuw i32, ptr addrspace(1) %9, i64 %add
  store i32 %call5, ptr addrspace(1) %arrayidx7, align 4, !tbaa !3
  %11 = load i32, ptr %x, align 4, !tbaa !3
  %call8 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 0) #9
  %add9 = add i64 %call8, 5
  %call10 = call spir_func i32 @_Z20work_group_broadcastim(i32 noundef %11, i64 noundef %add9) #8
  %12 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %13 = load i64, ptr %g, align 8, !tbaa !15
  %mul11 = mul i64 %13, 3
  %add12 = add i64 %mul11, 2
  %arrayidx13 = getelementptr inbounds nuw i32, ptr addrspace(1) %12, i64 %add12
  store i32 %call10, ptr addrspace(1) %arrayidx13, align 4, !tbaa !3
  call void @llvm.lifetime.end.p0(ptr %x) #7
  call void @llvm.lifetime.end.p0(ptr %g) #7
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @reduce_in_loop(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out, i32 noundef %stop) #0 !kernel_arg_addr_space !37 !kernel_arg_access_qual !38 !kernel_arg_type !39 !kernel_arg_base_type !39 !kernel_arg_type_qual !40 !kernel_arg_name !42 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %stop.addr = alloca i32, align 4
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store i32 %stop, ptr %stop.addr, align 4, !tbaa !3
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !12
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %2 = load i32, ptr %stop.addr, align 4, !tbaa !3
  call spir_func void @__clang_ocl_kern_imp_reduce_in_loop(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, i32 noundef %2) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_reduce_in_loop(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out, i32 noundef %stop) #1 !kernel_arg_addr_space !37 !kernel_arg_access_qual !38 !kernel_arg_type !39 !kernel_arg_base_type !39 !kernel_arg_type_qual !40 !kernel_arg_name !42 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %stop.addr = alloca i32, align 4
  %g = alloca i64, align 8
  %acc = alloca i32, align 4
  %i = alloca i32, align 4
  %cleanup.dest.slot = alloca i32, align 4
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store i32 %stop, ptr %stop.addr, align 4, !tbaa !3
  call void @llvm.lifetime.start.p0(ptr %g) #7
  %call = call spir_func i64 @_Z20get_global_linear_idv() #8
  store i64 %call, ptr %g, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %acc) #7
  store i32 0, ptr %acc, align 4, !tbaa !3
  call void @llvm.lifetime.start.p0(ptr %i) #7
  store i32 0, ptr %i, align 4, !tbaa !3
  br label %for.cond

for.cond:                                         ; preds = %for.inc, %entry
  %0 = load i32, ptr %i, align 4, !tbaa !3
  %cmp = icmp slt i32 %0, 3
  br i1 %cmp, label %for.body, label %for.cond.cleanup

for.cond.cleanup:                                 ; preds = %for.cond
  store i32 2, ptr %cleanup.dest.slot, align 4
  br label %cleanup

for.body:                                         ; preds = %for.cond
  %1 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !12
  %2 = load i64, ptr %g, align 8, !tbaa !15
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %1, i64 %2
  %3 = load i32, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  %4 = load i32, ptr %i, align 4, !tbaa !3
  %add = add nsw i32 %4, 1
  %mul = mul nsw i32 %3, %add
  %call1 = call spir_func i32 @_Z21work_group_reduce_addi(i32 noundef %mul) #8
  %5 = load i32, ptr %acc, align 4, !tbaa !3
  %add2 = add nsw i32 %5, %call1
  store i32 %add2, ptr %acc, align 4, !tbaa !3
  %6 = load i32, ptr %stop.addr, align 4, !tbaa !3
  %tobool = icmp ne i32 %6, 0
  br i1 %tobool, label %land.lhs.true, label %if.end

land.lhs.true:                                    ; preds = %for.body
  %call3 = call spir_func i64 @_Z12get_group_idj(i32 noundef 0) #9
  %and = and i64 %call3, 1
  %tobool4 = icmp ne i64 %and, 0
  br i1 %tobool4, label %if.then, label %if.end

if.then:                                          ; preds = %land.lhs.true
  store i32 2, ptr %cleanup.dest.slot, align 4
  br label %cleanup

if.end:                                           ; preds = %land.lhs.true, %for.body
  br label %for.inc

for.inc:                                          ; preds = %if.end
  %7 = load i32, ptr %i, align 4, !tbaa !3
  %inc = add nsw i32 %7, 1
  store i32 %inc, ptr %i, align 4, !tbaa !3
  br label %for.cond

cleanup:                                          ; preds = %if.then, %for.cond.cleanup
  call void @llvm.lifetime.end.p0(ptr %i) #7
  br label %for.end

for.end:                                          ; preds = %cleanup
  %8 = load i32, ptr %acc, align 4, !tbaa !3
  %9 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %10 = load i64, ptr %g, align 8, !tbaa !15
  %arrayidx5 = getelementptr inbounds nuw i32, ptr addrspace(1) %9, i64 %10
  store i32 %8, ptr addrspace(1) %arrayidx5, align 4, !tbaa !3
  call void @llvm.lifetime.end.p0(ptr %acc) #7
  call void @llvm.lifetime.end.p0(ptr %g) #7
  ret void
}

; Function Attrs: convergent noinline norecurse nounwind
define dso_local spir_func i32 @group_sum(i32 noundef %x) #2 {
entry:
  %x.addr = alloca i32, align 4
  store i32 %x, ptr %x.addr, align 4, !tbaa !3
  %0 = load i32, ptr %x.addr, align 4, !tbaa !3
  %call = call spir_func i32 @_Z21work_group_reduce_addi(i32 noundef %0) #8
  ret i32 %call
}

; Function Attrs: convergent nounwind
declare spir_func i32 @_Z21work_group_reduce_addi(i32 noundef) #3

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @reduce_in_helper(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out) #0 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !9 !kernel_arg_base_type !9 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !12
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  call spir_func void @__clang_ocl_kern_imp_reduce_in_helper(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_reduce_in_helper(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out) #1 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !9 !kernel_arg_base_type !9 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %g = alloca i64, align 8
  %s = alloca i32, align 4
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  call void @llvm.lifetime.start.p0(ptr %g) #7
  %call = call spir_func i64 @_Z20get_global_linear_idv() #8
  store i64 %call, ptr %g, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %s) #7
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !12
  %1 = load i64, ptr %g, align 8, !tbaa !15
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %0, i64 %1
  %2 = load i32, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  %call1 = call spir_func i32 @group_sum(i32 noundef %2) #8
  store i32 %call1, ptr %s, align 4, !tbaa !3
  %3 = load i32, ptr %s, align 4, !tbaa !3
  %mul = mul nsw i32 %3, 1000
  %4 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !12
  %5 = load i64, ptr %g, align 8, !tbaa !15
  %arrayidx2 = getelementptr inbounds nuw i32, ptr addrspace(1) %4, i64 %5
  %6 = load i32, ptr addrspace(1) %arrayidx2, align 4, !tbaa !3
  %and = and i32 %6, 7
  %call3 = call spir_func i32 @_Z29work_group_scan_exclusive_addi(i32 noundef %and) #8
  %add = add nsw i32 %mul, %call3
  %call4 = call spir_func i32 @group_sum(i32 noundef 1) #8
  %add5 = add nsw i32 %add, %call4
  %7 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %8 = load i64, ptr %g, align 8, !tbaa !15
  %arrayidx6 = getelementptr inbounds nuw i32, ptr addrspace(1) %7, i64 %8
  store i32 %add5, ptr addrspace(1) %arrayidx6, align 4, !tbaa !3
  call void @llvm.lifetime.end.p0(ptr %s) #7
  call void @llvm.lifetime.end.p0(ptr %g) #7
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @divergent(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out, ptr addrspace(3) noundef align 4 %l, i32 noundef %k) #0 !kernel_arg_addr_space !43 !kernel_arg_access_qual !44 !kernel_arg_type !45 !kernel_arg_base_type !45 !kernel_arg_type_qual !46 !kernel_arg_name !47 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %l.addr = alloca ptr addrspace(3), align 8
  %k.addr = alloca i32, align 4
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store ptr addrspace(3) %l, ptr %l.addr, align 8, !tbaa !12
  store i32 %k, ptr %k.addr, align 4, !tbaa !3
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !12
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %2 = load ptr addrspace(3), ptr %l.addr, align 8, !tbaa !12
  %3 = load i32, ptr %k.addr, align 4, !tbaa !3
  call spir_func void @__clang_ocl_kern_imp_divergent(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, ptr addrspace(3) noundef align 4 %2, i32 noundef %3) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_divergent(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out, ptr addrspace(3) noundef align 4 %l, i32 noundef %k) #1 !kernel_arg_addr_space !43 !kernel_arg_access_qual !44 !kernel_arg_type !45 !kernel_arg_base_type !45 !kernel_arg_type_qual !46 !kernel_arg_name !47 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %l.addr = alloca ptr addrspace(3), align 8
  %k.addr = alloca i32, align 4
  %lid = alloca i64, align 8
  %g = alloca i64, align 8
  %v = alloca i32, align 4
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store ptr addrspace(3) %l, ptr %l.addr, align 8, !tbaa !12
  store i32 %k, ptr %k.addr, align 4, !tbaa !3
  call void @llvm.lifetime.start.p0(ptr %lid) #7
  %call = call spir_func i64 @_Z19get_local_linear_idv() #8
  store i64 %call, ptr %lid, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %g) #7
  %call1 = call spir_func i64 @_Z20get_global_linear_idv() #8
  store i64 %call1, ptr %g, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %v) #7
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !12
  %1 = load i64, ptr %g, align 8, !tbaa !15
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %0, i64 %1
  %2 = load i32, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  store i32 %2, ptr %v, align 4, !tbaa !3
  %3 = load i64, ptr %lid, align 8, !tbaa !15
  %4 = load i32, ptr %k.addr, align 4, !tbaa !3
  %conv = zext i32 %4 to i64
  %cmp = icmp ult i64 %3, %conv
  br i1 %cmp, label %if.then, label %if.end

if.then:                                          ; preds = %entry
  %5 = load i32, ptr %v, align 4, !tbaa !3
  %6 = load ptr addrspace(3), ptr %l.addr, align 8, !tbaa !12
  %7 = load i64, ptr %lid, align 8, !tbaa !15
  %arrayidx3 = getelementptr inbounds nuw i32, ptr addrspace(3) %6, i64 %7
  store i32 %5, ptr addrspace(3) %arrayidx3, align 4, !tbaa !3
  call spir_func void @_Z7barrierj(i32 noundef 1) #8
  %8 = load ptr addrspace(3), ptr %l.addr, align 8, !tbaa !12
  %arrayidx4 = getelementptr inbounds i32, ptr addrspace(3) %8, i64 0
  %9 = load i32, ptr addrspace(3) %arrayidx4, align 4, !tbaa !3
  %10 = load i32, ptr %v, align 4, !tbaa !3
  %call5 = call spir_func i32 @_Z21work_group_reduce_addi(i32 noundef %10) #8
  %add = add nsw i32 %9, %call5
  %11 = load i32, ptr %v, align 4, !tbaa !3
  %add6 = add nsw i32 %11, %add
  store i32 %add6, ptr %v, align 4, !tbaa !3
  br label %if.end

if.end:                                           ; preds = %if.then, %entry
  %12 = load i32, ptr %v, align 4, !tbaa !3
  %add7 = add nsw i32 %12, 1
  %13 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %14 = load i64, ptr %g, align 8, !tbaa !15
  %arrayidx8 = getelementptr inbounds nuw i32, ptr addrspace(1) %13, i64 %14
  store i32 %add7, ptr addrspace(1) %arrayidx8, align 4, !tbaa !3
  call void @llvm.lifetime.end.p0(ptr %v) #7
  call void @llvm.lifetime.end.p0(ptr %g) #7
  call void @llvm.lifetime.end.p0(ptr %lid) #7
  ret void
}

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(argmem: readwrite)
declare void @llvm.lifetime.start.p0(ptr captures(none)) #4

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z20get_global_linear_idv() #3

; Function Attrs: convergent nounwind
declare spir_func i32 @_Z21work_group_reduce_mini(i32 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i32 @_Z21work_group_reduce_maxi(i32 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i32 @_Z29work_group_scan_inclusive_addi(i32 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i32 @_Z29work_group_scan_inclusive_mini(i32 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i32 @_Z29work_group_scan_inclusive_maxi(i32 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i32 @_Z29work_group_scan_exclusive_addi(i32 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i32 @_Z29work_group_scan_exclusive_mini(i32 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i32 @_Z29work_group_scan_exclusive_maxi(i32 noundef) #3

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z14get_local_sizej(i32 noundef) #5

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i32 @_Z12get_work_dimv() #5

; Function Attrs: convergent nounwind
declare spir_func i32 @_Z20work_group_broadcastim(i32 noundef, i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i32 @_Z20work_group_broadcastimm(i32 noundef, i64 noundef, i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i32 @_Z20work_group_broadcastimmm(i32 noundef, i64 noundef, i64 noundef, i64 noundef) #3

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(argmem: readwrite)
declare void @llvm.lifetime.end.p0(ptr captures(none)) #4

; Function Attrs: convergent nounwind
declare spir_func i32 @_Z21work_group_reduce_addj(i32 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i32 @_Z21work_group_reduce_minj(i32 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i32 @_Z21work_group_reduce_maxj(i32 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i32 @_Z29work_group_scan_inclusive_addj(i32 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i32 @_Z29work_group_scan_inclusive_minj(i32 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i32 @_Z29work_group_scan_inclusive_maxj(i32 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i32 @_Z29work_group_scan_exclusive_addj(i32 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i32 @_Z29work_group_scan_exclusive_minj(i32 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i32 @_Z29work_group_scan_exclusive_maxj(i32 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i32 @_Z20work_group_broadcastjm(i32 noundef, i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i32 @_Z20work_group_broadcastjmm(i32 noundef, i64 noundef, i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i32 @_Z20work_group_broadcastjmmm(i32 noundef, i64 noundef, i64 noundef, i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z21work_group_reduce_addl(i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z21work_group_reduce_minl(i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z21work_group_reduce_maxl(i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z29work_group_scan_inclusive_addl(i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z29work_group_scan_inclusive_minl(i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z29work_group_scan_inclusive_maxl(i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z29work_group_scan_exclusive_addl(i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z29work_group_scan_exclusive_minl(i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z29work_group_scan_exclusive_maxl(i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z20work_group_broadcastlm(i64 noundef, i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z20work_group_broadcastlmm(i64 noundef, i64 noundef, i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z20work_group_broadcastlmmm(i64 noundef, i64 noundef, i64 noundef, i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z21work_group_reduce_addm(i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z21work_group_reduce_minm(i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z21work_group_reduce_maxm(i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z29work_group_scan_inclusive_addm(i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z29work_group_scan_inclusive_minm(i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z29work_group_scan_inclusive_maxm(i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z29work_group_scan_exclusive_addm(i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z29work_group_scan_exclusive_minm(i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z29work_group_scan_exclusive_maxm(i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z20work_group_broadcastmm(i64 noundef, i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z20work_group_broadcastmmm(i64 noundef, i64 noundef, i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z20work_group_broadcastmmmm(i64 noundef, i64 noundef, i64 noundef, i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func float @_Z21work_group_reduce_addf(float noundef) #3

; Function Attrs: convergent nounwind
declare spir_func float @_Z21work_group_reduce_minf(float noundef) #3

; Function Attrs: convergent nounwind
declare spir_func float @_Z21work_group_reduce_maxf(float noundef) #3

; Function Attrs: convergent nounwind
declare spir_func float @_Z29work_group_scan_inclusive_addf(float noundef) #3

; Function Attrs: convergent nounwind
declare spir_func float @_Z29work_group_scan_inclusive_minf(float noundef) #3

; Function Attrs: convergent nounwind
declare spir_func float @_Z29work_group_scan_inclusive_maxf(float noundef) #3

; Function Attrs: convergent nounwind
declare spir_func float @_Z29work_group_scan_exclusive_addf(float noundef) #3

; Function Attrs: convergent nounwind
declare spir_func float @_Z29work_group_scan_exclusive_minf(float noundef) #3

; Function Attrs: convergent nounwind
declare spir_func float @_Z29work_group_scan_exclusive_maxf(float noundef) #3

; Function Attrs: convergent nounwind
declare spir_func float @_Z20work_group_broadcastfm(float noundef, i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func float @_Z20work_group_broadcastfmm(float noundef, i64 noundef, i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func float @_Z20work_group_broadcastfmmm(float noundef, i64 noundef, i64 noundef, i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func double @_Z21work_group_reduce_addd(double noundef) #3

; Function Attrs: convergent nounwind
declare spir_func double @_Z21work_group_reduce_mind(double noundef) #3

; Function Attrs: convergent nounwind
declare spir_func double @_Z21work_group_reduce_maxd(double noundef) #3

; Function Attrs: convergent nounwind
declare spir_func double @_Z29work_group_scan_inclusive_addd(double noundef) #3

; Function Attrs: convergent nounwind
declare spir_func double @_Z29work_group_scan_inclusive_mind(double noundef) #3

; Function Attrs: convergent nounwind
declare spir_func double @_Z29work_group_scan_inclusive_maxd(double noundef) #3

; Function Attrs: convergent nounwind
declare spir_func double @_Z29work_group_scan_exclusive_addd(double noundef) #3

; Function Attrs: convergent nounwind
declare spir_func double @_Z29work_group_scan_exclusive_mind(double noundef) #3

; Function Attrs: convergent nounwind
declare spir_func double @_Z29work_group_scan_exclusive_maxd(double noundef) #3

; Function Attrs: convergent nounwind
declare spir_func double @_Z20work_group_broadcastdm(double noundef, i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func double @_Z20work_group_broadcastdmm(double noundef, i64 noundef, i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func double @_Z20work_group_broadcastdmmm(double noundef, i64 noundef, i64 noundef, i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func half @_Z21work_group_reduce_addDh(half noundef) #3

; Function Attrs: convergent nounwind
declare spir_func half @_Z21work_group_reduce_minDh(half noundef) #3

; Function Attrs: convergent nounwind
declare spir_func half @_Z21work_group_reduce_maxDh(half noundef) #3

; Function Attrs: convergent nounwind
declare spir_func half @_Z29work_group_scan_inclusive_addDh(half noundef) #3

; Function Attrs: convergent nounwind
declare spir_func half @_Z29work_group_scan_inclusive_minDh(half noundef) #3

; Function Attrs: convergent nounwind
declare spir_func half @_Z29work_group_scan_inclusive_maxDh(half noundef) #3

; Function Attrs: convergent nounwind
declare spir_func half @_Z29work_group_scan_exclusive_addDh(half noundef) #3

; Function Attrs: convergent nounwind
declare spir_func half @_Z29work_group_scan_exclusive_minDh(half noundef) #3

; Function Attrs: convergent nounwind
declare spir_func half @_Z29work_group_scan_exclusive_maxDh(half noundef) #3

; Function Attrs: convergent nounwind
declare spir_func half @_Z20work_group_broadcastDhm(half noundef, i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func half @_Z20work_group_broadcastDhmm(half noundef, i64 noundef, i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func half @_Z20work_group_broadcastDhmmm(half noundef, i64 noundef, i64 noundef, i64 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i32 @_Z14work_group_alli(i32 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i32 @_Z14work_group_anyi(i32 noundef) #3

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z12get_group_idj(i32 noundef) #5

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z19get_local_linear_idv() #3

; Function Attrs: convergent nounwind
declare spir_func void @_Z7barrierj(i32 noundef) #3

attributes #0 = { convergent norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" "uniform-work-group-size"="false" }
attributes #1 = { alwaysinline convergent norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" "uniform-work-group-size"="false" }
attributes #2 = { convergent noinline norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #3 = { convergent nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #4 = { nocallback nofree nosync nounwind willreturn memory(argmem: readwrite) }
attributes #5 = { convergent nounwind willreturn memory(none) "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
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
!17 = !{!"uint*", !"uint*"}
!18 = !{!"long*", !"long*"}
!19 = !{!20, !20, i64 0}
!20 = !{!"p1 long", !14, i64 0}
!21 = !{!"ulong*", !"ulong*"}
!22 = !{!"float*", !"float*"}
!23 = !{!24, !24, i64 0}
!24 = !{!"p1 float", !14, i64 0}
!25 = !{!26, !26, i64 0}
!26 = !{!"float", !5, i64 0}
!27 = !{!"double*", !"double*"}
!28 = !{!29, !29, i64 0}
!29 = !{!"p1 double", !14, i64 0}
!30 = !{!31, !31, i64 0}
!31 = !{!"double", !5, i64 0}
!32 = !{!"half*", !"half*"}
!33 = !{!34, !34, i64 0}
!34 = !{!"p1 half", !14, i64 0}
!35 = !{!36, !36, i64 0}
!36 = !{!"half", !5, i64 0}
!37 = !{i32 1, i32 1, i32 0}
!38 = !{!"none", !"none", !"none"}
!39 = !{!"int*", !"int*", !"int"}
!40 = !{!"const", !"", !""}
!41 = !{!"in", !"out", !"threshold"}
!42 = !{!"in", !"out", !"stop"}
!43 = !{i32 1, i32 1, i32 3, i32 0}
!44 = !{!"none", !"none", !"none", !"none"}
!45 = !{!"int*", !"int*", !"int*", !"uint"}
!46 = !{!"const", !"", !"", !""}
!47 = !{!"in", !"out", !"l", !"k"}
