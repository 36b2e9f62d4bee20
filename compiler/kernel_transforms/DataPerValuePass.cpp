//===- DataPerValuePass.cpp - Values kept across barriers, and their slots ===//

#include "DataPerValuePass.h"
#include "BarrierRegionInfo.h"
#include "KernelIndirectCallAnalysis.h"
#include "OptimizationDiagInfo.h"
#include "Utils/CompilationUtils.h"
#include "WIRelatedValuePass.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/DepthFirstIterator.h"
#include "llvm/Analysis/CallGraph.h"
#include "llvm/Analysis/DominanceFrontier.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/ModuleSlotTracker.h"
#include "llvm/Support/MathExtras.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

// Decides which values of each function need a place in a buffer record across barriers, and lays
// out that record. The constructor first joins functions into classes sharing one record, then
// sorts each function's values and places its slots, then adds slots for arguments and results of
// synchronising functions, and finally rounds the record sizes. This order is needed: argument
// slots depend on slots already given to call operands, and sizes are final only after the last
// slot. The accessors and printers read the finished tables.
AnalysisKey DataPerValueAnalysis::Key;

namespace {

/// Elements a variable-length alloca of a function without synchronisation
/// is counted with.
constexpr uint64_t AssumedVariableLengthCount = 4096;

// Returned by reference for functions that have no entry, so the accessors can stay const.
const DataPerValue::AllocaVector NoAllocas;
const DataPerValue::InstVector NoInstructions;
const DataPerValue::CrossBarrierUses NoCrossBarrierUses;

uint64_t saturatingMultiply(uint64_t a, uint64_t b) {
  return SaturatingMultiply(a, b);
}

} // namespace

DataPerValue::DataPerValue(Module &M, DataPerBarrier &DPB, WIRelatedValue &WRV,
                           IndirectCallInfo &ICI, CallGraph &CG,
                           FunctionAnalysisManager &FAM)
    : m_dataPerBarrier(DPB), m_wiRelated(WRV), m_indirectCalls(ICI),
      m_module(&M) {
  m_utils.init(&M);
  m_dataLayout = &M.getDataLayout();
  // Classes must be complete before the first slot is placed: records are found through the class
  // leader, and a later join could change the leader and split a record.
  calculateConnectedGraph(M);

  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    // Only functions that synchronise have regions to cross.
    if (!DPB.hasSyncInstruction(&F)) {
      // Without region info no crossing uses are collected, so only allocas and results of the
      // recognised group calls are recorded here.
      runOnFunction(F, nullptr);
      continue;
    }
    auto &DT = FAM.getResult<DominatorTreeAnalysis>(F);
    auto &DF = FAM.getResult<DominanceFrontierAnalysis>(F);
    BarrierRegionInfo RI(&F, &DF, &DT);
    runOnFunction(F, &RI);
  }

  // Runs after all functions have their own slots, because an argument gets one only if some
  // caller's operand has one.
  for (Function *F : sortSyncFunctions(M, CG, m_utils.getAllFunctionsWithSynchronization()))
    markSpecialArguments(F);

  // Zero alignment means that no slot was placed, and alignTo needs a nonzero alignment. Otherwise
  // the size becomes a stride: an end offset of 20 with maximum alignment 16 gives 32.
  for (auto &[leader, record] : m_records)
    record.BufferTotalSize = record.MaxAlignment == 0
                                 ? record.CurrentOffset
                                 : alignTo(record.CurrentOffset, record.MaxAlignment);
  // A function with barriers that calls through pointers may reach fails its
  // group when it is handed no buffer, as by a caller of another program
  // (KernelBarrier): its own callers hand one over even when it keeps
  // nothing there. Kernels are entered by their launches, whose buffer is
  // their own.
  SetVector<Function *> kernels = CompilationUtils::getAllKernels(M);
  for (Function &F : M)
    if (!F.isDeclaration() && DPB.hasSyncInstruction(&F) && !kernels.contains(&F) &&
        m_indirectCalls.isIndirectlyCallable(&F)) {
      SpecialBufferData &record = getSpecialBufferData(&F);
      record.BufferTotalSize = std::max<uint64_t>(record.BufferTotalSize, 1);
    }
}

