//===- WGLoopBoundariesPass.cpp - Id ranges a work-group really runs ------===//
//
// A guard is recognised only in the kernel's entry block, on a comparison
// between a work-item id expression and a value that is the same for every
// work-item of the group. The comparison is traced back to the id call
// through additions, subtractions, sign extensions in a register and
// truncations; what is recorded is a bound on the id itself, corrected in the
// boundaries function into an inclusive lower and an exclusive upper global
// id. Anything that does not match stays in the kernel and runs per
// work-item, which is always correct.
//
// A bound on a truncated id is a bound on the id only while the truncation
// keeps the id's value: past 2^31, (int)get_global_id(0) wraps to negative
// values, and the guard's work-items are no longer one range of ids. A
// truncation is therefore passed only when it is taken of the id itself, to
// 32 bits or more, and every id the launch can produce lies below 2^31: a
// local id (the work-group size is below 2^31), or a global id when the
// global work size is declared below 2^31 by option.
//
// Without that promise, an early exit on a global id narrowed to 32 bits
// still becomes a bound, one that holds only in groups whose ids lie below
// 2^31. Every accepted exit's condition is then also copied into the
// kernel's id guard function, which takes the three global ids as
// parameters; the work-group loops run the other groups over their whole
// range and ask the guard for each work-item.
//
//===----------------------------------------------------------------------===//

#include "WGLoopBoundariesPass.h"
#include "BuiltinLibInfoAnalysis.h"
#include "Utils/CompilationUtils.h"
#include "Utils/LoopUtils.h"
#include "Utils/RuntimeService.h"
#include "Utils/VecCloneWorkItemIds.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/ConstantFolding.h"
#include "llvm/Analysis/OptimizationRemarkEmitter.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/NoFolder.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Transforms/Utils/BasicBlockUtils.h"
#include "llvm/Transforms/Utils/Cloning.h"
#include "llvm/Transforms/Utils/ValueMapper.h"

#include <array>
#include <optional>

using namespace llvm;
using namespace llvm::SYCLKernelMetadataAPI;

// Every guard stays in its kernel, as before this pass existed: what the
// boundaries save is measured against this.
static cl::opt<bool> DisableWGLoopBound(
    "sycl-kernel-disable-wg-loop-bound", cl::init(false), cl::Hidden,
    cl::desc("Leave id guards and clamps in the kernels (no boundaries functions)"));

namespace {

constexpr const char *PassName = "sycl-kernel-wg-loop-bound";
constexpr unsigned NumDims = 3;

/// One bound on one work-item id.
struct TIDDesc {
  Value *Bound;
  unsigned Dim;
  bool IsUpperBound;
  bool IsInclusive;
  bool IsSigned;
  bool IsGID;
  /// From a clamp that stays in the kernel: the range keeps at least one
  /// id of the ND-range, whose clamped value stands for the dropped ones.
  bool FromClamp = false;
};

/// A uniform condition under which the whole work-group exits.
struct UniformDesc {
  Value *Cond;
  bool ExitOnTrue;
};

/// Bound 0 and bound 1 of a trace; bound 1 is usually absent.
using TraceBounds = std::array<Value *, 2>;

/// An id replacement an accepted early exit asks for.
struct TIDReplacement {
  bool IsGID;
  unsigned Dim;
  Value *V;
};

bool isLessPredicate(CmpInst::Predicate P) {
  return P == CmpInst::ICMP_ULT || P == CmpInst::ICMP_ULE ||
         P == CmpInst::ICMP_SLT || P == CmpInst::ICMP_SLE;
}

class WGLoopBoundariesImpl {
public:
  WGLoopBoundariesImpl(Module &M, const RuntimeService &RTS,
                       function_ref<OptimizationRemarkEmitter &(Function &)> GetORE)
      : m_module(M), m_context(M.getContext()), m_rts(RTS), m_getORE(GetORE) {}

  bool run();

private:
  void collectWIUniqueFuncUsers();
  void collectClampBlockers();
  bool runOnFunction(Function &K);

  // Uniformity.
  /// Classifies `First` and the instructions after it in its block.
  void collectBlockData(Instruction *First);
  bool isUniform(const Value *V) const;
  bool isUniformByOps(const Instruction *I) const;

  void removeFreeze();
  bool isNotUndefOrPoison(Value *V) const;

  bool findAndHandleTIDMinMaxBound();
  bool findAndCollapseEarlyExit();
  bool hasSideEffectInst(const BasicBlock *BB) const;
  bool isEarlyExitSucc(const BasicBlock *BB) const;

  // Tracing a comparison back to its id.
  bool traceBackCmp(ICmpInst *Cmp, TraceBounds &Bounds, Instruction *&Id);
  bool traceBackMinMaxCall(CallInst *Call, bool CastSigned, TraceBounds &Bounds,
                           Instruction *&Id);
  bool traceBackBound(Value *A, Value *B, bool Signed, Instruction *Cmp,
                      TraceBounds &Bounds, Instruction *&Id,
                      std::optional<bool> CastSigned = std::nullopt);
  bool doesLeftBoundFit(Type *T, Value *C) const;
  bool isIdKeptByNarrowing(const Value *Narrowed, unsigned Bits);
  bool addExitToIdGuard(Value *Cond, bool ExitOnTrue);
  void finishIdGuard();
  bool createRightBound(Instruction *Cmp, TraceBounds &Bounds, Value *C,
                        Type *Narrow, Type *Wide, Instruction::BinaryOps Op);
  bool obtainBoundaryCmpSelect(ICmpInst *Cmp, Value *Bound, Instruction *Id,
                               bool TrueIsFirst);
  bool handleCmpSelectBoundary(Instruction *I);
  bool handleBuiltinBoundMinMax(Instruction *I);
  bool isEarlyExitBranch(Value *Cond, bool ExitOnTrue);
  bool collectCond(SmallVectorImpl<ICmpInst *> &Cmps,
                   SmallVectorImpl<Value *> &Uniforms, Instruction *Root,
                   bool ExitOnTrue);
  bool obtainBoundaryEE(ICmpInst *Cmp, const TraceBounds &Bounds, Instruction *Id,
                        bool ExitOnTrue, SmallVectorImpl<TIDDesc> &Descs,
                        SmallVectorImpl<TIDReplacement> &Replacements);
  void replaceTidWithBound(bool IsGID, unsigned Dim, Value *V);
  std::optional<APInt> foldToInteger(Value *V, unsigned Depth = 0) const;

  // The boundaries function.
  void createWGLoopBoundariesFunction();
  Function *createLoopBoundariesFunctionDecl();
  void recoverBoundInstructions(Function *F, IRBuilder<> &Builder,
                                ValueToValueMapTy &VMap);
  Value *correctBound(const TIDDesc &Desc, IRBuilder<> &Builder, Value *Bound);
  Value *getMin(bool Signed, Value *A, Value *B, IRBuilder<> &Builder,
                const Twine &Name);
  Value *getMax(bool Signed, Value *A, Value *B, IRBuilder<> &Builder,
                const Twine &Name);

  Module &m_module;
  LLVMContext &m_context;
  const RuntimeService &m_rts;
  function_ref<OptimizationRemarkEmitter &(Function &)> m_getORE;
  IntegerType *m_indTy = nullptr;

