//===- X86PreISelIntrinsicLowering.h - Core-type query before ISel -*- C++ -*-===//
//
// "llvm.x86.zemyx.fast.cpuid.coretype" returns the type of the core the
// calling thread runs on; no instruction selector knows it. Each call
// becomes a read of the per-processor table "__cpu_core_type" (behind its
// readiness byte), indexed by the processor number that rdpid gives, with
// a call of "__detect_cpu_core_type" when the table has no entry.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_X86_X86PREISELINTRINSICLOWERING_H
#define ZEMYX_X86_X86PREISELINTRINSICLOWERING_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class ModulePass;
class PassRegistry;

class X86PreISelIntrinsicLoweringImpl {
public:
  /// Rewrites the calls of every declaration of the query; true when any.
  bool lowerIntrinsics(Module &M);
};

/// Rewrites every call of `F`, a declaration of the query; true when it
/// rewrote any. The runtime symbols and the constructor are added only then;
/// when the module already gives one of their names to another global, each
/// call is reported as an error and none is rewritten.
/// No subtarget of LLVM 22 has "fast-core-type", so the readiness test is
/// always emitted.
bool lowerFastCpuIdCoreType(Function &F);

class X86PreISelIntrinsicLoweringPass : public PassInfoMixin<X86PreISelIntrinsicLoweringPass> {
public:
  PreservedAnalyses run(Module &M, ModuleAnalysisManager &AM);
};

ModulePass *createX86PreISelIntrinsicLoweringLegacyPass();
void initializeX86PreISelIntrinsicLoweringLegacyPass(PassRegistry &);

} // namespace llvm

#endif // ZEMYX_X86_X86PREISELINTRINSICLOWERING_H
