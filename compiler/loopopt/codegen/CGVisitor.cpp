//===- CGVisitor.cpp - Lowering of HIR regions back to IR -----------------===//

#include "codegen/CGVisitor.h"

#include "BlobUtils.h"
#include "CanonExpr.h"
#include "HLGoto.h"
#include "HLIf.h"
#include "HLInst.h"
#include "HLLabel.h"
#include "HLLoop.h"
#include "HLNodeVisitor.h"
#include "HLRegion.h"
#include "HLSwitch.h"
#include "OptReport.h"
#include "OptReportBuilder.h"
#include "OptReportOptions.h"
#include "RegDDRef.h"
#include "Utils/VPOUtils.h"
#include "Utils/ZemyxIntrinsics.h"
#include "framework/HIRFramework.h"
#include "framework/HIRRegionIdentification.h"
#include "framework/IRRegion.h"
#include "inline_report/InlineReport.h"
#include "inline_report/InlineReportBuilder.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/ScalarEvolutionExpressions.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/DebugProgramInstruction.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"

#include <limits>
#include <map>
#include <optional>
#include <string>
#include <tuple>

using namespace llvm;
using namespace llvm::loopopt;

namespace {

/// The loops of a region at every depth, outer before inner.
struct AllLoops : HLNodeVisitor<AllLoops> {
  using HLNodeVisitor<AllLoops>::visit;
  void visit(HLLoop *L) { Loops.push_back(L); }
  SmallVector<HLLoop *, 16> Loops;
};

/// One old exit edge of the region and the new blocks that take it.
struct OldToNewExits {
  BasicBlock *OldExiting;
  BasicBlock *Succ;
  SmallVector<BasicBlock *, 8> NewBlocks;
};

/// Raised (as a flag) when the region holds what the lowering cannot do.
struct Refusal {};

} // namespace

/// The debug location of what the visitor emits while the guard lives: `Loc`,
/// or the enclosing construct's when `Loc` is null. When the guard ends, the
/// location current at its start is current again; when there was none, the
/// code that follows carries none.
namespace llvm::loopopt {
class ScopeDbgLoc {
public:
  ScopeDbgLoc(CGVisitor &CG, const DebugLoc &Loc);
  ~ScopeDbgLoc();
  ScopeDbgLoc(const ScopeDbgLoc &) = delete;
  ScopeDbgLoc &operator=(const ScopeDbgLoc &) = delete;

private:
  CGVisitor &CG;
  DebugLoc Saved;
};
} // namespace llvm::loopopt

struct CGVisitor::Impl {
  Impl(CGVisitor &Self, Function &F, HIRFramework &HIR, bool ForceBasePtrSplat,
       bool PreserveRegionOptReport)
      : Self(Self), F(F), HIR(HIR), DL(F.getDataLayout()), Builder(F.getContext()),
        ForceBasePtrSplat(ForceBasePtrSplat), PreserveRegionOptReport(PreserveRegionOptReport) {}

  CGVisitor &Self;
  Function &F;
  HIRFramework &HIR;
  const DataLayout &DL;
  IRBuilder<> Builder;
  const bool ForceBasePtrSplat;
  const bool PreserveRegionOptReport;

  HLRegion *CurRegion = nullptr;
  /// The dominators of the function's blocks before the current region is
  /// spliced in, made when first asked.
  std::optional<DominatorTree> EntryDT;
  std::map<std::string, AllocaInst *> NamedAllocas;
  DenseMap<HLLabel *, BasicBlock *> LabelBBlocks;
  SmallVector<AllocaInst *, 10> IVAllocaStack;
  SmallVector<bool, 10> IVSignedStack;
  /// Per loop level (index 0 unused): the branch that ends the loop's
  /// preheader code, and the blob expressions expanded in front of it.
  SmallVector<Instruction *, 10> PreheaderEnds;
  SmallVector<DenseMap<const SCEV *, Value *>, 10> HoistedBlobs;
  /// IV terms (IV level, blob index, coefficient, type) expanded in front of
  /// the same branches.
  using IVTermKey = std::tuple<unsigned, unsigned, int64_t, Type *>;
  SmallVector<std::map<IVTermKey, Value *>, 10> HoistedIVTerms;
  /// Sums of an expression's terms that do not vary in the loops below a
  /// level (IV level or 0 for a blob, blob index, coefficient; the
  /// constant; the type), made in front of the same branches.
  struct InvariantSumKey {
    SmallVector<std::tuple<unsigned, unsigned, int64_t>, 4> Terms;
    int64_t Constant = 0;
    Type *Ty = nullptr;
    bool operator<(const InvariantSumKey &O) const {
      return std::tie(Ty, Constant, Terms) < std::tie(O.Ty, O.Constant, O.Terms);
    }
  };
  SmallVector<std::map<InvariantSumKey, Value *>, 10> HoistedSums;
  /// The header labels of the unknown loops being lowered, with the loop,
  /// the IV slot a jump back to the header steps, its no-signed-wrap flag,
  /// the loop's metadata for the jump and, while the bottom test is lowered,
  /// the stepped IV made in front of it.
  struct UnknownLoopHeader {
    HLLoop *Loop;
    AllocaInst *Slot;
    bool NSW;
    MDNode *LoopID;
    Value *Next = nullptr;
  };
  DenseMap<HLLabel *, UnknownLoopHeader> UnknownLoopHeaders;
  /// The reference being lowered: its blob references give the levels at
  /// which the temps of a blob are defined.
  RegDDRef *CurRef = nullptr;
  /// Set while an expression is lowered in place because one of its blobs
  /// may not be computed early: none of its blobs is hoisted then.
  bool NoHoist = false;
  SmallVector<OldToNewExits, 8> ExitRecords;
  SmallSetVector<BasicBlock *, 8> ExitSuccessors;
  /// Token results (directive entries) by the symbase of their temp: a
  /// token has no stack slot, its users take the new call itself.
  SmallDenseMap<unsigned, Value *, 4> TokenValues;
  // Everything made for the region, erased again when it is refused.
  SmallVector<BasicBlock *, 32> NewBlocks;
  SmallVector<AllocaInst *, 16> NewSlots;
  SmallVector<DbgVariableRecord *, 8> NewDeclares;
  /// The instruction of a kind that has no lowering, met in the region.
  const Instruction *Unlowered = nullptr;
  /// The return node that a musttail call's lowering has already made.
  HLInst *MustTailReturn = nullptr;
  /// Each old call and the call made again for it.
  SmallVector<std::pair<CallInst *, CallInst *>, 8> RebuiltCalls;
  bool Refused = false;

  LLVMContext &ctx() { return F.getContext(); }

  void refuse() { Refused = true; }

  BasicBlock *createBlock(const Twine &Name, bool Append) {
    BasicBlock *BB = BasicBlock::Create(ctx(), Name, Append ? &F : nullptr);
    NewBlocks.push_back(BB);
    return BB;
  }
  void appendBlock(BasicBlock *BB) { BB->insertInto(&F); }
  void placeAtEnd(BasicBlock *BB) { Builder.SetInsertPoint(BB); }

  bool blockHasTerminator() {
    BasicBlock *BB = Builder.GetInsertBlock();
    return !BB->empty() && BB->back().isTerminator();
  }
  bool generateBranchIfRequired(BasicBlock *Target) {
    if (blockHasTerminator())
      return false;
    Builder.CreateBr(Target);
    return true;
  }

  AllocaInst *createEntryBlockAlloca(const std::string &Name, Type *Ty) {
    BasicBlock &Entry = F.getEntryBlock();
    IRBuilder<> B(&Entry, Entry.begin());
    if (!Entry.empty())
      B.SetCurrentDebugLocation(Entry.front().getDebugLoc());
    AllocaInst *A = B.CreateAlloca(Ty, nullptr, Name);
    NewSlots.push_back(A);
    return A;
  }
  AllocaInst *getSlot(const std::string &Name, Type *Ty) {
    auto It = NamedAllocas.find(Name);
    if (It != NamedAllocas.end()) {
      if (It->second->getAllocatedType() != Ty)
        refuse();
      return It->second;
    }
    AllocaInst *A = createEntryBlockAlloca(Name, Ty);
    NamedAllocas.emplace(Name, A);
    return A;
  }
  /// The slot of the temp `Symbase`. When `Region` is given and the slot is
  /// new, the source variables that the region records for the temp are
  /// declared to live in it, in the records' order.
  AllocaInst *getSymbaseAlloca(unsigned Symbase, Type *Ty, const HLRegion *Region) {
    std::string Name = "t";
    Name += std::to_string(Symbase);
    const bool Existed = NamedAllocas.count(Name) != 0;
    AllocaInst *Slot = getSlot(Name, Ty);
    if (Existed || !Region)
      return Slot;
    const HLRegion::DebugRecordMap &Records = Region->getDebugRecords();
    if (auto It = Records.find(Symbase); It != Records.end())
      for (const DbgVariableRecord *Record : It->second)
        generateDeclareValue(Slot, Record);
    return Slot;
  }

  void generateDeclareValue(AllocaInst *Slot, const DbgVariableRecord *Record) {
    generateDeclareValue(Slot, Record->getVariable(), Record->getExpression(),
                         Record->getDebugLoc().get());
  }

  /// A declare of `Var` in `Slot`, right after the slot's alloca and after
  /// the declares of the slot made before it.
  void generateDeclareValue(AllocaInst *Slot, DILocalVariable *Var, DIExpression *Expr,
                            DILocation *Loc) {
    DbgVariableRecord *Declare = DbgVariableRecord::createDVRDeclare(Slot, Var, Expr, Loc);
    NewDeclares.push_back(Declare);
    DbgRecord *After = nullptr;
    if (Instruction *Next = Slot->getNextNode()) {
      for (DbgRecord &R : Next->getDbgRecordRange()) {
        auto *V = dyn_cast<DbgVariableRecord>(&R);
        if (!V || !V->isDbgDeclare() || V->getAddress() != Slot)
          break;
        After = V;
      }
    }
    if (After)
      Slot->getNextNode()->DebugMarker->insertDbgRecordAfter(Declare, After);
    else
      Slot->getParent()->insertDbgRecordAfter(Declare, Slot);
  }

  // --- Blobs ---------------------------------------------------------------

  bool inRegion(const Instruction *I) const {
    return CurRegion->getIRRegion().containsBBlock(I->getParent());
  }

  /// `S` expanded at the builder's place, except that inside loops each of
  /// its sub-expressions (other than a value read as it is) goes to the
  /// preheader of the outermost loop in which it is invariant, once. One no
  /// loop of the region changes, inside the loops or outside them, may also
  /// be read from the code before the region.
  Value *expandSCEV(const SCEV *S) {
    if (Refused)
      return PoisonValue::get(S->getType());
    const unsigned Depth = loopDepth();
    if (isa<SCEVConstant, SCEVUnknown, SCEVCouldNotCompute>(S))
      return expandSCEVHere(S);
    // Outside the region's loops, as in them, what the code before the
    // region computes already is read from there.
    if (Depth == 0 && !NoHoist)
      if (Instruction *Existing = existingRegionInvariantValue(S))
        return Existing;
    if (Depth == 0 || NoHoist)
      return expandSCEVHere(S);
    // The loop level whose preheader the builder is in, or one more than
    // the depth when it is in the code of the current loop.
    unsigned At = Depth + 1;
    for (unsigned Level = 1; Level <= Depth; ++Level)
      if (Builder.GetInsertBlock() == PreheaderEnds[Level]->getParent()) {
        At = Level;
        break;
      }
    const unsigned Def = At == 1 ? 0 : blobDefLevel(S, Depth);
    if (Def >= Depth)
      return expandSCEVHere(S);
    for (unsigned Level = 1; Level <= std::min(At, Depth); ++Level)
      if (Value *Done = HoistedBlobs[Level].lookup(S))
        return Done;
    if (Def == 0)
      if (Instruction *Existing = existingRegionInvariantValue(S)) {
        HoistedBlobs[1][S] = Existing;
        return Existing;
      }
    // Never further in than the builder is, and nothing that may trap
    // where the code would not have run.
    if (Def + 1 >= At || !isSafeToHoist(S)) {
      Value *V = expandSCEVHere(S);
      if (At <= Depth && !Refused)
        HoistedBlobs[At][S] = V;
      return V;
    }
    IRBuilderBase::InsertPointGuard Guard(Builder);
    moveToPreheader(Def + 1);
    Value *V = expandSCEVHere(S);
    if (!Refused)
      HoistedBlobs[Def + 1][S] = V;
    return V;
  }