  /// Users of atomic and work-item pipe built-ins: no work-item past a clamp
  /// is redundant there.
  LoopUtils::FuncSet m_wiUniqueUsers;
  /// Functions whose work-items past a clamp still do something of their
  /// own: they print, enqueue kernels, write cells chosen by the group id
  /// or sub-group ids, update memory atomically, or call functions that
  /// read work-item ids.
  LoopUtils::FuncSet m_clampBlockers;
  DenseMap<Function *, CompilationUtils::TIDCallsPerDim> m_globalIdCalls;
  DenseMap<Function *, CompilationUtils::TIDCallsPerDim> m_localIdCalls;

  // The kernel being processed.
  Function *m_kernel = nullptr;
  /// Id call -> (dimension, is a global id).
  DenseMap<const Instruction *, std::pair<unsigned, bool>> m_tidCalls;
  std::array<SmallVector<Instruction *, 4>, NumDims> m_tidsByDim;
  DenseMap<const Value *, bool> m_uniform;
  SmallVector<TIDDesc, 4> m_tidDescs;
  SmallVector<UniformDesc, 4> m_uniformDescs;
  SetVector<Instruction *> m_toErase;
  /// Clamps already turned into bounds.
  SmallPtrSet<Instruction *, 4> m_clamps;
  DenseMap<const Value *, APInt> m_constants;
  bool m_reverse = false;
  /// The base global ids in the boundaries function being built.
  std::array<Value *, NumDims> m_baseGids{};

