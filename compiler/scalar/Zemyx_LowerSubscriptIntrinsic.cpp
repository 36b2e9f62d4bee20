//===- Zemyx_LowerSubscriptIntrinsic.cpp - Subscript calls in and out -----===//

#include "Zemyx_LowerSubscriptIntrinsic.h"

#include "Utils/ZemyxIntrinsics.h"
#include "analyses/WholeProgramAnalysis.h"
#include "andersen/AndersensAA.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/Analysis/GlobalsModRef.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GetElementPtrTypeIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Operator.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Transforms/Utils/Local.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

using namespace llvm;

static cl::opt<bool> EnableSubscriptLowering(
    "enable-subscript-lowering", cl::init(true), cl::Hidden,
    cl::desc("Enable lowering llvm.zemyx.subscript lowering to pointer arithmetic"));

namespace {

/// A run of consecutive GEP indices of one kind: sequential (the pointer
/// level, array and vector levels) or structure fields.
struct GEPSlice {
  unsigned Begin = 0; ///< position of the first index
  unsigned End = 0;   ///< one past the last
  bool Struct = false;
  /// Sequential slices: every index is a constant zero.
  bool AllZero = true;
  /// Sequential slices: an index steps over a type of no fixed size.
  bool Scalable = false;
  /// Sequential slices: the bytes each index steps over.
  SmallVector<uint64_t, 4> Strides;
};

/// Walks the slices of a GEP's indices, first to last.
class gep_slice_iterator {
public:
  gep_slice_iterator(GEPOperator *GEP, const DataLayout &DL, unsigned Begin)
      : GEP(GEP), DL(DL), Start(gep_type_begin(GEP)) {
    std::advance(Start, Begin);
    Slice.Begin = Begin;
    computeSlice();
  }

  const GEPSlice &operator*() const { return Slice; }
  const GEPSlice *operator->() const { return &Slice; }
  bool operator==(const gep_slice_iterator &Other) const {
    return Slice.Begin == Other.Slice.Begin;
  }
  bool operator!=(const gep_slice_iterator &Other) const { return !(*this == Other); }
  gep_slice_iterator &operator++() {
    const unsigned Next = Slice.End;
    std::advance(Start, Slice.End - Slice.Begin);
    Slice = GEPSlice();
    Slice.Begin = Next;
    computeSlice();
    return *this;
  }
private:
  /// The extent and kind of the slice that starts at Slice.Begin.
  void computeSlice() {
    Slice.End = Slice.Begin;
    if (Slice.Begin >= GEP->getNumIndices())
      return;
    Slice.Struct = Start.isStruct();
    gep_type_iterator It = Start;
    for (const gep_type_iterator E = gep_type_end(GEP); It != E && It.isStruct() == Slice.Struct;
         ++It)
      ++Slice.End;
    if (!Slice.Struct)
      cacheSeqStats();
  }

  /// Whether a sequential slice is all zeros, and what its indices step
  /// over.
  void cacheSeqStats() {
    gep_type_iterator It = Start;
    for (unsigned I = Slice.Begin; I < Slice.End; ++I, ++It) {
      auto *Index = dyn_cast<Constant>(It.getOperand());
      Slice.AllZero &= Index && Index->isNullValue();
      const TypeSize Stride = It.getSequentialElementStride(DL);
      Slice.Scalable |= Stride.isScalable();
      Slice.Strides.push_back(Stride.getKnownMinValue());
    }
  }

