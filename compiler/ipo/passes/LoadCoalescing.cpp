//===- LoadCoalescing.cpp - Consecutive loads as one wide load ------------===//

#include "passes/LoadCoalescing.h"

#include "andersen/AndersensAA.h"

#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/Analysis/GlobalsModRef.h"
#include "llvm/Analysis/LoopAccessAnalysis.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/Support/CommandLine.h"

#include <iterator>

using namespace llvm;
using namespace llvm::vpmemrefanalysis;

// Zero makes run() use the target's fixed-width vector register size. A larger value, say 512 on a
// target with 128-bit registers, lets a group outgrow one register and leaves the splitting to the
// legalizer.
static cl::opt<uint64_t> MaxVecRegSizeOpt(
    "load-coalescing-max-vec-size", cl::init(0), cl::Hidden,
    cl::desc("Coalesce as many vector loads as possible up to the MAX specified "
             "sizeLegalizer, which runs as part of CG can take care of breaking it into "
             "legal-sized sub-vectors."));

// With the default, two adjacent <2 x i8> loads, 32 bits together, are already wide enough. Zero
// stands for the target's vector register width.
static cl::opt<uint64_t>
    MinVecRegSizeOpt("load-coalescing-min-vec-size", cl::init(32), cl::Hidden,
                     cl::desc("Coalesce as many vector loads as possible starting from min "
                              "of size 32"));

static cl::opt<uint64_t>
    MinGroupSizeOpt("load-coalescing-min-group-size", cl::init(2), cl::Hidden,
                    cl::desc("Coalesce at least 'MinGroupSizeOpt' vector loads"));

// Bounds the walk of collectPos() on each side of its starting member, so a range holds at most
// 257 instructions by default. getDefs() scans upwards for the range's instructions, so the work
// grows with the square of this limit.
static cl::opt<uint64_t> MaxSchedulerDistance(
    "load-coalescing-scheduler-max-distance", cl::init(128), cl::Hidden,
    cl::desc("To avoid complexity explosion, we set a limit to the maximum group top-bottom "
             "distance that the scheduler."));

static cl::opt<bool>
    AllowScalars("load-coalescing-allow-scalars", cl::init(false), cl::Hidden,
                 cl::desc("Allow load coalescing of scalar types (for debugging)"));

// The comparison is strict: with 2, a group that costs 1 more in wide form is still coalesced, one
// that costs 2 more is not.
static cl::opt<int> LoadCoalescingProfitabilityThreshold(
    "load-coalescing-profitability-threshold", cl::init(2), cl::Hidden,
    cl::desc("Set the profitability threshold for LoadCoalescing. This number is the "
             "different between the cost of coalescing, including the cost of executing the "
             "required shuffle/extract - element instructions V/S the cost of uncoalesced "
             "instruction"));

static cl::opt<bool> SanityChecks("load-coalescing-sanity-checks", cl::init(false), cl::Hidden,
                                  cl::desc("Sanity checks to ease debugging !"));

/// One scheduling attempt gives up after this many rounds.
static constexpr unsigned MaxScheduleRounds = 60001;

//===----------------------------------------------------------------------===//
// Memory predicates
//===----------------------------------------------------------------------===//

bool vpo::isMemoryInst(const Instruction *I) {
  // Fences, atomic read-modify-writes and the other instructions that touch
  // memory order the loads as calls do.
  return I->mayReadOrWriteMemory();
}

// Two plain loads never conflict and may change places. LLVM counts a volatile or ordered atomic
// load as writing memory, so such a load does conflict with other reads.
bool vpo::isMemoryDependency(const Instruction *A, const Instruction *B) {
  return (A->mayWriteToMemory() && B->mayReadFromMemory()) ||
         (A->mayReadFromMemory() && B->mayWriteToMemory()) ||
         (A->mayWriteToMemory() && B->mayWriteToMemory());
}

MemoryLocation vpo::getLocation(const Instruction *I) {
  if (const auto *L = dyn_cast<LoadInst>(I))
    return MemoryLocation::get(L);
  if (const auto *S = dyn_cast<StoreInst>(I))
    return MemoryLocation::get(S);
  // The null Ptr tells getDefs() that the memory is unknown, which it takes as a dependence
  // without asking alias analysis.
  return MemoryLocation();
}

