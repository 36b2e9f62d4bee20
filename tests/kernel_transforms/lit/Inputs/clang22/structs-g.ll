; ModuleID = 'structs.cl'
source_filename = "structs.cl"
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

%struct.particle = type { <4 x float>, <4 x float>, i32, [12 x i8] }
%struct.node = type { ptr addrspace(1), i32 }

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_kernel void @step(ptr addrspace(1) noundef align 16 %p, float noundef %dt) #0 !dbg !7 !kernel_arg_addr_space !26 !kernel_arg_access_qual !27 !kernel_arg_type !28 !kernel_arg_base_type !28 !kernel_arg_type_qual !29 !kernel_arg_name !30 {
entry:
  %p.addr = alloca ptr addrspace(1), align 8
  %dt.addr = alloca float, align 4
  store ptr addrspace(1) %p, ptr %p.addr, align 8
    #dbg_declare(ptr %p.addr, !31, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !32)
  store float %dt, ptr %dt.addr, align 4
    #dbg_declare(ptr %dt.addr, !33, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !34)
  %0 = load ptr addrspace(1), ptr %p.addr, align 8, !dbg !35
  %1 = load float, ptr %dt.addr, align 4, !dbg !35
  call spir_func void @__clang_ocl_kern_imp_step(ptr addrspace(1) noundef align 16 %0, float noundef %1) #4, !dbg !35
  ret void, !dbg !36
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_func void @__clang_ocl_kern_imp_step(ptr addrspace(1) noundef align 16 %p, float noundef %dt) #0 !dbg !37 !kernel_arg_addr_space !26 !kernel_arg_access_qual !27 !kernel_arg_type !28 !kernel_arg_base_type !28 !kernel_arg_type_qual !29 !kernel_arg_name !30 {
entry:
  %p.addr = alloca ptr addrspace(1), align 8
  %dt.addr = alloca float, align 4
  %i = alloca i64, align 8
  %q = alloca %struct.particle, align 16
  store ptr addrspace(1) %p, ptr %p.addr, align 8
    #dbg_declare(ptr %p.addr, !38, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !39)
  store float %dt, ptr %dt.addr, align 4
    #dbg_declare(ptr %dt.addr, !40, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !41)
    #dbg_declare(ptr %i, !42, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !45)
  %call = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #5, !dbg !46
  store i64 %call, ptr %i, align 8, !dbg !45
    #dbg_declare(ptr %q, !47, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !48)
  %0 = load ptr addrspace(1), ptr %p.addr, align 8, !dbg !49
  %1 = load i64, ptr %i, align 8, !dbg !50
  %arrayidx = getelementptr inbounds nuw %struct.particle, ptr addrspace(1) %0, i64 %1, !dbg !49
  call void @llvm.memcpy.p0.p1.i64(ptr align 16 %q, ptr addrspace(1) align 16 %arrayidx, i64 48, i1 false), !dbg !49
  %vel = getelementptr inbounds nuw %struct.particle, ptr %q, i32 0, i32 1, !dbg !51
  %2 = load <4 x float>, ptr %vel, align 16, !dbg !51
  %3 = load float, ptr %dt.addr, align 4, !dbg !52
  %splat.splatinsert = insertelement <4 x float> poison, float %3, i64 0, !dbg !52
  %splat.splat = shufflevector <4 x float> %splat.splatinsert, <4 x float> poison, <4 x i32> zeroinitializer, !dbg !52
  %pos = getelementptr inbounds nuw %struct.particle, ptr %q, i32 0, i32 0, !dbg !53
  %4 = load <4 x float>, ptr %pos, align 16, !dbg !54
  %5 = call <4 x float> @llvm.fmuladd.v4f32(<4 x float> %2, <4 x float> %splat.splat, <4 x float> %4), !dbg !54
  store <4 x float> %5, ptr %pos, align 16, !dbg !54
  %id = getelementptr inbounds nuw %struct.particle, ptr %q, i32 0, i32 2, !dbg !55
  %6 = load i32, ptr %id, align 16, !dbg !56
  %add = add nsw i32 %6, 1, !dbg !56
  store i32 %add, ptr %id, align 16, !dbg !56
  %7 = load ptr addrspace(1), ptr %p.addr, align 8, !dbg !57
  %8 = load i64, ptr %i, align 8, !dbg !58
  %arrayidx1 = getelementptr inbounds nuw %struct.particle, ptr addrspace(1) %7, i64 %8, !dbg !57
  call void @llvm.memcpy.p1.p0.i64(ptr addrspace(1) align 16 %arrayidx1, ptr align 16 %q, i64 48, i1 false), !dbg !59
  ret void, !dbg !60
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_kernel void @walk(ptr addrspace(1) noundef align 8 %head, ptr addrspace(1) noundef align 4 %sum) #0 !dbg !61 !kernel_arg_addr_space !73 !kernel_arg_access_qual !27 !kernel_arg_type !74 !kernel_arg_base_type !75 !kernel_arg_type_qual !76 !kernel_arg_name !77 {
entry:
  %head.addr = alloca ptr addrspace(1), align 8
  %sum.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %head, ptr %head.addr, align 8
    #dbg_declare(ptr %head.addr, !78, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !79)
  store ptr addrspace(1) %sum, ptr %sum.addr, align 8
    #dbg_declare(ptr %sum.addr, !80, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !81)
  %0 = load ptr addrspace(1), ptr %head.addr, align 8, !dbg !82
  %1 = load ptr addrspace(1), ptr %sum.addr, align 8, !dbg !82
  call spir_func void @__clang_ocl_kern_imp_walk(ptr addrspace(1) noundef align 8 %0, ptr addrspace(1) noundef align 4 %1) #4, !dbg !82
  ret void, !dbg !83
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_func void @__clang_ocl_kern_imp_walk(ptr addrspace(1) noundef align 8 %head, ptr addrspace(1) noundef align 4 %sum) #0 !dbg !84 !kernel_arg_addr_space !73 !kernel_arg_access_qual !27 !kernel_arg_type !74 !kernel_arg_base_type !75 !kernel_arg_type_qual !76 !kernel_arg_name !77 {
entry:
  %head.addr = alloca ptr addrspace(1), align 8
  %sum.addr = alloca ptr addrspace(1), align 8
  %s = alloca i32, align 4
  %n = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %head, ptr %head.addr, align 8
    #dbg_declare(ptr %head.addr, !85, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !86)
  store ptr addrspace(1) %sum, ptr %sum.addr, align 8
    #dbg_declare(ptr %sum.addr, !87, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !88)
    #dbg_declare(ptr %s, !89, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !90)
  store i32 0, ptr %s, align 4, !dbg !90
    #dbg_declare(ptr %n, !91, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !93)
  %0 = load ptr addrspace(1), ptr %head.addr, align 8, !dbg !94
  store ptr addrspace(1) %0, ptr %n, align 8, !dbg !93
  br label %for.cond, !dbg !95

