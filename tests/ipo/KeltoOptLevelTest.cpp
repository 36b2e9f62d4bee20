// The optimisation level modules and functions report, and its forcing
// option.

#include "analyses/KeltoOptLevel.h"

#include "IPOTestSupport.h"

#include <gtest/gtest.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/SourceMgr.h>

using namespace llvm;
using IPOTest::OptionOverride;

namespace {

// Checks which optimisation level the analysis reports for a module and for its one function.
// Managers holds that module with cross-registered analysis managers; init runs the pass that sets
// a level, and functionLevel and moduleLevel read levels back. The managers cache results, so the
// order of these calls decides what a test sees, and each scenario builds its own Managers.
struct Managers {
  Managers() {
    SMDiagnostic Error;
    M = parseAssemblyString("define void @f() {\n  ret void\n}\n", Error, Context);
    FAM.registerPass([] { return KeltoOptLevelAnalysis(); });
    MAM.registerPass([] { return KeltoOptLevelAnalysis(); });
    PB.registerModuleAnalyses(MAM);
    PB.registerCGSCCAnalyses(CGAM);
    PB.registerFunctionAnalyses(FAM);
    PB.registerLoopAnalyses(LAM);
    PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
  }
  unsigned functionLevel() {
    return FAM.getResult<KeltoOptLevelAnalysis>(*M->getFunction("f")).getOptLevel();
  }
  unsigned moduleLevel() { return MAM.getResult<KeltoOptLevelAnalysis>(*M).getOptLevel(); }
  void init(unsigned Level) {
    ModulePassManager MPM;
    MPM.addPass(KeltoOptLevelAnalysisInit(Level));
    MPM.run(*M, MAM);
  }

  // Declared before M: members die in reverse order, so the module goes while its context still
  // exists.
  LLVMContext Context;
  std::unique_ptr<Module> M;
  PassBuilder PB;
  LoopAnalysisManager LAM;
  FunctionAnalysisManager FAM;
  CGSCCAnalysisManager CGAM;
  ModuleAnalysisManager MAM;
};

TEST(KeltoOptLevel, FunctionsSeeTheModuleLevelCachedBeforeThem) {
  Managers A;
  // Before the module result exists, and cached until invalidated.
  EXPECT_EQ(A.functionLevel(), 2u);
  A.init(3);
  EXPECT_EQ(A.moduleLevel(), 3u);
  EXPECT_EQ(A.functionLevel(), 2u);
  // Drops the function results only. The module result keeps 3, and the recomputed function result
  // picks it up.
  A.FAM.clear();
  EXPECT_EQ(A.functionLevel(), 3u);

  Managers B;
  EXPECT_EQ(B.moduleLevel(), 2u);
  EXPECT_EQ(B.functionLevel(), 2u);
}

/// A module pass that claims to have changed everything.
struct ChangesEverything : PassInfoMixin<ChangesEverything> {
  PreservedAnalyses run(Module &, ModuleAnalysisManager &) { return PreservedAnalyses::none(); }
};

TEST(KeltoOptLevel, TheInitialisedLevelOutlivesLaterTransformations) {
  Managers A;
  A.init(0);
  EXPECT_EQ(A.functionLevel(), 0u);
  ModulePassManager MPM;
  MPM.addPass(ChangesEverything());
  MPM.run(*A.M, A.MAM);
  // Still 0 and not the 2 reported without initialisation, so the result was kept and not
  // recomputed.
  EXPECT_EQ(A.moduleLevel(), 0u);
  EXPECT_EQ(A.functionLevel(), 0u);
}

TEST(KeltoOptLevel, TheOptionForcesEveryComputedLevelButNotTheInitialisation) {
  OptionOverride<int> Forced("kelto-opt-level", 0);
  Managers A;
  EXPECT_EQ(A.moduleLevel(), 0u);
  A.init(1);
  EXPECT_EQ(A.moduleLevel(), 1u);
  // First computed here, so the option's 0 wins although the module already reports 1.
  EXPECT_EQ(A.functionLevel(), 0u);
}

} // namespace
