//===- DopeVectorConstProp.cpp - Constants of local array descriptors -----===//

#include "DopeVectorConstProp.h"

#include "DopeVectorTypeInfo.h"
#include "ZemyxIntrinsicNames.h"
#include "inline_heuristics/InlineHeuristicsUtils.h"

#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"
#include "llvm/Support/CommandLine.h"

using namespace llvm;

// Replaces loads from local Fortran array descriptors by the constants stored into them. For each
// alloca of a descriptor type, one step follows every use of the address and files reads and
// writes by byte offset, giving up on the whole descriptor if a use can't be followed. The next
// step compares each load with all the collected writes and substitutes the constant where a
// single exact store dominates it. That comparison is sound just because the collection is all or
// nothing. The pass does nothing unless this option is set.
static cl::opt<bool> EarlyDVLocalConstProp("early-dope-vector-local-const-prop", cl::init(false),
                                           cl::ReallyHidden);
// Accepted for the command lines of the descriptor passes; read by nothing.
static cl::opt<bool> DVGlobalConstProp("dope-vector-global-const-prop", cl::init(true),
                                       cl::ReallyHidden);
static cl::opt<bool> DVLocalConstProp("dope-vector-local-const-prop", cl::init(true),
                                      cl::ReallyHidden);
static cl::opt<unsigned> MinNumInlineTileMVCalls("dvcp-tile-mv-min-calls", cl::init(7),
                                                 cl::ReallyHidden);

namespace {

/// The address computations a descriptor walk follows: getelementptr
/// instructions and constant expressions, and subscript calls.
class GEPOrSubsOperator {
public:
  static bool classof(const Value *V) {
    return isa<GEPOperator>(V) || isSubscriptCall(V);
  }
  // Gives the address that the computation starts from. The result is null for a subscript call
  // with too few arguments; the walk compares it with the use it came from, so null ends the walk
  // like any other mismatch.
  static const Value *getPointerOperand(const User *U) {
    if (const auto *GEP = dyn_cast<GEPOperator>(U))
      return GEP->getPointerOperand();
    const auto *Call = cast<CallInst>(U);
    const Function *Callee = Call->getCalledFunction();
    if (Callee && getZemyxIntrinsic(Callee->getName()) == ZemyxIntrinsic::FakeLoad)
      return Call->getArgOperand(0);
    return Call->arg_size() > 3 ? Call->getArgOperand(3) : nullptr;
  }
  /// The constant byte offset U adds to its pointer operand; nothing when it
  /// is not constant or not representable.
  static std::optional<int64_t> accumulateConstantOffset(const User *U, const DataLayout &DL) {
    // The offset is gathered in the index width of the address space, so it has to be checked to
    // fit 64 bits before it is narrowed.
    if (const auto *GEP = dyn_cast<GEPOperator>(U)) {
      APInt Offset(DL.getIndexSizeInBits(GEP->getPointerAddressSpace()), 0);
      if (GEP->getType()->isVectorTy() || !GEP->accumulateConstantOffset(DL, Offset) ||
          Offset.getSignificantBits() > 64)
        return std::nullopt;
      return Offset.getSExtValue();
    }
    // (rank, lower bound, stride, base, index[, extent]): base plus
    // (index - lower bound) x stride.
    const auto *Call = cast<CallInst>(U);
    if (Call->getType()->isVectorTy() || Call->arg_size() < 5)
      return std::nullopt;
    const auto *Lower = dyn_cast<ConstantInt>(Call->getArgOperand(1));
    const auto *Stride = dyn_cast<ConstantInt>(Call->getArgOperand(2));
    const auto *Index = dyn_cast<ConstantInt>(Call->getArgOperand(4));
    if (!Lower || !Stride || !Index || Lower->getBitWidth() > 64 ||
        Stride->getBitWidth() > 64 || Index->getBitWidth() > 64)
      return std::nullopt;
    // With lower bound 1, stride 8 and index 3 the offset is (3 - 1) * 8 = 16. Either step may
    // overflow on extreme constants, and a wrapped offset would name the wrong field.
    int64_t Distance = 0, Offset = 0;
    if (__builtin_sub_overflow(Index->getSExtValue(), Lower->getSExtValue(), &Distance) ||
        __builtin_mul_overflow(Distance, Stride->getSExtValue(), &Offset))
      return std::nullopt;
    return Offset;
  }
};

bool isFortran(const Function &F) {
  // A function without the attribute yields an empty string and so counts as not Fortran.
  return F.getFnAttribute("zemyx-lang").getValueAsString() == "fortran";
}

/// The library routines that fill a descriptor whose address they get.
bool isDescriptorAllocation(const Function &Callee, const TargetLibraryInfo &TLI) {
  // The library lookup comes first, so a function that merely shares the name but isn't a library
  // routine available on this target is refused.
  LibFunc Func;
  if (!TLI.getLibFunc(Callee, Func) || !TLI.has(Func))
    return false;
  const StringRef Name = Callee.getName();
  return Name == "for_alloc_allocatable_handle" || Name == "for_allocate_handle";
}

// Creates the record on first use. The record lives on the heap, so growth of the map does not
// move it.
DVModsReads &recordAt(DVAccessMap &Map, uint64_t Offset) {
  std::unique_ptr<DVModsReads> &Entry = Map[Offset];
  if (!Entry)
    Entry = std::make_unique<DVModsReads>();
  return *Entry;
}

} // namespace

