; ModuleID = 'barrier_calls.cl'
source_filename = "barrier_calls.cl"
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_func i32 @neighbour_sum(i32 noundef %v, ptr addrspace(3) noundef %l) #0 {
entry:
  %v.addr = alloca i32, align 4
  %l.addr = alloca ptr addrspace(3), align 8
  %lid = alloca i64, align 8
  %n = alloca i64, align 8
  %r = alloca i32, align 4
  store i32 %v, ptr %v.addr, align 4
  store ptr addrspace(3) %l, ptr %l.addr, align 8
  %call = call spir_func i64 @_Z19get_local_linear_idv() #4
  store i64 %call, ptr %lid, align 8
  %call1 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 0) #5
  %call2 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 1) #5
  %mul = mul i64 %call1, %call2
  %call3 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 2) #5
  %mul4 = mul i64 %mul, %call3
  store i64 %mul4, ptr %n, align 8
  %0 = load i32, ptr %v.addr, align 4
  %1 = load ptr addrspace(3), ptr %l.addr, align 8
  %2 = load i64, ptr %lid, align 8
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(3) %1, i64 %2
  store i32 %0, ptr addrspace(3) %arrayidx, align 4
  call spir_func void @_Z7barrierj(i32 noundef 1) #4
  %3 = load ptr addrspace(3), ptr %l.addr, align 8
  %4 = load i64, ptr %lid, align 8
  %add = add i64 %4, 1
  %5 = load i64, ptr %n, align 8
  %rem = urem i64 %add, %5
  %arrayidx5 = getelementptr inbounds nuw i32, ptr addrspace(3) %3, i64 %rem
  %6 = load i32, ptr addrspace(3) %arrayidx5, align 4
  %7 = load i32, ptr %v.addr, align 4
  %add6 = add nsw i32 %6, %7
  store i32 %add6, ptr %r, align 4
  call spir_func void @_Z7barrierj(i32 noundef 1) #4
  %8 = load i32, ptr %r, align 4
  ret i32 %8
}

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z19get_local_linear_idv() #1

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z14get_local_sizej(i32 noundef) #2

