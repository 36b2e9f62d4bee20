//===- X86Gather2LoadPermute.cpp - Small-array gather as load and permute -===//

#include "X86Gather2LoadPermute.h"

#include "X86GatherQueries.h"

#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/CodeGen/TargetPassConfig.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/IntrinsicsX86.h"
#include "llvm/InitializePasses.h"
#include "llvm/Pass.h"
#include "llvm/Target/TargetMachine.h"

using namespace llvm;

// Replaces a gather from a small array by a load of the whole array and a permutation driven by
// the gather's own indices. runImpl collects the candidates, and optimizeGather2LoadPermute has
// each one checked before it builds anything. genMask supplies the shuffles that widen array and
// indices to the permutation's width and cut the result back to the gather's lanes. Both pass
// wrappers only fetch the target information and call runImpl.
void X86Gather2LoadPermuteImpl::genMask(Constant *&WidenIndex, Constant *&Narrow, Constant *&WidenArray,
                                        unsigned VF, uint64_t N, unsigned W, IRBuilder<> &Builder) {
  Type *I32 = Builder.getInt32Ty();
  Constant *Undefined = UndefValue::get(I32);
  SmallVector<Constant *, 8> Index, NarrowLanes, Array;
  // With VF = 4, N = 6 and W = 8, Index is 0 1 2 3 and four undefined lanes, Array is 0 to 5 and
  // two undefined lanes, and NarrowLanes is 0 1 2 3.
  for (unsigned I = 0; I < W; ++I) {
    Index.push_back(I < VF ? Builder.getInt32(I) : Undefined);
    Array.push_back(I < N ? Builder.getInt32(I) : Undefined);
  }
  for (unsigned I = 0; I < VF; ++I)
    NarrowLanes.push_back(Builder.getInt32(I));
  WidenIndex = ConstantVector::get(Index);
  Narrow = ConstantVector::get(NarrowLanes);
  WidenArray = ConstantVector::get(Array);
}

bool X86Gather2LoadPermuteImpl::optimizeGather2LoadPermute(IntrinsicInst *II) {
  Gather2PermuteShape Shape;
  if (!isLegalToTransformGather2PermuteLoad(m_TM, m_TTI, II, Shape))
    return false;
  // The legality check accepts only a GEP whose last index is a vector and whose base and other
  // indices are scalar, so the cast holds.
  auto *G = cast<GetElementPtrInst>(II->getArgOperand(0));
  Value *Index = G->getOperand(G->getNumOperands() - 1);
  IRBuilder<> Builder(II);
  Constant *WidenIndex, *Narrow, *WidenArray;
  genMask(WidenIndex, Narrow, WidenArray, Shape.VF, Shape.N, Shape.W, Builder);

  SmallVector<Value *, 4> Indices(G->idx_begin(), G->idx_end());
  // With the vector index replaced by 0, all operands are scalar and the GEP yields one pointer,
  // to element 0 of the array.
  Indices.back() = Builder.getInt32(0);
  Value *ArrayStart = Builder.CreateGEP(G->getSourceElementType(), G->getPointerOperand(), Indices);
  const Align Alignment = II->getParamAlign(0).valueOrOne();
  Value *Array = Builder.CreateAlignedLoad(FixedVectorType::get(Shape.E, Shape.N), ArrayStart, Alignment);
  Value *WideArray = Builder.CreateShuffleVector(Array, UndefValue::get(Array->getType()), WidenArray);
  auto *IndexType = FixedVectorType::get(Builder.getInt32Ty(), Shape.VF);
  // The indices are known to be below N, which is at most 8, so truncating 64-bit indices to 32
  // bits loses nothing.
  Value *Index32 = Builder.CreateSExtOrTrunc(Index, IndexType);
  Value *WideIndex = Builder.CreateShuffleVector(Index32, UndefValue::get(IndexType), WidenIndex);
  // The check admits only i32 and float, so whatever is not i32 is float.
  const Intrinsic::ID Permute = Shape.E->isIntegerTy(32) ? Intrinsic::x86_avx2_permd : Intrinsic::x86_avx2_permps;
  // For an array 10 20 30 40 and indices 3 0, the first two lanes become 40 10. Lanes that the
  // mask disables are permuted as well, which is allowed because the pass-through is undefined.
  Value *Permuted = Builder.CreateIntrinsic(Permute, {}, {WideArray, WideIndex});
  Value *Result = Builder.CreateShuffleVector(Permuted, UndefValue::get(Permuted->getType()), Narrow);
  II->replaceAllUsesWith(Result);
  II->eraseFromParent();
  return true;
}

bool X86Gather2LoadPermuteImpl::runImpl(Function &F) {
  // The gathers are collected first because rewriting erases the gather, which would invalidate
  // the running instruction iterator.
  SmallVector<IntrinsicInst *, 8> Gathers;
  for (Instruction &I : instructions(F)) {
    auto *II = dyn_cast<IntrinsicInst>(&I);
    // The shuffle masks need a lane count known at compile time, which scalable vectors lack.
    if (!II || II->getIntrinsicID() != Intrinsic::masked_gather || isa<ScalableVectorType>(II->getType()) ||
        any_of(II->args(), [](const Use &U) { return isa<ScalableVectorType>(U->getType()); }))
      continue;
    Gathers.push_back(II);
  }
  bool Changed = false;
  for (IntrinsicInst *II : Gathers)
    Changed |= optimizeGather2LoadPermute(II);
  return Changed;
}

PreservedAnalyses X86Gather2LoadPermutePass::run(Function &F, FunctionAnalysisManager &AM) {
  return X86Gather2LoadPermuteImpl(m_TM, AM.getResult<TargetIRAnalysis>(F)).runImpl(F) ? PreservedAnalyses::none()
                                                                                       : PreservedAnalyses::all();
}

namespace {

class X86Gather2LoadPermuteLegacy : public FunctionPass {
public:
  static char ID;
  X86Gather2LoadPermuteLegacy() : FunctionPass(ID) {
    initializeX86Gather2LoadPermuteLegacyPass(*PassRegistry::getPassRegistry());
  }

  StringRef getPassName() const override { return "X86 transform gather to load + permute pass"; }

  void getAnalysisUsage(AnalysisUsage &AU) const override {
    AU.addRequired<TargetPassConfig>();
    AU.addRequired<TargetTransformInfoWrapperPass>();
  }

  bool runOnFunction(Function &F) override {
    // Honours optnone and pass bisection under the legacy pass manager.
    if (skipFunction(F))
      return false;
    const TargetMachine &TM = getAnalysis<TargetPassConfig>().getTM<TargetMachine>();
    return X86Gather2LoadPermuteImpl(&TM, getAnalysis<TargetTransformInfoWrapperPass>().getTTI(F)).runImpl(F);
  }
};

} // namespace

// The pass manager identifies the pass by the address of ID, so the value is irrelevant.
char X86Gather2LoadPermuteLegacy::ID = 0;

INITIALIZE_PASS_BEGIN(X86Gather2LoadPermuteLegacy, "x86-gather-to-load-permute",
                      "X86 transform gather to load + permute pass", false, false)
INITIALIZE_PASS_DEPENDENCY(TargetPassConfig)
INITIALIZE_PASS_DEPENDENCY(TargetTransformInfoWrapperPass)
INITIALIZE_PASS_END(X86Gather2LoadPermuteLegacy, "x86-gather-to-load-permute",
                    "X86 transform gather to load + permute pass", false, false)

FunctionPass *llvm::createX86Gather2LoadPermuteLegacyPass() { return new X86Gather2LoadPermuteLegacy(); }
