; The loop-nest kernels of loopnests.cl as a -loopopt build gives them to
; "hir-ssa-deconstruction": each kernel built alone (-DKERNEL_<name>) through
; the OpenCL API with CL_CONFIG_LLVM_OPTIONS="-loopopt=2
; -print-before=hir-ssa-deconstruction -print-module-scope", each function
; taken from the dump made before it (llvm-extract-22 --func), the pieces
; joined by llvm-link-22. loopnests.regions and loopnests-O3.regions are the
; regions print<hir-region-identification> lists for them at levels 2 and 3.
; ModuleID = 'llvm-link'
source_filename = "llvm-link"
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

%struct.Particle.0 = type { float, float, float, i32 }
%struct.Node.0 = type { i32, i32 }

; Function Attrs: convergent norecurse nounwind
define dso_local void @barrier_loop(ptr addrspace(1) noundef align 4 captures(none) %data, ptr addrspace(3) noundef align 4 captures(none) %tile, i32 noundef %steps) local_unnamed_addr #0 !kernel_arg_addr_space !24 !kernel_arg_access_qual !25 !kernel_arg_type !26 !kernel_arg_base_type !26 !kernel_arg_type_qual !27 !kernel_arg_name !28 !kernel_arg_target_ext_type !27 !no_barrier_path !29 !kernel_has_sub_groups !29 !kernel_has_global_sync !29 !kernel_execution_length !30 !max_wg_dimensions !31 {
entry:
  %call.i = tail call i64 @_Z12get_local_idj(i32 noundef 0) #7
  %call1.i = tail call i64 @_Z14get_local_sizej(i32 noundef 0) #7
  %call2.i = tail call i64 @_Z13get_global_idj(i32 noundef 0) #7
  %arrayidx.i = getelementptr inbounds nuw i32, ptr addrspace(1) %data, i64 %call2.i
  %0 = load i32, ptr addrspace(1) %arrayidx.i, align 4, !tbaa !2
  %cmp.i7 = icmp sgt i32 %steps, 0
  br i1 %cmp.i7, label %for.body.i.lr.ph, label %__clang_ocl_kern_imp_barrier_loop.exit

for.body.i.lr.ph:                                 ; preds = %entry
  %arrayidx3.i = getelementptr inbounds nuw i32, ptr addrspace(3) %tile, i64 %call.i
  %add.i = add i64 %call.i, 1
  br label %for.body.i

for.body.i:                                       ; preds = %for.body.i, %for.body.i.lr.ph
  %acc.i.09 = phi i32 [ %0, %for.body.i.lr.ph ], [ %add5.i, %for.body.i ]
  %s.i.08 = phi i32 [ 0, %for.body.i.lr.ph ], [ %inc.i, %for.body.i ]
  store i32 %acc.i.09, ptr addrspace(3) %arrayidx3.i, align 4, !tbaa !2
  tail call void @_Z7barrierj(i32 noundef 1) #8
  %rem.i = urem i64 %add.i, %call1.i
  %arrayidx4.i = getelementptr inbounds nuw i32, ptr addrspace(3) %tile, i64 %rem.i
  %1 = load i32, ptr addrspace(3) %arrayidx4.i, align 4, !tbaa !2
  %add5.i = add nsw i32 %1, %acc.i.09
  tail call void @_Z7barrierj(i32 noundef 1) #8
  %inc.i = add nuw nsw i32 %s.i.08, 1
  %exitcond.not = icmp eq i32 %inc.i, %steps
  br i1 %exitcond.not, label %__clang_ocl_kern_imp_barrier_loop.exit.loopexit, label %for.body.i

__clang_ocl_kern_imp_barrier_loop.exit.loopexit:  ; preds = %for.body.i
  %add5.i.lcssa = phi i32 [ %add5.i, %for.body.i ]
  br label %__clang_ocl_kern_imp_barrier_loop.exit

__clang_ocl_kern_imp_barrier_loop.exit:           ; preds = %__clang_ocl_kern_imp_barrier_loop.exit.loopexit, %entry
  %acc.i.0.lcssa = phi i32 [ %0, %entry ], [ %add5.i.lcssa, %__clang_ocl_kern_imp_barrier_loop.exit.loopexit ]
  %call6.i = tail call i64 @_Z13get_global_idj(i32 noundef 0) #7
  %arrayidx7.i = getelementptr inbounds nuw i32, ptr addrspace(1) %data, i64 %call6.i
  store i32 %acc.i.0.lcssa, ptr addrspace(1) %arrayidx7.i, align 4, !tbaa !2
  ret void
}

; Function Attrs: convergent mustprogress nofree nounwind willreturn memory(none)
declare i64 @_Z12get_local_idj(i32 noundef) local_unnamed_addr #1

; Function Attrs: convergent mustprogress nofree nounwind willreturn memory(none)
declare i64 @_Z14get_local_sizej(i32 noundef) #1

; Function Attrs: convergent mustprogress nofree nounwind willreturn memory(none)
declare i64 @_Z13get_global_idj(i32 noundef) local_unnamed_addr #1

; Function Attrs: convergent nounwind
declare void @_Z7barrierj(i32 noundef) local_unnamed_addr #2

; Function Attrs: nofree norecurse nosync nounwind memory(argmem: readwrite)
define dso_local void @classify(ptr addrspace(1) noundef readonly align 4 captures(none) %in, ptr addrspace(1) noundef writeonly align 4 captures(none) %out, i32 noundef %n) local_unnamed_addr #3 !kernel_arg_addr_space !32 !kernel_arg_access_qual !25 !kernel_arg_type !26 !kernel_arg_base_type !26 !kernel_arg_type_qual !33 !kernel_arg_name !34 !kernel_arg_target_ext_type !27 !no_barrier_path !35 !kernel_has_sub_groups !29 !kernel_has_global_sync !29 !kernel_execution_length !36 !max_wg_dimensions !37 {
entry:
  %wide.trip.count = zext nneg i32 %n to i64
  br label %for.body.i

for.body.i:                                       ; preds = %sw.epilog.i, %entry
  %indvars.iv = phi i64 [ 0, %entry ], [ %indvars.iv.next, %sw.epilog.i ]
  %arrayidx.i = getelementptr inbounds nuw i32, ptr addrspace(1) %in, i64 %indvars.iv
  %0 = load i32, ptr addrspace(1) %arrayidx.i, align 4, !tbaa !2
  %and.i = and i32 %0, 3
  switch i32 %and.i, label %default.unreachable [
    i32 0, label %sw.bb.i
    i32 1, label %sw.bb3.i
    i32 2, label %sw.bb6.i
    i32 3, label %sw.epilog.i
  ]

sw.bb.i:                                          ; preds = %for.body.i
  %mul.i = shl nsw i32 %0, 1
  br label %sw.epilog.i

sw.bb3.i:                                         ; preds = %for.body.i
  %add.i = add nsw i32 %0, 7
  br label %sw.epilog.i

sw.bb6.i:                                         ; preds = %for.body.i
  %sub.i = sub nsw i32 0, %0
  br label %sw.epilog.i

default.unreachable:                              ; preds = %for.body.i
  unreachable

