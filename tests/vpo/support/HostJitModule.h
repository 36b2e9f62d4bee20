//===- HostJitModule.h - IR text compiled for the host in a JIT --*- C++ -*-===//
//
// The JIT tests and benchmarks of the vectoriser compile their fixtures the
// same way: parse the IR text, tune every function for the host's processor,
// run a pass pipeline with the VPO passes registered, verify, note which
// functions hold vector code and load the module into a JIT of its own.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_TESTS_VPO_SUPPORT_HOSTJITMODULE_H
#define ZEMYX_TESTS_VPO_SUPPORT_HOSTJITMODULE_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/ExecutionEngine/Orc/LLJIT.h"

#include <memory>
#include <string>
#include <vector>

namespace llvm {
class Module;
class VecDesc;
} // namespace llvm

namespace vpo_test {

/// A host function the JIT code calls, under the name the IR declares.
struct HostSymbol {
  llvm::StringRef Name;
  llvm::orc::ExecutorAddr Address;
};

/// The outcome of `compileForHost`: a JIT holding the module, or an error
/// text (and no JIT) saying which step failed.
struct HostJitModule {
  std::unique_ptr<llvm::orc::LLJIT> Jit;
  std::string Error;
  /// The functions holding an instruction of vector type after the pipeline.
  std::vector<std::string> Vectorised;
};

/// `IR` parsed and tuned for the host ("target-cpu", "target-features" on
/// every definition; a host with AVX2 or more is tuned as the generic
/// 256-bit processor, the tier the fixtures are written for), `Pipeline` (a pass pipeline text, VPO passes included)
/// run over it, then verified and added to a new JIT in which `HostSymbols`
/// are defined. `Inspect`, when given, sees the module after verification.
/// `VectorFunctions`, when given, are the library's vector forms the
/// pipeline's target library information knows. `PlanFeatures`, when
/// given, are added to those features for the pipeline only, with
/// 512-bit vectors preferred: the code is planned for a richer tier and
/// compiled for the host's own processor, which serves when the pipeline emits no
/// instruction only that tier has.
HostJitModule compileForHost(llvm::StringRef IR, llvm::StringRef Pipeline,
                             llvm::ArrayRef<HostSymbol> HostSymbols = {},
                             llvm::function_ref<void(const llvm::Module &)> Inspect = {},
                             llvm::ArrayRef<llvm::VecDesc> VectorFunctions = {},
                             llvm::StringRef PlanFeatures = {});

} // namespace vpo_test

#endif // ZEMYX_TESTS_VPO_SUPPORT_HOSTJITMODULE_H
