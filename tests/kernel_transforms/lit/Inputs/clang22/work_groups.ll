; ModuleID = 'work_groups.cl'
source_filename = "work_groups.cl"
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

@locals.scratch = internal addrspace(3) global [64 x i64] undef, align 8
@locals.tag = internal addrspace(3) global i8 undef, align 1
@.str = private unnamed_addr addrspace(2) constant [15 x i8] c"item %d %d %d\0A\00", align 1

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i64 @item_index() #0 {
entry:
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 2) #7
  %call1 = call spir_func i64 @_Z17get_global_offsetj(i32 noundef 2) #7
  %sub = sub i64 %call, %call1
  %call2 = call spir_func i64 @_Z15get_global_sizej(i32 noundef 1) #7
  %mul = mul i64 %sub, %call2
  %call3 = call spir_func i64 @_Z13get_global_idj(i32 noundef 1) #7
  %call4 = call spir_func i64 @_Z17get_global_offsetj(i32 noundef 1) #7
  %sub5 = sub i64 %call3, %call4
  %add = add i64 %mul, %sub5
  %call6 = call spir_func i64 @_Z15get_global_sizej(i32 noundef 0) #7
  %mul7 = mul i64 %add, %call6
  %call8 = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #7
  %call9 = call spir_func i64 @_Z17get_global_offsetj(i32 noundef 0) #7
  %sub10 = sub i64 %call8, %call9
  %add11 = add i64 %mul7, %sub10
  ret i64 %add11
}

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z13get_global_idj(i32 noundef) #1

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z17get_global_offsetj(i32 noundef) #1

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z15get_global_sizej(i32 noundef) #1

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @id_dump(ptr addrspace(1) noundef align 8 %out) #2 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !9 !kernel_arg_base_type !9 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  %0 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  call spir_func void @__clang_ocl_kern_imp_id_dump(ptr addrspace(1) noundef align 8 %0) #8
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_id_dump(ptr addrspace(1) noundef align 8 %out) #3 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !9 !kernel_arg_base_type !9 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %record = alloca ptr addrspace(1), align 8
  %d = alloca i32, align 4
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  call void @llvm.lifetime.start.p0(ptr %record) #9
  %0 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %call = call spir_func i64 @item_index() #10
  %mul = mul i64 %call, 27
  %add.ptr = getelementptr inbounds nuw i64, ptr addrspace(1) %0, i64 %mul
  store ptr addrspace(1) %add.ptr, ptr %record, align 8, !tbaa !12
  %call1 = call spir_func i32 @_Z12get_work_dimv() #7
  %conv = zext i32 %call1 to i64
  %1 = load ptr addrspace(1), ptr %record, align 8, !tbaa !12
  %arrayidx = getelementptr inbounds i64, ptr addrspace(1) %1, i64 0
  store i64 %conv, ptr addrspace(1) %arrayidx, align 8, !tbaa !15
  call void @llvm.lifetime.start.p0(ptr %d) #9
  store i32 0, ptr %d, align 4, !tbaa !3
  br label %for.cond

for.cond:                                         ; preds = %for.inc, %entry
  %2 = load i32, ptr %d, align 4, !tbaa !3
  %cmp = icmp ult i32 %2, 3
  br i1 %cmp, label %for.body, label %for.cond.cleanup

for.cond.cleanup:                                 ; preds = %for.cond
  call void @llvm.lifetime.end.p0(ptr %d) #9
  br label %for.end

