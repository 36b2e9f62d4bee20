//===- LoopWIAnalysis.cpp - How loop values change per iteration ----------===//

#include "LoopWIAnalysis.h"
#include "Utils/LoopUtils.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

namespace {

using Dep = LoopWIInfo::Dependency;

/// Row: operand 0, column: operand 1.
constexpr Dep AddConversion[3][3] = {
    {LoopWIInfo::UNIFORM, LoopWIInfo::STRIDED, LoopWIInfo::RANDOM},
    {LoopWIInfo::STRIDED, LoopWIInfo::STRIDED, LoopWIInfo::RANDOM},
    {LoopWIInfo::RANDOM, LoopWIInfo::RANDOM, LoopWIInfo::RANDOM}};
// The product of two strided values is quadratic, 0, 1, 4, 9 for i * i, so unlike their sum it has
// no fixed step.
constexpr Dep MulConversion[3][3] = {
    {LoopWIInfo::UNIFORM, LoopWIInfo::STRIDED, LoopWIInfo::RANDOM},
    {LoopWIInfo::STRIDED, LoopWIInfo::RANDOM, LoopWIInfo::RANDOM},
    {LoopWIInfo::RANDOM, LoopWIInfo::RANDOM, LoopWIInfo::RANDOM}};

/// Every mask element is the first one or undefined.
bool isSplatMask(ArrayRef<int> Mask) {
  // An undefined first element does not match a later defined one: <0, poison, 0> is a splat mask,
  // <poison, 0> is not.
  for (int element : Mask)
    if (element != Mask.front() && element != PoisonMaskElem)
      return false;
  return true;
}

/// 0, 1, 2, ... or 0, -1, -2, ...
bool isConsecutiveConstVector(Value *V) {
  // The first element has to be 0, so <1, 2, 3, 4> fails both tests. A vector with undefined lanes
  // is not a ConstantDataVector and fails as well.
  auto *vector = dyn_cast<ConstantDataVector>(V);
  if (!vector || !vector->getElementType()->isIntegerTy())
    return false;
  bool up = true, down = true;
  for (unsigned i = 0, e = vector->getNumElements(); i < e; ++i) {
    int64_t element = vector->getElementAsAPInt(i).getSExtValue();
    up &= element == static_cast<int64_t>(i);
    down &= element == -static_cast<int64_t>(i);
  }
  return up || down;
}

const char *dependencyName(Dep D) {
  switch (D) {
  case LoopWIInfo::UNIFORM:
    return "UNIFORM";
  case LoopWIInfo::STRIDED:
    return "STRIDED";
  case LoopWIInfo::RANDOM:
    return "RANDOM";
  }
  return "?";
}

} // namespace

// Header PHIs come first because the scan builds on their entries. The scan starts at the header,
// which dominates the whole loop, and simplify form guarantees the single latch that
// getHeaderPhiStride reads.
void LoopWIInfo::run(Loop *L, DominatorTree *DT, LoopInfo *LI) {
  m_loop = L;
  m_DT = DT;
  m_LI = LI;
  if (!L->isLoopSimplifyForm())
    return;
  getHeaderPhiStride();
  scanLoop(DT->getNode(L->getHeader()));
}

// A PHI starts as RANDOM and becomes STRIDED only when its latch value adds a loop-invariant step
// to the PHI itself, in either operand order. For i starting at 0 and continuing as i + 8 the
// constant 8 is recorded; a non-constant step is strided without one. Vector PHIs stay RANDOM.
void LoopWIInfo::getHeaderPhiStride() {
  BasicBlock *latch = m_loop->getLoopLatch();
  for (PHINode &phi : m_loop->getHeader()->phis()) {
    m_headerPhis.insert(&phi);
    m_deps[&phi] = RANDOM;
    if (phi.getType()->isVectorTy())
      continue;
    auto *next = dyn_cast<BinaryOperator>(phi.getIncomingValueForBlock(latch));
    if (!next || (next->getOpcode() != Instruction::Add &&
                  next->getOpcode() != Instruction::FAdd))
      continue;
    Value *step = next->getOperand(0) == &phi   ? next->getOperand(1)
                  : next->getOperand(1) == &phi ? next->getOperand(0)
                                                : nullptr;
    if (!step || !m_loop->isLoopInvariant(step))
      continue;
    m_deps[&phi] = STRIDED;
    if (isa<ConstantInt>(step) || isa<ConstantFP>(step))
      m_constStrides[&phi] = cast<Constant>(step);
    else if (auto *vector = dyn_cast<ConstantDataVector>(step))
      if (Constant *splat = vector->getSplatValue())
        m_constStrides[&phi] = splat;
  }
}

