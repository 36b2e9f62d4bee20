//===- OptimizationDiagInfo.cpp - Errors and warnings of kernel passes ----===//

#include "OptimizationDiagInfo.h"

#include "llvm/IR/DiagnosticPrinter.h"

namespace llvm {

int OptimizationErrorDiagInfo::getKindID() {
  static const int kind = getNextAvailablePluginDiagnosticKind();
  return kind;
}

OptimizationErrorDiagInfo::OptimizationErrorDiagInfo(const Twine &Message)
    : DiagnosticInfo(getKindID(), DS_Error), m_message(Message.str()) {}

void OptimizationErrorDiagInfo::print(DiagnosticPrinter &DP) const {
  DP << m_message;
}

int OptimizationWarningDiagInfo::getKindID() {
  static const int kind = getNextAvailablePluginDiagnosticKind();
  return kind;
}

OptimizationWarningDiagInfo::OptimizationWarningDiagInfo(const Twine &Message)
    : DiagnosticInfo(getKindID(), DS_Warning), m_message(Message.str()) {}

void OptimizationWarningDiagInfo::print(DiagnosticPrinter &DP) const {
  DP << m_message;
}

} // namespace llvm