for.body:                                         ; preds = %for.cond
  %3 = load i32, ptr %d, align 4, !tbaa !3
  %call3 = call spir_func i64 @_Z13get_global_idj(i32 noundef %3) #7
  %4 = load ptr addrspace(1), ptr %record, align 8, !tbaa !12
  %5 = load i32, ptr %d, align 4, !tbaa !3
  %add = add i32 1, %5
  %idxprom = zext i32 %add to i64
  %arrayidx4 = getelementptr inbounds nuw i64, ptr addrspace(1) %4, i64 %idxprom
  store i64 %call3, ptr addrspace(1) %arrayidx4, align 8, !tbaa !15
  %6 = load i32, ptr %d, align 4, !tbaa !3
  %call5 = call spir_func i64 @_Z12get_local_idj(i32 noundef %6) #7
  %7 = load ptr addrspace(1), ptr %record, align 8, !tbaa !12
  %8 = load i32, ptr %d, align 4, !tbaa !3
  %add6 = add i32 4, %8
  %idxprom7 = zext i32 %add6 to i64
  %arrayidx8 = getelementptr inbounds nuw i64, ptr addrspace(1) %7, i64 %idxprom7
  store i64 %call5, ptr addrspace(1) %arrayidx8, align 8, !tbaa !15
  %9 = load i32, ptr %d, align 4, !tbaa !3
  %call9 = call spir_func i64 @_Z12get_group_idj(i32 noundef %9) #7
  %10 = load ptr addrspace(1), ptr %record, align 8, !tbaa !12
  %11 = load i32, ptr %d, align 4, !tbaa !3
  %add10 = add i32 7, %11
  %idxprom11 = zext i32 %add10 to i64
  %arrayidx12 = getelementptr inbounds nuw i64, ptr addrspace(1) %10, i64 %idxprom11
  store i64 %call9, ptr addrspace(1) %arrayidx12, align 8, !tbaa !15
  %12 = load i32, ptr %d, align 4, !tbaa !3
  %call13 = call spir_func i64 @_Z15get_global_sizej(i32 noundef %12) #7
  %13 = load ptr addrspace(1), ptr %record, align 8, !tbaa !12
  %14 = load i32, ptr %d, align 4, !tbaa !3
  %add14 = add i32 10, %14
  %idxprom15 = zext i32 %add14 to i64
  %arrayidx16 = getelementptr inbounds nuw i64, ptr addrspace(1) %13, i64 %idxprom15
  store i64 %call13, ptr addrspace(1) %arrayidx16, align 8, !tbaa !15
  %15 = load i32, ptr %d, align 4, !tbaa !3
  %call17 = call spir_func i64 @_Z14get_local_sizej(i32 noundef %15) #7
  %16 = load ptr addrspace(1), ptr %record, align 8, !tbaa !12
  %17 = load i32, ptr %d, align 4, !tbaa !3
  %add18 = add i32 13, %17
  %idxprom19 = zext i32 %add18 to i64
  %arrayidx20 = getelementptr inbounds nuw i64, ptr addrspace(1) %16, i64 %idxprom19
  store i64 %call17, ptr addrspace(1) %arrayidx20, align 8, !tbaa !15
  %18 = load i32, ptr %d, align 4, !tbaa !3
  %call21 = call spir_func i64 @_Z23get_enqueued_local_sizej(i32 noundef %18) #10
  %19 = load ptr addrspace(1), ptr %record, align 8, !tbaa !12
  %20 = load i32, ptr %d, align 4, !tbaa !3
  %add22 = add i32 16, %20
  %idxprom23 = zext i32 %add22 to i64
  %arrayidx24 = getelementptr inbounds nuw i64, ptr addrspace(1) %19, i64 %idxprom23
  store i64 %call21, ptr addrspace(1) %arrayidx24, align 8, !tbaa !15
  %21 = load i32, ptr %d, align 4, !tbaa !3
  %call25 = call spir_func i64 @_Z14get_num_groupsj(i32 noundef %21) #7
  %22 = load ptr addrspace(1), ptr %record, align 8, !tbaa !12
  %23 = load i32, ptr %d, align 4, !tbaa !3
  %add26 = add i32 19, %23
  %idxprom27 = zext i32 %add26 to i64
  %arrayidx28 = getelementptr inbounds nuw i64, ptr addrspace(1) %22, i64 %idxprom27
  store i64 %call25, ptr addrspace(1) %arrayidx28, align 8, !tbaa !15
  %24 = load i32, ptr %d, align 4, !tbaa !3
  %call29 = call spir_func i64 @_Z17get_global_offsetj(i32 noundef %24) #7
  %25 = load ptr addrspace(1), ptr %record, align 8, !tbaa !12
  %26 = load i32, ptr %d, align 4, !tbaa !3
  %add30 = add i32 22, %26
  %idxprom31 = zext i32 %add30 to i64
  %arrayidx32 = getelementptr inbounds nuw i64, ptr addrspace(1) %25, i64 %idxprom31
  store i64 %call29, ptr addrspace(1) %arrayidx32, align 8, !tbaa !15
  br label %for.inc

for.inc:                                          ; preds = %for.body
  %27 = load i32, ptr %d, align 4, !tbaa !3
  %inc = add i32 %27, 1
  store i32 %inc, ptr %d, align 4, !tbaa !3
  br label %for.cond

