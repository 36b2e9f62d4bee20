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
define dso_local void @barrier_loop(ptr addrspace(1) noundef align 4 captures(none) %data, ptr addrspace(3) noundef align 4 captures(none) %tile, i32 noundef %steps) local_unnamed_addr #0 !kernel_arg_addr_space !38 !kernel_arg_access_qual !39 !kernel_arg_type !40 !kernel_arg_base_type !40 !kernel_arg_type_qual !41 !kernel_arg_name !42 !kernel_arg_target_ext_type !41 !vectorized_kernel !43 !no_barrier_path !44 !kernel_has_sub_groups !44 !kernel_has_global_sync !44 !kernel_execution_length !45 !max_wg_dimensions !46 !recommended_vector_length !47 !vectorized_width !46 {
entry:
  %call.i = tail call i64 @_Z12get_local_idj(i32 noundef 0) #15
  %call1.i = tail call i64 @_Z14get_local_sizej(i32 noundef 0) #15
  %call2.i = tail call i64 @_Z13get_global_idj(i32 noundef 0) #15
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
  tail call void @_Z7barrierj(i32 noundef 1) #16
  %rem.i = urem i64 %add.i, %call1.i
  %arrayidx4.i = getelementptr inbounds nuw i32, ptr addrspace(3) %tile, i64 %rem.i
  %1 = load i32, ptr addrspace(3) %arrayidx4.i, align 4, !tbaa !2
  %add5.i = add nsw i32 %1, %acc.i.09
  tail call void @_Z7barrierj(i32 noundef 1) #16
  %inc.i = add nuw nsw i32 %s.i.08, 1
  %exitcond.not = icmp eq i32 %inc.i, %steps
  br i1 %exitcond.not, label %__clang_ocl_kern_imp_barrier_loop.exit.loopexit, label %for.body.i

__clang_ocl_kern_imp_barrier_loop.exit.loopexit:  ; preds = %for.body.i
  %add5.i.lcssa = phi i32 [ %add5.i, %for.body.i ]
  br label %__clang_ocl_kern_imp_barrier_loop.exit

__clang_ocl_kern_imp_barrier_loop.exit:           ; preds = %__clang_ocl_kern_imp_barrier_loop.exit.loopexit, %entry
  %acc.i.0.lcssa = phi i32 [ %0, %entry ], [ %add5.i.lcssa, %__clang_ocl_kern_imp_barrier_loop.exit.loopexit ]
  %call6.i = tail call i64 @_Z13get_global_idj(i32 noundef 0) #15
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

; Function Attrs: convergent nofree norecurse nounwind memory(argmem: readwrite)
define dso_local void @builtins(ptr addrspace(1) noundef readonly align 4 captures(none) %a, ptr addrspace(1) noundef readonly align 4 captures(none) %b, ptr addrspace(1) noundef writeonly align 4 captures(none) %f, ptr addrspace(1) noundef writeonly align 4 captures(none) %k, i32 noundef %n) local_unnamed_addr #3 !kernel_arg_addr_space !48 !kernel_arg_access_qual !49 !kernel_arg_type !50 !kernel_arg_base_type !50 !kernel_arg_type_qual !51 !kernel_arg_name !52 !kernel_arg_target_ext_type !53 !no_barrier_path !54 !kernel_has_sub_groups !44 !kernel_has_global_sync !44 !kernel_execution_length !55 !max_wg_dimensions !56 !recommended_vector_length !47 {
entry:
  %wide.trip.count = zext nneg i32 %n to i64
  br label %for.body.i

for.body.i:                                       ; preds = %for.body.i, %entry
  %indvars.iv = phi i64 [ 0, %entry ], [ %indvars.iv.next, %for.body.i ]
  %arrayidx.i = getelementptr inbounds nuw float, ptr addrspace(1) %a, i64 %indvars.iv
  %0 = load float, ptr addrspace(1) %arrayidx.i, align 4, !tbaa !57
  %call.i = tail call float @_Z4fabsf(float noundef %0) #17
  %mul.i = fmul float %0, 5.000000e-01
  %call3.i = tail call float @_Z5floorf(float noundef %mul.i) #18
  %call4.i = tail call float @_Z4fmaxff(float noundef %call.i, float noundef %call3.i) #19
  %call7.i = tail call float @_Z4fminff(float noundef %0, float noundef 1.000000e+00) #20
  %add.i = fadd float %call4.i, %call7.i
  %arrayidx9.i = getelementptr inbounds nuw float, ptr addrspace(1) %f, i64 %indvars.iv
  store float %add.i, ptr addrspace(1) %arrayidx9.i, align 4, !tbaa !57
  %arrayidx11.i = getelementptr inbounds nuw i32, ptr addrspace(1) %b, i64 %indvars.iv
  %1 = load i32, ptr addrspace(1) %arrayidx11.i, align 4, !tbaa !2
  %call12.i = tail call i32 @_Z3absi(i32 noundef %1) #21
  %call13.i = tail call i32 @_Z5clampiii(i32 noundef %call12.i, i32 noundef 2, i32 noundef 40) #22
  %call16.i = tail call i32 @_Z3minii(i32 noundef %1, i32 noundef 0) #23
  %add17.i = add nsw i32 %call16.i, %call13.i
  %arrayidx19.i = getelementptr inbounds nuw i32, ptr addrspace(1) %k, i64 %indvars.iv
  store i32 %add17.i, ptr addrspace(1) %arrayidx19.i, align 4, !tbaa !2
  %indvars.iv.next = add nuw nsw i64 %indvars.iv, 1
  %exitcond.not = icmp eq i64 %indvars.iv.next, %wide.trip.count
  br i1 %exitcond.not, label %__clang_ocl_kern_imp_builtins.exit, label %for.body.i

__clang_ocl_kern_imp_builtins.exit:               ; preds = %for.body.i
  ret void
}

; Function Attrs: convergent mustprogress nofree nounwind willreturn memory(none)
declare float @_Z4fabsf(float noundef) local_unnamed_addr #1

; Function Attrs: convergent mustprogress nofree nounwind willreturn memory(none)
declare float @_Z5floorf(float noundef) local_unnamed_addr #1

; Function Attrs: convergent mustprogress nofree nounwind willreturn memory(none)
declare float @_Z4fmaxff(float noundef, float noundef) local_unnamed_addr #1

; Function Attrs: convergent mustprogress nofree nounwind willreturn memory(none)
declare float @_Z4fminff(float noundef, float noundef) local_unnamed_addr #1

; Function Attrs: convergent mustprogress nofree nounwind willreturn memory(none)
declare i32 @_Z3absi(i32 noundef) local_unnamed_addr #1

; Function Attrs: convergent mustprogress nofree nounwind willreturn memory(none)
declare i32 @_Z5clampiii(i32 noundef, i32 noundef, i32 noundef) local_unnamed_addr #1

; Function Attrs: convergent mustprogress nofree nounwind willreturn memory(none)
declare i32 @_Z3minii(i32 noundef, i32 noundef) local_unnamed_addr #1

; Function Attrs: convergent nofree norecurse nounwind memory(argmem: readwrite)
define [7 x i64] @WG.boundaries.builtins(ptr addrspace(1) noundef readonly align 4 captures(none) %a, ptr addrspace(1) noundef readonly align 4 captures(none) %b, ptr addrspace(1) noundef writeonly align 4 captures(none) %f, ptr addrspace(1) noundef writeonly align 4 captures(none) %k, i32 noundef %n) #3 {
entry:
  %local.size0 = call i64 @_Z14get_local_sizej(i32 0)
  %base.gid0 = call i64 @get_base_global_id.(i32 0)
  %local.size1 = call i64 @_Z14get_local_sizej(i32 1)
  %base.gid1 = call i64 @get_base_global_id.(i32 1)
  %local.size2 = call i64 @_Z14get_local_sizej(i32 2)
  %base.gid2 = call i64 @get_base_global_id.(i32 2)
  %cmp.i12 = icmp sgt i32 %n, 0
  %0 = and i1 true, %cmp.i12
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

; Function Attrs: nofree norecurse nosync nounwind memory(argmem: readwrite)
define dso_local void @classify(ptr addrspace(1) noundef readonly align 4 captures(none) %in, ptr addrspace(1) noundef writeonly align 4 captures(none) %out, i32 noundef %n) local_unnamed_addr #4 !kernel_arg_addr_space !59 !kernel_arg_access_qual !39 !kernel_arg_type !40 !kernel_arg_base_type !40 !kernel_arg_type_qual !60 !kernel_arg_name !61 !kernel_arg_target_ext_type !41 !no_barrier_path !54 !kernel_has_sub_groups !44 !kernel_has_global_sync !44 !kernel_execution_length !62 !max_wg_dimensions !56 !recommended_vector_length !47 {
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
define [7 x i64] @WG.boundaries.classify(ptr addrspace(1) noundef readonly align 4 captures(none) %in, ptr addrspace(1) noundef writeonly align 4 captures(none) %out, i32 noundef %n) #4 {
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

