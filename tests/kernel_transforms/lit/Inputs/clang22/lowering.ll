; ModuleID = 'lowering.cl'
source_filename = "lowering.cl"
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @relaxed(ptr addrspace(1) noundef align 16 %x, ptr addrspace(1) noundef align 16 %y, ptr addrspace(1) noundef align 16 %out) #0 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !9 !kernel_arg_base_type !10 !kernel_arg_type_qual !11 !kernel_arg_name !12 {
entry:
  %x.addr = alloca ptr addrspace(1), align 8
  %y.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %x, ptr %x.addr, align 8, !tbaa !13
  store ptr addrspace(1) %y, ptr %y.addr, align 8, !tbaa !13
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !13
  %0 = load ptr addrspace(1), ptr %x.addr, align 8, !tbaa !13
  %1 = load ptr addrspace(1), ptr %y.addr, align 8, !tbaa !13
  %2 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !13
  call spir_func void @__clang_ocl_kern_imp_relaxed(ptr addrspace(1) noundef align 16 %0, ptr addrspace(1) noundef align 16 %1, ptr addrspace(1) noundef align 16 %2) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_relaxed(ptr addrspace(1) noundef align 16 %x, ptr addrspace(1) noundef align 16 %y, ptr addrspace(1) noundef align 16 %out) #1 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !9 !kernel_arg_base_type !10 !kernel_arg_type_qual !11 !kernel_arg_name !12 {
