//===- ScalarRegistry.h - Registering the scalar passes ---------*- C++ -*-===//

#ifndef ZEMYX_SCALAR_SCALARREGISTRY_H
#define ZEMYX_SCALAR_SCALARREGISTRY_H

namespace llvm {

class PassBuilder;
class TargetMachine;

/// Registers the passes of ScalarPassRegistry.def by name, for pipeline
/// strings and for printing pipelines, and the printed names of the passes
/// that only pipelines build. `TM` (may be null) must outlive `PB`'s
/// pipelines.
void registerScalarPasses(PassBuilder &PB, TargetMachine *TM);

} // namespace llvm

#endif // ZEMYX_SCALAR_SCALARREGISTRY_H