; Function Attrs: convergent nofree norecurse nounwind memory(argmem: readwrite)
define dso_local void @collatz(ptr addrspace(1) noundef readonly align 4 captures(none) %in, ptr addrspace(1) noundef writeonly align 4 captures(none) %steps) local_unnamed_addr #5 !kernel_arg_addr_space !63 !kernel_arg_access_qual !64 !kernel_arg_type !65 !kernel_arg_base_type !65 !kernel_arg_type_qual !66 !kernel_arg_name !67 !kernel_arg_target_ext_type !68 !vectorized_kernel !69 !no_barrier_path !54 !kernel_has_sub_groups !44 !kernel_has_global_sync !44 !kernel_execution_length !70 !max_wg_dimensions !46 !recommended_vector_length !47 !vectorized_width !46 {
entry:
  %call.i = tail call i64 @_Z13get_global_idj(i32 noundef 0) #15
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

; Function Attrs: nofree norecurse nosync nounwind memory(argmem: readwrite)
define dso_local void @convolution(ptr addrspace(1) noundef readonly align 4 captures(none) %in, ptr addrspace(2) noundef readonly align 4 captures(none) %weights, ptr addrspace(1) noundef writeonly align 4 captures(none) %out, i32 noundef %rows, i32 noundef %cols) local_unnamed_addr #4 !kernel_arg_addr_space !71 !kernel_arg_access_qual !49 !kernel_arg_type !72 !kernel_arg_base_type !72 !kernel_arg_type_qual !51 !kernel_arg_name !73 !kernel_arg_target_ext_type !53 !no_barrier_path !54 !kernel_has_sub_groups !44 !kernel_has_global_sync !44 !kernel_execution_length !74 !max_wg_dimensions !56 !recommended_vector_length !47 {
entry:
  %sub.i = add i32 %rows, -1
  %sub2.i = add nsw i32 %cols, -1
  %0 = zext nneg i32 %cols to i64
  %wide.trip.count43 = zext nneg i32 %sub.i to i64
  %arrayidx.i.us.235 = getelementptr i8, ptr addrspace(2) %weights, i64 24
  %wide.trip.count = zext i32 %sub2.i to i64
  %arrayidx.i.us.1 = getelementptr i8, ptr addrspace(2) %weights, i64 4
  %arrayidx.i.us.2 = getelementptr i8, ptr addrspace(2) %weights, i64 8
  %arrayidx.i.us.133 = getelementptr i8, ptr addrspace(2) %weights, i64 12
  %arrayidx.i.us.1.1 = getelementptr i8, ptr addrspace(2) %weights, i64 16
  %arrayidx.i.us.2.1 = getelementptr i8, ptr addrspace(2) %weights, i64 20
  %arrayidx.i.us.1.2 = getelementptr i8, ptr addrspace(2) %weights, i64 28
  %arrayidx.i.us.2.2 = getelementptr i8, ptr addrspace(2) %weights, i64 32
  br label %for.cond1.i.preheader.us

for.cond1.i.preheader.us:                         ; preds = %for.cond1.i.for.cond.cleanup4.i_crit_edge.us, %entry
  %indvars.iv39 = phi i64 [ 1, %entry ], [ %4, %for.cond1.i.for.cond.cleanup4.i_crit_edge.us ]
  %1 = mul nuw nsw i64 %indvars.iv39, %0
  %2 = add nsw i64 %indvars.iv39, -1
  %3 = mul nsw i64 %2, %0
  %4 = add nuw nsw i64 %indvars.iv39, 1
  %5 = mul nuw nsw i64 %4, %0
  br label %for.cond6.i.preheader.us

for.cond6.i.preheader.us:                         ; preds = %for.cond6.i.preheader.us, %for.cond1.i.preheader.us
  %indvars.iv = phi i64 [ 1, %for.cond1.i.preheader.us ], [ %indvars.iv.next, %for.cond6.i.preheader.us ]
  %6 = add nsw i64 %indvars.iv, %3
  %7 = load float, ptr addrspace(2) %weights, align 4, !tbaa !57
  %8 = getelementptr float, ptr addrspace(1) %in, i64 %6
  %arrayidx21.i.us = getelementptr i8, ptr addrspace(1) %8, i64 -4
  %9 = load float, ptr addrspace(1) %arrayidx21.i.us, align 4, !tbaa !57
  %10 = tail call float @llvm.fmuladd.f32(float %7, float %9, float 0.000000e+00)
  %11 = load float, ptr addrspace(2) %arrayidx.i.us.1, align 4, !tbaa !57
  %arrayidx21.i.us.1 = getelementptr inbounds float, ptr addrspace(1) %in, i64 %6
  %12 = load float, ptr addrspace(1) %arrayidx21.i.us.1, align 4, !tbaa !57
  %13 = tail call float @llvm.fmuladd.f32(float %11, float %12, float %10)
  %14 = load float, ptr addrspace(2) %arrayidx.i.us.2, align 4, !tbaa !57
  %15 = getelementptr float, ptr addrspace(1) %in, i64 %6
  %arrayidx21.i.us.2 = getelementptr i8, ptr addrspace(1) %15, i64 4
  %16 = load float, ptr addrspace(1) %arrayidx21.i.us.2, align 4, !tbaa !57
  %17 = tail call float @llvm.fmuladd.f32(float %14, float %16, float %13)
  %18 = add nuw nsw i64 %indvars.iv, %1
  %19 = load float, ptr addrspace(2) %arrayidx.i.us.133, align 4, !tbaa !57
  %20 = getelementptr float, ptr addrspace(1) %in, i64 %18
  %arrayidx21.i.us.134 = getelementptr i8, ptr addrspace(1) %20, i64 -4
  %21 = load float, ptr addrspace(1) %arrayidx21.i.us.134, align 4, !tbaa !57
  %22 = tail call float @llvm.fmuladd.f32(float %19, float %21, float %17)
  %23 = load float, ptr addrspace(2) %arrayidx.i.us.1.1, align 4, !tbaa !57
  %arrayidx21.i.us.1.1 = getelementptr inbounds nuw float, ptr addrspace(1) %in, i64 %18
  %24 = load float, ptr addrspace(1) %arrayidx21.i.us.1.1, align 4, !tbaa !57
  %25 = tail call float @llvm.fmuladd.f32(float %23, float %24, float %22)
  %26 = load float, ptr addrspace(2) %arrayidx.i.us.2.1, align 4, !tbaa !57
  %27 = getelementptr inbounds nuw float, ptr addrspace(1) %in, i64 %18
  %arrayidx21.i.us.2.1 = getelementptr inbounds nuw i8, ptr addrspace(1) %27, i64 4
  %28 = load float, ptr addrspace(1) %arrayidx21.i.us.2.1, align 4, !tbaa !57
  %29 = tail call float @llvm.fmuladd.f32(float %26, float %28, float %25)
  %30 = add nuw nsw i64 %indvars.iv, %5
  %31 = load float, ptr addrspace(2) %arrayidx.i.us.235, align 4, !tbaa !57
  %32 = getelementptr float, ptr addrspace(1) %in, i64 %30
  %arrayidx21.i.us.236 = getelementptr i8, ptr addrspace(1) %32, i64 -4
  %33 = load float, ptr addrspace(1) %arrayidx21.i.us.236, align 4, !tbaa !57
  %34 = tail call float @llvm.fmuladd.f32(float %31, float %33, float %29)
  %35 = load float, ptr addrspace(2) %arrayidx.i.us.1.2, align 4, !tbaa !57
  %arrayidx21.i.us.1.2 = getelementptr inbounds nuw float, ptr addrspace(1) %in, i64 %30
  %36 = load float, ptr addrspace(1) %arrayidx21.i.us.1.2, align 4, !tbaa !57
  %37 = tail call float @llvm.fmuladd.f32(float %35, float %36, float %34)
  %38 = load float, ptr addrspace(2) %arrayidx.i.us.2.2, align 4, !tbaa !57
  %39 = getelementptr inbounds nuw float, ptr addrspace(1) %in, i64 %30
  %arrayidx21.i.us.2.2 = getelementptr inbounds nuw i8, ptr addrspace(1) %39, i64 4
  %40 = load float, ptr addrspace(1) %arrayidx21.i.us.2.2, align 4, !tbaa !57
  %41 = tail call float @llvm.fmuladd.f32(float %38, float %40, float %37)
  %arrayidx29.i.us = getelementptr inbounds nuw float, ptr addrspace(1) %out, i64 %18
  store float %41, ptr addrspace(1) %arrayidx29.i.us, align 4, !tbaa !57
  %indvars.iv.next = add nuw nsw i64 %indvars.iv, 1
  %exitcond.not = icmp eq i64 %indvars.iv.next, %wide.trip.count
  br i1 %exitcond.not, label %for.cond1.i.for.cond.cleanup4.i_crit_edge.us, label %for.cond6.i.preheader.us

for.cond1.i.for.cond.cleanup4.i_crit_edge.us:     ; preds = %for.cond6.i.preheader.us
  %exitcond44.not = icmp eq i64 %4, %wide.trip.count43
  br i1 %exitcond44.not, label %__clang_ocl_kern_imp_convolution.exit, label %for.cond1.i.preheader.us

__clang_ocl_kern_imp_convolution.exit:            ; preds = %for.cond1.i.for.cond.cleanup4.i_crit_edge.us
  ret void
}

; Function Attrs: nocallback nocreateundeforpoison nofree nosync nounwind speculatable willreturn memory(none)
declare float @llvm.fmuladd.f32(float, float, float) #6

