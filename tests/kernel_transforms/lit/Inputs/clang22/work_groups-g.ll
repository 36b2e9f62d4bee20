; ModuleID = 'work_groups.cl'
source_filename = "work_groups.cl"
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

@locals.scratch = internal addrspace(3) global [64 x i64] undef, align 8, !dbg !0
@locals.tag = internal addrspace(3) global i8 undef, align 1, !dbg !19
@.str = private unnamed_addr addrspace(2) constant [15 x i8] c"item %d %d %d\0A\00", align 1, !dbg !22

; Function Attrs: convergent norecurse nounwind
define dso_local spir_func i64 @item_index() #0 !dbg !46 {
entry:
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 2) #7, !dbg !49
  %call1 = call spir_func i64 @_Z17get_global_offsetj(i32 noundef 2) #7, !dbg !50
  %sub = sub i64 %call, %call1, !dbg !51
  %call2 = call spir_func i64 @_Z15get_global_sizej(i32 noundef 1) #7, !dbg !52
  %mul = mul i64 %sub, %call2, !dbg !53
  %call3 = call spir_func i64 @_Z13get_global_idj(i32 noundef 1) #7, !dbg !54
  %call4 = call spir_func i64 @_Z17get_global_offsetj(i32 noundef 1) #7, !dbg !55
  %sub5 = sub i64 %call3, %call4, !dbg !56
  %add = add i64 %mul, %sub5, !dbg !57
  %call6 = call spir_func i64 @_Z15get_global_sizej(i32 noundef 0) #7, !dbg !58
  %mul7 = mul i64 %add, %call6, !dbg !59
  %call8 = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #7, !dbg !60
  %call9 = call spir_func i64 @_Z17get_global_offsetj(i32 noundef 0) #7, !dbg !61
  %sub10 = sub i64 %call8, %call9, !dbg !62
  %add11 = add i64 %mul7, %sub10, !dbg !63
  ret i64 %add11, !dbg !64
}

; Function Attrs: convergent nounwind willreturn memory(none)
declare !dbg !65 spir_func i64 @_Z13get_global_idj(i32 noundef) #1

; Function Attrs: convergent nounwind willreturn memory(none)
declare !dbg !69 spir_func i64 @_Z17get_global_offsetj(i32 noundef) #1

; Function Attrs: convergent nounwind willreturn memory(none)
declare !dbg !70 spir_func i64 @_Z15get_global_sizej(i32 noundef) #1

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @id_dump(ptr addrspace(1) noundef align 8 %out) #2 !dbg !71 !kernel_arg_addr_space !76 !kernel_arg_access_qual !77 !kernel_arg_type !78 !kernel_arg_base_type !78 !kernel_arg_type_qual !79 !kernel_arg_name !80 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !81
    #dbg_declare(ptr %out.addr, !75, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !84)
  %0 = load ptr addrspace(1), ptr %out.addr, align 8, !dbg !85, !tbaa !81
  call spir_func void @__clang_ocl_kern_imp_id_dump(ptr addrspace(1) noundef align 8 %0) #8, !dbg !85
  ret void, !dbg !86
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_id_dump(ptr addrspace(1) noundef align 8 %out) #3 !dbg !87 !kernel_arg_addr_space !76 !kernel_arg_access_qual !77 !kernel_arg_type !78 !kernel_arg_base_type !78 !kernel_arg_type_qual !79 !kernel_arg_name !80 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %record = alloca ptr addrspace(1), align 8
  %d = alloca i32, align 4
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !81
    #dbg_declare(ptr %out.addr, !89, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !93)
  call void @llvm.lifetime.start.p0(ptr %record) #9, !dbg !94
    #dbg_declare(ptr %record, !90, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !95)
  %0 = load ptr addrspace(1), ptr %out.addr, align 8, !dbg !96, !tbaa !81
  %call = call spir_func i64 @item_index() #10, !dbg !97
  %mul = mul i64 %call, 27, !dbg !98
  %add.ptr = getelementptr inbounds nuw i64, ptr addrspace(1) %0, i64 %mul, !dbg !99
  store ptr addrspace(1) %add.ptr, ptr %record, align 8, !dbg !95, !tbaa !81
  %call1 = call spir_func i32 @_Z12get_work_dimv() #7, !dbg !100
  %conv = zext i32 %call1 to i64, !dbg !100
  %1 = load ptr addrspace(1), ptr %record, align 8, !dbg !101, !tbaa !81
  %arrayidx = getelementptr inbounds i64, ptr addrspace(1) %1, i64 0, !dbg !101
  store i64 %conv, ptr addrspace(1) %arrayidx, align 8, !dbg !102, !tbaa !103
  call void @llvm.lifetime.start.p0(ptr %d) #9, !dbg !105
    #dbg_declare(ptr %d, !91, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !106)
  store i32 0, ptr %d, align 4, !dbg !106, !tbaa !42
  br label %for.cond, !dbg !105

for.cond:                                         ; preds = %for.inc, %entry
  %2 = load i32, ptr %d, align 4, !dbg !107, !tbaa !42
  %cmp = icmp ult i32 %2, 3, !dbg !109
  br i1 %cmp, label %for.body, label %for.cond.cleanup, !dbg !110

for.cond.cleanup:                                 ; preds = %for.cond
  call void @llvm.lifetime.end.p0(ptr %d) #9, !dbg !111
  br label %for.end

