; What the cloner drops, and how it says so. A function with a dynamic
; stack array loses both variant attributes (remark 15580). In an optnone
; function a variant with a uval parameter is dropped (15582) while the
; others are still cloned, although the attribute is gone. A name whose
; function exists is skipped silently. "vector-variants" is application
; input: every name that is not a variant of the function, or not one the
; cloner supports, is dropped with 15581 naming it, and the function loses
; the attribute. The remarks go to the functions' reports at verbosity
; medium and above, once the function's variants are built; below, no
; report is built.
;
; RUN: zemyx-opt -S -passes=vec-clone %s | FileCheck %s --implicit-check-not=zemyx.optreport
; RUN: zemyx-opt -S -passes=vec-clone -zemyx-opt-report=low %s | FileCheck %s --implicit-check-not=zemyx.optreport
; RUN: zemyx-opt -S -passes=vec-clone -zemyx-opt-report=medium %s | FileCheck %s --check-prefix=REPORT

target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-i128:128-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux"

; A constant-size array does not count.
; CHECK-LABEL: define i32 @vla(i32 %n) {
; CHECK-LABEL: define i32 @fixed(
; CHECK-SAME: #[[FIXED:[0-9]+]]
define i32 @vla(i32 %n) #0 {
  %a = alloca i32, i32 %n
  ret i32 %n
}
define i32 @fixed(i32 %n) #1 {
  %a = alloca i32, i32 4
  ret i32 %n
}

; CHECK-LABEL: define i32 @quiet(ptr %p, i32 %x)
; CHECK-SAME: #[[QUIET:[0-9]+]]
define i32 @quiet(ptr %p, i32 %x) #2 {
  %v = load i32, ptr %p
  ret i32 %v
}

; The clone that exists already stays as it is.
; CHECK-LABEL: define <4 x i32> @_ZGVbN4v_taken(<4 x i32> %x) {
; CHECK-NEXT: ret <4 x i32> zeroinitializer
define i32 @taken(i32 %x) #3 {
  ret i32 %x
}
define <4 x i32> @_ZGVbN4v_taken(<4 x i32> %x) {
  ret <4 x i32> zeroinitializer
}

; CHECK-LABEL: define i32 @bad(i32 %x) {
define i32 @bad(i32 %x) #4 {
  ret i32 %x
}

; Steps that are not uniform, a pointer step counted in elements of a
; size nobody recorded, a uval pointer nothing reads or writes.
; CHECK-LABEL: define i32 @steps(ptr %p, i32 %s) {
define i32 @steps(ptr %p, i32 %s) #5 {
  ret i32 %s
}

; Too wide: 128 lanes of <128 x i32> need 64 KiB of lane buffer, plus
; the result's.
; CHECK-LABEL: define i32 @huge(<128 x i32> %v) {
define i32 @huge(<128 x i32> %v) #6 {
  %e = extractelement <128 x i32> %v, i32 0
  ret i32 %e
}

; A call that must stay in tail position cannot move into a lane loop; an
; argument that lives in the caller's frame cannot be spread over lanes.
; CHECK-LABEL: define i32 @tail(i32 %x) {
; CHECK-LABEL: define i32 @frame(ptr inalloca(i32) %p) {
define i32 @tail(i32 %x) #7 {
  %r = musttail call i32 @callee(i32 %x)
  ret i32 %r
}
declare i32 @callee(i32)
define i32 @frame(ptr inalloca(i32) %p) #8 {
  %v = load i32, ptr %p
  ret i32 %v
}

