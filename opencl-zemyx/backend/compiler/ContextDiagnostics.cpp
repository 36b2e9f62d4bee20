/*
 * Keeps the error text of an LLVM context under a lock, until a caller takes it and so empties the
 * store.
 */
#include "compiler/ContextDiagnostics.h"

#include <llvm/IR/DiagnosticInfo.h>
#include <llvm/IR/DiagnosticPrinter.h>
#include <llvm/IR/LLVMContext.h>
#include <llvm/Support/raw_ostream.h>

namespace Zemyx::OpenCL::DeviceBackend {

bool ContextDiagnostics::handleDiagnostics(const llvm::DiagnosticInfo& info) {
  if (info.getSeverity() != llvm::DS_Error)
    return true;
  std::string text;
  llvm::raw_string_ostream stream(text);
  llvm::DiagnosticPrinterRawOStream printer(stream);
  info.print(printer);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_errors += "error: " + text + "\n";
  // True tells LLVM that the diagnostic is dealt with, so its default printing and exit do not
  // follow.
  return true;
}

void ContextDiagnostics::InstallOn(llvm::LLVMContext& context) {
  context.setDiagnosticHandler(std::make_unique<ContextDiagnostics>());
}

std::string ContextDiagnostics::TakeErrors(llvm::LLVMContext& context) {
  const auto* handler = dynamic_cast<const ContextDiagnostics*>(context.getDiagHandlerPtr());
  if (!handler)
    return std::string();
  std::lock_guard<std::mutex> lock(handler->m_mutex);
  std::string errors;
  // The swap empties the store, so no error is handed out twice.
  errors.swap(handler->m_errors);
  return errors;
}

} // namespace Zemyx::OpenCL::DeviceBackend
