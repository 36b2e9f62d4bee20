//===- HIRParser.cpp - Operands, bounds and predicates of HIR -------------===//

#include "framework/HIRParser.h"

#include "BlobDDRef.h"
#include "CanonExpr.h"
#include "CanonExprUtils.h"
#include "DDRefUtils.h"
#include "HLIf.h"
#include "HLGoto.h"
#include "HLInst.h"
#include "HLLabel.h"
#include "HLLoop.h"
#include "HLNodeUtils.h"
#include "HLRegion.h"
#include "HLSwitch.h"
#include "RegDDRef.h"
#include "framework/HIRBlobTable.h"
#include "framework/HIRCreation.h"
#include "framework/HIRFramework.h"
#include "framework/HIRLoopFormation.h"
#include "framework/HIRRegionIdentification.h"
#include "framework/HIRScalarSymbaseAssignment.h"
#include "framework/IRRegion.h"
#include "framework/ScopedScalarEvolution.h"

#include "Utils/ZemyxIntrinsics.h"

#include <llvm/ADT/STLExtras.h>
#include <llvm/Analysis/Delinearization.h>
#include <llvm/Analysis/LoopInfo.h>
#include <llvm/Analysis/ScalarEvolution.h>
#include <llvm/Analysis/ScalarEvolutionExpressions.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/DebugProgramInstruction.h>
#include <llvm/IR/DataLayout.h>
#include <llvm/IR/Dominators.h>
#include <llvm/IR/GetElementPtrTypeIterator.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/IntrinsicInst.h>
#include <llvm/IR/Operator.h>
#include <llvm/Support/CommandLine.h>
#include <llvm/Support/MathExtras.h>

using namespace llvm;
using namespace llvm::loopopt;

// Fills the HIR nodes of each region with operand references, loop bounds and predicates, built
// from scalar evolution expressions. Phase 1 walks the nodes in order, parses control flow and
// essential instructions and puts the others aside by symbase; phase 2 parses those some reference
// needs and erases the rest. Values pass through parse and parseRecursive into canonical
// expressions, with non-linear parts kept as blobs; addresses are gathered in a GEPChain and
// become dimensions of one reference. CurRegion, CurNode, CurLevel, ParsingLval and TempBlobLevels
// are shared state that must be right before a value is parsed, since levels and liveness come
// from them.
static cl::opt<bool> RemoveDbgIntrinsics("hir-parser-remove-dbg-intrin", cl::init(true),
                                         cl::Hidden,
                                         cl::desc("Remove llvm.dbg.* intrinsics from HIR "
                                                  "(default: true)"));

// parse compares the expression size with this limit before it descends. A larger expression
// becomes a single blob, which bounds both the recursion and the number of terms in a canonical
// expression.
static cl::opt<unsigned>
    MaxSCEVExprSize("hir-parser-max-scev-expr-size", cl::init(80), cl::Hidden,
                    cl::desc("Maximum size of SCEV expr which is allowed to be parsed"));

//===----------------------------------------------------------------------===//
// Address computations
//===----------------------------------------------------------------------===//

void HIRDimInfo::addIndex(Value *Index, Value *Lower) {
  // A dimension keeps its subscript as two parallel lists, indices and lower bounds; entry K of
  // one belongs to entry K of the other. A missing lower bound is stored as a zero of the index's
  // type, so the lists stay the same length.
  if (!Lower)
    Lower = Constant::getNullValue(Index->getType());
  bool ZeroDifference = false;
  if (auto *CI = dyn_cast<ConstantInt>(Index)) {
    auto *CL = dyn_cast<ConstantInt>(Lower);
    if (CL && !CL->isZero()) {
      // The two constants may differ in width, for instance an i32 index and an i64 lower bound.
      // Both are sign-extended to the wider one before subtracting, since APInt arithmetic needs
      // equal widths.
      unsigned W = std::max(CI->getBitWidth(), CL->getBitWidth());
      ZeroDifference = (CI->getValue().sext(W) - CL->getValue().sext(W)).isZero();
    } else {
      ZeroDifference = CI->isZero();
    }
  }
  // An index equal to its lower bound adds nothing to the address. It is kept only as the first
  // entry, so that the dimension has some index at all, and goes away as soon as a real one
  // arrives. Adding 0, then i, then 0 leaves just i.
  if (ZeroDifference) {
    if (Indices.empty()) {
      Indices.push_back(Index);
      Lowers.push_back(Lower);
      HasOnlyZeroIndex = true;
    }
    return;
  }
  if (HasOnlyZeroIndex) {
    HasOnlyZeroIndex = false;
    Indices.clear();
    Lowers.clear();
  }
  Indices.push_back(Index);
  Lowers.push_back(Lower);
}

// Creating a dimension may resize Dims, so a reference returned earlier must not be used after a
// call for a higher dimension. Dimensions that exist only to fill a gap are recognised by their
// missing stride, which is why the users of Dims test Stride first.
HIRDimInfo &HIRArrayInfo::getOrCreate(unsigned Dim) {
  if (Dims.size() < Dim + 1)
    Dims.resize(Dim + 1);
  MinDim = std::min(MinDim, Dim);
  return Dims[Dim];
}

/// The number of nested array levels of `Ty`.
static unsigned arrayLevels(Type *Ty) {
  // For [4 x [8 x i32]] this gives 2 and for i32 it gives 0. parseGEPOp numbers the dimension of
  // the first index with it, so the index that selects the innermost element lands in dimension 0.
  unsigned N = 0;
  while (auto *A = dyn_cast<ArrayType>(Ty)) {
    ++N;
    Ty = A->getElementType();
  }
  return N;
}

/// A `getelementptr` or a subscript call with a constant rank, an element
/// type and five or six arguments: anything else is an opaque pointer.
static bool isAddressOperator(const Value *V) {
  // The operand positions of a subscript call are read without further checks later on, so the
  // argument count, the constant rank and the element type are all tested here, before the call
  // may enter a chain.
  if (isa<GEPOperator>(V))
    return true;
  auto *Sub = dyn_cast<SubscriptInst>(V);
  return Sub && (Sub->arg_size() == SubscriptInst::ExtentOp ||
                 Sub->arg_size() == SubscriptInst::ExtentOp + 1) &&
         isa<ConstantInt>(Sub->getArgOperand(SubscriptInst::RankOp)) && Sub->getElementType();
}

static const Value *getAddressPointerOperand(const User *Op) {
  if (auto *G = dyn_cast<GEPOperator>(Op))
    return G->getPointerOperand();
  return cast<SubscriptInst>(Op)->getPointerOperand();
}

// Returns no value instead of a partial sum when an entry is not a constant, does not fit 64
// signed bits or makes the sum overflow. An empty list sums to 0.
std::optional<int64_t> llvm::loopopt::getTotalConstantVal(ArrayRef<Value *> Vals) {
  int64_t Sum = 0;
  for (Value *V : Vals) {
    auto *C = dyn_cast<ConstantInt>(V);
    if (!C || C->getBitWidth() > 64 || !C->getValue().isSignedIntN(64))
      return std::nullopt;
    if (AddOverflow(Sum, C->getSExtValue(), Sum))
      return std::nullopt;
  }
  return Sum;
}

const Value *HIRParser::getPointerOperandOf(const User *Op) { return getAddressPointerOperand(Op); }

/// The operand whose form decides whether a chain continues past `Op`.
static const Value *getChainIndex(const User *Op) {
  if (auto *Sub = dyn_cast<SubscriptInst>(Op))
    return Sub->getIndex();
  // For a GEP this is the first index: it is the one that would be added to the last subscript of
  // the address underneath. A GEP without indices has none, and the caller then skips its test.
  auto *G = cast<GEPOperator>(Op);
  return G->getNumIndices() ? G->getOperand(1) : nullptr;
}

static Type *getSourceElementTypeOf(const User *Op) {
  if (auto *G = dyn_cast<GEPOperator>(Op))
    return G->getSourceElementType();
  return cast<SubscriptInst>(Op)->getElementType();
}

static Type *getResultElementTypeOf(const User *Op) {
  if (auto *G = dyn_cast<GEPOperator>(Op))
    return G->getResultElementType();
  return cast<SubscriptInst>(Op)->getElementType();
}

SmallVector<HIRArrayInfo, 2> HIRParser::parseGEPOp(const User *Op,
                                                   SmallVectorImpl<Instruction *> &Created,
                                                   IntegerType *IndexType) {
  SmallVector<HIRArrayInfo, 2> Result;
  const DataLayout &DL = HIRF.getDataLayout();
  if (auto *Sub = dyn_cast<SubscriptInst>(Op)) {
    // A subscript call describes exactly one dimension, at the rank it names. The extent is an
    // optional last argument, so it is read only in the longer form, and NumElements is set only
    // when it is a constant.
    HIRArrayInfo &AI = Result.emplace_back();
    HIRDimInfo &D = AI.getOrCreate(Sub->getTypeRank());
    D.DimType = Sub->getType();
    D.ElementType = Sub->getElementType();
    D.Stride = Sub->getStride();
    D.addIndex(Sub->getIndex(), Sub->getLowerBound());
    D.IsExact = Sub->isExact();
    D.StrideMayBeZero = Sub->canVarDimStrideBeZero();
    D.StrideReversed = Sub->hasFnAttr("stride-reversed");
    if (Sub->arg_size() > SubscriptInst::ExtentOp)
      if (auto *N = dyn_cast<ConstantInt>(Sub->getArgOperand(SubscriptInst::ExtentOp)))
        D.NumElements = static_cast<uint32_t>(N->getZExtValue());
    return Result;
  }
  auto *GEP = cast<GEPOperator>(Op);
  // A constant (1, 0) over an array of N is the one-past-the-end element
  // of the array: analysed as (0, N).
  if (auto *CE = dyn_cast<ConstantExpr>(Op); CE && GEP->getNumIndices() == 2) {
    auto *I0 = dyn_cast<ConstantInt>(GEP->getOperand(1));
    auto *I1 = dyn_cast<ConstantInt>(GEP->getOperand(2));
    auto *AT = dyn_cast<ArrayType>(GEP->getSourceElementType());
    if (I0 && I1 && I0->isOne() && I1->isZero() && AT) {
      Value *Idx[] = {I1, ConstantInt::get(I1->getType(), AT->getNumElements())};
      auto *New = GetElementPtrInst::Create(AT, const_cast<Value *>(GEP->getPointerOperand()),
                                            Idx);
      // The replacement sits in no basic block, so nothing but the owner of Created will delete
      // it. GEPChain does that in its destructor, which keeps the instruction usable for as long
      // as the chain's arrays are read.
      Created.push_back(New);
      GEP = cast<GEPOperator>(New);
    }
  }
  if (!IndexType)
    IndexType = cast<IntegerType>(DL.getIndexType(GEP->getType()->getScalarType()));
  // Dimensions are numbered downwards from the array depth of the source type. For [4 x [8 x i32]]
  // with indices 0, i, j the counter starts at 2: index 0 gets dimension 2 with stride 128, i
  // dimension 1 with stride 32 and j dimension 0 with stride 4.
  int Counter = static_cast<int>(arrayLevels(GEP->getSourceElementType()));
  Result.emplace_back();
  bool StructStep = false;
  Type *Indexed = GEP->getPointerOperandType();
  for (auto It = gep_type_begin(GEP), E = gep_type_end(GEP); It != E; ++It) {
    Value *Index = It.getOperand();
    Type *Selected = It.getIndexedType();
    if (It.isStruct()) {
      // A field number ends the current array: it goes to that entry's offsets, and the next
      // ordinary index opens a new entry numbered from its own type. Over {i32, [10 x i32]} the
      // indices 0, 1, i give a first entry with dimension 0 and offset 1, and a second one holding
      // i in dimension 0 with stride 4.
      Result.back().StructOffsets.push_back(
          static_cast<unsigned>(cast<ConstantInt>(Index)->getZExtValue()));
      StructStep = true;
      Indexed = Selected;
      continue;
    }
    if (StructStep) {
      Result.emplace_back();
      Counter = static_cast<int>(arrayLevels(Selected));
      StructStep = false;
    }
    if (Counter < 0)
      Counter = 0;
    HIRDimInfo &D = Result.back().getOrCreate(static_cast<unsigned>(Counter));
    D.DimType = Indexed;
    D.ElementType = Selected;
    D.addIndex(Index, nullptr);
    // The stride is the distance in bytes between neighbouring elements, padding included, hence
    // the allocation size. A type without a size gets stride 0. Building the constant in the
    // chain's single index type makes equal strides the same Value, which isCompatible relies on.
    uint64_t Size = Selected->isSized() ? DL.getTypeAllocSize(Selected).getFixedValue() : 0;
    D.Stride = ConstantInt::get(IndexType, Size);
    --Counter;
    Indexed = Selected;
  }
  return Result;
}

// Starts at the operator nearest the access and moves towards the base pointer, merging each
// further address operator as long as the indices can be added. It stops at the first pointer that
// is no valid operator or does not fit; that pointer is then the base of the whole address.
HIRParser::GEPChain::GEPChain(HIRParser &P, const User *Op) {
  const DataLayout &DL = P.HIRF.getDataLayout();
  IndexType = cast<IntegerType>(DL.getIndexType(Op->getType()->getScalarType()));
  extend(P, Op);
  const User *A = Op;
  // Bounded by the chain's own length; a cycle of address computations
  // can only pass through a phi, which is not followed.
  for (;;) {
    // Advanced only after the previous operator was merged, so when the loop ends this is the last
    // operator that belongs to the chain, and its pointer operand is the base.
    BaseGEP = A;
    // When the pointer is known to point to another type than the step above it expects, a GEP of
    // zero indices bridges the two, so that the element types compared in isCompatible can match.
    const Value *Ptr = P.getZeroIndexGEPOrOrigPtr(getAddressPointerOperand(A),
                                                  getSourceElementTypeOf(A));
    Ptr = HIRScalarSymbaseAssignment::traceSingleOperandPhis(Ptr, P.CurRegion->getIRRegion());
    if (!isAddressOperator(Ptr) || Ptr == A)
      break;
    auto *PU = cast<User>(Ptr);
    if (!P.isValidGEPOp(PU, false))
      break;
    auto *SA = dyn_cast<SubscriptInst>(A);
    auto *SP = dyn_cast<SubscriptInst>(PU);
    // Operators of different kind, or subscripts of different rank, do not add their indices in
    // one dimension, so the cast test below matters only for operators of the same kind and rank.
    const bool Mixed = (SA != nullptr) != (SP != nullptr) ||
                       (SA && SP && SA->getArgOperand(SubscriptInst::RankOp) !=
                                        SP->getArgOperand(SubscriptInst::RankOp));
    if (!Mixed) {
      // An index that is a cast of a recurrence does not merge with the
      // subscript it would be added to.
      const Value *Index = getChainIndex(A);
      if (Index && P.SSE.isSCEVable(Index->getType())) {
        const SCEV *S = P.SSE.getSCEV(const_cast<Value *>(Index));
        if (auto *C = dyn_cast_or_null<SCEVCastExpr>(S);
            C && isa<SCEVTruncateExpr, SCEVZeroExtendExpr, SCEVSignExtendExpr>(C) &&
            isa<SCEVAddRecExpr>(C->getOperand(0)))
          break;
      }
    }
    if (!extend(P, PU))
      break;
    A = PU;
  }
  // A lone zero dimension repeating the stride and element type of the
  // dimension above it adds nothing.
  for (HIRArrayInfo &AI : Arrays) {
    unsigned D = AI.MinDim;
    while (D + 1 < AI.Dims.size()) {
      HIRDimInfo &Lo = AI.Dims[D], &Hi = AI.Dims[D + 1];
      if (Lo.Stride && Lo.HasOnlyZeroIndex && Lo.Stride == Hi.Stride &&
          Lo.ElementType == Hi.ElementType) {
        // The dimensions above move down by one, so D stays where it is and the same position is
        // tested again against its new neighbour.
        AI.Dims.erase(AI.Dims.begin() + D);
        continue;
      }
      ++D;
    }
  }
}

// The chain owns only the instructions parseGEPOp made for it. The zero-index GEPs it walks
// through belong to the parser's CreatedInsts and live on after the chain is gone.
HIRParser::GEPChain::~GEPChain() {
  for (Instruction *I : CreatedGEPs)
    I->deleteValue();
}

/// The element count of dimension `D` of `AI`, and whether it came from
/// the operator (rather than from strides).
static std::pair<uint32_t, bool> getDerivedNumElements(const HIRArrayInfo &AI, unsigned D) {
  // A stated extent wins. Otherwise the count follows from the next known stride above: strides of
  // 4 and 32 bytes give 8 elements. A zero, symbolic or over-wide stride gives 0, which means
  // unknown, not empty.
  const HIRDimInfo &Dim = AI.Dims[D];
  if (Dim.NumElements)
    return {Dim.NumElements, true};
  auto *S = dyn_cast_or_null<ConstantInt>(Dim.Stride);
  if (!S || S->isZero())
    return {0, false};
  for (unsigned H = D + 1; H < AI.Dims.size(); ++H) {
    if (!AI.Dims[H].Stride)
      continue;
    auto *HS = dyn_cast<ConstantInt>(AI.Dims[H].Stride);
    if (!HS || HS->getBitWidth() > 64 || S->getBitWidth() > 64)
      return {0, false};
    return {static_cast<uint32_t>(HS->getZExtValue() / S->getZExtValue()), false};
  }
  return {0, false};
}

bool HIRParser::GEPChain::isCompatible(const HIRArrayInfo &B, const User *P) const {
  const HIRArrayInfo &F = Arrays.front();
  if (F.Dims.empty() || B.Dims.empty())
    return false;
  const HIRDimInfo &FTop = F.getHighest();
  const unsigned Top = F.getHighestDim();
  // The type the operator yields must be the element type of the chain's top dimension; otherwise
  // the two indices would count in different units and could not be added.
  if (getResultElementTypeOf(P) != FTop.ElementType)
    return false;
  // An operator that ends in a structure field points at one single element. The chain can
  // continue from it only if its own top index is zero, because that dimension is dropped in
  // extend; a non-zero index would step outside the field.
  if (!B.StructOffsets.empty())
    return FTop.HasOnlyZeroIndex;
  // The operator's lowest dimension is the chain's highest one and the chain has only a zero
  // there. The zero disappears in addIndex, so no stride or extent can conflict.
  if (B.MinDim == Top && FTop.HasOnlyZeroIndex)
    return true;
  for (unsigned D = std::max(B.MinDim, F.MinDim), E = std::min(B.getHighestDim(), Top); D <= E;
       ++D) {
    const HIRDimInfo &FD = F.Dims[D];
    if (!FD.Stride)
      continue;
    // Strides are compared as Values, by identity. Constants are unique per type and value, so
    // equal constants match, while two instructions computing the same stride do not and end the
    // chain.
    if (B.Dims[D].Stride != FD.Stride)
      return false;
    auto [FCount, FFromOp] = getDerivedNumElements(F, D);
    auto [BCount, BFromOp] = getDerivedNumElements(B, D);
    // Two different counts are accepted only if both were stated by the operators; extend then
    // keeps the smaller one. If one of them was derived from strides, a difference means that the
    // two shapes do not agree.
    if (FCount) {
      if (BCount && BCount != FCount && !(FFromOp && BFromOp))
        return false;
    } else if (BCount) {
      // Only the operator underneath knows the extent. A constant subscript at or past it would
      // leave the dimension that operator describes. With 8 elements, index 9 over lower bound 1
      // gives subscript 8 and is refused, while index 8 gives 7 and is accepted.
      bool AllConst = true;
      int64_t IndexSum = 0;
      for (Value *V : FD.Indices) {
        auto *C = dyn_cast<ConstantInt>(V);
        if (!C || C->getBitWidth() > 64 || AddOverflow(IndexSum, C->getSExtValue(), IndexSum)) {
          AllConst = false;
          break;
        }
      }
      std::optional<int64_t> LowerSum = getTotalConstantVal(FD.Lowers);
      int64_t Subscript = 0;
      if (AllConst && LowerSum && !SubOverflow(IndexSum, *LowerSum, Subscript) &&
          Subscript >= static_cast<int64_t>(BCount))
        return false;
    }
  }
  // An operator with several dimensions is refused if it begins below the chain's lowest dimension
  // or ends below its highest. An operator with a single dimension is not held to this.
  if (B.Dims.size() - B.MinDim > 1 && (B.MinDim < F.MinDim || B.getHighestDim() < Top))
    return false;
  return true;
}