; Element-size calls of other forms record nothing, and all of them go:
; the pointer step has no size.
; CHECK-LABEL: define i32 @odd(ptr %p, i64 %n) {
; CHECK-NOT: elementsize
; CHECK: ret i32
declare void @llvm.zemyx.directive.elementsize(ptr, i64)
declare void @llvm.zemyx.directive.elementsize.i128(ptr, i128)
declare void @llvm.zemyx.directive.elementsize.none()
define i32 @odd(ptr %p, i64 %n) #9 {
  %local = alloca i32
  call void @llvm.zemyx.directive.elementsize(ptr %local, i64 4)
  call void @llvm.zemyx.directive.elementsize(ptr %p, i64 %n)
  call void @llvm.zemyx.directive.elementsize(ptr %p, i64 -8)
  call void @llvm.zemyx.directive.elementsize(ptr %p, i64 0)
  call void @llvm.zemyx.directive.elementsize.i128(ptr %p, i128 18446744073709551620)
  call void @llvm.zemyx.directive.elementsize.none()
  %v = load i32, ptr %p
  ret i32 %v
}

; A linear-uval pointer gives each lane its copy of the pointee, which the
; body reads through the pointer as the pointee's own type: copies that do
; not fill their allocation (i24, i1) cannot sit in a vector of them.
; CHECK-LABEL: define i32 @uval3(ptr %p) {
; CHECK-LABEL: define i32 @uvalbool(ptr %p) {
define i32 @uval3(ptr %p) #10 {
  %v = load i24, ptr %p
  %z = sext i24 %v to i32
  ret i32 %z
}
define i32 @uvalbool(ptr %p) #11 {
  %v = load i1, ptr %p
  %z = zext i1 %v to i32
  ret i32 %z
}

