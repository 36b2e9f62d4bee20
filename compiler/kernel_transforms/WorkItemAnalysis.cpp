//===- WorkItemAnalysis.cpp - How values vary across work-items -----------===//

#include "WorkItemAnalysis.h"
#include "BuiltinLibInfoAnalysis.h"
#include "SoaAllocaAnalysis.h"
#include "Utils/CompilationUtils.h"
#include "Utils/NameMangleAPI.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/PostDominators.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

// Computes an optimistic fixed point over a function's instructions. compute() visits them once in
// program order, then updateDeps() drains the worklist of instructions whose operands changed. A
// rule chosen by instruction kind derives a class from the operands, and updateDepMap() stores it
// and queues the users. When the stored entry is a conditional branch that is not uniform, the
// same call starts the control-flow half, which finds the region up to the join and forces phis,
// guards and escaping values to RANDOM. Both halves write m_deps, while the region members
// describe one branch at a time.
static cl::opt<bool> PrintCounters("sycl-kernel-work-item-analysis-counters", cl::init(false),
                                   cl::Hidden,
                                   cl::desc("Print the work-item analysis's fixed-point counters"));

AnalysisKey WorkItemAnalysis::Key;

namespace {

using Dep = WorkItemInfo::Dependency;
// The tables below are indexed by the enumerators' numeric values, 0 to 4 in this order.
// Renumbering the enumeration means reordering every row, every column and the names in
// dependencyName().
constexpr Dep U = WorkItemInfo::UNIFORM;
constexpr Dep C = WorkItemInfo::CONSECUTIVE;
constexpr Dep P = WorkItemInfo::PTR_CONSECUTIVE;
constexpr Dep S = WorkItemInfo::STRIDED;
constexpr Dep R = WorkItemInfo::RANDOM;

// Row: the first operand (the base pointer for GEPs), column: the second
// (the last index).
constexpr Dep AddConversion[5][5] = {
    {U, C, P, S, R}, {C, S, S, S, R}, {P, S, S, S, R}, {S, S, S, S, R}, {R, R, R, R, R}};
// Subtraction is not symmetric. A consecutive value minus a uniform one stays consecutive, but a
// uniform value minus a consecutive one gives 10, 9, 8, which is a stride of -1 and so STRIDED. A
// difference of two varying values is not tracked.
constexpr Dep SubConversion[5][5] = {
    {U, S, R, R, R}, {C, R, R, R, R}, {P, R, R, R, R}, {S, R, R, R, R}, {R, R, R, R, R}};
// A uniform factor scales the step: 3 * id gives 0, 3, 6, so even a consecutive operand becomes
// STRIDED. Two varying factors have no fixed step.
constexpr Dep MulConversion[5][5] = {
    {U, S, S, S, R}, {S, R, R, R, R}, {S, R, R, R, R}, {S, R, R, R, R}, {R, R, R, R, R}};
// A uniform base with a consecutive last index addresses neighbouring elements, hence
// PTR_CONSECUTIVE. A uniform index only shifts such addresses together, so a PTR_CONSECUTIVE base
// keeps its class. A strided index is RANDOM here, not STRIDED.
constexpr Dep GEPConversion[5][5] = {
    {U, P, R, R, R}, {R, R, R, R, R}, {P, R, R, R, R}, {R, R, R, R, R}, {R, R, R, R, R}};
// Differs from GEPConversion in one entry: a PTR_CONSECUTIVE base with a uniform index yields
// STRIDED.
constexpr Dep GEPConversionForIndirection[5][5] = {
    {U, P, R, R, R}, {R, R, R, R, R}, {S, R, R, R, R}, {R, R, R, R, R}, {R, R, R, R, R}};
// Merges two values when all work-items take the same one. Equal classes survive; a uniform and a
// consecutive value merge to STRIDED, because the step is fixed either way (0 or 1) but not known
// to be 1.
constexpr Dep SelectConversion[5][5] = {
    {U, S, S, S, R}, {S, C, S, S, R}, {S, S, P, S, R}, {S, S, S, S, R}, {R, R, R, R, R}};

const char *dependencyName(Dep D) {
  static const char *const Names[] = {"UNIFORM", "CONSECUTIVE", "PTR_CONSECUTIVE", "STRIDED",
                                      "RANDOM"};
  return Names[D];
}

/// The direct callee's name contains an all-ones or all-zeros test.
bool isMaskTest(StringRef Name) {
  return Name.contains("__ocl_allOne") || Name.contains("__ocl_allZero");
}

// False for indirect calls, which have no callee to name. updateCfDependency() uses it to leave
// guards that test a whole mask alone.
bool isMaskTestCall(const Value *V) {
  const auto *Call = dyn_cast<CallInst>(V);
  const Function *Callee = Call ? Call->getCalledFunction() : nullptr;
  return Callee && isMaskTest(Callee->getName());
}

/// The masked built-in's name without its mask prefix ("maskedf_<n>_").
StringRef stripMaskPrefix(StringRef Name) {
  // Mangled masked image reads and writes keep their full name.
  if (NameMangleAPI::isMangledName(Name)) {
    StringRef Plain = NameMangleAPI::stripName(Name);
    if (Plain.size() > 4 && Plain.starts_with("mask_") &&
        (Plain.ends_with("read_imagei") || Plain.ends_with("read_imageui") ||
         Plain.ends_with("write_imagei") || Plain.ends_with("write_imageui")))
      return Name;
  }
  size_t At = Name.find("maskedf_");
  if (At == StringRef::npos)
    return Name;
  // "maskedf_" has eight characters, so starting at At + 9 skips the first character of the number
  // as well. For "maskedf_16_foo" the search finds the underscore at index 10 and the result is
  // "foo"; anything before the prefix is dropped too.
  size_t Underscore = Name.find('_', At + 9);
  return Underscore == StringRef::npos ? Name : Name.drop_front(Underscore + 1);
}

} // namespace

