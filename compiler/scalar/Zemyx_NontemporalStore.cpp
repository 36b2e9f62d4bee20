//===- Zemyx_NontemporalStore.cpp - Buffered streaming stores -------------===//

#include "Zemyx_NontemporalStore.h"

#include "analyses/TargetSettings.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/MemoryLocation.h"
#include "llvm/Analysis/MustExecute.h"
#include "llvm/Analysis/ScalarEvolution.h"
#include "llvm/Analysis/ScalarEvolutionExpressions.h"
#include "llvm/IR/DiagnosticInfo.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/PatternMatch.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Transforms/Utils/BasicBlockUtils.h"
#include "llvm/Transforms/Utils/ScalarEvolutionExpander.h"

#include <memory>
#include <optional>

using namespace llvm;
using namespace llvm::PatternMatch;

static cl::opt<bool> DisableUnalignedNontemporal("disable-unaligned-nontemporal", cl::init(false),
                                                 cl::Hidden);

static cl::opt<uint64_t> UnalignedNontemporalBufferSize("unaligned-nontemporal-buffer-size",
                                                        cl::init(4096), cl::Hidden);

static cl::opt<bool> UnalignedNontemporalAVX2LibFunc(
    "unaligned-nontemporal-avx2-libfunc", cl::init(false), cl::Hidden,
    cl::desc("Always use the AVX2 version of __libvhq_nontemporal_store"));

namespace {

/// The stack all buffers of one function may take together: a kernel runs
/// on a worker thread whose stack is shared with everything it calls.
constexpr uint64_t MaxBufferStackBytes = 64 * 1024;

const char *const RecordTypeName = "__nontemporal_buffer_data";
const char *const InnermostNoAliasMD = "zemyx-nonaliasing.innermost.loop";
const char *const IVDepLoopMD = "llvm.loop.vectorize.ivdep_loop";

void dropNontemporal(Instruction &I) { I.setMetadata(LLVMContext::MD_nontemporal, nullptr); }

bool isDirectCallOf(const CallBase &Call, Intrinsic::ID ID) {
  const auto *Callee = dyn_cast<Function>(Call.getCalledOperand());
  return Callee && Callee->getFunctionType() == Call.getFunctionType() &&
         Callee->getIntrinsicID() == ID;
}

/// Whether every way out of L is through its exit edges: a block that ends
/// the function inside the loop would leave its buffered bytes behind.
bool leavesOnlyThroughExits(const Loop &L) {
  return none_of(L.blocks(),
                 [](const BasicBlock *BB) { return BB->getTerminator()->getNumSuccessors() == 0; });
}

/// The loop shape both strategies need: one exiting block that dominates
/// the one latch.
bool hasSingleExitingBlockBeforeLatch(const Loop &L, const DominatorTree &DT) {
  BasicBlock *Exiting = L.getExitingBlock();
  BasicBlock *Latch = L.getLoopLatch();
  return Exiting && Latch && DT.dominates(Exiting, Latch) && leavesOnlyThroughExits(L);
}

//===----------------------------------------------------------------------===//
// Strategies
//===----------------------------------------------------------------------===//

/// One buffered destination.
class StoreConversionStrategy {
public:
  enum Kind { StoreBlockKind = 0, CompressStoreKind = 1 };

  StoreConversionStrategy(Kind K, Loop *L) : TheKind(K), TheLoop(L) {}
  virtual ~StoreConversionStrategy() = default;

  virtual bool isComplete() const = 0;
  virtual bool addStoreInst(Loop *L, StoreInst *S, int64_t Stride, const DataLayout &DL,
                            ScalarEvolution &SE, const DominatorTree &DT) = 0;
  /// Drops the hints the back end could not honour.
  virtual void storesNotConverted() = 0;
  virtual void announceTransform() {}
  virtual StringRef getName() const = 0;
  virtual DebugLoc getDebugLoc() const = 0;
  virtual Type *bufferElementType() const = 0;
  virtual uint64_t minBufferElements() const = 0;
  /// The address of the destination's first byte, as `IntPtr`, computed
  /// at the builder's position.
  virtual Value *destArrayStart(IRBuilderBase &B, SCEVExpander &Expander, Type *IntPtr) = 0;
  virtual void replaceWithBufferStores(IRBuilderBase &B, Value *Buffer, Value *Index,
                                       Align Alignment) = 0;
  virtual Instruction *drainPoint() const = 0;
  virtual Value *bufferIncrement(IRBuilderBase &B) = 0;
  virtual bool isUnitStride() const = 0;
  virtual Value *addMergePHI(IRBuilderBase &B, PHINode *Index, PHINode *Post,
                             const DominatorTree &DT) = 0;
  /// Whether the rewrite can place its start computation before the loop.
  virtual bool canExpandStart(SCEVExpander &Expander) const {
    (void)Expander;
    return true;
  }

  Kind getKind() const { return TheKind; }
  Loop *getLoop() const { return TheLoop; }

private:
  Kind TheKind;
  Loop *TheLoop;
};

/// The non-temporal stores that together fill every byte of one strided
/// destination. Slot i holds the store writing bytes i*e to (i+1)*e-1 of
/// each stride period, measured from slot 0's address.
class StoreBlock final : public StoreConversionStrategy {
public:
  StoreBlock(Loop *L, StoreInst *S, int64_t Stride, bool Strip, const DataLayout &DL)
      : StoreConversionStrategy(StoreBlockKind, L), ValueType(S->getValueOperand()->getType()),
        ElementSize(DL.getTypeStoreSize(ValueType).getFixedValue()),
        ElementType(ArrayType::get(ValueType, Stride / ElementSize)),
        Slots(Stride / ElementSize, nullptr), DrainStore(S), Strip(Strip) {
    Slots[0] = S;
  }

