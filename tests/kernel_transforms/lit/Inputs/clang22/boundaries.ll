; ModuleID = 'boundaries.cl'
source_filename = "boundaries.cl"
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

@.str = private unnamed_addr addrspace(2) constant [12 x i8] c"clamped %u\0A\00", align 1

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @guard_i32(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out, i32 noundef %n) #0 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !9 !kernel_arg_base_type !9 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %n.addr = alloca i32, align 4
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store i32 %n, ptr %n.addr, align 4, !tbaa !3
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !12
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %2 = load i32, ptr %n.addr, align 4, !tbaa !3
  call spir_func void @__clang_ocl_kern_imp_guard_i32(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, i32 noundef %2) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_guard_i32(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out, i32 noundef %n) #1 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !9 !kernel_arg_base_type !9 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %n.addr = alloca i32, align 4
  %i = alloca i32, align 4
  %cleanup.dest.slot = alloca i32, align 4
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store i32 %n, ptr %n.addr, align 4, !tbaa !3
  call void @llvm.lifetime.start.p0(ptr %i) #7
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #8
  %conv = trunc i64 %call to i32
  store i32 %conv, ptr %i, align 4, !tbaa !3
  %0 = load i32, ptr %i, align 4, !tbaa !3
  %1 = load i32, ptr %n.addr, align 4, !tbaa !3
  %cmp = icmp sge i32 %0, %1
  br i1 %cmp, label %if.then, label %if.end

if.then:                                          ; preds = %entry
  store i32 1, ptr %cleanup.dest.slot, align 4
  br label %cleanup

if.end:                                           ; preds = %entry
  %2 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !12
  %3 = load i32, ptr %i, align 4, !tbaa !3
  %idxprom = sext i32 %3 to i64
  %arrayidx = getelementptr inbounds i32, ptr addrspace(1) %2, i64 %idxprom
  %4 = load i32, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  %mul = mul nsw i32 %4, 2
  %add = add nsw i32 %mul, 1
  %5 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %6 = load i32, ptr %i, align 4, !tbaa !3
  %idxprom2 = sext i32 %6 to i64
  %arrayidx3 = getelementptr inbounds i32, ptr addrspace(1) %5, i64 %idxprom2
  store i32 %add, ptr addrspace(1) %arrayidx3, align 4, !tbaa !3
  store i32 0, ptr %cleanup.dest.slot, align 4
  br label %cleanup

cleanup:                                          ; preds = %if.end, %if.then
  call void @llvm.lifetime.end.p0(ptr %i) #7
  %cleanup.dest = load i32, ptr %cleanup.dest.slot, align 4
  switch i32 %cleanup.dest, label %unreachable [
    i32 0, label %cleanup.cont
    i32 1, label %cleanup.cont
  ]

cleanup.cont:                                     ; preds = %cleanup, %cleanup
  ret void

unreachable:                                      ; preds = %cleanup
  unreachable
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @guard_u64(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out, i64 noundef %n) #0 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !15 !kernel_arg_base_type !15 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %n.addr = alloca i64, align 8
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store i64 %n, ptr %n.addr, align 8, !tbaa !16
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !12
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %2 = load i64, ptr %n.addr, align 8, !tbaa !16
  call spir_func void @__clang_ocl_kern_imp_guard_u64(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, i64 noundef %2) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_guard_u64(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out, i64 noundef %n) #1 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !15 !kernel_arg_base_type !15 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %n.addr = alloca i64, align 8
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store i64 %n, ptr %n.addr, align 8, !tbaa !16
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #8
  %0 = load i64, ptr %n.addr, align 8, !tbaa !16
  %cmp = icmp uge i64 %call, %0
  br i1 %cmp, label %if.then, label %if.end

if.then:                                          ; preds = %entry
  br label %return

if.end:                                           ; preds = %entry
  %1 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !12
  %call1 = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #8
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %1, i64 %call1
  %2 = load i32, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  %sub = sub nsw i32 %2, 7
  %3 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %call2 = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #8
  %arrayidx3 = getelementptr inbounds nuw i32, ptr addrspace(1) %3, i64 %call2
  store i32 %sub, ptr addrspace(1) %arrayidx3, align 4, !tbaa !3
  br label %return

