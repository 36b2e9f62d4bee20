; Memory updates a[idx[i]] op= u whose lanes may address one element, with
; "vplan-enable-vconflict-idioms": on a tier with the conflict-detection
; instructions each lane counts the lanes before it that hold its index
; ("vpconflict", a population count), and stores the old value plus the
; update times that count plus one; the scatter's last lane of an index
; stores the sum of all. An update that differs between lanes is summed in
; a loop of its own: each lane links to the nearest lower lane of its index
; (the highest bit of its conflict mask, through "ctlz"), and while a lane
; has a link it adds that lane's running sum (a permute) and takes over its
; link. Without the conflict instructions the lanes compare their indexes.
; Without the 512-bit tier's vector-length extension no factor is left
; below 512 bits, so on x86-64-v3 the loops stay scalar (15436). An update
; the conflict lowering cannot combine (the old value subtracted, a float
; sum without fast-math flags) is refused: those loops stay scalar on
; every tier. An array of the function's frame (a lane's
; private copy), an old value used again after the store, or the element
; read again after it (through its address or one computed alike), is not
; an idiom: a plain gather and scatter, as without the option.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v4 -vplan-enable-vconflict-idioms -passes='function(vpo-cfg-restructuring,vplan-vec)' -zemyx-opt-report=high %s | FileCheck %s --check-prefixes=CHECK,CD
; RUN: sed 's/"target-cpu"="x86-64-v4"/"target-cpu"="x86-64-v4" "target-features"="-avx512cd"/' %s \
; RUN:   | zemyx-opt -S -mcpu=x86-64-v4 -vplan-enable-vconflict-idioms -passes='function(vpo-cfg-restructuring,vplan-vec)' | FileCheck %s --check-prefixes=CHECK,NOCD
; RUN: sed 's/"target-cpu"="x86-64-v4"/"target-cpu"="x86-64-v3"/' %s \
; RUN:   | zemyx-opt -S -mcpu=x86-64-v3 -vplan-enable-vconflict-idioms -passes='function(vpo-cfg-restructuring,vplan-vec)' -zemyx-opt-report=high | FileCheck %s --check-prefixes=CHECK,AVX2
; RUN: zemyx-opt -S -mcpu=x86-64-v4 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s --check-prefixes=CHECK,OFF

