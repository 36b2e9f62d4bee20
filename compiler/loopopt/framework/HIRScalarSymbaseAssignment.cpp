//===- HIRScalarSymbaseAssignment.cpp - Symbases of scalar temps ----------===//

#include "framework/HIRScalarSymbaseAssignment.h"

#include "HLNodeUtils.h"
#include "framework/HIRLoopFormation.h"
#include "framework/HIRRegionIdentification.h"
#include "framework/HIRSCCFormation.h"
#include "framework/IRRegion.h"
#include "framework/ScopedScalarEvolution.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Metadata.h"

using namespace llvm;
using namespace llvm::loopopt;

// Gives the scalar values of each region their symbases and uses those numbers to mark what enters
// and leaves the region and its loops. For each region, run numbers the phi components and entry
// phis first; the walk over live-out instructions then finds those numbers. A value is looked up
// by the name in its live-in metadata first and through TempSymbases second. Both maps lead to a
// slot of BaseScalars, which only grows, so a symbase stays valid once given, though the scalar in
// its slot may change.
static constexpr unsigned FirstTempSymbase = 3;

bool HIRScalarSymbaseAssignment::isConstant(const Value *V) {
  // ConstantData covers undef, poison, zero aggregates, data arrays and
  // vectors, integers, floating-point values, target-none, null pointers
  // and none tokens; ConstantAggregate the array, structure and vector
  // constants.
  return isa<ConstantData>(V) || isa<ConstantAggregate>(V);
}

HIRScalarSymbaseAssignment::HIRScalarSymbaseAssignment(LoopInfo &LI, ScopedScalarEvolution &SE,
                                                       HIRRegionIdentification &RI,
                                                       HIRSCCFormation &SCCF,
                                                       HIRLoopFormation &LoopFormation,
                                                       HLNodeUtils &HNU)
    : LI(LI), SE(SE), RI(RI), SCCF(SCCF), LoopFormation(LoopFormation), HNU(HNU) {}

Value *HIRScalarSymbaseAssignment::getBaseScalar(unsigned Symbase) const {
  // The lower bound is tested first because the subtraction is unsigned and symbase 1 would wrap
  // to a huge index. With two base scalars, 3 and 4 are in range and 5 gives null.
  if (Symbase < FirstTempSymbase || Symbase - FirstTempSymbase >= BaseScalars.size())
    return nullptr;
  return const_cast<Value *>(BaseScalars[Symbase - FirstTempSymbase]);
}

// Opens a new slot without looking for an earlier one; that check is left to the caller. The third
// scalar lands in slot 2 and gets 2 + 3 = 5.
unsigned HIRScalarSymbaseAssignment::assignTempSymbase(const Value *V) {
  BaseScalars.push_back(V);
  const unsigned Symbase = BaseScalars.size() - 1 + FirstTempSymbase;
  insertTempSymbase(V, Symbase);
  return Symbase;
}

void HIRScalarSymbaseAssignment::insertTempSymbase(const Value *V, unsigned Symbase) {
  // A value keeps the first symbase entered for it; a second insertion changes nothing.
  TempSymbases.try_emplace(V, Symbase);
}

std::optional<StringRef> HIRScalarSymbaseAssignment::getInstMDString(const Instruction *I) {
  MDNode *MD = getHIRMetadata(I, HIRLiveKind::LiveIn);
  if (!MD || MD->getNumOperands() == 0)
    return std::nullopt;
  if (auto *S = dyn_cast_or_null<MDString>(MD->getOperand(0).get()))
    return S->getString();
  return std::nullopt;
}

const Value *HIRScalarSymbaseAssignment::traceSingleOperandPhis(const Value *V,
                                                                const IRRegion &Reg) {
  const Value *Cur = V;
  while (auto *Phi = dyn_cast<PHINode>(Cur)) {
    if (Phi->getNumIncomingValues() != 1)
      break;
    if (!Reg.containsBBlock(Phi->getParent()) && !getHIRMetadata(Phi, HIRLiveKind::Traceback))
      break;
    const Value *In = Phi->getIncomingValue(0);
    // Constants and arguments are not stepped into, so the result stays a phi, which has a block
    // and can carry metadata.
    if (!isa<Instruction>(In))
      break;
    Cur = In;
  }
  return Cur;
}

