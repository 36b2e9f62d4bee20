//===- DTransRegistry.h - Registering the data-layout passes ----*- C++ -*-===//

#ifndef ZEMYX_DTRANS_DTRANSREGISTRY_H
#define ZEMYX_DTRANS_DTRANSREGISTRY_H

namespace llvm {

class PassBuilder;

/// Registers the passes of DTransPassRegistry.def by name, for pipeline
/// strings and for printing pipelines.
void registerDTransPasses(PassBuilder &PB);

} // namespace llvm

#endif // ZEMYX_DTRANS_DTRANSREGISTRY_H
