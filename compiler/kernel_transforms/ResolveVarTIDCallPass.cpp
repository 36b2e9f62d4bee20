//===- ResolveVarTIDCallPass.cpp - Work-item ids with constant dimensions -===//

#include "ResolveVarTIDCallPass.h"
#include "Utils/CompilationUtils.h"
#include "Utils/LoopUtils.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"

using namespace llvm;

static cl::opt<bool> DisableReqdLocalSize(
    "sycl-kernel-disable-reqd-local-size", cl::init(false), cl::Hidden,
    cl::desc("Leave the local-size queries of kernels with a required "
             "work-group size to the run time"));

namespace {

struct IdQuery {
  std::string Name;
  const char *Prefix;
};

const std::array<IdQuery, 3> &idQueries() {
  static const std::array<IdQuery, 3> queries = {
      IdQuery{CompilationUtils::mangledGetLID(), "lid."},
      IdQuery{CompilationUtils::mangledGetGID(), "gid."},
      IdQuery{CompilationUtils::mangledGetGroupID(), "groupid."}};
  return queries;
}

bool resolveQuery(Module &M, const IdQuery &query) {
  Function *F = M.getFunction(query.Name);
  if (!F)
    return false;
  SmallVector<CallInst *, 8> outOfRange;
  SmallVector<CallInst *, 8> variable;
  for (User *user : F->users()) {
    auto *call = dyn_cast<CallInst>(user);
    if (!call || call->getCalledOperand() != F ||
        call->getFunctionType() != F->getFunctionType() ||
        call->arg_size() != 1)
      continue;
    Value *dim = call->getArgOperand(0);
    if (!dim->getType()->isIntegerTy())
      continue;
    // Dimensions are unsigned: a negative constant is out of range too.
    if (auto *constant = dyn_cast<ConstantInt>(dim)) {
      if (constant->getValue().uge(3))
        outOfRange.push_back(call);
      continue;
    }
    variable.push_back(call);
  }

  for (CallInst *call : outOfRange) {
    call->replaceAllUsesWith(Constant::getNullValue(call->getType()));
    call->eraseFromParent();
  }

  // One set of three calls per function, at the top of its entry block.
  DenseMap<Function *, std::array<Value *, 3>> perFunction;
  for (CallInst *call : variable) {
    Function *holder = call->getFunction();
    auto [it, inserted] = perFunction.try_emplace(holder);
    if (inserted) {
      Instruction *top = &*holder->getEntryBlock().getFirstNonPHIIt();
      for (unsigned d = 0; d < 3; ++d) {
        IRBuilder<> builder(top);
        Value *dimension = ConstantInt::get(F->getFunctionType()->getParamType(0), d);
        it->second[d] = builder.CreateCall(F->getFunctionType(), F, {dimension},
                                           query.Prefix + Twine(d));
      }
    }
    IRBuilder<> builder(call);
    Value *dim = call->getArgOperand(0);
    Value *choice = Constant::getNullValue(call->getType());
    for (unsigned d = 0; d < 3; ++d) {
      Value *isDim = builder.CreateICmpEQ(dim, ConstantInt::get(dim->getType(), d));
      choice = builder.CreateSelect(isDim, it->second[d], choice);
    }
    call->replaceAllUsesWith(choice);
    call->eraseFromParent();
  }
  return !outOfRange.empty() || !variable.empty();
}

/// The local size of each dimension that every launch of `Kernel` fixes, 0
/// where it is not known: a launch must give the required work-group size
/// in every dimension below its work dimension, so dimension 0 is known, and
/// so is a required 1 in dimension 1 or 2 (the size of a dimension beyond the
/// launch's is 1 as well). The enqueued size is the required one; the size
/// of a group is too when every group is whole (`Uniform`).
std::array<uint64_t, 3> fixedLocalSizes(Function &Kernel, bool &Uniform) {
  std::array<uint64_t, 3> sizes{0, 0, 0};
  Uniform = CompilationUtils::hasUniformWorkGroupSize(Kernel);
  SYCLKernelMetadataAPI::KernelMetadataAPI metadata(&Kernel);
  if (!metadata.ReqdWorkGroupSize.hasValue() || metadata.ReqdWorkGroupSize.size() != 3)
    return sizes;
  const int64_t first = metadata.ReqdWorkGroupSize.getItem(0);
  if (first <= 0)
    return sizes;
  sizes[0] = uint64_t(first);
  for (unsigned d = 1; d < 3; ++d)
    if (metadata.ReqdWorkGroupSize.getItem(d) == 1)
      sizes[d] = 1;
  return sizes;
}

bool isCalled(const Function &Kernel) {
  return any_of(Kernel.users(), [](const User *U) { return isa<CallBase>(U); });
}

/// Replaces the constant-dimension local-size queries in the kernels whose
/// launches fix them by those sizes. A kernel that other code calls is left
/// alone: its body may run in a launch of its caller.
bool foldFixedLocalSizes(Module &M) {
  if (DisableReqdLocalSize || (!M.getFunction(CompilationUtils::mangledGetLocalSize()) &&
                                !M.getFunction(CompilationUtils::mangledGetEnqueuedLocalSize())))
    return false;
  // The sizes each query gives per kernel: the enqueued size always, a
  // group's own when every group is whole.
  using Sizes = DenseMap<Function *, std::array<uint64_t, 3>>;
  Sizes enqueued, local;
  SetVector<Function *> kernels;
  for (Function *kernel : CompilationUtils::getAllKernels(M)) {
    if (kernel->isDeclaration() || isCalled(*kernel))
      continue;
    bool uniform = false;
    const std::array<uint64_t, 3> sizes = fixedLocalSizes(*kernel, uniform);
    if (sizes[0] == 0)
      continue;
    kernels.insert(kernel);
    enqueued[kernel] = sizes;
    if (uniform)
      local[kernel] = sizes;
  }
  bool changed = false;
  for (auto [name, known] : {std::pair(&CompilationUtils::mangledGetEnqueuedLocalSize(), &enqueued),
                             std::pair(&CompilationUtils::mangledGetLocalSize(), &local)})
    for (auto &[kernel, perDim] : CompilationUtils::getTIDCallsInFuncs(M, *name, kernels)) {
      auto it = known->find(kernel);
      if (it == known->end())
        continue;
      for (unsigned d = 0; d < 3; ++d)
        for (Instruction *I : perDim[d]) {
          auto *call = cast<CallInst>(I);
          if (it->second[d] == 0 ||
              call->getFunctionType() !=
                  cast<Function>(call->getCalledOperand())->getFunctionType() ||
              call->arg_size() != 1 || !call->getType()->isIntegerTy())
            continue;
          call->replaceAllUsesWith(ConstantInt::get(call->getType(), it->second[d]));
          call->eraseFromParent();
          changed = true;
        }
    }
  return changed;
}

} // namespace