for.cond:                                         ; preds = %for.inc, %entry
  %1 = load ptr addrspace(1), ptr %n, align 8, !dbg !96
  %tobool = icmp ne ptr addrspace(1) %1, addrspacecast (ptr addrspace(4) null to ptr addrspace(1)), !dbg !98
  br i1 %tobool, label %for.body, label %for.end, !dbg !98

for.body:                                         ; preds = %for.cond
  %2 = load ptr addrspace(1), ptr %n, align 8, !dbg !99
  %value = getelementptr inbounds nuw %struct.node, ptr addrspace(1) %2, i32 0, i32 1, !dbg !100
  %3 = load i32, ptr addrspace(1) %value, align 8, !dbg !100
  %4 = load i32, ptr %s, align 4, !dbg !101
  %add = add nsw i32 %4, %3, !dbg !101
  store i32 %add, ptr %s, align 4, !dbg !101
  br label %for.inc, !dbg !102

for.inc:                                          ; preds = %for.body
  %5 = load ptr addrspace(1), ptr %n, align 8, !dbg !103
  %next = getelementptr inbounds nuw %struct.node, ptr addrspace(1) %5, i32 0, i32 0, !dbg !104
  %6 = load ptr addrspace(1), ptr addrspace(1) %next, align 8, !dbg !104
  store ptr addrspace(1) %6, ptr %n, align 8, !dbg !105
  br label %for.cond, !dbg !106, !llvm.loop !107