// The walk goes from the access towards the base, so what P yields lies in front of what is
// already gathered: its last array meets the chain's first one, and its remaining arrays are
// inserted before it. On false the gathered arrays are unchanged, so the caller can stop with a
// usable chain.
bool HIRParser::GEPChain::extend(HIRParser &Parser, const User *P) {
  SmallVector<HIRArrayInfo, 2> L = Parser.parseGEPOp(P, CreatedGEPs, IndexType);
  if (Arrays.empty()) {
    Arrays = std::move(L);
    return true;
  }
  HIRArrayInfo &F = Arrays.front();
  HIRArrayInfo &B = L.back();
  if (!isCompatible(B, P))
    return false;
  if (!B.StructOffsets.empty()) {
    // The chain's top index is zero, as isCompatible made sure, and its dimension is removed. If
    // it was the only one, the chain's own field offsets would lose their dimension, so they are
    // appended to those of P: offset 1 in P followed by offset 2 in the chain become 1, 2.
    if (F.getHighestDim() == F.MinDim) {
      B.StructOffsets.append(F.StructOffsets.begin(), F.StructOffsets.end());
      F.StructOffsets.clear();
    }
    F.Dims.pop_back();
    while (!F.Dims.empty() && !F.Dims.back().Stride)
      F.Dims.pop_back();
    // An array left without dimensions takes the highest possible MinDim, so that the next
    // getOrCreate can lower it with std::min. isCompatible refuses such an array, so nothing
    // further is merged into it.
    if (F.Dims.empty())
      F.MinDim = ~0u;
  } else {
    for (unsigned D = B.MinDim, E = B.Dims.size(); D < E; ++D) {
      HIRDimInfo &BD = B.Dims[D];
      if (!BD.Stride)
        continue;
      HIRDimInfo &FD = F.getOrCreate(D);
      FD.DimType = BD.DimType;
      FD.ElementType = BD.ElementType;
      FD.Stride = BD.Stride;
      // The smaller of two stated extents is kept, and a missing one is filled in from the other.
      // Exactness survives only if both sides have it, whereas the two stride warnings stick once
      // either side sets them.
      if (!FD.NumElements || (BD.NumElements && BD.NumElements < FD.NumElements))
        FD.NumElements = BD.NumElements;
      FD.IsExact = FD.IsExact && BD.IsExact;
      FD.StrideMayBeZero |= BD.StrideMayBeZero;
      FD.StrideReversed |= BD.StrideReversed;
      for (unsigned K = 0, N = BD.Indices.size(); K < N; ++K)
        FD.addIndex(BD.Indices[K], BD.Lowers[K]);
    }
    L.pop_back();
  }
  // Only the arrays that did not merge are left in L at this point, or all of them when P ended in
  // a field. Putting them in front keeps Arrays ordered from the base pointer to the access.
  Arrays.insert(Arrays.begin(), std::make_move_iterator(L.begin()),
                std::make_move_iterator(L.end()));
  return true;
}

// Descends from the type Ptr is known to point to, through first members, until it meets the
// accessed type. A global of type {[4 x i32], i64} accessed as i32 gives a GEP with indices 0, 0,
// 0. Accessed as i64, the descent ends at i32 and Ptr itself is returned, because i64 is not the
// first member.
const Value *HIRParser::getZeroIndexGEPOrOrigPtr(const Value *Ptr, Type *AccessType) {
  Type *Q = nullptr;
  if (auto *G = dyn_cast<GlobalVariable>(Ptr))
    Q = G->getValueType();
  else if (auto *A = dyn_cast<AllocaInst>(Ptr))
    Q = A->getAllocatedType();
  else if (auto *G = dyn_cast<GetElementPtrInst>(Ptr))
    Q = G->getResultElementType();
  else if (auto *Phi = dyn_cast<PHINode>(Ptr); Phi && RI.isHeaderPhi(Phi))
    Q = RI.findPhiElementType(Phi);
  if (!Q || !AccessType || Q == AccessType)
    return Ptr;
  // The same pointer and type must lead to the same instruction: callers compare pointers by
  // identity, and a new GEP on each query would also make CreatedInsts grow with every access.
  auto Key = std::make_pair(Ptr, AccessType);
  if (auto It = ZeroIndexGEPs.find(Key); It != ZeroIndexGEPs.end())
    return It->second;
  const DataLayout &DL = HIRF.getDataLayout();
  Type *IdxTy = DL.getIndexType(Ptr->getType()->getScalarType());
  SmallVector<Value *, 4> Indices{ConstantInt::get(IdxTy, 0)};
  Type *T = Q;
  for (;;) {
    if (auto *St = dyn_cast<StructType>(T)) {
      if (!St->getNumElements())
        return Ptr;
      Indices.push_back(ConstantInt::get(Type::getInt32Ty(T->getContext()), 0));
      T = St->getElementType(0);
    } else if (auto *A = dyn_cast<ArrayType>(T)) {
      Indices.push_back(ConstantInt::get(IdxTy, 0));
      T = A->getElementType();
    } else {
      return Ptr;
    }
    if (T == AccessType)
      break;
  }
  auto *New = GetElementPtrInst::CreateInBounds(Q, const_cast<Value *>(Ptr), Indices);
  CreatedInsts.push_back(New);
  ZeroIndexGEPs[Key] = New;
  return New;
}

// Builds a whole chain just to learn where it ends. populateRefDimensions builds the chain of the
// same operator again, so the base and the dimensions of a reference agree only while both follow
// the same rules.
const Value *HIRParser::getBaseGEPPointerOperand(const User *Op) {
  GEPChain Chain(*this, Op);
  return HIRScalarSymbaseAssignment::traceSingleOperandPhis(
      getAddressPointerOperand(Chain.BaseGEP), CurRegion->getIRRegion());
}

void HIRParser::populateOffsets(const User *Op, SmallVectorImpl<int64_t> &Offsets) {
  Offsets.clear();
  // The first entry stands for the leading pointer index. A further entry is the field number for
  // a structure step and -1 for an array step: over {i32, i32, [8 x i32]} the indices 0, 2, i give
  // -1, 2, -1. getValidPhiBaseVal looks at the last entry to see whether the address ends in a
  // field.
  Offsets.push_back(-1);
  auto *G = dyn_cast<GEPOperator>(Op);
  if (!G || G->getNumIndices() < 2)
    return;
  auto It = gep_type_begin(G), E = gep_type_end(G);
  for (++It; It != E; ++It) {
    if (It.isStruct())
      Offsets.push_back(cast<ConstantInt>(It.getOperand())->getSExtValue());
    else
      Offsets.push_back(-1);
  }
}

// Finds the largest array extent the pointer may have been derived from, looking through phis and
// through GEPs with one index, which move within an array without naming it. Visited ends cycles
// of phis. The result is 0 when no extent is found, which callers take as no bound.
uint64_t HIRParser::getPossibleMaxPointerDimensionSize(const Value *Ptr,
                                                       bool CountUnitTailArrays) {
  uint64_t Result = 0;
  SmallVector<const Value *, 8> Stack{Ptr};
  SmallPtrSet<const Value *, 16> Visited;
  while (!Stack.empty()) {
    const Value *V = Stack.pop_back_val();
    if (!Visited.insert(V).second)
      continue;
    if (auto *Phi = dyn_cast<PHINode>(V)) {
      for (const Value *In : Phi->incoming_values())
        Stack.push_back(In);
      continue;
    }
    auto *G = dyn_cast<GEPOperator>(V);
    if (!G)
      continue;
    if (G->getNumIndices() == 1) {
      Stack.push_back(G->getPointerOperand());
      continue;
    }
    if (!G->getNumIndices())
      continue;
    // Selected[K] is the type selected by indices 0..K: the last index
    // indexes Selected[N - 2].
    SmallVector<Type *, 4> Selected;
    for (auto It = gep_type_begin(G), E = gep_type_end(G); It != E; ++It)
      Selected.push_back(It.getIndexedType());
    const unsigned N = Selected.size();
    Type *T = Selected[N - 2];
    auto *AT = dyn_cast<ArrayType>(T);
    if (!AT)
      continue;
    const uint64_t Count = AT->getNumElements();
    // Operand 0 is the pointer, so operand N - 1 is the index that selected the array type. A
    // one-element array in the last of two or more fields may stand for a tail of unknown length;
    // its extent is ignored unless the caller asks for such arrays to be counted.
    if (Count == 1 && !CountUnitTailArrays && N >= 3) {
      auto *St = dyn_cast<StructType>(Selected[N - 3]);
      auto *FieldIdx = dyn_cast<ConstantInt>(G->getOperand(N - 1));
      if (St && St->getNumElements() >= 2 && FieldIdx &&
          FieldIdx->getZExtValue() == St->getNumElements() - 1)
        continue;
    }
    Result = std::max(Result, Count);
  }
  return Result;
}

bool HIRParser::isLiveoutCopy(const HLInst *I) {
  return I->isCopyInst() && getHIRMetadata(I->getLLVMInstruction(), HIRLiveKind::LiveOut);
}

bool HIRParser::isValidGEPOp(const User *Op, bool SkipMarkerCheck) {
  if (isa<ConstantExpr>(Op))
    return !HIRRegionIdentification::containsUnsupportedTy(Op, nullptr);
  auto *I = cast<Instruction>(Op);
  // An instruction marked with a live range keeps its own temp and is not folded into the
  // addresses built on it. The caller may skip this test, as createGEPDDRef does when it builds an
  // address and not an access.
  if (!SkipMarkerCheck && getHIRMetadata(I, HIRLiveKind::LiveRange))
    return false;
  const Instruction *Cur = getCurInst();
  const Loop *OpLoop = LI.getLoopFor(I->getParent());
  if (OpLoop && Cur && !OpLoop->contains(Cur->getParent()) &&
      SSE.getSCEV(const_cast<Instruction *>(I))) {
    if (auto *AR = dyn_cast<SCEVAddRecExpr>(SSE.getSCEV(const_cast<Instruction *>(I)))) {
      // The address was computed in a loop that does not contain the current instruction. It can
      // be analysed here only if the recurrence has a value outside that loop and that value can
      // be parsed at this level. The trial expression is destroyed again; just the answer counts.
      const SCEV *AtScope = getSCEVAtScope(AR);
      if (!AtScope)
        return false;
      CanonExpr *Trial = HIRF.getCanonExprUtils().createCanonExpr(
          HIRF.getDataLayout().getIndexType(I->getType()->getScalarType()));
      const bool Ok = parseRecursive(AtScope, Trial, CurLevel, true, true, true);
      HIRF.getCanonExprUtils().destroy(Trial);
      if (!Ok)
        return false;
    }
  }
  // Blocks of the region were accepted when the region was formed, so their instructions need no
  // further test. An operator from outside is parsed as part of the address too, so its types are
  // examined here.
  if (CurRegion && CurRegion->containsBBlock(I->getParent()))
    return true;
  return !HIRRegionIdentification::containsUnsupportedTy(Op, nullptr);
}

//===----------------------------------------------------------------------===//
// Blob processor
//===----------------------------------------------------------------------===//

/// Rewrites an expression about to become a blob so that it names HIR
/// temps: every temp becomes its base scalar's unknown (registered), and a
/// recurrence or min/max that an existing instruction computes becomes that
/// instruction. In checking mode nothing is registered; a recurrence that
/// cannot be replaced sets `Failed`.
class HIRParser::BlobProcessor : public SCEVRewriteVisitor<BlobProcessor> {
  using Base = SCEVRewriteVisitor<BlobProcessor>;

public:
  BlobProcessor(HIRParser &P, CanonExpr *CE, unsigned Level, bool Checking)
      : Base(P.HIRF.getSE()), P(P), CE(CE), Level(Level), Checking(Checking) {}

  bool failed() const { return Failed; }

  const SCEV *visitUnknown(const SCEVUnknown *U) {
    // In checking mode the unknown is returned as it is. processTempBlob assigns symbases and
    // records live-ins, which must not happen for an expression that may still be refused.
    if (Checking || !HIRBlobTable::isTempBlob(U))
      return U;
    return P.processTempBlob(U, CE, Level);
  }

  const SCEV *visitAddRecExpr(const SCEVAddRecExpr *AR) {
    if (const SCEV *R = getSubstituteSCEV(AR))
      return R;
    // The flag is read through failed after a checking pass. When parseBlob rewrites without a
    // check before it, the recurrence simply stays inside the blob.
    Failed = true;
    return AR;
  }

  const SCEV *visitZeroExtendExpr(const SCEVZeroExtendExpr *Z) {
    // The whole extension is tried before its operand, so an instruction that already holds the
    // wide value is preferred over extending a narrow one again.
    if (isa<SCEVAddRecExpr>(Z->getOperand()))
      if (const SCEV *R = getSubstituteSCEV(Z))
        return R;
    return Base::visitZeroExtendExpr(Z);
  }

  const SCEV *visitMulExpr(const SCEVMulExpr *M) {
    // A constant or symbolic factor times a zero-extended recurrence is likewise looked up as one
    // value first. If no instruction computes it, the factors are rewritten one by one.
    if (M->getNumOperands() == 2)
      if (auto *Z = dyn_cast<SCEVZeroExtendExpr>(M->getOperand(1));
          Z && isa<SCEVAddRecExpr>(Z->getOperand()))
        if (const SCEV *R = getSubstituteSCEV(M))
          return R;
    SmallVector<const SCEV *, 4> Ops;
    bool Changed = false;
    for (const SCEV *Op : M->operands()) {
      Ops.push_back(visit(Op));
      Changed |= Ops.back() != Op;
    }
    // An unchanged product is returned as the same node, which keeps its no-wrap flags. A changed
    // one is rebuilt without flags, because those of the old operands need not hold for the new
    // ones.
    return Changed ? SE.getMulExpr(Ops) : M;
  }

  const SCEV *visitUMaxExpr(const SCEVUMaxExpr *E) { return minMax(E); }
  const SCEV *visitSMaxExpr(const SCEVSMaxExpr *E) { return minMax(E); }
  const SCEV *visitUMinExpr(const SCEVUMinExpr *E) { return minMax(E); }
  const SCEV *visitSMinExpr(const SCEVSMinExpr *E) { return minMax(E); }

private:
  const SCEV *minMax(const SCEVMinMaxExpr *E) {
    if (const SCEV *R = getProfitableMinMaxExprMapping(E))
      return R;
    SmallVector<const SCEV *, 4> Ops;
    bool Changed = false;
    for (const SCEV *Op : E->operands()) {
      Ops.push_back(visit(Op));
      Changed |= Ops.back() != Op;
    }
    if (!Changed)
      return E;
    switch (E->getSCEVType()) {
    case scUMaxExpr:
      return SE.getUMaxExpr(Ops);
    case scSMaxExpr:
      return SE.getSMaxExpr(Ops);
    case scUMinExpr:
      return SE.getUMinExpr(Ops);
    default:
      return SE.getSMinExpr(Ops);
    }
  }

  /// True when no unknown inside `S` is an instruction of the region.
  bool isRegionLiveIn(const SCEV *S) const {
    const HLRegion *Reg = P.CurRegion;
    return !SCEVExprContains(S, [Reg](const SCEV *X) {
      auto *U = dyn_cast<SCEVUnknown>(X);
      auto *I = U ? dyn_cast<Instruction>(U->getValue()) : nullptr;
      return I && Reg && Reg->containsBBlock(I->getParent());
    });
  }

  const SCEV *getProfitableMinMaxExprMapping(const SCEV *S) {
    // A min or max is looked up as a whole when it contains a recurrence, which could not stay in
    // a blob, or when nothing in it is computed inside the region. In other cases null is
    // returned, and minMax rewrites the operands separately.
    bool HasAddRec = SCEVExprContains(S, [](const SCEV *X) { return isa<SCEVAddRecExpr>(X); });
    if (HasAddRec)
      if (const SCEV *R = getSubstituteSCEV(S))
        return R;
    if (isRegionLiveIn(S))
      return getSubstituteSCEV(S);
    return nullptr;
  }

  const SCEV *getSubstituteSCEV(const SCEV *S) {
    // Once a checking pass has failed the answer is known, so the costly search for an instruction
    // is skipped for the rest of the expression.
    if (Checking && Failed)
      return nullptr;
    Adjust A;
    const Instruction *I = findOrigInst(S, A);
    if (!I || !isValidSubstituteInst(I))
      return nullptr;
    // The adjustments are applied in a fixed order: width, sign, multiplier, offset. isReplacable
    // compares in the same order, so the two must change together. For S = {3,+,4} and an
    // instruction computing {0,+,2}, Mult is 2 and Add is 3, which gives 2 * I + 3.
    const SCEV *U = SE.getUnknown(const_cast<Instruction *>(I));
    Type *Ty = S->getType();
    if (A.SExtOrTrunc)
      U = SE.getTypeSizeInBits(U->getType()) < SE.getTypeSizeInBits(Ty)
              ? SE.getSignExtendExpr(U, Ty)
              : SE.getTruncateExpr(U, Ty);
    else if (A.ZExt)
      U = SE.getZeroExtendExpr(U, Ty);
    if (A.Negate)
      U = SE.getNegativeSCEV(U);
    if (A.Mult)
      U = SE.getMulExpr(A.Mult, U);
    if (A.Add)
      U = SE.getAddExpr(A.Add, U);
    // The substitute is visited in turn, so that the instruction found goes through visitUnknown
    // and is replaced by its registered base scalar, as is any temp that came in with Add.
    return visit(U);
  }

  bool isValidSubstituteInst(const Instruction *I) const {
    auto *Phi = dyn_cast<PHINode>(I);
    if (!Phi || !P.RI.isHeaderPhi(Phi))
      return true;
    // A header phi stands for the value of the current iteration only inside its loop, so a use
    // outside cannot be expressed with it. In the bottom test of its own unknown loop it is
    // refused as well.
    const Loop *PhiLoop = P.LI.getLoopFor(Phi->getParent());
    const Instruction *Cur = P.getCurInst();
    if (!PhiLoop || !Cur || !PhiLoop->contains(Cur->getParent()))
      return false;
    if (auto *If = dyn_cast_or_null<HLIf>(P.CurNode);
        If && If->isUnknownLoopBottomTest() && P.LI.getLoopFor(Cur->getParent()) == PhiLoop)
      return false;
    return true;
  }

  struct Adjust {
    bool SExtOrTrunc = false, ZExt = false, Negate = false;
    const SCEVConstant *Mult = nullptr;
    const SCEV *Add = nullptr;
  };

  static bool isRepresentable(const Type *Ty) {
    if (auto *IT = dyn_cast<IntegerType>(Ty))
      return IT->getBitWidth() <= 64;
    return Ty->isPointerTy();
  }