sw.epilog.i:                                      ; preds = %sw.bb6.i, %sw.bb3.i, %sw.bb.i, %for.body.i
  %v.i.0 = phi i32 [ %mul.i, %sw.bb.i ], [ %add.i, %sw.bb3.i ], [ %sub.i, %sw.bb6.i ], [ 0, %for.body.i ]
  %arrayidx10.i = getelementptr inbounds nuw i32, ptr addrspace(1) %out, i64 %indvars.iv
  store i32 %v.i.0, ptr addrspace(1) %arrayidx10.i, align 4, !tbaa !2
  %indvars.iv.next = add nuw nsw i64 %indvars.iv, 1
  %exitcond.not = icmp eq i64 %indvars.iv.next, %wide.trip.count
  br i1 %exitcond.not, label %__clang_ocl_kern_imp_classify.exit, label %for.body.i

__clang_ocl_kern_imp_classify.exit:               ; preds = %sw.epilog.i
  ret void
}

; Function Attrs: nofree norecurse nosync nounwind memory(argmem: readwrite)
define [7 x i64] @WG.boundaries.classify(ptr addrspace(1) noundef readonly align 4 captures(none) %in, ptr addrspace(1) noundef writeonly align 4 captures(none) %out, i32 noundef %n) #3 {
entry:
  %local.size0 = call i64 @_Z14get_local_sizej(i32 0)
  %base.gid0 = call i64 @get_base_global_id.(i32 0)
  %local.size1 = call i64 @_Z14get_local_sizej(i32 1)
  %base.gid1 = call i64 @get_base_global_id.(i32 1)
  %local.size2 = call i64 @_Z14get_local_sizej(i32 2)
  %base.gid2 = call i64 @get_base_global_id.(i32 2)
  %cmp.i11 = icmp sgt i32 %n, 0
  %0 = and i1 true, %cmp.i11
  %zext_cast = zext i1 %0 to i64
  %1 = insertvalue [7 x i64] undef, i64 %local.size0, 2
  %2 = insertvalue [7 x i64] %1, i64 %base.gid0, 1
  %3 = insertvalue [7 x i64] %2, i64 %local.size1, 4
  %4 = insertvalue [7 x i64] %3, i64 %base.gid1, 3
  %5 = insertvalue [7 x i64] %4, i64 %local.size2, 6
  %6 = insertvalue [7 x i64] %5, i64 %base.gid2, 5
  %7 = insertvalue [7 x i64] %6, i64 %zext_cast, 0
  ret [7 x i64] %7
}

declare i64 @get_base_global_id.(i32)

; Function Attrs: convergent nofree norecurse nounwind memory(argmem: readwrite)
define dso_local void @collatz(ptr addrspace(1) noundef readonly align 4 captures(none) %in, ptr addrspace(1) noundef writeonly align 4 captures(none) %steps) local_unnamed_addr #4 !kernel_arg_addr_space !38 !kernel_arg_access_qual !39 !kernel_arg_type !40 !kernel_arg_base_type !40 !kernel_arg_type_qual !41 !kernel_arg_name !42 !kernel_arg_target_ext_type !43 !no_barrier_path !35 !kernel_has_sub_groups !29 !kernel_has_global_sync !29 !kernel_execution_length !44 !max_wg_dimensions !31 {
entry:
  %call.i = tail call i64 @_Z13get_global_idj(i32 noundef 0) #7
  %arrayidx.i = getelementptr inbounds nuw i32, ptr addrspace(1) %in, i64 %call.i
  %0 = load i32, ptr addrspace(1) %arrayidx.i, align 4, !tbaa !2
  %cmp.i7 = icmp ugt i32 %0, 1
  br i1 %cmp.i7, label %while.body.i.preheader, label %__clang_ocl_kern_imp_collatz.exit

while.body.i.preheader:                           ; preds = %entry
  br label %while.body.i

while.body.i:                                     ; preds = %while.body.i, %while.body.i.preheader
  %x.i.09 = phi i32 [ %cond.i, %while.body.i ], [ %0, %while.body.i.preheader ]
  %count.i.08 = phi i32 [ %inc.i, %while.body.i ], [ 0, %while.body.i.preheader ]
  %and.i = and i32 %x.i.09, 1
  %tobool.i.not = icmp eq i32 %and.i, 0
  %mul.i = mul i32 %x.i.09, 3
  %add.i = add i32 %mul.i, 1
  %div.i6 = lshr exact i32 %x.i.09, 1
  %cond.i = select i1 %tobool.i.not, i32 %div.i6, i32 %add.i
  %inc.i = add i32 %count.i.08, 1
  %cmp.i = icmp ugt i32 %cond.i, 1
  br i1 %cmp.i, label %while.body.i, label %__clang_ocl_kern_imp_collatz.exit.loopexit

__clang_ocl_kern_imp_collatz.exit.loopexit:       ; preds = %while.body.i
  %inc.i.lcssa = phi i32 [ %inc.i, %while.body.i ]
  br label %__clang_ocl_kern_imp_collatz.exit

__clang_ocl_kern_imp_collatz.exit:                ; preds = %__clang_ocl_kern_imp_collatz.exit.loopexit, %entry
  %count.i.0.lcssa = phi i32 [ 0, %entry ], [ %inc.i.lcssa, %__clang_ocl_kern_imp_collatz.exit.loopexit ]
  %arrayidx1.i = getelementptr inbounds nuw i32, ptr addrspace(1) %steps, i64 %call.i
  store i32 %count.i.0.lcssa, ptr addrspace(1) %arrayidx1.i, align 4, !tbaa !2
  ret void
}

; Function Attrs: convergent nofree norecurse nounwind memory(argmem: readwrite)
define dso_local void @matmul(ptr addrspace(1) noundef readonly align 4 captures(none) %a, ptr addrspace(1) noundef readonly align 4 captures(none) %b, ptr addrspace(1) noundef writeonly align 4 captures(none) %c, i32 noundef %n) local_unnamed_addr #4 !kernel_arg_addr_space !45 !kernel_arg_access_qual !46 !kernel_arg_type !47 !kernel_arg_base_type !47 !kernel_arg_type_qual !48 !kernel_arg_name !49 !kernel_arg_target_ext_type !50 !no_barrier_path !35 !kernel_has_sub_groups !29 !kernel_has_global_sync !29 !kernel_execution_length !51 !max_wg_dimensions !31 {
entry:
  %call.i = tail call i64 @_Z13get_global_idj(i32 noundef 0) #7
  %0 = trunc i64 %call.i to i32
  %1 = mul i32 %0, %n
  %wide.trip.count42 = zext nneg i32 %n to i64
  br label %for.cond5.i.preheader.us

for.cond5.i.preheader.us:                         ; preds = %for.cond5.i.for.cond.cleanup8.i_crit_edge.split.us.us, %entry
  %indvars.iv39 = phi i64 [ 0, %entry ], [ %indvars.iv.next40, %for.cond5.i.for.cond.cleanup8.i_crit_edge.split.us.us ]
  %2 = trunc nuw nsw i64 %indvars.iv39 to i32
  %conv3.i21.us = add i32 %2, %1
  %add.i.us = mul i32 %conv3.i21.us, %n
  %3 = sext i32 %add.i.us to i64
  %invariant.gep = getelementptr float, ptr addrspace(1) %a, i64 %3
  %invariant.gep44 = getelementptr float, ptr addrspace(1) %c, i64 %3
  br label %for.cond10.i.preheader.us.us

