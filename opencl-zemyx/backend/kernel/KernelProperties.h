#pragma once

#include "CPUDetect.h"
#include "cl_dev_backend_api.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace llvm {
class raw_ostream;
}

namespace Zemyx::OpenCL::DeviceBackend {

/// What a compiled kernel needs and allows, and the limits derived from it.
/// Filled once from metadata or a serialized program, read-only afterwards.
class KernelProperties : public ICLDevBackendKernelProporties {
public:
  KernelProperties() = default;
  virtual ~KernelProperties() = default;

  unsigned int GetKernelPackCount() const override { return m_optWGSize; }
  /// The required work-group size, or null when the kernel has none.
  const size_t* GetRequiredWorkGroupSize() const override {
    return m_reqdWGSize[0] ? m_reqdWGSize : nullptr;
  }
  const size_t* GetHintWorkGroupSize() const override {
    return m_hintWGSize[0] ? m_hintWGSize : nullptr;
  }
  size_t GetBarrierBufferSize() const override { return m_barrierBufferSize; }
  size_t GetPrivateMemorySize() const override { return m_privateMemorySize; }
  size_t GetMaxSubGroupSize() const override { return getMaterializedSubGroupSize(); }
  size_t GetNumberOfSubGroups(size_t dims, const size_t* localSize) const override;
  size_t GetMaxNumSubGroups(size_t maxWorkGroupSize) const override;
  /// Local size giving `count` sub-groups in dimension 0 (1 elsewhere), or
  /// all zeros when that is not possible.
  void GetLocalSizeForSubGroupCount(size_t count, size_t deviceMaxWGSize,
                                    size_t stackBudget, size_t* localSizeOut,
                                    size_t dims) const override;
  size_t GetRequiredNumSubGroups() const override { return m_reqdNumSG; }
  /// The largest work-group whose private and barrier memory fit the stack
  /// budget (bytes), at most `upperBound`, a multiple of the factorial.
  size_t GetMaxWorkGroupSize(size_t upperBound, size_t stackBudget) const override;
  size_t GetImplicitLocalMemoryBufferSize() const override { return m_totalImplSize; }
  size_t GetKernelExecutionLength() const override { return m_kernelExecutionLength; }
  const char* GetKernelAttributes() const override { return m_kernelAttributes.c_str(); }
  bool HasPrintOperation() const override { return false; }
  bool HasNoBarrierPath() const override { return m_hasNoBarrierPath; }
  bool HasMatrixCall() const override { return m_hasMatrixCall; }
  bool HasDebugInfo() const override { return m_debugInfo; }
  bool HasKernelCallOperation() const override { return false; }
  unsigned int GetMinGroupSizeFactorial() const override { return m_minGroupSizeFactorial; }
  bool IsBlock() const override { return m_isBlock; }
  bool IsTask() const override { return m_isTask; }
  bool CanUseGlobalWorkOffset() const override { return m_canUseGlobalWorkOffset; }
  bool NeedSerializeWGs() const override { return m_needSerializeWGs; }
  bool IsNonUniformWGSizeSupported() const override { return m_isNonUniformWGSizeSupported; }
  size_t GetRequiredSubGroupSize() const override { return m_reqdSubGroupSize; }
  bool HasRootGroupBarrier() const override { return m_hasRootGroupBarrier; }
  /// Writes every field to standard output.
  void Print() const override;
  size_t GetMaxPrivateMemorySize() const override { return m_maxPrivateMemorySize; }
  bool HasGlobalSyncOperation() const override { return m_hasGlobalSync; }
  void Serialize(IOutputStream& stream, SerializationStatus* status) const override;
  /// Reads the layout of the status's binary version. A vectorised
  /// dimension of 3 or more, or a maximum work-group size of 0, throws
  /// SerializationException.
  void Deserialize(IInputStream& stream, SerializationStatus* status) override;

  /// Print's text, to any stream.
  void Print(llvm::raw_ostream& out) const;
  /// The sub-group size the compiled code uses.
  size_t getMaterializedSubGroupSize() const;

  // Getters of fields without an interface operation.
  bool IsDAZ() const { return m_DAZ; }
  const Utils::CPUId& GetCpuId() const { return m_cpuId; }
  const size_t* GetHintWGSize() const { return m_hintWGSize; }
  const size_t* GetReqdWGSizeArray() const { return m_reqdWGSize; }
  size_t GetVectorizationWidth() const { return m_vectorizationWidth; }
  bool IsVectorizedWithTail() const { return m_isVectorizedWithTail; }
  unsigned int GetSizeT() const { return m_sizeT; }
  bool CanUniteWG() const { return m_canUniteWG; }
  unsigned int GetVectorizedDimention() const { return m_verctorizeOnDimention; }
  size_t GetDeviceMaxWGSize() const override { return m_deviceMaxWGSize; }
  int GetSubGroupConstructionMode() const { return m_subGroupConstructionMode; }

