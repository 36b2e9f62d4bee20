; ModuleID = 'milestones.cl'
source_filename = "milestones.cl"
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @vadd(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %b, ptr addrspace(1) noundef align 4 %c) #0 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !9 !kernel_arg_base_type !9 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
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
  call spir_func void @__clang_ocl_kern_imp_vadd(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, ptr addrspace(1) noundef align 4 %2) #7
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_vadd(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %b, ptr addrspace(1) noundef align 4 %c) #1 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !9 !kernel_arg_base_type !9 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %b.addr = alloca ptr addrspace(1), align 8
  %c.addr = alloca ptr addrspace(1), align 8
  %i = alloca i64, align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !12
  store ptr addrspace(1) %b, ptr %b.addr, align 8, !tbaa !12
  store ptr addrspace(1) %c, ptr %c.addr, align 8, !tbaa !12
  call void @llvm.lifetime.start.p0(ptr %i) #8
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #9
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
  call void @llvm.lifetime.end.p0(ptr %i) #8
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @saxpy(ptr addrspace(1) noundef align 4 %x, ptr addrspace(1) noundef align 4 %y, float noundef %k) #0 !kernel_arg_addr_space !19 !kernel_arg_access_qual !8 !kernel_arg_type !20 !kernel_arg_base_type !20 !kernel_arg_type_qual !21 !kernel_arg_name !22 {
entry:
  %x.addr = alloca ptr addrspace(1), align 8
  %y.addr = alloca ptr addrspace(1), align 8
  %k.addr = alloca float, align 4
  store ptr addrspace(1) %x, ptr %x.addr, align 8, !tbaa !12
  store ptr addrspace(1) %y, ptr %y.addr, align 8, !tbaa !12
  store float %k, ptr %k.addr, align 4, !tbaa !17
  %0 = load ptr addrspace(1), ptr %x.addr, align 8, !tbaa !12
  %1 = load ptr addrspace(1), ptr %y.addr, align 8, !tbaa !12
  %2 = load float, ptr %k.addr, align 4, !tbaa !17
  call spir_func void @__clang_ocl_kern_imp_saxpy(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, float noundef %2) #7
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_saxpy(ptr addrspace(1) noundef align 4 %x, ptr addrspace(1) noundef align 4 %y, float noundef %k) #1 !kernel_arg_addr_space !19 !kernel_arg_access_qual !8 !kernel_arg_type !20 !kernel_arg_base_type !20 !kernel_arg_type_qual !21 !kernel_arg_name !22 {
entry:
  %x.addr = alloca ptr addrspace(1), align 8
  %y.addr = alloca ptr addrspace(1), align 8
  %k.addr = alloca float, align 4
  %i = alloca i64, align 8
  store ptr addrspace(1) %x, ptr %x.addr, align 8, !tbaa !12
  store ptr addrspace(1) %y, ptr %y.addr, align 8, !tbaa !12
  store float %k, ptr %k.addr, align 4, !tbaa !17
  call void @llvm.lifetime.start.p0(ptr %i) #8
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #9
  store i64 %call, ptr %i, align 8, !tbaa !15
  %0 = load float, ptr %k.addr, align 4, !tbaa !17
  %1 = load ptr addrspace(1), ptr %x.addr, align 8, !tbaa !12
  %2 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx = getelementptr inbounds nuw float, ptr addrspace(1) %1, i64 %2
  %3 = load float, ptr addrspace(1) %arrayidx, align 4, !tbaa !17
  %4 = load ptr addrspace(1), ptr %y.addr, align 8, !tbaa !12
  %5 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx1 = getelementptr inbounds nuw float, ptr addrspace(1) %4, i64 %5
  %6 = load float, ptr addrspace(1) %arrayidx1, align 4, !tbaa !17
  %7 = call float @llvm.fmuladd.f32(float %0, float %3, float %6)
  %8 = load ptr addrspace(1), ptr %y.addr, align 8, !tbaa !12
  %9 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx2 = getelementptr inbounds nuw float, ptr addrspace(1) %8, i64 %9
  store float %7, ptr addrspace(1) %arrayidx2, align 4, !tbaa !17
  call void @llvm.lifetime.end.p0(ptr %i) #8
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @sgemm(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %b, ptr addrspace(1) noundef align 4 %c, i32 noundef %n) #0 !kernel_arg_addr_space !23 !kernel_arg_access_qual !24 !kernel_arg_type !25 !kernel_arg_base_type !25 !kernel_arg_type_qual !26 !kernel_arg_name !27 {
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
  call spir_func void @__clang_ocl_kern_imp_sgemm(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, ptr addrspace(1) noundef align 4 %2, i32 noundef %3) #7
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_sgemm(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %b, ptr addrspace(1) noundef align 4 %c, i32 noundef %n) #1 !kernel_arg_addr_space !23 !kernel_arg_access_qual !24 !kernel_arg_type !25 !kernel_arg_base_type !25 !kernel_arg_type_qual !26 !kernel_arg_name !27 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %b.addr = alloca ptr addrspace(1), align 8
  %c.addr = alloca ptr addrspace(1), align 8
  %n.addr = alloca i32, align 4
  %i = alloca i32, align 4
  %row = alloca i32, align 4
  %col = alloca i32, align 4
  %acc = alloca float, align 4
  %k = alloca i32, align 4
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !12
  store ptr addrspace(1) %b, ptr %b.addr, align 8, !tbaa !12
  store ptr addrspace(1) %c, ptr %c.addr, align 8, !tbaa !12
  store i32 %n, ptr %n.addr, align 4, !tbaa !3
  call void @llvm.lifetime.start.p0(ptr %i) #8
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #9
  %conv = trunc i64 %call to i32
  store i32 %conv, ptr %i, align 4, !tbaa !3
  call void @llvm.lifetime.start.p0(ptr %row) #8
  %0 = load i32, ptr %i, align 4, !tbaa !3
  %1 = load i32, ptr %n.addr, align 4, !tbaa !3
  %div = sdiv i32 %0, %1
  store i32 %div, ptr %row, align 4, !tbaa !3
  call void @llvm.lifetime.start.p0(ptr %col) #8
  %2 = load i32, ptr %i, align 4, !tbaa !3
  %3 = load i32, ptr %n.addr, align 4, !tbaa !3
  %rem = srem i32 %2, %3
  store i32 %rem, ptr %col, align 4, !tbaa !3
  call void @llvm.lifetime.start.p0(ptr %acc) #8
  store float 0.000000e+00, ptr %acc, align 4, !tbaa !17
  call void @llvm.lifetime.start.p0(ptr %k) #8
  store i32 0, ptr %k, align 4, !tbaa !3
  br label %for.cond