return:                                           ; preds = %if.end, %if.then
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @guard_2d(ptr addrspace(1) noundef align 4 %out, i32 noundef %w, i32 noundef %h) #0 !kernel_arg_addr_space !18 !kernel_arg_access_qual !8 !kernel_arg_type !19 !kernel_arg_base_type !19 !kernel_arg_type_qual !20 !kernel_arg_name !21 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %w.addr = alloca i32, align 4
  %h.addr = alloca i32, align 4
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store i32 %w, ptr %w.addr, align 4, !tbaa !3
  store i32 %h, ptr %h.addr, align 4, !tbaa !3
  %0 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %1 = load i32, ptr %w.addr, align 4, !tbaa !3
  %2 = load i32, ptr %h.addr, align 4, !tbaa !3
  call spir_func void @__clang_ocl_kern_imp_guard_2d(ptr addrspace(1) noundef align 4 %0, i32 noundef %1, i32 noundef %2) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_guard_2d(ptr addrspace(1) noundef align 4 %out, i32 noundef %w, i32 noundef %h) #1 !kernel_arg_addr_space !18 !kernel_arg_access_qual !8 !kernel_arg_type !19 !kernel_arg_base_type !19 !kernel_arg_type_qual !20 !kernel_arg_name !21 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %w.addr = alloca i32, align 4
  %h.addr = alloca i32, align 4
  %x = alloca i32, align 4
  %y = alloca i32, align 4
  %cleanup.dest.slot = alloca i32, align 4
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store i32 %w, ptr %w.addr, align 4, !tbaa !3
  store i32 %h, ptr %h.addr, align 4, !tbaa !3
  call void @llvm.lifetime.start.p0(ptr %x) #7
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #8
  %conv = trunc i64 %call to i32
  store i32 %conv, ptr %x, align 4, !tbaa !3
  call void @llvm.lifetime.start.p0(ptr %y) #7
  %call1 = call spir_func i64 @_Z13get_global_idj(i32 noundef 1) #8
  %conv2 = trunc i64 %call1 to i32
  store i32 %conv2, ptr %y, align 4, !tbaa !3
  %0 = load i32, ptr %x, align 4, !tbaa !3
  %1 = load i32, ptr %w.addr, align 4, !tbaa !3
  %cmp = icmp sge i32 %0, %1
  br i1 %cmp, label %if.then, label %lor.lhs.false

lor.lhs.false:                                    ; preds = %entry
  %2 = load i32, ptr %y, align 4, !tbaa !3
  %3 = load i32, ptr %h.addr, align 4, !tbaa !3
  %cmp4 = icmp sge i32 %2, %3
  br i1 %cmp4, label %if.then, label %if.end

if.then:                                          ; preds = %lor.lhs.false, %entry
  store i32 1, ptr %cleanup.dest.slot, align 4
  br label %cleanup

if.end:                                           ; preds = %lor.lhs.false
  %4 = load i32, ptr %x, align 4, !tbaa !3
  %mul = mul nsw i32 %4, 100
  %5 = load i32, ptr %y, align 4, !tbaa !3
  %add = add nsw i32 %mul, %5
  %6 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %7 = load i32, ptr %y, align 4, !tbaa !3
  %mul6 = mul nsw i32 %7, 64
  %8 = load i32, ptr %x, align 4, !tbaa !3
  %add7 = add nsw i32 %mul6, %8
  %idxprom = sext i32 %add7 to i64
  %arrayidx = getelementptr inbounds i32, ptr addrspace(1) %6, i64 %idxprom
  store i32 %add, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  store i32 0, ptr %cleanup.dest.slot, align 4
  br label %cleanup

cleanup:                                          ; preds = %if.end, %if.then
  call void @llvm.lifetime.end.p0(ptr %y) #7
  call void @llvm.lifetime.end.p0(ptr %x) #7
  %cleanup.dest = load i32, ptr %cleanup.dest.slot, align 4
  switch i32 %cleanup.dest, label %unreachable [
    i32 0, label %cleanup.cont
    i32 1, label %cleanup.cont
  ]

cleanup.cont:                                     ; preds = %cleanup, %cleanup
  ret void

