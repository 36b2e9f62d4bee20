//===- VPSOAAnalysis.cpp - Structure-of-arrays layout of privates ---------===//

#include "Vectorizer/Analysis/VPSOAAnalysis.h"

#include "Vectorizer/Analysis/VPlanDivergenceAnalysis.h"
#include "Vectorizer/VPLoopEntityInstructions.h"
#include "Vectorizer/VPlan/VPBasicBlock.h"
#include "Vectorizer/VPlan/VPInstructions.h"
#include "Vectorizer/VPlan/VPLoopInfo.h"
#include "Vectorizer/VPlan/VPlan.h"

#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/Support/CommandLine.h"

#include <deque>

using namespace llvm;
using namespace llvm::vpo;

// Consulted in isSafeUse for selects as well as phis: when off, either one as a user of the
// address makes the private unsafe.
static cl::opt<bool> EnableSOAPhis(
    "vplan-enable-soa-phis", cl::init(true), cl::Hidden,
    cl::desc("Allow phi nodes for SOA pointers. I.e. if it's disabled the only "
             "accesses like a[i] for SOA arrays are allowed, any constructions "
             "like *a++ will bailout of SOA transformation."));

namespace llvm {
namespace vpo {
// Storage that the dump option below writes through cl::location, which lets the flag be read
// without the option object.
bool VPlanDisplaySOAAnalysisInformation = false;
} // namespace vpo
} // namespace llvm

static cl::opt<bool, true> DumpSOAInfo(
    "vplan-dump-soa-info", cl::location(VPlanDisplaySOAAnalysisInformation),
    cl::Hidden,
    cl::desc("Display information about SOA Analysis on loop-entities."));

// Vectors count as aggregates here along with structs and arrays, so a private of vector type is
// not treated as a scalar.
static bool isAggregate(const Type *Ty) {
  return Ty->isStructTy() || Ty->isArrayTy() || Ty->isVectorTy();
}

// Strips one array level: [8 x i32] gives i32, but [4 x [8 x i32]] gives [8 x i32]. Other types
// come back unchanged.
static Type *getElementType(Type *Ty) {
  return Ty->isArrayTy() ? Ty->getArrayElementType() : Ty;
}

// Opcodes whose result may still point into the private, so that their own users must be checked
// too. isSafeUse also falls back on this list for opcodes it has no case for.
static bool isPointerForwarding(const VPInstruction *I) {
  switch (I->getOpcode()) {
  case Instruction::GetElementPtr:
  case Instruction::BitCast:
  case Instruction::AddrSpaceCast:
  case Instruction::PHI:
  case Instruction::Select:
  case VPInstruction::InductionInit:
  case VPInstruction::Subscript:
  case VPInstruction::HIRCopy:
    return true;
  default:
    return false;
  }
}

static bool isCastOpcode(unsigned Opcode) {
  return Opcode >= Instruction::CastOpsBegin && Opcode < Instruction::CastOpsEnd;
}

// The scalable flag must agree as well as the minimum size: <vscale x 4 x i32> and <4 x i32> both
// have 128 known bits, yet they differ.
bool llvm::vpo::areTypeSizesEqual(const DataLayout *DL, Type *A, Type *B) {
  TypeSize SA = DL->getTypeSizeInBits(A), SB = DL->getTypeSizeInBits(B);
  return SA.isScalable() == SB.isScalable() &&
         SA.getKnownMinValue() == SB.getKnownMinValue();
}

/// The safety walk over the users of one private's address.
class VPSOAAnalysis::SOASafetyChecker {
public:
  SOASafetyChecker(VPSOAAnalysis &SOA, VPAllocatePrivate *Priv)
      : SOA(SOA), Priv(Priv), DL(SOA.Plan->getDataLayout()) {}

  bool isSafeForSOA();

private:
  bool isSafeUse(const VPUser *U, const VPValue *Cur, Type *Ty);
  bool isSafeLoadStore(const VPLoadStoreInst *M, const VPValue *Cur, Type *E);
  bool isSafeGEPInst(const VPGEPInstruction *G, Type *Ty, Type *E);
  bool isSafeVPSubscriptInst(const VPSubscriptInst *S, Type *Ty, Type *E);
  bool isMergeSafeForSOA(const VPInstruction *I);
  bool isDerivedFromAllocatePriv(const VPValue *V);

