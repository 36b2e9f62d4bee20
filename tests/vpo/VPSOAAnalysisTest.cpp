// Structure-of-arrays safety of private arrays for users the printer's
// fixtures cannot make: subscripts of several dimensions, compress/expand
// accesses and values leaving the plan. Each case adds a private and its
// users to a plan imported from a small loop.

#include "Vectorizer/Analysis/VPSOAAnalysis.h"
#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlanCFGBuilder.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/SourceMgr.h"

#include <functional>

#include <gtest/gtest.h>

using namespace llvm;
using namespace llvm::vpo;

namespace {

// Checks which users of a private array let the structure-of-arrays analysis mark it safe and
// profitable. build() imports the loop into a fresh plan with the private in its preheader, a case
// then adds users to the header, and analyse() switches the analysis on, computes divergence and
// reads both flags back from the private. Users must be in place before analyse() runs, since the
// flags are read right after it. A last test computes divergence without the switch.
constexpr const char *IR = R"(
define void @f(i64 %n, i64 %k) {
entry:
  br label %loop
loop:
  %i = phi i64 [0, %entry], [%i.next, %loop]
  %i.next = add nuw nsw i64 %i, 1
  %c = icmp ult i64 %i.next, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}
)";

struct SOA : ::testing::Test {
  LLVMContext Ctx;
  std::unique_ptr<Module> M;
  std::unique_ptr<DominatorTree> DT;
  std::unique_ptr<LoopInfo> LI;
  std::unique_ptr<VPExternalValues> Externals;
  VPUnlinkedInstructions Unlinked;
  std::unique_ptr<VPlanNonMasked> Plan;
  VPAllocatePrivate *Priv = nullptr;
  Type *Float = nullptr;
  Type *Array = nullptr;

  void SetUp() override {
    SMDiagnostic Err;
    M = parseAssemblyString(IR, Err, Ctx);
    ASSERT_TRUE(M) << Err.getMessage().str();
    Float = Type::getFloatTy(Ctx);
    Array = ArrayType::get(Float, 8);
  }
  void TearDown() override { Plan.reset(); }

  /// A fresh plan with a private `float [8]` in the preheader.
  void build() {
    // The old plan was built on the current externals, so it goes before they are replaced below.
    Plan.reset();
    Function &F = *M->getFunction("f");
    DT = std::make_unique<DominatorTree>(F);
    LI = std::make_unique<LoopInfo>(*DT);
    Externals = std::make_unique<VPExternalValues>(M.get());
    Plan = std::make_unique<VPlanNonMasked>(*Externals, Unlinked);
    VPlanLoopCFGBuilder Builder(Plan.get(), *LI->begin(), LI.get(), nullptr, nullptr);
    Builder.buildCFG();
    Plan->computeDT();
    Plan->computePDT();
    // loop(), preheader() and header() read this loop info, so nothing can be inserted before it
    // exists.
    Plan->computeVPLoopInfo();
    // Points into the current plan and is set anew by each build().
    Priv = new VPAllocatePrivate(PointerType::get(Ctx, 0), Array, Align(4), 7);
    preheader()->insert(preheader()->begin(), Priv);
  }
  VPLoop *loop() { return *Plan->getVPLoopInfo()->begin(); }
  VPBasicBlock *preheader() { return loop()->getLoopPreheader(); }
  VPBasicBlock *header() { return loop()->getHeader(); }
  template <typename T> T *add(T *I) {
    header()->insert(header()->firstNonPhi(), I);
    return I;
  }
  VPValue *constant(int64_t V) {
    return Plan->getVPConstant(ConstantInt::get(Type::getInt64Ty(Ctx), V));
  }
  VPValue *uniform() { return Plan->getVPConstant(ConstantInt::get(Type::getInt64Ty(Ctx), 3)); }
  // The stored value comes first and the address second, so Ptr is written through and its address
  // is not itself stored.
  VPLoadStoreInst *storeTo(VPValue *Ptr) {
    return add(new VPLoadStoreInst(Instruction::Store, Type::getVoidTy(Ctx),
                                   {Plan->getVPConstant(ConstantFP::get(Float, 1.0)), Ptr}));
  }
  // The stride is the allocation size of one element of the dimension: 4 bytes when ElemTy is
  // float, 32 when it is an array of eight floats. With lower bound 0, an index adds index times
  // stride bytes to the address.
  VPSubscriptInst::DimInfo dim(unsigned Rank, VPValue *Index, Type *DimTy, Type *ElemTy) {
    VPSubscriptInst::DimInfo D;
    D.Rank = Rank;
    D.LowerBound = constant(0);
    D.StrideInBytes = constant(static_cast<int64_t>(
        M->getDataLayout().getTypeAllocSize(ElemTy).getFixedValue()));
    D.Index = Index;
    D.DimType = DimTy;
    D.DimElementType = ElemTy;
    return D;
  }
  /// Runs the analysis as the divergence computation does.
  std::pair<bool, bool> analyse() {
    // Must come before computeDA(): with the switch off the flags stay false.
    Plan->setEnableSOAAnalysis();
    Plan->setVPlanDA(std::make_unique<DivergenceAnalysis>(8));
    Plan->computeDA();
    return {Priv->isSOASafe(), Priv->isSOAProfitable()};
  }
};