namespace {

/// A volatile or atomic memory instruction (the directive library's
/// predicate, which this layer cannot reach).
bool isVolatileOrAtomicAccess(const Instruction *I) {
  // This also covers fences, atomic read-modify-writes and compare-exchanges; below, only
  // volatility is left to ask for.
  if (I->isAtomic())
    return true;
  if (const auto *L = dyn_cast<LoadInst>(I))
    return L->isVolatile();
  if (const auto *S = dyn_cast<StoreInst>(I))
    return S->isVolatile();
  if (const auto *M = dyn_cast<MemIntrinsic>(I))
    return M->isVolatile();
  return false;
}

} // namespace

//===----------------------------------------------------------------------===//
// MemInstGroup
//===----------------------------------------------------------------------===//

bool MemInstGroup::tryInsert(LoadInst *L) {
  const uint64_t Bits = DL.getTypeSizeInBits(L->getType()).getFixedValue();
  Type *Element = L->getType()->getScalarType();
  // The checks come before the first change, so a refused load leaves the group as it was. With
  // MaxBits at 128, two <2 x i32> loads fit; a third would make 192 bits and is refused.
  if (TotalBits + Bits > MaxBits)
    return false;
  // A wide vector has a single element type: <2 x float> cannot join a group begun with <2 x i32>,
  // although the sizes match.
  if (!Members.empty() && Members[0]->getType()->getScalarType() != Element)
    return false;
  if (Members.empty())
    ElementBits = DL.getTypeSizeInBits(Element).getFixedValue();
  if (auto *VT = dyn_cast<FixedVectorType>(L->getType()))
    NumElements += VT->getNumElements();
  else
    NumElements += 1;
  Members.insert(L);
  TotalBits += Bits;
  return true;
}

// The group must not be empty, as ElementBits is 0 until the first insertion. Two <2 x i32> loads
// give 128 / 32 = 4 elements, hence <4 x i32>.
FixedVectorType *MemInstGroup::getWideType() const {
  return FixedVectorType::get(Members[0]->getType()->getScalarType(),
                              static_cast<unsigned>(TotalBits / ElementBits));
}

// Weighs one wide load plus an extraction per member against the separate loads. If each of these
// operations costs 1, two loads give (2 + 1) - 2 = 1, which the default threshold accepts.
bool MemInstGroup::isCoalescingLoadsProfitable(const TargetTransformInfo *TTI) const {
  const auto CostKind = TargetTransformInfo::TCK_RecipThroughput;
  auto *First = cast<LoadInst>(Members[0]);
  auto *WideTy =
      FixedVectorType::get(First->getType()->getScalarType(), static_cast<unsigned>(NumElements));
  InstructionCost Extracts = 0, Scalars = 0;
  // The element at which the next member starts, advanced as in codeGen(), so that the extractions
  // priced are the ones emitted.
  unsigned Index = 0;
  for (Instruction *I : Members) {
    auto *L = cast<LoadInst>(I);
    if (auto *VT = dyn_cast<FixedVectorType>(L->getType())) {
      Extracts += TTI->getShuffleCost(TargetTransformInfo::SK_ExtractSubvector, VT, WideTy, {},
                                      CostKind, static_cast<int>(Index), VT);
      Index += VT->getNumElements();
    } else {
      Extracts += TTI->getVectorInstrCost(Instruction::ExtractElement, WideTy, CostKind, Index);
      Index += 1;
    }
    Scalars += TTI->getMemoryOpCost(Instruction::Load, L->getType(), L->getAlign(),
                                    L->getPointerAddressSpace(), CostKind);
  }
  const InstructionCost Wide = TTI->getMemoryOpCost(
      Instruction::Load, WideTy, First->getAlign(), First->getPointerAddressSpace(), CostKind);
  // An invalid cost means that the target could not price an operation; the group is then left
  // alone.
  if (!Extracts.isValid() || !Scalars.isValid() || !Wide.isValid())
    return false;
  return (Extracts + Wide) - Scalars < LoadCoalescingProfitabilityThreshold;
}

//===----------------------------------------------------------------------===//
// GroupDependenceGraph
//===----------------------------------------------------------------------===//