  /// `S` expanded at the builder's place, its operands through
  /// `expandSCEV`.
  Value *expandSCEVHere(const SCEV *S) {
    if (Refused)
      return PoisonValue::get(S->getType());
    switch (S->getSCEVType()) {
    case scConstant:
      return cast<SCEVConstant>(S)->getValue();
    case scVScale:
    case scAddRecExpr:
    case scCouldNotCompute:
      refuse();
      return PoisonValue::get(S->getType());
    case scUnknown: {
      Value *V = cast<SCEVUnknown>(S)->getValue();
      auto *I = dyn_cast<Instruction>(V);
      if (!I)
        return V;
      // A temp reads its slot; so does the root of a live range that SSA
      // deconstruction placed before the region. Other values from before
      // the region are read as they are.
      unsigned Symbase = HIR.getBlobUtils().findTempBlobSymbase(S);
      const bool IsTemp =
          Symbase != 0 && Symbase != ConstantSymbase && Symbase != GenericRvalSymbase;
      std::string SlotName = "t";
      SlotName += std::to_string(Symbase);
      if (!inRegion(I) && (!IsTemp || !NamedAllocas.count(SlotName)))
        return V;
      if (!IsTemp) {
        refuse();
        return PoisonValue::get(S->getType());
      }
      AllocaInst *Slot = getSymbaseAlloca(Symbase, V->getType(), nullptr);
      std::string Name = Slot->getName().str();
      Name += ".";
      return Builder.CreateLoad(V->getType(), Slot, Name);
    }
    case scTruncate:
    case scZeroExtend:
    case scSignExtend:
    case scPtrToInt: {
      auto *C = cast<SCEVCastExpr>(S);
      Value *Op = expandSCEV(C->getOperand());
      if (Refused)
        return PoisonValue::get(S->getType());
      if (S->getSCEVType() == scPtrToInt)
        return Builder.CreatePtrToInt(Op, S->getType());
      if (S->getSCEVType() == scTruncate)
        return Builder.CreateTrunc(Op, S->getType());
      if (S->getSCEVType() == scZeroExtend)
        return Builder.CreateZExt(Op, S->getType(), "",
                                  HIR.getSE().isKnownNonNegative(C->getOperand()));
      return Builder.CreateSExt(Op, S->getType());
    }
    case scAddExpr: {
      // The node's no-wrap flags hold for its operands' values wherever
      // they are defined, so the integer sum carries them, except where a
      // term is a negation (a subtraction, which carries none). The offset
      // added to a pointer is a sum of its own, with flags only as its own
      // expression has them; the address step carries no-unsigned-wrap.
      auto *A = cast<SCEVAddExpr>(S);
      const bool IsPtr = S->getType()->isPointerTy();
      const bool Negation =
          any_of(A->operands(), [](const SCEV *Op) { return Op->isNonConstantNegative(); });
      const bool NUW = !IsPtr && !Negation && A->hasNoUnsignedWrap();
      const bool NSW = !IsPtr && !Negation && A->hasNoSignedWrap();
      Value *Ptr = nullptr;
      Value *Sum = nullptr;
      for (const SCEV *Op : A->operands()) {
        Value *V = expandSCEV(Op);
        if (Refused)
          return PoisonValue::get(S->getType());
        if (V->getType()->isPointerTy()) {
          if (Ptr) {
            refuse();
            return PoisonValue::get(S->getType());
          }
          Ptr = V;
          continue;
        }
        Sum = Sum ? Builder.CreateAdd(Sum, V, "", NUW, NSW) : V;
      }
      if (!Ptr)
        return Sum;
      return Sum ? Builder.CreatePtrAdd(Ptr, Sum, "",
                                        A->hasNoUnsignedWrap() ? GEPNoWrapFlags::noUnsignedWrap()
                                                               : GEPNoWrapFlags::none())
                 : Ptr;
    }
    case scMulExpr: {
      // Each product carries the node's flags; a product with -1 is a
      // negation and carries none, and one with the sign bit's power of two
      // (a shift into the sign bit) keeps only no-unsigned-wrap.
      auto *M = cast<SCEVMulExpr>(S);
      const bool Negation = any_of(M->operands(), [](const SCEV *Op) {
        auto *C = dyn_cast<SCEVConstant>(Op);
        return C && C->getAPInt().isAllOnes();
      });
      const bool NUW = !Negation && M->hasNoUnsignedWrap();
      const bool NSW = !Negation && M->hasNoSignedWrap();
      Value *Prod = nullptr;
      for (const SCEV *Op : M->operands()) {
        Value *V = expandSCEV(Op);
        if (Refused || V->getType()->isPointerTy()) {
          refuse();
          return PoisonValue::get(S->getType());
        }
        if (!Prod) {
          Prod = V;
          continue;
        }
        auto IntoSignBit = [](Value *X) {
          auto *C = dyn_cast<ConstantInt>(X);
          return C && C->getValue().isMinSignedValue();
        };
        Prod = Builder.CreateMul(Prod, V, "", NUW, NSW && !IntoSignBit(Prod) && !IntoSignBit(V));
      }
      return Prod;
    }
    case scUDivExpr: {
      auto *D = cast<SCEVUDivExpr>(S);
      Value *L = expandSCEV(D->getLHS());
      Value *R = expandSCEV(D->getRHS());
      if (Refused)
        return PoisonValue::get(S->getType());
      return Builder.CreateUDiv(L, R);
    }
    case scSMaxExpr:
    case scUMaxExpr:
    case scSMinExpr:
    case scUMinExpr:
    case scSequentialUMinExpr: {
      auto *M = cast<SCEVNAryExpr>(S);
      if (S->getType()->isPointerTy()) {
        refuse();
        return PoisonValue::get(S->getType());
      }
      Intrinsic::ID ID = S->getSCEVType() == scSMaxExpr   ? Intrinsic::smax
                         : S->getSCEVType() == scUMaxExpr ? Intrinsic::umax
                         : S->getSCEVType() == scSMinExpr ? Intrinsic::smin
                                                          : Intrinsic::umin;
      Value *Acc = nullptr;
      for (const SCEV *Op : M->operands()) {
        Value *V = expandSCEV(Op);
        if (Refused)
          return PoisonValue::get(S->getType());
        if (!Acc) {
          Acc = V;
          continue;
        }
        if (S->getSCEVType() == scSequentialUMinExpr) {
          // A zero operand decides the result: later ones are not looked at.
          Value *IsZero = Builder.CreateICmpEQ(Acc, Constant::getNullValue(Acc->getType()));
          Value *Frozen = Builder.CreateFreeze(V);
          Acc = Builder.CreateSelect(IsZero, Acc,
                                     Builder.CreateBinaryIntrinsic(Intrinsic::umin, Acc, Frozen));
        } else {
          Acc = Builder.CreateBinaryIntrinsic(ID, Acc, V);
        }
      }
      return Acc;
    }
    }
    refuse();
    return PoisonValue::get(S->getType());
  }

  /// Whether expanding `S` early can neither trap nor read memory that the
  /// code in between writes (temps are read from their slots, which only
  /// their definitions write).
  static bool isSafeToHoist(const SCEV *S) {
    return !SCEVExprContains(S, [](const SCEV *X) {
      auto *D = dyn_cast<SCEVUDivExpr>(X);
      if (!D)
        return false;
      auto *C = dyn_cast<SCEVConstant>(D->getRHS());
      return !C || C->getValue()->isZero();
    });
  }

  /// The loop level at which every temp of `S` is defined, as the current
  /// reference records it; the current level when unknown.
  unsigned blobDefLevel(const SCEV *S, unsigned CurLevel) {
    if (!CurRef)
      return CurLevel;
    BlobUtils &BU = HIR.getBlobUtils();
    // A reference that is a blob itself has no blob references: its
    // expression holds the level.
    const CanonExpr *Self =
        CurRef->isTerminalRef() && CurRef->isSelfBlob() ? CurRef->getSingleCanonExpr() : nullptr;
    SmallVector<const SCEV *, 4> Temps;
    BU.collectTempBlobs(S, Temps);
    unsigned Level = 0;
    for (const SCEV *T : Temps) {
      unsigned Index = BU.findBlob(T);
      if (Self) {
        if (!Index || Self->getSingleBlobIndex() != Index)
          return CurLevel;
        Level = std::max(Level, Self->getDefinedAtLevel());
        continue;
      }
      BlobDDRef *B = Index ? CurRef->getBlobDDRef(Index) : nullptr;
      if (!B)
        return CurLevel;
      Level = std::max(Level, B->getDefinedAtLevel());
    }
    return Level;
  }

  /// Whether `I`, found to compute `S`, gives what expanding `S` would:
  /// it and the instructions it computes from, down to the values `S` reads
  /// as they are, make no poison at all. The expansion carries only the
  /// flags of `S`'s nodes, which hold wherever their operands are defined,
  /// so it is poison only where a value it reads is; a chain without flags
  /// is no more poisonous. A chain whose flags the expressions do not vouch
  /// for is not reused: its flags may have held only under the conditions
  /// in which the input computed it (the branch to the region, a use whose
  /// undefined behaviour ruled the poison out), and the region's code reads
  /// it in more places than the input did.
  bool computesWithoutPoison(Instruction *I, const SCEV *S) {
    SmallPtrSet<const Value *, 8> Leaves;
    auto Leaf = [&Leaves](const SCEV *X) {
      if (auto *U = dyn_cast<SCEVUnknown>(X))
        Leaves.insert(U->getValue());
      return false;
    };
    // Every node is visited: `Leaf` never answers true.
    (void)SCEVExprContains(S, Leaf);
    SmallVector<Instruction *, 8> Work{I};
    SmallPtrSet<Instruction *, 8> Seen;
    while (!Work.empty()) {
      Instruction *J = Work.pop_back_val();
      if (Leaves.count(J) || !Seen.insert(J).second)
        continue;
      // A bounded walk: a longer chain is expanded anew.
      if (Seen.size() > 16 || J->hasPoisonGeneratingAnnotations() || J->mayReadFromMemory() ||
          isa<PHINode>(J) || !isSafeToSpeculativelyExecute(J))
        return false;
      for (Value *Op : J->operands())
        if (auto *OpI = dyn_cast<Instruction>(Op))
          Work.push_back(OpI);
        else if (!isa<Constant>(Op) && !isa<Argument>(Op))
          return false;
    }
    return true;
  }

  /// Whether `I` may stand for `S` flags and all: the code after it in
  /// the input is undefined whenever `I` is poison (a branch on it that
  /// always follows, for example), or every value it computes from is one
  /// `S` reads or one that cannot be poison. The region's code then reads
  /// the input's own value, and the clean-up has no copy to merge into it,
  /// which would take away the input's flags that the copy lacks. Flags
  /// that would have to be dropped for the reuse are not dropped: the
  /// instruction is left as it is and `S` is expanded anew.
  bool reusableWithItsFlags(Instruction *I, const SCEV *S) {
    SmallVector<Instruction *, 4> FlagsToDrop;
    return HIR.getSE().canReuseInstruction(S, I, FlagsToDrop) && FlagsToDrop.empty();
  }

