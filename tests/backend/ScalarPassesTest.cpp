// The scalar passes of the default road beside the rest of the back end:
// the TBAA helpers they share, the loop-optimiser marker, the corpus
// kernels built with the passes against their stand-ins, subscript
// conversion and lowering on the corpus, and the corpus built with tail
// calls kept for recursive-progression candidates.

#include "AnalysisManagers.h"
#include "BackendTestSupport.h"
#include "PipelineCorpusModules.h"

#include "LoopOptMarkerPass.h"
#include "ScalarRegistry.h"
#include "ZemyxTBAA.h"
#include "compiler/OptimizerLTO.h"
#include "compiler/PipelinePassRegistry.h"

#include <gtest/gtest.h>
#include <llvm/Analysis/ScalarEvolution.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/IR/Module.h>
#include <llvm/Passes/PassBuilder.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/Regex.h>
#include <llvm/Support/raw_ostream.h>
#include <llvm/Target/TargetMachine.h>
#include <llvm/Transforms/Utils/Cloning.h>

#include <memory>
#include <string>
#include <vector>

using namespace llvm;
using BackendTest::ParseIR;

namespace {

/// Type nodes and tags by index: !named's operands.
const char* const kTBAANodes = R"(
!named = !{!0, !1, !2, !3, !4, !5, !6, !7, !8, !9, !10, !11, !12, !13, !14, !15, !16}
!0 = !{!"root"}
!1 = !{!"omnipotent char", !0, i64 0}
!2 = !{!"int", !1, i64 0}
!3 = !{!"long", !1, i64 0}
!4 = !{!"Inner", !2, i64 0, !2, i64 4}
!5 = !{!"Outer", !3, i64 0, !4, i64 8}
!6 = !{!2, !2, i64 0}
!7 = !{!5, !2, i64 12}
!8 = !{!5, !4, i64 8}
!9 = !{!4, !2, i64 4}
!10 = !{!5, !3, i64 0}
!11 = !{!4, !4, i64 0}
!12 = !{!"int at 4", !1, i64 4}
!13 = !{!"a", !14, i64 0}
!14 = !{!"b", !13, i64 0}
!15 = !{!"two operands", !0}
!16 = !{!2, !4, i64 0}
)";

struct TBAANodes {
  LLVMContext context;
  std::unique_ptr<Module> module = ParseIR(kTBAANodes, context);
  MDNode* operator[](int index) const {
    return index < 0 ? nullptr : module->getNamedMetadata("named")->getOperand(index);
  }
};

