// The metadata form of the inline report through the inliners and through
// the IR changes other passes announce: every copied call owns a report of
// its own, placed where the report tree says it came from.

#include "IPORegistry.h"
#include "IPOTestSupport.h"
#include "inline_report/InlineReportBuilder.h"
#include "inline_report/InlineReportEmitterPass.h"
#include "inline_report/MDInliningReport.h"

#include <gtest/gtest.h>
#include <llvm/ADT/DenseMap.h>
#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/IntrinsicInst.h>
#include <llvm/IR/Module.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Transforms/Utils/Cloning.h>
#include <llvm/Transforms/Utils/ValueMapper.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace llvm;
using namespace llvm::InlineReportTypes;

namespace {

constexpr unsigned MDLevel = MetadataForm | 0x40F858;

/// Runs `Pipeline` with the interprocedural passes registered, the thread's
/// builder made afresh at `Level`.
void runPipeline(Module &M, StringRef Pipeline, unsigned Level) {
  IPOTest::OptionOverride<unsigned> Option("inline-report", Level);
  resetMDInlineReport();
  LoopAnalysisManager LAM;
  FunctionAnalysisManager FAM;
  CGSCCAnalysisManager CGAM;
  ModuleAnalysisManager MAM;
  PassBuilder PB;
  registerIPOPasses(PB, nullptr);
  PB.registerModuleAnalyses(MAM);
  PB.registerCGSCCAnalyses(CGAM);
  PB.registerFunctionAnalyses(FAM);
  PB.registerLoopAnalyses(LAM);
  PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
  ModulePassManager MPM;
  ASSERT_FALSE(bool(PB.parsePassPipeline(MPM, Pipeline)));
  MPM.run(M, MAM);
}

/// Fails for every call-site report attached to two calls.
void expectNoSharedReports(Module &M) {
  DenseMap<const MDNode *, const CallBase *> Owner;
  for (Function &F : M)
    for (Instruction &I : instructions(F))
      if (const MDTuple *R = getCallSiteReport(dyn_cast<CallBase>(&I))) {
        auto [It, First] = Owner.try_emplace(R, cast<CallBase>(&I));
        EXPECT_TRUE(First) << "a report shared by calls in " << It->second->getFunction()->getName().str()
                           << " and " << F.getName().str();
      }
}

CallBase *callTo(Function &F, StringRef Callee, unsigned N = 0) {
  for (Instruction &I : instructions(F))
    if (auto *CB = dyn_cast<CallBase>(&I))
      if (CB->getCalledFunction() && CB->getCalledFunction()->getName() == Callee && N-- == 0)
        return CB;
  return nullptr;
}

int64_t reasonOf(const MDNode *R) { return getCallSiteReportVal(R, CSMDIR_Reason, -1); }

const char *const InlineText = R"(
source_filename = "t.c"
declare void @ext()
define void @g() noinline {
  ret void
}
define internal void @f(i1 %c) {
  call void @g()
  br i1 %c, label %a, label %b
a:
  call void @ext()
  br label %b
b:
  ret void
}
define void @rec(i32 %n) {
  %z = icmp eq i32 %n, 0
  br i1 %z, label %done, label %more
more:
  %m = sub i32 %n, 1
  call void @rec(i32 %m) alwaysinline
  br label %done
done:
  ret void
}
define void @k() {
  call void @f(i1 false)
  call void @f(i1 true)
  call void @rec(i32 3)
  ret void
}
)";