// One body serves lookup and creation: Assign decides whether an unknown value gets a new slot or
// 0. A named value is settled by its name alone and is not entered in TempSymbases here. Replacing
// the base scalar does not depend on Assign, so a plain lookup can cause it too.
unsigned HIRScalarSymbaseAssignment::getOrAssignScalarSymbaseImpl(const Value *V,
                                                                  const IRRegion &Reg,
                                                                  bool Assign,
                                                                  const Value **OldBase) {
  if (isConstant(V))
    return 1;
  // Tracing comes before the name is read, so a phi that just passes a value on takes the symbase
  // of that value.
  if (isa<PHINode>(V))
    V = traceSingleOperandPhis(V, Reg);
  if (auto *I = dyn_cast<Instruction>(V)) {
    if (std::optional<StringRef> Name = getInstMDString(I)) {
      auto It = NamedSymbases.find(*Name);
      if (It == NamedSymbases.end()) {
        if (!Assign)
          return 0;
        BaseScalars.push_back(V);
        const unsigned Symbase = BaseScalars.size() - 1 + FirstTempSymbase;
        NamedSymbases[*Name] = Symbase;
        return Symbase;
      }
      const unsigned Symbase = It->second;
      const Value *&Base = BaseScalars[Symbase - FirstTempSymbase];
      if (isa<PHINode>(Base))
        return Symbase;
      const auto *BaseInst = dyn_cast<Instruction>(Base);
      // A phi takes the slot over from a base that is not a phi, unless that base has live-out
      // metadata. The number does not move: a name with symbase 4 keeps it while slot 1 changes
      // from the copy to the phi.
      if (isa<PHINode>(V) && !(BaseInst && getHIRMetadata(BaseInst, HIRLiveKind::LiveOut))) {
        if (OldBase)
          *OldBase = Base;
        Base = V;
      }
      return Symbase;
    }
  }
  auto It = TempSymbases.find(V);
  if (It != TempSymbases.end() && It->second)
    return It->second;
  return Assign ? assignTempSymbase(V) : 0;
}

unsigned HIRScalarSymbaseAssignment::getScalarSymbase(const Value *V, const IRRegion &Reg) {
  return getOrAssignScalarSymbaseImpl(V, Reg, false, nullptr);
}

unsigned HIRScalarSymbaseAssignment::getOrAssignScalarSymbase(const Value *V, const IRRegion &Reg,
                                                              const Value **OldBase) {
  return getOrAssignScalarSymbaseImpl(V, Reg, true, OldBase);
}

const Instruction *
HIRScalarSymbaseAssignment::getOutermostLoopHeaderSCCPhi(const Instruction *I,
                                                         const IRRegion &Reg) const {
  // A root copy is an intrinsic call, so other instructions skip the scan over the components.
  auto *Call = dyn_cast<IntrinsicInst>(I);
  if (!Call)
    return I;
  for (auto It = SCCF.begin(&Reg), E = SCCF.end(&Reg); It != E; ++It)
    if (It->SubstitutableRoot == I)
      return It->Root;
  return I;
}

const Loop *HIRScalarSymbaseAssignment::getDeepestSCCLoop(const Instruction *I, const Loop *L,
                                                          const IRRegion &Reg) const {
  for (auto It = SCCF.begin(&Reg), E = SCCF.end(&Reg); It != E; ++It) {
    if (It->SubstitutableRoot != I)
      continue;
    if (It->Nodes.empty())
      return nullptr;
    const Loop *Deepest = LI.getLoopFor(It->Nodes.front()->getParent());
    for (const Instruction *N : drop_begin(It->Nodes)) {
      const Loop *NL = LI.getLoopFor(N->getParent());
      if (!NL)
        continue;
      // A loop also contains itself, so this step goes deeper or stays where it is.
      if (!Deepest || Deepest->contains(NL)) {
        Deepest = NL;
        continue;
      }
      // For loops that are not nested in each other, one that encloses L wins. With members in
      // siblings A and B and L inside B, the result moves from A to B, and a later member in A
      // does not move it back.
      auto Encloses = [&](const Loop *Outer) { return Outer && L && Outer->contains(L); };
      if (Encloses(NL) && !Encloses(Deepest))
        Deepest = NL;
    }
    return Deepest;
  }
  return nullptr;
}