for.cond:                                         ; preds = %for.inc, %entry
  %4 = load i32, ptr %k, align 4, !tbaa !3
  %5 = load i32, ptr %n.addr, align 4, !tbaa !3
  %cmp = icmp slt i32 %4, %5
  br i1 %cmp, label %for.body, label %for.cond.cleanup

for.cond.cleanup:                                 ; preds = %for.cond
  call void @llvm.lifetime.end.p0(ptr %k) #8
  br label %for.end

for.body:                                         ; preds = %for.cond
  %6 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !12
  %7 = load i32, ptr %row, align 4, !tbaa !3
  %8 = load i32, ptr %n.addr, align 4, !tbaa !3
  %mul = mul nsw i32 %7, %8
  %9 = load i32, ptr %k, align 4, !tbaa !3
  %add = add nsw i32 %mul, %9
  %idxprom = sext i32 %add to i64
  %arrayidx = getelementptr inbounds float, ptr addrspace(1) %6, i64 %idxprom
  %10 = load float, ptr addrspace(1) %arrayidx, align 4, !tbaa !17
  %11 = load ptr addrspace(1), ptr %b.addr, align 8, !tbaa !12
  %12 = load i32, ptr %k, align 4, !tbaa !3
  %13 = load i32, ptr %n.addr, align 4, !tbaa !3
  %mul2 = mul nsw i32 %12, %13
  %14 = load i32, ptr %col, align 4, !tbaa !3
  %add3 = add nsw i32 %mul2, %14
  %idxprom4 = sext i32 %add3 to i64
  %arrayidx5 = getelementptr inbounds float, ptr addrspace(1) %11, i64 %idxprom4
  %15 = load float, ptr addrspace(1) %arrayidx5, align 4, !tbaa !17
  %16 = load float, ptr %acc, align 4, !tbaa !17
  %17 = call float @llvm.fmuladd.f32(float %10, float %15, float %16)
  store float %17, ptr %acc, align 4, !tbaa !17
  br label %for.inc