; The clones: one each for fixed, quiet and bad.
; CHECK-NOT: define
; CHECK: define <4 x i32> @_ZGVbN4v_fixed(
; CHECK-NOT: define
; CHECK: define <4 x i32> @_ZGVbN4uv_quiet(ptr %p, <4 x i32> %x)
; CHECK-NOT: define
; CHECK: define <4 x i32> @_ZGVbN4v_bad(<4 x i32> %x)
; CHECK-NOT: define
; CHECK: attributes #[[FIXED]] = { "vector-variants"="_ZGVbN4v_fixed" }
; CHECK: attributes #[[QUIET]] = { noinline optnone }


; Each skip is a remark of the function that had the name.
; REPORT-LABEL: define i32 @vla(i32 %n)
; REPORT-SAME: !zemyx.optreport ![[VLA:[0-9]+]]
; REPORT-LABEL: define i32 @quiet(
; REPORT-SAME: !zemyx.optreport ![[QUIET:[0-9]+]]
; REPORT-LABEL: define i32 @bad(
; REPORT-SAME: !zemyx.optreport ![[BAD:[0-9]+]]
; A clone built after its function's remarks does not copy them.
; REPORT-LABEL: define <4 x i32> @_ZGVbN4v_bad(<4 x i32> %x)
; REPORT-NOT: zemyx.optreport
; REPORT-SAME: {
; REPORT: ![[VLA]] = distinct !{!"zemyx.optreport", ![[TITLE:[0-9]+]], ![[VLAREMARKS:[0-9]+]]}
; REPORT-DAG: ![[TITLE]] = !{!"zemyx.optreport.title", !"FUNCTION REPORT"}
; REPORT-DAG: ![[VLAREMARKS]] = !{!"zemyx.optreport.remarks", ![[R15580:[0-9]+]]}
; REPORT-DAG: ![[R15580]] = !{!"zemyx.optreport.remark", i32 15580}
; REPORT-DAG: ![[QUIET]] = distinct !{!"zemyx.optreport", ![[TITLE]], ![[QUIETREMARKS:[0-9]+]]}
; REPORT-DAG: ![[QUIETREMARKS]] = !{!"zemyx.optreport.remarks", ![[R15582:[0-9]+]]}
; REPORT-DAG: ![[R15582]] = !{!"zemyx.optreport.remark", i32 15582}
; REPORT-DAG: !{!"zemyx.optreport.remark", i32 15581, !"_ZGVbN4va12_bad"}
; REPORT-DAG: !{!"zemyx.optreport.remark", i32 15581, !"_ZGVbN0v_bad"}
; REPORT-DAG: !{!"zemyx.optreport.remark", i32 15581, !"_ZGVbNxv_bad"}
; REPORT-DAG: !{!"zemyx.optreport.remark", i32 15581, !"_ZGVbN4v"}
; REPORT-DAG: !{!"zemyx.optreport.remark", i32 15581, !"_ZGVbN4v_bad()"}
; REPORT-DAG: !{!"zemyx.optreport.remark", i32 15581, !"_ZGVbN4w_bad"}
; REPORT-DAG: !{!"zemyx.optreport.remark", i32 15581, !"_ZGVbN4ls9_bad"}
; REPORT-DAG: !{!"zemyx.optreport.remark", i32 15581, !""}
; REPORT-DAG: !{!"zemyx.optreport.remark", i32 15581, !"_ZGVbN4vv_bad"}
; REPORT-DAG: !{!"zemyx.optreport.remark", i32 15581, !"_ZGVbN200v_bad"}
; REPORT-DAG: !{!"zemyx.optreport.remark", i32 15581, !"_ZGVZN256v_bad"}
; REPORT-DAG: !{!"zemyx.optreport.remark", i32 15581, !"llvm.bad"}
; REPORT-DAG: !{!"zemyx.optreport.remark", i32 15581, !"_ZGVbN4vls0_steps"}
; REPORT-DAG: !{!"zemyx.optreport.remark", i32 15581, !"_ZGVbN4ls1u_steps"}
; REPORT-DAG: !{!"zemyx.optreport.remark", i32 15581, !"_ZGVbN4Uu_steps"}
; REPORT-DAG: !{!"zemyx.optreport.remark", i32 15581, !"_ZGVbN128v_huge"}
; REPORT-DAG: !{!"zemyx.optreport.remark", i32 15581, !"_ZGVbN4v_tail"}
; REPORT-DAG: !{!"zemyx.optreport.remark", i32 15581, !"_ZGVbN4u_frame"}
; REPORT-DAG: !{!"zemyx.optreport.remark", i32 15581, !"_ZGVbN4ls1u_odd"}
; REPORT-DAG: !{!"zemyx.optreport.remark", i32 15581, !"_ZGVbN4U_uval3"}
; REPORT-DAG: !{!"zemyx.optreport.remark", i32 15581, !"_ZGVbN4U_uvalbool"}

attributes #0 = { "vector-variants"="_ZGVbN4v_vla" "vector-dispatch"="_ZGVbN4v_vla:tarvo3" }
attributes #1 = { "vector-variants"="_ZGVbN4v_fixed" }
attributes #2 = { noinline optnone "vector-variants"="_ZGVbN4Uv_quiet,_ZGVbN4uv_quiet" }
attributes #3 = { "vector-variants"="_ZGVbN4v_taken" }
attributes #4 = { "vector-variants"="_ZGVbN4va12_bad,_ZGVbN0v_bad,_ZGVbNxv_bad,_ZGVbN4v,_ZGVbN4v_bad(),_ZGVbN4w_bad,_ZGVbN4ls9_bad,,_ZGVbN4vv_bad,_ZGVbN200v_bad,_ZGVZN256v_bad,_ZGVbN4v_bad(llvm.bad),_ZGVbN4v_bad" }
attributes #5 = { "vector-variants"="_ZGVbN4vls0_steps,_ZGVbN4ls1u_steps,_ZGVbN4Uu_steps" }
attributes #6 = { "vector-variants"="_ZGVbN128v_huge" }
attributes #7 = { "vector-variants"="_ZGVbN4v_tail" }
attributes #8 = { "vector-variants"="_ZGVbN4u_frame" }
attributes #9 = { "vector-variants"="_ZGVbN4ls1u_odd" }
attributes #10 = { "vector-variants"="_ZGVbN4U_uval3" }
attributes #11 = { "vector-variants"="_ZGVbN4U_uvalbool" }
