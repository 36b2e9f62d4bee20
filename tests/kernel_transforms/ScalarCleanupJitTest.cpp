//===- ScalarCleanupJitTest.cpp - Loop-optimiser clean-ups, run ----------===//
//
// The clean-up passes that follow the loop optimiser, on and off: each
// function is compiled by the JIT before and after the pass and both are
// called on the same generated inputs, wrap-around included.
//
//===----------------------------------------------------------------------===//

#include "IRFixtures.h"
#include "KernelPassHarness.h"

#include "ScalarRegistry.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace llvm;

namespace {

/// `Text` parsed, run through `Pipeline` with the scalar passes registered
/// (unless the pipeline is empty) and verified; null after a failure.
std::unique_ptr<Module> Build(LLVMContext &Context, const std::string &Text,
                              StringRef Pipeline) {
  std::unique_ptr<Module> M = parseIR(Context, Text);
  if (!M) {
    ADD_FAILURE() << "fixture does not parse";
    return nullptr;
  }
  if (!Pipeline.empty())
    if (Error E = runKernelPassPipeline(*M, Pipeline, {},
                                        nullptr, false,
                                        [](PassBuilder &PB) { registerScalarPasses(PB, nullptr); })) {
      ADD_FAILURE() << toString(std::move(E));
      return nullptr;
    }
  std::string Problems;
  raw_string_ostream Stream(Problems);
  if (verifyModule(*M, &Stream)) {
    ADD_FAILURE() << Problems;
    return nullptr;
  }
  return M;
}

/// The two builds of one fixture in two JITs: without the pass, with it.
struct BeforeAndAfter {
  harness::KernelJit Before, After;
  std::string Error;
  /// The transformed module's text, kept for the checks on its shape.
  std::string AfterText;

  BeforeAndAfter(const std::string &Text, StringRef Pipeline) {
    auto C1 = std::make_unique<LLVMContext>(), C2 = std::make_unique<LLVMContext>();
    std::unique_ptr<Module> M1 = Build(*C1, Text, "");
    std::unique_ptr<Module> M2 = Build(*C2, Text, Pipeline);
    if (!M1 || !M2 || !Before.error().empty() || !After.error().empty()) {
      Error = "no build or no JIT";
      return;
    }
    raw_string_ostream Stream(AfterText);
    M2->print(Stream, nullptr);
    Error = Before.addModule(std::move(M1), std::move(C1));
    if (Error.empty())
      Error = After.addModule(std::move(M2), std::move(C2));
  }
};

/// The text of function `Name` in `ModuleText`.
std::string FunctionText(const std::string &ModuleText, const std::string &Name) {
  const size_t Start = ModuleText.find("define i64 @" + Name + "(");
  if (Start == std::string::npos)
    return "";
  return ModuleText.substr(Start, ModuleText.find("\n}\n", Start) - Start);
}

// Every loop reads a1 = in[i] and b1 = in[i + 1]; the header PHIs a and b
// receive them, and an i64 hash of every value the body computes is
// returned. The body's combination of a and b is what the latch computes
// on a1 and b1 one iteration before. No operation carries a wrap flag, so
// the wrapping inputs are defined.
constexpr const char *LoopHeader = R"(
define i64 @NAME(ptr %in, i32 %a0, i32 %b0, i32 %c0, i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %latch ]
  %acc = phi i64 [ 0, %entry ], [ %acc.next, %latch ]
  %a = phi i32 [ %a0, %entry ], [ %a1, %latch ]
  %b = phi i32 [ %b0, %entry ], [ %b1, %latch ]
)";
constexpr const char *LoopLatch = R"(
  %pa = getelementptr i32, ptr %in, i32 %i
  %a1 = load i32, ptr %pa
  %i.next = add i32 %i, 1
  %pb = getelementptr i32, ptr %in, i32 %i.next
  %b1 = load i32, ptr %pb
  %m = OPERATION
  %s64 = zext i32 %s to i64
  %m64 = zext i32 %m to i64
  %h1 = mul i64 %acc, 1099511628211
  %h2 = xor i64 %h1, %s64
  %h3 = mul i64 %h2, 31
  %acc.next = xor i64 %h3, %m64
  %more = icmp slt i32 %i.next, %n
  br i1 %more, label %loop, label %exit
exit:
  ret i64 %acc.next
}
)";

struct LoopCase {
  const char *Name;
  /// The body from the header to the latch block; defines %s.
  const char *Body;
  const char *LatchOperation;
  /// Whether the pass carries the combination.
  bool Carried;
};

