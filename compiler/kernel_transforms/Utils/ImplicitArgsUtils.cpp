//===- ImplicitArgsUtils.cpp - Names and use of the implicit arguments ----===//

#include "Utils/ImplicitArgsUtils.h"
#include "Utils/CompilationUtils.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"

#include <array>
#include <atomic>
#include <mutex>

using namespace llvm;

static cl::opt<uint64_t> MaxPrivateMemorySize(
    "sycl-kernel-max-private-mem-size", cl::init(256 * 1024), cl::Hidden,
    cl::desc("Set max private memory size allowed for a workitem"));

namespace llvm {

namespace {

constexpr std::array<const char *, ImplicitArgsUtils::NUM_IMPLICIT_ARGS>
    ArgNames = {"pLocalMemBase", "pWorkDim",     "pWGId",          "BaseGlbId",
                "pSpecialBuf",   "RuntimeHandle", "pPrivateHeapMem"};

constexpr std::array<const char *, NDInfo::LAST> RecordNames = {
    "WorkDim",           "GlobalOffset_",       "GlobalSize_",
    "LocalSize_",        "NumGroups_",          "RuntimeInterface",
    "Block2KernelMapper", "InternalGlobalSize_", "InternalLocalSize_",
    "InternalNumGroups_"};

/// Written once under `PropsOnce`, read-only afterwards.
std::array<ImplicitArgsUtils::ImplicitArgProperties,
           ImplicitArgsUtils::NUM_IMPLICIT_ARGS>
    ImplicitArgProps;
unsigned PropsPointerSize = 0;
std::once_flag PropsOnce;
std::atomic<bool> Initialized{false};

} // namespace

const char *ImplicitArgsUtils::getArgName(unsigned Index) {
  return Index < NUM_IMPLICIT_ARGS ? ArgNames[Index] : nullptr;
}

std::string ImplicitArgsUtils::getArgNameWithPrefix(unsigned Index) {
  const char *name = getArgName(Index);
  return name ? std::string("__") + name : std::string();
}

bool ImplicitArgsUtils::initImplicitArgProps(unsigned PointerSize) {
  std::call_once(PropsOnce, [PointerSize] {
    for (unsigned i = 0; i < NUM_IMPLICIT_ARGS; ++i) {
      bool isRecord = i == IA_WORK_GROUP_INFO;
      ImplicitArgProps[i] = {ArgNames[i],
                             isRecord ? RUNTIME_RECORD_SIZE : PointerSize,
                             PointerSize, !isRecord};
    }
    PropsPointerSize = PointerSize;
    Initialized.store(true, std::memory_order_release);
  });
  return PropsPointerSize == PointerSize;
}

const ImplicitArgsUtils::ImplicitArgProperties &
ImplicitArgsUtils::getImplicitArgProps(unsigned Index) {
  assert(Index < NUM_IMPLICIT_ARGS && isInitialized());
  return ImplicitArgProps[Index];
}

bool ImplicitArgsUtils::isInitialized() {
  return Initialized.load(std::memory_order_acquire);
}

uint64_t ImplicitArgsUtils::getAdjustedAlignment(uint64_t S, uint64_t A) {
  assert(A > 0 && "alignment of zero");
  return ((S + A - 1) / A) * A;
}

uint64_t ImplicitArgsUtils::getMaxPrivateMemorySize() {
  return MaxPrivateMemorySize;
}

void ImplicitArgsUtils::getImplicitArgEnums(SmallSetVector<unsigned, 8> &Out,
                                            Module *M) {
  bool needsHeap = false;
  SYCLKernelMetadataAPI::KernelList kernels(M);
  for (Function *kernel : kernels.getList()) {
    if (!kernel)
      continue;
    SYCLKernelMetadataAPI::KernelInternalMetadataAPI internal(kernel);
    if (internal.NoBarrierPath.hasValue() && internal.NoBarrierPath.get() &&
        internal.PrivateMemorySize.hasValue() &&
        internal.PrivateMemorySize.get() > getMaxPrivateMemorySize()) {
      needsHeap = true;
      break;
    }
  }
  for (unsigned i = 0; i < NUM_ALWAYS_USED_ARGS; ++i)
    Out.insert(i);
  if (needsHeap)
    Out.insert(IA_PRIVATE_HEAP);
}

unsigned ImplicitArgsUtils::getNumImplicitArgs(Module *M) {
  SmallSetVector<unsigned, 8> args;
  getImplicitArgEnums(args, M);
  return args.size();
}

bool ImplicitArgsUtils::needImplicitArgs(Function *F) {
  return F && !F->isDeclaration() &&
         !CompilationUtils::isGlobalCtorDtorOrCPPFunc(F);
}

const char *NDInfo::getRecordName(unsigned Index) {
  return Index < LAST ? RecordNames[Index] : nullptr;
}

unsigned NDInfo::internalCall2NDInfo(TInternalCallType CallType) {
  switch (CallType) {
  case ICT_GET_GLOBAL_SIZE:
    return INTERNAL_GLOBAL_SIZE;
  case ICT_GET_USER_GLOBAL_SIZE:
    return GLOBAL_SIZE;
  case ICT_GET_LOCAL_SIZE:
  case ICT_GET_ENQUEUED_LOCAL_SIZE:
    return INTERNAL_LOCAL_SIZE;
  case ICT_GET_USER_LOCAL_SIZE:
  case ICT_GET_USER_ENQUEUED_LOCAL_SIZE:
    return LOCAL_SIZE;
  case ICT_GET_NUM_GROUPS:
    return INTERNAL_NUM_GROUPS;
  case ICT_GET_USER_NUM_GROUPS:
    return NUM_GROUPS;
  case ICT_GET_GROUP_ID:
  case ICT_PRINTF:
    return WORK_DIM;
  case ICT_GET_GLOBAL_OFFSET:
    return GLOBAL_OFFSET;
  case ICT_PREFETCH:
    return GLOBAL_SIZE;
  default:
    return LAST;
  }
}

} // namespace llvm
