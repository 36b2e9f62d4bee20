; With debug information a widened stack object is described through a
; "dbg." pointer variable and a vector parameter through "dbg.param.": the
; variable's location is dereferenced first, and each region start writes
; the current lane's slot address (or element) there.
;
; RUN: zemyx-opt -S -passes=sycl-kernel-sg-emu-builtin,sycl-kernel-sg-emu-barrier-propagate,sycl-kernel-sg-emu-barrier-simplify,sycl-kernel-sg-emu-value-widen -sycl-vect-info=%S/Inputs/vect-info.txt %s | FileCheck %s

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"

declare i32 @_Z20sub_group_reduce_addi(i32)

; CHECK-LABEL: define void @k(
; CHECK: %dbg.v = alloca ptr
; CHECK-NEXT: #dbg_declare(ptr %dbg.v, ![[V:[0-9]+]], !DIExpression(DW_OP_deref),
; CHECK: call void @dummy_sg_barrier()
; CHECK-NEXT: %sg.lid.{{[0-9]*}} = call i32 @_Z22get_sub_group_local_idv()
; CHECK-NEXT: [[SLOT:%.*]] = getelementptr <8 x i32>, ptr %w.v, i32 0, i32 %sg.lid
; CHECK-NEXT: store ptr [[SLOT]], ptr %dbg.v
define void @k(ptr %out) !dbg !10 !kernel_has_sub_groups !20 !sg_emu_size !21 {
entry:
  %v = alloca i32
    #dbg_declare(ptr %v, !12, !DIExpression(), !15)
  store i32 1, ptr %v
  %x = load i32, ptr %v
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %x), !dbg !15
  %s = call i32 @h(ptr %v), !dbg !15
  store i32 %s, ptr %out
  ret void
}

; CHECK-LABEL: define <8 x i32> @_ZGVbN8v_h(<8 x ptr> %p)
; CHECK: %dbg.param.p = alloca ptr
; CHECK-NEXT: #dbg_declare(ptr %dbg.param.p, ![[P:[0-9]+]], !DIExpression(DW_OP_deref),
; CHECK: [[E:%.*]] = extractelement <8 x ptr> %p, i32 %sg.lid
; CHECK-NEXT: store ptr [[E]], ptr %dbg.param.p
define i32 @h(ptr %p) !dbg !30 {
    #dbg_declare(ptr %p, !31, !DIExpression(), !32)
  %x = load i32, ptr %p, !dbg !32
  %r = call i32 @_Z20sub_group_reduce_addi(i32 %x), !dbg !32
  ret i32 %r
}

; CHECK-DAG: ![[V]] = !DILocalVariable(name: "v"
; CHECK-DAG: ![[P]] = !DILocalVariable(name: "p"

!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!2, !3}
!sycl.kernels = !{!40}

!0 = distinct !DICompileUnit(language: DW_LANG_OpenCL, file: !1, producer: "test", isOptimized: false, runtimeVersion: 0, emissionKind: FullDebug)
!1 = !DIFile(filename: "k.cl", directory: "/")
!2 = !{i32 2, !"Debug Info Version", i32 3}
!3 = !{i32 7, !"Dwarf Version", i32 4}
!10 = distinct !DISubprogram(name: "k", scope: !1, file: !1, line: 1, type: !11, scopeLine: 1, spFlags: DISPFlagDefinition, unit: !0)
!11 = !DISubroutineType(types: !{null})
!12 = !DILocalVariable(name: "v", scope: !10, file: !1, line: 2, type: !13)
!13 = !DIBasicType(name: "int", size: 32, encoding: DW_ATE_signed)
!15 = !DILocation(line: 2, scope: !10)
!20 = !{i1 true}
!21 = !{i32 8}
!30 = distinct !DISubprogram(name: "h", scope: !1, file: !1, line: 5, type: !11, scopeLine: 5, spFlags: DISPFlagDefinition, unit: !0)
!31 = !DILocalVariable(name: "p", arg: 1, scope: !30, file: !1, line: 5, type: !13)
!32 = !DILocation(line: 5, scope: !30)
!40 = !{ptr @k}
