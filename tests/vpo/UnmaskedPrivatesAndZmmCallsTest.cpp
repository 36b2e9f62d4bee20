// Unmasked private accesses under the loop's own in-range condition, and
// calls that would need 512-bit registers the math library of an AVX-512
// target preferring 256-bit vectors does not give.

#include "Vectorizer/Analysis/CallVecDecisions.h"
#include "Vectorizer/VPLoopEntities.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlanUnmaskedPrivatesAndZmmCalls.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPBuilder.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/TargetSelect.h"
#include "llvm/Target/TargetMachine.h"
#include "llvm/Target/TargetOptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace llvm;
using namespace llvm::vpo;

namespace {

/// preheader -> header -> body -> latch -> (header | exit), with the
/// header phi starting from an induction init, the body predicated by the
/// header compare "phi < n", and the latch leaving through an all-zero
/// check of "phi.next < n" (or of its negation).
struct MaskedLoop {
  LLVMContext Ctx;
  Module M{"m", Ctx};
  VPExternalValues Externals{&M};
  VPUnlinkedInstructions Unlinked;
  std::unique_ptr<VPlanVector> Plan;
  VPLoadStoreInst *ScalarStore = nullptr, *ArrayStore = nullptr;

  MaskedLoop(bool Masked, bool LatchCheck, bool Negated = false, bool SwapLatchCompare = false) {
    if (Masked)
      Plan = std::make_unique<VPlanMasked>(Externals, Unlinked);
    else
      Plan = std::make_unique<VPlanNonMasked>(Externals, Unlinked);
    Type *I64 = Type::getInt64Ty(Ctx), *I32 = Type::getInt32Ty(Ctx);
    Type *Ptr = PointerType::get(Ctx, 0);
    VPValue *Zero = Plan->getVPConstant(APInt(64, 0));
    VPValue *One = Plan->getVPConstant(APInt(64, 1));
    VPValue *N = Plan->getVPConstant(APInt(64, 100));
    VPValue *Seven = Plan->getVPConstant(APInt(32, 7));
    auto *Pre = new VPBasicBlock("preheader", Plan.get());
    auto *Header = new VPBasicBlock("header", Plan.get());
    auto *Body = new VPBasicBlock("body", Plan.get());
    auto *Latch = new VPBasicBlock("latch", Plan.get());
    auto *Exit = new VPBasicBlock("exit", Plan.get());
    for (VPBasicBlock *BB : {Pre, Header, Body, Latch, Exit})
      Plan->insertAtBack(BB);
    VPBuilder B(Pre);
    auto *Init = B.insert(new VPInductionInit(Zero, One, Zero, N, Instruction::Add));
    auto *Priv = B.insert(new VPAllocatePrivate(Ptr, I32, Align(4), VPLoopEntity::PrivateID));
    auto *Arr = B.insert(
        new VPAllocatePrivate(Ptr, ArrayType::get(I32, 4), Align(4), VPLoopEntity::PrivateID));
    Pre->setTerminator(Header);
    B.setInsertPoint(Header);
    VPPHINode *Phi = B.createPhiInstruction(I64, "iv");
    VPCmpInst *InRange = B.createCmpInst(CmpInst::ICMP_ULT, Phi, N, "in.range");
    Header->setTerminator(Body);
    B.setInsertPoint(Body);
    Body->setBlockPredicate(B.createPred(InRange));
    ScalarStore = B.createStore(Seven, Priv);
    ArrayStore = B.createStore(Seven, Arr);
    Body->setTerminator(Latch);
    B.setInsertPoint(Latch);
    VPInstruction *Next = B.createAdd(Phi, One, "iv.next");
    VPCmpInst *Again = SwapLatchCompare ? B.createCmpInst(CmpInst::ICMP_UGT, N, Next, "again")
                                        : B.createCmpInst(CmpInst::ICMP_ULT, Next, N, "again");
    VPValue *Cond = Again;
    if (LatchCheck)
      Cond = B.createAllZeroCheck(Negated ? B.createNot(Again) : static_cast<VPValue *>(Again));
    Latch->setTerminator(Exit, Header, Cond);
    Phi->addIncoming(Init, Pre);
    Phi->addIncoming(Next, Latch);
    Exit->setTerminator();
    Plan->computeVPLoopInfo();
  }
};

TEST(UnmaskedPrivates, OnlyPlainPrivatesUnderTheInRangeConditionLoseTheirMask) {
  struct Row {
    const char *What;
    bool Masked, LatchCheck, Negated, Swapped, Scalar;
  } Rows[] = {
      {"non-masked plan with the latch check", false, true, false, false, true},
      {"the check of a negated compare", false, true, true, false, true},
      {"the latch compare with its operands swapped", false, true, false, true, true},
      {"masked plan, no latch check needed", true, false, false, false, true},
  };
  for (const Row &R : Rows) {
    MaskedLoop L(R.Masked, R.LatchCheck, R.Negated, R.Swapped);
    EXPECT_EQ(canPrivateBeUnmasked(*L.ScalarStore), R.Scalar) << R.What;
    // A private array keeps its mask: lanes beyond the range would write
    // memory of elements the loop never reaches.
    EXPECT_FALSE(canPrivateBeUnmasked(*L.ArrayStore)) << R.What;
  }
  // Without the all-zero check the latch is not the trip-count exit.
  MaskedLoop NoCheck(false, false);
  EXPECT_FALSE(canPrivateBeUnmasked(*NoCheck.ScalarStore));
  EXPECT_FALSE(canPrivateBeUnmaskedInBB(nullptr));
}

// "min-legal-vector-width" as the front end writes it: without it the
// target keeps 512-bit registers legal whatever width it prefers.
constexpr const char *CallIR = R"IR(
target triple = "x86_64-unknown-linux-gnu"
declare { float, float } @pair(float)
declare float @f(float)
define void @v4(float %x) "target-cpu"="x86-64-v4" "min-legal-vector-width"="0" {
  %p = call { float, float } @pair(float %x)
  %s = call float @f(float %x)
  ret void
}
define void @v3(float %x) "target-cpu"="x86-64-v3" {
  %p = call { float, float } @pair(float %x)
  ret void
}
)IR";

