//===- SYCLKernelAnalysisPass.cpp - Per-kernel facts from the call graph --===//

#include "SYCLKernelAnalysisPass.h"
#include "BuiltinLibInfoAnalysis.h"
#include "KernelIndirectCallAnalysis.h"
#include "OptimizationDiagInfo.h"
#include "Utils/CompilationUtils.h"
#include "Utils/IndirectCallInfo.h"
#include "Utils/LoopUtils.h"
#include "Utils/RuntimeService.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/DepthFirstIterator.h"
#include "llvm/Analysis/CallGraph.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"

#include <limits>

using namespace llvm;

// Writes metadata for each defined kernel from sets of functions gathered over the whole module.
// The pass entry point fetches the analyses and hands them to runImpl, which resets the sets,
// collects the kernels, fills the barrier, matrix, device-barrier and sub-group sets, and only
// then writes the metadata from them. Those sets and the module pointer are members shared by the
// fill steps, so the pointer must be set first. The barrier set is seeded from the kernels before
// the synchronisation step, which also looks up indirect calls of what the set already holds. A
// module without kernels gets no diagnostics and no metadata.
static cl::opt<bool> AssumeIsAMX(
    "sycl-kernel-analysis-assume-isamx", cl::init(false), cl::Hidden,
    cl::desc("make assumption for sycl kernel analysis's isamx"));

static cl::opt<bool> AssumeIsAMXFP16(
    "sycl-kernel-analysis-assume-isamxfp16", cl::init(false), cl::Hidden,
    cl::desc("make assumption for sycl kernel analysis's isamxfp16"));

namespace {

/// Matrix intrinsics that count as matrix calls. They are matched by name:
/// the intrinsic table of the compiler does not know them.
constexpr StringLiteral MatrixIntrinsics[] = {
    "llvm.experimental.matrix.extract.row.slice",
    "llvm.experimental.matrix.fill",
    "llvm.experimental.matrix.insert.row.slice",
    "llvm.experimental.matrix.load",
    "llvm.experimental.matrix.mad",
    "llvm.experimental.matrix.store",
    "llvm.experimental.matrix.sumad",
    "llvm.experimental.matrix.usmad",
    "llvm.experimental.matrix.uumad"};

/// The intrinsic's base name: overloaded names carry type suffixes
/// ("llvm.experimental.matrix.load.v64i32.p4").
bool isMatrixIntrinsic(StringRef name) {
  // A longer name matches only when a dot follows the base, so
  // "llvm.experimental.matrix.load.v64i32.p4" is taken and "llvm.experimental.matrix.loads" is
  // not. The size test must come before the index into the name.
  for (StringRef base : MatrixIntrinsics)
    if (name == base ||
        (name.starts_with(base) && name.size() > base.size() &&
         name[base.size()] == '.' &&
         // "...matrix.load" must not take "...matrix.load.checked".
         !name.drop_front(base.size() + 1).starts_with("checked") &&
         !name.drop_front(base.size() + 1).starts_with("pair") &&
         !name.drop_front(base.size() + 1).starts_with("prefetch") &&
         !name.drop_front(base.size() + 1).starts_with("transpose")))
      return true;
  return false;
}

// Held in 64 bits although it is the 32-bit limit, so that sums and products can be compared with
// it before they are cut down.
constexpr uint64_t MaxExecutionLength = std::numeric_limits<uint32_t>::max();

uint64_t saturatingMul(uint64_t a, uint64_t b) {
  // Dividing first avoids a 64-bit wrap: with a = 1000000000 and b = 10 the quotient is 4, and 10
  // > 4 gives the limit. The zero test guards the division.
  if (a != 0 && b > MaxExecutionLength / a)
    return MaxExecutionLength;
  return std::min(a * b, MaxExecutionLength);
}

} // namespace

uint64_t SYCLKernelAnalysisPass::getExecutionLength(Function &K, LoopInfo &LI) {
  uint64_t length = 0;
  for (BasicBlock &BB : K) {
    uint64_t term = BB.size();
    // A block of 5 instructions at loop depth 2 counts 5 * 10 * 10 = 500; at depth 0 it counts 5.
    // The loop stops early once the term reaches the limit.
    for (unsigned d = LI.getLoopDepth(&BB); d > 0 && term < MaxExecutionLength; --d)
      term = saturatingMul(term, 10);
    // Both operands are at most the 32-bit limit, so the 64-bit sum cannot wrap before it is
    // clamped.
    length = std::min(length + term, MaxExecutionLength);
  }
  return length;
}

