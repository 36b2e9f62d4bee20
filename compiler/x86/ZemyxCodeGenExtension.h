//===- ZemyxCodeGenExtension.h - Our passes in the X86 code generator -*- C++ -*-===//
//
// LLVM 22 lets a program change the code-generation pipeline only through
// one process-wide callback per TargetPassConfig and insertions after
// registered passes. This layer registers that callback once; it inserts
// the passes of CodeGenInsertionPoints.def, by pass ID, into the pipelines
// of the machines the compiler core generates code with (those with a
// ZemyxCodeGenMachines scope), and of no others.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_X86_ZEMYXCODEGENEXTENSION_H
#define ZEMYX_X86_ZEMYXCODEGENEXTENSION_H

#include "llvm/ADT/StringRef.h"

#include <string>
#include <vector>

namespace llvm {

class PassRegistry;
class TargetMachine;
struct ZemyxCodeGenOptions;

/// Registers every pass of the layer (and the name-bridge printer).
void initializeZemyxCodeGenPasses(PassRegistry &Registry);

enum class CodeGenMachines {
  /// Machines with a ZemyxCodeGenMachines scope: the compiler core's.
  Registered,
  /// Every machine: the llc plug-in, whose every machine is ours.
  All,
};

/// Registers the callback; later calls do nothing (the first one's choice
/// of machines holds).
void installZemyxCodeGenExtension(CodeGenMachines Machines = CodeGenMachines::Registered);

/// One insertion: our pass after an anchor, by registered names.
struct CodeGenInsertion {
  std::string Pass;
  std::string Anchor;
};

/// What the callback inserts into the pipeline of `TM` under `Options`, in
/// order. A row whose pass or anchor is not registered is left out and
/// named in `Missing` when given.
std::vector<CodeGenInsertion> planZemyxCodeGenInsertions(const TargetMachine &TM,
                                                         const ZemyxCodeGenOptions &Options,
                                                         std::vector<std::string> *Missing = nullptr);

} // namespace llvm

#endif // ZEMYX_X86_ZEMYXCODEGENEXTENSION_H