  /// An instruction before the region (dominating its entry, in no
  /// region's block) that computes the region-invariant blob `S`: first one
  /// the region identification's scalar evolution recorded for `S`, then
  /// one among the users of the values `S` reads. Only a blob whose values
  /// the region reads as they are (none is a temp with a slot) is looked
  /// for, so the value is the expansion's.
  Instruction *existingRegionInvariantValue(const SCEV *S) {
    HIRRegionIdentification *RI = HIR.getRegionIdentification();
    if (!RI || isa<SCEVUnknown, SCEVConstant>(S))
      return nullptr;
    SmallVector<Value *, 4> Read;
    bool Plain = true;
    auto Leaf = [&](const SCEV *X) {
      auto *U = dyn_cast<SCEVUnknown>(X);
      if (!U)
        return false;
      Read.push_back(U->getValue());
      if (auto *I = dyn_cast<Instruction>(U->getValue())) {
        const unsigned Symbase = HIR.getBlobUtils().findTempBlobSymbase(X);
        std::string SlotName = "t";
        SlotName += std::to_string(Symbase);
        if (inRegion(I) || (Symbase > GenericRvalSymbase && NamedAllocas.count(SlotName)))
          Plain = false;
      }
      return false;
    };
    (void)SCEVExprContains(S, Leaf);
    if (!Plain || Read.empty())
      return nullptr;
    BasicBlock *Entry = CurRegion->getIRRegion().getEntryBBlock();
    if (!EntryDT)
      EntryDT.emplace(F);
    auto Fits = [&](Value *V) -> Instruction * {
      auto *I = dyn_cast<Instruction>(V);
      if (!I || I->getType() != S->getType() || RI->isRegionBBlock(I->getParent()) || inRegion(I) ||
          !EntryDT->isReachableFromEntry(I->getParent()) ||
          !EntryDT->dominates(I->getParent(), Entry) ||
          (!computesWithoutPoison(I, S) && !reusableWithItsFlags(I, S)))
        return nullptr;
      return I;
    };
    for (Value *V : RI->getScopedSE().getSCEVValues(S))
      if (Instruction *I = Fits(V))
        return I;
    ScalarEvolution &SE = HIR.getSE();
    for (Value *V : Read)
      for (User *U : V->users())
        if (auto *I = dyn_cast<Instruction>(U);
            I && SE.isSCEVable(I->getType()) && Fits(I) && SE.getSCEV(I) == S)
          return I;
    return nullptr;
  }

  /// The number of loops around the code being lowered. A loop's bounds
  /// are lowered in its preheader: in the enclosing loop.
  unsigned loopDepth() const { return PreheaderEnds.empty() ? 0 : PreheaderEnds.size() - 1; }

  /// `Coeff` times the blob, of type `Ty` or, in an expression of vector
  /// type `Ty`, of its element type: a scalar blob there stands for all
  /// the lanes and is splat where it meets a vector.
  Value *getBlobValue(int64_t Coeff, unsigned BlobIndex, Type *Ty) {
    const SCEV *S = HIR.getBlobUtils().getBlob(BlobIndex);
    if (!S) {
      refuse();
      return PoisonValue::get(Ty);
    }
    // An integer blob carries its coefficient into the expansion, which
    // then places the product with the blob. A negative power of two is
    // the product with its magnitude, negated where the blob is used.
    const bool IntegerBlob = S->getType()->isIntegerTy();
    bool Negate = false;
    if (IntegerBlob && Coeff != 1) {
      int64_t Factor = Coeff;
      if (Coeff < 0 && Coeff != std::numeric_limits<int64_t>::min() &&
          isPowerOf2_64(static_cast<uint64_t>(-Coeff))) {
        Factor = -Coeff;
        Negate = true;
      }
      ScalarEvolution &SE = HIR.getBlobUtils().getBlobTable().getSE();
      S = SE.getMulExpr(SE.getConstant(S->getType(), Factor, /*isSigned=*/true), S);
    }
    Value *V = expandSCEV(S);
    if (Refused)
      return PoisonValue::get(Ty);
    if (Negate)
      V = Builder.CreateSub(Constant::getNullValue(V->getType()), V);
    Type *Scalar = Ty->getScalarType();
    if (V->getType()->isPtrOrPtrVectorTy() && !Scalar->isPointerTy()) {
      auto *VT = dyn_cast<VectorType>(V->getType());
      V = Builder.CreatePtrToInt(V, VT ? VectorType::get(Scalar, VT->getElementCount()) : Scalar);
    }
    if (V->getType() != Ty && V->getType() != Scalar) {
      refuse();
      return PoisonValue::get(Ty);
    }
    return IntegerBlob ? V : coefCG(Coeff, V);
  }

  Value *coefCG(int64_t Coeff, Value *V) {
    if (Coeff == 1)
      return V;
    if (!V->getType()->isIntOrIntVectorTy()) {
      refuse();
      return V;
    }
    return Builder.CreateMul(ConstantInt::get(V->getType(), Coeff, /*IsSigned=*/true), V);
  }

  /// `V` copied to every lane of `EC` when it is a scalar.
  Value *splatTo(ElementCount EC, Value *V) {
    return V->getType()->isVectorTy() ? V : Builder.CreateVectorSplat(EC, V);
  }

  /// The one lane count of the vectors among `Values`: 0 when there is
  /// none, -1 when two differ.
  static int commonLanes(ArrayRef<const Value *> Values) {
    int Lanes = 0;
    for (const Value *V : Values) {
      auto *VT = dyn_cast<FixedVectorType>(V->getType());
      if (!VT) {
        if (V->getType()->isVectorTy())
          return -1;
        continue;
      }
      const int N = static_cast<int>(VT->getNumElements());
      if (Lanes != 0 && Lanes != N)
        return -1;
      Lanes = N;
    }
    return Lanes;
  }

  // --- Expressions -------------------------------------------------------

  Value *ivValue(unsigned Level, Type *Ty) {
    if (Level >= IVAllocaStack.size() || !IVAllocaStack[Level]) {
      refuse();
      return PoisonValue::get(Ty);
    }
    AllocaInst *Slot = IVAllocaStack[Level];
    Value *IV = Builder.CreateLoad(Slot->getAllocatedType(), Slot);
    unsigned From = IV->getType()->getIntegerBitWidth();
    unsigned To = Ty->getIntegerBitWidth();
    if (To > From)
      return IVSignedStack[Level] ? Builder.CreateSExt(IV, Ty) : Builder.CreateZExt(IV, Ty);
    if (To < From)
      return Builder.CreateTrunc(IV, Ty);
    return IV;
  }

  /// Coefficient times the IV of `Level` in an expression of type `Ty`:
  /// the IV is a scalar of `Ty`'s element type, splat only when its blob
  /// coefficient is a vector.
  Value *ivTermValueHere(unsigned Level, unsigned BlobIndex, int64_t Coeff, Type *Ty) {
    Value *IV = ivValue(Level, Ty->getScalarType());
    if (!BlobIndex)
      return coefCG(Coeff, IV);
    Value *B = getBlobValue(Coeff, BlobIndex, Ty);
    if (Refused)
      return PoisonValue::get(Ty);
    if (auto *VT = dyn_cast<VectorType>(B->getType()))
      IV = splatTo(VT->getElementCount(), IV);
    return Builder.CreateMul(B, IV);
  }

  /// Coefficient times the IV of `Level`, once in the preheader of the
  /// loop below `Level` when the coefficient is invariant there too: an
  /// outer IV's slot changes only at its own latch.
  Value *ivTermValue(unsigned Level, unsigned BlobIndex, int64_t Coeff, Type *Ty) {
    const unsigned CurLevel = loopDepth();
    if (Level >= CurLevel)
      return ivTermValueHere(Level, BlobIndex, Coeff, Ty);
    unsigned Target = Level + 1;
    if (BlobIndex) {
      const SCEV *S = HIR.getBlobUtils().getBlob(BlobIndex);
      if (!S || !isSafeToHoist(S))
        return ivTermValueHere(Level, BlobIndex, Coeff, Ty);
      Target = std::max(Target, blobDefLevel(S, CurLevel) + 1);
      if (Target > CurLevel)
        return ivTermValueHere(Level, BlobIndex, Coeff, Ty);
    }
    const IVTermKey Key{Level, BlobIndex, Coeff, Ty};
    auto Found = HoistedIVTerms[Target].find(Key);
    if (Found != HoistedIVTerms[Target].end())
      return Found->second;
    IRBuilderBase::InsertPointGuard Guard(Builder);
    moveToPreheader(Target);
    Value *V = ivTermValueHere(Level, BlobIndex, Coeff, Ty);
    HoistedIVTerms[Target][Key] = V;
    return V;
  }

  /// The loop level at whose preheader `CE` is computed: one below the
  /// innermost level at which it varies (its blobs' definitions and its
  /// IVs), or `Depth` + 1 (in place) when that is the current loop, when
  /// it is non-linear or when a blob of it may not be computed early, which
  /// also keeps all of its blobs in place.
  unsigned placementLevel(const CanonExpr *CE, unsigned Depth) {
    if (Depth == 0)
      return 1;
    if (CE->isNonLinear())
      return Depth + 1;
    unsigned Level = std::max(CE->getDefinedAtLevel(), CE->getInnermostIVLevel()) + 1;
    if (Level > Depth)
      return Depth + 1;
    SmallVector<unsigned, 4> Blobs;
    CE->collectBlobIndices(Blobs);
    for (unsigned BlobIndex : Blobs) {
      const SCEV *S = HIR.getBlobUtils().getBlob(BlobIndex);
      if (!S || !isSafeToHoist(S)) {
        NoHoist = true;
        return Depth + 1;
      }
      // Never above the place where the blob itself is expanded.
      Level = std::max(Level, blobDefLevel(S, Depth) + 1);
    }
    return std::min(Level, Depth + 1);
  }

  /// Puts the builder in front of the branch that ends the preheader of
  /// the loop at `Level`, keeping the builder's own debug location (that
  /// of the expression or reference being lowered).
  void moveToPreheader(unsigned Level) {
    Instruction *End = PreheaderEnds[Level];
    // Placing the builder in front of an instruction takes that
    // instruction's location: the builder's own is put back.
    DebugLoc Loc = Builder.getCurrentDebugLocation();
    Builder.SetInsertPoint(End->getParent(), End->getIterator());
    Builder.SetCurrentDebugLocation(std::move(Loc));
  }

  /// The terms of an expression that do not vary in the current loop:
  /// its blobs and IV terms of the outer levels, with its constant. `Level`
  /// is the loop level at whose preheader their sum is computed, 0 when
  /// fewer than two of them (the constant counts) are there to add.
  struct InvariantTerms {
    unsigned Level = 0;
    SmallVector<unsigned, 4> Blobs;
    SmallVector<unsigned, 4> IVLevels;
    bool has(unsigned BlobIndex) const { return Level && is_contained(Blobs, BlobIndex); }
    bool hasIV(unsigned IVLevel) const { return Level && is_contained(IVLevels, IVLevel); }
  };

  InvariantTerms invariantTerms(const CanonExpr *CE) {
    InvariantTerms T;
    const unsigned Depth = loopDepth();
    if (Depth == 0)
      return T;
    BlobUtils &BU = HIR.getBlobUtils();
    unsigned Level = 0;
    unsigned Count = CE->getConstant() != 0;
    bool Varies = false;
    for (auto It = CE->blob_begin(), E = CE->blob_end(); It != E; ++It) {
      const SCEV *S = BU.getBlob(CE->getBlobIndex(It));
      if (!S || !isSafeToHoist(S))
        return InvariantTerms();
      const unsigned Def = blobDefLevel(S, Depth);
      if (Def >= Depth) {
        Varies = true;
        continue;
      }
      T.Blobs.push_back(CE->getBlobIndex(It));
      Level = std::max(Level, Def);
      ++Count;
    }
    for (auto It = CE->iv_begin(), E = CE->iv_end(); It != E; ++It) {
      unsigned BlobIndex = 0;
      int64_t Coeff = 0;
      CE->getIVCoeff(It, &BlobIndex, &Coeff);
      if (Coeff == 0)
        continue;
      unsigned IVLevel = CE->getLevel(It);
      if (BlobIndex) {
        const SCEV *S = BU.getBlob(BlobIndex);
        if (!S || !isSafeToHoist(S))
          return InvariantTerms();
        IVLevel = std::max(IVLevel, blobDefLevel(S, Depth));
      }
      if (IVLevel >= Depth) {
        Varies = true;
        continue;
      }
      T.IVLevels.push_back(CE->getLevel(It));
      Level = std::max(Level, IVLevel);
      ++Count;
    }
    // When nothing varies in the current loop the whole expression stays
    // where it is (its definition level said so): it is not split.
    if (Count < 2 || !Varies)
      return InvariantTerms();
    T.Level = Level + 1;
    return T;
  }

