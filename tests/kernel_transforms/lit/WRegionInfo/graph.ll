; The shape of region graphs: nesting levels and parents, the values a
; target passes to the teams region it directly encloses, the taskwait that
; becomes a task, sections whose section pairs make no regions, master as a
; masked region, tile read as interchange, auto-vectorisation loops.
;
; RUN: zemyx-opt -passes='print<vpo-wrninfo>' -disable-output %s 2>&1 | FileCheck %s
; RUN: zemyx-opt -passes='print<vpo-wrninfo>' -vpo-paropt-parse-tile-as-interchange -disable-output %s 2>&1 | FileCheck %s --check-prefix=XCHG

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: Region graph of function 'none':
; CHECK-NOT: BEGIN
define void @none() {
  ret void
}

; CHECK-LABEL: Region graph of function 'nested':
; CHECK-NEXT: BEGIN PARALLEL ID={{[0-9]+}} {
; CHECK: EntryBB: %par
; CHECK-NEXT: ExitBB: %par.end
; CHECK:  {{^  }}BEGIN LOOP ID={{[0-9]+}} {
; CHECK: {{^    }}EntryBB: %loop
; CHECK: {{^  }}} END LOOP
; CHECK: {{^}}} END PARALLEL
define void @nested() {
entry:
  br label %par
par:
  %p = call token @llvm.directive.region.entry() [ "DIR.OMP.PARALLEL"() ]
  br label %loop
loop:
  %l = call token @llvm.directive.region.entry() [ "DIR.OMP.LOOP"() ]
  br label %loop.end
loop.end:
  call void @llvm.directive.region.exit(token %l) [ "DIR.OMP.END.LOOP"() ]
  br label %par.end
par.end:
  call void @llvm.directive.region.exit(token %p) [ "DIR.OMP.END.PARALLEL"() ]
  ret void
}

; CHECK-LABEL: Region graph of function 'taskwaits':
; CHECK: BEGIN TASK ID=
; CHECK: BEGIN TASK ID=
; CHECK: BEGIN TASKWAIT ID=
; CHECK: BEGIN TASKWAIT ID=
define void @taskwaits() {
entry:
  br label %a
a:
  %a.t = call token @llvm.directive.region.entry() [ "DIR.OMP.TASKWAIT"(), "QUAL.OMP.NOWAIT"() ]
  br label %a.e
a.e:
  call void @llvm.directive.region.exit(token %a.t) [ "DIR.OMP.END.TASKWAIT"() ]
  br label %b
b:
  %b.t = call token @llvm.directive.region.entry() [ "DIR.OMP.TASKWAIT"(), "QUAL.OMP.NOWAIT"(i1 1) ]
  br label %b.e
b.e:
  call void @llvm.directive.region.exit(token %b.t) [ "DIR.OMP.END.TASKWAIT"() ]
  br label %c
c:
  %c.t = call token @llvm.directive.region.entry() [ "DIR.OMP.TASKWAIT"(), "QUAL.OMP.NOWAIT"(i1 0) ]
  br label %c.e
c.e:
  call void @llvm.directive.region.exit(token %c.t) [ "DIR.OMP.END.TASKWAIT"() ]
  br label %d
d:
  %d.t = call token @llvm.directive.region.entry() [ "DIR.OMP.TASKWAIT"() ]
  br label %d.e
d.e:
  call void @llvm.directive.region.exit(token %d.t) [ "DIR.OMP.END.TASKWAIT"() ]
  ret void
}

; Two section pairs inside sections: one region with no children.
; CHECK-LABEL: Region graph of function 'sections':
; CHECK-NEXT: BEGIN SECTIONS ID={{[0-9]+}} {
; CHECK-NOT: BEGIN
; CHECK: } END SECTIONS
; CHECK-NOT: BEGIN
; CHECK-LABEL: Region graph of function 'master':
define void @sections() {
entry:
  br label %s
s:
  %s.t = call token @llvm.directive.region.entry() [ "DIR.OMP.SECTIONS"() ]
  br label %one
one:
  %one.t = call token @llvm.directive.region.entry() [ "DIR.OMP.SECTION"() ]
  br label %one.e
one.e:
  call void @llvm.directive.region.exit(token %one.t) [ "DIR.OMP.END.SECTION"() ]
  br label %two
two:
  %two.t = call token @llvm.directive.region.entry() [ "DIR.OMP.SECTION"() ]
  br label %two.e
two.e:
  call void @llvm.directive.region.exit(token %two.t) [ "DIR.OMP.END.SECTION"() ]
  br label %s.e
s.e:
  call void @llvm.directive.region.exit(token %s.t) [ "DIR.OMP.END.SECTIONS"() ]
  ret void
}