for.cond10.i.preheader.us.us:                     ; preds = %for.cond10.i.for.cond.cleanup13.i_crit_edge.us.us, %for.cond5.i.preheader.us
  %indvars.iv32 = phi i64 [ %indvars.iv.next33, %for.cond10.i.for.cond.cleanup13.i_crit_edge.us.us ], [ 0, %for.cond5.i.preheader.us ]
  %4 = getelementptr float, ptr addrspace(1) %b, i64 %indvars.iv32
  br label %for.body14.i.us.us

for.body14.i.us.us:                               ; preds = %for.body14.i.us.us, %for.cond10.i.preheader.us.us
  %indvars.iv = phi i64 [ %indvars.iv.next, %for.body14.i.us.us ], [ 0, %for.cond10.i.preheader.us.us ]
  %sum.i.025.us.us = phi float [ %9, %for.body14.i.us.us ], [ 0.000000e+00, %for.cond10.i.preheader.us.us ]
  %gep = getelementptr float, ptr addrspace(1) %invariant.gep, i64 %indvars.iv
  %5 = load float, ptr addrspace(1) %gep, align 4, !tbaa !52
  %6 = trunc nuw nsw i64 %indvars.iv to i32
  %conv3.i22.us.us = add i32 %6, %1
  %add18.i.us.us = mul i32 %conv3.i22.us.us, %n
  %7 = sext i32 %add18.i.us.us to i64
  %arrayidx21.i.us.us = getelementptr float, ptr addrspace(1) %4, i64 %7
  %8 = load float, ptr addrspace(1) %arrayidx21.i.us.us, align 4, !tbaa !52
  %9 = tail call float @llvm.fmuladd.f32(float %5, float %8, float %sum.i.025.us.us)
  %indvars.iv.next = add nuw nsw i64 %indvars.iv, 1
  %exitcond.not = icmp eq i64 %indvars.iv.next, %wide.trip.count42
  br i1 %exitcond.not, label %for.cond10.i.for.cond.cleanup13.i_crit_edge.us.us, label %for.body14.i.us.us

for.cond10.i.for.cond.cleanup13.i_crit_edge.us.us: ; preds = %for.body14.i.us.us
  %.lcssa = phi float [ %9, %for.body14.i.us.us ]
  %gep45 = getelementptr float, ptr addrspace(1) %invariant.gep44, i64 %indvars.iv32
  store float %.lcssa, ptr addrspace(1) %gep45, align 4, !tbaa !52
  %indvars.iv.next33 = add nuw nsw i64 %indvars.iv32, 1
  %exitcond38.not = icmp eq i64 %indvars.iv.next33, %wide.trip.count42
  br i1 %exitcond38.not, label %for.cond5.i.for.cond.cleanup8.i_crit_edge.split.us.us, label %for.cond10.i.preheader.us.us

for.cond5.i.for.cond.cleanup8.i_crit_edge.split.us.us: ; preds = %for.cond10.i.for.cond.cleanup13.i_crit_edge.us.us
  %indvars.iv.next40 = add nuw nsw i64 %indvars.iv39, 1
  %exitcond43.not = icmp eq i64 %indvars.iv.next40, %wide.trip.count42
  br i1 %exitcond43.not, label %__clang_ocl_kern_imp_matmul.exit, label %for.cond5.i.preheader.us

__clang_ocl_kern_imp_matmul.exit:                 ; preds = %for.cond5.i.for.cond.cleanup8.i_crit_edge.split.us.us
  ret void
}

; Function Attrs: nocallback nocreateundeforpoison nofree nosync nounwind speculatable willreturn memory(none)
declare float @llvm.fmuladd.f32(float, float, float) #5

; Function Attrs: convergent nofree norecurse nounwind memory(argmem: readwrite)
define [7 x i64] @WG.boundaries.matmul(ptr addrspace(1) noundef readonly align 4 captures(none) %a, ptr addrspace(1) noundef readonly align 4 captures(none) %b, ptr addrspace(1) noundef writeonly align 4 captures(none) %c, i32 noundef %n) #4 {
entry:
  %local.size0 = call i64 @_Z14get_local_sizej(i32 0)
  %base.gid0 = call i64 @get_base_global_id.(i32 0)
  %local.size1 = call i64 @_Z14get_local_sizej(i32 1)
  %base.gid1 = call i64 @get_base_global_id.(i32 1)
  %local.size2 = call i64 @_Z14get_local_sizej(i32 2)
  %base.gid2 = call i64 @get_base_global_id.(i32 2)
  %cmp.i28 = icmp sgt i32 %n, 0
  %0 = and i1 true, %cmp.i28
  %zext_cast = zext i1 %0 to i64
  %1 = insertvalue [7 x i64] undef, i64 %local.size0, 2
  %2 = insertvalue [7 x i64] %1, i64 %base.gid0, 1
  %3 = insertvalue [7 x i64] %2, i64 %local.size1, 4
  %4 = insertvalue [7 x i64] %3, i64 %base.gid1, 3
  %5 = insertvalue [7 x i64] %4, i64 %local.size2, 6
  %6 = insertvalue [7 x i64] %5, i64 %base.gid2, 5
  %7 = insertvalue [7 x i64] %6, i64 %zext_cast, 0
  ret [7 x i64] %7
}

; Function Attrs: nofree norecurse nosync nounwind memory(argmem: readwrite)
define dso_local void @particles(ptr addrspace(1) noalias noundef align 4 captures(none) %p, i32 noundef %n, float noundef %dt) local_unnamed_addr #3 !kernel_arg_addr_space !54 !kernel_arg_access_qual !25 !kernel_arg_type !55 !kernel_arg_base_type !55 !kernel_arg_type_qual !27 !kernel_arg_name !56 !kernel_arg_target_ext_type !27 !no_barrier_path !35 !kernel_has_sub_groups !29 !kernel_has_global_sync !29 !kernel_execution_length !57 !max_wg_dimensions !37 {
entry:
  %wide.trip.count = zext nneg i32 %n to i64
  br label %for.body.i

for.body.i:                                       ; preds = %for.body.i, %entry
  %indvars.iv = phi i64 [ 0, %entry ], [ %indvars.iv.next, %for.body.i ]
  %arrayidx.i = getelementptr inbounds nuw %struct.Particle.0, ptr addrspace(1) %p, i64 %indvars.iv
  %y.i = getelementptr inbounds nuw i8, ptr addrspace(1) %arrayidx.i, i64 4
  %0 = load float, ptr addrspace(1) %y.i, align 4, !tbaa !58
  %1 = load float, ptr addrspace(1) %arrayidx.i, align 4, !tbaa !60
  %2 = tail call float @llvm.fmuladd.f32(float %dt, float %0, float %1)
  store float %2, ptr addrspace(1) %arrayidx.i, align 4, !tbaa !60
  %z.i = getelementptr inbounds nuw i8, ptr addrspace(1) %arrayidx.i, i64 8
  %3 = load float, ptr addrspace(1) %z.i, align 4, !tbaa !61
  %4 = tail call float @llvm.fmuladd.f32(float %dt, float %3, float %0)
  store float %4, ptr addrspace(1) %y.i, align 4, !tbaa !58
  %cmp11.i = fcmp ogt float %2, 0.000000e+00
  %conv.i = zext i1 %cmp11.i to i32
  %tag.i = getelementptr inbounds nuw i8, ptr addrspace(1) %arrayidx.i, i64 12
  store i32 %conv.i, ptr addrspace(1) %tag.i, align 4, !tbaa !62
  %indvars.iv.next = add nuw nsw i64 %indvars.iv, 1
  %exitcond.not = icmp eq i64 %indvars.iv.next, %wide.trip.count
  br i1 %exitcond.not, label %__clang_ocl_kern_imp_particles.exit, label %for.body.i