TEST(ZemyxTBAA, MostSpecificTagOfTwo) {
  TBAANodes n;
  struct Row {
    int a, b, expected;
    const char* what;
  } rows[] = {
      {-1, 6, 6, "no first tag"},
      {7, -1, -1, "no second tag"},
      {7, 6, 7, "a struct path to the int the scalar tag reads"},
      {10, 6, 6, "a long field against an int access"},
      {6, 6, 6, "one tag"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(getMostSpecificTBAA(n[row.a], n[row.b]), n[row.expected]) << row.what;
}

TEST(ZemyxTBAA, NestedAnnotationsCompose) {
  TBAANodes n;
  // (Outer, Inner, 8) then (Inner, int, 4) is (Outer, int, 12).
  MDNode* composed = mergeZemyxTBAA(n[8], n[9]);
  ASSERT_TRUE(composed);
  EXPECT_EQ(composed, n[7]);
  struct Row {
    int outer, inner, expected;
    const char* what;
  } rows[] = {
      {-1, 9, 9, "no outer step"},
      {8, -1, -1, "no inner step"},
      {10, 9, -1, "the outer step selects a long, not an Inner"},
      {8, 11, 11, "a whole Inner, under a structure base"},
      // The base is a scalar node: composed, (int, Inner, 0 + 0).
      {16, 11, 16, "a whole Inner, under a scalar base"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(mergeZemyxTBAA(n[row.outer], n[row.inner]), n[row.expected]) << row.what;
}

TEST(ZemyxTBAA, ScalarTypeNodes) {
  TBAANodes n;
  struct Row {
    int node;
    bool valid;
    const char* what;
  } rows[] = {
      {1, true, "a child of the root"},       {2, true, "a grandchild"},
      {15, true, "two operands"},             {0, false, "the root itself"},
      {4, false, "a structure"},              {12, false, "an offset other than 0"},
      {13, false, "a cycle"},                 {6, false, "an access tag"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(isValidScalarTBAANode(n[row.node]), row.valid) << row.what;
}

TEST(LoopOptMarker, TwoRunsLeaveOneEmptyMark) {
  LLVMContext context;
  auto module = ParseIR("define void @f() #0 { ret void }\n"
                        "attributes #0 = { \"pre_loopopt\"=\"old\" \"keep\"=\"1\" }\n",
                        context);
  Function& f = *module->getFunction("f");
  FunctionAnalysisManager FAM;
  LoopOptMarkerPass marker;
  marker.run(f, FAM);
  marker.run(f, FAM);
  unsigned marks = 0;
  for (const Attribute& attribute : f.getAttributes().getFnAttrs())
    marks += attribute.isStringAttribute() && attribute.getKindAsString() == "pre_loopopt";
  EXPECT_EQ(marks, 1u);
  EXPECT_EQ(f.getFnAttribute("pre_loopopt").getValueAsString(), "");
  EXPECT_EQ(f.getFnAttribute("keep").getValueAsString(), "1");
}

using Corpus = BenchSupport::PipelineCorpusModules;

Corpus& TheCorpus() {
  BackendTest::StartBackend();
  return Corpus::get();
}

/// `original` optimised by the default pipeline with `registry`, as text.
std::string Optimised(const Module& original, const PipelinePassRegistry& registry,
                      TargetMachine* machine, std::string& log) {
  std::unique_ptr<Module> copy = CloneModule(original);
  SmallVector<Module*, 2> builtins;
  zemyx::OptimizerConfig config;
  config.m_TargetMachine = machine;
  config.m_PassRegistry = &registry;
  Zemyx::OpenCL::DeviceBackend::OptimizerLTO optimizer(*copy, builtins, config);
  raw_string_ostream logStream(log);
  optimizer.Optimize(logStream);
  EXPECT_FALSE(optimizer.hasFatalError()) << log;
  std::string text;
  raw_string_ostream stream(text);
  copy->print(stream, nullptr);
  return text;
}

// No corpus kernel carries what the passes work on: built with them, each
// kernel's IR is the stand-in build's, byte for byte.
TEST(ScalarPassesOnTheCorpus, KernelsBuildAsWithTheStandIns) {
  Corpus& corpus = TheCorpus();
  ASSERT_TRUE(corpus.error.empty()) << corpus.error;
  ASSERT_EQ(corpus.modules.size(), size_t(BenchSupport::kPipelineCorpusKernels));
  const PipelinePassRegistry standIns =
      PipelinePassRegistry::withStandInsFor(PipelinePassRegistry::getScalarPassNames());
  for (size_t index = 0; index < corpus.modules.size(); ++index) {
    std::string builtLog, standInLog;
    const std::string built = Optimised(*corpus.modules[index], PipelinePassRegistry::getDefault(),
                                        corpus.machine.get(), builtLog);
    const std::string standIn =
        Optimised(*corpus.modules[index], standIns, corpus.machine.get(), standInLog);
    EXPECT_EQ(built, standIn) << "kernel " << index;
    EXPECT_EQ(builtLog, standInLog) << "kernel " << index;
  }
}

/// The address of every load and store of `M`, in order, as scalar
/// evolution gives it, without its wrap flags.
std::vector<std::string> AccessAddresses(Module& M, StringRef pipeline) {
  PassBuilder PB;
  registerScalarPasses(PB, nullptr);
  ZemyxTest::AnalysisManagers managers(PB);
  ModulePassManager MPM;
  if (Error error = PB.parsePassPipeline(MPM, pipeline)) {
    ADD_FAILURE() << toString(std::move(error));
    return {};
  }
  MPM.run(M, managers.MAM);
  const Regex flags("<(nsw|nuw|nw)>");
  std::vector<std::string> addresses;
  for (Function& F : M) {
    if (F.isDeclaration())
      continue;
    ScalarEvolution& SE = managers.FAM.getResult<ScalarEvolutionAnalysis>(F);
    for (Instruction& I : instructions(F))
      if (Value* pointer = getLoadStorePointerOperand(&I)) {
        std::string text;
        raw_string_ostream stream(text);
        SE.getSCEV(pointer)->print(stream);
        std::string plain = text;
        while (flags.match(plain))
          plain = flags.sub("", plain);
        addresses.push_back(plain);
      }
  }
  return addresses;
}

// Converted to subscripts and lowered again, the corpus kernels address
// what instcombine alone has them address.
TEST(ScalarPassesOnTheCorpus, SubscriptRoundTripKeepsEveryAddress) {
  Corpus& corpus = TheCorpus();
  ASSERT_TRUE(corpus.error.empty()) << corpus.error;
  unsigned converted = 0;
  for (size_t index = 0; index < corpus.modules.size(); ++index) {
    std::unique_ptr<Module> named = CloneModule(*corpus.modules[index]);
    // Scalar evolution prints leaves by name: name them all before the two
    // roads part.
    unsigned counter = 0;
    for (Function& F : *named)
      for (Instruction& I : instructions(F))
        if (!I.getType()->isVoidTy() && !I.hasName())
          I.setName("v" + Twine(counter++));
    std::unique_ptr<Module> plain = CloneModule(*named);
    const std::vector<std::string> expected = AccessAddresses(*plain, "instcombine");
    const std::vector<std::string> roundTrip =
        AccessAddresses(*named, "function(convert-to-subscript),function(lower-subscript),instcombine");
    EXPECT_EQ(roundTrip, expected) << "kernel " << index;
    converted += !expected.empty();
  }
  EXPECT_EQ(converted, corpus.modules.size());
}

// OpenCL C has no recursion, so no corpus kernel is a candidate: with the
// option that keeps candidates' tail calls, each builds as by default.
TEST(ScalarPassesOnTheCorpus, KeepingCandidateTailCallsChangesNoKernel) {
  Corpus& corpus = TheCorpus();
  ASSERT_TRUE(corpus.error.empty()) << corpus.error;
  auto* option = static_cast<cl::opt<bool>*>(
      cl::getRegisteredOptions().lookup("no-tail-call-for-rec-pro-clone"));
  ASSERT_NE(option, nullptr);
  for (size_t index = 0; index < corpus.modules.size(); ++index) {
    std::string defaultLog, keptLog;
    const std::string byDefault = Optimised(*corpus.modules[index],
                                            PipelinePassRegistry::getDefault(),
                                            corpus.machine.get(), defaultLog);
    option->setValue(true);
    const std::string kept = Optimised(*corpus.modules[index], PipelinePassRegistry::getDefault(),
                                       corpus.machine.get(), keptLog);
    option->setValue(false);
    EXPECT_EQ(kept, byDefault) << "kernel " << index;
    EXPECT_EQ(keptLog, defaultLog) << "kernel " << index;
  }
}

} // namespace
