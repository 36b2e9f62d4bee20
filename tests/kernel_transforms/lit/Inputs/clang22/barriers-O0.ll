; ModuleID = 'barriers.cl'
source_filename = "barriers.cl"
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

@scratch = addrspace(1) global [256 x i32] zeroinitializer, align 4

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_kernel void @reverse(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %b, ptr addrspace(3) noundef align 4 %l) #0 !kernel_arg_addr_space !3 !kernel_arg_access_qual !4 !kernel_arg_type !5 !kernel_arg_base_type !5 !kernel_arg_type_qual !6 !kernel_arg_name !7 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %b.addr = alloca ptr addrspace(1), align 8
  %l.addr = alloca ptr addrspace(3), align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8
  store ptr addrspace(1) %b, ptr %b.addr, align 8
  store ptr addrspace(3) %l, ptr %l.addr, align 8
  %0 = load ptr addrspace(1), ptr %a.addr, align 8
  %1 = load ptr addrspace(1), ptr %b.addr, align 8
  %2 = load ptr addrspace(3), ptr %l.addr, align 8
  call spir_func void @__clang_ocl_kern_imp_reverse(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, ptr addrspace(3) noundef align 4 %2) #4
  ret void
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_func void @__clang_ocl_kern_imp_reverse(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %b, ptr addrspace(3) noundef align 4 %l) #0 !kernel_arg_addr_space !3 !kernel_arg_access_qual !4 !kernel_arg_type !5 !kernel_arg_base_type !5 !kernel_arg_type_qual !6 !kernel_arg_name !7 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %b.addr = alloca ptr addrspace(1), align 8
  %l.addr = alloca ptr addrspace(3), align 8
  %lid = alloca i64, align 8
  %n = alloca i64, align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8
  store ptr addrspace(1) %b, ptr %b.addr, align 8
  store ptr addrspace(3) %l, ptr %l.addr, align 8
  %call = call spir_func i64 @_Z19get_local_linear_idv() #5
  store i64 %call, ptr %lid, align 8
  %call1 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 0) #6
  %call2 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 1) #6
  %mul = mul i64 %call1, %call2
  %call3 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 2) #6
  %mul4 = mul i64 %mul, %call3
  store i64 %mul4, ptr %n, align 8
  %0 = load ptr addrspace(1), ptr %a.addr, align 8
  %call5 = call spir_func i64 @_Z20get_global_linear_idv() #5
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %0, i64 %call5
  %1 = load i32, ptr addrspace(1) %arrayidx, align 4
  %2 = load ptr addrspace(3), ptr %l.addr, align 8
  %3 = load i64, ptr %lid, align 8
  %arrayidx6 = getelementptr inbounds nuw i32, ptr addrspace(3) %2, i64 %3
  store i32 %1, ptr addrspace(3) %arrayidx6, align 4
  call spir_func void @_Z7barrierj(i32 noundef 1) #5
  %4 = load ptr addrspace(3), ptr %l.addr, align 8
  %5 = load i64, ptr %n, align 8
  %sub = sub i64 %5, 1
  %6 = load i64, ptr %lid, align 8
  %sub7 = sub i64 %sub, %6
  %arrayidx8 = getelementptr inbounds nuw i32, ptr addrspace(3) %4, i64 %sub7
  %7 = load i32, ptr addrspace(3) %arrayidx8, align 4
  %8 = load ptr addrspace(1), ptr %b.addr, align 8
  %call9 = call spir_func i64 @_Z20get_global_linear_idv() #5
  %arrayidx10 = getelementptr inbounds nuw i32, ptr addrspace(1) %8, i64 %call9
  store i32 %7, ptr addrspace(1) %arrayidx10, align 4
  ret void
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_kernel void @group_sum(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out, ptr addrspace(3) noundef align 4 %l) #0 !kernel_arg_addr_space !3 !kernel_arg_access_qual !4 !kernel_arg_type !5 !kernel_arg_base_type !5 !kernel_arg_type_qual !6 !kernel_arg_name !8 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %l.addr = alloca ptr addrspace(3), align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8
  store ptr addrspace(3) %l, ptr %l.addr, align 8
  %0 = load ptr addrspace(1), ptr %a.addr, align 8
  %1 = load ptr addrspace(1), ptr %out.addr, align 8
  %2 = load ptr addrspace(3), ptr %l.addr, align 8
  call spir_func void @__clang_ocl_kern_imp_group_sum(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, ptr addrspace(3) noundef align 4 %2) #4
  ret void
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_func void @__clang_ocl_kern_imp_group_sum(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out, ptr addrspace(3) noundef align 4 %l) #0 !kernel_arg_addr_space !3 !kernel_arg_access_qual !4 !kernel_arg_type !5 !kernel_arg_base_type !5 !kernel_arg_type_qual !6 !kernel_arg_name !8 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %l.addr = alloca ptr addrspace(3), align 8
  %lid = alloca i64, align 8
  %n = alloca i64, align 8
  %mine = alloca i32, align 4
  %s = alloca i32, align 4
  %i = alloca i64, align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8
  store ptr addrspace(3) %l, ptr %l.addr, align 8
  %call = call spir_func i64 @_Z19get_local_linear_idv() #5
  store i64 %call, ptr %lid, align 8
  %call1 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 0) #6
  %call2 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 1) #6
  %mul = mul i64 %call1, %call2
  %call3 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 2) #6
  %mul4 = mul i64 %mul, %call3
  store i64 %mul4, ptr %n, align 8
  %0 = load ptr addrspace(1), ptr %a.addr, align 8
  %call5 = call spir_func i64 @_Z20get_global_linear_idv() #5
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %0, i64 %call5
  %1 = load i32, ptr addrspace(1) %arrayidx, align 4
  store i32 %1, ptr %mine, align 4
  %2 = load i32, ptr %mine, align 4
  %3 = load ptr addrspace(3), ptr %l.addr, align 8
  %4 = load i64, ptr %lid, align 8
  %arrayidx6 = getelementptr inbounds nuw i32, ptr addrspace(3) %3, i64 %4
  store i32 %2, ptr addrspace(3) %arrayidx6, align 4
  call spir_func void @_Z7barrierj(i32 noundef 1) #5
  %5 = load i64, ptr %lid, align 8
  %cmp = icmp eq i64 %5, 0
  br i1 %cmp, label %if.then, label %if.end