; Function Attrs: convergent nounwind
declare spir_func void @_Z7barrierj(i32 noundef) #1

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_kernel void @call_values(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out, ptr addrspace(3) noundef align 4 %l) #3 !kernel_arg_addr_space !3 !kernel_arg_access_qual !4 !kernel_arg_type !5 !kernel_arg_base_type !5 !kernel_arg_type_qual !6 !kernel_arg_name !7 {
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
  call spir_func void @__clang_ocl_kern_imp_call_values(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, ptr addrspace(3) noundef align 4 %2) #6
  ret void
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_func void @__clang_ocl_kern_imp_call_values(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out, ptr addrspace(3) noundef align 4 %l) #3 !kernel_arg_addr_space !3 !kernel_arg_access_qual !4 !kernel_arg_type !5 !kernel_arg_base_type !5 !kernel_arg_type_qual !6 !kernel_arg_name !7 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %l.addr = alloca ptr addrspace(3), align 8
  %gid = alloca i64, align 8
  %x = alloca i32, align 4
  store ptr addrspace(1) %a, ptr %a.addr, align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8
  store ptr addrspace(3) %l, ptr %l.addr, align 8
  %call = call spir_func i64 @_Z20get_global_linear_idv() #4
  store i64 %call, ptr %gid, align 8
  %0 = load ptr addrspace(1), ptr %a.addr, align 8
  %1 = load i64, ptr %gid, align 8
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %0, i64 %1
  %2 = load i32, ptr addrspace(1) %arrayidx, align 4
  %3 = load ptr addrspace(3), ptr %l.addr, align 8
  %call1 = call spir_func i32 @neighbour_sum(i32 noundef %2, ptr addrspace(3) noundef %3) #4
  store i32 %call1, ptr %x, align 4
  %4 = load i32, ptr %x, align 4
  %mul = mul nsw i32 %4, 2
  %5 = load ptr addrspace(3), ptr %l.addr, align 8
  %call2 = call spir_func i32 @neighbour_sum(i32 noundef %mul, ptr addrspace(3) noundef %5) #4
  %6 = load ptr addrspace(1), ptr %out.addr, align 8
  %7 = load i64, ptr %gid, align 8
  %arrayidx3 = getelementptr inbounds nuw i32, ptr addrspace(1) %6, i64 %7
  store i32 %call2, ptr addrspace(1) %arrayidx3, align 4
  ret void
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_func i32 @sync_constant(ptr addrspace(3) noundef %l) #0 {
entry:
  %l.addr = alloca ptr addrspace(3), align 8
  store ptr addrspace(3) %l, ptr %l.addr, align 8
  %0 = load ptr addrspace(3), ptr %l.addr, align 8
  %call = call spir_func i64 @_Z19get_local_linear_idv() #4
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(3) %0, i64 %call
  store i32 1, ptr addrspace(3) %arrayidx, align 4
  call spir_func void @_Z7barrierj(i32 noundef 1) #4
  ret i32 42
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_func i32 @sync_identity(i32 noundef %v) #0 {
entry:
  %v.addr = alloca i32, align 4
  store i32 %v, ptr %v.addr, align 4
  call spir_func void @_Z7barrierj(i32 noundef 1) #4
  %0 = load i32, ptr %v.addr, align 4
  ret i32 %0
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_kernel void @call_results(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out, ptr addrspace(3) noundef align 4 %l) #3 !kernel_arg_addr_space !3 !kernel_arg_access_qual !4 !kernel_arg_type !5 !kernel_arg_base_type !5 !kernel_arg_type_qual !6 !kernel_arg_name !7 {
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
  call spir_func void @__clang_ocl_kern_imp_call_results(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, ptr addrspace(3) noundef align 4 %2) #6
  ret void
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_func void @__clang_ocl_kern_imp_call_results(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out, ptr addrspace(3) noundef align 4 %l) #3 !kernel_arg_addr_space !3 !kernel_arg_access_qual !4 !kernel_arg_type !5 !kernel_arg_base_type !5 !kernel_arg_type_qual !6 !kernel_arg_name !7 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %l.addr = alloca ptr addrspace(3), align 8
  %gid = alloca i64, align 8
  %r = alloca i32, align 4
  %c = alloca i32, align 4
  %i = alloca i32, align 4
  store ptr addrspace(1) %a, ptr %a.addr, align 8
  store ptr addrspace(1) %out, ptr %out.addr, align 8
  store ptr addrspace(3) %l, ptr %l.addr, align 8
  %call = call spir_func i64 @_Z20get_global_linear_idv() #4
  store i64 %call, ptr %gid, align 8
  %0 = load ptr addrspace(1), ptr %a.addr, align 8
  %1 = load i64, ptr %gid, align 8
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %0, i64 %1
  %2 = load i32, ptr addrspace(1) %arrayidx, align 4
  %3 = load ptr addrspace(3), ptr %l.addr, align 8
  %call1 = call spir_func i32 @neighbour_sum(i32 noundef %2, ptr addrspace(3) noundef %3) #4
  store i32 %call1, ptr %r, align 4
  call spir_func void @_Z7barrierj(i32 noundef 1) #4
  %4 = load ptr addrspace(3), ptr %l.addr, align 8
  %call2 = call spir_func i32 @neighbour_sum(i32 noundef 5, ptr addrspace(3) noundef %4) #4
  %5 = load ptr addrspace(3), ptr %l.addr, align 8
  %call3 = call spir_func i32 @sync_constant(ptr addrspace(3) noundef %5) #4
  store i32 %call3, ptr %c, align 4
  %6 = load i64, ptr %gid, align 8
  %conv = trunc i64 %6 to i32
  %call4 = call spir_func i32 @sync_identity(i32 noundef %conv) #4
  store i32 %call4, ptr %i, align 4
  %7 = load i32, ptr %r, align 4
  %8 = load i32, ptr %c, align 4
  %mul = mul nsw i32 %8, 1000
  %add = add nsw i32 %7, %mul
  %9 = load i32, ptr %i, align 4
  %mul5 = mul nsw i32 %9, 7
  %add6 = add nsw i32 %add, %mul5
  %10 = load ptr addrspace(1), ptr %out.addr, align 8
  %11 = load i64, ptr %gid, align 8
  %arrayidx7 = getelementptr inbounds nuw i32, ptr addrspace(1) %10, i64 %11
  store i32 %add6, ptr addrspace(1) %arrayidx7, align 4
  ret void
}

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z20get_global_linear_idv() #1

attributes #0 = { convergent noinline norecurse nounwind optnone "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #1 = { convergent nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #2 = { convergent nounwind willreturn memory(none) "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #3 = { convergent noinline norecurse nounwind optnone "no-trapping-math"="true" "stack-protector-buffer-size"="8" "uniform-work-group-size"="false" }
attributes #4 = { convergent nounwind }
attributes #5 = { convergent nounwind willreturn memory(none) }
attributes #6 = { convergent nounwind "uniform-work-group-size"="false" }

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
!7 = !{!"a", !"out", !"l"}