const LoopCase LoopCases[] = {
    {"direct_add", "  %s = add i32 %a, %b\n  br label %latch\nlatch:\n",
     "add i32 %a1, %b1", true},
    {"direct_mul", "  %s = mul i32 %b, %a\n  br label %latch\nlatch:\n", "mul i32 %a1, %b1",
     true},
    {"direct_xor", "  %s = xor i32 %a, %b\n  br label %latch\nlatch:\n", "xor i32 %b1, %a1",
     true},
    {"sub_order", "  %s = sub i32 %b, %a\n  br label %latch\nlatch:\n", "sub i32 %b1, %a1", true},
    {"upward", "  %t = add i32 %a, %c0\n  %s = add i32 %t, %b\n  br label %latch\nlatch:\n",
     "add i32 %a1, %b1", true},
    {"downward", "  %t = add i32 %c0, %b\n  %s = add i32 %a, %t\n  br label %latch\nlatch:\n",
     "add i32 %b1, %a1", true},
    {"downward_deep",
     "  %t1 = mul i32 %c0, %b\n  %t2 = mul i32 %t1, %c0\n  %s = mul i32 %a, %t2\n"
     "  br label %latch\nlatch:\n",
     "mul i32 %a1, %b1", true},
    // A division by the first b would move before the loop, where the body
    // divides only by a b that is not zero.
    {"guarded_sdiv",
     "  %nz = icmp ne i32 %b, 0\n  br i1 %nz, label %divide, label %latch\n"
     "divide:\n  %q = sdiv i32 %a, %b\n  br label %latch\n"
     "latch:\n  %s = phi i32 [ %q, %divide ], [ 0, %loop ]\n",
     "sdiv i32 %a1, %b1", false},
    {"guarded_urem",
     "  %nz = icmp ne i32 %b, 0\n  br i1 %nz, label %divide, label %latch\n"
     "divide:\n  %q = urem i32 %a, %b\n  br label %latch\n"
     "latch:\n  %s = phi i32 [ %q, %divide ], [ 0, %loop ]\n",
     "urem i32 %a1, %b1", false},
};

std::string LoopModule() {
  std::string Text = X86Layout;
  for (const LoopCase &Case : LoopCases) {
    std::string Function = LoopHeader;
    Function += Case.Body;
    Function += LoopLatch;
    Function.replace(Function.find("NAME"), 4, Case.Name);
    Function.replace(Function.find("OPERATION"), 9, Case.LatchOperation);
    Text += Function;
  }
  return Text;
}

using LoopFunction = uint64_t(const int32_t *, int32_t, int32_t, int32_t, int32_t);

TEST(LoopCarriedCSEJit, CarriedValuesComputeWhatTheLoopsComputed) {
  BeforeAndAfter Builds(LoopModule(), "function(loop-carried-cse)");
  ASSERT_EQ(Builds.Error, "");
  std::mt19937 Random(1127u);
  // Extremes that wrap, and no zero nor -1 in the loop's data: the latch
  // divisions run unguarded. The first divisor is zero where it can be.
  const int32_t Extremes[] = {INT32_MAX, INT32_MIN + 1, 1 << 30, 7, -3, 31, 33};
  for (const LoopCase &Case : LoopCases) {
    SCOPED_TRACE(Case.Name);
    const std::string Text = FunctionText(Builds.AfterText, Case.Name);
    ASSERT_FALSE(Text.empty());
    EXPECT_EQ(Text.find(".lccse") != std::string::npos, Case.Carried) << Text;
    auto *Before = Builds.Before.lookupFunction<LoopFunction>(Case.Name);
    auto *After = Builds.After.lookupFunction<LoopFunction>(Case.Name);
    ASSERT_TRUE(Before && After);
    for (int Run = 0; Run < 200; ++Run) {
      std::vector<int32_t> In(66);
      for (int32_t &V : In) {
        V = Random() % 3 == 0 ? Extremes[Random() % 7] : static_cast<int32_t>(Random());
        if (V == 0 || V == -1)
          V = 5;
      }
      const int32_t A0 = static_cast<int32_t>(Random()), C0 = static_cast<int32_t>(Random());
      const int32_t B0 = Run % 2 ? 0 : Extremes[Run % 7];
      const int32_t N = 1 + Run % 65;
      ASSERT_EQ(Before(In.data(), A0, B0, C0, N), After(In.data(), A0, B0, C0, N))
          << "run " << Run;
    }
  }
}

/// `Prefix` followed by `N` (appended: GCC 12 warns of the concatenation).
std::string Named(const char *Prefix, uint64_t N) {
  std::string Text = Prefix;
  Text += std::to_string(N);
  return Text;
}

/// Random add/sub/shl trees over the arguments of one function, several of
/// them sharing a few leaves so that the pass has groups to build.
class TreeGenerator {
public:
  TreeGenerator(std::mt19937 &Random, const char *Type) : Random(Random), Type(Type) {}

