//===- ZemyxCodeGenOptions.h - Our settings of one target machine -*- C++ -*-===//
//
// The settings our code-generation passes read beside LLVM's target options:
// the flags of LLVM's command line (CL_CONFIG_LLVM_OPTIONS reaches them)
// and what the compiler core knows of the build (the processor tier and
// whether its vector-math library is there). The core registers each
// target machine it makes for as long as it generates code with it; our
// passes find the record of their machine there, and machines nobody
// registered (tools, tests) get the command line's values.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_SCALAR_CODEGEN_ZEMYXCODEGENOPTIONS_H
#define ZEMYX_SCALAR_CODEGEN_ZEMYXCODEGENOPTIONS_H

#include "llvm/ADT/StringRef.h"

#include <optional>
#include <string>

namespace llvm {

class Function;
class TargetMachine;

struct ZemyxCodeGenOptions {
  /// "enable-zemyx-advanced-opts"; a function's "advanced-optim" attribute
  /// overrides it (advancedOptimization).
  bool AdvancedOptimization = false;
  /// "zemyx-libvhq-allowed": code may call the compiler support library.
  bool SupportLibraryAllowed = false;
  /// "zemyx-libm-allowed": code may call the scalar math library's own
  /// entry points.
  bool MathLibraryAllowed = false;
  /// "do-x86-global-fma".
  bool GlobalFMA = true;
  /// "x87-precision": 0, 32, 64 or 80.
  unsigned X87Precision = 0;
  /// "x86-outline-dllimport-calls".
  bool DLLImportOutlining = false;
  /// "enable-approx-func-fp-math".
  bool ApproxFuncFPMath = false;
  /// Calls may be bound to the vector-math library ("zemyx-enable-kvlm",
  /// and the core: its tier's library is loaded).
  bool KVLMEnabled = true;
  /// Tier suffix of the vector-math library ("a1" ... "a5"); empty: the
  /// tier whose code the function's subtarget runs.
  std::string VectorMathTier;

  /// The values of the command line.
  static ZemyxCodeGenOptions fromCommandLine();

  /// The record of `TM` while the core generates code with it, else the
  /// command line's values.
  static ZemyxCodeGenOptions forMachine(const TargetMachine *TM);

  /// The advanced-optimisation flag for `F`: its "advanced-optim" attribute
  /// ("true" or "false") when it has one.
  bool advancedOptimization(const Function &F) const;

  /// The tier of `F`'s vector-math calls: VectorMathTier, else the one of
  /// its subtarget under `TM` (empty without a machine).
  std::string vectorMathTier(const TargetMachine *TM, const Function &F) const;

  /// The calling convention of `F`'s vector-math calls (the tier's).
  unsigned vectorMathCallingConv(const TargetMachine *TM, const Function &F) const;
};

/// Target machines the compiler core generates code with. While a scope
/// lives, our code-generation layer acts on its machine and our passes read
/// its record; a machine without a scope gets none of our passes.
class ZemyxCodeGenMachines {
public:
  class Scope {
  public:
    Scope(const TargetMachine &TM, ZemyxCodeGenOptions Options);
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

  private:
    const TargetMachine &m_TM;
  };

  /// The record of `TM` while a scope of it lives.
  static std::optional<ZemyxCodeGenOptions> lookup(const TargetMachine *TM);
};

} // namespace llvm

#endif // ZEMYX_SCALAR_CODEGEN_ZEMYXCODEGENOPTIONS_H
