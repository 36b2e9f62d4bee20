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

/// An error of a kernel pass. Its kind is allocated once per process.
class OptimizationErrorDiagInfo : public DiagnosticInfo {
public:
  explicit OptimizationErrorDiagInfo(const Twine &Message);

  const std::string &getMessage() const { return m_message; }
  void print(DiagnosticPrinter &DP) const override;

  static int getKindID();
  static bool classof(const DiagnosticInfo *DI) {
    return DI->getKind() == getKindID();
  }

private:
  std::string m_message;
};

/// A warning of a kernel pass. Its kind is allocated once per process.
class OptimizationWarningDiagInfo : public DiagnosticInfo {
public:
  explicit OptimizationWarningDiagInfo(const Twine &Message);

  const std::string &getMessage() const { return m_message; }
  void print(DiagnosticPrinter &DP) const override;

  static int getKindID();
  static bool classof(const DiagnosticInfo *DI) {
    return DI->getKind() == getKindID();
  }

private:
  std::string m_message;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_OPTIMIZATIONDIAGINFO_H