WorkItemInfo::WorkItemInfo(const Function &F, const RuntimeService *RTS,
                           const DominatorTree &DT, const PostDominatorTree &PDT,
                           const LoopInfo &LI, const SoaAllocaInfo &SoA)
    : m_function(F), m_RTS(RTS), m_DT(DT), m_PDT(PDT), m_LI(LI), m_soa(SoA) {}

// An instruction without an entry reads as RANDOM, so a caller that asks about something the fixed
// point never reached gets the most conservative answer.
WorkItemInfo::Dependency WorkItemInfo::whichDepend(const Value *V) const {
  auto It = m_deps.find(V);
  if (It != m_deps.end())
    return It->second;
  return isa<Instruction>(V) ? RANDOM : UNIFORM;
}

WorkItemInfo::Dependency WorkItemInfo::operandDep(const Value *V) const {
  auto It = m_deps.find(V);
  if (It != m_deps.end())
    return It->second;
  return isa<Instruction>(V) ? RANDOM : UNIFORM;
}

// Resets every piece of per-dimension state, so one object can be computed again for another
// dimension.
void WorkItemInfo::compute(unsigned Dim) {
  m_dimension = Dim;
  m_deps.clear();
  m_changed[0].clear();
  m_changed[1].clear();
  m_current = 0;
  m_divergentBlocks.clear();
  m_branchQueue.clear();
  m_fullJoin = nullptr;
  m_influenceRegion.clear();
  m_partialJoins.clear();
  m_divergentPartialJoins.clear();
  m_counters = Counters();
  m_branchProcessing.clear();
  if (!m_RTS) {
    for (const Instruction &I : instructions(m_function))
      m_deps[&I] = RANDOM;
    return;
  }
  // An instruction whose operands are not classified yet is left without an entry here. It comes
  // back through the worklist once updateDepMap() stores one of those operands.
  for (const Instruction &I : instructions(m_function))
    calculateDep(&I);
  updateDeps();
}

// The index flips before the former list is walked, so updateDepMap() inserts into the list that
// is not being iterated. Inserting into the walked one could invalidate its iterators.
void WorkItemInfo::updateDeps() {
  while (!m_changed[m_current].empty()) {
    const unsigned Former = m_current;
    m_current = 1 - Former;
    m_changed[m_current].clear();
    // Computing adds to the other list only, so this one stays put.
    for (const Instruction *I : m_changed[Former])
      calculateDep(I);
    m_changed[Former].clear();
  }
}

