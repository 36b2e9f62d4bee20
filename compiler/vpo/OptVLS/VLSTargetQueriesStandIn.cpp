//===- VLSTargetQueriesStandIn.cpp - Strided-access target queries --------===//

#include "VLSTargetQueriesStandIn.h"

#include "OptVLS.h"

#include "llvm/ADT/StringRef.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"
#include "llvm/TargetParser/Triple.h"

using namespace llvm;

namespace OptVLS {

// Reduces a function's triple and string attributes to three flags at construction, from which the
// member queries answer without looking at the function again; the static queries read the triple
// on each call. Off x86 the constructor stops early, so the other two flags stay false.
VLSTargetQueriesStandIn::VLSTargetQueriesStandIn(const Function &F)
    : X86(hasTargetSpecificShuffleMasks(F)) {
  if (!X86)
    return;
  StringRef Features = F.getFnAttribute("target-features").getValueAsString();
  StringRef CPU = F.getFnAttribute("target-cpu").getValueAsString();
  AVX512 = CPU == "x86-64-v4" || Features.contains("+avx512f");
  AdvancedOptim = F.getFnAttribute("advanced-optim").getValueAsString() == "true";
}

// A function outside a module has no triple and counts as not x86.
bool VLSTargetQueriesStandIn::hasTargetSpecificShuffleMasks(const Function &F) {
  return F.getParent() && F.getParent()->getTargetTriple().isX86();
}

bool VLSTargetQueriesStandIn::isTargetSpecificShuffleMask(const Function &F,
                                                          ArrayRef<uint32_t> Mask) {
  return hasTargetSpecificShuffleMasks(F) && OVLSCostModel::isInterleaveMask(Mask);
}

// False only when all three flags are set, so the generic target gets true.
bool VLSTargetQueriesStandIn::isVPlanVLSProfitable() const {
  return !X86 || !AVX512 || !AdvancedOptim;
}

bool VLSTargetQueriesStandIn::isAggressiveVLSProfitable() const { return X86; }

bool VLSTargetQueriesStandIn::isAdvancedOptEnabled(unsigned Level) const {
  return X86 && Level == 4 && AdvancedOptim && AVX512;
}

} // namespace OptVLS