unreachable:                                      ; preds = %cleanup
  unreachable
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @guard_local(ptr addrspace(1) noundef align 4 %out, i32 noundef %m) #0 !kernel_arg_addr_space !22 !kernel_arg_access_qual !23 !kernel_arg_type !24 !kernel_arg_base_type !24 !kernel_arg_type_qual !25 !kernel_arg_name !26 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %m.addr = alloca i32, align 4
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store i32 %m, ptr %m.addr, align 4, !tbaa !3
  %0 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %1 = load i32, ptr %m.addr, align 4, !tbaa !3
  call spir_func void @__clang_ocl_kern_imp_guard_local(ptr addrspace(1) noundef align 4 %0, i32 noundef %1) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_guard_local(ptr addrspace(1) noundef align 4 %out, i32 noundef %m) #1 !kernel_arg_addr_space !22 !kernel_arg_access_qual !23 !kernel_arg_type !24 !kernel_arg_base_type !24 !kernel_arg_type_qual !25 !kernel_arg_name !26 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %m.addr = alloca i32, align 4
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store i32 %m, ptr %m.addr, align 4, !tbaa !3
  %call = call spir_func i64 @_Z12get_local_idj(i32 noundef 0) #8
  %0 = load i32, ptr %m.addr, align 4, !tbaa !3
  %conv = zext i32 %0 to i64
  %cmp = icmp uge i64 %call, %conv
  br i1 %cmp, label %if.then, label %if.end

if.then:                                          ; preds = %entry
  br label %return

if.end:                                           ; preds = %entry
  %call2 = call spir_func i64 @_Z12get_local_idj(i32 noundef 0) #8
  %add = add i64 %call2, 1
  %conv3 = trunc i64 %add to i32
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %call4 = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #8
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %1, i64 %call4
  store i32 %conv3, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  br label %return

return:                                           ; preds = %if.end, %if.then
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @guard_offset(ptr addrspace(1) noundef align 4 %out) #0 !kernel_arg_addr_space !27 !kernel_arg_access_qual !28 !kernel_arg_type !29 !kernel_arg_base_type !29 !kernel_arg_type_qual !30 !kernel_arg_name !31 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  %0 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  call spir_func void @__clang_ocl_kern_imp_guard_offset(ptr addrspace(1) noundef align 4 %0) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_guard_offset(ptr addrspace(1) noundef align 4 %out) #1 !kernel_arg_addr_space !27 !kernel_arg_access_qual !28 !kernel_arg_type !29 !kernel_arg_base_type !29 !kernel_arg_type_qual !30 !kernel_arg_name !31 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #8
  %sub = sub i64 %call, 4
  %cmp = icmp uge i64 %sub, 10
  br i1 %cmp, label %if.then, label %if.end

if.then:                                          ; preds = %entry
  br label %return

if.end:                                           ; preds = %entry
  %0 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %call1 = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #8
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %0, i64 %call1
  store i32 5, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  br label %return

return:                                           ; preds = %if.end, %if.then
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @uniform_exit(ptr addrspace(1) noundef align 4 %out, i32 noundef %skip) #0 !kernel_arg_addr_space !22 !kernel_arg_access_qual !23 !kernel_arg_type !32 !kernel_arg_base_type !32 !kernel_arg_type_qual !25 !kernel_arg_name !33 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %skip.addr = alloca i32, align 4
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store i32 %skip, ptr %skip.addr, align 4, !tbaa !3
  %0 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %1 = load i32, ptr %skip.addr, align 4, !tbaa !3
  call spir_func void @__clang_ocl_kern_imp_uniform_exit(ptr addrspace(1) noundef align 4 %0, i32 noundef %1) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_uniform_exit(ptr addrspace(1) noundef align 4 %out, i32 noundef %skip) #1 !kernel_arg_addr_space !22 !kernel_arg_access_qual !23 !kernel_arg_type !32 !kernel_arg_base_type !32 !kernel_arg_type_qual !25 !kernel_arg_name !33 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %skip.addr = alloca i32, align 4
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store i32 %skip, ptr %skip.addr, align 4, !tbaa !3
  %0 = load i32, ptr %skip.addr, align 4, !tbaa !3
  %tobool = icmp ne i32 %0, 0
  br i1 %tobool, label %if.then, label %if.end

if.then:                                          ; preds = %entry
  br label %return

if.end:                                           ; preds = %entry
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #8
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %1, i64 %call
  store i32 3, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  br label %return