TEST_F(SOA, UsersThePrinterCannotShow) {
  Type *Row = ArrayType::get(Float, 8);
  // Row is the same type as Array, since LLVM uniques array types. The two outer types hold one
  // element each, so all three are 32 bytes and an outer index of 1 already leaves the private.
  Type *Plane = ArrayType::get(Row, 1);
  Type *Cube = ArrayType::get(Plane, 1);
  // Make takes the fixture as an argument and reads Priv when called: the table is filled before
  // the first build(), while Priv is still null.
  struct Case {
    const char *What;
    std::function<void(SOA &)> Make;
    bool Safe, Profitable;
  } Cases[] = {
      {"one-dimensional subscript with a uniform index",
       [&](SOA &T) {
         auto *S = T.add(new VPSubscriptInst(T.Priv->getType(), T.Priv,
                                             {T.dim(0, T.uniform(), T.Array, T.Float)}));
         T.storeTo(S);
       },
       true, true},
      {"three dimensions with outermost index 0",
       [&](SOA &T) {
         // Offset 0 * 32 + 0 * 32 + 3 * 4 = 12, the same element as in the one-dimensional case.
         auto *S = T.add(new VPSubscriptInst(
             T.Priv->getType(), T.Priv,
             {T.dim(2, T.constant(0), Cube, T.Array), T.dim(1, T.constant(0), Plane, Row),
              T.dim(0, T.uniform(), Row, T.Float)}));
         T.storeTo(S);
       },
       true, true},
      {"three dimensions with outermost index 1",
       [&](SOA &T) {
         // Offset 1 * 32 + 3 * 4 = 44, past the end of the 32-byte array.
         auto *S = T.add(new VPSubscriptInst(
             T.Priv->getType(), T.Priv,
             {T.dim(2, T.constant(1), Cube, T.Array), T.dim(1, T.constant(0), Plane, Row),
              T.dim(0, T.uniform(), Row, T.Float)}));
         T.storeTo(S);
       },
       false, false},
      {"four dimensions",
       [&](SOA &T) {
         // The outer indices are 0 and the offset is still 12, so the number of dimensions decides
         // here, not the address.
         auto *S = T.add(new VPSubscriptInst(
             T.Priv->getType(), T.Priv,
             {T.dim(3, T.constant(0), Cube, T.Array), T.dim(2, T.constant(0), Cube, T.Array),
              T.dim(1, T.constant(0), Plane, Row), T.dim(0, T.uniform(), Row, T.Float)}));
         T.storeTo(S);
       },
       false, false},
      {"compress store",
       [&](SOA &T) {
         T.add(new VPLoadStoreInst(VPInstruction::CompressStore, Type::getVoidTy(T.Ctx),
                                   {T.Plan->getVPConstant(ConstantFP::get(T.Float, 1.0)),
                                    T.Priv}));
       },
       false, false},
      {"expand load",
       [&](SOA &T) {
         T.add(new VPLoadStoreInst(VPInstruction::ExpandLoad, T.Float, {T.Priv}));
       },
       false, false},
      {"live-out address",
       [&](SOA &T) {
         auto *G = T.add(new VPGEPInstruction(T.Float, T.Float, T.Priv->getType(), T.Priv,
                                              {T.uniform()}));
         T.storeTo(G);
         // The store alone is a plain access with a uniform index; the live-out is what carries
         // the address out of the plan.
         T.Plan->addLiveOutValue(std::make_unique<VPLiveOutValue>(0, G));
       },
       false, false},
  };
  for (const Case &C : Cases) {
    // A new plan per case keeps the users and flags of the previous one out of this result.
    build();
    C.Make(*this);
    auto [Safe, Profitable] = analyse();
    EXPECT_EQ(Safe, C.Safe) << C.What;
    EXPECT_EQ(Profitable, C.Profitable) << C.What;
    if (C.Safe && C.Profitable) {
      auto *DA = cast<DivergenceAnalysis>(Plan->getVPlanDA());
      EXPECT_TRUE(DA->isSOAShape(Priv)) << C.What;
    }
  }
}

TEST_F(SOA, TheSwitchOffLeavesFlagsAndShapesAlone) {
  build();
  storeTo(add(new VPGEPInstruction(Float, Float, Priv->getType(), Priv, {uniform()})));
  // analyse() is not used here, as it would turn the switch on.
  Plan->setVPlanDA(std::make_unique<DivergenceAnalysis>(8));
  Plan->computeDA();
  EXPECT_FALSE(Priv->isSOASafe());
  EXPECT_FALSE(cast<DivergenceAnalysis>(Plan->getVPlanDA())->isSOAShape(Priv));
}

} // namespace