  bool isComplete() const override {
    return Slots.size() == 1 || none_of(Slots, [](StoreInst *S) { return S == nullptr; });
  }

  bool addStoreInst(Loop *L, StoreInst *S, int64_t Stride, const DataLayout &DL,
                    ScalarEvolution &SE, const DominatorTree &DT) override {
    if (isComplete() || L != getLoop() || S->getValueOperand()->getType() != ValueType ||
        static_cast<uint64_t>(Stride) != DL.getTypeStoreSize(ElementType).getFixedValue())
      return false;
    const auto *D = dyn_cast<SCEVConstant>(SE.getMinusSCEV(
        SE.getSCEV(S->getPointerOperand()), SE.getSCEV(Slots[0]->getPointerOperand())));
    if (!D)
      return false;
    const int64_t W = D->getAPInt().getSExtValue();
    if (W <= -Stride || W >= Stride)
      return false;
    const int64_t H = W / static_cast<int64_t>(ElementSize);
    if (H > 0) {
      Slots[H] = S;
    } else {
      const size_t Shift = static_cast<size_t>(-H);
      Slots.insert(Slots.begin(), Shift, nullptr);
      Slots.resize(Slots.size() - Shift);
      Slots[0] = S;
    }
    if (DT.dominates(DrainStore, S))
      DrainStore = S;
    return true;
  }

  void storesNotConverted() override {
    if (!Strip)
      return;
    for (StoreInst *S : Slots)
      if (S)
        dropNontemporal(*S);
  }

  StringRef getName() const override { return Slots[0]->getPointerOperand()->getName(); }
  DebugLoc getDebugLoc() const override { return Slots[0]->getDebugLoc(); }
  Type *bufferElementType() const override { return ElementType; }
  uint64_t minBufferElements() const override { return 1; }

  bool canExpandStart(SCEVExpander &Expander) const override {
    ScalarEvolution &SE = *Expander.getSE();
    const auto *Rec = dyn_cast<SCEVAddRecExpr>(SE.getSCEV(Slots[0]->getPointerOperand()));
    BasicBlock *Pred = getLoop()->getLoopPredecessor();
    return Rec && Pred &&
           Expander.isSafeToExpandAt(Rec->getStart(), Pred->getTerminator());
  }

  Value *destArrayStart(IRBuilderBase &B, SCEVExpander &Expander, Type *IntPtr) override {
    ScalarEvolution &SE = *Expander.getSE();
    const auto *Rec = cast<SCEVAddRecExpr>(SE.getSCEV(Slots[0]->getPointerOperand()));
    Value *Start = Expander.expandCodeFor(Rec->getStart(), Rec->getStart()->getType(),
                                          B.GetInsertPoint());
    return Start->getType() == IntPtr ? Start : B.CreatePtrToInt(Start, IntPtr);
  }

  void replaceWithBufferStores(IRBuilderBase &B, Value *Buffer, Value *Index,
                               Align Alignment) override {
    // A row of the buffer starts at a multiple of its size from the buffer,
    // which the record places at a multiple of the pointer alignment.
    const uint64_t RowSize = ElementSize * Slots.size();
    for (size_t I = 0, E = Slots.size(); I != E; ++I) {
      StoreInst *Old = Slots[I];
      B.SetInsertPoint(Old);
      Value *Address = B.CreateGEP(ElementType, Buffer, {Index, B.getInt64(I)});
      const Align Within = commonAlignment(commonAlignment(Alignment, RowSize), I * ElementSize);
      StoreInst *New = B.CreateAlignedStore(Old->getValueOperand(), Address, Within);
      New->setDebugLoc(Old->getDebugLoc());
      if (Old == DrainStore)
        DrainStore = New;
      Old->eraseFromParent();
      Slots[I] = New;
    }
  }

  Instruction *drainPoint() const override { return DrainStore->getNextNode(); }
  Value *bufferIncrement(IRBuilderBase &B) override { return B.getInt64(1); }
  bool isUnitStride() const override { return true; }
  Value *addMergePHI(IRBuilderBase &, PHINode *, PHINode *Post, const DominatorTree &) override {
    return Post;
  }

  ArrayRef<StoreInst *> stores() const { return Slots; }
  StoreInst *drainStore() const { return DrainStore; }

private:
  Type *ValueType;
  uint64_t ElementSize;
  ArrayType *ElementType;
  SmallVector<StoreInst *, 4> Slots;
  StoreInst *DrainStore;
  bool Strip;
};

/// A non-temporal `llvm.masked.compressstore` whose pointer advances by the
/// population count of its mask: it packs into the buffer instead.
class CompressStore final : public StoreConversionStrategy {
public:
  CompressStore(Loop *L, IntrinsicInst *Call, Value *StartPointer, Value *StartOffset,
                BasicBlock *MergeBlock)
      : StoreConversionStrategy(CompressStoreKind, L), Call(Call), StartPointer(StartPointer),
        StartOffset(StartOffset), MergeBlock(MergeBlock) {}

  bool isComplete() const override { return true; }
  bool addStoreInst(Loop *, StoreInst *, int64_t, const DataLayout &, ScalarEvolution &,
                    const DominatorTree &) override {
    return false;
  }
  void storesNotConverted() override { dropNontemporal(*Call); }
  StringRef getName() const override { return Call->getArgOperand(1)->getName(); }
  DebugLoc getDebugLoc() const override { return Call->getDebugLoc(); }
  Type *bufferElementType() const override { return valueType()->getScalarType(); }
  uint64_t minBufferElements() const override {
    return cast<FixedVectorType>(valueType())->getNumElements();
  }