__clang_ocl_kern_imp_particles.exit:              ; preds = %for.body.i
  ret void
}

; Function Attrs: nofree norecurse nosync nounwind memory(argmem: readwrite)
define [7 x i64] @WG.boundaries.particles(ptr addrspace(1) noalias noundef align 4 captures(none) %p, i32 noundef %n, float noundef %dt) #3 {
entry:
  %local.size0 = call i64 @_Z14get_local_sizej(i32 0)
  %base.gid0 = call i64 @get_base_global_id.(i32 0)
  %local.size1 = call i64 @_Z14get_local_sizej(i32 1)
  %base.gid1 = call i64 @get_base_global_id.(i32 1)
  %local.size2 = call i64 @_Z14get_local_sizej(i32 2)
  %base.gid2 = call i64 @get_base_global_id.(i32 2)
  %cmp.i14 = icmp sgt i32 %n, 0
  %0 = and i1 true, %cmp.i14
  %zext_cast = zext i1 %0 to i64
  %1 = insertvalue [7 x i64] undef, i64 %local.size0, 2
  %2 = insertvalue [7 x i64] %1, i64 %base.gid0, 1
  %3 = insertvalue [7 x i64] %2, i64 %local.size1, 4
  %4 = insertvalue [7 x i64] %3, i64 %base.gid1, 3
  %5 = insertvalue [7 x i64] %4, i64 %local.size2, 6
  %6 = insertvalue [7 x i64] %5, i64 %base.gid2, 5
  %7 = insertvalue [7 x i64] %6, i64 %zext_cast, 0
  ret [7 x i64] %7
}

; Function Attrs: convergent nofree norecurse nounwind memory(argmem: readwrite)
define dso_local void @reduction(ptr addrspace(1) noundef readonly align 4 captures(none) %in, ptr addrspace(1) noundef writeonly align 4 captures(none) %out, i32 noundef %n) local_unnamed_addr #4 !kernel_arg_addr_space !32 !kernel_arg_access_qual !25 !kernel_arg_type !26 !kernel_arg_base_type !26 !kernel_arg_type_qual !33 !kernel_arg_name !34 !kernel_arg_target_ext_type !27 !no_barrier_path !35 !kernel_has_sub_groups !29 !kernel_has_global_sync !29 !kernel_execution_length !63 !max_wg_dimensions !31 {
entry:
  %cmp.i6 = icmp sgt i32 %n, 0
  br i1 %cmp.i6, label %for.body.i.preheader, label %__clang_ocl_kern_imp_reduction.exit

for.body.i.preheader:                             ; preds = %entry
  %wide.trip.count = zext nneg i32 %n to i64
  br label %for.body.i

for.body.i:                                       ; preds = %for.body.i, %for.body.i.preheader
  %indvars.iv = phi i64 [ 0, %for.body.i.preheader ], [ %indvars.iv.next, %for.body.i ]
  %sum.i.08 = phi i32 [ 0, %for.body.i.preheader ], [ %add.i, %for.body.i ]
  %arrayidx.i = getelementptr inbounds nuw i32, ptr addrspace(1) %in, i64 %indvars.iv
  %0 = load i32, ptr addrspace(1) %arrayidx.i, align 4, !tbaa !2
  %mul.i = mul nsw i32 %0, %0
  %add.i = add nuw nsw i32 %mul.i, %sum.i.08
  %indvars.iv.next = add nuw nsw i64 %indvars.iv, 1
  %exitcond.not = icmp eq i64 %indvars.iv.next, %wide.trip.count
  br i1 %exitcond.not, label %__clang_ocl_kern_imp_reduction.exit.loopexit, label %for.body.i

__clang_ocl_kern_imp_reduction.exit.loopexit:     ; preds = %for.body.i
  %add.i.lcssa = phi i32 [ %add.i, %for.body.i ]
  br label %__clang_ocl_kern_imp_reduction.exit

__clang_ocl_kern_imp_reduction.exit:              ; preds = %__clang_ocl_kern_imp_reduction.exit.loopexit, %entry
  %sum.i.0.lcssa = phi i32 [ 0, %entry ], [ %add.i.lcssa, %__clang_ocl_kern_imp_reduction.exit.loopexit ]
  %call.i = tail call i64 @_Z13get_global_idj(i32 noundef 0) #7
  %arrayidx3.i = getelementptr inbounds nuw i32, ptr addrspace(1) %out, i64 %call.i
  store i32 %sum.i.0.lcssa, ptr addrspace(1) %arrayidx3.i, align 4, !tbaa !2
  ret void
}

; Function Attrs: convergent nofree norecurse nounwind memory(argmem: readwrite)
define dso_local void @search(ptr addrspace(1) noundef readonly align 4 captures(none) %in, ptr addrspace(1) noundef writeonly align 4 captures(none) %found, i32 noundef %n, i32 noundef %key) local_unnamed_addr #4 !kernel_arg_addr_space !64 !kernel_arg_access_qual !46 !kernel_arg_type !65 !kernel_arg_base_type !65 !kernel_arg_type_qual !66 !kernel_arg_name !67 !kernel_arg_target_ext_type !50 !no_barrier_path !35 !kernel_has_sub_groups !29 !kernel_has_global_sync !29 !kernel_execution_length !68 !max_wg_dimensions !31 {
entry:
  %cmp.i4 = icmp sgt i32 %n, 0
  br i1 %cmp.i4, label %for.body.i.preheader, label %__clang_ocl_kern_imp_search.exit

for.body.i.preheader:                             ; preds = %entry
  %wide.trip.count = zext nneg i32 %n to i64
  br label %for.body.i

for.body.i:                                       ; preds = %if.end.i, %for.body.i.preheader
  %indvars.iv = phi i64 [ 0, %for.body.i.preheader ], [ %indvars.iv.next, %if.end.i ]
  %arrayidx.i = getelementptr inbounds nuw i32, ptr addrspace(1) %in, i64 %indvars.iv
  %0 = load i32, ptr addrspace(1) %arrayidx.i, align 4, !tbaa !2
  %cmp1.i = icmp eq i32 %0, %key
  br i1 %cmp1.i, label %__clang_ocl_kern_imp_search.exit.loopexit.split.loop.exit, label %if.end.i

if.end.i:                                         ; preds = %for.body.i
  %indvars.iv.next = add nuw nsw i64 %indvars.iv, 1
  %exitcond.not = icmp eq i64 %indvars.iv.next, %wide.trip.count
  br i1 %exitcond.not, label %__clang_ocl_kern_imp_search.exit.loopexit, label %for.body.i

__clang_ocl_kern_imp_search.exit.loopexit.split.loop.exit: ; preds = %for.body.i
  %indvars.iv.lcssa = phi i64 [ %indvars.iv, %for.body.i ]
  %1 = trunc nuw nsw i64 %indvars.iv.lcssa to i32
  br label %__clang_ocl_kern_imp_search.exit

__clang_ocl_kern_imp_search.exit.loopexit:        ; preds = %if.end.i
  br label %__clang_ocl_kern_imp_search.exit

