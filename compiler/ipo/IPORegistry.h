//===- IPORegistry.h - Registering the interprocedural passes ---*- C++ -*-===//

#ifndef ZEMYX_IPO_IPOREGISTRY_H
#define ZEMYX_IPO_IPOREGISTRY_H

namespace llvm {

class PassBuilder;
class TargetMachine;
struct TargetSettings;

/// Registers the analyses and passes of IPOPassRegistry.def by name, for
/// pipeline strings and for printing pipelines: the analyses with the
/// builder's analysis managers, "require<…>" and "invalidate<…>" of
/// "anders-aa" and "wholeprogram" as module passes, and "anders-aa" as an
/// alias-analysis name; and the analysis the data-layout safety analysis
/// takes its whole-program answers from. `TM` (may be null) must outlive
/// `PB`'s pipelines.
/// The passes read `Settings` through TargetSettingsAnalysis; without them,
/// every setting is off.
void registerIPOPasses(PassBuilder &PB, TargetMachine *TM);
void registerIPOPasses(PassBuilder &PB, TargetMachine *TM, const TargetSettings &Settings);

} // namespace llvm

#endif // ZEMYX_IPO_IPOREGISTRY_H