if.then:                                          ; preds = %entry
  store i32 0, ptr %s, align 4
  store i64 0, ptr %i, align 8
  br label %for.cond

for.cond:                                         ; preds = %for.inc, %if.then
  %6 = load i64, ptr %i, align 8
  %7 = load i64, ptr %n, align 8
  %cmp7 = icmp ult i64 %6, %7
  br i1 %cmp7, label %for.body, label %for.end

for.body:                                         ; preds = %for.cond
  %8 = load ptr addrspace(3), ptr %l.addr, align 8
  %9 = load i64, ptr %i, align 8
  %arrayidx8 = getelementptr inbounds nuw i32, ptr addrspace(3) %8, i64 %9
  %10 = load i32, ptr addrspace(3) %arrayidx8, align 4
  %11 = load i32, ptr %s, align 4
  %add = add nsw i32 %11, %10
  store i32 %add, ptr %s, align 4
  br label %for.inc

for.inc:                                          ; preds = %for.body
  %12 = load i64, ptr %i, align 8
  %inc = add i64 %12, 1
  store i64 %inc, ptr %i, align 8
  br label %for.cond

for.end:                                          ; preds = %for.cond
  %13 = load i32, ptr %s, align 4
  %14 = load ptr addrspace(3), ptr %l.addr, align 8
  %arrayidx9 = getelementptr inbounds i32, ptr addrspace(3) %14, i64 0
  store i32 %13, ptr addrspace(3) %arrayidx9, align 4
  br label %if.end

