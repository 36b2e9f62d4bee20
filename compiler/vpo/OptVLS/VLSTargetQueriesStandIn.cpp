//===- VLSTargetQueriesStandIn.cpp - Shuffle-mask target query ------------===//

#include "VLSTargetQueriesStandIn.h"

#include "OptVLS.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"
#include "llvm/TargetParser/Triple.h"

using namespace llvm;

namespace OptVLS {

bool VLSTargetQueriesStandIn::hasTargetSpecificShuffleMasks(const Function &F) {
  return F.getParent() && F.getParent()->getTargetTriple().isX86();
}

bool VLSTargetQueriesStandIn::isTargetSpecificShuffleMask(const Function &F,
                                                          ArrayRef<uint32_t> Mask) {
  return hasTargetSpecificShuffleMasks(F) && OVLSCostModel::isInterleaveMask(Mask);
}

} // namespace OptVLS