for.end:                                          ; preds = %for.cond
  %7 = load i32, ptr %s, align 4, !dbg !109
  %8 = load ptr addrspace(1), ptr %sum.addr, align 8, !dbg !110
  store i32 %7, ptr addrspace(1) %8, align 4, !dbg !111
  ret void, !dbg !112
}

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z13get_global_idj(i32 noundef) #1

; Function Attrs: nocallback nofree nounwind willreturn memory(argmem: readwrite)
declare void @llvm.memcpy.p0.p1.i64(ptr noalias writeonly captures(none), ptr addrspace(1) noalias readonly captures(none), i64, i1 immarg) #2

; Function Attrs: nocallback nocreateundeforpoison nofree nosync nounwind speculatable willreturn memory(none)
declare <4 x float> @llvm.fmuladd.v4f32(<4 x float>, <4 x float>, <4 x float>) #3

; Function Attrs: nocallback nofree nounwind willreturn memory(argmem: readwrite)
declare void @llvm.memcpy.p1.p0.i64(ptr addrspace(1) noalias writeonly captures(none), ptr noalias readonly captures(none), i64, i1 immarg) #2

attributes #0 = { convergent noinline norecurse nounwind optnone "no-trapping-math"="true" "stack-protector-buffer-size"="8" "uniform-work-group-size"="false" }
attributes #1 = { convergent nounwind willreturn memory(none) "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #2 = { nocallback nofree nounwind willreturn memory(argmem: readwrite) }
attributes #3 = { nocallback nocreateundeforpoison nofree nosync nounwind speculatable willreturn memory(none) }
attributes #4 = { convergent nounwind "uniform-work-group-size"="false" }
attributes #5 = { convergent nounwind willreturn memory(none) }

!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!2, !3, !4}
!opencl.ocl.version = !{!5}
!opencl.spir.version = !{!5}
!llvm.ident = !{!6}

