//===- LaneWrapVersioning.cpp - Lane loops whose narrow values may wrap ----===//

#include "Vectorizer/LaneWrapVersioning.h"
#include "AddFunctionAttrsPass.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/MDBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Transforms/Utils/Cloning.h"
#include "llvm/Transforms/Utils/ValueMapper.h"

#include <optional>

using namespace llvm;

static cl::opt<bool> VersionLaneWraps(
    "vplan-version-lane-wraps", cl::init(true), cl::Hidden,
    cl::desc("Run the vector steps of kernel variants without sub-groups whose extended "
             "narrow values wrap between lanes one lane at a time"));

namespace llvm {
namespace vpo {
namespace {

bool isTrueFlag(const Function &F, StringRef Name) {
  const MDNode *MD = F.getMetadata(Name);
  if (!MD || MD->getNumOperands() == 0)
    return false;
  auto *C = mdconst::dyn_extract_or_null<ConstantInt>(MD->getOperand(0));
  return C && C->isOne();
}

struct Candidate {
  CastInst *Ext;
  int64_t Stride;
};

class Versioner {
public:
  Versioner(Loop &L, LoopInfo &LI, DominatorTree &DT, ScalarEvolution &SE)
      : L(L), LI(LI), DT(DT), SE(SE) {}
  bool run();

private:
  Loop &L;
  LoopInfo &LI;
  DominatorTree &DT;
  ScalarEvolution &SE;
  PHINode *Index = nullptr;
  BasicBlock *Preheader = nullptr, *RegionEntry = nullptr, *Entry = nullptr;
  BasicBlock *RegionExit = nullptr, *After = nullptr;
  unsigned VF = 0;

