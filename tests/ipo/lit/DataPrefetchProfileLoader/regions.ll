; Innermost loops whose loads miss the cache at least 15% of the time get a
; prefetch region naming the loop-invariant bases of those loads.
; RUN: zemyx-opt -S -passes=data-prefetch-profile-loader \
; RUN:   -cache-misses-profile-file=%S/Inputs/misses.prof \
; RUN:   -all-loads-profile-file=%S/Inputs/loads.prof %s | FileCheck %s
; The directive clean-up removes the region where no loop optimiser reads it.
; RUN: zemyx-opt -S -passes='data-prefetch-profile-loader,function(vpo-directive-cleanup)' \
; RUN:   -cache-misses-profile-file=%S/Inputs/misses.prof \
; RUN:   -all-loads-profile-file=%S/Inputs/loads.prof %s | FileCheck %s --check-prefix=NONE
; With either profile missing nothing changes, not even a declaration.
; RUN: zemyx-opt -S -passes=data-prefetch-profile-loader \
; RUN:   -cache-misses-profile-file=%S/Inputs/misses.prof %s | FileCheck %s --check-prefix=NONE

@g = global [64 x float] zeroinitializer
@gp = global ptr null

; 15 of 100 qualifies (%a), 14 does not (%b); a global array and the
; global a pointer is loaded from; a pointer loaded inside the loop adds
; nothing, %a comes once, and a miss without an all-loads record (%c) is
; skipped.
; CHECK-LABEL: define float @good(
; CHECK: entry:
; CHECK-NEXT: %0 = call token @llvm.directive.region.entry() [ "DIR.PRAGMA.PREFETCH_LOOP"(), "QUAL.PRAGMA.ENABLE"(i32 1), "QUAL.PRAGMA.VAR"(ptr %a), "QUAL.PRAGMA.HINT"(i32 -1), "QUAL.PRAGMA.DISTANCE"(i32 -1), "QUAL.PRAGMA.VAR"(ptr @g), "QUAL.PRAGMA.HINT"(i32 -1), "QUAL.PRAGMA.DISTANCE"(i32 -1), "QUAL.PRAGMA.VAR"(ptr @gp), "QUAL.PRAGMA.HINT"(i32 -1), "QUAL.PRAGMA.DISTANCE"(i32 -1) ]
; CHECK-NEXT: br label %loop
; CHECK: exit:
; CHECK-NEXT: %s = phi float
; CHECK-NEXT: call void @llvm.directive.region.exit(token %0) [ "DIR.PRAGMA.END.PREFETCH_LOOP"() ]
; CHECK-NEXT: ret float %s
; NONE-NOT: PREFETCH
define float @good(ptr %a, ptr %b, ptr %c, ptr %pp, i64 %n) !dbg !10 {
entry:
  br label %loop, !dbg !11
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %acc = phi float [ 0.0, %entry ], [ %sum, %loop ]
  %pa = getelementptr float, ptr %a, i64 %i
  %va = load float, ptr %pa, !dbg !12
  %pb = getelementptr float, ptr %b, i64 %i
  %vb = load float, ptr %pb, !dbg !13
  %pg = getelementptr [64 x float], ptr @g, i64 0, i64 %i
  %vg = load float, ptr %pg, !dbg !14
  %base = load ptr, ptr @gp
  %pgp = getelementptr float, ptr %base, i64 %i
  %vgp = load float, ptr %pgp, !dbg !15
  %inner = load ptr, ptr %pp
  %vin = load float, ptr %inner, !dbg !16
  %pa2 = getelementptr float, ptr %a, i64 %n
  %va2 = load float, ptr %pa2, !dbg !17
  %vc = load float, ptr %c, !dbg !18
  %s1 = fadd float %va, %vb
  %s2 = fadd float %s1, %vg
  %s3 = fadd float %s2, %vgp
  %s4 = fadd float %s3, %vin
  %s5 = fadd float %s4, %va2
  %s6 = fadd float %s5, %vc
  %sum = fadd float %acc, %s6
  %i.next = add i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop, !dbg !11
exit:
  %s = phi float [ %sum, %loop ]
  ret float %s
}

; Counts beyond any percentage still qualify.
; CHECK-LABEL: define void @huge(
; CHECK: "QUAL.PRAGMA.VAR"(ptr %a)
define void @huge(ptr %a, i64 %n) !dbg !20 {
entry:
  br label %loop, !dbg !21
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr float, ptr %a, i64 %i
  %va = load volatile float, ptr %pa, !dbg !22
  %i.next = add i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop, !dbg !21
exit:
  ret void
}

; Two exiting blocks: no region.
; CHECK-LABEL: define void @two_exits(
; CHECK-NOT: region.entry
; CHECK: ret void
define void @two_exits(ptr %a, i64 %n, i1 %c) !dbg !30 {
entry:
  br label %loop, !dbg !31
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %latch ]
  %pa = getelementptr float, ptr %a, i64 %i
  %va = load volatile float, ptr %pa, !dbg !32
  br i1 %c, label %exit, label %latch, !dbg !31
latch:
  %i.next = add i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop, !dbg !31
exit:
  ret void
}

; Already under a loop directive: no second region.
; CHECK-LABEL: define void @under_directive(
; CHECK: DIR.OMP.SIMD
; CHECK-NOT: PREFETCH
; CHECK: ret void
define void @under_directive(ptr %a, i64 %n) !dbg !40 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %ph
ph:
  br label %loop, !dbg !41
loop:
  %i = phi i64 [ 0, %ph ], [ %i.next, %loop ]
  %pa = getelementptr float, ptr %a, i64 %i
  %va = load volatile float, ptr %pa, !dbg !42
  %i.next = add i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop, !dbg !41
exit:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; No start location (neither branch has one): no region.
; CHECK-LABEL: define void @no_start(
; CHECK-NOT: region.entry
; CHECK: ret void
define void @no_start(ptr %a, i64 %n) !dbg !50 {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %pa = getelementptr float, ptr %a, i64 %i
  %va = load volatile float, ptr %pa, !dbg !52
  %i.next = add i64 %i, 1
  %done = icmp eq i64 %i.next, %n
  br i1 %done, label %exit, label %loop
exit:
  ret void
}

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!2}
!0 = distinct !DICompileUnit(language: DW_LANG_C99, file: !1, emissionKind: LineTablesOnly)
!1 = !DIFile(filename: "k.cl", directory: "/")
!2 = !{i32 2, !"Debug Info Version", i32 3}
!10 = distinct !DISubprogram(name: "good", scope: !1, file: !1, line: 10, unit: !0, spFlags: DISPFlagDefinition)
!11 = !DILocation(line: 11, column: 1, scope: !10)
!12 = !DILocation(line: 12, column: 3, scope: !10)
!13 = !DILocation(line: 13, column: 3, scope: !10)
!14 = !DILocation(line: 14, column: 3, scope: !10)
!15 = !DILocation(line: 15, column: 3, scope: !10)
!16 = !DILocation(line: 16, column: 3, scope: !10)
!17 = !DILocation(line: 17, column: 3, scope: !10)
!18 = !DILocation(line: 18, column: 3, scope: !10)
!20 = distinct !DISubprogram(name: "huge", scope: !1, file: !1, line: 20, unit: !0, spFlags: DISPFlagDefinition)
!21 = !DILocation(line: 21, column: 1, scope: !20)
!22 = !DILocation(line: 22, column: 3, scope: !20)
!30 = distinct !DISubprogram(name: "two_exits", scope: !1, file: !1, line: 30, unit: !0, spFlags: DISPFlagDefinition)
!31 = !DILocation(line: 31, column: 1, scope: !30)
!32 = !DILocation(line: 32, column: 3, scope: !30)
!40 = distinct !DISubprogram(name: "under_directive", scope: !1, file: !1, line: 40, unit: !0, spFlags: DISPFlagDefinition)
!41 = !DILocation(line: 41, column: 1, scope: !40)
!42 = !DILocation(line: 42, column: 3, scope: !40)
!50 = distinct !DISubprogram(name: "no_start", scope: !1, file: !1, line: 50, unit: !0, spFlags: DISPFlagDefinition)
!52 = !DILocation(line: 52, column: 3, scope: !50)
