// The loop optimiser's framework over a one-block function, as the
// benchmarks of this folder build it: a function parsed from IR text with
// its analyses and framework, and optionally an empty region to fill.

#ifndef ZEMYX_BENCH_LOOPOPT_HIRBENCHFIXTURE_H
#define ZEMYX_BENCH_LOOPOPT_HIRBENCHFIXTURE_H

#include "HLNodeUtils.h"
#include "framework/HIRFramework.h"
#include "framework/IRRegion.h"

#include <llvm/ADT/StringRef.h>
#include <llvm/Analysis/AssumptionCache.h>
#include <llvm/Analysis/LoopInfo.h>
#include <llvm/Analysis/ScalarEvolution.h>
#include <llvm/Analysis/TargetLibraryInfo.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/Dominators.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/SourceMgr.h>

#include <memory>

namespace BenchSupport {

/// The function @f parsed from \p IR, its analyses and the framework.
struct HIRFunctionFixture {
  llvm::LLVMContext Context;
  std::unique_ptr<llvm::Module> M;
  llvm::Function *F = nullptr;
  std::unique_ptr<llvm::TargetLibraryInfoImpl> TLII;
  std::unique_ptr<llvm::TargetLibraryInfo> TLI;
  std::unique_ptr<llvm::AssumptionCache> AC;
  std::unique_ptr<llvm::DominatorTree> DT;
  std::unique_ptr<llvm::LoopInfo> LI;
  std::unique_ptr<llvm::ScalarEvolution> SE;
  std::unique_ptr<llvm::loopopt::HIRFramework> HIRF;

  explicit HIRFunctionFixture(llvm::StringRef IR) {
    llvm::SMDiagnostic Error;
    M = llvm::parseAssemblyString(IR, Error, Context);
    F = M->getFunction("f");
    TLII = std::make_unique<llvm::TargetLibraryInfoImpl>(M->getTargetTriple());
    TLI = std::make_unique<llvm::TargetLibraryInfo>(*TLII);
    AC = std::make_unique<llvm::AssumptionCache>(*F);
    DT = std::make_unique<llvm::DominatorTree>(*F);
    LI = std::make_unique<llvm::LoopInfo>(*DT);
    SE = std::make_unique<llvm::ScalarEvolution>(*F, *TLI, *AC, *DT, *LI);
    HIRF = std::make_unique<llvm::loopopt::HIRFramework>(*F, *SE);
  }
};

/// As HIRFunctionFixture, with an empty region over the entry block.
struct HIRRegionFixture : HIRFunctionFixture {
  std::unique_ptr<llvm::loopopt::IRRegion> IRReg;
  std::unique_ptr<llvm::loopopt::HLNodeUtils> HNU;
  llvm::loopopt::HLRegion *Reg = nullptr;

  explicit HIRRegionFixture(llvm::StringRef IR) : HIRFunctionFixture(IR) {
    using llvm::loopopt::IRRegion;
    IRReg = std::make_unique<IRRegion>(&F->getEntryBlock(), nullptr, IRRegion::BBlockList{},
                                       IRRegion::BBlockList{},
                                       llvm::ArrayRef<const llvm::Loop *>{},
                                       llvm::OptReport(), false, true);
    HNU = std::make_unique<llvm::loopopt::HLNodeUtils>(*HIRF);
    Reg = HNU->createHLRegion(*IRReg);
  }
};

} // namespace BenchSupport

#endif // ZEMYX_BENCH_LOOPOPT_HIRBENCHFIXTURE_H