  // Holds address values whose users are still to be checked. Visited keeps a forwarding
  // instruction from being queued twice, which ends the walk on phi cycles.
  SmallSetVector<VPInstruction *, 16> Worklist;
  SmallPtrSet<const VPUser *, 32> Visited;
  VPSOAAnalysis &SOA;
  VPAllocatePrivate *Priv;
  const DataLayout *DL;
};

bool VPSOAAnalysis::SOASafetyChecker::isSafeForSOA() {
  Worklist.clear();
  Visited.clear();
  Type *Ty = Priv->getAllocatedType();
  // A scalar private is accepted without looking at its users.
  if (!isAggregate(Ty))
    return true;
  Worklist.insert(Priv);
  while (!Worklist.empty()) {
    VPInstruction *Cur = Worklist.pop_back_val();
    for (VPUser *U : Cur->users()) {
      // Instructions outside the preheader and the loop are ignored, but a user that is no
      // instruction goes on to isSafeUse and is refused there.
      auto *UI = dyn_cast<VPInstruction>(U);
      if (UI && !SOA.isInstructionInRelevantScope(UI))
        continue;
      // Checked before the Visited test because the answer depends on which operand Cur is: a
      // store reached first through its pointer must be checked again when reached through its
      // stored value. Passing also proves UI non-null for the next test.
      if (!isSafeUse(U, Cur, Ty))
        return false;
      if (Visited.insert(U).second && isPointerForwarding(UI))
        Worklist.insert(UI);
    }
  }
  return true;
}

bool VPSOAAnalysis::SOASafetyChecker::isSafeUse(const VPUser *U, const VPValue *Cur,
                                                Type *Ty) {
  // An external use or a live-out record: the address leaves the plan, and
  // nothing outside can be rewritten for the layout.
  auto *I = dyn_cast<VPInstruction>(U);
  if (!I)
    return false;
  Type *E = getElementType(Ty);
  switch (I->getOpcode()) {
  case Instruction::Load:
  case Instruction::Store:
    return isSafeLoadStore(cast<VPLoadStoreInst>(I), Cur, E);
  case Instruction::GetElementPtr:
    return isSafeGEPInst(cast<VPGEPInstruction>(I), Ty, E);
  case Instruction::PHI:
  case Instruction::Select:
    return EnableSOAPhis && isMergeSafeForSOA(I);
  case VPInstruction::CompressStore:
  case VPInstruction::CompressStoreNonu:
  case VPInstruction::ExpandLoad:
  case VPInstruction::ExpandLoadNonu:
    return false;
  case Instruction::Call: {
    const Function *F = cast<VPCallInstruction>(I)->getCalledFunction();
    // An indirect call has no known callee, so what it does with the address cannot be judged.
    if (!F)
      return false;
    switch (F->getIntrinsicID()) {
    case Intrinsic::lifetime_start:
    case Intrinsic::lifetime_end:
    case Intrinsic::invariant_start:
    case Intrinsic::invariant_end:
      return true;
    default:
      // Apart from the lifetime and invariant markers above, this directive is the one callee
      // accepted; a call to another function that takes the address makes the private unsafe.
      return F->getName() == "llvm.zemyx.directive.elementsize";
    }
  }
  case VPInstruction::ReductionInitArray:
    // The user's functions take each lane's elements by address.
    return !cast<VPReductionInitArray>(I)->isUserDefined();
  case VPInstruction::ReductionFinalArray:
    return true;
  case VPInstruction::Subscript:
    return isSafeVPSubscriptInst(cast<VPSubscriptInst>(I), Ty, E);
  default:
    // What reaches this point and passes is a plain forwarder, such as a bitcast or HIRCopy, whose
    // users the walk visits next.
    return isPointerForwarding(I);
  }
}

bool VPSOAAnalysis::SOASafetyChecker::isSafeLoadStore(const VPLoadStoreInst *M,
                                                      const VPValue *Cur, Type *E) {
  // Volatile and atomic accesses are refused.
  if (!M->isSimple())
    return false;
  // Operand 0 of a store is the value stored. If that is the address itself, the pointer goes to
  // memory, where its later uses cannot be followed.
  if (!M->isLoadLike() && M->getOperand(0) == Cur)
    return false;
  Type *ValTy = M->getValueType();
  if (isAggregate(ValTy))
    return false;
  // Size is compared, not type: a float load from an [8 x i32] private passes at 32 bits each,
  // while an i64 or i8 access fails.
  return areTypeSizesEqual(DL, ValTy, E);
}