  /// The sum of `CE`'s terms `T` and its constant, in the preheader of the
  /// loop at `T.Level`, once per loop for the same terms.
  Value *invariantSum(const CanonExpr *CE, const InvariantTerms &T, Type *Ty) {
    InvariantSumKey Key;
    Key.Ty = Ty;
    Key.Constant = CE->getConstant();
    for (auto It = CE->blob_begin(), E = CE->blob_end(); It != E; ++It)
      if (T.has(CE->getBlobIndex(It)))
        Key.Terms.push_back({0, CE->getBlobIndex(It), CE->getBlobCoeff(It)});
    for (auto It = CE->iv_begin(), E = CE->iv_end(); It != E; ++It) {
      unsigned BlobIndex = 0;
      int64_t Coeff = 0;
      CE->getIVCoeff(It, &BlobIndex, &Coeff);
      if (Coeff != 0 && T.hasIV(CE->getLevel(It)))
        Key.Terms.push_back({CE->getLevel(It), BlobIndex, Coeff});
    }
    auto Found = HoistedSums[T.Level].find(Key);
    if (Found != HoistedSums[T.Level].end())
      return Found->second;
    IRBuilderBase::InsertPointGuard Guard(Builder);
    moveToPreheader(T.Level);
    Value *Sum = nullptr;
    for (auto &[IVLevel, BlobIndex, Coeff] : Key.Terms) {
      Value *V = IVLevel ? ivTermValue(IVLevel, BlobIndex, Coeff, Ty)
                         : getBlobValue(Coeff, BlobIndex, Ty);
      Sum = Sum ? Builder.CreateAdd(Sum, V) : V;
    }
    if (Key.Constant != 0)
      Sum = Builder.CreateAdd(Sum, ConstantInt::get(Ty, Key.Constant, /*IsSigned=*/true));
    if (!Refused)
      HoistedSums[T.Level][Key] = Sum;
    return Sum;
  }

  /// A lowered expression and the loop level at whose preheader it was
  /// placed: 1 to the loop depth, or one more than the depth when it stays
  /// where the reference is lowered.
  struct PlacedValue {
    Value *V;
    unsigned Level;
  };

  /// The value of `CE`, computed in the preheader of the outermost loop in
  /// which it is invariant.
  PlacedValue visitCanonExpr(const CanonExpr *CE) {
    ScopeDbgLoc ExprLoc(Self, CE->getDebugLoc());
    const unsigned Depth = loopDepth();
    if (Depth == 0 || CE->isNull() || CE->isNullVector())
      return {emitCanonExpr(CE), 1};
    if (!CE->getSrcType() || !CE->getDestType())
      return {emitCanonExpr(CE), Depth + 1};
    const bool SavedNoHoist = NoHoist;
    NoHoist = false;
    const unsigned Level = placementLevel(CE, Depth);
    Value *V;
    if (Level <= Depth) {
      IRBuilderBase::InsertPointGuard Guard(Builder);
      moveToPreheader(Level);
      V = emitCanonExpr(CE);
    } else {
      V = emitCanonExpr(CE, /*InPlace=*/true);
    }
    NoHoist = SavedNoHoist;
    return {V, Level};
  }

  Value *emitCanonExpr(const CanonExpr *CE, bool InPlace = false) {
    Type *Src = CE->getSrcType();
    Type *Dest = CE->getDestType();
    if (!Src || !Dest) {
      refuse();
      return PoisonValue::get(Dest ? Dest : Type::getInt32Ty(ctx()));
    }
    if (CE->isNull() || CE->isNullVector())
      return Constant::getNullValue(Src);
    auto *SrcVec = dyn_cast<VectorType>(Src);
    auto *DestVec = dyn_cast<VectorType>(Dest);
    if ((Src->isVectorTy() && !isa<FixedVectorType>(Src)) ||
        (Dest->isVectorTy() && !isa<FixedVectorType>(Dest)) || (SrcVec && !DestVec) ||
        (SrcVec && DestVec && SrcVec->getElementCount() != DestVec->getElementCount())) {
      refuse();
      return PoisonValue::get(Dest);
    }
    Type *SrcScalar = Src->getScalarType();
    Type *DestScalar = Dest->getScalarType();
    if (!SrcScalar->isIntegerTy()) {
      // A pointer, a floating-point value or any other non-integer (whole
      // or for every lane) is one blob of coefficient 1.
      if (CE->hasIV() || CE->getConstant() != 0 || CE->getDenominator() != 1 ||
          CE->numBlobs() != 1 || CE->getBlobCoeff(CE->blob_begin()) != 1 || Src != Dest) {
        refuse();
        return PoisonValue::get(Dest);
      }
      Value *V = getBlobValue(1, CE->getBlobIndex(CE->blob_begin()), Src);
      return SrcVec ? splatTo(SrcVec->getElementCount(), V) : V;
    }
    // The terms of a vector expression are scalars or vectors of its lanes;
    // arithmetic stays scalar until it meets a vector.
    Value *Sum = nullptr;
    auto Add = [&](Value *V) {
      if (!Sum) {
        Sum = V;
        return;
      }
      if (SrcVec && Sum->getType() != V->getType()) {
        Sum = splatTo(SrcVec->getElementCount(), Sum);
        V = splatTo(SrcVec->getElementCount(), V);
      }
      Sum = Builder.CreateAdd(Sum, V);
    };
    // An expression computed where it is used because it varies in the
    // current loop adds its varying terms there to the sum of the others,
    // computed once before the loop in which they vary.
    const InvariantTerms Invariant =
        InPlace && !SrcVec && !NoHoist && CE->getDenominator() == 1 ? invariantTerms(CE)
                                                                    : InvariantTerms();
    if (Invariant.Level)
      Sum = invariantSum(CE, Invariant, Src);
    for (auto It = CE->blob_begin(), E = CE->blob_end(); It != E; ++It)
      if (!Invariant.has(CE->getBlobIndex(It)))
        Add(getBlobValue(CE->getBlobCoeff(It), CE->getBlobIndex(It), Src));
    for (auto It = CE->iv_begin(), E = CE->iv_end(); It != E; ++It) {
      unsigned BlobIndex = 0;
      int64_t Coeff = 0;
      CE->getIVCoeff(It, &BlobIndex, &Coeff);
      if (Coeff == 0 || Invariant.hasIV(CE->getLevel(It)))
        continue;
      Add(ivTermValue(CE->getLevel(It), BlobIndex, Coeff, Src));
    }
    if (Refused)
      return PoisonValue::get(Dest);
    if ((CE->getConstant() != 0 && !Invariant.Level) || !Sum)
      Add(ConstantInt::get(Sum ? Sum->getType() : SrcScalar, CE->getConstant(),
                           /*IsSigned=*/true));
    if (CE->getDenominator() != 1) {
      Constant *Den = ConstantInt::get(Sum->getType(), CE->getDenominator(), /*IsSigned=*/true);
      Sum = CE->isSignedDiv() ? Builder.CreateSDiv(Sum, Den) : Builder.CreateUDiv(Sum, Den);
    }
    if (SrcScalar != DestScalar) {
      if (!DestScalar->isIntegerTy()) {
        refuse();
        return PoisonValue::get(Dest);
      }
      auto *SumVec = dyn_cast<VectorType>(Sum->getType());
      Type *To = SumVec ? VectorType::get(DestScalar, SumVec->getElementCount()) : DestScalar;
      if (DestScalar->getIntegerBitWidth() < SrcScalar->getIntegerBitWidth())
        Sum = Builder.CreateTrunc(Sum, To);
      else
        Sum = CE->isSExtFlag() ? Builder.CreateSExt(Sum, To) : Builder.CreateZExt(Sum, To);
    }
    return DestVec ? splatTo(DestVec->getElementCount(), Sum) : Sum;
  }

  // --- References --------------------------------------------------------

  /// `Mask` (a vector of i1, or null) guards the read of a memory
  /// reference: lanes it leaves off are not loaded.
  Value *visitRegDDRef(RegDDRef *Ref, Value *Mask = nullptr) {
    ScopeDbgLoc RefLoc(Self, refDebugLoc(Ref));
    RegDDRef *Saved = CurRef;
    CurRef = Ref;
    Value *V = visitRegDDRefImpl(Ref, Mask);
    CurRef = Saved;
    return V;
  }

  /// The location a reference's own code carries: a memory reference's
  /// address location (its access location is scoped at the access), a
  /// temp lval's expression location.
  static DebugLoc refDebugLoc(const RegDDRef *Ref) {
    if (Ref->isMemRef())
      return Ref->getGepDebugLoc();
    if (const CanonExpr *CE = Ref->getSingleCanonExpr(); CE && Ref->isLval())
      return CE->getDebugLoc();
    return DebugLoc();
  }

  Value *visitRegDDRefImpl(RegDDRef *Ref, Value *Mask) {
    if (Refused)
      return PoisonValue::get(Type::getInt32Ty(ctx()));
    if (Ref->isTerminalRef()) {
      CanonExpr *CE = Ref->getSingleCanonExpr();
      if (!CE) {
        refuse();
        return PoisonValue::get(Type::getInt32Ty(ctx()));
      }
      if (Ref->getDestType() && Ref->getDestType()->isTokenTy()) {
        // The lval of a token is recorded when its call is made.
        if (Ref->isLval())
          return ConstantTokenNone::get(ctx());
        auto It = TokenValues.find(Ref->getSymbase());
        if (It == TokenValues.end()) {
          refuse();
          return ConstantTokenNone::get(ctx());
        }
        return It->second;
      }
      if (Ref->isLval()) {
        unsigned Symbase = Ref->getSymbase();
        if (Symbase <= GenericRvalSymbase) {
          refuse();
          return PoisonValue::get(Type::getInt32Ty(ctx()));
        }
        return getSymbaseAlloca(Symbase, Ref->getDestType(), CurRegion);
      }
      if (CE->isMetadata()) {
        refuse();
        return PoisonValue::get(Type::getInt32Ty(ctx()));
      }
      return visitCanonExpr(CE).V;
    }
    // Only an instruction's references take its mask.
    if (Ref->isFake() || (Ref->isMasked() && !isa<HLInst>(Ref->getHLDDNode()))) {
      refuse();
      return PoisonValue::get(Type::getInt32Ty(ctx()));
    }
    const unsigned Depth = loopDepth();
    auto [Addr, Level] = visitCanonExpr(Ref->getBaseCE());
    if (Refused || !Addr->getType()->isPtrOrPtrVectorTy()) {
      refuse();
      return PoisonValue::get(Type::getInt32Ty(ctx()));
    }
    const unsigned NumDims = Ref->getNumDimensions();
    auto IsZero = [](const CanonExpr *CE) { return CE && CE->isZero(); };
    const bool BaseOnly = NumDims == 1 && IsZero(Ref->getDimensionIndex(1)) &&
                          IsZero(Ref->getDimensionLower(1)) &&
                          Ref->getTrailingStructOffsets(1).empty();
    // A vector index makes the address a vector of pointers, one per lane
    // of the reference's type.
    bool VectorIndex = false;
    for (unsigned D = 1; D <= NumDims; ++D)
      if (const CanonExpr *CE = Ref->getDimensionIndex(D); CE && CE->getDestType()->isVectorTy())
        VectorIndex = true;
    if ((ForceBasePtrSplat || BaseOnly) && VectorIndex && !Addr->getType()->isVectorTy()) {
      auto *RefVec = dyn_cast_or_null<FixedVectorType>(Ref->getDestType());
      if (!RefVec) {
        refuse();
        return PoisonValue::get(Type::getInt32Ty(ctx()));
      }
      // The splat is made here: what is computed from it stays here too.
      Addr = Builder.CreateVectorSplat(RefVec->getElementCount(), Addr);
      Level = Depth + 1;
    }
    if (!BaseOnly) {
      for (unsigned D = NumDims; D >= 1; --D) {
        auto [Index, IndexLevel] = visitCanonExpr(Ref->getDimensionIndex(D));
        auto [Lower, LowerLevel] = visitCanonExpr(Ref->getDimensionLower(D));
        auto [Stride, StrideLevel] = visitCanonExpr(Ref->getDimensionStride(D));
        if (Refused || !Index->getType()->isIntOrIntVectorTy() ||
            !Lower->getType()->isIntOrIntVectorTy() || !Stride->getType()->isIntOrIntVectorTy() ||
            commonLanes({Addr, Lower, Index, Stride}) < 0) {
          refuse();
          return PoisonValue::get(Type::getInt32Ty(ctx()));
        }
        // The subscript goes to the preheader of the outermost loop in
        // which the address so far and this dimension are invariant; the
        // next dimension's expressions are lowered back at the reference.
        Level = std::max({Level, IndexLevel, LowerLevel, StrideLevel});
        IRBuilderBase::InsertPointGuard Guard(Builder);
        if (Depth > 0 && Level <= Depth)
          moveToPreheader(Level);
        Type *ElemTy = Ref->getDimensionElementType(D);
        Value *Subscripted = EmitSubsValue(Builder, DL, ElemTy, Addr, Lower, Index, Stride,
                                           Ref->isInBounds(), Ref->isDimensionExact(D));
        ArrayRef<unsigned> Offsets = Ref->getTrailingStructOffsets(D);
        Addr = Offsets.empty() ? Subscripted
                               : selectFields(ElemTy, Subscripted, Subscripted != Addr, Offsets,
                                              /*Fold=*/D == 1);
      }
    }
    if (Ref->isAddressOf() || Ref->isLval())
      return Addr;
    Type *Ty = Ref->getDestType();
    if (!Ty || !Ty->isSized()) {
      refuse();
      return PoisonValue::get(Type::getInt32Ty(ctx()));
    }
    ScopeDbgLoc AccessLoc(Self, Ref->getMemDebugLoc());
    Instruction *Load;
    if (auto *Ptrs = dyn_cast<FixedVectorType>(Addr->getType())) {
      // One element per lane's address: a scalar type is read in every lane.
      if (!Ty->isVectorTy())
        Ty = FixedVectorType::get(Ty, Ptrs->getNumElements());
      auto *VT = dyn_cast<FixedVectorType>(Ty);
      if (!VT || VT->getNumElements() != Ptrs->getNumElements() ||
          (Mask && !masksLanesOf(Mask, Ty))) {
        refuse();
        return PoisonValue::get(Ty);
      }
      Load = Builder.CreateMaskedGather(Ty, Addr, elementAlign(Ref, Ty), Mask);
    } else if (Mask) {
      if (!masksLanesOf(Mask, Ty)) {
        refuse();
        return PoisonValue::get(Ty);
      }
      Load = Builder.CreateMaskedLoad(Ty, Addr, accessAlign(Ref, Ty), Mask);
    } else {
      Load = Builder.CreateAlignedLoad(Ty, Addr, accessAlign(Ref, Ty), "gepload");
    }
    RegDDRef::MDNodesTy MDs;
    Ref->getAllMetadataOtherThanDebugLoc(MDs);
    for (auto &[Kind, MD] : MDs)
      Load->setMetadata(Kind, MD);
    return Load;
  }

