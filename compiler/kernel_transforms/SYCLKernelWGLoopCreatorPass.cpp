//===- SYCLKernelWGLoopCreatorPass.cpp - Work-group loops of kernels ------===//

#include "SYCLKernelWGLoopCreatorPass.h"
#include "KernelIndirectCallAnalysis.h"
#include "LoopDynamicPeeling.h"
#include "OptimizationDiagInfo.h"
#include "ResolveVarTIDCallPass.h"
#include "Utils/CompilationUtils.h"
#include "Utils/LoopUtils.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/DepthFirstIterator.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/CallGraph.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/OptimizationRemarkEmitter.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/MathExtras.h"
#include "llvm/Transforms/Utils/Cloning.h"

#include <array>
#include <cstring>

using namespace llvm;
using namespace llvm::SYCLKernelMetadataAPI;

namespace {

constexpr const char *PassName = "sycl-kernel-wgloop-creator";
constexpr unsigned MaxDims = 3;

using TIDCallsMap = DenseMap<Function *, CompilationUtils::TIDCallsPerDim>;

/// What one loop nest consists of.
struct LoopRegion {
  /// The block to branch to.
  BasicBlock *First;
  /// The outermost loop header; null without loops.
  BasicBlock *Header;
  /// The block to branch from when the nest is done.
  BasicBlock *Last;
  /// The induction variable of the vectorisation dimension's loop.
  PHINode *VectorDimIndVar;
};

class WGLoopCreatorImpl {
public:
  WGLoopCreatorImpl(Module &M, IndirectCallInfo *ICI,
                    function_ref<OptimizationRemarkEmitter &(Function &)> GetORE,
                    bool ThreadLocalIds)
      : m_module(M), m_context(M.getContext()), m_builder(M.getContext()),
        m_ici(ICI), m_getORE(GetORE), m_threadLocalIds(ThreadLocalIds) {}

  bool run();

private:
  // Ids in functions that are not inlined into kernels.
  bool processTIDInNotInlinedFuncs();
  SmallVector<Instruction *, 8>
  findTIDCallsInNotInlinedFuncs(const LoopUtils::FuncSet &Excluded);
  /// True when a function or call was re-signed.
  bool patchNotInlinedFuncs(const LoopUtils::FuncSet &Excluded,
                            const SmallVector<Instruction *, 8> &Calls);
  void fixTIDCallInNotInlinedFuncs(const SmallVector<Instruction *, 8> &Calls);
  /// `Readers` and their callers, transitively, may read memory.
  void allowReadingIds(ArrayRef<Function *> Readers);

  // One kernel.
  void processFunction(Function *K, Function *V, Function *M, unsigned VF);
  void createEECall();
  void getLoopsBoundaries();
  void initializeImplicitGID();
  using GidArray = std::array<Value *, MaxDims>;
  LoopRegion addWGLoops(BasicBlock *BodyEntry, bool VectorStep, ReturnInst *Ret,
                        CompilationUtils::TIDCallsPerDim &GlobalIds,
                        CompilationUtils::TIDCallsPerDim &LocalIds, const GidArray &InitGids,
                        const GidArray &MaxGids, Value *VectorDimStep = nullptr);
  LoopRegion createScalarLoops();
  LoopRegion createMaskedLoop();
  // Vector variants.
  /// Ids to run before the vector loop (null without peeling), vector
  /// iterations, ids left for the remainder, the first id of the vector
  /// loop when peeling, and the first id after the vector iterations.
  /// `Wraps` (null for a kernel with sub-groups) holds for a group whose
  /// ids of the vectorisation dimension pass a multiple of 2^31 at a lane
  /// other than the first of a vector step: a 32-bit id, signed or not,
  /// wraps between two lanes there, and a vector access that takes its
  /// base from the first lane would miss every lane after the wrap. Such a
  /// group has no vector iterations; its masked body steps by one id with
  /// the first lane alone.
  struct LoopBoundaries {
    Value *PeelCount;
    Value *VectorSize;
    Value *ScalarSize;
    Value *PeelEnd;
    Value *VectorEnd;
    Value *Wraps;
  };
  /// The `Wraps` of a group of `Size` ids from `Initial` whose runs
  /// stepping by the width start at `Starts` (their starts or-ed together);
  /// null with sub-groups.
  Value *getWrapGuard(Value *Initial, Value *Size, Value *Starts);
  /// The masked body's step in the vectorisation dimension: the width, or
  /// 1 in a group where `LB.Wraps` holds.
  Value *getMaskedStep(const LoopBoundaries &LB);
  /// `Count` lanes on, or the first lane alone where `LB.Wraps` holds.
  Value *getMaskedLanes(const LoopBoundaries &LB, Value *Count, IRBuilder<> &Builder);
  BasicBlock *inlineVectorFunction(BasicBlock *BodyEntry);
  LoopBoundaries getVectorLoopBoundaries(BasicBlock *VectorEntry, Value *Initial, Value *Size);
  LoopRegion createVectorAndRemainderLoops();
  LoopRegion createVectorAndMaskedRemainderLoops();
  /// The remainder body runs first over the peeled ids, then the vector
  /// body, then the remainder body again over the ids left.
  LoopRegion createPeelAndVectorAndRemainderLoops(BasicBlock *VectorEntry,
                                                  const LoopBoundaries &LB);
  /// The nest of the vector body, then the one of `Remainder` (over the ids
  /// the vector loop leaves); sets m_remainderHead.
  std::pair<LoopRegion, LoopRegion> createVectorNests(BasicBlock *VectorEntry,
                                                      const LoopBoundaries &LB,
                                                      BasicBlock *Remainder,
                                                      bool MaskedRemainder);
  void markRemainderUnrolled();
  /// The mask parameter of the masked kernel becomes `Mask`, converted to
  /// the parameter's type.
  void replaceMaskParameter(Value *Mask, IRBuilder<> &Builder);
  void handleUniformEE();
  /// In a group where `m_idsWrap` holds, each work-item of the target's
  /// body first asks the id guard whether it passes the kernel's exits.
  void addIdGuardCheck();
  void moveMaskedKernelIntoScalar();
  /// "base.gid.dim" + d in "entry", made on first need.
  Value *getBaseGID(unsigned Dim);
  void createLIDPHI(Value *InitialLocalId, BasicBlock *Header,
                    BasicBlock *Latch, BasicBlock *PreHeader, Value *Step,
                    const std::string &Prefix, unsigned Dim);

  Module &m_module;
  LLVMContext &m_context;
  IRBuilder<> m_builder;
  IndirectCallInfo *m_ici;
  function_ref<OptimizationRemarkEmitter &(Function &)> m_getORE;

  IntegerType *m_indTy = nullptr;
  ArrayType *m_localIdsTy = nullptr;
  /// The local ids live in m_tlsLocalIds, not in arrays passed to callees.
  bool m_threadLocalIds = false;
  GlobalVariable *m_tlsLocalIds = nullptr;
  SetVector<Function *> m_kernels;
  DenseMap<Function *, ReturnInst *> m_returns;
  TIDCallsMap m_globalIdCalls;
  TIDCallsMap m_localIdCalls;