if.end:                                           ; preds = %for.end, %entry
  call spir_func void @_Z7barrierj(i32 noundef 1) #5
  %15 = load ptr addrspace(3), ptr %l.addr, align 8
  %arrayidx10 = getelementptr inbounds i32, ptr addrspace(3) %15, i64 0
  %16 = load i32, ptr addrspace(3) %arrayidx10, align 4
  %17 = load i32, ptr %mine, align 4
  %sub = sub nsw i32 %16, %17
  %18 = load ptr addrspace(1), ptr %out.addr, align 8
  %call11 = call spir_func i64 @_Z20get_global_linear_idv() #5
  %arrayidx12 = getelementptr inbounds nuw i32, ptr addrspace(1) %18, i64 %call11
  store i32 %sub, ptr addrspace(1) %arrayidx12, align 4
  ret void
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_kernel void @tree_sum(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out, ptr addrspace(3) noundef align 4 %l) #0 !kernel_arg_addr_space !3 !kernel_arg_access_qual !4 !kernel_arg_type !5 !kernel_arg_base_type !5 !kernel_arg_type_qual !6 !kernel_arg_name !8 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %l.addr = alloca ptr addrspace(3), align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8
  store ptr addrspace(3) %l, ptr %l.addr, align 8
  %0 = load ptr addrspace(1), ptr %a.addr, align 8
  %1 = load ptr addrspace(1), ptr %out.addr, align 8
  %2 = load ptr addrspace(3), ptr %l.addr, align 8
  call spir_func void @__clang_ocl_kern_imp_tree_sum(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, ptr addrspace(3) noundef align 4 %2) #4
  ret void
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_func void @__clang_ocl_kern_imp_tree_sum(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out, ptr addrspace(3) noundef align 4 %l) #0 !kernel_arg_addr_space !3 !kernel_arg_access_qual !4 !kernel_arg_type !5 !kernel_arg_base_type !5 !kernel_arg_type_qual !6 !kernel_arg_name !8 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %l.addr = alloca ptr addrspace(3), align 8
  %lid = alloca i64, align 8
  %n = alloca i64, align 8
  %s = alloca i64, align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8
  store ptr addrspace(3) %l, ptr %l.addr, align 8
  %call = call spir_func i64 @_Z19get_local_linear_idv() #5
  store i64 %call, ptr %lid, align 8
  %call1 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 0) #6
  %call2 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 1) #6
  %mul = mul i64 %call1, %call2
  %call3 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 2) #6
  %mul4 = mul i64 %mul, %call3
  store i64 %mul4, ptr %n, align 8
  %0 = load ptr addrspace(1), ptr %a.addr, align 8
  %call5 = call spir_func i64 @_Z20get_global_linear_idv() #5
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %0, i64 %call5
  %1 = load i32, ptr addrspace(1) %arrayidx, align 4
  %2 = load ptr addrspace(3), ptr %l.addr, align 8
  %3 = load i64, ptr %lid, align 8
  %arrayidx6 = getelementptr inbounds nuw i32, ptr addrspace(3) %2, i64 %3
  store i32 %1, ptr addrspace(3) %arrayidx6, align 4
  call spir_func void @_Z7barrierj(i32 noundef 1) #5
  store i64 1, ptr %s, align 8
  br label %for.cond

for.cond:                                         ; preds = %for.inc, %entry
  %4 = load i64, ptr %s, align 8
  %5 = load i64, ptr %n, align 8
  %cmp = icmp ult i64 %4, %5
  br i1 %cmp, label %for.body, label %for.end

for.body:                                         ; preds = %for.cond
  %6 = load i64, ptr %lid, align 8
  %7 = load i64, ptr %s, align 8
  %mul7 = mul i64 2, %7
  %rem = urem i64 %6, %mul7
  %cmp8 = icmp eq i64 %rem, 0
  br i1 %cmp8, label %land.lhs.true, label %if.end

land.lhs.true:                                    ; preds = %for.body
  %8 = load i64, ptr %lid, align 8
  %9 = load i64, ptr %s, align 8
  %add = add i64 %8, %9
  %10 = load i64, ptr %n, align 8
  %cmp9 = icmp ult i64 %add, %10
  br i1 %cmp9, label %if.then, label %if.end

if.then:                                          ; preds = %land.lhs.true
  %11 = load ptr addrspace(3), ptr %l.addr, align 8
  %12 = load i64, ptr %lid, align 8
  %13 = load i64, ptr %s, align 8
  %add10 = add i64 %12, %13
  %arrayidx11 = getelementptr inbounds nuw i32, ptr addrspace(3) %11, i64 %add10
  %14 = load i32, ptr addrspace(3) %arrayidx11, align 4
  %15 = load ptr addrspace(3), ptr %l.addr, align 8
  %16 = load i64, ptr %lid, align 8
  %arrayidx12 = getelementptr inbounds nuw i32, ptr addrspace(3) %15, i64 %16
  %17 = load i32, ptr addrspace(3) %arrayidx12, align 4
  %add13 = add nsw i32 %17, %14
  store i32 %add13, ptr addrspace(3) %arrayidx12, align 4
  br label %if.end

if.end:                                           ; preds = %if.then, %land.lhs.true, %for.body
  call spir_func void @_Z7barrierj(i32 noundef 1) #5
  br label %for.inc

for.inc:                                          ; preds = %if.end
  %18 = load i64, ptr %s, align 8
  %shl = shl i64 %18, 1
  store i64 %shl, ptr %s, align 8
  br label %for.cond