HLLoop *HIRScalarSymbaseAssignment::findHLLoopOf(const Instruction *I) const {
  const Loop *L = LI.getLoopFor(I->getParent());
  return L ? LoopFormation.findHLLoop(L) : nullptr;
}

void HIRScalarSymbaseAssignment::addLiveOutUpTo(HLLoop *From, const HLLoop *Stop,
                                                unsigned Symbase) {
  // A null From adds nothing. Starting at level 3 with the level 1 ancestor as Stop, levels 3 and
  // 2 get the symbase.
  for (HLLoop *Lp = From; Lp && Lp != Stop; Lp = Lp->getParentLoop())
    Lp->addLiveOutTemp(Symbase);
}

/// The value flowing into the region through `Phi`: that of its first
/// incoming block outside the region (the first value for a region without
/// blocks); null when every incoming block is inside.
static const Value *getOutsideIncoming(const PHINode *Phi, const IRRegion &Reg) {
  if (Reg.getBBlocks().empty())
    return Phi->getNumIncomingValues() ? Phi->getIncomingValue(0) : nullptr;
  for (unsigned K = 0, E = Phi->getNumIncomingValues(); K != E; ++K)
    if (!Reg.containsBBlock(Phi->getIncomingBlock(K)))
      return Phi->getIncomingValue(K);
  return nullptr;
}

// Components go first, because numbering their members lets the second loop see which entry phis
// are already covered. Components with no SubstitutableRoot are skipped, and their entry phis are
// then handled one by one.
void HIRScalarSymbaseAssignment::populateRegionPhiLiveins(IRRegion &Reg) {
  for (auto It = SCCF.begin(&Reg), E = SCCF.end(&Reg); It != E; ++It) {
    const HIRSCCFormation::SCC &C = *It;
    if (!C.SubstitutableRoot)
      continue;
    unsigned Symbase;
    if (C.Root == C.SubstitutableRoot) {
      Symbase = getOrAssignScalarSymbase(C.Root, Reg);
    } else {
      // The slot holds the copy, not the root. Binding the root's name to the same symbase makes
      // later lookups by that name agree, unless the name is already bound.
      Symbase = assignTempSymbase(C.SubstitutableRoot);
      if (std::optional<StringRef> Name = getInstMDString(C.Root))
        NamedSymbases.try_emplace(*Name, Symbase);
    }
    bool LiveInRecorded = false;
    for (const Instruction *N : C.Nodes) {
      if (N != C.SubstitutableRoot)
        insertTempSymbase(N, Symbase);
      if (N != C.SubstitutableRoot && N != C.Root)
        populateLoopSCCPhiLiveouts(N, Symbase, Reg);
      auto *Phi = dyn_cast<PHINode>(N);
      if (LiveInRecorded || !Phi)
        continue;
      // All members share the symbase, so one live-in is recorded: the value from outside at the
      // first member phi that has one.
      if (const Value *In = getOutsideIncoming(Phi, Reg)) {
        Reg.addLiveInTemp(Symbase, In);
        LiveInRecorded = true;
      }
    }
  }
  for (PHINode &Phi : Reg.getEntryBBlock()->phis()) {
    // An entry phi known only by name is not in TempSymbases, so it still gets its live-in value
    // here.
    auto Found = TempSymbases.find(&Phi);
    if (Found != TempSymbases.end() && Found->second)
      continue;
    const unsigned Symbase = getOrAssignScalarSymbase(&Phi, Reg);
    if (const Value *In = getOutsideIncoming(&Phi, Reg))
      Reg.addLiveInTemp(Symbase, In);
  }
}