void SYCLKernelAnalysisPass::fillSyncUsersFuncs(IndirectCallInfo *ICI) {
  FuncSet syncDecls = CompilationUtils::getAllSyncBuiltinsDecls(*m_module, true);
  LoopUtils::fillFuncUsersSet(syncDecls, m_barrierPath);
  if (!ICI)
    return;
  // Collected apart from m_barrierPath, because inserting into that set while the loop walks it
  // would invalidate its iterators.
  FuncSet callers;
  for (Function *F : m_barrierPath)
    for (CallBase *call : ICI->getIndirectCalls(F))
      callers.insert(call->getFunction());
  for (Function *F : callers)
    m_barrierPath.insert(F);
  LoopUtils::fillFuncUsersSet(callers, m_barrierPath);
}

void SYCLKernelAnalysisPass::fillMatrixCallFuncs() {
  FuncSet intrinsics;
  for (Function &F : *m_module) {
    if (!isMatrixIntrinsic(F.getName()))
      continue;
    LLVMContext &context = m_module->getContext();
    // The diagnostic does not end the loop: the function is still recorded below, and later
    // intrinsics are checked too. Declarations that nothing calls are also diagnosed.
    if (!m_isAMX)
      context.diagnose(OptimizationErrorDiagInfo(
          "\"" + F.getName() +
          "\": AMX matrix primitives are being used on an arch older than "
          "Quintrel! Morva joint matrix extension requires presence of AMX "
          "on Quintrel or later)"));
    // A store returns no matrix, so its type is read from the first parameter instead. A store
    // without parameters yields null, which the cast below accepts.
    Type *matrix = F.getName().starts_with("llvm.experimental.matrix.store")
                       ? (F.arg_size() > 0 ? F.getFunctionType()->getParamType(0)
                                           : nullptr)
                       : F.getReturnType();
    auto *vector = dyn_cast_or_null<VectorType>(matrix);
    if (!m_isAMXFP16 && vector && vector->getElementType()->isHalfTy())
      context.diagnose(OptimizationErrorDiagInfo(
          "\"" + F.getName() +
          "\": AMX-FP16 matrix primitives are being used on an arch older "
          "than Borvane! Morva joint matrix extension requires presence of "
          "AMX on Quintrel or later)"));
    intrinsics.insert(&F);
  }
  LoopUtils::fillFuncUsersSet(intrinsics, m_matrixCalls);
}

void SYCLKernelAnalysisPass::fillRootGroupBarrierCallerFuncs() {
  FuncSet holders;
  for (const std::string &name : {CompilationUtils::mangledDeviceBarrier(),
                                  CompilationUtils::mangledDeviceBarrierWithScope()})
    if (Function *barrier = m_module->getFunction(name))
      for (User *user : barrier->users())
        if (auto *call = dyn_cast<CallInst>(user))
          holders.insert(call->getFunction());
  LoopUtils::fillFuncUsersSet(holders, m_rootGroupBarriers);
  // The functions that contain the barrier call are added themselves, so a kernel that calls it
  // directly counts as well as one that reaches it through a helper.
  for (Function *F : holders)
    m_rootGroupBarriers.insert(F);
}

void SYCLKernelAnalysisPass::fillSubgroupCallingFuncs(CallGraph &CG) {
  // Elect, broadcast-first, the lane masks and the sub-group forms of pipe
  // reservations answer per sub-group too: a kernel calling only them still
  // needs sub-groups of the emulated size.
  auto isSubGroupCall = [](const Function *F) {
    // A function with a body is not taken for a built-in, whatever its name; a null callee has no
    // name to test.
    if (!F || !F->isDeclaration())
      return false;
    StringRef Name = F->getName();
    const CompilationUtils::PipeKind Pipe = CompilationUtils::getPipeKind(Name);
    return CompilationUtils::isSubGroupBuiltin(Name) ||
           CompilationUtils::isSubGroupBarrier(Name) ||
           CompilationUtils::isSubGroupLaneMaskOrElect(Name) ||
           CompilationUtils::isSubGroupBroadcastFirst(Name) ||
           (Pipe.Scope == CompilationUtils::PipeScope::SubGroup &&
            Pipe.Op != CompilationUtils::PipeOp::None);
  };
  for (Function &F : *m_module) {
    if (F.isDeclaration())
      continue;
    if (CompilationUtils::hasFunctionCallInCGNodeIf(CG[&F], isSubGroupCall)) {
      // Helpers are marked as well as kernels, since the loop covers every defined function.
      m_subGroups.insert(&F);
      F.addFnAttr("has-sub-groups");
    }
  }
}

