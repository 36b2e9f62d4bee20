; With debug information for profiling, the vector loop's instructions each
; stand for VF * UF source iterations: their locations carry that
; duplication factor (encoded in the discriminator: 16 gives 65, 8 gives
; 33). Without it the locations stay the source's.
;
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -vplan-force-uf=2 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s \
; RUN:   | FileCheck %s --check-prefix=UF2
; RUN: zemyx-opt -S -mcpu=x86-64-v3 -vplan-force-uf=1 -passes='function(vpo-cfg-restructuring,vplan-vec)' %s \
; RUN:   | FileCheck %s --check-prefix=UF1
; RUN: sed 's/, debugInfoForProfiling: true//' %s \
; RUN:   | zemyx-opt -S -mcpu=x86-64-v3 -vplan-force-uf=2 -passes='function(vpo-cfg-restructuring,vplan-vec)' - \
; RUN:   | FileCheck %s --check-prefix=PLAIN

; UF2-LABEL: define void @scaled(
; UF2:         %wide.load = load <8 x float>, ptr %{{.*}}, !dbg [[LOAD:![0-9]+]]
; UF2:         fmul <8 x float> %wide.load, %wide.load, !dbg [[MUL:![0-9]+]]
; UF2:         %wide.load{{[0-9]+}} = load <8 x float>, ptr %{{.*}}, !dbg [[LOAD]]
; UF2-DAG:   [[LOAD]] = !DILocation(line: 3, column: 5, scope: [[DUP:![0-9]+]])
; UF2-DAG:   [[MUL]] = !DILocation(line: 3, column: 9, scope: [[DUP]])
; UF2-DAG:   [[DUP]] = !DILexicalBlockFile(scope: !{{[0-9]+}}, file: !{{[0-9]+}}, discriminator: 65)
; UF1-LABEL: define void @scaled(
; UF1:         %wide.load = load <8 x float>, ptr %{{.*}}, !dbg [[LOAD:![0-9]+]]
; UF1-DAG:   [[LOAD]] = !DILocation(line: 3, column: 5, scope: [[DUP:![0-9]+]])
; UF1-DAG:   [[DUP]] = !DILexicalBlockFile(scope: !{{[0-9]+}}, file: !{{[0-9]+}}, discriminator: 33)
; PLAIN:       define void @scaled(ptr %a, ptr %out) !dbg [[SP:![0-9]+]]
; PLAIN:         %wide.load = load <8 x float>, ptr %{{.*}}, !dbg [[LOAD:![0-9]+]]
; PLAIN-NOT:   DILexicalBlockFile
; PLAIN:       [[LOAD]] = !DILocation(line: 3, column: 5, scope: [[SP]])
; PLAIN-NOT:   DILexicalBlockFile

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
define void @scaled(ptr %a, ptr %out) !dbg !4 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr inbounds float, ptr %a, i64 %i
  %va = load float, ptr %pa, align 4, !dbg !10
  %s = fmul float %va, %va, !dbg !11
  %po = getelementptr inbounds float, ptr %out, i64 %i
  store float %s, ptr %po, align 4, !dbg !12
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, 64
  br i1 %c, label %loop, label %exit
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}
!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!2}
!0 = distinct !DICompileUnit(language: DW_LANG_C99, file: !1, emissionKind: FullDebug, debugInfoForProfiling: true)
!1 = !DIFile(filename: "a.c", directory: "/src")
!2 = !{i32 2, !"Debug Info Version", i32 3}
!4 = distinct !DISubprogram(name: "scaled", scope: !1, file: !1, line: 1, type: !5, unit: !0, spFlags: DISPFlagDefinition)
!5 = !DISubroutineType(types: !6)
!6 = !{}
!10 = !DILocation(line: 3, column: 5, scope: !4)
!11 = !DILocation(line: 3, column: 9, scope: !4)
!12 = !DILocation(line: 3, column: 3, scope: !4)
