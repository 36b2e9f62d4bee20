//===- LoopOptRegistry.h - Registering the loop-optimiser passes -*- C++ -*-===//

#ifndef ZEMYX_LOOPOPT_LOOPOPTREGISTRY_H
#define ZEMYX_LOOPOPT_LOOPOPTREGISTRY_H

namespace llvm {

class PassBuilder;
class TargetMachine;

/// Registers the analyses and passes of LoopOptPassRegistry.def by name, for
/// pipeline strings ("invalidate<NAME>" for the analyses) and for printing
/// pipelines.
void registerLoopOptPasses(PassBuilder &PB, TargetMachine *TM);

} // namespace llvm

#endif // ZEMYX_LOOPOPT_LOOPOPTREGISTRY_H
