//===- LoopDynamicPeeling.cpp - Peel counts for aligned vector loops ------===//

#include "LoopDynamicPeeling.h"
#include "Utils/CompilationUtils.h"

#include "llvm/ADT/SetVector.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/MathExtras.h"
#include "llvm/Transforms/Utils/ValueMapper.h"

using namespace llvm;

namespace {

/// The first load or store of `Block` that carries the preferred alignment.
Instruction *findMarkedAccess(BasicBlock &Block) {
  for (Instruction &I : Block)
    if ((isa<LoadInst>(I) || isa<StoreInst>(I)) &&
        I.getMetadata(LoopDynamicPeeling::PreferredAlignmentMD))
      return &I;
  return nullptr;
}

enum class IdQuery { None, Global, Local };

/// Which id query of `Dim` `I` is; None for anything else, and for a query of
/// another or an unknown dimension (`Other` is then set).
IdQuery idQueryOf(const Instruction &I, unsigned Dim, bool &Other) {
  const auto *call = dyn_cast<CallInst>(&I);
  const Function *callee = call ? call->getCalledFunction() : nullptr;
  if (!callee)
    return IdQuery::None;
  StringRef name = callee->getName();
  IdQuery kind = name == CompilationUtils::mangledGetGID()   ? IdQuery::Global
                 : name == CompilationUtils::mangledGetLID() ? IdQuery::Local
                                                             : IdQuery::None;
  if (kind == IdQuery::None)
    return kind;
  const auto *dim = call->arg_size() == 1 ? dyn_cast<ConstantInt>(call->getArgOperand(0)) : nullptr;
  if (!dim || dim->getValue() != Dim) {
    Other = true;
    return IdQuery::None;
  }
  return kind;
}

/// Collects the instructions `Address` is computed from, operands first;
/// false unless each can be evaluated once before the loops: id queries of
/// `Dim` (leaves) and side-effect-free computations of them, of arguments
/// and of constants.
bool collectAddressComputation(Instruction *Address, unsigned Dim,
                               SetVector<Instruction *> &PostOrder) {
  SmallVector<std::pair<Instruction *, bool>, 16> work{{Address, false}};
  SmallPtrSet<Instruction *, 16> entered;
  while (!work.empty()) {
    auto [I, operandsDone] = work.pop_back_val();
    if (operandsDone) {
      PostOrder.insert(I);
      continue;
    }
    if (!entered.insert(I).second)
      continue;
    bool otherDimension = false;
    IdQuery query = idQueryOf(*I, Dim, otherDimension);
    if (otherDimension)
      return false;
    if (query != IdQuery::None) {
      PostOrder.insert(I);
      continue;
    }
    // A PHI or memory has a value only inside the loops; a call or a
    // trapping operation must not run where the body would not.
    if (isa<PHINode>(I) || isa<AllocaInst>(I) || isa<CallBase>(I) ||
        I->mayReadOrWriteMemory() || I->mayHaveSideEffects() ||
        !isSafeToSpeculativelyExecute(I))
      return false;
    work.push_back({I, true});
    for (Value *operand : I->operands())
      if (auto *inst = dyn_cast<Instruction>(operand); inst && !entered.contains(inst))
        work.push_back({inst, false});
  }
  return true;
}

} // namespace

