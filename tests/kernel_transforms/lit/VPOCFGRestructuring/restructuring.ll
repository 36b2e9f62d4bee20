; Every directive call starts a block of its own, followed by an
; unconditional branch. Split blocks are named after the directive being
; isolated and a counter that runs over the whole function (1, 2, ...). A
; directive already alone after a single predecessor stays where it is,
; except a begin of a region that is outlined later, which gets one empty
; block in front. A SIMD begin whose end is gone is erased with a warning;
; a parallel begin in the same state stays. Calls with an unknown tag are
; left alone.
;
; RUN: zemyx-opt -S -passes=vpo-cfg-restructuring %s 2>%t.err | FileCheck %s
; RUN: FileCheck %s --check-prefix=WARN < %t.err

target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare void @use(i32)

; Two directives in the entry block, with work between them.
; CHECK-LABEL: define void @counters(
; CHECK: entry:
; CHECK-NEXT: br label %DIR.OMP.SIMD.1
; CHECK: DIR.OMP.SIMD.1:
; CHECK-NEXT: %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
; CHECK-NEXT: br label %DIR.OMP.SIMD.2
; CHECK: DIR.OMP.SIMD.2:
; CHECK-NEXT: call void @use(i32 1)
; CHECK-NEXT: br label %DIR.OMP.END.SIMD.3
; CHECK: DIR.OMP.END.SIMD.3:
; CHECK-NEXT: call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
; CHECK-NEXT: br label %DIR.OMP.END.SIMD.4
; CHECK: DIR.OMP.END.SIMD.4:
; CHECK-NEXT: ret void
define void @counters() {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  call void @use(i32 1)
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Directives already alone after one predecessor: nothing changes for the
; SIMD pair; the parallel begin gets an empty block in front.
; CHECK-LABEL: define void @placed(
; CHECK: simd:
; CHECK-NEXT: %s = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
; CHECK-NEXT: br label %body
; CHECK: end:
; CHECK-NEXT: call void @llvm.directive.region.exit(token %s)
; CHECK-NEXT: br label %par
; CHECK: par:
; CHECK-NEXT: br label %DIR.OMP.PARALLEL.1
; CHECK: DIR.OMP.PARALLEL.1:
; CHECK-NEXT: %p = call token @llvm.directive.region.entry() [ "DIR.OMP.PARALLEL"() ]
; CHECK-NEXT: br label %pbody
; CHECK-NOT: DIR.OMP.PARALLEL.2
define void @placed() {
entry:
  br label %simd
simd:
  %s = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %body
body:
  call void @use(i32 2)
  br label %end
end:
  call void @llvm.directive.region.exit(token %s) [ "DIR.OMP.END.SIMD"() ]
  br label %par
par:
  %p = call token @llvm.directive.region.entry() [ "DIR.OMP.PARALLEL"() ]
  br label %pbody
pbody:
  call void @use(i32 3)
  br label %pend
pend:
  call void @llvm.directive.region.exit(token %p) [ "DIR.OMP.END.PARALLEL"() ]
  br label %done
done:
  ret void
}

; A directive first in a block with two predecessors is split off; a
; conditional branch after it is split off too. The branch that now ends
; the old block takes the debug location of what came before the
; directive.
; CHECK-LABEL: define void @merge(
; CHECK: join:
; CHECK-NEXT: br label %DIR.OMP.SIMD.1
; CHECK: DIR.OMP.SIMD.1:
; CHECK-NEXT: %t = call token @llvm.directive.region.entry()
; CHECK-NEXT: br label %DIR.OMP.SIMD.2
; CHECK: DIR.OMP.SIMD.2:
; CHECK-NEXT: br i1 %c, label %a, label %b
; CHECK: after:
; CHECK-NEXT: call void @use(i32 4), !dbg [[USE:![0-9]+]]
; CHECK-NEXT: br label %DIR.OMP.END.SIMD.3, !dbg [[USE]]
define void @merge(i1 %c) !dbg !4 {
entry:
  br i1 %c, label %left, label %join
left:
  br label %join
join:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br i1 %c, label %a, label %b
a:
  br label %after
b:
  br label %after
after:
  call void @use(i32 4), !dbg !7
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; Begins whose end is gone: the SIMD one goes, the parallel one stays, and
; a call with an unknown tag is left where it is.
; CHECK-LABEL: define void @orphans(
; CHECK-NOT: "DIR.OMP.SIMD"
; CHECK: call token @llvm.directive.region.entry() [ "DIR.OMP.PARALLEL"() ]
; CHECK: call token @llvm.directive.region.entry() [ "DIR.UNKNOWN"() ]
; CHECK-NEXT: call void @use(i32 5)
; WARN: warning: {{.*}}OpenMP simd loop does not have a reachable exit. : Enable debug option for location information.
define void @orphans() {
entry:
  br label %body
body:
  %s = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  %p = call token @llvm.directive.region.entry() [ "DIR.OMP.PARALLEL"() ]
  %u = call token @llvm.directive.region.entry() [ "DIR.UNKNOWN"() ]
  call void @use(i32 5)
  ret void
}

; With a location in the block, the message has no hint.
; CHECK-LABEL: define void @orphan_located(
; CHECK-NOT: "DIR.OMP.SIMD"
; CHECK: ret void
; WARN-NEXT: warning: {{.*}}OpenMP simd loop does not have a reachable exit.{{$}}
; WARN-NOT: warning
define void @orphan_located() !dbg !8 {
entry:
  br label %body
body:
  %s = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  call void @use(i32 6), !dbg !9
  ret void
}

!llvm.module.flags = !{!0}
!llvm.dbg.cu = !{!1}
!0 = !{i32 2, !"Debug Info Version", i32 3}
!1 = distinct !DICompileUnit(language: DW_LANG_C99, file: !2, emissionKind: FullDebug)
!2 = !DIFile(filename: "m.c", directory: "/")
!3 = !DISubroutineType(types: !{})
!4 = distinct !DISubprogram(name: "merge", scope: !2, file: !2, line: 1, type: !3, unit: !1, spFlags: DISPFlagDefinition)
!7 = !DILocation(line: 3, scope: !4)
!8 = distinct !DISubprogram(name: "orphan_located", scope: !2, file: !2, line: 10, type: !3, unit: !1, spFlags: DISPFlagDefinition)
!9 = !DILocation(line: 11, scope: !8)