bool VPSOAAnalysis::SOASafetyChecker::isSafeGEPInst(const VPGEPInstruction *G, Type *Ty,
                                                    Type *E) {
  Type *S = G->getSourceElementType();
  // Indexing the private's whole type, as in a GEP over [8 x i32] for an [8 x i32] private, steps
  // by its own elements.
  if (S == Ty)
    return true;
  if (S->isStructTy() || S->isVectorTy() ||
      (S->isArrayTy() && isAggregate(S->getArrayElementType())))
    return false;
  // An array of another length is accepted if its element type is exactly E; equal size is not
  // enough here.
  if (S->isArrayTy() && S->getArrayElementType() != E)
    return false;
  // For an [8 x i32] private an i8 address fails, 8 bits against 32. Constant byte offsets that
  // rewriteByteOffsetAddresses has turned into element indexes pass.
  return areTypeSizesEqual(DL, G->getResultElementType(), E);
}

bool VPSOAAnalysis::SOASafetyChecker::isSafeVPSubscriptInst(const VPSubscriptInst *S,
                                                            Type *Ty, Type *E) {
  unsigned N = S->getNumDimensions();
  if (N == 0)
    return true;
  if (N > 3)
    return false;
  // Dimension 2 is the outermost. It must not move the address off the private, so its index has
  // to be the constant 0 and its element must be as large as the whole private.
  if (N == 3) {
    VPSubscriptInst::DimInfo Outer = S->dim(2);
    int64_t Index;
    if (!DivergenceAnalysis::getConstantIntVal(Outer.Index, Index) || Index != 0 ||
        !areTypeSizesEqual(DL, Outer.DimElementType, Ty))
      return false;
  }
  // Dimension 0 is the innermost; its stride element has to be a scalar of the private's element
  // size.
  Type *Inner = S->dim(0).DimElementType;
  return !isAggregate(Inner) && areTypeSizesEqual(DL, Inner, E);
}

bool VPSOAAnalysis::SOASafetyChecker::isMergeSafeForSOA(const VPInstruction *I) {
  // Operand 0 of a select is the condition, not a pointer, so checking starts at 1.
  unsigned First = I->getOpcode() == Instruction::Select ? 1 : 0;
  for (unsigned Op = First, N = I->getNumOperands(); Op != N; ++Op) {
    const VPValue *V = I->getOperand(Op);
    if (V != Priv && !isDerivedFromAllocatePriv(V))
      return false;
  }
  return true;
}

// True when every path back from V ends at some private, not necessarily Priv. Mixing privates is
// therefore allowed here, and doSOAAnalysis later makes those that share a phi agree.
bool VPSOAAnalysis::SOASafetyChecker::isDerivedFromAllocatePriv(const VPValue *V) {
  if (isa<VPAllocatePrivate>(V))
    return true;
  SmallVector<const VPValue *, 20> Stack{V};
  SmallPtrSet<const VPValue *, 32> Seen;
  while (!Stack.empty()) {
    const VPValue *Cur = Stack.pop_back_val();
    // A value met again adds nothing new. For phi(P, gep phi), the GEP leads back to the phi,
    // whose two operands are then both in Seen, so the walk ends with true.
    if (!Seen.insert(Cur).second)
      continue;
    // Follows single-base addresses down to their origin without using the stack. It stops at a
    // phi, a select, a private or an opcode it does not know.
    while (auto *I = dyn_cast<VPInstruction>(Cur)) {
      unsigned Opc = I->getOpcode();
      if (Opc != Instruction::GetElementPtr && !isCastOpcode(Opc) &&
          Opc != VPInstruction::Subscript && Opc != VPInstruction::HIRCopy)
        break;
      Cur = I->getOperand(0);
    }
    auto *I = dyn_cast<VPInstruction>(Cur);
    if (!I)
      return false;
    if (isa<VPAllocatePrivate>(I))
      continue;
    if (I->getOpcode() == Instruction::Select) {
      for (unsigned Op = 1, N = I->getNumOperands(); Op != N; ++Op)
        Stack.push_back(I->getOperand(Op));
      continue;
    }
    if (I->getOpcode() == Instruction::PHI) {
      for (VPValue *In : I->operands())
        Stack.push_back(In);
      continue;
    }
    // One origin that is not a private, such as a loaded pointer or a call result, fails the whole
    // value.
    return false;
  }
  return true;
}