; Function Attrs: nofree norecurse nosync nounwind memory(argmem: readwrite)
define [7 x i64] @WG.boundaries.convolution(ptr addrspace(1) noundef readonly align 4 captures(none) %in, ptr addrspace(2) noundef readonly align 4 captures(none) %weights, ptr addrspace(1) noundef writeonly align 4 captures(none) %out, i32 noundef %rows, i32 noundef %cols) #4 {
entry:
  %local.size0 = call i64 @_Z14get_local_sizej(i32 0)
  %base.gid0 = call i64 @get_base_global_id.(i32 0)
  %local.size1 = call i64 @_Z14get_local_sizej(i32 1)
  %base.gid1 = call i64 @get_base_global_id.(i32 1)
  %local.size2 = call i64 @_Z14get_local_sizej(i32 2)
  %base.gid2 = call i64 @get_base_global_id.(i32 2)
  %cmp.i22 = icmp sgt i32 %rows, 2
  %cmp3.i20 = icmp sgt i32 %cols, 2
  %or.cond = and i1 %cmp.i22, %cmp3.i20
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

; Function Attrs: convergent nofree norecurse nounwind memory(argmem: readwrite)
define dso_local void @escape(ptr addrspace(1) noundef readonly align 4 captures(none) %cx, ptr addrspace(1) noundef readonly align 4 captures(none) %cy, ptr addrspace(1) noundef writeonly align 4 captures(none) %count, i32 noundef %budget) local_unnamed_addr #7 !kernel_arg_addr_space !75 !kernel_arg_access_qual !76 !kernel_arg_type !77 !kernel_arg_base_type !77 !kernel_arg_type_qual !78 !kernel_arg_name !79 !kernel_arg_target_ext_type !80 !vectorized_kernel !81 !no_barrier_path !54 !kernel_has_sub_groups !44 !kernel_has_global_sync !44 !kernel_execution_length !82 !max_wg_dimensions !46 !recommended_vector_length !47 !vectorized_width !46 {
entry:
  %call.i = tail call i64 @_Z13get_global_idj(i32 noundef 0) #15
  %arrayidx.i = getelementptr inbounds nuw i32, ptr addrspace(1) %cy, i64 %call.i
  %0 = load i32, ptr addrspace(1) %arrayidx.i, align 4, !tbaa !2
  %arrayidx6.i = getelementptr inbounds nuw i32, ptr addrspace(1) %cx, i64 %call.i
  %1 = load i32, ptr addrspace(1) %arrayidx6.i, align 4, !tbaa !2
  br label %do.body.i

do.body.i:                                        ; preds = %do.body.i, %entry
  %k.i.0 = phi i32 [ 0, %entry ], [ %inc.i, %do.body.i ]
  %y.i.0 = phi i32 [ 0, %entry ], [ %add.i, %do.body.i ]
  %x.i.0 = phi i32 [ 0, %entry ], [ %add7.i, %do.body.i ]
  %mul.i = mul nsw i32 %x.i.0, %x.i.0
  %shr.i = lshr i32 %mul.i, 8
  %mul1.i = mul nsw i32 %y.i.0, %y.i.0
  %shr2.i = lshr i32 %mul1.i, 8
  %mul3.i = shl i32 %y.i.0, 1
  %mul4.i = mul i32 %mul3.i, %x.i.0
  %shr5.i = ashr i32 %mul4.i, 8
  %add.i = add nsw i32 %shr5.i, %0
  %sub.i = sub nsw i32 %shr.i, %shr2.i
  %add7.i = add nsw i32 %sub.i, %1
  %inc.i = add nuw nsw i32 %k.i.0, 1
  %mul8.i = mul nsw i32 %add7.i, %add7.i
  %mul9.i = mul nsw i32 %add.i, %add.i
  %add10.i = add nuw nsw i32 %mul8.i, %mul9.i
  %cmp.i = icmp samesign ult i32 %add10.i, 262144
  %cmp12.i = icmp slt i32 %inc.i, %budget
  %2 = select i1 %cmp.i, i1 %cmp12.i, i1 false
  br i1 %2, label %do.body.i, label %__clang_ocl_kern_imp_escape.exit

__clang_ocl_kern_imp_escape.exit:                 ; preds = %do.body.i
  %inc.i.lcssa = phi i32 [ %inc.i, %do.body.i ]
  %arrayidx13.i = getelementptr inbounds nuw i32, ptr addrspace(1) %count, i64 %call.i
  store i32 %inc.i.lcssa, ptr addrspace(1) %arrayidx13.i, align 4, !tbaa !2
  ret void
}

; Function Attrs: nofree norecurse nosync nounwind memory(argmem: readwrite)
define dso_local void @float3_walk(ptr addrspace(1) noundef readonly align 16 captures(none) %v, ptr addrspace(1) noundef writeonly align 4 captures(none) %out, i32 noundef %n) local_unnamed_addr #4 !kernel_arg_addr_space !59 !kernel_arg_access_qual !39 !kernel_arg_type !83 !kernel_arg_base_type !84 !kernel_arg_type_qual !60 !kernel_arg_name !85 !kernel_arg_target_ext_type !41 !no_barrier_path !54 !kernel_has_sub_groups !44 !kernel_has_global_sync !44 !kernel_execution_length !86 !max_wg_dimensions !56 !recommended_vector_length !47 {
entry:
  %0 = zext nneg i32 %n to i64
  br label %for.body.i

for.body.i:                                       ; preds = %for.body.i, %entry
  %indvars.iv = phi i64 [ 0, %entry ], [ %indvars.iv.next, %for.body.i ]
  %arrayidx.i = getelementptr inbounds nuw <3 x float>, ptr addrspace(1) %v, i64 %indvars.iv
  %1 = load <3 x float>, ptr addrspace(1) %arrayidx.i, align 16
  %2 = extractelement <3 x float> %1, i64 0
  %3 = extractelement <3 x float> %1, i64 1
  %4 = extractelement <3 x float> %1, i64 2
  %5 = tail call float @llvm.fmuladd.f32(float %3, float %4, float %2)
  %.lhs.trunc = trunc i64 %indvars.iv to i32
  %_Z4udivjj = call i32 @_Z4udivjj(i32 %.lhs.trunc, i32 3) #24
  %.zext = zext nneg i32 %_Z4udivjj to i64
  %arrayidx6.i = getelementptr inbounds nuw float, ptr addrspace(1) %out, i64 %.zext
  store float %5, ptr addrspace(1) %arrayidx6.i, align 4, !tbaa !57
  %indvars.iv.next = add nuw nsw i64 %indvars.iv, 3
  %cmp.i = icmp samesign ult i64 %indvars.iv.next, %0
  br i1 %cmp.i, label %for.body.i, label %__clang_ocl_kern_imp_float3_walk.exit

__clang_ocl_kern_imp_float3_walk.exit:            ; preds = %for.body.i
  ret void
}

; Function Attrs: nounwind willreturn memory(none)
declare i32 @_Z4udivjj(i32, i32) #8

; Function Attrs: nofree norecurse nosync nounwind memory(argmem: readwrite)
define [7 x i64] @WG.boundaries.float3_walk(ptr addrspace(1) noundef readonly align 16 captures(none) %v, ptr addrspace(1) noundef writeonly align 4 captures(none) %out, i32 noundef %n) #4 {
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
define dso_local void @histogram(ptr addrspace(1) noundef readonly align 4 captures(none) %in, ptr addrspace(1) noundef align 4 captures(none) %bins, i32 noundef %n) local_unnamed_addr #4 !kernel_arg_addr_space !59 !kernel_arg_access_qual !39 !kernel_arg_type !87 !kernel_arg_base_type !87 !kernel_arg_type_qual !60 !kernel_arg_name !88 !kernel_arg_target_ext_type !41 !no_barrier_path !54 !kernel_has_sub_groups !44 !kernel_has_global_sync !44 !kernel_execution_length !89 !max_wg_dimensions !56 !recommended_vector_length !47 {
entry:
  %wide.trip.count = zext nneg i32 %n to i64
  br label %for.body.i

for.body.i:                                       ; preds = %for.body.i, %entry
  %indvars.iv = phi i64 [ 0, %entry ], [ %indvars.iv.next, %for.body.i ]
  %arrayidx.i = getelementptr inbounds nuw i32, ptr addrspace(1) %in, i64 %indvars.iv
  %0 = load i32, ptr addrspace(1) %arrayidx.i, align 4, !tbaa !2
  %and.i = and i32 %0, 15
  %idxprom1.i = zext nneg i32 %and.i to i64
  %arrayidx2.i = getelementptr inbounds nuw i32, ptr addrspace(1) %bins, i64 %idxprom1.i
  %1 = load i32, ptr addrspace(1) %arrayidx2.i, align 4, !tbaa !2
  %inc.i = add i32 %1, 1
  store i32 %inc.i, ptr addrspace(1) %arrayidx2.i, align 4, !tbaa !2
  %indvars.iv.next = add nuw nsw i64 %indvars.iv, 1
  %exitcond.not = icmp eq i64 %indvars.iv.next, %wide.trip.count
  br i1 %exitcond.not, label %__clang_ocl_kern_imp_histogram.exit, label %for.body.i

__clang_ocl_kern_imp_histogram.exit:              ; preds = %for.body.i
  ret void
}