// Visits dominators first, so the operands defined in classified blocks have entries when their
// user is reached. Blocks of inner loops are not classified, but their children are still visited,
// as code after an inner loop can sit below it in the tree.
void LoopWIInfo::scanLoop(DomTreeNode *Node) {
  BasicBlock *block = Node->getBlock();
  if (!m_loop->contains(block))
    return;
  if (!LoopUtils::inSubLoop(block, m_loop, m_LI)) {
    // Header PHIs are left out because calculateDep would overwrite their entries with RANDOM.
    auto begin = block == m_loop->getHeader() ? block->getFirstNonPHIIt() : block->begin();
    for (Instruction &I : make_range(begin, block->end()))
      calculateDep(&I);
  }
  for (DomTreeNode *child : Node->children())
    scanLoop(child);
}

// Instructions without a branch here, such as loads, calls, compares and selects, are RANDOM. A
// cast may record a constant stride and still end up RANDOM, so the result of getConstStride
// counts only together with isStrided or isStridedIntermediate.
void LoopWIInfo::calculateDep(Instruction *I) {
  Dep dep = RANDOM;
  if (isa<BinaryOperator>(I)) {
    dep = calculateDepBinary(I);
  } else if (isa<CastInst>(I)) {
    dep = calculateDepCast(I);
    updateConstStride(I, I->getOperand(0), false);
  } else if (isa<ShuffleVectorInst>(I)) {
    dep = calculateDepShuffle(I);
  } else if (auto *extract = dyn_cast<ExtractElementInst>(I)) {
    updateConstStride(I, extract->getVectorOperand(), false);
    dep = getDependency(extract->getVectorOperand());
  }
  m_deps[I] = dep;
}

LoopWIInfo::Dependency LoopWIInfo::calculateDepBinary(Instruction *I) {
  Dep a = getDependency(I->getOperand(0));
  Dep b = getDependency(I->getOperand(1));
  switch (I->getOpcode()) {
  case Instruction::Add:
    // Tested ahead of the table, because getDependency calls a constant such as <0, 1, 2, 3>
    // RANDOM and the table would make the sum RANDOM too.
    if (isSequentialVector(I))
      return STRIDED;
    [[fallthrough]];
  case Instruction::FAdd:
    // With one uniform side the constant step carries over unchanged. Two strided sides are still
    // STRIDED but get no constant stride.
    if (a == STRIDED && b == UNIFORM)
      updateConstStride(I, I->getOperand(0), false);
    else if (a == UNIFORM && b == STRIDED)
      updateConstStride(I, I->getOperand(1), false);
    return AddConversion[a][b];
  case Instruction::Sub:
  case Instruction::FSub:
    // A uniform minus a strided value steps backward: with x advancing by 8, 5 - x advances by -8.
    if (a == STRIDED && b == UNIFORM)
      updateConstStride(I, I->getOperand(0), false);
    else if (a == UNIFORM && b == STRIDED)
      updateConstStride(I, I->getOperand(1), true);
    return AddConversion[a][b];
  case Instruction::Mul:
  case Instruction::FMul:
  case Instruction::Shl:
    return MulConversion[a][b];
  default:
    // Shifts right, bitwise operations, divisions and remainders.
    return RANDOM;
  }
}

