; ModuleID = 'called_kernels.cl'
source_filename = "called_kernels.cl"
target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

@B.l = internal addrspace(3) global [64 x i32] undef, align 4, !dbg !0

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_kernel void @B(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out) #0 !dbg !22 !kernel_arg_addr_space !23 !kernel_arg_access_qual !24 !kernel_arg_type !25 !kernel_arg_base_type !25 !kernel_arg_type_qual !26 !kernel_arg_name !27 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %in, ptr %in.addr, align 8
    #dbg_declare(ptr %in.addr, !28, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !29)
  store ptr addrspace(1) %out, ptr %out.addr, align 8
    #dbg_declare(ptr %out.addr, !30, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !31)
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !dbg !32
  %1 = load ptr addrspace(1), ptr %out.addr, align 8, !dbg !32
  call spir_func void @__clang_ocl_kern_imp_B(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1) #3, !dbg !32
  ret void, !dbg !33
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_func void @__clang_ocl_kern_imp_B(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %out) #0 !dbg !2 !kernel_arg_addr_space !23 !kernel_arg_access_qual !24 !kernel_arg_type !25 !kernel_arg_base_type !25 !kernel_arg_type_qual !26 !kernel_arg_name !27 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  %i = alloca i64, align 8
  %n = alloca i64, align 8
  store ptr addrspace(1) %in, ptr %in.addr, align 8
    #dbg_declare(ptr %in.addr, !34, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !35)
  store ptr addrspace(1) %out, ptr %out.addr, align 8
    #dbg_declare(ptr %out.addr, !36, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !37)
    #dbg_declare(ptr %i, !38, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !42)
  %call = call spir_func i64 @_Z12get_local_idj(i32 noundef 0) #4, !dbg !43
  store i64 %call, ptr %i, align 8, !dbg !42
    #dbg_declare(ptr %n, !44, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !45)
  %call1 = call spir_func i64 @_Z14get_local_sizej(i32 noundef 0) #4, !dbg !46
  store i64 %call1, ptr %n, align 8, !dbg !45
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !dbg !47
  %call2 = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #4, !dbg !48
  %arrayidx = getelementptr inbounds nuw i32, ptr addrspace(1) %0, i64 %call2, !dbg !47
  %1 = load i32, ptr addrspace(1) %arrayidx, align 4, !dbg !47
  %2 = load i64, ptr %i, align 8, !dbg !49
  %arrayidx3 = getelementptr inbounds nuw [64 x i32], ptr addrspace(3) @B.l, i64 0, i64 %2, !dbg !50
  store i32 %1, ptr addrspace(3) %arrayidx3, align 4, !dbg !51
  call spir_func void @_Z7barrierj(i32 noundef 1) #5, !dbg !52
  %3 = load i64, ptr %n, align 8, !dbg !53
  %sub = sub i64 %3, 1, !dbg !54
  %4 = load i64, ptr %i, align 8, !dbg !55
  %sub4 = sub i64 %sub, %4, !dbg !56
  %arrayidx5 = getelementptr inbounds nuw [64 x i32], ptr addrspace(3) @B.l, i64 0, i64 %sub4, !dbg !57
  %5 = load i32, ptr addrspace(3) %arrayidx5, align 4, !dbg !57
  %6 = load ptr addrspace(1), ptr %out.addr, align 8, !dbg !58
  %call6 = call spir_func i64 @_Z13get_global_idj(i32 noundef 0) #4, !dbg !59
  %arrayidx7 = getelementptr inbounds nuw i32, ptr addrspace(1) %6, i64 %call6, !dbg !58
  store i32 %5, ptr addrspace(1) %arrayidx7, align 4, !dbg !60
  ret void, !dbg !61
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_kernel void @A(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %tmp, ptr addrspace(1) noundef align 4 %out) #0 !dbg !62 !kernel_arg_addr_space !65 !kernel_arg_access_qual !66 !kernel_arg_type !67 !kernel_arg_base_type !67 !kernel_arg_type_qual !68 !kernel_arg_name !69 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %tmp.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %in, ptr %in.addr, align 8
    #dbg_declare(ptr %in.addr, !70, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !71)
  store ptr addrspace(1) %tmp, ptr %tmp.addr, align 8
    #dbg_declare(ptr %tmp.addr, !72, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !73)
  store ptr addrspace(1) %out, ptr %out.addr, align 8
    #dbg_declare(ptr %out.addr, !74, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !75)
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !dbg !76
  %1 = load ptr addrspace(1), ptr %tmp.addr, align 8, !dbg !76
  %2 = load ptr addrspace(1), ptr %out.addr, align 8, !dbg !76
  call spir_func void @__clang_ocl_kern_imp_A(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, ptr addrspace(1) noundef align 4 %2) #3, !dbg !76
  ret void, !dbg !77
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_func void @__clang_ocl_kern_imp_A(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %tmp, ptr addrspace(1) noundef align 4 %out) #0 !dbg !78 !kernel_arg_addr_space !65 !kernel_arg_access_qual !66 !kernel_arg_type !67 !kernel_arg_base_type !67 !kernel_arg_type_qual !68 !kernel_arg_name !69 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %tmp.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %in, ptr %in.addr, align 8
    #dbg_declare(ptr %in.addr, !79, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !80)
  store ptr addrspace(1) %tmp, ptr %tmp.addr, align 8
    #dbg_declare(ptr %tmp.addr, !81, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !82)
  store ptr addrspace(1) %out, ptr %out.addr, align 8
    #dbg_declare(ptr %out.addr, !83, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !84)
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !dbg !85
  %1 = load ptr addrspace(1), ptr %tmp.addr, align 8, !dbg !86
  call spir_func void @__clang_ocl_kern_imp_B(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1) #3, !dbg !87
  call spir_func void @_Z7barrierj(i32 noundef 2) #5, !dbg !88
  %2 = load ptr addrspace(1), ptr %tmp.addr, align 8, !dbg !89
  %3 = load ptr addrspace(1), ptr %out.addr, align 8, !dbg !90
  call spir_func void @__clang_ocl_kern_imp_B(ptr addrspace(1) noundef align 4 %2, ptr addrspace(1) noundef align 4 %3) #3, !dbg !91
  ret void, !dbg !92
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_kernel void @C(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %tmp, ptr addrspace(1) noundef align 4 %out) #0 !dbg !93 !kernel_arg_addr_space !65 !kernel_arg_access_qual !66 !kernel_arg_type !67 !kernel_arg_base_type !67 !kernel_arg_type_qual !68 !kernel_arg_name !69 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %tmp.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %in, ptr %in.addr, align 8
    #dbg_declare(ptr %in.addr, !94, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !95)
  store ptr addrspace(1) %tmp, ptr %tmp.addr, align 8
    #dbg_declare(ptr %tmp.addr, !96, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !97)
  store ptr addrspace(1) %out, ptr %out.addr, align 8
    #dbg_declare(ptr %out.addr, !98, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !99)
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !dbg !100
  %1 = load ptr addrspace(1), ptr %tmp.addr, align 8, !dbg !100
  %2 = load ptr addrspace(1), ptr %out.addr, align 8, !dbg !100
  call spir_func void @__clang_ocl_kern_imp_C(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, ptr addrspace(1) noundef align 4 %2) #3, !dbg !100
  ret void, !dbg !101
}

