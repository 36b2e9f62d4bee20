//===- LoopStridedCodeMotionPass.cpp - Strided values by one addition -----===//
//
// Only instructions without memory effects move (candidates are strided
// arithmetic on loop-invariant values, header PHIs and other candidates), so
// memory SSA, the dominator tree and the loop structure stay valid.
//
//===----------------------------------------------------------------------===//

#include "LoopStridedCodeMotionPass.h"
#include "LoopWIAnalysis.h"
#include "Utils/LoopUtils.h"
#include "Utils/VectorizerUtils.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/MemorySSA.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Operator.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Transforms/Utils/LoopUtils.h"

using namespace llvm;

// Strided values stay computed in every iteration, as before this pass
// existed: what the motion saves is measured against this.
static cl::opt<bool> DisableLoopStridedCodeMotion(
    "sycl-kernel-disable-loop-strided-code-motion", cl::init(false), cl::Hidden,
    cl::desc("Leave strided values computed in every loop iteration"));

namespace {

// Turns strided computations of one loop into a start value in the preheader plus one addition per
// iteration. Candidates are gathered with definitions ahead of uses, pruned from last to first,
// then moved and given PHIs. All steps share m_candidates, so they depend on the order in run(),
// and an object serves a single loop.
class LoopStridedCodeMotionImpl {
public:
  LoopStridedCodeMotionImpl(Loop &L, LoopInfo &LI, DominatorTree &DT, LoopWIInfo &WI)
      : m_loop(L), m_LI(LI), m_DT(DT), m_WI(WI), m_builder(L.getHeader()->getContext()) {}

  bool run();

private:
  void getHeaderPhi();
  void scanLoop();
  bool isFPAccuracyCritical(Instruction *I) const;
  void screenNonProfitableValues();
  bool isVectorAssumeValue(Instruction *I) const;
  void hoistInstructions();
  void fixHeaderPhiOps(Instruction *I);
  void createPhiIncrementors(Instruction *I);
  SmallVector<Use *, 4> obtainNonHoistedUsers(Instruction *I) const;
  Instruction *getStridedUserWithPhiIncrementor(Instruction *I) const;
  Value *getStrideForInst(Instruction *I);
  Value *getStrideForInstFMul(Instruction *I, Constant *Width);
  Value *getVectorStrideIfNeeded(Instruction *I, Value *Stride);

