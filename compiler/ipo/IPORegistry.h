//===- IPORegistry.h - Registering the interprocedural passes ---*- C++ -*-===//

#ifndef ZEMYX_IPO_IPOREGISTRY_H
#define ZEMYX_IPO_IPOREGISTRY_H

namespace llvm {

class PassBuilder;
class TargetMachine;

/// Registers the analyses and passes of IPOPassRegistry.def by name, for
/// pipeline strings and for printing pipelines: the analyses with the
/// builder's analysis managers, "require<anders-aa>" and
/// "invalidate<anders-aa>" as module passes, and "anders-aa" as an
/// alias-analysis name. `TM` (may be null) must outlive `PB`'s pipelines.
void registerIPOPasses(PassBuilder &PB, TargetMachine *TM);

} // namespace llvm

#endif // ZEMYX_IPO_IPOREGISTRY_H