  /// Whether an early exit may trace a global id narrowed to 32 bits,
  /// leaving the groups whose ids reach 2^31 to the id guard.
  bool m_narrowByGroup = false;
  /// Set while the comparisons of an early exit are traced.
  bool m_tracingExit = false;
  /// Dimensions of the global ids narrowed in the exit being traced, and
  /// in the exits accepted so far.
  unsigned m_traceNarrowed = 0;
  unsigned m_narrowedDims = 0;
  /// The kernel's id guard, and whether a work-item passes the exits
  /// copied into it so far.
  Function *m_idGuard = nullptr;
  Value *m_idGuardRuns = nullptr;
};

//===----------------------------------------------------------------------===//
// Pass and kernel driver
//===----------------------------------------------------------------------===//

bool WGLoopBoundariesImpl::run() {
  SmallVector<Function *, 8> kernels = KernelList(&m_module).getList();
  if (kernels.empty())
    return false;
  m_indTy = LoopUtils::getIndTy(&m_module);
  collectWIUniqueFuncUsers();
  collectClampBlockers();

  SetVector<Function *> kept;
  for (Function *K : kernels) {
    if (!K || K->isDeclaration())
      continue;
    KernelInternalMetadataAPI internal(K);
    if (internal.NoBarrierPath.hasValue() && internal.NoBarrierPath.get())
      kept.insert(K);
  }
  m_globalIdCalls = CompilationUtils::getTIDCallsInFuncs(
      m_module, CompilationUtils::mangledGetGID(), kept);
  m_localIdCalls = CompilationUtils::getTIDCallsInFuncs(
      m_module, CompilationUtils::mangledGetLID(), kept);

  bool changed = false;
  for (Function *K : kept)
    changed |= runOnFunction(*K);
  return changed;
}

void WGLoopBoundariesImpl::collectWIUniqueFuncUsers() {
  LoopUtils::fillAtomicBuiltinUsers(m_module, m_rts, m_wiUniqueUsers);
  LoopUtils::fillWorkItemPipeBuiltinUsers(m_module, m_wiUniqueUsers);
}

void WGLoopBoundariesImpl::collectClampBlockers() {
  LoopUtils::FuncSet roots;
  for (Function &F : m_module) {
    StringRef name = F.getName();
    if (F.isDeclaration()) {
      if (CompilationUtils::isPrintf(name) || CompilationUtils::isOpenCLPrintf(name) ||
          CompilationUtils::isEnqueueKernel(name) ||
          CompilationUtils::isEnqueueKernelLocalMem(name) ||
          CompilationUtils::isEnqueueKernelEventsLocalMem(name) ||
          CompilationUtils::isGetGroupId(name) ||
          CompilationUtils::isGetGlobalLinearId(name) ||
          CompilationUtils::isGetLocalLinearId(name) ||
          CompilationUtils::isGetSubGroupLocalId(name) ||
          CompilationUtils::isGetSubGroupId(name) ||
          CompilationUtils::isSubGroupBuiltin(name) ||
          CompilationUtils::isSubGroupLaneMaskOrElect(name) ||
          CompilationUtils::isSubGroupBroadcastFirst(name) ||
          CompilationUtils::getPipeKind(name).Scope ==
              CompilationUtils::PipeScope::SubGroup ||
          CompilationUtils::isAtomicBuiltin(name) ||
          CompilationUtils::isWorkItemPipeBuiltin(name))
        roots.insert(&F);
      continue;
    }
    for (Instruction &I : instructions(F)) {
      if (I.isAtomic()) {
        m_clampBlockers.insert(&F);
        roots.insert(&F);
        break;
      }
      // A function reading ids is a root: its callers lose its work-items.
      if (auto *call = dyn_cast<CallInst>(&I))
        if (Function *callee = call->getCalledFunction())
          if (CompilationUtils::isGetGlobalId(callee->getName()) ||
              CompilationUtils::isGetLocalId(callee->getName())) {
            roots.insert(&F);
            break;
          }
    }
  }
  LoopUtils::fillFuncUsersSet(roots, m_clampBlockers);
}

bool WGLoopBoundariesImpl::runOnFunction(Function &K) {
  if (K.hasOptNone())
    return false;
  m_kernel = &K;
  m_tidCalls.clear();
  for (auto &list : m_tidsByDim)
    list.clear();
  m_uniform.clear();
  m_tidDescs.clear();
  m_uniformDescs.clear();
  m_toErase.clear();
  m_clamps.clear();
  m_constants.clear();
  m_reverse = false;
  KernelInternalMetadataAPI internal(&K);
  m_narrowByGroup =
      VecCloneWorkItemIds::lessThanTwoGigMaxGlobalWorkSize() != GlobalWorkSizeLT2GState::True &&
      !(internal.KernelHasSubgroups.hasValue() && internal.KernelHasSubgroups.get());
  m_tracingExit = false;
  m_traceNarrowed = m_narrowedDims = 0;
  m_idGuard = nullptr;
  m_idGuardRuns = nullptr;

  for (bool global : {true, false}) {
    auto &calls = global ? m_globalIdCalls : m_localIdCalls;
    auto found = calls.find(&K);
    if (found == calls.end())
      continue;
    for (unsigned d = 0; d < NumDims; ++d)
      for (Instruction *call : found->second[d]) {
        m_tidCalls[call] = {d, global};
        m_tidsByDim[d].push_back(call);
      }
  }

  // Freezes go first, so that the uniformity below never names an erased
  // instruction; a freeze is as uniform as its operand.
  removeFreeze();
  collectBlockData(&K.getEntryBlock().front());

  bool found = true;
  while (found) {
    found = findAndHandleTIDMinMaxBound();
    found |= findAndCollapseEarlyExit();
  }

  if (!m_tidDescs.empty() || !m_uniformDescs.empty())
    createWGLoopBoundariesFunction();
  finishIdGuard();

  for (Instruction *I : m_toErase) {
    assert(I->use_empty() && "an erased instruction is still used");
    I->eraseFromParent();
  }
  return true;
}

//===----------------------------------------------------------------------===//
// Uniformity and freezes
//===----------------------------------------------------------------------===//

void WGLoopBoundariesImpl::collectBlockData(Instruction *First) {
  for (Instruction *IP = First; IP; IP = IP->getNextNode()) {
    Instruction &I = *IP;
    bool uniform;
    if (auto *call = dyn_cast<CallInst>(&I)) {
      Function *callee = call->getCalledFunction();
      uniform = callee && callee->getFunctionType() == call->getFunctionType() &&
                callee->isDeclaration() &&
                !CompilationUtils::isWorkGroupDivergent(callee->getName()) &&
                // Ids with a dimension that is not a constant are not in the
                // id-call map, and differ per work-item all the same.
                !CompilationUtils::isGetGlobalId(callee->getName()) &&
                !CompilationUtils::isGetLocalId(callee->getName()) &&
                !m_tidCalls.count(call) && isUniformByOps(call);
    } else if (isa<AllocaInst>(I)) {
      uniform = false;
    } else {
      uniform = isUniformByOps(&I);
    }
    m_uniform[&I] = uniform;
  }
}

bool WGLoopBoundariesImpl::isUniform(const Value *V) const {
  if (!isa<Instruction>(V))
    return true;
  auto found = m_uniform.find(V);
  return found != m_uniform.end() && found->second;
}

bool WGLoopBoundariesImpl::isUniformByOps(const Instruction *I) const {
  for (const Value *operand : I->operands())
    if (!isUniform(operand))
      return false;
  return true;
}

void WGLoopBoundariesImpl::removeFreeze() {
  SmallVector<FreezeInst *, 4> freezes;
  for (Instruction &I : instructions(*m_kernel))
    if (auto *freeze = dyn_cast<FreezeInst>(&I))
      freezes.push_back(freeze);
  for (FreezeInst *freeze : freezes)
    if (isNotUndefOrPoison(freeze->getOperand(0))) {
      freeze->replaceAllUsesWith(freeze->getOperand(0));
      freeze->eraseFromParent();
    }
}

bool WGLoopBoundariesImpl::isNotUndefOrPoison(Value *V) const {
  SmallVector<Value *, 16> work{V};
  SmallPtrSet<Value *, 16> seen;
  while (!work.empty()) {
    Value *value = work.pop_back_val();
    if (!seen.insert(value).second)
      continue;
    if (auto *I = dyn_cast<Instruction>(value)) {
      for (Value *operand : I->operands())
        if (!isa<BasicBlock>(operand))
          work.push_back(operand);
      continue;
    }
    if (isa<UndefValue>(value))
      return false;
    if (isa<Argument>(value) || isa<ConstantExpr>(value) || isa<Function>(value) ||
        isa<GlobalVariable>(value) || isa<ConstantInt>(value) ||
        isa<ConstantFP>(value) || isa<ConstantPointerNull>(value))
      continue;
    if (value->getType()->isPointerTy()) {
      Value *stripped = value->stripPointerCasts();
      if (isa<Function>(stripped) || isa<GlobalVariable>(stripped) ||
          isa<ConstantPointerNull>(stripped) || isa<AllocaInst>(stripped))
        continue;
    }
    return false;
  }
  return true;
}

//===----------------------------------------------------------------------===//
// Clamps and early exits
//===----------------------------------------------------------------------===//

bool WGLoopBoundariesImpl::findAndHandleTIDMinMaxBound() {
  if (m_wiUniqueUsers.contains(m_kernel) || m_clampBlockers.contains(m_kernel))
    return false;
  bool handled = false;
  for (unsigned d = 0; d < NumDims; ++d) {
    if (m_tidsByDim[d].size() != 1)
      continue;
    Instruction *I = m_tidsByDim[d].front();
    if (I->hasOneUse())
      if (auto *trunc = dyn_cast<TruncInst>(I->user_back()))
        I = trunc;
    if (handleCmpSelectBoundary(I) || handleBuiltinBoundMinMax(I))
      handled = true;
  }
  return handled;
}

bool WGLoopBoundariesImpl::hasSideEffectInst(const BasicBlock *BB) const {
  for (const Instruction &I : *BB) {
    if (isa<StoreInst>(I))
      return true;
    if (const auto *call = dyn_cast<CallInst>(&I)) {
      const Function *callee = call->getCalledFunction();
      if (!callee || callee->getFunctionType() != call->getFunctionType())
        return true;
      if (callee->isIntrinsic() ? call->mayHaveSideEffects()
                                : !m_rts.hasNoSideEffect(callee->getName()))
        return true;
      continue;
    }
    // Atomic read-modify-writes and fences.
    if (I.mayWriteToMemory() || isa<InvokeInst>(I) || isa<CallBrInst>(I))
      return true;
  }
  return false;
}

bool WGLoopBoundariesImpl::isEarlyExitSucc(const BasicBlock *BB) const {
  SmallPtrSet<const BasicBlock *, 8> seen;
  while (seen.insert(BB).second) {
    if (hasSideEffectInst(BB))
      return false;
    const Instruction *terminator = BB->getTerminator();
    if (isa<ReturnInst>(terminator))
      return true;
    const auto *branch = dyn_cast<BranchInst>(terminator);
    if (!branch || branch->isConditional())
      return false;
    BB = branch->getSuccessor(0);
  }
  return false;
}

bool WGLoopBoundariesImpl::findAndCollapseEarlyExit() {
  BasicBlock *entry = &m_kernel->getEntryBlock();
  auto *branch = dyn_cast<BranchInst>(entry->getTerminator());
  if (!branch || !branch->isConditional() || hasSideEffectInst(entry))
    return false;
  if (branch->getSuccessor(0) == branch->getSuccessor(1))
    return false;
  bool exitOnTrue;
  if (isEarlyExitSucc(branch->getSuccessor(0)))
    exitOnTrue = true;
  else if (isEarlyExitSucc(branch->getSuccessor(1)))
    exitOnTrue = false;
  else
    return false;
  if (!isEarlyExitBranch(branch->getCondition(), exitOnTrue))
    return false;

  BasicBlock *exit = branch->getSuccessor(exitOnTrue ? 0 : 1);
  BasicBlock *next = branch->getSuccessor(exitOnTrue ? 1 : 0);
  exit->removePredecessor(entry);
  // The condition stays for the boundaries function; only the branch goes.
  branch->eraseFromParent();
  BranchInst::Create(next, entry);

  if (next->getUniquePredecessor() != entry)
    return false;
  FoldSingleEntryPHINodes(next);
  Instruction *first = &next->front();
  if (!MergeBlockIntoPredecessor(next))
    return false;
  // Only instructions of the entry block are classified: the boundaries
  // function copies bounds from there alone.
  collectBlockData(first);
  return true;
}

//===----------------------------------------------------------------------===//
// Tracing
//===----------------------------------------------------------------------===//

bool WGLoopBoundariesImpl::traceBackCmp(ICmpInst *Cmp, TraceBounds &Bounds,
                                        Instruction *&Id) {
  return traceBackBound(Cmp->getOperand(0), Cmp->getOperand(1), Cmp->isSigned(), Cmp,
                        Bounds, Id);
}

bool WGLoopBoundariesImpl::traceBackMinMaxCall(CallInst *Call, bool CastSigned,
                                               TraceBounds &Bounds, Instruction *&Id) {
  return traceBackBound(Call->getArgOperand(0), Call->getArgOperand(1),
                        /*Signed=*/false, Call, Bounds, Id, CastSigned);
}

bool WGLoopBoundariesImpl::traceBackBound(Value *A, Value *B, bool Signed,
                                          Instruction *Cmp, TraceBounds &Bounds,
                                          Instruction *&Id,
                                          std::optional<bool> CastSigned) {
  Bounds = {nullptr, nullptr};
  bool uniformA = isUniform(A), uniformB = isUniform(B);
  if (uniformA == uniformB)
    return false;
  Bounds[0] = uniformA ? A : B;
  Value *next = uniformA ? B : A;
  m_reverse = false;
  Type *T = A->getType();
  Type *narrow = nullptr;
  IRBuilder<NoFolder> builder(Cmp);
  bool firstStep = true;

  auto *X = dyn_cast<Instruction>(next);
  if (!X)
    return false;
  while (X) {
    if (X->getNumOperands() == 2 && !isUniform(X->getOperand(0)) &&
        !isUniform(X->getOperand(1)))
      return false;
    switch (X->getOpcode()) {
    case Instruction::Add:
    case Instruction::Sub: {
      bool isAdd = X->getOpcode() == Instruction::Add;
      bool firstIsId = !isUniform(X->getOperand(0));
      Value *C = firstIsId ? X->getOperand(1) : X->getOperand(0);
      next = firstIsId ? X->getOperand(0) : X->getOperand(1);
      if (!isAdd)
        m_reverse = !firstIsId;
      if (Signed) {
        if (!doesLeftBoundFit(T, C) ||
            !createRightBound(Cmp, Bounds, C, narrow, next->getType(),
                              isAdd ? Instruction::Sub : Instruction::Add))
          return false;
        break;
      }
      auto *K = dyn_cast<ConstantInt>(Bounds[0]);
      auto *constant = dyn_cast<ConstantInt>(C);
      if (!firstStep || !K || !constant) {
        Bounds = {nullptr, nullptr};
        return false;
      }
      const APInt &k = K->getValue();
      APInt c = constant->getValue().sextOrTrunc(k.getBitWidth());
      Type *type = K->getType();
      if (isAdd) {
        // The continuing ids lie in the wrapped range from -C up to K - C.
        auto *right = BinaryOperator::CreateSub(K, ConstantInt::get(type, c),
                                                "final_right_bound", Cmp->getIterator());
        auto *left = BinaryOperator::CreateSub(ConstantInt::get(type, 0),
                                               ConstantInt::get(type, c),
                                               "final_left_bound", right->getIterator());
        Bounds = {right, left};
        m_constants[right] = k - c;
        m_constants[left] = -c;
      } else if (m_reverse) {
        auto *left = BinaryOperator::CreateSub(ConstantInt::get(type, c), K,
                                               "final_left_bound", Cmp->getIterator());
        Bounds = {ConstantInt::get(type, c), left};
        m_constants[Bounds[0]] = c;
        m_constants[left] = c - k;
      } else {
        auto *right = BinaryOperator::CreateAdd(ConstantInt::get(type, c), K,
                                                "final_right_bound", Cmp->getIterator());
        Bounds = {right, ConstantInt::get(type, c)};
        m_constants[right] = c + k;
        m_constants[Bounds[1]] = c;
      }
      break;
    }
    case Instruction::AShr: {
      auto *shl = dyn_cast<Instruction>(X->getOperand(0));
      auto *shift = dyn_cast<ConstantInt>(X->getOperand(1));
      if (!Signed || !shl || shl->getOpcode() != Instruction::Shl || !shift)
        return false;
      auto *shlShift = dyn_cast<ConstantInt>(shl->getOperand(1));
      if (!shlShift || shlShift->getType() != shift->getType() ||
          shlShift->getValue() != shift->getValue())
        return false;
      next = shl->getOperand(0);
      const unsigned width = X->getType()->getIntegerBitWidth();
      if (shift->getValue().uge(width) ||
          !isIdKeptByNarrowing(next, width - shift->getZExtValue()))
        return false;
      break;
    }
    case Instruction::Trunc: {
      next = X->getOperand(0);
      if (!isIdKeptByNarrowing(next, X->getType()->getIntegerBitWidth()))
        return false;
      narrow = Bounds[0]->getType();
      bool sext = CastSigned ? *CastSigned : Signed;
      const char *names[] = {"to_tid_type", "to_tid_type1"};
      for (unsigned i = 0; i < 2; ++i) {
        if (!Bounds[i])
          continue;
        Value *cast = builder.CreateIntCast(Bounds[i], next->getType(), sext, names[i]);
        auto constant = m_constants.find(Bounds[i]);
        if (constant != m_constants.end()) {
          APInt value = sext ? constant->second.sext(next->getType()->getIntegerBitWidth())
                             : constant->second.zext(next->getType()->getIntegerBitWidth());
          m_constants.erase(constant);
          m_constants[cast] = value;
        }
        Bounds[i] = cast;
      }
      break;
    }
    case Instruction::Call:
      for (Value *bound : Bounds)
        if (bound)
          m_uniform[bound] = true;
      Id = X;
      return m_tidCalls.count(X) != 0;
    default:
      return false;
    }
    firstStep = false;
    X = dyn_cast<Instruction>(next);
  }
  return false;
}

bool WGLoopBoundariesImpl::doesLeftBoundFit(Type *T, Value *C) const {
  if (isa<ConstantInt>(C))
    return true;
  const DataLayout &DL = m_module.getDataLayout();
  Type *type = C->getType();
  if (isa<ZExtInst>(C) || isa<SExtInst>(C))
    type = cast<Instruction>(C)->getOperand(0)->getType();
  return DL.getTypeAllocSizeInBits(T) >= DL.getTypeAllocSizeInBits(type);
}

/// Whether `Narrowed`, taken down to its low `Bits` bits (signed or
/// unsigned), keeps its value for every work-item of every launch.
/// Whether `Narrowed`, taken down to its low `Bits` bits (signed or
/// unsigned), keeps its value for every work-item of every launch, or, for
/// a global id traced by an early exit, of every group whose ids lie below
/// 2^31 (the dimension is noted for the id guard).
bool WGLoopBoundariesImpl::isIdKeptByNarrowing(const Value *Narrowed, unsigned Bits) {
  auto *call = dyn_cast<Instruction>(Narrowed);
  if (!call || Bits < 32)
    return false;
  auto found = m_tidCalls.find(call);
  if (found == m_tidCalls.end())
    return false;
  auto [dim, global] = found->second;
  if (!global)
    return VecCloneWorkItemIds::lessThanTwoGigMaxWorkGroupSize();
  if (VecCloneWorkItemIds::lessThanTwoGigMaxGlobalWorkSize() == GlobalWorkSizeLT2GState::True)
    return true;
  if (!m_tracingExit || !m_narrowByGroup)
    return false;
  m_traceNarrowed |= 1u << dim;
  return true;
}

bool WGLoopBoundariesImpl::createRightBound(Instruction *Cmp, TraceBounds &Bounds,
                                            Value *C, Type *Narrow, Type *Wide,
                                            Instruction::BinaryOps Op) {
  auto *cmp = dyn_cast<ICmpInst>(Cmp);
  if (!cmp)
    return false;
  IRBuilder<NoFolder> builder(Cmp);
  Value *&bound = Bounds[0];
  if (m_reverse && Op == Instruction::Add)
    bound = builder.CreateSub(ConstantInt::get(bound->getType(), 0), bound,
                              "bound.0.reverse");
  if (Narrow)
    C = builder.CreateSExt(builder.CreateTrunc(C, Narrow, "casted_left_bound"), Wide,
                           "left_sext_bound");
  if (C->getType() != bound->getType())
    return false;
  CmpInst::Predicate P = ICmpInst::isFalseWhenEqual(cmp->getPredicate())
                             ? CmpInst::ICMP_SLT
                             : CmpInst::ICMP_SLE;
  Value *rightLtLeft;
  if (Op == Instruction::Sub) {
    rightLtLeft = builder.CreateICmp(P, bound, C, "right_lt_left");
  } else {
    Value *leftBoundary =
        builder.CreateSub(ConstantInt::get(C->getType(), 0), C, "left_boundary");
    rightLtLeft = builder.CreateICmp(P, bound, leftBoundary, "right_lt_left");
  }
  Value *nonNegative = builder.CreateNot(rightLtLeft, "non_negative_right_bound");
  bound = builder.CreateBinOp(Op, bound, C, "right_boundary_align");
  Value *rightBound = builder.CreateSelect(
      rightLtLeft, ConstantInt::getSigned(bound->getType(), -1), bound, "right_bound");
  Value *negative = builder.CreateICmpSLT(
      rightBound, ConstantInt::get(bound->getType(), 0), "negative_right");
  Value *overflow = builder.CreateAnd(negative, nonNegative, "right_overflow");
  unsigned bits = m_module.getDataLayout().getTypeAllocSizeInBits(bound->getType());
  bound = builder.CreateSelect(
      overflow,
      ConstantInt::get(bound->getType(),
                       APInt::getSignedMaxValue(bits).trunc(
                           bound->getType()->getIntegerBitWidth())),
      rightBound, "final_right_bound");
  return true;
}

bool WGLoopBoundariesImpl::obtainBoundaryCmpSelect(ICmpInst *Cmp, Value *Bound,
                                                   Instruction *Id, bool TrueIsFirst) {
  if (Cmp->isEquality())
    return false;
  auto [dim, isGID] = m_tidCalls.lookup(Id);
  m_tidDescs.push_back({Bound, dim, TrueIsFirst == isLessPredicate(Cmp->getPredicate()),
                        /*IsInclusive=*/true, Cmp->isSigned(), isGID, /*FromClamp=*/true});
  return true;
}

bool WGLoopBoundariesImpl::handleCmpSelectBoundary(Instruction *I) {
  if (!I->hasNUses(2))
    return false;
  SelectInst *select = nullptr;
  for (User *user : I->users())
    if ((select = dyn_cast<SelectInst>(user)))
      break;
  if (!select || select->getParent() != &m_kernel->getEntryBlock() ||
      m_clamps.contains(select))
    return false;
  auto *cmp = dyn_cast<ICmpInst>(select->getCondition());
  if (!cmp || !cmp->hasOneUse())
    return false;
  Value *trueValue = select->getTrueValue(), *falseValue = select->getFalseValue();
  Value *first = cmp->getOperand(0), *second = cmp->getOperand(1);
  if (!(trueValue == first && falseValue == second) &&
      !(trueValue == second && falseValue == first))
    return false;
  TraceBounds bounds;
  Instruction *id = nullptr;
  if (!traceBackCmp(cmp, bounds, id) ||
      !obtainBoundaryCmpSelect(cmp, bounds[0], id, trueValue == first))
    return false;
  m_clamps.insert(select);
  return true;
}

bool WGLoopBoundariesImpl::handleBuiltinBoundMinMax(Instruction *I) {
  if (!I->hasOneUse())
    return false;
  auto *call = dyn_cast<CallInst>(I->user_back());
  if (!call || call->getParent() != &m_kernel->getEntryBlock() ||
      m_clamps.contains(call) || call->arg_size() != 2)
    return false;
  Function *callee = call->getCalledFunction();
  if (!callee || callee->getFunctionType() != call->getFunctionType())
    return false;
  bool isMin = false, isSigned = false;
  switch (callee->getIntrinsicID()) {
  case Intrinsic::umin:
    isMin = true;
    break;
  case Intrinsic::smin:
    isMin = isSigned = true;
    break;
  case Intrinsic::umax:
    break;
  case Intrinsic::smax:
    isSigned = true;
    break;
  case Intrinsic::not_intrinsic:
    if (!m_rts.isScalarMinMaxBuiltin(callee->getName(), isMin, isSigned))
      return false;
    break;
  default:
    return false;
  }
  TraceBounds bounds;
  Instruction *id = nullptr;
  // The trace is unsigned; a bound narrower than the id widens as the
  // built-in reads it, so a negative bound of a signed minimum stays
  // negative.
  if (!traceBackMinMaxCall(call, isSigned, bounds, id))
    return false;
  auto [dim, isGID] = m_tidCalls.lookup(id);
  m_tidDescs.push_back({bounds[0], dim, isMin, /*IsInclusive=*/true, isSigned, isGID,
                        /*FromClamp=*/true});
  m_clamps.insert(call);
  return true;
}

bool WGLoopBoundariesImpl::isEarlyExitBranch(Value *Cond, bool ExitOnTrue) {
  auto *root = dyn_cast<Instruction>(Cond);
  if (!root)
    return false;
  SmallVector<ICmpInst *, 4> cmps;
  SmallVector<Value *, 4> uniforms;
  if (isUniform(root)) {
    uniforms.push_back(root);
  } else if (auto *cmp = dyn_cast<ICmpInst>(root)) {
    cmps.push_back(cmp);
  } else if (!collectCond(cmps, uniforms, root, ExitOnTrue)) {
    return false;
  }

  SmallVector<TIDDesc, 4> descs;
  SmallVector<TIDReplacement, 2> replacements;
  m_traceNarrowed = 0;
  for (ICmpInst *cmp : cmps) {
    TraceBounds bounds;
    Instruction *id = nullptr;
    m_tracingExit = true;
    const bool traced = traceBackCmp(cmp, bounds, id);
    m_tracingExit = false;
    if (!traced || !obtainBoundaryEE(cmp, bounds, id, ExitOnTrue, descs, replacements))
      return false;
  }
  // A narrowed id wraps in some groups, where replacing it with the bound
  // would be wrong. Once an exit is narrowed, the guard needs every exit.
  if (m_traceNarrowed && !replacements.empty())
    return false;
  if (!addExitToIdGuard(Cond, ExitOnTrue) && (m_traceNarrowed || m_narrowedDims))
    return false;
  m_narrowedDims |= m_traceNarrowed;
  m_tidDescs.append(descs.begin(), descs.end());
  for (Value *cond : uniforms)
    m_uniformDescs.push_back({cond, ExitOnTrue});
  for (const TIDReplacement &r : replacements)
    replaceTidWithBound(r.IsGID, r.Dim, r.V);
  return true;
}

/// The `or` (exit on true) or `and` (exit on false) that `I` stands for, as
/// an instruction or as a select with a constant arm.
static bool isJunction(const Instruction *I, bool ExitOnTrue) {
  if (I->getOpcode() == (ExitOnTrue ? Instruction::Or : Instruction::And))
    return true;
  const auto *select = dyn_cast<SelectInst>(I);
  if (!select || !select->getType()->isIntegerTy(1))
    return false;
  const auto *arm = dyn_cast<ConstantInt>(ExitOnTrue ? select->getTrueValue()
                                                     : select->getFalseValue());
  return arm && (ExitOnTrue ? arm->isOne() : arm->isZero());
}

bool WGLoopBoundariesImpl::collectCond(SmallVectorImpl<ICmpInst *> &Cmps,
                                       SmallVectorImpl<Value *> &Uniforms,
                                       Instruction *Root, bool ExitOnTrue) {
  if (!isJunction(Root, ExitOnTrue))
    return false;
  // The two operands of a junction: those of the instruction, or the
  // condition and the arm that is not the constant.
  auto operandsOf = [](Instruction *I) -> std::pair<Value *, Value *> {
    if (auto *select = dyn_cast<SelectInst>(I))
      return {select->getCondition(), isa<ConstantInt>(select->getTrueValue())
                                          ? select->getFalseValue()
                                          : select->getTrueValue()};
    return {I->getOperand(0), I->getOperand(1)};
  };
  SmallVector<Value *, 8> work;
  auto [a, b] = operandsOf(Root);
  work.push_back(a);
  work.push_back(b);
  while (!work.empty()) {
    auto *I = dyn_cast<Instruction>(work.pop_back_val());
    if (!I)
      return false;
    if (isUniform(I)) {
      Uniforms.push_back(I);
    } else if (auto *cmp = dyn_cast<ICmpInst>(I)) {
      Cmps.push_back(cmp);
    } else if (isJunction(I, ExitOnTrue)) {
      // A nested select must be the same junction as the root: an `and`
      // under an exit on true is not a list of exits.
      auto [x, y] = operandsOf(I);
      work.push_back(x);
      work.push_back(y);
    } else {
      return false;
    }
  }
  return true;
}

std::optional<APInt> WGLoopBoundariesImpl::foldToInteger(Value *V, unsigned Depth) const {
  if (auto *constant = dyn_cast<ConstantInt>(V))
    return constant->getValue();
  auto *I = dyn_cast<Instruction>(V);
  if (!I || Depth > 8 || I->mayHaveSideEffects() || I->mayReadFromMemory())
    return std::nullopt;
  SmallVector<Constant *, 4> operands;
  for (Value *operand : I->operands()) {
    std::optional<APInt> value = foldToInteger(operand, Depth + 1);
    if (!value)
      return std::nullopt;
    operands.push_back(ConstantInt::get(operand->getType(), *value));
  }
  auto *folded = dyn_cast_or_null<ConstantInt>(
      ConstantFoldInstOperands(I, operands, m_module.getDataLayout()));
  if (!folded)
    return std::nullopt;
  return folded->getValue();
}

bool WGLoopBoundariesImpl::obtainBoundaryEE(ICmpInst *Cmp, const TraceBounds &Bounds,
                                            Instruction *Id, bool ExitOnTrue,
                                            SmallVectorImpl<TIDDesc> &Descs,
                                            SmallVectorImpl<TIDReplacement> &Replacements) {
  auto [dim, isGID] = m_tidCalls.lookup(Id);
  const CmpInst::Predicate pred = Cmp->getPredicate();
  if (Cmp->isEquality()) {
    Value *V = m_reverse ? Bounds[1] : Bounds[0];
    if (!V)
      return false;
    bool exitsOnEqual = (pred == CmpInst::ICMP_EQ) == ExitOnTrue;
    if (exitsOnEqual) {
      // Every id but the bound continues: only 0, a lower bound, is a range.
      std::optional<APInt> value = foldToInteger(V);
      if (!value || !value->isZero())
        return false;
      Descs.push_back({V, dim, /*IsUpperBound=*/false, /*IsInclusive=*/false,
                       /*IsSigned=*/false, isGID});
      return true;
    }
    Replacements.push_back({isGID, dim, V});
    Descs.push_back({V, dim, true, true, false, isGID});
    Descs.push_back({V, dim, false, true, false, isGID});
    return true;
  }

  const bool S = Cmp->isSigned();
  const bool N = !ICmpInst::isFalseWhenEqual(pred);
  const bool U0 = isUniform(Cmp->getOperand(0));
  const bool L = m_reverse ^ U0 ^ isLessPredicate(pred);
  if (!S && Bounds[1] && m_reverse)
    return false;
  auto c0 = m_constants.find(Bounds[0]);
  auto c1 = Bounds[1] ? m_constants.find(Bounds[1]) : m_constants.end();
  if (!Bounds[1] || S || c0 == m_constants.end() || c1 == m_constants.end()) {
    Descs.push_back({Bounds[0], dim, L != ExitOnTrue, N != ExitOnTrue, S, isGID});
    if (Bounds[1])
      Descs.push_back({Bounds[1], dim, L == ExitOnTrue, true, S, isGID});
    return true;
  }
  const APInt &v0 = c0->second, &v1 = c1->second;
  if (L == ExitOnTrue) {
    if (v1.ult(v0))
      return false;
    Descs.push_back({Bounds[1], dim, true, false, false, isGID});
    Descs.push_back({Bounds[0], dim, false, ExitOnTrue != N, false, isGID});
  } else {
    if (v0.ult(v1))
      return false;
    Descs.push_back({Bounds[0], dim, true, ExitOnTrue != N, false, isGID});
    Descs.push_back({Bounds[1], dim, false, true, false, isGID});
  }
  return true;
}

void WGLoopBoundariesImpl::replaceTidWithBound(bool IsGID, unsigned Dim, Value *V) {
  auto *bound = dyn_cast<Instruction>(V);
  for (Instruction *call : m_tidsByDim[Dim]) {
    if (m_tidCalls.lookup(call).second != IsGID || m_toErase.contains(call))
      continue;
    if (bound && bound->getParent() == call->getParent() && call->comesBefore(bound)) {
      // The users that lie between the call and the bound, and theirs in
      // turn, move behind the bound in their order, so that it dominates
      // them.
      SmallVector<Instruction *, 8> moved;
      SmallPtrSet<Instruction *, 8> picked;
      for (Instruction *I = call->getNextNode(); I && I != bound; I = I->getNextNode())
        for (Value *operand : I->operands())
          if (operand == call || picked.contains(dyn_cast<Instruction>(operand))) {
            picked.insert(I);
            moved.push_back(I);
            break;
          }
      Instruction *after = bound;
      for (Instruction *I : moved) {
        I->moveAfter(after);
        after = I;
      }
    }
    call->replaceAllUsesWith(V);
    m_toErase.insert(call);
  }
}

//===----------------------------------------------------------------------===//
// The id guard
//===----------------------------------------------------------------------===//

/// Copies the exit on `Cond` into the id guard, made on first need. False,
/// with nothing copied, when the condition reads anything but the entry
/// block's side-effect-free instructions, arguments and constants; from
/// then on no global id is narrowed.
bool WGLoopBoundariesImpl::addExitToIdGuard(Value *Cond, bool ExitOnTrue) {
  BasicBlock *entry = &m_kernel->getEntryBlock();
  SmallPtrSet<Instruction *, 16> needed;
  SmallVector<Value *, 16> work{Cond};
  while (!work.empty()) {
    Value *V = work.pop_back_val();
    if (isa<BasicBlock>(V)) {
      m_narrowByGroup = false;
      return false;
    }
    auto *I = dyn_cast<Instruction>(V);
    if (!I || !needed.insert(I).second)
      continue;
    if (m_tidCalls.count(I))
      continue;
    if (I->getParent() != entry || I->mayHaveSideEffects() || isa<PHINode>(I)) {
      m_narrowByGroup = false;
      return false;
    }
    work.append(I->op_begin(), I->op_end());
  }

  const unsigned numArgs = m_kernel->arg_size();
  if (!m_idGuard) {
    SmallVector<Type *, 8> params(m_kernel->getFunctionType()->params());
    params.append(NumDims, m_indTy);
    auto *type = FunctionType::get(Type::getInt1Ty(m_context), params, /*isVarArg=*/false);
    m_idGuard = Function::Create(type, GlobalValue::ExternalLinkage,
                                 WGBoundDecoder::encodeWGIdGuard(m_kernel->getName()),
                                 &m_module);
    for (unsigned i = 0; i < numArgs; ++i)
      m_idGuard->getArg(i)->setName(m_kernel->getArg(i)->getName());
    for (unsigned d = 0; d < NumDims; ++d)
      m_idGuard->getArg(numArgs + d)->setName("gid" + Twine(d));
    m_idGuard->setAttributes(m_kernel->getAttributes());
    m_idGuard->removeFnAttr(Attribute::NoReturn);
    // It reads what the exits read and writes nothing, whatever the kernel does.
    m_idGuard->setMemoryEffects(MemoryEffects::readOnly());
    BasicBlock::Create(m_context, "entry", m_idGuard);
  }
  IRBuilder<> builder(&m_idGuard->getEntryBlock());
  ValueToValueMapTy VMap;
  for (unsigned i = 0; i < numArgs; ++i)
    VMap[m_kernel->getArg(i)] = m_idGuard->getArg(i);
  for (Instruction &I : *entry) {
    if (!needed.contains(&I))
      continue;
    if (auto found = m_tidCalls.find(&I); found != m_tidCalls.end()) {
      auto [dim, global] = found->second;
      Value *id = m_idGuard->getArg(numArgs + dim);
      if (!global)
        id = builder.CreateSub(id,
                               LoopUtils::getWICall(&m_module, CompilationUtils::nameGetBaseGID(),
                                                    m_indTy, dim, builder, "base.gid" + Twine(dim)),
                               "lid" + Twine(dim));
      VMap[&I] = builder.CreateZExtOrTrunc(id, I.getType());
      continue;
    }
    Instruction *clone = I.clone();
    clone->setDebugLoc(DebugLoc());
    RemapInstruction(clone, VMap, RF_NoModuleLevelChanges | RF_IgnoreMissingLocals);
    builder.Insert(clone, I.getName());
    VMap[&I] = clone;
  }
  Value *cond = VMap.lookup(Cond);
  if (!cond)
    cond = Cond;
  Value *runs = ExitOnTrue ? builder.CreateNot(cond, "runs") : cond;
  m_idGuardRuns = m_idGuardRuns ? builder.CreateAnd(m_idGuardRuns, runs, "runs") : runs;
  return true;
}

/// The id guard is kept only when an exit narrowed a global id.
void WGLoopBoundariesImpl::finishIdGuard() {
  if (!m_idGuard)
    return;
  if (!m_narrowedDims) {
    m_idGuard->eraseFromParent();
    m_idGuard = nullptr;
    return;
  }
  ReturnInst::Create(m_context, m_idGuardRuns, &m_idGuard->getEntryBlock());
  m_idGuard->addFnAttr(WGBoundDecoder::IdGuardNarrowedDims, std::to_string(m_narrowedDims));
}

//===----------------------------------------------------------------------===//
// The boundaries function
//===----------------------------------------------------------------------===//

Function *WGLoopBoundariesImpl::createLoopBoundariesFunctionDecl() {
  auto *arrayTy = ArrayType::get(m_indTy, WGBoundDecoder::getNumWGBoundArrayEntries(NumDims));
  auto *type = FunctionType::get(arrayTy, m_kernel->getFunctionType()->params(),
                                 /*isVarArg=*/false);
  Function *F = Function::Create(type, GlobalValue::ExternalLinkage,
                                 WGBoundDecoder::encodeWGBound(m_kernel->getName()),
                                 &m_module);
  for (unsigned i = 0, e = F->arg_size(); i < e; ++i)
    F->getArg(i)->setName(m_kernel->getArg(i)->getName());
  F->setAttributes(m_kernel->getAttributes());
  F->removeFnAttr(Attribute::NoReturn);
  return F;
}

void WGLoopBoundariesImpl::recoverBoundInstructions(Function *F, IRBuilder<> &Builder,
                                                    ValueToValueMapTy &VMap) {
  for (unsigned i = 0, e = F->arg_size(); i < e; ++i)
    VMap[m_kernel->getArg(i)] = F->getArg(i);
  SmallPtrSet<Instruction *, 16> needed;
  SmallVector<Value *, 16> work;
  for (const TIDDesc &desc : m_tidDescs)
    work.push_back(desc.Bound);
  for (const UniformDesc &desc : m_uniformDescs)
    work.push_back(desc.Cond);
  while (!work.empty()) {
    auto *I = dyn_cast<Instruction>(work.pop_back_val());
    if (!I || !needed.insert(I).second)
      continue;
    work.append(I->op_begin(), I->op_end());
  }
  for (Instruction &I : m_kernel->getEntryBlock()) {
    if (!needed.contains(&I))
      continue;
    Instruction *clone = I.clone();
    clone->setDebugLoc(DebugLoc());
    RemapInstruction(clone, VMap, RF_NoModuleLevelChanges | RF_IgnoreMissingLocals);
    Builder.Insert(clone, I.getName());
    VMap[&I] = clone;
  }
}

Value *WGLoopBoundariesImpl::getMin(bool Signed, Value *A, Value *B,
                                    IRBuilder<> &Builder, const Twine &Name) {
  Value *less = Signed ? Builder.CreateICmpSLT(A, B) : Builder.CreateICmpULT(A, B);
  return Builder.CreateSelect(less, A, B, Name);
}

Value *WGLoopBoundariesImpl::getMax(bool Signed, Value *A, Value *B,
                                    IRBuilder<> &Builder, const Twine &Name) {
  Value *greater = Signed ? Builder.CreateICmpSGT(A, B) : Builder.CreateICmpUGT(A, B);
  return Builder.CreateSelect(greater, A, B, Name);
}

Value *WGLoopBoundariesImpl::correctBound(const TIDDesc &Desc, IRBuilder<> &Builder,
                                          Value *Bound) {
  std::string base = (Desc.IsUpperBound ? "upper.bound" : "lower.bound") +
                     std::to_string(Desc.Dim);
  const char *suffix = Desc.IsUpperBound ? ".exclusive" : "inclusive";
  if (Bound->getType() != m_indTy)
    Bound = Builder.CreateIntCast(Bound, m_indTy, Desc.IsSigned);
  Value *R = Bound;
  if (Desc.IsUpperBound == Desc.IsInclusive)
    R = Builder.CreateAdd(R, ConstantInt::get(m_indTy, 1), base + suffix);
  if (!Desc.IsGID)
    R = Builder.CreateAdd(R, m_baseGids[Desc.Dim], base + suffix + ".gid");
  // An addition that wrapped around falls back to the bound.
  if (R != Bound)
    R = getMax(Desc.IsSigned, Bound, R, Builder, base + ".correct");
  return R;
}

void WGLoopBoundariesImpl::createWGLoopBoundariesFunction() {
  Function *F = createLoopBoundariesFunctionDecl();
  IRBuilder<> builder(BasicBlock::Create(m_context, "entry", F));

  std::array<Value *, NumDims> localSize, lower, size, upper{};
  std::array<Value *, NumDims> &baseGid = m_baseGids;
  for (unsigned d = 0; d < NumDims; ++d) {
    localSize[d] = LoopUtils::getWICall(&m_module, CompilationUtils::mangledGetLocalSize(),
                                        m_indTy, d, builder, "local.size" + Twine(d));
    baseGid[d] = LoopUtils::getWICall(&m_module, CompilationUtils::nameGetBaseGID(),
                                      m_indTy, d, builder, "base.gid" + Twine(d));
    lower[d] = baseGid[d];
    size[d] = localSize[d];
  }

  ValueToValueMapTy VMap;
  recoverBoundInstructions(F, builder, VMap);
  auto mapped = [&](Value *V) -> Value * {
    Value *copy = VMap.lookup(V);
    return copy ? copy : V;
  };

  std::array<bool, NumDims> bounded{};
  /// Each bound as the range takes it, for the flag.
  SmallVector<std::pair<const TIDDesc *, Value *>, 4> finalBounds;
  std::array<Value *, NumDims> groupEnd{};
  for (const TIDDesc &desc : m_tidDescs) {
    unsigned d = desc.Dim;
    Value *bound = correctBound(desc, builder, mapped(desc.Bound));
    if (desc.FromClamp) {
      // A clamp outside the ND-range would otherwise leave no work-item to
      // compute the clamped value: the first id (below a minimum) or the
      // last id (above a maximum) of the ND-range keeps running.
      Value *offset = LoopUtils::getWICall(
          &m_module, CompilationUtils::mangledGetGlobalOffset(), m_indTy, d, builder);
      Value *one = ConstantInt::get(m_indTy, 1);
      if (desc.IsUpperBound) {
        bound = getMax(desc.IsSigned, bound, builder.CreateAdd(offset, one),
                       builder, "upper.bound" + Twine(d) + ".in.range");
      } else {
        Value *globalSize = LoopUtils::getWICall(
            &m_module, CompilationUtils::mangledGetGlobalSize(), m_indTy, d, builder);
        Value *last = builder.CreateSub(builder.CreateAdd(offset, globalSize), one);
        bound = getMin(desc.IsSigned, bound, last, builder,
                       "lower.bound" + Twine(d) + ".in.range");
      }
    }
    if (!bounded[d])
      upper[d] = groupEnd[d] =
          builder.CreateAdd(localSize[d], baseGid[d], "init.upper.bound" + Twine(d));
    bounded[d] = true;
    finalBounds.push_back({&desc, bound});
    if (desc.IsUpperBound)
      upper[d] = getMin(desc.IsSigned, upper[d], bound, builder, "upper.bound" + Twine(d));
    else
      lower[d] = getMax(desc.IsSigned, lower[d], bound, builder, "lower.bound" + Twine(d));
  }
  for (unsigned d = 0; d < NumDims; ++d)
    if (bounded[d])
      size[d] = builder.CreateSub(upper[d], lower[d], "loop.size" + Twine(d));

  Value *flag = builder.getTrue();
  for (const UniformDesc &desc : m_uniformDescs) {
    Value *cond = mapped(desc.Cond);
    flag = builder.CreateAnd(flag, desc.ExitOnTrue ? builder.CreateNot(cond) : cond);
  }
  // A bound that lies past the whole group, compared as its guard compares
  // it, leaves no work-item. The range alone cannot say so: a lower bound
  // near the top of the unsigned ids (or one taken as signed after an
  // unsigned one) makes the size wrap around to a small positive count.
  for (auto [desc, bound] : finalBounds) {
    unsigned d = desc->Dim;
    std::string name = "bound" + std::to_string(d) + ".meets.group";
    Value *any = desc->IsUpperBound
                     ? (desc->IsSigned ? builder.CreateICmpSGT(bound, baseGid[d], name)
                                       : builder.CreateICmpUGT(bound, baseGid[d], name))
                     : (desc->IsSigned ? builder.CreateICmpSLT(bound, groupEnd[d], name)
                                       : builder.CreateICmpULT(bound, groupEnd[d], name));
    flag = builder.CreateAnd(flag, any);
  }
  for (unsigned d = 0; d < NumDims; ++d)
    if (size[d] != localSize[d])
      flag = builder.CreateAnd(
          flag, builder.CreateICmpSGT(size[d], ConstantInt::get(m_indTy, 0)));
  flag = builder.CreateZExt(flag, m_indTy, "zext_cast");

  Value *result = UndefValue::get(F->getReturnType());
  for (unsigned d = 0; d < NumDims; ++d) {
    result = builder.CreateInsertValue(result, size[d], WGBoundDecoder::getIndexOfSizeAtDim(d));
    result = builder.CreateInsertValue(result, lower[d],
                                       WGBoundDecoder::getIndexOfInitGidAtDim(d));
  }
  result = builder.CreateInsertValue(result, flag, WGBoundDecoder::getUniformIndex());
  builder.CreateRet(result);

  m_getORE(*m_kernel).emit([&] {
    return OptimizationRemark(PassName, "WGLoopBoundaries", m_kernel)
           << "work-group loop boundaries of kernel " << m_kernel->getName() << " ("
           << std::to_string(m_tidDescs.size()) << " early exit boundaries, "
           << std::to_string(m_uniformDescs.size()) << " uniform early exit conditions)";
  });
}

} // namespace

PreservedAnalyses WGLoopBoundariesPass::run(Module &M, ModuleAnalysisManager &MAM) {
  if (DisableWGLoopBound)
    return PreservedAnalyses::all();
  const RuntimeService &RTS = MAM.getResult<BuiltinLibInfoAnalysis>(M).getRuntimeService();
  FunctionAnalysisManager &FAM =
      MAM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager();
  auto getORE = [&](Function &F) -> OptimizationRemarkEmitter & {
    return FAM.getResult<OptimizationRemarkEmitterAnalysis>(F);
  };
  if (!WGLoopBoundariesImpl(M, RTS, getORE).run())
    return PreservedAnalyses::all();
  return PreservedAnalyses::none();
}
