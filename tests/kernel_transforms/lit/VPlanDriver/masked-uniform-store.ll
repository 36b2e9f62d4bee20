; A store of a uniform value to a uniform address under a mask gets a block
; of its own, entered when a lane of the mask is on, and is stored once
; there without a mask; what follows it in its block keeps the mask. With
; "vplan-optimize-masked-uniform-stores" off, and for a volatile store, it
; stays a store for each lane that is on.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s \
; RUN:   | FileCheck %s --check-prefixes=CHECK,ON
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -vplan-optimize-masked-uniform-stores=false \
; RUN:   -passes='function(vpo-cfg-restructuring,vplan-vec)' %s | FileCheck %s --check-prefixes=CHECK,OFF

; CHECK-LABEL: define void @flag(
; CHECK:       vector.body:
; CHECK:         [[ON:%[0-9]+]] = icmp slt <8 x i32> %wide.load, zeroinitializer
; ON:            [[BITS:%[0-9]+]] = bitcast <8 x i1> {{%[0-9]+}} to i8
; ON-NEXT:       [[NONE:%[0-9]+]] = icmp eq i8 [[BITS]], 0
; ON-NEXT:       br i1 [[NONE]], label %[[REST:VPlannedBB[0-9]+]], label %[[STORE:VPlannedBB[0-9]+]]
; ON:          [[STORE]]:
; ON-NEXT:       store i32 %x, ptr %flag, align 4
; ON-NEXT:       br label %[[REST]]
; ON:          [[REST]]:
; ON-NEXT:       call void @llvm.masked.store.v8i32.p0(<8 x i32> zeroinitializer, ptr align 4 %scalar.gep, <8 x i1> [[ON]])
; OFF-NOT:       store i32 %x, ptr %flag
; OFF:           call void @llvm.masked.scatter.v8i32.v8p0(<8 x i32> %broadcast.splat{{[0-9]*}}, <8 x ptr> align 4 %broadcast.splat{{[0-9]*}}, <8 x i1> [[ON]])
; OFF-NEXT:      call void @llvm.masked.store.v8i32.p0(<8 x i32> zeroinitializer, ptr align 4 %scalar.gep, <8 x i1> [[ON]])
; CHECK:         br i1 {{.*}}, label %vector.body,

; The volatile store: once for each lane that is on.
; CHECK-LABEL: define void @flag_volatile(
; CHECK:       vector.body:
; CHECK-COUNT-8: store volatile i32 %x, ptr %flag
; CHECK:         br i1 {{.*}}, label %vector.body,

; A lane's own value stored to the flag stays a store per lane, with or
; without the rewrite.
; CHECK-LABEL: define void @lane_value(
; CHECK:       vector.body:
; CHECK-NOT:     store i32 {{.*}}, ptr %flag
; CHECK:         call void @llvm.masked.scatter.v8i32.v8p0(<8 x i32> %wide.load, <8 x ptr> align 4 %broadcast.splat{{[0-9]*}}, <8 x i1> [[LANES:%[0-9]+]])
; CHECK:         br i1 {{.*}}, label %vector.body,

; Under two conditions the test reads the mask of both; the flag's value,
; loaded once, is stored once, before the load of the flag after it.
; CHECK-LABEL: define void @nested(
; CHECK:       vector.body:
; ON:            [[BOTH:%[0-9]+]] = select <8 x i1> {{%[0-9]+}}, <8 x i1> {{%[0-9]+}}, <8 x i1> zeroinitializer
; ON:            [[Y:%[0-9]+]] = phi i32 [ poison, {{.*}} ], [ {{%[0-9]+}}, %pred.load ]
; ON:            and <8 x i1> [[BOTH]], [[BOTH]]
; ON:            br i1 {{%[0-9]+}}, label %[[REST2:VPlannedBB[0-9]+]], label %[[STORE2:VPlannedBB[0-9]+]]
; ON:          [[STORE2]]:
; ON-NEXT:       store i32 [[Y]], ptr %flag, align 4
; ON:          [[REST2]]:
; ON:            load i32, ptr %flag, align 4
; OFF-NOT:       store i32 {{.*}}, ptr %flag
; OFF:           call void @llvm.masked.scatter.v8i32.v8p0(
; CHECK:         br i1 {{.*}}, label %vector.body,

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

define void @flag(ptr noalias %a, ptr noalias %flag, i32 %x, i64 %n) #0 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %neg = icmp slt i32 %v, 0
  br i1 %neg, label %then, label %latch
then:
  store i32 %x, ptr %flag, align 4
  store i32 0, ptr %p, align 4
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @flag_volatile(ptr noalias %a, ptr noalias %flag, i32 %x, i64 %n) #0 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %neg = icmp slt i32 %v, 0
  br i1 %neg, label %then, label %latch
then:
  store volatile i32 %x, ptr %flag, align 4
  store i32 0, ptr %p, align 4
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @lane_value(ptr noalias %a, ptr noalias %flag, i64 %n) #0 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %neg = icmp slt i32 %v, 0
  br i1 %neg, label %then, label %latch
then:
  store i32 %v, ptr %flag, align 4
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

define void @nested(ptr noalias %a, ptr noalias %flag, ptr noalias %src, i64 %n) #0 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p, align 4
  %neg = icmp slt i32 %v, 0
  br i1 %neg, label %then, label %latch
then:
  %big = icmp sgt i32 %v, -5
  br i1 %big, label %inner, label %latch
inner:
  %y = load i32, ptr %src, align 4
  store i32 %y, ptr %flag, align 4
  %back = load i32, ptr %flag, align 4
  store i32 %back, ptr %p, align 4
  br label %latch
latch:
  %i.next = add nuw nsw i64 %i, 1
  %more = icmp ult i64 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

attributes #0 = { "target-cpu"="x86-64-v3" }