; Function Attrs: convergent noinline norecurse nounwind optnone
define dso_local spir_func void @__clang_ocl_kern_imp_C(ptr addrspace(1) noundef align 4 %in, ptr addrspace(1) noundef align 4 %tmp, ptr addrspace(1) noundef align 4 %out) #0 !dbg !102 !kernel_arg_addr_space !65 !kernel_arg_access_qual !66 !kernel_arg_type !67 !kernel_arg_base_type !67 !kernel_arg_type_qual !68 !kernel_arg_name !69 {
entry:
  %in.addr = alloca ptr addrspace(1), align 8
  %tmp.addr = alloca ptr addrspace(1), align 8
  %out.addr = alloca ptr addrspace(1), align 8
  store ptr addrspace(1) %in, ptr %in.addr, align 8
    #dbg_declare(ptr %in.addr, !103, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !104)
  store ptr addrspace(1) %tmp, ptr %tmp.addr, align 8
    #dbg_declare(ptr %tmp.addr, !105, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !106)
  store ptr addrspace(1) %out, ptr %out.addr, align 8
    #dbg_declare(ptr %out.addr, !107, !DIExpression(DW_OP_constu, 0, DW_OP_swap, DW_OP_xderef), !108)
  %0 = load ptr addrspace(1), ptr %in.addr, align 8, !dbg !109
  %1 = load ptr addrspace(1), ptr %tmp.addr, align 8, !dbg !110
  %2 = load ptr addrspace(1), ptr %out.addr, align 8, !dbg !111
  call spir_func void @__clang_ocl_kern_imp_A(ptr addrspace(1) noundef align 4 %0, ptr addrspace(1) noundef align 4 %1, ptr addrspace(1) noundef align 4 %2) #3, !dbg !112
  ret void, !dbg !113
}

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z12get_local_idj(i32 noundef) #1

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z14get_local_sizej(i32 noundef) #1

