; ModuleID = 'barrier_calls.cl'
source_filename = "barrier_calls.cl"
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; Function Attrs: convergent noinline norecurse nounwind
define dso_local spir_func i32 @neighbour_sum(i32 noundef %v, ptr addrspace(3) noundef %l) #0 {
entry:
  %v.addr = alloca i32, align 4
  %l.addr = alloca ptr addrspace(3), align 8
  %lid = alloca i64, align 8
  %n = alloca i64, align 8
  %r = alloca i32, align 4
  store i32 %v, ptr %v.addr, align 4, !tbaa !3
  store ptr addrspace(3) %l, ptr %l.addr, align 8, !tbaa !7
  call void @llvm.lifetime.start.p0(ptr %lid) #6
  %call = call spir_func i64 @_Z19get_local_linear_idv() #7
  store i64 %call, ptr %lid, align 8, !tbaa !10
  call void @llvm.lifetime.start.p0(ptr %n) #6
  %call1 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 0) #8
  %call2 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 1) #8
  %mul = mul i64 %call1, %call2
  %call3 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 2) #8
  %mul4 = mul i64 %mul, %call3
  store i64 %mul4, ptr %n, align 8, !tbaa !10
  %0 = load i32, ptr %v.addr, align 4, !tbaa !3
  %1 = load ptr addrspace(3), ptr %l.addr, align 8, !tbaa !7
  %2 = load i64, ptr %lid, align 8, !tbaa !10
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(3) %1, i64 %2
  store i32 %0, ptr addrspace(3) %arrayidx, align 4, !tbaa !3
  call spir_func void @_Z7barrierj(i32 noundef 1) #7
  call void @llvm.lifetime.start.p0(ptr %r) #6
  %3 = load ptr addrspace(3), ptr %l.addr, align 8, !tbaa !7
  %4 = load i64, ptr %lid, align 8, !tbaa !10
  %add = add i64 %4, 1
  %5 = load i64, ptr %n, align 8, !tbaa !10
  %rem = urem i64 %add, %5
  %arrayidx5 = getelementptr inbounds nuw i32, ptr addrspace(3) %3, i64 %rem
  %6 = load i32, ptr addrspace(3) %arrayidx5, align 4, !tbaa !3
  %7 = load i32, ptr %v.addr, align 4, !tbaa !3
  %add6 = add nsw i32 %6, %7
  store i32 %add6, ptr %r, align 4, !tbaa !3
  call spir_func void @_Z7barrierj(i32 noundef 1) #7
  %8 = load i32, ptr %r, align 4, !tbaa !3
  call void @llvm.lifetime.end.p0(ptr %r) #6
  call void @llvm.lifetime.end.p0(ptr %n) #6
  call void @llvm.lifetime.end.p0(ptr %lid) #6
  ret i32 %8
}

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(argmem: readwrite)
declare void @llvm.lifetime.start.p0(ptr captures(none)) #1

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z19get_local_linear_idv() #2

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z14get_local_sizej(i32 noundef) #3