__clang_ocl_kern_imp_search.exit:                 ; preds = %__clang_ocl_kern_imp_search.exit.loopexit, %__clang_ocl_kern_imp_search.exit.loopexit.split.loop.exit, %entry
  %at.i.0 = phi i32 [ -1, %entry ], [ %1, %__clang_ocl_kern_imp_search.exit.loopexit.split.loop.exit ], [ -1, %__clang_ocl_kern_imp_search.exit.loopexit ]
  %call.i = tail call i64 @_Z13get_global_idj(i32 noundef 0) #7
  %arrayidx2.i = getelementptr inbounds nuw i32, ptr addrspace(1) %found, i64 %call.i
  store i32 %at.i.0, ptr addrspace(1) %arrayidx2.i, align 4, !tbaa !2
  ret void
}

; Function Attrs: nofree norecurse nosync nounwind memory(argmem: readwrite)
define dso_local void @stencil(ptr addrspace(1) noundef readonly align 4 captures(none) %in, ptr addrspace(1) noundef writeonly align 4 captures(none) %out, i32 noundef %rows, i32 noundef %cols) local_unnamed_addr #3 !kernel_arg_addr_space !64 !kernel_arg_access_qual !46 !kernel_arg_type !69 !kernel_arg_base_type !69 !kernel_arg_type_qual !66 !kernel_arg_name !70 !kernel_arg_target_ext_type !50 !no_barrier_path !35 !kernel_has_sub_groups !29 !kernel_has_global_sync !29 !kernel_execution_length !71 !max_wg_dimensions !37 {
entry:
  %sub.i = add i32 %rows, -1
  %sub2.i = add i32 %cols, -1
  %0 = zext nneg i32 %cols to i64
  %wide.trip.count41 = zext nneg i32 %sub.i to i64
  %wide.trip.count = zext i32 %sub2.i to i64
  br label %for.cond1.i.preheader.us

for.cond1.i.preheader.us:                         ; preds = %for.cond1.i.for.cond.cleanup4.i_crit_edge.us, %entry
  %indvars.iv34 = phi i64 [ 1, %entry ], [ %indvars.iv.next35, %for.cond1.i.for.cond.cleanup4.i_crit_edge.us ]
  %1 = mul nuw nsw i64 %indvars.iv34, %0
  %2 = add nsw i64 %indvars.iv34, -1
  %3 = mul nsw i64 %2, %0
  %indvars.iv.next35 = add nuw nsw i64 %indvars.iv34, 1
  %4 = mul nuw nsw i64 %indvars.iv.next35, %0
  %invariant.gep = getelementptr float, ptr addrspace(1) %in, i64 %3
  %invariant.gep43 = getelementptr inbounds nuw float, ptr addrspace(1) %in, i64 %4
  br label %for.body5.i.us

for.body5.i.us:                                   ; preds = %for.body5.i.us, %for.cond1.i.preheader.us
  %indvars.iv = phi i64 [ 1, %for.cond1.i.preheader.us ], [ %indvars.iv.next, %for.body5.i.us ]
  %5 = add nuw nsw i64 %indvars.iv, %1
  %arrayidx.i.us = getelementptr inbounds nuw float, ptr addrspace(1) %in, i64 %5
  %6 = load float, ptr addrspace(1) %arrayidx.i.us, align 4, !tbaa !52
  %gep = getelementptr float, ptr addrspace(1) %invariant.gep, i64 %indvars.iv
  %7 = load float, ptr addrspace(1) %gep, align 4, !tbaa !52
  %add11.i.us = fadd float %6, %7
  %gep44 = getelementptr inbounds nuw float, ptr addrspace(1) %invariant.gep43, i64 %indvars.iv
  %8 = load float, ptr addrspace(1) %gep44, align 4, !tbaa !52
  %add17.i.us = fadd float %add11.i.us, %8
  %arrayidx22.i.us = getelementptr i8, ptr addrspace(1) %arrayidx.i.us, i64 -4
  %9 = load float, ptr addrspace(1) %arrayidx22.i.us, align 4, !tbaa !52
  %add23.i.us = fadd float %add17.i.us, %9
  %arrayidx28.i.us = getelementptr i8, ptr addrspace(1) %arrayidx.i.us, i64 4
  %10 = load float, ptr addrspace(1) %arrayidx28.i.us, align 4, !tbaa !52
  %add29.i.us = fadd float %add23.i.us, %10
  %mul30.i.us = fmul float %add29.i.us, 0x3FC99999A0000000
  %arrayidx34.i.us = getelementptr inbounds nuw float, ptr addrspace(1) %out, i64 %5
  store float %mul30.i.us, ptr addrspace(1) %arrayidx34.i.us, align 4, !tbaa !52
  %indvars.iv.next = add nuw nsw i64 %indvars.iv, 1
  %exitcond.not = icmp eq i64 %indvars.iv.next, %wide.trip.count
  br i1 %exitcond.not, label %for.cond1.i.for.cond.cleanup4.i_crit_edge.us, label %for.body5.i.us

for.cond1.i.for.cond.cleanup4.i_crit_edge.us:     ; preds = %for.body5.i.us
  %exitcond42.not = icmp eq i64 %indvars.iv.next35, %wide.trip.count41
  br i1 %exitcond42.not, label %__clang_ocl_kern_imp_stencil.exit, label %for.cond1.i.preheader.us

__clang_ocl_kern_imp_stencil.exit:                ; preds = %for.cond1.i.for.cond.cleanup4.i_crit_edge.us
  ret void
}

; Function Attrs: nofree norecurse nosync nounwind memory(argmem: readwrite)
define [7 x i64] @WG.boundaries.stencil(ptr addrspace(1) noundef readonly align 4 captures(none) %in, ptr addrspace(1) noundef writeonly align 4 captures(none) %out, i32 noundef %rows, i32 noundef %cols) #3 {
entry:
  %local.size0 = call i64 @_Z14get_local_sizej(i32 0)
  %base.gid0 = call i64 @get_base_global_id.(i32 0)
  %local.size1 = call i64 @_Z14get_local_sizej(i32 1)
  %base.gid1 = call i64 @get_base_global_id.(i32 1)
  %local.size2 = call i64 @_Z14get_local_sizej(i32 2)
  %base.gid2 = call i64 @get_base_global_id.(i32 2)
  %cmp.i27 = icmp sgt i32 %rows, 2
  %cmp3.i25 = icmp sgt i32 %cols, 2
  %or.cond = and i1 %cmp.i27, %cmp3.i25
  %0 = and i1 true, %or.cond
  %zext_cast = zext i1 %0 to i64
  %1 = insertvalue [7 x i64] undef, i64 %local.size0, 2
  %2 = insertvalue [7 x i64] %1, i64 %base.gid0, 1
  %3 = insertvalue [7 x i64] %2, i64 %local.size1, 4
  %4 = insertvalue [7 x i64] %3, i64 %base.gid1, 3
  %5 = insertvalue [7 x i64] %4, i64 %local.size2, 6
  %6 = insertvalue [7 x i64] %5, i64 %base.gid2, 5
  %7 = insertvalue [7 x i64] %6, i64 %zext_cast, 0
  ret [7 x i64] %7
}