for.inc:                                          ; preds = %for.body
  %18 = load i32, ptr %k, align 4, !tbaa !3
  %inc = add nsw i32 %18, 1
  store i32 %inc, ptr %k, align 4, !tbaa !3
  br label %for.cond

for.end:                                          ; preds = %for.cond.cleanup
  %19 = load float, ptr %acc, align 4, !tbaa !17
  %20 = load ptr addrspace(1), ptr %c.addr, align 8, !tbaa !12
  %21 = load i32, ptr %i, align 4, !tbaa !3
  %idxprom7 = sext i32 %21 to i64
  %arrayidx8 = getelementptr inbounds float, ptr addrspace(1) %20, i64 %idxprom7
  store float %19, ptr addrspace(1) %arrayidx8, align 4, !tbaa !17
  call void @llvm.lifetime.end.p0(ptr %acc) #8
  call void @llvm.lifetime.end.p0(ptr %col) #8
  call void @llvm.lifetime.end.p0(ptr %row) #8
  call void @llvm.lifetime.end.p0(ptr %i) #8
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @mandelbrot(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %b, ptr addrspace(1) noundef align 4 %out) #0 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !28 !kernel_arg_base_type !28 !kernel_arg_type_qual !10 !kernel_arg_name !29 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %b.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !12
  store ptr addrspace(1) %b, ptr %b.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !30
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !12
  %1 = load ptr addrspace(1), ptr %b.addr, align 8, !tbaa !12
  %2 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !30
  call spir_func void @__clang_ocl_kern_imp_mandelbrot(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, ptr addrspace(1) noundef align 4 %2) #7
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_mandelbrot(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %b, ptr addrspace(1) noundef align 4 %out) #1 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !28 !kernel_arg_base_type !28 !kernel_arg_type_qual !10 !kernel_arg_name !29 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %b.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %i = alloca i64, align 8
  %cr = alloca float, align 4
  %ci = alloca float, align 4
  %zr = alloca float, align 4
  %zi = alloca float, align 4
  %k = alloca i32, align 4
  %t = alloca float, align 4
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !12
  store ptr addrspace(1) %b, ptr %b.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !30
  call void @llvm.lifetime.start.p0(ptr %i) #8
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #9
  store i64 %call, ptr %i, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %cr) #8
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !12
  %1 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx = getelementptr inbounds nuw float, ptr addrspace(1) %0, i64 %1
  %2 = load float, ptr addrspace(1) %arrayidx, align 4, !tbaa !17
  store float %2, ptr %cr, align 4, !tbaa !17
  call void @llvm.lifetime.start.p0(ptr %ci) #8
  %3 = load ptr addrspace(1), ptr %b.addr, align 8, !tbaa !12
  %4 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx1 = getelementptr inbounds nuw float, ptr addrspace(1) %3, i64 %4
  %5 = load float, ptr addrspace(1) %arrayidx1, align 4, !tbaa !17
  store float %5, ptr %ci, align 4, !tbaa !17
  call void @llvm.lifetime.start.p0(ptr %zr) #8
  store float 0.000000e+00, ptr %zr, align 4, !tbaa !17
  call void @llvm.lifetime.start.p0(ptr %zi) #8
  store float 0.000000e+00, ptr %zi, align 4, !tbaa !17
  call void @llvm.lifetime.start.p0(ptr %k) #8
  store i32 0, ptr %k, align 4, !tbaa !3
  br label %while.cond

while.cond:                                       ; preds = %while.body, %entry
  %6 = load i32, ptr %k, align 4, !tbaa !3
  %cmp = icmp slt i32 %6, 64
  br i1 %cmp, label %land.rhs, label %land.end

land.rhs:                                         ; preds = %while.cond
  %7 = load float, ptr %zr, align 4, !tbaa !17
  %8 = load float, ptr %zr, align 4, !tbaa !17
  %9 = load float, ptr %zi, align 4, !tbaa !17
  %10 = load float, ptr %zi, align 4, !tbaa !17
  %mul2 = fmul float %9, %10
  %11 = call float @llvm.fmuladd.f32(float %7, float %8, float %mul2)
  %cmp3 = fcmp olt float %11, 4.000000e+00
  br label %land.end

land.end:                                         ; preds = %land.rhs, %while.cond
  %12 = phi i1 [ false, %while.cond ], [ %cmp3, %land.rhs ]
  br i1 %12, label %while.body, label %while.end