for.end:                                          ; preds = %for.cond
  %19 = load ptr addrspace(3), ptr %l.addr, align 8
  %arrayidx14 = getelementptr inbounds i32, ptr addrspace(3) %19, i64 0
  %20 = load i32, ptr addrspace(3) %arrayidx14, align 4
  %21 = load i64, ptr %lid, align 8
  %conv = trunc i64 %21 to i32
  %add15 = add nsw i32 %20, %conv
  %22 = load ptr addrspace(1), ptr %out.addr, align 8
  %call16 = call spir_func i64 @_Z20get_global_linear_idv() #5
  %arrayidx17 = getelementptr inbounds nuw i32, ptr addrspace(1) %22, i64 %call16
  store i32 %add15, ptr addrspace(1) %arrayidx17, align 4
  ret void
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_kernel void @bool_and_uniform(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out, i32 noundef %k) #0 !kernel_arg_addr_space !9 !kernel_arg_access_qual !4 !kernel_arg_type !10 !kernel_arg_base_type !10 !kernel_arg_type_qual !6 !kernel_arg_name !11 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %k.addr = alloca i32, align 4
  store ptr addrspace(1) %a, ptr %a.addr, align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8
  store i32 %k, ptr %k.addr, align 4
  %0 = load ptr addrspace(1), ptr %a.addr, align 8
  %1 = load ptr addrspace(1), ptr %out.addr, align 8
  %2 = load i32, ptr %k.addr, align 4
  call spir_func void @__clang_ocl_kern_imp_bool_and_uniform(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, i32 noundef %2) #4
  ret void
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_func void @__clang_ocl_kern_imp_bool_and_uniform(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out, i32 noundef %k) #0 !kernel_arg_addr_space !9 !kernel_arg_access_qual !4 !kernel_arg_type !10 !kernel_arg_base_type !10 !kernel_arg_type_qual !6 !kernel_arg_name !11 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %k.addr = alloca i32, align 4
  %gid = alloca i64, align 8
  %big = alloca i8, align 1
  %u = alloca i32, align 4
  store ptr addrspace(1) %a, ptr %a.addr, align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8
  store i32 %k, ptr %k.addr, align 4
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #6
  store i64 %call, ptr %gid, align 8
  %0 = load ptr addrspace(1), ptr %a.addr, align 8
  %1 = load i64, ptr %gid, align 8
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %0, i64 %1
  %2 = load i32, ptr addrspace(1) %arrayidx, align 4
  %3 = load i32, ptr %k.addr, align 4
  %cmp = icmp sgt i32 %2, %3
  %storedv = zext i1 %cmp to i8
  store i8 %storedv, ptr %big, align 1
  %4 = load i32, ptr %k.addr, align 4
  %mul = mul nsw i32 %4, 3
  %call1 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 0) #6
  %conv = trunc i64 %call1 to i32
  %add = add nsw i32 %mul, %conv
  store i32 %add, ptr %u, align 4
  call spir_func void @_Z7barrierj(i32 noundef 1) #5
  %5 = load i8, ptr %big, align 1
  %loadedv = trunc i8 %5 to i1
  br i1 %loadedv, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %6 = load i32, ptr %u, align 4
  br label %cond.end

cond.false:                                       ; preds = %entry
  %7 = load i32, ptr %u, align 4
  %sub = sub nsw i32 0, %7
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi i32 [ %6, %cond.true ], [ %sub, %cond.false ]
  %8 = load ptr addrspace(1), ptr %out.addr, align 8
  %9 = load i64, ptr %gid, align 8
  %arrayidx3 = getelementptr inbounds nuw i32, ptr addrspace(1) %8, i64 %9
  store i32 %cond, ptr addrspace(1) %arrayidx3, align 4
  ret void
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_kernel void @private_array(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out) #0 !kernel_arg_addr_space !12 !kernel_arg_access_qual !13 !kernel_arg_type !14 !kernel_arg_base_type !14 !kernel_arg_type_qual !15 !kernel_arg_name !16 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8
  %0 = load ptr addrspace(1), ptr %a.addr, align 8
  %1 = load ptr addrspace(1), ptr %out.addr, align 8
  call spir_func void @__clang_ocl_kern_imp_private_array(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1) #4
  ret void
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_func void @__clang_ocl_kern_imp_private_array(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out) #0 !kernel_arg_addr_space !12 !kernel_arg_access_qual !13 !kernel_arg_type !14 !kernel_arg_base_type !14 !kernel_arg_type_qual !15 !kernel_arg_name !16 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %p = alloca [8 x i32], align 4
  %gid = alloca i64, align 8
  %i = alloca i32, align 4
  %s = alloca i32, align 4
  %i2 = alloca i32, align 4
  store ptr addrspace(1) %a, ptr %a.addr, align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #6
  store i64 %call, ptr %gid, align 8
  store i32 0, ptr %i, align 4
  br label %for.cond

