; A SIMD region with an if clause runs as it is when the condition holds
; and as a copy limited to a SIMD length of 1 otherwise; regions without
; the clause, and other directives with one, stay as they are.
; RUN: zemyx-opt -S -passes=pragma-omp-simd-if %s | FileCheck %s
; RUN: zemyx-opt -disable-output -passes=pragma-omp-simd-if,verify %s

target triple = "x86_64-unknown-linux-gnu"

declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)

; CHECK-LABEL: define i32 @one(
; CHECK: br i1 %c, label %[[REGION:.*]], label %[[COPY:.*]]
; CHECK: [[REGION]]:
; CHECK-NEXT: call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 8) ]
; CHECK: end.after:
; CHECK-NEXT: %v.ver = phi i32 [ %v, %{{.*}} ], [ %v.clone, %{{.*}} ]
; CHECK: ret i32 %v.ver
; CHECK: [[COPY]]:
; CHECK-NEXT: call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 1) ]
; CHECK-NOT: QUAL.OMP.IF
define i32 @one(ptr %a, i1 %c) {
entry:
  br label %region
region:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.IF"(i1 %c), "QUAL.OMP.SIMDLEN"(i32 8) ]
  br label %body
body:
  %v = load i32, ptr %a
  store i32 1, ptr %a
  br label %end
end:
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  br label %exit
exit:
  ret i32 %v
}

; CHECK-LABEL: define void @unchanged(
; CHECK-NOT: br i1
; CHECK: "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4)
; CHECK: "DIR.OMP.PARALLEL"(), "QUAL.OMP.IF"(i1 %c)
; CHECK-NOT: clone
; CHECK: ret void
define void @unchanged(ptr %a, i1 %c) {
entry:
  %t = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.SIMDLEN"(i32 4) ]
  store i32 1, ptr %a
  call void @llvm.directive.region.exit(token %t) [ "DIR.OMP.END.SIMD"() ]
  br label %next
next:
  %p = call token @llvm.directive.region.entry() [ "DIR.OMP.PARALLEL"(), "QUAL.OMP.IF"(i1 %c) ]
  store i32 2, ptr %a
  call void @llvm.directive.region.exit(token %p) [ "DIR.OMP.END.PARALLEL"() ]
  ret void
}

; Two regions, each on its own condition, each with its own copy.
; CHECK-LABEL: define void @two(
; CHECK-DAG: br i1 %c1, label
; CHECK-DAG: br i1 %c2, label
; CHECK-COUNT-2: "QUAL.OMP.SIMDLEN"(i32 1)
define void @two(ptr %a, i1 %c1, i1 %c2) {
entry:
  br label %r1
r1:
  %t1 = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.IF"(i1 %c1) ]
  br label %b1
b1:
  store i32 1, ptr %a
  br label %e1
e1:
  call void @llvm.directive.region.exit(token %t1) [ "DIR.OMP.END.SIMD"() ]
  br label %r2
r2:
  %t2 = call token @llvm.directive.region.entry() [ "DIR.OMP.SIMD"(), "QUAL.OMP.IF"(i1 %c2) ]
  br label %b2
b2:
  store i32 2, ptr %a
  br label %e2
e2:
  call void @llvm.directive.region.exit(token %t2) [ "DIR.OMP.END.SIMD"() ]
  br label %exit
exit:
  ret void
}