for.end:                                          ; preds = %for.cond.cleanup
  %call33 = call spir_func i64 @_Z20get_global_linear_idv() #10
  %28 = load ptr addrspace(1), ptr %record, align 8, !tbaa !12
  %arrayidx34 = getelementptr inbounds i64, ptr addrspace(1) %28, i64 25
  store i64 %call33, ptr addrspace(1) %arrayidx34, align 8, !tbaa !15
  %call35 = call spir_func i64 @_Z19get_local_linear_idv() #10
  %29 = load ptr addrspace(1), ptr %record, align 8, !tbaa !12
  %arrayidx36 = getelementptr inbounds i64, ptr addrspace(1) %29, i64 26
  store i64 %call35, ptr addrspace(1) %arrayidx36, align 8, !tbaa !15
  call void @llvm.lifetime.end.p0(ptr %record) #9
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @vector_add(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %b, ptr addrspace(1) noundef align 4 %c, i32 noundef %n) #2 !kernel_arg_addr_space !17 !kernel_arg_access_qual !18 !kernel_arg_type !19 !kernel_arg_base_type !19 !kernel_arg_type_qual !20 !kernel_arg_name !21 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %b.addr = alloca ptr addrspace(1), align 8
  %c.addr = alloca ptr addrspace(1), align 8
  %n.addr = alloca i32, align 4
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !22
  store ptr addrspace(1) %b, ptr %b.addr, align 8, !tbaa !22
  store ptr addrspace(1) %c, ptr %c.addr, align 8, !tbaa !22
  store i32 %n, ptr %n.addr, align 4, !tbaa !3
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !22
  %1 = load ptr addrspace(1), ptr %b.addr, align 8, !tbaa !22
  %2 = load ptr addrspace(1), ptr %c.addr, align 8, !tbaa !22
  %3 = load i32, ptr %n.addr, align 4, !tbaa !3
  call spir_func void @__clang_ocl_kern_imp_vector_add(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, ptr addrspace(1) noundef align 4 %2, i32 noundef %3) #8
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_vector_add(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %b, ptr addrspace(1) noundef align 4 %c, i32 noundef %n) #3 !kernel_arg_addr_space !17 !kernel_arg_access_qual !18 !kernel_arg_type !19 !kernel_arg_base_type !19 !kernel_arg_type_qual !20 !kernel_arg_name !21 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %b.addr = alloca ptr addrspace(1), align 8
  %c.addr = alloca ptr addrspace(1), align 8
  %n.addr = alloca i32, align 4
  %i = alloca i64, align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !22
  store ptr addrspace(1) %b, ptr %b.addr, align 8, !tbaa !22
  store ptr addrspace(1) %c, ptr %c.addr, align 8, !tbaa !22
  store i32 %n, ptr %n.addr, align 4, !tbaa !3
  call void @llvm.lifetime.start.p0(ptr %i) #9
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #7
  store i64 %call, ptr %i, align 8, !tbaa !15
  %0 = load i64, ptr %i, align 8, !tbaa !15
  %1 = load i32, ptr %n.addr, align 4, !tbaa !3
  %conv = zext i32 %1 to i64
  %cmp = icmp ult i64 %0, %conv
  br i1 %cmp, label %if.then, label %if.end

if.then:                                          ; preds = %entry
  %2 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !22
  %3 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %2, i64 %3
  %4 = load i32, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  %5 = load ptr addrspace(1), ptr %b.addr, align 8, !tbaa !22
  %6 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx2 = getelementptr inbounds nuw i32, ptr addrspace(1) %5, i64 %6
  %7 = load i32, ptr addrspace(1) %arrayidx2, align 4, !tbaa !3
  %add = add nsw i32 %4, %7
  %8 = load ptr addrspace(1), ptr %c.addr, align 8, !tbaa !22
  %9 = load i64, ptr %i, align 8, !tbaa !15
  %arrayidx3 = getelementptr inbounds nuw i32, ptr addrspace(1) %8, i64 %9
  store i32 %add, ptr addrspace(1) %arrayidx3, align 4, !tbaa !3
  br label %if.end

