// The expression and reference layer over the loop-nest kernels as the
// front end compiles them: every integer and pointer value in their loops
// gets one blob index per scalar-evolution expression, whose bounds agree
// with the signed range; self-blob references and memory references over
// every access are built, cloned, compared and destroyed; destroying the
// framework leaves each function valid. Accesses held by a region get
// exact location instructions that compute the kernel's own addresses.

#include "DDRefUtils.h"
#include "HLInst.h"
#include "HLNodeUtils.h"
#include "HLRegion.h"
#include "LoopOptTestSupport.h"
#include "framework/HIRFramework.h"
#include "framework/IRRegion.h"

#include <llvm/Analysis/LoopInfo.h>
#include <llvm/Analysis/ScalarEvolution.h>
#include <llvm/Analysis/ValueTracking.h>
#include <llvm/IR/InstIterator.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/Operator.h>
#include <llvm/IR/Verifier.h>
#include <llvm/Support/FileSystem.h>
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

/// For each block with accesses base[index], a region entered at that
/// block: an access whose base and index come from outside the block is
/// exact there, one that reads a value of the block is not.
unsigned checkLocations(Function &F, ScalarEvolution &SE) {
  SCOPED_TRACE(F.getName().str());
  unsigned Exact = 0;
  HIRFramework HIRF(F, SE);
  HIRBlobTable &Table = HIRF.getBlobTable();
  DDRefUtils &DDRU = HIRF.getDDRefUtils();
  CanonExprUtils &CEU = HIRF.getCanonExprUtils();
  HLNodeUtils HNU(HIRF);
  std::vector<std::unique_ptr<IRRegion>> IRRegs;
  for (BasicBlock &BB : F) {
    HLRegion *Reg = nullptr;
    IRRegion *IRReg = nullptr;
    // A temp of the block's surroundings flows in.
    auto Temp = [&](Value *V) {
      unsigned Index = 0;
      Table.createBlob(V, HIRF.getNewSymbase(), true, &Index);
      if (auto *I = dyn_cast<Instruction>(V); I && I->getParent() != &BB)
        IRReg->addLiveInTemp(Table.getTempBlobSymbase(Index), I);
      return Index;
    };
    auto FromOutside = [&](Value *V) {
      auto *I = dyn_cast<Instruction>(V);
      return !I || I->getParent() != &BB;
    };
    for (Instruction &I : BB) {
      auto *GEP = dyn_cast_or_null<GEPOperator>(getLoadStorePointerOperand(&I));
      if (!GEP || GEP->getNumIndices() != 1 || isa<VectorType>(GEP->getType()))
        continue;
      if (!Reg) {
        IRRegs.push_back(std::make_unique<IRRegion>(&BB, &BB, IRRegion::BBlockList{&BB},
                                                    IRRegion::BBlockList{&BB},
                                                    ArrayRef<const Loop *>{}, OptReport(), false,
                                                    false));
        IRReg = IRRegs.back().get();
        Reg = HNU.createHLRegion(*IRReg);
      }
      Value *Base = GEP->getPointerOperand(), *Idx = GEP->getOperand(1);
      bool Outside = FromOutside(Base) && FromOutside(Idx);
      RegDDRef *Ref = DDRU.createMemRef(GEP->getSourceElementType(), Temp(Base), 0, 0,
                                        GEP->isInBounds());
      if (auto *C = dyn_cast<ConstantInt>(Idx))
        Ref->addDimension(CEU.createCanonExpr(C->getType(), C->getValue()));
      else
        Ref->addDimension(CEU.createStandAloneBlobCanonExpr(Temp(Idx), 0));
      Ref->makeConsistent({}, 0);
      HNU.insertAsLastChild(Reg, HNU.createLoad(Ref, "ld"));
      bool IsExact = false;
      Value *Loc = Ref->getLocationPtr(IsExact);
      EXPECT_EQ(IsExact, Outside) << GEP->getName().str();
      if (!IsExact) {
        EXPECT_EQ(Loc, getUnderlyingObject(Base));
        continue;
      }
      ++Exact;
      // The location instruction computes the kernel's address, and the
      // function stays valid while it is there.
      EXPECT_EQ(SE.getSCEV(Loc), SE.getSCEV(GEP)) << GEP->getName().str();
      EXPECT_EQ(Loc->getType(), GEP->getType());
      EXPECT_EQ(cast<Instruction>(Loc)->getParent(), &BB);
      EXPECT_FALSE(verifyFunction(F, &errs())) << GEP->getName().str();
      bool Again = false;
      EXPECT_EQ(Ref->getLocationPtr(Again), Loc);
    }
  }
  return Exact;
}

TEST(KernelExpressions, LocationInstructionsComputeTheKernelsAddresses) {
  // The loop nests, then the front end's kernels.
  std::vector<std::string> Modules{readLoopNests()};
  std::error_code EC;
  for (sys::fs::directory_iterator It(ZEMYX_LOOPOPT_CLANG22_DIR, EC), End; It != End && !EC;
       It.increment(EC)) {
    if (!StringRef(It->path()).ends_with(".ll"))
      continue;
    auto Buffer = MemoryBuffer::getFile(It->path());
    ASSERT_TRUE(bool(Buffer)) << It->path();
    Modules.push_back((*Buffer)->getBuffer().str());
  }
  EXPECT_GE(Modules.size(), 20u);
  unsigned Exact = 0;
  for (const std::string &IR : Modules) {
    zemyx_test::AnalysedModule AM(IR);
    ASSERT_TRUE(AM.ok());
    for (Function &F : AM.module()) {
      if (F.isDeclaration())
        continue;
      Exact += checkLocations(F, AM.get<ScalarEvolutionAnalysis>(F.getName()));
      // Destroying the framework erased every location instruction.
      for (Instruction &I : instructions(F))
        EXPECT_FALSE(I.getName().starts_with("dummygep")) << F.getName().str();
      EXPECT_FALSE(verifyFunction(F, &errs()));
    }
  }
  EXPECT_GE(Exact, 3u);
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