void WorkItemInfo::calculateDep(const Instruction *I) {
  auto It = m_deps.find(I);
  if (It == m_deps.end()) {
    // Wait for the operands: a PHI until one incoming value is known, any
    // other instruction until all are.
    unsigned Unknown = 0;
    for (const Value *Op : I->operands())
      if (isa<Instruction>(Op) && !m_deps.count(Op))
        ++Unknown;
    // A loop header phi such as [0, entry], [i+1, latch] must start before i+1 is known, since i+1
    // itself waits for the phi. The constant is known, so one operand of two is missing and the
    // phi proceeds; it is queued again when i+1 gets its entry.
    if (isa<PHINode>(I) ? Unknown == I->getNumOperands() && Unknown != 0 : Unknown != 0)
      return;
  }
  const Dependency Current = It == m_deps.end() ? UNIFORM : It->second;
  // This makes RANDOM final. The control-flow half marks phis and guards random for reasons their
  // operands do not show, and recomputing them by the operand rule would undo that.
  if (Current == RANDOM)
    return;
  ++m_counters.Computations;
  updateDepMap(I, calculateDepByKind(I, Current));
}

WorkItemInfo::Dependency WorkItemInfo::calculateDepByKind(const Instruction *I,
                                                          Dependency Current) {
  if (I->isTerminator()) {
    if (isa<ReturnInst>(I))
      return UNIFORM;
    if (const auto *Branch = dyn_cast<BranchInst>(I))
      return Branch->isConditional() && operandDep(Branch->getCondition()) != UNIFORM ? RANDOM
                                                                                    : UNIFORM;
    return RANDOM;
  }
  if (isa<UnaryOperator>(I) && I->getOpcode() == Instruction::FNeg)
    return operandDep(I->getOperand(0));
  if (const auto *Binary = dyn_cast<BinaryOperator>(I))
    return calculateDep(Binary);
  if (isa<AllocaInst>(I))
    return m_soa.isSoaAllocaScalarRelated(I) ? PTR_CONSECUTIVE : RANDOM;
  // These have no finer rule: one varying operand makes the result RANDOM. For example id < 8 is
  // RANDOM although id is CONSECUTIVE, and a conditional branch on it is then divergent.
  if (isa<LoadInst>(I) || isa<StoreInst>(I) || isa<CmpInst>(I) || isa<ExtractElementInst>(I) ||
      isa<InsertElementInst>(I) || isa<ShuffleVectorInst>(I) || isa<ExtractValueInst>(I) ||
      isa<InsertValueInst>(I))
    return calculateDepSimple(I);
  if (const auto *GEP = dyn_cast<GetElementPtrInst>(I))
    return calculateDep(GEP);
  if (const auto *Cast = dyn_cast<CastInst>(I))
    return calculateDep(Cast);
  if (const auto *Phi = dyn_cast<PHINode>(I))
    return calculateDep(Phi);
  if (const auto *Select = dyn_cast<SelectInst>(I))
    return calculateDep(Select);
  if (const auto *Call = dyn_cast<CallInst>(I))
    return calculateDep(Call);
  if (isa<VAArgInst>(I))
    return RANDOM;
  return Current;
}

WorkItemInfo::Dependency WorkItemInfo::calculateDepSimple(const Instruction *I) {
  for (const Value *Op : I->operands())
    if (operandDep(Op) != UNIFORM)
      return RANDOM;
  return UNIFORM;
}

