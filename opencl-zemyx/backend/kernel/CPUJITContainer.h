#pragma once

#include "kernel/IKernelJITContainer.h"
#include "kernel/KernelJITProperties.h"

#include <memory>
#include <string>

namespace llvm {
class Function;
class Module;
} // namespace llvm

namespace Zemyx::OpenCL::DeviceBackend {

/// A JIT entry point with its IR function, module and properties.
class CPUJITContainer : public IKernelJITContainer {
public:
  CPUJITContainer() = default;
  /// Takes ownership of `props`; the name is taken from the function.
  CPUJITContainer(const void* entry, llvm::Function* function, llvm::Module* module,
                  KernelJITProperties* props);

  const void* GetJITCode() const override { return m_pFuncCode; }
  int GetLineNumber(void*) const override { return -1; }
  const std::string& GetFunctionName() const override { return m_funcName; }
  const KernelJITProperties* GetProps() const override { return m_pProps.get(); }
  /// Writes presence bytes for the entry, function (with its name), module
  /// and properties.
  void Serialize(IOutputStream& stream, SerializationStatus* status) const override;
  /// Restores the name and properties; the module comes from the "pModule"
  /// mark and the entry from the "pProgram" mark's function lookup. The
  /// function itself is not restored.
  void Deserialize(IInputStream& stream, SerializationStatus* status) override;

  llvm::Function* GetFunction() const { return m_pFunction; }
  llvm::Module* GetModule() const { return m_pModule; }

private:
  const void* m_pFuncCode = nullptr;
  llvm::Function* m_pFunction = nullptr;
  std::string m_funcName;
  llvm::Module* m_pModule = nullptr;
  std::unique_ptr<KernelJITProperties> m_pProps;
};

} // namespace Zemyx::OpenCL::DeviceBackend
