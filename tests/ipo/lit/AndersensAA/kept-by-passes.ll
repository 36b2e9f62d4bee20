; Passes whose changes leave every kept pointer computing what it computed
; keep the points-to result: the function they changed is not marked
; stale, so a query between the two objects its caller passes still
; answers NoAlias after them (basic-aa alone cannot tell the arguments
; apart, BASIC). Each pass changes its own function below; what it changed
; is checked in the printed module, after the queries.
;
; RUN: zemyx-opt %s -S -aa-pipeline=basic-aa,anders-aa -print-all-alias-modref-info \
; RUN:   -passes='require<anders-aa>,function(addsub-reassoc,aa-eval)' 2>&1 \
; RUN:   | FileCheck %s --check-prefix=ADDSUB
; RUN: zemyx-opt %s -S -aa-pipeline=basic-aa,anders-aa -print-all-alias-modref-info \
; RUN:   -passes='require<anders-aa>,function(loop-carried-cse,aa-eval)' 2>&1 \
; RUN:   | FileCheck %s --check-prefix=LCCSE
; RUN: zemyx-opt %s -S -aa-pipeline=basic-aa,anders-aa -print-all-alias-modref-info \
; RUN:   -passes='require<anders-aa>,function(lower-subscript,aa-eval)' 2>&1 \
; RUN:   | FileCheck %s --check-prefix=SUBSCRIPT
; RUN: zemyx-opt %s -S -aa-pipeline=basic-aa,anders-aa -print-all-alias-modref-info \
; RUN:   -passes='require<anders-aa>,function(vpo-directive-cleanup,aa-eval)' 2>&1 \
; RUN:   | FileCheck %s --check-prefix=CLEANUP
; RUN: zemyx-opt %s -S -mcpu=x86-64-v3 -aa-pipeline=basic-aa,anders-aa \
; RUN:   -print-all-alias-modref-info \
; RUN:   -passes='function(vpo-cfg-restructuring),require<anders-aa>,function(vplan-vec,aa-eval)' \
; RUN:   2>&1 | FileCheck %s --check-prefix=VECTORISED
; RUN: zemyx-opt %s -S -aa-pipeline=basic-aa,anders-aa -print-all-alias-modref-info \
; RUN:   -passes='function(loop-simplify,lcssa),require<anders-aa>,function(hir-ssa-deconstruction,aa-eval)' \
; RUN:   2>&1 | FileCheck %s --check-prefix=DECONSTRUCTED
; RUN: zemyx-opt %s -S -force-hir-cg -aa-pipeline=basic-aa,anders-aa -print-all-alias-modref-info \
; RUN:   -passes='function(loop-simplify,lcssa),require<anders-aa>,function(hir-ssa-deconstruction,hir-cg,aa-eval)' \
; RUN:   2>&1 | FileCheck %s --check-prefix=LOWERED
; The vector-variant pass is a module pass: the function analyses go with
; it, key or no key, and every function is answered conservatively (the
; clones pass pointers of their own to the originals' callees).
; RUN: zemyx-opt %s -S -aa-pipeline=basic-aa,anders-aa -print-all-alias-modref-info \
; RUN:   -passes='require<anders-aa>,vec-clone,function(aa-eval)' 2>&1 \
; RUN:   | FileCheck %s --check-prefix=VARIANTS
; RUN: zemyx-opt %s -disable-output -aa-pipeline=basic-aa -print-all-alias-modref-info \
; RUN:   -passes='function(aa-eval)' 2>&1 | FileCheck %s --check-prefix=BASIC

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8, i64, i64, ptr, i64, i64)