; CHECK-NEXT: BEGIN MASTER ID=
define void @master() {
entry:
  br label %m
m:
  %m.t = call token @llvm.directive.region.entry() [ "DIR.OMP.MASTER"() ]
  br label %m.e
m.e:
  call void @llvm.directive.region.exit(token %m.t) [ "DIR.OMP.END.MASTER"() ]
  ret void
}

; CHECK-LABEL: Region graph of function 'tile':
; CHECK-NEXT: BEGIN TILE ID=
; CHECK: SIZES clause (size=2)
; XCHG-LABEL: Region graph of function 'tile':
; XCHG-NEXT: BEGIN INTERCHANGE ID=
; XCHG: PERMUTATION clause (size=2)
define void @tile() {
entry:
  br label %t
t:
  %t.t = call token @llvm.directive.region.entry() [ "DIR.OMP.TILE"(), "QUAL.OMP.SIZES"(i32 4, i32 8) ]
  br label %t.e
t.e:
  call void @llvm.directive.region.exit(token %t.t) [ "DIR.OMP.END.TILE"() ]
  ret void
}

; CHECK-LABEL: Region graph of function 'autovec':
; CHECK-NEXT: BEGIN AUTO.VEC ID=
; CHECK: Loop is missing
define void @autovec() {
entry:
  br label %v
v:
  %v.t = call token @llvm.directive.region.entry() [ "DIR.VPO.AUTO.VEC"() ]
  br label %v.e
v.e:
  call void @llvm.directive.region.exit(token %v.t) [ "DIR.VPO.END.AUTO.VEC"() ]
  ret void
}

; The teams region directly inside the target takes its thread limit and
; number of teams; one inside a parallel region between takes nothing.
; CHECK-LABEL: Region graph of function 'teams':
; CHECK: BEGIN TARGET ID=
; CHECK: {{^  }}BEGIN TEAMS ID=
; CHECK-EMPTY:
; CHECK-NEXT: THREAD_LIMIT: i32 %lim
; CHECK: NUM_TEAMS: i16 %n
; CHECK: {{^  }}} END TEAMS
; CHECK: {{^  }}BEGIN PARALLEL ID=
; CHECK: {{^    }}BEGIN TEAMS ID=
; CHECK-NOT: THREAD_LIMIT: i32
; CHECK-NOT: NUM_TEAMS: i16
; CHECK: {{^    }}} END TEAMS
define void @teams(i32 %lim, i16 %n) {
entry:
  br label %tgt
tgt:
  %tgt.t = call token @llvm.directive.region.entry() [ "DIR.OMP.TARGET"(), "QUAL.OMP.THREAD_LIMIT:TEAMS"(i32 %lim), "QUAL.OMP.NUM_TEAMS"(i16 %n) ]
  br label %tm
tm:
  %tm.t = call token @llvm.directive.region.entry() [ "DIR.OMP.TEAMS"() ]
  br label %tm.e
tm.e:
  call void @llvm.directive.region.exit(token %tm.t) [ "DIR.OMP.END.TEAMS"() ]
  br label %par
par:
  %par.t = call token @llvm.directive.region.entry() [ "DIR.OMP.PARALLEL"() ]
  br label %tm2
tm2:
  %tm2.t = call token @llvm.directive.region.entry() [ "DIR.OMP.TEAMS"() ]
  br label %tm2.e
tm2.e:
  call void @llvm.directive.region.exit(token %tm2.t) [ "DIR.OMP.END.TEAMS"() ]
  br label %par.e
par.e:
  call void @llvm.directive.region.exit(token %par.t) [ "DIR.OMP.END.PARALLEL"() ]
  br label %tgt.e
tgt.e:
  call void @llvm.directive.region.exit(token %tgt.t) [ "DIR.OMP.END.TARGET"() ]
  ret void
}