return:                                           ; preds = %if.end, %if.then
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @clamp_min(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out, i64 noundef %n) #0 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !15 !kernel_arg_base_type !15 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %n.addr = alloca i64, align 8
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store i64 %n, ptr %n.addr, align 8, !tbaa !16
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !12
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %2 = load i64, ptr %n.addr, align 8, !tbaa !16
  call spir_func void @__clang_ocl_kern_imp_clamp_min(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, i64 noundef %2) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_clamp_min(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out, i64 noundef %n) #1 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !15 !kernel_arg_base_type !15 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %n.addr = alloca i64, align 8
  %i = alloca i64, align 8
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store i64 %n, ptr %n.addr, align 8, !tbaa !16
  call void @llvm.lifetime.start.p0(ptr %i) #7
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #8
  %0 = load i64, ptr %n.addr, align 8, !tbaa !16
  %sub = sub i64 %0, 1
  %call1 = call spir_func i64 @_Z3minmm(i64 noundef %call, i64 noundef %sub) #8
  store i64 %call1, ptr %i, align 8, !tbaa !16
  %1 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !12
  %2 = load i64, ptr %i, align 8, !tbaa !16
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %1, i64 %2
  %3 = load i32, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  %add = add nsw i32 %3, 1
  %4 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %5 = load i64, ptr %i, align 8, !tbaa !16
  %arrayidx2 = getelementptr inbounds nuw i32, ptr addrspace(1) %4, i64 %5
  store i32 %add, ptr addrspace(1) %arrayidx2, align 4, !tbaa !3
  call void @llvm.lifetime.end.p0(ptr %i) #7
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @clamp_select(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out, i64 noundef %n) #0 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !15 !kernel_arg_base_type !15 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %n.addr = alloca i64, align 8
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store i64 %n, ptr %n.addr, align 8, !tbaa !16
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !12
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %2 = load i64, ptr %n.addr, align 8, !tbaa !16
  call spir_func void @__clang_ocl_kern_imp_clamp_select(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, i64 noundef %2) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_clamp_select(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out, i64 noundef %n) #1 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !15 !kernel_arg_base_type !15 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %n.addr = alloca i64, align 8
  %g = alloca i64, align 8
  %i = alloca i64, align 8
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store i64 %n, ptr %n.addr, align 8, !tbaa !16
  call void @llvm.lifetime.start.p0(ptr %g) #7
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #8
  store i64 %call, ptr %g, align 8, !tbaa !16
  call void @llvm.lifetime.start.p0(ptr %i) #7
  %0 = load i64, ptr %g, align 8, !tbaa !16
  %1 = load i64, ptr %n.addr, align 8, !tbaa !16
  %cmp = icmp ult i64 %0, %1
  br i1 %cmp, label %cond.true, label %cond.false

cond.true:                                        ; preds = %entry
  %2 = load i64, ptr %g, align 8, !tbaa !16
  br label %cond.end

cond.false:                                       ; preds = %entry
  %3 = load i64, ptr %n.addr, align 8, !tbaa !16
  br label %cond.end

