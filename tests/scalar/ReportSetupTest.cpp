//===- ReportSetupTest.cpp - The report tree of long functions ------------===//
//
// Runs in the tree-form process (the ReportTree suites).
//
//===----------------------------------------------------------------------===//

#include "OptReport.h"
#include "OptReportBuilder.h"
#include "OptReportSetupPass.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Passes/PassBuilder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace llvm;

namespace {

/// `Diamonds` if-then blocks in a row, each join dominating the next; after
/// every `LoopEvery`-th a loop, and after every `NestEvery`-th a loop with a
/// loop inside. Returns the loop headers in program order, outer loops only.
std::vector<BasicBlock *> buildLongFunction(Function &F, unsigned Diamonds, unsigned LoopEvery,
                                            unsigned NestEvery) {
  LLVMContext &Context = F.getContext();
  Argument *Flag = F.getArg(0);
  std::vector<BasicBlock *> Headers;
  BasicBlock *Current = BasicBlock::Create(Context, "entry", &F);
  IRBuilder<> B(Current);
  auto selfLoop = [&](BasicBlock *Header, BasicBlock *Exit) {
    B.SetInsertPoint(Header);
    B.CreateCondBr(Flag, Header, Exit);
  };
  for (unsigned D = 1; D <= Diamonds; ++D) {
    BasicBlock *Then = BasicBlock::Create(Context, "", &F);
    BasicBlock *Join = BasicBlock::Create(Context, "", &F);
    B.SetInsertPoint(Current);
    B.CreateCondBr(Flag, Then, Join);
    B.SetInsertPoint(Then);
    B.CreateBr(Join);
    Current = Join;
    if (D % NestEvery == 0) {
      BasicBlock *Outer = BasicBlock::Create(Context, "", &F);
      BasicBlock *Inner = BasicBlock::Create(Context, "", &F);
      BasicBlock *Latch = BasicBlock::Create(Context, "", &F);
      BasicBlock *Exit = BasicBlock::Create(Context, "", &F);
      B.SetInsertPoint(Current);
      B.CreateBr(Outer);
      B.SetInsertPoint(Outer);
      B.CreateBr(Inner);
      selfLoop(Inner, Latch);
      B.SetInsertPoint(Latch);
      B.CreateCondBr(Flag, Outer, Exit);
      Headers.push_back(Outer);
      Current = Exit;
    } else if (D % LoopEvery == 0) {
      BasicBlock *Header = BasicBlock::Create(Context, "", &F);
      BasicBlock *Exit = BasicBlock::Create(Context, "", &F);
      B.SetInsertPoint(Current);
      B.CreateBr(Header);
      selfLoop(Header, Exit);
      Headers.push_back(Header);
      Current = Exit;
    }
  }
  B.SetInsertPoint(Current);
  B.CreateRetVoid();
  return Headers;
}

TEST(ReportTreeSetup, AHundredThousandBlocksInARowGetTheirTreeWithoutRecursion) {
  LLVMContext Context;
  Module M("long", Context);
  auto *FTy = FunctionType::get(Type::getVoidTy(Context), {Type::getInt1Ty(Context)}, false);
  Function *F = Function::Create(FTy, Function::ExternalLinkage, "long", M);
  const std::vector<BasicBlock *> Headers = buildLongFunction(*F, 50000, 1000, 5000);
  ASSERT_GE(F->size(), 100000u);
  ASSERT_FALSE(verifyModule(M, &errs()));

  PassBuilder PB;
  LoopAnalysisManager LAM;
  FunctionAnalysisManager FAM;
  CGSCCAnalysisManager CGAM;
  ModuleAnalysisManager MAM;
  PB.registerModuleAnalyses(MAM);
  PB.registerCGSCCAnalyses(CGAM);
  PB.registerFunctionAnalyses(FAM);
  PB.registerLoopAnalyses(LAM);
  PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
  OptReportSetupPass().run(M, MAM);

  LoopInfo &LI = FAM.getResult<LoopAnalysis>(*F);
  const OptReportBuilder Builder(Context, OptReportPhase::All);
  OptReport FunctionReport = OptReportTraits<Function>::getOptReport(*F);
  ASSERT_TRUE(FunctionReport);
  // The top-level loops under the function in program order, each nested
  // loop under its own.
  std::vector<OptReport> Expected;
  for (BasicBlock *Header : Headers)
    Expected.push_back(OptReport::findOptReportInLoopID(LI.getLoopFor(Header)->getLoopID()));
  std::vector<OptReport> Children(FunctionReport.children().begin(),
                                  FunctionReport.children().end());
  ASSERT_EQ(Children.size(), Headers.size());
  EXPECT_EQ(Children, Expected);
  for (BasicBlock *Header : Headers) {
    const Loop *L = LI.getLoopFor(Header);
    const OptReport R = OptReport::findOptReportInLoopID(L->getLoopID());
    const std::vector<OptReport> Sub(R.children().begin(), R.children().end());
    ASSERT_EQ(Sub.size(), L->getSubLoops().size());
    if (!Sub.empty()) {
      EXPECT_EQ(Sub.front(), OptReport::findOptReportInLoopID(L->getSubLoops()[0]->getLoopID()));
    }
  }
}

} // namespace