  /// Whether `Op`'s operands may lead to an instruction computing the
  /// expression.
  static bool isSearchable(const Instruction *I) {
    // The search goes through plain computations only. Loads and calls other than subscripts are
    // still compared with the expression, but their operands are not followed.
    if (isa<UnaryOperator>(I))
      return false;
    return isa<BinaryOperator, GetElementPtrInst, CastInst, CmpInst, PHINode, SelectInst>(I) ||
           isa<SubscriptInst>(I);
  }

  const Instruction *searchSCEVValues(const SCEV *S) {
    const Instruction *Cur = P.getCurInst();
    if (!Cur)
      return nullptr;
    // Values that scalar evolution already associates with the expression are tried first, since
    // this costs no walk. One of them helps only if it dominates the current instruction;
    // otherwise its temp would not be set yet at the use.
    for (Value *V : P.SSE.getSCEVValues(S)) {
      auto *I = dyn_cast<Instruction>(V);
      if (I && !getHIRMetadata(I, HIRLiveKind::LiveIn) && P.DT.dominates(I, Cur))
        return I;
    }
    return nullptr;
  }

  /// The search over the current instruction's operand tree, with an
  /// explicit stack: operand chains may be very long.
  const Instruction *findOrigInst(const SCEV *S, Adjust &A) {
    if (const Instruction *I = searchSCEVValues(S))
      return I;
    const Instruction *Cur = P.getCurInst();
    if (!Cur)
      return nullptr;
    Visited.clear();
    // The current instruction may stand for the expression only while its own result is being
    // defined. For one of its operands a match would make the instruction read the value it is
    // about to produce.
    if (!getHIRMetadata(Cur, HIRLiveKind::LiveIn) && isRepresentable(Cur->getType()) &&
        P.ParsingLval && P.SSE.isSCEVable(Cur->getType()) &&
        P.SSE.getSCEV(const_cast<Instruction *>(Cur)) == S)
      return Cur;
    SmallVector<std::pair<const Instruction *, unsigned>, 16> Stack;
    Visited.insert(Cur);
    if (isSearchable(Cur))
      Stack.push_back({Cur, 0});
    while (!Stack.empty()) {
      auto &[I, Next] = Stack.back();
      if (Next == I->getNumOperands()) {
        Stack.pop_back();
        continue;
      }
      auto *OpI = dyn_cast<Instruction>(I->getOperand(Next++));
      if (!OpI || !Visited.insert(OpI).second)
        continue;
      // The search is an optimisation: past its budget the value simply
      // stays a blob (or, when checking, the whole value does).
      if (Visited.size() > MaxSearchedInsts)
        return nullptr;
      // Values computed before the region are live-ins already; looking at
      // them would build expressions of whole outside computations.
      if (!P.CurRegion || !P.CurRegion->containsBBlock(OpI->getParent()))
        continue;
      if (isRepresentable(OpI->getType()) && P.SSE.isSCEVable(OpI->getType()) &&
          P.DT.dominates(OpI, Cur)) {
        Adjust Trial;
        // The match writes to a trial record and is copied out only on success. A failed
        // comparison may already have set some adjustments, and these must not leak into the next
        // candidate.
        if (isReplacable(S, P.SSE.getSCEV(OpI), Trial)) {
          A = Trial;
          return OpI;
        }
      }
      if (isSearchable(OpI))
        Stack.push_back({OpI, 0});
    }
    return nullptr;
  }

  bool isReplacable(const SCEV *S, const SCEV *T, Adjust &A) {
    if (S == T)
      return true;
    // Values of different type can be compared only when both are integers, because the width
    // adjustment is a truncation or an extension.
    if (S->getType() != T->getType() &&
        (!S->getType()->isIntegerTy() || !T->getType()->isIntegerTy()))
      return false;
    auto *SA = dyn_cast<SCEVAddRecExpr>(S);
    auto *TA = dyn_cast<SCEVAddRecExpr>(T);
    if (!SA || !TA) {
      if (S->getType() != T->getType())
        return false;
      // Without a recurrence on both sides, T serves if S differs from it, or from its negation,
      // by a constant. For S = 5 - x and T = x the first difference is 5 - 2 * x; the second is 5,
      // so the result is Negate with Add = 5.
      const SCEV *D = SE.getMinusSCEV(S, T);
      if (isa<SCEVConstant>(D)) {
        A.Add = D;
        return true;
      }
      D = SE.getMinusSCEV(S, SE.getNegativeSCEV(T));
      if (isa<SCEVConstant>(D)) {
        A.Add = D;
        A.Negate = true;
        return true;
      }
      return false;
    }
    if (SA->getLoop() != TA->getLoop() || SA->getNumOperands() != TA->getNumOperands())
      return false;
    bool SExt = false, ZExt = false;
    const SCEV *T2 = TA;
    if (S->getType() != T->getType()) {
      if (SE.getTypeSizeInBits(T->getType()) < SE.getTypeSizeInBits(S->getType())) {
        // A narrower T is sign-extended first, and zero-extended only if the sign extension does
        // not stay a recurrence. An extension that is no recurrence cannot be compared operand by
        // operand.
        T2 = SE.getSignExtendExpr(TA, S->getType());
        SExt = true;
        if (!isa<SCEVAddRecExpr>(T2)) {
          T2 = SE.getZeroExtendExpr(TA, S->getType());
          SExt = false;
          ZExt = true;
        }
      } else {
        T2 = SE.getTruncateExpr(TA, S->getType());
        // The flag covers truncation too: getSubstituteSCEV compares the widths again and picks
        // the direction itself.
        SExt = true;
      }
      if (!isa<SCEVAddRecExpr>(T2))
        return false;
    }
    auto *TR = cast<SCEVAddRecExpr>(T2);
    // The last operand of the condition is an assignment, not a comparison. It records that the
    // negated recurrence matched and is evaluated only after that match succeeded.
    if (isReplacableAddRec(SA, TR, A) ||
        (isa<SCEVAddRecExpr>(SE.getNegativeSCEV(TR)) &&
         isReplacableAddRec(SA, cast<SCEVAddRecExpr>(SE.getNegativeSCEV(TR)), A) &&
         (A.Negate = true))) {
      A.SExtOrTrunc = SExt;
      A.ZExt = ZExt;
      return true;
    }
    return false;
  }

  bool isReplacableAddRec(const SCEVAddRecExpr *S, const SCEVAddRecExpr *T, Adjust &A) {
    const unsigned N = S->getNumOperands();
    if (T->getNumOperands() != N)
      return false;
    const SCEVConstant *M = nullptr;
    const SCEV *TS = T;
    // The last operand decides the multiplier. After scaling, all steps have to be equal and only
    // the start may differ, because a difference there is constant over the iterations and can
    // become Add.
    if (S->getOperand(N - 1) != T->getOperand(N - 1)) {
      M = getPossibleMultiplier(T, S);
      if (!M)
        return false;
      TS = SE.getMulExpr(M, T);
    }
    auto *TM = dyn_cast<SCEVAddRecExpr>(TS);
    if (!TM || TM->getNumOperands() != N)
      return false;
    for (unsigned K = 1; K < N; ++K)
      if (S->getOperand(K) != TM->getOperand(K))
        return false;
    A.Mult = M;
    // The offset may be symbolic: it is an expression over the two starts and is rewritten along
    // with the substitute.
    if (S->getStart() != TM->getStart())
      A.Add = SE.getMinusSCEV(S->getStart(), TM->getStart());
    return true;
  }

  const SCEVConstant *getSDiv(const SCEVConstant *B, const SCEVConstant *Av) {
    const APInt &X = B->getAPInt(), &Y = Av->getAPInt();
    if (Y.isZero() || X.getBitWidth() > 64)
      return nullptr;
    bool Overflow = false;
    // The quotient is truncated and not checked for a remainder here. For steps 7 and 2 it is 3,
    // and the scaled step 6 then differs from 7 in isReplacableAddRec, which refuses the match. A
    // quotient of 0 would erase the recurrence and is refused at once.
    APInt Q = X.sdiv_ov(Y, Overflow);
    if (Overflow || Q.isZero())
      return nullptr;
    return cast<SCEVConstant>(SE.getConstant(Q));
  }

  const SCEVConstant *getPossibleMultiplier(const SCEVAddRecExpr *T, const SCEVAddRecExpr *S) {
    // Scalar evolution keeps a constant factor as the first operand of a product, so symbolic
    // steps are compared by that factor alone: n against 4 * n gives 4, and 2 * n against 4 * n
    // gives 2. Whether the remaining factors agree is left to the caller's comparison of the
    // scaled steps.
    const SCEV *A = T->getOperand(T->getNumOperands() - 1);
    const SCEV *B = S->getOperand(S->getNumOperands() - 1);
    auto *AC = dyn_cast<SCEVConstant>(A);
    auto *BC = dyn_cast<SCEVConstant>(B);
    if (AC && BC)
      return getSDiv(BC, AC);
    auto *BM = dyn_cast<SCEVMulExpr>(B);
    if (AC || !BM || !isa<SCEVConstant>(BM->getOperand(0)))
      return nullptr;
    auto *BCst = cast<SCEVConstant>(BM->getOperand(0));
    if (auto *AM = dyn_cast<SCEVMulExpr>(A))
      if (auto *ACst = dyn_cast<SCEVConstant>(AM->getOperand(0)))
        return getSDiv(BCst, ACst);
    return BCst;
  }

  /// The instructions one search may look at.
  static constexpr unsigned MaxSearchedInsts = 1024;

  HIRParser &P;
  CanonExpr *CE;
  unsigned Level;
  bool Checking;
  bool Failed = false;
  SmallPtrSet<const Instruction *, 16> Visited;
};

//===----------------------------------------------------------------------===//
// The parser
//===----------------------------------------------------------------------===//

HIRParser::HIRParser(HIRFramework &HIRF, DominatorTree &DT, LoopInfo &LI,
                     HIRRegionIdentification &RI, ArrayRef<HLRegion *> Regions,
                     HIRCreation &Creation, HIRLoopFormation &LoopFormation,
                     HIRScalarSymbaseAssignment &ScalarSA, HLNodeUtils &HNU)
    : HIRF(HIRF), DT(DT), LI(LI), RI(RI), SSE(RI.getScopedSE()), Regions(Regions),
      Creation(Creation), LoopFormation(LoopFormation), ScalarSA(ScalarSA), HNU(HNU) {}

// run deletes these instructions and clears the list when it is done. The destructor covers those
// created afterwards, or a parser whose run was not reached.
HIRParser::~HIRParser() {
  for (Instruction *I : CreatedInsts)
    I->deleteValue();
}

HIRBlobTable &HIRParser::getBlobTable() const { return HIRF.getBlobTable(); }

HLLoop *HIRParser::findHLLoop(const Loop *L) const {
  return L ? LoopFormation.findHLLoop(L) : nullptr;
}

/// The loop whose zero-trip test `N` is, or null.
static HLLoop *getZttLoop(const HLNode *N) {
  // The parent alone does not tell, since an ordinary if in the loop's body has the same parent.
  // The loop's own pointer to its zero-trip test has to name this if.
  auto *If = dyn_cast_or_null<HLIf>(N);
  auto *Lp = If ? dyn_cast_or_null<HLLoop>(If->getParent()) : nullptr;
  return Lp && Lp->getZtt() == If ? Lp : nullptr;
}

HLLoop *HIRParser::getLexicalLoop() const {
  if (!CurNode)
    return nullptr;
  // A zero-trip test decides whether its loop runs at all, so it is evaluated in the enclosing
  // loop although the loop node owns it.
  if (HLLoop *Lp = getZttLoop(CurNode))
    return Lp->getParentLoop();
  return CurNode->getLexicalParentLoop();
}

HLLoop *HIRParser::getUseLoop() const {
  // A loop node counts as the user of its own bounds, so the temps in them are recorded as live
  // into that loop. This differs from getLexicalLoop, which gives the loop around the node.
  if (auto *Lp = dyn_cast_or_null<HLLoop>(CurNode))
    return Lp;
  return getLexicalLoop();
}

const Instruction *HIRParser::getInstOf(const HLNode *N) const {
  // Gives the instruction whose place in the IR stands for the node when dominance or scope is
  // asked for. For loops and ifs this is the branch condition if an instruction computes it,
  // otherwise the block's terminator. Null is possible, for example for a loop without a single
  // latch, and callers have to allow for it.
  if (auto *H = dyn_cast<HLInst>(N))
    return H->getLLVMInstruction();
  if (auto *Lp = dyn_cast<HLLoop>(N)) {
    const Loop *L = Lp->getOrigLoop();
    const BasicBlock *Latch = L ? L->getLoopLatch() : nullptr;
    if (!Latch)
      return nullptr;
    auto *Br = dyn_cast<BranchInst>(Latch->getTerminator());
    if (Br && Br->isConditional())
      if (auto *C = dyn_cast<Instruction>(Br->getCondition()))
        return C;
    return Latch->getTerminator();
  }
  if (auto *If = dyn_cast<HLIf>(N)) {
    auto It = Creation.getIfSrcBBlocks().find(const_cast<HLIf *>(If));
    if (It == Creation.getIfSrcBBlocks().end() || !It->second)
      return nullptr;
    const BasicBlock *BB = It->second;
    auto *Br = dyn_cast<BranchInst>(BB->getTerminator());
    if (Br && Br->isConditional())
      if (auto *C = dyn_cast<Instruction>(Br->getCondition()))
        return C;
    return BB->getTerminator();
  }
  if (auto *S = dyn_cast<HLSwitch>(N)) {
    const BasicBlock *BB = Creation.getSrcBBlockOrNull(S);
    return BB ? BB->getTerminator() : nullptr;
  }
  return nullptr;
}

const Instruction *HIRParser::getCurInst() const {
  return CurNode ? getInstOf(CurNode) : nullptr;
}

//===----------------------------------------------------------------------===//
// Temps
//===----------------------------------------------------------------------===//

unsigned HIRParser::getOrAssignSymbase(const Value *V, unsigned *Index) {
  const Value *OldBase = nullptr;
  const unsigned S = ScalarSA.getOrAssignScalarSymbase(V, CurRegion->getIRRegion(), &OldBase);
  // OldBase is set when the symbase had another base scalar before. A blob may then exist under
  // the old one: the table is given the new base in its place, and Index hands the blob found back
  // to processTempBlob, which inserts a new blob only if Index is 0.
  if (OldBase) {
    ScalarEvolution &SE = HIRF.getSE();
    const SCEV *Old = SE.getUnknown(const_cast<Value *>(OldBase));
    unsigned Found = getBlobTable().findBlob(Old);
    if (Found) {
      Value *NewBase = ScalarSA.getBaseScalar(S);
      getBlobTable().findOrInsertBlobImpl(Old, S, false, false, SE.getUnknown(NewBase));
    }
    if (Index)
      *Index = Found;
  }
  return S;
}

const SCEV *HIRParser::processTempBlob(const SCEVUnknown *U, CanonExpr *CE, unsigned Level) {
  Value *V = U->getValue();
  unsigned Index = 0;
  const unsigned S = getOrAssignSymbase(V, &Index);
  Value *B = ScalarSA.getBaseScalar(S);
  if (!B)
    B = V;
  const SCEV *BU = HIRF.getSE().getUnknown(B);
  if (!Index)
    Index = getBlobTable().findOrInsertBlobImpl(BU, S, true, false, nullptr);
  unsigned D = 0;
  if (auto *I = dyn_cast<Instruction>(V)) {
    D = processInstDefOrUse(I, B, S);
    // A temp defined at the current level or deeper changes within the loop, which makes the
    // expression non-linear. Otherwise the expression takes the deepest definition level among its
    // temps. At level 2, a temp defined at level 1 raises the expression to 1 and one defined at
    // level 2 makes it non-linear; level 0 means constant for the region and changes nothing.
    if (CE && !CE->isNonLinear()) {
      if (D == NonLinearLevel || (D != 0 && D >= Level))
        CE->setNonLinear();
      else if (D > CE->getDefinedAtLevel())
        CE->setDefinedAtLevel(D);
    }
  } else {
    // An argument or another value that is no instruction exists before the region starts. It is
    // live into the region and into each loop around the use, and its level stays 0.
    CurRegion->addLiveInTemp(S, V);
    for (HLLoop *L = getUseLoop(); L; L = L->getParentLoop())
      L->addLiveInTemp(S);
  }
  cacheTempBlobLevel(Index, Level, D);
  return BU;
}

void HIRParser::cacheTempBlobLevel(unsigned Index, unsigned Level, unsigned DefLevel) {
  // Holds the level as seen from the reference being built, with the same rule for non-linear as
  // above. The first entry for an index stays. The list is cleared at the start of a reference and
  // read by populateBlobDDRefs once the reference is complete.
  const unsigned Stored =
      (DefLevel == NonLinearLevel || (DefLevel != 0 && DefLevel >= Level)) ? NonLinearLevel
                                                                           : DefLevel;
  for (auto &[I, L] : TempBlobLevels)
    if (I == Index)
      return;
  TempBlobLevels.push_back({Index, Stored});
}

unsigned HIRParser::processInstDefOrUse(const Instruction *I, const Value *Base,
                                        unsigned Symbase) {
  // Returns the level at which the temp is defined as seen from the current use, and records the
  // loops the value enters and leaves on the way. CurNode and ParsingLval must describe that use,
  // since the use loop and the kind of access are taken from them.
  HLLoop *UseLoop = getUseLoop();
  const IRRegion &IRReg = CurRegion->getIRRegion();
  const Instruction *Def = I;
  auto *BaseI = dyn_cast_or_null<Instruction>(Base);
  if (BaseI && BaseI != I)
    if (const Instruction *Phi = ScalarSA.getOutermostLoopHeaderSCCPhi(BaseI, IRReg))
      Def = Phi;
  // The definition lies before the region, so the value does not change inside it: level 0, live
  // into the region and into each loop around the use.
  if (!CurRegion->containsBBlock(Def->getParent())) {
    CurRegion->addLiveInTemp(Symbase, Def);
    for (HLLoop *L = UseLoop; L; L = L->getParentLoop())
      L->addLiveInTemp(Symbase);
    return 0;
  }
  HLLoop *IL = findHLLoop(LI.getLoopFor(I->getParent()));
  HLLoop *DL = Def != I ? findHLLoop(LI.getLoopFor(Def->getParent())) : IL;
  const bool IsHeaderPhi = DL && isa<PHINode>(Def) && DL->getOrigLoop() &&
                           Def->getParent() == DL->getOrigLoop()->getHeader();
  const bool IsMarked = getHIRMetadata(Def, HIRLiveKind::LiveIn) != nullptr;
  HLLoop *LevelLoop = nullptr;
  if (IsHeaderPhi && UseLoop && BaseI && UseLoop->getOrigLoop())
    LevelLoop = findHLLoop(ScalarSA.getDeepestSCCLoop(BaseI, UseLoop->getOrigLoop(), IRReg));
  if (!LevelLoop)
    LevelLoop = IsMarked ? IL : DL;
  // The level is that of the innermost loop containing both definition and use. A temp set in one
  // of two sibling loops at level 2 and read in the other has level 1, the loop around both;
  // without a common loop the result is 0.
  const HLLoop *LCA =
      (LevelLoop && UseLoop) ? HNU.getLowestCommonAncestorLoop(LevelLoop, UseLoop) : nullptr;
  const unsigned Result = LCA ? LCA->getNestingLevel() : 0;
  // A header phi carries its value in from outside or from the previous iteration, so the temp is
  // live into its loop whether it is being read or defined.
  if (IsHeaderPhi)
    DL->addLiveInTemp(Symbase);
  // A read makes the temp live into the loops between the use and the common ancestor, and live
  // out of those between the definition and that ancestor. The ancestor itself contains both and
  // gets no entry here. While an lvalue is parsed nothing is read, so none of this is recorded.
  if (!ParsingLval) {
    const HLLoop *A = (DL && UseLoop) ? HNU.getLowestCommonAncestorLoop(DL, UseLoop) : nullptr;
    for (HLLoop *L = UseLoop; L && L != A; L = L->getParentLoop())
      L->addLiveInTemp(Symbase);
    for (HLLoop *L = DL; L && L != A; L = L->getParentLoop())
      L->addLiveOutTemp(Symbase);
  }
  return Result;
}

