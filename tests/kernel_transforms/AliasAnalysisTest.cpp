//===- AliasAnalysisTest.cpp - Address-space alias answers and their cache -===//

#include "IRFixtures.h"

#include "SYCLAliasAnalysis.h"

#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"

#include <gtest/gtest.h>

using namespace llvm;

namespace {

const char *const Webs = R"(
define void @f(ptr addrspace(1) %g, ptr addrspace(3) %l, ptr addrspace(2) %c,
               ptr %p, ptr %q, ptr addrspace(1) %g2, ptr addrspace(3) %l2) {
  %gen = addrspacecast ptr addrspace(3) %l to ptr addrspace(4)
  %gep = getelementptr i8, ptr addrspace(4) %gen, i64 4
  %int = ptrtoint ptr addrspace(1) %g to i64
  %made = inttoptr i64 %int to ptr addrspace(1)
  %g2gen = addrspacecast ptr addrspace(1) %g2 to ptr addrspace(4)
  %mixed = addrspacecast ptr addrspace(4) %g2gen to ptr addrspace(3)
  %cgen = addrspacecast ptr addrspace(2) %c to ptr addrspace(4)
  %pgen = addrspacecast ptr %p to ptr addrspace(4)
  ret void
}
)";

class SYCLAliasAnalysisTest : public ::testing::Test {
protected:
  void SetUp() override {
    M = parseIR(context, std::string(X86Layout) + Webs);
    ASSERT_TRUE(M);
    F = M->getFunction("f");
    for (Argument &arg : F->args())
      values[arg.getName().str()] = &arg;
    for (Instruction &I : instructions(*F))
      if (I.hasName())
        values[I.getName().str()] = &I;
    TLII = std::make_unique<TargetLibraryInfoImpl>(M->getTargetTriple());
    TLI = std::make_unique<TargetLibraryInfo>(*TLII);
    AAR = std::make_unique<AAResults>(*TLI);
  }

  AliasResult alias(const char *A, const char *B) {
    SimpleAAQueryInfo AAQI(*AAR);
    return result.alias(MemoryLocation::getBeforeOrAfter(values.at(A)),
                        MemoryLocation::getBeforeOrAfter(values.at(B)), AAQI,
                        nullptr);
  }

  ModRefInfo mask(const char *A) {
    SimpleAAQueryInfo AAQI(*AAR);
    return result.getModRefInfoMask(MemoryLocation::getBeforeOrAfter(values.at(A)),
                                    AAQI, false);
  }

  LLVMContext context;
  std::unique_ptr<Module> M;
  Function *F = nullptr;
  std::map<std::string, Value *> values;
  std::unique_ptr<TargetLibraryInfoImpl> TLII;
  std::unique_ptr<TargetLibraryInfo> TLI;
  std::unique_ptr<AAResults> AAR;
  SYCLAAResult result;
};

TEST_F(SYCLAliasAnalysisTest, AnswersByAddressSpace) {
  struct Case {
    const char *A, *B;
    AliasResult Expected;
  } cases[] = {
      // A generic pointer cast from a local one is local, also past a GEP.
      {"gen", "g", AliasResult::NoAlias},
      {"gep", "g", AliasResult::NoAlias},
      {"gep", "l", AliasResult::MayAlias},
      // Private and global memory are apart; two private pointers are not.
      {"p", "g", AliasResult::NoAlias},
      {"p", "q", AliasResult::MayAlias},
      {"pgen", "q", AliasResult::MayAlias},
      {"g", "c", AliasResult::NoAlias},
      {"cgen", "l", AliasResult::NoAlias},
      // A pointer made from an integer may be anything.
      {"made", "l", AliasResult::MayAlias},
      {"made", "p", AliasResult::MayAlias},
      // A web holding a global and a local pointer is unresolved throughout.
      {"mixed", "g", AliasResult::MayAlias},
      {"g2", "l", AliasResult::MayAlias},
      {"l2", "p", AliasResult::NoAlias},
  };
  for (const Case &c : cases)
    EXPECT_EQ(alias(c.A, c.B), c.Expected) << c.A << " / " << c.B;
}

TEST_F(SYCLAliasAnalysisTest, ConstantMemoryIsNeverWritten) {
  EXPECT_EQ(mask("c"), ModRefInfo::NoModRef);
  EXPECT_EQ(mask("cgen"), ModRefInfo::NoModRef);
  EXPECT_EQ(mask("g"), ModRefInfo::ModRef);
  EXPECT_EQ(mask("p"), ModRefInfo::ModRef);
}

// Each web is walked once; its members answer from the cache after, and the
// cache follows deletion and replacement of its values.
TEST_F(SYCLAliasAnalysisTest, CacheFollowsTheIR) {
  alias("gep", "g");
  EXPECT_EQ(result.webWalks(), 2u);
  alias("gen", "l");
  alias("g", "gep");
  EXPECT_EQ(result.webWalks(), 2u);
  const unsigned cached = result.cachedValues();
  EXPECT_EQ(cached, 4u); // gep, gen and l; g alone (ptrtoint ends a web)

  // Replaced: the new value takes the old one's result without a walk.
  auto *gen = cast<Instruction>(values.at("gen"));
  IRBuilder<> builder(gen->getNextNode());
  Value *again = builder.CreateAddrSpaceCast(values.at("l"), gen->getType(), "again");
  gen->replaceAllUsesWith(again);
  SYCLAAResult::ResolveResult moved = result.resolveAddressSpace(again);
  EXPECT_TRUE(moved.Resolved);
  EXPECT_EQ(moved.AddressSpace, 3u);
  EXPECT_EQ(result.webWalks(), 2u);
  EXPECT_EQ(result.cachedValues(), cached + 1);

  // Deleted: the entry goes with the value.
  gen->eraseFromParent();
  EXPECT_EQ(result.cachedValues(), cached);
}

} // namespace