  Value *destArrayStart(IRBuilderBase &B, SCEVExpander &, Type *IntPtr) override {
    Value *Start = StartPointer;
    if (StartOffset)
      Start = B.CreateGEP(bufferElementType(), Start, StartOffset);
    return B.CreatePtrToInt(Start, IntPtr);
  }

  void replaceWithBufferStores(IRBuilderBase &B, Value *Buffer, Value *Index, Align) override {
    B.SetInsertPoint(Call);
    B.SetCurrentDebugLocation(Call->getDebugLoc());
    Call->setArgOperand(1, B.CreateGEP(bufferElementType(), Buffer, Index));
    dropNontemporal(*Call);
  }

  Instruction *drainPoint() const override { return Call->getNextNode(); }

  Value *bufferIncrement(IRBuilderBase &B) override {
    Value *Mask = Call->getArgOperand(2);
    const unsigned N = static_cast<unsigned>(minBufferElements());
    const std::string MaskName = Mask->getName().str();
    Value *Bits = B.CreateBitCast(Mask, B.getIntNTy(N), MaskName + ".i" + std::to_string(N));
    Value *Count = B.CreateUnaryIntrinsic(Intrinsic::ctpop, Bits, nullptr, MaskName + ".popcnt");
    return B.CreateZExt(Count, B.getInt64Ty(), MaskName + ".popcnt.zext");
  }

  bool isUnitStride() const override { return false; }

  Value *addMergePHI(IRBuilderBase &B, PHINode *Index, PHINode *Post,
                     const DominatorTree &DT) override {
    if (!MergeBlock)
      return Post;
    B.SetInsertPoint(MergeBlock, MergeBlock->getFirstNonPHIIt());
    PHINode *Merged = B.CreatePHI(Post->getType(), pred_size(MergeBlock));
    // The drain split the call's block: dominance by the block that now
    // holds the post PHI stands for dominance by the call.
    for (BasicBlock *Pred : predecessors(MergeBlock))
      Merged->addIncoming(DT.dominates(Post->getParent(), Pred) ? Post : Index, Pred);
    return Merged;
  }

private:
  Type *valueType() const { return Call->getArgOperand(0)->getType(); }

  IntrinsicInst *Call;
  Value *StartPointer;
  Value *StartOffset;
  BasicBlock *MergeBlock;
};

//===----------------------------------------------------------------------===//
// The worker
//===----------------------------------------------------------------------===//

class NontemporalStore {
public:
  NontemporalStore(Function &F, AAResults &AA, DominatorTree &DT, LoopInfo &LI,
                   ScalarEvolution &SE, bool ConversionEnabled)
      : F(F), AA(AA), DT(DT), LI(LI), SE(SE), DL(F.getParent()->getDataLayout()),
        ConversionEnabled(ConversionEnabled) {}

  /// Whether any buffer was created.
  bool run();

private:
  struct StrideInLoop {
    Loop *L = nullptr;
    int64_t Stride = 0;
    bool Valid = false;
  };

  /// A pointer's address as its base pointer and an offset from it.
  struct AddressParts {
    const SCEV *Base;
    const SCEV *Offset;
  };
  const AddressParts &addressParts(const SCEV *Address);
  /// `To` - `From` as scalar evolution gives it; a constant without SCEV
  /// arithmetic for recurrences of one step from constant offsets of one
  /// base, which is what a loop full of streaming stores holds.
  const SCEV *distance(const SCEV *To, const SCEV *From);

  StrideInLoop getStaticStrideInLoop(StoreInst &S);
  bool hasConflictingLoads(Instruction &I, int64_t Stride, const Loop *L);
  std::unique_ptr<StoreConversionStrategy> checkContiguousCompressStore(IntrinsicInst &Call);
  void scanStore(StoreInst &S);
  bool rewrite();
  /// Whether the delayed stores of a group all land in the buffer before
  /// the loop can be left, or all after it.
  bool groupIsWholeAtExit(const StoreBlock &Group) const;