// The preheader belongs to the scope because the privates are allocated there and addresses may be
// formed there too. A null or detached instruction is out of scope.
bool VPSOAAnalysis::isInstructionInRelevantScope(const VPInstruction *I) const {
  if (!I || !I->getParent())
    return false;
  const VPBasicBlock *BB = I->getParent();
  return BB == Loop->getLoopPreheader() || Loop->contains(BB);
}

// The type is judged first: structs, vectors and arrays of aggregates count as escaping whatever
// their uses are. Scalars and arrays of scalars go on to the walk over users.
bool VPSOAAnalysis::memoryEscapes(VPAllocatePrivate *P) {
  Type *Ty = P->getAllocatedType();
  if (isAggregate(Ty) &&
      (!Ty->isArrayTy() || isAggregate(Ty->getArrayElementType())))
    return true;
  return !SOASafetyChecker(*this, P).isSafeForSOA();
}

void VPSOAAnalysis::collectLoadStores(const VPAllocatePrivate *P,
                                      SmallSet<VPLoadStoreInst *, 16> &LoadStores) {
  std::deque<const VPValue *> Queue{P};
  SmallPtrSet<const VPValue *, 32> Seen{P};
  while (!Queue.empty()) {
    const VPValue *Cur = Queue.front();
    Queue.pop_front();
    for (VPUser *U : Cur->users()) {
      if (!Seen.insert(U).second)
        continue;
      auto *I = dyn_cast<VPInstruction>(U);
      if (I && !isInstructionInRelevantScope(I))
        continue;
      // A load or store ends its path. What a load yields is data rather than an address into the
      // private, so its users are not followed.
      if (auto *M = dyn_cast_or_null<VPLoadStoreInst>(I)) {
        LoadStores.insert(M);
        continue;
      }
      Queue.push_back(U);
    }
  }
}

// An address is profitable when it comes from privates alone and each index along the way is
// uniform. With a uniform j, the lanes' copies of a[j] lie side by side in the new layout and one
// wide access covers them; a varying index would still need separate lane addresses.
bool VPSOAAnalysis::isProfitableForSOA(const VPInstruction *I, unsigned Depth) {
  auto It = ProfitableMemo.find(I);
  if (It != ProfitableMemo.end())
    return It->second;
  auto AllInstructionsProfitable = [&](unsigned First) {
    for (unsigned Op = First, N = I->getNumOperands(); Op != N; ++Op) {
      auto *In = dyn_cast<VPInstruction>(I->getOperand(Op));
      if (!In || !isProfitableForSOA(In, Depth + 1))
        return false;
    }
    return true;
  };
  bool Result;
  switch (I->getOpcode()) {
  case Instruction::GetElementPtr:
  case VPInstruction::Subscript: {
    auto *Base = dyn_cast<VPInstruction>(I->getOperand(0));
    Result = Base && isProfitableForSOA(Base, Depth + 1);
    // Without divergence results no index can be shown uniform, so an address with indexes is
    // unprofitable.
    const DivergenceAnalysisBase *DA = Plan->getVPlanDA();
    for (unsigned Op = 1, N = I->getNumOperands(); Result && Op != N; ++Op)
      Result = DA && !DA->isDivergent(*I->getOperand(Op));
    break;
  }
  case VPInstruction::AllocatePrivate:
    Result = true;
    break;
  case Instruction::BitCast:
  case Instruction::AddrSpaceCast:
  case VPInstruction::HIRCopy: {
    auto *Src = dyn_cast<VPInstruction>(I->getOperand(0));
    Result = Src && isProfitableForSOA(Src, Depth + 1);
    break;
  }
  case Instruction::PHI:
    // Entered before the operands are examined, or a cycle would recurse without end. For phi(P,
    // gep phi, 1) the GEP finds this provisional true, its index is uniform, and the phi's result
    // is true.
    ProfitableMemo[I] = true;
    Result = AllInstructionsProfitable(0);
    break;
  case Instruction::Select:
    Result = AllInstructionsProfitable(1);
    break;
  default:
    return false;
  }
  ProfitableMemo[I] = Result;
  return Result;
}