void HIRScalarSymbaseAssignment::populateRegionLiveouts(IRRegion &Reg) {
  for (const BasicBlock *BB : Reg.getBBlocks()) {
    for (const Instruction &I : *BB) {
      if (!HIRSCCFormation::isRegionLiveOut(&Reg, &I))
        continue;
      const unsigned Symbase = getOrAssignScalarSymbase(&I, Reg);
      Reg.addLiveOutTemp(Symbase, &I);
      populateLoopLiveouts(&I, Symbase, Reg);
      if (isa<PHINode>(I)) {
        // A phi whose trace ends outside the region has the symbase of that outside value, so the
        // same symbase must also be recorded as entering the region.
        const auto *Traced = dyn_cast<Instruction>(traceSingleOperandPhis(&I, Reg));
        if (Traced && Traced != &I && !Reg.containsBBlock(Traced->getParent()))
          Reg.addLiveInTemp(Symbase, Traced);
      }
    }
  }
}

void HIRScalarSymbaseAssignment::populateLoopLiveouts(const Instruction *I, unsigned Symbase,
                                                      const IRRegion &Reg) {
  HLLoop *H = findHLLoopOf(I);
  const Value *B = getBaseScalar(Symbase);
  // If the slot holds a SubstitutableRoot, the component's root is the one whose loop is compared.
  for (auto It = SCCF.begin(&Reg), E = SCCF.end(&Reg); It != E; ++It)
    if (It->SubstitutableRoot == B) {
      B = It->Root;
      break;
    }
  if (I != B) {
    const auto *BI = dyn_cast<Instruction>(B);
    HLLoop *BaseLoop = BI ? findHLLoopOf(BI) : nullptr;
    if (!BaseLoop)
      return;
    if (!H || H->getNestingLevel() < BaseLoop->getNestingLevel())
      H = BaseLoop;
  }
  addLiveOutUpTo(H, nullptr, Symbase);
  if (isa<PHINode>(I))
    handleLoopExitLiveoutPhi(I, Symbase);
}

void HIRScalarSymbaseAssignment::handleLoopExitLiveoutPhi(const Instruction *I,
                                                          unsigned Symbase) {
  const auto *Phi = cast<PHINode>(I);
  const Loop *PhiLoop = LI.getLoopFor(Phi->getParent());
  const HLLoop *Stop = PhiLoop ? LoopFormation.findHLLoop(PhiLoop) : nullptr;
  // Each predecessor in another loop brings the value out of that loop. For a phi at level 1
  // reached from level 3, levels 3 and 2 are marked here, and the phi's own loop is left to the
  // caller.
  for (const BasicBlock *In : Phi->blocks()) {
    const Loop *InLoop = LI.getLoopFor(In);
    if (!InLoop || InLoop == PhiLoop)
      continue;
    addLiveOutUpTo(LoopFormation.findHLLoop(InLoop), Stop, Symbase);
  }
}

void HIRScalarSymbaseAssignment::populateLoopSCCPhiLiveouts(const Instruction *N,
                                                            unsigned Symbase,
                                                            const IRRegion &Reg) {
  const auto *Phi = dyn_cast<PHINode>(N);
  if (!Phi)
    return;
  const Loop *NL = LI.getLoopFor(Phi->getParent());
  HLLoop *H = NL ? LoopFormation.findHLLoop(NL) : nullptr;
  if (!H)
    return;
  // A single-input phi outside the loop of its traced value carries the temp out of that loop, so
  // the loops below the phi's own loop are marked.
  if (Phi->getNumIncomingValues() == 1) {
    const auto *Traced = dyn_cast<Instruction>(traceSingleOperandPhis(Phi, Reg));
    const Loop *TL = Traced ? LI.getLoopFor(Traced->getParent()) : nullptr;
    if (TL && TL != NL)
      addLiveOutUpTo(LoopFormation.findHLLoop(TL), H, Symbase);
    return;
  }
  // Of the phis with several inputs, one in a loop header marks just its own loop, and one
  // elsewhere marks nothing.
  if (NL->getHeader() == Phi->getParent())
    H->addLiveOutTemp(Symbase);
}

void HIRScalarSymbaseAssignment::run() {
  F = &HNU.getFunction();
  (void)SE;
  (void)RI;
  // Live-outs rely on the component symbases, so the order of the two calls matters. The maps are
  // kept between regions, so a later region finds values and names that an earlier one entered.
  for (HLRegion *Reg : HNU.getHIRRange()) {
    populateRegionPhiLiveins(Reg->getIRRegion());
    populateRegionLiveouts(Reg->getIRRegion());
  }
}
