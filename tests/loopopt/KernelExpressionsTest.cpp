// The expression and reference layer over the loop-nest kernels as the
// front end compiles them: every integer and pointer value in their loops
// gets one blob index per scalar-evolution expression, whose bounds agree
// with the signed range; self-blob references and memory references over
// every access are built, cloned, compared and destroyed; destroying the
// framework leaves each function valid.

#include "DDRefUtils.h"
#include "LoopOptTestSupport.h"
#include "framework/HIRFramework.h"

#include <llvm/Analysis/LoopInfo.h>
#include <llvm/Analysis/ScalarEvolution.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/Operator.h>
#include <llvm/IR/Verifier.h>
#include <llvm/Support/MemoryBuffer.h>

#include <map>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

std::string readLoopNests() {
  std::string Path = ZEMYX_LOOPOPT_KERNELS_DIR;
  Path += "/loopnests.ll";
  auto Buffer = MemoryBuffer::getFile(Path);
  if (!Buffer) {
    ADD_FAILURE() << "cannot read " << Path;
    return std::string();
  }
  return (*Buffer)->getBuffer().str();
}

void checkFunction(Function &F, ScalarEvolution &SE, LoopInfo &LI) {
  SCOPED_TRACE(F.getName().str());
  HIRFramework HIRF(F, SE);
  HIRF.setMaxSymbase(2);
  HIRBlobTable &Table = HIRF.getBlobTable();
  DDRefUtils &DDRU = HIRF.getDDRefUtils();
  CanonExprUtils &CEU = HIRF.getCanonExprUtils();
  std::map<const SCEV *, unsigned> Seen;
  std::map<unsigned, const SCEV *> ByIndex;
  unsigned Accesses = 0;
  for (BasicBlock &BB : F) {
    if (!LI.getLoopFor(&BB))
      continue;
    for (Instruction &I : BB) {
      if (SE.isSCEVable(I.getType())) {
        // A temp met for the first time is a self blob under a new symbase.
        bool Known = Table.findBlob(SE.getUnknown(&I)) != 0;
        RegDDRef *Self = DDRU.createSelfBlobRef(&I);
        EXPECT_EQ(Self->isSelfBlob(), !Known);
        RegDDRef *Copy = Self->clone();
        EXPECT_TRUE(DDRefUtils::areEqual(Self, Copy));
        DDRU.destroy(Copy);
        DDRU.destroy(Self);

        const SCEV *S = SE.getSCEV(&I);
        unsigned Index = Table.findOrInsertBlob(S, 0);
        EXPECT_EQ(Table.findOrInsertBlob(S, 0), Index);
        EXPECT_EQ(Table.getBlob(Index), S);
        auto [It, New] = Seen.try_emplace(S, Index);
        EXPECT_EQ(It->second, Index);
        EXPECT_TRUE(New || ByIndex[Index] == S);
        ByIndex[Index] = S;
        if (S->getType()->isIntegerTy()) {
          ConstantRange Range = SE.getSignedRange(S);
          int64_t V = 0;
          if (Table.getMaxBlobValue(S, V)) {
            EXPECT_EQ(V, Range.getSignedMax().getSExtValue());
          }
          if (Table.getMinBlobValue(S, V) && !Range.isFullSet()) {
            EXPECT_EQ(V, Range.getSignedMin().getSExtValue());
          }
        }
      }
      Value *Ptr = getLoadStorePointerOperand(&I);
      if (!Ptr)
        continue;
      ++Accesses;
      // base[index] for a one-index address computation, else *pointer.
      auto *GEP = dyn_cast<GEPOperator>(Ptr);
      bool OneIndex = GEP && GEP->getNumIndices() == 1;
      Value *Base = OneIndex ? GEP->getPointerOperand() : Ptr;
      Type *ElemTy = OneIndex ? GEP->getSourceElementType() : getLoadStoreType(&I);
      unsigned BaseIndex = 0;
      Table.createBlob(Base, HIRF.getNewSymbase(), true, &BaseIndex);
      RegDDRef *Ref = DDRU.createMemRef(ElemTy, BaseIndex, 0);
      CanonExpr *Index;
      Value *Idx = OneIndex ? GEP->getOperand(1) : nullptr;
      if (auto *C = Idx ? dyn_cast<ConstantInt>(Idx) : nullptr) {
        Index = CEU.createCanonExpr(C->getType(), C->getValue());
      } else if (Idx) {
        unsigned Blob = 0;
        Table.createBlob(Idx, HIRF.getNewSymbase(), true, &Blob);
        Index = CEU.createStandAloneBlobCanonExpr(Blob, 0);
      } else {
        Index = CEU.createCanonExpr(CEU.getDataLayout().getIndexType(Ptr->getType()));
      }
      Ref->addDimension(Index);
      Ref->makeConsistent({}, 1);
      Ref->setAAMetadata(I.getAAMetadata());
      EXPECT_EQ(Ref->getDestType(), ElemTy->isSized() ? ElemTy : Ref->getDestType());
      RegDDRef *Copy = Ref->clone();
      EXPECT_TRUE(DDRefUtils::areEqual(Ref, Copy));
      EXPECT_FALSE(DDRefUtils::compareMemRef(Ref, Copy));
      int64_t Distance = 1;
      EXPECT_TRUE(DDRefUtils::getConstByteDistance(Ref, Copy, &Distance));
      EXPECT_EQ(Distance, 0);
      Ref->verify();
      DDRU.destroy(Copy);
      if (Accesses % 2)
        DDRU.destroy(Ref);
    }
  }
  // What is left is freed with the framework.
}

TEST(KernelExpressions, BuildsExpressionsAndReferencesOverTheLoopNests) {
  zemyx_test::AnalysedModule AM(readLoopNests());
  ASSERT_TRUE(AM.ok());
  unsigned Functions = 0;
  for (Function &F : AM.module()) {
    if (F.isDeclaration())
      continue;
    LoopInfo &LI = AM.get<LoopAnalysis>(F.getName());
    if (LI.empty())
      continue;
    ++Functions;
    checkFunction(F, AM.get<ScalarEvolutionAnalysis>(F.getName()), LI);
    EXPECT_FALSE(verifyFunction(F, &errs()));
  }
  EXPECT_GE(Functions, 5u);
}

} // namespace
