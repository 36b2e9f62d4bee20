; The final of a conditional last private: the signed maximum of the lanes'
; indexes, the lowest lane that holds it, and that lane's value; the value
; before the loop when no lane assigned the private (the maximum is -1),
; loaded from the original variable in the memory form. The loops' exact
; count fits in 32 bits: the indices are the lanes' i32 iteration counts.
; The stores under the branch into the private memories are loads of the
; lanes' copies, frozen (the code generator then keeps the blend, not a
; masked store on the stack), blends and full stores; with the blend off,
; masked stores.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-blend-masked-private-stores=false %s | FileCheck %s --check-prefix=MASKED

target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: define void @in_registers(
; CHECK:         %x.st = load i32, ptr %x
; CHECK:       vector.body:
; CHECK:         %predblend = select <8 x i1> %{{.*}}, <8 x i32> %vec.phi{{[0-9]*}}, <8 x i32> %vec.phi{{[0-9]*}}
; CHECK:         [[MAX:%.*]] = call i32 @llvm.vector.reduce.smax.v8i32(<8 x i32> [[IDX:%.*]])
; CHECK:         %broadcast.splat = shufflevector <8 x i32> %broadcast.splatinsert
; CHECK-NEXT:    %priv.idx.cmp = icmp eq <8 x i32> [[IDX]], %broadcast.splat
; CHECK-NEXT:    [[BITS:%.*]] = bitcast <8 x i1> %priv.idx.cmp to i8
; CHECK-NEXT:    %cttz = call i8 @llvm.cttz.i8(i8 [[BITS]], i1 true)
; CHECK-NEXT:    %priv.extract = extractelement <8 x i32> %{{.*}}, i8 %cttz
; CHECK-NEXT:    %priv.unassigned = icmp eq i32 [[MAX]], -1
; CHECK-NEXT:    %priv.cond.final = select i1 %priv.unassigned, i32 %x.st, i32 %priv.extract
; CHECK:         %x.l = phi i32 [ %priv.cond.final, %{{.*}} ]
; CHECK-NEXT:    store i32 %x.l, ptr %x
define void @in_registers(ptr %a, ptr %res) {
entry:
  %x = alloca i32, align 4
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.LASTPRIVATE:CONDITIONAL.TYPED"(ptr %x, i32 0, i32 1) ]
  br label %ph
ph:
  %x.st = load i32, ptr %x
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %latch ]
  %xv = phi i32 [ %x.st, %ph ], [ %x.next, %latch ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %pos = icmp sgt i32 %v, 0
  br i1 %pos, label %then, label %latch
then:
  br label %latch
latch:
  %x.next = phi i32 [ %v, %then ], [ %xv, %loop ]
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  %x.l = phi i32 [ %x.next, %latch ]
  store i32 %x.l, ptr %x
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @in_memory(
; CHECK:         %priv.idx.mem.vec = alloca <8 x i32>
; CHECK:         store <8 x i32> splat (i32 -1), ptr %priv.idx.mem.vec
; CHECK:       vector.body:
; CHECK:         %priv.lanes = load <8 x i32>, ptr %priv.idx.mem.vec, align 1
; CHECK-NEXT:    %priv.lanes.fr = freeze <8 x i32> %priv.lanes
; CHECK-NEXT:    %priv.blend = select <8 x i1> [[MASK:%.*]], <8 x i32> %vec.phi, <8 x i32> %priv.lanes.fr
; CHECK-NEXT:    store <8 x i32> %priv.blend, ptr %priv.idx.mem.vec, align 1
; CHECK-NEXT:    [[OLD:%.*]] = load <8 x i32>, ptr %x.vec, align 4
; CHECK-NEXT:    [[FROZEN:%.*]] = freeze <8 x i32> [[OLD]]
; CHECK-NEXT:    [[NEW:%.*]] = select <8 x i1> [[MASK]], <8 x i32> %wide.load, <8 x i32> [[FROZEN]]
; CHECK-NEXT:    store <8 x i32> [[NEW]], ptr %x.vec, align 4
; CHECK-NOT:     masked.store
; MASKED-LABEL: define void @in_memory(
; MASKED:        call void @llvm.masked.store.v8i32.p0(<8 x i32> %vec.phi, ptr align 1 %priv.idx.mem.vec, <8 x i1> [[MASK:%.*]])
; MASKED-NEXT:   call void @llvm.masked.store.v8i32.p0(<8 x i32> %wide.load, ptr align 4 %x.vec, <8 x i1> [[MASK]])
; CHECK:         %cttz = call i8 @llvm.cttz.i8(
; CHECK:         %priv.orig = load i32, ptr %x
; CHECK:         %priv.cond.final = select i1 %priv.unassigned, i32 %priv.orig, i32 %priv.extract
; CHECK-NEXT:    store i32 %priv.cond.final, ptr %x
define void @in_memory(ptr %a) {
entry:
  %x = alloca i32, align 4
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8), "QUAL.OMP.LASTPRIVATE:CONDITIONAL.TYPED"(ptr %x, i32 0, i32 1) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %region ], [ %i.next, %latch ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %pos = icmp sgt i32 %v, 0
  br i1 %pos, label %then, label %latch
then:
  store i32 %v, ptr %x, align 4
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