; Function Attrs: nofree norecurse nosync nounwind memory(argmem: readwrite)
define dso_local void @triangular(ptr addrspace(1) noalias noundef align 4 captures(none) %m, i32 noundef %n) local_unnamed_addr #3 !kernel_arg_addr_space !72 !kernel_arg_access_qual !39 !kernel_arg_type !73 !kernel_arg_base_type !73 !kernel_arg_type_qual !43 !kernel_arg_name !74 !kernel_arg_target_ext_type !43 !no_barrier_path !35 !kernel_has_sub_groups !29 !kernel_has_global_sync !29 !kernel_execution_length !75 !max_wg_dimensions !37 {
entry:
  %0 = zext nneg i32 %n to i64
  br label %for.cond1.i.preheader

for.cond1.i.preheader:                            ; preds = %for.cond.cleanup3.i, %entry
  %indvars.iv16 = phi i64 [ 0, %entry ], [ %indvars.iv.next17, %for.cond.cleanup3.i ]
  %indvars.iv14 = phi i64 [ 1, %entry ], [ %indvars.iv.next15, %for.cond.cleanup3.i ]
  %1 = mul nuw nsw i64 %indvars.iv16, %0
  %invariant.gep = getelementptr inbounds nuw float, ptr addrspace(1) %m, i64 %1
  br label %for.body4.i

for.cond.cleanup3.i:                              ; preds = %for.body4.i
  %indvars.iv.next17 = add nuw nsw i64 %indvars.iv16, 1
  %indvars.iv.next15 = add nuw nsw i64 %indvars.iv14, 1
  %exitcond23.not = icmp eq i64 %indvars.iv.next17, %0
  br i1 %exitcond23.not, label %__clang_ocl_kern_imp_triangular.exit, label %for.cond1.i.preheader

for.body4.i:                                      ; preds = %for.body4.i, %for.cond1.i.preheader
  %indvars.iv = phi i64 [ 0, %for.cond1.i.preheader ], [ %indvars.iv.next, %for.body4.i ]
  %gep = getelementptr inbounds nuw float, ptr addrspace(1) %invariant.gep, i64 %indvars.iv
  %2 = load float, ptr addrspace(1) %gep, align 4, !tbaa !52
  %mul5.i = fmul float %2, 5.000000e-01
  store float %mul5.i, ptr addrspace(1) %gep, align 4, !tbaa !52
  %indvars.iv.next = add nuw nsw i64 %indvars.iv, 1
  %exitcond.not = icmp eq i64 %indvars.iv.next, %indvars.iv14
  br i1 %exitcond.not, label %for.cond.cleanup3.i, label %for.body4.i

__clang_ocl_kern_imp_triangular.exit:             ; preds = %for.cond.cleanup3.i
  ret void
}

; Function Attrs: nofree norecurse nosync nounwind memory(argmem: readwrite)
define [7 x i64] @WG.boundaries.triangular(ptr addrspace(1) noalias noundef align 4 captures(none) %m, i32 noundef %n) #3 {
entry:
  %local.size0 = call i64 @_Z14get_local_sizej(i32 0)
  %base.gid0 = call i64 @get_base_global_id.(i32 0)
  %local.size1 = call i64 @_Z14get_local_sizej(i32 1)
  %base.gid1 = call i64 @get_base_global_id.(i32 1)
  %local.size2 = call i64 @_Z14get_local_sizej(i32 2)
  %base.gid2 = call i64 @get_base_global_id.(i32 2)
  %cmp.i8 = icmp sgt i32 %n, 0
  %0 = and i1 true, %cmp.i8
  %zext_cast = zext i1 %0 to i64
  %1 = insertvalue [7 x i64] undef, i64 %local.size0, 2
  %2 = insertvalue [7 x i64] %1, i64 %base.gid0, 1
  %3 = insertvalue [7 x i64] %2, i64 %local.size1, 4
  %4 = insertvalue [7 x i64] %3, i64 %base.gid1, 3
  %5 = insertvalue [7 x i64] %4, i64 %local.size2, 6
  %6 = insertvalue [7 x i64] %5, i64 %base.gid2, 5
  %7 = insertvalue [7 x i64] %6, i64 %zext_cast, 0
  ret [7 x i64] %7
}

; Function Attrs: nofree norecurse nosync nounwind memory(argmem: readwrite)
define dso_local void @unrolled(ptr addrspace(1) noalias noundef align 4 captures(none) %a, i32 noundef %n) local_unnamed_addr #3 !kernel_arg_addr_space !72 !kernel_arg_access_qual !39 !kernel_arg_type !73 !kernel_arg_base_type !73 !kernel_arg_type_qual !43 !kernel_arg_name !76 !kernel_arg_target_ext_type !43 !no_barrier_path !35 !kernel_has_sub_groups !29 !kernel_has_global_sync !29 !kernel_execution_length !77 !max_wg_dimensions !37 {
entry:
  %wide.trip.count = zext nneg i32 %n to i64
  %0 = add nsw i64 %wide.trip.count, -1
  %xtraiter = and i64 %wide.trip.count, 3
  %1 = icmp ult i64 %0, 3
  br i1 %1, label %for.body.i.epil.preheader, label %entry.new

entry.new:                                        ; preds = %entry
  %unroll_iter = sub i64 %wide.trip.count, %xtraiter
  br label %for.body.i

for.body.i:                                       ; preds = %for.body.i, %entry.new
  %indvars.iv = phi i64 [ 0, %entry.new ], [ %indvars.iv.next.3, %for.body.i ]
  %niter = phi i64 [ 0, %entry.new ], [ %niter.next.3, %for.body.i ]
  %arrayidx.i = getelementptr inbounds nuw float, ptr addrspace(1) %a, i64 %indvars.iv
  %2 = load float, ptr addrspace(1) %arrayidx.i, align 4, !tbaa !52
  %3 = tail call float @llvm.fmuladd.f32(float %2, float %2, float 1.000000e+00)
  store float %3, ptr addrspace(1) %arrayidx.i, align 4, !tbaa !52
  %indvars.iv.next = add nuw nsw i64 %indvars.iv, 1
  %arrayidx.i.1 = getelementptr inbounds nuw float, ptr addrspace(1) %a, i64 %indvars.iv.next
  %4 = load float, ptr addrspace(1) %arrayidx.i.1, align 4, !tbaa !52
  %5 = tail call float @llvm.fmuladd.f32(float %4, float %4, float 1.000000e+00)
  store float %5, ptr addrspace(1) %arrayidx.i.1, align 4, !tbaa !52
  %indvars.iv.next.1 = add nuw nsw i64 %indvars.iv, 2
  %arrayidx.i.2 = getelementptr inbounds nuw float, ptr addrspace(1) %a, i64 %indvars.iv.next.1
  %6 = load float, ptr addrspace(1) %arrayidx.i.2, align 4, !tbaa !52
  %7 = tail call float @llvm.fmuladd.f32(float %6, float %6, float 1.000000e+00)
  store float %7, ptr addrspace(1) %arrayidx.i.2, align 4, !tbaa !52
  %indvars.iv.next.2 = add nuw nsw i64 %indvars.iv, 3
  %arrayidx.i.3 = getelementptr inbounds nuw float, ptr addrspace(1) %a, i64 %indvars.iv.next.2
  %8 = load float, ptr addrspace(1) %arrayidx.i.3, align 4, !tbaa !52
  %9 = tail call float @llvm.fmuladd.f32(float %8, float %8, float 1.000000e+00)
  store float %9, ptr addrspace(1) %arrayidx.i.3, align 4, !tbaa !52
  %indvars.iv.next.3 = add nuw nsw i64 %indvars.iv, 4
  %niter.next.3 = add i64 %niter, 4
  %niter.ncmp.3 = icmp eq i64 %niter.next.3, %unroll_iter
  br i1 %niter.ncmp.3, label %__clang_ocl_kern_imp_unrolled.exit.unr-lcssa, label %for.body.i, !llvm.loop !78

