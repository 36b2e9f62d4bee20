; The setup pass gives every function with a body, and every declaration a
; reported call uses, a report, in module order; skipped intrinsic calls get
; none; the clone origin moves into the report; a second run replaces the
; reports in place and keeps the clone origin.
; RUN: zemyx-opt %s -S -passes=inlinereportsetup -inline-report=0x80 | FileCheck %s
; RUN: zemyx-opt %s -S -passes=inlinereportsetup,inlinereportsetup -inline-report=0x80 \
; RUN:   | FileCheck %s --check-prefix=TWICE
; Without the metadata form nothing changes.
; RUN: zemyx-opt %s -S -passes=inlinereportsetup -inline-report=0x40F859 \
; RUN:   | FileCheck %s --check-prefix=OFF
; RUN: zemyx-opt %s -S -passes=inlinereportsetup | FileCheck %s --check-prefix=OFF
; RUN: zemyx-opt %s -S -passes=inlinereportsetup -force-metadata-inline-report \
; RUN:   | FileCheck %s --check-prefix=FORCED

source_filename = "setup.c"

declare void @ext()
declare float @llvm.sqrt.f32(float)
declare void @llvm.lifetime.start.p0(ptr)
declare void @unused()

define internal void @callee() !function.clone.info !{!"foo"} {
  ret void
}

define void @caller(ptr %fp, float %x) {
  %a = alloca i32
  call void @llvm.lifetime.start.p0(ptr %a)
  call void @callee(), !dbg !10
  call void @ext()
  call void %fp()
  %s = call float @llvm.sqrt.f32(float %x)
  ret void
}

!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!3}
!0 = distinct !DICompileUnit(language: DW_LANG_C99, file: !1, emissionKind: FullDebug)
!1 = !DIFile(filename: "b.c", directory: "/src")
!3 = !{i32 2, !"Debug Info Version", i32 3}
!5 = distinct !DISubprogram(name: "caller", scope: !1, file: !1, line: 1, type: !6, unit: !0, spFlags: DISPFlagDefinition)
!6 = !DISubroutineType(types: !7)
!7 = !{}
!10 = !DILocation(line: 12, column: 7, scope: !5)