for.body:                                         ; preds = %for.cond
  %3 = load i32, ptr %d, align 4, !dbg !112, !tbaa !42
  %call3 = call spir_func i64 @_Z13get_global_idj(i32 noundef %3) #7, !dbg !114
  %4 = load ptr addrspace(1), ptr %record, align 8, !dbg !115, !tbaa !81
  %5 = load i32, ptr %d, align 4, !dbg !116, !tbaa !42
  %add = add i32 1, %5, !dbg !117
  %idxprom = zext i32 %add to i64, !dbg !115
  %arrayidx4 = getelementptr inbounds nuw i64, ptr addrspace(1) %4, i64 %idxprom, !dbg !115
  store i64 %call3, ptr addrspace(1) %arrayidx4, align 8, !dbg !118, !tbaa !103
  %6 = load i32, ptr %d, align 4, !dbg !119, !tbaa !42
  %call5 = call spir_func i64 @_Z12get_local_idj(i32 noundef %6) #7, !dbg !120
  %7 = load ptr addrspace(1), ptr %record, align 8, !dbg !121, !tbaa !81
  %8 = load i32, ptr %d, align 4, !dbg !122, !tbaa !42
  %add6 = add i32 4, %8, !dbg !123
  %idxprom7 = zext i32 %add6 to i64, !dbg !121
  %arrayidx8 = getelementptr inbounds nuw i64, ptr addrspace(1) %7, i64 %idxprom7, !dbg !121
  store i64 %call5, ptr addrspace(1) %arrayidx8, align 8, !dbg !124, !tbaa !103
  %9 = load i32, ptr %d, align 4, !dbg !125, !tbaa !42
  %call9 = call spir_func i64 @_Z12get_group_idj(i32 noundef %9) #7, !dbg !126
  %10 = load ptr addrspace(1), ptr %record, align 8, !dbg !127, !tbaa !81
  %11 = load i32, ptr %d, align 4, !dbg !128, !tbaa !42
  %add10 = add i32 7, %11, !dbg !129
  %idxprom11 = zext i32 %add10 to i64, !dbg !127
  %arrayidx12 = getelementptr inbounds nuw i64, ptr addrspace(1) %10, i64 %idxprom11, !dbg !127
  store i64 %call9, ptr addrspace(1) %arrayidx12, align 8, !dbg !130, !tbaa !103
  %12 = load i32, ptr %d, align 4, !dbg !131, !tbaa !42
  %call13 = call spir_func i64 @_Z15get_global_sizej(i32 noundef %12) #7, !dbg !132
  %13 = load ptr addrspace(1), ptr %record, align 8, !dbg !133, !tbaa !81
  %14 = load i32, ptr %d, align 4, !dbg !134, !tbaa !42
  %add14 = add i32 10, %14, !dbg !135
  %idxprom15 = zext i32 %add14 to i64, !dbg !133
  %arrayidx16 = getelementptr inbounds nuw i64, ptr addrspace(1) %13, i64 %idxprom15, !dbg !133
  store i64 %call13, ptr addrspace(1) %arrayidx16, align 8, !dbg !136, !tbaa !103
  %15 = load i32, ptr %d, align 4, !dbg !137, !tbaa !42
  %call17 = call spir_func i64 @_Z14get_local_sizej(i32 noundef %15) #7, !dbg !138
  %16 = load ptr addrspace(1), ptr %record, align 8, !dbg !139, !tbaa !81
  %17 = load i32, ptr %d, align 4, !dbg !140, !tbaa !42
  %add18 = add i32 13, %17, !dbg !141
  %idxprom19 = zext i32 %add18 to i64, !dbg !139
  %arrayidx20 = getelementptr inbounds nuw i64, ptr addrspace(1) %16, i64 %idxprom19, !dbg !139
  store i64 %call17, ptr addrspace(1) %arrayidx20, align 8, !dbg !142, !tbaa !103
  %18 = load i32, ptr %d, align 4, !dbg !143, !tbaa !42
  %call21 = call spir_func i64 @_Z23get_enqueued_local_sizej(i32 noundef %18) #10, !dbg !144
  %19 = load ptr addrspace(1), ptr %record, align 8, !dbg !145, !tbaa !81
  %20 = load i32, ptr %d, align 4, !dbg !146, !tbaa !42
  %add22 = add i32 16, %20, !dbg !147
  %idxprom23 = zext i32 %add22 to i64, !dbg !145
  %arrayidx24 = getelementptr inbounds nuw i64, ptr addrspace(1) %19, i64 %idxprom23, !dbg !145
  store i64 %call21, ptr addrspace(1) %arrayidx24, align 8, !dbg !148, !tbaa !103
  %21 = load i32, ptr %d, align 4, !dbg !149, !tbaa !42
  %call25 = call spir_func i64 @_Z14get_num_groupsj(i32 noundef %21) #7, !dbg !150
  %22 = load ptr addrspace(1), ptr %record, align 8, !dbg !151, !tbaa !81
  %23 = load i32, ptr %d, align 4, !dbg !152, !tbaa !42
  %add26 = add i32 19, %23, !dbg !153
  %idxprom27 = zext i32 %add26 to i64, !dbg !151
  %arrayidx28 = getelementptr inbounds nuw i64, ptr addrspace(1) %22, i64 %idxprom27, !dbg !151
  store i64 %call25, ptr addrspace(1) %arrayidx28, align 8, !dbg !154, !tbaa !103
  %24 = load i32, ptr %d, align 4, !dbg !155, !tbaa !42
  %call29 = call spir_func i64 @_Z17get_global_offsetj(i32 noundef %24) #7, !dbg !156
  %25 = load ptr addrspace(1), ptr %record, align 8, !dbg !157, !tbaa !81
  %26 = load i32, ptr %d, align 4, !dbg !158, !tbaa !42
  %add30 = add i32 22, %26, !dbg !159
  %idxprom31 = zext i32 %add30 to i64, !dbg !157
  %arrayidx32 = getelementptr inbounds nuw i64, ptr addrspace(1) %25, i64 %idxprom31, !dbg !157
  store i64 %call29, ptr addrspace(1) %arrayidx32, align 8, !dbg !160, !tbaa !103
  br label %for.inc, !dbg !161

for.inc:                                          ; preds = %for.body
  %27 = load i32, ptr %d, align 4, !dbg !162, !tbaa !42
  %inc = add i32 %27, 1, !dbg !162
  store i32 %inc, ptr %d, align 4, !dbg !162, !tbaa !42
  br label %for.cond, !dbg !111, !llvm.loop !163

for.end:                                          ; preds = %for.cond.cleanup
  %call33 = call spir_func i64 @_Z20get_global_linear_idv() #10, !dbg !165
  %28 = load ptr addrspace(1), ptr %record, align 8, !dbg !166, !tbaa !81
  %arrayidx34 = getelementptr inbounds i64, ptr addrspace(1) %28, i64 25, !dbg !166
  store i64 %call33, ptr addrspace(1) %arrayidx34, align 8, !dbg !167, !tbaa !103
  %call35 = call spir_func i64 @_Z19get_local_linear_idv() #10, !dbg !168
  %29 = load ptr addrspace(1), ptr %record, align 8, !dbg !169, !tbaa !81
  %arrayidx36 = getelementptr inbounds i64, ptr addrspace(1) %29, i64 26, !dbg !169
  store i64 %call35, ptr addrspace(1) %arrayidx36, align 8, !dbg !170, !tbaa !103
  call void @llvm.lifetime.end.p0(ptr %record) #9, !dbg !171
  ret void, !dbg !171
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @vector_add(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %b, ptr addrspace(1) noundef align 4 %c, i32 noundef %n) #2 !dbg !172 !kernel_arg_addr_space !183 !kernel_arg_access_qual !184 !kernel_arg_type !185 !kernel_arg_base_type !185 !kernel_arg_type_qual !186 !kernel_arg_name !187 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %b.addr = alloca ptr addrspace(1), align 8
  %c.addr = alloca ptr addrspace(1), align 8
  %n.addr = alloca i32, align 4
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !188
    #dbg_declare(ptr %a.addr, !179, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !190)
  store ptr addrspace(1) %b, ptr %b.addr, align 8, !tbaa !188
    #dbg_declare(ptr %b.addr, !180, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !191)
  store ptr addrspace(1) %c, ptr %c.addr, align 8, !tbaa !188
    #dbg_declare(ptr %c.addr, !181, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !192)
  store i32 %n, ptr %n.addr, align 4, !tbaa !42
    #dbg_declare(ptr %n.addr, !182, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !193)
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !dbg !194, !tbaa !188
  %1 = load ptr addrspace(1), ptr %b.addr, align 8, !dbg !194, !tbaa !188
  %2 = load ptr addrspace(1), ptr %c.addr, align 8, !dbg !194, !tbaa !188
  %3 = load i32, ptr %n.addr, align 4, !dbg !194, !tbaa !42
  call spir_func void @__clang_ocl_kern_imp_vector_add(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, ptr addrspace(1) noundef align 4 %2, i32 noundef %3) #8, !dbg !194
  ret void, !dbg !195
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_vector_add(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %b, ptr addrspace(1) noundef align 4 %c, i32 noundef %n) #3 !dbg !196 !kernel_arg_addr_space !183 !kernel_arg_access_qual !184 !kernel_arg_type !185 !kernel_arg_base_type !185 !kernel_arg_type_qual !186 !kernel_arg_name !187 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %b.addr = alloca ptr addrspace(1), align 8
  %c.addr = alloca ptr addrspace(1), align 8
  %n.addr = alloca i32, align 4
  %i = alloca i64, align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !188
    #dbg_declare(ptr %a.addr, !198, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !203)
  store ptr addrspace(1) %b, ptr %b.addr, align 8, !tbaa !188
    #dbg_declare(ptr %b.addr, !199, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !204)
  store ptr addrspace(1) %c, ptr %c.addr, align 8, !tbaa !188
    #dbg_declare(ptr %c.addr, !200, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !205)
  store i32 %n, ptr %n.addr, align 4, !tbaa !42
    #dbg_declare(ptr %n.addr, !201, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !206)
  call void @llvm.lifetime.start.p0(ptr %i) #9, !dbg !207
    #dbg_declare(ptr %i, !202, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !208)
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #7, !dbg !209
  store i64 %call, ptr %i, align 8, !dbg !208, !tbaa !103
  %0 = load i64, ptr %i, align 8, !dbg !210, !tbaa !103
  %1 = load i32, ptr %n.addr, align 4, !dbg !212, !tbaa !42
  %conv = zext i32 %1 to i64, !dbg !212
  %cmp = icmp ult i64 %0, %conv, !dbg !213
  br i1 %cmp, label %if.then, label %if.end, !dbg !213