while.body:                                       ; preds = %land.end
  call void @llvm.lifetime.start.p0(ptr %t) #8
  %13 = load float, ptr %zr, align 4, !tbaa !17
  %14 = load float, ptr %zr, align 4, !tbaa !17
  %15 = load float, ptr %zi, align 4, !tbaa !17
  %16 = load float, ptr %zi, align 4, !tbaa !17
  %mul4 = fmul float %15, %16
  %neg = fneg float %mul4
  %17 = call float @llvm.fmuladd.f32(float %13, float %14, float %neg)
  %18 = load float, ptr %cr, align 4, !tbaa !17
  %add = fadd float %17, %18
  store float %add, ptr %t, align 4, !tbaa !17
  %19 = load float, ptr %zr, align 4, !tbaa !17
  %mul = fmul float 2.000000e+00, %19
  %20 = load float, ptr %zi, align 4, !tbaa !17
  %21 = load float, ptr %ci, align 4, !tbaa !17
  %22 = call float @llvm.fmuladd.f32(float %mul, float %20, float %21)
  store float %22, ptr %zi, align 4, !tbaa !17
  %23 = load float, ptr %t, align 4, !tbaa !17
  store float %23, ptr %zr, align 4, !tbaa !17
  %24 = load i32, ptr %k, align 4, !tbaa !3
  %inc = add nsw i32 %24, 1
  store i32 %inc, ptr %k, align 4, !tbaa !3
  call void @llvm.lifetime.end.p0(ptr %t) #8
  br label %while.cond