WorkItemInfo::Dependency WorkItemInfo::calculateDep(const BinaryOperator *I) {
  const Value *Op0 = I->getOperand(0);
  const Value *Op1 = I->getOperand(1);
  const Dependency Dep0 = operandDep(Op0);
  const Dependency Dep1 = operandDep(Op1);
  if (Dep0 == UNIFORM && Dep1 == UNIFORM)
    return UNIFORM;
  const unsigned Opcode = I->getOpcode();

  // (x << s) >> s, possibly with a uniform value added in between, keeps
  // x's variation while at least 16 bits remain.
  if (Opcode == Instruction::AShr) {
    const Value *Shifted = Op0;
    // The uniform addend is looked for only as the second operand of the add. It moves all
    // work-items by the same amount, so the step between them is unchanged.
    if (const auto *Add = dyn_cast<BinaryOperator>(Shifted);
        Add && Add->getOpcode() == Instruction::Add && operandDep(Add->getOperand(1)) == UNIFORM)
      Shifted = Add->getOperand(0);
    const auto *Shl = dyn_cast<BinaryOperator>(Shifted);
    if (Shl && Shl->getOpcode() == Instruction::Shl) {
      const auto *Right = dyn_cast<ConstantInt>(Op1);
      const auto *Left = dyn_cast<ConstantInt>(Shl->getOperand(1));
      const unsigned Bits = I->getType()->getScalarSizeInBits();
      // The two shifts must cancel exactly. The range test comes before the subtraction, so Bits
      // minus the amount cannot wrap. An i64 shifted by 32 keeps 32 bits and passes; an i32
      // shifted by 24 keeps 8 and ends up RANDOM in the switch below.
      if (Right && Left && Right->getValue() == Left->getValue() &&
          Right->getValue().ult(Bits) && Bits - Right->getZExtValue() > 15)
        return operandDep(Shl->getOperand(0));
    }
  }
  // x & m with the low 16 bits of m set keeps x's variation.
  if (Opcode == Instruction::And) {
    auto KeepsLow16 = [](const Value *V) {
      const auto *Mask = dyn_cast<ConstantInt>(V);
      // The width test guards getZExtValue(), which requires a value that fits 64 bits. A mask of
      // 0xFFFFFFFF qualifies; 0xFF does not, and the operation falls through to RANDOM.
      return Mask && Mask->getBitWidth() <= 64 && (Mask->getZExtValue() & 0xFFFF) == 0xFFFF;
    };
    if (KeepsLow16(Op1))
      return Dep0;
    if (KeepsLow16(Op0))
      return Dep1;
  }

  switch (Opcode) {
  case Instruction::Mul:
  case Instruction::FMul:
  case Instruction::Shl:
    if (Dep0 != UNIFORM && Dep1 != UNIFORM)
      return RANDOM;
    return MulConversion[Dep0][Dep1];
  case Instruction::Add:
  case Instruction::FAdd:
    // id + 5 stays CONSECUTIVE, while id + id advances by 2 and becomes STRIDED.
    return AddConversion[Dep0][Dep1];
  case Instruction::Sub:
  case Instruction::FSub:
    return SubConversion[Dep0][Dep1];
  default:
    // Shifts right, bitwise operations, divisions and remainders.
    return RANDOM;
  }
}

WorkItemInfo::Dependency WorkItemInfo::calculateDep(const GetElementPtrInst *I) {
  const unsigned Indices = I->getNumIndices();
  // Operand 0 is the pointer and operands 1 to Indices are the indices, so this loop covers all
  // but the last. For a base p with indices i and j it checks i, and j goes to the table as Last.
  for (unsigned Index = 1; Index < Indices; ++Index)
    if (operandDep(I->getOperand(Index)) != UNIFORM)
      return RANDOM;
  const Dependency Base = operandDep(I->getPointerOperand());
  const Dependency Last = Indices ? operandDep(I->getOperand(Indices)) : UNIFORM;
  // The two types differ when, for instance, a scalar base is indexed by a vector.
  if (I->getPointerOperandType() != I->getType() &&
      !m_soa.isSoaAllocaScalarRelated(I->getPointerOperand()))
    return GEPConversionForIndirection[Base][Last];
  return GEPConversion[Base][Last];
}

WorkItemInfo::Dependency WorkItemInfo::calculateDep(const CastInst *I) {
  const Dependency Source = operandDep(I->getOperand(0));
  if (Source == UNIFORM)
    return UNIFORM;
  switch (I->getOpcode()) {
  // Narrowing keeps the class down to 16 bits: i64 to i32 does, i64 to i8 does not, since a run of
  // consecutive values would wrap every 256 steps.
  case Instruction::Trunc:
    return I->getType()->isIntOrIntVectorTy() && I->getType()->getScalarSizeInBits() >= 16
               ? Source
               : RANDOM;
  // Sign extension maps the i32 run -1, 0 to the same numbers in i64. Zero extension would give
  // 4294967295, 0 and break the step, so it is left to the default.
  case Instruction::SExt:
  case Instruction::FPToUI:
  case Instruction::FPToSI:
  case Instruction::UIToFP:
  case Instruction::SIToFP:
  case Instruction::FPTrunc:
  case Instruction::FPExt:
  case Instruction::PtrToInt:
  case Instruction::IntToPtr:
  case Instruction::AddrSpaceCast:
    return Source;
  default:
    // zext, bitcast and anything else.
    return RANDOM;
  }
}