__clang_ocl_kern_imp_unrolled.exit.unr-lcssa:     ; preds = %for.body.i
  %indvars.iv.unr = phi i64 [ %indvars.iv.next.3, %for.body.i ]
  %lcmp.mod = icmp ne i64 %xtraiter, 0
  br i1 %lcmp.mod, label %for.body.i.epil.preheader, label %__clang_ocl_kern_imp_unrolled.exit

for.body.i.epil.preheader:                        ; preds = %__clang_ocl_kern_imp_unrolled.exit.unr-lcssa, %entry
  %indvars.iv.epil.init = phi i64 [ 0, %entry ], [ %indvars.iv.unr, %__clang_ocl_kern_imp_unrolled.exit.unr-lcssa ]
  %lcmp.mod10 = icmp ne i64 %xtraiter, 0
  call void @llvm.assume(i1 %lcmp.mod10)
  br label %for.body.i.epil

for.body.i.epil:                                  ; preds = %for.body.i.epil, %for.body.i.epil.preheader
  %indvars.iv.epil = phi i64 [ %indvars.iv.epil.init, %for.body.i.epil.preheader ], [ %indvars.iv.next.epil, %for.body.i.epil ]
  %epil.iter = phi i64 [ 0, %for.body.i.epil.preheader ], [ %epil.iter.next, %for.body.i.epil ]
  %arrayidx.i.epil = getelementptr inbounds nuw float, ptr addrspace(1) %a, i64 %indvars.iv.epil
  %10 = load float, ptr addrspace(1) %arrayidx.i.epil, align 4, !tbaa !52
  %11 = tail call float @llvm.fmuladd.f32(float %10, float %10, float 1.000000e+00)
  store float %11, ptr addrspace(1) %arrayidx.i.epil, align 4, !tbaa !52
  %indvars.iv.next.epil = add nuw nsw i64 %indvars.iv.epil, 1
  %exitcond.not.epil = icmp eq i64 %indvars.iv.next.epil, %wide.trip.count
  %epil.iter.next = add i64 %epil.iter, 1
  %epil.iter.cmp = icmp ne i64 %epil.iter.next, %xtraiter
  br i1 %epil.iter.cmp, label %for.body.i.epil, label %__clang_ocl_kern_imp_unrolled.exit.epilog-lcssa, !llvm.loop !80

__clang_ocl_kern_imp_unrolled.exit.epilog-lcssa:  ; preds = %for.body.i.epil
  br label %__clang_ocl_kern_imp_unrolled.exit

__clang_ocl_kern_imp_unrolled.exit:               ; preds = %__clang_ocl_kern_imp_unrolled.exit.epilog-lcssa, %__clang_ocl_kern_imp_unrolled.exit.unr-lcssa
  ret void
}

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(inaccessiblemem: write)
declare void @llvm.assume(i1 noundef) #6

; Function Attrs: nofree norecurse nosync nounwind memory(argmem: readwrite)
define [7 x i64] @WG.boundaries.unrolled(ptr addrspace(1) noalias noundef align 4 captures(none) %a, i32 noundef %n) #3 {
entry:
  %local.size0 = call i64 @_Z14get_local_sizej(i32 0)
  %base.gid0 = call i64 @get_base_global_id.(i32 0)
  %local.size1 = call i64 @_Z14get_local_sizej(i32 1)
  %base.gid1 = call i64 @get_base_global_id.(i32 1)
  %local.size2 = call i64 @_Z14get_local_sizej(i32 2)
  %base.gid2 = call i64 @get_base_global_id.(i32 2)
  %cmp.i7 = icmp sgt i32 %n, 0
  %0 = and i1 true, %cmp.i7
  %zext_cast = zext i1 %0 to i64
  %1 = insertvalue [7 x i64] undef, i64 %local.size0, 2
  %2 = insertvalue [7 x i64] %1, i64 %base.gid0, 1
  %3 = insertvalue [7 x i64] %2, i64 %local.size1, 4
  %4 = insertvalue [7 x i64] %3, i64 %base.gid1, 3
  %5 = insertvalue [7 x i64] %4, i64 %local.size2, 6
  %6 = insertvalue [7 x i64] %5, i64 %base.gid2, 5
  %7 = insertvalue [7 x i64] %6, i64 %zext_cast, 0
  ret [7 x i64] %7
}

; Function Attrs: convergent nofree norecurse nounwind memory(argmem: readwrite)
define dso_local void @walk(ptr addrspace(1) noundef align 4 captures(address) %begin, ptr addrspace(1) noundef readnone align 4 captures(address) %end, ptr addrspace(1) noundef readonly align 4 captures(none) %nodes, ptr addrspace(1) noundef writeonly align 4 captures(none) %out) local_unnamed_addr #4 !kernel_arg_addr_space !81 !kernel_arg_access_qual !46 !kernel_arg_type !82 !kernel_arg_base_type !83 !kernel_arg_type_qual !84 !kernel_arg_name !85 !kernel_arg_target_ext_type !50 !no_barrier_path !35 !kernel_has_sub_groups !29 !kernel_has_global_sync !29 !kernel_execution_length !86 !max_wg_dimensions !31 {
entry:
  %cmp.i.not8 = icmp eq ptr addrspace(1) %begin, %end
  br i1 %cmp.i.not8, label %for.cond1.i.preheader, label %for.body.i.preheader

for.body.i.preheader:                             ; preds = %entry
  br label %for.body.i

for.cond1.i.preheader.loopexit:                   ; preds = %for.body.i
  br label %for.cond1.i.preheader

for.cond1.i.preheader:                            ; preds = %for.cond1.i.preheader.loopexit, %entry
  br label %for.body4.i

for.body.i:                                       ; preds = %for.body.i, %for.body.i.preheader
  %p.i.09 = phi ptr addrspace(1) [ %incdec.ptr.i, %for.body.i ], [ %begin, %for.body.i.preheader ]
  %0 = load float, ptr addrspace(1) %p.i.09, align 4, !tbaa !52
  %mul.i = fmul float %0, 2.000000e+00
  store float %mul.i, ptr addrspace(1) %p.i.09, align 4, !tbaa !52
  %incdec.ptr.i = getelementptr inbounds nuw i8, ptr addrspace(1) %p.i.09, i64 4
  %cmp.i.not = icmp eq ptr addrspace(1) %incdec.ptr.i, %end
  br i1 %cmp.i.not, label %for.cond1.i.preheader.loopexit, label %for.body.i

