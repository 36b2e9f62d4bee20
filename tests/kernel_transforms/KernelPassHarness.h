//===- KernelPassHarness.h - Kernel passes in process, then the JIT -*- C++ -*-===//
//
// Runs a pass pipeline string on a module through the library's own
// registration, collecting the diagnostics, and JIT-compiles the result with
// the run-time built-in names bound, as the back end does. Host functions
// (work-item geometry, callbacks) are bound under names of the test's
// choosing.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_TESTS_KERNEL_TRANSFORMS_KERNELPASSHARNESS_H
#define ZEMYX_TESTS_KERNEL_TRANSFORMS_KERNELPASSHARNESS_H

#include "KernelTransformsRegistry.h"

#include "llvm/ExecutionEngine/Orc/LLJIT.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace harness {

/// What a pipeline run reported.
struct PassRun {
  /// The pipeline did not parse; empty otherwise.
  std::string PipelineError;
  /// Every diagnostic as "<severity>: <text>", in order.
  std::vector<std::string> Diagnostics;
  bool SawError = false;
};

/// Runs `Pipeline` on `M` with the kernel passes registered with `Options`.
/// The diagnostics of `M`'s context are collected while the run lasts.
PassRun runPasses(llvm::Module &M, llvm::StringRef Pipeline,
                  const llvm::KernelTransformsOptions &Options = {});

/// Reads the IR file `Path` into `Context`, runs `Pipeline` on it and
/// verifies the result. Null with the reason in `Error` when any step fails
/// (the pipeline's diagnostics included).
std::unique_ptr<llvm::Module> runPassesOnFile(const std::string &Path, llvm::StringRef Pipeline,
                                              llvm::LLVMContext &Context, std::string &Error,
                                              const llvm::KernelTransformsOptions &Options = {});

/// Target triple and data layout of the JIT on this machine.
void setHostTarget(llvm::Module &M);

/// An ORC JIT with the run-time built-ins bound, plus host symbols.
class KernelJit {
public:
  /// With `EmulatedTLS` thread-local variables of the code reach the
  /// run-time's "__emutls_get_address", as the back end's JIT does.
  explicit KernelJit(bool EmulatedTLS = false);

  /// Empty when the JIT exists; otherwise why not.
  const std::string &error() const { return m_error; }

  /// Binds `Name` to `Address` in the JIT's main library.
  std::string defineSymbol(const std::string &Name, const void *Address);
  /// Adds the module (retargeted to the host); an error text, empty on
  /// success.
  std::string addModule(std::unique_ptr<llvm::Module> M,
                        std::unique_ptr<llvm::LLVMContext> Context);

  void *lookup(const std::string &Name, std::string *Error = nullptr);
  template <class Function> Function *lookupFunction(const std::string &Name) {
    return reinterpret_cast<Function *>(lookup(Name));
  }

private:
  std::unique_ptr<llvm::orc::LLJIT> m_jit;
  std::string m_error;
};

} // namespace harness

#endif // ZEMYX_TESTS_KERNEL_TRANSFORMS_KERNELPASSHARNESS_H