  Loop &m_loop;
  LoopInfo &m_LI;
  DominatorTree &m_DT;
  LoopWIInfo &m_WI;
  BasicBlock *m_preheader = nullptr;
  BasicBlock *m_header = nullptr;
  BasicBlock *m_latch = nullptr;
  IRBuilder<> m_builder;
  SmallPtrSet<PHINode *, 4> m_headerPhis;
  SmallPtrSet<Value *, 4> m_latchValues;
  // Discovery order, definitions ahead of uses. Screening erases from m_candidates only, so a walk
  // over this list has to test membership there.
  SmallVector<Instruction *, 16> m_orderedCandidates;
  SmallPtrSet<Instruction *, 16> m_candidates;
  /// A hoisted instruction whose PHI is served by the PHI of a later one.
  DenseMap<Instruction *, Instruction *> m_stridedUsers;
};

bool LoopStridedCodeMotionImpl::run() {
  // Simplify form guarantees one preheader and one latch, so the pointers fetched below are not
  // null and each header PHI has exactly two incoming values.
  if (!m_loop.isLoopSimplifyForm() || m_loop.getHeader()->getParent()->hasOptNone())
    return false;
  m_preheader = m_loop.getLoopPreheader();
  m_header = m_loop.getHeader();
  m_latch = m_loop.getLoopLatch();
  getHeaderPhi();
  scanLoop();
  screenNonProfitableValues();
  hoistInstructions();
  return !m_candidates.empty();
}

void LoopStridedCodeMotionImpl::getHeaderPhi() {
  for (PHINode &phi : m_header->phis()) {
    m_headerPhis.insert(&phi);
    m_latchValues.insert(phi.getIncomingValueForBlock(m_latch));
  }
}

void LoopStridedCodeMotionImpl::scanLoop() {
  // The dominator-tree order puts a block after its dominators, so the operands of an instruction
  // have been judged before the instruction itself.
  for (BasicBlock *block : collectChildrenInLoop(&m_DT, m_DT.getNode(m_header), &m_loop)) {
    if (LoopUtils::inSubLoop(block, &m_loop, &m_LI))
      continue;
    for (Instruction &I : *block) {
      if (auto *phi = dyn_cast<PHINode>(&I); phi && m_headerPhis.contains(phi))
        continue;
      if (m_latchValues.contains(&I))
        continue;
      if (!m_WI.isStrided(&I) && !m_WI.isStridedIntermediate(&I))
        continue;
      // A scalar has no lanes from which getStrideForInst could derive a step, so it needs a
      // constant one.
      if (!I.getType()->isVectorTy() && !m_WI.getConstStride(&I))
        continue;
      if (auto *vectorTy = dyn_cast<FixedVectorType>(I.getType());
          vectorTy && !ConstantDataSequential::isElementTypeCompatible(vectorTy->getElementType()))
        continue;
      if (isFPAccuracyCritical(&I))
        continue;
      // Each operand must be available in the preheader: invariant, moved there earlier, or a
      // header PHI, which fixHeaderPhiOps replaces by its start value. One operand that stays
      // behind also disqualifies whatever is computed from this instruction.
      bool operandsReady = all_of(I.operands(), [&](Value *operand) {
        auto *instruction = dyn_cast<Instruction>(operand);
        auto *phi = dyn_cast<PHINode>(operand);
        return m_loop.isLoopInvariant(operand) ||
               (instruction && m_candidates.contains(instruction)) ||
               (phi && m_headerPhis.contains(phi));
      });
      if (!operandsReady)
        continue;
      m_orderedCandidates.push_back(&I);
      m_candidates.insert(&I);
    }
  }
}

// True keeps the instruction in the loop. Floating-point arithmetic may move only with all
// fast-math flags, since a sum carried across iterations rounds differently from a fresh
// computation. Conversions between floating-point widths are judged by their users, through chains
// of such conversions.
bool LoopStridedCodeMotionImpl::isFPAccuracyCritical(Instruction *I) const {
  if ((isa<FPMathOperator>(I) && !I->isFast()) || I->mayWriteToMemory())
    return true;
  switch (I->getOpcode()) {
  case Instruction::UIToFP:
  case Instruction::SIToFP:
    // Carried across iterations, the converted value is rounded at every
    // step instead of once per value: past the exact integers of its type
    // (2^24 for float) it drifts from the conversion of the integer, and a
    // step below half the spacing of the values never moves it at all. The
    // integer is carried instead and converted in each iteration.
    return true;
  case Instruction::FPTrunc:
  case Instruction::FPExt:
    return any_of(I->users(), [&](User *user) {
      auto *instruction = dyn_cast<Instruction>(user);
      return instruction && isFPAccuracyCritical(instruction);
    });
  default:
    return false;
  }
}

// Recognises a vector whose single use is an unsigned compare against a splat of 2^31, with every
// extracted lane going to one llvm.assume. Such a value feeds an assumption and no other
// computation, so screening drops it even if moving it would free an operand.
bool LoopStridedCodeMotionImpl::isVectorAssumeValue(Instruction *I) const {
  if (!I->getType()->isVectorTy() || !I->hasOneUse())
    return false;
  auto *cmp = dyn_cast<ICmpInst>(I->user_back());
  if (!cmp || cmp->getPredicate() != CmpInst::ICMP_ULT || cmp->getOperand(0) != I)
    return false;
  auto *limit = dyn_cast<ConstantDataVector>(cmp->getOperand(1));
  auto *splat = limit ? dyn_cast_or_null<ConstantInt>(limit->getSplatValue()) : nullptr;
  if (!splat || splat->getValue() != APInt(splat->getBitWidth(), 2147483648ULL))
    return false;
  return all_of(cmp->users(), [](User *user) {
    auto *extract = dyn_cast<ExtractElementInst>(user);
    if (!extract || !extract->hasOneUse())
      return false;
    auto *assume = dyn_cast<AssumeInst>(extract->user_back());
    return assume != nullptr;
  });
}

/// Undefined and poison values, zero aggregates, constant data and integer,
/// floating-point and null pointer constants.
bool isSimpleConstant(Value *V) {
  return isa<UndefValue>(V) || isa<ConstantAggregateZero>(V) || isa<ConstantData>(V);
}

// Walks backward so that the candidate users of a value are settled before the value itself. In a
// chain a, b, c where c is rejected, b has no candidate user left and is tested on its own, then
// a; if c stays, b and a stay as its inputs.
void LoopStridedCodeMotionImpl::screenNonProfitableValues() {
  SmallPtrSet<Instruction *, 4> assumeValues;
  auto allUsersAreCandidates = [&](Value *V) {
    return all_of(V->users(), [&](User *user) {
      auto *instruction = dyn_cast<Instruction>(user);
      return instruction && m_candidates.contains(instruction);
    });
  };
  for (Instruction *I : reverse(m_orderedCandidates)) {
    if (!m_candidates.contains(I))
      continue;
    if (any_of(I->users(), [&](User *user) {
          auto *instruction = dyn_cast<Instruction>(user);
          return instruction && m_candidates.contains(instruction);
        }))
      continue;
    // Moving I pays when it frees an operand: a candidate used only by
    // candidates, or a header PHI left with its own increment as only other
    // user.
    bool freesOperand = false;
    for (Value *operand : I->operands()) {
      if (isSimpleConstant(operand))
        continue;
      auto *instruction = dyn_cast<Instruction>(operand);
      if (instruction && m_candidates.contains(instruction) && allUsersAreCandidates(operand)) {
        freesOperand = true;
        break;
      }
      auto *phi = dyn_cast<PHINode>(operand);
      if (phi && m_headerPhis.contains(phi)) {
        // The increment is a latch value and therefore never a candidate, so it needs its own
        // exception. With any further reader in the loop the PHI stays live and is not freed.
        Value *increment = phi->getIncomingValueForBlock(m_latch);
        bool onlyIncrement = true;
        for (User *user : phi->users()) {
          auto *userInstruction = dyn_cast<Instruction>(user);
          if (userInstruction && m_candidates.contains(userInstruction))
            continue;
          onlyIncrement &= user == increment;
        }
        if (onlyIncrement) {
          freesOperand = true;
          break;
        }
      }
    }
    if (isVectorAssumeValue(I)) {
      assumeValues.insert(I);
      freesOperand = false;
    }
    bool usedByAssumeValue = I->hasOneUse() && isa<Instruction>(I->user_back()) &&
                             assumeValues.contains(cast<Instruction>(I->user_back()));
    // A chain must end in a vector: scalars survive only through the early continue above, as
    // inputs of a kept candidate. An intermediate is an insertelement of which the splat reads
    // just lane 0, so it is not worth carrying alone.
    if (usedByAssumeValue || !freesOperand || !I->getType()->isVectorTy() ||
        m_WI.isStridedIntermediate(I))
      m_candidates.erase(I);
  }
}

void LoopStridedCodeMotionImpl::hoistInstructions() {
  for (Instruction *I : m_orderedCandidates) {
    if (!m_candidates.contains(I))
      continue;
    fixHeaderPhiOps(I);
    // Appending in discovery order keeps definitions above their users. The move precedes
    // createPhiIncrementors because the stride code is emitted at the same point and reads I.
    I->moveBefore(m_preheader->getTerminator()->getIterator());
    createPhiIncrementors(I);
  }
}

void LoopStridedCodeMotionImpl::fixHeaderPhiOps(Instruction *I) {
  for (Use &operand : I->operands())
    if (auto *phi = dyn_cast<PHINode>(operand.get()); phi && m_headerPhis.contains(phi))
      operand.set(phi->getIncomingValueForBlock(m_preheader));
}

// Membership in m_candidates decides, not the current block: a candidate still waiting to be moved
// already counts as hoisted, so its use keeps reading the start value and not the new PHI.
SmallVector<Use *, 4>
LoopStridedCodeMotionImpl::obtainNonHoistedUsers(Instruction *I) const {
  SmallVector<Use *, 4> uses;
  for (Use &use : I->uses()) {
    auto *user = dyn_cast<Instruction>(use.getUser());
    if (!user || !m_candidates.contains(user))
      uses.push_back(&use);
  }
  return uses;
}

Instruction *
LoopStridedCodeMotionImpl::getStridedUserWithPhiIncrementor(Instruction *I) const {
  for (User *user : I->users()) {
    auto *insert = dyn_cast<InsertElementInst>(user);
    if (!insert || !m_candidates.contains(insert) || !insert->hasOneUse() ||
        insert->getOperand(1) != I)
      continue;
    auto *index = dyn_cast<ConstantInt>(insert->getOperand(2));
    if (!index || !index->isZero())
      continue;
    auto *splat = dyn_cast<ShuffleVectorInst>(insert->user_back());
    if (!splat || !splat->hasOneUse() || splat->getOperand(0) != insert ||
        !all_of(splat->getShuffleMask(), [](int element) { return element == 0; }) ||
        !m_WI.isStrided(splat))
      continue;
    if (!obtainNonHoistedUsers(splat).empty())
      return splat;
    auto *add = dyn_cast<BinaryOperator>(splat->user_back());
    if (!add || add->getOpcode() != Instruction::Add || !m_candidates.contains(add) ||
        !add->hasOneUse() || obtainNonHoistedUsers(add).empty() || add->getOperand(0) != splat)
      continue;
    auto *lanes = dyn_cast<Constant>(add->getOperand(1));
    auto *first = lanes && lanes->getType()->isVectorTy()
                      ? dyn_cast_or_null<ConstantInt>(lanes->getAggregateElement(0u))
                      : nullptr;
    if (first && first->isZero())
      return add;
  }
  return nullptr;
}

void LoopStridedCodeMotionImpl::createPhiIncrementors(Instruction *I) {
  SmallVector<Use *, 4> nonHoisted = obtainNonHoistedUsers(I);
  if (nonHoisted.empty() && !isa<ICmpInst>(I))
    return;
  if (Instruction *user = getStridedUserWithPhiIncrementor(I)) {
    m_stridedUsers[user] = I;
    return;
  }
  // In iteration k the PHI holds I + k * stride: with I = <0, 1, ..., 7> and stride 8, the second
  // iteration reads <8, 9, ..., 15>.
  PHINode *phi = PHINode::Create(I->getType(), 2, "", m_header->getFirstNonPHIIt());
  phi->addIncoming(I, m_preheader);
  Value *stride = getStrideForInst(I);
  Value *vectorStride = getVectorStrideIfNeeded(I, stride);

  m_builder.SetInsertPoint(m_latch->getTerminator());
  Value *next = I->getType()->getScalarType()->isFloatingPointTy()
                    ? m_builder.CreateFAdd(phi, vectorStride, "strided.add")
                    : m_builder.CreateAdd(phi, vectorStride, "strided.add");
  if (auto *add = dyn_cast<BinaryOperator>(next))
    if (I->getOpcode() == Instruction::Add || I->getOpcode() == Instruction::Sub ||
        I->getOpcode() == Instruction::Mul) {
      add->setHasNoSignedWrap(I->hasNoSignedWrap());
      add->setHasNoUnsignedWrap(I->hasNoUnsignedWrap());
    }
  phi->addIncoming(next, m_latch);
  for (Use *use : nonHoisted)
    use->set(phi);

  if (Instruction *served = m_stridedUsers.lookup(I)) {
    SmallVector<Use *, 4> servedUses = obtainNonHoistedUsers(served);
    if (!servedUses.empty()) {
      // The new PHI is the last one in the header, so the position right behind it is valid for a
      // non-PHI. PHIs created later go ahead of this extract and stay grouped.
      auto *lane0 = ExtractElementInst::Create(
          phi, ConstantInt::get(Type::getInt64Ty(phi->getContext()), 0), "",
          std::next(phi->getIterator()));
      for (Use *use : servedUses)
        use->set(lane0);
    }
  }
  // A stride computed at run time is not a Constant and arrives as null; the PHI is then strided
  // without a recorded step.
  m_WI.setValStrided(phi, dyn_cast<Constant>(stride));
}

// Returns one scalar step, also for vectors. Only vectors get past the constant case, because
// scanLoop admits no scalar without a constant stride; the cast below relies on that.
Value *LoopStridedCodeMotionImpl::getStrideForInst(Instruction *I) {
  if (Constant *stride = m_WI.getConstStride(I))
    return stride;
  auto *vectorTy = cast<FixedVectorType>(I->getType());
  Type *element = vectorTy->getElementType();
  const bool floating = element->isFloatingPointTy();
  Constant *width = floating ? ConstantFP::get(element, vectorTy->getNumElements())
                             : ConstantInt::get(element, vectorTy->getNumElements());
  if (floating)
    if (Value *stride = getStrideForInstFMul(I, width))
      return stride;
  // The step is the difference of neighbouring lanes times the lanes.
  m_builder.SetInsertPoint(m_preheader->getTerminator());
  m_builder.SetCurrentDebugLocation(I->getDebugLoc());
  Value *lane0 = m_builder.CreateExtractElement(I, uint64_t(0), "extract.0");
  Value *lane1 = m_builder.CreateExtractElement(I, uint64_t(1), "extract.1");
  Value *delta = floating ? m_builder.CreateFSub(lane1, lane0, "sub.delta")
                          : m_builder.CreateSub(lane1, lane0, "sub.delta");
  // For eight lanes <0, 3, 6, ..., 21> the delta is 3 and the step 24, which is where lane 0 of
  // the next iteration starts.
  Value *stride = floating ? m_builder.CreateFMul(delta, width, "mul.delta")
                           : m_builder.CreateMul(delta, width, "mul.delta");
  m_builder.SetCurrentDebugLocation(DebugLoc());
  return stride;
}

// Derives the step from a product inside a chain of uniform additions, as a uniform addend shifts
// all lanes alike and cancels in their difference. With lanes <0, 1, ..., 7>, a uniform factor of
// 0.5 and Width 8, delta is 1, scaled is 4 and the step is 4. Null sends getStrideForInst to the
// general lane difference.
Value *LoopStridedCodeMotionImpl::getStrideForInstFMul(Instruction *I, Constant *Width) {
  Instruction *X = I;
  while (X->getOpcode() == Instruction::FAdd || X->getOpcode() == Instruction::FSub) {
    Value *next = m_WI.isUniform(X->getOperand(0))   ? X->getOperand(1)
                  : m_WI.isUniform(X->getOperand(1)) ? X->getOperand(0)
                                                     : nullptr;
    if (!next)
      break;
    X = dyn_cast<Instruction>(next);
    if (!X)
      return nullptr;
  }
  if (X->getOpcode() != Instruction::FMul)
    return nullptr;
  const bool firstUniform = m_WI.isUniform(X->getOperand(0));
  Value *uniform = X->getOperand(firstUniform ? 0 : 1);
  Value *other = X->getOperand(firstUniform ? 1 : 0);
  m_builder.SetInsertPoint(m_preheader->getTerminator());
  m_builder.SetCurrentDebugLocation(X->getDebugLoc());
  Value *lane0 = m_builder.CreateExtractElement(other, uint64_t(0), "extract.0");
  Value *lane1 = m_builder.CreateExtractElement(other, uint64_t(1), "extract.1");
  Value *delta = m_builder.CreateFSub(lane1, lane0, "sub.delta");
  Value *factor = m_builder.CreateExtractElement(uniform, uint64_t(0), "extract.uniform");
  Value *scaled = m_builder.CreateFMul(factor, Width, "mul.uniform.width");
  Value *stride = m_builder.CreateFMul(delta, scaled, "mul.delta");
  m_builder.SetCurrentDebugLocation(DebugLoc());
  return stride;
}

// The latch addition needs operands of one type, so a vector gets the step repeated in each lane.
// A computed step is broadcast in the preheader, outside the iterations.
Value *LoopStridedCodeMotionImpl::getVectorStrideIfNeeded(Instruction *I, Value *Stride) {
  auto *vectorTy = dyn_cast<FixedVectorType>(I->getType());
  if (!vectorTy)
    return Stride;
  if (auto *constant = dyn_cast<Constant>(Stride))
    return ConstantVector::getSplat(vectorTy->getElementCount(), constant);
  return VectorizerUtils::createBroadcast(Stride, vectorTy->getNumElements(),
                                          m_preheader->getTerminator());
}

} // namespace

PreservedAnalyses LoopStridedCodeMotionPass::run(Loop &L, LoopAnalysisManager &LAM,
                                                 LoopStandardAnalysisResults &AR,
                                                 LPMUpdater &) {
  if (DisableLoopStridedCodeMotion)
    return PreservedAnalyses::all();
  LoopWIInfo &WI = LAM.getResult<LoopWIAnalysis>(L, AR);
  if (!LoopStridedCodeMotionImpl(L, AR.LI, AR.DT, WI).run())
    return PreservedAnalyses::all();
  PreservedAnalyses PA = getLoopPassPreservedAnalyses();
  if (AR.MSSA)
    PA.preserve<MemorySSAAnalysis>();
  PA.preserve<LoopWIAnalysis>();
  return PA;
}