entry:
  %x.addr = alloca ptr addrspace(1), align 8
  %y.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %i = alloca i64, align 8
  %c = alloca <4 x float>, align 16
  %s = alloca <4 x float>, align 16
  store ptr addrspace(1) %x, ptr %x.addr, align 8, !tbaa !13
  store ptr addrspace(1) %y, ptr %y.addr, align 8, !tbaa !13
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !13
  call void @llvm.lifetime.start.p0(ptr %i) #7
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #8
  store i64 %call, ptr %i, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %c) #7
  call void @llvm.lifetime.start.p0(ptr %s) #7
  %0 = load ptr addrspace(1), ptr %x.addr, align 8, !tbaa !13
  %1 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx = getelementptr inbounds nuw <4 x float>, ptr addrspace(1) %0, i64 %1
  %2 = load <4 x float>, ptr addrspace(1) %arrayidx, align 16, !tbaa !17
  %c.ascast = addrspacecast ptr %c to ptr addrspace(4)
  %call1 = call spir_func <4 x float> @_Z6sincosDv4_fPU3AS4S_(<4 x float> noundef %2, ptr addrspace(4) noundef %c.ascast) #9
  store <4 x float> %call1, ptr %s, align 16, !tbaa !17
  %3 = load <4 x float>, ptr %s, align 16, !tbaa !17
  %4 = load <4 x float>, ptr %c, align 16, !tbaa !17
  %add = fadd <4 x float> %3, %4
  %5 = load ptr addrspace(1), ptr %x.addr, align 8, !tbaa !13
  %6 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx2 = getelementptr inbounds nuw <4 x float>, ptr addrspace(1) %5, i64 %6
  %7 = load <4 x float>, ptr addrspace(1) %arrayidx2, align 16, !tbaa !17
  %call3 = call spir_func <4 x float> @_Z3sinDv4_f(<4 x float> noundef %7) #8
  %add4 = fadd <4 x float> %add, %call3
  %8 = load ptr addrspace(1), ptr %x.addr, align 8, !tbaa !13
  %9 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx5 = getelementptr inbounds nuw <4 x float>, ptr addrspace(1) %8, i64 %9
  %10 = load <4 x float>, ptr addrspace(1) %arrayidx5, align 16, !tbaa !17
  %call6 = call spir_func <4 x float> @_Z3expDv4_f(<4 x float> noundef %10) #8
  %add7 = fadd <4 x float> %add4, %call6
  %11 = load ptr addrspace(1), ptr %y.addr, align 8, !tbaa !13
  %12 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx8 = getelementptr inbounds nuw <4 x float>, ptr addrspace(1) %11, i64 %12
  %13 = load <4 x float>, ptr addrspace(1) %arrayidx8, align 16, !tbaa !17
  %call9 = call spir_func <4 x float> @_Z3logDv4_f(<4 x float> noundef %13) #8
  %add10 = fadd <4 x float> %add7, %call9
  %14 = load ptr addrspace(1), ptr %x.addr, align 8, !tbaa !13
  %15 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx11 = getelementptr inbounds nuw <4 x float>, ptr addrspace(1) %14, i64 %15
  %16 = load <4 x float>, ptr addrspace(1) %arrayidx11, align 16, !tbaa !17
  %17 = load ptr addrspace(1), ptr %y.addr, align 8, !tbaa !13
  %18 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx12 = getelementptr inbounds nuw <4 x float>, ptr addrspace(1) %17, i64 %18
  %19 = load <4 x float>, ptr addrspace(1) %arrayidx12, align 16, !tbaa !17
  %call13 = call spir_func <4 x float> @_Z3powDv4_fS_(<4 x float> noundef %16, <4 x float> noundef %19) #8
  %add14 = fadd <4 x float> %add10, %call13
  %20 = load ptr addrspace(1), ptr %x.addr, align 8, !tbaa !13
  %21 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx15 = getelementptr inbounds nuw <4 x float>, ptr addrspace(1) %20, i64 %21
  %22 = load <4 x float>, ptr addrspace(1) %arrayidx15, align 16, !tbaa !17
  %call16 = call spir_func <4 x float> @_Z3tanDv4_f(<4 x float> noundef %22) #8
  %add17 = fadd <4 x float> %add14, %call16
  %23 = load ptr addrspace(1), ptr %x.addr, align 8, !tbaa !13
  %24 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx18 = getelementptr inbounds nuw <4 x float>, ptr addrspace(1) %23, i64 %24
  %25 = load <4 x float>, ptr addrspace(1) %arrayidx18, align 16, !tbaa !17
  %26 = load ptr addrspace(1), ptr %y.addr, align 8, !tbaa !13
  %27 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx19 = getelementptr inbounds nuw <4 x float>, ptr addrspace(1) %26, i64 %27
  %28 = load <4 x float>, ptr addrspace(1) %arrayidx19, align 16, !tbaa !17
  %div = fdiv <4 x float> %25, %28, !fpmath !18
  %add20 = fadd <4 x float> %add17, %div
  %29 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !13
  %30 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx21 = getelementptr inbounds nuw <4 x float>, ptr addrspace(1) %29, i64 %30
  store <4 x float> %add20, ptr addrspace(1) %arrayidx21, align 16, !tbaa !17
  call void @llvm.lifetime.end.p0(ptr %s) #7
  call void @llvm.lifetime.end.p0(ptr %c) #7
  call void @llvm.lifetime.end.p0(ptr %i) #7
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @sin_cos(ptr addrspace(1) noundef align 4 %x, ptr addrspace(1) noundef align 4 %out) #0 !kernel_arg_addr_space !19 !kernel_arg_access_qual !20 !kernel_arg_type !21 !kernel_arg_base_type !21 !kernel_arg_type_qual !22 !kernel_arg_name !23 {
entry:
  %x.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %x, ptr %x.addr, align 8, !tbaa !24
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !24
  %0 = load ptr addrspace(1), ptr %x.addr, align 8, !tbaa !24
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !24
  call spir_func void @__clang_ocl_kern_imp_sin_cos(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_sin_cos(ptr addrspace(1) noundef align 4 %x, ptr addrspace(1) noundef align 4 %out) #1 !kernel_arg_addr_space !19 !kernel_arg_access_qual !20 !kernel_arg_type !21 !kernel_arg_base_type !21 !kernel_arg_type_qual !22 !kernel_arg_name !23 {
entry:
  %x.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %i = alloca i64, align 8
  store ptr addrspace(1) %x, ptr %x.addr, align 8, !tbaa !24
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !24
  call void @llvm.lifetime.start.p0(ptr %i) #7
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #8
  store i64 %call, ptr %i, align 8, !tbaa !15
  %0 = load ptr addrspace(1), ptr %x.addr, align 8, !tbaa !24
  %1 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx = getelementptr inbounds nuw float, ptr addrspace(1) %0, i64 %1
  %2 = load float, ptr addrspace(1) %arrayidx, align 4, !tbaa !26
  %call1 = call spir_func float @_Z3sinf(float noundef %2) #8
  %3 = load ptr addrspace(1), ptr %x.addr, align 8, !tbaa !24
  %4 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx2 = getelementptr inbounds nuw float, ptr addrspace(1) %3, i64 %4
  %5 = load float, ptr addrspace(1) %arrayidx2, align 4, !tbaa !26
  %call3 = call spir_func float @_Z3cosf(float noundef %5) #8
  %mul = fmul float %call1, %call3
  %6 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !24
  %7 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx4 = getelementptr inbounds nuw float, ptr addrspace(1) %6, i64 %7
  store float %mul, ptr addrspace(1) %arrayidx4, align 4, !tbaa !26
  call void @llvm.lifetime.end.p0(ptr %i) #7
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @divide(ptr addrspace(1) noundef align 64 %a, ptr addrspace(1) noundef align 64 %b, ptr addrspace(1) noundef align 64 %q, ptr addrspace(1) noundef align 64 %r) #0 !kernel_arg_addr_space !28 !kernel_arg_access_qual !29 !kernel_arg_type !30 !kernel_arg_base_type !31 !kernel_arg_type_qual !32 !kernel_arg_name !33 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %b.addr = alloca ptr addrspace(1), align 8
  %q.addr = alloca ptr addrspace(1), align 8
  %r.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !13
  store ptr addrspace(1) %b, ptr %b.addr, align 8, !tbaa !13
  store ptr addrspace(1) %q, ptr %q.addr, align 8, !tbaa !13
  store ptr addrspace(1) %r, ptr %r.addr, align 8, !tbaa !13
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !13
  %1 = load ptr addrspace(1), ptr %b.addr, align 8, !tbaa !13
  %2 = load ptr addrspace(1), ptr %q.addr, align 8, !tbaa !13
  %3 = load ptr addrspace(1), ptr %r.addr, align 8, !tbaa !13
  call spir_func void @__clang_ocl_kern_imp_divide(ptr addrspace(1) noundef align 64 %0, ptr addrspace(1) noundef align 64 %1, ptr addrspace(1) noundef align 64 %2, ptr addrspace(1) noundef align 64 %3) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_divide(ptr addrspace(1) noundef align 64 %a, ptr addrspace(1) noundef align 64 %b, ptr addrspace(1) noundef align 64 %q, ptr addrspace(1) noundef align 64 %r) #1 !kernel_arg_addr_space !28 !kernel_arg_access_qual !29 !kernel_arg_type !30 !kernel_arg_base_type !31 !kernel_arg_type_qual !32 !kernel_arg_name !33 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %b.addr = alloca ptr addrspace(1), align 8
  %q.addr = alloca ptr addrspace(1), align 8
  %r.addr = alloca ptr addrspace(1), align 8
  %i = alloca i64, align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !13
  store ptr addrspace(1) %b, ptr %b.addr, align 8, !tbaa !13
  store ptr addrspace(1) %q, ptr %q.addr, align 8, !tbaa !13
  store ptr addrspace(1) %r, ptr %r.addr, align 8, !tbaa !13
  call void @llvm.lifetime.start.p0(ptr %i) #7
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #8
  store i64 %call, ptr %i, align 8, !tbaa !15
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !13
  %1 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx = getelementptr inbounds nuw <16 x i32>, ptr addrspace(1) %0, i64 %1
  %2 = load <16 x i32>, ptr addrspace(1) %arrayidx, align 64, !tbaa !17
  %3 = load ptr addrspace(1), ptr %b.addr, align 8, !tbaa !13
  %4 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx1 = getelementptr inbounds nuw <16 x i32>, ptr addrspace(1) %3, i64 %4
  %5 = load <16 x i32>, ptr addrspace(1) %arrayidx1, align 64, !tbaa !17
  %div = sdiv <16 x i32> %2, %5
  %6 = load ptr addrspace(1), ptr %q.addr, align 8, !tbaa !13
  %7 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx2 = getelementptr inbounds nuw <16 x i32>, ptr addrspace(1) %6, i64 %7
  store <16 x i32> %div, ptr addrspace(1) %arrayidx2, align 64, !tbaa !17
  %8 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !13
  %9 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx3 = getelementptr inbounds nuw <16 x i32>, ptr addrspace(1) %8, i64 %9
  %10 = load <16 x i32>, ptr addrspace(1) %arrayidx3, align 64, !tbaa !17
  %11 = load ptr addrspace(1), ptr %b.addr, align 8, !tbaa !13
  %12 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx4 = getelementptr inbounds nuw <16 x i32>, ptr addrspace(1) %11, i64 %12
  %13 = load <16 x i32>, ptr addrspace(1) %arrayidx4, align 64, !tbaa !17
  %rem = srem <16 x i32> %10, %13
  %14 = load ptr addrspace(1), ptr %r.addr, align 8, !tbaa !13
  %15 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx5 = getelementptr inbounds nuw <16 x i32>, ptr addrspace(1) %14, i64 %15
  store <16 x i32> %rem, ptr addrspace(1) %arrayidx5, align 64, !tbaa !17
  call void @llvm.lifetime.end.p0(ptr %i) #7
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @convert(ptr addrspace(1) noundef align 8 %d, ptr addrspace(1) noundef align 4 %f, ptr addrspace(1) noundef align 8 %l, ptr addrspace(1) noundef align 8 %out) #0 !kernel_arg_addr_space !28 !kernel_arg_access_qual !29 !kernel_arg_type !34 !kernel_arg_base_type !34 !kernel_arg_type_qual !35 !kernel_arg_name !36 {
entry:
  %d.addr = alloca ptr addrspace(1), align 8
  %f.addr = alloca ptr addrspace(1), align 8
  %l.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %d, ptr %d.addr, align 8, !tbaa !37
  store ptr addrspace(1) %f, ptr %f.addr, align 8, !tbaa !24
  store ptr addrspace(1) %l, ptr %l.addr, align 8, !tbaa !39
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !39
  %0 = load ptr addrspace(1), ptr %d.addr, align 8, !tbaa !37
  %1 = load ptr addrspace(1), ptr %f.addr, align 8, !tbaa !24
  %2 = load ptr addrspace(1), ptr %l.addr, align 8, !tbaa !39
  %3 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !39
  call spir_func void @__clang_ocl_kern_imp_convert(ptr addrspace(1) noundef align 8 %0, ptr addrspace(1) noundef align 4 %1, ptr addrspace(1) noundef align 8 %2, ptr addrspace(1) noundef align 8 %3) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_convert(ptr addrspace(1) noundef align 8 %d, ptr addrspace(1) noundef align 4 %f, ptr addrspace(1) noundef align 8 %l, ptr addrspace(1) noundef align 8 %out) #1 !kernel_arg_addr_space !28 !kernel_arg_access_qual !29 !kernel_arg_type !34 !kernel_arg_base_type !34 !kernel_arg_type_qual !35 !kernel_arg_name !36 {
entry:
  %d.addr = alloca ptr addrspace(1), align 8
  %f.addr = alloca ptr addrspace(1), align 8
  %l.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %i = alloca i64, align 8
  store ptr addrspace(1) %d, ptr %d.addr, align 8, !tbaa !37
  store ptr addrspace(1) %f, ptr %f.addr, align 8, !tbaa !24
  store ptr addrspace(1) %l, ptr %l.addr, align 8, !tbaa !39
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !39
  call void @llvm.lifetime.start.p0(ptr %i) #7
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #8
  store i64 %call, ptr %i, align 8, !tbaa !15
  %0 = load ptr addrspace(1), ptr %d.addr, align 8, !tbaa !37
  %1 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx = getelementptr inbounds nuw double, ptr addrspace(1) %0, i64 %1
  %2 = load double, ptr addrspace(1) %arrayidx, align 8, !tbaa !41
  %conv = fptoui double %2 to i64
  %3 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !39
  %4 = load i64, ptr %i, align 8, !tbaa !15
  %mul = mul i64 3, %4
  %arrayidx1 = getelementptr inbounds nuw i64, ptr addrspace(1) %3, i64 %mul
  store i64 %conv, ptr addrspace(1) %arrayidx1, align 8, !tbaa !15
  %5 = load ptr addrspace(1), ptr %f.addr, align 8, !tbaa !24
  %6 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx2 = getelementptr inbounds nuw float, ptr addrspace(1) %5, i64 %6
  %7 = load float, ptr addrspace(1) %arrayidx2, align 4, !tbaa !26
  %conv3 = fptoui float %7 to i64
  %8 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !39
  %9 = load i64, ptr %i, align 8, !tbaa !15
  %mul4 = mul i64 3, %9
  %add = add i64 %mul4, 1
  %arrayidx5 = getelementptr inbounds nuw i64, ptr addrspace(1) %8, i64 %add
  store i64 %conv3, ptr addrspace(1) %arrayidx5, align 8, !tbaa !15
  %10 = load ptr addrspace(1), ptr %l.addr, align 8, !tbaa !39
  %11 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx6 = getelementptr inbounds nuw i64, ptr addrspace(1) %10, i64 %11
  %12 = load i64, ptr addrspace(1) %arrayidx6, align 8, !tbaa !15
  %conv7 = sitofp i64 %12 to double
  %astype = bitcast double %conv7 to i64
  %13 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !39
  %14 = load i64, ptr %i, align 8, !tbaa !15
  %mul8 = mul i64 3, %14
  %add9 = add i64 %mul8, 2
  %arrayidx10 = getelementptr inbounds nuw i64, ptr addrspace(1) %13, i64 %add9
  store i64 %astype, ptr addrspace(1) %arrayidx10, align 8, !tbaa !15
  call void @llvm.lifetime.end.p0(ptr %i) #7
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @invariant(ptr addrspace(1) noundef align 4 %out, float noundef %k, i32 noundef %n) #0 !kernel_arg_addr_space !43 !kernel_arg_access_qual !8 !kernel_arg_type !44 !kernel_arg_base_type !44 !kernel_arg_type_qual !45 !kernel_arg_name !46 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %k.addr = alloca float, align 4
  %n.addr = alloca i32, align 4
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !24
  store float %k, ptr %k.addr, align 4, !tbaa !26
  store i32 %n, ptr %n.addr, align 4, !tbaa !3
  %0 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !24
  %1 = load float, ptr %k.addr, align 4, !tbaa !26
  %2 = load i32, ptr %n.addr, align 4, !tbaa !3
  call spir_func void @__clang_ocl_kern_imp_invariant(ptr addrspace(1) noundef align 4 %0, float noundef %1, i32 noundef %2) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_invariant(ptr addrspace(1) noundef align 4 %out, float noundef %k, i32 noundef %n) #1 !kernel_arg_addr_space !43 !kernel_arg_access_qual !8 !kernel_arg_type !44 !kernel_arg_base_type !44 !kernel_arg_type_qual !45 !kernel_arg_name !46 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %k.addr = alloca float, align 4
  %n.addr = alloca i32, align 4
  %i = alloca i64, align 8
  %sum = alloca float, align 4
  %j = alloca i32, align 4
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !24
  store float %k, ptr %k.addr, align 4, !tbaa !26
  store i32 %n, ptr %n.addr, align 4, !tbaa !3
  call void @llvm.lifetime.start.p0(ptr %i) #7
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #8
  store i64 %call, ptr %i, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %sum) #7
  store float 0.000000e+00, ptr %sum, align 4, !tbaa !26
  call void @llvm.lifetime.start.p0(ptr %j) #7
  store i32 0, ptr %j, align 4, !tbaa !3
  br label %for.cond