std::pair<Value *, bool> LoopDynamicPeeling::computePeelCount(
    BasicBlock &Entry, BasicBlock &VectorEntry, ArrayRef<Value *> InitGids,
    function_ref<Value *(unsigned)> GetBaseGID, Value *LoopSize, unsigned VectorDim,
    unsigned VF) {
  Instruction *access = findMarkedAccess(VectorEntry);
  if (!access)
    return {nullptr, false};
  const std::pair<Value *, bool> refused{nullptr, true};

  const DataLayout &DL = Entry.getModule()->getDataLayout();
  Type *accessType = isa<LoadInst>(access) ? access->getType()
                                           : cast<StoreInst>(access)->getValueOperand()->getType();
  auto *vectorType = dyn_cast<FixedVectorType>(accessType);
  if (!vectorType || VectorDim >= InitGids.size() || !InitGids[VectorDim])
    return refused;
  // The count is in elements, one a work-item: the wide access of a vector
  // each work-item reads or writes moves by more than one element an id.
  if (vectorType->getNumElements() != VF)
    return refused;
  const uint64_t elementSize = DL.getTypeAllocSize(vectorType->getElementType()).getFixedValue();
  MDNode *mark = access->getMetadata(PreferredAlignmentMD);
  ConstantInt *preferred =
      mark->getNumOperands() ? mdconst::dyn_extract<ConstantInt>(mark->getOperand(0)) : nullptr;
  // Below or at the element size no number of elements reaches the
  // alignment; past 2^32 LLVM has no such alignment.
  if (!preferred || preferred->getValue().getActiveBits() > 33 || !isPowerOf2_64(elementSize))
    return refused;
  const uint64_t alignment = preferred->getZExtValue();
  if (!isPowerOf2_64(alignment) || alignment <= elementSize || alignment > (uint64_t(1) << 32))
    return refused;
  // Peeling whole elements can only align an address that is a multiple of
  // the element size; the access must promise that much.
  if (getLoadStoreAlignment(access).value() < elementSize)
    return refused;

  Value *address = getLoadStorePointerOperand(access);
  IRBuilder<> builder(&Entry);
  if (auto *addressInst = dyn_cast<Instruction>(address)) {
    SetVector<Instruction *> postOrder;
    if (!collectAddressComputation(addressInst, VectorDim, postOrder))
      return refused;
    for (Instruction *I : postOrder)
      if (bool other = false; idQueryOf(*I, VectorDim, other) != IdQuery::None &&
                              I->getType() != InitGids[VectorDim]->getType())
        return refused;

    // The address of the work-group's first work-item, rebuilt in the entry.
    ValueToValueMapTy map;
    SmallVector<Instruction *, 16> clones;
    Value *firstLocalId = nullptr;
    for (Instruction *I : postOrder) {
      bool other = false;
      switch (idQueryOf(*I, VectorDim, other)) {
      case IdQuery::Global:
        map[I] = InitGids[VectorDim];
        break;
      case IdQuery::Local:
        // The first id the loops run need not be the group's first one
        // (a lower-bound guard moved into the boundaries).
        if (!firstLocalId)
          firstLocalId = builder.CreateSub(InitGids[VectorDim], GetBaseGID(VectorDim),
                                           "peel.first.lid");
        map[I] = firstLocalId;
        break;
      case IdQuery::None: {
        Instruction *clone = I->clone();
        clone->insertInto(&Entry, Entry.end());
        clone->takeName(I);
        map[I] = clone;
        clones.push_back(clone);
        break;
      }
      }
    }
    for (Instruction *clone : clones)
      RemapInstruction(clone, map, RF_NoModuleLevelChanges | RF_IgnoreMissingLocals);
    address = map[addressInst];
  }

  // Every vector iteration moves the access by VF elements: the first one's
  // alignment holds for all of them only up to that many bytes.
  const uint64_t kept = std::min<uint64_t>(alignment, uint64_t(VF) * elementSize);
  if (kept > getLoadStoreAlignment(access).value()) {
    if (auto *load = dyn_cast<LoadInst>(access))
      load->setAlignment(Align(kept));
    else
      cast<StoreInst>(access)->setAlignment(Align(kept));
  }

  IntegerType *intPtrTy = DL.getIntPtrType(Entry.getContext(), 0);
  const unsigned elementShift = Log2_64(elementSize);
  // With a power-of-two element size the elements up to the next aligned
  // address are minus the element index modulo alignment / element size.
  const uint64_t elementsPerUnit = alignment / elementSize;
  Value *ptr2int = builder.CreatePtrToInt(address, intPtrTy, "peel.ptr2int");
  Value *quotient = builder.CreateAShr(ptr2int, elementShift, "peel.quotient");
  Value *scaled = builder.CreateMul(quotient, ConstantInt::get(intPtrTy, elementsPerUnit - 1),
                                    "peel.quotient.multiplier");
  Value *count = builder.CreateAnd(scaled, elementsPerUnit - 1, "peel.count.dynamic");
  Value *misaligned = builder.CreateAnd(ptr2int, elementSize - 1, "peel.ptr2int.and.req.align");
  Value *aligned = builder.CreateICmpEQ(misaligned, ConstantInt::get(intPtrTy, 0),
                                        "peel.ptr2int.req.aligned");
  Value *size = builder.CreateSelect(aligned, count, ConstantInt::get(intPtrTy, 0), "peel.size");
  if (size->getType() != LoopSize->getType())
    size = builder.CreateZExtOrTrunc(size, LoopSize->getType());
  Value *actual = builder.CreateBinaryIntrinsic(Intrinsic::umin, LoopSize, size, nullptr,
                                                "peel.actual.size");
  return {actual, true};
}