TEST(MDInlineReportInlining, CopiedCallsOwnFreshReportsInTheCallersTree) {
  LLVMContext Context;
  std::unique_ptr<Module> M = IPOTest::parse(Context, InlineText);
  ASSERT_TRUE(M);
  runPipeline(*M, "inlinereportsetup,inliner-wrapper", MDLevel);
  Function &K = *M->getFunction("k");
  MDTuple *KReport = getFunctionReport(&K);
  ASSERT_NE(KReport, nullptr);
  std::vector<MDTuple *> Top = getCallSiteListReports(KReport->getOperand(FMDIR_CSs));
  ASSERT_GE(Top.size(), 2u);
  // Both calls of f were inlined, each with its own copy of f's calls.
  for (unsigned I = 0; I < 2; ++I) {
    EXPECT_EQ(getCallSiteReportVal(Top[I], CSMDIR_IsInlined), 1) << I;
    EXPECT_EQ(CallSiteInliningReport(Top[I]).getName(), "f");
    std::vector<MDTuple *> Inner = getCallSiteListReports(Top[I]->getOperand(CSMDIR_CSs));
    ASSERT_EQ(Inner.size(), 2u) << I;
    EXPECT_EQ(CallSiteInliningReport(Inner[0]).getName(), "g");
    EXPECT_EQ(CallSiteInliningReport(Inner[1]).getName(), "ext");
    EXPECT_EQ(getCallSiteReport(callTo(K, "g", I)), Inner[0]) << I;
  }
  std::vector<MDTuple *> First = getCallSiteListReports(Top[0]->getOperand(CSMDIR_CSs));
  std::vector<MDTuple *> Second = getCallSiteListReports(Top[1]->getOperand(CSMDIR_CSs));
  EXPECT_NE(First[0], Second[0]);
  // With a false condition the copied call of ext was folded away while the
  // body was copied: reason 50, attached to nothing. The other copy lives.
  EXPECT_EQ(reasonOf(First[1]), NinlrDeleted);
  EXPECT_EQ(getCallSiteReport(callTo(K, "ext")), Second[1]);
  // f's own reports stay with f's calls (f is dead now, its report listed).
  expectNoSharedReports(*M);
  // No pairing tag survives.
  const unsigned Tag = Context.getMDKindID("zemyx.inlrpt.copy");
  for (Function &F : *M)
    for (Instruction &I : instructions(F))
      EXPECT_EQ(I.getMetadata(Tag), nullptr);
}

TEST(MDInlineReportInlining, RecursiveCallGetsAFreshReport) {
  LLVMContext Context;
  std::unique_ptr<Module> M = IPOTest::parse(Context, InlineText);
  ASSERT_TRUE(M);
  runPipeline(*M, "inlinereportsetup,always-inline", MDLevel);
  // The always-inliner asks no advisor: nothing is recorded, nothing shared.
  expectNoSharedReports(*M);

  // The protocol by hand on a self-call: the copy of the call being inlined
  // is a new report with reason 44, attached to the new self-call.
  std::unique_ptr<Module> N = IPOTest::parse(Context, InlineText);
  IPOTest::OptionOverride<unsigned> Option("inline-report", MDLevel);
  resetMDInlineReport();
  runPipeline(*N, "inlinereportsetup", MDLevel);
  IPOTest::OptionOverride<unsigned> Again("inline-report", MDLevel);
  InlineReportBuilder &B = *getMDInlineReport();
  Function &Rec = *N->getFunction("rec");
  CallBase *Self = callTo(Rec, "rec");
  MDTuple *SelfReport = getCallSiteReport(Self);
  ASSERT_NE(SelfReport, nullptr);
  B.beginUpdate(Self);
  InlineFunctionInfo IFI;
  std::vector<CallBase *> Before;
  for (Instruction &I : instructions(Rec))
    if (auto *CB = dyn_cast<CallBase>(&I))
      Before.push_back(CB);
  ASSERT_TRUE(InlineFunction(*Self, IFI).isSuccess());
  CallBase *Copy = nullptr;
  for (Instruction &I : instructions(Rec))
    if (auto *CB = dyn_cast<CallBase>(&I); CB && !llvm::is_contained(Before, CB))
      Copy = CB;
  ASSERT_NE(Copy, nullptr);
  B.getActiveSourceCalls().push_back(Self);
  B.getActiveInlinedCalls().push_back(Copy);
  B.inlineCallSite();
  B.endUpdate();
  EXPECT_EQ(getCallSiteReportVal(SelfReport, CSMDIR_IsInlined), 1);
  std::vector<MDTuple *> Inner = getCallSiteListReports(SelfReport->getOperand(CSMDIR_CSs));
  ASSERT_EQ(Inner.size(), 1u);
  EXPECT_NE(Inner[0], SelfReport);
  EXPECT_EQ(reasonOf(Inner[0]), NinlrNotTested);
  EXPECT_EQ(getCallSiteReport(Copy), Inner[0]);
  resetMDInlineReport();
}