// Assumes all work-items arrive by the same edge; markDependentPhiRandom() handles the other case.
// Unknown incoming values are skipped and merged on a later visit. With [0, entry] and [x + id,
// latch], the phi x starts UNIFORM, the add becomes CONSECUTIVE, the merge gives STRIDED, and the
// next round changes nothing.
WorkItemInfo::Dependency WorkItemInfo::calculateDep(const PHINode *I) {
  std::optional<Dependency> Merged;
  for (const Value *Incoming : I->incoming_values()) {
    if (isa<Instruction>(Incoming) && !m_deps.count(Incoming))
      continue;
    const Dependency D = operandDep(Incoming);
    Merged = Merged ? SelectConversion[*Merged][D] : D;
  }
  return Merged.value_or(UNIFORM);
}

WorkItemInfo::Dependency WorkItemInfo::calculateDep(const SelectInst *I) {
  // With a varying condition neighbouring work-items may pick different arms, so the arms' classes
  // no longer matter.
  if (operandDep(I->getCondition()) != UNIFORM)
    return RANDOM;
  const Dependency True = operandDep(I->getTrueValue());
  const Dependency False = operandDep(I->getFalseValue());
  if (const auto *Condition = dyn_cast<ConstantInt>(I->getCondition()))
    return Condition->isZero() ? False : True;
  return SelectConversion[True][False];
}

WorkItemInfo::Dependency WorkItemInfo::calculateDep(const CallInst *I) {
  const auto [IsTID, TIDDim] = CompilationUtils::isTIDGenerator(I);
  // Only the id of the analysed dimension advances between neighbours. An id query for another
  // dimension goes on to the argument check below and is uniform when its arguments are.
  if (IsTID && TIDDim == m_dimension)
    return CONSECUTIVE;
  const Function *Callee = I->getCalledFunction();
  // Indirect calls and functions with a body are not looked into.
  if (!Callee || !Callee->isDeclaration())
    return RANDOM;
  const StringRef Original = Callee->getName();
  if (CompilationUtils::isWorkGroupBuiltin(Original))
    return RANDOM;

  StringRef Name = Original;
  // Reduces a decorated name to the part after "_f_v." for the lookup: "maskedf_16_x_f_v.foo"
  // first becomes "x_f_v.foo", then "foo". The marker is searched again because stripping the mask
  // prefix may have removed it.
  if (size_t At = Name.find("_f_v."); At != StringRef::npos) {
    if (Name.contains("maskedf_"))
      Name = stripMaskPrefix(Name);
    if (size_t After = Name.find("_f_v."); After != StringRef::npos)
      Name = Name.drop_front(After + 5);
  }
  const bool MaskedMemory =
      Name.contains("masked_load_align") || Name.contains("masked_store_align");
  if (Name.contains("maskedf_"))
    Name = stripMaskPrefix(Name);

  if (IsTID || MaskedMemory || m_RTS->hasNoSideEffect(Name)) {
    // Such a test folds the whole mask into one answer, so it is uniform even if its argument
    // varies. It has to come before the argument check. The original name is used because Name may
    // have been shortened.
    if (isMaskTest(Original))
      return UNIFORM;
    for (const Value *Arg : I->args())
      if (operandDep(Arg) != UNIFORM)
        return RANDOM;
    return UNIFORM;
  }
  return RANDOM;
}

