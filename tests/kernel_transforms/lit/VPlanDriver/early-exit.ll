; The vectoriser plans a search loop left from its body as an early-exit
; loop when "vplan-enable-early-exit-loops" is on, but the code generator
; has no lowering of an early exit's lanes: the loop keeps its scalar code,
; exactly as with the option off, and the report says it was not
; vectorised (without the option legality refuses the loop's shape). A
; loop of two exit blocks is refused before planning either way; when the
; driver is made to take it, it is planned and kept scalar too, as are a
; search of 64 bytes a vector down a pointer and an exit tested after a
; divergent diamond in a loop of more than 2^32 iterations.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -zemyx-opt-report=high -vplan-enable-early-exit-loops %s | FileCheck %s --check-prefixes=CHECK,ON
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -zemyx-opt-report=high -vplan-enable-early-exit-loops -vplan-force-build %s | FileCheck %s --check-prefixes=CHECK,FORCE
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -zemyx-opt-report=high %s | FileCheck %s --check-prefixes=CHECK,OFF
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-enable-early-exit-loops %s -o %t.on.ll
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s -o %t.off.ll
; RUN: diff %t.on.ll %t.off.ll
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-enable-early-exit-loops -vplan-force-build %s -o %t.force.on.ll
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -passes='function(vpo-cfg-restructuring,vplan-vec)' -vplan-force-build %s -o %t.force.off.ll
; RUN: diff %t.force.on.ll %t.force.off.ll

target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: define void @search_one_exit_block(
; CHECK-NOT:   <{{[0-9]+}} x
; CHECK:       ret void
; CHECK-LABEL: define void @search_two_exit_blocks(
; CHECK-NOT:   <{{[0-9]+}} x
; CHECK:       ret void
; CHECK-LABEL: define void @byte_search_down(
; CHECK-NOT:   <{{[0-9]+}} x
; CHECK:       ret void
; CHECK-LABEL: define void @after_diamond(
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

define void @byte_search_down(ptr %end, i64 %n, ptr %out) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 64) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %region ], [ %i.next, %latch ]
  %q = phi ptr [ %end, %region ], [ %q.next, %latch ]
  %v = load i8, ptr %q, align 1
  %z = icmp eq i8 %v, 0
  br i1 %z, label %found, label %latch
latch:
  %q.next = getelementptr inbounds i8, ptr %q, i64 -1
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %none
found:
  %q.f = phi ptr [ %q, %loop ]
  br label %end.b
none:
  br label %end.b
end.b:
  %r = phi ptr [ %q.f, %found ], [ null, %none ]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  store ptr %r, ptr %out, align 8
  ret void
}

define void @after_diamond(ptr %a, ptr %out) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %loop
loop:
  %i = phi i64 [ 0, %region ], [ %i.next, %latch ]
  %p = getelementptr inbounds float, ptr %a, i64 %i
  %v = load float, ptr %p, align 4
  %pos = fcmp ogt float %v, 0.0
  br i1 %pos, label %then, label %join
then:
  %w = fmul float %v, 2.0
  br label %join
join:
  %x = phi float [ %w, %then ], [ %v, %loop ]
  %big = fcmp ogt float %x, 100.0
  br i1 %big, label %found, label %latch
latch:
  %i.next = add nuw i64 %i, 1
  %c = icmp ult i64 %i.next, 4294967297
  br i1 %c, label %loop, label %none
found:
  %x.f = phi float [ %x, %join ]
  br label %end
none:
  br label %end
end:
  %r = phi float [ %x.f, %found ], [ -1.0, %none ]
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  store float %r, ptr %out, align 4
  ret void
}
