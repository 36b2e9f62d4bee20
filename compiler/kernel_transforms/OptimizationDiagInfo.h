//===- OptimizationDiagInfo.h - Errors and warnings of kernel passes -*- C++ -*-===//
//
// Kernel passes report what they cannot compile as diagnostics to the
// module's context and go on; the compiler's diagnostic handler decides what
// an error does to the build. The printed form of both records is exactly
// their message text.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_OPTIMIZATIONDIAGINFO_H
#define ZEMYX_KERNEL_TRANSFORMS_OPTIMIZATIONDIAGINFO_H

#include "llvm/ADT/Twine.h"
#include "llvm/IR/DiagnosticInfo.h"

#include <string>

namespace llvm {

class DiagnosticPrinter;

/// A message of a kernel pass, printed as it stands.
class OptimizationMessageDiagInfo : public DiagnosticInfo {
public:
  const std::string &getMessage() const { return m_message; }
  void print(DiagnosticPrinter &DP) const override;

protected:
  OptimizationMessageDiagInfo(int Kind, DiagnosticSeverity Severity,
                              const Twine &Message)
      : DiagnosticInfo(Kind, Severity), m_message(Message.str()) {}

private:
  std::string m_message;
};

/// An error of a kernel pass. Its kind is allocated once per process.
class OptimizationErrorDiagInfo : public OptimizationMessageDiagInfo {
public:
  explicit OptimizationErrorDiagInfo(const Twine &Message)
      : OptimizationMessageDiagInfo(getKindID(), DS_Error, Message) {}

  static int getKindID();
  static bool classof(const DiagnosticInfo *DI) {
    return DI->getKind() == getKindID();
  }
};

/// A warning of a kernel pass. Its kind is allocated once per process.
class OptimizationWarningDiagInfo : public OptimizationMessageDiagInfo {
public:
  explicit OptimizationWarningDiagInfo(const Twine &Message)
      : OptimizationMessageDiagInfo(getKindID(), DS_Warning, Message) {}

  static int getKindID();
  static bool classof(const DiagnosticInfo *DI) {
    return DI->getKind() == getKindID();
  }
};

/// "<severity>: <text>" for any diagnostic ("error: ...", "remark: ...");
/// optimisation remarks give their message without a location.
std::string formatDiagnostic(const DiagnosticInfo &DI);

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_OPTIMIZATIONDIAGINFO_H