//===----------------------------------------------------------------------===//
// Expressions
//===----------------------------------------------------------------------===//

const SCEV *HIRParser::getSCEVAtScope(const SCEVAddRecExpr *AR) {
  const HLLoop *Lp = getLexicalLoop();
  const SCEV *S = SSE.getSCEVAtScope(AR, Lp ? Lp->getOrigLoop() : nullptr);
  // Null means that nothing was gained: the value is unknown or still the same recurrence.
  // Returning the recurrence itself would let parseAddRec try the same expression again without
  // end.
  return (S && S != AR && !isa<SCEVCouldNotCompute>(S)) ? S : nullptr;
}

bool HIRParser::addConstantChecked(CanonExpr *CE, int64_t C) {
  int64_t Sum;
  // On overflow the constant is left as it was and the caller has to give up this form. A wrapped
  // constant would describe a different value.
  if (AddOverflow(CE->getConstant(), C, Sum))
    return false;
  CE->setConstant(Sum);
  return true;
}

CanonExpr *HIRParser::parseAsBlob(const Value *V, unsigned Level, IntegerType *Ty) {
  ScalarEvolution &SE = HIRF.getSE();
  Type *VTy = V->getType();
  Type *CETy = Ty ? Ty : VTy;
  CanonExpr *CE = HIRF.getCanonExprUtils().createCanonExpr(CETy);
  const SCEV *S = SE.getUnknown(const_cast<Value *>(V));
  if (Ty && Ty != VTy && VTy->isIntegerTy())
    S = SE.getTypeSizeInBits(VTy) > Ty->getBitWidth() ? SE.getTruncateExpr(S, Ty)
                                                       : SE.getSignExtendExpr(S, Ty);
  // This is the last resort of parse, so it must not fail: the recurrence check is switched off,
  // and even a constant is kept as a blob where it could otherwise be added to the expression.
  parseBlob(S, CE, Level, 0, false, true);
  return CE;
}

/// Whether `S` contains a cast whose operand is a recurrence of `Ty`.
static bool containsCastedAddRecOfType(const SCEV *S, Type *Ty) {
  return SCEVExprContains(S, [Ty](const SCEV *X) {
    auto *C = dyn_cast<SCEVCastExpr>(X);
    return C && isa<SCEVAddRecExpr>(C->getOperand(0)) && C->getOperand(0)->getType() == Ty;
  });
}

CanonExpr *HIRParser::parse(const Value *V, unsigned Level, bool IsTop, IntegerType *Ty) {
  CanonExprUtils &CEU = HIRF.getCanonExprUtils();
  Type *VTy = V->getType();
  auto *IntTy = dyn_cast<IntegerType>(VTy);
  CanonExpr *Result = nullptr;
  // There are three routes. A type scalar evolution does not handle, or an integer wider than 64
  // bits, gives an opaque blob, since coefficients are int64. A pointer becomes a blob of the
  // value itself. The remaining integers are expanded into induction variables, blobs and a
  // constant.
  if (!SSE.isSCEVable(VTy) || (IntTy && IntTy->getBitWidth() > 64)) {
    Result = parseAsBlob(V, Level, nullptr);
  } else if (VTy->isPointerTy()) {
    Result = CEU.createCanonExpr(VTy);
    if (!isa<ConstantPointerNull>(V))
      parseBlob(HIRF.getSE().getUnknown(const_cast<Value *>(V)), Result, Level, 0, false, false);
  } else {
    ScalarEvolution &SE = HIRF.getSE();
    const SCEV *S = nullptr;
    // A subexpression may not fold a cast into the type pair of the whole expression, so it starts
    // out as if it were already under one.
    bool UnderCast = !IsTop;
    if (Ty && Ty != VTy) {
      Result = CEU.createCanonExpr(Ty);
      S = SSE.getSCEV(const_cast<Value *>(V));
      S = SE.getTypeSizeInBits(VTy) > Ty->getBitWidth() ? SE.getTruncateExpr(S, Ty)
                                                         : SE.getSignExtendExpr(S, Ty);
    } else if (auto *Cast = dyn_cast<CastInst>(V);
               IsTop && Cast && isa<TruncInst, ZExtInst, SExtInst>(Cast)) {
      const SCEV *VS = SSE.getSCEV(const_cast<Value *>(V));
      Type *OpTy = Cast->getOperand(0)->getType();
      HLLoop *Encl = getUseLoop();
      // A cast at the top is moved into the expression's type pair if it would hide a recurrence:
      // a sign extension to i64 of an i32 recurrence is parsed in i32 with i64 as destination
      // type. This applies if the loop's induction variable has the operand's type, or if the cast
      // value contains a cast recurrence of that type.
      const bool A = !isa<SCEVConstant>(VS) && !isa<SCEVCastExpr>(VS) && Encl &&
                     Encl->getIVType() == OpTy;
      if ((A || containsCastedAddRecOfType(VS, OpTy)) && SSE.isSCEVable(OpTy) &&
          OpTy->getIntegerBitWidth() <= 64) {
        Result = CEU.createExtCanonExpr(OpTy, VTy, isa<SExtInst>(Cast));
        S = SSE.getSCEV(Cast->getOperand(0));
        UnderCast = true;
      }
    }
    if (!Result) {
      Result = CEU.createCanonExpr(VTy);
      S = SSE.getSCEV(const_cast<Value *>(V));
    }
    // parseRecursive may have added some terms before it failed, so the result is thrown away and
    // the value starts again as a blob.
    if (!S || S->getExpressionSize() > MaxSCEVExprSize ||
        !parseRecursive(S, Result, Level, IsTop, UnderCast, true)) {
      CEU.destroy(Result);
      Result = parseAsBlob(V, Level, Ty);
    }
  }
  if (const Instruction *Cur = getCurInst())
    Result->setDebugLoc(Cur->getDebugLoc());
  return Result;
}

bool HIRParser::parseRecursive(const SCEV *S, CanonExpr *CE, unsigned Level, bool IsTop,
                               bool UnderCast, bool IndicateFailure) {
  switch (S->getSCEVType()) {
  case scConstant: {
    const APInt &C = cast<SCEVConstant>(S)->getAPInt();
    // The largest signed 64-bit value is kept as a blob and not added to the constant, where
    // adding any positive number would overflow.
    if (C.getBitWidth() == 64 && C.isMaxSignedValue())
      return parseBlob(S, CE, Level, 0, false, true);
    return addConstantChecked(CE, C.getBitWidth() > 64 ? static_cast<int64_t>(C.getZExtValue())
                                                       : C.getSExtValue());
  }
  case scUnknown:
    return parseBlob(S, CE, Level, 0, false, false);
  case scTruncate:
  case scZeroExtend:
  case scSignExtend: {
    const SCEV *Op = cast<SCEVCastExpr>(S)->getOperand(0);
    // The type pair has room for one cast, and only around the whole expression. A cast inside a
    // sum, or one below another cast, therefore becomes a blob.
    if (UnderCast || !IsTop ||
        (S->getSCEVType() == scTruncate && HIRF.getSE().getTypeSizeInBits(Op->getType()) > 64))
      return parseBlob(S, CE, Level, 0, IndicateFailure, false);
    CE->setSrcType(Op->getType());
    CE->setExtType(S->getSCEVType() == scSignExtend);
    return parseRecursive(Op, CE, Level, true, true, IndicateFailure);
  }
  case scAddExpr:
    // The operands are added to CE one after another, so a failure halfway leaves some of them in
    // it. Callers that need CE intact parse into a fresh expression first, as parseAndMerge does.
    for (const SCEV *Op : cast<SCEVAddExpr>(S)->operands())
      if (!parseRecursive(Op, CE, Level, false, UnderCast, IndicateFailure))
        return false;
    return true;
  case scMulExpr: {
    auto *M = cast<SCEVMulExpr>(S);
    if (CE->getDenominator() != 1)
      if (auto *C = dyn_cast<SCEVConstant>(M->getOperand(0)); C && C->getAPInt().isNegative())
        return parseBlob(S, CE, Level, 0, IndicateFailure, false);
    return parseMul(M, CE, Level, IndicateFailure);
  }
  case scUDivExpr: {
    auto *D = cast<SCEVUDivExpr>(S);
    auto *C = dyn_cast<SCEVConstant>(D->getRHS());
    // A divisor 0 would reach the division code of expressions and of the
    // dependence tests: the division stays one blob.
    if (IsTop && C && !C->getAPInt().isZero() && C->getAPInt().getActiveBits() <= 63 &&
        CE->getDenominator() == 1) {
      // The denominator is set before the numerator is parsed, so that the code reached from here
      // sees it: a product with a negative constant factor is then kept as one blob. An expression
      // holds a single denominator, hence the test that it is still 1.
      CE->setDenominator(static_cast<int64_t>(C->getAPInt().getZExtValue()));
      if (!parseRecursive(D->getLHS(), CE, Level, false, UnderCast, IndicateFailure))
        return false;
      CE->simplify(false, true);
      return true;
    }
    return parseBlob(S, CE, Level, 0, IndicateFailure, false);
  }
  case scAddRecExpr:
    return parseAddRec(cast<SCEVAddRecExpr>(S), CE, Level, IndicateFailure);
  default:
    return parseBlob(S, CE, Level, 0, IndicateFailure, false);
  }
}

// Parses S on its own and adds it only if all of it was understood, so a failure during parsing
// leaves CE as it was.
bool HIRParser::parseAndMerge(const SCEV *S, CanonExpr *CE, unsigned Level) {
  CanonExprUtils &CEU = HIRF.getCanonExprUtils();
  CanonExpr *New = CEU.createExtCanonExpr(CE->getSrcType(), CE->getDestType(), CE->isSExtFlag());
  bool Ok = parseRecursive(S, New, Level, false, true, true);
  if (Ok) {
    const int64_t Denom = CE->getDenominator();
    // S belongs to the numerator. With CE = x / 4 the sum has to become (x + y) / 4, so the
    // denominator is taken off for the addition and put back afterwards; adding to x / 4 directly
    // would mean x / 4 + y.
    CE->setDenominator(1);
    Ok = CanonExprUtils::add(CE, New, true);
    CE->setDenominator(Denom);
  }
  CEU.destroy(New);
  return Ok;
}

bool HIRParser::parseAddRec(const SCEVAddRecExpr *AR, CanonExpr *CE, unsigned Level,
                            bool IndicateFailure) {
  HLLoop *L = findHLLoop(AR->getLoop());
  // A recurrence of a loop around the use becomes start plus step times that loop's induction
  // variable: {5,+,3} of the loop at level 2 gives the constant 5 and the coefficient 3 at level
  // 2. Recurrences of higher order have no such form.
  if (AR->getNumOperands() == 2 && L && L->getNestingLevel() <= Level) {
    HLLoop *Use = getUseLoop();
    if (Use && (Use == L || HNU.getLowestCommonAncestorLoop(L, Use) == L)) {
      // Start and step go into a fresh expression first, so that a failure
      // leaves CE as it was and the recurrence becomes one blob.
      CanonExprUtils &CEU = HIRF.getCanonExprUtils();
      CanonExpr *Rec =
          CEU.createExtCanonExpr(CE->getSrcType(), CE->getDestType(), CE->isSExtFlag());
      bool Ok = parseAndMerge(AR->getStart(), Rec, Level);
      if (Ok) {
        const SCEV *Step = AR->getStepRecurrence(HIRF.getSE());
        if (auto *C = dyn_cast<SCEVConstant>(Step)) {
          Ok = C->getAPInt().getSignificantBits() <= 64;
          if (Ok)
            Rec->addIV(L->getNestingLevel(), 0, C->getAPInt().getSExtValue(), false);
        } else {
          // A symbolic step goes through parseBlob with the loop's level, which makes it the blob
          // coefficient of that induction variable: {0,+,n} becomes n * i.
          Ok = parseBlob(Step, Rec, Level, L->getNestingLevel(), IndicateFailure, false);
        }
      }
      if (Ok) {
        // The recurrence is part of the numerator, so the denominator steps aside as in
        // parseAndMerge. The definition level is then raised to that of the new part, because the
        // temps in start and step were recorded on Rec.
        const int64_t Denom = CE->getDenominator();
        CE->setDenominator(1);
        Ok = CanonExprUtils::add(CE, Rec, true);
        CE->setDenominator(Denom);
        if (Ok && !CE->isNonLinear())
          CE->setDefinedAtLevel(std::max(CE->getDefinedAtLevel(), Rec->getDefinedAtLevel()));
      }
      CEU.destroy(Rec);
      if (Ok)
        return true;
      return parseBlob(AR, CE, Level, 0, IndicateFailure, false);
    }
  }
  // Reached when the recurrence's loop does not enclose the use or has no HIR loop here. If its
  // value in the current scope can be expressed, that value is parsed in its place; otherwise the
  // recurrence becomes a blob or reports failure.
  if (AR->getNumOperands() == 2)
    if (const SCEV *AtScope = getSCEVAtScope(AR))
      if (parseAndMerge(AtScope, CE, Level))
        return true;
  return parseBlob(AR, CE, Level, 0, IndicateFailure, false);
}

/// Whether every coefficient and the constant of `CE` times `C` fit int64.
static bool fitsProduct(const CanonExpr *CE, int64_t C) {
  // Looks at each product before anything is multiplied, so that a failure does not leave an
  // expression with some coefficients scaled and others not.
  int64_t Out;
  for (auto It = CE->iv_begin(), E = CE->iv_end(); It != E; ++It)
    if (MulOverflow(It->Coeff, C, Out))
      return false;
  for (auto It = CE->blob_begin(), E = CE->blob_end(); It != E; ++It)
    if (MulOverflow(It->Coeff, C, Out))
      return false;
  return !MulOverflow(CE->getConstant(), C, Out);
}

bool HIRParser::parseMul(const SCEVMulExpr *M, CanonExpr *CE, unsigned Level,
                         bool IndicateFailure) {
  CanonExprUtils &CEU = HIRF.getCanonExprUtils();
  // A recurrence times a single blob is multiplied out: {2,+,3} * n becomes 2 * n + 3 * n * i,
  // which keeps the induction variable visible with the coefficient blob n. A second factor with a
  // constant or induction variable part does not fit this form, and the product stays a blob.
  if (CE->getDenominator() == 1 && M->getNumOperands() == 2 &&
      isa<SCEVAddRecExpr>(M->getOperand(0))) {
    CanonExpr *E1 = CEU.createCanonExpr(CE->getSrcType());
    CanonExpr *E2 = CEU.createCanonExpr(CE->getSrcType());
    bool Ok = parseRecursive(M->getOperand(0), E1, Level, false, true, true) &&
              parseBlob(M->getOperand(1), E2, Level, 0, true, false) && E2->numBlobs() == 1 &&
              !E2->hasIV() && E2->getConstant() == 0;
    if (Ok) {
      const unsigned B = E2->getBlobIndex(E2->blob_begin());
      const int64_t C = E2->getBlobCoeff(E2->blob_begin());
      // A coefficient that would overflow makes the product one blob.
      Ok = fitsProduct(E1, C) && E1->multiplyByConstant(C) && E1->multiplyByBlob(B);
      if (Ok) {
        E1->setSrcAndDestType(CE->getSrcType());
        E1->setDestType(CE->getDestType());
        E1->setExtType(CE->isSExtFlag());
        Ok = CanonExprUtils::add(CE, E1, false);
      }
      if (Ok) {
        const unsigned D2 = E2->getDefinedAtLevel();
        if (!CE->isNonLinear())
          CE->setDefinedAtLevel(std::max(CE->getDefinedAtLevel(), D2));
      }
    }
    CEU.destroy(E1);
    CEU.destroy(E2);
    if (Ok)
      return true;
  }
  return parseBlob(M, CE, Level, 0, IndicateFailure, false);
}

bool HIRParser::parseBlob(const SCEV *S, CanonExpr *CE, unsigned Level, unsigned IVLevel,
                          bool IndicateFailure, bool ForceBlob) {
  // Only a recurrence can fail the check: without one it is skipped.
  if (IndicateFailure &&
      SCEVExprContains(S, [](const SCEV *X) { return isa<SCEVAddRecExpr>(X); })) {
    // The check walks the expression without registering anything, so a refusal leaves the blob
    // table, the symbases and the liveness records untouched. The second pass does the real
    // rewriting.
    BlobProcessor Check(*this, CE, Level, /*Checking=*/true);
    Check.visit(S);
    if (Check.failed())
      return false;
  }
  BlobProcessor Rewrite(*this, CE, Level, /*Checking=*/false);
  const SCEV *S2 = Rewrite.visit(S);
  auto *C = dyn_cast<SCEVConstant>(S2);
  // Rewriting can fold the expression to a constant. It is then added as a number, or as a plain
  // coefficient when IVLevel names a loop, unless the caller insists on a blob.
  if (C && !ForceBlob && C->getAPInt().getSignificantBits() <= 64) {
    const int64_t V = C->getAPInt().getSExtValue();
    if (IVLevel)
      CE->addIV(IVLevel, 0, V, false);
    else if (!addConstantChecked(CE, V))
      return false;
    return true;
  }
  int64_t M = 1;
  const SCEV *B = S2;
  // The constant factor is moved into the coefficient, so that 4 * n and 6 * n share the blob n.
  // Expressions can then be compared and added by blob index.
  if (!breakConstantMultiplierAddOrMulBlob(S2, CE->getDenominator() != 1, &M, &B, true)) {
    M = 1;
    B = S2;
  }
  const unsigned Index =
      getBlobTable().findOrInsertBlobImpl(B, isa<SCEVConstant>(B) ? 1 : 0, true, false, nullptr);
  if (IVLevel)
    CE->addIV(IVLevel, Index, M, false);
  else
    CE->addBlob(Index, M, false);
  return true;
}

/// The flags of a product that still hold once the constant factor
/// `Factor` is taken out of it. Without the factor the product is no larger
/// in magnitude, except that a factor of -1 may have turned the one value
/// beyond the signed range (the sign bit's power of two) into the signed
/// minimum. The flags of a node are those of every expression equal to it,
/// so a wrong one would reach every other use.
static SCEV::NoWrapFlags flagsWithoutFactor(SCEV::NoWrapFlags Flags, int64_t Factor) {
  if (Factor == 0)
    return SCEV::FlagAnyWrap;
  if (Factor == -1)
    return ScalarEvolution::clearFlags(Flags, SCEV::FlagNSW);
  return Flags;
}