bool VPSOAAnalysis::isSOAProfitable(VPAllocatePrivate *P) {
  // Results are kept for one private's query and dropped before the next.
  ProfitableMemo.clear();
  if (!isAggregate(P->getAllocatedType()))
    return true;
  SmallSet<VPLoadStoreInst *, 16> LoadStores;
  collectLoadStores(P, LoadStores);
  // One access with a profitable address is enough to choose the layout, even if others have
  // varying indexes.
  for (VPLoadStoreInst *M : LoadStores) {
    auto *Addr = dyn_cast<VPInstruction>(M->getPointerOperand());
    if (Addr && isProfitableForSOA(Addr))
      return true;
  }
  return false;
}

// Works in stages that depend on their order: each private is judged alone, phis are mapped to the
// privates that reach them, unsafety spreads across shared phis, and then profit is decided among
// those still safe. Chosen privates are added to SOAVars, which is not cleared. Without a
// preheader nothing is marked.
void VPSOAAnalysis::doSOAAnalysis(SmallPtrSetImpl<VPInstruction *> &SOAVars) {
  if (!Plan->isSOAAnalysisEnabled() || !Loop)
    return;
  VPBasicBlock *Preheader = Loop->getLoopPreheader();
  if (!Preheader)
    return;
  SmallVector<VPAllocatePrivate *, 4> Privates;
  for (VPInstruction &I : *Preheader)
    if (auto *P = dyn_cast<VPAllocatePrivate>(&I))
      Privates.push_back(P);
  for (VPAllocatePrivate *P : Privates)
    if (!memoryEscapes(P))
      P->setSOASafe();

  std::deque<VPAllocatePrivate *> Unsafe;
  for (VPAllocatePrivate *P : Privates) {
    if (!P->isSOASafe())
      Unsafe.push_back(P);
    if (!isAggregate(P->getAllocatedType()))
      continue;
    SmallVector<VPValue *, 16> Stack{P};
    // Separate for each private, so that a phi fed by two of them is recorded under both.
    SmallPtrSet<VPValue *, 32> Seen{P};
    while (!Stack.empty()) {
      VPValue *Cur = Stack.pop_back_val();
      // Users in reverse, so that the first user's subtree is walked first.
      for (VPUser *U : reverse(Cur->users())) {
        if (!Seen.insert(U).second)
          continue;
        auto *I = dyn_cast<VPInstruction>(U);
        if (I) {
          // Accesses and calls end the walk: their results are not taken as addresses of this
          // private.
          if (isa<VPLoadStoreInst>(I) || I->getOpcode() == Instruction::Call ||
              I->getOpcode() == VPInstruction::TransformLibraryCall)
            continue;
          if (I->getOpcode() == Instruction::PHI) {
            PhiToPrivates[I].insert(P);
            PrivateToPhis[P].insert(I);
          }
        }
        Stack.push_back(U);
      }
    }
  }

  // A phi gives one pointer for all its inputs, so privates that meet in it must share a layout.
  // Unsafety spreads until nothing changes: with phi1(P, Q) and phi2(Q, R), an unsafe P clears Q,
  // which then clears R. Clearing the mark before queueing means each private enters the queue
  // once.
  while (!Unsafe.empty()) {
    VPAllocatePrivate *P = Unsafe.front();
    Unsafe.pop_front();
    for (VPInstruction *Phi : PrivateToPhis.lookup(P))
      for (VPAllocatePrivate *Q : PhiToPrivates.lookup(Phi))
        if (Q != P && Q->isSOASafe()) {
          Q->setSOASafe(false);
          Unsafe.push_back(Q);
        }
  }

  for (VPAllocatePrivate *P : Privates) {
    if (!P->isSOASafe())
      continue;
    // A private already marked through a phi partner skips the profit check; the partner's loop
    // put it in SOAVars.
    if (!P->isSOAProfitable() && isSOAProfitable(P)) {
      P->setSOAProfitable();
      SOAVars.insert(P);
    }
    if (!P->isSOAProfitable())
      continue;
    // The partners need no safety check: an unsafe one would have cleared P in the stage above.
    // They take the layout even if it would not pay for them alone, since the shared phi needs one
    // layout.
    for (VPInstruction *Phi : PrivateToPhis.lookup(P))
      for (VPAllocatePrivate *Q : PhiToPrivates.lookup(Phi))
        if (Q != P) {
          Q->setSOAProfitable();
          SOAVars.insert(Q);
        }
  }
}

