; The reports travel through bitcode: a first build inlines @leaf and writes
; its module with the reports; linked with a second file and built again
; with "KeepModuleReports" (and the external calls shown), the report prints the earlier inlining of @leaf
; under the new inlining of @later.
; RUN: zemyx-opt %s -passes='inlinereportsetup,inliner-wrapper' -inline-report=0x1C0 -o %t.first.bc
; RUN: llvm-link %t.first.bc %S/Inputs/round-trip-second.ll -o %t.linked.bc
; RUN: zemyx-opt %t.linked.bc -disable-output \
; RUN:   -passes='inlinereportsetup,inliner-wrapper,inlinereportemitter' -inline-report=0x41C0 2>&1 \
; RUN:   | FileCheck %s --match-full-lines
; Without "KeepModuleReports" the second build starts afresh.
; RUN: zemyx-opt %t.linked.bc -disable-output \
; RUN:   -passes='inlinereportsetup,inliner-wrapper,inlinereportemitter' -inline-report=0x40C0 2>&1 \
; RUN:   | FileCheck %s --check-prefix=FRESH --match-full-lines

source_filename = "first.c"

declare void @ext()
declare void @later()

define internal void @leaf() {
  call void @ext()
  ret void
}

define void @user() {
  call void @leaf()
  call void @later()
  ret void
}

; CHECK:      ---- Begin Inlining Report ---- (via metadata)
; CHECK:      COMPILE FUNC: user
; CHECK-NEXT:    -> INLINE: leaf {{.*}}
; CHECK-NEXT:       -> EXTERN: ext
; CHECK-NEXT:    -> INLINE: later {{.*}}
; CHECK-NEXT:       -> EXTERN: ext2
; CHECK:      ---- End Inlining Report ---- (via metadata)

; FRESH:      COMPILE FUNC: user
; FRESH-NEXT:    -> EXTERN: ext
; FRESH-NEXT:    -> INLINE: later {{.*}}
; FRESH-NEXT:       -> EXTERN: ext2
