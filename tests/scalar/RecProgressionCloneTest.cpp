// The recursive-progression clone test on small recursive functions: the
// by-reference form with its bound, the cyclic form with its period, and
// the shapes either refuses.

#include "Zemyx_CloneUtils.h"

#include <gtest/gtest.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/IR/Verifier.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/raw_ostream.h>

#include <string>

using namespace llvm;

namespace {

// Checks which small recursive functions are accepted for cloning along a progression of argument
// values, and which loop arguments count as an index. Two IR templates, one passing the value by
// reference and one cycling by remainder, are filled in by text replacement. The resulting module
// is parsed, verified and given to isRecProgressionCloneCandidate, whose outputs are compared with
// a table. Replacement resumes after the inserted text, so inserted text is not expanded again,
// and the text searched for must not be empty or the loop would not end.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

/// f(p): v = *p; v == 10 ends the recursion, otherwise t = v + INC and
/// f(&t). Called from @main with START_ARG.
const char* const kByReference = R"(
@start = internal constant i32 START
@five = internal constant i32 5
define internal void @f(ptr %p) {
entry:
  %t = alloca i32
  %v = load i32, ptr %p
  %done = icmp eq i32 %v, 10
  br i1 %done, label %exit, label %recurse
recurse:
  %n = add i32 %v, INC
  store i32 %n, ptr %t
  call void @f(ptr %t)
  EXTRA_INSIDE
  br label %exit
exit:
  ret void
}
define void @main() {
  call void @f(ptr START_ARG)
  EXTRA_OUTSIDE
  ret void
}
)";

/// g(x, k): y = x rem 3, then g(y + 1, k) SITES times; @main calls it in a
/// loop with (0, OUTSIDE_K).
const char* const kCyclic = R"(
define internal void @g(i32 %x, i32 %k) {
entry:
  %y = urem i32 %x, PERIOD
  %c = icmp slt i32 %k, 100
  br i1 %c, label %rec, label %exit
rec:
  %a = add i32 %y, 1
  %k1 = add i32 %k, 1
  SITES
  br label %exit
exit:
  ret void
}
define void @main(i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  call void @g(i32 0, i32 OUTSIDE_K)
  %i.next = add i32 %i, 1
  %more = icmp slt i32 %i.next, %n
  br i1 %more, label %loop, label %done
done:
  ret void
}
)";

// The starting values 99 and -99 occur nowhere in the expected table, so an output left unwritten
// for an accepted function shows up as a mismatch.
struct Result {
  bool candidate = false;
  unsigned argPos = 99, count = 99;
  int start = -99, inc = -99;
  bool byRef = false, cyclic = false;
  Type* valueType = nullptr;
};

Result Check(const std::string& ir, const char* function, bool checkPeriod) {
  LLVMContext ctx;
  SMDiagnostic error;
  auto module = parseAssemblyString(ir, error, ctx);
  Result r;
  if (!module) {
    std::string text;
    raw_string_ostream stream(text);
    error.print("rec-pro test", stream);
    ADD_FAILURE() << text;
    // The result still says that the function is no candidate, which would match a refusing row,
    // but the failure recorded above already fails the test.
    return r;
  }
  EXPECT_FALSE(verifyModule(*module, &errs()));
  r.candidate = isRecProgressionCloneCandidate(*module->getFunction(function), checkPeriod,
                                               &r.argPos, &r.count, &r.start, &r.inc, &r.byRef,
                                               &r.valueType, &r.cyclic);
  if (r.valueType) {
    EXPECT_TRUE(r.valueType->isIntegerTy(32));
  }
  // The type is owned by the local context, so it is checked before this point and must not leave
  // the function.
  r.valueType = nullptr;  // the context ends here
  return r;
}

std::string ByReference(const std::string& start, const std::string& inc,
                        const std::string& startArg = "@start", const std::string& inside = "",
                        const std::string& outside = "") {
  // START_ARG has to go before START, which is its prefix. In the other order, a start of 4 would
  // turn the placeholder into "4_ARG" and leave invalid IR.
  std::string ir = Replace(kByReference, "START_ARG", startArg);
  ir = Replace(ir, "START", start);
  ir = Replace(ir, "INC", inc);
  ir = Replace(ir, "EXTRA_INSIDE", inside);
  return Replace(ir, "EXTRA_OUTSIDE", outside);
}

// Repeats the same recursive call as often as asked, all in one block. The default outer argument
// %i is the index of the loop in @main; passing a constant instead takes the index away from that
// call.
std::string Cyclic(int sites, const std::string& outsideK = "%i", const std::string& period = "3") {
  std::string calls;
  for (int i = 0; i < sites; ++i)
    calls += "call void @g(i32 %a, i32 %k1)\n  ";
  std::string ir = Replace(kCyclic, "SITES", calls);
  ir = Replace(ir, "PERIOD", period);
  return Replace(ir, "OUTSIDE_K", outsideK);
}

