; Calls through tables of vector variants ("__zemyx_indirect_call"): one
; table for every lane is one call through it, with no loop; tables that
; differ by lane are called once each, with the lanes holding them: lane
; 0's table first, taken from the vector, then the lowest lane left's in
; straight-line code, then a loop over the rest. Each table after the first
; is read from the lanes' tables, stored once; a null table's lanes take no
; call. Under a mask the lanes off it are null, and a void call has no
; result PHIs. The loop carries its largest count: every call serves a lane
; at least, so it runs VF - 2 times at most (6 here). A table's entries
; never change, so the read of a table all lanes share is loop-invariant
; and LICM takes it out of the loop, past the call it makes. The lanes'
; tables are read back from memory for every table after the first, and
; the read stays so through GVN (were the stored value used in its place,
; the tables would live in registers across the call and be stored around
; it a second time). Lanes picking one of two tables every lane shares
; (`c ? t : f`) call each once, with the lanes the condition gives it,
; neither read back from memory nor searched for; so do lanes reading
; their tables from a constant array of two. The variants of tables the
; program defines are called by name, also where the table is read from a
; constant array of two of them (behind a branch on the index, marked so
; that a loop whose index does not change is versioned on it, each copy
; calling one variant straight through).
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec,loop-mssa(licm))' %s | FileCheck %s --check-prefix=HOIST
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec,gvn)' %s | FileCheck %s --check-prefix=GVN
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec,loop-mssa(licm),vplan-table-pick-unswitch,instcombine,simplifycfg)' %s | FileCheck %s --check-prefix=VERSION

target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

declare i32 @__zemyx_indirect_call_f(ptr, i32)
declare void @__zemyx_indirect_call_g(ptr, i32)

@T0 = global [2 x ptr] zeroinitializer
@T1 = global [2 x ptr] zeroinitializer
@pair = constant [2 x ptr] [ptr @T0, ptr @T1]
@writable_pair = global [2 x ptr] [ptr @T0, ptr @T1]
@three = constant [3 x ptr] [ptr @T0, ptr @T1, ptr @T0]