cond.end:                                         ; preds = %cond.false, %cond.true
  %cond = phi i64 [ %2, %cond.true ], [ %3, %cond.false ]
  store i64 %cond, ptr %i, align 8, !tbaa !16
  %4 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !12
  %5 = load i64, ptr %i, align 8, !tbaa !16
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %4, i64 %5
  %6 = load i32, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  %mul = mul nsw i32 %6, 3
  %7 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %8 = load i64, ptr %i, align 8, !tbaa !16
  %arrayidx1 = getelementptr inbounds nuw i32, ptr addrspace(1) %7, i64 %8
  store i32 %mul, ptr addrspace(1) %arrayidx1, align 4, !tbaa !3
  call void @llvm.lifetime.end.p0(ptr %i) #7
  call void @llvm.lifetime.end.p0(ptr %g) #7
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @clamp_max_i32(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out, i32 noundef %first) #0 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !9 !kernel_arg_base_type !9 !kernel_arg_type_qual !10 !kernel_arg_name !34 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %first.addr = alloca i32, align 4
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store i32 %first, ptr %first.addr, align 4, !tbaa !3
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !12
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %2 = load i32, ptr %first.addr, align 4, !tbaa !3
  call spir_func void @__clang_ocl_kern_imp_clamp_max_i32(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, i32 noundef %2) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_clamp_max_i32(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out, i32 noundef %first) #1 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !9 !kernel_arg_base_type !9 !kernel_arg_type_qual !10 !kernel_arg_name !34 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %first.addr = alloca i32, align 4
  %i = alloca i32, align 4
  store ptr addrspace(1) %in, ptr %in.addr, align 8, !tbaa !12
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store i32 %first, ptr %first.addr, align 4, !tbaa !3
  call void @llvm.lifetime.start.p0(ptr %i) #7
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #8
  %conv = trunc i64 %call to i32
  %0 = load i32, ptr %first.addr, align 4, !tbaa !3
  %call1 = call spir_func i32 @_Z3maxii(i32 noundef %conv, i32 noundef %0) #8
  store i32 %call1, ptr %i, align 4, !tbaa !3
  %1 = load ptr addrspace(1), ptr %in.addr, align 8, !tbaa !12
  %2 = load i32, ptr %i, align 4, !tbaa !3
  %idxprom = sext i32 %2 to i64
  %arrayidx = getelementptr inbounds i32, ptr addrspace(1) %1, i64 %idxprom
  %3 = load i32, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  %add = add nsw i32 %3, 9
  %4 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %5 = load i32, ptr %i, align 4, !tbaa !3
  %idxprom2 = sext i32 %5 to i64
  %arrayidx3 = getelementptr inbounds i32, ptr addrspace(1) %4, i64 %idxprom2
  store i32 %add, ptr addrspace(1) %arrayidx3, align 4, !tbaa !3
  call void @llvm.lifetime.end.p0(ptr %i) #7
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @clamp_atomic(ptr addrspace(1) noundef align 4 %out, ptr addrspace(1) noundef align 4 %count, i64 noundef %n) #0 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !15 !kernel_arg_base_type !15 !kernel_arg_type_qual !35 !kernel_arg_name !36 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %count.addr = alloca ptr addrspace(1), align 8
  %n.addr = alloca i64, align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store ptr addrspace(1) %count, ptr %count.addr, align 8, !tbaa !12
  store i64 %n, ptr %n.addr, align 8, !tbaa !16
  %0 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %1 = load ptr addrspace(1), ptr %count.addr, align 8, !tbaa !12
  %2 = load i64, ptr %n.addr, align 8, !tbaa !16
  call spir_func void @__clang_ocl_kern_imp_clamp_atomic(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, i64 noundef %2) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_clamp_atomic(ptr addrspace(1) noundef align 4 %out, ptr addrspace(1) noundef align 4 %count, i64 noundef %n) #1 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !15 !kernel_arg_base_type !15 !kernel_arg_type_qual !35 !kernel_arg_name !36 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %count.addr = alloca ptr addrspace(1), align 8
  %n.addr = alloca i64, align 8
  %i = alloca i64, align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store ptr addrspace(1) %count, ptr %count.addr, align 8, !tbaa !12
  store i64 %n, ptr %n.addr, align 8, !tbaa !16
  call void @llvm.lifetime.start.p0(ptr %i) #7
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #8
  %0 = load i64, ptr %n.addr, align 8, !tbaa !16
  %sub = sub i64 %0, 1
  %call1 = call spir_func i64 @_Z3minmm(i64 noundef %call, i64 noundef %sub) #8
  store i64 %call1, ptr %i, align 8, !tbaa !16
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %2 = load i64, ptr %i, align 8, !tbaa !16
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %1, i64 %2
  store i32 1, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  %3 = load ptr addrspace(1), ptr %count.addr, align 8, !tbaa !12
  %call2 = call spir_func i32 @_Z10atomic_incPU3AS1Vi(ptr addrspace(1) noundef %3) #9
  call void @llvm.lifetime.end.p0(ptr %i) #7
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @clamp_printf(i64 noundef %n) #0 !kernel_arg_addr_space !37 !kernel_arg_access_qual !28 !kernel_arg_type !38 !kernel_arg_base_type !38 !kernel_arg_type_qual !30 !kernel_arg_name !39 {
entry:
  %n.addr = alloca i64, align 8
  store i64 %n, ptr %n.addr, align 8, !tbaa !16
  %0 = load i64, ptr %n.addr, align 8, !tbaa !16
  call spir_func void @__clang_ocl_kern_imp_clamp_printf(i64 noundef %0) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_clamp_printf(i64 noundef %n) #1 !kernel_arg_addr_space !37 !kernel_arg_access_qual !28 !kernel_arg_type !38 !kernel_arg_base_type !38 !kernel_arg_type_qual !30 !kernel_arg_name !39 {