//===----------------------------------------------------------------------===//
// Classes of functions that share a record
//===----------------------------------------------------------------------===//

SmallVector<CallBase *, 8> DataPerValue::getCallSites(Function *F,
                                                      bool DirectOfType) const {
  // A call that merely passes F as an operand counts too, unless DirectOfType is set; then F must
  // be the callee with its own function type, so that argument positions match. Calls that the
  // indirect call info lists for F are added either way. A call using F twice may appear twice,
  // which the users of this list tolerate.
  SmallVector<CallBase *, 8> sites;
  for (User *user : F->users()) {
    auto *call = dyn_cast<CallBase>(user);
    if (!call)
      continue;
    if (DirectOfType && (call->getCalledOperand() != F ||
                         call->getFunctionType() != F->getFunctionType()))
      continue;
    sites.push_back(call);
  }
  append_range(sites, m_indirectCalls.getIndirectCalls(F));
  return sites;
}

// Every defined function starts in a class of its own. A synchronising function is then joined
// with each function that holds one of its call sites: if g synchronises and f and h call it, all
// three share one record. A callee without synchronisation does not cause a join.
void DataPerValue::calculateConnectedGraph(Module &M) {
  for (Function &F : M)
    if (!F.isDeclaration())
      m_connected.insert(&F);
  for (Function &F : M) {
    if (F.isDeclaration() || !m_dataPerBarrier.hasSyncInstruction(&F))
      continue;
    for (CallBase *call : getCallSites(&F, /*DirectOfType=*/false))
      m_connected.unionSets(&F, call->getFunction());
  }
}

Function *DataPerValue::getLeader(Function *F) {
  return m_connected.getOrInsertLeaderValue(F);
}

// All members of a class advance the same CurrentOffset, so slots of a caller and its
// synchronising callee do not overlap.
DataPerValue::SpecialBufferData &DataPerValue::getSpecialBufferData(Function *F) {
  return m_records[getLeader(F)];
}

//===----------------------------------------------------------------------===//
// Values of one function
//===----------------------------------------------------------------------===//

SmallPtrSet<AllocaInst *, 8>
DataPerValue::collectLeadingDummyRegionAllocas(Function &F) {
  // Applies only when the function opens with a dummy barrier. The allocas up to the next dummy
  // barrier are returned and get no slot from runOnFunction; a real barrier met first makes the
  // result empty, so they are treated like the others.
  SmallPtrSet<AllocaInst *, 8> collected;
  Instruction &first = F.getEntryBlock().front();
  if (!m_utils.isDummyBarrierCall(&first))
    return collected;
  // The opening dummy barrier is skipped, as it would end the scan at once.
  for (Instruction &I : drop_begin(instructions(F))) {
    if (m_utils.isDummyBarrierCall(&I))
      return collected;
    if (m_utils.isBarrierCall(&I))
      return {};
    if (auto *alloca = dyn_cast<AllocaInst>(&I))
      collected.insert(alloca);
  }
  return collected;
}

