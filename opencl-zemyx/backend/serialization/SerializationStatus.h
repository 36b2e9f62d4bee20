#pragma once

#include "serialization/IOutputStream.h"

#include <cstdint>
#include <map>
#include <string>

namespace Zemyx::OpenCL::DeviceBackend {

class IAbstractBackendFactory;

/// Context of one serialization or deserialization call: the version of the
/// binary being read, the factory readers create objects with, and named
/// pointers readers look up ("pModule", "pProgram").
class SerializationStatus {
public:
  /// Resolves a kernel entry point of the program registered under the
  /// "pProgram" mark by function name; null when unknown.
  using FunctionLookup = const void* (*)(void* program, const std::string& name);

  /// The version of the layout written now.
  static constexpr uint32_t CurrentBinaryVersion = 22;

  void SerializeVersion(IOutputStream& stream) const;
  void DeserialVersion(IInputStream& stream);

  void SetPointerMark(const std::string& name, void* pointer);
  /// The pointer set under `name`, or null.
  void* GetPointerMark(const std::string& name) const;

  void SetBackendFactory(IAbstractBackendFactory* factory) { m_factory = factory; }
  IAbstractBackendFactory* GetBackendFactory() const { return m_factory; }

  void SetBinaryVersion(uint32_t version) { m_binaryVersion = version; }
  uint32_t GetBinaryVersion() const { return m_binaryVersion; }

  void SetFunctionLookup(FunctionLookup lookup) { m_functionLookup = lookup; }
  FunctionLookup GetFunctionLookup() const { return m_functionLookup; }

private:
  uint32_t m_binaryVersion = 0;
  IAbstractBackendFactory* m_factory = nullptr;
  uint32_t m_streamVersion[2] = {1, 32};
  std::map<std::string, void*> m_pointerMarks;
  FunctionLookup m_functionLookup = nullptr;
};

} // namespace Zemyx::OpenCL::DeviceBackend