bool HIRParser::breakConstantMultiplierMulBlob(const SCEVMulExpr *M, bool HasDenominator,
                                               int64_t *Mult, const SCEV **Rest) {
  ScalarEvolution &SE = HIRF.getSE();
  if (auto *C = dyn_cast<SCEVConstant>(M->getOperand(0))) {
    if (C->getAPInt().getSignificantBits() > 64)
      return false;
    *Mult = C->getAPInt().getSExtValue();
    // Scalar evolution puts a constant factor first, so the remaining operands hold no further one
    // and can be used as they are.
    SmallVector<const SCEV *, 4> Others(drop_begin(M->operands()));
    *Rest = SE.getMulExpr(Others, flagsWithoutFactor(M->getNoWrapFlags(), *Mult));
    return true;
  }
  // There is no leading constant, but factors may carry one inside: (2 * a + 2 * b) * c yields 2
  // and (a + b) * c. A factor whose constant would overflow the product is kept whole.
  int64_t Product = 1;
  bool Any = false;
  SmallVector<const SCEV *, 4> Parts;
  for (const SCEV *Op : M->operands()) {
    int64_t F;
    const SCEV *R;
    int64_t Next;
    if (breakConstantMultiplierAddOrMulBlob(Op, HasDenominator, &F, &R, false) &&
        !MulOverflow(Product, F, Next)) {
      Product = Next;
      Parts.push_back(R);
      Any = true;
    } else {
      Parts.push_back(Op);
    }
  }
  if (!Any)
    return false;
  *Mult = Product;
  *Rest = SE.getMulExpr(Parts, flagsWithoutFactor(M->getNoWrapFlags(), Product));
  return true;
}

bool HIRParser::breakConstantMultiplierAddOrMulBlob(const SCEV *S, bool HasDenominator,
                                                    int64_t *Mult, const SCEV **Rest,
                                                    bool IsTop) {
  ScalarEvolution &SE = HIRF.getSE();
  if (auto *C = dyn_cast<SCEVConstant>(S)) {
    // A constant on its own is not split, as only a 1 would be left as the blob. Inside a sum it
    // counts as V times 1, so that it takes part in the common factor.
    if (IsTop || C->getAPInt().getSignificantBits() > 64)
      return false;
    const int64_t V = C->getAPInt().getSExtValue();
    if (HasDenominator && V < -1)
      return false;
    *Mult = V;
    *Rest = SE.getOne(S->getType());
    return true;
  }
  if (auto *M = dyn_cast<SCEVMulExpr>(S)) {
    if (!breakConstantMultiplierMulBlob(M, HasDenominator, Mult, Rest))
      return false;
    if (HasDenominator && *Mult < -1) {
      *Mult = 1;
      *Rest = S;
      return false;
    }
    return true;
  }
  if (auto *A = dyn_cast<SCEVAddExpr>(S)) {
    SmallVector<std::pair<int64_t, const SCEV *>, 4> Parts;
    // Takes out the greatest common divisor of the operands' factors: 6 * a + 4 * b gives 2 and 3
    // * a + 2 * b. An operand without a constant factor, or a divisor of 1, ends the attempt.
    // INT64_MIN is refused because its magnitude has no int64 form.
    int64_t G = 0;
    for (const SCEV *Op : A->operands()) {
      int64_t F;
      const SCEV *R;
      if (!breakConstantMultiplierAddOrMulBlob(Op, HasDenominator, &F, &R, false) ||
          F == INT64_MIN)
        return false;
      Parts.push_back({F, R});
      G = CanonExprUtils::gcd(G, F < 0 ? -F : F);
      if (G == 1)
        return false;
    }
    if (G == 0)
      return false;
    SmallVector<const SCEV *, 4> Ops;
    for (auto &[F, R] : Parts)
      Ops.push_back(F == G ? R : SE.getMulExpr(SE.getConstant(S->getType(), F / G, true), R));
    *Mult = G;
    *Rest = SE.getAddExpr(Ops);
    return true;
  }
  return false;
}

//===----------------------------------------------------------------------===//
// References
//===----------------------------------------------------------------------===//

/// Whether `CE` is a constant in the sense of a terminal reference.
static bool isConstantExpr(const CanonExpr *CE) {
  return CE->isIntConstant() || CE->isConstantData() || CE->isNull() || CE->isMetadata() ||
         CE->isIntVectorConstant() || CE->isFPVectorConstant() || CE->isNullVector() ||
         CE->isConstantAggregate() || CE->isFPConstant();
}

void HIRParser::addRequired(const RegDDRef *Ref) {
  // Collects the temps the reference mentions, so that phase 2 parses the deferred instructions
  // that define them. A self blob is itself the temp and has no blob references, so its own
  // symbase is entered.
  if (Ref->isSelfBlob()) {
    RequiredSymbases.insert(Ref->getSymbase());
    return;
  }
  for (auto It = Ref->blob_begin(), E = Ref->blob_end(); It != E; ++It)
    RequiredSymbases.insert((*It)->getSymbase());
}

void HIRParser::populateBlobDDRefs(RegDDRef *Ref, unsigned Level) {
  if (TempBlobLevels.empty())
    return;
  SmallVector<unsigned, 8> Indices;
  Ref->collectTempBlobIndices(Indices);
  // Equal counts mean that each temp seen while parsing is still in the reference, and the cached
  // levels are attached directly. Otherwise some temps dropped out, for example by cancelling in a
  // sum, and only those still present are added. One without a cached level is treated as
  // non-linear.
  if (Indices.size() == TempBlobLevels.size()) {
    for (auto &[Index, DefLevel] : TempBlobLevels)
      Ref->addBlobDDRef(Index, DefLevel);
    return;
  }
  for (unsigned Index : Indices) {
    unsigned DefLevel = NonLinearLevel;
    for (auto &[I, L] : TempBlobLevels)
      if (I == Index)
        DefLevel = L;
    Ref->addBlobDDRef(Index, DefLevel);
  }
  Ref->updateDefLevel(Level);
}

RegDDRef *HIRParser::createScalarDDRef(const Value *V, unsigned Level, HLInst *DefInst) {
  TempBlobLevels.clear();
  // Has to be set before the value is parsed: it lets findOrigInst match the defining instruction
  // itself and stops processInstDefOrUse from recording a read. It is reset on the way out, so
  // that later operands are parsed as reads.
  ParsingLval = DefInst != nullptr;
  HIRBlobTable &Blobs = getBlobTable();
  const unsigned S = getOrAssignSymbase(V);
  CanonExpr *E = parse(V, Level, true, nullptr);
  RegDDRef *Ref = HIRF.getDDRefUtils().createScalarRegDDRef(S, E);
  bool LvalProcessing = false;
  if (E->isSelfBlob()) {
    const unsigned T = Blobs.getTempBlobSymbase(E->getSingleBlobIndex());
    if (!DefInst) {
      // A read of a single temp is a reference to that temp and takes its symbase. A definition
      // keeps the symbase of the value being defined, even if its expression is a copy of another
      // temp.
      Ref->setSymbase(T);
    } else if (S != T) {
      populateBlobDDRefs(Ref, Level);
      LvalProcessing = true;
    }
  } else if (isConstantExpr(E)) {
    if (!DefInst)
      Ref->setSymbase(ConstantSymbase);
    else
      LvalProcessing = true;
  } else {
    if (!DefInst)
      Ref->setSymbase(GenericRvalSymbase);
    populateBlobDDRefs(Ref, Level);
    LvalProcessing = DefInst != nullptr;
  }
  if (LvalProcessing) {
    if (auto *I = dyn_cast<Instruction>(V))
      processInstDefOrUse(I, ScalarSA.getBaseScalar(S), S);
    SmallVector<BlobDDRef *, 4> BlobRefs(Ref->blob_begin(), Ref->blob_end());
    // The expression of an lvalue restates its value in terms of temps. If one of them is not read
    // by the instruction's own operands, the instruction does not show the temp as used, so the
    // lvalue is reduced to its own name.
    for (BlobDDRef *B : BlobRefs) {
      const unsigned Index = B->getSingleCanonExpr()->getSingleBlobIndex();
      bool Used = false;
      for (unsigned K = 1, N = DefInst->getNumOperands(); K < N && !Used; ++K)
        if (RegDDRef *R = DefInst->getOperandDDRef(K))
          Used = R->usesTempBlob(Index);
      if (!Used) {
        Ref->makeSelfBlob();
        break;
      }
    }
  }
  addRequired(Ref);
  ParsingLval = false;
  return Ref;
}

/// Whether `S` is non-negative, or the entry of `L` is guarded so.
static bool isKnownNonNegativeForLoop(ScalarEvolution &SE, const Loop *L, const SCEV *S) {
  if (SE.isKnownNonNegative(S))
    return true;
  return L && SE.isLoopEntryGuardedByCond(L, ICmpInst::ICMP_SGE, S, SE.getZero(S->getType()));
}

RegDDRef *HIRParser::createUpperDDRef(const SCEV *Upper, unsigned Level, Type *IVType,
                                      const Loop *L) {
  TempBlobLevels.clear();
  ScalarEvolution &SE = HIRF.getSE();
  CanonExprUtils &CEU = HIRF.getCanonExprUtils();
  if (!IVType || !IVType->isIntegerTy() || Upper->getType()->isPointerTy())
    return nullptr;
  CanonExpr *E = CEU.createCanonExpr(IVType);
  if (Upper->getType() != IVType) {
    // The backedge-taken count is unsigned, so zero extension gives the right wide value. Sign
    // extension is used only where the count is known not to be negative, and there both give the
    // same number.
    if (SE.getTypeSizeInBits(Upper->getType()) < SE.getTypeSizeInBits(IVType))
      Upper = isKnownNonNegativeForLoop(SE, L, Upper) ? SE.getSignExtendExpr(Upper, IVType)
                                                      : SE.getZeroExtendExpr(Upper, IVType);
    else
      Upper = SE.getTruncateExpr(Upper, IVType);
  }
  // An upper bound must be linear and without a denominator. Null tells parseLoop that the loop
  // cannot be counted, and it is then kept as an unknown loop.
  if (!parseRecursive(Upper, E, Level, true, true, true) || E->isNonLinear() ||
      E->getDenominator() != 1) {
    CEU.destroy(E);
    return nullptr;
  }
  int64_t C;
  const bool IsConst = E->isIntConstant(&C);
  const unsigned W = E->getSrcType()->getIntegerBitWidth();
  // A negative constant is an unsigned count. From 64 bits on it has no
  // signed form: the loop stays unknown rather than counting -1 times.
  if (IsConst && C < 0 && W >= 64) {
    CEU.destroy(E);
    return nullptr;
  }
  RegDDRef *Ref = HIRF.getDDRefUtils().createScalarRegDDRef(
      IsConst ? ConstantSymbase : GenericRvalSymbase, E);
  // The constant was read as signed and is brought back to its unsigned value: an 8-bit count of
  // 200 was stored as -56 and becomes -56 + 256 = 200. The test above limits this to widths below
  // 64, where the shift is defined.
  if (IsConst && C < 0)
    E->setConstant(C + (int64_t(1) << W));
  if (E->isSelfBlob())
    Ref->setSymbase(getBlobTable().getTempBlobSymbase(E->getSingleBlobIndex()));
  else
    populateBlobDDRefs(Ref, Level);
  addRequired(Ref);
  return Ref;
}

void HIRParser::setSelfRefElementTypeAndStride(RegDDRef *Ref, Type *Ty) {
  // An opaque pointer does not tell the size of its elements, so the type the caller saw being
  // accessed supplies it: it becomes the element type, and its allocation size becomes the stride
  // in bytes.
  Ref->setBasePtrElementType(Ty);
  if (!Ref->getNumDimensions())
    return;
  Ref->setDimensionElementType(Ref->getNumDimensions(), Ty);
  if (Ty->isSized())
    Ref->getDimensionStride(1)->setConstant(static_cast<int64_t>(
        Ref->getCanonExprUtils().getDataLayout().getTypeAllocSize(Ty).getFixedValue()));
}

/// Sets the access details of a load or store reference.
static void setAccessType(RegDDRef *Ref, Type *AccessType) {
  // If the address already has an element type, the access type is recorded only where it differs,
  // as for a load of i64 from an array of double. If it has none, the access itself defines the
  // elements.
  if (Ref->getBasePtrElementType()) {
    if (AccessType != Ref->getDestType())
      Ref->setAccessType(AccessType);
    return;
  }
  HIRParser::setSelfRefElementTypeAndStride(Ref, AccessType);
}

static void parseMetadata(const Instruction *I, RegDDRef *Ref, const IRRegion &Reg) {
  if (isa<LoadInst, StoreInst>(I)) {
    SmallVector<std::pair<unsigned, MDNode *>, 8> MDs;
    I->getAllMetadataOtherThanDebugLoc(MDs);
    for (auto &[Kind, N] : MDs)
      Ref->setMetadata(Kind, N);
    Ref->setMemDebugLoc(I->getDebugLoc());
    const Value *Ptr = HIRScalarSymbaseAssignment::traceSingleOperandPhis(
        getLoadStorePointerOperand(I), Reg);
    if (auto *G = dyn_cast<Instruction>(Ptr); G && isAddressOperator(G))
      Ref->setGepDebugLoc(G->getDebugLoc());
    return;
  }
  Ref->setGepDebugLoc(I->getDebugLoc());
}

RegDDRef *HIRParser::createRvalDDRef(const Instruction *I, unsigned OpNum, unsigned Level) {
  // A load's operand is the memory it reads, so the reference is built from the pointer and left
  // as an access. In the other pointer cases below the reference is marked as an address, which
  // keeps it from counting as a memory access.
  if (auto *LI = dyn_cast<LoadInst>(I)) {
    RegDDRef *Ref = createGEPDDRef(LI->getPointerOperand(), Level, true, LI->getType());
    setAccessType(Ref, LI->getType());
    Ref->setAlignment(static_cast<unsigned>(LI->getAlign().value()));
    parseMetadata(I, Ref, CurRegion->getIRRegion());
    return Ref;
  }
  // The whole operator collapses into one address reference, whatever its number of indices. This
  // is why parseInst counts a single operand for GEPs and subscript calls.
  if (isAddressOperator(I)) {
    RegDDRef *Ref = createGEPDDRef(I, Level, false, nullptr);
    Ref->setAddressOf(true);
    parseMetadata(I, Ref, CurRegion->getIRRegion());
    return Ref;
  }
  const Value *V = I->getOperand(OpNum);
  if (!V->getType()->isPointerTy() || isa<ConstantPointerNull>(V))
    return createScalarDDRef(V, Level, nullptr);
  RegDDRef *Ref = createGEPDDRef(V, Level, true, nullptr);
  Ref->setAddressOf(true);
  return Ref;
}

RegDDRef *HIRParser::createLvalDDRef(HLInst *H, unsigned Level) {
  const Instruction *I = H->getLLVMInstruction();
  auto *SI = dyn_cast<StoreInst>(I);
  // Only a store writes memory through its lvalue. For other instructions the lvalue is the temp
  // they define, and passing H makes createScalarDDRef treat it as a definition.
  if (!SI)
    return createScalarDDRef(I, Level, H);
  Type *AccessType = SI->getValueOperand()->getType();
  RegDDRef *Ref = createGEPDDRef(SI->getPointerOperand(), Level, true, AccessType);
  setAccessType(Ref, AccessType);
  Ref->setAlignment(static_cast<unsigned>(SI->getAlign().value()));
  parseMetadata(I, Ref, CurRegion->getIRRegion());
  return Ref;
}

void HIRParser::addFakeRef(HLInst *H, const RegDDRef *Ref, bool IsRval, Type *ByValType) {
  // A call shows just the address it is given. The clone without the address mark stands for the
  // memory behind it, so that a read or write through the pointer is visible as an access of the
  // call.
  RegDDRef *Clone = Ref->clone();
  Clone->setAddressOf(false);
  if (ByValType)
    Clone->setAccessType(ByValType);
  if (IsRval)
    H->addFakeRvalDDRef(Clone);
  else
    H->addFakeLvalDDRef(Clone);
  auto It = MemRefPointers.find(Ref);
  if (It != MemRefPointers.end())
    MemRefPointers[Clone] = It->second;
}

void HIRParser::mergeIndexCE(CanonExpr *Into, const CanonExpr *From) {
  if (From->isZero())
    return;
  // A zero expression may still have the types of a placeholder, so it takes over those of the
  // first real part before the addition. From is only read here and stays with the caller to
  // destroy.
  if (Into->isZero()) {
    Into->setSrcType(From->getSrcType());
    Into->setDestType(From->getDestType());
    Into->setExtType(From->isSExt());
  }
  CanonExprUtils::add(Into, From, false);
}

void HIRParser::addTrailingZeroDimsAndOffsets(RegDDRef *Ref, Type *T, Type *AccessType,
                                              Type *IndexType) {
  if (!AccessType || T == AccessType || !T || !AccessType->isSized())
    return;
  const DataLayout &DL = HIRF.getDataLayout();
  const uint64_t S = DL.getTypeAllocSize(AccessType).getFixedValue();
  CanonExpr *Zero = nullptr;
  // Follows first members from T down to the accessed type. For [4 x {i32, i32}] accessed as i32
  // it adds a zero index for the array and then offset 0 for the structure. A member smaller than
  // the access ends the walk, since the access would reach beyond it.
  while (T != AccessType) {
    Type *E = nullptr;
    if (auto *A = dyn_cast<ArrayType>(T))
      E = A->getElementType();
    else if (auto *St = dyn_cast<StructType>(T); St && St->getNumElements())
      E = St->getElementType(0);
    if (!E || !E->isSized() || DL.getTypeAllocSize(E).getFixedValue() < S)
      return;
    if (isa<ArrayType>(T)) {
      CanonExpr *Index = Zero ? Zero->clone() : HIRF.getCanonExprUtils().createCanonExpr(IndexType);
      Zero = Zero ? Zero : Index;
      Ref->addDimension(Index);
    } else {
      SmallVector<unsigned, 2> Offsets(Ref->getTrailingStructOffsets(1));
      Offsets.push_back(0);
      Ref->setTrailingStructOffsets(1, Offsets);
    }
    T = E;
  }
}

