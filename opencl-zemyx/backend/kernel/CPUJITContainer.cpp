/*
 * Saves and restores one JIT entry point: pointers go into the stream only as presence hints, and
 * loading finds the module and entry again through the status object. Both directions must handle
 * the same fields in the same order.
 */
#include "kernel/CPUJITContainer.h"

#include "serialization/SerializationStatus.h"
#include "serialization/Serializer.h"

#include <llvm/IR/Function.h>

namespace Zemyx::OpenCL::DeviceBackend {

CPUJITContainer::CPUJITContainer(const void* entry, llvm::Function* function,
                                 llvm::Module* module, KernelJITProperties* props)
    : m_pFuncCode(entry), m_pFunction(function), m_pModule(module), m_pProps(props) {
  if (function)
    m_funcName = function->getName().str();
}

void CPUJITContainer::Serialize(IOutputStream& stream, SerializationStatus* status) const {
  Serializer::SerialPointerHint(m_pFuncCode, stream);
  Serializer::SerialPointerHint(m_pFunction, stream);
  if (m_pFunction)
    Serializer::SerialString(m_funcName, stream);
  Serializer::SerialPointerHint(m_pModule, stream);
  Serializer::SerialPointerHint(m_pProps.get(), stream);
  if (m_pProps)
    m_pProps->Serialize(stream, status);
}

void CPUJITContainer::Deserialize(IInputStream& stream, SerializationStatus* status) {
  const bool hasEntry = Serializer::DeserialPointerHint(stream);
  const bool hasFunction = Serializer::DeserialPointerHint(stream);
  // The name is in the stream only when the function hint was set; reading it otherwise would
  // consume the bytes of the module hint.
  if (hasFunction)
    Serializer::DeserialString(m_funcName, stream);
  const bool hasModule = Serializer::DeserialPointerHint(stream);
  if (Serializer::DeserialPointerHint(stream)) {
    auto props = std::make_unique<KernelJITProperties>();
    props->Deserialize(stream, status);
    m_pProps = std::move(props);
  }

  if (hasModule)
    m_pModule = static_cast<llvm::Module*>(status->GetPointerMark("pModule"));
  void* program = status->GetPointerMark("pProgram");
  SerializationStatus::FunctionLookup lookup = status->GetFunctionLookup();
  // The lookup goes by name, so it needs the function hint as well as the entry hint. If any part
  // is missing, the entry keeps its earlier value, null in a default-made container.
  if (program && lookup && hasEntry && hasFunction)
    m_pFuncCode = lookup(program, m_funcName);
}

} // namespace Zemyx::OpenCL::DeviceBackend