void WorkItemInfo::updateDepMap(const Instruction *I, Dependency D) {
  auto [It, Inserted] = m_deps.try_emplace(I, D);
  if (!Inserted) {
    // An unchanged class queues nobody, which is what lets the propagation stop.
    if (It->second == D)
      return;
    It->second = D;
  }
  // A random user stays random: it is not computed again.
  for (const User *Use : I->users())
    if (const auto *UserInst = dyn_cast<Instruction>(Use)) {
      auto Known = m_deps.find(UserInst);
      if (Known == m_deps.end() || Known->second != RANDOM)
        m_changed[m_current].insert(UserInst);
    }
  const auto *Branch = dyn_cast<BranchInst>(I);
  // A branch is only ever UNIFORM or RANDOM and RANDOM is final, so each one passes this point at
  // most once per compute().
  if (D == UNIFORM || !Branch || !Branch->isConditional())
    return;
  m_branchQueue.push_back(Branch);
  if (m_branchQueue.size() != 1)
    return; // the loop below, already running, reaches it
  // The front is popped only after it has been processed. While it is in the queue, nested calls
  // see a size above one and return. Popping first would let a nested call start its own loop and
  // overwrite the region members that the outer call is still walking.
  while (!m_branchQueue.empty()) {
    updateCfDependency(m_branchQueue.front());
    m_branchQueue.pop_front();
  }
}

void WorkItemInfo::calcInfoForBranch(const BranchInst *Branch) {
  const BasicBlock *Head = Branch->getParent();
  // The immediate post-dominator is the nearest block that every path from the branch to an exit
  // passes through. It is null when the paths end in different exits, and then the walks below run
  // to the end of the function.
  const DomTreeNodeBase<BasicBlock> *HeadNode = m_PDT.getNode(Head);
  const DomTreeNodeBase<BasicBlock> *JoinNode = HeadNode ? HeadNode->getIDom() : nullptr;
  m_fullJoin = JoinNode ? JoinNode->getBlock() : nullptr;

  bool Restart = true;
  while (Restart) {
    Restart = false;
    m_influenceRegion.clear();
    m_partialJoins.clear();
    m_divergentPartialJoins.clear();
    const Loop *JoinLoop = m_fullJoin ? m_LI.getLoopFor(m_fullJoin) : nullptr;
    // True when X sits directly in the loop around the join and jumps back to its header. Reaching
    // such a block before the join means some work-items start another iteration while others are
    // already at the join.
    auto IsLatchOfJoinLoop = [&](const BasicBlock *X) {
      if (!JoinLoop || m_LI.getLoopFor(X) != JoinLoop)
        return false;
      for (const BasicBlock *Succ : successors(X))
        if (Succ == JoinLoop->getHeader())
          return true;
      return false;
    };
    SmallPtrSet<const BasicBlock *, 16> VisitedFrom0;
    for (unsigned Index = 0; Index < 2 && !Restart; ++Index) {
      const BasicBlock *Start = Branch->getSuccessor(Index);
      // This side is empty. For a loop exit branch one side is usually the join itself, and the
      // walk from the other covers the loop body, including the branch's own block when the back
      // edge leads there.
      if (Start == m_fullJoin)
        continue;
      SmallPtrSet<const BasicBlock *, 16> Visited;
      SmallVector<const BasicBlock *, 16> Work{Start};
      while (!Work.empty()) {
        const BasicBlock *X = Work.pop_back_val();
        if (Visited.contains(X))
          continue;
        m_divergentBlocks.insert(X);
        if (IsLatchOfJoinLoop(X)) {
          // The branch decides how long the loop around the join runs: the
          // join moves out of that loop.
          do {
            const DomTreeNodeBase<BasicBlock> *Node = m_PDT.getNode(m_fullJoin);
            const DomTreeNodeBase<BasicBlock> *Up = Node ? Node->getIDom() : nullptr;
            m_fullJoin = Up ? Up->getBlock() : nullptr;
          } while (m_fullJoin && m_LI.getLoopFor(m_fullJoin) == JoinLoop);
          // The region and partial joins were collected against the old join, so both walks start
          // over. Each restart moves the join further up the post-dominator tree or to null, so
          // the restarts end.
          Restart = true;
          break;
        }
        // A block that both walks reach before the full join is a place where the two sides can
        // already meet.
        if (Index == 1 && VisitedFrom0.contains(X))
          m_partialJoins.insert(X);
        Visited.insert(X);
        m_influenceRegion.insert(X);
        for (const BasicBlock *Succ : successors(X))
          if (Succ != m_fullJoin && !Visited.contains(Succ))
            Work.push_back(Succ);
      }
      if (Index == 0)
        VisitedFrom0 = std::move(Visited);
    }
  }
}

