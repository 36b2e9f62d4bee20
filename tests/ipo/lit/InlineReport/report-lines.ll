; The object form of the inline report at the optimisation-report presets
; and with single bits: inlined calls with their copied children, calls that
; vanished while the body was copied (DELETE), external and indirect calls,
; calls with an inline attribute that stayed (MANUAL), suppressed calls,
; cross-file inlining, and the function order.
; RUN: zemyx-opt %s -disable-output -passes='inliner-wrapper,inlinereportemitter' \
; RUN:   -inline-report=0x200019 2>&1 | FileCheck %s --check-prefix=LOW \
; RUN:   --match-full-lines --strict-whitespace
; RUN: zemyx-opt %s -disable-output -passes='inliner-wrapper,inlinereportemitter' \
; RUN:   -inline-report=0x602819 2>&1 | FileCheck %s --check-prefix=MEDIUM \
; RUN:   --match-full-lines --strict-whitespace
; RUN: zemyx-opt %s -disable-output -passes='inliner-wrapper,inlinereportemitter' \
; RUN:   -inline-report=0x40F859 2>&1 | FileCheck %s --check-prefix=HIGH \
; RUN:   --match-full-lines --strict-whitespace
; RUN: zemyx-opt %s -disable-output -passes='inliner-wrapper,inlinereportemitter' \
; RUN:   -inline-report=0x1000019 2>&1 | FileCheck %s --check-prefix=XF
; Dead and live functions sorted together by name.
; RUN: zemyx-opt %s -disable-output -passes='inliner-wrapper,inlinereportemitter' \
; RUN:   -inline-report=0x2002019 2>&1 | FileCheck %s --check-prefix=SORTED
; The optimisation report's verbosity picks the level when the option is 0.
; RUN: zemyx-opt %s -disable-output -passes='inliner-wrapper,inlinereportemitter' \
; RUN:   -zemyx-opt-report=medium -zemyx-opt-report-phases=ipo 2>&1 \
; RUN:   | FileCheck %s --check-prefix=MEDIUM-PRESET
; At level 0 nothing prints; the tags that pair copied calls never stay.
; RUN: zemyx-opt %s -disable-output -passes='inliner-wrapper,inlinereportemitter' 2>&1 \
; RUN:   | FileCheck %s --check-prefix=NONE --allow-empty
; RUN: zemyx-opt %s -S -passes='inliner-wrapper' -inline-report=0x40F859 2>/dev/null \
; RUN:   | FileCheck %s --check-prefix=IR

source_filename = "t.c"
target triple = "x86_64-unknown-linux-gnu"

declare void @ext()
declare void @ext2()
declare void @llvm.assume(i1)
declare float @llvm.sqrt.f32(float)

define internal void @leaf(ptr %p, i1 %c) !srcmodule !20 {
entry:
  store i32 1, ptr %p
  br i1 %c, label %yes, label %no
yes:
  call void @ext(), !dbg !11
  br label %no
no:
  call void @ext2(), !dbg !12
  ret void
}

define internal void @manual(ptr %p) noinline inlinehint {
  store i32 2, ptr %p
  ret void
}

define void @k(ptr %p, ptr %fp, float %x) !dbg !5 !srcmodule !21 {
  call void @leaf(ptr %p, i1 false), !dbg !8
  call void @manual(ptr %p), !dbg !9
  call void @manual(ptr %p), !dbg !13, !InlRpt.Suppress !{}
  call void %fp(), !dbg !10
  call void @llvm.assume(i1 true)
  %s = call float @llvm.sqrt.f32(float %x)
  ret void
}

!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!3}
!0 = distinct !DICompileUnit(language: DW_LANG_C99, file: !1, emissionKind: FullDebug)
!1 = !DIFile(filename: "t.c", directory: "/src")
!3 = !{i32 2, !"Debug Info Version", i32 3}
!5 = distinct !DISubprogram(name: "k", scope: !1, file: !1, line: 1, type: !6, unit: !0, spFlags: DISPFlagDefinition)
!6 = !DISubroutineType(types: !7)
!7 = !{}
!8 = !DILocation(line: 5, column: 3, scope: !5)
!9 = !DILocation(line: 6, column: 3, scope: !5)
!10 = !DILocation(line: 7, column: 3, scope: !5)
!11 = !DILocation(line: 20, column: 5, scope: !5)
!12 = !DILocation(line: 21, column: 5, scope: !5)
!13 = !DILocation(line: 8, column: 3, scope: !5)
!20 = !{!"SourceModuleID: 1"}
!21 = !{!"SourceModuleID: 2"}

; LOW:---- Begin Inlining Report ----
; LOW-NEXT:COMPILE FUNC: manual
; LOW-EMPTY:
; LOW-NEXT:COMPILE FUNC: k
; LOW-NEXT:   -> INLINE: leaf t.c (5,3)
; LOW-NEXT:      -> DELETE: ext t.c (20,5)
; LOW-NEXT:   -> manual t.c (6,3)
; LOW-EMPTY:
; LOW-NEXT:---- End Inlining Report ------

; MEDIUM:---- Begin Inlining Report ----
; MEDIUM-NEXT:Option Values:
; MEDIUM-NEXT:  inline-threshold: 225
; MEDIUM-NEXT:  inlinehint-threshold: 325
; MEDIUM-NEXT:  inlinecold-threshold: 45
; MEDIUM-NEXT:  inlineoptsize-threshold: 50
; MEDIUM-EMPTY:
; MEDIUM-NEXT:DEAD STATIC FUNC: leaf
; MEDIUM-EMPTY:
; MEDIUM-NEXT:COMPILE FUNC: manual
; MEDIUM-EMPTY:
; MEDIUM-NEXT:COMPILE FUNC: k
; MEDIUM-NEXT:   -> INLINE: leaf t.c (5,3)
; MEDIUM-NEXT:      -> DELETE: ext t.c (20,5)
; MEDIUM-NEXT:   -> (MANUAL) manual t.c (6,3)
; MEDIUM-EMPTY:
; MEDIUM-NEXT:---- End Inlining Report ------

; HIGH:COMPILE FUNC: k
; HIGH-NEXT:   -> INLINE: leaf t.c (5,3) (-15005<=337)
; HIGH-NEXT:      -> DELETE: ext t.c (20,5)
; HIGH-NEXT:      -> EXTERN: ext2 t.c (21,5)
; HIGH-NEXT:   -> (MANUAL) manual t.c (6,3)
; HIGH-NEXT:   -> INDIRECT: t.c (7,3)
; HIGH-NEXT:   -> llvm.sqrt.f32 t.c
; HIGH-EMPTY:
; HIGH-NEXT:---- End Inlining Report ------

; XF: -> INLINE: (XF) leaf t.c (5,3)

; SORTED:      COMPILE FUNC: k
; SORTED:      DEAD STATIC FUNC: leaf
; SORTED-EMPTY:
; SORTED-NEXT: COMPILE FUNC: manual

; MEDIUM-PRESET: -> (MANUAL) manual t.c (6,3)

; NONE-NOT: Inlining Report

; IR-NOT: zemyx.inlrpt