for.cond:                                         ; preds = %for.inc, %entry
  %0 = load i32, ptr %i, align 4
  %cmp = icmp slt i32 %0, 8
  br i1 %cmp, label %for.body, label %for.end

for.body:                                         ; preds = %for.cond
  %1 = load ptr addrspace(1), ptr %a.addr, align 8
  %2 = load i64, ptr %gid, align 8
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %1, i64 %2
  %3 = load i32, ptr addrspace(1) %arrayidx, align 4
  %4 = load i32, ptr %i, align 4
  %mul = mul nsw i32 %3, %4
  %5 = load i32, ptr %i, align 4
  %idxprom = sext i32 %5 to i64
  %arrayidx1 = getelementptr inbounds [8 x i32], ptr %p, i64 0, i64 %idxprom
  store i32 %mul, ptr %arrayidx1, align 4
  br label %for.inc

for.inc:                                          ; preds = %for.body
  %6 = load i32, ptr %i, align 4
  %inc = add nsw i32 %6, 1
  store i32 %inc, ptr %i, align 4
  br label %for.cond

for.end:                                          ; preds = %for.cond
  call spir_func void @_Z7barrierj(i32 noundef 1) #5
  store i32 0, ptr %s, align 4
  store i32 0, ptr %i2, align 4
  br label %for.cond3

for.cond3:                                        ; preds = %for.inc10, %for.end
  %7 = load i32, ptr %i2, align 4
  %cmp4 = icmp slt i32 %7, 8
  br i1 %cmp4, label %for.body5, label %for.end12

for.body5:                                        ; preds = %for.cond3
  %8 = load i32, ptr %i2, align 4
  %conv = sext i32 %8 to i64
  %9 = load i64, ptr %gid, align 8
  %add = add i64 %conv, %9
  %rem = urem i64 %add, 8
  %arrayidx6 = getelementptr inbounds nuw [8 x i32], ptr %p, i64 0, i64 %rem
  %10 = load i32, ptr %arrayidx6, align 4
  %11 = load i32, ptr %i2, align 4
  %add7 = add nsw i32 %11, 1
  %mul8 = mul nsw i32 %10, %add7
  %12 = load i32, ptr %s, align 4
  %add9 = add nsw i32 %12, %mul8
  store i32 %add9, ptr %s, align 4
  br label %for.inc10

for.inc10:                                        ; preds = %for.body5
  %13 = load i32, ptr %i2, align 4
  %inc11 = add nsw i32 %13, 1
  store i32 %inc11, ptr %i2, align 4
  br label %for.cond3

for.end12:                                        ; preds = %for.cond3
  %14 = load i32, ptr %s, align 4
  %15 = load ptr addrspace(1), ptr %out.addr, align 8
  %16 = load i64, ptr %gid, align 8
  %arrayidx13 = getelementptr inbounds nuw i32, ptr addrspace(1) %15, i64 %16
  store i32 %14, ptr addrspace(1) %arrayidx13, align 4
  ret void
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_func void @rotate(i32 noundef %k) #1 {
entry:
  %k.addr = alloca i32, align 4
  %lid = alloca i64, align 8
  %v = alloca i32, align 4
  store i32 %k, ptr %k.addr, align 4
  %call = call spir_func i64 @_Z12get_local_idj(i32 noundef 0) #6
  store i64 %call, ptr %lid, align 8
  %0 = load i64, ptr %lid, align 8
  %add = add i64 %0, 1
  %call1 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 0) #6
  %rem = urem i64 %add, %call1
  %arrayidx = getelementptr inbounds nuw [256 x i32], ptr addrspace(1) @scratch, i64 0, i64 %rem
  %1 = load i32, ptr addrspace(1) %arrayidx, align 4
  %2 = load i32, ptr %k.addr, align 4
  %add2 = add nsw i32 %1, %2
  store i32 %add2, ptr %v, align 4
  call spir_func void @_Z7barrierj(i32 noundef 2) #5
  %3 = load i32, ptr %v, align 4
  %4 = load i64, ptr %lid, align 8
  %arrayidx3 = getelementptr inbounds nuw [256 x i32], ptr addrspace(1) @scratch, i64 0, i64 %4
  store i32 %3, ptr addrspace(1) %arrayidx3, align 4
  ret void
}

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z12get_local_idj(i32 noundef) #2

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z14get_local_sizej(i32 noundef) #2