// Sorts every instruction into at most one list (allocas, special or uniform values) and then
// places the slots. RI is null for a function without synchronisation.
void DataPerValue::runOnFunction(Function &F, BarrierRegionInfo *RI) {
  // Set for the helpers below, which read the current function's synchronisation instructions
  // through this member.
  m_syncInsts = &m_dataPerBarrier.getSyncInstructions(&F);
  SmallPtrSet<AllocaInst *, 8> perGroup = collectLeadingDummyRegionAllocas(F);

  for (Instruction &I : instructions(F)) {
    if (auto *alloca = dyn_cast<AllocaInst>(&I)) {
      // Allocas are kept as memory whether or not a use crosses a barrier, so they skip the
      // crossing test.
      if (!perGroup.contains(alloca))
        m_allocaValues[&F].push_back(alloca);
      continue;
    }
    if (auto *call = dyn_cast<CallInst>(&I)) {
      auto *callee = dyn_cast<Function>(call->getCalledOperand());
      if (callee && callee->getFunctionType() == call->getFunctionType() &&
          !call->getType()->isVoidTy()) {
        // The finalize prefix is removed so that such a call is classed like the function it is
        // named after.
        StringRef name = callee->getName();
        std::string stripped =
            CompilationUtils::hasWorkGroupFinalizePrefix(name)
                ? CompilationUtils::removeWorkGroupFinalizePrefix(name)
                : name.str();
        // Group calls are classed by name alone and skip the crossing test: a uniform one gets no
        // slot, a scan gets one even if its result is used only nearby.
        if (CompilationUtils::isWorkGroupUniform(stripped)) {
          m_uniformValues[&F].push_back(&I);
          continue;
        }
        if (CompilationUtils::isWorkGroupScan(stripped)) {
          m_specialValues[&F].push_back(&I);
          continue;
        }
      }
    }
    // Must come before isSpecialValue, which looks up the crossings recorded here.
    if (RI)
      collectCrossBarrierUses(&I, *RI);
    switch (isSpecialValue(&I, m_wiRelated.isWIRelated(&I))) {
    case Special:
      m_specialValues[&F].push_back(&I);
      break;
    case Uniform:
      m_uniformValues[&F].push_back(&I);
      break;
    case None:
      break;
    }
  }
  calculateOffsets(F);
}

void DataPerValue::collectCrossBarrierUses(Instruction *I, BarrierRegionInfo &RI) {
  if (m_syncInsts->empty())
    return;
  UseSet crossing;
  for (Use &use : I->uses()) {
    if (!crossesBarrier(use, RI))
      continue;
    // A crossing return does not make the value special in this function. It is noted apart, and
    // markSpecialArguments uses it to give the callee's result a slot.
    if (isa<ReturnInst>(use.getUser()))
      m_returnedAcrossBarrier.insert(I);
    else
      crossing.insert(&use);
  }
  // Stored only when not empty, so the presence of an entry means at least one crossing use.
  if (!crossing.empty())
    m_crossBarrierUses[I->getFunction()][I] = std::move(crossing);
}

bool DataPerValue::crossesBarrier(Use &U, BarrierRegionInfo &RI) {
  auto *user = cast<Instruction>(U.getUser());
  BasicBlock *defBlock = cast<Instruction>(U.get())->getParent();
  // A phi reads its operand at the end of the incoming block, so that block counts as the place of
  // use, even when the phi sits in the defining block.
  auto *phi = dyn_cast<PHINode>(user);
  // Synchronisation instructions begin their blocks, so none can lie between a definition and an
  // ordinary use in one block.
  if (!phi && user->getParent() == defBlock)
    return false;
  BasicBlock *useBlock = phi ? phi->getIncomingBlock(U) : user->getParent();
  // Without valid regions the question is answered from the synchronisation instructions and the
  // two blocks. With them, a barrier is crossed when the blocks have different region headers.
  if (!RI.Valid)
    return BarrierUtils::isCrossedByBarrier(*m_syncInsts, useBlock, defBlock);
  return RI.getRegionHeaderFor(defBlock) != RI.getRegionHeaderFor(useBlock);
}

DataPerValue::ValueKind DataPerValue::isSpecialValue(Instruction *I,
                                                     bool IsWIRelated) {
  // A value with no crossing use needs nothing. Otherwise it is special if it is WI-related or its
  // block can reach itself, as in a loop body, and uniform if neither holds.
  auto uses = m_crossBarrierUses.find(I->getFunction());
  if (uses == m_crossBarrierUses.end() || !uses->second.count(I))
    return None;
  if (IsWIRelated || m_dataPerBarrier.getPredecessors(I->getParent())
                         .contains(I->getParent()))
    return Special;
  return Uniform;
}

//===----------------------------------------------------------------------===//
// Record layout
//===----------------------------------------------------------------------===//

void DataPerValue::calculateOffsets(Function &F) {
  // Special values come first, then allocas, each in the order found. Uniform values get no slot.
  // An alloca passes its own alignment, while 0 asks for the preferred alignment of the type.
  SpecialBufferData &record = getSpecialBufferData(&F);
  for (Instruction *V : getSpecialValues(&F))
    m_slots[V] = computeSlot(V, V->getType(), 0, record);
  for (AllocaInst *A : getAllocaValues(&F))
    m_slots[A] =
        computeSlot(A, A->getAllocatedType(), A->getAlign().value(), record);
}