if.end:                                           ; preds = %if.then, %entry
  call void @llvm.lifetime.end.p0(ptr %i) #9
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @locals(ptr addrspace(1) noundef align 8 %out, ptr addrspace(3) noundef align 8 %p, ptr addrspace(3) noundef align 4 %q) #2 !kernel_arg_addr_space !24 !kernel_arg_access_qual !25 !kernel_arg_type !26 !kernel_arg_base_type !26 !kernel_arg_type_qual !27 !kernel_arg_name !28 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %p.addr = alloca ptr addrspace(3), align 8
  %q.addr = alloca ptr addrspace(3), align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store ptr addrspace(3) %p, ptr %p.addr, align 8, !tbaa !12
  store ptr addrspace(3) %q, ptr %q.addr, align 8, !tbaa !22
  %0 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %1 = load ptr addrspace(3), ptr %p.addr, align 8, !tbaa !12
  %2 = load ptr addrspace(3), ptr %q.addr, align 8, !tbaa !22
  call spir_func void @__clang_ocl_kern_imp_locals(ptr addrspace(1) noundef align 8 %0, ptr addrspace(3) noundef align 8 %1, ptr addrspace(3) noundef align 4 %2) #8
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_locals(ptr addrspace(1) noundef align 8 %out, ptr addrspace(3) noundef align 8 %p, ptr addrspace(3) noundef align 4 %q) #3 !kernel_arg_addr_space !24 !kernel_arg_access_qual !25 !kernel_arg_type !26 !kernel_arg_base_type !26 !kernel_arg_type_qual !27 !kernel_arg_name !28 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %p.addr = alloca ptr addrspace(3), align 8
  %q.addr = alloca ptr addrspace(3), align 8
  %l = alloca i64, align 8
  %record = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store ptr addrspace(3) %p, ptr %p.addr, align 8, !tbaa !12
  store ptr addrspace(3) %q, ptr %q.addr, align 8, !tbaa !22
  call void @llvm.lifetime.start.p0(ptr %l) #9
  %call = call spir_func i64 @_Z12get_local_idj(i32 noundef 2) #7
  %call1 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 1) #7
  %mul = mul i64 %call, %call1
  %call2 = call spir_func i64 @_Z12get_local_idj(i32 noundef 1) #7
  %add = add i64 %mul, %call2
  %call3 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 0) #7
  %mul4 = mul i64 %add, %call3
  %call5 = call spir_func i64 @_Z12get_local_idj(i32 noundef 0) #7
  %add6 = add i64 %mul4, %call5
  store i64 %add6, ptr %l, align 8, !tbaa !15
  %0 = load i64, ptr %l, align 8, !tbaa !15
  %mul7 = mul i64 %0, 3
  %1 = load i64, ptr %l, align 8, !tbaa !15
  %arrayidx = getelementptr inbounds nuw [64 x i64], ptr addrspace(3) @locals.scratch, i64 0, i64 %1
  store i64 %mul7, ptr addrspace(3) %arrayidx, align 8, !tbaa !15
  %2 = load i64, ptr %l, align 8, !tbaa !15
  %mul8 = mul i64 %2, 5
  %3 = load ptr addrspace(3), ptr %p.addr, align 8, !tbaa !12
  %4 = load i64, ptr %l, align 8, !tbaa !15
  %arrayidx9 = getelementptr inbounds nuw i64, ptr addrspace(3) %3, i64 %4
  store i64 %mul8, ptr addrspace(3) %arrayidx9, align 8, !tbaa !15
  %5 = load i64, ptr %l, align 8, !tbaa !15
  %conv = trunc i64 %5 to i32
  %mul10 = mul i32 %conv, 7
  %6 = load ptr addrspace(3), ptr %q.addr, align 8, !tbaa !22
  %7 = load i64, ptr %l, align 8, !tbaa !15
  %arrayidx11 = getelementptr inbounds nuw i32, ptr addrspace(3) %6, i64 %7
  store i32 %mul10, ptr addrspace(3) %arrayidx11, align 4, !tbaa !3
  store i8 120, ptr addrspace(3) @locals.tag, align 1, !tbaa !29
  call void @llvm.lifetime.start.p0(ptr %record) #9
  %8 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %call12 = call spir_func i64 @item_index() #10
  %mul13 = mul i64 %call12, 6
  %add.ptr = getelementptr inbounds nuw i64, ptr addrspace(1) %8, i64 %mul13
  store ptr addrspace(1) %add.ptr, ptr %record, align 8, !tbaa !12
  %9 = load i64, ptr %l, align 8, !tbaa !15
  %arrayidx14 = getelementptr inbounds nuw [64 x i64], ptr addrspace(3) @locals.scratch, i64 0, i64 %9
  %10 = load i64, ptr addrspace(3) %arrayidx14, align 8, !tbaa !15
  %11 = load ptr addrspace(3), ptr %p.addr, align 8, !tbaa !12
  %12 = load i64, ptr %l, align 8, !tbaa !15
  %arrayidx15 = getelementptr inbounds nuw i64, ptr addrspace(3) %11, i64 %12
  %13 = load i64, ptr addrspace(3) %arrayidx15, align 8, !tbaa !15
  %add16 = add i64 %10, %13
  %14 = load ptr addrspace(3), ptr %q.addr, align 8, !tbaa !22
  %15 = load i64, ptr %l, align 8, !tbaa !15
  %arrayidx17 = getelementptr inbounds nuw i32, ptr addrspace(3) %14, i64 %15
  %16 = load i32, ptr addrspace(3) %arrayidx17, align 4, !tbaa !3
  %conv18 = zext i32 %16 to i64
  %add19 = add i64 %add16, %conv18
  %17 = load i8, ptr addrspace(3) @locals.tag, align 1, !tbaa !29
  %conv20 = sext i8 %17 to i64
  %add21 = add i64 %add19, %conv20
  %18 = load ptr addrspace(1), ptr %record, align 8, !tbaa !12
  %arrayidx22 = getelementptr inbounds i64, ptr addrspace(1) %18, i64 0
  store i64 %add21, ptr addrspace(1) %arrayidx22, align 8, !tbaa !15
  %19 = load ptr addrspace(1), ptr %record, align 8, !tbaa !12
  %arrayidx23 = getelementptr inbounds i64, ptr addrspace(1) %19, i64 1
  store i64 ptrtoint (ptr addrspace(3) @locals.scratch to i64), ptr addrspace(1) %arrayidx23, align 8, !tbaa !15
  %20 = load ptr addrspace(3), ptr %p.addr, align 8, !tbaa !12
  %21 = ptrtoint ptr addrspace(3) %20 to i64
  %22 = load ptr addrspace(1), ptr %record, align 8, !tbaa !12
  %arrayidx24 = getelementptr inbounds i64, ptr addrspace(1) %22, i64 2
  store i64 %21, ptr addrspace(1) %arrayidx24, align 8, !tbaa !15
  %23 = load ptr addrspace(3), ptr %q.addr, align 8, !tbaa !22
  %24 = ptrtoint ptr addrspace(3) %23 to i64
  %25 = load ptr addrspace(1), ptr %record, align 8, !tbaa !12
  %arrayidx25 = getelementptr inbounds i64, ptr addrspace(1) %25, i64 3
  store i64 %24, ptr addrspace(1) %arrayidx25, align 8, !tbaa !15
  %26 = load ptr addrspace(1), ptr %record, align 8, !tbaa !12
  %arrayidx26 = getelementptr inbounds i64, ptr addrspace(1) %26, i64 4
  store i64 ptrtoint (ptr addrspace(3) @locals.tag to i64), ptr addrspace(1) %arrayidx26, align 8, !tbaa !15
  %27 = load i64, ptr %l, align 8, !tbaa !15
  %28 = load ptr addrspace(1), ptr %record, align 8, !tbaa !12
  %arrayidx27 = getelementptr inbounds i64, ptr addrspace(1) %28, i64 5
  store i64 %27, ptr addrspace(1) %arrayidx27, align 8, !tbaa !15
  call void @llvm.lifetime.end.p0(ptr %record) #9
  call void @llvm.lifetime.end.p0(ptr %l) #9
  ret void
}