  /// The address of the structure fields `Offsets` (outermost first) of the
  /// `ElemTy` element at `Addr`. A getelementptr just made over `ElemTy`
  /// (`Made`) lends its indices and goes when nothing else uses it; else
  /// the indices start from a zero. With `Fold` a constant address folds;
  /// otherwise the getelementptr is always made, as "nofold.gep".
  Value *selectFields(Type *ElemTy, Value *Addr, bool Made, ArrayRef<unsigned> Offsets,
                      bool Fold) {
    Value *Base = Addr;
    SmallVector<Value *, 4> Indices;
    GEPNoWrapFlags Flags = GEPNoWrapFlags::inBounds();
    auto *Element = Made ? dyn_cast<GetElementPtrInst>(Addr) : nullptr;
    if (Element && Element->getSourceElementType() == ElemTy) {
      Base = Element->getPointerOperand();
      Indices.append(Element->idx_begin(), Element->idx_end());
      // One getelementptr now covers the subscript too: it is in bounds
      // only where the subscript was.
      if (!Element->isInBounds())
        Flags = GEPNoWrapFlags::none();
    } else {
      Element = nullptr;
      Indices.push_back(ConstantInt::get(DL.getIndexType(Addr->getType()->getScalarType()), 0));
    }
    for (unsigned O : Offsets)
      Indices.push_back(Builder.getInt32(O));
    Value *Fields;
    if (Fold) {
      Fields = Builder.CreateGEP(ElemTy, Base, Indices, "", Flags);
    } else {
      auto *GEP = GetElementPtrInst::Create(ElemTy, Base, Indices);
      GEP->setNoWrapFlags(Flags);
      Fields = Builder.Insert(GEP, "nofold.gep");
    }
    if (Element && Element->use_empty())
      Element->eraseFromParent();
    return Fields;
  }

  /// The alignment of an access of `Ty` through `Ref`: its own, else the
  /// type's.
  Align accessAlign(const RegDDRef *Ref, Type *Ty) const {
    return Ref->getAlignment() ? Align(Ref->getAlignment()) : DL.getABITypeAlign(Ty);
  }
  /// The alignment of each lane's access of a gather or scatter of `Ty`:
  /// the reference's own, else the element type's.
  Align elementAlign(const RegDDRef *Ref, Type *Ty) const {
    return Ref->getAlignment() ? Align(Ref->getAlignment())
                               : DL.getABITypeAlign(Ty->getScalarType());
  }

  /// Whether `Mask` is a vector of i1 with one lane per lane of `Ty`.
  static bool masksLanesOf(const Value *Mask, const Type *Ty) {
    auto *MT = dyn_cast<FixedVectorType>(Mask->getType());
    auto *VT = dyn_cast<FixedVectorType>(Ty);
    return MT && VT && MT->getElementType()->isIntegerTy(1) &&
           MT->getNumElements() == VT->getNumElements();
  }

  // --- Nodes -------------------------------------------------------------

  void visitList(HLNodeList::iterator B, HLNodeList::iterator E) {
    for (; B != E && !Refused; ++B) {
      HLNode *N = &*B;
      // The return after a musttail call was made with the call.
      if (N == MustTailReturn) {
        MustTailReturn = nullptr;
        continue;
      }
      // Code after a goto or a return that no label starts gets a block of
      // its own.
      if (blockHasTerminator() && !isa<HLLabel>(N))
        placeAtEnd(createBlock("", true));
      visitNode(N);
    }
  }

  void visitNode(HLNode *N) {
    if (Refused)
      return;
    switch (N->getHLNodeID()) {
    case HLNode::HLLoopVal:
      return visitLoop(cast<HLLoop>(N));
    case HLNode::HLIfVal:
      return visitIf(cast<HLIf>(N));
    case HLNode::HLSwitchVal:
      return visitSwitch(cast<HLSwitch>(N));
    case HLNode::HLInstVal: {
      ScopeDbgLoc InstLoc(Self, N->getDebugLoc());
      return visitInst(cast<HLInst>(N));
    }
    case HLNode::HLLabelVal: {
      auto *Label = cast<HLLabel>(N);
      BasicBlock *BB = getBBlockForLabel(Label);
      generateBranchIfRequired(BB);
      placeAtEnd(BB);
      // An unknown loop declares its scopes anew in each iteration, as the
      // old code did in its body.
      if (auto Header = UnknownLoopHeaders.find(Label); Header != UnknownLoopHeaders.end())
        declareNoAliasScopes(Header->second.Loop);
      return;
    }
    case HLNode::HLGotoVal:
      return visitGoto(cast<HLGoto>(N));
    default:
      refuse();
    }
  }

  BasicBlock *getBBlockForLabel(HLLabel *L) {
    auto It = LabelBBlocks.find(L);
    if (It != LabelBBlocks.end())
      return It->second;
    std::string Name = "hir.L.";
    Name += std::to_string(L->getNumber());
    BasicBlock *BB = createBlock(Name, true);
    LabelBBlocks[L] = BB;
    return BB;
  }

  void addOldToNewExitBlockEntry(BasicBlock *OldExiting, BasicBlock *Succ, BasicBlock *NewBB) {
    ExitSuccessors.insert(Succ);
    for (OldToNewExits &R : ExitRecords) {
      if (R.OldExiting == OldExiting && R.Succ == Succ) {
        R.NewBlocks.push_back(NewBB);
        return;
      }
    }
    ExitRecords.push_back({OldExiting, Succ, {NewBB}});
  }

  void visitGoto(HLGoto *G) {
    ScopeDbgLoc GotoLoc(Self, G->getDebugLoc());
    if (G->isExternal()) {
      BasicBlock *Target = G->getTargetBBlock();
      BasicBlock *Src = G->getSrcBBlock();
      if (!Target || !Src || CurRegion->getIRRegion().containsBBlock(Target)) {
        refuse();
        return;
      }
      addOldToNewExitBlockEntry(Src, Target, Builder.GetInsertBlock());
      Builder.CreateBr(Target);
      return;
    }
    HLLabel *L = G->getTargetLabel();
    if (!L || L->getParentRegion() != CurRegion) {
      refuse();
      return;
    }
    // A jump back to an unknown loop's header starts its next iteration.
    auto Header = UnknownLoopHeaders.find(L);
    if (Header == UnknownLoopHeaders.end()) {
      Builder.CreateBr(getBBlockForLabel(L));
      return;
    }
    const UnknownLoopHeader &H = Header->second;
    Value *Next = H.Next ? H.Next : stepUnknownLoopIV(H);
    Builder.CreateStore(Next, H.Slot);
    BranchInst *Back = Builder.CreateBr(getBBlockForLabel(L));
    if (H.LoopID)
      Back->setMetadata(LLVMContext::MD_loop, H.LoopID);
  }

  Value *generatePredicate(const HLPredicate &P, RegDDRef *LHS, RegDDRef *RHS, unsigned Num) {
    if (P.Kind == CmpInst::FCMP_TRUE)
      return Builder.getTrue();
    if (P.Kind == CmpInst::FCMP_FALSE)
      return Builder.getFalse();
    Value *L = visitRegDDRef(LHS);
    Value *R = visitRegDDRef(RHS);
    return buildCompare(P, L, R, "hir.cmp." + std::to_string(Num));
  }

  void visitIf(HLIf *If) {
    ScopeDbgLoc IfLoc(Self, If->getDebugLoc());
    Value *Cond = nullptr;
    for (const HLPredicate *P = If->pred_begin(); P != If->pred_end(); ++P) {
      Value *C = generatePredicate(*P, If->getPredicateOperandDDRef(P, true),
                                   If->getPredicateOperandDDRef(P, false), If->getNumber());
      Cond = Cond ? Builder.CreateAnd(Cond, C) : C;
    }
    if (Refused || !Cond || !Cond->getType()->isIntegerTy(1))
      return refuse();
    const std::string Num = std::to_string(If->getNumber());
    BasicBlock *Merge = createBlock("ifmerge." + Num, false);
    BasicBlock *Then = If->hasThenChildren() ? createBlock("then." + Num, false) : Merge;
    BasicBlock *Else = If->hasElseChildren() ? createBlock("else." + Num, false) : Merge;
    BranchInst *Br = Builder.CreateCondBr(Cond, Then, Else);
    if (MDNode *Prof = If->getProfileData())
      Br->setMetadata(LLVMContext::MD_prof, Prof);
    if (If->hasThenChildren()) {
      appendBlock(Then);
      placeAtEnd(Then);
      visitList(If->then_begin(), If->then_end());
      if (Refused)
        return;
      generateBranchIfRequired(Merge);
    }
    if (If->hasElseChildren()) {
      appendBlock(Else);
      placeAtEnd(Else);
      visitList(If->else_begin(), If->else_end());
      if (Refused)
        return;
      generateBranchIfRequired(Merge);
    }
    appendBlock(Merge);
    placeAtEnd(Merge);
  }

