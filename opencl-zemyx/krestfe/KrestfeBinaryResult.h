/*
 * Keeps one compile's output in strings that are filled through mutable references and read
 * through raw pointers, which hold until a string changes or Release deletes the object.
 */
#pragma once

#include "IOCLFEBinaryResult.h"

#include <string>

namespace Zemyx::OpenCL::Krestfe {

/// The result object of Compile: bitcode bytes and the diagnostics.
class KrestfeBinaryResult final : public ClangFE::IOCLFEBinaryResult {
public:
  size_t GetIRSize() const override { return m_ir.size(); }
  const char* GetIR() const override { return m_ir.empty() ? nullptr : m_ir.data(); }
  const char* GetIRName() const override { return m_irName.c_str(); }
  int GetIRType() const override { return 0; }
  const char* GetErrorLog() const override { return m_log.c_str(); }
  void Release() override { delete this; }

  std::string& IR() { return m_ir; }
  std::string& Log() { return m_log; }

private:
  // Private, so the object must live on the heap and end through Release.
  ~KrestfeBinaryResult() override = default;

  std::string m_ir;
  std::string m_log;
  std::string m_irName;
};

} // namespace Zemyx::OpenCL::Krestfe