std::array<uint64_t, 3> llvm::getFixedGroupLocalSizes(Function &Kernel) {
  bool uniform = false;
  std::array<uint64_t, 3> sizes{0, 0, 0};
  if (DisableReqdLocalSize || Kernel.isDeclaration() || isCalled(Kernel))
    return sizes;
  const std::array<uint64_t, 3> fixed = fixedLocalSizes(Kernel, uniform);
  return uniform ? fixed : sizes;
}

std::array<uint64_t, 3> llvm::getFixedInternalLocalSizes(Function &Kernel) {
  SYCLKernelMetadataAPI::KernelInternalMetadataAPI internal(&Kernel);
  if (internal.SubGroupConstructionMode.hasValue() &&
      internal.SubGroupConstructionMode.get() != 0)
    return {0, 0, 0};
  return getFixedGroupLocalSizes(Kernel);
}

bool ResolveVarTIDCallPass::runImpl(Module &M) {
  bool changed = false;
  for (const IdQuery &query : idQueries())
    changed |= resolveQuery(M, query);
  changed |= foldFixedLocalSizes(M);
  return changed;
}

PreservedAnalyses ResolveVarTIDCallPass::run(Module &M, ModuleAnalysisManager &) {
  if (!runImpl(M))
    return PreservedAnalyses::all();
  PreservedAnalyses PA;
  PA.preserveSet<CFGAnalyses>();
  return PA;
}