if.then:                                          ; preds = %entry
  %2 = load ptr addrspace(1), ptr %a.addr, align 8, !dbg !214, !tbaa !188
  %3 = load i64, ptr %i, align 8, !dbg !215, !tbaa !103
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %2, i64 %3, !dbg !214
  %4 = load i32, ptr addrspace(1) %arrayidx, align 4, !dbg !214, !tbaa !42
  %5 = load ptr addrspace(1), ptr %b.addr, align 8, !dbg !216, !tbaa !188
  %6 = load i64, ptr %i, align 8, !dbg !217, !tbaa !103
  %arrayidx2 = getelementptr inbounds nuw i32, ptr addrspace(1) %5, i64 %6, !dbg !216
  %7 = load i32, ptr addrspace(1) %arrayidx2, align 4, !dbg !216, !tbaa !42
  %add = add nsw i32 %4, %7, !dbg !218
  %8 = load ptr addrspace(1), ptr %c.addr, align 8, !dbg !219, !tbaa !188
  %9 = load i64, ptr %i, align 8, !dbg !220, !tbaa !103
  %arrayidx3 = getelementptr inbounds nuw i32, ptr addrspace(1) %8, i64 %9, !dbg !219
  store i32 %add, ptr addrspace(1) %arrayidx3, align 4, !dbg !221, !tbaa !42
  br label %if.end, !dbg !219

if.end:                                           ; preds = %if.then, %entry
  call void @llvm.lifetime.end.p0(ptr %i) #9, !dbg !222
  ret void, !dbg !222
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @locals(ptr addrspace(1) noundef align 8 %out, ptr addrspace(3) noundef align 8 %p, ptr addrspace(3) noundef align 4 %q) #2 !dbg !223 !kernel_arg_addr_space !228 !kernel_arg_access_qual !229 !kernel_arg_type !230 !kernel_arg_base_type !230 !kernel_arg_type_qual !231 !kernel_arg_name !232 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %p.addr = alloca ptr addrspace(3), align 8
  %q.addr = alloca ptr addrspace(3), align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !81
    #dbg_declare(ptr %out.addr, !225, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !233)
  store ptr addrspace(3) %p, ptr %p.addr, align 8, !tbaa !81
    #dbg_declare(ptr %p.addr, !226, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !234)
  store ptr addrspace(3) %q, ptr %q.addr, align 8, !tbaa !188
    #dbg_declare(ptr %q.addr, !227, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !235)
  %0 = load ptr addrspace(1), ptr %out.addr, align 8, !dbg !236, !tbaa !81
  %1 = load ptr addrspace(3), ptr %p.addr, align 8, !dbg !236, !tbaa !81
  %2 = load ptr addrspace(3), ptr %q.addr, align 8, !dbg !236, !tbaa !188
  call spir_func void @__clang_ocl_kern_imp_locals(ptr addrspace(1) noundef align 8 %0, ptr addrspace(3) noundef align 8 %1, ptr addrspace(3) noundef align 4 %2) #8, !dbg !236
  ret void, !dbg !237
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_locals(ptr addrspace(1) noundef align 8 %out, ptr addrspace(3) noundef align 8 %p, ptr addrspace(3) noundef align 4 %q) #3 !dbg !2 !kernel_arg_addr_space !228 !kernel_arg_access_qual !229 !kernel_arg_type !230 !kernel_arg_base_type !230 !kernel_arg_type_qual !231 !kernel_arg_name !232 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %p.addr = alloca ptr addrspace(3), align 8
  %q.addr = alloca ptr addrspace(3), align 8
  %l = alloca i64, align 8
  %record = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !81
    #dbg_declare(ptr %out.addr, !28, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !238)
  store ptr addrspace(3) %p, ptr %p.addr, align 8, !tbaa !81
    #dbg_declare(ptr %p.addr, !29, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !239)
  store ptr addrspace(3) %q, ptr %q.addr, align 8, !tbaa !188
    #dbg_declare(ptr %q.addr, !30, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !240)
  call void @llvm.lifetime.start.p0(ptr %l) #9, !dbg !241
    #dbg_declare(ptr %l, !31, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !242)
  %call = call spir_func i64 @_Z12get_local_idj(i32 noundef 2) #7, !dbg !243
  %call1 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 1) #7, !dbg !244
  %mul = mul i64 %call, %call1, !dbg !245
  %call2 = call spir_func i64 @_Z12get_local_idj(i32 noundef 1) #7, !dbg !246
  %add = add i64 %mul, %call2, !dbg !247
  %call3 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 0) #7, !dbg !248
  %mul4 = mul i64 %add, %call3, !dbg !249
  %call5 = call spir_func i64 @_Z12get_local_idj(i32 noundef 0) #7, !dbg !250
  %add6 = add i64 %mul4, %call5, !dbg !251
  store i64 %add6, ptr %l, align 8, !dbg !242, !tbaa !103
  %0 = load i64, ptr %l, align 8, !dbg !252, !tbaa !103
  %mul7 = mul i64 %0, 3, !dbg !253
  %1 = load i64, ptr %l, align 8, !dbg !254, !tbaa !103
  %arrayidx = getelementptr inbounds nuw [64 x i64], ptr addrspace(3) @locals.scratch, i64 0, i64 %1, !dbg !255
  store i64 %mul7, ptr addrspace(3) %arrayidx, align 8, !dbg !256, !tbaa !103
  %2 = load i64, ptr %l, align 8, !dbg !257, !tbaa !103
  %mul8 = mul i64 %2, 5, !dbg !258
  %3 = load ptr addrspace(3), ptr %p.addr, align 8, !dbg !259, !tbaa !81
  %4 = load i64, ptr %l, align 8, !dbg !260, !tbaa !103
  %arrayidx9 = getelementptr inbounds nuw i64, ptr addrspace(3) %3, i64 %4, !dbg !259
  store i64 %mul8, ptr addrspace(3) %arrayidx9, align 8, !dbg !261, !tbaa !103
  %5 = load i64, ptr %l, align 8, !dbg !262, !tbaa !103
  %conv = trunc i64 %5 to i32, !dbg !263
  %mul10 = mul i32 %conv, 7, !dbg !264
  %6 = load ptr addrspace(3), ptr %q.addr, align 8, !dbg !265, !tbaa !188
  %7 = load i64, ptr %l, align 8, !dbg !266, !tbaa !103
  %arrayidx11 = getelementptr inbounds nuw i32, ptr addrspace(3) %6, i64 %7, !dbg !265
  store i32 %mul10, ptr addrspace(3) %arrayidx11, align 4, !dbg !267, !tbaa !42
  store i8 120, ptr addrspace(3) @locals.tag, align 1, !dbg !268, !tbaa !269
  call void @llvm.lifetime.start.p0(ptr %record) #9, !dbg !270
    #dbg_declare(ptr %record, !33, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !271)
  %8 = load ptr addrspace(1), ptr %out.addr, align 8, !dbg !272, !tbaa !81
  %call12 = call spir_func i64 @item_index() #10, !dbg !273
  %mul13 = mul i64 %call12, 6, !dbg !274
  %add.ptr = getelementptr inbounds nuw i64, ptr addrspace(1) %8, i64 %mul13, !dbg !275
  store ptr addrspace(1) %add.ptr, ptr %record, align 8, !dbg !271, !tbaa !81
  %9 = load i64, ptr %l, align 8, !dbg !276, !tbaa !103
  %arrayidx14 = getelementptr inbounds nuw [64 x i64], ptr addrspace(3) @locals.scratch, i64 0, i64 %9, !dbg !277
  %10 = load i64, ptr addrspace(3) %arrayidx14, align 8, !dbg !277, !tbaa !103
  %11 = load ptr addrspace(3), ptr %p.addr, align 8, !dbg !278, !tbaa !81
  %12 = load i64, ptr %l, align 8, !dbg !279, !tbaa !103
  %arrayidx15 = getelementptr inbounds nuw i64, ptr addrspace(3) %11, i64 %12, !dbg !278
  %13 = load i64, ptr addrspace(3) %arrayidx15, align 8, !dbg !278, !tbaa !103
  %add16 = add i64 %10, %13, !dbg !280
  %14 = load ptr addrspace(3), ptr %q.addr, align 8, !dbg !281, !tbaa !188
  %15 = load i64, ptr %l, align 8, !dbg !282, !tbaa !103
  %arrayidx17 = getelementptr inbounds nuw i32, ptr addrspace(3) %14, i64 %15, !dbg !281
  %16 = load i32, ptr addrspace(3) %arrayidx17, align 4, !dbg !281, !tbaa !42
  %conv18 = zext i32 %16 to i64, !dbg !281
  %add19 = add i64 %add16, %conv18, !dbg !283
  %17 = load i8, ptr addrspace(3) @locals.tag, align 1, !dbg !284, !tbaa !269
  %conv20 = sext i8 %17 to i64, !dbg !284
  %add21 = add i64 %add19, %conv20, !dbg !285
  %18 = load ptr addrspace(1), ptr %record, align 8, !dbg !286, !tbaa !81
  %arrayidx22 = getelementptr inbounds i64, ptr addrspace(1) %18, i64 0, !dbg !286
  store i64 %add21, ptr addrspace(1) %arrayidx22, align 8, !dbg !287, !tbaa !103
  %19 = load ptr addrspace(1), ptr %record, align 8, !dbg !288, !tbaa !81
  %arrayidx23 = getelementptr inbounds i64, ptr addrspace(1) %19, i64 1, !dbg !288
  store i64 ptrtoint (ptr addrspace(3) @locals.scratch to i64), ptr addrspace(1) %arrayidx23, align 8, !dbg !289, !tbaa !103
  %20 = load ptr addrspace(3), ptr %p.addr, align 8, !dbg !290, !tbaa !81
  %21 = ptrtoint ptr addrspace(3) %20 to i64, !dbg !291
  %22 = load ptr addrspace(1), ptr %record, align 8, !dbg !292, !tbaa !81
  %arrayidx24 = getelementptr inbounds i64, ptr addrspace(1) %22, i64 2, !dbg !292
  store i64 %21, ptr addrspace(1) %arrayidx24, align 8, !dbg !293, !tbaa !103
  %23 = load ptr addrspace(3), ptr %q.addr, align 8, !dbg !294, !tbaa !188
  %24 = ptrtoint ptr addrspace(3) %23 to i64, !dbg !295
  %25 = load ptr addrspace(1), ptr %record, align 8, !dbg !296, !tbaa !81
  %arrayidx25 = getelementptr inbounds i64, ptr addrspace(1) %25, i64 3, !dbg !296
  store i64 %24, ptr addrspace(1) %arrayidx25, align 8, !dbg !297, !tbaa !103
  %26 = load ptr addrspace(1), ptr %record, align 8, !dbg !298, !tbaa !81
  %arrayidx26 = getelementptr inbounds i64, ptr addrspace(1) %26, i64 4, !dbg !298
  store i64 ptrtoint (ptr addrspace(3) @locals.tag to i64), ptr addrspace(1) %arrayidx26, align 8, !dbg !299, !tbaa !103
  %27 = load i64, ptr %l, align 8, !dbg !300, !tbaa !103
  %28 = load ptr addrspace(1), ptr %record, align 8, !dbg !301, !tbaa !81
  %arrayidx27 = getelementptr inbounds i64, ptr addrspace(1) %28, i64 5, !dbg !301
  store i64 %27, ptr addrspace(1) %arrayidx27, align 8, !dbg !302, !tbaa !103
  call void @llvm.lifetime.end.p0(ptr %record) #9, !dbg !303
  call void @llvm.lifetime.end.p0(ptr %l) #9, !dbg !303
  ret void, !dbg !303
}

