#pragma once

#include "kernel_abi/KernelArgument.h"
#include "UniformKernelArgs.h"
#include "kernel/IKernelJITContainer.h"
#include "kernel/KernelJITProperties.h"
#include "kernel/KernelProperties.h"
#include "plugin_manager.h"
#include "program/RuntimeServiceImpl.h"

#include <llvm/ADT/SmallVector.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Zemyx::OpenCL::DeviceBackend {

class ICompilerConfig;
class IInputStream;
class IOutputStream;
class SerializationStatus;
struct KernelSerialState;

/// A compiled kernel: what it is (name, explicit arguments, argument-buffer
/// layout, properties) and how it runs (uniform arguments, entry choice,
/// floating-point state, one call of the compiled entry per work-group).
///
/// RunGroup runs on many threads at once with one argument buffer; the kernel
/// is only read then. Everything an ND-range needs beyond the kernel is
/// derived from its argument buffer, so ND-ranges of one kernel prepared and
/// run at the same time never share state.
class Kernel : public ICLDevBackendKernel_, public ICLDevBackendKernelRunner {
public:
  /// Before deserialization.
  Kernel();
  /// Takes ownership of `properties`.
  Kernel(const std::string& name, const llvm::SmallVector<llvm::KernelArgument, 8>& arguments,
         KernelProperties* properties);
  ~Kernel() override;
  Kernel(const Kernel&) = delete;
  Kernel& operator=(const Kernel&) = delete;

  // What the kernel is.
  unsigned long long GetKernelID() const override { return 0; }
  const char* GetKernelName() const override { return m_name.c_str(); }
  int GetKernelParamsCount() const override { return static_cast<int>(m_explicitArgs.size()); }
  const llvm::KernelArgument* GetKernelParams() const override;
  const cl_kernel_argument_info* GetKernelArgInfo() const override;
  const ICLDevBackendKernelProporties* GetKernelProporties() const override {
    return m_pProps.get();
  }
  int GetLineNumber(void* address) const override;
  size_t GetExplicitArgumentBufferSize() const override { return m_explicitArgumentBufferSize; }
  size_t GetArgumentBufferRequiredAlignment() const override { return m_argumentBufferAlignment; }
  unsigned int GetMemoryObjectArgumentCount() const override;
  const unsigned int* GetMemoryObjectArgumentIndexes() const override;
  const ICLDevBackendKernelRunner* GetKernelRunner() const override { return this; }
  void SetKernelArgInfo(std::vector<cl_kernel_argument_info> info) override;
  const void* CreateEntryPointHandle(const void* entry) const override { return entry; }
  const void* ResolveEntryPointHandle(const void* handle) const override { return handle; }

  // How it runs.
  const ICLDevBackendKernel_* GetKernel() const override { return this; }
  cl_dev_err_code InitRunner(void* argumentBuffer) const override;
  /// Completes the uniform arguments behind the explicit ones: sizes of the
  /// unused dimensions, the sizes in execution order, group counts, the two
  /// entries and the block-to-kernel mapper; then tells the plug-ins about
  /// the ND-range and its memory objects.
  cl_dev_err_code PrepareKernelArguments(void* argumentBuffer,
                                         const _cl_mem_obj_descriptor** memoryObjects,
                                         unsigned int memoryObjectCount, size_t threads,
                                         bool createWorkDescription) const override;
  cl_dev_err_code PrepareKernelArgumentsInTurn(void* argumentBuffer) const override;
  /// The interface's copy, and the plug-ins hear of the launch as of any.
  cl_dev_err_code PrepareKernelArgumentsLike(void* argumentBuffer,
                                             const void* prepared) const override;
  /// Saves the worker's MXCSR in `state` and sets the kernel's: every
  /// exception masked, round to nearest, flush-to-zero and denormals-are-zero
  /// exactly for a DAZ kernel. Finds the stack of the calling frame once for
  /// the chunk's groups.
  cl_dev_err_code PrepareThreadState(ICLDevExecutionState& state) const override;
  /// Runs one work-group; its private memory moves to a per-thread heap
  /// block when it does not fit the worker's stack. A group that returns or
  /// ends by exit succeeds; one that throws fails (0x80000000); a budget that
  /// cannot be met gives 0x80000003 without running it. The group's stack is
  /// the chunk's when that holds its frame, and is looked up otherwise.
  cl_dev_err_code RunGroup(const void* argumentBuffer, const size_t* groupId,
                           void* runtimeHandle, const ICLDevExecutionState* chunk) const override;
  /// RunGroup for each group of the run, with the entries, the budget, the
  /// stack and the heap block found once for them all.
  cl_dev_err_code RunGroups(const void* argumentBuffer, ICLDevGroupRange& range,
                            const ICLDevExecutionState* chunk) const override;
  cl_dev_err_code RestoreThreadState(ICLDevExecutionState& state) const override;