; Function Attrs: convergent nounwind
declare spir_func void @_Z7barrierj(i32 noundef) #2

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(argmem: readwrite)
declare void @llvm.lifetime.end.p0(ptr captures(none)) #1

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @call_values(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out, ptr addrspace(3) noundef align 4 %l) #4 !kernel_arg_addr_space !12 !kernel_arg_access_qual !13 !kernel_arg_type !14 !kernel_arg_base_type !14 !kernel_arg_type_qual !15 !kernel_arg_name !16 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %l.addr = alloca ptr addrspace(3), align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !7
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !7
  store ptr addrspace(3) %l, ptr %l.addr, align 8, !tbaa !7
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !7
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !7
  %2 = load ptr addrspace(3), ptr %l.addr, align 8, !tbaa !7
  call spir_func void @__clang_ocl_kern_imp_call_values(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, ptr addrspace(3) noundef align 4 %2) #9
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_call_values(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out, ptr addrspace(3) noundef align 4 %l) #5 !kernel_arg_addr_space !12 !kernel_arg_access_qual !13 !kernel_arg_type !14 !kernel_arg_base_type !14 !kernel_arg_type_qual !15 !kernel_arg_name !16 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %l.addr = alloca ptr addrspace(3), align 8
  %gid = alloca i64, align 8
  %x = alloca i32, align 4
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !7
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !7
  store ptr addrspace(3) %l, ptr %l.addr, align 8, !tbaa !7
  call void @llvm.lifetime.start.p0(ptr %gid) #6
  %call = call spir_func i64 @_Z20get_global_linear_idv() #7
  store i64 %call, ptr %gid, align 8, !tbaa !10
  call void @llvm.lifetime.start.p0(ptr %x) #6
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !7
  %1 = load i64, ptr %gid, align 8, !tbaa !10
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %0, i64 %1
  %2 = load i32, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  %3 = load ptr addrspace(3), ptr %l.addr, align 8, !tbaa !7
  %call1 = call spir_func i32 @neighbour_sum(i32 noundef %2, ptr addrspace(3) noundef %3) #7
  store i32 %call1, ptr %x, align 4, !tbaa !3
  %4 = load i32, ptr %x, align 4, !tbaa !3
  %mul = mul nsw i32 %4, 2
  %5 = load ptr addrspace(3), ptr %l.addr, align 8, !tbaa !7
  %call2 = call spir_func i32 @neighbour_sum(i32 noundef %mul, ptr addrspace(3) noundef %5) #7
  %6 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !7
  %7 = load i64, ptr %gid, align 8, !tbaa !10
  %arrayidx3 = getelementptr inbounds nuw i32, ptr addrspace(1) %6, i64 %7
  store i32 %call2, ptr addrspace(1) %arrayidx3, align 4, !tbaa !3
  call void @llvm.lifetime.end.p0(ptr %x) #6
  call void @llvm.lifetime.end.p0(ptr %gid) #6
  ret void
}

; Function Attrs: convergent noinline norecurse nounwind
define dso_local spir_func i32 @sync_constant(ptr addrspace(3) noundef %l) #0 {
entry:
  %l.addr = alloca ptr addrspace(3), align 8
  store ptr addrspace(3) %l, ptr %l.addr, align 8, !tbaa !7
  %0 = load ptr addrspace(3), ptr %l.addr, align 8, !tbaa !7
  %call = call spir_func i64 @_Z19get_local_linear_idv() #7
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(3) %0, i64 %call
  store i32 1, ptr addrspace(3) %arrayidx, align 4, !tbaa !3
  call spir_func void @_Z7barrierj(i32 noundef 1) #7
  ret i32 42
}

