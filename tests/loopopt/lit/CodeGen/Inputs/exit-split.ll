; A generated nest (two copies of an inner do-while loop, left early, in a
; counted loop): SSA deconstruction's edge split also splits a loop-exit
; block of the region, and that block must join the region.
; Function Attrs: convergent nofree norecurse nounwind memory(argmem: readwrite)
define void @nest28(ptr noundef writeonly align 4 captures(none) %out, ptr noundef readonly align 4 captures(none) %in, ptr noundef writeonly align 4 captures(none) %fout, i32 noundef %n, i32 noundef %m) {
entry:
  %call.i = tail call i64 @_Z13get_global_idj(i32 noundef 0)
  %conv.i = trunc i64 %call.i to i32
  %and11.i = shl i32 %m, 1
  %add12.i = and i32 %and11.i, 6
  %mul13.i = add nuw nsw i32 %add12.i, 12
  %arrayidx138.i = getelementptr inbounds nuw i8, ptr %in, i64 12
  %mul188.i = shl i64 %call.i, 8
  %arrayidx207.i = getelementptr inbounds nuw i8, ptr %in, i64 4
  %0 = zext nneg i32 %mul13.i to i64
  %add190.i = and i64 %mul188.i, 4294967040
  %1 = or disjoint i64 %add190.i, 1
  %arrayidx117.i = getelementptr inbounds nuw i8, ptr %in, i64 24
  %arrayidx155.i = getelementptr inbounds nuw i8, ptr %in, i64 16
  %arrayidx108.i.1 = getelementptr inbounds nuw i8, ptr %in, i64 44
  %arrayidx117.i.1 = getelementptr inbounds nuw i8, ptr %in, i64 40
  %arrayidx155.i.1 = getelementptr inbounds nuw i8, ptr %in, i64 48
  br label %for.body.i
for.body.i:                                       ; preds = %entry, %cleanup205.i
  %indvars.iv118 = phi i64 [ 0, %entry ], [ %indvars.iv.next119, %cleanup205.i ]
  %acc.i.083 = phi i32 [ %conv.i, %entry ], [ %acc.i.6, %cleanup205.i ]
  %facc.i.082 = phi float [ 0.000000e+00, %entry ], [ %64, %cleanup205.i ]
  %2 = shl nuw nsw i64 %indvars.iv118, 1
  %3 = getelementptr inbounds nuw i32, ptr %in, i64 %2
  %arrayidx.i = getelementptr inbounds nuw i8, ptr %3, i64 12
  %4 = load i32, ptr %arrayidx.i, align 4
  %and2.i = and i32 %4, 7
  %conv3.i = uitofp nneg i32 %and2.i to float
  %5 = tail call float @llvm.fmuladd.f32(float %conv3.i, float 5.000000e-01, float %facc.i.082)
  %6 = shl nuw nsw i64 %indvars.iv118, 2
  %7 = mul nuw nsw i64 %indvars.iv118, 5
  %8 = mul nuw nsw i64 %indvars.iv118, 3
  %9 = add nuw nsw i64 %6, %1
  %10 = getelementptr inbounds nuw i32, ptr %in, i64 %indvars.iv118
  %arrayidx33.i = getelementptr inbounds nuw i8, ptr %10, i64 8
  %arrayidx53.i = getelementptr inbounds nuw i8, ptr %3, i64 16
  %11 = getelementptr inbounds nuw i32, ptr %in, i64 %6
  %12 = getelementptr inbounds nuw i32, ptr %in, i64 %7
  %13 = getelementptr inbounds nuw i8, ptr %12, i64 20
  br label %for.body17.i
for.body17.i:                                     ; preds = %for.body.i, %if.end102.i
  %indvars.iv = phi i64 [ 0, %for.body.i ], [ %indvars.iv.next, %if.end102.i ]
  %acc.i.275 = phi i32 [ %acc.i.083, %for.body.i ], [ %acc.i.3, %if.end102.i ]
  %facc.i.274 = phi float [ %5, %for.body.i ], [ %21, %if.end102.i ]
  %14 = mul nuw nsw i64 %indvars.iv, 5
  %15 = add nuw i64 %14, 8
  %and22.i = and i64 %15, 1022
  %arrayidx24.i = getelementptr inbounds nuw i32, ptr %in, i64 %and22.i
  %16 = load i32, ptr %arrayidx24.i, align 4
  %cmp25.i = icmp eq i32 %16, 11
  br i1 %cmp25.i, label %cleanup.i, label %if.end.i
if.end.i:                                         ; preds = %for.body17.i
  %17 = load i32, ptr %arrayidx33.i, align 4
  %and34.i = and i32 %17, 7
  %conv35.i = uitofp nneg i32 %and34.i to float
  %18 = tail call float @llvm.fmuladd.f32(float %conv35.i, float 5.000000e-01, float %facc.i.274)
  %19 = getelementptr inbounds nuw i32, ptr %in, i64 %14
  %arrayidx43.i = getelementptr inbounds nuw i8, ptr %19, i64 20
  %20 = load i32, ptr %arrayidx43.i, align 4
  %and44.i = and i32 %20, 7
  %conv45.i = uitofp nneg i32 %and44.i to float
  %21 = tail call float @llvm.fmuladd.f32(float %conv45.i, float 5.000000e-01, float %18)
  %22 = load i32, ptr %arrayidx53.i, align 4
  %and54.i = and i32 %22, 3
  %cmp55.i = icmp eq i32 %and54.i, 2
  br i1 %cmp55.i, label %if.then57.i, label %if.else90.i
if.then57.i:                                      ; preds = %if.end.i
  %23 = add nuw nsw i64 %indvars.iv, %indvars.iv118
  %.idx = shl nuw nsw i64 %23, 4
  %24 = getelementptr inbounds nuw i8, ptr %in, i64 %.idx
  %arrayidx64.i = getelementptr inbounds nuw i8, ptr %24, i64 36
  %25 = load i32, ptr %arrayidx64.i, align 4
  %and65.i = and i32 %25, 3
  %cmp66.i = icmp eq i32 %and65.i, 0
  br i1 %cmp66.i, label %if.then68.i, label %if.else.i
if.then68.i:                                      ; preds = %if.then57.i
  %arrayidx75.i = getelementptr inbounds nuw i8, ptr %19, i64 12
  %26 = load i32, ptr %arrayidx75.i, align 4
  %mul76.i = mul i32 %26, 9
  br label %if.end102.i
if.else.i:                                        ; preds = %if.then57.i
  %arrayidx86.i.idx = mul nuw nsw i64 %indvars.iv, 12
  %arrayidx86.i = getelementptr inbounds nuw i8, ptr %13, i64 %arrayidx86.i.idx
  %27 = load i32, ptr %arrayidx86.i, align 4
  %mul87.i = shl i32 %27, 1
  br label %if.end102.i
if.else90.i:                                      ; preds = %if.end.i
  %arrayidx99.i = getelementptr inbounds nuw i32, ptr %11, i64 %14
  %28 = load i32, ptr %arrayidx99.i, align 4
  %mul100.i = shl i32 %28, 1
  br label %if.end102.i
if.end102.i:                                      ; preds = %if.then68.i, %if.else.i, %if.else90.i
  %mul76.i.pn = phi i32 [ %mul76.i, %if.then68.i ], [ %mul87.i, %if.else.i ], [ %mul100.i, %if.else90.i ]
  %acc.i.3 = add i32 %mul76.i.pn, %acc.i.275
  %indvars.iv.next = add nuw nsw i64 %indvars.iv, 2
  %cmp14.i = icmp samesign ult i64 %indvars.iv.next, %0
  br i1 %cmp14.i, label %for.body17.i, label %cleanup.i
cleanup.i:                                        ; preds = %for.body17.i, %if.end102.i
  %facc.i.2.lcssa = phi float [ %facc.i.274, %for.body17.i ], [ %21, %if.end102.i ]
  %acc.i.2.lcssa = phi i32 [ %acc.i.275, %for.body17.i ], [ %acc.i.3, %if.end102.i ]
  %29 = load i32, ptr %arrayidx138.i, align 4
  %cmp109.i = icmp eq i32 %29, 13
  br i1 %cmp109.i, label %cleanup205.i, label %if.end112.i
if.end112.i:                                      ; preds = %cleanup.i
  %30 = load i32, ptr %arrayidx117.i, align 4
  %and118.i = and i32 %30, 3
  switch i32 %and118.i, label %sw.default.i [
    i32 0, label %sw.bb.i
    i32 2, label %sw.bb128.i
  ]
sw.bb.i:                                          ; preds = %if.end112.i
  %arrayidx125.i = getelementptr inbounds nuw i8, ptr %3, i64 24
  %31 = load i32, ptr %arrayidx125.i, align 4
  %mul126.i = shl i32 %31, 2
  %add127.i = add i32 %mul126.i, %acc.i.2.lcssa
  br label %sw.epilog170.i
sw.bb128.i:                                       ; preds = %if.end112.i
  %arrayidx135.i = getelementptr inbounds nuw i8, ptr %11, i64 36
  %32 = load i32, ptr %arrayidx135.i, align 4
  %mul136.i = shl i32 %32, 1
  %add137.i = add i32 %mul136.i, %acc.i.2.lcssa
  br label %sw.epilog170.i
sw.default.i:                                     ; preds = %if.end112.i
  %and139.i = and i32 %29, 3
  switch i32 %and139.i, label %sw.epilog170.i [
    i32 0, label %sw.bb140.i
    i32 2, label %sw.bb150.i
  ]
sw.bb140.i:                                       ; preds = %sw.default.i
  %33 = getelementptr inbounds nuw i32, ptr %in, i64 %8
  %arrayidx147.i = getelementptr inbounds nuw i8, ptr %33, i64 24
  %34 = load i32, ptr %arrayidx147.i, align 4
  %add149.i = add i32 %34, %acc.i.2.lcssa
  br label %sw.epilog170.i
sw.bb150.i:                                       ; preds = %sw.default.i
  %35 = load i32, ptr %arrayidx155.i, align 4
  %mul156.i = mul i32 %35, 9
  %add157.i = add i32 %mul156.i, %acc.i.2.lcssa
  br label %sw.epilog170.i
sw.epilog170.i:                                   ; preds = %sw.bb140.i, %sw.bb150.i, %sw.default.i, %sw.bb128.i, %sw.bb.i
  %acc.i.4 = phi i32 [ %acc.i.2.lcssa, %sw.default.i ], [ %add149.i, %sw.bb140.i ], [ %add157.i, %sw.bb150.i ], [ %add127.i, %sw.bb.i ], [ %add137.i, %sw.bb128.i ]
  %arrayidx185.i = getelementptr inbounds nuw i8, ptr %11, i64 28
  %arrayidx198.i = getelementptr inbounds nuw i32, ptr %out, i64 %9
  %36 = load i32, ptr %arrayidx185.i, align 4
  %mul186.i = mul i32 %36, 7
  %add187.i = add i32 %mul186.i, %acc.i.4
  %xor.i = xor i32 %add187.i, 33
  store i32 %xor.i, ptr %arrayidx198.i, align 4
  %arrayidx33.i.1 = getelementptr inbounds nuw i8, ptr %10, i64 24
  %arrayidx53.i.1 = getelementptr inbounds nuw i8, ptr %3, i64 40
  %37 = getelementptr inbounds nuw i8, ptr %11, i64 16
  %38 = getelementptr inbounds nuw i8, ptr %12, i64 44
  br label %for.body17.i.1
for.body17.i.1:                                   ; preds = %if.end102.i.1, %sw.epilog170.i
  %indvars.iv.1 = phi i64 [ 0, %sw.epilog170.i ], [ %indvars.iv.next.1, %if.end102.i.1 ]
  %acc.i.275.1 = phi i32 [ %add187.i, %sw.epilog170.i ], [ %acc.i.3.1, %if.end102.i.1 ]
  %facc.i.274.1 = phi float [ %facc.i.2.lcssa, %sw.epilog170.i ], [ %46, %if.end102.i.1 ]
  %39 = mul nuw nsw i64 %indvars.iv.1, 5
  %40 = add nuw i64 %39, 18
  %and22.i.1 = and i64 %40, 1022
  %arrayidx24.i.1 = getelementptr inbounds nuw i32, ptr %in, i64 %and22.i.1
  %41 = load i32, ptr %arrayidx24.i.1, align 4
  %cmp25.i.1 = icmp eq i32 %41, 11
  br i1 %cmp25.i.1, label %cleanup.i.1, label %if.end.i.1
if.end.i.1:                                       ; preds = %for.body17.i.1
  %42 = load i32, ptr %arrayidx33.i.1, align 4
  %and34.i.1 = and i32 %42, 7
  %conv35.i.1 = uitofp nneg i32 %and34.i.1 to float
  %43 = tail call float @llvm.fmuladd.f32(float %conv35.i.1, float 5.000000e-01, float %facc.i.274.1)
  %44 = getelementptr inbounds nuw i32, ptr %in, i64 %39
  %arrayidx43.i.1 = getelementptr inbounds nuw i8, ptr %44, i64 44
  %45 = load i32, ptr %arrayidx43.i.1, align 4
  %and44.i.1 = and i32 %45, 7
  %conv45.i.1 = uitofp nneg i32 %and44.i.1 to float
  %46 = tail call float @llvm.fmuladd.f32(float %conv45.i.1, float 5.000000e-01, float %43)
  %47 = load i32, ptr %arrayidx53.i.1, align 4
  %and54.i.1 = and i32 %47, 3
  %cmp55.i.1 = icmp eq i32 %and54.i.1, 2
  br i1 %cmp55.i.1, label %if.then57.i.1, label %if.else90.i.1
if.else90.i.1:                                    ; preds = %if.end.i.1
  %arrayidx99.i.1 = getelementptr inbounds nuw i32, ptr %37, i64 %39
  %48 = load i32, ptr %arrayidx99.i.1, align 4
  %mul100.i.1 = shl i32 %48, 1
  br label %if.end102.i.1
if.then57.i.1:                                    ; preds = %if.end.i.1
  %49 = add nuw nsw i64 %indvars.iv.1, %indvars.iv118
  %.idx135 = shl nuw nsw i64 %49, 4
  %50 = getelementptr inbounds nuw i8, ptr %in, i64 %.idx135
  %arrayidx64.i.1 = getelementptr inbounds nuw i8, ptr %50, i64 36
  %51 = load i32, ptr %arrayidx64.i.1, align 4
  %and65.i.1 = and i32 %51, 3
  %cmp66.i.1 = icmp eq i32 %and65.i.1, 0
  br i1 %cmp66.i.1, label %if.then68.i.1, label %if.else.i.1
if.else.i.1:                                      ; preds = %if.then57.i.1
  %arrayidx86.i.1.idx = mul nuw nsw i64 %indvars.iv.1, 12
  %arrayidx86.i.1 = getelementptr inbounds nuw i8, ptr %38, i64 %arrayidx86.i.1.idx
  %52 = load i32, ptr %arrayidx86.i.1, align 4
  %mul87.i.1 = shl i32 %52, 1
  br label %if.end102.i.1
if.then68.i.1:                                    ; preds = %if.then57.i.1
  %arrayidx75.i.1 = getelementptr inbounds nuw i8, ptr %44, i64 36
  %53 = load i32, ptr %arrayidx75.i.1, align 4
  %mul76.i.1 = mul i32 %53, 9
  br label %if.end102.i.1
if.end102.i.1:                                    ; preds = %if.then68.i.1, %if.else.i.1, %if.else90.i.1
  %mul76.i.pn.1 = phi i32 [ %mul76.i.1, %if.then68.i.1 ], [ %mul87.i.1, %if.else.i.1 ], [ %mul100.i.1, %if.else90.i.1 ]
  %acc.i.3.1 = add i32 %mul76.i.pn.1, %acc.i.275.1
  %indvars.iv.next.1 = add nuw nsw i64 %indvars.iv.1, 2
  %cmp14.i.1 = icmp samesign ult i64 %indvars.iv.next.1, %0
  br i1 %cmp14.i.1, label %for.body17.i.1, label %cleanup.i.1
cleanup.i.1:                                      ; preds = %if.end102.i.1, %for.body17.i.1
  %facc.i.2.lcssa.1 = phi float [ %facc.i.274.1, %for.body17.i.1 ], [ %46, %if.end102.i.1 ]
  %acc.i.2.lcssa.1 = phi i32 [ %acc.i.275.1, %for.body17.i.1 ], [ %acc.i.3.1, %if.end102.i.1 ]
  %54 = load i32, ptr %arrayidx108.i.1, align 4
  %cmp109.i.1 = icmp eq i32 %54, 13
  br i1 %cmp109.i.1, label %cleanup205.i, label %if.end112.i.1
if.end112.i.1:                                    ; preds = %cleanup.i.1
  %55 = load i32, ptr %arrayidx117.i.1, align 4
  %and118.i.1 = and i32 %55, 3
  switch i32 %and118.i.1, label %sw.default.i.1 [
    i32 0, label %sw.bb.i.1
    i32 2, label %sw.bb128.i.1
  ]
sw.bb128.i.1:                                     ; preds = %if.end112.i.1
  %arrayidx135.i.1 = getelementptr inbounds nuw i8, ptr %11, i64 76
  %56 = load i32, ptr %arrayidx135.i.1, align 4
  %mul136.i.1 = shl i32 %56, 1
  %add137.i.1 = add i32 %mul136.i.1, %acc.i.2.lcssa.1
  br label %sw.epilog170.i.1
sw.bb.i.1:                                        ; preds = %if.end112.i.1
  %arrayidx125.i.1 = getelementptr inbounds nuw i8, ptr %3, i64 56
  %57 = load i32, ptr %arrayidx125.i.1, align 4
  %mul126.i.1 = shl i32 %57, 2
  %add127.i.1 = add i32 %mul126.i.1, %acc.i.2.lcssa.1
  br label %sw.epilog170.i.1
sw.default.i.1:                                   ; preds = %if.end112.i.1
  %58 = load i32, ptr %arrayidx138.i, align 4
  %and139.i.1 = and i32 %58, 3
  switch i32 %and139.i.1, label %sw.epilog170.i.1 [
    i32 0, label %sw.bb140.i.1
    i32 2, label %sw.bb150.i.1
  ]
sw.bb150.i.1:                                     ; preds = %sw.default.i.1
  %59 = load i32, ptr %arrayidx155.i.1, align 4
  %mul156.i.1 = mul i32 %59, 9
  %add157.i.1 = add i32 %mul156.i.1, %acc.i.2.lcssa.1
  br label %sw.epilog170.i.1
sw.bb140.i.1:                                     ; preds = %sw.default.i.1
  %60 = getelementptr inbounds nuw i32, ptr %in, i64 %8
  %arrayidx147.i.1 = getelementptr inbounds nuw i8, ptr %60, i64 64
  %61 = load i32, ptr %arrayidx147.i.1, align 4
  %add149.i.1 = add i32 %61, %acc.i.2.lcssa.1
  br label %sw.epilog170.i.1
sw.epilog170.i.1:                                 ; preds = %sw.bb140.i.1, %sw.bb150.i.1, %sw.default.i.1, %sw.bb.i.1, %sw.bb128.i.1
  %acc.i.4.1 = phi i32 [ %acc.i.2.lcssa.1, %sw.default.i.1 ], [ %add149.i.1, %sw.bb140.i.1 ], [ %add157.i.1, %sw.bb150.i.1 ], [ %add127.i.1, %sw.bb.i.1 ], [ %add137.i.1, %sw.bb128.i.1 ]
  %arrayidx185.i.1 = getelementptr inbounds nuw i8, ptr %11, i64 36
  %arrayidx198.i.1 = getelementptr inbounds nuw i8, ptr %arrayidx198.i, i64 40
  %62 = load i32, ptr %arrayidx185.i.1, align 4
  %mul186.i.1 = mul i32 %62, 7
  %add187.i.1 = add i32 %mul186.i.1, %acc.i.4.1
  %xor.i.1 = xor i32 %add187.i.1, 33
  store i32 %xor.i.1, ptr %arrayidx198.i.1, align 4
  br label %cleanup205.i
cleanup205.i:                                     ; preds = %sw.epilog170.i.1, %cleanup.i.1, %cleanup.i
  %facc.i.2.lcssa.lcssa = phi float [ %facc.i.2.lcssa, %cleanup.i ], [ %facc.i.2.lcssa.1, %sw.epilog170.i.1 ], [ %facc.i.2.lcssa.1, %cleanup.i.1 ]
  %acc.i.6 = phi i32 [ %acc.i.2.lcssa, %cleanup.i ], [ %add187.i.1, %sw.epilog170.i.1 ], [ %acc.i.2.lcssa.1, %cleanup.i.1 ]
  %63 = load i32, ptr %arrayidx207.i, align 4
  %and208.i = and i32 %63, 7
  %conv209.i = uitofp nneg i32 %and208.i to float
  %64 = tail call float @llvm.fmuladd.f32(float %conv209.i, float 5.000000e-01, float %facc.i.2.lcssa.lcssa)
  %indvars.iv.next119 = add nuw nsw i64 %indvars.iv118, 1
  %exitcond.not = icmp eq i64 %indvars.iv.next119, 4
  br i1 %exitcond.not, label %__clang_ocl_kern_imp_nest28.exit, label %for.body.i
__clang_ocl_kern_imp_nest28.exit:                 ; preds = %cleanup205.i
  %acc.i.6.lcssa = phi i32 [ %acc.i.6, %cleanup205.i ]
  %.lcssa = phi float [ %64, %cleanup205.i ]
  %add214.i = add i64 %call.i, 300
  %idxprom215.i = and i64 %add214.i, 4294967295
  %arrayidx216.i = getelementptr inbounds nuw i32, ptr %out, i64 %idxprom215.i
  store i32 %acc.i.6.lcssa, ptr %arrayidx216.i, align 4
  %idxprom217.i = and i64 %call.i, 4294967295
  %arrayidx218.i = getelementptr inbounds nuw float, ptr %fout, i64 %idxprom217.i
  store float %.lcssa, ptr %arrayidx218.i, align 4
  ret void
}
declare i64 @_Z13get_global_idj(i32)
declare float @llvm.fmuladd.f32(float, float, float)