; Function Attrs: convergent noinline norecurse nounwind
define dso_local spir_func i64 @helper_ids(i64 noundef %x) #4 !dbg !304 {
entry:
  %x.addr = alloca i64, align 8
  store i64 %x, ptr %x.addr, align 8, !tbaa !103
    #dbg_declare(ptr %x.addr, !308, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !309)
  %0 = load i64, ptr %x.addr, align 8, !dbg !310, !tbaa !103
  %mul = mul i64 %0, 1000000, !dbg !311
  %call = call spir_func i64 @_Z12get_local_idj(i32 noundef 0) #7, !dbg !312
  %mul1 = mul i64 %call, 1000, !dbg !313
  %add = add i64 %mul, %mul1, !dbg !314
  %call2 = call spir_func i64 @_Z13get_global_idj(i32 noundef 1) #7, !dbg !315
  %add3 = add i64 %add, %call2, !dbg !316
  ret i64 %add3, !dbg !317
}

; Function Attrs: convergent nounwind willreturn memory(none)
declare !dbg !318 spir_func i64 @_Z12get_local_idj(i32 noundef) #1

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @helper_caller(ptr addrspace(1) noundef align 8 %out) #2 !dbg !319 !kernel_arg_addr_space !76 !kernel_arg_access_qual !77 !kernel_arg_type !78 !kernel_arg_base_type !78 !kernel_arg_type_qual !79 !kernel_arg_name !80 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !81
    #dbg_declare(ptr %out.addr, !321, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !322)
  %0 = load ptr addrspace(1), ptr %out.addr, align 8, !dbg !323, !tbaa !81
  call spir_func void @__clang_ocl_kern_imp_helper_caller(ptr addrspace(1) noundef align 8 %0) #8, !dbg !323
  ret void, !dbg !324
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_helper_caller(ptr addrspace(1) noundef align 8 %out) #3 !dbg !325 !kernel_arg_addr_space !76 !kernel_arg_access_qual !77 !kernel_arg_type !78 !kernel_arg_base_type !78 !kernel_arg_type_qual !79 !kernel_arg_name !80 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !81
    #dbg_declare(ptr %out.addr, !327, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !328)
  %call = call spir_func i64 @_Z12get_group_idj(i32 noundef 0) #7, !dbg !329
  %call1 = call spir_func i64 @helper_ids(i64 noundef %call) #10, !dbg !330
  %0 = load ptr addrspace(1), ptr %out.addr, align 8, !dbg !331, !tbaa !81
  %call2 = call spir_func i64 @item_index() #10, !dbg !332
  %arrayidx = getelementptr inbounds nuw i64, ptr addrspace(1) %0, i64 %call2, !dbg !331
  store i64 %call1, ptr addrspace(1) %arrayidx, align 8, !dbg !333, !tbaa !103
  ret void, !dbg !334
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @prints() #2 !dbg !335 !kernel_arg_addr_space !338 !kernel_arg_access_qual !338 !kernel_arg_type !338 !kernel_arg_base_type !338 !kernel_arg_type_qual !338 !kernel_arg_name !338 {
entry:
  call spir_func void @__clang_ocl_kern_imp_prints() #8, !dbg !339
  ret void, !dbg !340
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_prints() #3 !dbg !341 !kernel_arg_addr_space !338 !kernel_arg_access_qual !338 !kernel_arg_type !338 !kernel_arg_base_type !338 !kernel_arg_type_qual !338 !kernel_arg_name !338 {
entry:
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #7, !dbg !342
  %conv = trunc i64 %call to i32, !dbg !343
  %call1 = call spir_func i64 @_Z13get_global_idj(i32 noundef 1) #7, !dbg !344
  %conv2 = trunc i64 %call1 to i32, !dbg !345
  %call3 = call spir_func i64 @_Z13get_global_idj(i32 noundef 2) #7, !dbg !346
  %conv4 = trunc i64 %call3 to i32, !dbg !347
  %call5 = call spir_func i32 (ptr addrspace(2), ...) @printf(ptr addrspace(2) noundef @.str, i32 noundef %conv, i32 noundef %conv2, i32 noundef %conv4) #10, !dbg !348
  ret void, !dbg !349
}

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(argmem: readwrite)
declare void @llvm.lifetime.start.p0(ptr captures(none)) #5

; Function Attrs: convergent nounwind willreturn memory(none)
declare !dbg !350 spir_func i32 @_Z12get_work_dimv() #1

; Function Attrs: convergent nounwind willreturn memory(none)
declare !dbg !353 spir_func i64 @_Z12get_group_idj(i32 noundef) #1

; Function Attrs: convergent nounwind willreturn memory(none)
declare !dbg !354 spir_func i64 @_Z14get_local_sizej(i32 noundef) #1

; Function Attrs: convergent nounwind
declare !dbg !355 spir_func i64 @_Z23get_enqueued_local_sizej(i32 noundef) #6