LoopWIInfo::Dependency LoopWIInfo::calculateDepCast(Instruction *I) {
  Dep dep = getDependency(I->getOperand(0));
  switch (I->getOpcode()) {
  case Instruction::SExt:
  case Instruction::UIToFP:
  case Instruction::SIToFP: {
    // A strided integer narrower than the ids wraps (a truncated id passing
    // 2^31 or 2^32), and its extension or conversion then jumps instead of
    // stepping: only the narrow value itself steps, modulo its width.
    Type *source = I->getOperand(0)->getType()->getScalarType();
    if (dep == STRIDED && source->getIntegerBitWidth() < 64)
      return RANDOM;
    return dep;
  }
  case Instruction::FPTrunc:
  case Instruction::FPExt:
  case Instruction::PtrToInt:
  case Instruction::IntToPtr:
  case Instruction::AddrSpaceCast:
    return dep;
  case Instruction::Trunc: {
    // A truncated value still steps by the same amount modulo its width: in i16, 65528 + 8 gives
    // 0. Results narrower than 16 bits are RANDOM, even for a uniform operand.
    Type *scalar = I->getType()->getScalarType();
    return scalar->isIntegerTy() && scalar->getIntegerBitWidth() >= 16 ? dep : RANDOM;
  }
  default:
    // zext, fptoui, fptosi and bitcast.
    return RANDOM;
  }
}

// Accepts one splat form, a scalar inserted at lane 0 and repeated by an all-zero mask. The insert
// was visited earlier as RANDOM and is reinterpreted here for this shuffle, so it may have no
// other user.
LoopWIInfo::Dependency LoopWIInfo::calculateDepShuffle(Instruction *I) {
  auto *shuffle = cast<ShuffleVectorInst>(I);
  if (!isSplatMask(shuffle->getShuffleMask()))
    return RANDOM;
  auto *insert = dyn_cast<InsertElementInst>(shuffle->getOperand(0));
  auto *index = insert ? dyn_cast<ConstantInt>(insert->getOperand(2)) : nullptr;
  if (!index || !index->isZero() || !insert->hasOneUse() ||
      !all_of(shuffle->getShuffleMask(), [](int element) { return element == 0; }))
    return RANDOM;
  Value *X = insert->getOperand(1);
  Dep dep = getDependency(X);
  if (dep == STRIDED) {
    auto *stride = dyn_cast_or_null<ConstantInt>(getConstStride(X));
    auto *vectorTy = cast<FixedVectorType>(shuffle->getType());
    // The step has to equal the lane count so that adding lane numbers continues without gap or
    // overlap: eight lanes and step 8 cover 0 to 7, then 8 to 15, while step 4 would repeat half
    // of them.
    if (!stride || stride->getValue() != vectorTy->getNumElements())
      return RANDOM;
    m_constStrides[shuffle] = stride;
    m_stridedIntermediates.insert(insert);
    m_constStrides[insert] = stride;
    return STRIDED;
  }
  if (dep == UNIFORM) {
    m_deps[insert] = UNIFORM;
    return UNIFORM;
  }
  return RANDOM;
}

// Matches a strided splat plus ascending or descending lane numbers, in either operand order. A
// shuffle has a constant stride only if calculateDepShuffle found it strided, so the lookup
// suffices, and each lane of the sum moves by that stride.
bool LoopWIInfo::isSequentialVector(Instruction *I) {
  if (!isa<FixedVectorType>(I->getType()))
    return false;
  for (unsigned i = 0; i < 2; ++i) {
    if (!isConsecutiveConstVector(I->getOperand(i)))
      continue;
    auto *shuffle = dyn_cast<ShuffleVectorInst>(I->getOperand(1 - i));
    Constant *stride = shuffle ? getConstStride(shuffle) : nullptr;
    if (!stride)
      continue;
    m_constStrides[I] = stride;
    return true;
  }
  return false;
}

