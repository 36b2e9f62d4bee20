// SSA deconstruction and SCC formation over generated functions too large
// for fixtures: a hundred regions in one function, and a component of ten
// thousand members formed and deconstructed on a thread with a 512 KB
// stack.

#include "LoopOptRegistry.h"
#include "framework/HIRRegionIdentification.h"
#include "framework/HIRSCCFormation.h"
#include "framework/ScopedScalarEvolution.h"

#include <gtest/gtest.h>
#include <llvm/Analysis/ScalarEvolutionExpressions.h>
#include <llvm/AsmParser/Parser.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/IntrinsicInst.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/IR/Verifier.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/SourceMgr.h>
#include <llvm/Support/raw_ostream.h>

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <string>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

/// Appends the pieces to `Out`: no temporary strings, which GCC's
/// -Wrestrict misreads.
template <typename... Pieces> void append(std::string &Out, const Pieces &...P) {
  (Out.append(P), ...);
}

/// `Count` loops one after the other, each summing a[i] into its own phi
/// that the next loop starts from.
std::string manyRegions(unsigned Count) {
  std::string IR = "define i32 @many(ptr %a, i64 %n) {\nentry:\n  br label %l0\n";
  std::string Previous = "entry", Start = "0";
  for (unsigned L = 0; L != Count; ++L) {
    const std::string N = std::to_string(L);
    const std::string Next = L + 1 == Count ? std::string("done") : "l" + std::to_string(L + 1);
    append(IR, "l", N, ":\n");
    append(IR, "  %i", N, " = phi i64 [ 0, %", Previous, " ], [ %i", N, ".next, %l", N, " ]\n");
    append(IR, "  %s", N, " = phi i32 [ ", Start, ", %", Previous, " ], [ %s", N, ".next, %l", N,
           " ]\n");
    append(IR, "  %p", N, " = getelementptr inbounds i32, ptr %a, i64 %i", N, "\n");
    append(IR, "  %v", N, " = load i32, ptr %p", N, "\n");
    append(IR, "  %s", N, ".next = add i32 %s", N, ", %v", N, "\n");
    append(IR, "  %i", N, ".next = add nuw nsw i64 %i", N, ", 1\n");
    append(IR, "  %c", N, " = icmp ult i64 %i", N, ".next, %n\n");
    append(IR, "  br i1 %c", N, ", label %l", N, ", label %x", N, "\n");
    append(IR, "x", N, ":\n  br label %", Next, "\n");
    Previous = "x";
    Previous += N;
    Start = "%s";
    append(Start, N, ".next");
  }
  append(IR, "done:\n  ret i32 ", Start, "\n}\n");
  return IR;
}

/// One loop whose running sum is stored after each of `Members` additions:
/// every addition is a member of the phi's component.
std::string longComponent(unsigned Members) {
  std::string IR = "define void @long(ptr %a, ptr %out, i64 %n) {\nentry:\n  br label %loop\n"
                   "loop:\n"
                   "  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]\n";
  append(IR, "  %s = phi i32 [ 0, %entry ], [ %s", std::to_string(Members), ", %loop ]\n");
  IR += "  %p = getelementptr inbounds i32, ptr %a, i64 %i\n"
        "  %v = load i32, ptr %p\n";
  std::string Previous = "%s";
  for (unsigned M = 1; M <= Members; ++M) {
    std::string Name = "%s";
    Name += std::to_string(M);
    append(IR, "  ", Name, " = add i32 ", Previous, ", %v\n");
    append(IR, "  store i32 ", Name, ", ptr %out\n");
    Previous = Name;
  }
  IR += "  %i.next = add nuw nsw i64 %i, 1\n"
        "  %c = icmp ult i64 %i.next, %n\n"
        "  br i1 %c, label %loop, label %exit\n"
        "exit:\n  ret void\n}\n";
  return IR;
}

struct Outcome {
  std::string Error;
  unsigned Copies = 0;
  unsigned LargestComponent = 0;
  unsigned Regions = 0;
  bool Attribute = false;
};

/// Parses `IR`, reads the components, runs the pass with the analyses
/// verified after it and the module verified.
Outcome deconstruct(const std::string &IR) {
  Outcome Result;
  LLVMContext Context;
  SMDiagnostic Diagnostic;
  std::unique_ptr<Module> M = parseAssemblyString(IR, Diagnostic, Context);
  if (!M) {
    Result.Error = Diagnostic.getMessage().str();
    return Result;
  }
  LoopAnalysisManager LAM;
  FunctionAnalysisManager FAM;
  CGSCCAnalysisManager CGAM;
  ModuleAnalysisManager MAM;
  PassBuilder PB;
  registerLoopOptPasses(PB, nullptr);
  PB.registerModuleAnalyses(MAM);
  PB.registerCGSCCAnalyses(CGAM);
  PB.registerFunctionAnalyses(FAM);
  PB.registerLoopAnalyses(LAM);
  PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
  Function &F = *M->begin();
  auto &RI = FAM.getResult<HIRRegionIdentificationAnalysis>(F);
  auto &SCCs = FAM.getResult<HIRSCCFormationAnalysis>(F);
  Result.Regions = RI.getNumRegions();
  for (const IRRegion &R : RI)
    for (auto It = SCCs.begin(&R), E = SCCs.end(&R); It != E; ++It)
      Result.LargestComponent = std::max<unsigned>(Result.LargestComponent, It->Nodes.size());
  ModulePassManager MPM;
  if (Error E = PB.parsePassPipeline(
          MPM, "function(hir-ssa-deconstruction,verify<domtree>,verify<loops>,"
               "verify<scalar-evolution>)")) {
    Result.Error = toString(std::move(E));
    return Result;
  }
  MPM.run(*M, MAM);
  std::string Problems;
  raw_string_ostream Stream(Problems);
  if (verifyModule(*M, &Stream)) {
    Result.Error = Problems;
    return Result;
  }
  for (Instruction &I : instructions(F))
    if (auto *Copy = dyn_cast<IntrinsicInst>(&I); Copy && Copy->getIntrinsicID() == Intrinsic::ssa_copy)
      ++Result.Copies;
  Result.Attribute = F.hasFnAttribute("hir_ssa_deconstructed");
  return Result;
}