; Function Attrs: nofree norecurse nosync nounwind memory(argmem: readwrite)
define [7 x i64] @WG.boundaries.histogram(ptr addrspace(1) noundef readonly align 4 captures(none) %in, ptr addrspace(1) noundef align 4 captures(none) %bins, i32 noundef %n) #4 {
entry:
  %local.size0 = call i64 @_Z14get_local_sizej(i32 0)
  %base.gid0 = call i64 @get_base_global_id.(i32 0)
  %local.size1 = call i64 @_Z14get_local_sizej(i32 1)
  %base.gid1 = call i64 @get_base_global_id.(i32 1)
  %local.size2 = call i64 @_Z14get_local_sizej(i32 2)
  %base.gid2 = call i64 @get_base_global_id.(i32 2)
  %cmp.i3 = icmp sgt i32 %n, 0
  %0 = and i1 true, %cmp.i3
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
define dso_local void @matmul(ptr addrspace(1) noundef readonly align 4 captures(none) %a, ptr addrspace(1) noundef readonly align 4 captures(none) %b, ptr addrspace(1) noundef writeonly align 4 captures(none) %c, i32 noundef %n) local_unnamed_addr #9 !kernel_arg_addr_space !75 !kernel_arg_access_qual !76 !kernel_arg_type !90 !kernel_arg_base_type !90 !kernel_arg_type_qual !78 !kernel_arg_name !91 !kernel_arg_target_ext_type !80 !vectorized_kernel !92 !no_barrier_path !54 !kernel_has_sub_groups !44 !kernel_has_global_sync !44 !kernel_execution_length !93 !max_wg_dimensions !46 !recommended_vector_length !47 !vectorized_width !46 {
entry:
  %call.i = tail call i64 @_Z13get_global_idj(i32 noundef 0) #15
  %0 = trunc i64 %call.i to i32
  %1 = mul i32 %n, %0
  %wide.trip.count42 = zext nneg i32 %n to i64
  br label %for.cond5.i.preheader.us

for.cond5.i.preheader.us:                         ; preds = %for.cond5.i.for.cond.cleanup8.i_crit_edge.split.us.us, %entry
  %indvars.iv39 = phi i64 [ 0, %entry ], [ %indvars.iv.next40, %for.cond5.i.for.cond.cleanup8.i_crit_edge.split.us.us ]
  %2 = trunc nuw nsw i64 %indvars.iv39 to i32
  %conv3.i21.us = add i32 %1, %2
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
  %5 = load float, ptr addrspace(1) %gep, align 4, !tbaa !57
  %6 = trunc nuw nsw i64 %indvars.iv to i32
  %conv3.i22.us.us = add i32 %1, %6
  %add18.i.us.us = mul i32 %conv3.i22.us.us, %n
  %7 = sext i32 %add18.i.us.us to i64
  %arrayidx21.i.us.us = getelementptr float, ptr addrspace(1) %4, i64 %7
  %8 = load float, ptr addrspace(1) %arrayidx21.i.us.us, align 4, !tbaa !57
  %9 = tail call float @llvm.fmuladd.f32(float %5, float %8, float %sum.i.025.us.us)
  %indvars.iv.next = add nuw nsw i64 %indvars.iv, 1
  %exitcond.not = icmp eq i64 %indvars.iv.next, %wide.trip.count42
  br i1 %exitcond.not, label %for.cond10.i.for.cond.cleanup13.i_crit_edge.us.us, label %for.body14.i.us.us

for.cond10.i.for.cond.cleanup13.i_crit_edge.us.us: ; preds = %for.body14.i.us.us
  %.lcssa = phi float [ %9, %for.body14.i.us.us ]
  %gep45 = getelementptr float, ptr addrspace(1) %invariant.gep44, i64 %indvars.iv32
  store float %.lcssa, ptr addrspace(1) %gep45, align 4, !tbaa !57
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

; Function Attrs: convergent nofree norecurse nounwind memory(argmem: readwrite)
define [7 x i64] @WG.boundaries.matmul(ptr addrspace(1) noundef readonly align 4 captures(none) %a, ptr addrspace(1) noundef readonly align 4 captures(none) %b, ptr addrspace(1) noundef writeonly align 4 captures(none) %c, i32 noundef %n) #3 {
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
define dso_local void @particles(ptr addrspace(1) noalias noundef align 4 captures(none) %p, i32 noundef %n, float noundef %dt) local_unnamed_addr #4 !kernel_arg_addr_space !94 !kernel_arg_access_qual !39 !kernel_arg_type !95 !kernel_arg_base_type !95 !kernel_arg_type_qual !41 !kernel_arg_name !96 !kernel_arg_target_ext_type !41 !no_barrier_path !54 !kernel_has_sub_groups !44 !kernel_has_global_sync !44 !kernel_execution_length !97 !max_wg_dimensions !56 !recommended_vector_length !47 {
entry:
  %wide.trip.count = zext nneg i32 %n to i64
  br label %for.body.i

for.body.i:                                       ; preds = %for.body.i, %entry
  %indvars.iv = phi i64 [ 0, %entry ], [ %indvars.iv.next, %for.body.i ]
  %arrayidx.i = getelementptr inbounds nuw %struct.Particle.0, ptr addrspace(1) %p, i64 %indvars.iv
  %y.i = getelementptr inbounds nuw i8, ptr addrspace(1) %arrayidx.i, i64 4
  %0 = load float, ptr addrspace(1) %y.i, align 4, !tbaa !98
  %1 = load float, ptr addrspace(1) %arrayidx.i, align 4, !tbaa !100
  %2 = tail call float @llvm.fmuladd.f32(float %dt, float %0, float %1)
  store float %2, ptr addrspace(1) %arrayidx.i, align 4, !tbaa !100
  %z.i = getelementptr inbounds nuw i8, ptr addrspace(1) %arrayidx.i, i64 8
  %3 = load float, ptr addrspace(1) %z.i, align 4, !tbaa !101
  %4 = tail call float @llvm.fmuladd.f32(float %dt, float %3, float %0)
  store float %4, ptr addrspace(1) %y.i, align 4, !tbaa !98
  %cmp11.i = fcmp ogt float %2, 0.000000e+00
  %conv.i = zext i1 %cmp11.i to i32
  %tag.i = getelementptr inbounds nuw i8, ptr addrspace(1) %arrayidx.i, i64 12
  store i32 %conv.i, ptr addrspace(1) %tag.i, align 4, !tbaa !102
  %indvars.iv.next = add nuw nsw i64 %indvars.iv, 1
  %exitcond.not = icmp eq i64 %indvars.iv.next, %wide.trip.count
  br i1 %exitcond.not, label %__clang_ocl_kern_imp_particles.exit, label %for.body.i

__clang_ocl_kern_imp_particles.exit:              ; preds = %for.body.i
  ret void
}

; Function Attrs: nofree norecurse nosync nounwind memory(argmem: readwrite)
define [7 x i64] @WG.boundaries.particles(ptr addrspace(1) noalias noundef align 4 captures(none) %p, i32 noundef %n, float noundef %dt) #4 {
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

; Function Attrs: nofree norecurse nosync nounwind memory(argmem: readwrite)
define dso_local void @prefix_sum(ptr addrspace(1) noundef readonly align 4 captures(none) %in, ptr addrspace(1) noundef align 4 captures(none) initializes((0, 4)) %out, i32 noundef %n) local_unnamed_addr #4 !kernel_arg_addr_space !59 !kernel_arg_access_qual !39 !kernel_arg_type !40 !kernel_arg_base_type !40 !kernel_arg_type_qual !60 !kernel_arg_name !61 !kernel_arg_target_ext_type !41 !no_barrier_path !54 !kernel_has_sub_groups !44 !kernel_has_global_sync !44 !kernel_execution_length !103 !max_wg_dimensions !56 !recommended_vector_length !47 {
entry:
  %0 = load i32, ptr addrspace(1) %in, align 4, !tbaa !2
  store i32 %0, ptr addrspace(1) %out, align 4, !tbaa !2
  %cmp.i8 = icmp sgt i32 %n, 1
  br i1 %cmp.i8, label %for.body.i.preheader, label %__clang_ocl_kern_imp_prefix_sum.exit

for.body.i.preheader:                             ; preds = %entry
  %wide.trip.count = zext nneg i32 %n to i64
  br label %for.body.i

for.body.i:                                       ; preds = %for.body.i, %for.body.i.preheader
  %indvars.iv = phi i64 [ 1, %for.body.i.preheader ], [ %indvars.iv.next, %for.body.i ]
  %1 = getelementptr i32, ptr addrspace(1) %out, i64 %indvars.iv
  %arrayidx2.i = getelementptr i8, ptr addrspace(1) %1, i64 -4
  %2 = load i32, ptr addrspace(1) %arrayidx2.i, align 4, !tbaa !2
  %arrayidx4.i = getelementptr inbounds nuw i32, ptr addrspace(1) %in, i64 %indvars.iv
  %3 = load i32, ptr addrspace(1) %arrayidx4.i, align 4, !tbaa !2
  %add.i = add nsw i32 %3, %2
  store i32 %add.i, ptr addrspace(1) %1, align 4, !tbaa !2
  %indvars.iv.next = add nuw nsw i64 %indvars.iv, 1
  %exitcond.not = icmp eq i64 %indvars.iv.next, %wide.trip.count
  br i1 %exitcond.not, label %__clang_ocl_kern_imp_prefix_sum.exit.loopexit, label %for.body.i