// Hands the step of Src to V in the scalar type of V: an i64 step of 8 becomes i32 8, or 8.0 in a
// conversion to double. Floating-point sources and pointer results record nothing.
void LoopWIInfo::updateConstStride(Value *V, Value *Src, bool Negate) {
  if (!Src->getType()->getScalarType()->isIntegerTy())
    return;
  auto *stride = dyn_cast_or_null<ConstantInt>(getConstStride(Src));
  if (!stride)
    return;
  int64_t step = stride->getValue().getSExtValue();
  if (Negate)
    step = -step;
  Type *scalar = V->getType()->getScalarType();
  if (scalar->isIntegerTy())
    m_constStrides[V] = ConstantInt::get(scalar, step, /*IsSigned=*/true);
  else if (scalar->isFloatingPointTy())
    m_constStrides[V] = ConstantFP::get(scalar, static_cast<double>(step));
}

LoopWIInfo::Dependency LoopWIInfo::getDependency(Value *V) {
  auto found = m_deps.find(V);
  if (found != m_deps.end())
    return found->second;
  if (!m_loop || !m_loop->isLoopInvariant(V))
    return RANDOM;
  Dep dep = UNIFORM;
  // UNIFORM also promises equal lanes, so invariance is not enough for a vector: an invariant <0,
  // 1, 2, 3> or a vector argument is RANDOM.
  if (V->getType()->isVectorTy()) {
    dep = RANDOM;
    if (auto *shuffle = dyn_cast<ShuffleVectorInst>(V))
      dep = isSplatMask(shuffle->getShuffleMask()) ? UNIFORM : RANDOM;
    else if (auto *constant = dyn_cast<ConstantDataVector>(V))
      dep = constant->getSplatValue() ? UNIFORM : RANDOM;
    else if (auto *constant = dyn_cast<ConstantVector>(V))
      dep = constant->getSplatValue() ? UNIFORM : RANDOM;
    else if (isa<ConstantAggregateZero>(V))
      dep = UNIFORM;
  }
  m_deps[V] = dep;
  return dep;
}

bool LoopWIInfo::isStrided(Value *V) const {
  auto found = m_deps.find(V);
  return found != m_deps.end() && found->second == STRIDED;
}

void LoopWIInfo::setValStrided(Value *V, Constant *Stride) {
  m_deps[V] = STRIDED;
  if (Stride)
    m_constStrides[V] = Stride;
}

void LoopWIInfo::print(raw_ostream &OS) {
  OS << "loop work-item values of loop " << m_loop->getHeader()->getName() << " in "
     << m_loop->getHeader()->getParent()->getName() << ":\n";
  // Blocks of inner loops are listed too; scanLoop does not classify their values, and
  // getDependency answers RANDOM for a loop value without an entry.
  for (BasicBlock *block : m_loop->blocks())
    for (Instruction &I : *block) {
      if (I.getType()->isVoidTy())
        continue;
      OS << "  ";
      I.printAsOperand(OS, /*PrintType=*/false);
      OS << " " << dependencyName(getDependency(&I));
      if (Constant *stride = getConstStride(&I)) {
        OS << " stride ";
        stride->printAsOperand(OS, /*PrintType=*/false);
      }
      if (isStridedIntermediate(&I))
        OS << " intermediate";
      OS << "\n";
    }
}

AnalysisKey LoopWIAnalysis::Key;

// The result keeps plain pointers to the loop, dominator tree and loop info, so it must not be
// used after they are gone.
LoopWIInfo LoopWIAnalysis::run(Loop &L, LoopAnalysisManager &,
                               LoopStandardAnalysisResults &AR) {
  LoopWIInfo info;
  info.run(&L, &AR.DT, &AR.LI);
  return info;
}

PreservedAnalyses LoopWIAnalysisPrinter::run(Loop &L, LoopAnalysisManager &LAM,
                                             LoopStandardAnalysisResults &AR, LPMUpdater &) {
  LAM.getResult<LoopWIAnalysis>(L, AR).print(m_os);
  return PreservedAnalyses::all();
}