; Function Attrs: convergent noinline norecurse nounwind
define dso_local spir_func i32 @sync_identity(i32 noundef %v) #0 {
entry:
  %v.addr = alloca i32, align 4
  store i32 %v, ptr %v.addr, align 4, !tbaa !3
  call spir_func void @_Z7barrierj(i32 noundef 1) #7
  %0 = load i32, ptr %v.addr, align 4, !tbaa !3
  ret i32 %0
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @call_results(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out, ptr addrspace(3) noundef align 4 %l) #4 !kernel_arg_addr_space !12 !kernel_arg_access_qual !13 !kernel_arg_type !14 !kernel_arg_base_type !14 !kernel_arg_type_qual !15 !kernel_arg_name !16 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %l.addr = alloca ptr addrspace(3), align 8
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !7
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !7
  store ptr addrspace(3) %l, ptr %l.addr, align 8, !tbaa !7
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !7
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !7
  %2 = load ptr addrspace(3), ptr %l.addr, align 8, !tbaa !7
  call spir_func void @__clang_ocl_kern_imp_call_results(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, ptr addrspace(3) noundef align 4 %2) #9
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_call_results(ptr addrspace(1) noundef align 4 %a, ptr addrspace(1) noundef align 4 %out, ptr addrspace(3) noundef align 4 %l) #5 !kernel_arg_addr_space !12 !kernel_arg_access_qual !13 !kernel_arg_type !14 !kernel_arg_base_type !14 !kernel_arg_type_qual !15 !kernel_arg_name !16 {
entry:
  %a.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %l.addr = alloca ptr addrspace(3), align 8
  %gid = alloca i64, align 8
  %r = alloca i32, align 4
  %c = alloca i32, align 4
  %i = alloca i32, align 4
  store ptr addrspace(1) %a, ptr %a.addr, align 8, !tbaa !7
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !7
  store ptr addrspace(3) %l, ptr %l.addr, align 8, !tbaa !7
  call void @llvm.lifetime.start.p0(ptr %gid) #6
  %call = call spir_func i64 @_Z20get_global_linear_idv() #7
  store i64 %call, ptr %gid, align 8, !tbaa !10
  call void @llvm.lifetime.start.p0(ptr %r) #6
  %0 = load ptr addrspace(1), ptr %a.addr, align 8, !tbaa !7
  %1 = load i64, ptr %gid, align 8, !tbaa !10
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %0, i64 %1
  %2 = load i32, ptr addrspace(1) %arrayidx, align 4, !tbaa !3
  %3 = load ptr addrspace(3), ptr %l.addr, align 8, !tbaa !7
  %call1 = call spir_func i32 @neighbour_sum(i32 noundef %2, ptr addrspace(3) noundef %3) #7
  store i32 %call1, ptr %r, align 4, !tbaa !3
  call spir_func void @_Z7barrierj(i32 noundef 1) #7
  %4 = load ptr addrspace(3), ptr %l.addr, align 8, !tbaa !7
  %call2 = call spir_func i32 @neighbour_sum(i32 noundef 5, ptr addrspace(3) noundef %4) #7
  call void @llvm.lifetime.start.p0(ptr %c) #6
  %5 = load ptr addrspace(3), ptr %l.addr, align 8, !tbaa !7
  %call3 = call spir_func i32 @sync_constant(ptr addrspace(3) noundef %5) #7
  store i32 %call3, ptr %c, align 4, !tbaa !3
  call void @llvm.lifetime.start.p0(ptr %i) #6
  %6 = load i64, ptr %gid, align 8, !tbaa !10
  %conv = trunc i64 %6 to i32
  %call4 = call spir_func i32 @sync_identity(i32 noundef %conv) #7
  store i32 %call4, ptr %i, align 4, !tbaa !3
  %7 = load i32, ptr %r, align 4, !tbaa !3
  %8 = load i32, ptr %c, align 4, !tbaa !3
  %mul = mul nsw i32 %8, 1000
  %add = add nsw i32 %7, %mul
  %9 = load i32, ptr %i, align 4, !tbaa !3
  %mul5 = mul nsw i32 %9, 7
  %add6 = add nsw i32 %add, %mul5
  %10 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !7
  %11 = load i64, ptr %gid, align 8, !tbaa !10
  %arrayidx7 = getelementptr inbounds nuw i32, ptr addrspace(1) %10, i64 %11
  store i32 %add6, ptr addrspace(1) %arrayidx7, align 4, !tbaa !3
  call void @llvm.lifetime.end.p0(ptr %i) #6
  call void @llvm.lifetime.end.p0(ptr %c) #6
  call void @llvm.lifetime.end.p0(ptr %r) #6
  call void @llvm.lifetime.end.p0(ptr %gid) #6
  ret void
}

; Function Attrs: convergent nounwind
declare spir_func i64 @_Z20get_global_linear_idv() #2

attributes #0 = { convergent noinline norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #1 = { nocallback nofree nosync nounwind willreturn memory(argmem: readwrite) }
attributes #2 = { convergent nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #3 = { convergent nounwind willreturn memory(none) "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #4 = { convergent norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" "uniform-work-group-size"="false" }
attributes #5 = { alwaysinline convergent norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" "uniform-work-group-size"="false" }
attributes #6 = { nounwind }
attributes #7 = { convergent nounwind }
attributes #8 = { convergent nounwind willreturn memory(none) }
attributes #9 = { convergent nounwind "uniform-work-group-size"="false" }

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
!7 = !{!8, !8, i64 0}
!8 = !{!"p1 int", !9, i64 0}
!9 = !{!"any pointer", !5, i64 0}
!10 = !{!11, !11, i64 0}
!11 = !{!"long", !5, i64 0}
!12 = !{i32 1, i32 1, i32 3}
!13 = !{!"none", !"none", !"none"}
!14 = !{!"int*", !"int*", !"int*"}
!15 = !{!"const", !"", !""}
!16 = !{!"a", !"out", !"l"}