  void visitSwitch(HLSwitch *Sw) {
    ScopeDbgLoc SwitchLoc(Self, Sw->getDebugLoc());
    Value *Cond = visitRegDDRef(Sw->getConditionDDRef());
    if (Refused || !Cond->getType()->isIntegerTy())
      return refuse();
    const std::string W = "hir.sw." + std::to_string(Sw->getNumber());
    BasicBlock *Default = createBlock(W + ".default", false);
    BasicBlock *End = createBlock(W + ".end", false);
    SwitchInst *SI = Builder.CreateSwitch(Cond, Default, Sw->getNumCases());
    if (MDNode *Prof = Sw->getProfileData())
      SI->setMetadata(LLVMContext::MD_prof, Prof);
    appendBlock(Default);
    placeAtEnd(Default);
    visitList(Sw->case_child_begin(0), Sw->case_child_end(0));
    if (Refused)
      return;
    generateBranchIfRequired(End);
    SmallPtrSet<ConstantInt *, 8> Seen;
    for (unsigned I = 1; I <= Sw->getNumCases(); ++I) {
      int64_t V = 0;
      const CanonExpr *CE = Sw->getCaseValueDDRef(I)->getSingleCanonExpr();
      if (!CE || !CE->isIntConstant(&V))
        return refuse();
      auto *Val = cast<ConstantInt>(ConstantInt::get(Cond->getType(), V, /*IsSigned=*/true));
      if (!Seen.insert(Val).second)
        return refuse();
      BasicBlock *Case = createBlock(W + ".case." + std::to_string(I - 1), true);
      placeAtEnd(Case);
      visitList(Sw->case_child_begin(I), Sw->case_child_end(I));
      if (Refused)
        return;
      generateBranchIfRequired(End);
      SI->addCase(Val, Case);
    }
    appendBlock(End);
    placeAtEnd(End);
  }

  /// The induction slot of the loop `L` at nesting level `Level` ("i<level>.i<bits>"),
  /// pushed with the loop's signedness.
  AllocaInst *enterLoopSlot(HLLoop *L, unsigned Level, Type *IVTy) {
    std::string SlotName = "i";
    SlotName += std::to_string(Level);
    SlotName += ".i";
    SlotName += std::to_string(IVTy->getIntegerBitWidth());
    AllocaInst *Slot = getSlot(SlotName, IVTy);
    IVAllocaStack.push_back(Slot);
    IVSignedStack.push_back(L->isNSW());
    return Slot;
  }

  /// Drops what entering a loop pushed: its slot, signedness, preheader end
  /// and hoisted values.
  void leaveLoop() {
    IVAllocaStack.pop_back();
    IVSignedStack.pop_back();
    PreheaderEnds.pop_back();
    HoistedBlobs.pop_back();
    HoistedIVTerms.pop_back();
    HoistedSums.pop_back();
  }

  /// The loop's ID with its optimisation report, if any, attached anew.
  MDNode *loopIDWithReport(HLLoop *L) {
    MDNode *LoopID = OptReport::eraseOptReportFromLoopID(L->getLoopMetadata(), ctx());
    if (OptReport R = L->getOptReport())
      LoopID = OptReport::addOptReportToLoopID(LoopID, R, ctx());
    return LoopID;
  }

  /// The noalias scope declarations the loop took from its body, at the
  /// builder's place.
  void declareNoAliasScopes(const HLLoop *L) {
    for (MDNode *ScopeList : L->getNoAliasScopeDecls())
      Builder.CreateNoAliasScopeDeclaration(ScopeList);
  }

  /// The unknown loop's IV plus one, named like a counted loop's.
  Value *stepUnknownLoopIV(const UnknownLoopHeader &H) {
    Value *IV = Builder.CreateLoad(H.Slot->getAllocatedType(), H.Slot);
    return Builder.CreateAdd(IV, ConstantInt::get(IV->getType(), 1),
                             "nextivloop." + std::to_string(H.Loop->getNumber()),
                             /*HasNUW=*/H.NSW, H.NSW);
  }

  /// A do-while loop: the IV starts at 0 before the header label, which
  /// starts the body; every jump back to the label steps the IV; the loop
  /// ends where its body falls through.
  void visitUnknownLoop(HLLoop *L) {
    if (L->getSIMDEntryIntrinsic() || L->hasZtt() || L->hasPreheader() || L->hasPostexit() ||
        L->child_begin() == L->child_end())
      return refuse();
    auto *HeaderLabel = dyn_cast<HLLabel>(&*L->child_begin());
    const unsigned Level = L->getNestingLevel();
    Type *IVTy = L->getIVType();
    if (!HeaderLabel || !IVTy || !IVTy->isIntegerTy() || Level != IVAllocaStack.size() ||
        UnknownLoopHeaders.count(HeaderLabel))
      return refuse();
    AllocaInst *Slot = enterLoopSlot(L, Level, IVTy);
    Builder.CreateStore(ConstantInt::get(IVTy, 0), Slot);
    PreheaderEnds.push_back(Builder.CreateBr(getBBlockForLabel(HeaderLabel)));
    HoistedBlobs.emplace_back();
    HoistedIVTerms.emplace_back();
    HoistedSums.emplace_back();
    MDNode *LoopID = loopIDWithReport(L);
    UnknownLoopHeaders[HeaderLabel] = {L, Slot, L->isNSW(), LoopID};
    // The IV is stepped in front of the bottom test and only stored on its
    // back edge, which then holds no code of its own: once the slots are
    // promoted the back edge leaves the block that tests for the exit, as
    // in a rotated loop.
    HLIf *Bottom = L->getBottomTest();
    visitList(L->child_begin(), Bottom ? Bottom->getIterator() : L->child_end());
    if (Bottom && !Refused) {
      if (blockHasTerminator())
        placeAtEnd(createBlock("", true));
      ScopeDbgLoc CmpTestLoc(Self, L->getCmpTestDebugLoc());
      UnknownLoopHeader &H = UnknownLoopHeaders[HeaderLabel];
      H.Next = stepUnknownLoopIV(H);
      visitNode(Bottom);
    }
    UnknownLoopHeaders.erase(HeaderLabel);
    if (Refused)
      return;
    leaveLoop();
  }

  void visitLoop(HLLoop *L) {
    if (L->isUnknown())
      return visitUnknownLoop(L);
    if (L->hasZtt() || L->hasPreheader() || L->hasPostexit())
      return refuse();
    // A unit-stride SIMD loop tests the incremented IV against the bound
    // plus one.
    const bool SIMD = L->getSIMDEntryIntrinsic() != nullptr;
    const unsigned Level = L->getNestingLevel();
    Type *IVTy = L->getIVType();
    if (!IVTy || !IVTy->isIntegerTy() || Level != IVAllocaStack.size())
      return refuse();
    AllocaInst *Slot = enterLoopSlot(L, Level, IVTy);
    Value *Lower = visitRegDDRef(L->getLowerDDRef());
    Value *Upper = visitRegDDRef(L->getUpperDDRef());
    if (Refused || Lower->getType() != IVTy || Upper->getType() != IVTy)
      return refuse();
    // The bound plus one, made before the loop; only a unit stride tests
    // against it (any other stride keeps `next <= bound`, or a last step
    // that lands on the bound plus one would run once more).
    Value *UpperPlusOne = SIMD ? Builder.CreateAdd(Upper, ConstantInt::get(IVTy, 1)) : nullptr;
    Builder.CreateStore(Lower, Slot);
    const std::string M = "loop." + std::to_string(L->getNumber());
    BasicBlock *Header = createBlock(M, true);
    PreheaderEnds.push_back(Builder.CreateBr(Header));
    HoistedBlobs.emplace_back();
    HoistedIVTerms.emplace_back();
    HoistedSums.emplace_back();
    placeAtEnd(Header);
    declareNoAliasScopes(L);
    visitList(L->child_begin(), L->child_end());
    if (Refused)
      return;
    if (blockHasTerminator())
      placeAtEnd(createBlock("", true));
    ScopeDbgLoc CmpTestLoc(Self, L->getCmpTestDebugLoc());
    Value *IV = Builder.CreateLoad(IVTy, Slot);
    Value *Step = visitRegDDRef(L->getStrideDDRef());
    if (Refused || Step->getType() != IVTy)
      return refuse();
    Value *Next = Builder.CreateAdd(IV, Step, "nextiv" + M, /*HasNUW=*/true, L->isNSW());
    Builder.CreateStore(Next, Slot);
    Value *Cond;
    auto *StepC = dyn_cast<ConstantInt>(Step);
    if (StepC && StepC->isOne() && !SIMD)
      Cond = Builder.CreateICmpNE(IV, Upper, "cond" + M);
    else if (StepC && StepC->isOne())
      Cond = Builder.CreateICmpNE(Next, UpperPlusOne, "cond" + M);
    else if (L->isNSW())
      Cond = Builder.CreateICmpSLE(Next, Upper, "cond" + M);
    else
      Cond = Builder.CreateICmpULE(Next, Upper, "cond" + M);
    BasicBlock *After = createBlock("after" + M, true);
    BranchInst *Latch;
    {
      ScopeDbgLoc BranchLoc(Self, L->getBranchDebugLoc());
      Latch = Builder.CreateCondBr(Cond, Header, After);
    }
    if (MDNode *Prof = L->getProfileData())
      Latch->setMetadata(LLVMContext::MD_prof, Prof);
    MDNode *LoopID = loopIDWithReport(L);
    if (LoopID)
      Latch->setMetadata(LLVMContext::MD_loop, LoopID);
    placeAtEnd(After);
    leaveLoop();
  }

