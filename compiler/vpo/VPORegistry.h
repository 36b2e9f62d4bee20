//===- VPORegistry.h - Registering the directive-model passes ---*- C++ -*-===//

#ifndef ZEMYX_VPO_VPOREGISTRY_H
#define ZEMYX_VPO_VPOREGISTRY_H

namespace llvm {

class PassBuilder;
class TargetMachine;

/// Registers the passes of VPOPassRegistry.def by name, for pipeline strings
/// and for printing pipelines. `TM` (may be null) must outlive `PB`'s
/// pipelines.
void registerVPOPasses(PassBuilder &PB, TargetMachine *TM);

} // namespace llvm

#endif // ZEMYX_VPO_VPOREGISTRY_H
