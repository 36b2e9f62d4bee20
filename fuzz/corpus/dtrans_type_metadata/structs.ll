; ModuleID = 'structs.cl'
source_filename = "structs.cl"
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

%struct.particle = type { <4 x float>, <4 x float>, i32, [12 x i8] }
%struct.node = type { ptr addrspace(1), i32 }

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @step(ptr addrspace(1) noundef align 16 %p, float noundef %dt) #0 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !9 !kernel_arg_base_type !9 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %p.addr = alloca ptr addrspace(1), align 8
  %dt.addr = alloca float, align 4
  store ptr addrspace(1) %p, ptr %p.addr, align 8, !tbaa !12
  store float %dt, ptr %dt.addr, align 4, !tbaa !14
  %0 = load ptr addrspace(1), ptr %p.addr, align 8, !tbaa !12
  %1 = load float, ptr %dt.addr, align 4, !tbaa !14
  call spir_func void @__clang_ocl_kern_imp_step(ptr addrspace(1) noundef align 16 %0, float noundef %1) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_step(ptr addrspace(1) noundef align 16 %p, float noundef %dt) #1 !kernel_arg_addr_space !7 !kernel_arg_access_qual !8 !kernel_arg_type !9 !kernel_arg_base_type !9 !kernel_arg_type_qual !10 !kernel_arg_name !11 {
entry:
  %p.addr = alloca ptr addrspace(1), align 8
  %dt.addr = alloca float, align 4
  %i = alloca i64, align 8
  %q = alloca %struct.particle, align 16
  store ptr addrspace(1) %p, ptr %p.addr, align 8, !tbaa !12
  store float %dt, ptr %dt.addr, align 4, !tbaa !14
  call void @llvm.lifetime.start.p0(ptr %i) #7
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #8
  store i64 %call, ptr %i, align 8, !tbaa !16
  call void @llvm.lifetime.start.p0(ptr %q) #7
  %0 = load ptr addrspace(1), ptr %p.addr, align 8, !tbaa !12
  %1 = load i64, ptr %i, align 8, !tbaa !16
  %arrayidx = getelementptr inbounds nuw %struct.particle, ptr addrspace(1) %0, i64 %1
  call void @llvm.memcpy.p0.p1.i64(ptr align 16 %q, ptr addrspace(1) align 16 %arrayidx, i64 48, i1 false), !tbaa.struct !18
  %vel = getelementptr inbounds nuw %struct.particle, ptr %q, i32 0, i32 1
  %2 = load <4 x float>, ptr %vel, align 16, !tbaa !19
  %3 = load float, ptr %dt.addr, align 4, !tbaa !14
  %splat.splatinsert = insertelement <4 x float> poison, float %3, i64 0
  %splat.splat = shufflevector <4 x float> %splat.splatinsert, <4 x float> poison, <4 x i32> zeroinitializer
  %pos = getelementptr inbounds nuw %struct.particle, ptr %q, i32 0, i32 0
  %4 = load <4 x float>, ptr %pos, align 16, !tbaa !19
  %5 = call <4 x float> @llvm.fmuladd.v4f32(<4 x float> %2, <4 x float> %splat.splat, <4 x float> %4)
  store <4 x float> %5, ptr %pos, align 16, !tbaa !19
  %id = getelementptr inbounds nuw %struct.particle, ptr %q, i32 0, i32 2
  %6 = load i32, ptr %id, align 16, !tbaa !20
  %add = add nsw i32 %6, 1
  store i32 %add, ptr %id, align 16, !tbaa !20
  %7 = load ptr addrspace(1), ptr %p.addr, align 8, !tbaa !12
  %8 = load i64, ptr %i, align 8, !tbaa !16
  %arrayidx1 = getelementptr inbounds nuw %struct.particle, ptr addrspace(1) %7, i64 %8
  call void @llvm.memcpy.p1.p0.i64(ptr addrspace(1) align 16 %arrayidx1, ptr align 16 %q, i64 48, i1 false), !tbaa.struct !18
  call void @llvm.lifetime.end.p0(ptr %q) #7
  call void @llvm.lifetime.end.p0(ptr %i) #7
  ret void
}

; Function Attrs: convergent norecurse nounwind
define dso_local spir_kernel void @walk(ptr addrspace(1) noundef align 8 %head, ptr addrspace(1) noundef align 4 %sum) #0 !kernel_arg_addr_space !22 !kernel_arg_access_qual !8 !kernel_arg_type !23 !kernel_arg_base_type !24 !kernel_arg_type_qual !25 !kernel_arg_name !26 {
entry:
  %head.addr = alloca ptr addrspace(1), align 8
  %sum.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %head, ptr %head.addr, align 8, !tbaa !27
  store ptr addrspace(1) %sum, ptr %sum.addr, align 8, !tbaa !29
  %0 = load ptr addrspace(1), ptr %head.addr, align 8, !tbaa !27
  %1 = load ptr addrspace(1), ptr %sum.addr, align 8, !tbaa !29
  call spir_func void @__clang_ocl_kern_imp_walk(ptr addrspace(1) noundef align 8 %0, ptr addrspace(1) noundef align 4 %1) #6
  ret void
}

