; Loads of a local descriptor's fields take the constant of the one store
; that writes exactly their bytes and dominates them.
; RUN: zemyx-opt -S -passes='require<dopevectortype>,function(dopevectorconstprop)' \
; RUN:   -early-dope-vector-local-const-prop %s | FileCheck %s
; The name the kernel pipelines give it parses as the pass, not its stand-in.
; RUN: zemyx-opt -S -passes='require<dopevectortype>,function(dopevector-constprop)' \
; RUN:   -early-dope-vector-local-const-prop %s | FileCheck %s
; Off by default, and without the cached descriptor table: nothing changes.
; RUN: zemyx-opt -S -passes='require<dopevectortype>,function(dopevectorconstprop)' %s \
; RUN:   | FileCheck %s --check-prefix=NONE
; RUN: zemyx-opt -S -passes='function(dopevectorconstprop)' \
; RUN:   -early-dope-vector-local-const-prop %s | FileCheck %s --check-prefix=NONE
; NONE-NOT: ret i64 {{[0-9]}}
; NONE-NOT: add i64 5, 5

%dv = type { ptr, i64, i64, i64, i64, i64, [2 x { i64, i64, i64 }] }

; Two equivalent address chains share the field at byte 8; a directive
; region naming the descriptor is no obstacle; a subscript with constant
; operands addresses the second dimension's extent.
; CHECK-LABEL: define i64 @basic(
; CHECK: %s = add i64 5, 5
; CHECK: %t = add i64 %s, 7
; CHECK: ret i64 %t
define i64 @basic() #0 {
  %d = alloca %dv
  %f1 = getelementptr %dv, ptr %d, i64 0, i32 1
  store i64 5, ptr %f1
  %ext = getelementptr %dv, ptr %d, i64 0, i32 6, i64 1, i32 1
  store i64 7, ptr %ext
  %tok = call token @llvm.directive.region.entry() [ "DIR.OMP.PARALLEL"(), "QUAL.OMP.SHARED"(ptr %d) ]
  call void @llvm.directive.region.exit(token %tok) [ "DIR.OMP.END.PARALLEL"() ]
  %a = load i64, ptr %f1
  %raw = getelementptr i8, ptr %d, i64 8
  %b = load i64, ptr %raw
  %s = add i64 %a, %b
  %dims = getelementptr %dv, ptr %d, i64 0, i32 6
  %e = call ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64(i8 0, i64 1, i64 24, ptr elementtype({ i64, i64, i64 }) %dims, i64 2)
  %ef = getelementptr { i64, i64, i64 }, ptr %e, i64 0, i32 1
  %c = load i64, ptr %ef
  %t = add i64 %s, %c
  ret i64 %t
}

; Each of these keeps its load, for its own reason.
; CHECK-LABEL: define void @kept(
; CHECK-COUNT-6: store volatile i64 %
define void @kept(i1 %c, i64 %v) #0 {
  ; written twice
  %d1 = alloca %dv
  %p1 = getelementptr %dv, ptr %d1, i64 0, i32 1
  store i64 1, ptr %p1
  store i64 2, ptr %p1
  %l1 = load i64, ptr %p1
  store volatile i64 %l1, ptr null
  ; a value that is no constant
  %d2 = alloca %dv
  %p2 = getelementptr %dv, ptr %d2, i64 0, i32 1
  store i64 %v, ptr %p2
  %l2 = load i64, ptr %p2
  store volatile i64 %l2, ptr null
  ; a store that does not dominate the load
  %d3 = alloca %dv
  %p3 = getelementptr %dv, ptr %d3, i64 0, i32 1
  br i1 %c, label %then, label %join
then:
  store i64 3, ptr %p3
  br label %join
join:
  %l3 = load i64, ptr %p3
  store volatile i64 %l3, ptr null
  ; a wider store at another offset overlaps the field
  %d4 = alloca %dv
  %p4 = getelementptr %dv, ptr %d4, i64 0, i32 1
  store i64 4, ptr %p4
  store i128 0, ptr %d4
  %l4 = load i64, ptr %p4
  store volatile i64 %l4, ptr null
  ; a narrower store inside the field
  %d5 = alloca %dv
  %p5 = getelementptr %dv, ptr %d5, i64 0, i32 1
  store i64 5, ptr %p5
  %p5hi = getelementptr i8, ptr %d5, i64 12
  store i32 0, ptr %p5hi
  %l5 = load i64, ptr %p5
  store volatile i64 %l5, ptr null
  ; a load of other bytes than the store wrote
  %d6 = alloca %dv
  %p6 = getelementptr %dv, ptr %d6, i64 0, i32 1
  store i32 6, ptr %p6
  %l6 = load i64, ptr %p6
  store volatile i64 %l6, ptr null
  ret void
}

; The whole descriptor is left alone when any use cannot be followed.
; CHECK-LABEL: define void @ineligible(
; CHECK-COUNT-4: store volatile i64 %
define void @ineligible(i64 %i) #0 {
  ; passed to a call
  %d1 = alloca %dv
  %p1 = getelementptr %dv, ptr %d1, i64 0, i32 1
  store i64 1, ptr %p1
  call void @use(ptr %d1)
  %l1 = load i64, ptr %p1
  store volatile i64 %l1, ptr null
  ; its address stored
  %d2 = alloca %dv
  %p2 = getelementptr %dv, ptr %d2, i64 0, i32 1
  store i64 2, ptr %p2
  store ptr %d2, ptr null
  %l2 = load i64, ptr %p2
  store volatile i64 %l2, ptr null
  ; a variable index, even on another field
  %d3 = alloca %dv
  %p3 = getelementptr %dv, ptr %d3, i64 0, i32 1
  store i64 3, ptr %p3
  %dim = getelementptr %dv, ptr %d3, i64 0, i32 6, i64 %i
  store i64 0, ptr %dim
  %l3 = load i64, ptr %p3
  store volatile i64 %l3, ptr null
  ; an address before the descriptor
  %d4 = alloca %dv
  %p4 = getelementptr %dv, ptr %d4, i64 0, i32 1
  store i64 4, ptr %p4
  %before = getelementptr i8, ptr %d4, i64 -8
  store i64 0, ptr %before
  %l4 = load i64, ptr %p4
  store volatile i64 %l4, ptr null
  ret void
}

; Not a Fortran function.
; CHECK-LABEL: define i64 @other_language(
; CHECK: %l = load i64
; CHECK: ret i64 %l
define i64 @other_language() {
  %d = alloca %dv
  %p = getelementptr %dv, ptr %d, i64 0, i32 1
  store i64 9, ptr %p
  %l = load i64, ptr %p
  ret i64 %l
}

declare void @use(ptr)
declare token @llvm.directive.region.entry()
declare void @llvm.directive.region.exit(token)
declare ptr @llvm.zemyx.subscript.p0.i64.i64.p0.i64(i8, i64, i64, ptr, i64)

attributes #0 = { "zemyx-lang"="fortran" }

!xqj.types.dv = !{!0}
!0 = !{%dv zeroinitializer, double 0.0}