; Function Attrs: convergent nounwind
declare spir_func void @_Z7barrierj(i32 noundef) #3

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_kernel void @calls_sync(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out) #0 !kernel_arg_addr_space !12 !kernel_arg_access_qual !13 !kernel_arg_type !14 !kernel_arg_base_type !14 !kernel_arg_type_qual !15 !kernel_arg_name !16 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8
  %0 = load ptr addrspace(1), ptr %a.addr, align 8
  %1 = load ptr addrspace(1), ptr %out.addr, align 8
  call spir_func void @__clang_ocl_kern_imp_calls_sync(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1) #4
  ret void
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_func void @__clang_ocl_kern_imp_calls_sync(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out) #0 !kernel_arg_addr_space !12 !kernel_arg_access_qual !13 !kernel_arg_type !14 !kernel_arg_base_type !14 !kernel_arg_type_qual !15 !kernel_arg_name !16 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %lid = alloca i64, align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8
  %call = call spir_func i64 @_Z12get_local_idj(i32 noundef 0) #6
  store i64 %call, ptr %lid, align 8
  %0 = load ptr addrspace(1), ptr %a.addr, align 8
  %call1 = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #6
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %0, i64 %call1
  %1 = load i32, ptr addrspace(1) %arrayidx, align 4
  %2 = load i64, ptr %lid, align 8
  %arrayidx2 = getelementptr inbounds nuw [256 x i32], ptr addrspace(1) @scratch, i64 0, i64 %2
  store i32 %1, ptr addrspace(1) %arrayidx2, align 4
  call spir_func void @rotate(i32 noundef 1) #5
  call spir_func void @rotate(i32 noundef 10) #5
  %3 = load i64, ptr %lid, align 8
  %arrayidx3 = getelementptr inbounds nuw [256 x i32], ptr addrspace(1) @scratch, i64 0, i64 %3
  %4 = load i32, ptr addrspace(1) %arrayidx3, align 4
  %5 = load ptr addrspace(1), ptr %out.addr, align 8
  %call4 = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #6
  %arrayidx5 = getelementptr inbounds nuw i32, ptr addrspace(1) %5, i64 %call4
  store i32 %4, ptr addrspace(1) %arrayidx5, align 4
  ret void
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_func i32 @local_code() #1 {
entry:
  %call = call spir_func i64 @_Z12get_local_idj(i32 noundef 0) #6
  %call1 = call spir_func i64 @_Z12get_local_idj(i32 noundef 1) #6
  %mul = mul i64 100, %call1
  %add = add i64 %call, %mul
  %call2 = call spir_func i64 @_Z12get_local_idj(i32 noundef 2) #6
  %mul3 = mul i64 10000, %call2
  %add4 = add i64 %add, %mul3
  %conv = trunc i64 %add4 to i32
  ret i32 %conv
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_kernel void @helper_ids(ptr addrspace(1) noundef align 4 %out, ptr addrspace(3) noundef align 4 %l) #0 !kernel_arg_addr_space !17 !kernel_arg_access_qual !13 !kernel_arg_type !14 !kernel_arg_base_type !14 !kernel_arg_type_qual !18 !kernel_arg_name !19 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %l.addr = alloca ptr addrspace(3), align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8
  store ptr addrspace(3) %l, ptr %l.addr, align 8
  %0 = load ptr addrspace(1), ptr %out.addr, align 8
  %1 = load ptr addrspace(3), ptr %l.addr, align 8
  call spir_func void @__clang_ocl_kern_imp_helper_ids(ptr addrspace(1) noundef align 4 %0, ptr addrspace(3) noundef align 4 %1) #4
  ret void
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_func void @__clang_ocl_kern_imp_helper_ids(ptr addrspace(1) noundef align 4 %out, ptr addrspace(3) noundef align 4 %l) #0 !kernel_arg_addr_space !17 !kernel_arg_access_qual !13 !kernel_arg_type !14 !kernel_arg_base_type !14 !kernel_arg_type_qual !18 !kernel_arg_name !19 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %l.addr = alloca ptr addrspace(3), align 8
  %lid = alloca i64, align 8
  %n = alloca i64, align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8
  store ptr addrspace(3) %l, ptr %l.addr, align 8
  %call = call spir_func i64 @_Z19get_local_linear_idv() #5
  store i64 %call, ptr %lid, align 8
  %call1 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 0) #6
  %call2 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 1) #6
  %mul = mul i64 %call1, %call2
  %call3 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 2) #6
  %mul4 = mul i64 %mul, %call3
  store i64 %mul4, ptr %n, align 8
  %call5 = call spir_func i32 @local_code() #5
  %0 = load ptr addrspace(3), ptr %l.addr, align 8
  %1 = load i64, ptr %lid, align 8
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(3) %0, i64 %1
  store i32 %call5, ptr addrspace(3) %arrayidx, align 4
  call spir_func void @_Z7barrierj(i32 noundef 1) #5
  %2 = load ptr addrspace(3), ptr %l.addr, align 8
  %3 = load i64, ptr %n, align 8
  %sub = sub i64 %3, 1
  %4 = load i64, ptr %lid, align 8
  %sub6 = sub i64 %sub, %4
  %arrayidx7 = getelementptr inbounds nuw i32, ptr addrspace(3) %2, i64 %sub6
  %5 = load i32, ptr addrspace(3) %arrayidx7, align 4
  %6 = load ptr addrspace(1), ptr %out.addr, align 8
  %call8 = call spir_func i64 @_Z20get_global_linear_idv() #5
  %arrayidx9 = getelementptr inbounds nuw i32, ptr addrspace(1) %6, i64 %call8
  store i32 %5, ptr addrspace(1) %arrayidx9, align 4
  ret void
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_kernel void @guarded_div(ptr addrspace(1) noundef align 4 %out, i32 noundef %n, i32 noundef %d) #0 !kernel_arg_addr_space !20 !kernel_arg_access_qual !4 !kernel_arg_type !21 !kernel_arg_base_type !21 !kernel_arg_type_qual !22 !kernel_arg_name !23 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %n.addr = alloca i32, align 4
  %d.addr = alloca i32, align 4
  store ptr addrspace(1) %out, ptr %out.addr, align 8
  store i32 %n, ptr %n.addr, align 4
  store i32 %d, ptr %d.addr, align 4
  %0 = load ptr addrspace(1), ptr %out.addr, align 8
  %1 = load i32, ptr %n.addr, align 4
  %2 = load i32, ptr %d.addr, align 4
  call spir_func void @__clang_ocl_kern_imp_guarded_div(ptr addrspace(1) noundef align 4 %0, i32 noundef %1, i32 noundef %2) #4
  ret void
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_func void @__clang_ocl_kern_imp_guarded_div(ptr addrspace(1) noundef align 4 %out, i32 noundef %n, i32 noundef %d) #0 !kernel_arg_addr_space !20 !kernel_arg_access_qual !4 !kernel_arg_type !21 !kernel_arg_base_type !21 !kernel_arg_type_qual !22 !kernel_arg_name !23 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %n.addr = alloca i32, align 4
  %d.addr = alloca i32, align 4
  %q = alloca i32, align 4
  store ptr addrspace(1) %out, ptr %out.addr, align 8
  store i32 %n, ptr %n.addr, align 4
  store i32 %d, ptr %d.addr, align 4
  %0 = load i32, ptr %d.addr, align 4
  %cmp = icmp ne i32 %0, 0
  br i1 %cmp, label %if.then, label %if.else

