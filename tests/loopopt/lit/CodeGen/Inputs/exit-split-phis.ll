; A generated nest whose inner loops are left early from several places:
; splitting an edge to a loop exit in loop-closed form makes a block with
; phis of its own, which join the region and are deconstructed too.
; Function Attrs: convergent nofree norecurse nounwind memory(argmem: readwrite)
define void @nest525(ptr noundef writeonly align 4 captures(none) %out, ptr noundef readonly align 4 captures(none) %in, ptr noundef writeonly align 4 captures(none) %fout, i32 noundef %n, i32 noundef %m) {
entry:
  %call.i = tail call i64 @_Z13get_global_idj(i32 noundef 0)
  %conv.i = trunc i64 %call.i to i32
  %and.i = and i32 %n, 3
  %add.i = add nuw nsw i32 %and.i, 3
  %mul.i = shl i32 %conv.i, 8
  %invariant.op97 = or disjoint i32 %mul.i, 4
  %arrayidx6.i = getelementptr inbounds nuw i8, ptr %in, i64 8
  %and24.i = and i32 %m, 3
  %add25.i = add nuw nsw i32 %and24.i, 2
  %conv26.i = zext nneg i32 %add25.i to i64
  %add187.i = or disjoint i32 %mul.i, 8
  %invariant.op98 = or disjoint i32 %mul.i, 9
  %arrayidx291.i = getelementptr inbounds nuw i8, ptr %in, i64 12
  %wide.trip.count = zext nneg i32 %add.i to i64
  br label %for.body.i
for.body.i:                                       ; preds = %entry, %cleanup289.i
  %indvars.iv122 = phi i64 [ 0, %entry ], [ %indvars.iv.next123, %cleanup289.i ]
  %acc.i.096 = phi i32 [ %conv.i, %entry ], [ %add293.i, %cleanup289.i ]
  %facc.i.095 = phi float [ 0.000000e+00, %entry ], [ %facc.i.1.lcssa, %cleanup289.i ]
  %xor.i = xor i32 %acc.i.096, 96
  %0 = mul nuw nsw i64 %indvars.iv122, 3
  %1 = trunc i64 %0 to i32
  %2 = add i32 %invariant.op97, %1
  %idxprom.i = zext i32 %2 to i64
  %arrayidx.i = getelementptr inbounds nuw i32, ptr %out, i64 %idxprom.i
  store i32 %xor.i, ptr %arrayidx.i, align 4
  %3 = load i32, ptr %arrayidx6.i, align 4
  %cmp7.i = icmp eq i32 %3, 10
  br i1 %cmp7.i, label %__clang_ocl_kern_imp_nest525.exit, label %for.cond9.i.preheader
for.cond9.i.preheader:                            ; preds = %for.body.i
  %4 = mul nuw nsw i64 %indvars.iv122, 5
  %5 = add nuw nsw i64 %4, 5
  %6 = shl nuw nsw i64 %indvars.iv122, 1
  %7 = add nuw nsw i64 %6, 6
  %8 = add nuw nsw i64 %indvars.iv122, 4
  %9 = shl nuw nsw i64 %indvars.iv122, 2
  %10 = or disjoint i64 %9, 3
  %11 = add nuw nsw i64 %9, 4
  %12 = add nuw nsw i64 %indvars.iv122, 7
  %13 = getelementptr inbounds nuw i32, ptr %in, i64 %6
  %arrayidx264.i = getelementptr inbounds nuw i8, ptr %13, i64 36
  %invariant.gep = getelementptr inbounds nuw i32, ptr %in, i64 %4
  %14 = getelementptr inbounds nuw i32, ptr %in, i64 %0
  %15 = getelementptr inbounds nuw i8, ptr %14, i64 12
  %16 = trunc i64 %indvars.iv122 to i32
  %17 = add i32 %add187.i, %16
  %18 = add i32 %invariant.op98, %1
  %19 = add nuw i64 %indvars.iv122, 6
  %20 = add nuw i64 %0, 9
  %21 = getelementptr inbounds nuw i8, ptr %13, i64 28
  br label %for.body13.i
for.body13.i:                                     ; preds = %for.cond9.i.preheader, %sw.epilog287.i
  %indvars.iv = phi i64 [ 4, %for.cond9.i.preheader ], [ %indvars.iv.next, %sw.epilog287.i ]
  %acc.i.192 = phi i32 [ %acc.i.096, %for.cond9.i.preheader ], [ %acc.i.5, %sw.epilog287.i ]
  %facc.i.191 = phi float [ %facc.i.095, %for.cond9.i.preheader ], [ %facc.i.4, %sw.epilog287.i ]
  %22 = mul nuw nsw i64 %indvars.iv, 3
  %23 = trunc i64 %22 to i32
  %24 = add i32 %23, 5
  %and16.i = and i32 %24, 1023
  %idxprom17.i = zext nneg i32 %and16.i to i64
  %arrayidx18.i = getelementptr inbounds nuw i32, ptr %in, i64 %idxprom17.i
  %25 = load i32, ptr %arrayidx18.i, align 4
  %cmp19.i = icmp eq i32 %25, 10
  br i1 %cmp19.i, label %cleanup289.i, label %for.cond23.i.preheader
for.cond23.i.preheader:                           ; preds = %for.body13.i
  %26 = add nuw nsw i64 %5, %22
  %27 = mul nuw nsw i64 %indvars.iv, 5
  %gep = getelementptr inbounds nuw i32, ptr %invariant.gep, i64 %27
  %arrayidx37.i = getelementptr inbounds nuw i8, ptr %gep, i64 16
  %28 = shl i64 %indvars.iv, 2
  %29 = add nuw nsw i64 %7, %28
  %30 = add nuw nsw i64 %8, %27
  %31 = shl nuw i64 %indvars.iv, 1
  %32 = add nuw nsw i64 %10, %31
  %arrayidx74.i = getelementptr inbounds nuw i32, ptr %15, i64 %indvars.iv
  %33 = add nuw nsw i64 %11, %22
  %34 = add nuw nsw i64 %12, %indvars.iv
  %35 = trunc nuw nsw i64 %30 to i32
  %36 = trunc i64 %indvars.iv to i32
  %37 = add i32 %36, 8
  br label %for.body30.i
for.body30.i:                                     ; preds = %for.cond23.i.preheader, %if.end227.i
  %acc.i.289 = phi i32 [ %acc.i.192, %for.cond23.i.preheader ], [ %add237.i, %if.end227.i ]
  %facc.i.288 = phi float [ %facc.i.191, %for.cond23.i.preheader ], [ %57, %if.end227.i ]
  %i2.i.087 = phi i64 [ 0, %for.cond23.i.preheader ], [ %inc.i, %if.end227.i ]
  %38 = load i32, ptr %arrayidx37.i, align 4
  %and38.i = and i32 %38, 3
  %cmp39.i = icmp eq i32 %and38.i, 2
  %conv46.i = trunc nuw nsw i64 %i2.i.087 to i32
  br i1 %cmp39.i, label %if.then41.i, label %if.else198.i
if.then41.i:                                      ; preds = %for.body30.i
  %mul47.i = mul i64 %i2.i.087, 5
  %add48.i = add i64 %29, %mul47.i
  %and49.i = and i64 %add48.i, 1023
  %arrayidx51.i = getelementptr inbounds nuw i32, ptr %in, i64 %and49.i
  %39 = load i32, ptr %arrayidx51.i, align 4
  %and52.i = and i32 %39, 3
  %cmp53.i = icmp eq i32 %and52.i, 1
  br i1 %cmp53.i, label %if.then55.i, label %if.else126.i
if.then55.i:                                      ; preds = %if.then41.i
  %mul59.i = shl nuw nsw i32 %conv46.i, 2
  %add60.i = add nuw nsw i32 %37, %mul59.i
  %and61.i = and i32 %add60.i, 1023
  %idxprom62.i = zext nneg i32 %and61.i to i64
  %arrayidx63.i = getelementptr inbounds nuw i32, ptr %in, i64 %idxprom62.i
  %40 = load i32, ptr %arrayidx63.i, align 4
  %and64.i = and i32 %40, 3
  %cmp65.i = icmp eq i32 %and64.i, 0
  br i1 %cmp65.i, label %if.then67.i, label %if.else.i
if.then67.i:                                      ; preds = %if.then55.i
  %41 = load i32, ptr %arrayidx74.i, align 4
  %and75.i = and i32 %41, 3
  switch i32 %and75.i, label %sw.default.i [
    i32 0, label %sw.bb.i
    i32 2, label %if.end213.i
  ]
sw.bb.i:                                          ; preds = %if.then67.i
  %xor76.i = xor i32 %acc.i.289, 39
  %add84.i = add nuw nsw i32 %18, %mul59.i
  %idxprom85.i = zext i32 %add84.i to i64
  %arrayidx86.i = getelementptr inbounds nuw i32, ptr %out, i64 %idxprom85.i
  store i32 %xor76.i, ptr %arrayidx86.i, align 4
  br label %if.end213.i
sw.default.i:                                     ; preds = %if.then67.i
  %42 = add i64 %i2.i.087, %indvars.iv
  %43 = shl i64 %42, 1
  %add108.i = add i64 %19, %43
  %and109.i = and i64 %add108.i, 1023
  %arrayidx111.i = getelementptr inbounds nuw i32, ptr %in, i64 %and109.i
  %44 = load i32, ptr %arrayidx111.i, align 4
  %and112.i = and i32 %44, 7
  %conv113.i = uitofp nneg i32 %and112.i to float
  %45 = tail call float @llvm.fmuladd.f32(float %conv113.i, float 5.000000e-01, float %facc.i.288)
  br label %if.end213.i
if.else.i:                                        ; preds = %if.then55.i
  %46 = add i64 %i2.i.087, %indvars.iv
  %47 = shl i64 %46, 1
  %add119.i = add i64 %47, 8
  %and120.i = and i64 %add119.i, 1022
  %arrayidx122.i = getelementptr inbounds nuw i32, ptr %in, i64 %and120.i
  %48 = load i32, ptr %arrayidx122.i, align 4
  %mul123.i = mul i32 %48, 3
  %add124.i = add i32 %mul123.i, %acc.i.289
  br label %if.end213.i
if.else126.i:                                     ; preds = %if.then41.i
  %mul132.i = shl nuw nsw i32 %conv46.i, 1
  %add133.i = add nuw nsw i32 %mul132.i, %35
  %and134.i = and i32 %add133.i, 1023
  %idxprom135.i = zext nneg i32 %and134.i to i64
  %arrayidx136.i = getelementptr inbounds nuw i32, ptr %in, i64 %idxprom135.i
  %49 = load i32, ptr %arrayidx136.i, align 4
  %and137.i = and i32 %49, 3
  %cmp138.i = icmp eq i32 %and137.i, 0
  br i1 %cmp138.i, label %if.then140.i, label %if.else154.i
if.then140.i:                                     ; preds = %if.else126.i
  %mul146.i = mul i64 %i2.i.087, 3
  %add147.i = add i64 %32, %mul146.i
  %and148.i = and i64 %add147.i, 1023
  %arrayidx150.i = getelementptr inbounds nuw i32, ptr %in, i64 %and148.i
  %50 = load i32, ptr %arrayidx150.i, align 4
  %and151.i = and i32 %50, 7
  %conv152.i = uitofp nneg i32 %and151.i to float
  %51 = tail call float @llvm.fmuladd.f32(float %conv152.i, float 5.000000e-01, float %facc.i.288)
  br label %if.end213.i
if.else154.i:                                     ; preds = %if.else126.i
  %add159.i = add nuw nsw i32 %24, %conv46.i
  %and160.i = and i32 %add159.i, 1023
  %idxprom161.i = zext nneg i32 %and160.i to i64
  %arrayidx162.i = getelementptr inbounds nuw i32, ptr %in, i64 %idxprom161.i
  %52 = load i32, ptr %arrayidx162.i, align 4
  %and163.i = and i32 %52, 3
  switch i32 %and163.i, label %sw.default183.i [
    i32 0, label %if.end213.i
    i32 2, label %if.end213.i
  ]
sw.default183.i:                                  ; preds = %if.else154.i
  %xor184.i = xor i32 %acc.i.289, 69
  %add192.i = add nuw nsw i32 %17, %mul132.i
  %idxprom193.i = zext i32 %add192.i to i64
  %arrayidx194.i = getelementptr inbounds nuw i32, ptr %out, i64 %idxprom193.i
  store i32 %xor184.i, ptr %arrayidx194.i, align 4
  br label %if.end213.i
if.else198.i:                                     ; preds = %for.body30.i
  %mul204.i = shl nuw i64 %i2.i.087, 1
  %add205.i = add i64 %26, %mul204.i
  %and206.i = and i64 %add205.i, 1023
  %arrayidx208.i = getelementptr inbounds nuw i32, ptr %in, i64 %and206.i
  %53 = load i32, ptr %arrayidx208.i, align 4
  %cmp209.i = icmp eq i32 %53, 13
  br i1 %cmp209.i, label %cleanup.i, label %if.end213.i
if.end213.i:                                      ; preds = %if.else198.i, %sw.bb.i, %sw.default.i, %if.then67.i, %if.else.i, %sw.default183.i, %if.else154.i, %if.else154.i, %if.then140.i
  %facc.i.3 = phi float [ %facc.i.288, %if.else198.i ], [ %facc.i.288, %sw.bb.i ], [ %45, %sw.default.i ], [ %facc.i.288, %if.then67.i ], [ %facc.i.288, %if.else.i ], [ %facc.i.288, %sw.default183.i ], [ %facc.i.288, %if.else154.i ], [ %facc.i.288, %if.else154.i ], [ %51, %if.then140.i ]
  %acc.i.3 = phi i32 [ %acc.i.289, %if.else198.i ], [ %acc.i.289, %sw.bb.i ], [ %acc.i.289, %sw.default.i ], [ %acc.i.289, %if.then67.i ], [ %add124.i, %if.else.i ], [ %acc.i.289, %sw.default183.i ], [ %acc.i.289, %if.else154.i ], [ %acc.i.289, %if.else154.i ], [ %acc.i.289, %if.then140.i ]
  %add220.i = add nuw i64 %33, %i2.i.087
  %and221.i = and i64 %add220.i, 1023
  %arrayidx223.i = getelementptr inbounds nuw i32, ptr %in, i64 %and221.i
  %54 = load i32, ptr %arrayidx223.i, align 4
  %cmp224.i = icmp eq i32 %54, 15
  br i1 %cmp224.i, label %cleanup.i, label %if.end227.i
if.end227.i:                                      ; preds = %if.end213.i
  %mul231.i = mul i64 %i2.i.087, 3
  %add232.i = add i64 %20, %mul231.i
  %idxprom234.i = and i64 %add232.i, 4294967295
  %arrayidx235.i = getelementptr inbounds nuw i32, ptr %in, i64 %idxprom234.i
  %55 = load i32, ptr %arrayidx235.i, align 4
  %mul236.i = mul i32 %55, 6
  %add237.i = add i32 %mul236.i, %acc.i.3
  %mul243.i = mul i64 %i2.i.087, 5
  %add244.i = add i64 %34, %mul243.i
  %and245.i = and i64 %add244.i, 1023
  %arrayidx247.i = getelementptr inbounds nuw i32, ptr %in, i64 %and245.i
  %56 = load i32, ptr %arrayidx247.i, align 4
  %and248.i = and i32 %56, 7
  %conv249.i = uitofp nneg i32 %and248.i to float
  %57 = tail call float @llvm.fmuladd.f32(float %conv249.i, float 5.000000e-01, float %facc.i.3)
  %inc.i = add nuw nsw i64 %i2.i.087, 1
  %exitcond.not = icmp eq i64 %inc.i, %conv26.i
  br i1 %exitcond.not, label %cleanup.i, label %for.body30.i
cleanup.i:                                        ; preds = %if.end213.i, %if.else198.i, %if.end227.i
  %facc.i.4 = phi float [ %facc.i.288, %if.else198.i ], [ %57, %if.end227.i ], [ %facc.i.3, %if.end213.i ]
  %acc.i.4 = phi i32 [ %acc.i.289, %if.else198.i ], [ %add237.i, %if.end227.i ], [ %acc.i.3, %if.end213.i ]
  %58 = add nuw nsw i64 %indvars.iv, %indvars.iv122
  %arrayidx257.i.idx = mul nuw nsw i64 %58, 12
  %arrayidx257.i = getelementptr inbounds nuw i8, ptr %in, i64 %arrayidx257.i.idx
  %59 = load i32, ptr %arrayidx257.i, align 4
  %and258.i = and i32 %59, 3
  switch i32 %and258.i, label %sw.epilog287.i [
    i32 0, label %sw.bb259.i
    i32 2, label %sw.bb267.i
  ]
sw.bb259.i:                                       ; preds = %cleanup.i
  %60 = load i32, ptr %arrayidx264.i, align 4
  %mul265.i = mul i32 %60, 5
  %add266.i = add i32 %mul265.i, %acc.i.4
  br label %sw.epilog287.i
sw.bb267.i:                                       ; preds = %cleanup.i
  %arrayidx274.i = getelementptr inbounds nuw i32, ptr %21, i64 %27
  %61 = load i32, ptr %arrayidx274.i, align 4
  %mul275.i = mul i32 %61, 5
  %add276.i = add i32 %mul275.i, %acc.i.4
  br label %sw.epilog287.i
sw.epilog287.i:                                   ; preds = %cleanup.i, %sw.bb267.i, %sw.bb259.i
  %acc.i.5 = phi i32 [ %acc.i.4, %cleanup.i ], [ %add266.i, %sw.bb259.i ], [ %add276.i, %sw.bb267.i ]
  %indvars.iv.next = add nsw i64 %indvars.iv, -1
  %cmp10.i.not = icmp eq i64 %indvars.iv, 0
  br i1 %cmp10.i.not, label %cleanup289.i, label %for.body13.i
cleanup289.i:                                     ; preds = %for.body13.i, %sw.epilog287.i
  %facc.i.1.lcssa = phi float [ %facc.i.191, %for.body13.i ], [ %facc.i.4, %sw.epilog287.i ]
  %acc.i.1.lcssa = phi i32 [ %acc.i.192, %for.body13.i ], [ %acc.i.5, %sw.epilog287.i ]
  %62 = load i32, ptr %arrayidx291.i, align 4
  %mul292.i = mul i32 %62, 9
  %add293.i = add i32 %mul292.i, %acc.i.1.lcssa
  %indvars.iv.next123 = add nuw nsw i64 %indvars.iv122, 1
  %exitcond146.not = icmp eq i64 %indvars.iv.next123, %wide.trip.count
  br i1 %exitcond146.not, label %__clang_ocl_kern_imp_nest525.exit, label %for.body.i
__clang_ocl_kern_imp_nest525.exit:                ; preds = %for.body.i, %cleanup289.i
  %facc.i.0.lcssa = phi float [ %facc.i.095, %for.body.i ], [ %facc.i.1.lcssa, %cleanup289.i ]
  %acc.i.0.lcssa = phi i32 [ %acc.i.096, %for.body.i ], [ %add293.i, %cleanup289.i ]
  %add298.i = add i64 %call.i, 300
  %idxprom299.i = and i64 %add298.i, 4294967295
  %arrayidx300.i = getelementptr inbounds nuw i32, ptr %out, i64 %idxprom299.i
  store i32 %acc.i.0.lcssa, ptr %arrayidx300.i, align 4
  %idxprom301.i = and i64 %call.i, 4294967295
  %arrayidx302.i = getelementptr inbounds nuw float, ptr %fout, i64 %idxprom301.i
  store float %facc.i.0.lcssa, ptr %arrayidx302.i, align 4
  ret void
}
declare i64 @_Z13get_global_idj(i32)
declare float @llvm.fmuladd.f32(float, float, float)