  // Setters used by the builder, the kernel and tests.
  void SetReqdWGSize(const size_t* sizes);
  void SetHintWGSize(const size_t* sizes);
  void SetHasNoBarrierPath(bool value) { m_hasNoBarrierPath = value; }
  void SetHasMatrixCall(bool value) { m_hasMatrixCall = value; }
  void SetHasGlobalSync(bool value) { m_hasGlobalSync = value; }
  void SetDAZ(bool value) { m_DAZ = value; }
  void SetCpuId(const Utils::CPUId& value) { m_cpuId = value; }
  void SetOptWGSize(unsigned int value) { m_optWGSize = value; }
  void SetTotalImplSize(size_t value) { m_totalImplSize = value; }
  void SetBarrierBufferSize(size_t value) { m_barrierBufferSize = value; }
  void SetPrivateMemorySize(size_t value) { m_privateMemorySize = value; }
  void SetMaxPrivateMemorySize(size_t value) { m_maxPrivateMemorySize = value; }
  void SetReqdNumSG(size_t value) { m_reqdNumSG = value; }
  void SetKernelExecutionLength(size_t value) { m_kernelExecutionLength = value; }
  void SetVectorizationWidth(size_t value) { m_vectorizationWidth = value; }
  void SetReqdSubGroupSize(size_t value) { m_reqdSubGroupSize = value; }
  void SetKernelAttributes(const std::string& value) { m_kernelAttributes = value; }
  void SetMinGroupSizeFactorial(unsigned int value) { m_minGroupSizeFactorial = value; }
  void SetIsVectorizedWithTail(bool value) { m_isVectorizedWithTail = value; }
  void SetSizeT(unsigned int value) { m_sizeT = value; }
  void SetIsBlock(bool value) { m_isBlock = value; }
  void SetNeedSerializeWGs(bool value) { m_needSerializeWGs = value; }
  void SetIsTask(bool value) { m_isTask = value; }
  void SetCanUseGlobalWorkOffset(bool value) { m_canUseGlobalWorkOffset = value; }
  void SetIsNonUniformWGSizeSupported(bool value) { m_isNonUniformWGSizeSupported = value; }
  void SetCanUniteWG(bool value) { m_canUniteWG = value; }
  void SetVectorizedDimention(unsigned int value) { m_verctorizeOnDimention = value; }
  void SetDebugInfo(bool value) { m_debugInfo = value; }
  void SetDeviceMaxWGSize(size_t value) { m_deviceMaxWGSize = value; }
  void SetSubGroupConstructionMode(int value) { m_subGroupConstructionMode = value; }
  void SetHasRootGroupBarrier(bool value) { m_hasRootGroupBarrier = value; }

  bool operator==(const KernelProperties& other) const;

private:
  bool m_hasNoBarrierPath = false;
  bool m_hasMatrixCall = false;
  bool m_hasGlobalSync = false;
  bool m_DAZ = false;
  Utils::CPUId m_cpuId{0, 0, false};
  unsigned int m_optWGSize = 0;
  size_t m_reqdWGSize[3] = {0, 0, 0};
  size_t m_hintWGSize[3] = {0, 0, 0};
  size_t m_totalImplSize = 0;     // bytes
  size_t m_barrierBufferSize = 0; // bytes per work-item
  size_t m_privateMemorySize = 0; // bytes per work-item pack
  size_t m_maxPrivateMemorySize = 0; // stack budget of a work-group, bytes
  size_t m_reqdNumSG = 0;
  size_t m_kernelExecutionLength = 0;
  size_t m_vectorizationWidth = 1;
  size_t m_reqdSubGroupSize = 0;
  std::string m_kernelAttributes;
  unsigned int m_minGroupSizeFactorial = 1;
  bool m_isVectorizedWithTail = false;
  unsigned int m_sizeT = 8;
  bool m_isBlock = false;
  bool m_needSerializeWGs = false;
  bool m_isTask = false;
  bool m_canUseGlobalWorkOffset = true;
  bool m_isNonUniformWGSizeSupported = false;
  bool m_canUniteWG = false;
  unsigned int m_verctorizeOnDimention = 0;
  bool m_debugInfo = false;
  size_t m_deviceMaxWGSize = 0;
  int m_subGroupConstructionMode = 0;
  bool m_hasRootGroupBarrier = false;
};

} // namespace Zemyx::OpenCL::DeviceBackend
