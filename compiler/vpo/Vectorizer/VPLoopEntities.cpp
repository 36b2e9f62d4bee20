//===- VPLoopEntities.cpp - Reductions, inductions and privates of a plan loop -===//

#include "Vectorizer/VPLoopEntities.h"

#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPBuilder.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/raw_ostream.h"

namespace llvm {
namespace vpo {

// Records which plan values of a loop make up its reductions, inductions, privates and
// compress/expand idioms, and answers questions about them. The plan holds one entity list per
// loop, made on first request. The add functions append an entity the list owns, and most of them
// then enter its plan values into lookup maps through linkValue and its memory through
// createMemDescFor. The searches, the analyses and the printer work from those maps and from the
// order in which values were linked. Explicit entities have to be registered before
// analyzeImplicitLastPrivates runs, because it skips values that a reduction or private already
// covers.
static cl::opt<bool> DumpEntities("vplan-entities-dump", cl::init(false), cl::Hidden,
                                  cl::desc("Print VPlan entities"));

//===----------------------------------------------------------------------===//
// Entities
//===----------------------------------------------------------------------===//

VPLoopEntity::~VPLoopEntity() {
  // Alias copies stay outside the plan until lowering places them; a copy
  // lowering put into a block of no plan goes with that block.
  SmallPtrSet<VPBasicBlock *, 2> OrphanBlocks;
  for (auto &Entry : Aliases) {
    VPInstruction *Copy = Entry.second.first;
    if (!Copy)
      continue;
    if (VPBasicBlock *BB = Copy->getParent()) {
      // Several copies can sit in the same planless block, so the block is collected in a set and
      // deleted once.
      if (!BB->getParent())
        OrphanBlocks.insert(BB);
      continue;
    }
    // This copy is in no block, so no block frees it. Its operands are released first so that they
    // do not keep a deleted user.
    Copy->dropAllReferences();
    delete Copy;
  }
  // The blocks go only after the walk is finished: deleting one earlier would free copies whose
  // parent the loop above still has to read.
  for (VPBasicBlock *BB : OrphanBlocks)
    delete BB;
}

// Only the plain form is named here; the derived reductions override this with their own suffix.
StringRef VPReduction::getNameSuffix() const { return isMinMax() ? "minmax.red" : "red"; }

// The result mixes two opcode ranges: min/max kinds give the plan's own opcodes, the others LLVM
// instruction opcodes. A kind without an operation gives 0, which is no LLVM opcode.
unsigned VPReduction::getReductionOpcode(RecurKind K) {
  switch (K) {
  case RecurKind::SMin:
    return VPInstruction::SMin;
  case RecurKind::SMax:
    return VPInstruction::SMax;
  case RecurKind::UMin:
    return VPInstruction::UMin;
  case RecurKind::UMax:
    return VPInstruction::UMax;
  case RecurKind::FMin:
    return VPInstruction::FMin;
  case RecurKind::FMax:
    return VPInstruction::FMax;
  case RecurKind::FMinimum:
    return VPInstruction::FMinimum;
  case RecurKind::FMaximum:
    return VPInstruction::FMaximum;
  case RecurKind::Add:
    return Instruction::Add;
  case RecurKind::Mul:
    return Instruction::Mul;
  case RecurKind::Or:
    return Instruction::Or;
  case RecurKind::And:
    return Instruction::And;
  case RecurKind::Xor:
    return Instruction::Xor;
  case RecurKind::FAdd:
  // A fused multiply-add accumulates through its addition; the product is just the value being
  // added, so the kind shares FAdd.
  case RecurKind::FMulAdd:
    return Instruction::FAdd;
  case RecurKind::FMul:
    return Instruction::FMul;
  case RecurKind::UserDefined:
    return Instruction::Call;
  case RecurKind::AnyOf:
    return Instruction::ICmp;
  case RecurKind::None:
    break;
  }
  return 0;
}

// The kind is computed from the position of SMin in RecurKind, whose order is SMin, SMax, UMin,
// UMax. ForLast adds 1 to choose a maximum, so the largest index wins, and an unsigned index adds
// 2. For example, unsigned with ForLast gives SMin + 1 + 2, which is UMax, and signed without
// ForLast stays SMin. The arithmetic depends on these four enumerators staying adjacent and in
// this order.
VPIndexReduction::VPIndexReduction(const VPReduction *Parent, VPValue *Start,
                                   VPInstruction *Exit, Type *RecurType, bool Signed,
                                   bool ForLast, bool IsLinearIndex, VPEntityAliasMap Aliases,
                                   std::optional<unsigned> HIRIndex, bool IsMemOnly)
    : VPReduction(Start, Exit,
                  static_cast<RecurKind>(static_cast<unsigned>(RecurKind::SMin) + (ForLast ? 1 : 0) +
                                         (Signed ? 0 : 2)),
                  FastMathFlags(), RecurType, Signed, std::move(Aliases), false, false, HIRIndex,
                  IsMemOnly, IndexReductionID),
      Parent(Parent), IsLinearIndex(IsLinearIndex) {}

// There is no separate type field: the start value carries the type, which is why addInduction
// makes a non-null start agree with the induction type. Without a start the answer is null.
Type *VPInduction::getAllocatedType() const { return Start ? Start->getType() : nullptr; }

VPCompressExpandIdiom::VPCompressExpandIdiom(VPPHINode *RecurrentPhi, VPValue *LiveIn,
                                             VPPHINode *LiveOut, int64_t TotalStride,
                                             ArrayRef<VPInstruction *> Increments,
                                             ArrayRef<VPLoadStoreInst *> Stores,
                                             ArrayRef<VPLoadStoreInst *> Loads,
                                             ArrayRef<VPInstruction *> Indices)
    : VPLoopEntity(CompressExpandID, false), RecurrentPhi(RecurrentPhi), LiveIn(LiveIn),
      LiveOut(LiveOut), TotalStride(TotalStride), Stores(Stores), Loads(Loads) {
  // The parameters hide the members of the same name, hence the explicit this. Inserting into a
  // SetVector drops repeated instructions and keeps first-seen order, so Increments.front() is the
  // first one passed in.
  this->Increments.insert_range(Increments);
  this->Indices.insert_range(Indices);
}

// The first increment stands for the whole idiom; with no increments there is no type to report.
Type *VPCompressExpandIdiom::getAllocatedType() const {
  return Increments.empty() ? nullptr : Increments.front()->getType();
}

//===----------------------------------------------------------------------===//
// The list
//===----------------------------------------------------------------------===//

void VPlanVector::LoopEntityListDeleter::operator()(VPLoopEntityList *List) const { delete List; }

// A pure lookup that gives null for a loop without a list, so asking does not create an empty one.
// The plan keeps ownership of the result.
VPLoopEntityList *VPlanVector::getLoopEntities(const VPLoop *L) const {
  auto It = LoopEntities.find(L);
  return It == LoopEntities.end() ? nullptr : It->second.get();
}

// The new list stores references to this plan and to L, so L has to outlive it. Later calls for
// the same loop return the same list.
VPLoopEntityList *VPlanVector::getOrCreateLoopEntities(const VPLoop *L) {
  auto &Slot = LoopEntities[L];
  if (!Slot)
    Slot.reset(new VPLoopEntityList(*this, *L));
  return Slot.get();
}

VPLoopEntityList::~VPLoopEntityList() = default;

std::string VPLoopEntityList::getImportErrorStr(ImportError) { return std::string(); }

// The raw pointer is taken before ownership moves into the vector. It stays valid when the vector
// grows, because growth moves the unique_ptr and not the entity, so maps and callers may hold on
// to it. The concrete type is returned to spare callers a cast.
template <typename EntityT>
EntityT *VPLoopEntityList::appendReduction(std::unique_ptr<EntityT> R) {
  EntityT *Raw = R.get();
  Reductions.push_back(std::move(R));
  return Raw;
}

template <typename EntityT>
EntityT *VPLoopEntityList::appendPrivate(std::unique_ptr<EntityT> P) {
  EntityT *Raw = P.get();
  Privates.push_back(std::move(P));
  return Raw;
}

// Chooses the concrete class from the optional arguments, then links the values and the memory.
// FurtherFlag reaches only the plain form; the dope-vector and scan forms are built with false in
// its place.
VPReduction *VPLoopEntityList::addReduction(
    VPInstruction *Linked, VPValue *Start, VPInstruction *Exit, RecurKind Kind, FastMathFlags FMF,
    Type *RecurType, bool Signed, VPEntityAliasMap Aliases,
    std::optional<InscanReductionKind> Scan, Type *F90DVElementType, bool IsComplex,
    bool FurtherFlag, std::optional<unsigned> HIRIndex, VPValue *Memory, bool IsMemOnly) {
  VPReduction *R;
  // The element type is tested before Scan, so when both are given the entity becomes a
  // dope-vector reduction and the scan kind is not recorded.
  if (F90DVElementType)
    R = appendReduction(std::make_unique<VPF90DVReduction>(
        F90DVElementType, Start, Exit, Kind, FMF, RecurType, Signed, std::move(Aliases),
        IsComplex, false, HIRIndex, IsMemOnly));
  else if (Scan)
    R = appendReduction(std::make_unique<VPInscanReduction>(*Scan, Start, Exit, Kind, FMF,
                                                            RecurType, Signed, std::move(Aliases),
                                                            IsComplex, false, HIRIndex, IsMemOnly));
  else
    R = appendReduction(std::make_unique<VPReduction>(Start, Exit, Kind, FMF, RecurType, Signed,
                                                      std::move(Aliases), IsComplex, FurtherFlag,
                                                      HIRIndex, IsMemOnly));
  // The order of linking is visible later: getRecurrentVPHINode and isMinMaxLastItem take the
  // first linked value that fits. Memory is registered in the descriptor maps only, so
  // getReduction does not find the entity by its address through this call.
  linkValue(R, Linked);
  linkValue(R, Exit);
  createMemDescFor(R, Memory);
  return R;
}

VPIndexReduction *VPLoopEntityList::addIndexReduction(
    VPInstruction *Linked, const VPReduction *Parent, VPValue *Start, VPInstruction *Exit,
    Type *RecurType, bool Signed, VPEntityAliasMap Aliases, bool ForLast, bool IsLinearIndex,
    std::optional<unsigned> HIRIndex, VPValue *Memory, bool IsMemOnly) {
  auto *R = appendReduction(std::make_unique<VPIndexReduction>(
      Parent, Start, Exit, RecurType, Signed, ForLast, IsLinearIndex, std::move(Aliases),
      HIRIndex, IsMemOnly));
  linkValue(R, Linked);
  linkValue(R, Exit);
  createMemDescFor(R, Memory);
  if (IsLinearIndex) {
    // The first linear index registered for a parent is kept. A later one is still owned by the
    // list and linked to its values, but getLinearIndex goes on returning the first.
    VPIndexReduction *&Slot = LinearIndices[Parent];
    if (!Slot)
      Slot = R;
  }
  return R;
}

// No plan value is linked here, since the object lives in memory and its constructor sets a null
// exit instruction. The entity is reached through its memory descriptor or by walking
// reductions(). The scan form is chosen when a scan kind is present.
VPLoopEntity *VPLoopEntityList::addUserDefinedReduction(
    Function *Combiner, Function *Initializer, Function *Ctor, Function *Dtor, VPValue *Start,
    FastMathFlags FMF, Type *RecurType, bool Signed, VPEntityAliasMap Aliases, VPValue *Memory,
    bool IsMemOnly, std::optional<InscanReductionKind> Scan, std::optional<unsigned> HIRIndex) {
  VPReduction *R;
  if (Scan)
    R = appendReduction(std::make_unique<VPUserDefinedScanReduction>(
        Scan, Combiner, Initializer, Ctor, Dtor, Start, FMF, RecurType, Signed,
        std::move(Aliases), HIRIndex, IsMemOnly));
  else
    R = appendReduction(std::make_unique<VPUserDefinedReduction>(
        Combiner, Initializer, Ctor, Dtor, Start, FMF, RecurType, Signed, std::move(Aliases),
        HIRIndex, IsMemOnly));
  createMemDescFor(R, Memory);
  return R;
}

VPLoopEntity *VPLoopEntityList::addInduction(
    VPInstruction *Linked, VPValue *Start, Type *InductionType, VPInduction::InductionKind Kind,
    VPValue *Step, int StepMultiplier, Type *StepType, const SCEV *StepSCEV, VPValue *StartConst,
    VPValue *EndConst, VPInstruction *Update, unsigned BinOpcode, VPEntityAliasMap Aliases,
    VPValue *Memory, bool IsMemOnly) {
  // A start of another type is replaced by an undef constant of the induction type, so
  // getAllocatedType reports that type. With an i32 start and an i64 induction type, the entity
  // holds an i64 undef. A null start stays null.
  if (Start && InductionType && Start->getType() != InductionType)
    Start = Plan.getVPConstant(UndefValue::get(InductionType));
  Inductions.push_back(std::make_unique<VPInduction>(Start, Kind, Step, StepMultiplier, StepType,
                                                     StepSCEV, StartConst, EndConst, Update,
                                                     BinOpcode, std::move(Aliases), IsMemOnly));
  VPInduction *I = Inductions.back().get();
  // Both the linked instruction and the update lead back to the induction, so a search such as
  // getLoopInduction can recognise it at whichever it meets first.
  linkValue(I, Linked);
  linkValue(I, Update);
  createMemDescFor(I, Memory);
  return I;
}

VPPrivate *VPLoopEntityList::addPrivate(VPInstruction *ExitInst, VPEntityAliasMap Aliases,
                                        VPPrivate::PrivateKind Kind, bool Explicit,
                                        Type *AllocatedType, VPValue *Memory, bool IsMemOnly,
                                        std::optional<unsigned> HIRIndex) {
  auto *P = appendPrivate(std::make_unique<VPPrivate>(ExitInst, std::move(Aliases), Kind, Explicit,
                                                      AllocatedType, IsMemOnly, HIRIndex));
  linkValue(P, ExitInst);
  // Unlike reductions, privates link their memory as a value too, so getPrivate answers for the
  // address as well as for the exit instruction.
  linkValue(P, Memory);
  createMemDescFor(P, Memory);
  return P;
}

// The tag form describes a private with no exit instruction, so its memory is the only value
// linked. If Memory is null, the private is owned by the list but no lookup map leads to it yet.
VPPrivate *VPLoopEntityList::addPrivate(VPPrivate::PrivateTag Tag, VPEntityAliasMap Aliases,
                                        VPPrivate::PrivateKind Kind, bool Explicit,
                                        Type *AllocatedType, VPValue *Memory, bool IsMemOnly,
                                        std::optional<unsigned> HIRIndex) {
  auto *P = appendPrivate(std::make_unique<VPPrivate>(Tag, std::move(Aliases), Kind, Explicit,
                                                      AllocatedType, IsMemOnly, HIRIndex));
  linkValue(P, Memory);
  createMemDescFor(P, Memory);
  return P;
}

VPPrivateNonPOD *VPLoopEntityList::addNonPODPrivate(VPEntityAliasMap Aliases,
                                                    VPPrivate::PrivateKind Kind, bool Explicit,
                                                    Function *Ctor, Function *Dtor,
                                                    Function *CopyAssign, bool IsF90,
                                                    Type *AllocatedType, VPValue *Memory,
                                                    std::optional<unsigned> HIRIndex) {
  // The constructor marks this form as memory-only and gives it the non-POD tag, so the caller
  // passes neither.
  auto *P = appendPrivate(std::make_unique<VPPrivateNonPOD>(
      std::move(Aliases), Kind, Explicit, Ctor, Dtor, CopyAssign, IsF90, AllocatedType, HIRIndex));
  linkValue(P, Memory);
  createMemDescFor(P, Memory);
  return P;
}

VPPrivateF90DV *VPLoopEntityList::addF90DVPrivate(VPEntityAliasMap Aliases,
                                                  VPPrivate::PrivateKind Kind, bool Explicit,
                                                  Type *AllocatedType, VPValue *Memory,
                                                  bool IsMemOnly, Type *ElementType,
                                                  std::optional<unsigned> HIRIndex) {
  // The constructor supplies the dope-vector tag and sets the F90 flag. ElementType describes the
  // data behind the dope vector, while AllocatedType is what getAllocatedType reports.
  auto *P = appendPrivate(std::make_unique<VPPrivateF90DV>(
      std::move(Aliases), Kind, Explicit, AllocatedType, IsMemOnly, ElementType, HIRIndex));
  linkValue(P, Memory);
  createMemDescFor(P, Memory);
  return P;
}

// Only appends the idiom. It links no values and registers no memory, so getCompressExpandIdiom
// finds it only after linkValue has been called with it.
VPCompressExpandIdiom *VPLoopEntityList::addCompressExpandIdiom(
    VPPHINode *RecurrentPhi, VPValue *LiveIn, VPPHINode *LiveOut, int64_t TotalStride,
    ArrayRef<VPInstruction *> Increments, ArrayRef<VPLoadStoreInst *> Stores,
    ArrayRef<VPLoadStoreInst *> Loads, ArrayRef<VPInstruction *> Indices) {
  CompressExpandIdioms.push_back(std::make_unique<VPCompressExpandIdiom>(
      RecurrentPhi, LiveIn, LiveOut, TotalStride, Increments, Stores, Loads, Indices));
  return CompressExpandIdioms.back().get();
}

void VPLoopEntityList::linkValue(VPLoopEntity *E, VPValue *V) {
  // A constant can be an operand of unrelated entities, so mapping it to one of them would give
  // misleading lookups. Accepting null lets callers pass optional values, such as a missing exit
  // or memory, without a test.
  if (!V || isa<VPConstant>(V))
    return;
  unsigned char ID = E->getID();
  // The family follows from ID ranges: 0 to 5 are reductions, 6 is an induction, 7 to 9 are
  // privates, and 10 falls through to compress/expand. The tests run in ascending order, so the
  // private test needs only its upper bound. A new ID has to fit these ranges, or its cast will be
  // to the wrong family.
  if (ID <= VPLoopEntity::UserDefinedScanReductionID)
    ReductionMap[V] = cast<VPReduction>(E);
  else if (ID == VPLoopEntity::InductionID)
    InductionMap[V] = cast<VPInduction>(E);
  else if (ID <= VPLoopEntity::PrivateF90DVID)
    PrivateMap[V] = cast<VPPrivate>(E);
  else
    CompressExpandMap[V] = cast<VPCompressExpandIdiom>(E);
  E->addLinkedVPValue(V);
}

void VPLoopEntityList::createMemDescFor(VPLoopEntity *E, VPValue *Memory) {
  if (!Memory)
    return;
  // Each entity has one descriptor, but several addresses may lead to it. After calls with A and
  // then B, both map to the same descriptor, whose Memory is still A. If two entities register the
  // same address, the later one owns the entry in MemoryMap. The descriptor is allocated
  // separately, so the raw pointer there survives rehashing of this map.
  auto &Slot = MemoryDescriptors[E];
  if (!Slot)
    Slot.reset(new VPLoopEntityMemoryDescriptor{E, Memory, false});
  MemoryMap[Memory] = Slot.get();
}

VPLoopEntityMemoryDescriptor *VPLoopEntityList::getMemoryDescriptor(const VPLoopEntity *E) const {
  auto It = MemoryDescriptors.find(E);
  return It == MemoryDescriptors.end() ? nullptr : It->second.get();
}

VPPHINode *VPLoopEntityList::getRecurrentVPHINode(const VPLoopEntity &E) const {
  VPBasicBlock *Header = Loop.getHeader();
  // Linked values may include PHIs that merge inside the body; only one in the header carries a
  // value from iteration to iteration. Null is a normal answer for an entity with no such PHI
  // linked.
  for (VPValue *V : E.getLinkedVPValues())
    if (auto *Phi = dyn_cast<VPPHINode>(V))
      if (Phi->getParent() == Header)
        return Phi;
  return nullptr;
}

// Being linked is not enough, since a PHI in the loop body can belong to a reduction too. P has to
// be the very PHI that stands for the recurrence.
bool VPLoopEntityList::isReductionPhi(const VPPHINode *P) const {
  const VPReduction *R = getReduction(P);
  return R && getRecurrentVPHINode(*R) == P;
}

const VPInduction *VPLoopEntityList::getLoopInduction() const {
  VPCmpInst *Cmp = Loop.getLatchComparison();
  if (!Cmp)
    return nullptr;
  // Work is a stack, so the operand pushed last is examined first and followed to its end. For a
  // latch comparison of %i.next with %n, an instruction %n and its operands are searched before
  // %i.next. The comparison itself is also tested. Visited ends the walk on cycles through PHIs.
  SmallVector<VPValue *, 4> Work{Cmp};
  SmallPtrSet<VPValue *, 4> Visited;
  while (!Work.empty()) {
    VPValue *V = Work.pop_back_val();
    if (const VPInduction *Ind = getInduction(V))
      return Ind;
    if (!Visited.insert(V).second)
      continue;
    if (auto *I = dyn_cast<VPInstruction>(V))
      for (VPValue *Op : I->operands())
        if (isa<VPInstruction>(Op))
          Work.push_back(Op);
  }
  return nullptr;
}

// The recorded pairs are applied in the order they were added. Clearing the list afterwards makes
// a repeated call do nothing.
void VPLoopEntityList::replaceDuplicateInductionPHIs() {
  for (auto &[Duplicate, Kept] : DuplicateInductionPHIs)
    Duplicate->replaceAllUsesWithInLoop(Kept, Loop);
  DuplicateInductionPHIs.clear();
}

//===----------------------------------------------------------------------===//
// Analyses over the list
//===----------------------------------------------------------------------===//

static bool isHeaderPhi(const VPValue *V, const VPLoop &L) {
  auto *Phi = dyn_cast<VPPHINode>(V);
  return Phi && Phi->getParent() == L.getHeader();
}

static bool isLoadLike(unsigned Opcode) {
  return Opcode == Instruction::Load || Opcode == VPInstruction::ExpandLoad ||
         Opcode == VPInstruction::ExpandLoadNonu;
}

/// The value of header PHI `P` reaches `I` only through merges: PHIs,
/// copies and selects whose condition is not part of the chain.
static bool checkLastPrivPhiUsers(const VPPHINode *P, const VPInstruction *I) {
  SmallVector<const VPValue *, 4> Work{P};
  SmallPtrSet<const VPValue *, 4> Visited{I};
  while (!Work.empty()) {
    const VPValue *X = Work.pop_back_val();
    if (X != I) {
      auto *XI = dyn_cast<VPInstruction>(X);
      if (!XI)
        return false;
      unsigned Op = XI->getOpcode();
      bool Merge = Op == Instruction::PHI || Op == VPInstruction::HIRCopy ||
                   (Op == Instruction::Select && !Visited.count(XI->getOperand(0)));
      if (!Merge)
        return false;
    }
    if (!Visited.insert(X).second)
      continue;
    for (VPUser *U : X->users()) {
      // A user that is not an instruction, such as an external use, means that the carried value
      // also leaves through something other than a merge.
      if (!isa<VPInstruction>(U))
        return false;
      Work.push_back(U);
    }
  }
  return true;
}

std::optional<std::pair<VPValue *, VPPrivate::PrivateKind>>
getPrivateKind(VPInstruction *I, const VPLoopEntityList &List) {
  const VPLoop &L = List.getLoop();
  using Result = std::pair<VPValue *, VPPrivate::PrivateKind>;
  // A header PHI holds the value from the previous iteration. It qualifies only when an induction
  // describes it, and it is then returned as the value to link to itself.
  if (isHeaderPhi(I, L)) {
    if (List.getInduction(I))
      return Result(I, VPPrivate::PrivateKind::Last);
    return std::nullopt;
  }
  VPPHINode *P = nullptr;
  for (VPUser *U : I->users())
    if (isHeaderPhi(U, L)) {
      P = cast<VPPHINode>(U);
      break;
    }
  if (!P) {
    SmallVector<VPValue *, 4> Work{I};
    SmallPtrSet<VPValue *, 4> Visited;
    while (!Work.empty()) {
      VPValue *X = Work.pop_back_val();
      if (isHeaderPhi(X, L) && !List.getInduction(X))
        return std::nullopt;
      if (!Visited.insert(X).second)
        continue;
      for (VPValue *Op : cast<VPInstruction>(X)->operands()) {
        auto *OpI = dyn_cast<VPInstruction>(Op);
        if (OpI && !isLoadLike(OpI->getOpcode()))
          Work.push_back(OpI);
      }
    }
    return Result(nullptr, VPPrivate::PrivateKind::Last);
  }
  if (I->getOpcode() != Instruction::PHI && I->getOpcode() != Instruction::Select)
    return std::nullopt;
  const VPLoopInfo *LI = List.getPlan().getVPLoopInfo();
  // Uses outside the plan and PHIs in the header of some loop are let through. Any other user
  // makes the private NonLast, and so does any PHI user when the plan has no loop information.
  for (VPUser *U : I->users()) {
    if (isa<VPExternalUse>(U))
      continue;
    auto *UPhi = dyn_cast<VPPHINode>(U);
    const VPLoop *UL = UPhi && LI ? LI->getLoopFor(UPhi->getParent()) : nullptr;
    if (!UL || UL->getHeader() != UPhi->getParent())
      return Result(nullptr, VPPrivate::PrivateKind::NonLast);
  }
  if (checkLastPrivPhiUsers(P, I))
    return Result(P, VPPrivate::PrivateKind::Conditional);
  return std::nullopt;
}

void VPLoopEntityList::analyzeImplicitLastPrivates() {
  for (VPBasicBlock *BB : Loop.blocks())
    for (VPInstruction &I : *BB) {
      // Values already covered by a reduction or a private are skipped, so this has to run after
      // those are registered.
      if (!Loop.isLiveOut(&I) || getReduction(&I) || getPrivate(&I))
        continue;
      // An induction delivers one live-out value itself: its update if that is live-out, otherwise
      // the first linked live-out instruction. Another live-out value of the same induction needs
      // a private. With both %i and %i.next live-out and %i.next the update, %i.next is skipped
      // and %i becomes a last private. With %i alone live-out, %i is the delivered value and is
      // skipped.
      if (const VPInduction *Ind = getInduction(&I)) {
        VPInstruction *X = Ind->getInductionBinOp();
        if (!X || !Loop.isLiveOut(X)) {
          X = nullptr;
          for (VPValue *V : Ind->getLinkedVPValues()) {
            auto *LI = dyn_cast<VPInstruction>(V);
            if (LI && Loop.isLiveOut(LI)) {
              X = LI;
              break;
            }
          }
        }
        if (X == &I)
          continue;
      }
      auto R = getPrivateKind(&I, *this);
      if (!R)
        continue;
      // A conditional last private of vector type is not registered here, so the value stays
      // without a private.
      if (R->second == VPPrivate::PrivateKind::Conditional && I.getType()->isVectorTy())
        continue;
      VPPrivate *P = addPrivate(&I, {}, R->second, false, I.getType(), nullptr, false,
                                std::nullopt);
      // For a conditional private this adds the header PHI, which lets getRecurrentVPHINode find
      // the recurrence. The null given for the other non-induction cases is ignored by linkValue.
      linkValue(P, R->first);
    }
}

static bool isMinKind(RecurKind K) {
  return K == RecurKind::SMin || K == RecurKind::UMin || K == RecurKind::FMin ||
         K == RecurKind::FMinimum;
}

// Decides what happens on a tie from the compare feeding the first linked select. It does not
// inspect the select's arms: the reduction kind tells which operand has to win, and the predicate
// then shows whether equality favours the new value. Without a linked select fed by a compare, the
// answer is false.
bool VPLoopEntityList::isMinMaxLastItem(const VPReduction &R) const {
  if (!R.isMinMax())
    return false;
  VPInstruction *Select = nullptr;
  for (VPValue *V : R.getLinkedVPValues()) {
    auto *I = dyn_cast<VPInstruction>(V);
    if (I && I->getOpcode() == Instruction::Select) {
      Select = I;
      break;
    }
  }
  if (!Select)
    return false;
  auto *Cmp = dyn_cast<VPCmpInst>(Select->getOperand(0));
  if (!Cmp)
    return false;
  bool Min = isMinKind(R.getRecurrenceKind());
  // Swapped means that the recurrence PHI is not the left operand, so the new value is assumed to
  // stand there. This includes the case where no recurrence PHI is linked.
  bool Swapped = Cmp->getOperand(0) != getRecurrentVPHINode(R);
  switch (Cmp->getPredicate()) {
  case CmpInst::FCMP_OGT:
  case CmpInst::FCMP_OLE:
  case CmpInst::FCMP_UGT:
  case CmpInst::FCMP_ULE:
  case CmpInst::ICMP_UGT:
  case CmpInst::ICMP_ULE:
  case CmpInst::ICMP_SGT:
  case CmpInst::ICMP_SLE:
    // For a minimum tested as phi > x, Min is true and Swapped is false, so the result is false: a
    // tie keeps the old value. Written as x <= phi, both are true and the result is true: a tie
    // takes the new one. A maximum tested as phi > x also gives true, since a tie fails the test
    // and x is selected.
    return !(Min ^ Swapped);
  case CmpInst::FCMP_OGE:
  case CmpInst::FCMP_OLT:
  case CmpInst::FCMP_UGE:
  case CmpInst::FCMP_ULT:
  case CmpInst::ICMP_UGE:
  case CmpInst::ICMP_ULT:
  case CmpInst::ICMP_SGE:
  case CmpInst::ICMP_SLT:
    // The mirrored predicates give the opposite answer. For a minimum, phi < x yields true,
    // because a tie fails the test and selects x, while x < phi yields false, because a tie keeps
    // phi.
    return Min ^ Swapped;
  // Equality and other predicates do not order the two values, so they say nothing about which one
  // wins.
  default:
    return false;
  }
}

//===----------------------------------------------------------------------===//
// Shared helpers
//===----------------------------------------------------------------------===//

static bool isCallLike(unsigned Opcode) {
  return Opcode == Instruction::Call || Opcode == VPInstruction::TransformLibraryCall;
}

// With no dimensions nothing is added to the base address, so the walks below treat such a
// subscript like a cast.
static bool isDimensionlessSubscript(const VPInstruction *I) {
  auto *S = dyn_cast<VPSubscriptInst>(I);
  return S && S->getNumDimensions() == 0;
}

VPValue *getPointerOperand(const VPInstruction &I) {
  switch (I.getOpcode()) {
  case Instruction::Load:
  case VPInstruction::ExpandLoad:
  case VPInstruction::ExpandLoadNonu:
  case Instruction::GetElementPtr:
  case VPInstruction::Subscript:
    return I.getOperand(0);
  case Instruction::Store:
  case VPInstruction::CompressStore:
  case VPInstruction::CompressStoreNonu:
    // A store has the stored value as operand 0 and the address as operand 1, unlike loads and
    // address computations.
    return I.getOperand(1);
  default:
    return nullptr;
  }
}

VPValue *getPtrThroughCast(VPValue *V) {
  while (auto *I = dyn_cast<VPInstruction>(V)) {
    unsigned Op = I->getOpcode();
    if (Op != Instruction::BitCast && Op != Instruction::AddrSpaceCast &&
        !isDimensionlessSubscript(I))
      break;
    V = I->getOperand(0);
  }
  return V;
}

VPValue *getLiveInOrConstOperand(const VPInstruction &I, const VPLoop &L) {
  // Operands are tried in order, so with several candidates the first is returned. Null means that
  // every operand is defined inside the loop.
  for (VPValue *Op : I.operands())
    if (isa<VPConstant>(Op) || L.isDefOutside(Op))
      return Op;
  return nullptr;
}

bool isUsedByInLoopCallOrStore(VPValue *V, const VPLoop &L, const VPEntityAliasMap &Aliases) {
  // The alias map leads from an outside value to its detached copy. The walk meets the copy as a
  // user and needs the way back, so the map is inverted here.
  DenseMap<const VPInstruction *, VPValue *> AliasKeys;
  for (const auto &Entry : Aliases)
    if (Entry.first && Entry.second.first)
      AliasKeys[Entry.second.first] = Entry.first;
  SmallVector<VPValue *, 4> Work{V};
  SmallPtrSet<VPValue *, 8> Seen{V};
  while (!Work.empty()) {
    VPValue *X = Work.pop_back_val();
    for (VPUser *User : X->users()) {
      auto *U = dyn_cast<VPInstruction>(User);
      if (!U)
        continue;
      // This test comes before the loop filter because alias copies are made outside the loop and
      // would be dropped by it. The copy itself has no uses in the loop; the loop uses the outside
      // value, so the search goes on from there.
      if (VPValue *Key = AliasKeys.lookup(U)) {
        if (Seen.insert(Key).second)
          Work.push_back(Key);
        continue;
      }
      if (!L.contains(U))
        continue;
      if (isDimensionlessSubscript(U)) {
        if (Seen.insert(U).second)
          Work.push_back(U);
        continue;
      }
      unsigned Op = U->getOpcode();
      // Only a store to the address counts; storing X as data does not. A call counts whichever
      // operand X is, since its effect on the memory is not examined.
      if ((Op == Instruction::Store && U->getOperand(1) == X) || isCallLike(Op))
        return true;
      // An address computed from X is followed one step: the direct users of the GEP or subscript
      // are tested, but not a further GEP built on it. X must be the base, not an index.
      if ((Op == Instruction::GetElementPtr || Op == VPInstruction::Subscript) &&
          U->getOperand(0) == X)
        for (VPUser *UU : U->users()) {
          auto *UI = dyn_cast<VPInstruction>(UU);
          if (!UI || !L.contains(UI))
            continue;
          if ((UI->getOpcode() == Instruction::Store && UI->getOperand(1) == U) ||
              isCallLike(UI->getOpcode()))
            return true;
        }
    }
  }
  return false;
}

void createLifetimeMarker(VPBuilder &Builder, VPlanVector &Plan, VPBasicBlock *Block, VPValue *M,
                          const AllocaInst *A, Intrinsic::ID ID) {
  // The markers take the pointer alone (pointers are opaque, so no cast);
  // a known constant size stays the condition under which one is made.
  if (!A || !M || !M->getType()->isPointerTy())
    return;
  // Declaring the intrinsic may add a function to the module, which needs a mutable pointer
  // although the alloca is const.
  Module *Mod = const_cast<Module *>(A->getModule());
  // The size is absent when the alloca's element count is not a constant. Such allocas and those
  // of scalable size get no marker.
  std::optional<TypeSize> Size = A->getAllocationSize(Mod->getDataLayout());
  if (!Size || Size->isScalable())
    return;
  VPBuilder::InsertPointGuard Guard(Builder);
  // An end marker goes just before the terminator of Block. A start marker goes where the builder
  // already stands, so the caller has to position it first. The guard restores the builder's
  // position in both cases.
  if (ID == Intrinsic::lifetime_end)
    Builder.setInsertPoint(Block->getTerminator());
  Function *Decl = Intrinsic::getOrInsertDeclaration(Mod, ID, {M->getType()});
  Builder.createCall(Decl, {M});
  (void)Plan;
}

//===----------------------------------------------------------------------===//
// Printing
//===----------------------------------------------------------------------===//

static void printValue(raw_ostream &OS, const VPValue *V) {
  if (!V) {
    OS << "none";
    return;
  }
  if (auto *C = dyn_cast<VPConstant>(V)) {
    C->getConstant()->printAsOperand(OS, true);
    return;
  }
  OS << '%' << V->getName();
}

// Prints the tail shared by reductions, inductions and privates. The memory and alias parts appear
// only when the entity has them, and an alias copy that is in no block is marked as detached.
static void printCommon(raw_ostream &OS, const VPLoopEntityList &List, const VPLoopEntity &E) {
  if (E.getIsMemOnly())
    OS << " memory-only";
  OS << " linked [";
  ListSeparator LS(", ");
  for (const VPValue *V : E.getLinkedVPValues()) {
    OS << LS;
    printValue(OS, V);
  }
  OS << "]";
  if (const VPLoopEntityMemoryDescriptor *D = List.getMemoryDescriptor(&E)) {
    OS << " memory ";
    printValue(OS, D->Memory);
  }
  if (!E.aliases().empty()) {
    OS << " aliases [";
    ListSeparator LS2(", ");
    for (const auto &Entry : E.aliases()) {
      OS << LS2;
      printValue(OS, Entry.first);
      OS << " -> " << Entry.second.first->getOpcodeName()
         << (Entry.second.first->getParent() ? "" : " detached");
    }
    OS << "]";
  }
}

// Kinds, opcodes and the import error are printed as their numeric enum values, so renumbering
// those enums changes the output. Entities appear in the order they were added within each family.
void printLoopEntities(raw_ostream &OS, const VPLoopEntityList &List) {
  OS << "  Entities of loop at " << List.getLoop().getHeader()->getName() << ":\n";
  for (const VPReduction &R : List.reductions()) {
    OS << "    reduction " << R.getNameSuffix() << " kind "
       << static_cast<unsigned>(R.getRecurrenceKind())
       << (R.isSigned() ? " signed" : " unsigned");
    if (R.getFastMathFlags().any()) {
      OS << " fmf";
      R.getFastMathFlags().print(OS);
    }
    OS << " type ";
    // A missing type leaves the field empty after its label instead of ending the line, so the
    // fields that follow keep their places.
    if (R.getRecurrenceType())
      R.getRecurrenceType()->print(OS);
    OS << " start ";
    printValue(OS, R.getRecurrenceStartValue());
    OS << " exit ";
    printValue(OS, R.getLoopExitInstr());
    if (auto *IR = dyn_cast<VPIndexReduction>(&R))
      OS << " parent " << (IR->getParentReduction() ? "set" : "none");
    printCommon(OS, List, R);
    OS << '\n';
  }
  for (const VPInduction &I : List.inductions()) {
    OS << "    induction kind " << static_cast<unsigned>(I.getKind()) << " start ";
    printValue(OS, I.getStartValue());
    OS << " step ";
    printValue(OS, I.getStep());
    // The step prints as "none" when there is no plan value for it; this suffix shows that it is
    // still known as a scalar-evolution expression.
    if (!I.getStep() && I.getStepSCEV())
      OS << " (scev)";
    OS << " multiplier " << I.getStepMultiplier() << " start-const ";
    printValue(OS, I.getStartConst());
    OS << " end-const ";
    printValue(OS, I.getEndConst());
    OS << " update ";
    printValue(OS, I.getInductionBinOp());
    OS << " opcode " << I.getInductionOpcode() << (I.needCloseForm() ? " close-form" : "")
       << (I.isIV() ? " iv" : "");
    printCommon(OS, List, I);
    OS << '\n';
  }
  for (const VPPrivate &P : List.privates()) {
    OS << "    private kind " << static_cast<unsigned>(P.getKind());
    if (std::optional<VPPrivate::PrivateTag> Tag = P.getTag())
      OS << " tag " << static_cast<unsigned>(*Tag);
    else {
      // Real tags start at 1, so 0 marks the exit-instruction form, the only one that has an exit
      // value to print.
      OS << " tag 0 exit ";
      printValue(OS, P.getExitInst());
    }
    OS << (P.isExplicit() ? " explicit" : " implicit") << " type ";
    if (P.getAllocatedType())
      P.getAllocatedType()->print(OS);
    printCommon(OS, List, P);
    OS << '\n';
  }
  for (const VPCompressExpandIdiom &C : List.compressExpandIdioms())
    OS << "    compress-expand stride " << C.getTotalStride() << '\n';
  OS << "    loop induction ";
  // The main induction is shown by its first linked value, which is the instruction passed as
  // Linked to addInduction unless that was null or a constant.
  const VPInduction *Main = List.getLoopInduction();
  if (Main && !Main->getLinkedVPValues().empty())
    printValue(OS, Main->getLinkedVPValues().front());
  else
    OS << "none";
  OS << "\n    import error " << static_cast<unsigned>(List.getImportingError()) << '\n';
}

} // namespace vpo
} // namespace llvm