  void visitInst(HLInst *HI) {
    Instruction *I = HI->getLLVMInstruction();
    if (!I)
      return refuse();
    const unsigned NumOps = HI->getNumOperandsInternal();
    RegDDRef *MaskRef = HI->getMaskDDRef();
    Value *Mask = nullptr;
    SmallVector<Value *, 6> Ops;
    for (unsigned K = 0; K < NumOps && !Refused; ++K) {
      RegDDRef *Ref = HI->getOperandDDRef(K);
      if (!Ref) {
        refuse();
        break;
      }
      // The mask guards the memory reads among the operands.
      if (MaskRef && !Mask && !HI->isLval(Ref) && !Ref->isAddressOf() && Ref->isMemRef())
        Mask = visitRegDDRef(MaskRef);
      Value *V = visitRegDDRef(Ref, Ref->isMemRef() && !HI->isLval(Ref) ? Mask : nullptr);
      // A scalar read where a vector is wanted stands for all its lanes.
      if (auto *VT = dyn_cast_or_null<VectorType>(Ref->getDestType());
          VT && !HI->isLval(Ref) && !Refused && !V->getType()->isVectorTy())
        V = Builder.CreateVectorSplat(VT->getElementCount(), V);
      Ops.push_back(V);
    }
    if (Refused)
      return;
    Value *R = nullptr;
    const bool HasLval = HI->hasLval();
    auto Op = [&](unsigned K) -> Value * {
      if (K >= Ops.size()) {
        refuse();
        return PoisonValue::get(Type::getInt32Ty(ctx()));
      }
      return Ops[K];
    };
    if (isa<LoadInst, StoreInst>(I) || HI->isCopyInst()) {
      R = Op(1);
      if (auto *Load = dyn_cast<LoadInst>(I); Load && !Load->isSimple())
        keepAccessKind(Load, R);
    } else if (auto *BO = dyn_cast<BinaryOperator>(I)) {
      R = Builder.CreateBinOp(BO->getOpcode(), Op(1), Op(2));
      if (auto *NewBO = dyn_cast<BinaryOperator>(R)) {
        if (isa<PossiblyExactOperator>(BO))
          NewBO->setIsExact(BO->isExact());
        if (isa<OverflowingBinaryOperator>(BO)) {
          NewBO->setHasNoSignedWrap(BO->hasNoSignedWrap());
          NewBO->setHasNoUnsignedWrap(BO->hasNoUnsignedWrap());
        }
        if (auto *Disjoint = dyn_cast<PossiblyDisjointInst>(BO))
          cast<PossiblyDisjointInst>(NewBO)->setIsDisjoint(Disjoint->isDisjoint());
        if (MDNode *FPMath = BO->getMetadata(LLVMContext::MD_fpmath))
          NewBO->setMetadata(LLVMContext::MD_fpmath, FPMath);
      }
    } else if (auto *CI = dyn_cast<CastInst>(I)) {
      R = Builder.CreateCast(CI->getOpcode(), Op(1), CI->getDestTy());
      if (auto *NewCast = dyn_cast<Instruction>(R)) {
        if (isa<PossiblyNonNegInst>(CI))
          NewCast->setNonNeg(CI->hasNonNeg());
        if (isa<TruncInst>(CI)) {
          cast<TruncInst>(NewCast)->setHasNoSignedWrap(cast<TruncInst>(CI)->hasNoSignedWrap());
          cast<TruncInst>(NewCast)->setHasNoUnsignedWrap(cast<TruncInst>(CI)->hasNoUnsignedWrap());
        }
      }
    } else if (isa<CmpInst>(I)) {
      std::string Name = "hir.cmp.";
      Name += std::to_string(HI->getNumber());
      R = buildCompare(HI->getPredicate(), Op(1), Op(2), Name);
    } else if (isa<SelectInst>(I)) {
      std::string Name = "hir.selcmp.";
      Name += std::to_string(HI->getNumber());
      Value *C = buildCompare(HI->getPredicate(), Op(1), Op(2), Name);
      if (!Refused) {
        R = Builder.CreateSelect(C, Op(3), Op(4));
        if (auto *Sel = dyn_cast<SelectInst>(R); Sel && HI->getProfileData())
          Sel->setMetadata(LLVMContext::MD_prof, HI->getProfileData());
      }
    } else if (I->getOpcode() == Instruction::FNeg) {
      R = Builder.CreateFNeg(Op(1), "fneg");
    } else if (isa<FreezeInst>(I)) {
      R = Builder.CreateFreeze(Op(1), "freeze");
    } else if (auto *Call = dyn_cast<CallInst>(I)) {
      R = buildCall(HI, Call, Ops);
      if (R && Call->isMustTailCall())
        return returnMustTailResult(HI, cast<CallInst>(R));
    } else if (auto *Ret = dyn_cast<ReturnInst>(I)) {
      R = Ret->getReturnValue() ? Builder.CreateRet(Op(0)) : Builder.CreateRetVoid();
    } else if (isa<UnreachableInst>(I)) {
      R = Builder.CreateUnreachable();
    } else if (isa<AllocaInst, ExtractElementInst, InsertElementInst, ShuffleVectorInst,
                   ExtractValueInst, InsertValueInst>(I) &&
               !operandTypesMatch(I, Ops)) {
      return refuse();
    } else if (auto *AI = dyn_cast<AllocaInst>(I)) {
      std::string Name = "hir.alloca.";
      Name += std::to_string(HI->getNumber());
      AllocaInst *New = Builder.CreateAlloca(AI->getAllocatedType(), AI->getAddressSpace(),
                                             Op(1), Name);
      New->setAlignment(AI->getAlign());
      New->setUsedWithInAlloca(AI->isUsedWithInAlloca());
      R = New;
    } else if (isa<ExtractElementInst>(I)) {
      R = Builder.CreateExtractElement(Op(1), Op(2), I->getName());
    } else if (isa<InsertElementInst>(I)) {
      R = Builder.CreateInsertElement(Op(1), Op(2), Op(3), I->getName());
    } else if (auto *Shuffle = dyn_cast<ShuffleVectorInst>(I)) {
      SmallVector<int, 16> Mask;
      ShuffleVectorInst::getShuffleMask(cast<Constant>(Op(3)), Mask);
      R = Builder.CreateShuffleVector(Op(1), Op(2), Mask, Shuffle->getName());
    } else if (auto *EV = dyn_cast<ExtractValueInst>(I)) {
      R = Builder.CreateExtractValue(Op(1), EV->getIndices(), I->getName());
    } else if (auto *IV = dyn_cast<InsertValueInst>(I)) {
      R = Builder.CreateInsertValue(Op(1), Op(2), IV->getIndices(), I->getName());
    } else {
      // An instruction kind without a lowering: the build fails on it.
      Unlowered = I;
      return refuse();
    }
    if (Refused || !R)
      return refuse();
    if (auto *NewI = dyn_cast<Instruction>(R); NewI && isa<FPMathOperator>(NewI) &&
                                               isa<FPMathOperator>(I) && !isa<CallInst>(I))
      NewI->copyFastMathFlags(I);
    if (!HasLval || (I->getType()->isVoidTy() && !isa<StoreInst>(I)))
      return;
    RegDDRef *Lval = HI->getLvalDDRef();
    if (R->getType()->isTokenTy()) {
      if (!Lval->isTerminalRef() || Lval->getSymbase() <= GenericRvalSymbase)
        return refuse();
      TokenValues[Lval->getSymbase()] = R;
      return;
    }
    Value *Dest = Ops[0];
    // A memory lval with one address per lane gives a vector of pointers.
    if (!Dest->getType()->isPointerTy() &&
        !(Lval->isMemRef() && Dest->getType()->isPtrOrPtrVectorTy()))
      return refuse();
    // The mask is lowered again for the store: it may read what the
    // operands' code changed.
    Value *StoreMask = MaskRef ? visitRegDDRef(MaskRef) : nullptr;
    if (Refused)
      return;
    if (Lval->isMemRef()) {
      Instruction *St;
      if (auto *Ptrs = dyn_cast<FixedVectorType>(Dest->getType())) {
        // Each lane goes to its own address.
        auto *VT = dyn_cast<FixedVectorType>(R->getType());
        if (!VT || VT->getNumElements() != Ptrs->getNumElements() ||
            (StoreMask && !masksLanesOf(StoreMask, R->getType())))
          return refuse();
        St = vpo::VPOUtils::createMaskedScatterCall(Dest, R, Builder,
                                                    elementAlign(Lval, VT).value(), StoreMask);
      } else if (StoreMask) {
        const Align A = accessAlign(Lval, R->getType());
        if (!masksLanesOf(StoreMask, R->getType()))
          return refuse();
        St = vpo::VPOUtils::createMaskedStoreCall(Dest, R, Builder, A.value(), StoreMask);
      } else {
        St = Builder.CreateAlignedStore(R, Dest, accessAlign(Lval, R->getType()));
      }
      if (auto *Store = dyn_cast<StoreInst>(I); Store && !Store->isSimple())
        keepAccessKind(Store, St);
      RegDDRef::MDNodesTy MDs;
      Lval->getAllMetadataOtherThanDebugLoc(MDs);
      for (auto &[Kind, MD] : MDs)
        St->setMetadata(Kind, MD);
      return;
    }
    auto *Slot = dyn_cast<AllocaInst>(Dest);
    if (!Slot || Slot->getAllocatedType() != R->getType())
      return refuse();
    if (StoreMask) {
      // Lanes the mask leaves off keep the temp's old value.
      Type *MT = StoreMask->getType();
      if (!MT->getScalarType()->isIntegerTy(1) ||
          (MT->isVectorTy() && !masksLanesOf(StoreMask, R->getType())))
        return refuse();
      Value *Old = Builder.CreateLoad(R->getType(), Slot, "mload");
      R = Builder.CreateSelect(StoreMask, R, Old);
    }
    Builder.CreateStore(R, Slot);
  }

  /// A volatile or atomic access is made again as one: the new load or
  /// store keeps the old one's volatility, ordering and synchronisation
  /// scope. Only a plain access of the same type can take them (not a
  /// masked or lane-wise one).
  template <typename AccessT> void keepAccessKind(AccessT *Old, Value *New) {
    auto *Access = dyn_cast<AccessT>(New);
    if (!Access || Access->getParent() != Builder.GetInsertBlock() ||
        getLoadStoreType(Access) != getLoadStoreType(Old) ||
        is_contained(NewSlots, getLoadStorePointerOperand(Access)))
      return refuse();
    Access->setVolatile(Old->isVolatile());
    Access->setAtomic(Old->getOrdering(), Old->getSyncScopeID());
  }

  /// A musttail call must be followed by the return of its result: the
  /// return node after it is made here, on the call itself, and skipped
  /// when its turn comes.
  void returnMustTailResult(HLInst *HI, CallInst *New) {
    auto *Next = dyn_cast_or_null<HLInst>(HI->getNextNode());
    auto *Ret = Next ? dyn_cast_or_null<ReturnInst>(Next->getLLVMInstruction()) : nullptr;
    Value *Returned = Ret ? Ret->getReturnValue() : nullptr;
    if (!Ret || (Returned && Returned != HI->getLLVMInstruction()))
      return refuse();
    if (New->getType()->isVoidTy())
      Builder.CreateRetVoid();
    else
      Builder.CreateRet(New);
    MustTailReturn = Next;
  }

  /// Whether the lowered operands (after the lval's slot) have the types of
  /// the instruction's own operands, as rebuilding it needs.
  static bool operandTypesMatch(const Instruction *I, ArrayRef<Value *> Ops) {
    // A shuffle's mask comes after its operands: a constant vector of i32.
    const bool Shuffle = isa<ShuffleVectorInst>(I);
    if (Ops.size() != I->getNumOperands() + 1 + Shuffle)
      return false;
    if (Shuffle) {
      auto *Mask = dyn_cast<Constant>(Ops.back());
      auto *MaskTy = Mask ? dyn_cast<FixedVectorType>(Mask->getType()) : nullptr;
      if (!MaskTy || !MaskTy->getElementType()->isIntegerTy(32))
        return false;
    }
    for (unsigned K = 0, E = I->getNumOperands(); K < E; ++K)
      if (Ops[K + 1]->getType() != I->getOperand(K)->getType())
        return false;
    return true;
  }

  /// The compare of `P`, at the predicate's location.
  Value *buildCompare(const HLPredicate &P, Value *L, Value *R, const std::string &Name) {
    ScopeDbgLoc PredLoc(Self, P.getDebugLoc());
    if (Refused || L->getType() != R->getType()) {
      refuse();
      return Builder.getFalse();
    }
    Type *Scalar = L->getType()->getScalarType();
    if (Scalar->isIntegerTy() || Scalar->isPointerTy()) {
      if (!CmpInst::isIntPredicate(P.Kind)) {
        refuse();
        return Builder.getFalse();
      }
      return Builder.CreateICmp(P.Kind, L, R, Name);
    }
    if (!CmpInst::isFPPredicate(P.Kind)) {
      refuse();
      return Builder.getFalse();
    }
    Builder.setFastMathFlags(P.FMF);
    Value *C = Builder.CreateFCmp(P.Kind, L, R, Name);
    Builder.clearFastMathFlags();
    return C;
  }

  static bool isLifetimeMarker(const CallInst *Call) {
    const Intrinsic::ID ID = Call->getIntrinsicID();
    return ID == Intrinsic::lifetime_start || ID == Intrinsic::lifetime_end;
  }

  /// The object a lifetime marker names, which must be an alloca or poison.
  /// An alloca from before the region is named itself, not its copy read
  /// from a slot. Anything else (an alloca of the region, which may run more
  /// than once, or an address inside an object) leaves a marker on poison,
  /// which does nothing: the object then lives as long as its alloca.
  Value *lifetimeObject(const RegDDRef *R, Value *Lowered) {
    if (isa<PoisonValue>(Lowered))
      return Lowered;
    Value *Base = nullptr;
    if (R->isSelfBlob()) {
      Base = HIR.getBlobUtils().getTempBlobValue(R->getSingleCanonExpr()->getSingleBlobIndex());
    } else if (R->isAddressOf()) {
      bool AtStart = true;
      for (unsigned D = 1, E = R->getNumDimensions(); D <= E && AtStart; ++D) {
        AtStart = R->getDimensionIndex(D)->isZero() &&
                  (!R->getDimensionLower(D) || R->getDimensionLower(D)->isZero());
        for (unsigned Offset : R->getTrailingStructOffsets(D))
          AtStart = AtStart && Offset == 0;
      }
      if (AtStart)
        Base = R->getTempBaseValue();
    }
    auto *A = dyn_cast_or_null<AllocaInst>(Base);
    if (A && A->getType() == Lowered->getType() && A->getFunction() == &F && !inRegion(A))
      return A;
    return PoisonValue::get(Lowered->getType());
  }