; Function Attrs: alwaysinline convergent norecurse nounwind
define dso_local spir_func void @__clang_ocl_kern_imp_walk(ptr addrspace(1) noundef align 8 %head, ptr addrspace(1) noundef align 4 %sum) #1 !kernel_arg_addr_space !22 !kernel_arg_access_qual !8 !kernel_arg_type !23 !kernel_arg_base_type !24 !kernel_arg_type_qual !25 !kernel_arg_name !26 {
entry:
  %head.addr = alloca ptr addrspace(1), align 8
  %sum.addr = alloca ptr addrspace(1), align 8
  %s = alloca i32, align 4
  %n = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %head, ptr %head.addr, align 8, !tbaa !27
  store ptr addrspace(1) %sum, ptr %sum.addr, align 8, !tbaa !29
  call void @llvm.lifetime.start.p0(ptr %s) #7
  store i32 0, ptr %s, align 4, !tbaa !3
  call void @llvm.lifetime.start.p0(ptr %n) #7
  %0 = load ptr addrspace(1), ptr %head.addr, align 8, !tbaa !27
  store ptr addrspace(1) %0, ptr %n, align 8, !tbaa !27
  br label %for.cond

for.cond:                                         ; preds = %for.inc, %entry
  %1 = load ptr addrspace(1), ptr %n, align 8, !tbaa !27
  %tobool = icmp ne ptr addrspace(1) %1, addrspacecast (ptr addrspace(4) null to ptr addrspace(1))
  br i1 %tobool, label %for.body, label %for.cond.cleanup

for.cond.cleanup:                                 ; preds = %for.cond
  call void @llvm.lifetime.end.p0(ptr %n) #7
  br label %for.end

for.body:                                         ; preds = %for.cond
  %2 = load ptr addrspace(1), ptr %n, align 8, !tbaa !27
  %value = getelementptr inbounds nuw %struct.node, ptr addrspace(1) %2, i32 0, i32 1
  %3 = load i32, ptr addrspace(1) %value, align 8, !tbaa !31
  %4 = load i32, ptr %s, align 4, !tbaa !3
  %add = add nsw i32 %4, %3
  store i32 %add, ptr %s, align 4, !tbaa !3
  br label %for.inc

for.inc:                                          ; preds = %for.body
  %5 = load ptr addrspace(1), ptr %n, align 8, !tbaa !27
  %next = getelementptr inbounds nuw %struct.node, ptr addrspace(1) %5, i32 0, i32 0
  %6 = load ptr addrspace(1), ptr addrspace(1) %next, align 8, !tbaa !33
  store ptr addrspace(1) %6, ptr %n, align 8, !tbaa !27
  br label %for.cond

for.end:                                          ; preds = %for.cond.cleanup
  %7 = load i32, ptr %s, align 4, !tbaa !3
  %8 = load ptr addrspace(1), ptr %sum.addr, align 8, !tbaa !29
  store i32 %7, ptr addrspace(1) %8, align 4, !tbaa !3
  call void @llvm.lifetime.end.p0(ptr %s) #7
  ret void
}

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(argmem: readwrite)
declare void @llvm.lifetime.start.p0(ptr captures(none)) #2

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z13get_global_idj(i32 noundef) #3

; Function Attrs: nocallback nofree nounwind willreturn memory(argmem: readwrite)
declare void @llvm.memcpy.p0.p1.i64(ptr noalias writeonly captures(none), ptr addrspace(1) noalias readonly captures(none), i64, i1 immarg) #4

; Function Attrs: nocallback nocreateundeforpoison nofree nosync nounwind speculatable willreturn memory(none)
declare <4 x float> @llvm.fmuladd.v4f32(<4 x float>, <4 x float>, <4 x float>) #5

; Function Attrs: nocallback nofree nounwind willreturn memory(argmem: readwrite)
declare void @llvm.memcpy.p1.p0.i64(ptr addrspace(1) noalias writeonly captures(none), ptr noalias readonly captures(none), i64, i1 immarg) #4

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(argmem: readwrite)
declare void @llvm.lifetime.end.p0(ptr captures(none)) #2

attributes #0 = { convergent norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" "uniform-work-group-size"="false" }
attributes #1 = { alwaysinline convergent norecurse nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" "uniform-work-group-size"="false" }
attributes #2 = { nocallback nofree nosync nounwind willreturn memory(argmem: readwrite) }
attributes #3 = { convergent nounwind willreturn memory(none) "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #4 = { nocallback nofree nounwind willreturn memory(argmem: readwrite) }
attributes #5 = { nocallback nocreateundeforpoison nofree nosync nounwind speculatable willreturn memory(none) }
attributes #6 = { convergent nounwind "uniform-work-group-size"="false" }
attributes #7 = { nounwind }
attributes #8 = { convergent nounwind willreturn memory(none) }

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
!7 = !{i32 1, i32 0}
!8 = !{!"none", !"none"}
!9 = !{!"particle*", !"float"}
!10 = !{!"", !""}
!11 = !{!"p", !"dt"}
!12 = !{!13, !13, i64 0}
!13 = !{!"any pointer", !5, i64 0}
!14 = !{!15, !15, i64 0}
!15 = !{!"float", !5, i64 0}
!16 = !{!17, !17, i64 0}
!17 = !{!"long", !5, i64 0}
!18 = !{i64 0, i64 16, !19, i64 16, i64 16, !19, i64 32, i64 4, !3}
!19 = !{!5, !5, i64 0}
!20 = !{!21, !4, i64 32}
!21 = !{!"", !5, i64 0, !5, i64 16, !4, i64 32}
!22 = !{i32 1, i32 1}
!23 = !{!"node*", !"int*"}
!24 = !{!"struct node*", !"int*"}
!25 = !{!"const", !""}
!26 = !{!"head", !"sum"}
!27 = !{!28, !28, i64 0}
!28 = !{!"p1 _ZTS4node", !13, i64 0}
!29 = !{!30, !30, i64 0}
!30 = !{!"p1 int", !13, i64 0}
!31 = !{!32, !4, i64 8}
!32 = !{!"node", !28, i64 0, !4, i64 8}
!33 = !{!32, !28, i64 0}
