; ModuleID = 'barrier_cfgs.cl'
source_filename = "barrier_cfgs.cl"
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_kernel void @irreducible(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out, ptr addrspace(3) noundef align 4 %l, i32 noundef %n) #0 !kernel_arg_addr_space !3 !kernel_arg_access_qual !4 !kernel_arg_type !5 !kernel_arg_base_type !5 !kernel_arg_type_qual !6 !kernel_arg_name !7 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %l.addr = alloca ptr addrspace(3), align 8
  %n.addr = alloca i32, align 4
  store ptr addrspace(1) %in, ptr %in.addr, align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8
  store ptr addrspace(3) %l, ptr %l.addr, align 8
  store i32 %n, ptr %n.addr, align 4
  %0 = load ptr addrspace(1), ptr %in.addr, align 8
  %1 = load ptr addrspace(1), ptr %out.addr, align 8
  %2 = load ptr addrspace(3), ptr %l.addr, align 8
  %3 = load i32, ptr %n.addr, align 4
  call spir_func void @__clang_ocl_kern_imp_irreducible(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, ptr addrspace(3) noundef align 4 %2, i32 noundef %3) #3
  ret void
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_func void @__clang_ocl_kern_imp_irreducible(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out, ptr addrspace(3) noundef align 4 %l, i32 noundef %n) #0 !kernel_arg_addr_space !3 !kernel_arg_access_qual !4 !kernel_arg_type !5 !kernel_arg_base_type !5 !kernel_arg_type_qual !6 !kernel_arg_name !7 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %l.addr = alloca ptr addrspace(3), align 8
  %n.addr = alloca i32, align 4
  %lid = alloca i64, align 8
  %size = alloca i64, align 8
  %s = alloca i32, align 4
  %i = alloca i32, align 4
  store ptr addrspace(1) %in, ptr %in.addr, align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8
  store ptr addrspace(3) %l, ptr %l.addr, align 8
  store i32 %n, ptr %n.addr, align 4
  %call = call spir_func i64 @_Z19get_local_linear_idv() #4
  store i64 %call, ptr %lid, align 8
  %call1 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 0) #5
  %call2 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 1) #5
  %mul = mul i64 %call1, %call2
  %call3 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 2) #5
  %mul4 = mul i64 %mul, %call3
  store i64 %mul4, ptr %size, align 8
  %0 = load ptr addrspace(1), ptr %in.addr, align 8
  %call5 = call spir_func i64 @_Z20get_global_linear_idv() #4
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %0, i64 %call5
  %1 = load i32, ptr addrspace(1) %arrayidx, align 4
  store i32 %1, ptr %s, align 4
  store i32 0, ptr %i, align 4
  %2 = load i32, ptr %n.addr, align 4
  %cmp = icmp sgt i32 %2, 0
  br i1 %cmp, label %if.then, label %if.end

if.then:                                          ; preds = %entry
  br label %a

if.end:                                           ; preds = %entry
  br label %b

a:                                                ; preds = %if.then17, %if.then
  %3 = load i32, ptr %s, align 4
  %4 = load ptr addrspace(3), ptr %l.addr, align 8
  %5 = load i64, ptr %lid, align 8
  %arrayidx6 = getelementptr inbounds nuw i32, ptr addrspace(3) %4, i64 %5
  store i32 %3, ptr addrspace(3) %arrayidx6, align 4
  call spir_func void @_Z7barrierj(i32 noundef 1) #4
  %6 = load ptr addrspace(3), ptr %l.addr, align 8
  %7 = load i64, ptr %lid, align 8
  %add = add i64 %7, 1
  %8 = load i64, ptr %size, align 8
  %rem = urem i64 %add, %8
  %arrayidx7 = getelementptr inbounds nuw i32, ptr addrspace(3) %6, i64 %rem
  %9 = load i32, ptr addrspace(3) %arrayidx7, align 4
  %10 = load i32, ptr %s, align 4
  %add8 = add nsw i32 %10, %9
  store i32 %add8, ptr %s, align 4
  call spir_func void @_Z7barrierj(i32 noundef 1) #4
  %11 = load i32, ptr %i, align 4
  %add9 = add nsw i32 %11, 1
  store i32 %add9, ptr %i, align 4
  %12 = load i32, ptr %i, align 4
  %13 = load i32, ptr %n.addr, align 4
  %cmp10 = icmp sge i32 %12, %13
  br i1 %cmp10, label %if.then11, label %if.end12

if.then11:                                        ; preds = %a
  br label %done

if.end12:                                         ; preds = %a
  br label %b