// Walks the uses of the address with a worklist, carrying the constant byte offset reached so far.
// A use that isn't understood makes the whole result empty, because it might write the descriptor
// unseen. An empty map, in contrast, means that every use was followed and none was an access.
std::optional<DVAccessMap>
DopeVectorConstPropPass::collectDVPropagatbleAccesses(Function *, Value *DV,
                                                      const DataLayout &DL,
                                                      const TargetLibraryInfo &TLI) {
  DVAccessMap Map;
  SmallVector<std::pair<Use *, int64_t>, 16> Work;
  for (Use &U : DV->uses())
    Work.push_back({&U, 0});
  while (!Work.empty()) {
    auto [U, Offset] = Work.pop_back_val();
    User *Usr = U->getUser();
    // An address before the descriptor is none of its fields.
    if (Offset < 0)
      return std::nullopt;
    if (isa<StoreInst>(Usr)) {
      // Storing the address itself lets it escape, after which writes through the copy could not
      // be tracked.
      if (U->getOperandNo() != StoreInst::getPointerOperandIndex())
        return std::nullopt;
      recordAt(Map, Offset).Mods.push_back(U);
      continue;
    }
    if (isa<LoadInst>(Usr)) {
      recordAt(Map, Offset).Reads.push_back(U);
      continue;
    }
    if (GEPOrSubsOperator::classof(Usr)) {
      // The address has to be the base of the computation. Used as an index or another argument,
      // it says nothing about a field.
      if (GEPOrSubsOperator::getPointerOperand(Usr) != U->get())
        return std::nullopt;
      std::optional<int64_t> Step = GEPOrSubsOperator::accumulateConstantOffset(Usr, DL);
      int64_t Next = 0;
      // The steps add up: a getelementptr of 16 bytes followed by one of 8 puts later accesses at
      // offset 24.
      if (!Step || __builtin_add_overflow(Offset, *Step, &Next))
        return std::nullopt;
      for (Use &Further : Usr->uses())
        Work.push_back({&Further, Next});
      continue;
    }
    if (auto *Call = dyn_cast<CallBase>(Usr)) {
      Function *Callee = Call->getCalledFunction();
      if (!Callee)
        return std::nullopt;
      if (Callee->isIntrinsic()) {
        // Region markers don't write the descriptor. Other intrinsics, memcpy and lifetime markers
        // among them, end the walk.
        const StringRef Name = Callee->getName();
        if (Name == "llvm.directive.region.entry" || Name == "llvm.directive.region.exit")
          continue;
        return std::nullopt;
      }
      if (!isDescriptorAllocation(*Callee, TLI))
        return std::nullopt;
      // Filed at offset 0 whatever offset was reached; the position doesn't matter, since a call
      // has no byte range and later counts as touching everything.
      recordAt(Map, 0).Mods.push_back(U);
      continue;
    }
    if (isa<BitCastInst>(Usr) || (isa<BitCastOperator>(Usr))) {
      for (Use &Further : Usr->uses())
        Work.push_back({&Further, Offset});
      continue;
    }
    // Phis, selects, comparisons and whatever else remains end up here.
    return std::nullopt;
  }
  return Map;
}

namespace {

/// The bytes an access covers; nothing for a call, which may write any of
/// the descriptor.
struct ByteRange {
  uint64_t Begin = 0;
  uint64_t End = 0;
  // Ranges are half open, so [0, 8) and [8, 16) don't overlap.
  bool overlaps(const ByteRange &Other) const { return Begin < Other.End && Other.Begin < End; }
};

// An i64 access at offset 16 covers [16, 24).
std::optional<ByteRange> rangeOf(uint64_t Offset, const Use &U, const DataLayout &DL) {
  Type *Ty = nullptr;
  if (auto *Store = dyn_cast<StoreInst>(U.getUser()))
    Ty = Store->getValueOperand()->getType();
  else if (auto *Load = dyn_cast<LoadInst>(U.getUser()))
    Ty = Load->getType();
  if (!Ty || !Ty->isSized())
    return std::nullopt;
  const TypeSize Size = DL.getTypeStoreSize(Ty);
  if (Size.isScalable())
    return std::nullopt;
  return ByteRange{Offset, Offset + Size.getFixedValue()};
}

} // namespace