; Function Attrs: convergent nounwind willreturn memory(none)
declare spir_func i64 @_Z13get_global_idj(i32 noundef) #1

; Function Attrs: convergent nounwind
declare spir_func void @_Z7barrierj(i32 noundef) #2

attributes #0 = { convergent noinline norecurse nounwind optnone "no-trapping-math"="true" "stack-protector-buffer-size"="8" "uniform-work-group-size"="false" }
attributes #1 = { convergent nounwind willreturn memory(none) "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #2 = { convergent nounwind "no-trapping-math"="true" "stack-protector-buffer-size"="8" }
attributes #3 = { convergent nounwind "uniform-work-group-size"="false" }
attributes #4 = { convergent nounwind willreturn memory(none) }
attributes #5 = { convergent nounwind }

!llvm.dbg.cu = !{!10}
!llvm.module.flags = !{!17, !18, !19}
!opencl.ocl.version = !{!20}
!opencl.spir.version = !{!20}
!llvm.ident = !{!21}

!0 = !DIGlobalVariableExpression(var: !1, expr: !DIExpression(DW_OP_constu, 3, DW_OP_swap, DW_OP_xderef))
!1 = distinct !DIGlobalVariable(name: "l", scope: !2, file: !3, line: 4, type: !14, isLocal: true, isDefinition: true)
!2 = distinct !DISubprogram(name: "B", linkageName: "__clang_ocl_kern_imp_B", scope: !3, file: !3, line: 3, type: !4, scopeLine: 3, flags: DIFlagPrototyped, spFlags: DISPFlagDefinition, unit: !10, retainedNodes: !13)
!3 = !DIFile(filename: "called_kernels.cl", directory: "", checksumkind: CSK_MD5, checksum: "d2f2a88e4b999f0b02b55af28ff388a9")
!4 = !DISubroutineType(cc: DW_CC_LLVM_DeviceKernel, types: !5)
!5 = !{null, !6, !9}
!6 = !DIDerivedType(tag: DW_TAG_pointer_type, baseType: !7, size: 64, dwarfAddressSpace: 1)
!7 = !DIDerivedType(tag: DW_TAG_const_type, baseType: !8)
!8 = !DIBasicType(name: "int", size: 32, encoding: DW_ATE_signed)
!9 = !DIDerivedType(tag: DW_TAG_pointer_type, baseType: !8, size: 64, dwarfAddressSpace: 1)
!10 = distinct !DICompileUnit(language: DW_LANG_OpenCL, file: !11, producer: "Debian clang version 22.1.8 (1~deb12u1)", isOptimized: false, runtimeVersion: 0, emissionKind: FullDebug, globals: !12, splitDebugInlining: false, nameTableKind: None)
!11 = !DIFile(filename: "<stdin>", directory: "", checksumkind: CSK_MD5, checksum: "d2f2a88e4b999f0b02b55af28ff388a9")
!12 = !{!0}
!13 = !{}
!14 = !DICompositeType(tag: DW_TAG_array_type, baseType: !8, size: 2048, elements: !15)
!15 = !{!16}
!16 = !DISubrange(count: 64)
!17 = !{i32 7, !"Dwarf Version", i32 5}
!18 = !{i32 2, !"Debug Info Version", i32 3}
!19 = !{i32 1, !"wchar_size", i32 4}
!20 = !{i32 3, i32 0}
!21 = !{!"Debian clang version 22.1.8 (1~deb12u1)"}
!22 = distinct !DISubprogram(name: "B", scope: !3, file: !3, line: 3, type: !4, scopeLine: 3, flags: DIFlagPrototyped, spFlags: DISPFlagDefinition, unit: !10, retainedNodes: !13)
!23 = !{i32 1, i32 1}
!24 = !{!"none", !"none"}
!25 = !{!"int*", !"int*"}
!26 = !{!"const", !""}
!27 = !{!"in", !"out"}
!28 = !DILocalVariable(name: "in", arg: 1, scope: !22, file: !3, line: 3, type: !6)
!29 = !DILocation(line: 3, column: 33, scope: !22)
!30 = !DILocalVariable(name: "out", arg: 2, scope: !22, file: !3, line: 3, type: !9)
!31 = !DILocation(line: 3, column: 49, scope: !22)
!32 = !DILocation(line: 3, column: 54, scope: !22)
!33 = !DILocation(line: 9, column: 1, scope: !22)
!34 = !DILocalVariable(name: "in", arg: 1, scope: !2, file: !3, line: 3, type: !6)
!35 = !DILocation(line: 3, column: 33, scope: !2)
!36 = !DILocalVariable(name: "out", arg: 2, scope: !2, file: !3, line: 3, type: !9)
!37 = !DILocation(line: 3, column: 49, scope: !2)
!38 = !DILocalVariable(name: "i", scope: !2, file: !3, line: 5, type: !39)
!39 = !DIDerivedType(tag: DW_TAG_typedef, name: "size_t", file: !40, line: 51, baseType: !41)
!40 = !DIFile(filename: "/usr/lib/llvm-22/lib/clang/22/include/opencl-c-base.h", directory: "", checksumkind: CSK_MD5, checksum: "be11a690c37450a0034f006875ffc62b")
!41 = !DIBasicType(name: "unsigned long", size: 64, encoding: DW_ATE_unsigned)
!42 = !DILocation(line: 5, column: 10, scope: !2)
!43 = !DILocation(line: 5, column: 14, scope: !2)
!44 = !DILocalVariable(name: "n", scope: !2, file: !3, line: 5, type: !39)
!45 = !DILocation(line: 5, column: 31, scope: !2)
!46 = !DILocation(line: 5, column: 35, scope: !2)
!47 = !DILocation(line: 6, column: 10, scope: !2)
!48 = !DILocation(line: 6, column: 13, scope: !2)
!49 = !DILocation(line: 6, column: 5, scope: !2)
!50 = !DILocation(line: 6, column: 3, scope: !2)
!51 = !DILocation(line: 6, column: 8, scope: !2)
!52 = !DILocation(line: 7, column: 3, scope: !2)
!53 = !DILocation(line: 8, column: 29, scope: !2)
!54 = !DILocation(line: 8, column: 31, scope: !2)
!55 = !DILocation(line: 8, column: 37, scope: !2)
!56 = !DILocation(line: 8, column: 35, scope: !2)
!57 = !DILocation(line: 8, column: 27, scope: !2)
!58 = !DILocation(line: 8, column: 3, scope: !2)
!59 = !DILocation(line: 8, column: 7, scope: !2)
!60 = !DILocation(line: 8, column: 25, scope: !2)
!61 = !DILocation(line: 9, column: 1, scope: !2)
!62 = distinct !DISubprogram(name: "A", scope: !3, file: !3, line: 11, type: !63, scopeLine: 11, flags: DIFlagPrototyped, spFlags: DISPFlagDefinition, unit: !10, retainedNodes: !13)
!63 = !DISubroutineType(cc: DW_CC_LLVM_DeviceKernel, types: !64)
!64 = !{null, !6, !9, !9}
!65 = !{i32 1, i32 1, i32 1}
!66 = !{!"none", !"none", !"none"}
!67 = !{!"int*", !"int*", !"int*"}
!68 = !{!"const", !"", !""}
!69 = !{!"in", !"tmp", !"out"}
!70 = !DILocalVariable(name: "in", arg: 1, scope: !62, file: !3, line: 11, type: !6)
!71 = !DILocation(line: 11, column: 33, scope: !62)
!72 = !DILocalVariable(name: "tmp", arg: 2, scope: !62, file: !3, line: 11, type: !9)
!73 = !DILocation(line: 11, column: 49, scope: !62)
!74 = !DILocalVariable(name: "out", arg: 3, scope: !62, file: !3, line: 11, type: !9)
!75 = !DILocation(line: 11, column: 66, scope: !62)
!76 = !DILocation(line: 11, column: 71, scope: !62)
!77 = !DILocation(line: 15, column: 1, scope: !62)
!78 = distinct !DISubprogram(name: "A", linkageName: "__clang_ocl_kern_imp_A", scope: !3, file: !3, line: 11, type: !63, scopeLine: 11, flags: DIFlagPrototyped, spFlags: DISPFlagDefinition, unit: !10, retainedNodes: !13)
!79 = !DILocalVariable(name: "in", arg: 1, scope: !78, file: !3, line: 11, type: !6)
!80 = !DILocation(line: 11, column: 33, scope: !78)
!81 = !DILocalVariable(name: "tmp", arg: 2, scope: !78, file: !3, line: 11, type: !9)
!82 = !DILocation(line: 11, column: 49, scope: !78)
!83 = !DILocalVariable(name: "out", arg: 3, scope: !78, file: !3, line: 11, type: !9)
!84 = !DILocation(line: 11, column: 66, scope: !78)
!85 = !DILocation(line: 12, column: 5, scope: !78)
!86 = !DILocation(line: 12, column: 9, scope: !78)
!87 = !DILocation(line: 12, column: 3, scope: !78)
!88 = !DILocation(line: 13, column: 3, scope: !78)
!89 = !DILocation(line: 14, column: 5, scope: !78)
!90 = !DILocation(line: 14, column: 10, scope: !78)
!91 = !DILocation(line: 14, column: 3, scope: !78)
!92 = !DILocation(line: 15, column: 1, scope: !78)
!93 = distinct !DISubprogram(name: "C", scope: !3, file: !3, line: 17, type: !63, scopeLine: 17, flags: DIFlagPrototyped, spFlags: DISPFlagDefinition, unit: !10, retainedNodes: !13)
!94 = !DILocalVariable(name: "in", arg: 1, scope: !93, file: !3, line: 17, type: !6)
!95 = !DILocation(line: 17, column: 33, scope: !93)
!96 = !DILocalVariable(name: "tmp", arg: 2, scope: !93, file: !3, line: 17, type: !9)
!97 = !DILocation(line: 17, column: 49, scope: !93)
!98 = !DILocalVariable(name: "out", arg: 3, scope: !93, file: !3, line: 17, type: !9)
!99 = !DILocation(line: 17, column: 66, scope: !93)
!100 = !DILocation(line: 17, column: 71, scope: !93)
!101 = !DILocation(line: 19, column: 1, scope: !93)
!102 = distinct !DISubprogram(name: "C", linkageName: "__clang_ocl_kern_imp_C", scope: !3, file: !3, line: 17, type: !63, scopeLine: 17, flags: DIFlagPrototyped, spFlags: DISPFlagDefinition, unit: !10, retainedNodes: !13)
!103 = !DILocalVariable(name: "in", arg: 1, scope: !102, file: !3, line: 17, type: !6)
!104 = !DILocation(line: 17, column: 33, scope: !102)
!105 = !DILocalVariable(name: "tmp", arg: 2, scope: !102, file: !3, line: 17, type: !9)
!106 = !DILocation(line: 17, column: 49, scope: !102)
!107 = !DILocalVariable(name: "out", arg: 3, scope: !102, file: !3, line: 17, type: !9)
!108 = !DILocation(line: 17, column: 66, scope: !102)
!109 = !DILocation(line: 18, column: 5, scope: !102)
!110 = !DILocation(line: 18, column: 9, scope: !102)
!111 = !DILocation(line: 18, column: 14, scope: !102)
!112 = !DILocation(line: 18, column: 3, scope: !102)
!113 = !DILocation(line: 19, column: 1, scope: !102)
