//===- ReqdSubGroupSizePass.cpp - Sub-group sizes from the command line ---===//

#include "ReqdSubGroupSizePass.h"
#include "Utils/CompilationUtils.h"
#include "metadata/KernelMetadataAPI.h"

#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"

using namespace llvm;

static cl::opt<std::string> ReqdSubGroupSizes(
    "sycl-reqd-sub-group-size", cl::init(""), cl::Hidden,
    cl::desc("Per-kernel required subgroupsize. Comma separated list of name(num)"));

PreservedAnalyses ReqdSubGroupSizePass::run(Module &M, ModuleAnalysisManager &) {
  return runImpl(M) ? PreservedAnalyses::none() : PreservedAnalyses::all();
}

bool ReqdSubGroupSizePass::runImpl(Module &M) {
  if (ReqdSubGroupSizes.empty())
    return false;
  SmallVector<StringRef, 8> Entries;
  StringRef(ReqdSubGroupSizes).split(Entries, ',', /*MaxSplit=*/-1, /*KeepEmpty=*/false);

  bool Changed = false;
  for (Function *Kernel : CompilationUtils::getAllKernels(M)) {
    StringRef Name = Kernel->getName();
    for (StringRef Entry : Entries) {
      if (!Entry.starts_with(Name) || Entry.rfind('(') != Name.size() ||
          Entry.find(')') != Entry.size() - 1)
        continue;
      StringRef Number = Entry.slice(Name.size() + 1, Entry.size() - 1);
      unsigned long long Size;
      if (Number.getAsInteger(10, Size))
        continue;
      if (Size != 0 && Size != 4 && Size != 8 && Size != 16 && Size != 32 && Size != 64)
        continue;
      SYCLKernelMetadataAPI::KernelMetadataAPI(Kernel).ReqdSubGroupSize.set(
          static_cast<int>(Size));
      Changed = true;
    }
  }
  return Changed;
}