if.then:                                          ; preds = %entry
  %1 = load i32, ptr %n.addr, align 4
  %2 = load i32, ptr %d.addr, align 4
  %div = sdiv i32 %1, %2
  store i32 %div, ptr %q, align 4
  call spir_func void @_Z7barrierj(i32 noundef 1) #5
  %3 = load i32, ptr %q, align 4
  %4 = load ptr addrspace(1), ptr %out.addr, align 8
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #6
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %4, i64 %call
  store i32 %3, ptr addrspace(1) %arrayidx, align 4
  br label %if.end

if.else:                                          ; preds = %entry
  %5 = load ptr addrspace(1), ptr %out.addr, align 8
  %call1 = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #6
  %arrayidx2 = getelementptr inbounds nuw i32, ptr addrspace(1) %5, i64 %call1
  store i32 -1, ptr addrspace(1) %arrayidx2, align 4
  br label %if.end

if.end:                                           ; preds = %if.else, %if.then
  ret void
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_kernel void @guarded_load(ptr addrspace(1) noundef align 4 %p, ptr addrspace(1) noundef align 4 %out, i32 noundef %n) #0 !kernel_arg_addr_space !9 !kernel_arg_access_qual !4 !kernel_arg_type !10 !kernel_arg_base_type !10 !kernel_arg_type_qual !6 !kernel_arg_name !24 {
entry:
  %p.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %n.addr = alloca i32, align 4
  store ptr addrspace(1) %p, ptr %p.addr, align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8
  store i32 %n, ptr %n.addr, align 4
  %0 = load ptr addrspace(1), ptr %p.addr, align 8
  %1 = load ptr addrspace(1), ptr %out.addr, align 8
  %2 = load i32, ptr %n.addr, align 4
  call spir_func void @__clang_ocl_kern_imp_guarded_load(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, i32 noundef %2) #4
  ret void
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_func void @__clang_ocl_kern_imp_guarded_load(ptr addrspace(1) noundef align 4 %p, ptr addrspace(1) noundef align 4 %out, i32 noundef %n) #0 !kernel_arg_addr_space !9 !kernel_arg_access_qual !4 !kernel_arg_type !10 !kernel_arg_base_type !10 !kernel_arg_type_qual !6 !kernel_arg_name !24 {
entry:
  %p.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %n.addr = alloca i32, align 4
  %x = alloca i32, align 4
  store ptr addrspace(1) %p, ptr %p.addr, align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8
  store i32 %n, ptr %n.addr, align 4
  store i32 7, ptr %x, align 4
  %0 = load i32, ptr %n.addr, align 4
  %cmp = icmp sgt i32 %0, 0
  br i1 %cmp, label %if.then, label %if.end