const char *const ChangesText = R"(
source_filename = "t.c"
declare void @ext()
define void @body() {
  ret void
}
define void @other() {
  ret void
}
define void @caller(ptr %fp) {
  call void @body()
  call void @ext()
  call void %fp()
  call void @body()
  ret void
}
define void @user() {
  call void @body()
  call void @ext()
  ret void
}
)";

TEST(MDInlineReportChanges, EachAnnouncedChangeKeepsTheReportWithItsCall) {
  LLVMContext Context;
  std::unique_ptr<Module> M = IPOTest::parse(Context, ChangesText);
  ASSERT_TRUE(M);
  runPipeline(*M, "inlinereportsetup", MDLevel);
  InlineReportBuilder B(MDLevel, false);
  Function &Caller = *M->getFunction("caller");
  MDTuple *CallerReport = getFunctionReport(&Caller);
  auto list = [&] { return getCallSiteListReports(CallerReport->getOperand(FMDIR_CSs)); };
  const std::vector<MDTuple *> Start = list();
  ASSERT_EQ(Start.size(), 4u);
  IRBuilder<> IRB(Caller.getEntryBlock().getTerminator());

  // Replacement keeps reason and position; with UpdateReason a new direct
  // call to a function with a body gets 76.
  CallBase *Body = callTo(Caller, "body");
  setMDReasonNotInlined(Body, NinlrRecursive);
  CallInst *Replacement = IRB.CreateCall(M->getFunction("body"));
  B.replaceCallBaseWithCallBase(Body, Replacement);
  EXPECT_EQ(getCallSiteReport(Replacement), Start[0]);
  EXPECT_EQ(reasonOf(Start[0]), NinlrRecursive);
  EXPECT_EQ(list()[0], Start[0]);
  Body->eraseFromParent();
  CallInst *Direct = IRB.CreateCall(M->getFunction("other"));
  B.replaceCallBaseWithCallBase(Replacement, Direct, /*UpdateReason=*/true);
  EXPECT_EQ(reasonOf(Start[0]), NinlrNewlyCreated);
  EXPECT_EQ(CallSiteInliningReport(Start[0]).getName(), "other");
  Replacement->eraseFromParent();

  // Replacement by a skipped intrinsic only stops watching.
  CallBase *Ext = callTo(Caller, "ext");
  B.addCallback(Ext);
  AllocaInst *Slot = IRBuilder<>(&*Caller.getEntryBlock().begin()).CreateAlloca(IRB.getInt32Ty());
  CallInst *Nothing = IRB.CreateLifetimeStart(Slot);
  B.replaceCallBaseWithCallBase(Ext, Nothing);
  EXPECT_FALSE(B.isWatched(Ext));
  EXPECT_EQ(getCallSiteReport(Nothing), nullptr);

  // Duplication adds a second report at the end of the top-level list.
  CallInst *Dup = IRB.CreateCall(M->getFunction("ext"));
  B.cloneCallBaseToCallBase(Ext, Dup);
  ASSERT_EQ(list().size(), 5u);
  EXPECT_EQ(list().back(), getCallSiteReport(Dup));
  EXPECT_NE(getCallSiteReport(Dup), getCallSiteReport(Ext));

  // Indirect-call promotion: the direct call below the indirect one.
  CallBase *Indirect = nullptr;
  for (Instruction &I : instructions(Caller))
    if (auto *CB = dyn_cast<CallBase>(&I); CB && CB->isIndirectCall())
      Indirect = CB;
  ASSERT_NE(Indirect, nullptr);
  CallInst *Promoted = IRB.CreateCall(M->getFunction("other"));
  B.addIndirectCallBaseTarget(InlICSPGO, Indirect, Promoted);
  std::vector<MDTuple *> Below =
      getCallSiteListReports(getCallSiteReport(Indirect)->getOperand(CSMDIR_CSs));
  ASSERT_EQ(Below.size(), 1u);
  EXPECT_EQ(Below[0], getCallSiteReport(Promoted));
  EXPECT_EQ(getCallSiteReportVal(Below[0], CSMDIR_ICSMethod), 3);
  EXPECT_EQ(reasonOf(Below[0]), NinlrNewlyCreated);

  // A broker call names its target.
  CallBase *Second = callTo(Caller, "body");
  B.setBrokerTarget(Second, M->getFunction("other"));
  EXPECT_EQ(reasonOf(getCallSiteReport(Second)), NinlrBrokerFunction);
  EXPECT_EQ(getCallSiteReportStr(getCallSiteReport(Second), CSMDIR_BrokerTargetName), "other");

  // A new name reaches the function's report and its direct calls.
  Function &User = *M->getFunction("user");
  Function &BodyFn = *M->getFunction("body");
  BodyFn.setName("body.renamed");
  B.updateName(&BodyFn);
  EXPECT_EQ(FunctionInliningReport(getFunctionReport(&BodyFn)).getName(), "body.renamed");
  EXPECT_EQ(CallSiteInliningReport(getCallSiteReport(callTo(User, "body.renamed"))).getName(),
            "body.renamed");

  // Calls sharing one report (a pass copied the attachment) are split.
  CallInst *Shared = IRB.CreateCall(M->getFunction("ext"));
  Shared->setMetadata(getCallSiteReportKind(Context), getCallSiteReport(Dup));
  const size_t Length = list().size();
  B.splitSharedCallSiteReports(*M);
  EXPECT_EQ(list().size(), Length + 1);
  expectNoSharedReports(*M);

  // A cloned function: its top-level calls get copies, nothing is shared.
  ValueToValueMapTy VMap;
  Function *Clone = CloneFunction(&User, VMap);
  B.cloneFunction(&User, Clone, VMap);
  ASSERT_NE(getFunctionReport(Clone), nullptr);
  EXPECT_NE(getFunctionReport(Clone), getFunctionReport(&User));
  EXPECT_EQ(getCallSiteListReports(getFunctionReport(Clone)->getOperand(FMDIR_CSs)).size(), 2u);
  expectNoSharedReports(*M);
}

