; Control flow the predicator cannot straighten never reaches it: legality
; refuses the loop with its remark.
;
; RUN: zemyx-opt -passes=vplan-planner-test -vplan-planner-test-stop=predicated -vplan-import-orig-bb-names -disable-output %s 2>&1 | FileCheck %s

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: Planner of function 'with_switch':
; CHECK-NEXT: SIMD loop at 'simd.loop.header' refused by legality
; CHECK-NEXT: bail-out: remark
; CHECK-NOT: Pred

define void @with_switch(ptr %a, ptr %out, i32 %u) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i32 %index
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i32 %index
  br label %body
body:
  switch i32 %va, label %d [ i32 0, label %s0
                            i32 1, label %s1 ]
s0:
  store i32 0, ptr %po, align 4
  br label %d
s1:
  store i32 1, ptr %po, align 4
  br label %d
d:
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 4
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}

; CHECK-LABEL: Planner of function 'irreducible':
; CHECK-NEXT: SIMD loop at 'simd.loop.header' refused by legality
; CHECK-NEXT: bail-out: remark
; CHECK-NOT: Pred

define void @irreducible(ptr %a, ptr %out, i32 %u) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %simd.loop.preheader
simd.loop.preheader:
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.loop.preheader ], [ %indvar, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i32 %index
  %va = load i32, ptr %pa, align 4
  %po = getelementptr inbounds i32, ptr %out, i32 %index
  br label %body
body:
  %c = icmp sgt i32 %va, 0
  br i1 %c, label %x, label %y
x:
  %cx = icmp slt i32 %va, 5
  br i1 %cx, label %y, label %done
y:
  %cy = icmp slt i32 %va, 9
  br i1 %cy, label %x, label %done
done:
  br label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 4
  br i1 %vl.cond, label %simd.loop.header, label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  br label %return
return:
  ret void
}