__clang_ocl_kern_imp_prefix_sum.exit.loopexit:    ; preds = %for.body.i
  br label %__clang_ocl_kern_imp_prefix_sum.exit

__clang_ocl_kern_imp_prefix_sum.exit:             ; preds = %__clang_ocl_kern_imp_prefix_sum.exit.loopexit, %entry
  ret void
}

; Function Attrs: convergent nofree norecurse nounwind memory(argmem: readwrite)
define dso_local void @reduction(ptr addrspace(1) noundef readonly align 4 captures(none) %in, ptr addrspace(1) noundef writeonly align 4 captures(none) %out, i32 noundef %n) local_unnamed_addr #10 !kernel_arg_addr_space !59 !kernel_arg_access_qual !39 !kernel_arg_type !40 !kernel_arg_base_type !40 !kernel_arg_type_qual !60 !kernel_arg_name !61 !kernel_arg_target_ext_type !41 !vectorized_kernel !104 !no_barrier_path !54 !kernel_has_sub_groups !44 !kernel_has_global_sync !44 !kernel_execution_length !105 !max_wg_dimensions !46 !recommended_vector_length !47 !vectorized_width !46 {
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
  %call.i = tail call i64 @_Z13get_global_idj(i32 noundef 0) #15
  %arrayidx3.i = getelementptr inbounds nuw i32, ptr addrspace(1) %out, i64 %call.i
  store i32 %sum.i.0.lcssa, ptr addrspace(1) %arrayidx3.i, align 4, !tbaa !2
  ret void
}

; Function Attrs: nofree norecurse nosync nounwind memory(argmem: readwrite)
define dso_local void @reversed(ptr addrspace(1) noundef readonly align 4 captures(none) %in, ptr addrspace(1) noundef writeonly align 4 captures(none) %out, ptr addrspace(1) noundef writeonly align 4 captures(none) %pairs, i32 noundef %n) local_unnamed_addr #4 !kernel_arg_addr_space !75 !kernel_arg_access_qual !76 !kernel_arg_type !77 !kernel_arg_base_type !77 !kernel_arg_type_qual !106 !kernel_arg_name !107 !kernel_arg_target_ext_type !80 !no_barrier_path !54 !kernel_has_sub_groups !44 !kernel_has_global_sync !44 !kernel_execution_length !108 !max_wg_dimensions !56 !recommended_vector_length !47 {
entry:
  %0 = zext nneg i32 %n to i64
  br label %for.body.i

for.cond6.i.preheader:                            ; preds = %for.body.i
  %cmp8.i14.not = icmp eq i32 %n, 1
  br i1 %cmp8.i14.not, label %__clang_ocl_kern_imp_reversed.exit, label %for.body10.i.preheader

for.body10.i.preheader:                           ; preds = %for.cond6.i.preheader
  %sub7.i = add nsw i32 %n, -1
  %1 = zext nneg i32 %sub7.i to i64
  br label %for.body10.i

for.body.i:                                       ; preds = %for.body.i, %entry
  %indvars.iv = phi i64 [ %0, %entry ], [ %indvars.iv.next, %for.body.i ]
  %indvars.iv.next = add nsw i64 %indvars.iv, -1
  %2 = sub nuw nsw i64 %0, %indvars.iv
  %arrayidx.i = getelementptr inbounds nuw i32, ptr addrspace(1) %in, i64 %2
  %3 = load i32, ptr addrspace(1) %arrayidx.i, align 4, !tbaa !2
  %mul.i = mul nsw i32 %3, 3
  %arrayidx4.i = getelementptr inbounds nuw i32, ptr addrspace(1) %out, i64 %indvars.iv.next
  store i32 %mul.i, ptr addrspace(1) %arrayidx4.i, align 4, !tbaa !2
  %cmp.i = icmp samesign ugt i64 %indvars.iv, 1
  br i1 %cmp.i, label %for.body.i, label %for.cond6.i.preheader

for.body10.i:                                     ; preds = %for.body10.i, %for.body10.i.preheader
  %indvars.iv18 = phi i64 [ 0, %for.body10.i.preheader ], [ %indvars.iv.next19, %for.body10.i ]
  %arrayidx12.i = getelementptr inbounds nuw i32, ptr addrspace(1) %in, i64 %indvars.iv18
  %4 = load i32, ptr addrspace(1) %arrayidx12.i, align 4, !tbaa !2
  %arrayidx14.i = getelementptr inbounds nuw i8, ptr addrspace(1) %arrayidx12.i, i64 4
  %5 = load i32, ptr addrspace(1) %arrayidx14.i, align 4, !tbaa !2
  %sub15.i = sub nsw i32 %4, %5
  %6 = lshr exact i64 %indvars.iv18, 1
  %arrayidx17.i = getelementptr inbounds nuw i32, ptr addrspace(1) %pairs, i64 %6
  store i32 %sub15.i, ptr addrspace(1) %arrayidx17.i, align 4, !tbaa !2
  %indvars.iv.next19 = add nuw nsw i64 %indvars.iv18, 2
  %cmp8.i = icmp samesign ult i64 %indvars.iv.next19, %1
  br i1 %cmp8.i, label %for.body10.i, label %__clang_ocl_kern_imp_reversed.exit.loopexit

__clang_ocl_kern_imp_reversed.exit.loopexit:      ; preds = %for.body10.i
  br label %__clang_ocl_kern_imp_reversed.exit

__clang_ocl_kern_imp_reversed.exit:               ; preds = %__clang_ocl_kern_imp_reversed.exit.loopexit, %for.cond6.i.preheader
  ret void
}

; Function Attrs: nofree norecurse nosync nounwind memory(argmem: readwrite)
define [7 x i64] @WG.boundaries.reversed(ptr addrspace(1) noundef readonly align 4 captures(none) %in, ptr addrspace(1) noundef writeonly align 4 captures(none) %out, ptr addrspace(1) noundef writeonly align 4 captures(none) %pairs, i32 noundef %n) #4 {
entry:
  %local.size0 = call i64 @_Z14get_local_sizej(i32 0)
  %base.gid0 = call i64 @get_base_global_id.(i32 0)
  %local.size1 = call i64 @_Z14get_local_sizej(i32 1)
  %base.gid1 = call i64 @get_base_global_id.(i32 1)
  %local.size2 = call i64 @_Z14get_local_sizej(i32 2)
  %base.gid2 = call i64 @get_base_global_id.(i32 2)
  %cmp.i12 = icmp sgt i32 %n, 0
  %0 = and i1 true, %cmp.i12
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
define dso_local void @search(ptr addrspace(1) noundef readonly align 4 captures(none) %in, ptr addrspace(1) noundef writeonly align 4 captures(none) %found, i32 noundef %n, i32 noundef %key) local_unnamed_addr #11 !kernel_arg_addr_space !109 !kernel_arg_access_qual !76 !kernel_arg_type !110 !kernel_arg_base_type !110 !kernel_arg_type_qual !106 !kernel_arg_name !111 !kernel_arg_target_ext_type !80 !vectorized_kernel !112 !no_barrier_path !54 !kernel_has_sub_groups !44 !kernel_has_global_sync !44 !kernel_execution_length !113 !max_wg_dimensions !46 !recommended_vector_length !47 !vectorized_width !46 {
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
  %call.i = tail call i64 @_Z13get_global_idj(i32 noundef 0) #15
  %arrayidx2.i = getelementptr inbounds nuw i32, ptr addrspace(1) %found, i64 %call.i
  store i32 %at.i.0, ptr addrspace(1) %arrayidx2.i, align 4, !tbaa !2
  ret void
}