entry:
  %n.addr = alloca i64, align 8
  %i = alloca i64, align 8
  store i64 %n, ptr %n.addr, align 8, !tbaa !16
  call void @llvm.lifetime.start.p0(ptr %i) #7
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #8
  %0 = load i64, ptr %n.addr, align 8, !tbaa !16
  %sub = sub i64 %0, 1
  %call1 = call spir_func i64 @_Z3minmm(i64 noundef %call, i64 noundef %sub) #8
  store i64 %call1, ptr %i, align 8, !tbaa !16
  %1 = load i64, ptr %i, align 8, !tbaa !16
  %conv = trunc i64 %1 to i32
  %call2 = call spir_func i32 (ptr addrspace(2), ...) @printf(ptr addrspace(2) noundef @.str, i32 noundef %conv) #9
  call void @llvm.lifetime.end.p0(ptr %i) #7
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @clamp_group_cell(ptr addrspace(1) noundef align 4 %out, i64 noundef %n) #0 !kernel_arg_addr_space !22 !kernel_arg_access_qual !23 !kernel_arg_type !40 !kernel_arg_base_type !40 !kernel_arg_type_qual !25 !kernel_arg_name !41 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %n.addr = alloca i64, align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store i64 %n, ptr %n.addr, align 8, !tbaa !16
  %0 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %1 = load i64, ptr %n.addr, align 8, !tbaa !16
  call spir_func void @__clang_ocl_kern_imp_clamp_group_cell(ptr addrspace(1) noundef align 4 %0, i64 noundef %1) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_clamp_group_cell(ptr addrspace(1) noundef align 4 %out, i64 noundef %n) #1 !kernel_arg_addr_space !22 !kernel_arg_access_qual !23 !kernel_arg_type !40 !kernel_arg_base_type !40 !kernel_arg_type_qual !25 !kernel_arg_name !41 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %n.addr = alloca i64, align 8
  %i = alloca i64, align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store i64 %n, ptr %n.addr, align 8, !tbaa !16
  call void @llvm.lifetime.start.p0(ptr %i) #7
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #8
  %0 = load i64, ptr %n.addr, align 8, !tbaa !16
  %sub = sub i64 %0, 1
  %call1 = call spir_func i64 @_Z3minmm(i64 noundef %call, i64 noundef %sub) #8
  store i64 %call1, ptr %i, align 8, !tbaa !16
  %1 = load i64, ptr %i, align 8, !tbaa !16
  %conv = trunc i64 %1 to i32
  %add = add nsw i32 %conv, 1
  %2 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %call2 = call spir_func i64 @_Z12get_group_idj(i32 noundef 0) #8
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %2, i64 %call2
  store i32 %add, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  call void @llvm.lifetime.end.p0(ptr %i) #7
  ret void
}

; Function Attrs: convergent noinline norecurse nounwind
define dso_local spir_func void @mark_own_cell(ptr addrspace(1) noundef %out) #2 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  %0 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #8
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %0, i64 %call
  %1 = load i32, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  %add = add nsw i32 %1, 1
  store i32 %add, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  ret void
}

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z13get_global_idj(i32 noundef) #3

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @clamp_callee(ptr addrspace(1) noundef align 4 %out, i64 noundef %n) #0 !kernel_arg_addr_space !22 !kernel_arg_access_qual !23 !kernel_arg_type !40 !kernel_arg_base_type !40 !kernel_arg_type_qual !25 !kernel_arg_name !41 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %n.addr = alloca i64, align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store i64 %n, ptr %n.addr, align 8, !tbaa !16
  %0 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %1 = load i64, ptr %n.addr, align 8, !tbaa !16
  call spir_func void @__clang_ocl_kern_imp_clamp_callee(ptr addrspace(1) noundef align 4 %0, i64 noundef %1) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_clamp_callee(ptr addrspace(1) noundef align 4 %out, i64 noundef %n) #1 !kernel_arg_addr_space !22 !kernel_arg_access_qual !23 !kernel_arg_type !40 !kernel_arg_base_type !40 !kernel_arg_type_qual !25 !kernel_arg_name !41 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %n.addr = alloca i64, align 8
  %i = alloca i64, align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store i64 %n, ptr %n.addr, align 8, !tbaa !16
  call void @llvm.lifetime.start.p0(ptr %i) #7
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #8
  %0 = load i64, ptr %n.addr, align 8, !tbaa !16
  %sub = sub i64 %0, 1
  %call1 = call spir_func i64 @_Z3minmm(i64 noundef %call, i64 noundef %sub) #8
  store i64 %call1, ptr %i, align 8, !tbaa !16
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %2 = load i64, ptr %i, align 8, !tbaa !16
  %add = add i64 64, %2
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %1, i64 %add
  store i32 2, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  %3 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  call spir_func void @mark_own_cell(ptr addrspace(1) noundef %3) #9
  call void @llvm.lifetime.end.p0(ptr %i) #7
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @guard_below(ptr addrspace(1) noundef align 4 %out, i64 noundef %last) #0 !kernel_arg_addr_space !22 !kernel_arg_access_qual !23 !kernel_arg_type !40 !kernel_arg_base_type !40 !kernel_arg_type_qual !25 !kernel_arg_name !42 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %last.addr = alloca i64, align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store i64 %last, ptr %last.addr, align 8, !tbaa !16
  %0 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %1 = load i64, ptr %last.addr, align 8, !tbaa !16
  call spir_func void @__clang_ocl_kern_imp_guard_below(ptr addrspace(1) noundef align 4 %0, i64 noundef %1) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_guard_below(ptr addrspace(1) noundef align 4 %out, i64 noundef %last) #1 !kernel_arg_addr_space !22 !kernel_arg_access_qual !23 !kernel_arg_type !40 !kernel_arg_base_type !40 !kernel_arg_type_qual !25 !kernel_arg_name !42 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %last.addr = alloca i64, align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store i64 %last, ptr %last.addr, align 8, !tbaa !16
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #8
  %0 = load i64, ptr %last.addr, align 8, !tbaa !16
  %cmp = icmp ule i64 %call, %0
  br i1 %cmp, label %if.then, label %if.end

