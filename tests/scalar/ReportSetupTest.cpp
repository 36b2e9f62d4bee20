//===- ReportSetupTest.cpp - The report tree of long functions ------------===//
//
// Runs in the tree-form process (the ReportTree suites).
//
//===----------------------------------------------------------------------===//

#include "OptReport.h"
#include "OptReportBuilder.h"
#include "OptReportEmitterPass.h"
#include "OptReportOptions.h"
#include "OptReportSetupPass.h"

#include "LongFunction.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Support/SourceMgr.h"

#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

using namespace llvm;

namespace {

TEST(ReportTreeSetup, AHundredThousandBlocksInARowGetTheirTreeWithoutRecursion) {
  LLVMContext Context;
  Module M("long", Context);
  const std::vector<BasicBlock *> Headers =
      BenchSupport::BuildLongFunction(M, "long", 50000, 1000, 5000);
  Function *F = M.getFunction("long");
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

/// Sets up and prints the report of `Builds` modules, one after the other,
/// each with the functions `<Prefix>0` to `<Prefix>2`, a loop in each, with
/// this thread's text sorted by `OrderingID`. The builds start once both
/// threads are at `Start`, so that their printing overlaps.
void buildAndPrint(const std::string &Prefix, unsigned OrderingID, unsigned Builds,
                   std::latch &Start) {
  OptReportMTTaskOrderingRegisterRAII Ordering(OrderingID, 0);
  Start.arrive_and_wait();
  for (unsigned Build = 0; Build != Builds; ++Build) {
    std::string Text;
    for (unsigned I = 0; I != 3; ++I) {
      Text += "define void @" + Prefix + std::to_string(I) + "(i1 %c) {\n"
              "entry:\n  br label %loop\nloop:\n  br i1 %c, label %loop, label %exit\n"
              "exit:\n  ret void\n}\n";
    }
    LLVMContext Context;
    SMDiagnostic Error;
    std::unique_ptr<Module> M = parseAssemblyString(Text, Error, Context);
    ASSERT_TRUE(M);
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
    ModulePassManager MPM;
    MPM.addPass(OptReportSetupPass());
    MPM.addPass(OptReportEmitterPass());
    MPM.run(*M, MAM);
  }
}

// Two builds print at once, on two threads: each thread's text comes out
// whole, in the order of the threads' ordering IDs.
TEST(ReportTreeSetup, TwoBuildsPrintingAtOnceComeOutInTheirOrder) {
  (void)OptReportRAII::takeText();
  constexpr unsigned Builds = 40;
  std::latch Start(2);
  std::thread Second([&Start] { buildAndPrint("second", 2, Builds, Start); });
  std::thread First([&Start] { buildAndPrint("first", 1, Builds, Start); });
  Second.join();
  First.join();
  const std::string Text = OptReportRAII::takeText();

  std::vector<std::string> Expected;
  for (const char *Prefix : {"first", "second"})
    for (unsigned Build = 0; Build != Builds; ++Build)
      for (unsigned I = 0; I != 3; ++I)
        Expected.push_back(Prefix + std::to_string(I));
  std::vector<std::string> Names;
  const std::string Header = "Begin optimization report for: ";
  const std::string Block = "\nLOOP BEGIN\nLOOP END\n" + std::string(65, '=') + "\n\n";
  size_t At = 0;
  while (At < Text.size()) {
    ASSERT_EQ(Text.compare(At, Header.size(), Header), 0) << Text.substr(At, 200);
    const size_t End = Text.find('\n', At);
    ASSERT_NE(End, std::string::npos);
    Names.push_back(Text.substr(At + Header.size(), End - At - Header.size()));
    ASSERT_EQ(Text.compare(End + 1, Block.size(), Block), 0) << Text.substr(At, 200);
    At = End + 1 + Block.size();
  }
  EXPECT_EQ(Names, Expected);
}

} // namespace