; Function Attrs: nofree norecurse nosync nounwind memory(argmem: readwrite)
define dso_local void @stencil(ptr addrspace(1) noundef readonly align 4 captures(none) %in, ptr addrspace(1) noundef writeonly align 4 captures(none) %out, i32 noundef %rows, i32 noundef %cols) local_unnamed_addr #4 !kernel_arg_addr_space !109 !kernel_arg_access_qual !76 !kernel_arg_type !114 !kernel_arg_base_type !114 !kernel_arg_type_qual !106 !kernel_arg_name !115 !kernel_arg_target_ext_type !80 !no_barrier_path !54 !kernel_has_sub_groups !44 !kernel_has_global_sync !44 !kernel_execution_length !116 !max_wg_dimensions !56 !recommended_vector_length !47 {
entry:
  %sub.i = add i32 %rows, -1
  %sub2.i = add nsw i32 %cols, -1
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
  %6 = load float, ptr addrspace(1) %arrayidx.i.us, align 4, !tbaa !57
  %gep = getelementptr float, ptr addrspace(1) %invariant.gep, i64 %indvars.iv
  %7 = load float, ptr addrspace(1) %gep, align 4, !tbaa !57
  %add11.i.us = fadd float %6, %7
  %gep44 = getelementptr inbounds nuw float, ptr addrspace(1) %invariant.gep43, i64 %indvars.iv
  %8 = load float, ptr addrspace(1) %gep44, align 4, !tbaa !57
  %add17.i.us = fadd float %add11.i.us, %8
  %arrayidx22.i.us = getelementptr i8, ptr addrspace(1) %arrayidx.i.us, i64 -4
  %9 = load float, ptr addrspace(1) %arrayidx22.i.us, align 4, !tbaa !57
  %add23.i.us = fadd float %add17.i.us, %9
  %arrayidx28.i.us = getelementptr i8, ptr addrspace(1) %arrayidx.i.us, i64 4
  %10 = load float, ptr addrspace(1) %arrayidx28.i.us, align 4, !tbaa !57
  %add29.i.us = fadd float %add23.i.us, %10
  %mul30.i.us = fmul float %add29.i.us, 0x3FC99999A0000000
  %arrayidx34.i.us = getelementptr inbounds nuw float, ptr addrspace(1) %out, i64 %5
  store float %mul30.i.us, ptr addrspace(1) %arrayidx34.i.us, align 4, !tbaa !57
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
define [7 x i64] @WG.boundaries.stencil(ptr addrspace(1) noundef readonly align 4 captures(none) %in, ptr addrspace(1) noundef writeonly align 4 captures(none) %out, i32 noundef %rows, i32 noundef %cols) #4 {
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
define dso_local void @triangular(ptr addrspace(1) noalias noundef align 4 captures(none) %m, i32 noundef %n) local_unnamed_addr #4 !kernel_arg_addr_space !117 !kernel_arg_access_qual !64 !kernel_arg_type !118 !kernel_arg_base_type !118 !kernel_arg_type_qual !68 !kernel_arg_name !119 !kernel_arg_target_ext_type !68 !no_barrier_path !54 !kernel_has_sub_groups !44 !kernel_has_global_sync !44 !kernel_execution_length !120 !max_wg_dimensions !56 !recommended_vector_length !47 {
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
  %2 = load float, ptr addrspace(1) %gep, align 4, !tbaa !57
  %mul5.i = fmul float %2, 5.000000e-01
  store float %mul5.i, ptr addrspace(1) %gep, align 4, !tbaa !57
  %indvars.iv.next = add nuw nsw i64 %indvars.iv, 1
  %exitcond.not = icmp eq i64 %indvars.iv.next, %indvars.iv14
  br i1 %exitcond.not, label %for.cond.cleanup3.i, label %for.body4.i

__clang_ocl_kern_imp_triangular.exit:             ; preds = %for.cond.cleanup3.i
  ret void
}

; Function Attrs: nofree norecurse nosync nounwind memory(argmem: readwrite)
define [7 x i64] @WG.boundaries.triangular(ptr addrspace(1) noalias noundef align 4 captures(none) %m, i32 noundef %n) #4 {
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
define dso_local void @unrolled(ptr addrspace(1) noalias noundef align 4 captures(none) %a, i32 noundef %n) local_unnamed_addr #4 !kernel_arg_addr_space !117 !kernel_arg_access_qual !64 !kernel_arg_type !118 !kernel_arg_base_type !118 !kernel_arg_type_qual !68 !kernel_arg_name !121 !kernel_arg_target_ext_type !68 !no_barrier_path !54 !kernel_has_sub_groups !44 !kernel_has_global_sync !44 !kernel_execution_length !122 !max_wg_dimensions !56 !recommended_vector_length !47 {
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
  %2 = load float, ptr addrspace(1) %arrayidx.i, align 4, !tbaa !57
  %3 = tail call float @llvm.fmuladd.f32(float %2, float %2, float 1.000000e+00)
  store float %3, ptr addrspace(1) %arrayidx.i, align 4, !tbaa !57
  %indvars.iv.next = add nuw nsw i64 %indvars.iv, 1
  %arrayidx.i.1 = getelementptr inbounds nuw float, ptr addrspace(1) %a, i64 %indvars.iv.next
  %4 = load float, ptr addrspace(1) %arrayidx.i.1, align 4, !tbaa !57
  %5 = tail call float @llvm.fmuladd.f32(float %4, float %4, float 1.000000e+00)
  store float %5, ptr addrspace(1) %arrayidx.i.1, align 4, !tbaa !57
  %indvars.iv.next.1 = add nuw nsw i64 %indvars.iv, 2
  %arrayidx.i.2 = getelementptr inbounds nuw float, ptr addrspace(1) %a, i64 %indvars.iv.next.1
  %6 = load float, ptr addrspace(1) %arrayidx.i.2, align 4, !tbaa !57
  %7 = tail call float @llvm.fmuladd.f32(float %6, float %6, float 1.000000e+00)
  store float %7, ptr addrspace(1) %arrayidx.i.2, align 4, !tbaa !57
  %indvars.iv.next.2 = add nuw nsw i64 %indvars.iv, 3
  %arrayidx.i.3 = getelementptr inbounds nuw float, ptr addrspace(1) %a, i64 %indvars.iv.next.2
  %8 = load float, ptr addrspace(1) %arrayidx.i.3, align 4, !tbaa !57
  %9 = tail call float @llvm.fmuladd.f32(float %8, float %8, float 1.000000e+00)
  store float %9, ptr addrspace(1) %arrayidx.i.3, align 4, !tbaa !57
  %indvars.iv.next.3 = add nuw nsw i64 %indvars.iv, 4
  %niter.next.3 = add i64 %niter, 4
  %niter.ncmp.3 = icmp eq i64 %niter.next.3, %unroll_iter
  br i1 %niter.ncmp.3, label %__clang_ocl_kern_imp_unrolled.exit.unr-lcssa, label %for.body.i, !llvm.loop !123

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
  %10 = load float, ptr addrspace(1) %arrayidx.i.epil, align 4, !tbaa !57
  %11 = tail call float @llvm.fmuladd.f32(float %10, float %10, float 1.000000e+00)
  store float %11, ptr addrspace(1) %arrayidx.i.epil, align 4, !tbaa !57
  %indvars.iv.next.epil = add nuw nsw i64 %indvars.iv.epil, 1
  %epil.iter.next = add i64 %epil.iter, 1
  %epil.iter.cmp = icmp ne i64 %epil.iter.next, %xtraiter
  br i1 %epil.iter.cmp, label %for.body.i.epil, label %__clang_ocl_kern_imp_unrolled.exit.epilog-lcssa, !llvm.loop !125

__clang_ocl_kern_imp_unrolled.exit.epilog-lcssa:  ; preds = %for.body.i.epil
  br label %__clang_ocl_kern_imp_unrolled.exit

__clang_ocl_kern_imp_unrolled.exit:               ; preds = %__clang_ocl_kern_imp_unrolled.exit.epilog-lcssa, %__clang_ocl_kern_imp_unrolled.exit.unr-lcssa
  ret void
}

; Function Attrs: nocallback nofree nosync nounwind willreturn memory(inaccessiblemem: write)
declare void @llvm.assume(i1 noundef) #12

; Function Attrs: nofree norecurse nosync nounwind memory(argmem: readwrite)
define [7 x i64] @WG.boundaries.unrolled(ptr addrspace(1) noalias noundef align 4 captures(none) %a, i32 noundef %n) #4 {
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
define dso_local void @walk(ptr addrspace(1) noundef align 4 captures(address) %begin, ptr addrspace(1) noundef readnone align 4 captures(address) %end, ptr addrspace(1) noundef readonly align 4 captures(none) %nodes, ptr addrspace(1) noundef writeonly align 4 captures(none) %out) local_unnamed_addr #13 !kernel_arg_addr_space !126 !kernel_arg_access_qual !76 !kernel_arg_type !127 !kernel_arg_base_type !128 !kernel_arg_type_qual !129 !kernel_arg_name !130 !kernel_arg_target_ext_type !80 !vectorized_kernel !131 !no_barrier_path !54 !kernel_has_sub_groups !44 !kernel_has_global_sync !44 !kernel_execution_length !132 !max_wg_dimensions !46 !recommended_vector_length !47 !vectorized_width !46 {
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
  %0 = load float, ptr addrspace(1) %p.i.09, align 4, !tbaa !57
  %mul.i = fmul float %0, 2.000000e+00
  store float %mul.i, ptr addrspace(1) %p.i.09, align 4, !tbaa !57
  %incdec.ptr.i = getelementptr inbounds nuw i8, ptr addrspace(1) %p.i.09, i64 4
  %cmp.i.not = icmp eq ptr addrspace(1) %incdec.ptr.i, %end
  br i1 %cmp.i.not, label %for.cond1.i.preheader.loopexit, label %for.body.i

for.body4.i:                                      ; preds = %for.body4.i, %for.cond1.i.preheader
  %sum.i.011 = phi i32 [ 0, %for.cond1.i.preheader ], [ %add.i, %for.body4.i ]
  %i.i.010 = phi i32 [ 0, %for.cond1.i.preheader ], [ %2, %for.body4.i ]
  %idxprom.i = zext nneg i32 %i.i.010 to i64
  %arrayidx.i = getelementptr inbounds nuw %struct.Node.0, ptr addrspace(1) %nodes, i64 %idxprom.i
  %1 = load i32, ptr addrspace(1) %arrayidx.i, align 4, !tbaa !133
  %add.i = add nsw i32 %1, %sum.i.011
  %next.i = getelementptr inbounds nuw i8, ptr addrspace(1) %arrayidx.i, i64 4
  %2 = load i32, ptr addrspace(1) %next.i, align 4, !tbaa !135
  %cmp2.i = icmp sgt i32 %2, -1
  br i1 %cmp2.i, label %for.body4.i, label %__clang_ocl_kern_imp_walk.exit

