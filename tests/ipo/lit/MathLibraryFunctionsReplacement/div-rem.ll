; 32-bit scalar divisions and remainders by a divisor that is not a known
; (negated) power of two become calls of the library's non-trapping
; functions; every other width, vector and undefined divisor stays.
; RUN: zemyx-opt -S -passes=replace-with-math-library-functions %s | FileCheck %s

target triple = "x86_64-unknown-linux-gnu"

; CHECK-LABEL: define i32 @variable(
; CHECK: %_Z4idivii = call i32 @_Z4idivii(i32 %a, i32 %b), !dbg [[LOC:![0-9]+]]
; CHECK-NEXT: %_Z4udivjj = call i32 @_Z4udivjj(i32 %a, i32 %b)
; CHECK-NEXT: %_Z4iremii = call i32 @_Z4iremii(i32 %a, i32 %b)
; CHECK-NEXT: %_Z4uremjj = call i32 @_Z4uremjj(i32 %a, i32 %b)
; CHECK-NOT: div i32
; CHECK-NOT: rem i32
define i32 @variable(i32 %a, i32 %b) !dbg !5 {
  %q = sdiv i32 %a, %b, !dbg !8
  %u = udiv i32 %a, %b
  %r = srem i32 %a, %b
  %v = urem i32 %a, %b
  %s1 = add i32 %q, %u
  %s2 = add i32 %r, %v
  %s = add i32 %s1, %s2
  ret i32 %s
}

; Powers of two and their negations (INT_MIN among them) stay; 0, 3, -6 and
; 10 are replaced.
; CHECK-LABEL: define void @constants(
; CHECK-NEXT: udiv i32 %a, 16
; CHECK-NEXT: sdiv i32 %a, -16
; CHECK-NEXT: sdiv i32 %a, 1
; CHECK-NEXT: sdiv i32 %a, -1
; CHECK-NEXT: sdiv i32 %a, -2147483648
; CHECK-NEXT: srem i32 %a, -2147483648
; CHECK-NEXT: call i32 @_Z4uremjj(i32 %a, i32 10)
; CHECK-NEXT: call i32 @_Z4idivii(i32 %a, i32 0)
; CHECK-NEXT: call i32 @_Z4iremii(i32 %a, i32 0)
; CHECK-NEXT: call i32 @_Z4idivii(i32 %a, i32 3)
; CHECK-NEXT: call i32 @_Z4iremii(i32 %a, i32 -6)
; CHECK-NEXT: call i32 @_Z4idivii(i32 -2147483648, i32 %a)
define void @constants(i32 %a, ptr %out) {
  %c1 = udiv i32 %a, 16
  %c2 = sdiv i32 %a, -16
  %c3 = sdiv i32 %a, 1
  %c4 = sdiv i32 %a, -1
  %c5 = sdiv i32 %a, -2147483648
  %c6 = srem i32 %a, -2147483648
  %c7 = urem i32 %a, 10
  %c8 = sdiv i32 %a, 0
  %c9 = srem i32 %a, 0
  %c10 = sdiv i32 %a, 3
  %c11 = srem i32 %a, -6
  %c12 = sdiv i32 -2147483648, %a
  store volatile i32 %c1, ptr %out
  store volatile i32 %c2, ptr %out
  store volatile i32 %c3, ptr %out
  store volatile i32 %c4, ptr %out
  store volatile i32 %c5, ptr %out
  store volatile i32 %c6, ptr %out
  store volatile i32 %c7, ptr %out
  store volatile i32 %c8, ptr %out
  store volatile i32 %c9, ptr %out
  store volatile i32 %c10, ptr %out
  store volatile i32 %c11, ptr %out
  store volatile i32 %c12, ptr %out
  ret void
}

; CHECK-LABEL: define void @not_i32(
; CHECK-NEXT: sdiv i64 %a, %b
; CHECK-NEXT: sdiv <4 x i32> %v, %w
; CHECK-NEXT: srem i32 %x, undef
; CHECK-NEXT: udiv i32 %x, poison
; CHECK-NEXT: udiv i16
; CHECK-NEXT: ret void
define void @not_i32(i64 %a, i64 %b, <4 x i32> %v, <4 x i32> %w, i32 %x, i16 %h, ptr %out) {
  %d1 = sdiv i64 %a, %b
  %d2 = sdiv <4 x i32> %v, %w
  %d3 = srem i32 %x, undef
  %d4 = udiv i32 %x, poison
  %d5 = udiv i16 %h, %h
  ret void
}

; A division in a block no path reaches is replaced too; one that uses its
; own result stays valid IR.
; CHECK-LABEL: define i32 @unreachable(
; CHECK: dead:
; CHECK-NEXT: %_Z4idivii = call i32 @_Z4idivii(i32 %_Z4idivii, i32 %a)
define i32 @unreachable(i32 %a) {
entry:
  ret i32 0
dead:
  %d = sdiv i32 %d, %a
  br label %dead
}

; CHECK-DAG: declare i32 @_Z4idivii(i32, i32) [[PURE:#[0-9]+]]
; CHECK-DAG: declare i32 @_Z4udivjj(i32, i32) [[PURE]]
; CHECK-DAG: declare i32 @_Z4iremii(i32, i32) [[PURE]]
; CHECK-DAG: declare i32 @_Z4uremjj(i32, i32) [[PURE]]
; CHECK-DAG: attributes [[PURE]] = { nounwind willreturn memory(none) }
; CHECK-DAG: [[LOC]] = !DILocation(line: 3,

!llvm.module.flags = !{!0}
!llvm.dbg.cu = !{!1}
!0 = !{i32 2, !"Debug Info Version", i32 3}
!1 = distinct !DICompileUnit(language: DW_LANG_OpenCL, file: !2, emissionKind: FullDebug)
!2 = !DIFile(filename: "k.cl", directory: "/")
!3 = !DISubroutineType(types: !4)
!4 = !{null}
!5 = distinct !DISubprogram(name: "variable", scope: !2, file: !2, line: 1, type: !3, unit: !1, spFlags: DISPFlagDefinition)
!8 = !DILocation(line: 3, column: 7, scope: !5)
