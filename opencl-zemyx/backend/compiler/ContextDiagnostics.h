#pragma once

#include <llvm/IR/DiagnosticHandler.h>

#include <mutex>
#include <string>

namespace llvm {
class LLVMContext;
}

namespace Zemyx::OpenCL::DeviceBackend {

/// The diagnostic handler of every context the compiler creates. LLVM's own
/// ends the process on an error; this one keeps the error text, so that the
/// code generation that reported it fails instead. Warnings and remarks are
/// dropped. A build routes diagnostics to its log while it runs and puts this
/// handler back afterwards.
class ContextDiagnostics : public llvm::DiagnosticHandler {
public:
  bool handleDiagnostics(const llvm::DiagnosticInfo& info) override;

  /// Gives `context` a handler of this kind.
  static void InstallOn(llvm::LLVMContext& context);
  /// The errors `context` reported since the last call ("error: ..." lines),
  /// then forgets them; empty when none, or when its handler is another.
  static std::string TakeErrors(llvm::LLVMContext& context);

private:
  mutable std::mutex m_mutex;
  mutable std::string m_errors;
};

} // namespace Zemyx::OpenCL::DeviceBackend