  Function &F;
  AAResults &AA;
  DominatorTree &DT;
  LoopInfo &LI;
  ScalarEvolution &SE;
  const DataLayout &DL;
  bool ConversionEnabled;
  SmallVector<std::unique_ptr<StoreConversionStrategy>, 4> Strategies;
  DenseMap<const SCEV *, AddressParts> Addresses;
};

const NontemporalStore::AddressParts &NontemporalStore::addressParts(const SCEV *Address) {
  auto [It, Inserted] = Addresses.try_emplace(Address, AddressParts{nullptr, nullptr});
  if (Inserted)
    It->second = {SE.getPointerBase(Address), SE.removePointerBase(Address)};
  return It->second;
}

const SCEV *NontemporalStore::distance(const SCEV *To, const SCEV *From) {
  const AddressParts &T = addressParts(To);
  const AddressParts &F = addressParts(From);
  if (T.Base != F.Base)
    return SE.getCouldNotCompute();
  const auto *TRec = dyn_cast<SCEVAddRecExpr>(T.Offset);
  const auto *FRec = dyn_cast<SCEVAddRecExpr>(F.Offset);
  if (TRec && FRec && TRec->isAffine() && FRec->isAffine() &&
      TRec->getLoop() == FRec->getLoop() &&
      TRec->getStepRecurrence(SE) == FRec->getStepRecurrence(SE)) {
    const auto *TStart = dyn_cast<SCEVConstant>(TRec->getStart());
    const auto *FStart = dyn_cast<SCEVConstant>(FRec->getStart());
    if (TStart && FStart && TStart->getType() == FStart->getType())
      return SE.getConstant(TStart->getAPInt() - FStart->getAPInt());
  }
  return SE.getMinusSCEV(T.Offset, F.Offset);
}

bool NontemporalStore::run() {
  if (F.empty() || LI.empty())
    return false;
  for (BasicBlock &BB : F) {
    if (!LI.getLoopFor(&BB))
      continue;
    for (Instruction &I : make_early_inc_range(BB)) {
      if (auto *Call = dyn_cast<IntrinsicInst>(&I)) {
        if (!isDirectCallOf(*Call, Intrinsic::masked_compressstore) ||
            !Call->getMetadata(LLVMContext::MD_nontemporal))
          continue;
        std::unique_ptr<StoreConversionStrategy> Compress;
        if (ConversionEnabled)
          Compress = checkContiguousCompressStore(*Call);
        if (Compress)
          Strategies.push_back(std::move(Compress));
        else
          dropNontemporal(*Call);
        continue;
      }
      if (auto *S = dyn_cast<StoreInst>(&I); S && S->getMetadata(LLVMContext::MD_nontemporal))
        scanStore(*S);
    }
  }
  // Only complete strategies go on.
  SmallVector<std::unique_ptr<StoreConversionStrategy>, 4> Complete;
  for (std::unique_ptr<StoreConversionStrategy> &S : Strategies) {
    if (S->isComplete() && (S->getKind() != StoreConversionStrategy::StoreBlockKind ||
                            groupIsWholeAtExit(static_cast<const StoreBlock &>(*S))))
      Complete.push_back(std::move(S));
    else
      S->storesNotConverted();
  }
  Strategies = std::move(Complete);
  if (Strategies.empty())
    return false;
  return rewrite();
}

void NontemporalStore::scanStore(StoreInst &S) {
  Type *T = S.getValueOperand()->getType();
  const Align A = S.getAlign();
  const Align ABI = DL.getABITypeAlign(T);
  if (A >= ABI && T->isVectorTy())
    return;
  const bool UnderAligned = A < ABI;
  const bool Strip = UnderAligned && DL.getTypeStoreSize(T).getKnownMinValue() > 15;
  const StrideInLoop Found = ConversionEnabled ? getStaticStrideInLoop(S) : StrideInLoop();
  if (!Found.Valid) {
    if (Strip)
      dropNontemporal(S);
    return;
  }
  for (std::unique_ptr<StoreConversionStrategy> &Strategy : Strategies)
    if (Strategy->addStoreInst(Found.L, &S, Found.Stride, DL, SE, DT))
      return;
  Strategies.push_back(std::make_unique<StoreBlock>(Found.L, &S, Found.Stride, Strip, DL));
}

NontemporalStore::StrideInLoop NontemporalStore::getStaticStrideInLoop(StoreInst &S) {
  StrideInLoop Result;
  Loop *L = LI.getLoopFor(S.getParent());
  Type *T = S.getValueOperand()->getType();
  if (!L || T->isScalableTy())
    return Result;
  const auto *Rec = dyn_cast<SCEVAddRecExpr>(SE.getSCEV(S.getPointerOperand()));
  if (!Rec || Rec->getLoop() != L)
    return Result;
  const auto *Step = dyn_cast<SCEVConstant>(Rec->getStepRecurrence(SE));
  const int64_t E = static_cast<int64_t>(DL.getTypeStoreSize(T).getFixedValue());
  if (!Step || E == 0)
    return Result;
  const int64_t C = Step->getAPInt().getSExtValue();
  if (C <= 0 || C % E != 0)
    return Result;
  // A stride period is one buffer row: one that cannot fit in the stack
  // budget is never buffered, and is not worth a slot list.
  if (static_cast<uint64_t>(C) > MaxBufferStackBytes)
    return Result;
  BasicBlock *Latch = L->getLoopLatch();
  if (!hasSingleExitingBlockBeforeLatch(*L, DT) || !DT.dominates(S.getParent(), Latch))
    return Result;
  if (hasConflictingLoads(S, C, L))
    return Result;
  Result.L = L;
  Result.Stride = C;
  Result.Valid = true;
  return Result;
}

bool NontemporalStore::groupIsWholeAtExit(const StoreBlock &Group) const {
  const Instruction *ExitBranch = Group.getLoop()->getExitingBlock()->getTerminator();
  const bool DrainBeforeExit = DT.dominates(Group.drainStore(), ExitBranch);
  return all_of(Group.stores(), [&](const StoreInst *S) {
    return DT.dominates(S, ExitBranch) == DrainBeforeExit;
  });
}

bool NontemporalStore::hasConflictingLoads(Instruction &I, int64_t Stride, const Loop *L) {
  auto *Store = dyn_cast<StoreInst>(&I);
  auto *Call = dyn_cast<IntrinsicInst>(&I);
  if (Store ? Store->isVolatile() : (Call && Call->isVolatile()))
    return true;
  if (I.getMetadata(InnermostNoAliasMD))
    return false;

  // The iterations of one execution of the loop.
  std::optional<uint64_t> N;
  if (findStringMetadataForLoop(L, IVDepLoopMD)) {
    N = 1;
  } else if (const auto *Max =
                 dyn_cast<SCEVConstant>(SE.getConstantMaxBackedgeTakenCount(L))) {
    if (!Max->getAPInt().isMaxValue() && Max->getAPInt().getActiveBits() <= 63)
      N = Max->getAPInt().getZExtValue() + 1;
  }

  // Sizes past the largest precise one become after-pointer.
  auto fromBytes = [](std::optional<uint64_t> Bytes) {
    return Bytes ? LocationSize::precise(*Bytes) : LocationSize::beforeOrAfterPointer();
  };
  auto product = [](uint64_t A, uint64_t B) -> std::optional<uint64_t> {
    uint64_t R;
    if (__builtin_mul_overflow(A, B, &R))
      return std::nullopt;
    return R;
  };

  MemoryLocation Loc;
  if (Store) {
    const uint64_t E = DL.getTypeStoreSize(Store->getValueOperand()->getType()).getFixedValue();
    std::optional<uint64_t> Bytes;
    if (N) {
      if (std::optional<uint64_t> Span = product(static_cast<uint64_t>(Stride), *N - 1))
        if (*Span <= UINT64_MAX - E)
          Bytes = *Span + E;
      if (!Bytes)
        Bytes = UINT64_MAX;
    }
    Loc = MemoryLocation::get(Store).getWithNewSize(fromBytes(Bytes));
  } else if (Call && isDirectCallOf(*Call, Intrinsic::masked_compressstore)) {
    const TypeSize VectorBytes = DL.getTypeStoreSize(Call->getArgOperand(0)->getType());
    std::optional<uint64_t> Bytes;
    if (N && !VectorBytes.isScalable()) {
      Bytes = product(VectorBytes.getFixedValue(), *N);
      if (!Bytes)
        Bytes = UINT64_MAX;
    }
    Loc = MemoryLocation::getForArgument(Call, 1, nullptr);
    if (N)
      Loc = Loc.getWithNewSize(fromBytes(Bytes));
    else
      Loc = Loc.getWithNewSize(LocationSize::beforeOrAfterPointer());
  } else {
    return true;
  }
  const LocationSize ISize = Loc.Size;
  const SCEV *SI = Store ? SE.getSCEV(Store->getPointerOperand()) : nullptr;

  for (BasicBlock *BB : L->blocks()) {
    for (Instruction &J : *BB) {
      if (&J == &I)
        continue;
      if (auto *JCall = dyn_cast<CallBase>(&J); JCall && isDirectCallOf(*JCall, Intrinsic::prefetch))
        continue;
      if (!J.mayReadOrWriteMemory())
        continue;
      std::optional<MemoryLocation> JLoc = MemoryLocation::getOrNone(&J);
      if (!JLoc) {
        if (!isNoModRef(AA.getModRefInfo(&J, Loc)))
          return true;
        continue;
      }
      const SCEV *SJ = SE.getSCEV(const_cast<Value *>(JLoc->Ptr));
      LocationSize T = LocationSize::beforeOrAfterPointer();
      if (N) {
        if (const auto *JRec = dyn_cast<SCEVAddRecExpr>(SJ)) {
          if (const auto *JStep = dyn_cast<SCEVConstant>(JRec->getStepRecurrence(SE))) {
            // The bytes the access sweeps; a span that does not fit in 64
            // bits stays unknown, as a wrapped one would claim too little.
            bool Overflow = false;
            const unsigned Width = std::max(JStep->getAPInt().getBitWidth(), 64u);
            const APInt Span = JStep->getAPInt().zext(Width).umul_ov(APInt(Width, *N), Overflow);
            if (!Overflow && Span.getActiveBits() <= 64)
              T = LocationSize::upperBound(Span.getZExtValue());
          }
        }
      }
      if (Store) {
        const SCEV *D = distance(SJ, SI);
        const bool Known = ISize.hasValue() && T.hasValue();
        const auto *DC = dyn_cast<SCEVConstant>(D);
        if (!isa<SCEVCouldNotCompute>(D) && Known) {
          const uint64_t Bound = std::max(ISize.getValue().getFixedValue(),
                                          T.getValue().getFixedValue());
          // A constant distance needs no proof.
          if (DC) {
            if (DC->getAPInt().abs().ugt(Bound))
              continue;
          } else if (SE.isKnownPredicate(ICmpInst::ICMP_UGT, SE.getAbsExpr(D, /*IsNSW=*/false),
                                         SE.getConstant(D->getType(), Bound))) {
            continue;
          }
        }
        if (DC && JLoc->Size.hasValue() && !JLoc->Size.isScalable()) {
          const int64_t R = DC->getAPInt().getSExtValue() % Stride;
          const int64_t RR = R < 0 ? R + Stride : R;
          const int64_t G = R > 0 ? Stride - R : -R;
          const int64_t E = static_cast<int64_t>(
              DL.getTypeStoreSize(Store->getValueOperand()->getType()).getFixedValue());
          if (RR >= E && static_cast<uint64_t>(G) >= JLoc->Size.getValue().getFixedValue())
            continue;
        }
      }
      if (!AA.isNoAlias(Loc, JLoc->getWithNewSize(T)))
        return true;
    }
  }
  return false;
}

//===----------------------------------------------------------------------===//
// Compress stores
//===----------------------------------------------------------------------===//

/// Whether V is, through zero extensions, the population count of the mask
/// seen as an integer.
bool isPopcnt(const Value *V, const Value *Mask) {
  while (const auto *Ext = dyn_cast<ZExtInst>(V))
    V = Ext->getOperand(0);
  const auto *Count = dyn_cast<IntrinsicInst>(V);
  if (!Count || Count->getIntrinsicID() != Intrinsic::ctpop)
    return false;
  const auto *Cast = dyn_cast<BitCastInst>(Count->getArgOperand(0));
  return Cast && Cast->getOperand(0) == Mask;
}

bool hasPrimitiveBits(Type *T, unsigned Bits) {
  return T->getPrimitiveSizeInBits().getFixedValue() == Bits;
}

/// Whether `Increment` advances `Recurrence` by the mask's population count
/// (in elements of `Bits` bits when it steps a pointer).
bool isPopcntOffset(const Value *Increment, const Value *Recurrence, const Value *Mask,
                    unsigned Bits) {
  if (const auto *GEP = dyn_cast<GEPOperator>(Increment)) {
    return GEP->getNumIndices() == 1 && GEP->getPointerOperand() == Recurrence &&
           hasPrimitiveBits(GEP->getResultElementType(), Bits) &&
           isPopcnt(GEP->getOperand(1), Mask);
  }
  const auto *Add = dyn_cast<Operator>(Increment);
  if (!Add || Add->getOpcode() != Instruction::Add)
    return false;
  if (Add->getOperand(0) == Recurrence)
    return isPopcnt(Add->getOperand(1), Mask);
  if (Add->getOperand(1) == Recurrence)
    return isPopcnt(Add->getOperand(0), Mask);
  return false;
}

struct PopcntStart {
  Value *Pointer = nullptr;
  Value *Offset = nullptr;
  bool found() const { return Pointer || Offset; }
};

/// The start of a destination that advances by the mask's population count.
PopcntStart isPopcntRecurrenceWithKnownStart(const Loop *L, Value *V, const Value *Mask,
                                             unsigned Bits) {
  if (auto *Phi = dyn_cast<PHINode>(V); Phi && Phi->getParent() == L->getHeader()) {
    BasicBlock *Latch = L->getLoopLatch();
    BasicBlock *Preheader = L->getLoopPreheader();
    if (!Latch || !Preheader || Phi->getBasicBlockIndex(Latch) < 0 ||
        Phi->getBasicBlockIndex(Preheader) < 0 ||
        !isPopcntOffset(Phi->getIncomingValueForBlock(Latch), Phi, Mask, Bits))
      return {};
    Value *Start = Phi->getIncomingValueForBlock(Preheader);
    if (Start->getType()->isPointerTy())
      return {Start, nullptr};
    return {nullptr, Start};
  }
  if (auto *GEP = dyn_cast<GetElementPtrInst>(V)) {
    auto *BaseInst = dyn_cast<Instruction>(GEP->getPointerOperand());
    if ((BaseInst && L->contains(BaseInst)) || GEP->getNumIndices() < 1 ||
        !hasPrimitiveBits(GEP->getResultElementType(), Bits))
      return {};
    const PopcntStart Index = isPopcntRecurrenceWithKnownStart(L, GEP->getOperand(1), Mask, 1);
    if (!Index.Offset)
      return {};
    Value *Base = GEP->getPointerOperand();
    if (match(Index.Offset, m_Zero()))
      return Base->getType()->isPointerTy() ? PopcntStart{Base, nullptr}
                                            : PopcntStart{nullptr, Base};
    return {Base, Index.Offset};
  }
  if (auto *Ext = dyn_cast<SExtInst>(V))
    return isPopcntRecurrenceWithKnownStart(L, Ext->getOperand(0), Mask, Bits);
  return {};
}

/// For a compress store that runs only when its mask is not empty: the
/// block where the test's two ways join again.
BasicBlock *findZeroMaskCheckMergeBlock(const Loop *L, const BasicBlock *Start,
                                        const BasicBlock *CallBlock, const Value *Mask,
                                        const DominatorTree &DT) {
  const BasicBlock *Latch = L->getLoopLatch();
  const DomTreeNode *Node = Start ? DT.getNode(Start) : nullptr;
  for (; Node; Node = Node->getIDom()) {
    BasicBlock *B = Node->getBlock();
    if (!L->contains(B))
      return nullptr;
    auto *Br = dyn_cast<BranchInst>(B->getTerminator());
    if (!DT.dominates(B, Latch) || !Br || !Br->isConditional())
      continue;
    BasicBlock *TrueBB = Br->getSuccessor(0), *FalseBB = Br->getSuccessor(1);
    ICmpInst::Predicate Expected;
    BasicBlock *Merge;
    if (DT.dominates(TrueBB, CallBlock) && DT.dominates(FalseBB, Latch)) {
      Expected = ICmpInst::ICMP_NE;
      Merge = FalseBB;
    } else if (DT.dominates(FalseBB, CallBlock) && DT.dominates(TrueBB, Latch)) {
      Expected = ICmpInst::ICMP_EQ;
      Merge = TrueBB;
    } else {
      continue;
    }
    for (BasicBlock *Pred : predecessors(Merge))
      if (Pred != B && !DT.dominates(CallBlock, Pred))
        return nullptr;
    auto *Cmp = dyn_cast<ICmpInst>(Br->getCondition());
    if (!Cmp)
      return nullptr;
    Value *X = nullptr;
    ICmpInst::Predicate Pred;
    if (match(Cmp->getOperand(1), m_Zero())) {
      X = Cmp->getOperand(0);
      Pred = Cmp->getPredicate();
    } else if (match(Cmp->getOperand(0), m_Zero())) {
      X = Cmp->getOperand(1);
      Pred = Cmp->getSwappedPredicate();
    } else {
      return nullptr;
    }
    if (Pred != Expected)
      return nullptr;
    const auto *Cast = dyn_cast<BitCastInst>(X);
    if ((Cast && Cast->getOperand(0) == Mask) || isPopcnt(X, Mask))
      return Merge;
    return nullptr;
  }
  return nullptr;
}

std::unique_ptr<StoreConversionStrategy>
NontemporalStore::checkContiguousCompressStore(IntrinsicInst &Call) {
  BasicBlock *CallBlock = Call.getParent();
  Loop *L = LI.getLoopFor(CallBlock);
  auto *ValueType = dyn_cast<FixedVectorType>(Call.getArgOperand(0)->getType());
  if (!L || !ValueType || !hasSingleExitingBlockBeforeLatch(*L, DT))
    return nullptr;
  const unsigned Bits =
      static_cast<unsigned>(ValueType->getElementType()->getScalarSizeInBits());
  Value *Mask = Call.getArgOperand(2);
  BasicBlock *Merge = nullptr;
  if (!DT.dominates(CallBlock, L->getLoopLatch())) {
    const DomTreeNode *IDom = DT.getNode(CallBlock)->getIDom();
    Merge = findZeroMaskCheckMergeBlock(L, IDom ? IDom->getBlock() : nullptr, CallBlock, Mask,
                                        DT);
    if (!Merge)
      return nullptr;
  }
  const PopcntStart Start = isPopcntRecurrenceWithKnownStart(L, Call.getArgOperand(1), Mask, Bits);
  if (!Start.found() || !Start.Pointer)
    return nullptr;
  if (hasConflictingLoads(Call, 0, L))
    return nullptr;
  return std::make_unique<CompressStore>(L, &Call, Start.Pointer, Start.Offset, Merge);
}

//===----------------------------------------------------------------------===//
// The rewrite
//===----------------------------------------------------------------------===//

StructType *getRecordType(LLVMContext &Context, Type *IntPtr) {
  Type *Fields[] = {FixedVectorType::get(Type::getInt64Ty(Context), 8), IntPtr, IntPtr, IntPtr,
                    ArrayType::get(Type::getInt8Ty(Context), 0)};
  if (StructType *Existing = StructType::getTypeByName(Context, RecordTypeName))
    if (!Existing->isOpaque() && Existing->elements() == ArrayRef<Type *>(Fields))
      return Existing;
  return StructType::create(Context, Fields, RecordTypeName);
}

/// The buffer rows of a strategy: the buffer size over the row size,
/// rounded to nearest with an exact half rounding down, and at least the
/// strategy's minimum.
uint64_t bufferRows(uint64_t BufferBytes, uint64_t RowBytes, uint64_t MinRows) {
  uint64_t Rows = BufferBytes / RowBytes;
  if (BufferBytes % RowBytes > RowBytes / 2)
    ++Rows;
  return std::max(MinRows, Rows);
}

bool NontemporalStore::rewrite() {
  LLVMContext &Context = F.getContext();
  Module &M = *F.getParent();
  Type *IntPtr = DL.getIntPtrType(Context, 0);

  // What can be rewritten, and the rows each strategy gets within the
  // function's stack budget for buffers.
  struct Planned {
    StoreConversionStrategy *S;
    uint64_t RowBytes;
    uint64_t Rows;
  };
  SCEVExpander Expander(SE, "nt_buffer", /*PreserveLCSSA=*/true);
  SmallVector<Planned, 4> Plan;
  for (std::unique_ptr<StoreConversionStrategy> &S : Strategies) {
    Loop *L = S->getLoop();
    BasicBlock *X = L->getExitBlock();
    BasicBlock *P = L->getLoopPredecessor();
    if (!X || !P || !DT.dominates(P, X) || !S->canExpandStart(Expander)) {
      S->storesNotConverted();
      continue;
    }
    const uint64_t RowBytes = DL.getTypeStoreSize(S->bufferElementType()).getFixedValue();
    Plan.push_back({S.get(), RowBytes,
                    bufferRows(UnalignedNontemporalBufferSize, RowBytes, S->minBufferElements())});
  }
  if (Plan.empty())
    return false;

  StructType *RecordTy = getRecordType(Context, IntPtr);
  const StructLayout *Layout = DL.getStructLayout(RecordTy);
  const uint64_t BufferOffset = Layout->getElementOffset(4);
  const Align RecordAlign = DL.getABITypeAlign(RecordTy);

  const uint64_t Share = MaxBufferStackBytes / Plan.size();
  bool Shrunk = false;
  SmallVector<Planned, 4> Fitting;
  for (Planned &Item : Plan) {
    const uint64_t MinRows = Item.S->minBufferElements();
    const uint64_t Room = Share > BufferOffset ? (Share - BufferOffset) / Item.RowBytes : 0;
    if (Item.Rows > Room) {
      Shrunk = true;
      if (Room < MinRows) {
        Item.S->storesNotConverted();
        continue;
      }
      Item.Rows = Room;
    }
    Fitting.push_back(Item);
  }
  if (Shrunk) {
    std::string Text = "non-temporal store buffers of '";
    Text += F.getName();
    Text += "' are limited to ";
    Text += std::to_string(MaxBufferStackBytes);
    Text += " bytes of stack together";
    Context.diagnose(DiagnosticInfoGeneric(Text, DS_Warning));
  }
  if (Fitting.empty())
    return false;

  FunctionCallee Drain = M.getOrInsertFunction(
      UnalignedNontemporalAVX2LibFunc ? "__libvhq_nontemporal_store_256"
                                      : "__libvhq_nontemporal_store",
      Type::getVoidTy(Context), PointerType::get(Context, 0), Type::getInt64Ty(Context),
      Type::getInt32Ty(Context));

  BasicBlock &Entry = F.getEntryBlock();
  BasicBlock::iterator EntryPoint = Entry.begin();
  while (EntryPoint != Entry.end() && isa<AllocaInst>(*EntryPoint))
    ++EntryPoint;
  IRBuilder<> B(&Entry, EntryPoint);
  const Align IntPtrAlign = DL.getABITypeAlign(IntPtr);

  for (const Planned &Item : Fitting) {
    StoreConversionStrategy &S = *Item.S;
    Loop *L = S.getLoop();
    BasicBlock *X = L->getExitBlock();
    BasicBlock *P = L->getLoopPredecessor();
    const std::string Name = S.getName().str();
    const uint64_t N = Item.RowBytes;
    const uint64_t MinE = S.minBufferElements();
    const uint64_t Q = Item.Rows;

    B.SetCurrentDebugLocation(S.getDebugLoc());
    AllocaInst *Storage = B.CreateAlloca(B.getInt8Ty(), B.getInt64(Q * N + BufferOffset),
                                         Name + ".nt_store_alloca");
    Storage->setAlignment(RecordAlign);
    Value *Buffer = B.CreateGEP(RecordTy, Storage, {B.getInt64(0), B.getInt32(4)}, "",
                                GEPNoWrapFlags::inBounds() | GEPNoWrapFlags::noUnsignedWrap());

    // The record's fields before the loop.
    B.SetInsertPoint(P->getTerminator());
    Value *Dst = S.destArrayStart(B, Expander, IntPtr);
    auto field = [&](unsigned Index) {
      return B.CreateGEP(RecordTy, Storage, {B.getInt64(0), B.getInt32(Index)});
    };
    B.CreateStore(Dst, field(1));
    // Named one by one: the order of a call's arguments is the compiler's.
    Value *OffsetField = field(2);
    Value *Offset = B.CreateAnd(Dst, ConstantInt::get(IntPtr, 63));
    B.CreateStore(Offset, OffsetField);
    B.CreateStore(ConstantInt::get(IntPtr, 0), field(3));

    BasicBlock *Header = L->getHeader();
    B.SetInsertPoint(Header, Header->getFirstInsertionPt());
    PHINode *Index = B.CreatePHI(B.getInt64Ty(), 2, Name + ".nt_buf_idx");
    Index->addIncoming(B.getInt64(0), P);

    S.replaceWithBufferStores(B, Buffer, Index, IntPtrAlign);

    Instruction *D = S.drainPoint();
    B.SetInsertPoint(D);
    Value *Inc = S.bufferIncrement(B);
    Value *Next = B.CreateAdd(Index, Inc, Name + ".nt_buf_idx", /*HasNUW=*/true, /*HasNSW=*/true);
    Value *Full = S.isUnitStride() ? B.CreateICmpEQ(B.getInt64(Q - MinE + 1), Next)
                                   : B.CreateICmpUGT(Next, B.getInt64(Q - MinE));

    BasicBlock *Before = D->getParent();
    BasicBlock *After = SplitBlock(Before, D, &DT, &LI);
    BasicBlock *DrainBB = BasicBlock::Create(Context, Name + ".nt_buf_drain", &F, After);
    Instruction *OldTerm = Before->getTerminator();
    BranchInst::Create(DrainBB, After, Full, OldTerm->getIterator());
    OldTerm->eraseFromParent();
    DT.addNewBlock(DrainBB, Before);
    L->addBasicBlockToLoop(DrainBB, LI);

    B.SetInsertPoint(DrainBB);
    Value *Bytes = S.isUnitStride() ? static_cast<Value *>(B.getInt64((Q - MinE + 1) * N))
                                    : B.CreateMul(Next, B.getInt64(N));
    B.CreateCall(Drain, {Storage, Bytes, B.getInt32(0)});
    B.CreateBr(After);

    B.SetInsertPoint(After, After->getFirstInsertionPt());
    PHINode *Post = B.CreatePHI(B.getInt64Ty(), 2, Name + ".nt_buf_post_phi");
    Post->addIncoming(Next, Before);
    Post->addIncoming(B.getInt64(0), DrainBB);

    Value *Merged = S.addMergePHI(B, Index, Post, DT);
    Index->addIncoming(Merged, L->getLoopLatch());

    auto *MergedInst = cast<Instruction>(Merged);
    Value *Final = DT.dominates(MergedInst->getParent(), L->getExitingBlock())
                       ? static_cast<Value *>(Merged)
                       : Index;
    B.SetInsertPoint(X, X->getFirstInsertionPt());
    Value *V = Final;
    if (!X->hasNPredecessors(1)) {
      PHINode *ExitPhi = B.CreatePHI(B.getInt64Ty(), 2, Name + ".nt_buf_exit_phi");
      for (BasicBlock *Pred : predecessors(X))
        ExitPhi->addIncoming(L->contains(Pred) ? Final : B.getInt64(0), Pred);
      V = ExitPhi;
    }
    B.CreateCall(Drain, {Storage, B.CreateMul(V, B.getInt64(N)), B.getInt32(1)});
    S.announceTransform();
    // The next strategy's storage follows this one's.
    B.SetInsertPoint(&Entry, std::next(cast<Instruction>(Buffer)->getIterator()));
  }
  return true;
}

} // namespace

