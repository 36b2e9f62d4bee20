//===- ImplicitArgsUtils.cpp - Names and use of the implicit arguments ----===//

#include "Utils/ImplicitArgsUtils.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/IR/Module.h"

#include <array>

namespace llvm {

namespace {

constexpr std::array<const char *, ImplicitArgsUtils::NUM_IMPLICIT_ARGS>
    ArgNames = {"pLocalMemBase", "pWorkDim",     "pWGId",          "BaseGlbId",
                "pSpecialBuf",   "RuntimeHandle", "pPrivateHeapMem"};

/// Default of the private-memory budget of one work-item, in bytes.
constexpr uint64_t DefaultMaxPrivateMemorySize = 256 * 1024;

} // namespace

const char *ImplicitArgsUtils::getArgName(unsigned Index) {
  return Index < NUM_IMPLICIT_ARGS ? ArgNames[Index] : nullptr;
}

std::string ImplicitArgsUtils::getArgNameWithPrefix(unsigned Index) {
  const char *name = getArgName(Index);
  return name ? std::string("__") + name : std::string();
}

uint64_t ImplicitArgsUtils::getMaxPrivateMemorySize() {
  return DefaultMaxPrivateMemorySize;
}

void ImplicitArgsUtils::getImplicitArgEnums(SmallSetVector<unsigned, 8> &Out,
                                            Module *M) {
  for (unsigned i = 0; i < NUM_ALWAYS_USED_ARGS; ++i)
    Out.insert(i);
  SYCLKernelMetadataAPI::KernelList kernels(M);
  for (Function *kernel : kernels.getList()) {
    if (!kernel)
      continue;
    SYCLKernelMetadataAPI::KernelInternalMetadataAPI internal(kernel);
    if (internal.NoBarrierPath.get() &&
        internal.PrivateMemorySize.get() > getMaxPrivateMemorySize()) {
      Out.insert(IA_PRIVATE_HEAP);
      return;
    }
  }
}

unsigned ImplicitArgsUtils::getNumImplicitArgs(Module *M) {
  SmallSetVector<unsigned, 8> args;
  getImplicitArgEnums(args, M);
  return args.size();
}

} // namespace llvm