  bool findShape();
  /// The lane index's factor in `V`, modulo V's width; none where V is not
  /// affine in the index over operations the check can repeat before the
  /// region.
  std::optional<int64_t> factor(Value *V, unsigned Depth = 0);
  /// Whether no lane of `V` wraps by itself: the index, values uniform over
  /// the loop and no-signed-wrap sums of them, and the work-item id the
  /// work-group loops guard.
  bool cannotWrap(Value *V, bool Signed, unsigned Depth = 0);
  /// `V` with the index at `Lane`, computed before the entry's terminator.
  Value *valueAt(Value *V, unsigned Lane, DenseMap<Value *, Value *> &Memo, unsigned Depth = 0);
  bool isUniformLeaf(Value *V) const;
};

bool Versioner::findShape() {
  if (!L.isInnermost() || !L.getLoopLatch() || !L.getExitingBlock())
    return false;
  Preheader = L.getLoopPreheader();
  if (!Preheader)
    return false;
  RegionEntry = Preheader->getSinglePredecessor();
  if (!RegionEntry || RegionEntry->getSingleSuccessor() != Preheader)
    return false;
  Entry = RegionEntry->getSinglePredecessor();
  if (!Entry || Entry->getSingleSuccessor() != RegionEntry ||
      !isa<BranchInst>(Entry->getTerminator()) || LI.getLoopFor(Entry))
    return false;
  RegionExit = L.getUniqueExitBlock();
  if (!RegionExit || RegionExit->size() != 2 || !RegionExit->getSinglePredecessor())
    return false;
  After = RegionExit->getSingleSuccessor();
  if (!After || !After->phis().empty())
    return false;
  unsigned TC = SE.getSmallConstantTripCount(&L);
  if (TC < 2 || TC > 64)
    return false;
  VF = TC;
  for (PHINode &Phi : L.getHeader()->phis()) {
    auto *Start = dyn_cast<ConstantInt>(Phi.getIncomingValueForBlock(Preheader));
    auto *Next = dyn_cast<BinaryOperator>(Phi.getIncomingValueForBlock(L.getLoopLatch()));
    if (Index || !Start || !Start->isZero() || !Next || Next->getOpcode() != Instruction::Add ||
        Next->getOperand(0) != &Phi || !isa<ConstantInt>(Next->getOperand(1)) ||
        !cast<ConstantInt>(Next->getOperand(1))->isOne())
      return false;
    Index = &Phi;
  }
  // Nothing the loop computes is used after it.
  for (BasicBlock *BB : L.blocks())
    for (Instruction &I : *BB)
      for (User *U : I.users())
        if (!L.contains(cast<Instruction>(U)))
          return false;
  return Index && Index->getType()->isIntegerTy(32);
}

bool Versioner::isUniformLeaf(Value *V) const {
  auto *I = dyn_cast<Instruction>(V);
  return !I || !L.contains(I);
}

std::optional<int64_t> Versioner::factor(Value *V, unsigned Depth) {
  if (V == Index)
    return 1;
  if (isUniformLeaf(V))
    return 0;
  auto *I = cast<Instruction>(V);
  if (Depth > 16 || !I->getType()->isIntegerTy() ||
      I->getType()->getIntegerBitWidth() > 64)
    return std::nullopt;
  auto constant = [](Value *C) -> std::optional<int64_t> {
    if (auto *CI = dyn_cast<ConstantInt>(C); CI && CI->getBitWidth() <= 64)
      return CI->getSExtValue();
    return std::nullopt;
  };
  // Arithmetic modulo 2^64 stays right modulo every narrower width.
  auto wrap = [](uint64_t X) { return static_cast<int64_t>(X); };
  switch (I->getOpcode()) {
  case Instruction::Add:
  case Instruction::Sub: {
    auto A = factor(I->getOperand(0), Depth + 1), B = factor(I->getOperand(1), Depth + 1);
    if (!A || !B)
      return std::nullopt;
    return I->getOpcode() == Instruction::Add ? wrap(uint64_t(*A) + uint64_t(*B))
                                              : wrap(uint64_t(*A) - uint64_t(*B));
  }
  case Instruction::Mul: {
    auto A = factor(I->getOperand(0), Depth + 1), B = factor(I->getOperand(1), Depth + 1);
    if (!A || !B)
      return std::nullopt;
    if (*A == 0 && *B == 0)
      return 0;
    if (auto C = constant(I->getOperand(1)))
      return wrap(uint64_t(*A) * uint64_t(*C));
    if (auto C = constant(I->getOperand(0)))
      return wrap(uint64_t(*B) * uint64_t(*C));
    return std::nullopt;
  }
  case Instruction::Shl: {
    auto A = factor(I->getOperand(0), Depth + 1);
    auto K = constant(I->getOperand(1));
    if (!A || !K || *K < 0 || uint64_t(*K) >= I->getType()->getIntegerBitWidth())
      return std::nullopt;
    return wrap(uint64_t(*A) << *K);
  }
  case Instruction::Xor: {
    auto A = factor(I->getOperand(0), Depth + 1), B = factor(I->getOperand(1), Depth + 1);
    if (!A || !B)
      return std::nullopt;
    if (*A == 0 && *B == 0)
      return 0;
    auto C = constant(I->getOperand(1));
    if (C && *C == -1)
      return wrap(0 - uint64_t(*A));
    return std::nullopt;
  }
  case Instruction::Trunc:
  case Instruction::SExt:
  case Instruction::ZExt:
    // An inner extension that is itself checked is affine where the check
    // holds; one of a uniform value is uniform.
    return factor(I->getOperand(0), Depth + 1);
  case Instruction::And:
  case Instruction::Or:
  case Instruction::LShr:
  case Instruction::AShr: {
    auto A = factor(I->getOperand(0), Depth + 1), B = factor(I->getOperand(1), Depth + 1);
    if (A && B && *A == 0 && *B == 0)
      return 0;
    return std::nullopt;
  }
  default:
    return std::nullopt;
  }
}

bool Versioner::cannotWrap(Value *V, bool Signed, unsigned Depth) {
  if (V == Index || isUniformLeaf(V))
    return true;
  auto *I = dyn_cast<Instruction>(V);
  if (!I || Depth > 8)
    return false;
  // The id of the lane, as the variant adds it up: the work-group loops run
  // a group whose ids pass 2^31 or 2^32 inside a step one id at a time, and
  // the local id stays below the largest group. The divergence analysis
  // keeps the stride of its extension by the same test.
  if (I->getOpcode() == Instruction::Add) {
    for (unsigned K = 0; K < 2; ++K) {
      auto *T = dyn_cast<TruncInst>(I->getOperand(K));
      if (I->getOperand(1 - K) == Index && T && isTruncatedIdCall(T) &&
          !L.contains(cast<Instruction>(T->getOperand(0))))
        return true;
    }
  }
  if (!Signed)
    return false;
  switch (I->getOpcode()) {
  case Instruction::Add:
  case Instruction::Sub:
    return I->hasNoSignedWrap() && cannotWrap(I->getOperand(0), true, Depth + 1) &&
           cannotWrap(I->getOperand(1), true, Depth + 1);
  case Instruction::Mul:
  case Instruction::Shl:
    return I->hasNoSignedWrap() && isa<ConstantInt>(I->getOperand(1)) &&
           cannotWrap(I->getOperand(0), true, Depth + 1);
  case Instruction::SExt:
    return cannotWrap(I->getOperand(0), true, Depth + 1);
  default:
    return false;
  }
}

Value *Versioner::valueAt(Value *V, unsigned Lane, DenseMap<Value *, Value *> &Memo,
                          unsigned Depth) {
  if (V == Index)
    return ConstantInt::get(Index->getType(), Lane);
  auto *I = dyn_cast<Instruction>(V);
  if (!I || DT.dominates(I, Entry->getTerminator()))
    return V;
  if (Value *Known = Memo.lookup(V))
    return Known;
  // Only the region's blocks before the loop and the loop itself are
  // repeated; there only arithmetic and loads of the uniform arguments'
  // slots, which the entry stored before.
  if (Depth > 24 || (I->getParent() != Preheader && !L.contains(I)))
    return nullptr;
  if (auto *Load = dyn_cast<LoadInst>(I)) {
    auto *Slot = dyn_cast<AllocaInst>(Load->getPointerOperand());
    if (L.contains(I) || !Slot || Load->isVolatile() || Slot->getParent() != Entry)
      return nullptr;
  } else if (!isa<BinaryOperator>(I) && !isa<CastInst>(I)) {
    return nullptr;
  }
  Instruction *Copy = I->clone();
  for (unsigned K = 0, E = I->getNumOperands(); K < E; ++K) {
    Value *Op = valueAt(I->getOperand(K), Lane, Memo, Depth + 1);
    if (!Op) {
      Copy->deleteValue();
      return nullptr;
    }
    Copy->setOperand(K, Op);
  }
  // The copy's flags held for the lanes' values, not necessarily for others.
  if (!isa<LoadInst>(Copy))
    Copy->dropPoisonGeneratingFlags();
  Copy->insertBefore(Entry->getTerminator()->getIterator());
  Copy->setName(I->getName() + ".lane" + Twine(Lane));
  Memo[V] = Copy;
  return Copy;
}

bool Versioner::run() {
  Function &F = *L.getHeader()->getParent();
  if (!stepsSplitAtIdWraps(F) || !findShape())
    return false;
  SmallVector<Candidate, 4> Candidates;
  for (BasicBlock *BB : L.blocks())
    for (Instruction &I : *BB) {
      auto *Ext = dyn_cast<CastInst>(&I);
      if (!Ext || (!isa<SExtInst>(Ext) && !isa<ZExtInst>(Ext)) || !Ext->getType()->isIntegerTy() ||
          Ext->getType()->getIntegerBitWidth() > 64)
        continue;
      Value *X = Ext->getOperand(0);
      if (cannotWrap(X, isa<SExtInst>(Ext)))
        continue;
      std::optional<int64_t> Factor = factor(X);
      if (!Factor)
        continue;
      unsigned Bits = X->getType()->getIntegerBitWidth();
      int64_t Stride = Bits >= 64 ? *Factor : SignExtend64(uint64_t(*Factor), Bits);
      if (Stride == 0 || Stride > (int64_t(1) << 20) || Stride < -(int64_t(1) << 20))
        continue;
      Candidates.push_back({Ext, Stride});
    }
  if (Candidates.empty())
    return false;

  // The check, before the region: each extension's last lane is its first
  // lane plus the lanes times the stride, exactly. Then no lane in between
  // wraps either.
  DenseMap<Value *, Value *> First, Last;
  SmallVector<std::pair<Candidate, Value *>, 4> Checked;
  IRBuilder<> B(Entry->getTerminator());
  Type *I64 = B.getInt64Ty();
  Value *AllFit = nullptr;
  for (const Candidate &C : Candidates) {
    Value *X = C.Ext->getOperand(0);
    Value *X0 = valueAt(X, 0, First), *XL = X0 ? valueAt(X, VF - 1, Last) : nullptr;
    if (!X0 || !XL)
      continue;
    B.SetInsertPoint(Entry->getTerminator());
    auto Kind = static_cast<Instruction::CastOps>(C.Ext->getOpcode());
    Value *E0 = B.CreateCast(Kind, X0, I64, "lane.wrap.first");
    Value *EL = B.CreateCast(Kind, XL, I64, "lane.wrap.last");
    Value *Fits = B.CreateICmpEQ(B.CreateSub(EL, E0, "lane.wrap.span"),
                                 ConstantInt::get(I64, C.Stride * int64_t(VF - 1)),
                                 "lane.wrap.fits");
    AllFit = AllFit ? B.CreateAnd(AllFit, Fits, "lane.wrap.all.fit") : Fits;
    Checked.push_back({C, B.CreateCast(Kind, X0, C.Ext->getType(), "lane.wrap.base")});
  }
  if (Checked.empty())
    return false;

  // The lanes one at a time: the region's preheader and the loop, copied
  // outside the region.
  ValueToValueMapTy VMap;
  SmallVector<BasicBlock *, 8> Copies;
  auto copy = [&](BasicBlock *BB) {
    BasicBlock *Copy = CloneBasicBlock(BB, VMap, ".lanes", &F);
    VMap[BB] = Copy;
    Copies.push_back(Copy);
    return Copy;
  };
  BasicBlock *LanesPreheader = copy(Preheader);
  for (BasicBlock *BB : L.blocks())
    copy(BB);
  VMap[RegionExit] = After;
  remapInstructionsInBlocks(Copies, VMap);
  auto *LanesLatch = cast<BasicBlock>(VMap[L.getLoopLatch()]);
  LLVMContext &Ctx = F.getContext();
  MDNode *NoUnroll = MDNode::get(Ctx, MDString::get(Ctx, "llvm.loop.unroll.disable"));
  MDNode *LoopID = MDNode::getDistinct(Ctx, {nullptr, NoUnroll});
  LoopID->replaceOperandWith(0, LoopID);
  LanesLatch->getTerminator()->setMetadata(LLVMContext::MD_loop, LoopID);

  Instruction *Term = Entry->getTerminator();
  B.SetInsertPoint(Term);
  // Steps that wrap are rare: a group or two near 2^31 or 2^32.
  B.CreateCondBr(B.CreateFreeze(AllFit, "lane.wrap.fit"), RegionEntry, LanesPreheader,
                 MDBuilder(Ctx).createBranchWeights(1u << 20, 1));
  Term->eraseFromParent();

  Loop *Lanes = LI.AllocateLoop();
  if (Loop *Parent = L.getParentLoop()) {
    Parent->addChildLoop(Lanes);
    Parent->addBasicBlockToLoop(LanesPreheader, LI);
  } else {
    LI.addTopLevelLoop(Lanes);
  }
  Lanes->addBasicBlockToLoop(cast<BasicBlock>(VMap[L.getHeader()]), LI);
  for (BasicBlock *BB : L.blocks())
    if (BB != L.getHeader())
      Lanes->addBasicBlockToLoop(cast<BasicBlock>(VMap[BB]), LI);

  // In the region every lane fits: the extension is the first lane's plus
  // the lane times the stride, and the shift pair over it a shift.
  for (auto &[C, Base] : Checked) {
    CastInst *Ext = C.Ext;
    IRBuilder<> In(Ext);
    Type *Ty = Ext->getType();
    Value *Lane = In.CreateSExtOrTrunc(Index, Ty, "lane.wrap.lane");
    Value *Step = C.Stride == 1 ? Lane
                                : In.CreateMul(Lane, ConstantInt::get(Ty, C.Stride), "lane.wrap.step",
                                               /*HasNUW=*/false, /*HasNSW=*/true);
    Value *Exact = In.CreateAdd(Base, Step, Ext->getName() + ".exact", /*HasNUW=*/false,
                                /*HasNSW=*/true);
    // ashr (shl E, W - N), W - N - K is E << K for a sign extension from
    // N bits, and so is lshr for a zero extension.
    unsigned Narrow = Ext->getOperand(0)->getType()->getIntegerBitWidth();
    unsigned Wide = Ty->getIntegerBitWidth();
    for (User *U : make_early_inc_range(Ext->users())) {
      auto *Shl = dyn_cast<BinaryOperator>(U);
      auto *ShAmt = Shl ? dyn_cast<ConstantInt>(Shl->getOperand(1)) : nullptr;
      if (!Shl || Shl->getOpcode() != Instruction::Shl || Shl->getOperand(0) != Ext || !ShAmt ||
          ShAmt->getZExtValue() != Wide - Narrow)
        continue;
      for (User *SU : make_early_inc_range(Shl->users())) {
        auto *Shr = dyn_cast<BinaryOperator>(SU);
        auto *Amt = Shr ? dyn_cast<ConstantInt>(Shr->getOperand(1)) : nullptr;
        const bool Matches =
            Shr && Amt && Shr->getOperand(0) == Shl &&
            Amt->getZExtValue() <= Wide - Narrow &&
            (isa<SExtInst>(Ext) ? Shr->getOpcode() == Instruction::AShr
                                : Shr->getOpcode() == Instruction::LShr);
        if (!Matches)
          continue;
        uint64_t K = Wide - Narrow - Amt->getZExtValue();
        IRBuilder<> AtShr(Shr);
        // A multiplication: the analysis reads a shift's stride only with
        // both wrap flags, and the value may be negative.
        Value *Shifted =
            K == 0 ? Exact
                   : AtShr.CreateMul(Exact, ConstantInt::get(Ty, uint64_t(1) << K),
                                     Shr->getName() + ".exact", /*HasNUW=*/false,
                                     /*HasNSW=*/true);
        SE.forgetValue(Shr);
        Shr->replaceAllUsesWith(Shifted);
        Shr->eraseFromParent();
      }
      if (Shl->use_empty()) {
        SE.forgetValue(Shl);
        Shl->eraseFromParent();
      }
    }
    SE.forgetValue(Ext);
    Ext->replaceAllUsesWith(Exact);
    Ext->eraseFromParent();
  }
  DT.recalculate(F);
  SE.forgetLoop(&L);
  return true;
}

} // namespace

bool stepsSplitAtIdWraps(const Function &F) {
  return !F.hasFnAttribute(KernelAttribute::IdWrapInVectorStep) && F.getMetadata("scalar_kernel") &&
         isTrueFlag(F, "no_barrier_path");
}

bool isTruncatedIdCall(const Value *V, bool *Global) {
  auto *T = dyn_cast_or_null<TruncInst>(V);
  auto *Call = T ? dyn_cast<CallInst>(T->getOperand(0)) : nullptr;
  const Function *Callee = Call ? Call->getCalledFunction() : nullptr;
  if (!Callee || !T->getType()->isIntegerTy(32))
    return false;
  const bool IsGlobal = Callee->getName() == "_Z13get_global_idj";
  if (!IsGlobal && Callee->getName() != "_Z12get_local_idj")
    return false;
  if (Global)
    *Global = IsGlobal;
  return true;
}

bool versionLaneWraps(Loop &L, LoopInfo &LI, DominatorTree &DT, ScalarEvolution &SE) {
  if (!VersionLaneWraps)
    return false;
  return Versioner(L, LI, DT, SE).run();
}

} // namespace vpo
} // namespace llvm