// Decides for each load whether its bytes can hold just one known constant. The replaced loads and
// the stores stay in place, so the uses recorded in the map remain valid throughout.
bool DopeVectorConstPropPass::propagateAllDVAccesses(const DVAccessMap &Map,
                                                     const DataLayout &DL, DominatorTree &DT) {
  // Every write with its bytes; a call (or an unsized store) covers all.
  struct Write {
    Use *U;
    std::optional<ByteRange> Bytes;
  };
  // Gathered across all offsets before any load is examined, because a store filed under another
  // offset can still reach the loaded bytes: an i64 store at 0 covers an i32 load at 4.
  SmallVector<Write, 16> Writes;
  for (const auto &[Offset, Accesses] : Map)
    for (Use *Mod : Accesses->Mods)
      Writes.push_back({Mod, rangeOf(Offset, *Mod, DL)});

  bool Changed = false;
  for (const auto &[Offset, Accesses] : Map) {
    for (Use *Read : Accesses->Reads) {
      auto *Load = dyn_cast<LoadInst>(Read->getUser());
      if (!Load || Load->isVolatile())
        continue;
      const std::optional<ByteRange> Bytes = rangeOf(Offset, *Read, DL);
      if (!Bytes)
        continue;
      // Exactly one write may touch the loaded bytes, and it must be a
      // store of exactly them.
      const Write *Only = nullptr;
      unsigned Overlapping = 0;
      for (const Write &W : Writes) {
        // A write without a range overlaps every load, so one allocation call on the descriptor
        // blocks all replacements in it.
        if (W.Bytes && !W.Bytes->overlaps(*Bytes))
          continue;
        ++Overlapping;
        Only = &W;
      }
      // An i64 load at 16 passes with one i64 store at 16. An additional i32 store at 20 makes two
      // overlapping writes and the load stays. The count is tested first, which keeps the null
      // pointer of the no-write case from being dereferenced.
      if (Overlapping != 1 || !Only->Bytes || Only->Bytes->Begin != Bytes->Begin ||
          Only->Bytes->End != Bytes->End)
        continue;
      auto *Store = dyn_cast<StoreInst>(Only->U->getUser());
      if (!Store)
        continue;
      // The operand is read at this moment, so a load replaced earlier may already have turned it
      // into a constant.
      auto *Stored = dyn_cast<Constant>(Store->getValueOperand());
      // Equal size isn't enough: a double stored and an i64 loaded differ in type. Dominance makes
      // sure the store has run before the load on every path.
      if (!Stored || Stored->getType() != Load->getType() || !DT.dominates(Store, *Read))
        continue;
      Load->replaceAllUsesWith(Stored);
      Changed = true;
    }
  }
  return Changed;
}

PreservedAnalyses DopeVectorConstPropPass::run(Function &F, FunctionAnalysisManager &FAM) {
  Module &M = *F.getParent();
  // A function pass can only ask for a module analysis that is already cached. Unless the
  // descriptor types were computed beforehand, this is null and the pass leaves the function
  // alone.
  const DopeVectorTypeQueryInfo *Types =
      FAM.getResult<ModuleAnalysisManagerFunctionProxy>(F).getCachedResult<DopeVectorTypeAnalysis>(
          M);
  if (!EarlyDVLocalConstProp || F.isDeclaration() || !isFortran(F) || !Types)
    return PreservedAnalyses::all();
  const DataLayout &DL = M.getDataLayout();
  DominatorTree &DT = FAM.getResult<DominatorTreeAnalysis>(F);
  const TargetLibraryInfo &TLI = FAM.getResult<TargetLibraryAnalysis>(F);
  bool Changed = false;
  // Iterating while replacing is fine here, as no instruction is added or erased.
  for (Instruction &I : instructions(F)) {
    auto *Alloca = dyn_cast<AllocaInst>(&I);
    if (!Alloca || !Types->isDopeVectorType(Alloca->getAllocatedType()))
      continue;
    if (std::optional<DVAccessMap> Map = collectDVPropagatbleAccesses(&F, Alloca, DL, TLI))
      Changed |= propagateAllDVAccesses(*Map, DL, DT);
  }
  if (!Changed)
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  // Only operands change, so the blocks and the dominator tree stay as they were.
  PA.preserveSet<CFGAnalyses>();
  return PA;
}