void HIRParser::populateRefDimensions(RegDDRef *Ref, const User *Op, unsigned Level,
                                      bool DeferMerge) {
  CanonExprUtils &CEU = HIRF.getCanonExprUtils();
  GEPChain Chain(*this, Op);
  IntegerType *IndexType = Chain.IndexType;
  // The reference may already have dimensions, as when a phi's start address is added in
  // createPhiBaseGEPDDRef. With no structure field in between, the chain's first dimension
  // continues the highest existing one, so its index is added there and no new dimension opens.
  bool MergeFirst = Ref->getNumDimensions() && !Chain.Arrays.empty() &&
                    Chain.Arrays.back().StructOffsets.empty();
  bool MayBeZero = false, Reversed = false;
  // Arrays run from the base to the access, and Dims from the lowest upwards. Reading the arrays
  // backwards yields the dimensions from innermost to outermost, the order addDimensionHighest
  // needs to put each one on top.
  for (HIRArrayInfo &AI : reverse(Chain.Arrays)) {
    for (unsigned D = 0, E = AI.Dims.size(); D < E; ++D) {
      HIRDimInfo &Dim = AI.Dims[D];
      if (!Dim.Stride || Dim.Indices.empty())
        continue;
      // A cast may be folded into the expression's types only if nothing will be added to it
      // later, because a folded cast covers the whole expression. Several indices, a merge into an
      // existing dimension or a phi index still to come rule it out.
      const bool FoldCast = Dim.Indices.size() == 1 && !MergeFirst && !DeferMerge;
      CanonExpr *Index = nullptr, *Lower = nullptr;
      for (unsigned K = 0, N = Dim.Indices.size(); K < N; ++K) {
        CanonExpr *I = parse(Dim.Indices[K], Level, FoldCast, IndexType);
        CanonExpr *L = parse(Dim.Lowers[K], Level, FoldCast, IndexType);
        // Lower bounds and strides describe the shape of the array and may not contain an
        // induction variable. One that does is parsed again as a blob, as is done for the stride
        // further down.
        if (L->hasIV()) {
          CEU.destroy(L);
          L = parseAsBlob(Dim.Lowers[K], Level, IndexType);
        }
        if (!Index) {
          Index = I;
          Lower = L;
          continue;
        }
        mergeIndexCE(Index, I);
        mergeIndexCE(Lower, L);
        CEU.destroy(I);
        CEU.destroy(L);
      }
      if (MergeFirst) {
        const unsigned H = Ref->getNumDimensions();
        mergeIndexCE(Ref->getDimensionIndex(H), Index);
        mergeIndexCE(Ref->getDimensionLower(H), Lower);
        CEU.destroy(Index);
        CEU.destroy(Lower);
        Ref->setDimensionType(H, Dim.DimType);
        MergeFirst = false;
        continue;
      }
      CanonExpr *Stride = parse(Dim.Stride, Level, true, IndexType);
      if (Stride->hasIV()) {
        CEU.destroy(Stride);
        Stride = parseAsBlob(Dim.Stride, Level, IndexType);
      }
      ArrayRef<unsigned> Offsets;
      // Field offsets apply to the element reached by the array's last index, so they go with the
      // lowest dimension only.
      if (D == AI.MinDim)
        Offsets = AI.StructOffsets;
      Ref->addDimensionHighest(Index, Offsets, Lower, Stride, Dim.DimType, Dim.ElementType,
                               Dim.IsExact);
      MayBeZero |= Dim.StrideMayBeZero;
      Reversed |= Dim.StrideReversed;
    }
  }
  if (!Chain.Arrays.empty() && !Chain.Arrays.front().Dims.empty())
    Ref->setHighestDimNumElements(Chain.Arrays.front().getHighest().NumElements);
  Type *SrcElem = getSourceElementTypeOf(Chain.BaseGEP);
  Ref->setBasePtrElementType(SrcElem);
  if (Ref->getNumDimensions())
    Ref->setDimensionElementType(Ref->getNumDimensions(), SrcElem);
  Ref->setAnyVarDimStrideMayBeZero(MayBeZero);
  Ref->setAnyDimStrideReversed(Reversed);
}

/// Whether `Op` is in bounds: a subscript call always is.
static bool isInBoundsOperator(const User *Op) {
  if (auto *G = dyn_cast<GEPOperator>(Op))
    return G->isInBounds();
  return true;
}

RegDDRef *HIRParser::createRegularGEPDDRef(const User *Op, unsigned Level, Type *AccessType) {
  RegDDRef *Ref = HIRF.getDDRefUtils().createRegDDRef(0);
  // The base has to be parsed without clearing TempBlobLevels, as its temp belongs to the same
  // reference as those in the subscripts; createGEPDDRef does the clearing once for all of them.
  Ref->setBaseCE(parse(getBaseGEPPointerOperand(Op), Level, true, nullptr));
  populateRefDimensions(Ref, Op, Level, false);
  Type *IndexType = HIRF.getDataLayout().getIndexType(Op->getType()->getScalarType());
  // A constant one-past-the-end form selects the same type as the
  // instruction it is analysed as.
  addTrailingZeroDimsAndOffsets(Ref, getResultElementTypeOf(Op), AccessType, IndexType);
  Ref->setInBounds(isInBoundsOperator(Op));
  return Ref;
}

CanonExpr *HIRParser::createHeaderPhiIndexCE(const PHINode *P, unsigned Level, Type **ElemType) {
  ScalarEvolution &SE = SSE.getUnscopedSE();
  const Loop *L = LI.getLoopFor(P->getParent());
  if (!L || !L->getLoopLatch())
    return nullptr;
  auto *AR = dyn_cast<SCEVAddRecExpr>(SSE.getSCEV(const_cast<PHINode *>(P)));
  if (!AR)
    return nullptr;
  const Value *Next = P->getIncomingValueForBlock(L->getLoopLatch());
  if (!Next)
    return nullptr;
  // The step is measured in bytes, as the value from the latch minus the phi. The recurrence is
  // then rebuilt from 0, because the start address becomes the reference's base and must not be
  // counted twice.
  const SCEV *Step = SE.getMinusSCEV(SSE.getSCEV(const_cast<Value *>(Next)), AR);
  if (isa<SCEVCouldNotCompute>(Step) || !Step->getType()->isIntegerTy() ||
      !SE.isLoopInvariant(Step, L))
    return nullptr;
  const SCEV *Rec = SE.getAddRecExpr(SE.getZero(Step->getType()), Step, L,
                                     AR->getNoWrapFlags());
  CanonExprUtils &CEU = HIRF.getCanonExprUtils();
  CanonExpr *CE = CEU.createCanonExpr(Step->getType());
  if (!parseRecursive(Rec, CE, Level, true, true, true)) {
    CEU.destroy(CE);
    return nullptr;
  }
  Type *PhiElem = RI.findPhiElementType(P);
  if (!PhiElem || !PhiElem->isSized()) {
    CEU.destroy(CE);
    return nullptr;
  }
  if (!*ElemType)
    *ElemType = PhiElem;
  const int64_t D = CE->getDenominator();
  const uint64_t Size = (*ElemType)->isSized()
                            ? HIRF.getDataLayout().getTypeAllocSize(*ElemType).getFixedValue()
                            : 0;
  int64_t NewDenom = 0;
  if (!Size || Size > static_cast<uint64_t>(INT64_MAX) ||
      MulOverflow(static_cast<int64_t>(Size), D, NewDenom)) {
    CEU.destroy(CE);
    return nullptr;
  }
  // The byte distance is divided by the element size. A pointer moving 8 bytes per iteration over
  // i32 gives 8 * i / 4 = 2 * i. A step of 6 bytes leaves 3 * i / 2, whose denominator is larger
  // than the original 1; such a pointer does not move by whole elements, and null is returned.
  CE->setDenominator(NewDenom);
  CE->simplify(true, true, false);
  if (CE->getDenominator() > D) {
    CEU.destroy(CE);
    return nullptr;
  }
  return CE;
}

const Value *HIRParser::getValidPhiBaseVal(const Value *V, Type *ElemType, const User **Out) {
  *Out = nullptr;
  const Value *P = getZeroIndexGEPOrOrigPtr(V, ElemType);
  // The start address may serve as the base as it stands if an instruction computes it. For other
  // values null is returned in the failing cases, and the caller then uses the phi itself as the
  // base.
  const Value *Fallback = isa<Instruction>(V) ? V : nullptr;
  if (auto *G = dyn_cast<GEPOperator>(P)) {
    SmallVector<int64_t, 4> Offsets;
    populateOffsets(G, Offsets);
    // A last entry of 0 or more means that the start address ends in a structure field. The phi's
    // index cannot be added to a field number, so the address is not taken apart.
    if (Offsets.back() >= 0)
      return Fallback;
  }
  if (!isAddressOperator(P))
    return V;
  auto *PU = cast<User>(P);
  // The start address can contribute dimensions only if it yields the very element type the phi
  // steps over; otherwise its last index and the phi's index would count different units.
  if (!isValidGEPOp(PU, false) || getResultElementTypeOf(PU) != ElemType)
    return Fallback;
  *Out = PU;
  return getBaseGEPPointerOperand(PU);
}

void HIRParser::addPhiBaseGEPDimensions(const User *Op, const User *Out, RegDDRef *Ref,
                                        CanonExpr *Index, CanonExpr *Stride, Type *PhiType,
                                        Type *ElemType, unsigned Level) {
  CanonExprUtils &CEU = HIRF.getCanonExprUtils();
  // Index and Stride are handed over in all three cases: they are merged and destroyed, or become
  // part of a new dimension. The caller must not touch them afterwards. The phi's index is added
  // to the highest dimension, since moving the pointer moves the outermost subscript.
  if (Op) {
    populateRefDimensions(Ref, Op, Level, !Index->isZero());
    mergeIndexCE(Ref->getDimensionIndex(Ref->getNumDimensions()), Index);
    CEU.destroy(Index);
    CEU.destroy(Stride);
  } else if (Ref->getNumDimensions()) {
    mergeIndexCE(Ref->getDimensionIndex(Ref->getNumDimensions()), Index);
    CEU.destroy(Index);
    CEU.destroy(Stride);
  } else {
    Ref->addDimensionHighest(Index, {}, nullptr, Stride, PhiType, ElemType, true);
    Ref->setBasePtrElementType(ElemType);
  }
  if (Out)
    populateRefDimensions(Ref, Out, Level, false);
}

/// The incoming value of `P` from outside `L`, or null when there are
/// several.
static const Value *getIncomingFromOutside(const PHINode *P, const Loop *L) {
  const Value *V = nullptr;
  for (unsigned K = 0, N = P->getNumIncomingValues(); K < N; ++K) {
    if (L->contains(P->getIncomingBlock(K)))
      continue;
    if (V && V != P->getIncomingValue(K))
      return nullptr;
    V = P->getIncomingValue(K);
  }
  return V;
}

RegDDRef *HIRParser::createPhiBaseGEPDDRef(const PHINode *Phi, const User *Op, unsigned Level,
                                           Type *AccessType) {
  CanonExprUtils &CEU = HIRF.getCanonExprUtils();
  const DataLayout &DL = HIRF.getDataLayout();
  bool InBounds = false;
  if (Op) {
    // With an operator the access itself says whether it is in bounds. For a bare phi the GEP that
    // advances it at the latch is asked instead.
    InBounds = isInBoundsOperator(Op);
  } else if (const Loop *L = LI.getLoopFor(Phi->getParent()); L && L->getLoopLatch()) {
    auto *G = dyn_cast_or_null<GetElementPtrInst>(
        Phi->getIncomingValueForBlock(L->getLoopLatch()));
    InBounds = G && G->isInBounds();
  }
  RegDDRef *Ref = HIRF.getDDRefUtils().createRegDDRef(0);
  auto *IndexType = cast<IntegerType>(DL.getIndexType(Phi->getType()->getScalarType()));
  Type *ElemType = nullptr;
  if (Op) {
    GEPChain Chain(*this, Op);
    ElemType = getSourceElementTypeOf(Chain.BaseGEP);
  }
  const PHINode *P = Phi;
  const User *A = Op;
  const Value *Base = P;
  // Each round moves to a phi of an enclosing loop inside the region.
  for (unsigned Round = 0;; ++Round) {
    const User *Out = nullptr;
    CanonExpr *Index = nullptr;
    uint64_t StrideSize = 0;
    Base = nullptr;
    const Loop *L = LI.getLoopFor(P->getParent());
    auto *AR = dyn_cast_or_null<SCEVAddRecExpr>(SSE.getSCEV(const_cast<PHINode *>(P)));
    const Value *Init = L ? getIncomingFromOutside(P, L) : nullptr;
    if (RI.isHeaderPhi(P) && AR && AR->getNumOperands() == 2 && Init) {
      Index = createHeaderPhiIndexCE(P, Level, &ElemType);
      Base = getValidPhiBaseVal(Init, ElemType, &Out);
      // Only in the first round can the access differ in type from what the phi points to. A GEP
      // of zero indices on the phi then supplies the inner dimensions before the phi's own index
      // is added.
      if (!A && AccessType && Round == 0) {
        const Value *Z = getZeroIndexGEPOrOrigPtr(P, AccessType);
        if (isAddressOperator(Z) && Z != P)
          A = cast<User>(Z);
      }
      if (Index && Base && ElemType && ElemType->isSized())
        StrideSize = DL.getTypeAllocSize(ElemType).getFixedValue();
    }
    if (!Index || !Base) {
      // The phi does not step through memory by whole elements: its own
      // value is the base.
      if (Index)
        CEU.destroy(Index);
      Out = nullptr;
      Index = CEU.createCanonExpr(IndexType);
      Base = P;
    }
    CanonExpr *Stride = CEU.createCanonExpr(IndexType, 0, static_cast<int64_t>(StrideSize));
    addPhiBaseGEPDimensions(A, Out, Ref, Index, Stride, P->getType(), ElemType, Level);
    // The start address may have added dimensions on top. The next round continues from the
    // highest one, so the enclosing loop's phi has to be measured in that dimension's elements.
    if (Ref->getNumDimensions())
      ElemType = Ref->getDimensionElementType(Ref->getNumDimensions());
    // If the start value is a phi in the region, as for a row pointer that an outer loop advances,
    // the next round adds that phi's index to the same reference. The operator was used up in the
    // first round, so A is cleared. A base that is the phi itself, no phi, or outside the region
    // ends the walk.
    auto *BasePhi = dyn_cast<PHINode>(Base);
    if (Base == P || !BasePhi || !CurRegion->containsBBlock(BasePhi->getParent()))
      break;
    P = BasePhi;
    A = nullptr;
  }
  Ref->setBaseCE(parse(Base, Level, true, nullptr));
  Ref->setInBounds(InBounds);
  return Ref;
}

RegDDRef *HIRParser::createSingleElementGEPDDRef(const Value *Ptr, unsigned Level,
                                                 Type *AccessType) {
  DDRefUtils &DDRU = HIRF.getDDRefUtils();
  const DataLayout &DL = HIRF.getDataLayout();
  RegDDRef *Ref = DDRU.createRegDDRef(0);
  Ref->setBaseCE(parse(Ptr, Level, true, nullptr));
  Type *IndexType = DL.getIndexType(Ptr->getType()->getScalarType());
  // The pointer itself is the element, so the reference gets one dimension with index 0. Globals
  // and stack slots tell their type here; for other pointers setAccessType supplies it later from
  // the load or store.
  Ref->addDimension(HIRF.getCanonExprUtils().createCanonExpr(IndexType));
  Ref->setInBounds(true);
  Type *O = nullptr;
  if (auto *G = dyn_cast<GlobalVariable>(Ptr))
    O = G->getValueType();
  else if (auto *A = dyn_cast<AllocaInst>(Ptr))
    O = A->getAllocatedType();
  if (O) {
    setSelfRefElementTypeAndStride(Ref, O);
    addTrailingZeroDimsAndOffsets(Ref, O, AccessType, IndexType);
  }
  return Ref;
}

RegDDRef *HIRParser::createGEPDDRef(const Value *Ptr, unsigned Level, bool IsMemAccess,
                                    Type *AccessType) {
  TempBlobLevels.clear();
  const Value *Orig = Ptr;
  // Bitcasts do not change the address and are looked through while the operand's type is
  // supported. A cast instruction marked live-out ends the walk and stays the pointer that is
  // analysed.
  for (;;) {
    const Value *Op = nullptr;
    if (auto *CE = dyn_cast<ConstantExpr>(Ptr); CE && CE->getOpcode() == Instruction::BitCast)
      Op = CE->getOperand(0);
    else if (auto *BC = dyn_cast<BitCastInst>(Ptr);
             BC && !getHIRMetadata(BC, HIRLiveKind::LiveOut))
      Op = BC->getOperand(0);
    if (!Op || !HIRRegionIdentification::isSupported(Op->getType(), true, nullptr, nullptr, false))
      break;
    Ptr = Op;
  }
  const Value *D = HIRScalarSymbaseAssignment::traceSingleOperandPhis(Ptr, CurRegion->getIRRegion());
  RegDDRef *Ref;
  // A header phi as the base gets an index from its own recurrence, whether an operator is applied
  // to it or not. Other operators become ordinary dimensions, and any other pointer is a single
  // element.
  auto *DPhi = dyn_cast<PHINode>(D);
  if (isAddressOperator(D) && isValidGEPOp(cast<User>(D), !IsMemAccess)) {
    const Value *B = getBaseGEPPointerOperand(cast<User>(D));
    auto *BPhi = dyn_cast<PHINode>(B);
    if (BPhi && RI.isHeaderPhi(BPhi))
      Ref = createPhiBaseGEPDDRef(BPhi, cast<User>(D), Level, AccessType);
    else
      Ref = createRegularGEPDDRef(cast<User>(D), Level, AccessType);
  } else if (DPhi && RI.isHeaderPhi(DPhi)) {
    Ref = createPhiBaseGEPDDRef(DPhi, nullptr, Level, AccessType);
  } else {
    Ref = createSingleElementGEPDDRef(D, Level, AccessType);
  }
  // Needs the finished reference: it compares the temps that are left in it with the levels cached
  // since the clear at the top. Building another reference in between would mix their levels.
  populateBlobDDRefs(Ref, Level);
  addRequired(Ref);
  MemRefPointers[Ref] = Orig;
  return Ref;
}

//===----------------------------------------------------------------------===//
// Delinearisation
//===----------------------------------------------------------------------===//

bool HIRParser::delinearizeRefs(ArrayRef<const RegDDRef *> Refs, SmallVectorImpl<RegDDRef *> &Out,
                                SmallVectorImpl<const SCEV *> *SizesOut, bool AllowSExt,
                                bool AllowZExt) {
  ScalarEvolution &SE = HIRF.getSE();
  HIRBlobTable &Blobs = getBlobTable();
  SmallVector<const SCEV *, 9> Terms, Sizes;
  for (const RegDDRef *R : Refs) {
    if (!R->isMemRef() || !R->getBasePtrElementType() || !R->getNumDimensions())
      return false;
    // Only a lower bound that is the constant 0 can be dropped without
    // moving the address.
    int64_t Lower, Stride;
    if (!R->getDimensionLower(1)->isIntConstant(&Lower) || Lower != 0 ||
        !R->hasConstDimensionStride(1, &Stride))
      return false;
    const CanonExpr *E = R->getDimensionIndex(1);
    if (E->getDenominator() != 1 || E->isTrunc() || (E->isZExt() && !AllowZExt) ||
        (E->isSExt() && !AllowSExt))
      return false;
    // Collects the symbolic coefficients of the induction variables: for the subscript i * n + j
    // this is n, the coefficient of i. If there are none, the subscript gives no sign of a hidden
    // dimension.
    for (unsigned L = 1; L <= MaxLoopNestLevel; ++L) {
      unsigned B;
      int64_t C;
      E->getIVCoeff(L, &B, &C);
      if (C && B)
        Terms.push_back(Blobs.getBlob(B));
    }
  }
  if (Terms.empty())
    return false;
  Type *TermType = Terms.front()->getType();
  // The terms are multiplied and divided by one another when the dimensions are searched for,
  // which requires a single type.
  if (any_of(Terms, [&](const SCEV *T) { return T->getType() != TermType; }))
    return false;
  findArrayDimensions(SE, Terms, Sizes, SE.getConstant(TermType, 1));
  if (Sizes.size() < 2)
    return false;
  // The sizes leave out the outermost extent and end with the element
  // size (1): a subscript at position P steps by the product of the sizes
  // from P to the last but one. The terms themselves may carry constant
  // factors the sizes do not, and are no strides.
  SmallVector<const SCEV *, 9> Strides(Sizes.size(), nullptr);
  // For the sizes n, m, 1 the strides become n * m, m and null. The null entry marks the innermost
  // dimension, which keeps the original constant stride.
  for (unsigned Pos = Sizes.size() - 1; Pos-- > 0;)
    Strides[Pos] = Strides[Pos + 1] ? SE.getMulExpr(Sizes[Pos], Strides[Pos + 1]) : Sizes[Pos];
  SmallVector<RegDDRef *, 4> Built;
  for (const RegDDRef *R : Refs) {
    RegDDRef *N = delinearizeSingleRef(R, Strides, Sizes);
    // It is all or nothing: when one reference cannot be split, those already built are destroyed
    // and Out stays as it was, so the caller does not end up comparing references of different
    // shape.
    if (!N) {
      for (RegDDRef *B : Built)
        HIRF.getDDRefUtils().destroy(B);
      return false;
    }
    const HLDDNode *Node = R->getHLDDNode();
    N->makeConsistent(Refs, Node ? Node->getNodeLevel() : 0);
    Built.push_back(N);
  }
  Out.append(Built.begin(), Built.end());
  if (SizesOut)
    SizesOut->assign(Sizes.begin(), Sizes.end());
  return true;
}

