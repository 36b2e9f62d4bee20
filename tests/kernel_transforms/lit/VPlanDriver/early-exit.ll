; The vectoriser plans a search loop left from its body as an early-exit
; loop when "vplan-enable-early-exit-loops" is on, but the code generator
; has no lowering of an early exit's lanes: the loop keeps its scalar code,
; exactly as with the option off, and the report says it was not
; vectorised (without the option legality refuses the loop's shape). A
; loop of two exit blocks is refused before planning either way; when the
; driver is made to take it, it is planned and kept scalar too.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -zemyx-opt-report=high -vplan-enable-early-exit-loops %s | FileCheck %s --check-prefixes=CHECK,ON
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -zemyx-opt-report=high -vplan-enable-early-exit-loops -vplan-force-build %s | FileCheck %s --check-prefixes=CHECK,FORCE
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -zemyx-opt-report=high %s | FileCheck %s --check-prefixes=CHECK,OFF
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-enable-early-exit-loops %s -o %t.on.ll
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s -o %t.off.ll
; RUN: diff %t.on.ll %t.off.ll

target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: define void @search_one_exit_block(
; CHECK-NOT:   <{{[0-9]+}} x
; CHECK:       ret void
; CHECK-LABEL: define void @search_two_exit_blocks(
; CHECK-NOT:   <{{[0-9]+}} x
; CHECK:       ret void
; ON:    !{!"zemyx.optreport.remark", i32 15436, !""}
; ON:    !{!"zemyx.optreport.remark", i32 15520, !"simd loop"}
; FORCE-NOT: i32 {{15520|15522}}
; FORCE: !{!"zemyx.optreport.remark", i32 15436, !""}
; FORCE-NOT: i32 {{15520|15522}}
; OFF:   !{!"zemyx.optreport.remark", i32 15522, !"simd loop", !" 5.0"}
; OFF:   !{!"zemyx.optreport.remark", i32 15520, !"simd loop"}

define void @search_one_exit_block(ptr %a, i32 %key, ptr %out) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.begin.region ], [ %indvar, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i32 %index
  %va = load i32, ptr %pa, align 4
  %hit = icmp eq i32 %va, %key
  br i1 %hit, label %loop.exit, label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 1024
  br i1 %vl.cond, label %simd.loop.header, label %loop.exit
loop.exit:
  %r = phi i32 [ %index, %simd.loop.header ], [ -1, %latch ]
  br label %simd.end.region
simd.end.region:
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  store i32 %r, ptr %out, align 4
  ret void
}

define void @search_two_exit_blocks(ptr %a, i32 %key, ptr %out) {
entry:
  br label %simd.begin.region
simd.begin.region:
  %entry.region = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %simd.loop.header
simd.loop.header:
  %index = phi i32 [ 0, %simd.begin.region ], [ %indvar, %latch ]
  %pa = getelementptr inbounds i32, ptr %a, i32 %index
  %va = load i32, ptr %pa, align 4
  %hit = icmp eq i32 %va, %key
  br i1 %hit, label %found, label %latch
latch:
  %indvar = add nuw nsw i32 %index, 1
  %vl.cond = icmp ult i32 %indvar, 1024
  br i1 %vl.cond, label %simd.loop.header, label %notfound
found:
  %index.lcssa = phi i32 [ %index, %simd.loop.header ]
  br label %simd.end.region
notfound:
  br label %simd.end.region
simd.end.region:
  %r = phi i32 [ %index.lcssa, %found ], [ -1, %notfound ]
  call void @llvm.directive.region.exit(token %entry.region) [ "DIR.OMP.END.SIMD"() ]
  store i32 %r, ptr %out, align 4
  ret void
}