DataPerValue::Slot DataPerValue::computeSlot(Value *V, Type *T,
                                             unsigned Alignment,
                                             SpecialBufferData &R) {
  uint64_t alignment =
      Alignment ? Alignment : m_dataLayout->getPrefTypeAlign(T).value();
  // Sizes are in bits from here until they are divided by 8 at the end.
  TypeSize typeSize = m_dataLayout->getTypeAllocSizeInBits(T);
  // A scalable size counts its known minimum; a synchronising function that
  // keeps one is refused by the barrier transformation.
  uint64_t size = typeSize.getKnownMinValue();
  if (typeSize.isScalable()) {
    Function *F = nullptr;
    if (auto *I = dyn_cast_or_null<Instruction>(V))
      F = I->getFunction();
    else if (auto *A = dyn_cast_or_null<Argument>(V))
      F = A->getParent();
    // F stays null when no value is given, as for a function result; markSpecialArguments makes
    // this check itself in that case.
    if (F && m_dataPerBarrier.hasSyncInstruction(F))
      m_scalableSlots.insert(F);
  }

  // One-bit values take 32 bits per lane, replacing the size and alignment found above. A scalar
  // takes 4 bytes aligned to 4; <3 x i1> takes 96 bits, 12 bytes, aligned to 12 rounded up to 16.
  if (T->getScalarType()->isIntegerTy(1)) {
    if (V)
      m_oneBitValues.insert(V);
    if (auto *vector = dyn_cast<FixedVectorType>(T)) {
      uint64_t lanes = vector->getNumElements();
      alignment = PowerOf2Ceil(std::max<uint64_t>(4 * lanes, 4));
      size = 32 * lanes;
    } else {
      alignment = 4;
      size = 32;
    }
  }

  // Follows the widening above so that the count multiplies the widened element: 10 elements of i1
  // take 320 bits, 40 bytes.
  if (auto *alloca = dyn_cast_or_null<AllocaInst>(V); alloca && alloca->isArrayAllocation()) {
    if (auto *count = dyn_cast<ConstantInt>(alloca->getArraySize())) {
      size = saturatingMultiply(size, count->getZExtValue());
    } else if (m_dataPerBarrier.hasSyncInstruction(alloca->getFunction())) {
      // Refused by the barrier transformation; no count fits a record.
      m_variableLengthAllocas.insert(alloca);
    } else {
      size = saturatingMultiply(size, AssumedVariableLengthCount);
      m_module->getContext().diagnose(OptimizationWarningDiagInfo(
          "VLA has been detected. Its private memory size is set to 4KB. If "
          "the size is not big enough and leads to stack/buffer overflow or "
          "incorrect results, please increase private memory size limit using "
          "env variable CL_CONFIG_CPU_FORCE_PRIVATE_MEM_SIZE"));
    }
  }

  // The record keeps the largest alignment of any slot, which the final rounding of its size
  // relies on.
  R.MaxAlignment = std::max<uint32_t>(R.MaxAlignment, alignment);
  // With CurrentOffset 5, a slot of 4 bytes aligned to 4 lands at 8 and moves CurrentOffset to 12.
  uint64_t offset = alignTo(R.CurrentOffset, alignment);
  uint64_t bytes = size / 8;
  // An end past the 64-bit range is held at the maximum instead of wrapping round to a small
  // offset.
  R.CurrentOffset = bytes > UINT64_MAX - offset ? UINT64_MAX : offset + bytes;
  return {offset, bytes, static_cast<uint32_t>(alignment)};
}

// The value must have been given a slot; uniform values, for example, have none.
uint64_t DataPerValue::getOffset(const Value *V) const {
  auto found = m_slots.find(V);
  assert(found != m_slots.end() && "value without a slot");
  return found->second.Offset;
}

//===----------------------------------------------------------------------===//
// Arguments and results of synchronising functions
//===----------------------------------------------------------------------===//