RegDDRef *HIRParser::delinearizeSingleRef(const RegDDRef *Ref, ArrayRef<const SCEV *> Strides,
                                          ArrayRef<const SCEV *> Sizes) {
  const unsigned BaseBlob = Ref->getBasePtrBlobIndex();
  if (!BaseBlob)
    return nullptr;
  DDRefUtils &DDRU = HIRF.getDDRefUtils();
  CanonExprUtils &CEU = HIRF.getCanonExprUtils();
  HIRBlobTable &Blobs = getBlobTable();
  RegDDRef *New = DDRU.createMemRef(Ref->getBasePtrElementType(), BaseBlob,
                                    Ref->getBaseCE()->getDefinedAtLevel(), Ref->getSymbase(), true);
  // The dimensions above the split one keep their place (and their
  // structure offsets: they are part of the address).
  for (unsigned D = Ref->getNumDimensions(); D >= 2; --D)
    New->addDimension(Ref->getDimensionIndex(D)->clone(), Ref->getTrailingStructOffsets(D),
                      Ref->getDimensionLower(D)->clone(), Ref->getDimensionStride(D)->clone(),
                      Ref->getDimensionType(D), Ref->getDimensionElementType(D), true);
  const CanonExpr *E = Ref->getDimensionIndex(1);
  const CanonExpr *Stride1 = Ref->getDimensionStride(1);
  int64_t S = 0;
  Ref->hasConstDimensionStride(1, &S);
  // The new dimensions are added from the outermost down, each with a zero index that is filled in
  // afterwards. Its stride is the symbolic one times the old constant stride S, so with 4-byte
  // elements and rows of n elements it is 4 * n bytes.
  for (const SCEV *Term : Strides) {
    CanonExpr *Index = CEU.createExtCanonExpr(E->getSrcType(), E->getDestType(), E->isSExtFlag());
    CanonExpr *Stride = Stride1->clone();
    if (Term) {
      if (Term->getType() != Stride->getSrcType()) {
        unsigned Cast = 0;
        Blobs.createCastBlob(Term, true, Stride->getSrcType(), true, &Cast);
        Stride->clear();
        Stride->addBlob(Cast, S);
      } else {
        Stride->clear();
        Stride->addBlob(Blobs.findOrInsertBlob(Term, 0), S);
      }
    }
    New->addDimension(Index, {}, nullptr, Stride, Ref->getDimensionType(1),
                      Ref->getDimensionElementType(1), true);
  }
  New->setTrailingStructOffsets(1, Ref->getTrailingStructOffsets(1));
  // Placement can fail after some terms have been moved, so the half-built reference is destroyed
  // on each such exit. The original was only read and is still valid.
  auto Fail = [&] {
    DDRU.destroy(New);
    return nullptr;
  };
  Type *SrcTy = E->getSrcType();
  for (unsigned L = 1; L <= MaxLoopNestLevel; ++L) {
    unsigned B;
    int64_t C;
    E->getIVCoeff(L, &B, &C);
    if (!C)
      continue;
    std::optional<BlobPlacement> P = delinearizeBlobIndex(SrcTy, B, Sizes);
    if (!P)
      return Fail();
    int64_t K;
    if (P->Coeff && (MulOverflow(P->Coeff, C, K) || P->Dim > New->getNumDimensions()))
      return Fail();
    if (P->Coeff)
      New->getDimensionIndex(P->Dim)->addIV(L, P->BlobIndex, K);
  }
  for (auto It = E->blob_begin(), End = E->blob_end(); It != End; ++It) {
    std::optional<BlobPlacement> P = delinearizeBlobIndex(SrcTy, It->BlobIndex, Sizes);
    if (!P)
      return Fail();
    int64_t K;
    if (P->Coeff && (MulOverflow(P->Coeff, It->Coeff, K) || P->Dim > New->getNumDimensions()))
      return Fail();
    if (!P->Coeff)
      continue;
    CanonExpr *Into = New->getDimensionIndex(P->Dim);
    if (P->BlobIndex)
      Into->addBlob(P->BlobIndex, K);
    else if (!addConstantChecked(Into, K))
      return Fail();
  }
  // The constant part of the old subscript is not split among the dimensions: it stays in the
  // innermost one, where it counts single elements as before.
  if (!addConstantChecked(New->getDimensionIndex(1), E->getConstant()))
    return Fail();
  return New;
}

std::optional<HIRParser::BlobPlacement>
HIRParser::delinearizeBlobIndex(Type *Ty, unsigned BlobIndex, ArrayRef<const SCEV *> Sizes) {
  ScalarEvolution &SE = HIRF.getSE();
  // Blob index 0 means that the term has a plain number as its coefficient, so the expression to
  // be placed is 1. The number itself is multiplied in by the caller.
  const SCEV *Expr = BlobIndex ? getBlobTable().getBlob(BlobIndex) : SE.getConstant(Ty, 1);
  SmallVector<const SCEV *, 9> Subscripts;
  SmallVector<const SCEV *, 9> SizesCopy(Sizes.begin(), Sizes.end());
  computeAccessFunctions(SE, Expr, Subscripts, SizesCopy);
  if (Subscripts.empty())
    return std::nullopt;
  std::optional<BlobPlacement> Answer;
  for (unsigned Pos = 0, N = Subscripts.size(); Pos < N; ++Pos) {
    const SCEV *Sub = Subscripts[Pos];
    if (Sub->isZero())
      continue;
    // A term spanning two dimensions would be placed whole in one of them:
    // another element.
    if (Answer)
      return std::nullopt;
    BlobPlacement P;
    // Subscripts are listed from the outermost, while dimensions count from 1 at the innermost.
    // With the sizes n, 1 the blob n gives the subscripts 1, 0: position 0 is dimension 2 - 0 = 2,
    // so n * i turns into i in the second dimension.
    P.Dim = Sizes.size() - Pos;
    if (auto *C = dyn_cast<SCEVConstant>(Sub)) {
      if (C->getAPInt().getSignificantBits() > 64)
        return std::nullopt;
      P.Coeff = C->getAPInt().getSExtValue();
    } else {
      int64_t K = 1;
      const SCEV *R = Sub;
      if (!breakConstantMultiplierAddOrMulBlob(Sub, false, &K, &R, true)) {
        K = 1;
        R = Sub;
      }
      P.Coeff = K;
      P.BlobIndex = getBlobTable().findOrInsertBlob(R, 0);
    }
    Answer = P;
  }
  // If all subscripts are zero, a default placement is returned and not nullopt: nullopt makes
  // delinearizeSingleRef give up the whole reference.
  return Answer ? Answer : std::optional<BlobPlacement>(BlobPlacement());
}

//===----------------------------------------------------------------------===//
// Nodes
//===----------------------------------------------------------------------===//

static FastMathFlags parseFMF(const CmpInst *C) {
  return isa<FPMathOperator>(C) ? C->getFastMathFlags() : FastMathFlags();
}

void HIRParser::parseCompare(const Value *Cond, unsigned Level,
                             SmallVectorImpl<HLPredicate> &Preds,
                             SmallVectorImpl<RegDDRef *> &Refs, bool AllowMultiple) {
  auto Supported = [](const Value *V) {
    auto *C = dyn_cast<CmpInst>(V);
    return C && isa<ICmpInst, FCmpInst>(C) &&
           HIRRegionIdentification::isSupported(C->getOperand(0)->getType(), false, nullptr,
                                                nullptr, false) &&
           HIRRegionIdentification::isSupported(C->getOperand(1)->getType(), false, nullptr,
                                                nullptr, false);
  };
  auto One = [&](const CmpInst *C) {
    // One predicate always goes with two references, left then right. parseIf finds the operands
    // of predicate K at 2 * K and 2 * K + 1, so nothing may be added to one list alone.
    Preds.push_back(HLPredicate(C->getPredicate(), parseFMF(C), C->getDebugLoc()));
    Refs.push_back(createRvalDDRef(C, 0, Level));
    Refs.push_back(createRvalDDRef(C, 1, Level));
  };
  if (Supported(Cond)) {
    One(cast<CmpInst>(Cond));
    return;
  }
  if (AllowMultiple) {
    auto IsAnd = [&](const Value *V) {
      auto *B = dyn_cast<BinaryOperator>(V);
      return B && B->getOpcode() == Instruction::And && CurRegion->containsBBlock(B->getParent()) &&
             B->getType()->isIntegerTy(1);
    };
    const Value *V = Cond;
    // A conjunction is taken apart into single predicates: (a < b) & (c < d) gives two predicates
    // and four references. The left side is handled by recursion and the right side by this loop.
    // Operands computed outside the region are not opened up, since their value is live-in as a
    // whole.
    while (IsAnd(V)) {
      auto *B = cast<BinaryOperator>(V);
      parseCompare(B->getOperand(0), Level, Preds, Refs, true);
      if (Supported(B->getOperand(1))) {
        One(cast<CmpInst>(B->getOperand(1)));
        return;
      }
      V = B->getOperand(1);
    }
    Cond = V;
    if (Supported(Cond)) {
      One(cast<CmpInst>(Cond));
      return;
    }
  }
  DDRefUtils &DDRU = HIRF.getDDRefUtils();
  if (auto *CI = dyn_cast<ConstantInt>(Cond)) {
    // A constant condition has nothing to compare, so it becomes an always-true or always-false
    // predicate. The undefined operands only keep the number of references right.
    Preds.push_back(HLPredicate(CI->isOne() ? CmpInst::FCMP_TRUE : CmpInst::FCMP_FALSE));
    Refs.push_back(DDRU.createUndefDDRef(CI->getType()));
    Refs.push_back(DDRU.createUndefDDRef(CI->getType()));
    return;
  }
  // Any other condition is a boolean value without a usable comparison and is tested as c != 0.
  Preds.push_back(HLPredicate(CmpInst::ICMP_NE));
  Refs.push_back(createScalarDDRef(Cond, Level, nullptr));
  Refs.push_back(DDRU.createConstDDRef(Constant::getNullValue(Cond->getType())));
}

bool HIRParser::isEssential(const Instruction *I) const {
  // Decides what phase 1 must parse at once: memory accesses, calls with side effects, values
  // needed after the region, and values scalar evolution cannot express. The result of any other
  // instruction can be folded into the expressions that use it, so it waits until some reference
  // asks for its temp.
  if (isa<LoadInst, StoreInst>(I))
    return true;
  if (auto *Call = dyn_cast<CallInst>(I); Call && HLInst::hasSideEffects(Call))
    return true;
  const unsigned S = ScalarSA.getScalarSymbase(I, CurRegion->getIRRegion());
  if (S && CurRegion->isLiveOut(S))
    return true;
  Type *Ty = I->getType();
  if (!SSE.isSCEVable(Ty) || (Ty->isIntegerTy() && Ty->getIntegerBitWidth() > 64))
    return true;
  return false;
}

void HIRParser::parseRegion(HLRegion *Reg) {
  CurRegion = Reg;
  CurNode = Reg;
  // Loop formation set the scope of every region after the last change to
  // the IR: the stock analysis's answers still hold.
  SSE.setScopeOfRegion(Reg->getIRRegion().getOutermostLoops());
}

void HIRParser::applyLoopCountMetadata(HLLoop *Lp) {
  const Loop *L = Lp->getOrigLoop();
  MDNode *ID = L ? L->getLoopID() : nullptr;
  if (!ID)
    return;
  // Looks for a node of the form name, constant in the loop's metadata. The first operand of a
  // loop ID refers to the node itself, so it is skipped.
  auto Read = [&](StringRef Name) -> std::optional<uint64_t> {
    for (const MDOperand &Op : drop_begin(ID->operands())) {
      auto *N = dyn_cast<MDNode>(Op);
      if (!N || N->getNumOperands() < 2)
        continue;
      auto *S = dyn_cast<MDString>(N->getOperand(0));
      if (!S || S->getString() != Name)
        continue;
      if (auto *C = mdconst::dyn_extract<ConstantInt>(N->getOperand(1)))
        return C->getZExtValue();
    }
    return std::nullopt;
  };
  if (auto C = Read("llvm.loop.zemyx.loopcount_maximum")) {
    // An estimate of 0 means that there is none yet. Otherwise the metadata can only lower it: an
    // estimate of 100 with a maximum of 40 becomes 40, and one of 20 stays. The legal maximum is
    // set outright by this entry, while the second entry only fills it in or lowers it.
    if (Lp->getMaxTripCountEstimate() == 0 || Lp->getMaxTripCountEstimate() > *C)
      Lp->setMaxTripCountEstimate(*C);
    Lp->setLegalMaxTripCount(*C);
  }
  if (auto C = Read("llvm.loop.zemyx.max.trip_count"))
    if (Lp->getLegalMaxTripCount() == 0 || Lp->getLegalMaxTripCount() > *C)
      Lp->setLegalMaxTripCount(*C);
}

void HIRParser::parseLoop(HLLoop *Lp) {
  CurNode = Lp;
  // The matching decrement is in phase1Parse, after the loop's body. The preheader is walked
  // before this call and the postexit after the decrement, so both are parsed at the enclosing
  // level.
  ++CurLevel;
  DDRefUtils &DDRU = HIRF.getDDRefUtils();
  const Loop *L = Lp->getOrigLoop();
  Type *IVType = Lp->getIVType();
  RegDDRef *Upper = nullptr;
  if (L && IVType && IVType->isIntegerTy()) {
    SSE.setCurrentLoop(L);
    const SCEV *BTC = SSE.getBackedgeTakenCount(L);
    SSE.setCurrentLoop(nullptr);
    if (BTC && !isa<SCEVCouldNotCompute>(BTC))
      Upper = createUpperDDRef(BTC, CurLevel, IVType, L);
  }
  if (Upper) {
    // A loop that can now be counted has no use for an explicit label and bottom test. If it still
    // contains them they are erased, because the bounds express the repetition from here on.
    if (auto *Label = dyn_cast_or_null<HLLabel>(Lp->getFirstChild())) {
      if (auto *Bottom = dyn_cast_or_null<HLIf>(Lp->getLastChild()))
        HNU.erase(Bottom);
      HNU.erase(Label);
    }
    // Counted loops have one fixed form: from 0 to the upper bound inclusive, in steps of 1. The
    // upper bound is the backedge-taken count, so a loop that runs 10 times has the bound 9.
    Lp->setLowerDDRef(DDRU.createConstDDRef(IVType, 0));
    Lp->setStrideDDRef(DDRU.createConstDDRef(IVType, 1));
    Lp->setUpperDDRef(Upper);
    Lp->setUnknown(false);
    if (!Upper->getSingleCanonExpr()->isIntConstant()) {
      SSE.setCurrentLoop(L);
      const SCEV *Max = SSE.getBackedgeTakenCount(L, ScalarEvolution::ConstantMaximum);
      SSE.setCurrentLoop(nullptr);
      if (auto *C = dyn_cast_or_null<SCEVConstant>(Max);
          C && C->getAPInt().getActiveBits() < 64) {
        // The trip count is one more than the number of backedges taken. The limit on active bits
        // keeps the added 1 from wrapping.
        const uint64_t Trip = C->getAPInt().getZExtValue() + 1;
        Lp->setMaxTripCountEstimate(Trip);
        Lp->setLegalMaxTripCount(Trip);
      }
    }
  }
  applyLoopCountMetadata(Lp);
  if (!Upper) {
    // An unknown loop gets the placeholder bounds 0, 1 and 0, so that these operands are never
    // missing. If its label and bottom test were put back, its zero-trip test has to become a
    // separate if again; that waits until the walk is over, since it changes the node lists being
    // walked.
    Type *Ty = IVType ? IVType : Type::getInt64Ty(HIRF.getContext());
    Lp->setLowerDDRef(DDRU.createConstDDRef(Ty, 0));
    Lp->setStrideDDRef(DDRU.createConstDDRef(Ty, 1));
    Lp->setUpperDDRef(DDRU.createConstDDRef(Ty, 0));
    if (LoopFormation.reattachLoopLabelAndBottomTest(Lp))
      ZttLoopsToExtract.push_back(Lp);
  }
  if (HLIf *Ztt = Lp->getZtt()) {
    parseIf(Ztt, Lp);
    // parseIf made the test the current node; what follows, the walk included, must again see the
    // loop.
    CurNode = Lp;
    // The test's temps are read by the loop, its operands after lower,
    // upper and stride: they are live into it, as for a test attached
    // after parsing.
    for (unsigned K = 3, E = Lp->getNumOperands(); K < E; ++K)
      if (RegDDRef *Ref = Lp->getDDRef(K)) {
        if (Ref->isSelfBlob())
          Lp->addLiveInTemp(Ref->getSymbase());
        for (auto It = Ref->blob_begin(), BE = Ref->blob_end(); It != BE; ++It)
          Lp->addLiveInTemp((*It)->getSymbase());
      }
  }
}

void HIRParser::parseIf(HLIf *If, HLLoop *ZttLoop) {
  CurNode = If;
  // The branch is the terminator of the if's own block: its condition may
  // be computed in another block, even one before the region.
  const BranchInst *Br = nullptr;
  auto Src = Creation.getIfSrcBBlocks().find(If);
  if (Src != Creation.getIfSrcBBlocks().end() && Src->second) {
    Br = dyn_cast<BranchInst>(Src->second->getTerminator());
  } else if (const Instruction *Cur = getInstOf(If)) {
    Br = isa<BranchInst>(Cur) ? cast<BranchInst>(Cur)
                              : dyn_cast<BranchInst>(Cur->getParent()->getTerminator());
  }
  SmallVector<HLPredicate, 2> Preds;
  SmallVector<RegDDRef *, 4> Refs;
  // Several predicates are allowed for ordinary ifs and zero-trip tests only. The bottom test of
  // an unknown loop gets exactly one, so a conjunction there becomes a comparison of the combined
  // value with zero.
  if (Br && Br->isConditional())
    parseCompare(Br->getCondition(), CurLevel, Preds, Refs, !If->isUnknownLoopBottomTest());
  // Without a conditional branch to read, the node still needs a valid predicate, and it gets one
  // that is always true.
  if (Preds.empty()) {
    Preds.push_back(HLPredicate(CmpInst::FCMP_TRUE));
    Type *I1 = Type::getInt1Ty(HIRF.getContext());
    Refs.push_back(HIRF.getDDRefUtils().createUndefDDRef(I1));
    Refs.push_back(HIRF.getDDRefUtils().createUndefDDRef(I1));
  }
  if (ZttLoop && LoopFormation.getElseZttLoops().contains(ZttLoop)) {
    Preds[0].Kind = CmpInst::getInversePredicate(Preds[0].Kind);
  }
  // The first predicate takes the place of the placeholder.
  const HLPredicate *First = If->pred_begin();
  If->replacePredicate(First, Preds[0]);
  // The operands of a zero-trip test belong to the loop node and follow its bounds, so they are
  // set through the loop. For an ordinary if they are set on the if itself.
  if (ZttLoop) {
    ZttLoop->setLHSZttPredicateOperandDDRef(Refs[0], First);
    ZttLoop->setRHSZttPredicateOperandDDRef(Refs[1], First);
    for (unsigned K = 1; K < Preds.size(); ++K)
      ZttLoop->addZttPredicate(Preds[K], Refs[2 * K], Refs[2 * K + 1]);
    return;
  }
  If->setPredicateOperandDDRef(Refs[0], First, true);
  If->setPredicateOperandDDRef(Refs[1], First, false);
  for (unsigned K = 1; K < Preds.size(); ++K)
    If->addPredicate(Preds[K], Refs[2 * K], Refs[2 * K + 1]);
}

