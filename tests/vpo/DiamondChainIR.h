// The IR of a lane loop made of a chain of divergent diamonds, for the
// predicator's tests and benchmarks.

#pragma once

#include <string>

namespace vpo_test {

/// A lane loop of `Diamonds` divergent diamonds in sequence. With
/// `OneCondition` every diamond branches on %cond; otherwise each has its own
/// lane condition, the function takes a uniform %u and, when `Guarded`, each
/// diamond is skipped on %u.
inline std::string diamondChainIR(unsigned Diamonds, bool OneCondition, bool Guarded = false) {
  std::string IR = "\ndeclare i16 @llvm.vplan.laneid()\n";
  IR += OneCondition ? "define void @f(ptr %a, i64 %n) {\n" : "define void @f(ptr %a, i64 %n, i1 %u) {\n";
  IR += R"(entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %latch]
  %lane = call i16 @llvm.vplan.laneid()
  %l = sext i16 %lane to i64
  %p = getelementptr i64, ptr %a, i64 %l
)";
  if (OneCondition)
    IR += "  %cond = icmp sgt i64 %l, 2\n";
  IR += "  br label %d0\n";
  for (unsigned D = 0; D < Diamonds; ++D) {
    std::string Diamond = "d#:\n";
    if (Guarded)
      Diamond += "  br i1 %u, label %j#, label %g#\ng#:\n";
    if (OneCondition)
      Diamond += "  br i1 %cond, label %t#, label %e#\n";
    else
      Diamond += "  %c# = icmp sgt i64 %l, #\n  br i1 %c#, label %t#, label %e#\n";
    Diamond += R"(t#:
  %x# = add i64 %l, #
  br label %j#
e#:
  %y# = mul i64 %l, #
  br label %j#
j#:
  %r# = phi i64 [%x#, %t#], [%y#, %e#]$
  store i64 %r#, ptr %p
  br label %@
)";
    std::string Join = "latch";
    if (D + 1 != Diamonds) {
      Join = "d";
      Join += std::to_string(D + 1);
    }
    for (char Ch : Diamond) {
      if (Ch == '#')
        IR += std::to_string(D);
      else if (Ch == '@')
        IR += Join;
      else if (Ch == '$') {
        if (Guarded) {
          IR += ", [0, %d";
          IR += std::to_string(D);
          IR += "]";
        }
      } else
        IR += Ch;
    }
  }
  IR += R"(latch:
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
)";
  return IR;
}

} // namespace vpo_test
