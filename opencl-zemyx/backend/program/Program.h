#pragma once

#include "cl_dev_backend_api.h"
#include "program/RuntimeServiceImpl.h"
#include "serialization/SerializationService.h"

#include <llvm/ADT/SmallVector.h>

#include <memory>
#include <string>
#include <vector>

namespace llvm {
class Module;
namespace orc {
class LLJIT;
class ThreadSafeModule;
} // namespace orc
} // namespace llvm

namespace Zemyx::OpenCL::DeviceBackend {

class BitCodeContainer;
class Kernel;
class ObjectCodeContainer;

/// A program's kernels, in the order they were added, and how many of them
/// are blocks.
class KernelSet {
public:
  KernelSet();
  ~KernelSet();
  KernelSet(const KernelSet&) = delete;
  KernelSet& operator=(const KernelSet&) = delete;

  void AddKernel(std::unique_ptr<Kernel> kernel);
  /// Throws "Index OOB while accessing the kernel set" outside [0, count).
  Kernel* GetKernel(int index) const;
  /// The first kernel of exactly that name; throws "No kernel found for
  /// given name" when there is none.
  Kernel* GetKernel(const char* name) const;
  size_t GetKernelCount() const { return m_kernels.size(); }
  size_t GetBlockKernelsCount() const { return m_blockKernelsCount; }
  bool Empty() const { return m_kernels.empty(); }

private:
  std::vector<std::unique_ptr<Kernel>> m_kernels;
  size_t m_blockKernelsCount = 0;
};

/// A built program inside the back end: its IR, its cached executable, build
/// log, hash, kernels, program-scope variables and global constructors.
class Program : public ICLDevBackendProgram_, public ISerializableProgram {
public:
  Program();
  ~Program() override;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  unsigned long long GetProgramID() const override { return 0; }
  const char* GetBuildLog() const override { return m_buildLog.c_str(); }
  cl_dev_err_code Finalize() override = 0;
  const ICLDevBackendCodeContainer* GetProgramCodeContainer() const override;
  const ICLDevBackendCodeContainer* GetProgramIRCodeContainer() const override;
  cl_dev_err_code GetKernelByName(const char* name,
                                  const ICLDevBackendKernel_** kernel) const override;
  int GetNonBlockKernelsCount() const override;
  int GetKernelsCount() const override;
  /// A bad index throws "Index OOB while accessing the kernel set".
  cl_dev_err_code GetKernel(int index, const ICLDevBackendKernel_** kernel) const override;
  const void* GetProgramJITCodeProperties() const override { return nullptr; }
  size_t GetGlobalVariableTotalSize() const override { return m_globalVariableTotalSize; }
  cl_ulong GetFunctionPointerFor(const char* name) const override { return 0; }
  void GetGlobalVariablePointers(const cl_prog_gv** gvs, size_t* count) const override;

  // Operations of the build road.
  virtual void SetBuiltinModule(llvm::SmallVector<llvm::Module*, 2>& modules) {}
  virtual void SetLLJIT(std::unique_ptr<llvm::orc::LLJIT> jit) {}
  virtual llvm::orc::LLJIT* GetLLJIT() { return nullptr; }
  virtual void LoadProfileLib() {}
  /// The serialized program (build log, profiling kind, kernels, global
  /// variables, constructor and destructor names).
  void Serialize(IOutputStream& stream, SerializationStatus* status) const override;
  /// Replaces the kernel set, variables and names with the stream's; kernels
  /// come from the status's factory.
  void Deserialize(IInputStream& stream, SerializationStatus* status) override;

  void SetBuildLog(const std::string& log) { m_buildLog = log; }
  /// Replaces the set, deleting the old one with its kernels.
  void SetKernelSet(std::unique_ptr<KernelSet> kernels);
  KernelSet* GetKernelSet() const { return m_pKernels.get(); }
  /// Takes the records; their strings are freed with the program.
  void SetGlobalVariables(std::vector<cl_prog_gv> variables);
  void SetGlobalVariableTotalSize(size_t size) { m_globalVariableTotalSize = size; }
  /// Each replaces and deletes the container held before.
  void SetObjectCodeContainer(ObjectCodeContainer* container);
  void SetBitCodeContainer(BitCodeContainer* container);

  void SetModule(std::unique_ptr<llvm::Module> module);
  void SetModule(llvm::orc::ThreadSafeModule module);
  llvm::Module* GetModule() const;
  std::unique_ptr<llvm::Module> GetModuleOwner();

  /// Records the module's global constructor and destructor names.
  void RecordCtorDtors(llvm::Module& module);
  /// Whether the object-code container holds a cached executable.
  bool HasCachedExecutable() const;
  /// The program hash: 16 hexadecimal digits of the folded MD5 of the IR
  /// container's bytes, computed once.
  std::string GenerateHash();

  void SetRuntimeService(const zemyx::RefCountThreadSafe<RuntimeServiceImpl>& service) {
    m_runtimeService = service;
  }
  /// 0, or 2 when the module carries coverage counters.
  void SetProfilingKind(uint32_t kind) { m_profilingKind = kind; }
  uint32_t GetProfilingKind() const { return m_profilingKind; }
  /// The version of the serialized program of a reloaded cached executable.
  void SetBinaryVersion(uint32_t version) { m_binaryVersion = version; }
  uint32_t GetBinaryVersion() const { return m_binaryVersion; }

protected:
  ObjectCodeContainer* m_pObjectCodeContainer = nullptr;
  BitCodeContainer* m_pIRCodeContainer = nullptr;
  std::string m_hash;
  std::string m_buildLog;
  std::unique_ptr<KernelSet> m_pKernels;
  zemyx::RefCountThreadSafe<RuntimeServiceImpl> m_runtimeService;
  size_t m_globalVariableTotalSize = 0;
  std::vector<cl_prog_gv> m_globalVariables;
  std::vector<std::string> m_globalCtors;
  std::vector<std::string> m_globalDtors;
  uint32_t m_profilingKind = 0;
  uint32_t m_binaryVersion = 0;
};

} // namespace Zemyx::OpenCL::DeviceBackend