; One table for all lanes: its entry 0 (the unmasked variant) is called
; once per vector iteration, with no loop over tables.
; CHECK-LABEL: define void @uniform(
; CHECK:       vector.body:
; CHECK:         %[[E:.*]] = getelementptr ptr, ptr %table, i32 0
; CHECK-NEXT:    %[[F:.*]] = load ptr, ptr %[[E]], align 8, !invariant.load
; CHECK-NEXT:    call <8 x i32> %[[F]](<8 x i32> %wide.load)
; CHECK-NOT:     indirect.call
; CHECK:       VPlannedBB
; HOIST-LABEL: define void @uniform(
; HOIST:         %[[E:.*]] = getelementptr ptr, ptr %table, i32 0
; HOIST-NEXT:    %[[F:.*]] = load ptr, ptr %[[E]], align 8, !invariant.load
; HOIST-NEXT:    br label %vector.body
; HOIST:       vector.body:
; HOIST-NOT:     load ptr
; HOIST:         call <8 x i32> %[[F]](<8 x i32> %wide.load)
define void @uniform(ptr %a, ptr %table, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %va = load i32, ptr %pa, align 4
  %r = call i32 @__zemyx_indirect_call_f(ptr %table, i32 %va) #0
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 1024
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; The lanes' tables are stored once; lane 0's table is called first with
; the lanes holding it (entry 1, the masked variant), every lane still to
; serve (-1) unless lane 0 has none and the lowest lane that has one is
; searched for.
; CHECK-LABEL: define void @divergent(
; CHECK:       vector.body:
; CHECK:         %[[PTRS:.*]] = load <8 x ptr>, ptr %scalar.gep3
; CHECK-NEXT:    store <8 x ptr> %[[PTRS]], ptr %func_ptrs.mem, align 64
; CHECK-NEXT:    %lane0_fptr = extractelement <8 x ptr> %[[PTRS]], i64 0
; CHECK-NEXT:    %lane0_calls = icmp ne ptr %lane0_fptr, null
; CHECK-NEXT:    br i1 %lane0_calls, label %indirect.call.first, label %indirect.call.first.search
; CHECK:       indirect.call.first.search:
; CHECK-NEXT:    %is_not_visited = icmp ne <8 x ptr> %[[PTRS]], zeroinitializer
; CHECK-NEXT:    %[[VISIT:.*]] = bitcast <8 x i1> %is_not_visited to i8
; CHECK:         br i1 %none_to_visit, label %indirect.call.loop.exit, label %indirect.call.first
; CHECK:       indirect.call.first:
; CHECK-NEXT:    %first_fptr.phi = phi ptr [ %lane0_fptr, %vector.body ], [ %first_fptr, %indirect.call.first.search ]
; CHECK-NEXT:    %to_serve = phi i8 [ -1, %vector.body ], [ %[[VISIT]], %indirect.call.first.search ]
; CHECK:         %func_ptr_mask = icmp eq <8 x ptr> %current.fptr.splat, %[[PTRS]]
; CHECK:         %vector_of_func_ptrs_updated = and i8 %to_serve,
; CHECK-NEXT:    %maskext = sext <8 x i1> %func_ptr_mask to <8 x i32>
; CHECK-NEXT:    %[[E1:.*]] = getelementptr ptr, ptr %first_fptr.phi, i32 1
; CHECK-NEXT:    %[[F1:.*]] = load ptr, ptr %[[E1]], align 8, !invariant.load
; CHECK-NEXT:    %[[R1:.*]] = call <8 x i32> %[[F1]](<8 x i32> %wide.load, <8 x i32> %maskext)
; CHECK-NEXT:    %indirect_call_return_updated = select <8 x i1> %func_ptr_mask, <8 x i32> %[[R1]], <8 x i32> zeroinitializer
; CHECK-NEXT:    %all_visited = icmp eq i8 %vector_of_func_ptrs_updated, 0
; CHECK-NEXT:    br i1 %all_visited, label %indirect.call.loop.exit, label %indirect.call.second
; The second table is the lowest lane left's, read from memory with the
; lanes' tables, in straight-line code; a null one takes no call.
; CHECK:       indirect.call.second:
; CHECK-NEXT:    %indx = call i8 @llvm.cttz.i8(i8 %vector_of_func_ptrs_updated, i1 true)
; CHECK-NEXT:    %[[I2:.*]] = zext i8 %indx to i64
; CHECK-NEXT:    %[[S2:.*]] = getelementptr inbounds ptr, ptr %func_ptrs.mem, i64 %[[I2]]
; CHECK-NEXT:    %current_fptr = load ptr, ptr %[[S2]]
; CHECK-NEXT:    %func_ptrs = load volatile <8 x ptr>, ptr %func_ptrs.mem
; CHECK:         %[[M2:.*]] = icmp eq <8 x ptr> %{{.*}}, %func_ptrs
; CHECK:         %[[LEFT2:.*]] = and i8 %vector_of_func_ptrs_updated,
; CHECK-NEXT:    %null_fptr = icmp eq ptr %current_fptr, null
; CHECK-NEXT:    br i1 %null_fptr, label %[[JOIN2:.*]], label %[[CALL2:.*]]
; The loop over the tables after the second.
; CHECK:       vector.indirect.call:
; CHECK-NEXT:    %vector_of_func_ptrs = phi i8 [ %[[LEFT2]], %[[JOIN2]] ], [ %[[LEFTN:.*]], %[[JOINN:.*]] ]
; CHECK-NEXT:    %cur_indirect_call_return = phi <8 x i32> [ %indirect_call_return_joined, %[[JOIN2]] ], [ %[[RN:.*]], %[[JOINN]] ]
; CHECK-NEXT:    %{{.*}} = call i8 @llvm.cttz.i8(i8 %vector_of_func_ptrs, i1 true)
; CHECK:       [[CALL2]]:
; CHECK-NEXT:    %maskext{{.*}} = sext <8 x i1> %[[M2]] to <8 x i32>
; CHECK:         %[[R2:.*]] = call <8 x i32> %{{.*}}(<8 x i32> %wide.load, <8 x i32> %maskext
; CHECK-NEXT:    %[[U2:.*]] = select <8 x i1> %[[M2]], <8 x i32> %[[R2]], <8 x i32> %indirect_call_return_updated
; CHECK-NEXT:    br label %[[JOIN2]]
; CHECK:       [[JOIN2]]:
; CHECK-NEXT:    %indirect_call_return_joined = phi <8 x i32> [ %indirect_call_return_updated, %indirect.call.second ], [ %[[U2]], %[[CALL2]] ]
; CHECK:         br i1 %{{.*}}, label %indirect.call.loop.exit, label %vector.indirect.call
; CHECK:       [[JOINN]]:
; CHECK-NEXT:    %[[RN]] = phi <8 x i32> [ %cur_indirect_call_return, %vector.indirect.call ],
; CHECK:         br i1 %{{.*}}, label %indirect.call.loop.exit, label %vector.indirect.call, !llvm.loop ![[TABLES_LOOP:[0-9]+]]
; CHECK:       indirect.call.loop.exit:
; CHECK-NEXT:    %indirect_call_return_lcssa_phi = phi <8 x i32> [ %indirect_call_return_updated, %indirect.call.first ], [ %indirect_call_return_joined, %[[JOIN2]] ], [ %[[RN]], %[[JOINN]] ], [ zeroinitializer, %indirect.call.first.search ]
; CHECK-NEXT:    %{{.*}} = getelementptr inbounds i32, ptr %out
; CHECK-NEXT:    store <8 x i32> %indirect_call_return_lcssa_phi
; GVN-LABEL: define void @divergent(
; GVN:       indirect.call.second:
; GVN:         %current_fptr = load ptr, ptr %{{.*}}
; GVN-NEXT:    %func_ptrs = load volatile <8 x ptr>, ptr %func_ptrs.mem
; GVN:         icmp eq <8 x ptr> %{{.*}}, %func_ptrs
; GVN:       vector.indirect.call:
; GVN:         %[[LOOP_PTRS:.*]] = load volatile <8 x ptr>, ptr %func_ptrs.mem
; GVN:         icmp eq <8 x ptr> %{{.*}}, %[[LOOP_PTRS]]
; GVN:       indirect.call.loop.exit:
define void @divergent(ptr %a, ptr %tables, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %va = load i32, ptr %pa, align 4
  %pt = getelementptr inbounds ptr, ptr %tables, i64 %i
  %tbl = load ptr, ptr %pt, align 8
  %r = call i32 @__zemyx_indirect_call_f(ptr %tbl, i32 %va) #0
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 1024
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Under a mask the lanes off it hold null, and each call's lanes are also
; those of the mask. A void call merges no results.
; CHECK-LABEL: define void @masked_void(
; CHECK:         %original_vector_of_func_ptr = select <8 x i1> %[[MASK:.*]], <8 x ptr> %wide.masked.load, <8 x ptr> zeroinitializer
; CHECK-NEXT:    store <8 x ptr> %original_vector_of_func_ptr, ptr %func_ptrs.mem
; CHECK:       indirect.call.first:
; CHECK:         %final_mask = and <8 x i1> %func_ptr_mask, %[[MASK]]
; CHECK-NEXT:    %maskext = sext <8 x i1> %final_mask to <8 x i32>
; CHECK:         call void %{{.*}}(<8 x i32> %wide.load, <8 x i32> %maskext)
; CHECK-NOT:     phi <8 x
; CHECK:       indirect.call.loop.exit:
; CHECK-NOT:     phi
; CHECK:         br
define void @masked_void(ptr %a, ptr %tables) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %va = load i32, ptr %pa, align 4
  %odd = and i32 %va, 1
  %on = icmp ne i32 %odd, 0
  br i1 %on, label %call, label %latch
call:
  %pt = getelementptr inbounds ptr, ptr %tables, i64 %i
  %tbl = load ptr, ptr %pt, align 8
  call void @__zemyx_indirect_call_g(ptr %tbl, i32 %va) #1
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 1024
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Two tables every lane shares, picked by a lane condition: %t1 is called
; with the lanes of the condition and %t0 with the others (one call with
; every lane when both are the same table), each only when it is not null
; and some lane picks it; the lanes' tables are never stored. A lane's
; parity, the condition here, is taken as its low bit.
; CHECK-LABEL: define void @picked(
; CHECK:       vector.body:
; CHECK-NOT:     func_ptrs.mem
; CHECK:         %[[COND:fptr_odd]] = trunc <8 x i64> %{{.*}} to <8 x i1>
; CHECK-NEXT:    %[[OTHER:.*]] = xor <8 x i1> %[[COND]], splat (i1 true)
; CHECK-NEXT:    %same_fptr = icmp eq ptr %t1, %t0
; CHECK-NEXT:    %true_fptr_mask = select i1 %same_fptr, <8 x i1> splat (i1 true), <8 x i1> %[[COND]]
; CHECK-NEXT:    %false_fptr_mask = select i1 %same_fptr, <8 x i1> zeroinitializer, <8 x i1> %[[OTHER]]
; CHECK-NEXT:    %[[TBITS:.*]] = bitcast <8 x i1> %true_fptr_mask to i8
; CHECK-NEXT:    %[[TANY:.*]] = icmp ne i8 %[[TBITS]], 0
; CHECK-NEXT:    %[[TNN:.*]] = icmp ne ptr %t1, null
; CHECK-NEXT:    %true_fptr_calls = and i1 %[[TNN]], %[[TANY]]
; CHECK-NEXT:    br i1 %true_fptr_calls, label %indirect.call.true, label %indirect.call.true.join
; CHECK:       indirect.call.true:
; CHECK-NEXT:    %maskext = sext <8 x i1> %true_fptr_mask to <8 x i32>
; CHECK-NEXT:    %[[E1:.*]] = getelementptr ptr, ptr %t1, i32 1
; CHECK-NEXT:    %[[F1:.*]] = load ptr, ptr %[[E1]], align 8, !invariant.load
; CHECK-NEXT:    %[[R1:.*]] = call <8 x i32> %[[F1]](<8 x i32> %wide.load, <8 x i32> %maskext)
; CHECK-NEXT:    %[[U1:.*]] = select <8 x i1> %true_fptr_mask, <8 x i32> %[[R1]], <8 x i32> zeroinitializer
; CHECK:       indirect.call.true.join:
; CHECK-NEXT:    %[[J1:.*]] = phi <8 x i32> [ zeroinitializer, %vector.body ], [ %[[U1]], %indirect.call.true ]
; CHECK:         %[[FNN:.*]] = icmp ne ptr %t0, null
; CHECK-NEXT:    %false_fptr_calls = and i1 %[[FNN]], %{{.*}}
; CHECK-NEXT:    br i1 %false_fptr_calls, label %indirect.call.false, label %indirect.call.loop.exit
; CHECK:       indirect.call.false:
; CHECK-NEXT:    %[[MASK2:.*]] = sext <8 x i1> %false_fptr_mask to <8 x i32>
; CHECK-NEXT:    %[[E2:.*]] = getelementptr ptr, ptr %t0, i32 1
; CHECK-NEXT:    %[[F2:.*]] = load ptr, ptr %[[E2]], align 8, !invariant.load
; CHECK-NEXT:    %[[R2:.*]] = call <8 x i32> %[[F2]](<8 x i32> %wide.load, <8 x i32> %[[MASK2]])
; CHECK-NEXT:    %[[U2:.*]] = select <8 x i1> %false_fptr_mask, <8 x i32> %[[R2]], <8 x i32> %[[J1]]
; CHECK:       indirect.call.loop.exit:
; CHECK-NEXT:    %indirect_call_return_lcssa_phi = phi <8 x i32> [ %[[J1]], %indirect.call.true.join ], [ %[[U2]], %indirect.call.false ]
; CHECK-NOT:   indirect.call.first
define void @picked(ptr %a, ptr %t0, ptr %t1, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %va = load i32, ptr %pa, align 4
  %odd = and i64 %i, 1
  %is_odd = icmp ne i64 %odd, 0
  %tbl = select i1 %is_odd, ptr %t1, ptr %t0
  %r = call i32 @__zemyx_indirect_call_f(ptr %tbl, i32 %va) #0
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 1024
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Under a mask the lanes off it are cleared by a select, never an and (a
; lane off the mask may hold any condition).
; CHECK-LABEL: define void @picked_masked(
; CHECK:         %[[M:.*]] = icmp ne <8 x i32> %{{.*}}, zeroinitializer
; CHECK:         %[[PC:.*]] = icmp ne <8 x i32> %{{.*}}, zeroinitializer
; CHECK:         %[[ON:.*]] = select <8 x i1> %[[M]], <8 x i1> %[[PC]], <8 x i1> zeroinitializer
; CHECK-NEXT:    %[[NOT:.*]] = xor <8 x i1> %[[PC]], splat (i1 true)
; CHECK-NEXT:    %[[OFF:.*]] = select <8 x i1> %[[M]], <8 x i1> %[[NOT]], <8 x i1> zeroinitializer
; CHECK-NEXT:    %same_fptr = icmp eq ptr %t1, %t0
; CHECK-NEXT:    %true_fptr_mask = select i1 %same_fptr, <8 x i1> %[[M]], <8 x i1> %[[ON]]
; CHECK-NEXT:    %false_fptr_mask = select i1 %same_fptr, <8 x i1> zeroinitializer, <8 x i1> %[[OFF]]
; CHECK:         call void %{{.*}}(<8 x i32> %wide.load, <8 x i32> %maskext)
; CHECK:         call void %{{.*}}(<8 x i32> %wide.load, <8 x i32> %maskext{{.*}})
; CHECK-NOT:     phi <8 x
; CHECK:       indirect.call.loop.exit:
; CHECK-NOT:     phi
; CHECK:         br
define void @picked_masked(ptr %a, ptr %t0, ptr %t1) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %va = load i32, ptr %pa, align 4
  %on.bit = and i32 %va, 1
  %on = icmp ne i32 %on.bit, 0
  br i1 %on, label %call, label %latch
call:
  %pick.bit = and i32 %va, 2
  %pick = icmp ne i32 %pick.bit, 0
  %tbl = select i1 %pick, ptr %t1, ptr %t0
  call void @__zemyx_indirect_call_g(ptr %tbl, i32 %va) #1
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 1024
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Tables read from a constant array of two at a lane's index: a lane that
; reads the array reads inside it, so index 1 picks the second table and
; index 0 the first, as a condition picks between two tables every lane
; shares.
; CHECK-LABEL: define void @constant_pair(
; CHECK:       vector.body:
; CHECK-NOT:     func_ptrs.mem
; CHECK:         %[[IDX:.*]] = zext <8 x i32> %{{.*}} to <8 x i64>
; CHECK:         %fptr_entry1 = icmp ne <8 x i64> %[[IDX]], zeroinitializer
; CHECK:         %true_fptr_mask = select i1 false, <8 x i1> splat (i1 true), <8 x i1> %fptr_entry1
; CHECK:       indirect.call.true:
; CHECK:         load ptr, ptr getelementptr (ptr, ptr @T1, i32 1), align 8, !invariant.load
; CHECK:       indirect.call.false:
; CHECK:         load ptr, ptr getelementptr (ptr, ptr @T0, i32 1), align 8, !invariant.load
; CHECK:       indirect.call.loop.exit:
; CHECK-NOT:   indirect.call.first
define void @constant_pair(ptr %a, i32 %k, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %va = load i32, ptr %pa, align 4
  %i32 = trunc i64 %i to i32
  %kk = add i32 %k, %i32
  %k1 = and i32 %kk, 1
  %k64 = zext i32 %k1 to i64
  %pt = getelementptr inbounds [2 x ptr], ptr @pair, i64 0, i64 %k64
  %tbl = load ptr, ptr %pt, align 8
  %r = call i32 @__zemyx_indirect_call_f(ptr %tbl, i32 %va) #0
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 1024
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A writable array, or one of three, may hold any tables: they are
; searched for.
; CHECK-LABEL: define void @not_constant_pair(
; CHECK:         store <8 x ptr> %{{.*}}, ptr %func_ptrs.mem
; CHECK:       indirect.call.first:
; CHECK-LABEL: define void @three_tables(
; CHECK:         store <8 x ptr> %{{.*}}, ptr %func_ptrs.mem
; CHECK:       indirect.call.first:
define void @not_constant_pair(ptr %a, i32 %k, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %va = load i32, ptr %pa, align 4
  %i32 = trunc i64 %i to i32
  %k1 = and i32 %i32, 1
  %k64 = zext i32 %k1 to i64
  %pt = getelementptr inbounds [2 x ptr], ptr @writable_pair, i64 0, i64 %k64
  %tbl = load ptr, ptr %pt, align 8
  %r = call i32 @__zemyx_indirect_call_f(ptr %tbl, i32 %va) #0
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 1024
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
define void @three_tables(ptr %a, i32 %k, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %va = load i32, ptr %pa, align 4
  %i32 = trunc i64 %i to i32
  %k1 = and i32 %i32, 1
  %k64 = zext i32 %k1 to i64
  %pt = getelementptr inbounds [3 x ptr], ptr @three, i64 0, i64 %k64
  %tbl = load ptr, ptr %pt, align 8
  %r = call i32 @__zemyx_indirect_call_f(ptr %tbl, i32 %va) #0
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 1024
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A table the program defines holds the variants it was built with: the
; entry is not read, the variant is called by name, for a table every lane
; shares and for each of two tables picked from a constant array. A table
; that may be replaced when the program is linked (weak), or whose entry is
; not a function of the call's type, is read as any other.
@K0 = global [2 x ptr] [ptr @k0, ptr @k0.masked]
@K1 = global [2 x ptr] [ptr @k1, ptr @k1.masked]
@Kweak = weak global [2 x ptr] [ptr @k0, ptr @k0.masked]
@Kswapped = global [2 x ptr] [ptr @k0.masked, ptr @k0]
@known_tables = constant [2 x ptr] [ptr @K0, ptr @K1]
declare <8 x i32> @k0(<8 x i32>)
declare <8 x i32> @k0.masked(<8 x i32>, <8 x i32>)
declare <8 x i32> @k1(<8 x i32>)
declare <8 x i32> @k1.masked(<8 x i32>, <8 x i32>)

; CHECK-LABEL: define void @known_table(
; CHECK:       vector.body:
; CHECK-NOT:     load ptr
; CHECK:         call <8 x i32> @k0(<8 x i32> %wide.load)
; CHECK:       VPlannedBB
define void @known_table(ptr %a, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %va = load i32, ptr %pa, align 4
  %tbl = bitcast ptr @K0 to ptr
  %r = call i32 @__zemyx_indirect_call_f(ptr %tbl, i32 %va) #0
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 1024
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @weak_table(
; CHECK:       vector.body:
; CHECK:         %[[F:.*]] = load ptr, ptr @Kweak, align 8, !invariant.load
; CHECK-NEXT:    call <8 x i32> %[[F]](<8 x i32> %wide.load)
define void @weak_table(ptr %a, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %va = load i32, ptr %pa, align 4
  %tbl = bitcast ptr @Kweak to ptr
  %r = call i32 @__zemyx_indirect_call_f(ptr %tbl, i32 %va) #0
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 1024
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @mistyped_entry(
; CHECK:       vector.body:
; CHECK:         %[[F:.*]] = load ptr, ptr @Kswapped, align 8, !invariant.load
; CHECK-NEXT:    call <8 x i32> %[[F]](<8 x i32> %wide.load)
define void @mistyped_entry(ptr %a, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %va = load i32, ptr %pa, align 4
  %tbl = bitcast ptr @Kswapped to ptr
  %r = call i32 @__zemyx_indirect_call_f(ptr %tbl, i32 %va) #0
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 1024
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @known_pair(
; CHECK:       indirect.call.true:
; CHECK-NOT:     load ptr
; CHECK:         call <8 x i32> @k1.masked(<8 x i32> %wide.load, <8 x i32> %maskext)
; CHECK:       indirect.call.false:
; CHECK-NOT:     load ptr
; CHECK:         call <8 x i32> @k0.masked(<8 x i32> %wide.load, <8 x i32> %maskext{{.*}})
; CHECK:       indirect.call.loop.exit:
define void @known_pair(ptr %a, i32 %k, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %va = load i32, ptr %pa, align 4
  %i32 = trunc i64 %i to i32
  %kk = add i32 %k, %i32
  %k1 = and i32 %kk, 1
  %k64 = zext i32 %k1 to i64
  %pt = getelementptr inbounds [2 x ptr], ptr @known_tables, i64 0, i64 %k64
  %tbl = load ptr, ptr %pt, align 8
  %r = call i32 @__zemyx_indirect_call_f(ptr %tbl, i32 %va) #0
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 1024
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; The same pick over an array holding a table the program only declares
; (weak: it may be null, or be the other table): both tables are tested for
; null and compared as pointers.
@Kext = extern_weak global [2 x ptr]
@declared_tables = constant [2 x ptr] [ptr @K0, ptr @Kext]
; CHECK-LABEL: define void @picked_declared_pair(
; CHECK:         %same_fptr = icmp eq ptr
; CHECK:         icmp ne ptr %{{.*}}, null
; CHECK:       indirect.call.true:
define void @picked_declared_pair(ptr %a, i64 %k, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %va = load i32, ptr %pa, align 4
  %pe = getelementptr inbounds [2 x ptr], ptr @declared_tables, i64 0, i64 %k
  %te = load ptr, ptr %pe, align 8
  %k1 = xor i64 %k, 1
  %po1 = getelementptr inbounds ptr, ptr @declared_tables, i64 %k1
  %to = load ptr, ptr %po1, align 8
  %bit = and i32 %va, 1
  %odd = icmp ne i32 %bit, 0
  %tbl = select i1 %odd, ptr %to, ptr %te
  %r = call i32 @__zemyx_indirect_call_f(ptr %tbl, i32 %va) #0
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 1024
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; A table every lane shares, read from a constant array of two such tables:
; the variant the index picks is called by name, behind a branch on the
; index. With a table the program may replace in the array, it is read.
@unknown_tables = constant [2 x ptr] [ptr @K0, ptr @Kweak]
; CHECK-LABEL: define void @shared_known_pair(
; CHECK:       vector.body:
; CHECK:         %fptr_entry1 = icmp ne i64 %k, 0
; CHECK-NEXT:    br i1 %fptr_entry1, label %indirect.call.entry1, label %indirect.call.entry0, !zemyx.table.pick
; CHECK:       indirect.call.entry1:
; CHECK-NEXT:    %[[R1:.*]] = call <8 x i32> @k1(<8 x i32> %wide.load)
; CHECK-NEXT:    br label %indirect.call.entry.join
; CHECK:       indirect.call.entry0:
; CHECK-NEXT:    %[[R0:.*]] = call <8 x i32> @k0(<8 x i32> %wide.load)
; CHECK-NEXT:    br label %indirect.call.entry.join
; CHECK:       indirect.call.entry.join:
; CHECK-NEXT:    %indirect_call_return_entry = phi <8 x i32> [ %[[R1]], %indirect.call.entry1 ], [ %[[R0]], %indirect.call.entry0 ]
; CHECK:         store <8 x i32> %indirect_call_return_entry
; The index does not change in the loop: one copy of the loop calls @k1,
; the other @k0, with no branch on the index left in either.
; VERSION-LABEL: define void @shared_known_pair(
; VERSION:         %[[PICK:.*]] = icmp eq i64 %k.fr, 0
; VERSION-NEXT:    br i1 %[[PICK]], label %vector.body.pick.false, label %vector.body
; VERSION:       vector.body.pick.false:
; VERSION-NOT:     zemyx.table.pick
; VERSION-NOT:     @k1
; VERSION:         call <8 x i32> @k0(<8 x i32> %wide.load.pick.false)
; VERSION:       vector.body:
; VERSION-NOT:     zemyx.table.pick
; VERSION-NOT:     @k0
; VERSION:         call <8 x i32> @k1(<8 x i32> %wide.load)
; VERSION:       exit:
define void @shared_known_pair(ptr %a, i64 %k, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %va = load i32, ptr %pa, align 4
  %pt = getelementptr inbounds [2 x ptr], ptr @known_tables, i64 0, i64 %k
  %tbl = load ptr, ptr %pt, align 8
  %r = call i32 @__zemyx_indirect_call_f(ptr %tbl, i32 %va) #0
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 1024
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @shared_unknown_pair(
; CHECK:       vector.body:
; CHECK-NOT:     indirect.call.entry
; CHECK:         %[[F:.*]] = load ptr, ptr %{{.*}}, align 8, !invariant.load
; CHECK-NEXT:    call <8 x i32> %[[F]](<8 x i32> %wide.load)
define void @shared_unknown_pair(ptr %a, i64 %k, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %va = load i32, ptr %pa, align 4
  %pt = getelementptr inbounds [2 x ptr], ptr @unknown_tables, i64 0, i64 %k
  %tbl = load ptr, ptr %pt, align 8
  %r = call i32 @__zemyx_indirect_call_f(ptr %tbl, i32 %va) #0
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 1024
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Two tables every lane shares, picked by a lane condition, each read from
; the array: each call is made by name. Neither table is null, and they are
; the same table when both indices pick the same entry; in the copy of the
; loop for one value of the first index, its call goes straight through.
; CHECK-LABEL: define void @picked_known_pair(
; CHECK:         %same_fptr = icmp eq i1 %{{.*}}, %{{.*}}
; CHECK-NOT:     icmp ne ptr
; CHECK:       indirect.call.true:
; CHECK:         br i1 %fptr_entry1, label %indirect.call.entry1, label %indirect.call.entry0
; CHECK:         call <8 x i32> @k1.masked(
; CHECK:         call <8 x i32> @k0.masked(
; CHECK:       indirect.call.false:
; CHECK:         br i1 %fptr_entry1{{.*}}, label %indirect.call.entry1{{.*}}, label %indirect.call.entry0
; CHECK:         call <8 x i32> @k1.masked(
; CHECK:         call <8 x i32> @k0.masked(
; CHECK:       indirect.call.loop.exit:
; CHECK-NOT:     call <8 x i32> %
; VERSION-LABEL: define void @picked_known_pair(
; VERSION-NOT:     icmp {{.*}} ptr
; VERSION:       vector.body.pick.false:
; VERSION-NOT:     @k1.masked
; VERSION:         call <8 x i32> @k0.masked(<8 x i32> %wide.load.pick.false
; VERSION:       vector.body:
; VERSION-NOT:     @k0.masked
; VERSION:         call <8 x i32> @k1.masked(<8 x i32> %wide.load,
; VERSION:       exit:
define void @picked_known_pair(ptr %a, i64 %k, ptr %out) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds i32, ptr %a, i64 %i
  %va = load i32, ptr %pa, align 4
  %pe = getelementptr inbounds [2 x ptr], ptr @known_tables, i64 0, i64 %k
  %te = load ptr, ptr %pe, align 8
  %k1 = xor i64 %k, 1
  %po1 = getelementptr inbounds ptr, ptr @known_tables, i64 %k1
  %to = load ptr, ptr %po1, align 8
  %bit = and i32 %va, 1
  %odd = icmp ne i32 %bit, 0
  %tbl = select i1 %odd, ptr %to, ptr %te
  %r = call i32 @__zemyx_indirect_call_f(ptr %tbl, i32 %va) #0
  %po = getelementptr inbounds i32, ptr %out, i64 %i
  store i32 %r, ptr %po, align 4
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 1024
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

attributes #0 = { "vector-variants"="_ZGVbN8v___zemyx_indirect_call_f,_ZGVbM8v___zemyx_indirect_call_f" }
attributes #1 = { "vector-variants"="_ZGVbN8v___zemyx_indirect_call_g,_ZGVbM8v___zemyx_indirect_call_g" }

; CHECK: ![[TABLES_LOOP]] = distinct !{![[TABLES_LOOP]], ![[MOST:[0-9]+]]}
; CHECK: ![[MOST]] = !{!"llvm.loop.zemyx.loopcount_maximum", i32 6}