  Value *buildCall(HLInst *HI, CallInst *Call, ArrayRef<Value *> Ops) {
    // Operands: the lval, the arguments (variable ones too), the bundle
    // operands, then the callee of an indirect call.
    const unsigned First = HI->hasLval() ? 1 : 0;
    const bool Indirect = Call->isIndirectCall();
    if (Ops.size() != First + Call->arg_size() + Call->getNumTotalBundleOperands() + Indirect)
      return refuse(), nullptr;
    SmallVector<Value *, 6> Args(Ops.begin() + First, Ops.begin() + First + Call->arg_size());
    for (unsigned K = 0; K < Args.size(); ++K)
      if (Args[K]->getType() != Call->getArgOperand(K)->getType())
        return refuse(), nullptr;
    if (isLifetimeMarker(Call))
      for (unsigned K = 0; K < Args.size(); ++K)
        Args[K] = lifetimeObject(HI->getOperandDDRef(First + K), Args[K]);
    // Bundle operands follow the arguments, bundle by bundle (directive
    // clauses): each bundle keeps its tag and takes its lowered operands.
    SmallVector<OperandBundleDef, 2> Bundles;
    unsigned Next = First + Call->arg_size();
    for (unsigned B = 0, E = Call->getNumOperandBundles(); B < E; ++B) {
      OperandBundleUse Use = Call->getOperandBundleAt(B);
      SmallVector<Value *, 4> Inputs;
      for (unsigned K = 0; K < Use.Inputs.size(); ++K, ++Next) {
        if (Ops[Next]->getType() != Use.Inputs[K]->getType())
          return refuse(), nullptr;
        // A clause names its variable itself (a private's alloca, say):
        // a value from before the region stays as it is, not a copy of it
        // loaded from its slot.
        auto *Original = dyn_cast<Instruction>(Use.Inputs[K].get());
        Inputs.push_back(Original && inRegion(Original) ? Ops[Next] : Use.Inputs[K].get());
      }
      Bundles.emplace_back(Use.getTagName().str(), std::move(Inputs));
    }
    Value *Callee = Call->getCalledOperand();
    if (Indirect) {
      Callee = Ops.back();
      if (Callee->getType() != Call->getCalledOperand()->getType())
        return refuse(), nullptr;
    }
    CallInst *New = Builder.CreateCall(Call->getFunctionType(), Callee, Args, Bundles);
    New->setCallingConv(Call->getCallingConv());
    New->setTailCallKind(Call->getTailCallKind());
    New->setAttributes(Call->getAttributes());
    New->copyMetadata(*Call);
    if (isa<FPMathOperator>(New))
      New->copyFastMathFlags(Call);
    // The inline reports learn of it once the region is in place.
    RebuiltCalls.push_back({Call, New});
    return New;
  }

  // --- Regions -----------------------------------------------------------

  /// Whether the old values that the region's successors read are all
  /// live-outs with a temp: the new edges can then give them their slots.
  Value *exitValue(Value *V) {
    auto *I = dyn_cast<Instruction>(V);
    if (!I || !inRegion(I))
      return V;
    const auto &Symbases = CurRegion->getIRRegion().getLiveOutSymbases();
    auto It = Symbases.find(I);
    if (It == Symbases.end()) {
      refuse();
      return V;
    }
    return getSymbaseAlloca(It->second, V->getType(), CurRegion);
  }

  void repairSuccessorPhis() {
    // Slots first, so that nothing is changed when one is missing.
    SmallVector<std::tuple<PHINode *, Value *, const OldToNewExits *>, 16> Adds;
    for (BasicBlock *S : ExitSuccessors) {
      for (PHINode &Phi : S->phis()) {
        SmallPtrSet<BasicBlock *, 4> Done;
        for (unsigned K = 0, E = Phi.getNumIncomingValues(); K < E; ++K) {
          BasicBlock *B = Phi.getIncomingBlock(K);
          const OldToNewExits *Rec = nullptr;
          for (const OldToNewExits &R : ExitRecords)
            if (R.OldExiting == B && R.Succ == S) {
              Rec = &R;
              break;
            }
          if (!Rec || !Done.insert(B).second)
            continue;
          Adds.push_back({&Phi, exitValue(Phi.getIncomingValue(K)), Rec});
        }
      }
    }
    if (Refused)
      return;
    for (auto &[Phi, V, Rec] : Adds) {
      for (BasicBlock *NB : Rec->NewBlocks) {
        Value *In = V;
        if (auto *Slot = dyn_cast<AllocaInst>(V); Slot && is_contained(NewSlots, Slot)) {
          IRBuilder<> B(NB->getTerminator());
          In = B.CreateLoad(Slot->getAllocatedType(), Slot);
        }
        Phi->addIncoming(In, NB);
      }
    }
  }

  /// Old values read outside the region other than by the successors'
  /// phis cannot get the new values.
  bool oldValuesStayInside() {
    const IRRegion &IRR = CurRegion->getIRRegion();
    for (const BasicBlock *BB : IRR.getBBlocks())
      for (const Instruction &I : *BB)
        for (const User *U : I.users()) {
          auto *UI = dyn_cast<Instruction>(U);
          if (!UI)
            return false;
          if (IRR.containsBBlock(UI->getParent()))
            continue;
          if (!isa<PHINode>(UI))
            return false;
        }
    return true;
  }

  /// The region's report takes the place of its IR region's: in the
  /// report tree, collapsed into its parent unless region levels are kept;
  /// otherwise its loops' reports go to the function's report.
  void handOnRegionReport(HLRegion *Region) {
    if (OptReportOptions::shouldUseMetadataTree()) {
      if (OptReportOptions::getVerbosity() == OptReportVerbosity::None)
        return;
      Region->replaceIROptReport();
      if (PreserveRegionOptReport)
        return;
      if (OptReport R = Region->getOptReport())
        R.collapse();
      else
        Region->collapseIROptReport();
      return;
    }
    if (OptReport R = Region->getOptReport())
      if (OptReport First = R.firstChild())
        OptReportThunk<Function>(F, OptReportBuilder(ctx(), OptReportPhase::Loop)).addChild(First);
  }

  /// The inline reports follow the calls made again. The old call stays,
  /// unreachable: the object form moves its site to the new call; the
  /// metadata form gives the new call a report of its own, replacing the
  /// old call's attachment that the metadata copy gave it.
  void tellInlineReports() {
    InlineReport *Report = getInlineReport();
    if (Report && !Report->isActive())
      Report = nullptr;
    InlineReportBuilder *MDReport = getMDInlineReport();
    for (auto [Old, New] : RebuiltCalls) {
      if (Report)
        Report->replaceCallBaseWithCallBase(Old, New, /*UpdateReason=*/false);
      if (MDReport)
        MDReport->cloneCallBaseToCallBase(Old, New);
    }
    RebuiltCalls.clear();
  }

  void discard() {
    for (DbgVariableRecord *Declare : NewDeclares)
      Declare->eraseFromParent();
    for (BasicBlock *BB : NewBlocks)
      BB->dropAllReferences();
    for (BasicBlock *BB : NewBlocks) {
      if (BB->getParent())
        BB->eraseFromParent();
      else
        delete BB;
    }
    for (AllocaInst *A : NewSlots) {
      A->replaceAllUsesWith(PoisonValue::get(A->getType()));
      A->eraseFromParent();
    }
    NewBlocks.clear();
    NewSlots.clear();
    NewDeclares.clear();
  }

  bool lower(HLRegion *Region) {
    CurRegion = Region;
    NamedAllocas.clear();
    LabelBBlocks.clear();
    ExitRecords.clear();
    ExitSuccessors.clear();
    NewBlocks.clear();
    NewSlots.clear();
    NewDeclares.clear();
    RebuiltCalls.clear();
    MustTailReturn = nullptr;
    Unlowered = nullptr;
    IVAllocaStack.clear();
    IVSignedStack.clear();
    PreheaderEnds.clear();
    HoistedBlobs.clear();
    HoistedIVTerms.clear();
    HoistedSums.clear();
    UnknownLoopHeaders.clear();
    TokenValues.clear();
    EntryDT.reset();
    CurRef = nullptr;
    Refused = false;
    const IRRegion &IRR = Region->getIRRegion();
    BasicBlock *Entry = IRR.getEntryBBlock();
    // The entry block keeps the allocas and the code before the region (a
    // function-level region begins after them): the new slots go there too.
    if (!Entry || Entry == &F.getEntryBlock() || IRR.isLoopMaterializationCandidate() ||
        !oldValuesStayInside())
      return false;

    AllLoops Gathered;
    Gathered.visitRecursively(Region);
    for (HLLoop *L : Gathered.Loops) {
      if (L->isUnknown())
        continue;
      L->extractZtt(10);
      L->extractPreheader();
      L->extractPostexit();
    }
    IVAllocaStack.push_back(nullptr);
    IVSignedStack.push_back(false);
    PreheaderEnds.push_back(nullptr);
    HoistedBlobs.emplace_back();
    HoistedIVTerms.emplace_back();
    HoistedSums.emplace_back();
    BasicBlock *RegionBB = createBlock("region." + std::to_string(Region->getIndex()), true);
    placeAtEnd(RegionBB);
    Builder.SetCurrentDebugLocation(DebugLoc());

    // Live-in temps that the region keeps in slots, by symbase.
    SmallVector<std::pair<unsigned, const Value *>, 16> LiveIns(IRR.getLiveIns().begin(),
                                                                IRR.getLiveIns().end());
    llvm::sort(LiveIns, [](const auto &A, const auto &B) { return A.first < B.first; });
    for (auto &[Symbase, V] : LiveIns) {
      unsigned Index = HIR.getBlobUtils().findTempBlobIndex(Symbase);
      const bool InstBlob = Index && BlobUtils::isInstBlob(HIR.getBlobUtils().getBlob(Index));
      if (!Region->isLiveOut(Symbase) && !InstBlob)
        continue;
      // A token has no memory form: a region that must keep one from
      // before it in a slot stays as it is.
      if (V->getType()->isTokenTy()) {
        refuse();
        break;
      }
      Builder.CreateStore(const_cast<Value *>(V), getSymbaseAlloca(Symbase, V->getType(), Region));
    }

    if (!Refused)
      visitList(Region->getChildren().begin(), Region->getChildren().end());
    if (!Refused) {
      if (BasicBlock *Succ = IRR.getSuccBBlock()) {
        BasicBlock *Exit = IRR.getExitBBlock();
        if (!Exit)
          refuse();
        else if (generateBranchIfRequired(Succ))
          addOldToNewExitBlockEntry(Exit, Succ, Builder.GetInsertBlock());
      } else if (!blockHasTerminator()) {
        // A function-level region without a successor: falling off its end
        // cannot happen, unless its last node returns.
        if (!IRR.isFunctionLevel() || Region->exitsFunction())
          refuse();
        else
          Builder.CreateUnreachable();
      }
    }
    // Every new block ends in a terminator, or the code is not sound.
    if (!Refused)
      for (BasicBlock *BB : NewBlocks)
        if (!BB->getParent() || !BB->getTerminator())
          refuse();
    if (!Refused)
      repairSuccessorPhis();
    if (Refused) {
      discard();
      return false;
    }
    // Splice: the old entry, after its phis, branches to the new code.
    BasicBlock *Old = Entry->splitBasicBlock(Entry->getFirstNonPHIIt());
    Region->getIRRegion().addBBlock(Old);
    Instruction *Br = Entry->getTerminator();
    BranchInst::Create(RegionBB, Old, ConstantInt::getTrue(ctx()), Br->getIterator());
    Br->eraseFromParent();
    IVAllocaStack.pop_back();
    IVSignedStack.pop_back();
    tellInlineReports();
    handOnRegionReport(Region);
    return true;
  }
};

ScopeDbgLoc::ScopeDbgLoc(CGVisitor &CG, const DebugLoc &Loc)
    : CG(CG), Saved(CG.P->Builder.getCurrentDebugLocation()) {
  if (Loc)
    CG.P->Builder.SetCurrentDebugLocation(Loc);
}

ScopeDbgLoc::~ScopeDbgLoc() { CG.P->Builder.SetCurrentDebugLocation(Saved); }

CGVisitor::CGVisitor(Function &F, HIRFramework &HIR, bool ForceBasePtrSplat,
                     bool PreserveRegionOptReport)
    : P(std::make_unique<Impl>(*this, F, HIR, ForceBasePtrSplat, PreserveRegionOptReport)) {}
CGVisitor::~CGVisitor() = default;
bool CGVisitor::lower(HLRegion *Region) { return P->lower(Region); }
const Instruction *CGVisitor::getUnloweredInstruction() const { return P->Unlowered; }