// After the pass, the scoped analysis (cached, with its regions) answers
// a live-out copy and a "live.range.de.ssa" member with their own unknowns,
// a live-in copy with its operand's expression, and a phi marked as a
// variable with its own recurrence.
TEST(SSADeconstruction, MarkedValuesAnswerThroughTheScopedAnalysis) {
  LLVMContext Context;
  SMDiagnostic Diagnostic;
  std::unique_ptr<Module> M = parseAssemblyString(R"(
define i32 @sum(ptr %a, ptr %b, i64 %n) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %sum = phi i32 [ 0, %entry ], [ %sum.next, %loop ]
  %p = getelementptr inbounds i32, ptr %a, i64 %i
  %v = load i32, ptr %p
  %q = getelementptr inbounds i32, ptr %b, i64 %i
  %sum.next = add i32 %sum, %v
  store i32 %sum, ptr %q
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  %r = phi i32 [ %sum.next, %loop ]
  ret i32 %r
}
)",
                                                  Diagnostic, Context);
  ASSERT_TRUE(M);
  LoopAnalysisManager LAM;
  FunctionAnalysisManager FAM;
  CGSCCAnalysisManager CGAM;
  ModuleAnalysisManager MAM;
  PassBuilder PB;
  registerLoopOptPasses(PB, nullptr);
  PB.registerModuleAnalyses(MAM);
  PB.registerCGSCCAnalyses(CGAM);
  PB.registerFunctionAnalyses(FAM);
  PB.registerLoopAnalyses(LAM);
  PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
  Function &F = *M->getFunction("sum");
  FunctionPassManager FPM;
  ASSERT_FALSE(PB.parsePassPipeline(FPM, "hir-ssa-deconstruction"));
  FPM.run(F, FAM);
  auto &RI = FAM.getResult<HIRRegionIdentificationAnalysis>(F);
  ScopedScalarEvolution &SE = RI.getScopedSE();
  SE.setScope(RI.begin()->getOutermostLoops());
  auto find = [&](StringRef Name) -> Instruction * {
    for (Instruction &I : instructions(F))
      if (I.getName() == Name)
        return &I;
    ADD_FAILURE() << Name.str();
    return nullptr;
  };
  Instruction *Out = find("sum.out"), *Next = find("sum.next"), *IIn = find("i.in");
  Instruction *I = find("i");
  ASSERT_TRUE(Out && Next && IIn && I);
  EXPECT_EQ(SE.getSCEV(Out), SE.getUnscopedSE().getUnknown(Out));
  EXPECT_EQ(SE.getSCEV(Next), SE.getUnscopedSE().getUnknown(Next));
  EXPECT_EQ(SE.getSCEV(IIn), SE.getSCEV(find("i.next")));
  EXPECT_TRUE(isa<SCEVAddRecExpr>(SE.getSCEV(I)));
}

/// Runs `Check` in a child process whose options are `Options` (options are
/// process-wide); the child's exit code says whether it held.
template <typename CheckT> void inChildWithOptions(std::vector<const char *> Options, CheckT Check) {
  EXPECT_EXIT(
      {
        Options.insert(Options.begin(), "loopopt_tests");
        cl::ParseCommandLineOptions(Options.size(), Options.data());
        std::_Exit(Check() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

bool report(const Outcome &Result, bool Holds) {
  if (!Result.Error.empty())
    fprintf(stderr, "%s\n", Result.Error.c_str());
  return Result.Error.empty() && Holds;
}

// Sibling loops of one count would become fusion spans: that is switched
// off, so that each loop is a region of its own.
TEST(SSADeconstructionDeathTest, AHundredRegionsInOneFunction) {
  GTEST_FLAG_SET(death_test_style, "fast");
  inChildWithOptions({"-disable-hir-create-fusion-regions"}, [] {
    const Outcome Result = deconstruct(manyRegions(100));
    // Per loop: the induction's live-in copy from the latch (the sums start
    // from outside each region).
    return report(Result, Result.Regions == 100 && Result.LargestComponent == 2 &&
                              Result.Copies >= 100 && Result.Attribute);
  });
}

// The loop is far over the cost model's size limit, which is lifted.
TEST(SSADeconstructionDeathTest, TenThousandMembersOnASmallStack) {
  GTEST_FLAG_SET(death_test_style, "fast");
  inChildWithOptions({"-hir-loop-or-bb-inst-threshold=1000000"}, [] {
    struct Shared {
      std::string IR;
      Outcome Result;
    } Work{longComponent(10000), {}};
    pthread_attr_t Attributes;
    pthread_attr_init(&Attributes);
    pthread_attr_setstacksize(&Attributes, 512 * 1024);
    pthread_t Thread;
    if (pthread_create(
            &Thread, &Attributes,
            [](void *Arg) -> void * {
              auto *W = static_cast<Shared *>(Arg);
              W->Result = deconstruct(W->IR);
              return nullptr;
            },
            &Work) != 0)
      return false;
    pthread_join(Thread, nullptr);
    pthread_attr_destroy(&Attributes);
    return report(Work.Result, Work.Result.Regions == 1 &&
                                   Work.Result.LargestComponent == 10001 &&
                                   Work.Result.Attribute);
  });
}

} // namespace
