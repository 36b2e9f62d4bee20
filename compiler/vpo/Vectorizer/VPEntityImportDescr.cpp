//===- VPEntityImportDescr.cpp - Records between legality and loop entities -===//

#include "Vectorizer/VPEntityImportDescr.h"

#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/ADT/SetVector.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instruction.h"

namespace llvm {
namespace vpo {

namespace {

// Completes the records of reductions, inductions, privates and compress/expand idioms from the
// plan's use lists and adds them to the loop's entity list. For each record tryToCompleteByVPlan
// looks for the missing phi, start, exit or step, and passToVPlan then hands over what was found.
// Reductions and inductions can clear Importing on the way, which turns their passToVPlan into a
// no-op. isDuplicate asks the entity list, so its answer depends on which records were passed
// before. The base keeps the shared state: the memory, an optional alias, the updates and the map
// of alias copies, whose detached copies the record frees itself.
bool isDetachedCopy(const VPInstruction *I) {
  return !I->getParent() || !I->getParent()->getParent();
}

/// The outside value an alias copy stands for, or null.
VPValue *findAliasKey(const VPEntityAliasMap &Aliases, const VPInstruction *Copy) {
  // The map is keyed by the outside value, so going from copy to key takes a linear search.
  for (const auto &Entry : Aliases)
    if (Entry.second.first == Copy)
      return Entry.first;
  return nullptr;
}

bool isCallLike(unsigned Opcode) {
  return Opcode == Instruction::Call || Opcode == VPInstruction::TransformLibraryCall;
}

// Matches direct calls by callee name; an indirect call is never a marker. The prefixes also
// accept the overload suffixes of the intrinsics, as in "llvm.lifetime.start.p0".
bool isMarkerCall(const VPInstruction *I) {
  auto *Call = dyn_cast<VPCallInstruction>(I);
  Function *F = Call ? Call->getCalledFunction() : nullptr;
  if (!F)
    return false;
  StringRef Name = F->getName();
  return Name == "llvm.zemyx.directive.elementsize" || Name.starts_with("llvm.invariant.start") ||
         Name.starts_with("llvm.invariant.end") || Name.starts_with("llvm.lifetime.start") ||
         Name.starts_with("llvm.lifetime.end");
}

// Such a subscript indexes nothing, so the use walks look through it as they would through another
// name for the same address.
bool isDimensionlessSubscript(const VPInstruction *I) {
  auto *S = dyn_cast<VPSubscriptInst>(I);
  return S && S->getNumDimensions() == 0;
}

// Accepts null and values that are not instructions, so callers can pass an operand or an unset
// exit directly.
bool hasFPFlags(const VPValue *V) {
  auto *I = dyn_cast_if_present<VPInstruction>(V);
  return I && I->getOperatorKind() == VPInstruction::FPMathOperatorKind &&
         I->getFastMathFlags().any();
}

bool isHeaderPhiOf(const VPUser *U, const VPLoop *L) {
  auto *Phi = dyn_cast<VPPHINode>(U);
  return Phi && Phi->getParent() == L->getHeader();
}

} // namespace

//===----------------------------------------------------------------------===//
// Base
//===----------------------------------------------------------------------===//

VPEntityImportDescr::~VPEntityImportDescr() { freeAliases(); }

// Deletes only the copies that are in no block; one that has been inserted belongs to its block.
// References are dropped before the delete so that the operands' use lists no longer name the
// copy, and clearing the map makes a second call harmless.
void VPEntityImportDescr::freeAliases() {
  for (auto &Entry : MemoryAliases)
    if (VPInstruction *Copy = Entry.second.first; Copy && !Copy->getParent()) {
      Copy->dropAllReferences();
      delete Copy;
    }
  MemoryAliases.clear();
}

// Importing goes back to true: a record counts as wanted until completion finds a reason against
// it.
void VPEntityImportDescr::clear() {
  Memory = nullptr;
  MemOnly = false;
  Importing = true;
  Alias.reset();
  HasAlias = false;
  UpdateVPInsts.clear();
  freeAliases();
  HIROperandIndex.reset();
}

void VPEntityImportDescr::setAlias(VPValue *Start, ArrayRef<VPInstruction *> Updates) {
  Alias.emplace();
  Alias->Start = Start;
  Alias->Updates.assign(Updates.begin(), Updates.end());
  HasAlias = true;
}

// Two records describe the same entity when their memory is the same. Without an entity list or
// without memory the answer is no.
bool VPEntityImportDescr::isDuplicate(const VPlanVector *Plan, const VPLoop *L) const {
  VPLoopEntityList *List = Plan->getLoopEntities(L);
  return List && Memory && List->getMemoryDescriptor(Memory);
}

// Searches forward from V for a use in the loop or its preheader that does more than rename the
// address or mark its lifetime. Casts, dimensionless subscripts and instructions outside the loop
// are passed through; the Seen set ends the walk on cyclic uses.
bool VPEntityImportDescr::hasRealUserInLoop(VPValue *V, const VPLoop *L,
                                            const VPEntityAliasMap &Aliases) {
  // Values whose users are still to be classified.
  SmallVector<VPValue *, 8> Work{V};
  SmallPtrSet<VPValue *, 8> Seen{V};
  auto Follow = [&](VPValue *X) {
    if (Seen.insert(X).second)
      Work.push_back(X);
  };
  VPBasicBlock *Preheader = L->getLoopPreheader();
  while (!Work.empty()) {
    VPValue *X = Work.pop_back_val();
    for (VPUser *U : X->users()) {
      auto *I = dyn_cast<VPInstruction>(U);
      if (!I)
        continue; // external uses and live-outs
      // An outside instruction may itself be used in the loop, so its users are searched in turn.
      // A detached alias copy stands for its map key instead, and the search goes on from that
      // key; a copy with no key is dropped.
      if (!L->contains(I) && I->getParent() != Preheader) {
        if (!isDetachedCopy(I))
          Follow(I);
        else if (VPValue *Key = findAliasKey(Aliases, I))
          Follow(Key);
        continue;
      }
      unsigned Op = I->getOpcode();
      if (Op == Instruction::BitCast || Op == Instruction::AddrSpaceCast) {
        Follow(I);
        continue;
      }
      if (Op == VPInstruction::Subscript) {
        if (!isDimensionlessSubscript(I))
          return true;
        Follow(I);
        continue;
      }
      if (isCallLike(Op) && isMarkerCall(I))
        continue;
      return true;
    }
  }
  return false;
}

// Sets Importing and MemOnly as a side effect, then tells whether a load, store or call in the
// loop uses V directly or through dimensionless subscripts. The two answers can differ: a V used
// only by an add in the loop leaves Importing true but returns false, and the induction code then
// clears Importing.
bool VPEntityImportDescr::findMemoryUses(VPValue *V, const VPLoop *L) {
  Importing = hasRealUserInLoop(V, L, MemoryAliases);
  MemOnly = true;
  if (!Importing)
    return false;
  SmallVector<VPValue *, 8> Work{V};
  SmallPtrSet<VPValue *, 8> Seen{V};
  while (!Work.empty()) {
    VPValue *X = Work.pop_back_val();
    for (VPUser *U : X->users()) {
      auto *I = dyn_cast<VPInstruction>(U);
      if (!I || !L->contains(I))
        continue;
      unsigned Op = I->getOpcode();
      if (Op == Instruction::Load || Op == Instruction::Store || isCallLike(Op))
        return true;
      if (isDimensionlessSubscript(I) && Seen.insert(I).second)
        Work.push_back(I);
    }
  }
  return false;
}

//===----------------------------------------------------------------------===//
// Reductions
//===----------------------------------------------------------------------===//

void ReductionDescr::clear() {
  VPEntityImportDescr::clear();
  ReductionPhi = nullptr;
  Start = nullptr;
  LoopExit = nullptr;
  Kind = RecurKind::None;
  RecurType = nullptr;
  Signed = false;
  ParentLink = nullptr;
  LinearIndex = false;
  InscanKind.reset();
  LinkedVPValues.clear();
  Combiner = Initializer = Ctor = Dtor = nullptr;
  IsComplex = false;
  F90DVElementType = nullptr;
  FurtherFlag = false;
}

// Needs a set alias. The old updates are saved as linked values before the assignment overwrites
// them, so they still get linked to the entity.
void ReductionDescr::switchToAlias() {
  Start = Alias->Start;
  LinkedVPValues.append(UpdateVPInsts.begin(), UpdateVPInsts.end());
  UpdateVPInsts.assign(Alias->Updates.begin(), Alias->Updates.end());
}

// Returns whether there are updates worth searching for a loop exit. With a start and updates
// {store, store} an alias takes over, because stores give no register value; with {store, fadd}
// the originals stay. With start or updates missing, the alias is the only source, and without one
// the record is not imported.
bool ReductionDescr::replaceOrigWithAlias() {
  if (Start && !UpdateVPInsts.empty()) {
    bool AllStores = all_of(UpdateVPInsts, [](const VPInstruction *I) {
      return I->getOpcode() == Instruction::Store;
    });
    if (AllStores && HasAlias)
      switchToAlias();
    return true;
  }
  if (HasAlias) {
    switchToAlias();
    return true;
  }
  Importing = false;
  return false;
}

VPInstruction *ReductionDescr::getLastNonheaderPHIUser(VPInstruction *I, const VPLoop *L) {
  SmallPtrSet<const VPBasicBlock *, 4> Headers;
  SmallVector<const VPLoop *, 4> Loops{L};
  while (!Loops.empty()) {
    const VPLoop *X = Loops.pop_back_val();
    Headers.insert(X->getHeader());
    Loops.append(X->begin(), X->end());
  }
  SetVector<VPInstruction *> Pending;
  SmallPtrSet<VPInstruction *, 8> Taken;
  auto AddPhiUsers = [&](VPInstruction *X) {
    for (VPUser *U : X->users()) {
      auto *Phi = dyn_cast<VPPHINode>(U);
      if (Phi && L->contains(Phi) && !Headers.count(Phi->getParent()) && !Taken.count(Phi))
        Pending.insert(Phi);
    }
  };
  AddPhiUsers(I);
  VPInstruction *Last = nullptr;
  while (!Pending.empty()) {
    Last = Pending.pop_back_val();
    // Pending forgets a phi once it is popped, so Taken is what keeps phis that use each other
    // from being queued forever.
    Taken.insert(Last);
    LinkedVPValues.push_back(Last);
    AddPhiUsers(Last);
  }
  return Last;
}

// Finds the instruction that carries the reduction's value out of L, or null when the value lives
// in memory or no live-out is reached. Values passed on the way go to LinkedVPValues, which
// tryToCompleteByVPlan later searches for the header phi.
VPInstruction *ReductionDescr::getLoopExitVPInstr(const VPLoop *L) {
  auto IsStore = [](const VPInstruction *I) { return I->getOpcode() == Instruction::Store; };
  VPInstruction *Candidate = nullptr;
  if (UpdateVPInsts.size() == 1) {
    VPInstruction *U = UpdateVPInsts.front();
    if (IsStore(U))
      return nullptr;
    if (auto *Call = dyn_cast<VPCallInstruction>(U)) {
      Function *F = Call->getCalledFunction();
      // A call that is not to an intrinsic and receives the reduction's own address, possibly
      // through a cast, is taken to update it in memory, so there is no register exit.
      if (!F || !F->isIntrinsic())
        for (unsigned A = 0, E = Call->getNumArgOperands(); A != E; ++A) {
          VPValue *Arg = Call->getArgOperand(A);
          if (Arg == Memory ||
              (Arg->getType()->isPointerTy() && Memory && getPtrThroughCast(Arg) == Memory))
            return nullptr;
        }
    }
    Candidate = U;
  } else if (!UpdateVPInsts.empty()) {
    if (all_of(UpdateVPInsts, IsStore))
      return nullptr;
    for (VPInstruction *U : UpdateVPInsts)
      if (L->isLiveOut(U)) {
        Candidate = U;
        break;
      }
  }
  // Reached only with several updates of which none is live-out: the first live-out user of an
  // update is taken instead.
  if (!Candidate)
    for (VPInstruction *U : UpdateVPInsts) {
      for (VPUser *User : U->users()) {
        auto *UI = dyn_cast<VPInstruction>(User);
        if (UI && L->isLiveOut(UI)) {
          Candidate = UI;
          break;
        }
      }
      if (Candidate)
        break;
    }
  if (!Candidate)
    return nullptr;
  // Steps back through copies and same-type bitcasts until a live-out is met. For a copy of %s
  // with %s live-out, the copy is linked and %s becomes the candidate.
  while (!L->isLiveOut(Candidate)) {
    bool Copy = Candidate->getOpcode() == VPInstruction::HIRCopy;
    bool SelfBitCast = Candidate->getOpcode() == Instruction::BitCast &&
                       Candidate->getType() == Candidate->getOperand(0)->getType();
    if (!Copy && !SelfBitCast)
      break;
    LinkedVPValues.push_back(Candidate);
    Candidate = dyn_cast<VPInstruction>(Candidate->getOperand(0));
    if (!Candidate)
      return nullptr;
  }
  // The update may leave the loop merged with the unchanged value, as in a conditional reduction;
  // the exit is then the last phi behind it.
  if (!L->isLiveOut(Candidate))
    if (VPInstruction *P = getLastNonheaderPHIUser(Candidate, L)) {
      LinkedVPValues.push_back(Candidate);
      Candidate = P;
    }
  if (L->isLiveOut(Candidate))
    return Candidate;
  // Linking the failed candidate lets the search for the header phi still start from its users.
  LinkedVPValues.push_back(Candidate);
  return nullptr;
}

// Works out exit, phi, start and type in that order, each from the ones before. When no header phi
// can be found, the reduction becomes memory-only and is imported only if its start has a real use
// in the loop.
void ReductionDescr::tryToCompleteByVPlan(VPlanVector *Plan, const VPLoop *L) {
  if (Kind == RecurKind::UserDefined) {
    if (Start && isUsedByInLoopCallOrStore(Start, *L, MemoryAliases))
      MemOnly = true;
    return;
  }
  if (F90DVElementType) {
    Importing = Start && hasRealUserInLoop(Start, L, MemoryAliases);
    MemOnly = true;
    return;
  }
  // The alias is tried only when the record came without an exit, and it must be in place before
  // the exit search reads UpdateVPInsts.
  if (!LoopExit && replaceOrigWithAlias())
    LoopExit = getLoopExitVPInstr(L);
  bool FoundPhi = ReductionPhi != nullptr;
  if (!ReductionPhi) {
    if (LoopExit) {
      if (!L->isLiveOut(LoopExit))
        if (VPInstruction *P = getLastNonheaderPHIUser(LoopExit, L)) {
          LinkedVPValues.push_back(LoopExit);
          LoopExit = P;
        }
      // The phi must also have a live-in or constant operand, because that operand serves as the
      // start when none was given.
      for (VPUser *U : LoopExit->users())
        if (isHeaderPhiOf(U, L) && getLiveInOrConstOperand(*cast<VPPHINode>(U), *L)) {
          ReductionPhi = cast<VPPHINode>(U);
          break;
        }
    }
    if (!ReductionPhi) {
      if (!Start) {
        Importing = false;
        return;
      }
      // A linked value may feed header phis of other recurrences too, so here a phi is accepted
      // only if it takes Start as an operand.
      for (VPValue *V : LinkedVPValues) {
        for (VPUser *U : V->users()) {
          auto *Phi = dyn_cast<VPPHINode>(U);
          if (Phi && isHeaderPhiOf(Phi, L) && getLiveInOrConstOperand(*Phi, *L) &&
              is_contained(Phi->operands(), Start)) {
            ReductionPhi = Phi;
            break;
          }
        }
        if (ReductionPhi)
          break;
      }
    }
    FoundPhi = ReductionPhi != nullptr;
    if (!FoundPhi) {
      Importing = Start && hasRealUserInLoop(Start, L, MemoryAliases);
      MemOnly = true;
    }
  }
  if (FoundPhi && !Start)
    Start = getLiveInOrConstOperand(*ReductionPhi, *L);
  if (!RecurType)
    RecurType = LoopExit ? LoopExit->getType()
                : ReductionPhi ? ReductionPhi->getType()
                : Start        ? Start->getType()
                               : nullptr;
  // Memory that nothing in the loop really uses is dropped, which leaves a pure register
  // reduction.
  if (Memory && Importing && !hasRealUserInLoop(Memory, L, MemoryAliases)) {
    Memory = nullptr;
    MemOnly = false;
  }
  // The live-out memory check compares memory tags of the loop optimiser's
  // operands; plans of LLVM IR carry none, so both sides read tag 0.
  (void)Plan;
}

// Besides the memory, the header phi identifies a reduction: one phi cannot carry two entries.
bool ReductionDescr::isDuplicate(const VPlanVector *Plan, const VPLoop *L) const {
  if (VPEntityImportDescr::isDuplicate(Plan, L))
    return true;
  VPLoopEntityList *List = Plan->getLoopEntities(L);
  return List && ReductionPhi && List->getReduction(ReductionPhi);
}

// Takes the flags from the first source that has some: the exit, then the linked values, then the
// value stored to the reduction's memory. Types without floating point get empty flags at once.
FastMathFlags ReductionDescr::findFastMathFlags() const {
  if (!RecurType || !VPInstruction::isOrContainsFloatingPoint(RecurType))
    return FastMathFlags();
  if (hasFPFlags(LoopExit))
    return LoopExit->getFastMathFlags();
  for (VPValue *V : LinkedVPValues)
    if (hasFPFlags(V))
      return cast<VPInstruction>(V)->getFastMathFlags();
  if (!Memory)
    return FastMathFlags();
  SmallVector<VPValue *, 8> Work{Memory};
  SmallPtrSet<VPValue *, 8> Seen{Memory};
  while (!Work.empty()) {
    VPValue *X = Work.pop_back_val();
    for (VPUser *U : X->users()) {
      auto *I = dyn_cast<VPInstruction>(U);
      if (!I)
        continue;
      if (isDetachedCopy(I)) {
        if (VPValue *Key = findAliasKey(MemoryAliases, I); Key && Seen.insert(Key).second)
          Work.push_back(Key);
        continue;
      }
      unsigned Op = I->getOpcode();
      if (Op == Instruction::GetElementPtr || Op == VPInstruction::Subscript) {
        if (Seen.insert(I).second)
          Work.push_back(I);
        continue;
      }
      // Operand 1 is the address, so storing the pointer itself elsewhere does not count. The
      // first store found settles the answer, even if its value carries no flags.
      if (Op == Instruction::Store && I->getOperand(1) == X)
        return hasFPFlags(I->getOperand(0))
                   ? cast<VPInstruction>(I->getOperand(0))->getFastMathFlags()
                   : FastMathFlags();
    }
  }
  return FastMathFlags();
}

void ReductionDescr::passToVPlan(VPlanVector *Plan, const VPLoop *L) {
  if (!Importing)
    return;
  VPLoopEntityList *List = Plan->getOrCreateLoopEntities(L);
  // This walk reads MemoryAliases, so it has to run before takeAliases below.
  FastMathFlags FMF = findFastMathFlags();
  VPLoopEntity *E;
  if (Kind == RecurKind::UserDefined) {
    E = List->addUserDefinedReduction(Combiner, Initializer, Ctor, Dtor, Start, FMF, RecurType,
                                      Signed, takeAliases(), Memory, MemOnly, InscanKind,
                                      HIROperandIndex);
  } else if (ParentLink) {
    // The parent is found by lookup, so its own record must have been passed to the list earlier.
    const VPReduction *Parent = List->getReduction(ParentLink);
    E = List->addIndexReduction(ReductionPhi, Parent, Start, LoopExit, RecurType, Signed,
                                takeAliases(), Parent && List->isMinMaxLastItem(*Parent),
                                LinearIndex, HIROperandIndex, Memory, MemOnly);
  } else {
    E = List->addReduction(ReductionPhi, Start, LoopExit, Kind, FMF, RecurType, Signed,
                           takeAliases(), InscanKind, F90DVElementType, IsComplex, FurtherFlag,
                           HIROperandIndex, Memory, MemOnly);
  }
  for (VPValue *V : LinkedVPValues)
    List->linkValue(E, V);
}

//===----------------------------------------------------------------------===//
// Inductions
//===----------------------------------------------------------------------===//

void InductionDescr::clear() {
  VPEntityImportDescr::clear();
  InductionPhi = nullptr;
  Kind = InductionDescriptor::IK_NoInduction;
  Start = nullptr;
  StartType = nullptr;
  Step = nullptr;
  StepMultiplier = 1;
  StepType = nullptr;
  StepSCEV = nullptr;
  StartConst = nullptr;
  EndConst = nullptr;
  UpdateInst = nullptr;
  Opcode = 0;
  IsLinear = false;
  IsIV = false;
}

// Finds the phi from the update or the start, then fills in update, start and step from the phi's
// operands. A record without a phi survives only as an induction in memory.
void InductionDescr::tryToCompleteByVPlan(VPlanVector *, const VPLoop *L) {
  if (!InductionPhi) {
    VPValue *V = UpdateInst ? UpdateInst : Start;
    if (IsLinear && !HasAlias && UpdateVPInsts.empty() && !V) {
      Importing = false;
      return;
    }
    if (!V) {
      // Reached only when neither update nor start is known; the alias then supplies both start
      // and updates.
      if (!HasAlias) {
        Importing = false;
        return;
      }
      Start = Alias->Start;
      UpdateVPInsts.assign(Alias->Updates.begin(), Alias->Updates.end());
      V = Start;
    }
    if (V)
      for (VPUser *U : V->users()) {
        auto *Phi = dyn_cast<VPPHINode>(U);
        if (Phi && L->contains(Phi) && getLiveInOrConstOperand(*Phi, *L)) {
          InductionPhi = Phi;
          break;
        }
      }
    // findMemoryUses also marks the record memory-only. Without a start, or without a load, store
    // or call on it, nothing is left to import.
    if (!InductionPhi) {
      if (!Start || !findMemoryUses(Start, L))
        Importing = false;
      return;
    }
  }
  // One phi operand is the start and the other the update. For phi [Start, Inc] with Start known,
  // operand 0 matches and Inc becomes the update, provided it is an instruction.
  if (InductionPhi->getOpcode() == Instruction::PHI && InductionPhi->getNumOperands() >= 2) {
    VPValue *Op0 = InductionPhi->getOperand(0), *Op1 = InductionPhi->getOperand(1);
    if (!UpdateInst)
      UpdateInst = dyn_cast<VPInstruction>(Op0 == Start ? Op1 : Op0);
    if (!Start)
      Start = Op0 == UpdateInst ? Op1 : Op0;
  }
  // The step is the operand beside the phi: for i + 4 operand 0 is the phi, so the step is operand
  // 1; for 4 + i it is operand 0.
  if (!Step && !StepSCEV && UpdateInst && UpdateInst->getNumOperands() >= 2)
    Step = UpdateInst->getOperand(UpdateInst->getOperand(0) == InductionPhi ? 1 : 0);
}

bool InductionDescr::isDuplicate(const VPlanVector *Plan, const VPLoop *L) const {
  if (VPEntityImportDescr::isDuplicate(Plan, L))
    return true;
  VPLoopEntityList *List = Plan->getLoopEntities(L);
  if (!List)
    return false;
  if (UpdateInst) {
    // A value already registered as a reduction's stays a reduction and is not imported again as
    // an induction.
    if (List->getReduction(UpdateInst))
      return true;
    if (const VPInduction *Ind = List->getInduction(UpdateInst)) {
      // Same update and same start but another phi of the same type: the two phis run in step, so
      // this one is noted as a duplicate of the kept phi before the record is rejected. The query
      // thus changes the list.
      if (Ind->getStartValue() == Start && InductionPhi)
        if (VPPHINode *Kept = List->getRecurrentVPHINode(*Ind);
            Kept && Kept != InductionPhi && Kept->getType() == InductionPhi->getType())
          List->addDuplicateInductionPHIs(InductionPhi, Kept);
      return true;
    }
  }
  if (InductionPhi)
    if (const VPInduction *Ind = List->getInduction(InductionPhi))
      return Ind->getInductionBinOp() == InductionPhi;
  return false;
}

// Tells whether the incremented value is used in the loop beyond keeping the induction going. Not
// counted are the induction phi, a store to the induction's own memory and the compare that
// controls the latch; casts are looked through, with Visited stopping repeats.
bool InductionDescr::hasUserOfIndIncrement(VPInstruction *I,
                                           SmallPtrSetImpl<VPInstruction *> &Visited,
                                           const VPLoop *L) const {
  VPBasicBlock *Latch = L->getLoopLatch();
  VPBranchInst *LatchBr = Latch ? Latch->getTerminator() : nullptr;
  // The branch condition is read as the last operand of the latch terminator; a terminator without
  // operands has none.
  VPValue *LatchCond = LatchBr && LatchBr->getNumOperands() ? LatchBr->getOperand(LatchBr->getNumOperands() - 1) : nullptr;
  for (VPUser *U : I->users()) {
    auto *UI = dyn_cast<VPInstruction>(U);
    if (!UI || !L->contains(UI) || Visited.count(UI) || UI == InductionPhi)
      continue;
    if (UI->getOpcode() == Instruction::Store && Memory && UI->getOperand(1) == Memory)
      continue;
    bool IsCmp = UI->getOpcode() == Instruction::ICmp || UI->getOpcode() == Instruction::FCmp;
    if (IsCmp && UI == LatchCond)
      continue;
    if (Instruction::isCast(UI->getOpcode())) {
      Visited.insert(UI);
      if (hasUserOfIndIncrement(UI, Visited, L))
        return true;
      continue;
    }
    return true;
  }
  return false;
}

// True when the update is not one plain binary operation or address computation with the known
// step, or when its result has other users. For i.next = i + 1 used just by the phi and the latch
// compare it is false; once i.next also indexes an array it is true.
bool InductionDescr::inductionNeedsCloseForm(const VPLoop *L) const {
  if (UpdateVPInsts.size() >= 2 || !UpdateInst)
    return true;
  unsigned Op = UpdateInst->getOpcode();
  if (!Instruction::isBinaryOp(Op) && Op != Instruction::GetElementPtr)
    return true;
  if (Opcode && Opcode != Op)
    return true;
  if (!Step || !is_contained(UpdateInst->operands(), Step))
    return true;
  SmallPtrSet<VPInstruction *, 4> Visited;
  return hasUserOfIndIncrement(UpdateInst, Visited, L);
}

void InductionDescr::passToVPlan(VPlanVector *Plan, const VPLoop *L) {
  if (!Importing)
    return;
  VPLoopEntityList *List = Plan->getOrCreateLoopEntities(L);
  auto *Ind = cast<VPInduction>(List->addInduction(
      InductionPhi, Start, StartType, Kind, Step, StepMultiplier, StepType, StepSCEV, StartConst,
      EndConst, UpdateInst, Opcode, takeAliases(), Memory, MemOnly));
  Ind->setNeedCloseForm(inductionNeedsCloseForm(L));
  Ind->setIsIV(IsIV);
}

//===----------------------------------------------------------------------===//
// Privates
//===----------------------------------------------------------------------===//

void PrivateDescr::clear() {
  VPEntityImportDescr::clear();
  PrivType = nullptr;
  RegisterValue = nullptr;
  IsConditional = IsLast = IsExplicit = IsF90 = false;
  F90DVElementType = nullptr;
  Ctor = Dtor = CopyAssign = nullptr;
  Tag = 0;
}

// Starts from memory-only and switches to the register form if an update is live-out; with several
// live-out updates the last one wins.
void PrivateDescr::tryToCompleteByVPlan(VPlanVector *, const VPLoop *L) {
  MemOnly = true;
  if (HasAlias)
    UpdateVPInsts.append(Alias->Updates.begin(), Alias->Updates.end());
  VPPHINode *Noted = nullptr;
  for (VPInstruction *U : UpdateVPInsts) {
    if (L->isLiveOut(U))
      RegisterValue = U;
    for (VPUser *User : U->users())
      if (isHeaderPhiOf(User, L)) {
        Noted = cast<VPPHINode>(User);
        break;
      }
  }
  // Added after the loop because growing UpdateVPInsts while iterating over it would invalidate
  // the iteration.
  if (Noted)
    UpdateVPInsts.push_back(Noted);
  if (RegisterValue) {
    Tag = 0;
    MemOnly = false;
  } else {
    // Arrays and structs get the array tag, everything else, including an unknown type, the
    // in-memory tag. Tag 0 stands for the register form, and passToVPlan branches on it.
    Tag = PrivType && (PrivType->isArrayTy() || PrivType->isStructTy())
              ? static_cast<unsigned>(VPPrivate::PrivateTag::PTArray)
              : static_cast<unsigned>(VPPrivate::PrivateTag::PTInMemory);
  }
}

// Returns false when the private must not be added: its kind cannot be determined, or it is a
// conditional private of vector type. Without a register value, or with a store as one, the flags
// given by the record stand.
bool PrivateDescr::updateKind(VPLoopEntityList *List) {
  if (!RegisterValue || RegisterValue->getOpcode() == Instruction::Store)
    return true;
  MemOnly = false;
  auto K = getPrivateKind(RegisterValue, *List);
  if (!K)
    return false;
  IsLast = K->second != VPPrivate::PrivateKind::NonLast;
  IsConditional = K->second == VPPrivate::PrivateKind::Conditional;
  return !(IsConditional && RegisterValue->getType()->isVectorTy());
}

void PrivateDescr::passToVPlan(VPlanVector *Plan, const VPLoop *L) {
  VPLoopEntityList *List = Plan->getOrCreateLoopEntities(L);
  // Has to come before the kind is chosen, since it rewrites IsLast and IsConditional. Conditional
  // is tested first below because such a private is also marked last.
  if (!updateKind(List))
    return;
  VPPrivate::PrivateKind K = IsConditional ? VPPrivate::PrivateKind::Conditional
                             : IsLast      ? VPPrivate::PrivateKind::Last
                                           : VPPrivate::PrivateKind::NonLast;
  if (Ctor || Dtor) {
    List->addNonPODPrivate(takeAliases(), K, IsExplicit, Ctor, Dtor, CopyAssign, IsF90, PrivType,
                           Memory, HIROperandIndex);
    return;
  }
  if (Tag != 0) {
    if (F90DVElementType)
      List->addF90DVPrivate(takeAliases(), K, IsExplicit, PrivType, Memory, MemOnly,
                            F90DVElementType, HIROperandIndex);
    else
      List->addPrivate(static_cast<VPPrivate::PrivateTag>(Tag), takeAliases(), K, IsExplicit,
                       PrivType, Memory, MemOnly, HIROperandIndex);
    return;
  }
  // A register value that belongs to a reduction is left to it, which works only if reductions
  // have been passed before privates.
  if (List->getReduction(RegisterValue))
    return;
  VPPrivate *P = List->addPrivate(RegisterValue, takeAliases(), K, IsExplicit, PrivType, Memory,
                                  MemOnly, HIROperandIndex);
  for (VPInstruction *U : UpdateVPInsts)
    List->linkValue(P, U);
}

//===----------------------------------------------------------------------===//
// Compress/expand idioms
//===----------------------------------------------------------------------===//

void CompressExpandIdiomDescr::clear() {
  VPEntityImportDescr::clear();
  Increments.clear();
  Stores.clear();
  Loads.clear();
  Indices.clear();
  TotalStride = 0;
  RecurrentPhi = nullptr;
  LiveIn = nullptr;
  LiveOut = nullptr;
  Incomplete = true;
}

// Walks back from an increment through adds and subscripts to the phis and stops there. The fields
// it fills persist between calls, so all increments of one idiom must agree on a single header
// phi, live-in and live-out; a second, different one makes it return false.
bool CompressExpandIdiomDescr::checkIncrement(VPInstruction *I, const VPLoop *L) {
  SmallVector<VPInstruction *, 8> Work{I};
  SmallPtrSet<VPInstruction *, 8> Seen{I};
  while (!Work.empty()) {
    VPInstruction *X = Work.pop_back_val();
    unsigned Op = X->getOpcode();
    if (Op == VPInstruction::Subscript || Op == Instruction::Add) {
      for (VPValue *Operand : X->operands())
        if (auto *OpI = dyn_cast<VPInstruction>(Operand); OpI && Seen.insert(OpI).second)
          Work.push_back(OpI);
      continue;
    }
    auto *Phi = dyn_cast<VPPHINode>(X);
    if (!Phi)
      continue;
    if (Phi->getParent() == L->getHeader()) {
      if (RecurrentPhi && RecurrentPhi != Phi)
        return false;
      RecurrentPhi = Phi;
    }
    for (VPValue *Operand : Phi->operands()) {
      // A phi operand from outside the loop is the live-in, while an inner phi that is live-out is
      // the live-out.
      if (L->isDefOutside(Operand)) {
        if (LiveIn && LiveIn != Operand)
          return false;
        LiveIn = Operand;
      } else if (auto *OpPhi = dyn_cast<VPPHINode>(Operand); OpPhi && L->isLiveOut(OpPhi)) {
        if (LiveOut && LiveOut != OpPhi)
          return false;
        LiveOut = OpPhi;
      }
    }
  }
  return true;
}

// One bad increment marks the whole entity list with an importing error, which buildLoweredPlanOf
// checks before lowering. Incomplete then stays true, so passToVPlan adds nothing.
void CompressExpandIdiomDescr::tryToCompleteByVPlan(VPlanVector *Plan, const VPLoop *L) {
  for (VPInstruction *I : Increments)
    if (!checkIncrement(I, L)) {
      Plan->getOrCreateLoopEntities(L)->setImportingError(
          VPLoopEntityList::InvalidCompressExpand);
      return;
    }
  Incomplete = false;
}

void CompressExpandIdiomDescr::passToVPlan(VPlanVector *Plan, const VPLoop *L) {
  if (Incomplete)
    return;
  Plan->getOrCreateLoopEntities(L)->addCompressExpandIdiom(RecurrentPhi, LiveIn, LiveOut,
                                                           TotalStride, Increments, Stores, Loads,
                                                           Indices);
}

} // namespace vpo
} // namespace llvm
