; ModuleID = 'generic_global.cl'
source_filename = "generic_global.cl"
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

@cursor = internal addrspace(1) global ptr addrspace(4) null, align 8

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @through_generic_global(ptr addrspace(1) noundef align 4 %out, ptr addrspace(3) noundef align 4 %scratch, i32 noundef %n) #0 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !9 !kernel_arg_base_type !9 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %scratch.addr = alloca ptr addrspace(3), align 8
  %n.addr = alloca i32, align 4
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store ptr addrspace(3) %scratch, ptr %scratch.addr, align 8, !tbaa !12
  store i32 %n, ptr %n.addr, align 4, !tbaa !3
  %0 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %1 = load ptr addrspace(3), ptr %scratch.addr, align 8, !tbaa !12
  %2 = load i32, ptr %n.addr, align 4, !tbaa !3
  call spir_func void @__clang_ocl_kern_imp_through_generic_global(ptr addrspace(1) noundef align 4 %0, ptr addrspace(3) noundef align 4 %1, i32 noundef %2) #3
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_through_generic_global(ptr addrspace(1) noundef align 4 %out, ptr addrspace(3) noundef align 4 %scratch, i32 noundef %n) #1 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !9 !kernel_arg_base_type !9 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %out.addr = alloca ptr addrspace(1), align 8
  %scratch.addr = alloca ptr addrspace(3), align 8
  %n.addr = alloca i32, align 4
  %i = alloca i32, align 4
  %p = alloca ptr addrspace(4), align 8
  %i1 = alloca i32, align 4
  store ptr addrspace(1) %out, ptr %out.addr, align 8, !tbaa !12
  store ptr addrspace(3) %scratch, ptr %scratch.addr, align 8, !tbaa !12
  store i32 %n, ptr %n.addr, align 4, !tbaa !3
  call void @llvm.lifetime.start.p0(ptr %i) #4
  store i32 0, ptr %i, align 4, !tbaa !3
  br label %for.cond

for.cond:                                         ; preds = %for.inc, %entry
  %0 = load i32, ptr %i, align 4, !tbaa !3
  %1 = load i32, ptr %n.addr, align 4, !tbaa !3
  %cmp = icmp slt i32 %0, %1
  br i1 %cmp, label %for.body, label %for.cond.cleanup

for.cond.cleanup:                                 ; preds = %for.cond
  call void @llvm.lifetime.end.p0(ptr %i) #4
  br label %for.end

for.body:                                         ; preds = %for.cond
  %2 = load i32, ptr %i, align 4, !tbaa !3
  %mul = mul nsw i32 %2, 3
  %add = add nsw i32 %mul, 1
  %3 = load ptr addrspace(3), ptr %scratch.addr, align 8, !tbaa !12
  %4 = load i32, ptr %i, align 4, !tbaa !3
  %idxprom = sext i32 %4 to i64
  %arrayidx = getelementptr inbounds i32, ptr addrspace(3) %3, i64 %idxprom
  store i32 %add, ptr addrspace(3) %arrayidx, align 4, !tbaa !3
  br label %for.inc

for.inc:                                          ; preds = %for.body
  %5 = load i32, ptr %i, align 4, !tbaa !3
  %inc = add nsw i32 %5, 1
  store i32 %inc, ptr %i, align 4, !tbaa !3
  br label %for.cond

for.end:                                          ; preds = %for.cond.cleanup
  %6 = load ptr addrspace(3), ptr %scratch.addr, align 8, !tbaa !12
  %7 = addrspacecast ptr addrspace(3) %6 to ptr addrspace(4)
  store ptr addrspace(4) %7, ptr addrspace(1) @cursor, align 8, !tbaa !12
  call void @llvm.lifetime.start.p0(ptr %p) #4
  %8 = load ptr addrspace(4), ptr addrspace(1) @cursor, align 8, !tbaa !12
  store ptr addrspace(4) %8, ptr %p, align 8, !tbaa !12
  call void @llvm.lifetime.start.p0(ptr %i1) #4
  store i32 0, ptr %i1, align 4, !tbaa !3
  br label %for.cond2

for.cond2:                                        ; preds = %for.inc12, %for.end
  %9 = load i32, ptr %i1, align 4, !tbaa !3
  %10 = load i32, ptr %n.addr, align 4, !tbaa !3
  %cmp3 = icmp slt i32 %9, %10
  br i1 %cmp3, label %for.body5, label %for.cond.cleanup4

for.cond.cleanup4:                                ; preds = %for.cond2
  call void @llvm.lifetime.end.p0(ptr %i1) #4
  br label %for.end14

for.body5:                                        ; preds = %for.cond2
  %11 = load ptr addrspace(4), ptr %p, align 8, !tbaa !12
  %12 = load i32, ptr %i1, align 4, !tbaa !3
  %idxprom6 = sext i32 %12 to i64
  %arrayidx7 = getelementptr inbounds i32, ptr addrspace(4) %11, i64 %idxprom6
  %13 = load i32, ptr addrspace(4) %arrayidx7, align 4, !tbaa !3
  %14 = load ptr addrspace(4), ptr addrspace(1) @cursor, align 8, !tbaa !12
  %15 = load ptr addrspace(4), ptr %p, align 8, !tbaa !12
  %cmp8 = icmp eq ptr addrspace(4) %14, %15
  %conv = zext i1 %cmp8 to i32
  %add9 = add nsw i32 %13, %conv
  %16 = load ptr addrspace(1), ptr %out.addr, align 8, !tbaa !12
  %17 = load i32, ptr %i1, align 4, !tbaa !3
  %idxprom10 = sext i32 %17 to i64
  %arrayidx11 = getelementptr inbounds i32, ptr addrspace(1) %16, i64 %idxprom10
  store i32 %add9, ptr addrspace(1) %arrayidx11, align 4, !tbaa !3
  br label %for.inc12

for.inc12:                                        ; preds = %for.body5
  %18 = load i32, ptr %i1, align 4, !tbaa !3
  %inc13 = add nsw i32 %18, 1
  store i32 %inc13, ptr %i1, align 4, !tbaa !3
  br label %for.cond2

for.end14:                                        ; preds = %for.cond.cleanup4
  call void @llvm.lifetime.end.p0(ptr %p) #4
  ret void
}

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(argmem: readwrite)
declare void @llvm.lifetime.start.p0(ptr captures(none)) #2

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(argmem: readwrite)
declare void @llvm.lifetime.end.p0(ptr captures(none)) #2

attributes #0 = { convergent norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" "uniform-work-group-size"="false" }
attributes #1 = { alwaysinline convergent norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" "uniform-work-group-size"="false" }
attributes #2 = { nocallback nofree nosync nounwind willreturn memory(argmem: readwrite) }
attributes #3 = { convergent nounwind "uniform-work-group-size"="false" }
attributes #4 = { nounwind }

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
!7 = !{i32 1, i32 3, i32 0}
!8 = !{!"none", !"none", !"none"}
!9 = !{!"int*", !"int*", !"int"}
!10 = !{!"", !"", !""}
!11 = !{!"out", !"scratch", !"n"}
!12 = !{!13, !13, i64 0}
!13 = !{!"p1 int", !14, i64 0}
!14 = !{!"any pointer", !5, i64 0}
