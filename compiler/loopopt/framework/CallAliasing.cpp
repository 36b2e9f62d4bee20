//===- CallAliasing.cpp - Calls whose memory effects are unknown ----------===//

#include "CallAliasing.h"

#include "llvm/IR/Instructions.h"

using namespace llvm;

bool llvm::loopopt::hasUnknownAliasing(const CallInst *Call) {
  const MemoryEffects Effects = Call->getMemoryEffects();
  return !(Effects.doesNotAccessMemory() || Effects.onlyAccessesArgPointees() ||
           Effects.onlyAccessesInaccessibleMem() || Effects.onlyAccessesInaccessibleOrArgMem());
}