; Two sums share a + b + c, computed once.
; ADDSUB-LABEL: Function: addsub:
; ADDSUB-NOT:   Function:
; ADDSUB:       NoAlias: i32* %x, i32* %y
; ADDSUB-LABEL: define internal void @addsub(
; ADDSUB-NEXT:  [[CA:%.*]] = add i32 %c, %a
; ADDSUB-NEXT:  [[T:%.*]] = add i32 [[CA]], %b
; ADDSUB-NEXT:  add i32 [[T]], %u
; ADDSUB-NEXT:  add i32 [[T]], %v
; BASIC-LABEL:  Function: addsub:
; BASIC-NOT:    Function:
; BASIC:        MayAlias: i32* %x, i32* %y
define internal void @addsub(ptr %x, ptr %y, i32 %a, i32 %b, i32 %c, i32 %u, i32 %v) {
  %ab = add i32 %a, %b
  %abc = add i32 %ab, %c
  %r1 = add i32 %abc, %u
  %ab2 = add i32 %a, %b
  %abc2 = add i32 %ab2, %c
  %r2 = add i32 %abc2, %v
  store i32 %r1, ptr %x
  store i32 %r2, ptr %y
  ret void
}

; The body's %sum + %b is carried from the latch's %m in a new phi.
; LCCSE-LABEL: Function: lccse:
; LCCSE-NOT:   Function:
; LCCSE:       NoAlias: i32* %x, i32* %y
; LCCSE-LABEL: define internal void @lccse(
; LCCSE:       %sum.lccse = phi i32
; BASIC-LABEL: Function: lccse:
; BASIC-NOT:   Function:
; BASIC:       MayAlias: i32* %x, i32* %y
define internal void @lccse(ptr %x, ptr %y, i32 %a0, i32 %b0, i32 %u, i32 %v, i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %sum = phi i32 [ %a0, %entry ], [ %a1, %loop ]
  %b = phi i32 [ %b0, %entry ], [ %b1, %loop ]
  %s = add i32 %sum, %b
  store i32 %s, ptr %x
  %a1 = add i32 %i, %u
  %b1 = mul i32 %i, %v
  %m = add nsw i32 %a1, %b1
  store i32 %m, ptr %y
  %i.next = add i32 %i, 1
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

; The subscript call becomes a GEP.
; SUBSCRIPT-LABEL: Function: subscript:
; SUBSCRIPT-NOT:   Function:
; SUBSCRIPT:       NoAlias: i32* %x, i32* %y
; SUBSCRIPT-LABEL: define internal void @subscript(
; SUBSCRIPT-NEXT:  %p = getelementptr inbounds i32, ptr %x, i64 %i
; BASIC-LABEL:     Function: subscript:
; BASIC-NOT:       Function:
; BASIC:           MayAlias: i32* %x, i32* %y
define internal void @subscript(ptr %x, ptr %y, i64 %i) {
  %p = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64.i64(i8 0, i64 0, i64 4, ptr elementtype(i32) %x, i64 %i, i64 0)
  store i32 1, ptr %p
  store i32 2, ptr %y
  store i32 3, ptr %x
  ret void
}

; The directives go and the blocks are merged.
; CLEANUP-LABEL: Function: cleanup:
; CLEANUP-NOT:   Function:
; CLEANUP:       NoAlias: i32* %x, i32* %y
; CLEANUP-LABEL: define internal void @cleanup(
; CLEANUP-NEXT:  entry:
; CLEANUP-NEXT:  store i32 1, ptr %x
; CLEANUP-NEXT:  store i32 2, ptr %y
; CLEANUP-NEXT:  ret void
; BASIC-LABEL:   Function: cleanup:
; BASIC-NOT:     Function:
; BASIC:         MayAlias: i32* %x, i32* %y
define internal void @cleanup(ptr %x, ptr %y) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  store i32 1, ptr %x
  store i32 2, ptr %y
  br label %end
end:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; The loop is vectorised; the scalar loop's addresses keep their answer.
; VECTORISED-LABEL: Function: vectorised:
; VECTORISED-NOT:   Function:
; VECTORISED:       NoAlias: i32* %px, i32* %py
; VECTORISED-LABEL: define internal void @vectorised(
; VECTORISED:       vector.body:
; VECTORISED:       store <4 x i32>
; BASIC-LABEL:      Function: vectorised:
; BASIC-NOT:        Function:
; BASIC:            MayAlias: i32* %px, i32* %py
define internal void @vectorised(ptr %x, ptr %y) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %ph
ph:
  br label %loop
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %px = getelementptr inbounds i32, ptr %x, i64 %i
  %v = load i32, ptr %px
  %py = getelementptr inbounds i32, ptr %y, i64 %i
  store i32 %v, ptr %py
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %done
done:
  br label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Deconstruction copies the pointer the loop walks; code generation then
; lowers the loop anew.
; DECONSTRUCTED-LABEL: Function: deconstructed:
; DECONSTRUCTED-NOT:   Function:
; DECONSTRUCTED:       NoAlias: i32* %px, i32* %py
; DECONSTRUCTED-LABEL: define internal i32 @deconstructed(
; DECONSTRUCTED:       call ptr @llvm.ssa.copy.p0(ptr %px.next)
; LOWERED-LABEL:       Function: deconstructed:
; LOWERED-NOT:         Function:
; LOWERED:             NoAlias: i32* %px, i32* %py
; LOWERED-LABEL:       define internal i32 @deconstructed(
; LOWERED:             region.1:
; LOWERED-NOT:         llvm.ssa.copy
; LOWERED:             ret i32
; BASIC-LABEL:         Function: deconstructed:
; BASIC-NOT:           Function:
; BASIC:               MayAlias: i32* %px, i32* %py
define internal i32 @deconstructed(ptr %x, ptr %y) "pre_loopopt" {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %px = phi ptr [ %x, %entry ], [ %px.next, %loop ]
  %s = phi i32 [ 0, %entry ], [ %s.next, %loop ]
  %v = load i32, ptr %px
  %s.next = add i32 %s, %v
  %py = getelementptr inbounds i32, ptr %y, i64 %i
  store i32 %s.next, ptr %py
  %px.next = getelementptr inbounds i32, ptr %px, i64 1
  %i.next = add nuw nsw i64 %i, 1
  %done = icmp eq i64 %i.next, 64
  br i1 %done, label %exit, label %loop
exit:
  %r = phi i32 [ %s.next, %loop ]
  ret i32 %r
}

; VARIANTS-LABEL: Function: variants:
; VARIANTS-NOT:   Function:
; VARIANTS:       MayAlias: i32* %x, i32* %y
; VARIANTS-LABEL: define internal void @_ZGVbN4uu_variants(
define internal void @variants(ptr %x, ptr %y) #0 {
  store i32 1, ptr %x
  store i32 2, ptr %y
  ret void
}

define i32 @main(i32 %a, i32 %b, i32 %n) {
  %ma = alloca [64 x i32]
  %mb = alloca [64 x i32]
  call void @addsub(ptr %ma, ptr %mb, i32 %a, i32 %b, i32 %a, i32 %b, i32 %n)
  call void @lccse(ptr %ma, ptr %mb, i32 %a, i32 %b, i32 %a, i32 %b, i32 %n)
  call void @subscript(ptr %ma, ptr %mb, i64 1)
  call void @cleanup(ptr %ma, ptr %mb)
  call void @vectorised(ptr %ma, ptr %mb)
  %r = call i32 @deconstructed(ptr %ma, ptr %mb)
  call void @variants(ptr %ma, ptr %mb)
  ret i32 %r
}

attributes #0 = { "vector-variants"="_ZGVbN4uu_variants" }