SmallVector<Function *, 8>
DataPerValue::sortSyncFunctions(Module &M, CallGraph &CG,
                                const BarrierUtils::FuncSet &Funcs) {
  // Depth-first order puts a function after the caller through which a kernel first reaches it. If
  // that caller synchronises, its own argument slots are then already known when it passes an
  // argument on.
  SetVector<Function *> sorted;
  for (Function *kernel : SYCLKernelMetadataAPI::KernelList(&M).getList()) {
    if (!kernel)
      continue;
    for (CallGraphNode *node : depth_first(CG[kernel])) {
      Function *F = node->getFunction();
      if (F && !F->isDeclaration() && Funcs.contains(F))
        sorted.insert(F);
    }
  }
  // Adds the functions that no listed kernel reaches; those already present keep their place.
  sorted.insert(Funcs.begin(), Funcs.end());
  return SmallVector<Function *, 8>(sorted.begin(), sorted.end());
}

void DataPerValue::markSpecialArguments(Function *F) {
  bool returnsValue = !F->getReturnType()->isVoidTy();
  unsigned count = F->arg_size() + (returnsValue ? 1 : 0);
  if (count == 0)
    return;
  // One flag per argument, plus a last one for a result: two arguments and a non-void result give
  // three flags, with the result at index 2.
  SmallVector<bool, 8> flags(count, false);
  // One call site is enough to set a flag, and the slot then serves all of them.
  for (CallBase *call : getCallSites(F, /*DirectOfType=*/true)) {
    // Bounded by both counts, since a call may have more or fewer operands than F has arguments.
    for (unsigned i = 0; i < F->arg_size() && i < call->arg_size(); ++i)
      if (!m_slots.empty() && hasOffset(call->getArgOperand(i)))
        flags[i] = true;
    // The result needs a slot if the caller keeps the call's value in one, or returns that value
    // across a barrier.
    if (returnsValue &&
        (hasOffset(call) || m_returnedAcrossBarrier.contains(call)))
      flags[count - 1] = true;
  }
  SpecialBufferData &record = getSpecialBufferData(F);
  for (Argument &arg : F->args())
    if (flags[arg.getArgNo()])
      m_slots[&arg] = computeSlot(&arg, arg.getType(), 0, record);
  if (returnsValue && flags[count - 1]) {
    if (m_dataLayout->getTypeAllocSize(F->getReturnType()).isScalable())
      m_scalableSlots.insert(F);
    // The function itself is the key of its result's slot, so it cannot clash with an argument or
    // instruction.
    m_slots[F] = computeSlot(nullptr, F->getReturnType(), 0, record);
  }
}

//===----------------------------------------------------------------------===//
// Accessors and printing
//===----------------------------------------------------------------------===//

const DataPerValue::AllocaVector &DataPerValue::getAllocaValues(Function *F) const {
  auto found = m_allocaValues.find(F);
  return found == m_allocaValues.end() ? NoAllocas : found->second;
}

const DataPerValue::InstVector &DataPerValue::getSpecialValues(Function *F) const {
  auto found = m_specialValues.find(F);
  return found == m_specialValues.end() ? NoInstructions : found->second;
}

const DataPerValue::InstVector &DataPerValue::getUniformValues(Function *F) const {
  auto found = m_uniformValues.find(F);
  return found == m_uniformValues.end() ? NoInstructions : found->second;
}

const DataPerValue::CrossBarrierUses &
DataPerValue::getCrossBarrierUses(Function *F) const {
  auto found = m_crossBarrierUses.find(F);
  return found == m_crossBarrierUses.end() ? NoCrossBarrierUses : found->second;
}