  /// A function @Name(6 arguments of the type) returning the hash of its
  /// trees.
  std::string function(const std::string &Name) {
    Body.clear();
    Counter = 0;
    std::vector<int> Shared;
    for (int Index = 0; Index < 6; ++Index)
      Shared.push_back(Index);
    std::shuffle(Shared.begin(), Shared.end(), Random);
    Shared.resize(2 + Random() % 3);
    const int Trees = 2 + Random() % 4;
    std::string Hash;
    for (int Tree = 0; Tree < Trees; ++Tree) {
      std::vector<std::string> Leaves;
      for (int Index : Shared)
        Leaves.push_back(Named("%a", Index));
      for (unsigned Extra = Random() % 3; Extra > 0; --Extra)
        Leaves.push_back(Random() % 4 ? Named("%a", Random() % 6)
                                      : std::to_string(static_cast<int>(Random() % 201) - 100));
      std::shuffle(Leaves.begin(), Leaves.end(), Random);
      const std::string Root = build(Leaves, 0, Leaves.size());
      if (Hash.empty()) {
        Hash = Root;
        continue;
      }
      const std::string Scaled = next();
      Body += "  " + Scaled + " = mul " + Type + " " + Hash + ", 31\n";
      Hash = next();
      Body += "  " + Hash + " = xor " + Type + " " + Scaled + ", " + Root + "\n";
    }
    std::string Text = std::string("define ") + Type + " @" + Name + "(";
    for (int Index = 0; Index < 6; ++Index)
      Text += std::string(Index ? ", " : "") + Type + Named(" %a", Index);
    return Text + ") {\n" + Body + "  ret " + Type + " " + Hash + "\n}\n";
  }

private:
  std::string next() { return Named("%t", Counter++); }

  /// A random tree over Leaves[Begin, End).
  std::string build(const std::vector<std::string> &Leaves, size_t Begin, size_t End) {
    if (End - Begin == 1)
      return Leaves[Begin];
    const size_t Middle = Begin + 1 + Random() % (End - Begin - 1);
    const std::string Left = build(Leaves, Begin, Middle), Right = build(Leaves, Middle, End);
    std::string Value = next();
    Body += "  " + Value + (Random() % 3 ? " = add " : " = sub ") + Type + " " + Left + ", " +
            Right + "\n";
    if (Random() % 5 == 0) {
      const std::string Shifted = next();
      Body += "  " + Shifted + " = shl " + Type + " " + Value + ", " +
              std::to_string(Random() % 6) + "\n";
      Value = Shifted;
    }
    return Value;
  }

  std::mt19937 &Random;
  const char *Type;
  std::string Body;
  unsigned Counter = 0;
};

template <typename T> using TreeFunction = T(T, T, T, T, T, T);

template <typename T> void CompareTrees(const char *Type, uint32_t Seed, unsigned &Rewritten) {
  std::mt19937 Random(Seed);
  TreeGenerator Generator(Random, Type);
  constexpr int Functions = 200;
  std::string Text = X86Layout;
  for (int Index = 0; Index < Functions; ++Index)
    Text += Generator.function(Named("f", Index));
  BeforeAndAfter Builds(Text, "function(addsub-reassoc)");
  ASSERT_EQ(Builds.Error, "");
  const std::string BeforeText = [&] {
    LLVMContext Context;
    std::string Printed;
    raw_string_ostream Stream(Printed);
    Build(Context, Text, "")->print(Stream, nullptr);
    return Printed;
  }();
  const T Extremes[] = {std::numeric_limits<T>::max(), std::numeric_limits<T>::min(), T(-1),
                        T(0), T(1), T(T(1) << (sizeof(T) * 8 - 2))};
  for (int Index = 0; Index < Functions; ++Index) {
    const std::string Name = Named("f", Index);
    auto *Before = Builds.Before.lookupFunction<TreeFunction<T>>(Name);
    auto *After = Builds.After.lookupFunction<TreeFunction<T>>(Name);
    ASSERT_TRUE(Before && After) << Name;
    const std::string Signature = std::string("define ") + Type + " @" + Name + "(";
    auto body = [&](const std::string &Module) {
      const size_t Start = Module.find(Signature);
      return Module.substr(Start, Module.find("\n}\n", Start) - Start);
    };
    Rewritten += body(BeforeText) != body(Builds.AfterText);
    for (int Run = 0; Run < 20; ++Run) {
      T Arguments[6];
      for (T &Argument : Arguments) {
        if (Random() % 3 == 0) {
          Argument = Extremes[Random() % 6];
          continue;
        }
        // The high half first, in a statement of its own: the operands of
        // `|` come in no fixed order.
        const uint64_t High = Random();
        Argument = static_cast<T>((High << 32) | Random());
      }
      ASSERT_EQ(Before(Arguments[0], Arguments[1], Arguments[2], Arguments[3], Arguments[4],
                       Arguments[5]),
                After(Arguments[0], Arguments[1], Arguments[2], Arguments[3], Arguments[4],
                      Arguments[5]))
          << Name << "\n"
          << body(BeforeText) << "\n"
          << body(Builds.AfterText);
    }
  }
}

TEST(AddSubReassociateJit, RandomTreesComputeWhatTheyComputed) {
  unsigned Rewritten = 0;
  CompareTrees<uint32_t>("i32", 112u, Rewritten);
  CompareTrees<uint64_t>("i64", 211u, Rewritten);
  // The generator must give the pass something to do.
  EXPECT_GT(Rewritten, 40u);
}

} // namespace
