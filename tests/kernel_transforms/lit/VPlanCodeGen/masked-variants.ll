; A call whose callee has only masked vector variants (a sub-group
; collective of a kernel's vector clone) calls the masked variant with the
; lanes of its block: all of them where every lane runs the block, the lane
; condition where the block is predicated. The mask takes the call's
; characteristic type (i8 lanes for a char result) and the call keeps
; "has-vplan-mask" for the mask's conversion after vectorisation. A
; uniform parameter takes lane 0's value. Another masked variant returning
; float is called as well, its mask all lanes in the float characteristic
; type; with "-vplan-cg-float-variant-calls=false" floating-point results
; are taken from sub-group collectives only and that loop stays scalar. A
; uniform sub-group query stays one scalar call.
; An unmasked variant of a function defined here that reads memory (the
; cloner's copy of its body) is called where every lane runs the call, and
; not under a lane condition; one of a declaration is not called.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-cg-float-variant-calls=false %s | FileCheck %s --check-prefix=OFF

target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare i32 @_Z20sub_group_reduce_addi(i32) #0
declare i8 @_Z20sub_group_reduce_addc(i8) #0
declare float @_Z20sub_group_reduce_addf(float) #0
declare i32 @_Z19sub_group_broadcastij(i32, i32) #0
declare i32 @_Z22get_max_sub_group_sizev() #6
declare float @helper(float) #0
declare i32 @library_reader(i32) #8
@table = global [64 x i32] zeroinitializer

define i32 @reader(i32 %x) #8 {
  %k = and i32 %x, 63
  %p = getelementptr inbounds [64 x i32], ptr @table, i32 0, i32 %k
  %v = load i32, ptr %p, align 4
  ret i32 %v
}

; CHECK-LABEL: define void @all_lanes(
; CHECK:       vector.body:
; CHECK:         %[[X:.*]] = load <8 x i32>
; CHECK:         %[[R:.*]] = call <8 x i32> @_Z20sub_group_reduce_addDv8_iDv8_j(<8 x i32> %[[X]], <8 x i32> splat (i32 -1)) #[[MASKED:[0-9]+]]
; CHECK:         call <8 x i32> @_Z19sub_group_broadcastDv8_ijDv8_j(<8 x i32> %[[R]], i32 3, <8 x i32> splat (i32 -1)) #[[MASKED]]
; CHECK-NOT:     call i32 @_Z20sub_group_reduce_addi
; CHECK:       final.merge:
define void @all_lanes(ptr %a, ptr %out, i64 %base) {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %x = load i32, ptr %pa, align 4
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %x) #1
  %b = call i32 @_Z19sub_group_broadcastij(i32 %r, i32 3) #2
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %b, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @some_lanes(
; CHECK:       vector.body:
; CHECK:         %[[C:.*]] = icmp sgt <8 x i32> %[[X:.*]], zeroinitializer
; CHECK:         %[[M:.*]] = sext <8 x i1> %[[C]] to <8 x i32>
; CHECK:         call <8 x i32> @_Z20sub_group_reduce_addDv8_iDv8_j(<8 x i32> %[[X]], <8 x i32> %[[M]])
; CHECK:         %[[M8:.*]] = sext <8 x i1> %[[C]] to <8 x i8>
; CHECK:         call <8 x i8> @_Z20sub_group_reduce_addDv8_cDv8_j(<8 x i8> %{{.*}}, <8 x i8> %[[M8]])
; CHECK:         call <8 x float> @_Z20sub_group_reduce_addDv8_fDv8_j(<8 x float> %{{.*}}, <8 x float> %{{.*}})
; CHECK:       final.merge:
define void @some_lanes(ptr %a, ptr %out, i64 %base) {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %x = load i32, ptr %pa, align 4
  %c = icmp sgt i32 %x, 0
  br i1 %c, label %then, label %join
then:
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %x) #1
  %x8 = trunc i32 %x to i8
  %r8 = call i8 @_Z20sub_group_reduce_addc(i8 %x8) #3
  %w8 = sext i8 %r8 to i32
  %xf = sitofp i32 %x to float
  %rf = call float @_Z20sub_group_reduce_addf(float %xf) #4
  %wf = fptosi float %rf to i32
  %s1 = add i32 %r, %w8
  %s = add i32 %s1, %wf
  br label %join
join:
  %v = phi i32 [ %s, %then ], [ -1, %loop ]
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %v, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @masked_float_helper(
; CHECK:       vector.body:
; CHECK:         call <8 x float> @helper8(<8 x float> %wide.load, <8 x float> splat (float 0xFFFFFFFFE0000000))
; OFF-LABEL:   define void @masked_float_helper(
; OFF-NOT:       vector.body
; OFF-NOT:       @helper8
; OFF:           call float @helper(float %x)
define void @masked_float_helper(ptr %a, ptr %out, i64 %base) {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds float, ptr %a, i64 %g
  %x = load float, ptr %pa, align 4
  %s = call float @helper(float %x) #5
  %po = getelementptr inbounds float, ptr %out, i64 %g
  store float %s, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @query(
; CHECK:       vector.body:
; CHECK:         %[[Q:.*]] = call i32 @_Z22get_max_sub_group_sizev()
; CHECK:         insertelement <8 x i32> poison, i32 %[[Q]], i64 0
; CHECK-NOT:     call i32 @_Z22get_max_sub_group_sizev()
; CHECK:       final.merge:
define void @query(ptr %out, i64 %base) {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %q = call i32 @_Z22get_max_sub_group_sizev() #7
  %v = add i32 %q, %i
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %v, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @reads_memory(
; CHECK:       vector.body:
; CHECK:         call <8 x i32> @reader8(<8 x i32>
; CHECK-NOT:     call i32 @reader(
; CHECK:       final.merge:
define void @reads_memory(ptr %a, ptr %out, i64 %base) {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %x = load i32, ptr %pa, align 4
  %r = call i32 @reader(i32 %x) #9
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @reads_memory_guarded(
; CHECK-NOT:     call <8 x i32> @reader8(
; CHECK:         call i32 @reader(
; CHECK-NOT:     call <8 x i32> @reader8(
define void @reads_memory_guarded(ptr %a, ptr %out, i64 %base) {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %x = load i32, ptr %pa, align 4
  %c = icmp sgt i32 %x, 0
  br i1 %c, label %then, label %join
then:
  %r = call i32 @reader(i32 %x) #9
  br label %join
join:
  %v = phi i32 [ %r, %then ], [ -1, %loop ]
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %v, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @reads_memory_declared(
; CHECK-NOT:     call <8 x i32> @library_reader8(
; CHECK:         call i32 @library_reader(
define void @reads_memory_declared(ptr %a, ptr %out, i64 %base) {
entry:
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %ie = sext i32 %i to i64
  %g = add nuw i64 %base, %ie
  %pa = getelementptr inbounds i32, ptr %a, i64 %g
  %x = load i32, ptr %pa, align 4
  %r = call i32 @library_reader(i32 %x) #10
  %po = getelementptr inbounds i32, ptr %out, i64 %g
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i32 %i, 1
  %cmp = icmp ult i32 %i.next, 8
  br i1 %cmp, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK: attributes #[[MASKED]] = { {{.*}}"has-vplan-mask"
attributes #0 = { convergent nounwind }
attributes #1 = { convergent nounwind "has-vplan-mask" "kernel-call-once" "vector-variants"="_ZGVbM8v__Z20sub_group_reduce_addi(_Z20sub_group_reduce_addDv8_iDv8_j)" }
attributes #2 = { convergent nounwind "has-vplan-mask" "kernel-call-once" "vector-variants"="_ZGVbM8vu__Z19sub_group_broadcastij(_Z19sub_group_broadcastDv8_ijDv8_j)" }
attributes #3 = { convergent nounwind "has-vplan-mask" "kernel-call-once" "vector-variants"="_ZGVbM8v__Z20sub_group_reduce_addc(_Z20sub_group_reduce_addDv8_cDv8_j)" }
attributes #4 = { convergent nounwind "has-vplan-mask" "kernel-call-once" "vector-variants"="_ZGVbM8v__Z20sub_group_reduce_addf(_Z20sub_group_reduce_addDv8_fDv8_j)" }
attributes #5 = { nounwind "vector-variants"="_ZGVbM8v_helper(helper8)" }
attributes #6 = { convergent nounwind "opencl-vec-uniform-return" }
attributes #7 = { convergent nounwind }
attributes #8 = { nounwind memory(read) }
attributes #9 = { nounwind memory(read) "vector-variants"="_ZGVbN8v_reader(reader8)" }
attributes #10 = { nounwind memory(read) "vector-variants"="_ZGVbN8v_library_reader(library_reader8)" }