  // The kernel being processed.
  Function *m_kernel = nullptr;
  Function *m_vectorKernel = nullptr;
  Function *m_maskedKernel = nullptr;
  /// The vector body moved into the target: its return and id calls.
  ReturnInst *m_vectorReturn = nullptr;
  CompilationUtils::TIDCallsPerDim m_vectorGlobalIds, m_vectorLocalIds;
  BasicBlock *m_remainderHead = nullptr;
  Function *m_target = nullptr;
  unsigned m_vectorFactor = 0;
  unsigned m_vectorDim = 0;
  unsigned m_numDims = MaxDims;
  bool m_hasSubGroups = false;
  BasicBlock *m_entry = nullptr;
  BasicBlock *m_bodyEntry = nullptr;
  BasicBlock *m_exit = nullptr;
  ReturnInst *m_return = nullptr;
  CallInst *m_eeCall = nullptr;
  /// The kernel's id guard, and whether this group's ids in a dimension
  /// the guard narrows reach 2^31; both null without a guard. Such a group
  /// runs its whole range with no vector steps, and the guard decides for
  /// each work-item: the boundaries hold only for ids below 2^31.
  Function *m_idGuard = nullptr;
  Value *m_idsWrap = nullptr;
  std::array<Value *, MaxDims> m_initGids{};
  std::array<Value *, MaxDims> m_loopSizes{};
  std::array<Value *, MaxDims> m_maxGids{};
  std::array<Value *, MaxDims> m_baseGids{};
  std::array<Value *, MaxDims> m_localIds{};
};

/// The work-group loops close over one return of the kernel: any other
/// would leave the whole group after one work-item. Nothing merges the
/// returns before this pass at O0 or in optnone kernels, so a kernel with
/// several gets one block they all branch to. The kernel's one return, or
/// null when it has none.
static ReturnInst *unifyReturns(Function &F) {
  SmallVector<ReturnInst *, 4> returns;
  for (BasicBlock &block : F)
    if (auto *ret = dyn_cast<ReturnInst>(block.getTerminator()))
      returns.push_back(ret);
  if (returns.size() <= 1 || !F.getReturnType()->isVoidTy())
    return returns.empty() ? nullptr : returns.front();
  BasicBlock *unified = BasicBlock::Create(F.getContext(), "unified.return", &F);
  ReturnInst *ret = ReturnInst::Create(F.getContext(), unified);
  ret->setDebugLoc(returns.front()->getDebugLoc());
  for (ReturnInst *old : returns) {
    BranchInst::Create(unified, old->getParent())->setDebugLoc(old->getDebugLoc());
    old->eraseFromParent();
  }
  return ret;
}

bool WGLoopCreatorImpl::run() {
  m_kernels = CompilationUtils::getAllKernels(m_module);
  for (Function *F : m_kernels) {
    if (F->isDeclaration())
      continue;
    if (ReturnInst *ret = unifyReturns(*F))
      m_returns[F] = ret;
  }

  m_indTy = LoopUtils::getIndTy(&m_module);
  m_localIdsTy = ArrayType::get(m_indTy, MaxDims);
  bool changed = false;
  if (m_threadLocalIds) {
    m_tlsLocalIds = new GlobalVariable(
        m_module, m_localIdsTy, /*isConstant=*/false,
        GlobalValue::InternalLinkage, UndefValue::get(m_localIdsTy),
        CompilationUtils::getTLSLocalIdsName(), nullptr,
        GlobalValue::GeneralDynamicTLSModel);
    m_tlsLocalIds->setAlignment(
        m_module.getDataLayout().getPreferredAlign(m_tlsLocalIds));
    changed = true;
  }

  changed |= processTIDInNotInlinedFuncs();

  m_globalIdCalls = CompilationUtils::getTIDCallsInFuncs(
      m_module, CompilationUtils::mangledGetGID(), m_kernels);
  m_localIdCalls = CompilationUtils::getTIDCallsInFuncs(
      m_module, CompilationUtils::mangledGetLID(), m_kernels);

  for (Function *K : KernelList(&m_module).getList()) {
    if (!K || K->isDeclaration() || !K->getReturnType()->isVoidTy())
      continue;
    KernelInternalMetadataAPI internal(K);
    if (!internal.NoBarrierPath.hasValue() || !internal.NoBarrierPath.get())
      continue;
    Function *V = internal.VectorizedKernel.get();
    Function *M = internal.VectorizedMaskedKernel.get();
    if (V && (V == K || V->isDeclaration()))
      V = nullptr;
    if (M && (M == K || M->isDeclaration()))
      M = nullptr;
    Function *W = V ? V : M;
    unsigned VF = 0;
    if (W) {
      KernelInternalMetadataAPI variant(W);
      VF = variant.VectorizedWidth.hasValue() ? variant.VectorizedWidth.get() : 0;
      internal.VectorizedKernel.set(nullptr);
      internal.VectorizedWidth.set(VF);
      if (variant.VectorizationDimension.hasValue())
        internal.VectorizationDimension.set(variant.VectorizationDimension.get());
      if (variant.CanUniteWorkgroups.hasValue())
        internal.CanUniteWorkgroups.set(variant.CanUniteWorkgroups.get());
      int dims = internal.MaxWGDimensions.hasValue() ? internal.MaxWGDimensions.get() : 1;
      // The vector body takes the kernel's parameters; the masked one adds
      // its lane mask of VF integers.
      auto maskedFits = [&](Function *F) {
        if (F->arg_size() != K->arg_size() + 1 || !F->getReturnType()->isVoidTy())
          return false;
        for (unsigned i = 0; i < K->arg_size(); ++i)
          if (F->getArg(i)->getType() != K->getArg(i)->getType())
            return false;
        auto *mask = dyn_cast<FixedVectorType>(F->getArg(K->arg_size())->getType());
        return mask && mask->getElementType()->isIntegerTy() && mask->getNumElements() == VF;
      };
      if (!isPowerOf2_32(VF) || VF > 64 || dims == 0 ||
          (V && V->getFunctionType() != K->getFunctionType()) || (M && !maskedFits(M))) {
        // No width the loops can step by, nothing to loop over, or a body
        // that does not take the kernel's arguments: the scalar kernel runs
        // every work-item and the variants go.
        m_context.diagnose(OptimizationWarningDiagInfo(
            "Function \"" + K->getName() +
            "\": its vector variant is not used; the kernel runs scalar"));
        internal.VectorizedWidth.set(1);
        internal.VectorizedMaskedKernel.set(nullptr);
        for (Function *unused : {V, M})
          if (unused && unused->use_empty())
            unused->eraseFromParent();
        V = M = nullptr;
        VF = 0;
      }
    }
    processFunction(K, V, M, VF);
    changed = true;
  }
  return changed;
}

//===----------------------------------------------------------------------===//
// Ids in functions that are not inlined
//===----------------------------------------------------------------------===//

bool WGLoopCreatorImpl::processTIDInNotInlinedFuncs() {
  LoopUtils::FuncSet excluded;
  LoopUtils::fillFuncUsersSet(
      CompilationUtils::getAllSyncBuiltinsDecls(m_module, /*WorkGroupForm=*/true),
      excluded);
  excluded.insert(m_kernels.begin(), m_kernels.end());

  SmallVector<Instruction *, 8> calls = findTIDCallsInNotInlinedFuncs(excluded);
  // Functions called through pointers take the local ids even when nothing
  // here reads them: the caller may be another program's.
  bool changed = !m_threadLocalIds && patchNotInlinedFuncs(excluded, calls);
  if (calls.empty())
    return changed;
  fixTIDCallInNotInlinedFuncs(calls);
  return true;
}

SmallVector<Instruction *, 8> WGLoopCreatorImpl::findTIDCallsInNotInlinedFuncs(
    const LoopUtils::FuncSet &Excluded) {
  SmallVector<Instruction *, 8> candidates;
  for (const std::string &name :
       {CompilationUtils::mangledGetLID(), CompilationUtils::mangledGetGID()})
    for (CallInst *call : CompilationUtils::getCallInstUsersOfFunc(m_module, name)) {
      auto *dim = call->arg_size() == 1
                      ? dyn_cast<ConstantInt>(call->getArgOperand(0))
                      : nullptr;
      if (!Excluded.contains(call->getFunction()) && dim && dim->getValue().ult(MaxDims))
        candidates.push_back(call);
    }
  if (candidates.empty())
    return {};

  CallGraph CG(m_module);
  SmallPtrSet<Function *, 16> fromBarrierFree, fromBarrier;
  for (Function *kernel : m_kernels) {
    KernelInternalMetadataAPI internal(kernel);
    bool barrierFree = internal.NoBarrierPath.hasValue() && internal.NoBarrierPath.get();
    for (CallGraphNode *node : depth_first(CG[kernel]))
      if (Function *F = node->getFunction())
        (barrierFree ? fromBarrierFree : fromBarrier).insert(F);
  }
  SmallVector<Instruction *, 8> selected, others;
  for (Instruction *call : candidates) {
    Function *F = call->getFunction();
    if (fromBarrierFree.contains(F))
      selected.push_back(call);
    else if (!fromBarrier.contains(F))
      others.push_back(call);
  }
  selected.append(others.begin(), others.end());
  return selected;
}

bool WGLoopCreatorImpl::patchNotInlinedFuncs(
    const LoopUtils::FuncSet &Excluded, const SmallVector<Instruction *, 8> &Calls) {
  struct CallerIds {
    AllocaInst *Array;
    std::array<Value *, MaxDims> Elements;
  };
  DenseMap<Function *, CallerIds> callers;
  const std::string getLocalId = CompilationUtils::mangledGetLID();

  auto argumentFor = [&](CallInst *Call) -> Value * {
    Function *F = Call->getFunction();
    auto found = callers.find(F);
    if (found == callers.end()) {
      IRBuilder<> entry(&*F->getEntryBlock().getFirstInsertionPt());
      CallerIds ids;
      ids.Array = entry.CreateAlloca(m_localIdsTy, nullptr, "local.ids");
      for (unsigned d = 0; d < MaxDims; ++d)
        ids.Elements[d] = entry.CreateInBoundsGEP(
            m_localIdsTy, ids.Array, {entry.getInt64(0), entry.getInt32(d)},
            "local.id" + Twine(d));
      found = callers.try_emplace(F, ids).first;
    }
    KernelInternalMetadataAPI internal(F);
    unsigned dims = internal.MaxWGDimensions.hasValue()
                        ? std::min<unsigned>(internal.MaxWGDimensions.get(), MaxDims)
                        : MaxDims;
    IRBuilder<> builder(Call);
    for (unsigned d = 0; d < MaxDims; ++d) {
      // Dimensions the kernel does not loop over have local id 0.
      Value *id = d < dims ? static_cast<Value *>(LoopUtils::getWICall(
                                 &m_module, getLocalId, m_indTy, d, builder,
                                 "lid" + Twine(d)))
                           : ConstantInt::get(m_indTy, 0);
      builder.CreateStore(id, found->second.Elements[d]);
    }
    return found->second.Array;
  };

  DenseMap<Function *, Value *> newArgs;
  return CompilationUtils::patchNotInlinedTIDUserFunc(
      m_module, m_ici, m_builder, Excluded, Calls, newArgs,
      PointerType::get(m_context, 0), argumentFor, /*PointerCallForm=*/true);
}

void WGLoopCreatorImpl::fixTIDCallInNotInlinedFuncs(
    const SmallVector<Instruction *, 8> &Calls) {
  struct Slots {
    /// Where the prologue grows: before the function's first instruction.
    Instruction *InsertBefore = nullptr;
    std::array<AllocaInst *, MaxDims> LocalIdSlot{};
    std::array<Value *, MaxDims> LocalId{};
    std::array<AllocaInst *, MaxDims> GlobalIdSlot{};
  };
  DenseMap<Function *, Slots> slots;
  SmallVector<Function *, 8> order;

  auto prologue = [&](Function *F) -> Slots & {
    auto [it, inserted] = slots.try_emplace(F);
    if (inserted) {
      it->second.InsertBefore = &*F->getEntryBlock().getFirstInsertionPt();
      order.push_back(F);
    }
    return it->second;
  };
  auto localId = [&](Function *F, unsigned d) -> std::pair<AllocaInst *, Value *> {
    Slots &s = prologue(F);
    if (!s.LocalIdSlot[d]) {
      IRBuilder<> builder(s.InsertBefore);
      s.LocalIdSlot[d] = builder.CreateAlloca(m_indTy, nullptr, "lid" + Twine(d) + ".addr");
      Value *address;
      if (m_threadLocalIds) {
        address = CompilationUtils::createGetPtrToLocalId(
            m_tlsLocalIds, m_localIdsTy, builder.getInt32(d), builder);
      } else {
        Argument *ids = F->getArg(F->arg_size() - 1);
        address = builder.CreateInBoundsGEP(m_localIdsTy, ids,
                                            {builder.getInt64(0), builder.getInt32(d)},
                                            "ptr.lid" + Twine(d));
      }
      s.LocalId[d] = builder.CreateLoad(m_indTy, address, "lid" + Twine(d));
      builder.CreateStore(s.LocalId[d], s.LocalIdSlot[d]);
    }
    return {s.LocalIdSlot[d], s.LocalId[d]};
  };

  auto globalIdSlot = [&](CallInst *Call, unsigned d) -> AllocaInst * {
    Function *F = Call->getFunction();
    Value *lid = localId(F, d).second;
    Slots &s = slots[F];
    if (!s.GlobalIdSlot[d]) {
      IRBuilder<> builder(s.InsertBefore);
      s.GlobalIdSlot[d] =
          builder.CreateAlloca(m_indTy, nullptr, "gid" + Twine(d) + ".addr");
      Value *base = LoopUtils::getWICall(
          &m_module, CompilationUtils::nameGetBaseGID(), m_indTy,
          Call->getArgOperand(0), builder, "base.gid" + Twine(d));
      Value *gid = builder.CreateAdd(base, lid, "gid" + Twine(d));
      builder.CreateStore(gid, s.GlobalIdSlot[d]);
    }
    return s.GlobalIdSlot[d];
  };

  // Every prologue first, so each stays in one piece at the top of its
  // function; then the calls become loads of the slots, local ids first.
  SmallVector<std::pair<CallInst *, AllocaInst *>, 8> loads;
  for (bool global : {false, true})
    for (Instruction *I : Calls) {
      auto *call = cast<CallInst>(I);
      StringRef name = call->getCalledFunction()->getName();
      if (global ? !CompilationUtils::isGetGlobalId(name)
                 : !CompilationUtils::isGetLocalId(name))
        continue;
      unsigned d = cast<ConstantInt>(call->getArgOperand(0))->getZExtValue();
      loads.emplace_back(call, global ? globalIdSlot(call, d)
                                      : localId(call->getFunction(), d).first);
    }
  for (auto [call, slot] : loads) {
    IRBuilder<> builder(call);
    StringRef prefix = slot->getName().drop_back(strlen(".addr"));
    call->replaceAllUsesWith(builder.CreateLoad(m_indTy, slot, prefix + ".ld"));
  }
  for (Instruction *call : Calls)
    call->eraseFromParent();
  for (Function *F : order)
    CompilationUtils::moveAlloca(&F->getEntryBlock(), &F->getEntryBlock());
  allowReadingIds(order);
}

void WGLoopCreatorImpl::allowReadingIds(ArrayRef<Function *> Readers) {
  // The id built-ins read no memory, so the attributes inferred before may
  // say a function reads none; it now reads its ids from memory, and so does
  // everything that calls it.
  SmallVector<Function *, 8> work(Readers.begin(), Readers.end());
  SmallPtrSet<Function *, 8> done;
  while (!work.empty()) {
    Function *F = work.pop_back_val();
    if (!done.insert(F).second)
      continue;
    if (MemoryEffects effects = F->getMemoryEffects() | MemoryEffects::readOnly();
        effects != F->getMemoryEffects())
      F->setMemoryEffects(effects);
    for (User *user : F->users())
      if (auto *call = dyn_cast<CallBase>(user); call && call->getCalledOperand() == F) {
        if (MemoryEffects effects = call->getMemoryEffects() | MemoryEffects::readOnly();
            effects != call->getMemoryEffects())
          call->setMemoryEffects(effects);
        work.push_back(call->getFunction());
      }
  }
}

//===----------------------------------------------------------------------===//
// Work-group loops of one kernel
//===----------------------------------------------------------------------===//

Value *WGLoopCreatorImpl::getBaseGID(unsigned Dim) {
  if (!m_baseGids[Dim])
    m_baseGids[Dim] = LoopUtils::getWICall(&m_module, CompilationUtils::nameGetBaseGID(),
                                           m_indTy, Dim, m_entry,
                                           "base.gid.dim" + Twine(Dim));
  return m_baseGids[Dim];
}

void WGLoopCreatorImpl::processFunction(Function *K, Function *V, Function *M, unsigned VF) {
  KernelInternalMetadataAPI internal(K);
  m_kernel = K;
  m_vectorKernel = V;
  m_maskedKernel = M;
  m_remainderHead = nullptr;
  m_vectorReturn = nullptr;
  m_vectorGlobalIds = m_vectorLocalIds = {};
  m_vectorFactor = VF;
  int dims = internal.MaxWGDimensions.hasValue() ? internal.MaxWGDimensions.get()
                                                 : static_cast<int>(MaxDims);
  m_numDims = dims >= 0 && dims <= static_cast<int>(MaxDims) ? dims : MaxDims;
  m_hasSubGroups = internal.KernelHasSubgroups.hasValue() && internal.KernelHasSubgroups.get();
  int vectorDim = internal.VectorizationDimension.hasValue()
                      ? internal.VectorizationDimension.get()
                      : 0;
  m_vectorDim = vectorDim >= 0 && static_cast<unsigned>(vectorDim) < std::max(m_numDims, 1u)
                    ? vectorDim
                    : 0;
  m_builder.SetCurrentDebugLocation(DebugLoc());
  m_eeCall = nullptr;
  m_idGuard = nullptr;
  m_idsWrap = nullptr;
  m_initGids = m_loopSizes = m_maxGids = m_baseGids = m_localIds = {};

  if (m_maskedKernel)
    internal.VectorizedMaskedKernel.set(K);
  m_target = m_maskedKernel ? m_maskedKernel : K;

  m_return = m_returns.lookup(m_target);
  if (!m_return) {
    BasicBlock *dummy = BasicBlock::Create(m_context, "dummy_ret", m_target);
    m_return = ReturnInst::Create(m_context, dummy);
  }

  m_bodyEntry = &m_target->getEntryBlock();
  m_bodyEntry->setName(m_maskedKernel  ? "masked_kernel_entry"
                       : m_numDims ? "scalar_kernel_entry"
                                   : "kernel_entry");
  m_entry = BasicBlock::Create(m_context, "entry", m_target, m_bodyEntry);

  createEECall();
  getLoopsBoundaries();
  if (m_target->getSubprogram())
    initializeImplicitGID();
  if (m_idsWrap)
    addIdGuardCheck();

  const DebugLoc returnLoc = m_return->getDebugLoc();
  const bool vector = m_vectorKernel != nullptr;
  LoopRegion region = vector ? (m_maskedKernel ? createVectorAndMaskedRemainderLoops()
                                                       : createVectorAndRemainderLoops())
                      : m_maskedKernel ? createMaskedLoop()
                                       : createScalarLoops();

  m_getORE(*K).emit([&] {
    const char *shape = vector ? (m_maskedKernel ? "vector loop with masked remainder loop"
                                                         : "vector loop with scalar remainder loop")
                        : m_maskedKernel ? "masked loop"
                                         : "scalar loop";
    return OptimizationRemark(PassName, "KernelWGLoopCreator", K)
           << "work-group loop of kernel " << K->getName() << " is created from " << shape;
  });

  BranchInst::Create(region.First, m_entry);
  m_exit = BasicBlock::Create(m_context, "exit", m_target);
  ReturnInst::Create(m_context, m_exit)->setDebugLoc(returnLoc);
  BranchInst::Create(m_exit, region.Last);

  handleUniformEE();
  if (m_numDims && m_remainderHead)
    markRemainderUnrolled();
  if (m_maskedKernel)
    moveMaskedKernelIntoScalar();
  // The vector kernel is gone; its body lives in K.
  m_vectorKernel = nullptr;
}

void WGLoopCreatorImpl::createEECall() {
  Function *bounds =
      m_module.getFunction(WGBoundDecoder::encodeWGBound(m_kernel->getName()));
  if (!bounds || bounds->isDeclaration())
    return;
  bounds->setLinkage(GlobalValue::PrivateLinkage);
  SmallVector<Value *, 8> arguments;
  for (unsigned i = 0, e = bounds->arg_size(); i < e && i < m_target->arg_size(); ++i)
    arguments.push_back(m_target->getArg(i));
  if (arguments.size() != bounds->arg_size())
    return;
  Function *guard =
      m_module.getFunction(WGBoundDecoder::encodeWGIdGuard(m_kernel->getName()));
  unsigned narrowed = 0;
  if (guard && !guard->isDeclaration() && guard->arg_size() == bounds->arg_size() + MaxDims &&
      !guard->getFnAttribute(WGBoundDecoder::IdGuardNarrowedDims)
           .getValueAsString()
           .getAsInteger(10, narrowed) &&
      narrowed) {
    guard->setLinkage(GlobalValue::PrivateLinkage);
    m_idGuard = guard;
    // Before the boundaries call, so that the uniform exit can read it.
    m_builder.SetInsertPoint(m_entry);
    const std::string localSize = CompilationUtils::mangledGetLocalSize();
    for (unsigned d = 0; d < MaxDims; ++d) {
      if (!(narrowed & (1u << d)))
        continue;
      Value *base = getBaseGID(d);
      m_builder.SetInsertPoint(m_entry);
      Value *size = LoopUtils::getWICall(&m_module, localSize, m_indTy, d, m_builder,
                                         "guard.local.size.dim" + Twine(d));
      Value *last = m_builder.CreateAdd(
          base, m_builder.CreateSub(size, ConstantInt::get(m_indTy, 1)), "guard.last.gid");
      Value *reach = m_builder.CreateICmpUGT(m_builder.CreateOr(base, last),
                                             ConstantInt::get(m_indTy, (1ull << 31) - 1),
                                             "ids.reach.2g.dim" + Twine(d));
      m_idsWrap = m_idsWrap ? m_builder.CreateOr(m_idsWrap, reach, "ids.reach.2g") : reach;
    }
  }
  m_builder.SetInsertPoint(m_entry);
  m_eeCall = m_builder.CreateCall(bounds, arguments, "early_exit_call");
  if (bounds->getSubprogram())
    if (DISubprogram *subprogram = m_target->getSubprogram())
      m_eeCall->setDebugLoc(DILocation::get(m_context, 0, 0, subprogram));
}

void WGLoopCreatorImpl::getLoopsBoundaries() {
  m_builder.SetInsertPoint(m_entry);
  const std::string localSize = CompilationUtils::mangledGetLocalSize();
  // A size every launch fixes bounds the loops at compile time: a group of
  // one vector step runs without a loop test.
  const std::array<uint64_t, 3> fixed = getFixedInternalLocalSizes(*m_kernel);
  for (unsigned d = 0; d < MaxDims; ++d) {
    bool looped = d < m_numDims;
    if (!looped && m_globalIdCalls[m_target][d].empty())
      continue;
    if (m_eeCall) {
      m_initGids[d] = m_builder.CreateExtractValue(
          m_eeCall, WGBoundDecoder::getIndexOfInitGidAtDim(d),
          looped ? "init.gid.dim" + Twine(d) : "");
      if (looped)
        m_loopSizes[d] = m_builder.CreateExtractValue(
            m_eeCall, WGBoundDecoder::getIndexOfSizeAtDim(d), "loop.size.dim" + Twine(d));
      if (m_idsWrap) {
        // The whole group, as without boundaries.
        Value *base = getBaseGID(d);
        m_builder.SetInsertPoint(m_entry);
        m_initGids[d] = m_builder.CreateSelect(m_idsWrap, base, m_initGids[d],
                                               looped ? "guard.init.gid.dim" + Twine(d) : "");
        if (looped) {
          Value *size = fixed[d] ? static_cast<Value *>(ConstantInt::get(m_indTy, fixed[d]))
                                 : LoopUtils::getWICall(&m_module, localSize, m_indTy, d,
                                                        m_builder, "local.size.dim" + Twine(d));
          m_loopSizes[d] = m_builder.CreateSelect(m_idsWrap, size, m_loopSizes[d],
                                                  "guard.loop.size.dim" + Twine(d));
        }
      }
    } else if (looped) {
      m_initGids[d] = getBaseGID(d);
      m_loopSizes[d] = fixed[d] ? static_cast<Value *>(ConstantInt::get(m_indTy, fixed[d]))
                                : LoopUtils::getWICall(&m_module, localSize, m_indTy, d,
                                                       m_builder, "local.size.dim" + Twine(d));
    } else {
      m_initGids[d] = LoopUtils::getWICall(&m_module, CompilationUtils::nameGetBaseGID(),
                                           m_indTy, d, m_builder);
    }
    if (looped)
      m_maxGids[d] = m_builder.CreateAdd(m_initGids[d], m_loopSizes[d],
                                         "max.gid.dim" + Twine(d));
  }
}

void WGLoopCreatorImpl::initializeImplicitGID() {
  std::array<AllocaInst *, MaxDims> variables{};
  unsigned found = 0;
  for (Instruction &I : instructions(*m_target))
    if (auto *alloca = dyn_cast<AllocaInst>(&I);
        alloca && CompilationUtils::isImplicitGID(alloca) && found < MaxDims) {
      char last = alloca->getName().back();
      variables[last - '0'] = alloca;
      ++found;
    }
  if (!found || !m_numDims)
    return;
  IRBuilder<> builder(m_entry);
  for (unsigned d = 0; d < m_numDims; ++d)
    if (variables[d] && m_initGids[d])
      builder.CreateStore(m_initGids[d], variables[d], /*isVolatile=*/true);
}

void WGLoopCreatorImpl::createLIDPHI(Value *InitialLocalId, BasicBlock *Header,
                                     BasicBlock *Latch, BasicBlock *PreHeader,
                                     Value *Step, const std::string &Prefix,
                                     unsigned Dim) {
  PHINode *tid = PHINode::Create(m_indTy, 2, Prefix + "tid", Header->getFirstNonPHIIt());
  IRBuilder<> latch(Latch->getTerminator());
  Value *next = latch.CreateAdd(tid, Step, Prefix + "inc_tid", /*HasNUW=*/true,
                                /*HasNSW=*/true);
  tid->addIncoming(InitialLocalId, PreHeader);
  tid->addIncoming(next, Latch);
  m_localIds[Dim] = tid;
}

LoopRegion WGLoopCreatorImpl::addWGLoops(BasicBlock *BodyEntry, bool VectorStep, ReturnInst *Ret,
                                         CompilationUtils::TIDCallsPerDim &globalIds,
                                         CompilationUtils::TIDCallsPerDim &localIds,
                                         const GidArray &InitGids, const GidArray &MaxGids,
                                         Value *VectorDimStep) {

  auto isLocalIdsAddress = [](Instruction &I) {
    auto *gep = dyn_cast<GetElementPtrInst>(&I);
    return gep && gep->getPointerOperand()->getName() == "local.ids";
  };
  CompilationUtils::moveInstructionIf(BodyEntry, m_entry, [&](Instruction &I) {
    return isa<AllocaInst>(I) || isLocalIdsAddress(I);
  });
  CompilationUtils::moveDbgDeclareIf(BodyEntry, m_entry, [](Instruction &I) {
    // Declarations of the debugger's global-id variables that sit at their
    // stores stay in the body.
    if (isa<AllocaInst>(I))
      return true;
    for (DbgVariableRecord &record : filterDbgVars(I.getDbgRecordRange()))
      if (DILocalVariable *variable = record.getVariable())
        if (variable->getName().starts_with("__ocl_dbg_gid"))
          return false;
    return true;
  });

  BasicBlock *latch = Ret->getParent();
  Ret->eraseFromParent();

  if (m_numDims == 0) {
    for (unsigned d = 0; d < MaxDims; ++d)
      for (Instruction *call : globalIds[d]) {
        call->replaceAllUsesWith(InitGids[d]);
        call->eraseFromParent();
      }
    for (unsigned d = 0; d < MaxDims; ++d)
      for (Instruction *call : localIds[d]) {
        call->replaceAllUsesWith(ConstantInt::get(m_indTy, 0));
        call->eraseFromParent();
      }
    return {BodyEntry, nullptr, latch, nullptr};
  }

  const bool masked = m_maskedKernel != nullptr;
  BasicBlock *header = BodyEntry;
  LoopRegion region{nullptr, nullptr, nullptr, nullptr};
  for (unsigned level = 0; level < m_numDims; ++level) {
    unsigned dim = level == 0 ? m_vectorDim
                   : m_vectorDim >= level ? level - 1
                                          : level;
    std::string prefix = "dim_" + std::to_string(dim) + "_";
    if (VectorStep)
      prefix += "vector_";
    unsigned stepSize = VectorStep && dim == m_vectorDim ? m_vectorFactor : 1;
    Value *step = VectorStep && dim == m_vectorDim && VectorDimStep
                      ? VectorDimStep
                      : ConstantInt::get(m_indTy, stepSize);
    LoopUtils::LoopRegion loop = LoopUtils::createLoop(
        header, latch, InitGids[dim], step, MaxGids[dim],
        masked ? CmpInst::ICMP_SGE : CmpInst::ICMP_EQ, prefix, m_context);

    for (Instruction *call : globalIds[dim]) {
      call->replaceAllUsesWith(loop.IndVar);
      call->eraseFromParent();
    }
    globalIds[dim].clear();

    if (!localIds[dim].empty() || m_threadLocalIds) {
      auto *initial = dyn_cast<Instruction>(InitGids[dim]);
      IRBuilder<> builder(m_entry);
      if (auto *phi = dyn_cast_or_null<PHINode>(initial))
        builder.SetInsertPoint(phi->getParent()->getTerminator());
      Value *subLid = builder.CreateSub(InitGids[dim], getBaseGID(dim),
                                        prefix + "sub_lid", /*HasNUW=*/true,
                                        /*HasNSW=*/true);
      createLIDPHI(subLid, header, latch, loop.PreHeader, step, prefix, dim);
      auto *tid = cast<PHINode>(m_localIds[dim]);
      if (!localIds[dim].empty())
        tid->setDebugLoc(localIds[dim].front()->getDebugLoc());
      for (Instruction *call : localIds[dim]) {
        call->replaceAllUsesWith(tid);
        call->eraseFromParent();
      }
      localIds[dim].clear();
      if (m_threadLocalIds) {
        IRBuilder<> store(&*header->getFirstNonPHIIt());
        Instruction *next = &*header->getFirstNonPHIIt();
        store.SetCurrentDebugLocation(next->getDebugLoc());
        Value *address = CompilationUtils::createGetPtrToLocalId(
            m_tlsLocalIds, m_localIdsTy, store.getInt32(dim), store);
        store.CreateStore(tid, address);
      }
    }
    if (dim == m_vectorDim)
      region.VectorDimIndVar = loop.IndVar;
    region.First = loop.PreHeader;
    region.Header = loop.Header;
    region.Last = loop.Exit;
    header = loop.PreHeader;
    latch = loop.Exit;
  }

  // Dimensions without a loop: the work-group's first id; only local id 0
  // runs there.
  for (unsigned d = m_numDims; d < MaxDims; ++d) {
    for (Instruction *call : globalIds[d]) {
      call->replaceAllUsesWith(InitGids[d]);
      call->eraseFromParent();
    }
    globalIds[d].clear();
    for (Instruction *call : localIds[d]) {
      call->replaceAllUsesWith(ConstantInt::get(m_indTy, 0));
      call->eraseFromParent();
    }
    localIds[d].clear();
  }
  return region;
}

LoopRegion WGLoopCreatorImpl::createScalarLoops() {
  return addWGLoops(m_bodyEntry, /*VectorStep=*/false, m_return, m_globalIdCalls[m_target],
                    m_localIdCalls[m_target], m_initGids, m_maxGids);
}

LoopRegion WGLoopCreatorImpl::createMaskedLoop() {
  BasicBlock *body = m_bodyEntry;
  LoopBoundaries LB{};
  if (m_numDims && m_vectorFactor > 1)
    LB.Wraps = getWrapGuard(m_initGids[m_vectorDim], m_loopSizes[m_vectorDim],
                            m_initGids[m_vectorDim]);
  LoopRegion region = addWGLoops(body, /*VectorStep=*/true, m_return, m_globalIdCalls[m_target],
                                 m_localIdCalls[m_target], m_initGids, m_maxGids,
                                 LB.Wraps ? getMaskedStep(LB) : nullptr);
  Argument *maskParam = m_target->getArg(m_target->arg_size() - 1);
  auto *maskType = dyn_cast<FixedVectorType>(maskParam->getType());
  if (!region.VectorDimIndVar || !maskType || m_vectorFactor == 0)
    return region;

  unsigned VF = m_vectorFactor;
  IRBuilder<> builder(&*body->getFirstInsertionPt());
  Value *indVar = builder.CreateVectorSplat(VF, region.VectorDimIndVar, "ind.var");
  SmallVector<Constant *, 16> lanes;
  for (unsigned i = 0; i < VF; ++i)
    lanes.push_back(ConstantInt::get(m_indTy, i));
  Value *vector = builder.CreateAdd(indVar, ConstantVector::get(lanes), "ind.var.vec",
                                    /*HasNUW=*/true);
  Value *maxGid = builder.CreateVectorSplat(VF, m_maxGids[m_vectorDim], "max.gid");
  Value *mask = builder.CreateICmpULT(vector, maxGid, "ind.var.mask.i1");
  if (LB.Wraps) {
    IRBuilder<> entry(m_entry);
    SmallVector<Constant *, 16> first(VF, entry.getFalse());
    first[0] = entry.getTrue();
    Value *lanesOn = entry.CreateSelect(LB.Wraps, ConstantVector::get(first),
                                        Constant::getAllOnesValue(mask->getType()),
                                        "masked.lanes");
    mask = builder.CreateAnd(mask, lanesOn, "ind.var.mask.first");
  }
  if (mask->getType() != maskType)
    mask = builder.CreateZExt(mask, maskType, "ind.var.mask");
  maskParam->replaceAllUsesWith(mask);
  return region;
}

//===----------------------------------------------------------------------===//
// Vector loops
//===----------------------------------------------------------------------===//

BasicBlock *WGLoopCreatorImpl::inlineVectorFunction(BasicBlock *BodyEntry) {
  Function *V = m_vectorKernel;
  Function *T = m_target;
  ValueToValueMapTy VMap;
  for (unsigned i = 0, e = std::min(V->arg_size(), T->arg_size()); i < e; ++i)
    VMap[V->getArg(i)] = T->getArg(i);
  DISubprogram *vectorProgram = V->getSubprogram();
  const bool debugInfo = vectorProgram && T->getSubprogram();
  if (debugInfo)
    VMap.MD()[vectorProgram].reset(T->getSubprogram());
  // Only the vector kernel's own scopes move to the target's subprogram.
  // Compile units, types, the subprograms of inlined calls and their scopes
  // stay as they are: cloned, they would be a second compile unit the
  // module does not list and a second type for the same argument, which
  // the debug-information writer cannot handle.
  const MetadataPredicate keep = [vectorProgram](const Metadata *MD) {
    if (isa<DICompileUnit>(MD) || isa<DIType>(MD))
      return true;
    if (auto *scope = dyn_cast<DILocalScope>(MD))
      return scope->getSubprogram() != vectorProgram;
    if (auto *variable = dyn_cast<DILocalVariable>(MD))
      if (auto *scope = dyn_cast_or_null<DILocalScope>(variable->getScope()))
        return scope->getSubprogram() != vectorProgram;
    return false;
  };
  // The body alone: the target keeps its own attributes and metadata.
  BasicBlock *last = &T->back();
  SmallVector<ReturnInst *, 4> returns;
  CloneFunctionBodyInto(*T, *V, VMap, debugInfo ? RF_None : RF_NoModuleLevelChanges, returns,
                        "vector_func", nullptr, nullptr, nullptr, debugInfo ? &keep : nullptr);
  SmallVector<BasicBlock *, 8> cloned;
  for (auto it = std::next(last->getIterator()); it != T->end(); ++it)
    cloned.push_back(&*it);
  for (BasicBlock *block : cloned)
    block->moveBefore(BodyEntry);

  for (unsigned d = 0; d < MaxDims; ++d) {
    for (Instruction *call : m_globalIdCalls[V][d])
      m_vectorGlobalIds[d].push_back(cast<Instruction>(VMap[call]));
    for (Instruction *call : m_localIdCalls[V][d])
      m_vectorLocalIds[d].push_back(cast<Instruction>(VMap[call]));
  }
  if (ReturnInst *ret = m_returns.lookup(V)) {
    m_vectorReturn = cast<ReturnInst>(VMap[ret]);
  } else {
    BasicBlock *dummy = BasicBlock::Create(m_context, "dummy_ret", T, BodyEntry);
    m_vectorReturn = ReturnInst::Create(m_context, dummy);
  }
  if (V->getSubprogram()) {
    // Both bodies update the same debugger variables of the global id.
    SmallVector<AllocaInst *, 3> own, theirs;
    for (Instruction &I : instructions(*T))
      if (auto *alloca = dyn_cast<AllocaInst>(&I);
          alloca && CompilationUtils::isImplicitGID(alloca) &&
          !is_contained(cloned, alloca->getParent()))
        own.push_back(alloca);
    for (Instruction &I : instructions(*V))
      if (auto *alloca = dyn_cast<AllocaInst>(&I); alloca && CompilationUtils::isImplicitGID(alloca))
        theirs.push_back(alloca);
    for (unsigned i = 0, e = std::min(own.size(), theirs.size()); i < e; ++i) {
      auto *clone = cast<Instruction>(VMap[theirs[i]]);
      clone->replaceAllUsesWith(own[i]);
      clone->eraseFromParent();
    }
  }
  auto *entry = cast<BasicBlock>(VMap[&V->getEntryBlock()]);
  // Its body lives on in the target; a variant something still refers to
  // stays as it is.
  if (V->use_empty())
    V->eraseFromParent();
  return entry;
}

WGLoopCreatorImpl::LoopBoundaries
WGLoopCreatorImpl::getVectorLoopBoundaries(BasicBlock *VectorEntry, Value *Initial, Value *Size) {
  LoopBoundaries LB{};
  if (!m_hasSubGroups)
    LB.PeelCount = LoopDynamicPeeling::computePeelCount(
                       *m_entry, *VectorEntry, m_initGids,
                       [this](unsigned Dim) { return getBaseGID(Dim); }, Size, m_vectorDim,
                       m_vectorFactor)
                       .first;
  m_builder.SetInsertPoint(m_entry);
  Value *start = Initial, *covered = Size;
  if (LB.PeelCount) {
    LB.PeelEnd = start = m_builder.CreateAdd(LB.PeelCount, Initial, "max.peel.gid");
    covered = m_builder.CreateSub(Size, LB.PeelCount, "vector.scalar.size");
  }
  // With a masked body the peel run steps by the width from the group's
  // first id.
  Value *starts = start == Initial || !m_maskedKernel
                      ? start
                      : m_builder.CreateOr(Initial, start, "wrap.starts");
  LB.Wraps = getWrapGuard(Initial, Size, starts);
  Value *vectorCovered =
      LB.Wraps ? m_builder.CreateSelect(LB.Wraps, ConstantInt::get(m_indTy, 0), covered,
                                        "vector.covered")
               : covered;
  Value *shift = ConstantInt::get(m_indTy, Log2_32(m_vectorFactor));
  LB.VectorSize = m_builder.CreateAShr(vectorCovered, shift, "vector.size");
  Value *vectorItems = m_builder.CreateShl(LB.VectorSize, shift, "num.vector.wi");
  LB.VectorEnd = m_builder.CreateAdd(vectorItems, start, "max.vector.gid");
  LB.ScalarSize = m_builder.CreateSub(covered, vectorItems, "scalar.size");
  return LB;
}

Value *WGLoopCreatorImpl::getWrapGuard(Value *Initial, Value *Size, Value *Starts) {
  if (m_hasSubGroups)
    return nullptr;
  // The group's ids pass a multiple of 2^31 when its first and last ids
  // differ in a bit from bit 31 up. A multiple of 2^31 falls on a first
  // lane when the runs stepping by the width start at multiples of it.
  m_builder.SetInsertPoint(m_entry);
  Value *last = m_builder.CreateAdd(
      Initial, m_builder.CreateSub(Size, ConstantInt::get(m_indTy, 1), "wrap.last.lid"),
      "wrap.last.gid");
  Value *crosses = m_builder.CreateICmpUGT(m_builder.CreateXor(Initial, last, "wrap.bits"),
                                           ConstantInt::get(m_indTy, (1ull << 31) - 1),
                                           "wrap.crosses");
  Value *lane = m_builder.CreateAnd(Starts, ConstantInt::get(m_indTy, m_vectorFactor - 1),
                                    "wrap.lane");
  Value *wraps = m_builder.CreateAnd(
      crosses, m_builder.CreateICmpNE(lane, ConstantInt::get(m_indTy, 0), "wrap.lane.not.first"),
      "wrap.in.vector");
  // The id guard runs one work-item at a time.
  if (m_idsWrap)
    wraps = m_builder.CreateOr(wraps, m_idsWrap, "wrap.or.ids.reach.2g");
  return wraps;
}

Value *WGLoopCreatorImpl::getMaskedStep(const LoopBoundaries &LB) {
  Value *width = ConstantInt::get(m_indTy, m_vectorFactor);
  if (!LB.Wraps)
    return width;
  IRBuilder<> builder(m_entry);
  return builder.CreateSelect(LB.Wraps, ConstantInt::get(m_indTy, 1), width, "masked.step");
}

Value *WGLoopCreatorImpl::getMaskedLanes(const LoopBoundaries &LB, Value *Count,
                                         IRBuilder<> &Builder) {
  if (LB.Wraps)
    Count = Builder.CreateSelect(LB.Wraps, ConstantInt::get(Count->getType(), 1), Count,
                                 "masked.lanes");
  return LoopUtils::generateRemainderMask(m_vectorFactor, Count, Builder, &m_module);
}

std::pair<LoopRegion, LoopRegion>
WGLoopCreatorImpl::createVectorNests(BasicBlock *VectorEntry, const LoopBoundaries &LB,
                                     BasicBlock *Remainder, bool MaskedRemainder) {
  GidArray initGids = m_initGids, maxGids = m_maxGids;
  maxGids[m_vectorDim] = LB.VectorEnd;
  LoopRegion vector = addWGLoops(VectorEntry, /*VectorStep=*/true, m_vectorReturn,
                                 m_vectorGlobalIds, m_vectorLocalIds, initGids, maxGids);
  initGids[m_vectorDim] = LB.VectorEnd;
  LoopRegion remainder =
      addWGLoops(Remainder, MaskedRemainder, m_return, m_globalIdCalls[m_target],
                 m_localIdCalls[m_target], initGids, m_maxGids,
                 MaskedRemainder ? getMaskedStep(LB) : nullptr);
  m_remainderHead = remainder.Header;
  return {vector, remainder};
}

LoopRegion WGLoopCreatorImpl::createVectorAndRemainderLoops() {
  BasicBlock *body = m_bodyEntry;
  BasicBlock *vectorEntry = inlineVectorFunction(body);
  LoopBoundaries LB =
      getVectorLoopBoundaries(vectorEntry, m_initGids[m_vectorDim], m_loopSizes[m_vectorDim]);
  if (LB.PeelCount)
    return createPeelAndVectorAndRemainderLoops(vectorEntry, LB);
  auto [vector, scalar] = createVectorNests(vectorEntry, LB, body, /*MaskedRemainder=*/false);

  BasicBlock *vectorIf = BasicBlock::Create(m_context, "vect_if", m_target, vector.First);
  BasicBlock *scalarIf = BasicBlock::Create(m_context, "scalar_if", m_target, scalar.First);
  BasicBlock *done = BasicBlock::Create(m_context, "ret", m_target);
  IRBuilder<> builder(vectorIf);
  Value *zero = ConstantInt::get(m_indTy, 0);
  builder.CreateCondBr(builder.CreateICmpNE(LB.VectorSize, zero), vector.First, scalarIf);
  BranchInst::Create(scalarIf, vector.Last);
  builder.SetInsertPoint(scalarIf);
  builder.CreateCondBr(builder.CreateICmpNE(LB.ScalarSize, zero), scalar.First, done);
  BranchInst::Create(done, scalar.Last);
  return {vectorIf, nullptr, done, nullptr};
}

LoopRegion WGLoopCreatorImpl::createVectorAndMaskedRemainderLoops() {
  BasicBlock *body = m_bodyEntry;
  BasicBlock *vectorEntry = inlineVectorFunction(body);
  LoopBoundaries LB =
      getVectorLoopBoundaries(vectorEntry, m_initGids[m_vectorDim], m_loopSizes[m_vectorDim]);
  if (LB.PeelCount)
    return createPeelAndVectorAndRemainderLoops(vectorEntry, LB);
  auto [vector, masked] = createVectorNests(vectorEntry, LB, body, /*MaskedRemainder=*/true);

  BasicBlock *vectorIf = BasicBlock::Create(m_context, "vect_if", m_target, vector.First);
  BasicBlock *maskGenerate = BasicBlock::Create(m_context, "mask_generate", m_target, masked.First);
  BasicBlock *maskedIf =
      BasicBlock::Create(m_context, "masked_vect_if", m_target, maskGenerate);
  BasicBlock *done = BasicBlock::Create(m_context, "ret", m_target);
  IRBuilder<> builder(vectorIf);
  Value *zero = ConstantInt::get(m_indTy, 0);
  builder.CreateCondBr(builder.CreateICmpNE(LB.VectorSize, zero), vector.First, maskedIf);
  BranchInst::Create(maskedIf, vector.Last);
  builder.SetInsertPoint(maskedIf);
  builder.CreateCondBr(builder.CreateICmpNE(LB.ScalarSize, zero), maskGenerate, done);
  builder.SetInsertPoint(maskGenerate);
  replaceMaskParameter(getMaskedLanes(LB, LB.ScalarSize, builder), builder);
  builder.CreateBr(masked.First);
  BranchInst::Create(done, masked.Last);
  return {vectorIf, nullptr, done, nullptr};
}

LoopRegion WGLoopCreatorImpl::createPeelAndVectorAndRemainderLoops(BasicBlock *VectorEntry,
                                                                   const LoopBoundaries &LB) {
  Function *T = m_target;
  BasicBlock *remainderBody = m_bodyEntry;
  const bool masked = m_maskedKernel != nullptr;
  const unsigned v = m_vectorDim;

  BasicBlock *peelExit = BasicBlock::Create(m_context, "peel_exit", T, VectorEntry);
  BasicBlock *peelPreHead = BasicBlock::Create(m_context, "peel_pre_head", T, peelExit);
  BasicBlock *remainderPreEntry =
      BasicBlock::Create(m_context, "remainder_pre_entry", T, remainderBody);
  BasicBlock *remainderIf = BasicBlock::Create(m_context, "remainder_if", T, remainderPreEntry);
  BasicBlock *done = BasicBlock::Create(m_context, "ret", T);
  Value *zero = ConstantInt::get(m_indTy, 0);
  IRBuilder<> builder(remainderIf);
  builder.CreateCondBr(builder.CreateICmpNE(LB.ScalarSize, zero), remainderPreEntry, done);

  GidArray initGids = m_initGids, maxGids = m_maxGids;
  Value *initial = initGids[v], *end = maxGids[v];
  initGids[v] = LB.PeelEnd;
  maxGids[v] = LB.VectorEnd;
  LoopRegion vector = addWGLoops(VectorEntry, /*VectorStep=*/true, m_vectorReturn,
                                 m_vectorGlobalIds, m_vectorLocalIds, initGids, maxGids);

  // One nest over the remainder body serves both runs; these tell them apart.
  builder.SetInsertPoint(remainderPreEntry);
  PHINode *isPeel = builder.CreatePHI(builder.getInt1Ty(), 2, "is.peel.loop");
  isPeel->addIncoming(builder.getFalse(), remainderIf);
  isPeel->addIncoming(builder.getTrue(), peelPreHead);
  PHINode *first = builder.CreatePHI(m_indTy, 2, "peel.remainder.init.gid");
  first->addIncoming(initial, peelPreHead);
  first->addIncoming(LB.VectorEnd, remainderIf);
  PHINode *last = builder.CreatePHI(m_indTy, 2, "peel.remainder.max.gid");
  last->addIncoming(LB.PeelEnd, peelPreHead);
  last->addIncoming(end, remainderIf);
  initGids[v] = first;
  maxGids[v] = last;
  // Placeholder until the nest exists: its first local id goes before it.
  Instruction *placeholder = builder.CreateUnreachable();
  LoopRegion remainder = addWGLoops(remainderBody, masked, m_return, m_globalIdCalls[T],
                                    m_localIdCalls[T], initGids, maxGids,
                                    masked ? getMaskedStep(LB) : nullptr);
  placeholder->eraseFromParent();
  BranchInst::Create(remainder.First, remainderPreEntry);
  if (masked && remainder.VectorDimIndVar) {
    // The peel run can be longer than one vector: each iteration's lanes are
    // the ids it has left, never more.
    IRBuilder<> maskBuilder(&*remainderBody->getFirstInsertionPt());
    Value *left = maskBuilder.CreateSub(last, remainder.VectorDimIndVar, "ids.left");
    replaceMaskParameter(getMaskedLanes(LB, left, maskBuilder), maskBuilder);
  }

  BasicBlock *peelIf = BasicBlock::Create(m_context, "peel_if", T, peelPreHead);
  BasicBlock *vectorIf = BasicBlock::Create(m_context, "vect_if", T, vector.First);
  builder.SetInsertPoint(peelIf);
  builder.CreateCondBr(builder.CreateICmpNE(LB.PeelCount, zero), peelPreHead, vectorIf);
  BranchInst::Create(remainderPreEntry, peelPreHead);
  BranchInst::Create(vectorIf, peelExit);
  builder.SetInsertPoint(vectorIf);
  builder.CreateCondBr(builder.CreateICmpNE(LB.VectorSize, zero), vector.First, remainderIf);
  BranchInst::Create(remainderIf, vector.Last);
  BranchInst::Create(peelExit, done, isPeel, remainder.Last);
  m_remainderHead = remainder.Header;
  return {peelIf, nullptr, done, nullptr};
}

void WGLoopCreatorImpl::replaceMaskParameter(Value *Mask, IRBuilder<> &Builder) {
  Argument *parameter = m_target->getArg(m_target->arg_size() - 1);
  auto *type = dyn_cast<FixedVectorType>(parameter->getType());
  auto *maskType = cast<FixedVectorType>(Mask->getType());
  if (!type || !type->getElementType()->isIntegerTy() ||
      type->getNumElements() != maskType->getNumElements())
    return;
  if (type->getElementType()->isIntegerTy(1))
    Mask = Builder.CreateICmpNE(Mask, Constant::getNullValue(maskType), "mask.i1.param");
  else if (type != maskType)
    Mask = Builder.CreateSExtOrTrunc(Mask, type, "mask.param");
  parameter->replaceAllUsesWith(Mask);
}

void WGLoopCreatorImpl::markRemainderUnrolled() {
  DominatorTree DT(*m_target);
  LoopInfo LI(DT);
  if (Loop *L = LI.getLoopFor(m_remainderHead))
    for (Loop *loop : L->getLoopsInPreorder())
      loop->setLoopAlreadyUnrolled();
}

void WGLoopCreatorImpl::handleUniformEE() {
  if (!m_eeCall)
    return;
  IRBuilder<> builder(m_eeCall->getNextNode());
  Value *flag = builder.CreateExtractValue(m_eeCall, WGBoundDecoder::getUniformIndex(),
                                           "uniform.early.exit");
  Value *taken = builder.CreateTrunc(flag, builder.getInt1Ty());
  // The boundaries say nothing of a group whose ids reach 2^31: it runs,
  // and the id guard decides for each work-item.
  if (m_idsWrap)
    taken = builder.CreateOr(taken, m_idsWrap, "uniform.early.exit.or.ids.reach.2g");
  auto *takenInst = cast<Instruction>(taken);
  BasicBlock *loops = m_entry->splitBasicBlock(takenInst->getNextNode(), "WGLoopsEntry");
  m_entry->getTerminator()->eraseFromParent();
  BranchInst::Create(loops, m_exit, taken, m_entry);
}

void WGLoopCreatorImpl::addIdGuardCheck() {
  // The body's allocas leave it first, as the loops would move them, so
  // that the check can come before everything else.
  CompilationUtils::moveInstructionIf(m_bodyEntry, m_entry, [](Instruction &I) {
    if (isa<AllocaInst>(I))
      return true;
    auto *gep = dyn_cast<GetElementPtrInst>(&I);
    return gep && gep->getPointerOperand()->getName() == "local.ids";
  });
  BasicBlock *body = m_bodyEntry;
  BasicBlock *passed = body->splitBasicBlock(body->begin(), "id.guard.passed");
  BasicBlock *done = m_return->getParent();
  if (&done->front() != m_return)
    done = done->splitBasicBlock(m_return->getIterator(), "id.guard.done");
  body->getTerminator()->eraseFromParent();

  IRBuilder<> builder(body);
  SmallVector<Value *, 16> arguments;
  const unsigned numArgs = m_idGuard->arg_size() - MaxDims;
  for (unsigned i = 0; i < numArgs; ++i)
    arguments.push_back(m_target->getArg(i));
  // The loops replace these ids; a dimension without a loop has its
  // group's first id.
  for (unsigned d = 0; d < MaxDims; ++d) {
    if (d < m_numDims) {
      CallInst *id = LoopUtils::getWICall(&m_module, CompilationUtils::mangledGetGID(), m_indTy,
                                          d, builder, "guard.gid" + Twine(d));
      m_globalIdCalls[m_target][d].push_back(id);
      arguments.push_back(id);
    } else {
      arguments.push_back(m_initGids[d] ? m_initGids[d] : getBaseGID(d));
    }
  }
  BasicBlock *check = BasicBlock::Create(m_context, "id.guard", m_target, passed);
  builder.CreateCondBr(m_idsWrap, check, passed);
  builder.SetInsertPoint(check);
  Value *runs = builder.CreateCall(m_idGuard, arguments, "id.guard.runs");
  builder.CreateCondBr(runs, passed, done);
}

void WGLoopCreatorImpl::moveMaskedKernelIntoScalar() {
  Function *K = m_kernel;
  Function *M = m_maskedKernel;
  for (BasicBlock &block : *K)
    block.dropAllReferences();
  while (!K->empty())
    K->begin()->eraseFromParent();
  K->splice(K->end(), M);
  for (unsigned i = 0, e = std::min(K->arg_size(), M->arg_size()); i < e; ++i)
    M->getArg(i)->replaceAllUsesWith(K->getArg(i));
  if (DISubprogram *subprogram = M->getSubprogram()) {
    M->setSubprogram(nullptr);
    K->setSubprogram(subprogram);
  }
  M->replaceAllUsesWith(K);
  M->eraseFromParent();
}

} // namespace

PreservedAnalyses SYCLKernelWGLoopCreatorPass::run(Module &M,
                                                   ModuleAnalysisManager &MAM) {
  IndirectCallInfo &ICI = MAM.getResult<KernelIndirectCallAnalysis>(M);
  FunctionAnalysisManager &FAM =
      MAM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager();
  auto getORE = [&](Function &F) -> OptimizationRemarkEmitter & {
    return FAM.getResult<OptimizationRemarkEmitterAnalysis>(F);
  };
  const bool threadLocalIds =
      ThreadLocalIds.value_or(M.debug_compile_units_begin() != M.debug_compile_units_end());
  if (!WGLoopCreatorImpl(M, &ICI, getORE, threadLocalIds).run())
    return PreservedAnalyses::all();
  return PreservedAnalyses::none();
}