for.body4.i:                                      ; preds = %for.body4.i, %for.cond1.i.preheader
  %sum.i.011 = phi i32 [ 0, %for.cond1.i.preheader ], [ %add.i, %for.body4.i ]
  %i.i.010 = phi i32 [ 0, %for.cond1.i.preheader ], [ %2, %for.body4.i ]
  %idxprom.i = zext nneg i32 %i.i.010 to i64
  %arrayidx.i = getelementptr inbounds nuw %struct.Node.0, ptr addrspace(1) %nodes, i64 %idxprom.i
  %1 = load i32, ptr addrspace(1) %arrayidx.i, align 4, !tbaa !87
  %add.i = add nsw i32 %1, %sum.i.011
  %next.i = getelementptr inbounds nuw i8, ptr addrspace(1) %arrayidx.i, i64 4
  %2 = load i32, ptr addrspace(1) %next.i, align 4, !tbaa !89
  %cmp2.i = icmp sgt i32 %2, -1
  br i1 %cmp2.i, label %for.body4.i, label %__clang_ocl_kern_imp_walk.exit

__clang_ocl_kern_imp_walk.exit:                   ; preds = %for.body4.i
  %add.i.lcssa = phi i32 [ %add.i, %for.body4.i ]
  %call.i = tail call i64 @_Z13get_global_idj(i32 noundef 0) #7
  %arrayidx9.i = getelementptr inbounds nuw i32, ptr addrspace(1) %out, i64 %call.i
  store i32 %add.i.lcssa, ptr addrspace(1) %arrayidx9.i, align 4, !tbaa !2
  ret void
}

attributes #0 = { convergent norecurse nounwind "kernel-call-once" "kernel-convergent-call" "no-trapping-math"="true" "pre_loopopt" "prefer-vector-width"="256" "stack-protector-buffer-size"="8" "stackrealign" "uniform-work-group-size"="true" }
attributes #1 = { convergent mustprogress nofree nounwind willreturn memory(none) "no-trapping-math"="true" "prefer-vector-width"="256" "stack-protector-buffer-size"="8" "stackrealign" }
attributes #2 = { convergent nounwind "kernel-call-once" "kernel-convergent-call" "no-trapping-math"="true" "prefer-vector-width"="256" "stack-protector-buffer-size"="8" "stackrealign" }
attributes #3 = { nofree norecurse nosync nounwind memory(argmem: readwrite) "no-trapping-math"="true" "pre_loopopt" "prefer-vector-width"="256" "stack-protector-buffer-size"="8" "stackrealign" "uniform-work-group-size"="true" }
attributes #4 = { convergent nofree norecurse nounwind memory(argmem: readwrite) "no-trapping-math"="true" "pre_loopopt" "prefer-vector-width"="256" "stack-protector-buffer-size"="8" "stackrealign" "uniform-work-group-size"="true" }
attributes #5 = { nocallback nocreateundeforpoison nofree nosync nounwind speculatable willreturn memory(none) }
attributes #6 = { nocallback nofree nosync nounwind willreturn memory(inaccessiblemem: write) }
attributes #7 = { convergent nounwind willreturn memory(none) }
attributes #8 = { convergent nounwind "kernel-call-once" "kernel-convergent-call" }

!opencl.ocl.version = !{!0}
!opencl.spir.version = !{!0}
!llvm.ident = !{!1}
!llvm.errno.tbaa = !{!2}
!sycl.kernels = !{!6, !7, !8, !9, !10, !11, !12, !13, !14, !15, !16, !17, !18, !19, !20, !21, !22}
!llvm.module.flags = !{!23}

!0 = !{i32 1, i32 2}
!1 = !{!"Debian clang version 22.1.8 (1~deb12u1)"}
!2 = !{!3, !3, i64 0}
!3 = !{!"int", !4, i64 0}
!4 = !{!"omnipotent char", !5, i64 0}
!5 = !{!"Simple C/C++ TBAA"}
!6 = !{ptr @barrier_loop}
!7 = !{ptr @classify}
!8 = distinct !{null}
!9 = !{ptr @collatz}
!10 = !{ptr @matmul}
!11 = distinct !{null}
!12 = !{ptr @particles}
!13 = distinct !{null}
!14 = !{ptr @reduction}
!15 = !{ptr @search}
!16 = !{ptr @stencil}
!17 = distinct !{null}
!18 = !{ptr @triangular}
!19 = distinct !{null}
!20 = !{ptr @unrolled}
!21 = distinct !{null}
!22 = !{ptr @walk}
!23 = !{i32 1, !"wchar_size", i32 4}
!24 = !{i32 1, i32 3, i32 0}
!25 = !{!"none", !"none", !"none"}
!26 = !{!"int*", !"int*", !"int"}
!27 = !{!"", !"", !""}
!28 = !{!"data", !"tile", !"steps"}
!29 = !{i1 false}
!30 = !{i32 135}
!31 = !{i32 1}
!32 = !{i32 1, i32 1, i32 0}
!33 = !{!"const", !"", !""}
!34 = !{!"in", !"out", !"n"}
!35 = !{i1 true}
!36 = !{i32 176}
!37 = !{i32 0}
!38 = !{i32 1, i32 1}
!39 = !{!"none", !"none"}
!40 = !{!"uint*", !"uint*"}
!41 = !{!"const", !""}
!42 = !{!"in", !"steps"}
!43 = !{!"", !""}
!44 = !{i32 119}
!45 = !{i32 1, i32 1, i32 1, i32 0}
!46 = !{!"none", !"none", !"none", !"none"}
!47 = !{!"float*", !"float*", !"float*", !"int"}
!48 = !{!"const", !"const", !"", !""}
!49 = !{!"a", !"b", !"c", !"n"}
!50 = !{!"", !"", !"", !""}
!51 = !{i32 14918}
!52 = !{!53, !53, i64 0}
!53 = !{!"float", !4, i64 0}
!54 = !{i32 1, i32 0, i32 0}
!55 = !{!"Particle*", !"int", !"float"}
!56 = !{!"p", !"n", !"dt"}
!57 = !{i32 185}
!58 = !{!59, !53, i64 4}
!59 = !{!"", !53, i64 0, !53, i64 4, !53, i64 8, !3, i64 12}
!60 = !{!59, !53, i64 0}
!61 = !{!59, !53, i64 8}
!62 = !{!59, !3, i64 12}
!63 = !{i32 99}
!64 = !{i32 1, i32 1, i32 0, i32 0}
!65 = !{!"int*", !"int*", !"int", !"int"}
!66 = !{!"const", !"", !"", !""}
!67 = !{!"in", !"found", !"n", !"key"}
!68 = !{i32 91}
!69 = !{!"float*", !"float*", !"int", !"int"}
!70 = !{!"in", !"out", !"rows", !"cols"}
!71 = !{i32 2321}
!72 = !{i32 1, i32 0}
!73 = !{!"float*", !"int"}
!74 = !{!"m", !"n"}
!75 = !{i32 895}
!76 = !{!"a", !"n"}
!77 = !{i32 85}
!78 = distinct !{!78, !79}
!79 = !{!"llvm.loop.unroll.disable"}
!80 = distinct !{!80, !79}
!81 = !{i32 1, i32 1, i32 1, i32 1}
!82 = !{!"float*", !"float*", !"Node*", !"int*"}
!83 = !{!"float*", !"float*", !"struct Node*", !"int*"}
!84 = !{!"", !"", !"const", !""}
!85 = !{!"begin", !"end", !"nodes", !"out"}
!86 = !{i32 177}
!87 = !{!88, !3, i64 0}
!88 = !{!"Node", !3, i64 0, !3, i64 4}
!89 = !{!88, !3, i64 4}