void DataPerValue::print(raw_ostream &OS) const {
  OS << "DataPerValue\n";
  // One tracker serves the whole print, so unnamed values are not renumbered for each operand.
  ModuleSlotTracker slots(m_module);
  auto printValue = [&](const Value *V) {
    V->printAsOperand(OS, false, slots);
  };
  auto printSlot = [&](const Value *V) {
    auto found = m_slots.find(V);
    // Values without a slot print just their name.
    if (found == m_slots.end())
      return;
    const Slot &slot = found->second;
    OS << " offset " << slot.Offset << " size " << slot.Size << " align "
       << slot.Alignment;
    if (isOneBitValue(V))
      OS << " one-bit";
  };

  for (Function &F : *m_module) {
    if (F.isDeclaration())
      continue;
    OS << "function " << F.getName() << '\n';
    for (Instruction *V : getSpecialValues(&F)) {
      OS << "  special ";
      printValue(V);
      printSlot(V);
      OS << '\n';
    }
    for (AllocaInst *A : getAllocaValues(&F)) {
      OS << "  alloca ";
      printValue(A);
      printSlot(A);
      OS << '\n';
    }
    for (Instruction *V : getUniformValues(&F)) {
      OS << "  uniform ";
      printValue(V);
      OS << '\n';
    }
    for (Argument &arg : F.args())
      if (hasOffset(&arg)) {
        OS << "  argument ";
        printValue(&arg);
        printSlot(&arg);
        OS << '\n';
      }
    if (hasOffset(&F)) {
      OS << "  return value";
      printSlot(&F);
      OS << '\n';
    }
    for (const auto &[I, uses] : getCrossBarrierUses(&F)) {
      OS << "  crossing ";
      printValue(I);
      OS << " used by:";
      for (Use *use : uses) {
        OS << "\n   ";
        use->getUser()->print(OS, slots);
      }
      OS << '\n';
    }
    // This set covers the whole module, so it is filtered by function here.
    for (Instruction *I : m_returnedAcrossBarrier)
      if (I->getFunction() == &F) {
        OS << "  returned across barrier ";
        printValue(I);
        OS << '\n';
      }
  }

  for (const auto &[leader, record] : m_records) {
    OS << "record of";
    // Members are found by comparing leaders; the contains test comes first because getLeaderValue
    // expects a known member.
    for (Function &F : *m_module)
      if (!F.isDeclaration() && m_connected.contains(&F) &&
          m_connected.getLeaderValue(&F) == leader)
        OS << ' ' << F.getName();
    OS << ": stride " << record.BufferTotalSize << " max align "
       << record.MaxAlignment << '\n';
  }
}

// The result also falls with either analysis it was built from, even if it was itself marked as
// preserved.
bool DataPerValue::invalidate(Module &M, const PreservedAnalyses &PA,
                              ModuleAnalysisManager::Invalidator &Inv) {
  auto checker = PA.getChecker<DataPerValueAnalysis>();
  return !(checker.preserved() ||
           checker.preservedSet<AllAnalysesOn<Module>>()) ||
         Inv.invalidate<DataPerBarrierAnalysis>(M, PA) ||
         Inv.invalidate<WIRelatedValueAnalysis>(M, PA);
}

DataPerValue DataPerValueAnalysis::run(Module &M, ModuleAnalysisManager &MAM) {
  auto &FAM = MAM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager();
  return DataPerValue(M, MAM.getResult<DataPerBarrierAnalysis>(M),
                      MAM.getResult<WIRelatedValueAnalysis>(M),
                      MAM.getResult<KernelIndirectCallAnalysis>(M),
                      MAM.getResult<CallGraphAnalysis>(M), FAM);
}

PreservedAnalyses DataPerValuePrinter::run(Module &M, ModuleAnalysisManager &MAM) {
  MAM.getResult<DataPerValueAnalysis>(M).print(m_os);
  // The regions the crossings were decided by.
  DataPerBarrier &DPB = MAM.getResult<DataPerBarrierAnalysis>(M);
  auto &FAM = MAM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager();
  for (Function &F : M) {
    if (F.isDeclaration() || !DPB.hasSyncInstruction(&F))
      continue;
    m_os << "regions of " << F.getName() << '\n';
    // The regions are built again for printing, since the constructor's were local to its loop.
    BarrierRegionInfo(&F, &FAM.getResult<DominanceFrontierAnalysis>(F),
                      &FAM.getResult<DominatorTreeAnalysis>(F))
        .print(m_os);
  }
  return PreservedAnalyses::all();
}