; CHECK: declare !zemyx.function.inlining.report [[EXT:![0-9]+]] void @ext()
; CHECK: declare !zemyx.function.inlining.report [[SQRT:![0-9]+]] float @llvm.sqrt.f32(float)
; CHECK: declare void @llvm.lifetime.start.p0(
; CHECK: declare void @unused()
; CHECK: define internal void @callee() !zemyx.function.inlining.report [[CALLEE:![0-9]+]] {
; CHECK: define void @caller(ptr %fp, float %x) !zemyx.function.inlining.report [[CALLER:![0-9]+]] {
; CHECK-NEXT: %a = alloca
; CHECK-NEXT: call void @llvm.lifetime.start.p0(ptr %a){{$}}
; CHECK-NEXT: call void @callee(), !dbg !{{[0-9]+}}, !zemyx.callsite.inlining.report [[CS1:![0-9]+]]
; CHECK-NEXT: call void @ext(), !zemyx.callsite.inlining.report [[CS2:![0-9]+]]
; CHECK-NEXT: call void %fp(), !zemyx.callsite.inlining.report [[CS3:![0-9]+]]
; CHECK-NEXT: call float @llvm.sqrt.f32(float %x), !zemyx.callsite.inlining.report [[CS4:![0-9]+]]
; CHECK: !zemyx.module.inlining.report = !{[[EXT]], [[SQRT]], [[CALLEE]], [[CALLER]]}
; CHECK: [[EXT]] = distinct !{!"zemyx.function.inlining.report", [[EXTNAME:![0-9]+]], null, [[MOD:![0-9]+]], [[NOTDEAD:![0-9]+]], [[DECL:![0-9]+]], [[LINKA:![0-9]+]], [[LANG:![0-9]+]], [[NOSUP:![0-9]+]], [[NOTCOMPACT:![0-9]+]], null, null, [[NOTPRINTED:![0-9]+]], [[NOCLONE:![0-9]+]]}
; CHECK: [[EXTNAME]] = !{!"name: ext"}
; CHECK: [[MOD]] = !{!"moduleName: setup.c"}
; CHECK: [[NOTDEAD]] = !{!"isDead: 0"}
; CHECK: [[DECL]] = !{!"isDeclaration: 1"}
; CHECK: [[LINKA]] = !{!"linkage: A"}
; CHECK: [[NOCLONE]] = !{!"cloneInfo: "}
; CHECK: [[CALLEE]] = distinct !{!"zemyx.function.inlining.report", [[CALLEENAME:![0-9]+]], null, [[MOD]], [[NOTDEAD]], [[DEF:![0-9]+]], [[LINKL:![0-9]+]], [[LANG]], [[NOSUP]], [[NOTCOMPACT]], null, null, [[NOTPRINTED]], [[CLONE:![0-9]+]]}
; CHECK: [[CALLEENAME]] = !{!"name: callee"}
; CHECK: [[LINKL]] = !{!"linkage: L"}
; CHECK: [[CLONE]] = !{!"cloneInfo: foo"}
; CHECK: [[CALLER]] = distinct !{!"zemyx.function.inlining.report", {{![0-9]+}}, [[LIST:![0-9]+]], [[MOD]], [[NOTDEAD]], [[DEF]], [[LINKA]], [[LANG]], [[NOSUP]], [[NOTCOMPACT]], null, null, [[NOTPRINTED]], [[NOCLONE]]}
; CHECK: [[LIST]] = distinct !{!"zemyx.callsites.inlining.report", [[CS1]], [[CS2]], [[CS3]], [[CS4]]}
; CHECK: [[CS1]] = distinct !{!"zemyx.callsite.inlining.report", [[CALLEENAME]], null, [[NOTINLINED:![0-9]+]], [[R44:![0-9]+]], [[COST:![0-9]+]], {{.*}}, !"line: 12 col: 7", [[MOD]], [[NOSUP]], {{.*}}, [[NOBROKER:![0-9]+]], {{![0-9]+}}, {{![0-9]+}}, {{![0-9]+}}}
; CHECK: [[R44]] = !{!"reason: 44"}
; CHECK: [[COST]] = !{!"inlineCost: -1"}
; CHECK: [[NOBROKER]] = !{!""}
; CHECK: [[CS2]] = distinct !{!"zemyx.callsite.inlining.report", [[EXTNAME]], null, [[NOTINLINED]], [[R53:![0-9]+]], [[COST]], {{.*}}, !"line: 0 col: 0",
; CHECK: [[R53]] = !{!"reason: 53"}
; CHECK: [[CS3]] = distinct !{!"zemyx.callsite.inlining.report", [[NONAME:![0-9]+]], null, [[NOTINLINED]], [[R54:![0-9]+]],
; CHECK: [[NONAME]] = !{!"name: "}
; CHECK: [[R54]] = !{!"reason: 54"}
; CHECK: [[CS4]] = distinct !{!"zemyx.callsite.inlining.report", {{![0-9]+}}, null, [[NOTINLINED]], [[R60:![0-9]+]],
; CHECK: [[R60]] = !{!"reason: 60"}
; CHECK-NOT: function.clone.info

; TWICE: !zemyx.module.inlining.report = !{![[#]], ![[#]], ![[#]], ![[#]]}
; TWICE-NOT: function.clone.info
; TWICE: !{!"cloneInfo: foo"}

; OFF-NOT: inlining.report
; OFF: !function.clone.info
; OFF-NOT: inlining.report

; FORCED: !zemyx.module.inlining.report = !{![[#]], ![[#]], ![[#]], ![[#]]}
