//===- X86NameBridgePrinter.h - The name bridge on a machine function -*- C++ -*-===//
//
// "print-x86-name-bridge": prints, for every instruction of a machine
// function, its opcode name, whether the bridge maps that name back to the
// same opcode, and where its memory reference begins; and the function's
// subtarget answers. The .mir tests of the code-generation layer run it
// through llc with our plug-in.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_X86_X86NAMEBRIDGEPRINTER_H
#define ZEMYX_X86_X86NAMEBRIDGEPRINTER_H

namespace llvm {

class MachineFunctionPass;
class PassRegistry;

MachineFunctionPass *createX86NameBridgePrinterPass();
void initializeX86NameBridgePrinterPass(PassRegistry &);

} // namespace llvm

#endif // ZEMYX_X86_X86NAMEBRIDGEPRINTER_H