PreservedAnalyses NontemporalStorePass::run(Function &F, FunctionAnalysisManager &AM) {
  if (DisableUnalignedNontemporal)
    return PreservedAnalyses::all();
  AAResults &AA = AM.getResult<AAManager>(F);
  DominatorTree &DT = AM.getResult<DominatorTreeAnalysis>(F);
  LoopInfo &LI = AM.getResult<LoopAnalysis>(F);
  ScalarEvolution &SE = AM.getResult<ScalarEvolutionAnalysis>(F);
  Module &M = *F.getParent();
  const TargetSettings *Settings =
      AM.getResult<ModuleAnalysisManagerFunctionProxy>(F).getCachedResult<TargetSettingsAnalysis>(
          M);
  const bool ConversionEnabled =
      Settings && Settings->isLibVHQAllowed() &&
      (Settings->isAdvancedOptEnabled(4) || Settings->isAdvancedOptEnabled(2)) &&
      M.getDataLayout().getPointerSizeInBits(0) == 64 &&
      // A cycle the loop tree does not see could run a store more often
      // than its loop's rows count.
      !mayContainIrreducibleControl(F, &LI);
  NontemporalStore Worker(F, AA, DT, LI, SE, ConversionEnabled);
  if (!Worker.run())
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  PA.preserve<DominatorTreeAnalysis>();
  PA.preserve<LoopAnalysis>();
  return PA;
}