while.end:                                        ; preds = %land.end
  %25 = load i32, ptr %k, align 4, !tbaa !3
  %26 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !30
  %27 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx6 = getelementptr inbounds nuw i32, ptr addrspace(1) %26, i64 %27
  store i32 %25, ptr addrspace(1) %arrayidx6, align 4, !tbaa !3
  call void @llvm.lifetime.end.p0(ptr %k) #8
  call void @llvm.lifetime.end.p0(ptr %zi) #8
  call void @llvm.lifetime.end.p0(ptr %zr) #8
  call void @llvm.lifetime.end.p0(ptr %ci) #8
  call void @llvm.lifetime.end.p0(ptr %cr) #8
  call void @llvm.lifetime.end.p0(ptr %i) #8
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @math_sub_groups(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %b, ptr addrspace(1) noundef align 4 %out, i32 noundef %lane) #0 !kernel_arg_addr_space !23 !kernel_arg_access_qual !24 !kernel_arg_type !32 !kernel_arg_base_type !32 !kernel_arg_type_qual !26 !kernel_arg_name !33 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %b.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %lane.addr = alloca i32, align 4
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !12
  store ptr addrspace(1) %b, ptr %b.addr, align 8, !tbaa !30
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store i32 %lane, ptr %lane.addr, align 4, !tbaa !3
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !12
  %1 = load ptr addrspace(1), ptr %b.addr, align 8, !tbaa !30
  %2 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %3 = load i32, ptr %lane.addr, align 4, !tbaa !3
  call spir_func void @__clang_ocl_kern_imp_math_sub_groups(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, ptr addrspace(1) noundef align 4 %2, i32 noundef %3) #7
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_math_sub_groups(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %b, ptr addrspace(1) noundef align 4 %out, i32 noundef %lane) #1 !kernel_arg_addr_space !23 !kernel_arg_access_qual !24 !kernel_arg_type !32 !kernel_arg_base_type !32 !kernel_arg_type_qual !26 !kernel_arg_name !33 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %b.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %lane.addr = alloca i32, align 4
  %i = alloca i64, align 8
  %x = alloca float, align 4
  %v = alloca i32, align 4
  %m = alloca float, align 4
  %s = alloca i32, align 4
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !12
  store ptr addrspace(1) %b, ptr %b.addr, align 8, !tbaa !30
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store i32 %lane, ptr %lane.addr, align 4, !tbaa !3
  call void @llvm.lifetime.start.p0(ptr %i) #8
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #9
  store i64 %call, ptr %i, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %x) #8
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !12
  %1 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx = getelementptr inbounds nuw float, ptr addrspace(1) %0, i64 %1
  %2 = load float, ptr addrspace(1) %arrayidx, align 4, !tbaa !17
  store float %2, ptr %x, align 4, !tbaa !17
  call void @llvm.lifetime.start.p0(ptr %v) #8
  %3 = load ptr addrspace(1), ptr %b.addr, align 8, !tbaa !30
  %4 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx1 = getelementptr inbounds nuw i32, ptr addrspace(1) %3, i64 %4
  %5 = load i32, ptr addrspace(1) %arrayidx1, align 4, !tbaa !3
  store i32 %5, ptr %v, align 4, !tbaa !3
  call void @llvm.lifetime.start.p0(ptr %m) #8
  %6 = load float, ptr %x, align 4, !tbaa !17
  %call2 = call spir_func float @_Z3sinf(float noundef %6) #9
  %7 = load float, ptr %x, align 4, !tbaa !17
  %mul = fmul float %7, 5.000000e-01
  %call3 = call spir_func float @_Z3expf(float noundef %mul) #9
  %add = fadd float %call2, %call3
  %8 = load float, ptr %x, align 4, !tbaa !17
  %call4 = call spir_func float @_Z4fabsf(float noundef %8) #9
  %call5 = call spir_func float @_Z4sqrtf(float noundef %call4) #9, !fpmath !34
  %add6 = fadd float %add, %call5
  store float %add6, ptr %m, align 4, !tbaa !17
  call void @llvm.lifetime.start.p0(ptr %s) #8
  %9 = load i32, ptr %v, align 4, !tbaa !3
  %call7 = call spir_func i32 @_Z20sub_group_reduce_addi(i32 noundef %9) #10
  %10 = load i32, ptr %v, align 4, !tbaa !3
  %11 = load i32, ptr %lane.addr, align 4, !tbaa !3
  %call8 = call spir_func i32 @_Z19sub_group_broadcastij(i32 noundef %10, i32 noundef %11) #10
  %add9 = add nsw i32 %call7, %call8
  store i32 %add9, ptr %s, align 4, !tbaa !3
  %12 = load float, ptr %m, align 4, !tbaa !17
  %13 = load i32, ptr %s, align 4, !tbaa !3
  %conv = sitofp i32 %13 to float
  %add10 = fadd float %12, %conv
  %14 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %15 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx11 = getelementptr inbounds nuw float, ptr addrspace(1) %14, i64 %15
  store float %add10, ptr addrspace(1) %arrayidx11, align 4, !tbaa !17
  call void @llvm.lifetime.end.p0(ptr %s) #8
  call void @llvm.lifetime.end.p0(ptr %m) #8
  call void @llvm.lifetime.end.p0(ptr %v) #8
  call void @llvm.lifetime.end.p0(ptr %x) #8
  call void @llvm.lifetime.end.p0(ptr %i) #8
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @copy_image(target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0) %src, target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 1) %dst) #0 !kernel_arg_addr_space !35 !kernel_arg_access_qual !36 !kernel_arg_type !37 !kernel_arg_base_type !37 !kernel_arg_type_qual !38 !kernel_arg_name !39 {
entry:
  %src.addr = alloca target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0), align 8
  %dst.addr = alloca target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 1), align 8
  store target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0) %src, ptr %src.addr, align 8, !tbaa !40
  store target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 1) %dst, ptr %dst.addr, align 8, !tbaa !42
  %0 = load target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0), ptr %src.addr, align 8, !tbaa !40
  %1 = load target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 1), ptr %dst.addr, align 8, !tbaa !42
  call spir_func void @__clang_ocl_kern_imp_copy_image(target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0) %0, target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 1) %1) #7
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_copy_image(target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0) %src, target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 1) %dst) #1 !kernel_arg_addr_space !35 !kernel_arg_access_qual !36 !kernel_arg_type !37 !kernel_arg_base_type !37 !kernel_arg_type_qual !38 !kernel_arg_name !39 {
entry:
  %src.addr = alloca target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0), align 8
  %dst.addr = alloca target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 1), align 8
  %p = alloca <2 x i32>, align 8
  %.compoundliteral = alloca <2 x i32>, align 8
  store target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0) %src, ptr %src.addr, align 8, !tbaa !40
  store target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 1) %dst, ptr %dst.addr, align 8, !tbaa !42
  call void @llvm.lifetime.start.p0(ptr %p) #8
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #9
  %conv = trunc i64 %call to i32
  %vecinit = insertelement <2 x i32> poison, i32 %conv, i32 0
  %call1 = call spir_func i64 @_Z13get_global_idj(i32 noundef 1) #9
  %conv2 = trunc i64 %call1 to i32
  %vecinit3 = insertelement <2 x i32> %vecinit, i32 %conv2, i32 1
  store <2 x i32> %vecinit3, ptr %.compoundliteral, align 8, !tbaa !44
  %0 = load <2 x i32>, ptr %.compoundliteral, align 8, !tbaa !44
  store <2 x i32> %0, ptr %p, align 8, !tbaa !44
  %1 = load target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 1), ptr %dst.addr, align 8, !tbaa !42
  %2 = load <2 x i32>, ptr %p, align 8, !tbaa !44
  %3 = load target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0), ptr %src.addr, align 8, !tbaa !40
  %4 = load <2 x i32>, ptr %p, align 8, !tbaa !44
  %call4 = call spir_func <4 x float> @_Z11read_imagef14ocl_image2d_roDv2_i(target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0) %3, <2 x i32> noundef %4) #11
  %mul = fmul <4 x float> %call4, splat (float 5.000000e-01)
  call spir_func void @_Z12write_imagef14ocl_image2d_woDv2_iDv4_f(target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 1) %1, <2 x i32> noundef %2, <4 x float> noundef %mul) #10
  call void @llvm.lifetime.end.p0(ptr %p) #8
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

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func float @_Z3sinf(float noundef) #3

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func float @_Z3expf(float noundef) #3

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func float @_Z4sqrtf(float noundef) #3

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func float @_Z4fabsf(float noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i32 @_Z20sub_group_reduce_addi(i32 noundef) #5

; Function Attrs: convergent nounwind
declare spir_func i32 @_Z19sub_group_broadcastij(i32 noundef, i32 noundef) #5

; Function Attrs: convergent nounwind
declare spir_func void @_Z12write_imagef14ocl_image2d_woDv2_iDv4_f(target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 1), <2 x i32> noundef, <4 x float> noundef) #5