  GEPOperator *GEP;
  const DataLayout &DL;
  gep_type_iterator Start;
  GEPSlice Slice;
};

gep_slice_iterator gep_slice_begin(GEPOperator *GEP, const DataLayout &DL) {
  return gep_slice_iterator(GEP, DL, 0);
}

gep_slice_iterator gep_slice_end(GEPOperator *GEP, const DataLayout &DL) {
  return gep_slice_iterator(GEP, DL, GEP->getNumIndices());
}

/// Whether `Call` is a distribute-point directive (entry or end).
bool isDistributePoint(const CallInst &Call) {
  const Function *Callee = Call.getCalledFunction();
  if (!Callee || !Callee->isIntrinsic() || Call.getNumOperandBundles() == 0)
    return false;
  const StringRef Tag = Call.getOperandBundleAt(0).getTagName();
  return Tag == "DIR.PRAGMA.DISTRIBUTE_POINT" || Tag == "DIR.PRAGMA.END.DISTRIBUTE_POINT";
}

/// What lowering did to a function.
enum class Lowered { Nothing, Instructions, CFG };

Lowered lower(Function &F) {
  if (!EnableSubscriptLowering)
    return Lowered::Nothing;
  const DataLayout &DL = F.getDataLayout();
  Lowered Result = Lowered::Nothing;
  auto Note = [&Result](Lowered L) { Result = std::max(Result, L); };
  for (BasicBlock &BB : F)
    for (Instruction &I : make_early_inc_range(BB)) {
      auto *Call = dyn_cast<CallBase>(&I);
      if (!Call)
        continue;
      if (auto *Plain = dyn_cast<CallInst>(Call); Plain && isDistributePoint(*Plain)) {
        if (!Plain->use_empty())
          Plain->replaceAllUsesWith(Plain->getType()->isTokenTy()
                                        ? static_cast<Value *>(ConstantTokenNone::get(F.getContext()))
                                        : UndefValue::get(Plain->getType()));
        Plain->eraseFromParent();
        Note(Lowered::Instructions);
        continue;
      }
      const ZemyxIntrinsic Kind = getCalledZemyxIntrinsic(*Call);
      if (Kind != ZemyxIntrinsic::Subscript && Kind != ZemyxIntrinsic::SubscriptNonExact)
        continue;
      if (const std::string Why = whyMalformedZemyxCall(*Call, Kind); !Why.empty()) {
        Note(refuseMalformedZemyxCall(*Call, Why) ? Lowered::CFG : Lowered::Instructions);
        continue;
      }
      IRBuilder<> Builder(Call);
      Value *Address = EmitSubsValue(Builder, DL, Call);
      if (Address != Call->getArgOperand(SubscriptInst::BaseOp) && isa<Instruction>(Address))
        Address->takeName(Call);
      Call->replaceAllUsesWith(Address);
      Call->eraseFromParent();
      Note(Lowered::Instructions);
    }
  return Result;
}

/// `Value` converted at `Builder`'s position when `Value` is a GEP
/// constant expression that gains from it.
Value *convertConstant(const DataLayout &DL, IRBuilderBase &Builder, Value *Operand) {
  auto *Expression = dyn_cast<ConstantExpr>(Operand);
  if (!Expression || Expression->getOpcode() != Instruction::GetElementPtr)
    return nullptr;
  return convertGEPToSubscript(DL, Builder, cast<GEPOperator>(Expression));
}

} // namespace

bool llvm::lowerIntrinsics(Function &F) { return lower(F) != Lowered::Nothing; }

Value *llvm::convertGEPToSubscript(const DataLayout &DL, IRBuilderBase &Builder,
                                   GEPOperator *GEP) {
  // Subscripts lower to in-bounds arithmetic: a GEP that is not in bounds
  // keeps its own.
  if (GEP->getNumIndices() == 0 || !GEP->isInBounds())
    return nullptr;
  SmallVector<GEPSlice, 4> Slices;
  for (auto It = gep_slice_begin(GEP, DL), E = gep_slice_end(GEP, DL); It != E; ++It) {
    if (It->Scalable)
      return nullptr;
    Slices.push_back(*It);
  }
  Value *Pointer = GEP->getPointerOperand();
  Type *IntPtr = DL.getIntPtrType(Builder.getContext(),
                                  Pointer->getType()->getScalarType()->getPointerAddressSpace());
  SmallVector<Value *, 8> Indices(GEP->indices());
  Value *Current = Pointer;
  Type *Element = GEP->getSourceElementType();
  unsigned Pending = 0;
  for (unsigned S = 0; S < Slices.size(); ++S) {
    const GEPSlice &Slice = Slices[S];
    const bool Last = S + 1 == Slices.size();
    const bool NothingToGain = Slice.Struct || Slice.AllZero;
    if (NothingToGain && !Last)
      continue;
    if (NothingToGain && Current == Pointer)
      return nullptr;
    SmallVector<Value *, 8> List;
    if (Pending != 0)
      List.push_back(ConstantInt::get(IntPtr, 0));
    List.append(Indices.begin() + Pending, Indices.begin() + Slice.Begin);
    for (unsigned I = Slice.Begin; I < Slice.End; ++I)
      List.push_back(Slice.Struct ? Indices[I] : ConstantInt::get(IntPtr, 0));
    auto *Only = List.size() == 1 ? dyn_cast<Constant>(List.front()) : nullptr;
    if (!Only || !Only->isNullValue()) {
      Current = Builder.CreateInBoundsGEP(Element, Current, List);
      Element = GetElementPtrInst::getIndexedType(Element, List);
    }
    Pending = Slice.End;
    if (Slice.Struct)
      continue;
    const unsigned Count = Slice.End - Slice.Begin;
    for (unsigned I = 0; I < Count; ++I)
      Current = CreateSubscript(Builder, Count - 1 - I, ConstantInt::get(IntPtr, 0),
                                ConstantInt::get(IntPtr, Slice.Strides[I]), Current, Element,
                                Indices[Slice.Begin + I], /*Exact=*/true, Builder.getInt64(0));
  }
  // Vector lanes arrive through the indices they came with; should a form
  // slip through whose type differs, the GEP stays and what was built goes.
  if (Current->getType() != GEP->getType()) {
    RecursivelyDeleteTriviallyDeadInstructions(Current);
    return nullptr;
  }
  return Current;
}