bool GroupDependenceGraph::collectPos(const MemInstGroup &G) {
  // Members are in offset order, not block order, so the first one may lie anywhere among the
  // others and the search has to go both ways. The group must not be empty.
  Instruction *First = G.members().front();
  Top = Bottom = First;
  SmallPtrSet<const Instruction *, 8> Met;
  Met.insert(First);
  BasicBlock::iterator Up = First->getIterator(), Down = First->getIterator();
  // Both cursors step once a round, also when one has reached its end of
  // the block: a member is met within the distance on either side.
  uint64_t Steps = 0;
  while (Met.size() < G.size()) {
    Steps += 2;
    // A round adds 2, so with the default distance the 129th round reaches 258, exceeds 256 and
    // gives up.
    if (Steps > 2 * MaxSchedulerDistance)
      return false;
    const bool CanGoUp = Up != BB->begin();
    const bool CanGoDown = std::next(Down) != BB->end();
    if (!CanGoUp && !CanGoDown)
      return false;
    if (CanGoUp) {
      --Up;
      if (G.contains(&*Up) && Met.insert(&*Up).second)
        Top = &*Up;
    }
    if (CanGoDown) {
      ++Down;
      if (G.contains(&*Down) && Met.insert(&*Down).second)
        Bottom = &*Down;
    }
  }
  unsigned Position = 0;
  // getDefs() uses presence in this map as its test for lying within the range.
  for (auto It = Top->getIterator(), End = std::next(Bottom->getIterator()); It != End; ++It)
    Positions[&*It] = Position++;
  return true;
}

// Collects what must stay above I. Operands defined above Top need no edge, because nothing
// outside the range moves. Defs is a set, so an instruction that is both an operand and a memory
// conflict counts once in UnschedSuccs.
void GroupDependenceGraph::getDefs(Instruction *I, SmallSetVector<Instruction *, 8> &Defs) {
  for (Value *Operand : I->operands())
    if (auto *D = dyn_cast<Instruction>(Operand))
      if (D->getParent() == BB && !isa<PHINode>(D) && Positions.count(D))
        Defs.insert(D);
  const bool Memory = vpo::isMemoryInst(I);
  // An instruction that may fault, or touches memory, never moves above one
  // that might not return: it would run on a path the program never takes.
  const bool MayNotSpeculate = Memory || !isSafeToSpeculativelyExecute(I);
  // Nothing in the range precedes Top, and std::prev() would step out of the range, or out of the
  // block if Top is its first instruction.
  if (I == Top)
    return;
  const MemoryLocation LocI = vpo::getLocation(I);
  for (auto It = std::prev(I->getIterator());; --It) {
    Instruction *E = &*It;
    if (MayNotSpeculate && !isGuaranteedToTransferExecutionToSuccessor(E))
      Defs.insert(E);
    else if (Memory && vpo::isMemoryInst(E) && vpo::isMemoryDependency(I, E)) {
      const MemoryLocation LocE = vpo::getLocation(E);
      // Alias analysis is asked only about two plain accesses with known locations; all other
      // conflicting pairs keep their order, for example a load and a call that may write memory.
      if (!LocI.Ptr || !LocE.Ptr || isVolatileOrAtomicAccess(I) || isVolatileOrAtomicAccess(E) ||
          !AA->isNoAlias(LocI, LocE))
        Defs.insert(E);
    }
    if (E == Top)
      break;
  }
}

bool GroupDependenceGraph::buildDAG(const MemInstGroup &G) {
  // One graph serves all groups of its block, and entries left from an earlier group may name
  // loads that codeGen() has erased.
  Nodes.clear();
  InitialReady.clear();
  Positions.clear();
  if (!collectPos(G))
    return false;
  // Edges lead from an instruction to one higher in the block, so the graph has no cycles.
  for (auto It = Bottom->getIterator();; --It) {
    Instruction *I = &*It;
    SmallSetVector<Instruction *, 8> Defs;
    getDefs(I, Defs);
    for (Instruction *D : Defs) {
      ++Nodes[D].UnschedSuccs;
      Nodes[I].Defs.push_back(D);
    }
    if (I == Top)
      break;
  }
  // The successor counts are final only after the loop above, so the ready instructions need a
  // second walk.
  for (auto It = Bottom->getIterator();; --It) {
    if (getUnschedSuccsSafe(&*It) == 0)
      InitialReady.push_back(&*It);
    if (&*It == Top)
      break;
  }
  return true;
}

// An instruction without any dependence has no node and counts as ready; find() avoids creating
// one.
unsigned GroupDependenceGraph::getUnschedSuccsSafe(const Instruction *I) const {
  auto It = Nodes.find(I);
  return It == Nodes.end() ? 0 : It->second.UnschedSuccs;
}

//===----------------------------------------------------------------------===//
// Scheduler
//===----------------------------------------------------------------------===//