for.cond:                                         ; preds = %for.inc, %entry
  %0 = load i32, ptr %j, align 4, !tbaa !3
  %1 = load i32, ptr %n.addr, align 4, !tbaa !3
  %cmp = icmp slt i32 %0, %1
  br i1 %cmp, label %for.body, label %for.cond.cleanup

for.cond.cleanup:                                 ; preds = %for.cond
  call void @llvm.lifetime.end.p0(ptr %j) #7
  br label %for.end

for.body:                                         ; preds = %for.cond
  %2 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !24
  %3 = load i64, ptr %i, align 8, !tbaa !15
  %4 = load i32, ptr %j, align 4, !tbaa !3
  %conv = sext i32 %4 to i64
  %add = add i64 %3, %conv
  %arrayidx = getelementptr inbounds nuw float, ptr addrspace(1) %2, i64 %add
  %5 = load float, ptr addrspace(1) %arrayidx, align 4, !tbaa !26
  %cmp1 = fcmp ogt float %5, 0.000000e+00
  br i1 %cmp1, label %if.then, label %if.end

if.then:                                          ; preds = %for.body
  %6 = load float, ptr %k.addr, align 4, !tbaa !26
  %call3 = call spir_func float @_Z3expf(float noundef %6) #8
  %7 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !24
  %8 = load i64, ptr %i, align 8, !tbaa !15
  %9 = load i32, ptr %j, align 4, !tbaa !3
  %conv4 = sext i32 %9 to i64
  %add5 = add i64 %8, %conv4
  %arrayidx6 = getelementptr inbounds nuw float, ptr addrspace(1) %7, i64 %add5
  %10 = load float, ptr addrspace(1) %arrayidx6, align 4, !tbaa !26
  %11 = load float, ptr %sum, align 4, !tbaa !26
  %12 = call float @llvm.fmuladd.f32(float %call3, float %10, float %11)
  store float %12, ptr %sum, align 4, !tbaa !26
  br label %if.end

