//===- VPLoopEntitiesConverter.cpp - Legality lists to import descriptors -===//

#include "Vectorizer/VPLoopEntitiesConverter.h"

#include "OptReport.h"
#include "Utils/VPOAnalysisUtils.h"
#include "Vectorizer/VPlanHCFGBuilder.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPExternalValues.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/ScalarEvolutionExpressions.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/MathExtras.h"

namespace llvm {
namespace vpo {

namespace {

// Returns null both for a null `V` and when the builder's operand is not a VPInstruction, for
// example a constant. Callers that append to a list therefore test the result first, while those
// that fill a single field store the null.
VPInstruction *instructionOf(VPlanHCFGBuilder &B, Value *V) {
  return V ? dyn_cast<VPInstruction>(B.getOrCreateVPOperand(V)) : nullptr;
}

// Unlike `instructionOf`, this accepts whatever operand the builder returns, so starts, steps and
// memory may be constants or external definitions. Null passes through, which lets optional
// descriptor fields be converted without a test at the call.
VPValue *valueOf(VPlanHCFGBuilder &B, Value *V) {
  return V ? B.getOrCreateVPOperand(V) : nullptr;
}

/// The induction kind and update opcode a value of type `T` advances with.
std::pair<VPInduction::InductionKind, unsigned> kindAndOpcodeFor(Type *T) {
  // Only integers and pointers are tested. Everything else falls through to the floating-point
  // kind, so a caller that may hold another type has to check it itself.
  if (T->isIntegerTy())
    return {InductionDescriptor::IK_IntInduction, Instruction::Add};
  if (T->isPointerTy())
    return {InductionDescriptor::IK_PtrInduction, Instruction::GetElementPtr};
  return {InductionDescriptor::IK_FpInduction, Instruction::FAdd};
}

} // namespace

//===----------------------------------------------------------------------===//
// Loop mapper
//===----------------------------------------------------------------------===//

Loop2VPLoopMapper::Loop2VPLoopMapper(const Loop *L, const VPlanVector *Plan) {
  // A block heads at most one loop, so the header is enough to pair an IR loop with its plan
  // counterpart. The first walk indexes `L` and its whole nest, and the second looks up each plan
  // loop by the original block of its header.
  DenseMap<const BasicBlock *, const Loop *> HeaderToLoop;
  SmallVector<const Loop *, 4> Work{L};
  while (!Work.empty()) {
    const Loop *X = Work.pop_back_val();
    HeaderToLoop[X->getHeader()] = X;
    Work.append(X->begin(), X->end());
  }
  VPLoopInfo *VPLI = Plan->getVPLoopInfo();
  // A plan without loops leaves `Map` empty.
  if (!VPLI || VPLI->empty())
    return;
  // The walk starts from the first top-level plan loop and reaches the others through their
  // parents.
  SmallVector<VPLoop *, 4> PlanLoops{*VPLI->begin()};
  while (!PlanLoops.empty()) {
    VPLoop *VPL = PlanLoops.pop_back_val();
    // Subloops are queued before the lookup, so a plan loop with no IR counterpart is skipped
    // without losing the loops nested in it.
    PlanLoops.append(VPL->begin(), VPL->end());
    const Loop *Src = HeaderToLoop.lookup(VPL->getHeader()->getOriginalBB());
    if (!Src)
      continue;
    Map[Src] = VPL;
    if (MDNode *LoopID = Src->getLoopID())
      if (OptReport R = OptReport::findOptReportInLoopID(LoopID))
        VPL->setOptReport(R);
  }
}

//===----------------------------------------------------------------------===//
// Memory aliases
//===----------------------------------------------------------------------===//

bool VPEntityConverterBase::collectMultiopAliases(const Instruction *I, ChainSet &Chain) {
  // Follows an address through integer arithmetic and records in `Chain` the instructions that
  // lead to a memory access, a call or a conversion back to a pointer. The result tells the caller
  // whether `I` is on such a path. An instruction already recorded answers at once, so shared
  // subexpressions are not walked again from there.
  if (Chain.count(I))
    return true;
  if (isa<LoadInst>(I) || isa<StoreInst>(I) || isa<InvokeInst>(I) || isa<CallInst>(I)) {
    Chain.insert(I);
    return true;
  }
  // A cast back to a pointer counts whatever its users do, so their results are ignored. The walk
  // goes on only to record what the new pointer feeds.
  if (isa<IntToPtrInst>(I)) {
    Chain.insert(I);
    for (const User *U : I->users())
      if (auto *UI = dyn_cast<Instruction>(U))
        collectMultiopAliases(UI, Chain);
    return true;
  }
  // Opcodes from `Add` to `Xor` are the binary operators. PHIs are not included, so an integer
  // value cycling through a PHI ends the walk here instead of recursing forever.
  bool IntegerStep =
      (I->getOpcode() >= Instruction::Add && I->getOpcode() <= Instruction::Xor) || isa<CastInst>(I);
  if (!IntegerStep)
    return false;
  // All users are visited even after one has succeeded, because each call may add further
  // instructions to `Chain`. For `ptrtoint`, `add 8`, `inttoptr`, the add is recorded since its
  // user, the `inttoptr`, returns true.
  bool Carries = false;
  for (const User *U : I->users())
    if (auto *UI = dyn_cast<Instruction>(U))
      Carries |= collectMultiopAliases(UI, Chain);
  if (Carries)
    Chain.insert(I);
  return Carries;
}

// Tells whether `I` passes an address on. For a `ptrtoint` it also has a side effect: the integer
// chain behind it is put into `Chain`, so that later queries on those adds and casts succeed
// through `Chain.count`.
bool VPEntityConverterBase::isAliasingInstOrInstChain(const Instruction *I, ChainSet &Chain) {
  if (isa<GetElementPtrInst>(I) || isa<BitCastInst>(I) || isa<AddrSpaceCastInst>(I) ||
      isa<PHINode>(I) || isa<SelectInst>(I) || Chain.count(I))
    return true;
  if (isa<PtrToIntInst>(I)) {
    for (const User *U : I->users())
      if (auto *UI = dyn_cast<Instruction>(U))
        collectMultiopAliases(UI, Chain);
    Chain.insert(I);
    return true;
  }
  return false;
}

// Depth-first search from `I` over its users for one inside the loop. Users outside the loop are
// followed only if they carry the address, or are loads when `AliasThroughLoads` is set.
bool VPEntityConverterBase::AliasesWithinLoopImpl(const Instruction *I,
                                                  SmallPtrSetImpl<const Value *> &Visited,
                                                  ChainSet &Chain, bool AliasThroughLoads) {
  // PHIs can make the use graph cyclic. A node seen before adds nothing new, so false ends the
  // cycle without hiding a path that another branch finds.
  if (!Visited.insert(I).second)
    return false;
  const Loop *L = Builder.getLoop();
  for (const User *U : I->users()) {
    auto *UI = dyn_cast<Instruction>(U);
    if (!UI)
      continue;
    if (L->contains(UI))
      return true;
    if ((isAliasingInstOrInstChain(UI, Chain) || (AliasThroughLoads && isa<LoadInst>(UI))) &&
        AliasesWithinLoopImpl(UI, Visited, Chain, AliasThroughLoads))
      return true;
  }
  return false;
}

// Finds address computations outside the loop that derive from `Memory` and are used, directly or
// through further aliases, inside it. Each gets an entry in `D.MemoryAliases` from its external
// definition to a detached copy and the IR instruction. For a GEP of `Memory` before the loop
// whose result is loaded in the loop, the GEP is recorded and the load is not.
void VPEntityConverterBase::collectMemoryAliases(VPEntityImportDescr &D, Value *Memory,
                                                 bool AliasThroughLoads) {
  const Loop *L = Builder.getLoop();
  SetVector<Value *> Work;
  Work.insert(Memory);
  SmallPtrSet<const Instruction *, 16> Visited;
  ChainSet Chain;
  while (!Work.empty()) {
    Value *W = Work.pop_back_val();
    for (User *User : W->users()) {
      auto *U = dyn_cast<Instruction>(User);
      if (!U || Visited.count(U) || VPOAnalysisUtils::isOpenMPDirective(U))
        continue;
      Visited.insert(U);
      bool Candidate = isa<GetElementPtrInst>(U) || isa<BitCastInst>(U) ||
                       isa<AddrSpaceCastInst>(U) || isa<PHINode>(U) || isa<SelectInst>(U) ||
                       Chain.count(U) || (AliasThroughLoads && isa<LoadInst>(U));
      // The integer chain has to be collected when the `ptrtoint` is met: its users are judged by
      // `Chain.count`, and would otherwise not qualify as candidates when their turn comes.
      if (isa<PtrToIntInst>(U)) {
        for (const llvm::User *UU : U->users())
          if (auto *UUI = dyn_cast<Instruction>(UU))
            collectMultiopAliases(UUI, Chain);
        Chain.insert(U);
        Candidate = true;
      }
      // Instructions in the loop end the walk, since only definitions outside it need an entry.
      if (!Candidate || L->contains(U))
        continue;
      bool Reaches = false;
      // `Seen` is shared by all users of `U`, as a node that failed to reach the loop for one user
      // fails for the next as well, but it starts empty for each new `U`.
      SmallPtrSet<const Value *, 8> Seen;
      for (const llvm::User *UU : U->users()) {
        auto *UUI = dyn_cast<Instruction>(UU);
        if (!UUI)
          continue;
        if (L->contains(UUI) ||
            ((isAliasingInstOrInstChain(UUI, Chain) ||
              (AliasThroughLoads && isa<LoadInst>(UUI))) &&
             AliasesWithinLoopImpl(UUI, Seen, Chain, AliasThroughLoads))) {
          Reaches = true;
          break;
        }
      }
      if (!Reaches)
        continue;
      VPValue *Outside = Builder.getOrCreateVPOperand(U);
      // Only values the plan sees as external definitions are recorded, and each only once. The
      // check comes before `Work.insert`, so the users of a rejected value are not walked from
      // here.
      if (!isa<VPExternalDef>(Outside) || D.MemoryAliases.count(Outside))
        continue;
      // Queued so that aliases of this alias are found too, for example a bitcast of a GEP of
      // `Memory`.
      Work.insert(U);
      VPInstruction *Copy = Builder.createDetachedVPInstruction(U);
      if (Copy)
        D.MemoryAliases[Outside] = {Copy, U};
    }
  }
}

//===----------------------------------------------------------------------===//
// List converters
//===----------------------------------------------------------------------===//

void ReductionListCvt::operator()(ReductionDescr &D,
                                  const std::pair<PHINode *, RecurrenceDescriptor> &E) {
  const RecurrenceDescriptor &RD = E.second;
  D.ReductionPhi = instructionOf(Builder, E.first);
  D.Start = valueOf(Builder, RD.getRecurrenceStartValue());
  D.LoopExit = instructionOf(Builder, RD.getLoopExitInstr());
  // A recurrence kind with no counterpart becomes `RecurKind::None` instead of failing the import.
  D.Kind = convertRecurKind(RD.getRecurrenceKind(), RD.getFastMathFlags()).value_or(RecurKind::None);
  D.RecurType = RD.getRecurrenceType();
  D.Signed = RD.isSigned();
}

void ExplicitReductionListCvt::operator()(
    ReductionDescr &D, const std::pair<PHINode *, LegalityLLVM::ExplicitReductionDescr> &E) {
  const LegalityLLVM::ExplicitReductionDescr &R = E.second;
  D.ReductionPhi = instructionOf(Builder, E.first);
  D.Start = valueOf(Builder, R.Start);
  // The exit goes into `UpdateVPInsts`, not `LoopExit`, and is left out when it has no
  // VPInstruction, so the list holds no nulls.
  if (VPInstruction *Exit = instructionOf(Builder, R.Exit))
    D.UpdateVPInsts.push_back(Exit);
  D.Kind = R.Kind;
  D.RecurType = R.RecurType;
  D.Signed = R.IsSigned;
  D.Memory = valueOf(Builder, R.Var);
  D.InscanKind = R.Scan;
}

void InMemoryReductionListCvt::operator()(
    ReductionDescr &D, const std::pair<Value *, LegalityLLVM::InMemoryReductionDescr> &E) {
  const LegalityLLVM::InMemoryReductionDescr &R = E.second;
  if (VPInstruction *Update = instructionOf(Builder, R.UpdateInst))
    D.UpdateVPInsts.push_back(Update);
  D.F90DVElementType = R.F90DVElementType;
  // Casts and then one GEP are peeled off, so that `Start`, `Memory` and the alias search all
  // refer to the base. For a reduction on a GEP into `%arr`, that is `%arr` itself.
  Value *M = E.first->stripPointerCasts();
  if (auto *GEP = dyn_cast<GetElementPtrInst>(M))
    M = GEP->getPointerOperand();
  D.Start = D.Memory = valueOf(Builder, M);
  D.Kind = R.Kind;
  D.RecurType = R.ElementType;
  D.InscanKind = R.Scan;
  D.IsComplex = R.IsComplex;
  D.Signed = false;
  // With an F90 element type the data is reached through a pointer loaded from the variable, so
  // the search must follow loads as well.
  collectMemoryAliases(D, M, R.F90DVElementType != nullptr);
}

void UDRListCvt::operator()(ReductionDescr &D, const std::unique_ptr<RedDescrUDR<Value>> &E) {
  D.Start = D.Memory = valueOf(Builder, E->getRef());
  D.Kind = E->getRecurKind();
  D.RecurType = E->getElementType();
  D.Combiner = E->getCombiner();
  D.Initializer = E->getInitializer();
  D.Ctor = E->getCtor();
  D.Dtor = E->getDtor();
  D.InscanKind = E->getScanKind();
  D.Signed = false;
  collectMemoryAliases(D, E->getRef(), false);
}

// Converts a register induction. The start and step come from the descriptor, while the constant
// start and end are worked out separately with scalar evolution and stay unset whenever a
// condition for them fails.
void InductionListCvt::operator()(InductionDescr &D,
                                  const std::pair<PHINode *, InductionDescriptor> &E) {
  PHINode *Phi = E.first;
  const InductionDescriptor &ID = E.second;
  D.InductionPhi = instructionOf(Builder, Phi);
  D.Kind = ID.getKind();
  D.Start = valueOf(Builder, ID.getStartValue());
  D.StartType = ID.getStartValue() ? ID.getStartValue()->getType() : nullptr;

  // A constant or unknown SCEV wraps an IR value that can become an operand. Any other expression
  // has no such value, so for pointer inductions the SCEV itself is kept along with its type.
  const SCEV *Step = ID.getStep();
  Value *StepValue = nullptr;
  if (auto *C = dyn_cast_if_present<SCEVConstant>(Step))
    StepValue = C->getValue();
  else if (auto *U = dyn_cast_if_present<SCEVUnknown>(Step))
    StepValue = U->getValue();
  if (StepValue) {
    D.Step = valueOf(Builder, StepValue);
  } else if (Step && D.Kind == InductionDescriptor::IK_PtrInduction) {
    D.StepSCEV = Step;
    D.StepType = Step->getType();
  }

  if (Instruction *BinOp = ID.getInductionBinOp()) {
    D.UpdateInst = instructionOf(Builder, BinOp);
    // Zero marks that the update is given by `UpdateInst`. Without a binary operator, kind and
    // opcode are derived from the PHI's type instead, replacing the kind set above.
    D.Opcode = 0;
  } else {
    auto [Kind, Opcode] = kindAndOpcodeFor(Phi->getType());
    D.Kind = Kind;
    D.Opcode = Opcode;
  }

  // `getSCEV` may only be called on types it supports, so both incoming values are checked first.
  // This also keeps floating-point PHIs out.
  if (SE && Phi->getNumIncomingValues() == 2 && SE->isSCEVable(Phi->getIncomingValue(0)->getType()) &&
      SE->isSCEVable(Phi->getIncomingValue(1)->getType())) {
    const SCEV *S0 = SE->getSCEV(Phi->getIncomingValue(0));
    const SCEV *S1 = SE->getSCEV(Phi->getIncomingValue(1));
    // The incoming value that is an add recurrence is taken as the one from the latch, and the
    // other as the start. For a counter from 0 by 1 the two are `{1,+,1}` and `0`, in either
    // order.
    const SCEVAddRecExpr *Rec = dyn_cast<SCEVAddRecExpr>(S1);
    const SCEV *StartS = S0;
    if (!Rec) {
      Rec = dyn_cast<SCEVAddRecExpr>(S0);
      StartS = S1;
    }
    auto *StartC = dyn_cast<SCEVConstant>(StartS);
    auto *PhiTy = dyn_cast<IntegerType>(Phi->getType());
    if (Rec && StartC && PhiTy) {
      APInt StartV = StartC->getAPInt().sextOrTrunc(PhiTy->getBitWidth());
      D.StartConst = Plan->getVPConstant(StartV);
      unsigned TC = SE->getSmallConstantMaxTripCount(Rec->getLoop());
      auto *StepC = dyn_cast_if_present<SCEVConstant>(Step);
      // A trip count of zero means that no constant maximum is known, so no end value is set.
      if (TC && StepC) {
        // The readers take the end value as a bound of every value the
        // counter takes, which it is only when the counter does not wrap on
        // the way. The sum is computed wide enough for any trip count and
        // kept when it fits the counter, read with the sign or, for a
        // counter that steps up, without.
        unsigned W = PhiTy->getBitWidth(), Wide = W + 64;
        // Example for an `i8` counter from 0 by 1 with a count of 200: the sums are 72 bits wide,
        // 200 does not fit signed `i8` but fits unsigned, so the end is kept. With a count of 256
        // neither reading fits and `EndConst` stays unset. From 0 by -1 with a count of 10, the
        // signed sum -10 fits.
        APInt StepV = StepC->getAPInt().sextOrTrunc(W);
        APInt Count(Wide, TC);
        APInt SignedEnd = StartV.sext(Wide) + StepV.sext(Wide) * Count;
        APInt UnsignedEnd = StartV.zext(Wide) + StepV.zext(Wide) * Count;
        if (SignedEnd.isSignedIntN(W))
          D.EndConst = Plan->getVPConstant(SignedEnd.trunc(W));
        else if (!StepV.isNegative() && UnsignedEnd.isIntN(W))
          D.EndConst = Plan->getVPConstant(UnsignedEnd.trunc(W));
      }
    }
  }
  D.Memory = nullptr;
}

// Converts a linear variable that lives in memory, so there is no PHI and `Start` and `Memory` are
// the same operand. A step that cannot be represented sets `StepOverflow` and returns early,
// before the aliases are collected.
void LinearListCvt::operator()(InductionDescr &D,
                               const std::pair<Value *, LegalityLLVM::LinearDescr> &E) {
  const LegalityLLVM::LinearDescr &Lin = E.second;
  D.InductionPhi = nullptr;
  D.Start = D.Memory = valueOf(Builder, E.first);
  auto [Kind, Opcode] = kindAndOpcodeFor(Lin.ElementType);
  D.Kind = Kind;
  D.Opcode = Opcode;
  D.StartType = D.StepType = Lin.ElementType;
  const DataLayout &DL = Plan->getModule()->getDataLayout();
  bool IsPointer = Lin.ElementType->isPointerTy();
  // Pointer steps count elements and are scaled to bytes: a step of 2 over an 8-byte pointee gives
  // 16. Other types use a factor of 1.
  uint64_t ElementSize =
      IsPointer && Lin.PointeeType ? DL.getTypeAllocSize(Lin.PointeeType).getFixedValue() : 1;
  if (auto *C = dyn_cast_if_present<ConstantInt>(Lin.Step)) {
    // The whole 64-bit product, and only when it fits the step's type: a
    // wrapped step would give the lanes wrong values and addresses.
    IntegerType *StepTy =
        IsPointer ? cast<IntegerType>(DL.getIntPtrType(Lin.ElementType))
                  : dyn_cast<IntegerType>(Lin.ElementType);
    int64_t Product = 0;
    // The width test must come first, because `getSExtValue` asserts on values that need more than
    // 64 bits.
    bool Overflow = C->getValue().getSignificantBits() > 64 ||
                    MulOverflow(C->getSExtValue(), static_cast<int64_t>(ElementSize), Product);
    // The range is signed: a step of 200 for an `i8` element is refused, as `i8` ends at 127.
    // Types of 64 bits or more hold any `int64_t` product.
    if (!Overflow && StepTy && StepTy->getBitWidth() < 64)
      Overflow = !isIntN(StepTy->getBitWidth(), Product);
    // A floating-point linear steps by the integer's value in its own type.
    bool IsFP = !StepTy && Lin.ElementType->isFloatingPointTy();
    // Element types that are neither integer, pointer nor floating point have no constant to build
    // and take the same exit.
    if (Overflow || !(StepTy || IsFP)) {
      // Without start and memory the descriptor completes to nothing; the
      // loop is refused, since its lanes would all see the start.
      StepOverflow = true;
      D.Start = D.Memory = nullptr;
      D.IsLinear = true;
      return;
    }
    D.Step = IsFP ? Plan->getVPConstant(ConstantFP::get(Lin.ElementType, double(Product)))
                  : Plan->getVPConstant(APInt(StepTy->getBitWidth(),
                                              static_cast<uint64_t>(Product), /*isSigned=*/true));
  } else if (Lin.Step) {
    // A step known only at run time cannot be scaled here. It is kept as it is, in its own type,
    // and the element size is passed on in `StepMultiplier`.
    D.Step = valueOf(Builder, Lin.Step);
    if (IsPointer) {
      D.StepType = Lin.Step->getType();
      // `StepMultiplier` is an `int`, so a larger element size would be cut by the cast below.
      if (ElementSize > static_cast<uint64_t>(INT32_MAX)) {
        StepOverflow = true;
        D.Start = D.Memory = D.Step = nullptr;
        D.IsLinear = true;
        return;
      } else {
        D.StepMultiplier = static_cast<int>(ElementSize);
      }
    }
  }
  D.UpdateInst = nullptr;
  D.IsLinear = true;
  D.IsIV = Lin.IsIV;
  collectMemoryAliases(D, E.first, false);
}

// Converts a private variable. Its type, helper functions and alias handling depend on which kind
// of `PrivDescr` legality made, and the kind must be tested before each downcast.
void PrivatesListCvt::operator()(
    PrivateDescr &D, const std::pair<const Value *, std::unique_ptr<PrivDescr<Value>>> &E) {
  const PrivDescr<Value> &P = *E.second;
  // Casts are stripped so that `V` can be recognised as an alloca below and the alias search
  // starts from the underlying object.
  Value *V = P.getRef()->stripPointerCasts();
  D.Memory = valueOf(Builder, V);
  collectMemoryAliases(D, V, !P.isNonPOD() && P.isF90());
  D.IsConditional = P.getPrivKind() == PrivDescr<Value>::Conditional;
  // Conditional privates count as last privates too: `IsLast` is true for every kind except
  // `NonLast`.
  D.IsLast = P.getPrivKind() != PrivDescr<Value>::NonLast;
  D.IsExplicit = true;
  D.MemOnly = true;
  // An alloca of several elements keeps legality's array type, so each
  // lane's copy holds all of them.
  auto *AI = dyn_cast<AllocaInst>(V);
  // A plain `alloca double` gives `double`, whereas `alloca i32, i32 4` has allocated type `i32`
  // for four elements and so takes the type from legality.
  D.PrivType = AI && !AI->isArrayAllocation() ? AI->getAllocatedType() : P.getPrivType();
  D.IsF90 = P.isF90();
  if (P.isNonPOD()) {
    const auto &NonPOD = static_cast<const PrivDescrNonPOD<Value> &>(P);
    D.Ctor = NonPOD.getCtor();
    D.Dtor = NonPOD.getDtor();
    D.CopyAssign = NonPOD.getCopyAssign();
  } else if (P.getKind() == DescrValue<Value>::DK_PrivF90DV) {
    D.F90DVElementType = static_cast<const PrivDescrF90DV<Value> &>(P).getF90ElementType();
  }
  // References to aliases and the instructions updating them share one list, kept apart from the
  // updates of the variable itself, which go to `UpdateVPInsts`. Values without a VPInstruction
  // are dropped from both.
  SmallVector<VPInstruction *, 4> AliasUpdates;
  for (const auto &Alias : P.getAliases()) {
    if (VPInstruction *I = instructionOf(Builder, Alias->getRef()))
      AliasUpdates.push_back(I);
    for (Instruction *U : Alias->getUpdates())
      if (VPInstruction *I = instructionOf(Builder, U))
        AliasUpdates.push_back(I);
  }
  D.setAlias(nullptr, AliasUpdates);
  for (Instruction *U : P.getUpdates())
    if (VPInstruction *I = instructionOf(Builder, U))
      D.UpdateVPInsts.push_back(I);
}

} // namespace vpo
} // namespace llvm