; Function Attrs: convergent nounwind willreturn memory(none)
declare !dbg !356 spir_func i64 @_Z14get_num_groupsj(i32 noundef) #1

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(argmem: readwrite)
declare void @llvm.lifetime.end.p0(ptr captures(none)) #5

; Function Attrs: convergent nounwind
declare !dbg !357 spir_func i64 @_Z20get_global_linear_idv() #6

; Function Attrs: convergent nounwind
declare !dbg !358 spir_func i64 @_Z19get_local_linear_idv() #6

; Function Attrs: convergent nounwind
declare !dbg !359 spir_func i32 @printf(ptr addrspace(2) noundef, ...) #6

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

!llvm.dbg.cu = !{!14}
!llvm.module.flags = !{!37, !38, !39}
!opencl.ocl.version = !{!40}
!opencl.spir.version = !{!40}
!llvm.ident = !{!41}
!llvm.errno.tbaa = !{!42}

!0 = !DIGlobalVariableExpression(var: !1, expr: !DIExpression(DW_OP_constu, 3, DW_OP_swap, DW_OP_xderef))
!1 = distinct !DIGlobalVariable(name: "scratch", scope: !2, file: !3, line: 54, type: !34, isLocal: true, isDefinition: true)
!2 = distinct !DISubprogram(name: "locals", linkageName: "__clang_ocl_kern_imp_locals", scope: !3, file: !3, line: 53, type: !4, scopeLine: 53, flags: DIFlagPrototyped | DIFlagAllCallsDescribed, spFlags: DISPFlagDefinition | DISPFlagOptimized, unit: !14, retainedNodes: !27)
!3 = !DIFile(filename: "work_groups.cl", directory: "", checksumkind: CSK_MD5, checksum: "34597eb686a94d727048cb8d6c62cfcb")
!4 = !DISubroutineType(cc: DW_CC_LLVM_DeviceKernel, types: !5)
!5 = !{null, !6, !10, !11}
!6 = !DIDerivedType(tag: DW_TAG_pointer_type, baseType: !7, size: 64, dwarfAddressSpace: 1)
!7 = !DIDerivedType(tag: DW_TAG_typedef, name: "ulong", file: !8, line: 43, baseType: !9)
!8 = !DIFile(filename: "/usr/lib/llvm-22/lib/clang/22/include/opencl-c-base.h", directory: "", checksumkind: CSK_MD5, checksum: "be11a690c37450a0034f006875ffc62b")
!9 = !DIBasicType(name: "unsigned long", size: 64, encoding: DW_ATE_unsigned)
!10 = !DIDerivedType(tag: DW_TAG_pointer_type, baseType: !7, size: 64, dwarfAddressSpace: 3)
!11 = !DIDerivedType(tag: DW_TAG_pointer_type, baseType: !12, size: 64, dwarfAddressSpace: 3)
!12 = !DIDerivedType(tag: DW_TAG_typedef, name: "uint", file: !8, line: 38, baseType: !13)
!13 = !DIBasicType(name: "unsigned int", size: 32, encoding: DW_ATE_unsigned)
!14 = distinct !DICompileUnit(language: DW_LANG_OpenCL, file: !15, producer: "Debian clang version 22.1.8 (1~deb12u1)", isOptimized: true, runtimeVersion: 0, emissionKind: FullDebug, retainedTypes: !16, globals: !18, splitDebugInlining: false, nameTableKind: None)
!15 = !DIFile(filename: "<stdin>", directory: "", checksumkind: CSK_MD5, checksum: "34597eb686a94d727048cb8d6c62cfcb")
!16 = !{!12, !7, !17}
!17 = !DIBasicType(name: "int", size: 32, encoding: DW_ATE_signed)
!18 = !{!0, !19, !22}
!19 = !DIGlobalVariableExpression(var: !20, expr: !DIExpression(DW_OP_constu, 3, DW_OP_swap, DW_OP_xderef))
!20 = distinct !DIGlobalVariable(name: "tag", scope: !2, file: !3, line: 55, type: !21, isLocal: true, isDefinition: true)
!21 = !DIBasicType(name: "char", size: 8, encoding: DW_ATE_signed_char)
!22 = !DIGlobalVariableExpression(var: !23, expr: !DIExpression())
!23 = distinct !DIGlobalVariable(scope: null, file: !3, line: 81, type: !24, isLocal: true, isDefinition: true)
!24 = !DICompositeType(tag: DW_TAG_array_type, baseType: !21, size: 120, elements: !25)
!25 = !{!26}
!26 = !DISubrange(count: 15)
!27 = !{!28, !29, !30, !31, !33}
!28 = !DILocalVariable(name: "out", arg: 1, scope: !2, file: !3, line: 53, type: !6)
!29 = !DILocalVariable(name: "p", arg: 2, scope: !2, file: !3, line: 53, type: !10)
!30 = !DILocalVariable(name: "q", arg: 3, scope: !2, file: !3, line: 53, type: !11)
!31 = !DILocalVariable(name: "l", scope: !2, file: !3, line: 56, type: !32)
!32 = !DIDerivedType(tag: DW_TAG_typedef, name: "size_t", file: !8, line: 51, baseType: !9)
!33 = !DILocalVariable(name: "record", scope: !2, file: !3, line: 62, type: !6)
!34 = !DICompositeType(tag: DW_TAG_array_type, baseType: !7, size: 4096, elements: !35)
!35 = !{!36}
!36 = !DISubrange(count: 64)
!37 = !{i32 7, !"Dwarf Version", i32 5}
!38 = !{i32 2, !"Debug Info Version", i32 3}
!39 = !{i32 1, !"wchar_size", i32 4}
!40 = !{i32 3, i32 0}
!41 = !{!"Debian clang version 22.1.8 (1~deb12u1)"}
!42 = !{!43, !43, i64 0}
!43 = !{!"int", !44, i64 0}
!44 = !{!"omnipotent char", !45, i64 0}
!45 = !{!"Simple C/C++ TBAA"}
!46 = distinct !DISubprogram(name: "item_index", scope: !3, file: !3, line: 16, type: !47, scopeLine: 16, flags: DIFlagPrototyped | DIFlagAllCallsDescribed, spFlags: DISPFlagDefinition | DISPFlagOptimized, unit: !14)
!47 = !DISubroutineType(cc: DW_CC_LLVM_SpirFunction, types: !48)
!48 = !{!32}
!49 = !DILocation(line: 17, column: 12, scope: !46)
!50 = !DILocation(line: 17, column: 31, scope: !46)
!51 = !DILocation(line: 17, column: 29, scope: !46)
!52 = !DILocation(line: 17, column: 55, scope: !46)
!53 = !DILocation(line: 17, column: 53, scope: !46)
!54 = !DILocation(line: 18, column: 12, scope: !46)
!55 = !DILocation(line: 18, column: 31, scope: !46)
!56 = !DILocation(line: 18, column: 29, scope: !46)
!57 = !DILocation(line: 17, column: 74, scope: !46)
!58 = !DILocation(line: 18, column: 56, scope: !46)
!59 = !DILocation(line: 18, column: 54, scope: !46)
!60 = !DILocation(line: 19, column: 11, scope: !46)
!61 = !DILocation(line: 19, column: 30, scope: !46)
!62 = !DILocation(line: 19, column: 28, scope: !46)
!63 = !DILocation(line: 18, column: 75, scope: !46)
!64 = !DILocation(line: 17, column: 3, scope: !46)
!65 = !DISubprogram(name: "get_global_id", linkageName: "_Z13get_global_idj", scope: !66, file: !66, line: 6376, type: !67, flags: DIFlagPrototyped, spFlags: DISPFlagOptimized)
!66 = !DIFile(filename: "/usr/lib/llvm-22/lib/clang/22/include/opencl-c.h", directory: "", checksumkind: CSK_MD5, checksum: "ef4175a48ba92dd96739796a86f3ec2c")
!67 = !DISubroutineType(cc: DW_CC_LLVM_SpirFunction, types: !68)
!68 = !{!32, !12}
!69 = !DISubprogram(name: "get_global_offset", linkageName: "_Z17get_global_offsetj", scope: !66, file: !66, line: 6428, type: !67, flags: DIFlagPrototyped, spFlags: DISPFlagOptimized)
!70 = !DISubprogram(name: "get_global_size", linkageName: "_Z15get_global_sizej", scope: !66, file: !66, line: 6365, type: !67, flags: DIFlagPrototyped, spFlags: DISPFlagOptimized)
!71 = distinct !DISubprogram(name: "id_dump", scope: !3, file: !3, line: 24, type: !72, scopeLine: 24, flags: DIFlagPrototyped | DIFlagAllCallsDescribed, spFlags: DISPFlagDefinition | DISPFlagOptimized, unit: !14, retainedNodes: !74)
!72 = !DISubroutineType(cc: DW_CC_LLVM_DeviceKernel, types: !73)
!73 = !{null, !6}
!74 = !{!75}
!75 = !DILocalVariable(name: "out", arg: 1, scope: !71, file: !3, line: 24, type: !6)
!76 = !{i32 1}
!77 = !{!"none"}
!78 = !{!"ulong*"}
!79 = !{!""}
!80 = !{!"out"}
!81 = !{!82, !82, i64 0}
!82 = !{!"p1 long", !83, i64 0}
!83 = !{!"any pointer", !44, i64 0}
!84 = !DILocation(line: 24, column: 35, scope: !71)
!85 = !DILocation(line: 24, column: 40, scope: !71)
!86 = !DILocation(line: 39, column: 1, scope: !71)
!87 = distinct !DISubprogram(name: "id_dump", linkageName: "__clang_ocl_kern_imp_id_dump", scope: !3, file: !3, line: 24, type: !72, scopeLine: 24, flags: DIFlagPrototyped | DIFlagAllCallsDescribed, spFlags: DISPFlagDefinition | DISPFlagOptimized, unit: !14, retainedNodes: !88)
!88 = !{!89, !90, !91}
!89 = !DILocalVariable(name: "out", arg: 1, scope: !87, file: !3, line: 24, type: !6)
!90 = !DILocalVariable(name: "record", scope: !87, file: !3, line: 25, type: !6)
!91 = !DILocalVariable(name: "d", scope: !92, file: !3, line: 27, type: !12)
!92 = distinct !DILexicalBlock(scope: !87, file: !3, line: 27, column: 3)
!93 = !DILocation(line: 24, column: 35, scope: !87)
!94 = !DILocation(line: 25, column: 3, scope: !87)
!95 = !DILocation(line: 25, column: 17, scope: !87)
!96 = !DILocation(line: 25, column: 26, scope: !87)
!97 = !DILocation(line: 25, column: 32, scope: !87)
!98 = !DILocation(line: 25, column: 45, scope: !87)
!99 = !DILocation(line: 25, column: 30, scope: !87)
!100 = !DILocation(line: 26, column: 15, scope: !87)
!101 = !DILocation(line: 26, column: 3, scope: !87)
!102 = !DILocation(line: 26, column: 13, scope: !87)
!103 = !{!104, !104, i64 0}
!104 = !{!"long", !44, i64 0}
!105 = !DILocation(line: 27, column: 8, scope: !92)
!106 = !DILocation(line: 27, column: 13, scope: !92)
!107 = !DILocation(line: 27, column: 20, scope: !108)
!108 = distinct !DILexicalBlock(scope: !92, file: !3, line: 27, column: 3)
!109 = !DILocation(line: 27, column: 22, scope: !108)
!110 = !DILocation(line: 27, column: 3, scope: !92)
!111 = !DILocation(line: 27, column: 3, scope: !108)
!112 = !DILocation(line: 28, column: 35, scope: !113)
!113 = distinct !DILexicalBlock(scope: !108, file: !3, line: 27, column: 32)
!114 = !DILocation(line: 28, column: 21, scope: !113)
!115 = !DILocation(line: 28, column: 5, scope: !113)
!116 = !DILocation(line: 28, column: 16, scope: !113)
!117 = !DILocation(line: 28, column: 14, scope: !113)
!118 = !DILocation(line: 28, column: 19, scope: !113)
!119 = !DILocation(line: 29, column: 34, scope: !113)
!120 = !DILocation(line: 29, column: 21, scope: !113)
!121 = !DILocation(line: 29, column: 5, scope: !113)
!122 = !DILocation(line: 29, column: 16, scope: !113)
!123 = !DILocation(line: 29, column: 14, scope: !113)
!124 = !DILocation(line: 29, column: 19, scope: !113)
!125 = !DILocation(line: 30, column: 34, scope: !113)
!126 = !DILocation(line: 30, column: 21, scope: !113)
!127 = !DILocation(line: 30, column: 5, scope: !113)
!128 = !DILocation(line: 30, column: 16, scope: !113)
!129 = !DILocation(line: 30, column: 14, scope: !113)
!130 = !DILocation(line: 30, column: 19, scope: !113)
!131 = !DILocation(line: 31, column: 38, scope: !113)
!132 = !DILocation(line: 31, column: 22, scope: !113)
!133 = !DILocation(line: 31, column: 5, scope: !113)
!134 = !DILocation(line: 31, column: 17, scope: !113)
!135 = !DILocation(line: 31, column: 15, scope: !113)
!136 = !DILocation(line: 31, column: 20, scope: !113)
!137 = !DILocation(line: 32, column: 37, scope: !113)
!138 = !DILocation(line: 32, column: 22, scope: !113)
!139 = !DILocation(line: 32, column: 5, scope: !113)
!140 = !DILocation(line: 32, column: 17, scope: !113)
!141 = !DILocation(line: 32, column: 15, scope: !113)
!142 = !DILocation(line: 32, column: 20, scope: !113)
!143 = !DILocation(line: 33, column: 42, scope: !113)
!144 = !DILocation(line: 33, column: 22, scope: !113)
!145 = !DILocation(line: 33, column: 5, scope: !113)
!146 = !DILocation(line: 33, column: 17, scope: !113)
!147 = !DILocation(line: 33, column: 15, scope: !113)
!148 = !DILocation(line: 33, column: 20, scope: !113)
!149 = !DILocation(line: 34, column: 37, scope: !113)
!150 = !DILocation(line: 34, column: 22, scope: !113)
!151 = !DILocation(line: 34, column: 5, scope: !113)
!152 = !DILocation(line: 34, column: 17, scope: !113)
!153 = !DILocation(line: 34, column: 15, scope: !113)
!154 = !DILocation(line: 34, column: 20, scope: !113)
!155 = !DILocation(line: 35, column: 40, scope: !113)
!156 = !DILocation(line: 35, column: 22, scope: !113)
!157 = !DILocation(line: 35, column: 5, scope: !113)
!158 = !DILocation(line: 35, column: 17, scope: !113)
!159 = !DILocation(line: 35, column: 15, scope: !113)
!160 = !DILocation(line: 35, column: 20, scope: !113)
!161 = !DILocation(line: 36, column: 3, scope: !113)
!162 = !DILocation(line: 27, column: 27, scope: !108)
!163 = distinct !{!163, !110, !164}
!164 = !DILocation(line: 36, column: 3, scope: !92)
!165 = !DILocation(line: 37, column: 16, scope: !87)
!166 = !DILocation(line: 37, column: 3, scope: !87)
!167 = !DILocation(line: 37, column: 14, scope: !87)
!168 = !DILocation(line: 38, column: 16, scope: !87)
!169 = !DILocation(line: 38, column: 3, scope: !87)
!170 = !DILocation(line: 38, column: 14, scope: !87)
!171 = !DILocation(line: 39, column: 1, scope: !87)
!172 = distinct !DISubprogram(name: "vector_add", scope: !3, file: !3, line: 41, type: !173, scopeLine: 42, flags: DIFlagPrototyped | DIFlagAllCallsDescribed, spFlags: DISPFlagDefinition | DISPFlagOptimized, unit: !14, retainedNodes: !178)
!173 = !DISubroutineType(cc: DW_CC_LLVM_DeviceKernel, types: !174)
!174 = !{null, !175, !175, !177, !12}
!175 = !DIDerivedType(tag: DW_TAG_pointer_type, baseType: !176, size: 64, dwarfAddressSpace: 1)
!176 = !DIDerivedType(tag: DW_TAG_const_type, baseType: !17)
!177 = !DIDerivedType(tag: DW_TAG_pointer_type, baseType: !17, size: 64, dwarfAddressSpace: 1)
!178 = !{!179, !180, !181, !182}
!179 = !DILocalVariable(name: "a", arg: 1, scope: !172, file: !3, line: 41, type: !175)
!180 = !DILocalVariable(name: "b", arg: 2, scope: !172, file: !3, line: 41, type: !175)
!181 = !DILocalVariable(name: "c", arg: 3, scope: !172, file: !3, line: 41, type: !177)
!182 = !DILocalVariable(name: "n", arg: 4, scope: !172, file: !3, line: 42, type: !12)
!183 = !{i32 1, i32 1, i32 1, i32 0}
!184 = !{!"none", !"none", !"none", !"none"}
!185 = !{!"int*", !"int*", !"int*", !"uint"}
!186 = !{!"const", !"const", !"", !""}
!187 = !{!"a", !"b", !"c", !"n"}
!188 = !{!189, !189, i64 0}
!189 = !{!"p1 int", !83, i64 0}
!190 = !DILocation(line: 41, column: 42, scope: !172)
!191 = !DILocation(line: 41, column: 63, scope: !172)
!192 = !DILocation(line: 41, column: 78, scope: !172)
!193 = !DILocation(line: 42, column: 29, scope: !172)
!194 = !DILocation(line: 42, column: 32, scope: !172)
!195 = !DILocation(line: 46, column: 1, scope: !172)
!196 = distinct !DISubprogram(name: "vector_add", linkageName: "__clang_ocl_kern_imp_vector_add", scope: !3, file: !3, line: 41, type: !173, scopeLine: 42, flags: DIFlagPrototyped | DIFlagAllCallsDescribed, spFlags: DISPFlagDefinition | DISPFlagOptimized, unit: !14, retainedNodes: !197)
!197 = !{!198, !199, !200, !201, !202}
!198 = !DILocalVariable(name: "a", arg: 1, scope: !196, file: !3, line: 41, type: !175)
!199 = !DILocalVariable(name: "b", arg: 2, scope: !196, file: !3, line: 41, type: !175)
!200 = !DILocalVariable(name: "c", arg: 3, scope: !196, file: !3, line: 41, type: !177)
!201 = !DILocalVariable(name: "n", arg: 4, scope: !196, file: !3, line: 42, type: !12)
!202 = !DILocalVariable(name: "i", scope: !196, file: !3, line: 43, type: !32)
!203 = !DILocation(line: 41, column: 42, scope: !196)
!204 = !DILocation(line: 41, column: 63, scope: !196)
!205 = !DILocation(line: 41, column: 78, scope: !196)
!206 = !DILocation(line: 42, column: 29, scope: !196)
!207 = !DILocation(line: 43, column: 3, scope: !196)
!208 = !DILocation(line: 43, column: 10, scope: !196)
!209 = !DILocation(line: 43, column: 14, scope: !196)
!210 = !DILocation(line: 44, column: 7, scope: !211)
!211 = distinct !DILexicalBlock(scope: !196, file: !3, line: 44, column: 7)
!212 = !DILocation(line: 44, column: 11, scope: !211)
!213 = !DILocation(line: 44, column: 9, scope: !211)
!214 = !DILocation(line: 45, column: 12, scope: !211)
!215 = !DILocation(line: 45, column: 14, scope: !211)
!216 = !DILocation(line: 45, column: 19, scope: !211)
!217 = !DILocation(line: 45, column: 21, scope: !211)
!218 = !DILocation(line: 45, column: 17, scope: !211)
!219 = !DILocation(line: 45, column: 5, scope: !211)
!220 = !DILocation(line: 45, column: 7, scope: !211)
!221 = !DILocation(line: 45, column: 10, scope: !211)
!222 = !DILocation(line: 46, column: 1, scope: !196)
!223 = distinct !DISubprogram(name: "locals", scope: !3, file: !3, line: 53, type: !4, scopeLine: 53, flags: DIFlagPrototyped | DIFlagAllCallsDescribed, spFlags: DISPFlagDefinition | DISPFlagOptimized, unit: !14, retainedNodes: !224)
!224 = !{!225, !226, !227}
!225 = !DILocalVariable(name: "out", arg: 1, scope: !223, file: !3, line: 53, type: !6)
!226 = !DILocalVariable(name: "p", arg: 2, scope: !223, file: !3, line: 53, type: !10)
!227 = !DILocalVariable(name: "q", arg: 3, scope: !223, file: !3, line: 53, type: !11)
!228 = !{i32 1, i32 3, i32 3}
!229 = !{!"none", !"none", !"none"}
!230 = !{!"ulong*", !"ulong*", !"uint*"}
!231 = !{!"", !"", !""}
!232 = !{!"out", !"p", !"q"}
!233 = !DILocation(line: 53, column: 34, scope: !223)
!234 = !DILocation(line: 53, column: 52, scope: !223)
!235 = !DILocation(line: 53, column: 67, scope: !223)
!236 = !DILocation(line: 53, column: 70, scope: !223)
!237 = !DILocation(line: 69, column: 1, scope: !223)
!238 = !DILocation(line: 53, column: 34, scope: !2)
!239 = !DILocation(line: 53, column: 52, scope: !2)
!240 = !DILocation(line: 53, column: 67, scope: !2)
!241 = !DILocation(line: 56, column: 3, scope: !2)
!242 = !DILocation(line: 56, column: 10, scope: !2)
!243 = !DILocation(line: 56, column: 15, scope: !2)
!244 = !DILocation(line: 56, column: 33, scope: !2)
!245 = !DILocation(line: 56, column: 31, scope: !2)
!246 = !DILocation(line: 56, column: 53, scope: !2)
!247 = !DILocation(line: 56, column: 51, scope: !2)
!248 = !DILocation(line: 57, column: 18, scope: !2)
!249 = !DILocation(line: 56, column: 70, scope: !2)
!250 = !DILocation(line: 57, column: 38, scope: !2)
!251 = !DILocation(line: 57, column: 36, scope: !2)
!252 = !DILocation(line: 58, column: 16, scope: !2)
!253 = !DILocation(line: 58, column: 18, scope: !2)
!254 = !DILocation(line: 58, column: 11, scope: !2)
!255 = !DILocation(line: 58, column: 3, scope: !2)
!256 = !DILocation(line: 58, column: 14, scope: !2)
!257 = !DILocation(line: 59, column: 10, scope: !2)
!258 = !DILocation(line: 59, column: 12, scope: !2)
!259 = !DILocation(line: 59, column: 3, scope: !2)
!260 = !DILocation(line: 59, column: 5, scope: !2)
!261 = !DILocation(line: 59, column: 8, scope: !2)
!262 = !DILocation(line: 60, column: 16, scope: !2)
!263 = !DILocation(line: 60, column: 10, scope: !2)
!264 = !DILocation(line: 60, column: 18, scope: !2)
!265 = !DILocation(line: 60, column: 3, scope: !2)
!266 = !DILocation(line: 60, column: 5, scope: !2)
!267 = !DILocation(line: 60, column: 8, scope: !2)
!268 = !DILocation(line: 61, column: 7, scope: !2)
!269 = !{!44, !44, i64 0}
!270 = !DILocation(line: 62, column: 3, scope: !2)
!271 = !DILocation(line: 62, column: 17, scope: !2)
!272 = !DILocation(line: 62, column: 26, scope: !2)
!273 = !DILocation(line: 62, column: 32, scope: !2)
!274 = !DILocation(line: 62, column: 45, scope: !2)
!275 = !DILocation(line: 62, column: 30, scope: !2)
!276 = !DILocation(line: 63, column: 23, scope: !2)
!277 = !DILocation(line: 63, column: 15, scope: !2)
!278 = !DILocation(line: 63, column: 28, scope: !2)
!279 = !DILocation(line: 63, column: 30, scope: !2)
!280 = !DILocation(line: 63, column: 26, scope: !2)
!281 = !DILocation(line: 63, column: 35, scope: !2)
!282 = !DILocation(line: 63, column: 37, scope: !2)
!283 = !DILocation(line: 63, column: 33, scope: !2)
!284 = !DILocation(line: 63, column: 42, scope: !2)
!285 = !DILocation(line: 63, column: 40, scope: !2)
!286 = !DILocation(line: 63, column: 3, scope: !2)
!287 = !DILocation(line: 63, column: 13, scope: !2)
!288 = !DILocation(line: 64, column: 3, scope: !2)
!289 = !DILocation(line: 64, column: 13, scope: !2)
!290 = !DILocation(line: 65, column: 22, scope: !2)
!291 = !DILocation(line: 65, column: 15, scope: !2)
!292 = !DILocation(line: 65, column: 3, scope: !2)
!293 = !DILocation(line: 65, column: 13, scope: !2)
!294 = !DILocation(line: 66, column: 22, scope: !2)
!295 = !DILocation(line: 66, column: 15, scope: !2)
!296 = !DILocation(line: 66, column: 3, scope: !2)
!297 = !DILocation(line: 66, column: 13, scope: !2)
!298 = !DILocation(line: 67, column: 3, scope: !2)
!299 = !DILocation(line: 67, column: 13, scope: !2)
!300 = !DILocation(line: 68, column: 15, scope: !2)
!301 = !DILocation(line: 68, column: 3, scope: !2)
!302 = !DILocation(line: 68, column: 13, scope: !2)
!303 = !DILocation(line: 69, column: 1, scope: !2)
!304 = distinct !DISubprogram(name: "helper_ids", scope: !3, file: !3, line: 72, type: !305, scopeLine: 72, flags: DIFlagPrototyped | DIFlagAllCallsDescribed, spFlags: DISPFlagDefinition | DISPFlagOptimized, unit: !14, retainedNodes: !307)
!305 = !DISubroutineType(cc: DW_CC_LLVM_SpirFunction, types: !306)
!306 = !{!7, !7}
!307 = !{!308}
!308 = !DILocalVariable(name: "x", arg: 1, scope: !304, file: !3, line: 72, type: !7)
!309 = !DILocation(line: 72, column: 50, scope: !304)
!310 = !DILocation(line: 73, column: 10, scope: !304)
!311 = !DILocation(line: 73, column: 12, scope: !304)
!312 = !DILocation(line: 73, column: 24, scope: !304)
!313 = !DILocation(line: 73, column: 40, scope: !304)
!314 = !DILocation(line: 73, column: 22, scope: !304)
!315 = !DILocation(line: 73, column: 49, scope: !304)
!316 = !DILocation(line: 73, column: 47, scope: !304)
!317 = !DILocation(line: 73, column: 3, scope: !304)
!318 = !DISubprogram(name: "get_local_id", linkageName: "_Z12get_local_idj", scope: !66, file: !66, line: 6400, type: !67, flags: DIFlagPrototyped, spFlags: DISPFlagOptimized)
!319 = distinct !DISubprogram(name: "helper_caller", scope: !3, file: !3, line: 76, type: !72, scopeLine: 76, flags: DIFlagPrototyped | DIFlagAllCallsDescribed, spFlags: DISPFlagDefinition | DISPFlagOptimized, unit: !14, retainedNodes: !320)
!320 = !{!321}
!321 = !DILocalVariable(name: "out", arg: 1, scope: !319, file: !3, line: 76, type: !6)
!322 = !DILocation(line: 76, column: 41, scope: !319)
!323 = !DILocation(line: 76, column: 46, scope: !319)
!324 = !DILocation(line: 78, column: 1, scope: !319)
!325 = distinct !DISubprogram(name: "helper_caller", linkageName: "__clang_ocl_kern_imp_helper_caller", scope: !3, file: !3, line: 76, type: !72, scopeLine: 76, flags: DIFlagPrototyped | DIFlagAllCallsDescribed, spFlags: DISPFlagDefinition | DISPFlagOptimized, unit: !14, retainedNodes: !326)
!326 = !{!327}
!327 = !DILocalVariable(name: "out", arg: 1, scope: !325, file: !3, line: 76, type: !6)
!328 = !DILocation(line: 76, column: 41, scope: !325)
!329 = !DILocation(line: 77, column: 34, scope: !325)
!330 = !DILocation(line: 77, column: 23, scope: !325)
!331 = !DILocation(line: 77, column: 3, scope: !325)
!332 = !DILocation(line: 77, column: 7, scope: !325)
!333 = !DILocation(line: 77, column: 21, scope: !325)
!334 = !DILocation(line: 78, column: 1, scope: !325)
!335 = distinct !DISubprogram(name: "prints", scope: !3, file: !3, line: 80, type: !336, scopeLine: 80, flags: DIFlagPrototyped | DIFlagAllCallsDescribed, spFlags: DISPFlagDefinition | DISPFlagOptimized, unit: !14)
!336 = !DISubroutineType(cc: DW_CC_LLVM_DeviceKernel, types: !337)
!337 = !{null}
!338 = !{}
!339 = !DILocation(line: 80, column: 26, scope: !335)
!340 = !DILocation(line: 83, column: 1, scope: !335)
!341 = distinct !DISubprogram(name: "prints", linkageName: "__clang_ocl_kern_imp_prints", scope: !3, file: !3, line: 80, type: !336, scopeLine: 80, flags: DIFlagPrototyped | DIFlagAllCallsDescribed, spFlags: DISPFlagDefinition | DISPFlagOptimized, unit: !14)
!342 = !DILocation(line: 81, column: 34, scope: !341)
!343 = !DILocation(line: 81, column: 29, scope: !341)
!344 = !DILocation(line: 81, column: 57, scope: !341)
!345 = !DILocation(line: 81, column: 52, scope: !341)
!346 = !DILocation(line: 82, column: 15, scope: !341)
!347 = !DILocation(line: 82, column: 10, scope: !341)
!348 = !DILocation(line: 81, column: 3, scope: !341)
!349 = !DILocation(line: 83, column: 1, scope: !341)
!350 = !DISubprogram(name: "get_work_dim", linkageName: "_Z12get_work_dimv", scope: !66, file: !66, line: 6354, type: !351, flags: DIFlagPrototyped, spFlags: DISPFlagOptimized)
!351 = !DISubroutineType(cc: DW_CC_LLVM_SpirFunction, types: !352)
!352 = !{!12}
!353 = !DISubprogram(name: "get_group_id", linkageName: "_Z12get_group_idj", scope: !66, file: !66, line: 6418, type: !67, flags: DIFlagPrototyped, spFlags: DISPFlagOptimized)
!354 = !DISubprogram(name: "get_local_size", linkageName: "_Z14get_local_sizej", scope: !66, file: !66, line: 6390, type: !67, flags: DIFlagPrototyped, spFlags: DISPFlagOptimized)
!355 = !DISubprogram(name: "get_enqueued_local_size", linkageName: "_Z23get_enqueued_local_sizej", scope: !66, file: !66, line: 6431, type: !67, flags: DIFlagPrototyped, spFlags: DISPFlagOptimized)
!356 = !DISubprogram(name: "get_num_groups", linkageName: "_Z14get_num_groupsj", scope: !66, file: !66, line: 6409, type: !67, flags: DIFlagPrototyped, spFlags: DISPFlagOptimized)
!357 = !DISubprogram(name: "get_global_linear_id", linkageName: "_Z20get_global_linear_idv", scope: !66, file: !66, line: 6432, type: !47, flags: DIFlagPrototyped, spFlags: DISPFlagOptimized)
!358 = !DISubprogram(name: "get_local_linear_id", linkageName: "_Z19get_local_linear_idv", scope: !66, file: !66, line: 6433, type: !47, flags: DIFlagPrototyped, spFlags: DISPFlagOptimized)
!359 = !DISubprogram(name: "printf", scope: !8, file: !8, line: 613, type: !360, flags: DIFlagPrototyped, spFlags: DISPFlagOptimized)
!360 = !DISubroutineType(cc: DW_CC_LLVM_SpirFunction, types: !361)
!361 = !{!17, !362, null}
!362 = !DIDerivedType(tag: DW_TAG_pointer_type, baseType: !363, size: 64, dwarfAddressSpace: 2)
!363 = !DIDerivedType(tag: DW_TAG_const_type, baseType: !21)
