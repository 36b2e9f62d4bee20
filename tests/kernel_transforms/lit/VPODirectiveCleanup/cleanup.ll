; The clean-up removes every call of the two directive functions (also with
; unknown tags or no bundles: code generation cannot lower them), the
; element-size markers and the first fence of each block between a scan
; directive and its end; the function is marked free of directives and
; its CFG simplified (not an optnone one's). The result compiles. A
; function without any of these is not touched: its blocks stay apart.
; With the option set nothing is removed.
;
; RUN: zemyx-opt -S -passes=vpo-directive-cleanup %s | FileCheck %s
; RUN: zemyx-opt -passes=vpo-directive-cleanup %s -o - | llc -o /dev/null
; RUN: zemyx-opt -S -passes=vpo-directive-cleanup -disable-vpo-directive-cleanup %s | FileCheck %s --check-prefix=OFF

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare void @llvm.zemyx.directive.elementsize(ptr, i64)
declare void @llvm.zemyx.directive.elementsize.p1(ptr addrspace(1), i64)
declare void @use(i32)

; CHECK-LABEL: define void @simd(ptr %p, ptr addrspace(1) %q)
; CHECK-NOT: llvm.directive
; CHECK-NOT: elementsize
; CHECK-NOT: br label
; CHECK: call void @use(i32 1)
; CHECK: ret void
; OFF-LABEL: define void @simd(
; OFF: call void @llvm.zemyx.directive.elementsize
; OFF: call token @llvm.directive.region.entry()
define void @simd(ptr %p, ptr addrspace(1) %q) #0 {
entry:
  call void @llvm.zemyx.directive.elementsize(ptr %p, i64 4)
  call void @llvm.zemyx.directive.elementsize.p1(ptr addrspace(1) %q, i64 8)
  br label %begin
begin:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  br label %body
body:
  call void @use(i32 1)
  br label %end
end:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  br label %exit
exit:
  ret void
}

; The first fence of each block between the scan directive and its end
; goes; a second one in the same block and the one after the end stay.
; CHECK-LABEL: define void @scan(
; CHECK-NOT: llvm.directive
; CHECK: call void @use(i32 1)
; CHECK-NEXT: fence acquire
; CHECK-NEXT: call void @use(i32 2)
; CHECK-NEXT: call void @use(i32 3)
; CHECK-NEXT: fence seq_cst
; CHECK-NEXT: ret void
define void @scan() #0 {
entry:
  %s = call token @llvm.directive.region.entry() [ "DIR.OMP.SCAN"(), "QUAL.OMP.INCLUSIVE"() ]
  br label %first
first:
  fence release
  call void @use(i32 1)
  fence acquire
  br label %second
second:
  fence acq_rel
  call void @use(i32 2)
  br label %end
end:
  call void @llvm.directive.region.exit(token %s) [ "DIR.OMP.END.SCAN"() ]
  call void @use(i32 3)
  fence seq_cst
  ret void
}

; Calls code generation could not lower: an unknown tag, no bundles.
; CHECK-LABEL: define void @odd(
; CHECK-NOT: llvm.directive
; CHECK: ret void
define void @odd() {
  %u = call token @llvm.directive.region.entry() [ "DIR.SOMETHING.ELSE"(i32 1) ]
  %n = call token @llvm.directive.region.entry()
  call void @llvm.directive.region.exit(token %u)
  ret void
}

; An optnone function loses its directives as well (code generation needs
; that), but keeps its blocks.
; CHECK-LABEL: define void @quiet()
; CHECK-NOT: llvm.directive
; CHECK: br label %body
; CHECK: body:
; CHECK-NEXT: call void @use(i32 1)
; CHECK-NEXT: br label %end
define void @quiet() #1 {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"() ]
  br label %body
body:
  call void @use(i32 1)
  br label %end
end:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  ret void
}

; CHECK-LABEL: define void @plain()
; CHECK-SAME: #[[DONE:[0-9]+]]
; CHECK: br label %next
; CHECK: next:
define void @plain() #0 {
entry:
  call void @use(i32 1)
  br label %next
next:
  ret void
}

; CHECK: attributes #[[DONE]] = { "may-have-openmp-directive"="false" }
attributes #0 = { "may-have-openmp-directive"="true" }
attributes #1 = { noinline optnone }