// Narrows the partial joins to those where the two sides can arrive over different edges. Needs
// m_partialJoins from calcInfoForBranch().
void WorkItemInfo::findDivergePartialJoins(const BranchInst *Branch) {
  // The blocks reachable from `Start` without entering `Join`.
  auto ReachableAvoiding = [](const BasicBlock *Start, const BasicBlock *Join) {
    SmallPtrSet<const BasicBlock *, 16> Reached;
    if (Start == Join)
      return Reached;
    SmallVector<const BasicBlock *, 16> Work{Start};
    while (!Work.empty()) {
      const BasicBlock *X = Work.pop_back_val();
      if (!Reached.insert(X).second)
        continue;
      for (const BasicBlock *Succ : successors(X))
        if (Succ != Join)
          Work.push_back(Succ);
    }
    return Reached;
  };
  for (const BasicBlock *Join : m_partialJoins) {
    // Without a leading phi the block has no value that depends on the incoming edge.
    if (!isa<PHINode>(Join->front()))
      continue;
    const auto From0 = ReachableAvoiding(Branch->getSuccessor(0), Join);
    const auto From1 = ReachableAvoiding(Branch->getSuccessor(1), Join);
    // Each edge into the join once: one from each side, different edges.
    SmallVector<std::pair<const BasicBlock *, unsigned>, 8> Edges;
    for (const BasicBlock *Pred : predecessors(Join)) {
      // predecessors() repeats a block that has several edges into the join. It is handled once,
      // and the inner loop then records each of its successor slots as a separate edge.
      if (any_of(Edges, [&](const auto &E) { return E.first == Pred; }))
        continue;
      const Instruction *Term = Pred->getTerminator();
      for (unsigned Succ = 0, E = Term->getNumSuccessors(); Succ != E; ++Succ)
        if (Term->getSuccessor(Succ) == Join)
          Edges.emplace_back(Pred, Succ);
    }
    bool Divergent = false;
    // If side 0 arrives through block A and side 1 through block B, the phi's choice depends on
    // the path. If both sides have already merged in M and M is the sole predecessor, there is one
    // edge, no pair with A != B, and the join is not divergent.
    for (size_t A = 0; A < Edges.size() && !Divergent; ++A)
      for (size_t B = 0; B < Edges.size() && !Divergent; ++B)
        Divergent = A != B && From0.contains(Edges[A].first) && From1.contains(Edges[B].first);
    if (Divergent)
      m_divergentPartialJoins.insert(Join);
  }
}

void WorkItemInfo::markDependentPhiRandom() {
  auto MarkPhis = [&](const BasicBlock *BB) {
    for (const PHINode &Phi : BB->phis()) {
      if (Phi.getNumIncomingValues() < 2)
        continue;
      const Value *First = Phi.getIncomingValue(0);
      // When every edge brings the same value the path does not matter. Pointer comparison also
      // covers equal constants, since LLVM uniques them.
      if (all_of(Phi.incoming_values(), [&](const Value *V) { return V == First; }))
        continue;
      updateDepMap(&Phi, RANDOM);
    }
  };
  if (m_fullJoin)
    MarkPhis(m_fullJoin);
  for (const BasicBlock *Join : m_divergentPartialJoins)
    MarkPhis(Join);
}

