//===- X86Registry.h - Registering the X86 IR passes -------------*- C++ -*-===//

#ifndef ZEMYX_X86_X86REGISTRY_H
#define ZEMYX_X86_X86REGISTRY_H

namespace llvm {

class PassBuilder;
class TargetMachine;

/// Makes the IR passes of X86PassRegistry.def parseable by `PB`'s pipeline
/// parser; `TM` (possibly null) is the machine they are created with.
void registerX86Passes(PassBuilder &PB, TargetMachine *TM);

} // namespace llvm

#endif // ZEMYX_X86_X86REGISTRY_H