struct ZmmCalls : ::testing::Test {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  std::unique_ptr<TargetMachine> TM;
  std::unique_ptr<VPExternalValues> Externals;
  VPUnlinkedInstructions Unlinked;
  std::unique_ptr<VPlanNonMasked> Plan;
  std::unique_ptr<TargetLibraryInfoImpl> TLII;
  std::unique_ptr<TargetLibraryInfo> TLI;

  void SetUp() override {
    InitializeAllTargets();
    InitializeAllTargetMCs();
    SMDiagnostic Err;
    M = parseAssemblyString(CallIR, Err, Ctx);
    ASSERT_TRUE(M) << Err.getMessage().str();
    std::string Error;
    const Target *T = TargetRegistry::lookupTarget(M->getTargetTriple(), Error);
    if (!T)
      GTEST_SKIP() << "no x86 target: " << Error;
    TM.reset(T->createTargetMachine(M->getTargetTriple(), "x86-64", "", TargetOptions(),
                                    std::nullopt));
    Externals = std::make_unique<VPExternalValues>(M.get());
    Plan = std::make_unique<VPlanNonMasked>(*Externals, Unlinked);
    TLII = std::make_unique<TargetLibraryInfoImpl>(M->getTargetTriple());
    TLI = std::make_unique<TargetLibraryInfo>(*TLII);
  }
  /// Calls no block owns: they leave their operands' users here, before
  /// the external values go.
  std::vector<std::unique_ptr<VPCallInstruction>> Calls;
  void TearDown() override {
    for (auto &Call : Calls)
      Call->dropAllReferences();
    Calls.clear();
  }
  /// A plan call made from the N-th call of `F`.
  VPCallInstruction *planCall(StringRef F, unsigned N) {
    auto *CI = cast<CallInst>(&*std::next(M->getFunction(F)->getEntryBlock().begin(), N));
    VPValue *Callee = Plan->getVPConstant(CI->getCalledFunction());
    VPValue *Arg = Plan->getVPConstant(ConstantFP::get(Type::getFloatTy(Ctx), 1.0));
    Calls.push_back(std::make_unique<VPCallInstruction>(Callee, ArrayRef<VPValue *>(Arg), CI));
    return Calls.back().get();
  }
};

TEST_F(ZmmCalls, PairsCountTwiceTheLanesAndOnlyNarrowAVX512MathRefuses) {
  TargetTransformInfo TTI4 = TM->getTargetTransformInfo(*M->getFunction("v4"));
  TargetTransformInfo TTI3 = TM->getTargetTransformInfo(*M->getFunction("v3"));
  unsigned Parts = 0;
  // {float, float} at VF 8: 16 floats, two 256-bit registers.
  auto Pair = planCall("v4", 0);
  Pair->resetVecScenario(8);
  Pair->setShouldBeSerialized();
  EXPECT_TRUE(isUnsupportedZmmCall(*Pair, 8, TTI4, *TLI, Parts));
  EXPECT_EQ(Parts, 2u);
  // The same call on an AVX2 target: not the AVX-512 set.
  auto Pair3 = planCall("v3", 0);
  Pair3->resetVecScenario(8);
  Pair3->setShouldBeSerialized();
  EXPECT_FALSE(isUnsupportedZmmCall(*Pair3, 8, TTI3, *TLI, Parts));
  EXPECT_EQ(Parts, 2u);
  // A call decided for 16 lanes with an 8-lane variant: pumped twice,
  // never reported.
  auto Scalar = planCall("v4", 1);
  Scalar->resetVecScenario(16);
  VFInfo Variant;
  Variant.Shape.VF = ElementCount::getFixed(8);
  Variant.Shape.Parameters.push_back({0, VFParamKind::Vector, 0, Align(1)});
  Variant.ISA = VFISAKind::AVX2;
  Scalar->setVectorizeWithVectorVariant(Variant, 0, false);
  EXPECT_FALSE(isUnsupportedZmmCall(*Scalar, 16, TTI4, *TLI, Parts));
  EXPECT_EQ(Parts, 2u);
  // One register part is always supported; a vector-math function of the
  // library is, another library function is not.
  auto Narrow = planCall("v4", 1);
  Narrow->resetVecScenario(8);
  Narrow->setShouldBeSerialized();
  EXPECT_FALSE(isUnsupportedZmmCall(*Narrow, 8, TTI4, *TLI, Parts));
  EXPECT_EQ(Parts, 1u);
  Narrow->resetVecScenario(16);
  Narrow->setVectorizeWithLibraryFn("__kvlm_f16", 16, false);
  EXPECT_TRUE(isUnsupportedZmmCall(*Narrow, 16, TTI4, *TLI, Parts));
  TLII->addVectorizableFunctions(
      {{"f", "__kvlm_f16", ElementCount::getFixed(16), false, "_ZGV_LLVM_N16v", std::nullopt}});
  TargetLibraryInfo WithMath(*TLII);
  EXPECT_FALSE(isUnsupportedZmmCall(*Narrow, 16, TTI4, WithMath, Parts));
  Plan.reset();
}

} // namespace