; Function Attrs: convergent noinline norecurse nounwind
define dso_local spir_func i64 @helper_ids(i64 noundef %x) #4 {
entry:
  %x.addr = alloca i64, align 8
  store i64 %x, ptr %x.addr, align 8, !tbaa !15
  %0 = load i64, ptr %x.addr, align 8, !tbaa !15
  %mul = mul i64 %0, 1000000
  %call = call spir_func i64 @_Z12get_local_idj(i32 noundef 0) #7
  %mul1 = mul i64 %call, 1000
  %add = add i64 %mul, %mul1
  %call2 = call spir_func i64 @_Z13get_global_idj(i32 noundef 1) #7
  %add3 = add i64 %add, %call2
  ret i64 %add3
}

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z12get_local_idj(i32 noundef) #1

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @helper_caller(ptr addrspace(1) noundef align 8 %out) #2 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !9 !kernel_arg_base_type !9 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  %0 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  call spir_func void @__clang_ocl_kern_imp_helper_caller(ptr addrspace(1) noundef align 8 %0) #8
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_helper_caller(ptr addrspace(1) noundef align 8 %out) #3 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !9 !kernel_arg_base_type !9 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  %call = call spir_func i64 @_Z12get_group_idj(i32 noundef 0) #7
  %call1 = call spir_func i64 @helper_ids(i64 noundef %call) #10
  %0 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %call2 = call spir_func i64 @item_index() #10
  %arrayidx = getelementptr inbounds nuw i64, ptr addrspace(1) %0, i64 %call2
  store i64 %call1, ptr addrspace(1) %arrayidx, align 8, !tbaa !15
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @prints() #2 !kernel_arg_addr_space !30 !kernel_arg_access_qual !30 !kernel_arg_type !30 !kernel_arg_base_type !30 !kernel_arg_type_qual !30 !kernel_arg_name !30 {
entry:
  call spir_func void @__clang_ocl_kern_imp_prints() #8
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_prints() #3 !kernel_arg_addr_space !30 !kernel_arg_access_qual !30 !kernel_arg_type !30 !kernel_arg_base_type !30 !kernel_arg_type_qual !30 !kernel_arg_name !30 {
entry:
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #7
  %conv = trunc i64 %call to i32
  %call1 = call spir_func i64 @_Z13get_global_idj(i32 noundef 1) #7
  %conv2 = trunc i64 %call1 to i32
  %call3 = call spir_func i64 @_Z13get_global_idj(i32 noundef 2) #7
  %conv4 = trunc i64 %call3 to i32
  %call5 = call spir_func i32 (ptr addrspace(2), ...) @printf(ptr addrspace(2) noundef @.str, i32 noundef %conv, i32 noundef %conv2, i32 noundef %conv4) #10
  ret void
}

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(argmem: readwrite)
declare void @llvm.lifetime.start.p0(ptr captures(none)) #5

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i32 @_Z12get_work_dimv() #1

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z12get_group_idj(i32 noundef) #1

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z14get_local_sizej(i32 noundef) #1

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z23get_enqueued_local_sizej(i32 noundef) #6

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z14get_num_groupsj(i32 noundef) #1

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(argmem: readwrite)
declare void @llvm.lifetime.end.p0(ptr captures(none)) #5

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z20get_global_linear_idv() #6

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z19get_local_linear_idv() #6