TEST(RecProgressionClone, FormsAndRefusals) {
  struct Row {
    const char* what;
    std::string ir;
    const char* function;
    bool checkPeriod;
    bool candidate;
    // For refused rows the count, start, inc and cyclic values are fillers, as the loop below does
    // not read them.
    unsigned count;
    int start, inc;
    bool cyclic;
  };
  // By reference, a start of 4 with step 2 visits 4, 6, 8 and 10, so the count is 4 and includes
  // the value that ends the recursion; from 5 the values 7, 9 and 11 step over 10. The local-slot
  // row sets @start to 0, so a reported start of 4 must come from the slot. In the cyclic form, x
  // = 0 passes on 1, then 2, then 3, whose remainder is 0 again, which gives a period of 3.
  // Without the period check the count is expected to be 0.
  const Row rows[] = {
      {"by reference: 4, 6, 8, 10", ByReference("4", "2"), "f", false, true, 4, 4, 2, false},
      {"by reference from a local slot",
       Replace(ByReference("0", "2", "%s"), "define void @main() {\n",
               "define void @main() {\n  %s = alloca i32\n  store i32 4, ptr %s\n"),
       "f", false, true, 4, 4, 2, false},
      {"a start the increment never meets the bound from", ByReference("5", "2"), "f", false,
       false, 0, 0, 0, false},
      {"a negative increment below the bound", ByReference("4", "-2"), "f", false, false, 0, 0, 0,
       false},
      {"a zero increment", ByReference("10", "0"), "f", false, false, 0, 0, 0, false},
      {"a start global that is not constant",
       Replace(ByReference("4", "2"), "@start = internal constant", "@start = internal global"),
       "f", false, false, 0, 0, 0, false},
      {"two outside calls", ByReference("4", "2", "@start", "", "call void @f(ptr @start)"), "f",
       false, false, 0, 0, 0, false},
      {"two recursive calls", ByReference("4", "2", "@start", "call void @f(ptr @five)"), "f", false,
       false, 0, 0, 0, false},
      {"cyclic with the period", Cyclic(1), "g", true, true, 3, 0, 1, true},
      {"cyclic without the period check", Cyclic(1), "g", false, true, 0, 0, 1, true},
      {"cyclic, three recursive sites", Cyclic(3), "g", true, true, 3, 0, 1, true},
      {"cyclic, four recursive sites", Cyclic(4), "g", true, false, 0, 0, 0, false},
      {"cyclic, no loop index at the outside call", Cyclic(1, "5"), "g", true, false, 0, 0, 0,
       false},
      {"cyclic, a period above the limit", Cyclic(1, "%i", "5"), "g", true, false, 0, 0, 0, false},
      {"cyclic, a period above the limit unchecked", Cyclic(1, "%i", "5"), "g", false, true, 0, 0,
       1, true},
      {"cyclic, recursive sites adding different steps",
       Replace(Cyclic(2), "call void @g(i32 %a, i32 %k1)\n  call void @g(i32 %a",
               "call void @g(i32 %a, i32 %k1)\n  %b = add i32 %y, 2\n  call void @g(i32 %b"),
       "g", true, false, 0, 0, 0, false},
  };
  for (const Row& row : rows) {
    Result r = Check(row.ir, row.function, row.checkPeriod);
    EXPECT_EQ(r.candidate, row.candidate) << row.what;
    // A wrong verdict is already recorded above. The remaining outputs mean something only when
    // the function was both expected and found to be a candidate.
    if (!row.candidate || !r.candidate)
      continue;
    // Both templates carry the progressing value in their first parameter.
    EXPECT_EQ(r.argPos, 0u) << row.what;
    EXPECT_EQ(r.count, row.count) << row.what;
    EXPECT_EQ(r.start, row.start) << row.what;
    EXPECT_EQ(r.inc, row.inc) << row.what;
    // An accepted function has one of the two forms and never both, so the flags must be opposite.
    EXPECT_EQ(r.byRef, !row.cyclic) << row.what;
    EXPECT_EQ(r.cyclic, row.cyclic) << row.what;
  }
}

TEST(RecProgressionClone, LoopIndexArguments) {
  LLVMContext ctx;
  SMDiagnostic error;
  // The loop has three phis, and only %i steps by a constant. Its add has the constant on the
  // left, so recognising the step must not depend on operand order. %c merely switches from 0 to
  // 1, and %w receives %x + 1, which does not build on the phi itself.
  auto module = parseAssemblyString(R"(
declare void @use(i32, i32, i32, i32)
define void @f(i64 %n, i32 %x) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %c = phi i32 [ 0, %entry ], [ 1, %loop ]
  %w = phi i32 [ 0, %entry ], [ %w.next, %loop ]
  %t = trunc i64 %i to i32
  %w.next = add i32 %x, 1
  call void @use(i32 %t, i32 %c, i32 %w, i32 %x)
  %i.next = add i64 1, %i
  %more = icmp slt i64 %i.next, %n
  br i1 %more, label %loop, label %done
done:
  ret void
}
)", error, ctx);
  ASSERT_TRUE(module);
  // The call in the loop is the only user of @use, so the last user is that call.
  auto& call = cast<CallBase>(*module->getFunction("use")->user_back());
  const bool expected[] = {true, false, false, false};  // trunc of an index; constants; another add; an argument
  for (unsigned i = 0; i < 4; ++i)
    EXPECT_EQ(isLoopIndexArg(call.getArgOperand(i)), expected[i]) << i;
  // One index among the four arguments is enough for the call as a whole.
  EXPECT_TRUE(hasLoopIndexArg(call));
}

} // namespace