bool Scheduler::trySchedule(const MemInstGroup &G) {
  // Plans the order bottom up without touching the IR: other ready instructions go first until all
  // members are ready together, then the members go back to back. For a = load p; x = add a, 1; b
  // = load p+4, x goes first and frees a, giving x, a, b.
  if (G.size() <= 1)
    return false;
  ReadyList.clear();
  Schedule.clear();
  if (!DAG.buildDAG(G))
    return false;
  ReadyList.insert(DAG.initialReady().begin(), DAG.initialReady().end());
  for (unsigned Round = 0; Round < MaxScheduleRounds; ++Round) {
    // As the graph has no cycles, an empty list means that the whole range, members included, has
    // been scheduled.
    if (ReadyList.empty())
      return true;
    if (all_of(G.members(), [&](Instruction *M) { return ReadyList.contains(M); })) {
      for (Instruction *M : G.members())
        ReadyList.remove(M);
      // Ascending offsets in a bottom-first schedule put the lowest address lowest in the block,
      // which codeGen() relies on.
      for (Instruction *M : G.members())
        scheduleReadyInstruction(M);
      continue;
    }
    Instruction *I = popNonBundleReady(G);
    // Only members are ready, but not all of them, as when a store between two loads may alias
    // both: no order makes them adjacent.
    if (!I)
      return false;
    scheduleReadyInstruction(I);
  }
  return ReadyList.empty();
}

Instruction *Scheduler::popNonBundleReady(const MemInstGroup &G) {
  for (Instruction *I : ReadyList)
    if (!G.contains(I)) {
      // The removal invalidates the loop's iterators, so the function has to return right after
      // it.
      ReadyList.remove(I);
      return I;
    }
  return nullptr;
}

void Scheduler::scheduleReadyInstruction(Instruction *I) {
  Schedule.insert(I);
  // Each D got its node in buildDAG(), so the lookups in this loop do not grow the map and the
  // reference to I's Defs stays valid. D is ready once everything that must stay below it is
  // placed.
  for (Instruction *D : DAG.entry(I).Defs)
    if (--DAG.entry(D).UnschedSuccs == 0)
      ReadyList.insert(D);
}

void Scheduler::applySchedule() {
  if (Schedule.size() <= 1)
    return;
  // The first entry stays put and each later one goes directly above its predecessor: x, a, b
  // becomes b, a, x in the block.
  for (size_t I = 1; I < Schedule.size(); ++I)
    Schedule[I]->moveBefore(Schedule[I - 1]->getIterator());
}

//===----------------------------------------------------------------------===//
// LoadCoalescing
//===----------------------------------------------------------------------===//

LoadCoalescing::LoadCoalescing(Function &F, ScalarEvolution &SE, TargetTransformInfo *TTI,
                               AAResults *AA)
    : F(F), DL(F.getDataLayout()), SE(SE), TTI(TTI), AA(AA), MemRefs(DL, SE) {}

LoadCoalescing::~LoadCoalescing() = default;

bool LoadCoalescing::run() {
  const uint64_t RegisterBits =
      TTI->getRegisterBitWidth(TargetTransformInfo::RGK_FixedWidthVector).getFixedValue();
  MaxVecRegSize = MaxVecRegSizeOpt ? MaxVecRegSizeOpt.getValue() : RegisterBits;
  MinVecRegSize = MinVecRegSizeOpt ? MinVecRegSizeOpt.getValue() : RegisterBits;
  bool Changed = false;
  for (BasicBlock &BB : F) {
    // A scheduler is bound to one block, and the buckets must be filled for that block before
    // groups are formed from them.
    BlockScheduler = std::make_unique<Scheduler>(&BB, AA);
    MemRefs.populateBasicBlockMemRefBuckets(&BB, AllowScalars);
    Changed |= createGroupsAndGenerateCode(&BB);
  }
  return Changed;
}

