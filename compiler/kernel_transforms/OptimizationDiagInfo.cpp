//===- OptimizationDiagInfo.cpp - Errors and warnings of kernel passes ----===//

#include "OptimizationDiagInfo.h"

#include "llvm/IR/DiagnosticPrinter.h"
#include "llvm/Support/raw_ostream.h"

namespace llvm {

// Prints a pass's message unchanged, gives the error and warning records their own kind numbers,
// which their classof tests compare, and renders any diagnostic as text behind its severity.
void OptimizationMessageDiagInfo::print(DiagnosticPrinter &DP) const {
  DP << m_message;
}

int OptimizationErrorDiagInfo::getKindID() {
  static const int kind = getNextAvailablePluginDiagnosticKind();
  return kind;
}

int OptimizationWarningDiagInfo::getKindID() {
  static const int kind = getNextAvailablePluginDiagnosticKind();
  return kind;
}

std::string formatDiagnostic(const DiagnosticInfo &DI) {
  std::string text;
  raw_string_ostream os(text);
  os << LLVMContext::getDiagnosticMessagePrefix(DI.getSeverity()) << ": ";
  // The remark's own print would put the source location before the message.
  if (auto *remark = dyn_cast<DiagnosticInfoOptimizationBase>(&DI)) {
    os << remark->getMsg();
  } else {
    DiagnosticPrinterRawOStream printer(os);
    DI.print(printer);
  }
  return text;
}

} // namespace llvm