TEST(MDInlineReportChanges, CopiesEndAtCycles) {
  LLVMContext C;
  // A two-tuple cycle through the call-site lists.
  MDTuple *A = MDTuple::getDistinct(C, {MDString::get(C, "a"), nullptr});
  MDTuple *L = MDTuple::getDistinct(C, {MDString::get(C, CallSitesInliningReportName), A});
  A->replaceOperandWith(1, L);
  auto *Copy = dyn_cast_or_null<MDTuple>(InlineReportBuilder::copyMD(C, A));
  ASSERT_NE(Copy, nullptr);
  auto *CopiedList = dyn_cast_or_null<MDTuple>(Copy->getOperand(1).get());
  ASSERT_NE(CopiedList, nullptr);
  EXPECT_EQ(CopiedList->getOperand(1).get(), nullptr);
}

TEST(MDInlineReportEmitter, EachThreadPrintsWithItsOwnBuildsLevel) {
  LLVMContext Context;
  std::unique_ptr<Module> M = IPOTest::parse(Context, ChangesText);
  ASSERT_TRUE(M);
  // A thread whose build began at one level keeps it while another thread
  // begins a build at another.
  std::promise<void> FirstReady, SecondDone;
  std::future<void> SecondDoneFuture = SecondDone.get_future();
  unsigned FirstLevel = 0, SecondLevel = 0;
  std::thread First;
  {
    IPOTest::OptionOverride<unsigned> Option("inline-report", MDLevel);
    First = std::thread([&] {
      resetMDInlineReport();
      getMDInlineReport();
      FirstReady.set_value();
      SecondDoneFuture.wait();
      FirstLevel = getMDInlineReportFunctionEmitter(M.get()).getLevel();
      resetMDInlineReport();
    });
    FirstReady.get_future().wait();
  }
  {
    IPOTest::OptionOverride<unsigned> Option("inline-report", MDLevel | AlwaysCompact);
    std::thread Second([&] {
      resetMDInlineReport();
      SecondLevel = getMDInlineReportFunctionEmitter(M.get()).getLevel();
      resetMDInlineReport();
    });
    Second.join();
  }
  SecondDone.set_value();
  First.join();
  EXPECT_EQ(FirstLevel, MDLevel);
  EXPECT_EQ(SecondLevel, MDLevel | AlwaysCompact);
}

} // namespace