bool llvm::convertToIntrinsics(Function &F) {
  const DataLayout &DL = F.getDataLayout();
  bool Changed = false;
  for (BasicBlock &BB : F)
    for (Instruction &I : make_early_inc_range(BB)) {
      // A PHI takes one value per incoming block, however often the block
      // is listed.
      DenseMap<BasicBlock *, Value *> PerIncoming;
      for (Use &Operand : I.operands()) {
        if (!canReplaceOperandWithVariable(&I, Operand.getOperandNo()))
          continue;
        IRBuilder<> Builder(&I);
        if (auto *Phi = dyn_cast<PHINode>(&I)) {
          BasicBlock *Incoming = Phi->getIncomingBlock(Operand);
          if (auto It = PerIncoming.find(Incoming); It != PerIncoming.end()) {
            Operand.set(It->second);
            continue;
          }
          const BasicBlock::iterator At = Incoming->getFirstInsertionPt();
          if (At == Incoming->end() || Incoming->isEHPad())
            continue;
          Builder.SetInsertPoint(Incoming, At);
          Builder.SetCurrentDebugLocation(I.getDebugLoc());
          Value *Converted = convertConstant(DL, Builder, Operand.get());
          PerIncoming[Incoming] = Converted ? Converted : Operand.get();
          if (Converted) {
            Operand.set(Converted);
            Changed = true;
          }
          continue;
        }
        Builder.SetCurrentDebugLocation(I.getDebugLoc());
        if (Value *Converted = convertConstant(DL, Builder, Operand.get())) {
          Operand.set(Converted);
          Changed = true;
        }
      }
      auto *GEP = dyn_cast<GetElementPtrInst>(&I);
      if (!GEP)
        continue;
      IRBuilder<> Builder(GEP);
      Builder.SetCurrentDebugLocation(GEP->getDebugLoc());
      Value *Converted = convertGEPToSubscript(DL, Builder, cast<GEPOperator>(GEP));
      if (!Converted)
        continue;
      Converted->takeName(GEP);
      GEP->replaceAllUsesWith(Converted);
      GEP->eraseFromParent();
      Changed = true;
    }
  return Changed;
}

PreservedAnalyses LowerSubscriptIntrinsicPass::run(Function &F, FunctionAnalysisManager &) {
  const Lowered Result = lower(F);
  if (Result == Lowered::Nothing)
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  if (Result == Lowered::Instructions)
    PA.preserveSet<CFGAnalyses>();
  // Each address becomes the same address computed without the call.
  PA.preserve<WholeProgramAnalysis>();
  PA.preserve<GlobalsAA>();
  PA.preserve<AndersensAA>();
  return PA;
}

PreservedAnalyses ConvertGEPToSubscriptIntrinsicPass::run(Function &F,
                                                          FunctionAnalysisManager &) {
  return convertToIntrinsics(F) ? PreservedAnalyses::none() : PreservedAnalyses::all();
}