  const std::string& GetName() const { return m_name; }
  KernelProperties* GetKernelProperties() const { return m_pProps.get(); }
  /// Takes ownership of the container.
  void AddKernelJIT(IKernelJITContainer* container);
  size_t GetKernelJITCount() const { return m_JITs.size(); }
  const IKernelJITContainer* GetKernelJIT(size_t index) const;
  void SetRuntimeConfig(const ICompilerConfig* config);
  void SetRuntimeService(const zemyx::RefCountThreadSafe<RuntimeServiceImpl>& service) {
    m_runtimeService = service;
  }
  void CreateWorkDescription(UniformKernelArgs* args, size_t threads, bool inTurn = false) const;
  /// Bytes a work-group of the ND-range in `argumentBuffer` needs on the
  /// stack or its heap block; SIZE_MAX when the sizes overflow.
  size_t GetRequiredPrivateSize(const void* argumentBuffer) const;
  /// Frees the heap blocks no group uses; threads then get new ones. For the
  /// back end's termination.
  static void ReleaseHeapBlocks();

  /// What a serialized program carries of the kernel, with copies of its
  /// properties and JIT containers.
  std::unique_ptr<KernelSerialState> GetSerialState() const;
  /// Becomes the kernel `state` describes, taking its properties and JIT
  /// containers; the stored argument layout stands as it is.
  void SetSerialState(KernelSerialState&& state);
  void Serialize(IOutputStream& stream, SerializationStatus* status) const;
  void Deserialize(IInputStream& stream, SerializationStatus* status);

private:
  const UniformKernelArgs* uniformArgs(const void* buffer) const {
    return reinterpret_cast<const UniformKernelArgs*>(static_cast<const char*>(buffer) +
                                                      m_explicitArgumentBufferSize);
  }
  void computeLayout();
  /// Tells the plug-ins of the launch `args` describes.
  void notifyPlugins(const UniformKernelArgs& args, const _cl_mem_obj_descriptor** memoryObjects,
                     unsigned int memoryObjectCount) const;
  /// PrepareKernelArguments once the local sizes are known.
  cl_dev_err_code CompleteKernelArguments(UniformKernelArgs* args,
                                          const _cl_mem_obj_descriptor** memoryObjects,
                                          unsigned int memoryObjectCount) const;
  /// The configured stack sizes of a work-group.
  void readStackConfig();
  /// Derives what RunGroup reads of the properties; again whenever the
  /// build changes them (entries added, run-time configuration).
  void computeBudget();
  /// Packs the regular entry of the prepared ND-range runs at once.
  size_t regularEntryWidth(const UniformKernelArgs& args) const {
    if (!m_hasVectorEntry || args.pUniformJITEntryPoint != m_vectorEntry)
      return 1;
    return m_vectorEntryWidth;
  }
  /// Local memory of a group of the prepared ND-range.
  size_t groupLocalMemorySize(const void* buffer) const {
    return m_hasLocalArguments ? GetGroupLocalMemorySize(m_budget, m_explicitArgs, buffer)
                               : m_budget.ImplicitLocalSize;
  }

  std::string m_name;
  uint32_t m_CSRMask = 0;
  uint32_t m_CSRFlags = 0;
  mutable uint32_t m_savedControlWord = 0;
  mutable std::once_flag m_controlWordOnce;
  llvm::SmallVector<llvm::KernelArgument, 8> m_explicitArgs;
  std::vector<cl_kernel_argument_info> m_argumentInfo;
  uint32_t m_explicitArgumentBufferSize = 0;
  uint32_t m_argumentBufferAlignment = 8;
  std::vector<unsigned int> m_memoryObjectIndexes;
  std::unique_ptr<KernelProperties> m_pProps;
  std::vector<std::unique_ptr<IKernelJITContainer>> m_JITs;
  zemyx::RefCountThreadSafe<RuntimeServiceImpl> m_runtimeService;
  size_t m_stackDefaultSize = 8388608;
  size_t m_stackExtraSize = 1048576;
  GroupBudget m_budget;
  /// The kernel has local memory; its groups then always run on a heap
  /// block, where that memory can be told from private memory.
  bool m_hasLocalMemory = false;
  bool m_hasLocalArguments = false;
  /// The vector entry and its width, read from its JIT container when it is
  /// added: RunGroup asks for them every group.
  bool m_hasVectorEntry = false;
  const void* m_vectorEntry = nullptr;
  size_t m_vectorEntryWidth = 1;
  /// Told about every prepared ND-range.
  mutable PluginManager m_pluginManager;
};

/// Created by the back end's factory; behaves as Kernel.
class CPUKernel : public Kernel {
public:
  using Kernel::Kernel;
};

} // namespace Zemyx::OpenCL::DeviceBackend