/// The private array `V` leads to through addresses and casts, or null.
static VPAllocatePrivate *getPrivateArrayOf(VPValue *V) {
  // Follows at most 32 steps through operand 0. Phis and selects give null, as the base must be a
  // single private.
  for (unsigned Depth = 0; Depth != 32; ++Depth) {
    auto *I = dyn_cast<VPInstruction>(V);
    if (!I)
      return nullptr;
    if (auto *P = dyn_cast<VPAllocatePrivate>(I))
      return P->getAllocatedType()->isArrayTy() ? P : nullptr;
    unsigned Opc = I->getOpcode();
    if (Opc != Instruction::GetElementPtr && Opc != Instruction::BitCast &&
        Opc != Instruction::AddrSpaceCast)
      return nullptr;
    V = I->getOperand(0);
  }
  return nullptr;
}

// Turns constant byte offsets into private arrays into element indexes. In an [8 x i32] private,
// an i8 GEP with offset 12 becomes an i32 GEP with index 12 / 4 = 3, a form isSafeGEPInst accepts.
// Returns whether an address was changed.
bool VPSOAAnalysis::rewriteByteOffsetAddresses(VPlanVector &Plan, VPLoop &Loop) {
  const DataLayout *DL = Plan.getDataLayout();
  if (!DL)
    return false;
  VPBasicBlock *Preheader = Loop.getLoopPreheader();
  SmallVector<VPGEPInstruction *, 8> ByteGEPs;
  for (VPBasicBlock &BB : Plan) {
    if (&BB != Preheader && !Loop.contains(&BB))
      continue;
    for (VPInstruction &I : BB) {
      auto *G = dyn_cast<VPGEPInstruction>(&I);
      if (G && G->getNumIndices() == 1 && G->getSourceElementType()->isIntegerTy(8))
        ByteGEPs.push_back(G);
    }
  }
  bool Changed = false;
  for (VPGEPInstruction *G : ByteGEPs) {
    VPAllocatePrivate *P = getPrivateArrayOf(G->getPointerOperand());
    if (!P)
      continue;
    Type *E = P->getAllocatedType()->getArrayElementType();
    // A scalable element has no fixed byte size to divide by, and getFixedValue below requires
    // one.
    if (isAggregate(E) || DL->getTypeSizeInBits(E).isScalable())
      continue;
    int64_t Offset;
    VPValue *Index = G->getOperand(1);
    if (!DivergenceAnalysis::getConstantIntVal(Index, Offset))
      continue;
    int64_t Size = static_cast<int64_t>(DL->getTypeAllocSize(E).getFixedValue());
    // The offset must land on an element boundary: 8 gives index 2, while 6 leaves remainder 2 and
    // the address is left alone. The size test comes first to keep a zero out of the modulo.
    if (Size <= 0 || Offset % Size != 0)
      continue;
    Type *IndexTy = Index->getType();
    // The new constant keeps the old index's width and is built as signed, so that offset -8 over
    // i32 becomes -2.
    VPValue *NewIndex = Plan.getVPConstant(
        APInt(IndexTy->getIntegerBitWidth(), static_cast<uint64_t>(Offset / Size), true));
    // Rewritten in place: the address may be a private's alias copy, which
    // its loop entity owns once it leaves its block.
    G->setOperand(1, NewIndex);
    // Source and result types change together with the index; with i8 left in place, index 3 would
    // mean three bytes instead of twelve.
    G->setElementTypes(E, E);
    G->invalidateUnderlyingIR();
    // The users are invalidated as well, since the address they are built on has been rewritten.
    for (VPUser *U : G->users())
      U->invalidateUnderlyingIR();
    Changed = true;
  }
  return Changed;
}