__clang_ocl_kern_imp_walk.exit:                   ; preds = %for.body4.i
  %add.i.lcssa = phi i32 [ %add.i, %for.body4.i ]
  %call.i = tail call i64 @_Z13get_global_idj(i32 noundef 0) #15
  %arrayidx9.i = getelementptr inbounds nuw i32, ptr addrspace(1) %out, i64 %call.i
  store i32 %add.i.lcssa, ptr addrspace(1) %arrayidx9.i, align 4, !tbaa !2
  ret void
}

; Function Attrs: nofree norecurse nosync nounwind memory(argmem: readwrite)
define dso_local void @wide_ivs(ptr addrspace(1) noundef readonly align 4 captures(none) %in, ptr addrspace(1) noundef writeonly align 4 captures(none) %out, i32 noundef %n, i64 noundef %m) local_unnamed_addr #4 !kernel_arg_addr_space !109 !kernel_arg_access_qual !76 !kernel_arg_type !136 !kernel_arg_base_type !136 !kernel_arg_type_qual !106 !kernel_arg_name !137 !kernel_arg_target_ext_type !80 !no_barrier_path !54 !kernel_has_sub_groups !44 !kernel_has_global_sync !44 !kernel_execution_length !138 !max_wg_dimensions !56 !recommended_vector_length !47 {
entry:
  %cmp2.i9 = icmp sgt i64 %m, 0
  %wide.trip.count = zext i32 %n to i64
  br i1 %cmp2.i9, label %for.cond1.i.preheader.us.preheader, label %for.cond1.i.preheader.preheader

for.cond1.i.preheader.us.preheader:               ; preds = %entry
  br label %for.cond1.i.preheader.us

for.cond1.i.preheader.preheader:                  ; preds = %entry
  %0 = shl nuw nsw i64 %wide.trip.count, 2
  call void @llvm.memset.p1.i64(ptr addrspace(1) align 4 %out, i8 0, i64 %0, i1 false), !tbaa !2
  br label %__clang_ocl_kern_imp_wide_ivs.exit

for.cond1.i.preheader.us:                         ; preds = %for.cond1.i.for.cond.cleanup3.i_crit_edge.us, %for.cond1.i.preheader.us.preheader
  %indvars.iv = phi i64 [ %indvars.iv.next, %for.cond1.i.for.cond.cleanup3.i_crit_edge.us ], [ 0, %for.cond1.i.preheader.us.preheader ]
  %mul.i.us = mul i64 %indvars.iv, %m
  br label %for.body4.i.us

for.body4.i.us:                                   ; preds = %for.body4.i.us, %for.cond1.i.preheader.us
  %sum.i.011.us = phi i32 [ 0, %for.cond1.i.preheader.us ], [ %add9.i.us, %for.body4.i.us ]
  %j.i.0.in10.us = phi i64 [ %m, %for.cond1.i.preheader.us ], [ %j.i.0.us, %for.body4.i.us ]
  %j.i.0.us = add nsw i64 %j.i.0.in10.us, -1
  %add.i.us = add i64 %j.i.0.us, %mul.i.us
  %idxprom.i.us = and i64 %add.i.us, 4294967295
  %arrayidx.i.us = getelementptr inbounds nuw i32, ptr addrspace(1) %in, i64 %idxprom.i.us
  %1 = load i32, ptr addrspace(1) %arrayidx.i.us, align 4, !tbaa !2
  %conv7.i.us = trunc i64 %j.i.0.in10.us to i32
  %mul8.i.us = mul i32 %1, %conv7.i.us
  %add9.i.us = add i32 %mul8.i.us, %sum.i.011.us
  %cmp2.i.us = icmp sgt i64 %j.i.0.in10.us, 1
  br i1 %cmp2.i.us, label %for.body4.i.us, label %for.cond1.i.for.cond.cleanup3.i_crit_edge.us

for.cond1.i.for.cond.cleanup3.i_crit_edge.us:     ; preds = %for.body4.i.us
  %add9.i.us.lcssa = phi i32 [ %add9.i.us, %for.body4.i.us ]
  %arrayidx11.i.us = getelementptr inbounds nuw i32, ptr addrspace(1) %out, i64 %indvars.iv
  store i32 %add9.i.us.lcssa, ptr addrspace(1) %arrayidx11.i.us, align 4, !tbaa !2
  %indvars.iv.next = add nuw nsw i64 %indvars.iv, 1
  %exitcond.not = icmp eq i64 %indvars.iv.next, %wide.trip.count
  br i1 %exitcond.not, label %__clang_ocl_kern_imp_wide_ivs.exit.loopexit, label %for.cond1.i.preheader.us

__clang_ocl_kern_imp_wide_ivs.exit.loopexit:      ; preds = %for.cond1.i.for.cond.cleanup3.i_crit_edge.us
  br label %__clang_ocl_kern_imp_wide_ivs.exit

__clang_ocl_kern_imp_wide_ivs.exit:               ; preds = %__clang_ocl_kern_imp_wide_ivs.exit.loopexit, %for.cond1.i.preheader.preheader
  ret void
}

; Function Attrs: nocallback nofree nounwind willreturn memory(argmem: write)
declare void @llvm.memset.p1.i64(ptr addrspace(1) writeonly captures(none), i8, i64, i1 immarg) #14

; Function Attrs: nofree norecurse nosync nounwind memory(argmem: readwrite)
define [7 x i64] @WG.boundaries.wide_ivs(ptr addrspace(1) noundef readonly align 4 captures(none) %in, ptr addrspace(1) noundef writeonly align 4 captures(none) %out, i32 noundef %n, i64 noundef %m) #4 {
entry:
  %local.size0 = call i64 @_Z14get_local_sizej(i32 0)
  %base.gid0 = call i64 @get_base_global_id.(i32 0)
  %local.size1 = call i64 @_Z14get_local_sizej(i32 1)
  %base.gid1 = call i64 @get_base_global_id.(i32 1)
  %local.size2 = call i64 @_Z14get_local_sizej(i32 2)
  %base.gid2 = call i64 @get_base_global_id.(i32 2)
  %cmp.i12.not = icmp eq i32 %n, 0
  %0 = xor i1 %cmp.i12.not, true
  %1 = and i1 true, %0
  %zext_cast = zext i1 %1 to i64
  %2 = insertvalue [7 x i64] undef, i64 %local.size0, 2
  %3 = insertvalue [7 x i64] %2, i64 %base.gid0, 1
  %4 = insertvalue [7 x i64] %3, i64 %local.size1, 4
  %5 = insertvalue [7 x i64] %4, i64 %base.gid1, 3
  %6 = insertvalue [7 x i64] %5, i64 %local.size2, 6
  %7 = insertvalue [7 x i64] %6, i64 %base.gid2, 5
  %8 = insertvalue [7 x i64] %7, i64 %zext_cast, 0
  ret [7 x i64] %8
}

attributes #0 = { convergent norecurse nounwind "kernel-call-once" "kernel-convergent-call" "no-trapping-math"="true" "pre_loopopt" "prefer-vector-width"="256" "stack-protector-buffer-size"="8" "stackrealign" "uniform-work-group-size"="true" "vector-variants"="_ZGVdN8uuu_barrier_loop" }
attributes #1 = { convergent mustprogress nofree nounwind willreturn memory(none) "no-trapping-math"="true" "prefer-vector-width"="256" "stack-protector-buffer-size"="8" "stackrealign" }
attributes #2 = { convergent nounwind "kernel-call-once" "kernel-convergent-call" "no-trapping-math"="true" "prefer-vector-width"="256" "stack-protector-buffer-size"="8" "stackrealign" }
attributes #3 = { convergent nofree norecurse nounwind memory(argmem: readwrite) "no-trapping-math"="true" "pre_loopopt" "prefer-vector-width"="256" "stack-protector-buffer-size"="8" "stackrealign" "uniform-work-group-size"="true" }
attributes #4 = { nofree norecurse nosync nounwind memory(argmem: readwrite) "no-trapping-math"="true" "pre_loopopt" "prefer-vector-width"="256" "stack-protector-buffer-size"="8" "stackrealign" "uniform-work-group-size"="true" }
attributes #5 = { convergent nofree norecurse nounwind memory(argmem: readwrite) "no-trapping-math"="true" "pre_loopopt" "prefer-vector-width"="256" "stack-protector-buffer-size"="8" "stackrealign" "uniform-work-group-size"="true" "vector-variants"="_ZGVdN8uu_collatz" }
attributes #6 = { nocallback nocreateundeforpoison nofree nosync nounwind speculatable willreturn memory(none) }
attributes #7 = { convergent nofree norecurse nounwind memory(argmem: readwrite) "no-trapping-math"="true" "pre_loopopt" "prefer-vector-width"="256" "stack-protector-buffer-size"="8" "stackrealign" "uniform-work-group-size"="true" "vector-variants"="_ZGVdN8uuuu_escape" }
attributes #8 = { nounwind willreturn memory(none) }
attributes #9 = { convergent nofree norecurse nounwind memory(argmem: readwrite) "no-trapping-math"="true" "pre_loopopt" "prefer-vector-width"="256" "stack-protector-buffer-size"="8" "stackrealign" "uniform-work-group-size"="true" "vector-variants"="_ZGVdN8uuuu_matmul" }
attributes #10 = { convergent nofree norecurse nounwind memory(argmem: readwrite) "no-trapping-math"="true" "pre_loopopt" "prefer-vector-width"="256" "stack-protector-buffer-size"="8" "stackrealign" "uniform-work-group-size"="true" "vector-variants"="_ZGVdN8uuu_reduction" }
attributes #11 = { convergent nofree norecurse nounwind memory(argmem: readwrite) "no-trapping-math"="true" "pre_loopopt" "prefer-vector-width"="256" "stack-protector-buffer-size"="8" "stackrealign" "uniform-work-group-size"="true" "vector-variants"="_ZGVdN8uuuu_search" }
attributes #12 = { nocallback nofree nosync nounwind willreturn memory(inaccessiblemem: write) }
attributes #13 = { convergent nofree norecurse nounwind memory(argmem: readwrite) "no-trapping-math"="true" "pre_loopopt" "prefer-vector-width"="256" "stack-protector-buffer-size"="8" "stackrealign" "uniform-work-group-size"="true" "vector-variants"="_ZGVdN8uuuu_walk" }
attributes #14 = { nocallback nofree nounwind willreturn memory(argmem: write) }
attributes #15 = { convergent nounwind willreturn memory(none) }
attributes #16 = { convergent nounwind "kernel-call-once" "kernel-convergent-call" "kernel-uniform-call" }
attributes #17 = { convergent nounwind willreturn memory(none) "vector-function-abi-variant"="_ZGVbN8v__Z4fabsf(_Z4fabsDv8_f)" }
attributes #18 = { convergent nounwind willreturn memory(none) "vector-function-abi-variant"="_ZGVbN8v__Z5floorf(_Z5floorDv8_f)" }
attributes #19 = { convergent nounwind willreturn memory(none) "vector-function-abi-variant"="_ZGVbN8vv__Z4fmaxff(_Z4fmaxDv8_fS_)" }
attributes #20 = { convergent nounwind willreturn memory(none) "vector-function-abi-variant"="_ZGVbN8vv__Z4fminff(_Z4fminDv8_fS_)" }
attributes #21 = { convergent nounwind willreturn memory(none) "vector-function-abi-variant"="_ZGVbN8v__Z3absi(_Z3absDv8_i)" }
attributes #22 = { convergent nounwind willreturn memory(none) "vector-function-abi-variant"="_ZGVbN8vvv__Z5clampiii(_Z5clampDv8_iS_S_)" }
attributes #23 = { convergent nounwind willreturn memory(none) "vector-function-abi-variant"="_ZGVbN8vv__Z3minii(_Z3minDv8_iS_)" }
attributes #24 = { "vector-function-abi-variant"="_ZGVbN8vv__Z4udivjj(_Z4udivDv8_jS_)" }

