; The region dump: the BEGIN line and a blank line, the clause section
; (IMPLICIT and PEFECTLY_NESTED first, as written), the entry and exit
; blocks, nested regions two spaces deeper, the END line. Verbosity 0 leaves
; out what is absent, 1 shows every container the kind can have, 3 adds the
; block list.
;
; RUN: zemyx-opt -passes='print<vpo-wrninfo>' -vpo-wrninfo-print-verbosity=0 -disable-output %s 2>&1 | FileCheck %s --check-prefix=V0 --match-full-lines --strict-whitespace
; RUN: zemyx-opt -passes='print<vpo-wrninfo>' -vpo-wrninfo-print-verbosity=1 -disable-output %s 2>&1 | FileCheck %s --check-prefix=V1 --match-full-lines --strict-whitespace
; RUN: zemyx-opt -passes='print<vpo-wrninfo>' -vpo-wrninfo-print-verbosity=3 -disable-output %s 2>&1 | FileCheck %s --check-prefix=V3 --match-full-lines --strict-whitespace

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; V0-LABEL:Region graph of function 'plain':
; V0-NEXT:BEGIN TASKGROUP ID={{[0-9]+}} {
; V0-EMPTY:
; V0-NEXT:  EntryBB: %g
; V0-NEXT:  ExitBB: %g.e
; V0-EMPTY:
; V0-NEXT:  BEGIN BARRIER ID={{[0-9]+}} {
; V0-EMPTY:
; V0-NEXT:    EntryBB: %b
; V0-NEXT:    ExitBB: %b.e
; V0-EMPTY:
; V0-NEXT:  } END BARRIER ID={{[0-9]+}}
; V0-EMPTY:
; V0-NEXT:} END TASKGROUP ID={{[0-9]+}}
; V0-EMPTY:

; V1-LABEL:Region graph of function 'plain':
; V1-NEXT:BEGIN TASKGROUP ID={{[0-9]+}} {
; V1-EMPTY:
; V1-NEXT:  REDUCTION clause: UNSPECIFIED
; V1-NEXT:  ALLOCATE clause: UNSPECIFIED
; V1-EMPTY:
; V1-NEXT:  EntryBB: %g
; V1-NEXT:  ExitBB: %g.e
; V1-EMPTY:
; V1-NEXT:  BEGIN BARRIER ID={{[0-9]+}} {
; V1-EMPTY:
; V1-NEXT:    EntryBB: %b
; V1-NEXT:    ExitBB: %b.e
; V1-EMPTY:
; V1-NEXT:  } END BARRIER ID={{[0-9]+}}

; V3-LABEL:Region graph of function 'plain':
; V3:  ExitBB:{{ }}
; V3:g.e:{{.*}}
; V3:  BBSet is empty
; V3-EMPTY:
; V3-NEXT:  BEGIN BARRIER ID={{[0-9]+}} {
define void @plain() {
entry:
  br label %g
g:
  %g.t = call token @llvm.directive.region.entry() [ "DIR.OMP.TASKGROUP"() ]
  br label %b
b:
  %b.t = call token @llvm.directive.region.entry() [ "DIR.OMP.BARRIER"() ]
  br label %b.e
b.e:
  call void @llvm.directive.region.exit(token %b.t) [ "DIR.OMP.END.BARRIER"() ]
  br label %g.e
g.e:
  call void @llvm.directive.region.exit(token %g.t) [ "DIR.OMP.END.TASKGROUP"() ]
  ret void
}

; V0-LABEL:Region graph of function 'flags':
; V0-NEXT:BEGIN TASKGROUP ID={{[0-9]+}} {
; V0-EMPTY:
; V0-NEXT:  IMPLICIT: true
; V0-NEXT:  PEFECTLY_NESTED: true
; V0-NEXT:  REDUCTION clause (size=1): {{.*}}
; V0-EMPTY:
; V0-NEXT:  EntryBB: %g
define void @flags(ptr %x) {
entry:
  br label %g
g:
  %g.t = call token @llvm.directive.region.entry() [ "DIR.OMP.TASKGROUP"(), "QUAL.OMP.REDUCTION.ADD"(ptr %x), "QUAL.OMP.PERFECTLY.NESTED"(), "QUAL.OMP.IMPLICIT"() ]
  br label %g.e
g.e:
  call void @llvm.directive.region.exit(token %g.t) [ "DIR.OMP.END.TASKGROUP"() ]
  ret void
}

; An interop region without actions: its empty action container prints
; nothing, even when verbose.
; V1-LABEL:Region graph of function 'interop':
; V1-NEXT:BEGIN INTEROP ID={{[0-9]+}} {
; V1-NOT:clause (size=
; V1:  DEPEND clause: UNSPECIFIED
; V1-NEXT:  DEPARRAY: UNSPECIFIED
; V1-EMPTY:
; V1-NEXT:  EntryBB: %i
define void @interop() {
entry:
  br label %i
i:
  %i.t = call token @llvm.directive.region.entry() [ "DIR.OMP.INTEROP"() ]
  br label %i.e
i.e:
  call void @llvm.directive.region.exit(token %i.t) [ "DIR.OMP.END.INTEROP"() ]
  ret void
}