void WorkItemInfo::updateCfDependency(const BranchInst *Branch) {
  unsigned &Times = m_branchProcessing[Branch];
  ++Times;
  m_counters.MaxBranchProcessing = std::max(m_counters.MaxBranchProcessing, Times);

  const BasicBlock *Head = Branch->getParent();
  calcInfoForBranch(Branch);
  // The order is fixed: the region and joins come first, then the divergent subset, then the
  // marking that reads both.
  findDivergePartialJoins(Branch);
  markDependentPhiRandom();
  // Taken by value: processing marks values random, which may queue more
  // branches but does not change this region.
  const SetVector<const BasicBlock *> Region = m_influenceRegion;
  const SetVector<const BasicBlock *> PartialJoins = m_partialJoins;
  const BasicBlock *Join = m_fullJoin;
  for (const BasicBlock *X : Region) {
    // Entered from outside the divergent part: the branch that chooses
    // whether X is reached that way diverges too.
    if (any_of(predecessors(X),
               [&](const BasicBlock *Pred) { return Pred != Head && !isDivergentBlock(Pred); })) {
      const DomTreeNodeBase<BasicBlock> *Node = m_DT.getNode(X);
      const DomTreeNodeBase<BasicBlock> *IDom = Node ? Node->getIDom() : nullptr;
      const auto *Guard =
          IDom ? dyn_cast<BranchInst>(IDom->getBlock()->getTerminator()) : nullptr;
      // Only the terminator of X's immediate dominator is considered. Marking it queues it as a
      // divergent branch of its own, handled after this one.
      if (Guard && Guard->isConditional() && !isMaskTestCall(Guard->getCondition()))
        updateDepMap(Guard, RANDOM);
    }
    // Values leaving the region differ per work-item with the path taken.
    for (const Instruction &I : *X) {
      if (whichDepend(&I) == RANDOM)
        continue;
      for (const User *Use : I.users()) {
        const auto *UserInst = dyn_cast<Instruction>(Use);
        if (!UserInst || UserInst->getParent() == X)
          continue;
        const BasicBlock *Where = UserInst->getParent();
        // A use elsewhere inside the region runs under the same path choice and keeps its class. A
        // use at a join or outside does not: a counter that is uniform within a loop differs after
        // it if work-items leave in different iterations.
        if (Where == Join || PartialJoins.contains(Where) || !Region.contains(Where))
          updateDepMap(UserInst, RANDOM);
      }
    }
  }
  m_influenceRegion.clear();
}

bool WorkItemInfo::invalidate(Function &F, const PreservedAnalyses &PA,
                              FunctionAnalysisManager::Invalidator &Inv) {
  auto Kept = PA.getChecker<WorkItemAnalysis>();
  if (!Kept.preserved() && !Kept.preservedSet<AllAnalysesOn<Function>>())
    return true;
  // The result holds references to these four analyses, and compute() may be called again for
  // another dimension, so it must not outlive any of them.
  return Inv.invalidate<DominatorTreeAnalysis>(F, PA) ||
         Inv.invalidate<PostDominatorTreeAnalysis>(F, PA) ||
         Inv.invalidate<LoopAnalysis>(F, PA) || Inv.invalidate<SoaAllocaAnalysis>(F, PA);
}

void WorkItemInfo::print(raw_ostream &OS) const {
  OS << "Work-item dependencies of " << m_function.getName() << " along dimension "
     << m_dimension << ":\n";
  for (const Instruction &I : instructions(m_function)) {
    OS << "  " << dependencyName(whichDepend(&I)) << ":";
    I.print(OS);
    OS << "\n";
  }
  OS << "  divergent blocks:";
  for (const BasicBlock &BB : m_function)
    if (isDivergentBlock(&BB)) {
      OS << " ";
      BB.printAsOperand(OS, /*PrintType=*/false);
    }
  OS << "\n";
  if (PrintCounters)
    OS << "  computations " << m_counters.Computations << ", most processing of one branch "
       << m_counters.MaxBranchProcessing << "\n";
}

WorkItemInfo WorkItemAnalysis::run(Function &F, FunctionAnalysisManager &FAM) {
  const auto &MAMProxy = FAM.getResult<ModuleAnalysisManagerFunctionProxy>(F);
  // A function analysis cannot start a module analysis, so the proxy only returns a result that is
  // already cached, or null.
  const BuiltinLibInfo *Builtins =
      MAMProxy.getCachedResult<BuiltinLibInfoAnalysis>(*F.getParent());
  WorkItemInfo Info(F, Builtins ? &Builtins->getRuntimeService() : nullptr,
                    FAM.getResult<DominatorTreeAnalysis>(F),
                    FAM.getResult<PostDominatorTreeAnalysis>(F), FAM.getResult<LoopAnalysis>(F),
                    FAM.getResult<SoaAllocaAnalysis>(F));
  // The cached result describes dimension 0. Calling compute() on it with another dimension
  // changes the object that every later user of the cache receives.
  Info.compute(0);
  return Info;
}

PreservedAnalyses WorkItemAnalysisPrinter::run(Function &F, FunctionAnalysisManager &FAM) {
  // A declaration has no entry block, which the dominator tree needs.
  if (!F.isDeclaration())
    FAM.getResult<WorkItemAnalysis>(F).print(m_os);
  return PreservedAnalyses::all();
}