b:                                                ; preds = %if.end12, %if.end
  call spir_func void @_Z7barrierj(i32 noundef 1) #4
  %14 = load i32, ptr %s, align 4
  %mul13 = mul nsw i32 %14, 3
  %15 = load i64, ptr %lid, align 8
  %conv = trunc i64 %15 to i32
  %sub = sub nsw i32 %mul13, %conv
  store i32 %sub, ptr %s, align 4
  %16 = load i32, ptr %i, align 4
  %add14 = add nsw i32 %16, 2
  store i32 %add14, ptr %i, align 4
  %17 = load i32, ptr %i, align 4
  %18 = load i32, ptr %n.addr, align 4
  %cmp15 = icmp slt i32 %17, %18
  br i1 %cmp15, label %if.then17, label %if.end18

if.then17:                                        ; preds = %b
  br label %a

if.end18:                                         ; preds = %b
  br label %done

done:                                             ; preds = %if.end18, %if.then11
  %19 = load i32, ptr %s, align 4
  %20 = load ptr addrspace(1), ptr %out.addr, align 8
  %call19 = call spir_func i64 @_Z20get_global_linear_idv() #4
  %arrayidx20 = getelementptr inbounds nuw i32, ptr addrspace(1) %20, i64 %call19
  store i32 %19, ptr addrspace(1) %arrayidx20, align 4
  ret void
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_kernel void @switch_barrier(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out, ptr addrspace(3) noundef align 4 %l, i32 noundef %mode) #0 !kernel_arg_addr_space !3 !kernel_arg_access_qual !4 !kernel_arg_type !5 !kernel_arg_base_type !5 !kernel_arg_type_qual !6 !kernel_arg_name !8 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %l.addr = alloca ptr addrspace(3), align 8
  %mode.addr = alloca i32, align 4
  store ptr addrspace(1) %in, ptr %in.addr, align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8
  store ptr addrspace(3) %l, ptr %l.addr, align 8
  store i32 %mode, ptr %mode.addr, align 4
  %0 = load ptr addrspace(1), ptr %in.addr, align 8
  %1 = load ptr addrspace(1), ptr %out.addr, align 8
  %2 = load ptr addrspace(3), ptr %l.addr, align 8
  %3 = load i32, ptr %mode.addr, align 4
  call spir_func void @__clang_ocl_kern_imp_switch_barrier(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, ptr addrspace(3) noundef align 4 %2, i32 noundef %3) #3
  ret void
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_func void @__clang_ocl_kern_imp_switch_barrier(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out, ptr addrspace(3) noundef align 4 %l, i32 noundef %mode) #0 !kernel_arg_addr_space !3 !kernel_arg_access_qual !4 !kernel_arg_type !5 !kernel_arg_base_type !5 !kernel_arg_type_qual !6 !kernel_arg_name !8 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %l.addr = alloca ptr addrspace(3), align 8
  %mode.addr = alloca i32, align 4
  %lid = alloca i64, align 8
  %size = alloca i64, align 8
  %v = alloca i32, align 4
  store ptr addrspace(1) %in, ptr %in.addr, align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8
  store ptr addrspace(3) %l, ptr %l.addr, align 8
  store i32 %mode, ptr %mode.addr, align 4
  %call = call spir_func i64 @_Z19get_local_linear_idv() #4
  store i64 %call, ptr %lid, align 8
  %call1 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 0) #5
  %call2 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 1) #5
  %mul = mul i64 %call1, %call2
  %call3 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 2) #5
  %mul4 = mul i64 %mul, %call3
  store i64 %mul4, ptr %size, align 8
  %0 = load ptr addrspace(1), ptr %in.addr, align 8
  %call5 = call spir_func i64 @_Z20get_global_linear_idv() #4
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %0, i64 %call5
  %1 = load i32, ptr addrspace(1) %arrayidx, align 4
  store i32 %1, ptr %v, align 4
  %2 = load i32, ptr %mode.addr, align 4
  switch i32 %2, label %sw.default [
    i32 0, label %sw.bb
    i32 1, label %sw.bb9
  ]

sw.bb:                                            ; preds = %entry
  %3 = load i32, ptr %v, align 4
  %4 = load ptr addrspace(3), ptr %l.addr, align 8
  %5 = load i64, ptr %lid, align 8
  %arrayidx6 = getelementptr inbounds nuw i32, ptr addrspace(3) %4, i64 %5
  store i32 %3, ptr addrspace(3) %arrayidx6, align 4
  call spir_func void @_Z7barrierj(i32 noundef 1) #4
  %6 = load ptr addrspace(3), ptr %l.addr, align 8
  %7 = load i64, ptr %size, align 8
  %sub = sub i64 %7, 1
  %8 = load i64, ptr %lid, align 8
  %sub7 = sub i64 %sub, %8
  %arrayidx8 = getelementptr inbounds nuw i32, ptr addrspace(3) %6, i64 %sub7
  %9 = load i32, ptr addrspace(3) %arrayidx8, align 4
  store i32 %9, ptr %v, align 4
  br label %sw.epilog

