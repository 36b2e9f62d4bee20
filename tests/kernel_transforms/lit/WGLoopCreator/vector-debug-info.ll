; The vector kernel's body moves into the scalar kernel with its own scopes
; (its subprogram, lexical blocks and local variables) moved to the kernel's
; subprogram. The module keeps one compile unit, the subprogram of a call
; inlined into the vector body and the struct type of a variable are the same
; nodes as before, and the module's debug information stays valid (the tool
; refuses a broken module): a second compile unit not listed in
; "llvm.dbg.cu" crashed the debug-information writer.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-wgloop-creator %s | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare i64 @_Z13get_global_idj(i32)

; CHECK-LABEL: define void @k(
; CHECK: #dbg_value(ptr %pvector_func, [[P:![0-9]+]], !DIExpression(), [[AT:![0-9]+]]
; CHECK: store <4 x i32> {{.*}}, !dbg [[INLINED:![0-9]+]]
; CHECK-NOT: define void @k.V(
define void @k(ptr %out) !dbg !10 !no_barrier_path !1 !vectorized_kernel !100 {
  %gid = call i64 @_Z13get_global_idj(i32 0), !dbg !13
  %p = getelementptr i32, ptr %out, i64 %gid, !dbg !13
  %v = trunc i64 %gid to i32, !dbg !13
  store i32 %v, ptr %p, align 4, !dbg !13
  ret void, !dbg !13
}

define void @k.V(ptr %out) !dbg !20 !vectorized_width !2 !vectorization_dimension !3 {
  %gid = call i64 @_Z13get_global_idj(i32 0), !dbg !23
  %p = getelementptr i32, ptr %out, i64 %gid, !dbg !23
    #dbg_value(ptr %p, !24, !DIExpression(), !23)
  %i = trunc i64 %gid to i32, !dbg !23
  %b = insertelement <4 x i32> poison, i32 %i, i64 0, !dbg !23
  %s = shufflevector <4 x i32> %b, <4 x i32> poison, <4 x i32> zeroinitializer, !dbg !23
  %v = add <4 x i32> %s, <i32 0, i32 1, i32 2, i32 3>, !dbg !31
  store <4 x i32> %v, ptr %p, align 4, !dbg !31
  ret void, !dbg !23
}

; One compile unit; the inlined helper's subprogram and the struct type are
; the originals; the vector body's variable and location are in the kernel's
; subprogram.
; CHECK: !llvm.dbg.cu = !{[[CU:![0-9]+]]}
; CHECK: [[CU]] = distinct !DICompileUnit(
; CHECK-NOT: distinct !DICompileUnit(
; CHECK-DAG: [[KERNEL:![0-9]+]] = distinct !DISubprogram(name: "k", {{.*}}unit: [[CU]]
; CHECK-DAG: [[HELPER:![0-9]+]] = distinct !DISubprogram(name: "helper", {{.*}}unit: [[CU]]
; CHECK-DAG: [[P]] = !DILocalVariable(name: "p", scope: [[KERNEL]], {{.*}}type: [[PTR:![0-9]+]])
; CHECK-DAG: [[PTR]] = !DIDerivedType(tag: DW_TAG_pointer_type, baseType: [[NODE:![0-9]+]]
; CHECK-DAG: [[NODE]] = distinct !DICompositeType(tag: DW_TAG_structure_type, name: "node"
; CHECK-DAG: [[AT]] = !DILocation(line: 5, scope: [[KERNEL]])
; CHECK-DAG: [[INLINED]] = !DILocation(line: 9, scope: [[HELPER]], inlinedAt: [[AT]])
; CHECK-NOT: !DICompositeType(tag: DW_TAG_structure_type, name: "node"
; CHECK-NOT: !DISubprogram(name: "helper"

!sycl.kernels = !{!7}
!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!5, !6}

!0 = distinct !DICompileUnit(language: DW_LANG_OpenCL, file: !4, producer: "clang", isOptimized: true, runtimeVersion: 0, emissionKind: FullDebug)
!1 = !{i1 true}
!2 = !{i32 4}
!3 = !{i32 0}
!4 = !DIFile(filename: "k.cl", directory: "/")
!5 = !{i32 2, !"Debug Info Version", i32 3}
!6 = !{i32 7, !"Dwarf Version", i32 5}
!7 = !{ptr @k}
!10 = distinct !DISubprogram(name: "k", scope: !4, file: !4, line: 1, type: !11, scopeLine: 1, spFlags: DISPFlagDefinition | DISPFlagOptimized, unit: !0)
!11 = !DISubroutineType(types: !12)
!12 = !{null}
!13 = !DILocation(line: 5, scope: !10)
!20 = distinct !DISubprogram(name: "k", scope: !4, file: !4, line: 1, type: !11, scopeLine: 1, spFlags: DISPFlagDefinition | DISPFlagOptimized, unit: !0)
!23 = !DILocation(line: 5, scope: !20)
!24 = !DILocalVariable(name: "p", scope: !20, file: !4, line: 5, type: !25)
!25 = !DIDerivedType(tag: DW_TAG_pointer_type, baseType: !26, size: 64)
!26 = distinct !DICompositeType(tag: DW_TAG_structure_type, name: "node", file: !4, line: 2, size: 64, elements: !27)
!27 = !{}
!30 = distinct !DISubprogram(name: "helper", scope: !4, file: !4, line: 8, type: !11, scopeLine: 8, spFlags: DISPFlagDefinition | DISPFlagOptimized, unit: !0)
!31 = !DILocation(line: 9, scope: !30, inlinedAt: !23)
!100 = !{ptr @k.V}