; Function Attrs: convergent nounwind willreturn memory(read)
declare spir_func <4 x float> @_Z11read_imagef14ocl_image2d_roDv2_i(target("spirv.Image", void, 1, 0, 0, 0, 0, 0, 0), <2 x i32> noundef) #6

attributes #0 = { convergent norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" "uniform-work-group-size"="false" }
attributes #1 = { alwaysinline convergent norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" "uniform-work-group-size"="false" }
attributes #2 = { nocallback nofree nosync nounwind willreturn memory(argmem: readwrite) }
attributes #3 = { convergent nounwind willreturn memory(none) "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #4 = { nocallback nocreateundeforpoison nofree nosync nounwind speculatable willreturn memory(none) }
attributes #5 = { convergent nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #6 = { convergent nounwind willreturn memory(read) "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #7 = { convergent nounwind "uniform-work-group-size"="false" }
attributes #8 = { nounwind }
attributes #9 = { convergent nounwind willreturn memory(none) }
attributes #10 = { convergent nounwind }
attributes #11 = { convergent nounwind willreturn memory(read) }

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
!19 = !{i32 1, i32 1, i32 0}
!20 = !{!"float*", !"float*", !"float"}
!21 = !{!"const", !"", !""}
!22 = !{!"x", !"y", !"k"}
!23 = !{i32 1, i32 1, i32 1, i32 0}
!24 = !{!"none", !"none", !"none", !"none"}
!25 = !{!"float*", !"float*", !"float*", !"int"}
!26 = !{!"const", !"const", !"", !""}
!27 = !{!"a", !"b", !"c", !"n"}
!28 = !{!"float*", !"float*", !"int*"}
!29 = !{!"a", !"b", !"out"}
!30 = !{!31, !31, i64 0}
!31 = !{!"p1 int", !14, i64 0}
!32 = !{!"float*", !"int*", !"float*", !"uint"}
!33 = !{!"a", !"b", !"out", !"lane"}
!34 = !{float 3.000000e+00}
!35 = !{i32 1, i32 1}
!36 = !{!"read_only", !"write_only"}
!37 = !{!"image2d_t", !"image2d_t"}
!38 = !{!"", !""}
!39 = !{!"src", !"dst"}
!40 = !{!41, !41, i64 0}
!41 = !{!"__read_only image2d_t", !5, i64 0}
!42 = !{!43, !43, i64 0}
!43 = !{!"__write_only image2d_t", !5, i64 0}
!44 = !{!5, !5, i64 0}