if.end:                                           ; preds = %if.then, %for.body
  br label %for.inc

for.inc:                                          ; preds = %if.end
  %13 = load i32, ptr %j, align 4, !tbaa !3
  %inc = add nsw i32 %13, 1
  store i32 %inc, ptr %j, align 4, !tbaa !3
  br label %for.cond

for.end:                                          ; preds = %for.cond.cleanup
  %14 = load float, ptr %sum, align 4, !tbaa !26
  %15 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !24
  %16 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx7 = getelementptr inbounds nuw float, ptr addrspace(1) %15, i64 %16
  store float %14, ptr addrspace(1) %arrayidx7, align 4, !tbaa !26
  call void @llvm.lifetime.end.p0(ptr %sum) #7
  call void @llvm.lifetime.end.p0(ptr %i) #7
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @fill(ptr addrspace(1) noundef align 16 %out, i32 noundef %launch) #0 !kernel_arg_addr_space !47 !kernel_arg_access_qual !20 !kernel_arg_type !48 !kernel_arg_base_type !49 !kernel_arg_type_qual !50 !kernel_arg_name !51 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %launch.addr = alloca i32, align 4
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !13
  store i32 %launch, ptr %launch.addr, align 4, !tbaa !3
  %0 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !13
  %1 = load i32, ptr %launch.addr, align 4, !tbaa !3
  call spir_func void @__clang_ocl_kern_imp_fill(ptr addrspace(1) noundef align 16 %0, i32 noundef %1) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_fill(ptr addrspace(1) noundef align 16 %out, i32 noundef %launch) #1 !kernel_arg_addr_space !47 !kernel_arg_access_qual !20 !kernel_arg_type !48 !kernel_arg_base_type !49 !kernel_arg_type_qual !50 !kernel_arg_name !51 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %launch.addr = alloca i32, align 4
  %i = alloca i32, align 4
  %.compoundliteral = alloca <4 x float>, align 16
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !13
  store i32 %launch, ptr %launch.addr, align 4, !tbaa !3
  call void @llvm.lifetime.start.p0(ptr %i) #7
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #8
  %conv = trunc i64 %call to i32
  store i32 %conv, ptr %i, align 4, !tbaa !3
  %0 = load i32, ptr %i, align 4, !tbaa !3
  %conv1 = uitofp i32 %0 to float
  %vecinit = insertelement <4 x float> poison, float %conv1, i32 0
  %1 = load i32, ptr %launch.addr, align 4, !tbaa !3
  %conv2 = uitofp i32 %1 to float
  %vecinit3 = insertelement <4 x float> %vecinit, float %conv2, i32 1
  %2 = load i32, ptr %i, align 4, !tbaa !3
  %3 = load i32, ptr %launch.addr, align 4, !tbaa !3
  %xor = xor i32 %2, %3
  %conv4 = uitofp i32 %xor to float
  %vecinit5 = insertelement <4 x float> %vecinit3, float %conv4, i32 2
  %vecinit6 = insertelement <4 x float> %vecinit5, float -1.000000e+00, i32 3
  store <4 x float> %vecinit6, ptr %.compoundliteral, align 16, !tbaa !17
  %4 = load <4 x float>, ptr %.compoundliteral, align 16, !tbaa !17
  %5 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !13
  %6 = load i32, ptr %i, align 4, !tbaa !3
  %idxprom = zext i32 %6 to i64
  %arrayidx = getelementptr inbounds nuw <4 x float>, ptr addrspace(1) %5, i64 %idxprom
  store <4 x float> %4, ptr addrspace(1) %arrayidx, align 16, !tbaa !17
  call void @llvm.lifetime.end.p0(ptr %i) #7
  ret void
}

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(argmem: readwrite)
declare void @llvm.lifetime.start.p0(ptr captures(none)) #2

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z13get_global_idj(i32 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func <4 x float> @_Z6sincosDv4_fPU3AS4S_(<4 x float> noundef, ptr addrspace(4) noundef) #4

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func <4 x float> @_Z3sinDv4_f(<4 x float> noundef) #3

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func <4 x float> @_Z3expDv4_f(<4 x float> noundef) #3

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func <4 x float> @_Z3logDv4_f(<4 x float> noundef) #3

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func <4 x float> @_Z3powDv4_fS_(<4 x float> noundef, <4 x float> noundef) #3

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func <4 x float> @_Z3tanDv4_f(<4 x float> noundef) #3

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(argmem: readwrite)
declare void @llvm.lifetime.end.p0(ptr captures(none)) #2

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func float @_Z3sinf(float noundef) #3

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func float @_Z3cosf(float noundef) #3

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func float @_Z3expf(float noundef) #3

; Function Attrs: nocallback nocreateundeforpoison nofree nosync nounwind speculatable willreturn memory(none)
declare float @llvm.fmuladd.f32(float, float, float) #5

attributes #0 = { convergent norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" "uniform-work-group-size"="false" }
attributes #1 = { alwaysinline convergent norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" "uniform-work-group-size"="false" }
attributes #2 = { nocallback nofree nosync nounwind willreturn memory(argmem: readwrite) }
attributes #3 = { convergent nounwind willreturn memory(none) "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #4 = { convergent nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #5 = { nocallback nocreateundeforpoison nofree nosync nounwind speculatable willreturn memory(none) }
attributes #6 = { convergent nounwind "uniform-work-group-size"="false" }
attributes #7 = { nounwind }
attributes #8 = { convergent nounwind willreturn memory(none) }
attributes #9 = { convergent nounwind }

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
!9 = !{!"float4*", !"float4*", !"float4*"}
!10 = !{!"float __attribute__((ext_vector_type(4)))*", !"float __attribute__((ext_vector_type(4)))*", !"float __attribute__((ext_vector_type(4)))*"}
!11 = !{!"const", !"const", !""}
!12 = !{!"x", !"y", !"out"}
!13 = !{!14, !14, i64 0}
!14 = !{!"any pointer", !5, i64 0}
!15 = !{!16, !16, i64 0}
!16 = !{!"long", !5, i64 0}
!17 = !{!5, !5, i64 0}
!18 = !{float 2.500000e+00}
!19 = !{i32 1, i32 1}
!20 = !{!"none", !"none"}
!21 = !{!"float*", !"float*"}
!22 = !{!"const", !""}
!23 = !{!"x", !"out"}
!24 = !{!25, !25, i64 0}
!25 = !{!"p1 float", !14, i64 0}
!26 = !{!27, !27, i64 0}
!27 = !{!"float", !5, i64 0}
!28 = !{i32 1, i32 1, i32 1, i32 1}
!29 = !{!"none", !"none", !"none", !"none"}
!30 = !{!"int16*", !"int16*", !"int16*", !"int16*"}
!31 = !{!"int __attribute__((ext_vector_type(16)))*", !"int __attribute__((ext_vector_type(16)))*", !"int __attribute__((ext_vector_type(16)))*", !"int __attribute__((ext_vector_type(16)))*"}
!32 = !{!"const", !"const", !"", !""}
!33 = !{!"a", !"b", !"q", !"r"}
!34 = !{!"double*", !"float*", !"long*", !"ulong*"}
!35 = !{!"const", !"const", !"const", !""}
!36 = !{!"d", !"f", !"l", !"out"}
!37 = !{!38, !38, i64 0}
!38 = !{!"p1 double", !14, i64 0}
!39 = !{!40, !40, i64 0}
!40 = !{!"p1 long", !14, i64 0}
!41 = !{!42, !42, i64 0}
!42 = !{!"double", !5, i64 0}
!43 = !{i32 1, i32 0, i32 0}
!44 = !{!"float*", !"float", !"int"}
!45 = !{!"", !"", !""}
!46 = !{!"out", !"k", !"n"}
!47 = !{i32 1, i32 0}
!48 = !{!"float4*", !"uint"}
!49 = !{!"float __attribute__((ext_vector_type(4)))*", !"uint"}
!50 = !{!"", !""}
!51 = !{!"out", !"launch"}