void HIRParser::postParse(HLIf *If) {
  // An if with nodes only in its else branch is turned over, so that they end up in the then
  // branch. This needs a single predicate: the opposite of a conjunction is a disjunction, which a
  // list of predicates cannot express.
  if (If->getNumPredicates() == 1 && !If->hasThenChildren()) {
    if (!If->hasElseChildren())
      return;
    If->invertPredicate(If->pred_begin());
    HNU.moveAsFirstThenChildren(If, If->else_begin(), If->else_end());
    return;
  }
  if (isa_and_nonnull<HLGoto>(If->getLastThenChild())) {
    if (!If->hasElseChildren())
      return;
    // The then branch leaves by a goto, so whatever follows the if is reached only when the
    // condition fails, and the else nodes can move behind it. They stay if they end in a goto
    // themselves and a node other than a label comes next.
    HLNode *Next = If->getNextNode();
    if (!isa_and_nonnull<HLGoto>(If->getLastElseChild()) || !Next || isa<HLLabel>(Next))
      HNU.moveAfter(If, If->else_begin(), If->else_end());
    return;
  }
  // The mirrored case: the else branch ends in the goto. After inverting the predicate it becomes
  // the then branch. The old then nodes go behind the if first, so that the two sets do not mix.
  if (isa_and_nonnull<HLGoto>(If->getLastElseChild()) && If->getNumPredicates() == 1) {
    If->invertPredicate(If->pred_begin());
    HNU.moveAfter(If, If->then_begin(), If->then_end());
    HNU.moveAsFirstThenChildren(If, If->else_begin(), If->else_end());
  }
}

void HIRParser::parseSwitch(HLSwitch *S) {
  CurNode = S;
  const BasicBlock *BB = Creation.getSrcBBlockOrNull(S);
  auto *SI = BB ? dyn_cast<SwitchInst>(BB->getTerminator()) : nullptr;
  if (!SI)
    return;
  S->setConditionDDRef(createScalarDDRef(SI->getCondition(), CurLevel, nullptr));
  // Cases count from 1; position 0 is the default, which has no value to parse. The check against
  // the node's own count stops the loop if the IR switch has more cases than the node.
  unsigned K = 1;
  for (auto Case : SI->cases()) {
    if (K > S->getNumCases())
      break;
    S->setCaseValueDDRef(createScalarDDRef(Case.getCaseValue(), CurLevel, nullptr), K++);
  }
}

void HIRParser::parseInst(HLInst *H, bool IsPhase1, unsigned Level) {
  CurNode = H;
  Instruction *I = H->getLLVMInstruction();
  // In phase 1 the level is that of the walk, and an instruction that is not essential is only
  // noted, together with this level. In phase 2 the noted level is passed in, because CurLevel no
  // longer says where the instruction stands.
  if (IsPhase1) {
    Level = CurLevel;
    if (processedRemovableIntrinsic(H))
      return;
    if (!isEssential(I)) {
      const unsigned S = getOrAssignSymbase(I);
      DeferredInsts[S].push_back({H, Level});
      return;
    }
  }
  const bool HasLval = H->hasLval();
  auto *Call = dyn_cast<CallInst>(I);
  unsigned NumOps;
  // Address computations collapse into one reference, whatever their number of indices. A store
  // has one operand as well, the value it stores: its address becomes the lvalue. For calls the
  // bundle operands count too, behind the arguments.
  if (Call)
    NumOps = isa<SubscriptInst>(Call) ? 1 : Call->arg_size() + Call->getNumTotalBundleOperands();
  else if (isa<GetElementPtrInst>(I))
    NumOps = 1;
  else if (isa<StoreInst>(I))
    NumOps = 1;
  else
    NumOps = I->getNumOperands();
  bool NeedsFake = false, OnlyReads = false;
  if (Call && !H->isCopyInst()) {
    MemoryEffects ME = Call->getMemoryEffects();
    // Only a call that may touch memory visible to the program needs references to the memory
    // behind its pointer arguments.
    NeedsFake = !ME.doesNotAccessMemory() && !ME.onlyAccessesInaccessibleMem();
    OnlyReads = ME.onlyReadsMemory();
  }
  const unsigned NumArgs = Call ? Call->arg_size() : 0;
  for (unsigned N = 0; N < NumOps; ++N) {
    if (N == 0 && isa<SelectInst>(I)) {
      SmallVector<HLPredicate, 1> Preds;
      SmallVector<RegDDRef *, 2> Refs;
      parseCompare(cast<SelectInst>(I)->getCondition(), Level, Preds, Refs, false);
      // The condition of a select is one IR operand but takes two places here, the sides of the
      // comparison at 1 and 2. The values chosen from therefore move up by one, to 3 and 4, which
      // the position computed below allows for.
      H->setPredicate(Preds[0]);
      H->setOperandDDRef(Refs[0], 1);
      H->setOperandDDRef(Refs[1], 2);
      continue;
    }
    RegDDRef *Ref = createRvalDDRef(I, N, Level);
    const unsigned Pos = N + (HasLval ? 1 : 0) + (isa<SelectInst>(I) ? 1 : 0);
    H->setOperandDDRef(Ref, Pos);
    if (!NeedsFake || !Ref->isAddressOf())
      continue;
    // A constant global cannot be written, so a call that gets its address has no effect on it
    // worth recording.
    if (auto *G = dyn_cast_or_null<GlobalVariable>(Ref->getBaseValue()); G && G->isConstant())
      continue;
    if (N < NumArgs) {
      if (Call->paramHasAttr(N, Attribute::ReadNone))
        continue;
      if (!Call->paramHasAttr(N, Attribute::ByVal)) {
        addFakeRef(H, Ref, OnlyReads || Call->paramHasAttr(N, Attribute::ReadOnly), nullptr);
        continue;
      }
      // A byval argument is copied for the callee, so the caller's memory is only read, whatever
      // the callee does to its copy. The access covers the whole byval type.
      Type *ByVal = Call->getParamByValType(N);
      if (Ref->isSelfAddressOf() && ByVal)
        setSelfRefElementTypeAndStride(Ref, ByVal);
      addFakeRef(H, Ref, true, ByVal);
      continue;
    }
    // This is an operand of a bundle and not an argument. No attribute limits what happens to its
    // memory, so it is recorded as written.
    addFakeRef(H, Ref, false, nullptr);
  }
  if (auto *SV = dyn_cast<ShuffleVectorInst>(I))
    H->setOperandDDRef(HIRF.getDDRefUtils().createConstDDRef(SV->getShuffleMaskForBitcode()), 3);
  // The lvalue comes after all other operands because createScalarDDRef compares its temps with
  // the operands already set on the node. Created earlier, it would find none of them and reduce
  // the lvalue to its bare name.
  if (HasLval)
    H->setOperandDDRef(createLvalDDRef(H, Level), 0);
  if (Call && Call->isIndirectCall())
    H->setOperandDDRef(createScalarDDRef(Call->getCalledOperand(), Level, nullptr),
                       NumOps + (HasLval ? 1 : 0));
  if (auto *C = dyn_cast<CmpInst>(I))
    H->setPredicate(HLPredicate(C->getPredicate(), parseFMF(C), C->getDebugLoc()));
  // The begin directives are handled last: the loop they describe takes over operand references
  // that must exist by then. Either call may erase H, so nothing may use it after this point.
  if (!processBlockLoopBeginDirective(H))
    processPrefetchLoopBeginDirective(H);
}

//===----------------------------------------------------------------------===//
// Directives, noalias scope declarations and debug records
//===----------------------------------------------------------------------===//

/// The first bundle tag of a direct intrinsic call, or empty.
static StringRef getDirectiveTag(const Instruction *I) {
  auto *Call = dyn_cast<CallInst>(I);
  const Function *Callee = Call ? Call->getCalledFunction() : nullptr;
  if (!Callee || !Callee->isIntrinsic() || !Call->getNumOperandBundles())
    return StringRef();
  return Call->getOperandBundleAt(0).getTagName();
}

void HIRParser::parsedDebugRecords(const Instruction *I) {
  // Debug records are noted on the region under the symbase of the variable's temp, and only if
  // the option asks for their removal from the nodes. A record with several locations, or with one
  // that is no instruction, has no single temp to go with and is passed over.
  if (!RemoveDbgIntrinsics)
    return;
  for (DbgVariableRecord &R : filterDbgVars(I->getDbgRecordRange())) {
    if (R.getNumVariableLocationOps() != 1 || R.hasArgList())
      continue;
    auto *Loc = dyn_cast_or_null<Instruction>(R.getVariableLocationOp(0));
    if (!Loc)
      continue;
    CurRegion->addDebugRecord(getOrAssignSymbase(Loc), &R);
  }
}

bool HIRParser::processedRemovableIntrinsic(HLInst *H) {
  const Instruction *I = H->getLLVMInstruction();
  parsedDebugRecords(I);
  auto *Call = dyn_cast<CallInst>(I);
  const Function *Callee = Call ? Call->getCalledFunction() : nullptr;
  if (!Callee || !Callee->isIntrinsic())
    return false;
  if (Callee->getIntrinsicID() == Intrinsic::experimental_noalias_scope_decl) {
    // The scope moves from the declaration to the enclosing loop and the instruction is erased.
    // Outside any loop there is nothing to attach it to, so the call stays as an ordinary
    // instruction.
    HLLoop *Lp = H->getLexicalParentLoop();
    if (!Lp)
      return false;
    auto *MV = dyn_cast<MetadataAsValue>(Call->getArgOperand(0));
    if (auto *N = MV ? dyn_cast<MDNode>(MV->getMetadata()) : nullptr)
      Lp->addNoAliasScopeDecl(N);
    HNU.erase(H);
    return true;
  }
  const StringRef Tag = getDirectiveTag(I);
  if (Tag == "DIR.PRAGMA.END.BLOCK_LOOP" || Tag == "DIR.PRAGMA.END.PREFETCH_LOOP" ||
      Tag == "DIR.PRAGMA.END.DISTRIBUTE_POINT") {
    HNU.erase(H);
    return true;
  }
  if (Tag == "DIR.PRAGMA.DISTRIBUTE_POINT") {
    // Only collected for now. The node behind the directive may itself be erased at the end of
    // phase 2, so the mark is set after that, when the node that follows is one that stays.
    DistributePoints.push_back(H);
    return true;
  }
  return false;
}

HLLoop *HIRParser::findNextLoop(HLNode *N) {
  // Looks only at the nodes that follow in the same list. A loop nested in a later if is not
  // found, and the directive then has no effect.
  for (HLNode *Next = N->getNextNodeWithoutUsingTopSortNum(); Next;
       Next = Next->getNextNodeWithoutUsingTopSortNum())
    if (auto *Lp = dyn_cast<HLLoop>(Next))
      return Lp;
  return nullptr;
}

/// The reference of the first operand of bundle `B` of `H`, or null.
static RegDDRef *bundleRef(HLInst *H, unsigned B) {
  const unsigned First = H->bundle_op_ddref_begin(B);
  return First < H->bundle_op_ddref_end(B) ? H->getOperandDDRef(First) : nullptr;
}

/// Detaches every operand reference of a directive node about to be
/// erased: those a loop took stay alive with it.
static void detachOperands(HLInst *H) {
  for (unsigned K = 0, E = H->getNumOperands(); K < E; ++K)
    if (H->getOperandDDRef(K))
      H->removeOperandDDRef(K);
}

static std::optional<int64_t> intConstant(const RegDDRef *R) {
  int64_t V;
  if (R && R->isTerminalRef() && R->getSingleCanonExpr()->isIntConstant(&V))
    return V;
  return std::nullopt;
}

bool HIRParser::processBlockLoopBeginDirective(HLInst *H) {
  if (getDirectiveTag(H->getLLVMInstruction()) != "DIR.PRAGMA.BLOCK_LOOP")
    return false;
  if (HLLoop *Lp = findNextLoop(H)) {
    auto *Call = cast<CallInst>(H->getLLVMInstruction());
    // A level applies to the factors after it, so the order of the bundles matters: level 1,
    // factor 8, level 2, factor 4 sets 8 for level 1 and 4 for level 2. A level that is no
    // constant leaves the previous one in force.
    int Level = 0;
    for (unsigned B = 1, E = Call->getNumOperandBundles(); B < E; ++B) {
      const StringRef Tag = Call->getOperandBundleAt(B).getTagName();
      RegDDRef *Ref = bundleRef(H, B);
      if (Tag == "QUAL.PRAGMA.LEVEL") {
        if (auto V = intConstant(Ref))
          Level = static_cast<int>(*V);
      } else if (Tag == "QUAL.PRAGMA.FACTOR" && Ref) {
        Lp->addBlockingPragmaLevelAndFactor(Level, Ref);
      } else if (Tag == "QUAL.PRAGMA.PRIVATE" && Ref) {
        Lp->addBlockingPragmaPrivate(Ref);
      }
    }
  }
  detachOperands(H);
  HNU.erase(H);
  return true;
}

bool HIRParser::processPrefetchLoopBeginDirective(HLInst *H) {
  if (getDirectiveTag(H->getLLVMInstruction()) != "DIR.PRAGMA.PREFETCH_LOOP")
    return false;
  if (HLLoop *Lp = findNextLoop(H)) {
    auto *Call = cast<CallInst>(H->getLLVMInstruction());
    // Variable, hint and enable are remembered until a distance completes an entry, and they carry
    // over to the next distance if not given again. An entry that is not enabled is stored with
    // distance 0, so the loop still knows about the variable.
    const RegDDRef *Var = nullptr;
    int Hint = 0, Enable = 0;
    for (unsigned B = 1, E = Call->getNumOperandBundles(); B < E; ++B) {
      const StringRef Tag = Call->getOperandBundleAt(B).getTagName();
      RegDDRef *Ref = bundleRef(H, B);
      if (Tag == "QUAL.PRAGMA.VAR") {
        Var = Ref;
      } else if (Tag == "QUAL.PRAGMA.HINT") {
        Hint = static_cast<int>(intConstant(Ref).value_or(0));
      } else if (Tag == "QUAL.PRAGMA.ENABLE") {
        Enable = static_cast<int>(intConstant(Ref).value_or(0));
      } else if (Tag == "QUAL.PRAGMA.DISTANCE") {
        const int Distance = Enable ? static_cast<int>(intConstant(Ref).value_or(0)) : 0;
        Lp->addPrefetchingPragmaInfo({Var, Hint, Distance});
      }
    }
  }
  detachOperands(H);
  HNU.erase(H);
  return true;
}

void HIRParser::markDistributePoints() {
  for (HLInst *D : DistributePoints) {
    HLLoop *Lp = D->getLexicalParentLoop();
    HLNode *Next = D->getNextNodeWithoutUsingTopSortNum();
    // A point that is the last node in its list marks the first node of the loop. If that is the
    // point itself, nothing is marked, because the node is about to be erased.
    HLNode *Mark = Next ? Next : (Lp ? Lp->getFirstChild() : nullptr);
    // A point outside every loop marks nothing.
    if (Lp && Mark && Mark != D) {
      if (auto *DD = dyn_cast<HLDDNode>(Mark))
        DD->setDistributePoint(true);
      if (HLLoop *Parent = Mark->getLexicalParentLoop())
        Parent->setHasDistributePoint(true);
    }
    HNU.erase(D);
  }
  DistributePoints.clear();
}

void HIRParser::phase1Parse(HLRegion *Reg) {
  parseRegion(Reg);
  // An explicit walk: the parse of a node may erase the labels and tests
  // it owns, so each list is read one node ahead.
  std::function<void(HLNodeList &, HLNodeList::iterator, HLNodeList::iterator)> Walk =
      [&](HLNodeList &List, HLNodeList::iterator First, HLNodeList::iterator Last) {
        for (auto It = First; It != Last;) {
          HLNode *N = &*It++;
          if (auto *H = dyn_cast<HLInst>(N)) {
            parseInst(H, true, 0);
          } else if (auto *If = dyn_cast<HLIf>(N)) {
            // The if is parsed before its children and rearranged after them, since postParse
            // moves nodes between the lists just walked. The iterator already points past the if,
            // so nodes placed directly behind it are not parsed a second time.
            parseIf(If, nullptr);
            Walk(If->getChildList(), If->then_begin(), If->then_end());
            Walk(If->getChildList(), If->else_begin(), If->else_end());
            postParse(If);
          } else if (auto *Lp = dyn_cast<HLLoop>(N)) {
            Walk(Lp->getChildList(), Lp->pre_begin(), Lp->pre_end());
            parseLoop(Lp);
            Walk(Lp->getChildList(), Lp->child_begin(), Lp->child_end());
            --CurLevel;
            Walk(Lp->getChildList(), Lp->post_begin(), Lp->post_end());
          } else if (auto *S = dyn_cast<HLSwitch>(N)) {
            parseSwitch(S);
            for (unsigned C = 1, E = S->getNumCases(); C <= E; ++C)
              Walk(S->getChildList(), S->case_child_begin(C), S->case_child_end(C));
            Walk(S->getChildList(), S->case_child_begin(0), S->case_child_end(0));
          }
        }
        (void)List;
      };
  Walk(Reg->getChildren(), Reg->getChildren().begin(), Reg->getChildren().end());
  // Done after the walk, because extracting a zero-trip test adds an if to the lists the walk was
  // reading.
  for (HLLoop *Lp : ZttLoopsToExtract)
    if (Lp->hasZtt())
      Lp->extractZtt(NonLinearLevel);
  ZttLoopsToExtract.clear();
}

void HIRParser::phase2Parse() {
  // Parsing one deferred instruction can require further temps, so this runs until no request is
  // left. The instructions are taken out of the map before they are parsed; a request for the same
  // symbase made meanwhile finds nothing more to do and is dropped with it.
  while (!RequiredSymbases.empty()) {
    const unsigned S = *RequiredSymbases.begin();
    auto It = DeferredInsts.find(S);
    if (It != DeferredInsts.end()) {
      auto Insts = std::move(It->second);
      DeferredInsts.erase(It);
      for (auto &[H, Level] : Insts)
        parseInst(H, false, Level);
    }
    RequiredSymbases.erase(S);
  }
  // No reference reads what these instructions define, as their values were folded into the
  // expressions of their users, so the nodes are erased.
  for (auto &[S, Insts] : DeferredInsts)
    for (auto &[H, Level] : Insts)
      HNU.erase(H);
  DeferredInsts.clear();
  markDistributePoints();
}

void HIRParser::run() {
  for (HLRegion *Reg : Regions) {
    // Deferred instructions and requests are kept per region. A symbase left over from one region
    // would cause instructions of the next to be parsed without need, or erased nodes to be
    // visited.
    DeferredInsts.clear();
    DistributePoints.clear();
    RequiredSymbases.clear();
    CurLevel = 0;
    phase1Parse(Reg);
    phase2Parse();
  }
  CurNode = nullptr;
  // Kept labels and bottom tests can be dropped only now: parseLoop may put them back for a loop
  // of any region, so each region has to be finished first.
  LoopFormation.eraseStoredLoopLabelsAndBottomTests();
  for (Instruction *I : CreatedInsts)
    I->deleteValue();
  CreatedInsts.clear();
  Parsed = true;
}