!opencl.ocl.version = !{!0}
!opencl.spir.version = !{!0}
!llvm.ident = !{!1}
!llvm.errno.tbaa = !{!2}
!sycl.kernels = !{!6, !7, !8, !9, !10, !11, !12, !13, !14, !15, !16, !17, !18, !19, !20, !21, !22, !23, !24, !25, !26, !27, !28, !29, !30, !31, !32, !33, !34, !35, !36}
!llvm.module.flags = !{!37}

!0 = !{i32 1, i32 2}
!1 = !{!"Debian clang version 22.1.8 (1~deb12u1)"}
!2 = !{!3, !3, i64 0}
!3 = !{!"int", !4, i64 0}
!4 = !{!"omnipotent char", !5, i64 0}
!5 = !{!"Simple C/C++ TBAA"}
!6 = !{ptr @barrier_loop}
!7 = !{ptr @builtins}
!8 = distinct !{null}
!9 = !{ptr @classify}
!10 = distinct !{null}
!11 = !{ptr @collatz}
!12 = !{ptr @convolution}
!13 = distinct !{null}
!14 = !{ptr @escape}
!15 = !{ptr @float3_walk}
!16 = distinct !{null}
!17 = !{ptr @histogram}
!18 = distinct !{null}
!19 = !{ptr @matmul}
!20 = distinct !{null}
!21 = !{ptr @particles}
!22 = distinct !{null}
!23 = !{ptr @prefix_sum}
!24 = !{ptr @reduction}
!25 = !{ptr @reversed}
!26 = distinct !{null}
!27 = !{ptr @search}
!28 = !{ptr @stencil}
!29 = distinct !{null}
!30 = !{ptr @triangular}
!31 = distinct !{null}
!32 = !{ptr @unrolled}
!33 = distinct !{null}
!34 = !{ptr @walk}
!35 = !{ptr @wide_ivs}
!36 = distinct !{null}
!37 = !{i32 1, !"wchar_size", i32 4}
!38 = !{i32 1, i32 3, i32 0}
!39 = !{!"none", !"none", !"none"}
!40 = !{!"int*", !"int*", !"int"}
!41 = !{!"", !"", !""}
!42 = !{!"data", !"tile", !"steps"}
!43 = distinct !{null}
!44 = !{i1 false}
!45 = !{i32 135}
!46 = !{i32 1}
!47 = !{i32 8}
!48 = !{i32 1, i32 1, i32 1, i32 1, i32 0}
!49 = !{!"none", !"none", !"none", !"none", !"none"}
!50 = !{!"float*", !"int*", !"float*", !"int*", !"int"}
!51 = !{!"const", !"const", !"", !"", !""}
!52 = !{!"a", !"b", !"f", !"k", !"n"}
!53 = !{!"", !"", !"", !"", !""}
!54 = !{i1 true}
!55 = !{i32 225}
!56 = !{i32 0}
!57 = !{!58, !58, i64 0}
!58 = !{!"float", !4, i64 0}
!59 = !{i32 1, i32 1, i32 0}
!60 = !{!"const", !"", !""}
!61 = !{!"in", !"out", !"n"}
!62 = !{i32 176}
!63 = !{i32 1, i32 1}
!64 = !{!"none", !"none"}
!65 = !{!"uint*", !"uint*"}
!66 = !{!"const", !""}
!67 = !{!"in", !"steps"}
!68 = !{!"", !""}
!69 = distinct !{null}
!70 = !{i32 119}
!71 = !{i32 1, i32 2, i32 1, i32 0, i32 0}
!72 = !{!"float*", !"float*", !"float*", !"int", !"int"}
!73 = !{!"in", !"weights", !"out", !"rows", !"cols"}
!74 = !{i32 5209}
!75 = !{i32 1, i32 1, i32 1, i32 0}
!76 = !{!"none", !"none", !"none", !"none"}
!77 = !{!"int*", !"int*", !"int*", !"int"}
!78 = !{!"const", !"const", !"", !""}
!79 = !{!"cx", !"cy", !"count", !"budget"}
!80 = !{!"", !"", !"", !""}
!81 = distinct !{null}
!82 = !{i32 219}
!83 = !{!"float3*", !"float*", !"int"}
!84 = !{!"float __attribute__((ext_vector_type(3)))*", !"float*", !"int"}
!85 = !{!"v", !"out", !"n"}
!86 = !{i32 155}
!87 = !{!"uint*", !"uint*", !"int"}
!88 = !{!"in", !"bins", !"n"}
!89 = !{i32 125}
!90 = !{!"float*", !"float*", !"float*", !"int"}
!91 = !{!"a", !"b", !"c", !"n"}
!92 = distinct !{null}
!93 = !{i32 14918}
!94 = !{i32 1, i32 0, i32 0}
!95 = !{!"Particle*", !"int", !"float"}
!96 = !{!"p", !"n", !"dt"}
!97 = !{i32 185}
!98 = !{!99, !58, i64 4}
!99 = !{!"", !58, i64 0, !58, i64 4, !58, i64 8, !3, i64 12}
!100 = !{!99, !58, i64 0}
!101 = !{!99, !58, i64 8}
!102 = !{!99, !3, i64 12}
!103 = !{i32 117}
!104 = distinct !{null}
!105 = !{i32 99}
!106 = !{!"const", !"", !"", !""}
!107 = !{!"in", !"out", !"pairs", !"n"}
!108 = !{i32 230}
!109 = !{i32 1, i32 1, i32 0, i32 0}
!110 = !{!"int*", !"int*", !"int", !"int"}
!111 = !{!"in", !"found", !"n", !"key"}
!112 = distinct !{null}
!113 = !{i32 91}
!114 = !{!"float*", !"float*", !"int", !"int"}
!115 = !{!"in", !"out", !"rows", !"cols"}
!116 = !{i32 2321}
!117 = !{i32 1, i32 0}
!118 = !{!"float*", !"int"}
!119 = !{!"m", !"n"}
!120 = !{i32 895}
!121 = !{!"a", !"n"}
!122 = !{i32 85}
!123 = distinct !{!123, !124}
!124 = !{!"llvm.loop.unroll.disable"}
!125 = distinct !{!125, !124}
!126 = !{i32 1, i32 1, i32 1, i32 1}
!127 = !{!"float*", !"float*", !"Node*", !"int*"}
!128 = !{!"float*", !"float*", !"struct Node*", !"int*"}
!129 = !{!"", !"", !"const", !""}
!130 = !{!"begin", !"end", !"nodes", !"out"}
!131 = distinct !{null}
!132 = !{i32 177}
!133 = !{!134, !3, i64 0}
!134 = !{!"Node", !3, i64 0, !3, i64 4}
!135 = !{!134, !3, i64 4}
!136 = !{!"uint*", !"uint*", !"uint", !"long"}
!137 = !{!"in", !"out", !"n", !"m"}
!138 = !{i32 1289}