if.then:                                          ; preds = %entry
  br label %return

if.end:                                           ; preds = %entry
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %call1 = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #8
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %1, i64 %call1
  store i32 4, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  br label %return

return:                                           ; preds = %if.end, %if.then
  ret void
}

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(argmem: readwrite)
declare void @llvm.lifetime.start.p0(ptr captures(none)) #4

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(argmem: readwrite)
declare void @llvm.lifetime.end.p0(ptr captures(none)) #4

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z12get_local_idj(i32 noundef) #3

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z3minmm(i64 noundef, i64 noundef) #3

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i32 @_Z3maxii(i32 noundef, i32 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func i32 @_Z10atomic_incPU3AS1Vi(ptr addrspace(1) noundef) #5

; Function Attrs: convergent nounwind
declare spir_func i32 @printf(ptr addrspace(2) noundef, ...) #5

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z12get_group_idj(i32 noundef) #3

attributes #0 = { convergent norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" "uniform-work-group-size"="false" }
attributes #1 = { alwaysinline convergent norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" "uniform-work-group-size"="false" }
attributes #2 = { convergent noinline norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #3 = { convergent nounwind willreturn memory(none) "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #4 = { nocallback nofree nosync nounwind willreturn memory(argmem: readwrite) }
attributes #5 = { convergent nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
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
!7 = !{i32 1, i32 1, i32 0}
!8 = !{!"none", !"none", !"none"}
!9 = !{!"int*", !"int*", !"int"}
!10 = !{!"const", !"", !""}
!11 = !{!"in", !"out", !"n"}
!12 = !{!13, !13, i64 0}
!13 = !{!"p1 int", !14, i64 0}
!14 = !{!"any pointer", !5, i64 0}
!15 = !{!"int*", !"int*", !"ulong"}
!16 = !{!17, !17, i64 0}
!17 = !{!"long", !5, i64 0}
!18 = !{i32 1, i32 0, i32 0}
!19 = !{!"int*", !"int", !"int"}
!20 = !{!"", !"", !""}
!21 = !{!"out", !"w", !"h"}
!22 = !{i32 1, i32 0}
!23 = !{!"none", !"none"}
!24 = !{!"int*", !"uint"}
!25 = !{!"", !""}
!26 = !{!"out", !"m"}
!27 = !{i32 1}
!28 = !{!"none"}
!29 = !{!"int*"}
!30 = !{!""}
!31 = !{!"out"}
!32 = !{!"int*", !"int"}
!33 = !{!"out", !"skip"}
!34 = !{!"in", !"out", !"first"}
!35 = !{!"", !"volatile", !""}
!36 = !{!"out", !"count", !"n"}
!37 = !{i32 0}
!38 = !{!"ulong"}
!39 = !{!"n"}
!40 = !{!"int*", !"ulong"}
!41 = !{!"out", !"n"}
!42 = !{!"out", !"last"}
