// The LLVM planner's reading of a loop's vectoriser pragmas: which form of a
// pair wins, what the non-temporal request implies, and how the unroll
// pragmas and "vplan-force-uf" combine into the forced unroll factor.

#include "planner/PlannerLLVM.h"

#include "Vectorizer/Driver.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace llvm;
using namespace llvm::vpo;

namespace {

// Owns a parsed one-loop function together with the analyses built on it. Members are destroyed in
// reverse order, so the loop info and dominator tree go before the module they point into, and the
// module before its context. Keep that order when adding members.
struct PragmaLoop {
  LLVMContext Context;
  std::unique_ptr<Module> M;
  std::unique_ptr<DominatorTree> DT;
  std::unique_ptr<LoopInfo> LI;

  /// A loop whose ID holds the properties `Properties` ("!{!"name"}" or
  /// "!{!"name", i32 N}", comma separated).
  explicit PragmaLoop(const std::string &Properties) {
    // The latch names !0 as its loop ID here, but the node itself is appended to the text further
    // down, once its operands are known. Textual IR allows such a forward reference.
    std::string Text = R"(
define void @f(i1 %c) {
entry:
  br label %loop
loop:
  br i1 %c, label %loop, label %exit, !llvm.loop !0
exit:
  ret void
}
)";
    std::string Operands;
    std::string Nodes;
    // Numbering starts at 1 because !0 is the loop ID itself.
    unsigned Index = 1;
    StringRef Rest = Properties;
    while (!Rest.empty()) {
      // Entries are split at semicolons, since a comma already parts a property's name from its
      // value. "A; B" yields the operands ", !1, !2" and one node line for each entry.
      auto [Node, Tail] = Rest.split(';');
      raw_string_ostream(Operands) << ", !" << Index;
      raw_string_ostream(Nodes) << "!" << Index << " = " << Node.trim() << "\n";
      ++Index;
      Rest = Tail;
    }
    // LLVM tells a loop ID by its first operand, which must be the node itself; properties start
    // at the second. Two entries give "!0 = distinct !{!0, !1, !2}".
    raw_string_ostream(Text) << "!0 = distinct !{!0" << Operands << "}\n" << Nodes;
    SMDiagnostic Err;
    M = parseAssemblyString(Text, Err, Context);
    EXPECT_TRUE(M) << Err.getMessage().str();
    DT = std::make_unique<DominatorTree>(*M->getFunction("f"));
    LI = std::make_unique<LoopInfo>(*DT);
  }
  // The function has a single loop, so the first top-level one is the loop under test.
  MDNode *loopID() { return (*LI->begin())->getLoopID(); }
};

TEST(PlannerLLVMPragmas, PairsNonTemporalAndUnrollTable) {
  struct Case {
    const char *Name;
    const char *Properties;
    std::optional<bool> VecRemainder;
    std::optional<bool> VecAlign;
    bool DynAlign;
    bool NonTemporal;
    std::optional<unsigned> Unroll;
  } Cases[] = {
      {"no pragmas: unset, dynamic alignment from the peeling switches",
       R"(!{!"llvm.loop.mustprogress"})", std::nullopt, std::nullopt, false, false,
       std::nullopt},
      {"both remainder forms: requested",
       R"(!{!"llvm.loop.zemyx.vector.novecremainder"}; !{!"llvm.loop.zemyx.vector.vecremainder"})",
       true, std::nullopt, false, false, std::nullopt},
      {"novecremainder alone: refused", R"(!{!"llvm.loop.zemyx.vector.novecremainder"})", false,
       std::nullopt, false, false, std::nullopt},
      {"both alignment forms: aligned",
       R"(!{!"llvm.loop.zemyx.vector.unaligned"}; !{!"llvm.loop.zemyx.vector.aligned"})",
       std::nullopt, true, false, false, std::nullopt},
      {"nontemporal alone turns dynamic alignment on",
       R"(!{!"llvm.loop.zemyx.vector.nontemporal"})", std::nullopt, std::nullopt, true, true,
       std::nullopt},
      {"nontemporal wins over nodynamic_align",
       R"(!{!"llvm.loop.zemyx.vector.nodynamic_align"}; !{!"llvm.loop.zemyx.vector.nontemporal"})",
       std::nullopt, std::nullopt, true, true, std::nullopt},
      {"dynamic_align", R"(!{!"llvm.loop.zemyx.vector.dynamic_align"})", std::nullopt,
       std::nullopt, true, false, std::nullopt},
      {"unroll.disable with count 4 gives 0",
       R"(!{!"llvm.loop.unroll.count", i32 4}; !{!"llvm.loop.unroll.disable"})", std::nullopt,
       std::nullopt, false, false, 0u},
      {"count alone", R"(!{!"llvm.loop.unroll.count", i32 4})", std::nullopt, std::nullopt,
       false, false, 4u},
  };
  for (const Case &C : Cases) {
    SCOPED_TRACE(C.Name);
    PragmaLoop L(C.Properties);
    LoopVectorPragmas P = LoopVectorPragmas::read(L.loopID(), /*PeelingOn=*/false);
    EXPECT_EQ(P.VecRemainder, C.VecRemainder);
    EXPECT_EQ(P.VecAlign, C.VecAlign);
    EXPECT_EQ(P.DynAlign, C.DynAlign);
    EXPECT_EQ(P.NonTemporal, C.NonTemporal);
    EXPECT_EQ(P.UnrollFactor, C.Unroll);
  }
  // Neither dynamic-alignment form: on exactly when peeling is.
  PragmaLoop Plain(R"(!{!"llvm.loop.mustprogress"})");
  // The first table row read the same properties with peeling off and expected false, so the
  // switch alone makes the difference here.
  EXPECT_TRUE(LoopVectorPragmas::read(Plain.loopID(), /*PeelingOn=*/true).DynAlign);
  PragmaLoop Off(R"(!{!"llvm.loop.zemyx.vector.nodynamic_align"})");
  // An explicit nodynamic_align beats the peeling default.
  EXPECT_FALSE(LoopVectorPragmas::read(Off.loopID(), /*PeelingOn=*/true).DynAlign);
  // A loop without metadata has a null ID; reading it must yield unset values.
  EXPECT_FALSE(LoopVectorPragmas::read(nullptr, false).VecRemainder.has_value());
}

TEST(PlannerLLVMPragmas, ForcedUnrollOverridesThePragmas) {
  PragmaLoop L(R"(!{!"llvm.loop.unroll.count", i32 4}; !{!"llvm.loop.unroll.disable"})");
  TargetTransformInfo TTI(L.M->getDataLayout());
  VPlannerLLVM Planner(nullptr, TTI, L.Context, *L.LI->begin(), L.LI.get(), nullptr, nullptr);
  Planner.readLoopMetadata();
  EXPECT_EQ(Planner.getForcedUFValue(), std::optional<unsigned>(0));
  // The option is a process-wide global, so its old value is kept and put back for later tests.
  unsigned Saved = VPlanForceUF;
  VPlanForceUF = 2;
  Planner.readLoopMetadata();
  // Restoring before the check means the expected 2 must come from what the second
  // readLoopMetadata call stored in the planner.
  VPlanForceUF = Saved;
  EXPECT_EQ(Planner.getForcedUFValue(), std::optional<unsigned>(2));
}

} // namespace