!0 = distinct !DICompileUnit(language: DW_LANG_OpenCL, file: !1, producer: "Debian clang version 22.1.8 (1~deb12u1)", isOptimized: false, runtimeVersion: 0, emissionKind: FullDebug, splitDebugInlining: false, nameTableKind: None)
!1 = !DIFile(filename: "<stdin>", directory: "", checksumkind: CSK_MD5, checksum: "75b88ce2979b1a23dffe9801e364d3d4")
!2 = !{i32 7, !"Dwarf Version", i32 5}
!3 = !{i32 2, !"Debug Info Version", i32 3}
!4 = !{i32 1, !"wchar_size", i32 4}
!5 = !{i32 3, i32 0}
!6 = !{!"Debian clang version 22.1.8 (1~deb12u1)"}
!7 = distinct !DISubprogram(name: "step", scope: !8, file: !8, line: 5, type: !9, scopeLine: 5, flags: DIFlagPrototyped, spFlags: DISPFlagDefinition, unit: !0, retainedNodes: !25)
!8 = !DIFile(filename: "structs.cl", directory: "", checksumkind: CSK_MD5, checksum: "75b88ce2979b1a23dffe9801e364d3d4")
!9 = !DISubroutineType(cc: DW_CC_LLVM_DeviceKernel, types: !10)
!10 = !{null, !11, !19}
!11 = !DIDerivedType(tag: DW_TAG_pointer_type, baseType: !12, size: 64, dwarfAddressSpace: 1)
!12 = !DIDerivedType(tag: DW_TAG_typedef, name: "particle", file: !8, line: 3, baseType: !13)
!13 = distinct !DICompositeType(tag: DW_TAG_structure_type, file: !8, line: 3, size: 384, elements: !14)
!14 = !{!15, !22, !23}
!15 = !DIDerivedType(tag: DW_TAG_member, name: "pos", scope: !13, file: !8, line: 3, baseType: !16, size: 128)
!16 = !DIDerivedType(tag: DW_TAG_typedef, name: "float4", file: !17, line: 118, baseType: !18)
!17 = !DIFile(filename: "/usr/lib/llvm-22/lib/clang/22/include/opencl-c-base.h", directory: "", checksumkind: CSK_MD5, checksum: "be11a690c37450a0034f006875ffc62b")
!18 = !DICompositeType(tag: DW_TAG_array_type, baseType: !19, size: 128, flags: DIFlagVector, elements: !20)
!19 = !DIBasicType(name: "float", size: 32, encoding: DW_ATE_float)
!20 = !{!21}
!21 = !DISubrange(count: 4)
!22 = !DIDerivedType(tag: DW_TAG_member, name: "vel", scope: !13, file: !8, line: 3, baseType: !16, size: 128, offset: 128)
!23 = !DIDerivedType(tag: DW_TAG_member, name: "id", scope: !13, file: !8, line: 3, baseType: !24, size: 32, offset: 256)
!24 = !DIBasicType(name: "int", size: 32, encoding: DW_ATE_signed)
!25 = !{}
!26 = !{i32 1, i32 0}
!27 = !{!"none", !"none"}
!28 = !{!"particle*", !"float"}
!29 = !{!"", !""}
!30 = !{!"p", !"dt"}
!31 = !DILocalVariable(name: "p", arg: 1, scope: !7, file: !8, line: 5, type: !11)
!32 = !DILocation(line: 5, column: 35, scope: !7)
!33 = !DILocalVariable(name: "dt", arg: 2, scope: !7, file: !8, line: 5, type: !19)
!34 = !DILocation(line: 5, column: 44, scope: !7)
!35 = !DILocation(line: 5, column: 48, scope: !7)
!36 = !DILocation(line: 11, column: 1, scope: !7)
!37 = distinct !DISubprogram(name: "step", linkageName: "__clang_ocl_kern_imp_step", scope: !8, file: !8, line: 5, type: !9, scopeLine: 5, flags: DIFlagPrototyped, spFlags: DISPFlagDefinition, unit: !0, retainedNodes: !25)
!38 = !DILocalVariable(name: "p", arg: 1, scope: !37, file: !8, line: 5, type: !11)
!39 = !DILocation(line: 5, column: 35, scope: !37)
!40 = !DILocalVariable(name: "dt", arg: 2, scope: !37, file: !8, line: 5, type: !19)
!41 = !DILocation(line: 5, column: 44, scope: !37)
!42 = !DILocalVariable(name: "i", scope: !37, file: !8, line: 6, type: !43)
!43 = !DIDerivedType(tag: DW_TAG_typedef, name: "size_t", file: !17, line: 51, baseType: !44)
!44 = !DIBasicType(name: "unsigned long", size: 64, encoding: DW_ATE_unsigned)
!45 = !DILocation(line: 6, column: 10, scope: !37)
!46 = !DILocation(line: 6, column: 14, scope: !37)
!47 = !DILocalVariable(name: "q", scope: !37, file: !8, line: 7, type: !12)
!48 = !DILocation(line: 7, column: 12, scope: !37)
!49 = !DILocation(line: 7, column: 16, scope: !37)
!50 = !DILocation(line: 7, column: 18, scope: !37)
!51 = !DILocation(line: 8, column: 14, scope: !37)
!52 = !DILocation(line: 8, column: 20, scope: !37)
!53 = !DILocation(line: 8, column: 5, scope: !37)
!54 = !DILocation(line: 8, column: 9, scope: !37)
!55 = !DILocation(line: 9, column: 5, scope: !37)
!56 = !DILocation(line: 9, column: 8, scope: !37)
!57 = !DILocation(line: 10, column: 3, scope: !37)
!58 = !DILocation(line: 10, column: 5, scope: !37)
!59 = !DILocation(line: 10, column: 10, scope: !37)
!60 = !DILocation(line: 11, column: 1, scope: !37)
!61 = distinct !DISubprogram(name: "walk", scope: !8, file: !8, line: 15, type: !62, scopeLine: 15, flags: DIFlagPrototyped, spFlags: DISPFlagDefinition, unit: !0, retainedNodes: !25)
!62 = !DISubroutineType(cc: DW_CC_LLVM_DeviceKernel, types: !63)
!63 = !{null, !64, !72}
!64 = !DIDerivedType(tag: DW_TAG_pointer_type, baseType: !65, size: 64, dwarfAddressSpace: 1)
!65 = !DIDerivedType(tag: DW_TAG_const_type, baseType: !66)
!66 = !DIDerivedType(tag: DW_TAG_typedef, name: "node", file: !8, line: 13, baseType: !67)
!67 = distinct !DICompositeType(tag: DW_TAG_structure_type, name: "node", file: !8, line: 13, size: 128, elements: !68)
!68 = !{!69, !71}
!69 = !DIDerivedType(tag: DW_TAG_member, name: "next", scope: !67, file: !8, line: 13, baseType: !70, size: 64)
!70 = !DIDerivedType(tag: DW_TAG_pointer_type, baseType: !67, size: 64, dwarfAddressSpace: 1)
!71 = !DIDerivedType(tag: DW_TAG_member, name: "value", scope: !67, file: !8, line: 13, baseType: !24, size: 32, offset: 64)
!72 = !DIDerivedType(tag: DW_TAG_pointer_type, baseType: !24, size: 64, dwarfAddressSpace: 1)
!73 = !{i32 1, i32 1}
!74 = !{!"node*", !"int*"}
!75 = !{!"struct node*", !"int*"}
!76 = !{!"const", !""}
!77 = !{!"head", !"sum"}
!78 = !DILocalVariable(name: "head", arg: 1, scope: !61, file: !8, line: 15, type: !64)
!79 = !DILocation(line: 15, column: 37, scope: !61)
!80 = !DILocalVariable(name: "sum", arg: 2, scope: !61, file: !8, line: 15, type: !72)
!81 = !DILocation(line: 15, column: 55, scope: !61)
!82 = !DILocation(line: 15, column: 60, scope: !61)
!83 = !DILocation(line: 20, column: 1, scope: !61)
!84 = distinct !DISubprogram(name: "walk", linkageName: "__clang_ocl_kern_imp_walk", scope: !8, file: !8, line: 15, type: !62, scopeLine: 15, flags: DIFlagPrototyped, spFlags: DISPFlagDefinition, unit: !0, retainedNodes: !25)
!85 = !DILocalVariable(name: "head", arg: 1, scope: !84, file: !8, line: 15, type: !64)
!86 = !DILocation(line: 15, column: 37, scope: !84)
!87 = !DILocalVariable(name: "sum", arg: 2, scope: !84, file: !8, line: 15, type: !72)
!88 = !DILocation(line: 15, column: 55, scope: !84)
!89 = !DILocalVariable(name: "s", scope: !84, file: !8, line: 16, type: !24)
!90 = !DILocation(line: 16, column: 7, scope: !84)
!91 = !DILocalVariable(name: "n", scope: !92, file: !8, line: 17, type: !64)
!92 = distinct !DILexicalBlock(scope: !84, file: !8, line: 17, column: 3)
!93 = !DILocation(line: 17, column: 27, scope: !92)
!94 = !DILocation(line: 17, column: 31, scope: !92)
!95 = !DILocation(line: 17, column: 8, scope: !92)
!96 = !DILocation(line: 17, column: 37, scope: !97)
!97 = distinct !DILexicalBlock(scope: !92, file: !8, line: 17, column: 3)
!98 = !DILocation(line: 17, column: 3, scope: !92)
!99 = !DILocation(line: 18, column: 10, scope: !97)
!100 = !DILocation(line: 18, column: 13, scope: !97)
!101 = !DILocation(line: 18, column: 7, scope: !97)
!102 = !DILocation(line: 18, column: 5, scope: !97)
!103 = !DILocation(line: 17, column: 44, scope: !97)
!104 = !DILocation(line: 17, column: 47, scope: !97)
!105 = !DILocation(line: 17, column: 42, scope: !97)
!106 = !DILocation(line: 17, column: 3, scope: !97)
!107 = distinct !{!107, !98, !108}
!108 = !DILocation(line: 18, column: 13, scope: !92)
!109 = !DILocation(line: 19, column: 10, scope: !84)
!110 = !DILocation(line: 19, column: 4, scope: !84)
!111 = !DILocation(line: 19, column: 8, scope: !84)
!112 = !DILocation(line: 20, column: 1, scope: !84)