; Function Attrs: convergent nounwind
declare spir_func i32 @printf(ptr addrspace(2) noundef, ...) #6

attributes #0 = { convergent norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #1 = { convergent nounwind willreturn memory(none) "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #2 = { convergent norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" "uniform-work-group-size"="false" }
attributes #3 = { alwaysinline convergent norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" "uniform-work-group-size"="false" }
attributes #4 = { convergent noinline norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #5 = { nocallback nofree nosync nounwind willreturn memory(argmem: readwrite) }
attributes #6 = { convergent nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #7 = { convergent nounwind willreturn memory(none) }
attributes #8 = { convergent nounwind "uniform-work-group-size"="false" }
attributes #9 = { nounwind }
attributes #10 = { convergent nounwind }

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
!7 = !{i32 1}
!8 = !{!"none"}
!9 = !{!"ulong*"}
!10 = !{!""}
!11 = !{!"out"}
!12 = !{!13, !13, i64 0}
!13 = !{!"p1 long", !14, i64 0}
!14 = !{!"any pointer", !5, i64 0}
!15 = !{!16, !16, i64 0}
!16 = !{!"long", !5, i64 0}
!17 = !{i32 1, i32 1, i32 1, i32 0}
!18 = !{!"none", !"none", !"none", !"none"}
!19 = !{!"int*", !"int*", !"int*", !"uint"}
!20 = !{!"const", !"const", !"", !""}
!21 = !{!"a", !"b", !"c", !"n"}
!22 = !{!23, !23, i64 0}
!23 = !{!"p1 int", !14, i64 0}
!24 = !{i32 1, i32 3, i32 3}
!25 = !{!"none", !"none", !"none"}
!26 = !{!"ulong*", !"ulong*", !"uint*"}
!27 = !{!"", !"", !""}
!28 = !{!"out", !"p", !"q"}
!29 = !{!5, !5, i64 0}
!30 = !{}
