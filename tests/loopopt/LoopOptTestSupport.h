// Parses IR and analyses its functions with the analysis managers wired as
// the pipelines wire them.
#pragma once

#include "IPORegistry.h"
#include "analyses/KeltoOptLevel.h"
#include "framework/HIRRegionIdentification.h"

#include <gtest/gtest.h>
#include <llvm/Analysis/AssumptionCache.h>
#include <llvm/Analysis/LoopInfo.h>
#include <llvm/Analysis/PostDominators.h>
#include <llvm/Analysis/ScalarEvolution.h>
#include <llvm/Analysis/TargetLibraryInfo.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/Dominators.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/IR/Verifier.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/raw_ostream.h>

#include <memory>
#include <string>

namespace zemyx_test {

class AnalysedModule {
public:
  explicit AnalysedModule(llvm::StringRef IR) {
    llvm::SMDiagnostic Error;
    M = llvm::parseAssemblyString(IR, Error, Context);
    if (!M) {
      std::string Text;
      llvm::raw_string_ostream OS(Text);
      Error.print("fixture", OS);
      ADD_FAILURE() << Text;
      return;
    }
    EXPECT_FALSE(llvm::verifyModule(*M, &llvm::errs()));
    FAM.registerPass([] { return llvm::KeltoOptLevelAnalysis(); });
    MAM.registerPass([] { return llvm::KeltoOptLevelAnalysis(); });
    FAM.registerPass([] { return llvm::loopopt::HIRRegionIdentificationAnalysis(); });
    // The dependence analysis asks for the cached points-to and container
    // results, which the kernel pipeline's managers always know.
    llvm::registerIPOPasses(PB, nullptr);
    PB.registerModuleAnalyses(MAM);
    PB.registerCGSCCAnalyses(CGAM);
    PB.registerFunctionAnalyses(FAM);
    PB.registerLoopAnalyses(LAM);
    PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
  }

  bool ok() const { return M != nullptr; }
  llvm::Module &module() { return *M; }
  llvm::Function &fn(llvm::StringRef Name) {
    llvm::Function *F = M->getFunction(Name);
    EXPECT_NE(F, nullptr) << Name.str();
    return *F;
  }
  template <typename AnalysisT> typename AnalysisT::Result &get(llvm::StringRef Name) {
    return FAM.getResult<AnalysisT>(fn(Name));
  }
  llvm::FunctionAnalysisManager &fam() { return FAM; }

  /// Region identification of `Name` at `OptLevel`, outside the manager.
  std::unique_ptr<llvm::loopopt::HIRRegionIdentification> identify(llvm::StringRef Name,
                                                                   unsigned OptLevel) {
    llvm::Function &F = fn(Name);
    return std::make_unique<llvm::loopopt::HIRRegionIdentification>(
        F, FAM.getResult<llvm::LoopAnalysis>(F), FAM.getResult<llvm::DominatorTreeAnalysis>(F),
        FAM.getResult<llvm::PostDominatorTreeAnalysis>(F),
        FAM.getResult<llvm::AssumptionAnalysis>(F),
        FAM.getResult<llvm::ScalarEvolutionAnalysis>(F),
        FAM.getResult<llvm::TargetLibraryAnalysis>(F), OptLevel);
  }

  /// The printed regions of `Name` at `OptLevel`.
  std::string print(llvm::StringRef Name, unsigned OptLevel) {
    std::string Text;
    llvm::raw_string_ostream OS(Text);
    identify(Name, OptLevel)->print(OS);
    return Text;
  }

private:
  llvm::LLVMContext Context;
  std::unique_ptr<llvm::Module> M;
  llvm::PassBuilder PB;
  llvm::LoopAnalysisManager LAM;
  llvm::FunctionAnalysisManager FAM;
  llvm::CGSCCAnalysisManager CGAM;
  llvm::ModuleAnalysisManager MAM;
};

} // namespace zemyx_test