sw.bb9:                                           ; preds = %entry
  call spir_func void @_Z7barrierj(i32 noundef 1) #4
  %10 = load i64, ptr %lid, align 8
  %conv = trunc i64 %10 to i32
  %11 = load i32, ptr %v, align 4
  %add = add nsw i32 %11, %conv
  store i32 %add, ptr %v, align 4
  br label %sw.epilog

sw.default:                                       ; preds = %entry
  %12 = load i32, ptr %v, align 4
  %sub10 = sub nsw i32 0, %12
  store i32 %sub10, ptr %v, align 4
  br label %sw.epilog

sw.epilog:                                        ; preds = %sw.default, %sw.bb9, %sw.bb
  call spir_func void @_Z7barrierj(i32 noundef 1) #4
  %13 = load i32, ptr %v, align 4
  %14 = load ptr addrspace(1), ptr %out.addr, align 8
  %call11 = call spir_func i64 @_Z20get_global_linear_idv() #4
  %arrayidx12 = getelementptr inbounds nuw i32, ptr addrspace(1) %14, i64 %call11
  store i32 %13, ptr addrspace(1) %arrayidx12, align 4
  ret void
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_kernel void @adjacent_barriers(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out) #0 !kernel_arg_addr_space !9 !kernel_arg_access_qual !10 !kernel_arg_type !11 !kernel_arg_base_type !11 !kernel_arg_type_qual !12 !kernel_arg_name !13 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %in, ptr %in.addr, align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8
  %0 = load ptr addrspace(1), ptr %in.addr, align 8
  %1 = load ptr addrspace(1), ptr %out.addr, align 8
  call spir_func void @__clang_ocl_kern_imp_adjacent_barriers(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1) #3
  ret void
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_func void @__clang_ocl_kern_imp_adjacent_barriers(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out) #0 !kernel_arg_addr_space !9 !kernel_arg_access_qual !10 !kernel_arg_type !11 !kernel_arg_base_type !11 !kernel_arg_type_qual !12 !kernel_arg_name !13 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %v = alloca i32, align 4
  store ptr addrspace(1) %in, ptr %in.addr, align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8
  call spir_func void @_Z7barrierj(i32 noundef 1) #4
  %0 = load ptr addrspace(1), ptr %in.addr, align 8
  %call = call spir_func i64 @_Z20get_global_linear_idv() #4
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %0, i64 %call
  %1 = load i32, ptr addrspace(1) %arrayidx, align 4
  %mul = mul nsw i32 %1, 2
  store i32 %mul, ptr %v, align 4
  call spir_func void @_Z7barrierj(i32 noundef 1) #4
  call spir_func void @_Z7barrierj(i32 noundef 2) #4
  call spir_func void @_Z18work_group_barrierj12memory_scope(i32 noundef 1, i32 noundef 1) #4
  %2 = load i32, ptr %v, align 4
  %add = add nsw i32 %2, 1
  %3 = load ptr addrspace(1), ptr %out.addr, align 8
  %call1 = call spir_func i64 @_Z20get_global_linear_idv() #4
  %arrayidx2 = getelementptr inbounds nuw i32, ptr addrspace(1) %3, i64 %call1
  store i32 %add, ptr addrspace(1) %arrayidx2, align 4
  ret void
}

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z19get_local_linear_idv() #1

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z14get_local_sizej(i32 noundef) #2

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z20get_global_linear_idv() #1

; Function Attrs: convergent nounwind
declare spir_func void @_Z7barrierj(i32 noundef) #1

; Function Attrs: convergent nounwind
declare spir_func void @_Z18work_group_barrierj12memory_scope(i32 noundef, i32 noundef) #1

attributes #0 = { convergent noinline norecurse nounwind optnone "no-trapping-math"="true" "stack-protector-buffer-size"="8" "uniform-work-group-size"="false" }
attributes #1 = { convergent nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #2 = { convergent nounwind willreturn memory(none) "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #3 = { convergent nounwind "uniform-work-group-size"="false" }
attributes #4 = { convergent nounwind }
attributes #5 = { convergent nounwind willreturn memory(none) }

!llvm.module.flags = !{!0}
!opencl.ocl.version = !{!1}
!opencl.spir.version = !{!1}
!llvm.ident = !{!2}

!0 = !{i32 1, !"wchar_size", i32 4}
!1 = !{i32 3, i32 0}
!2 = !{!"Debian clang version 22.1.8 (1~deb12u1)"}
!3 = !{i32 1, i32 1, i32 3, i32 0}
!4 = !{!"none", !"none", !"none", !"none"}
!5 = !{!"int*", !"int*", !"int*", !"int"}
!6 = !{!"const", !"", !"", !""}
!7 = !{!"in", !"out", !"l", !"n"}
!8 = !{!"in", !"out", !"l", !"mode"}
!9 = !{i32 1, i32 1}
!10 = !{!"none", !"none"}
!11 = !{!"int*", !"int*"}
!12 = !{!"const", !""}
!13 = !{!"in", !"out"}