if.then:                                          ; preds = %entry
  %1 = load ptr addrspace(1), ptr %p.addr, align 8
  %2 = load i32, ptr %n.addr, align 4
  %sub = sub nsw i32 %2, 1
  %idxprom = sext i32 %sub to i64
  %arrayidx = getelementptr inbounds i32, ptr addrspace(1) %1, i64 %idxprom
  %3 = load i32, ptr addrspace(1) %arrayidx, align 4
  store i32 %3, ptr %x, align 4
  call spir_func void @_Z7barrierj(i32 noundef 1) #5
  br label %if.end

if.end:                                           ; preds = %if.then, %entry
  %4 = load i32, ptr %x, align 4
  %5 = load ptr addrspace(1), ptr %out.addr, align 8
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #6
  %arrayidx1 = getelementptr inbounds nuw i32, ptr addrspace(1) %5, i64 %call
  store i32 %4, ptr addrspace(1) %arrayidx1, align 4
  ret void
}

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z19get_local_linear_idv() #3

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z20get_global_linear_idv() #3

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z13get_global_idj(i32 noundef) #2

attributes #0 = { convergent noinline norecurse nounwind optnone "no-trapping-math"="true" "stack-protector-buffer-size"="8" "uniform-work-group-size"="false" }
attributes #1 = { convergent noinline norecurse nounwind optnone "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #2 = { convergent nounwind willreturn memory(none) "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #3 = { convergent nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #4 = { convergent nounwind "uniform-work-group-size"="false" }
attributes #5 = { convergent nounwind }
attributes #6 = { convergent nounwind willreturn memory(none) }

!llvm.module.flags = !{!0}
!opencl.ocl.version = !{!1}
!opencl.spir.version = !{!1}
!llvm.ident = !{!2}

!0 = !{i32 1, !"wchar_size", i32 4}
!1 = !{i32 3, i32 0}
!2 = !{!"Debian clang version 22.1.8 (1~deb12u1)"}
!3 = !{i32 1, i32 1, i32 3}
!4 = !{!"none", !"none", !"none"}
!5 = !{!"int*", !"int*", !"int*"}
!6 = !{!"const", !"", !""}
!7 = !{!"a", !"b", !"l"}
!8 = !{!"a", !"out", !"l"}
!9 = !{i32 1, i32 1, i32 0}
!10 = !{!"int*", !"int*", !"int"}
!11 = !{!"a", !"out", !"k"}
!12 = !{i32 1, i32 1}
!13 = !{!"none", !"none"}
!14 = !{!"int*", !"int*"}
!15 = !{!"const", !""}
!16 = !{!"a", !"out"}
!17 = !{i32 1, i32 3}
!18 = !{!"", !""}
!19 = !{!"out", !"l"}
!20 = !{i32 1, i32 0, i32 0}
!21 = !{!"int*", !"int", !"int"}
!22 = !{!"", !"", !""}
!23 = !{!"out", !"n", !"d"}
!24 = !{!"p", !"out", !"n"}