// The loads come from MemRefs, which run() has just filled; the parameter is ignored.
bool LoadCoalescing::createGroupsAndGenerateCode(BasicBlock *) {
  bool Changed = false;
  for (const BasicBlockMemRefAnalysis::Bucket &Bucket : MemRefs.buckets()) {
    if (Bucket.Members.size() < 2)
      continue;
    ArrayRef<MemRefBucketMember<LoadInst>> Members = Bucket.Members;
    MemberIterator It = Members.begin();
    while (It != Members.end()) {
      MemInstGroup G(DL, MaxVecRegSize);
      // This fails only if the load alone exceeds MaxVecRegSize, and It has not moved then;
      // without the step the loop would never end.
      if (!buildMaximalGroup(Members, It, G)) {
        ++It;
        continue;
      }
      // trySchedule() comes last because it costs the most and leaves behind the schedule that
      // codeGen() applies; no other group may be scheduled in between. A rejected group is not
      // retried with fewer members, as It is already past it.
      if (G.size() >= MinGroupSizeOpt && G.totalBits() >= MinVecRegSize &&
          G.isCoalescingLoadsProfitable(TTI) && BlockScheduler->trySchedule(G)) {
        codeGen(G);
        Changed = true;
      }
    }
  }
  return Changed;
}

// Leaves It at the first load not taken, where the next group starts. With a 128-bit limit, five
// consecutive <2 x i32> loads form groups of two, two and one; the last is below the default
// minimum size.
bool LoadCoalescing::buildMaximalGroup(ArrayRef<MemRefBucketMember<LoadInst>> Members,
                                       MemberIterator &It, MemInstGroup &G) {
  if (It == Members.end() || !G.tryInsert(It->Load))
    return false;
  LoadInst *Previous = It->Load;
  ++It;
  while (It != Members.end() &&
         isConsecutiveAccess(Previous, It->Load, DL, SE, /*CheckType=*/true)) {
    if (!G.tryInsert(It->Load))
      break;
    Previous = It->Load;
    ++It;
  }
  return true;
}

void LoadCoalescing::codeGen(const MemInstGroup &G) {
  // The block changes only from here on. Afterwards the members are adjacent with the lowest
  // address at the bottom, so a wide load right after that member still precedes the uses of all
  // members in the range.
  BlockScheduler->applySchedule();
  auto *First = cast<LoadInst>(G.members().front());
  FixedVectorType *WideTy = G.getWideType();
  IRBuilder<> Builder(First->getParent(), std::next(First->getIterator()));
  Value *Pointer = Builder.CreatePointerCast(
      First->getPointerOperand(), PointerType::get(WideTy->getContext(),
                                                   First->getPointerAddressSpace()));
  LoadInst *Wide = Builder.CreateAlignedLoad(WideTy, Pointer, First->getAlign(), "CoalescedLoad");
  unsigned Index = 0;
  for (Instruction *Member : G.members()) {
    Value *Part;
    if (auto *VT = dyn_cast<FixedVectorType>(Member->getType())) {
      SmallVector<int, 16> Mask;
      // For the second of two <2 x i32> members Index is 2, so the mask is 2, 3.
      for (unsigned E = 0; E < VT->getNumElements(); ++E)
        Mask.push_back(static_cast<int>(Index + E));
      Index += VT->getNumElements();
      Part = Builder.CreateShuffleVector(Wide, UndefValue::get(WideTy), Mask,
                                         "LoadCoalescingShuffle_");
    } else {
      Part = Builder.CreateExtractElement(Wide, Builder.getInt32(Index), "LoadCoalescingShuffle_");
      ++Index;
    }
    Member->replaceAllUsesWith(Part);
  }
  // Each member's uses have been replaced by now. The bucket still holds these pointers, but the
  // caller's iterator has moved past them.
  for (Instruction *Member : G.members())
    Member->eraseFromParent();
}

//===----------------------------------------------------------------------===//
// LoadCoalescingPass
//===----------------------------------------------------------------------===//

bool LoadCoalescingPass::runImpl(Function *F, ScalarEvolution *SE, TargetTransformInfo *TTI,
                                 AAResults *AA) {
  (void)SanityChecks;
  return LoadCoalescing(*F, *SE, TTI, AA).run();
}

PreservedAnalyses LoadCoalescingPass::run(Function &F, FunctionAnalysisManager &FAM) {
  auto &SE = FAM.getResult<ScalarEvolutionAnalysis>(F);
  auto &TTI = FAM.getResult<TargetIRAnalysis>(F);
  auto &AA = FAM.getResult<AAManager>(F);
  if (!runImpl(&F, &SE, &TTI, &AA))
    return PreservedAnalyses::all();
  // Loads were moved and merged inside their blocks; no block or edge changed, so the CFG analyses
  // still hold.
  PreservedAnalyses PA;
  PA.preserve<GlobalsAA>();
  PA.preserve<AndersensAA>();
  PA.preserveSet<CFGAnalyses>();
  return PA;
}