bool SYCLKernelAnalysisPass::hasAtomicBuiltinCall(CallGraph &CG,
                                                  const RuntimeService &RTS,
                                                  Function *Kernel) {
  for (CallGraphNode *node : depth_first(CG[Kernel])) {
    for (const CallGraphNode::CallRecord &record : *node) {
      CallBase *call = CompilationUtils::getCallSite(record);
      Function *callee = record.second->getFunction();
      // Call records may lack a call site or a known callee, and the first argument is read below,
      // so such records and calls without arguments are skipped.
      if (!call || !callee || !RTS.isAtomicBuiltin(callee->getName()) ||
          call->arg_size() == 0)
        continue;
      Value *first = call->getArgOperand(0);
      if (CompilationUtils::isAtomicWorkItemFenceBuiltin(callee->getName())) {
        // The first fence decides: global memory when its flags say so.
        if (auto *flags = dyn_cast<ConstantInt>(first))
          return flags->getValue()[1];
        // Flags unknown at compile time are taken to include global memory.
        return true;
      }
      if (auto *pointer = dyn_cast<PointerType>(first->getType());
          pointer && pointer->getAddressSpace() == 1)
        return true;
    }
  }
  return false;
}

bool SYCLKernelAnalysisPass::runImpl(Module &M, CallGraph &CG,
                                     const RuntimeService &RTS,
                                     function_ref<LoopInfo &(Function &)> GetLI,
                                     IndirectCallInfo *ICI) {
  m_module = &M;
  // The sets are members, so a second run on the same object would otherwise keep functions of the
  // previous module.
  m_kernels.clear();
  m_barrierPath.clear();
  m_matrixCalls.clear();
  m_rootGroupBarriers.clear();
  m_subGroups.clear();
  // The options can only switch a target feature on; a true value given to the constructor stays.
  if (AssumeIsAMX)
    m_isAMX = true;
  if (AssumeIsAMXFP16)
    m_isAMXFP16 = true;

  for (Function *kernel : SYCLKernelMetadataAPI::KernelList(&M).getList())
    if (kernel)
      m_kernels.insert(kernel);
  if (m_kernels.empty())
    return false;

  // A kernel that other functions use is put on the barrier path even when it reaches no barrier.
  // The helper is given a set of one kernel, so that each kernel is judged by its own users.
  for (Function *kernel : m_kernels) {
    FuncSet callers;
    LoopUtils::fillFuncUsersSet(FuncSet(&kernel, &kernel + 1), callers);
    if (!callers.empty())
      m_barrierPath.insert(kernel);
  }
  LoopUtils::fillFuncUsersSet(m_kernels, m_barrierPath);

  fillSyncUsersFuncs(ICI);
  fillMatrixCallFuncs();
  fillRootGroupBarrierCallerFuncs();
  fillSubgroupCallingFuncs(CG);

  for (Function *kernel : m_kernels) {
    if (kernel->isDeclaration())
      continue;
    SYCLKernelMetadataAPI::KernelInternalMetadataAPI internal(kernel);
    // This flag and the next are written only when true, so readers must treat a missing value as
    // false; the later ones are written either way.
    if (m_matrixCalls.contains(kernel))
      internal.HasMatrixCall.set(true);
    if (m_rootGroupBarriers.contains(kernel))
      internal.HasRootGroupBarrier.set(true);
    internal.NoBarrierPath.set(!m_barrierPath.contains(kernel));
    internal.KernelHasSubgroups.set(m_subGroups.contains(kernel));
    internal.KernelHasGlobalSync.set(hasAtomicBuiltinCall(CG, RTS, kernel));
    // The length fits 32 unsigned bits but is stored as int: the saturated 4294967295 becomes -1,
    // so a reader must convert back to unsigned before comparing.
    internal.KernelExecutionLength.set(
        static_cast<int>(static_cast<uint32_t>(getExecutionLength(*kernel, GetLI(*kernel)))));
  }
  return true;
}

PreservedAnalyses SYCLKernelAnalysisPass::run(Module &M, ModuleAnalysisManager &MAM) {
  RuntimeService &RTS = MAM.getResult<BuiltinLibInfoAnalysis>(M).getRuntimeService();
  IndirectCallInfo &ICI = MAM.getResult<KernelIndirectCallAnalysis>(M);
  CallGraph &CG = MAM.getResult<CallGraphAnalysis>(M);
  FunctionAnalysisManager &FAM =
      MAM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager();
  // Loop information is computed on demand, and only for kernels with a body, since declarations
  // are skipped before it is asked for.
  auto getLI = [&FAM](Function &F) -> LoopInfo & {
    return FAM.getResult<LoopAnalysis>(F);
  };
  runImpl(M, CG, RTS, getLI, &ICI);
  return PreservedAnalyses::all();
}
