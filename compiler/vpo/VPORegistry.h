//===- VPORegistry.h - Registering the directive-model passes ---*- C++ -*-===//

#ifndef ZEMYX_VPO_VPOREGISTRY_H
#define ZEMYX_VPO_VPOREGISTRY_H

#include "llvm/IR/VFABIDemangler.h"

namespace llvm {

class PassBuilder;
class TargetMachine;

/// Registers the passes of VPOPassRegistry.def by name, for pipeline strings
/// and for printing pipelines. `TM` (may be null) must outlive `PB`'s
/// pipelines; `ISA` is the target's vector instruction set, the one the
/// kernel cloner names variants for.
void registerVPOPasses(PassBuilder &PB, TargetMachine *TM, VFISAKind ISA = VFISAKind::SSE);

} // namespace llvm

#endif // ZEMYX_VPO_VPOREGISTRY_H