; CHECK-LABEL: define void @hist(
; CD:          [[IDX:%wide.load]] = load <16 x i32>
; CD:          [[OLD:%wide.masked.gather]] = call <16 x i32> @llvm.masked.gather.v16i32
; CD:          [[C:%vpconflict]] = call <16 x i32> @llvm.x86.avx512.conflict.d.512(<16 x i32> [[IDX]])
; CD-NEXT:     [[N:%[0-9]+]] = call <16 x i32> @llvm.ctpop.v16i32(<16 x i32> [[C]])
; CD-NEXT:     [[N1:%[0-9]+]] = add <16 x i32> [[N]], splat (i32 1)
; CD-NEXT:     [[P:%[0-9]+]] = mul <16 x i32> [[N1]], splat (i32 3)
; CD-NEXT:     [[NEW:%[0-9]+]] = add <16 x i32> [[OLD]], [[P]]
; CD-NEXT:     call void @llvm.masked.scatter.v16i32.v16p0(<16 x i32> [[NEW]],
; NOCD-NOT:    @llvm.x86.avx512.conflict
; NOCD:        shufflevector <16 x i32> %wide.load, <16 x i32> poison, <16 x i32> zeroinitializer
; NOCD:        call <16 x i32> @llvm.ctpop.v16i32(
; NOCD:        call void @llvm.masked.scatter.v16i32.v16p0(
; AVX2-NOT:    <{{[0-9]+}} x
; OFF-NOT:     @llvm.ctpop
; OFF:         call void @llvm.masked.scatter.v16i32.v16p0(
; CHECK:       ret void

; CHECK-LABEL: define void @hist_wide_index(
; CD:          [[C:%vpconflict]] = call <8 x i64> @llvm.x86.avx512.conflict.q.512(<8 x i64> %wide.load)
; CD-NEXT:     call <8 x i64> @llvm.ctpop.v8i64(<8 x i64> [[C]])
; CD:          sub <8 x i64> %wide.masked.gather,
; NOCD:        call <8 x i64> @llvm.ctpop.v8i64(
; AVX2-NOT:    <{{[0-9]+}} x
; OFF-NOT:     @llvm.ctpop
; CHECK:       ret void

; CHECK-LABEL: define void @hist_float(
; CD:          [[C:%vpconflict]] = call <16 x i32> @llvm.x86.avx512.conflict.d.512(
; CD-NEXT:     [[N:%[0-9]+]] = call <16 x i32> @llvm.ctpop.v16i32(<16 x i32> [[C]])
; CD-NEXT:     [[F:%[0-9]+]] = sitofp <16 x i32> [[N]] to <16 x float>
; CD-NEXT:     [[F1:%[0-9]+]] = fadd <16 x float> [[F]], splat (float 1.000000e+00)
; CD-NEXT:     [[P:%[0-9]+]] = fmul fast <16 x float> [[F1]], splat (float 2.500000e+00)
; CD-NEXT:     fadd fast <16 x float> %wide.masked.gather, [[P]]
; AVX2-NOT:    <{{[0-9]+}} x
; CHECK:       ret void

; CHECK-LABEL: define void @per_lane_update(
; CD:          [[OLD:%wide.masked.gather]] = call <16 x i32> @llvm.masked.gather.v16i32
; CD:          [[C:%vpconflict]] = call <16 x i32> @llvm.x86.avx512.conflict.d.512(<16 x i32> %wide.load)
; CD-NEXT:     [[Z:%[0-9]+]] = call <16 x i32> @llvm.ctlz.v16i32(<16 x i32> [[C]], i1 false)
; CD-NEXT:     [[POS:%[0-9]+]] = sub <16 x i32> splat (i32 31), [[Z]]
; CD-NEXT:     [[TODO:%[0-9]+]] = icmp ne <16 x i32> [[POS]], splat (i32 -1)
; CD-NEXT:     [[BITS:%[0-9]+]] = bitcast <16 x i1> [[TODO]] to i16
; CD-NEXT:     [[NONE:%[0-9]+]] = icmp eq i16 [[BITS]], 0
; CD-NEXT:     br i1 [[NONE]], label %[[JOIN:VPlannedBB[0-9]+]], label %[[PRE:VPlannedBB[0-9]+]]
; CD:        [[PRE]]:
; CD-NEXT:     br label %[[STEP:VPlannedBB[0-9]+]]
; CD:        [[STEP]]:
; CD-NEXT:     [[CTRL:%vec.phi[0-9]*]] = phi <16 x i32> [ [[POS]], %[[PRE]] ], [ {{%[0-9]+}}, %[[STEP]] ]
; CD-NEXT:     [[RES:%vec.phi[0-9]*]] = phi <16 x i32> [ %wide.load5, %[[PRE]] ], [ [[NEXT:%[0-9]+]], %[[STEP]] ]
; CD-NEXT:     phi <16 x i1> [ [[TODO]], %[[PRE]] ]
; CD-NEXT:     and <16 x i32> [[CTRL]], splat (i32 15)
; CD:          br i1 {{.*}}, label %[[STEP]], label %[[EXIT:VPlannedBB[0-9]+]]
; CD:        [[JOIN]]:
; CD-NEXT:     [[SUM:%vec.phi[0-9]*]] = phi <16 x i32> [ %wide.load5, %vector.body ], [ [[NEXT]], %[[EXIT]] ]
; CD-NEXT:     [[NEW:%[0-9]+]] = add <16 x i32> [[OLD]], [[SUM]]
; CD-NEXT:     call void @llvm.masked.scatter.v16i32.v16p0(<16 x i32> [[NEW]],
; NOCD:        call <16 x i32> @llvm.ctlz.v16i32(
; AVX2-NOT:    <{{[0-9]+}} x
; OFF-NOT:     @llvm.ctlz
; OFF:         call void @llvm.masked.scatter.v16i32.v16p0(
; CHECK:       ret void

; A per-lane update under a condition: the lanes that are off hold no index
; (a masked load leaves them poison, frozen before the conflict mask), take
; no part in the on lanes' masks, and are never pending, so that the loop
; runs only while an on lane has a link; the store is masked.
; CHECK-LABEL: define void @guarded_per_lane_update(
; CD:          [[ON:%[0-9]+]] = icmp sgt <16 x i32> %wide.load, zeroinitializer
; CD:          [[IDX:%wide.masked.load]] = call <16 x i32> @llvm.masked.load.v16i32.p0({{.*}}, <16 x i1> [[ON]], <16 x i32> poison)
; CD:          [[FROZEN:%conflict.index]] = freeze <16 x i32> [[IDX]]
; CD-NEXT:     [[C:%vpconflict]] = call <16 x i32> @llvm.x86.avx512.conflict.d.512(<16 x i32> [[FROZEN]])
; CD:          [[CON:%conflict.on.lanes]] = and <16 x i32> [[C]],
; CD-NEXT:     [[Z:%[0-9]+]] = call <16 x i32> @llvm.ctlz.v16i32(<16 x i32> [[CON]], i1 false)
; CD-NEXT:     [[POS:%[0-9]+]] = sub <16 x i32> splat (i32 31), [[Z]]
; CD-NEXT:     [[LINK:%[0-9]+]] = icmp ne <16 x i32> [[POS]], splat (i32 -1)
; CD-NEXT:     [[TODO:%[0-9]+]] = and <16 x i1> [[LINK]], [[ON]]
; CD:          br i1 {{%[0-9]+}}, label %{{VPlannedBB[0-9]+}}, label %[[PRE:VPlannedBB[0-9]+]]
; CD:        [[PRE]]:
; CD-NEXT:     br label %[[STEP:VPlannedBB[0-9]+]]
; CD:        [[STEP]]:
; CD-NEXT:     [[CTRL:%vec.phi[0-9]*]] = phi <16 x i32> [ [[POS]], %{{.*}} ], [ {{%[0-9]+}}, %[[STEP]] ]
; CD-NEXT:     phi <16 x i32>
; CD-NEXT:     [[PEND:%vec.phi[0-9]*]] = phi <16 x i1> [ [[TODO]], %{{.*}} ], [ [[NEXTPEND:%[0-9]+]], %[[STEP]] ]
; CD:          [[CTRLSEL:%[0-9]+]] = select <16 x i1> [[PEND]], <16 x i32> %vp.vperm.control.next, <16 x i32> [[CTRL]]
; CD-NEXT:     [[NEXTLINK:%[0-9]+]] = icmp ne <16 x i32> [[CTRLSEL]], splat (i32 -1)
; CD-NEXT:     [[NEXTPEND]] = and <16 x i1> [[NEXTLINK]], [[ON]]
; CD:          call void @llvm.masked.scatter.v16i32.v16p0(<16 x i32> {{%[0-9]+}}, <16 x ptr> {{.*}}, <16 x i1> [[ON]])
; NOCD:        [[FROZEN:%conflict.index]] = freeze <16 x i32> %wide.masked.load
; NOCD-NEXT:   shufflevector <16 x i32> [[FROZEN]], <16 x i32> poison, <16 x i32> zeroinitializer
; NOCD:        call <16 x i32> @llvm.ctlz.v16i32(
; AVX2-NOT:    <{{[0-9]+}} x
; OFF-NOT:     @llvm.ctlz
; CHECK:       ret void

; CHECK-LABEL: define void @old_value_subtracted(
; CD-NOT:      <{{[0-9]+}} x
; AVX2-NOT:    <{{[0-9]+}} x
; OFF:         call void @llvm.masked.scatter.v16i32.v16p0(
; CHECK:       ret void

; CHECK-LABEL: define void @strict_float(
; CD-NOT:      <{{[0-9]+}} x
; AVX2-NOT:    <{{[0-9]+}} x
; OFF:         call void @llvm.masked.scatter.v16f32.v16p0(
; CHECK:       ret void

; CHECK-LABEL: define void @frame_array(
; CHECK-NOT:   @llvm.ctpop
; CHECK:       call void @llvm.masked.scatter.v16i32.v16p0(
; CHECK:       ret void

; CHECK-LABEL: define void @old_value_kept(
; CHECK-NOT:   @llvm.ctpop
; CHECK:       call void @llvm.masked.scatter.v16i32.v16p0(
; CHECK:       ret void

; CHECK-LABEL: define void @read_again(
; CHECK-NOT:   @llvm.ctpop
; CHECK:       call void @llvm.masked.scatter.v16i32.v16p0(
; CHECK:       ret void

; The element read again through an address computed a second time.
; CHECK-LABEL: define void @read_again_second_address(
; CHECK-NOT:   @llvm.ctpop
; CHECK:       call void @llvm.masked.scatter.v16i32.v16p0(
; CHECK:       ret void

; The element read again as bytes from the array, or through the array's
; own address (element 0), is no idiom either; a read four bytes past the
; element, the next one, leaves it an idiom.
; CHECK-LABEL: define void @read_again_byte_offset(
; CHECK-NOT:   @llvm.ctpop
; CHECK:       call void @llvm.masked.scatter.v16i32.v16p0(
; CHECK:       ret void

; CHECK-LABEL: define void @read_base_again(
; CHECK-NOT:   @llvm.ctpop
; CHECK:       call void @llvm.masked.scatter.v16i32.v16p0(
; CHECK:       ret void

; CHECK-LABEL: define void @read_next_byte_offset(
; CD:          call <16 x i32> @llvm.x86.avx512.conflict.d.512(
; NOCD:        call <16 x i32> @llvm.ctpop.v16i32(
; AVX2-NOT:    <{{[0-9]+}} x
; OFF-NOT:     @llvm.ctpop
; CHECK:       ret void

; An index i * s with a step known only at run time puts every lane on
; one element when the step is zero: with or without wrap flags it is an
; idiom. A step known not to be zero, on a recurrence that cannot wrap,
; leaves a strided access.
; CHECK-LABEL: define void @runtime_step(
; CD:          call <8 x i64> @llvm.x86.avx512.conflict.q.512(
; NOCD:        call <8 x i64> @llvm.ctpop.v8i64(
; AVX2-NOT:    <{{[0-9]+}} x
; OFF-NOT:     @llvm.ctpop
; CHECK:       ret void

; CHECK-LABEL: define void @runtime_step_nsw(
; CD:          call <8 x i64> @llvm.x86.avx512.conflict.q.512(
; NOCD:        call <8 x i64> @llvm.ctpop.v8i64(
; AVX2-NOT:    <{{[0-9]+}} x
; OFF-NOT:     @llvm.ctpop
; CHECK:       ret void

; CHECK-LABEL: define void @nonzero_runtime_step_nsw(
; CHECK-NOT:   @llvm.ctpop
; CD:          call void @llvm.masked.scatter.v8i64.v8p0(
; CHECK:       ret void

; CD-DAG: !{!"zemyx.optreport.remark", i32 15499, !"1"}
; CD-DAG: !{!"zemyx.optreport.remark", i32 15616, !"1"}
; AVX2: !{!"zemyx.optreport.remark", i32 15436, !""}
; AVX2-NOT: i32 15499

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

define void @hist(ptr %a, ptr %idx, ptr %c, i64 %n) #0 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pi = getelementptr inbounds i32, ptr %idx, i64 %i
  %k = load i32, ptr %pi, align 4
  %ke = sext i32 %k to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ke
  %old = load i32, ptr %pa, align 4
  %new = add i32 %old, 3
  store i32 %new, ptr %pa, align 4
  %i.next = add nuw nsw i64 %i, 1
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @hist_wide_index(ptr %a, ptr %idx, ptr %c, i64 %n) #0 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pi = getelementptr inbounds i64, ptr %idx, i64 %i
  %k = load i64, ptr %pi, align 8
  %pa = getelementptr inbounds i64, ptr %a, i64 %k
  %old = load i64, ptr %pa, align 8
  %new = sub i64 %old, 2
  store i64 %new, ptr %pa, align 8
  %i.next = add nuw nsw i64 %i, 1
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @hist_float(ptr %a, ptr %idx, ptr %c, i64 %n) #0 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pi = getelementptr inbounds i32, ptr %idx, i64 %i
  %k = load i32, ptr %pi, align 4
  %ke = sext i32 %k to i64
  %pa = getelementptr inbounds float, ptr %a, i64 %ke
  %old = load float, ptr %pa, align 4
  %new = fadd fast float %old, 2.5
  store float %new, ptr %pa, align 4
  %i.next = add nuw nsw i64 %i, 1
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @per_lane_update(ptr %a, ptr %idx, ptr %c, i64 %n) #0 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pi = getelementptr inbounds i32, ptr %idx, i64 %i
  %k = load i32, ptr %pi, align 4
  %ke = sext i32 %k to i64
  %pc = getelementptr inbounds i32, ptr %c, i64 %i
  %v = load i32, ptr %pc, align 4
  %pa = getelementptr inbounds i32, ptr %a, i64 %ke
  %old = load i32, ptr %pa, align 4
  %new = add i32 %old, %v
  store i32 %new, ptr %pa, align 4
  %i.next = add nuw nsw i64 %i, 1
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @guarded_per_lane_update(ptr %a, ptr %idx, ptr %c, i64 %n) #0 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pc = getelementptr inbounds i32, ptr %c, i64 %i
  %v = load i32, ptr %pc, align 4
  %on = icmp sgt i32 %v, 0
  br i1 %on, label %then, label %latch
then:
  %pi = getelementptr inbounds i32, ptr %idx, i64 %i
  %k = load i32, ptr %pi, align 4
  %ke = sext i32 %k to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ke
  %old = load i32, ptr %pa, align 4
  %new = add i32 %old, %v
  store i32 %new, ptr %pa, align 4
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @old_value_subtracted(ptr %a, ptr %idx, ptr %c, i64 %n) #0 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pi = getelementptr inbounds i32, ptr %idx, i64 %i
  %k = load i32, ptr %pi, align 4
  %ke = sext i32 %k to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ke
  %old = load i32, ptr %pa, align 4
  %new = sub i32 5, %old
  store i32 %new, ptr %pa, align 4
  %i.next = add nuw nsw i64 %i, 1
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @strict_float(ptr %a, ptr %idx, ptr %c, i64 %n) #0 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pi = getelementptr inbounds i32, ptr %idx, i64 %i
  %k = load i32, ptr %pi, align 4
  %ke = sext i32 %k to i64
  %pa = getelementptr inbounds float, ptr %a, i64 %ke
  %old = load float, ptr %pa, align 4
  %new = fadd float %old, 2.5
  store float %new, ptr %pa, align 4
  %i.next = add nuw nsw i64 %i, 1
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @frame_array(ptr %a, ptr %idx, ptr %c, i64 %n) #0 {
entry:
  %frame = alloca [16 x i32], align 4
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pi = getelementptr inbounds i32, ptr %idx, i64 %i
  %k = load i32, ptr %pi, align 4
  %ke = sext i32 %k to i64
  %k.low = and i64 %ke, 15
  %pa = getelementptr inbounds i32, ptr %frame, i64 %k.low
  %old = load i32, ptr %pa, align 4
  %new = add i32 %old, 3
  store i32 %new, ptr %pa, align 4
  %i.next = add nuw nsw i64 %i, 1
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @old_value_kept(ptr %a, ptr %idx, ptr %c, i64 %n) #0 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pi = getelementptr inbounds i32, ptr %idx, i64 %i
  %k = load i32, ptr %pi, align 4
  %ke = sext i32 %k to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ke
  %old = load i32, ptr %pa, align 4
  %new = add i32 %old, 3
  store i32 %new, ptr %pa, align 4
  %pc = getelementptr inbounds i32, ptr %c, i64 %i
  store i32 %old, ptr %pc, align 4
  %i.next = add nuw nsw i64 %i, 1
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @read_again(ptr %a, ptr %idx, ptr %c, i64 %n) #0 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pi = getelementptr inbounds i32, ptr %idx, i64 %i
  %k = load i32, ptr %pi, align 4
  %ke = sext i32 %k to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ke
  %old = load i32, ptr %pa, align 4
  %new = add i32 %old, 3
  store i32 %new, ptr %pa, align 4
  %again = load i32, ptr %pa, align 4
  %pc = getelementptr inbounds i32, ptr %c, i64 %i
  store i32 %again, ptr %pc, align 4
  %i.next = add nuw nsw i64 %i, 1
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @read_again_second_address(ptr %a, ptr %idx, ptr %c, i64 %n) #0 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pi = getelementptr inbounds i32, ptr %idx, i64 %i
  %k = load i32, ptr %pi, align 4
  %ke = sext i32 %k to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ke
  %old = load i32, ptr %pa, align 4
  %new = add i32 %old, 3
  store i32 %new, ptr %pa, align 4
  %ke2 = sext i32 %k to i64
  %pa2 = getelementptr inbounds i32, ptr %a, i64 %ke2
  %again = load i32, ptr %pa2, align 4
  %pc = getelementptr inbounds i32, ptr %c, i64 %i
  store i32 %again, ptr %pc, align 4
  %i.next = add nuw nsw i64 %i, 1
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @read_again_byte_offset(ptr %a, ptr %idx, ptr %c, i64 %n) #0 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pi = getelementptr inbounds i32, ptr %idx, i64 %i
  %k = load i32, ptr %pi, align 4
  %ke = sext i32 %k to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ke
  %old = load i32, ptr %pa, align 4
  %new = add i32 %old, 3
  store i32 %new, ptr %pa, align 4
  %bytes = shl nsw i64 %ke, 2
  %pb = getelementptr inbounds i8, ptr %a, i64 %bytes
  %again = load i32, ptr %pb, align 4
  %pc = getelementptr inbounds i32, ptr %c, i64 %i
  store i32 %again, ptr %pc, align 4
  %i.next = add nuw nsw i64 %i, 1
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @read_base_again(ptr %a, ptr %idx, ptr %c, i64 %n) #0 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pi = getelementptr inbounds i32, ptr %idx, i64 %i
  %k = load i32, ptr %pi, align 4
  %ke = sext i32 %k to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ke
  %old = load i32, ptr %pa, align 4
  %new = add i32 %old, 3
  store i32 %new, ptr %pa, align 4
  %again = load i32, ptr %a, align 4
  %pc = getelementptr inbounds i32, ptr %c, i64 %i
  store i32 %again, ptr %pc, align 4
  %i.next = add nuw nsw i64 %i, 1
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @read_next_byte_offset(ptr %a, ptr %idx, ptr %c, i64 %n) #0 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 16) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pi = getelementptr inbounds i32, ptr %idx, i64 %i
  %k = load i32, ptr %pi, align 4
  %ke = sext i32 %k to i64
  %pa = getelementptr inbounds i32, ptr %a, i64 %ke
  %old = load i32, ptr %pa, align 4
  %new = add i32 %old, 3
  store i32 %new, ptr %pa, align 4
  %bytes = shl nsw i64 %ke, 2
  %next = add nsw i64 %bytes, 4
  %pb = getelementptr inbounds i8, ptr %a, i64 %next
  %again = load i32, ptr %pb, align 4
  %pc = getelementptr inbounds i32, ptr %c, i64 %i
  store i32 %again, ptr %pc, align 4
  %i.next = add nuw nsw i64 %i, 1
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @runtime_step(ptr %a, ptr %idx, ptr %c, i64 %n, i64 %s) #0 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %k = mul i64 %i, %s
  %pa = getelementptr inbounds i64, ptr %a, i64 %k
  %old = load i64, ptr %pa, align 8
  %new = add i64 %old, 3
  store i64 %new, ptr %pa, align 8
  %i.next = add nuw nsw i64 %i, 1
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @runtime_step_nsw(ptr %a, ptr %idx, ptr %c, i64 %n, i64 %s) #0 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %k = mul nsw i64 %i, %s
  %pa = getelementptr inbounds i64, ptr %a, i64 %k
  %old = load i64, ptr %pa, align 8
  %new = add i64 %old, 3
  store i64 %new, ptr %pa, align 8
  %i.next = add nuw nsw i64 %i, 1
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @nonzero_runtime_step_nsw(ptr %a, ptr %idx, ptr %c, i64 %n, i64 %s) #0 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  %s1 = or i64 %s, 1
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %k = mul nsw i64 %i, %s1
  %pa = getelementptr inbounds i64, ptr %a, i64 %k
  %old = load i64, ptr %pa, align 8
  %new = add i64 %old, 3
  store i64 %new, ptr %pa, align 8
  %i.next = add nuw nsw i64 %i, 1
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

attributes #0 = { "target-cpu"="x86-64-v4" "prefer-vector-width"="512" }
