// Plain tree recursions in LLVM IR, for the memoisation pass's tests and
// benchmarks: Fibonacci on i32 and tribonacci on i64.

#pragma once

namespace recursion_ir {

constexpr const char *Fib = R"IR(
define i32 @fib(i32 %n) {
entry:
  %c = icmp slt i32 %n, 2
  br i1 %c, label %base, label %rec
base:
  ret i32 %n
rec:
  %a = sub i32 %n, 1
  %fa = call i32 @fib(i32 %a)
  %b = sub i32 %n, 2
  %fb = call i32 @fib(i32 %b)
  %s = add i32 %fa, %fb
  ret i32 %s
}

)IR";

constexpr const char *Trib = R"IR(
define i64 @trib(i64 %n) {
entry:
  %c = icmp ult i64 %n, 3
  br i1 %c, label %base, label %rec
base:
  %small = icmp eq i64 %n, 2
  %one = zext i1 %small to i64
  ret i64 %one
rec:
  %a = sub i64 %n, 1
  %ta = call i64 @trib(i64 %a)
  %b = sub i64 %n, 2
  %tb = call i64 @trib(i64 %b)
  %d = sub i64 %n, 3
  %td = call i64 @trib(i64 %d)
  %s1 = add i64 %ta, %tb
  %s = add i64 %s1, %td
  ret i64 %s
}
)IR";

} // namespace recursion_ir
