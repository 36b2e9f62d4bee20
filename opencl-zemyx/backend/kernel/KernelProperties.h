#pragma once

#include "CPUDetect.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace llvm {
class raw_ostream;
}

namespace Zemyx::OpenCL::DeviceBackend {

class IOutputStream;
class IInputStream;
class SerializationStatus;

/// What a compiled kernel needs and allows, and the limits derived from it.
/// Filled once from metadata or a serialized program, read-only afterwards.
class KernelProperties {
public:
  KernelProperties() = default;
  virtual ~KernelProperties() = default;

  virtual unsigned int GetKernelPackCount() const { return m_optWGSize; }
  /// The required work-group size, or null when the kernel has none.
  virtual const size_t* GetRequiredWorkGroupSize() const {
    return m_reqdWGSize[0] ? m_reqdWGSize : nullptr;
  }
  virtual size_t GetBarrierBufferSize() const { return m_barrierBufferSize; }
  virtual size_t GetPrivateMemorySize() const { return m_privateMemorySize; }
  virtual size_t GetMaxSubGroupSize() const { return getMaterializedSubGroupSize(); }
  virtual size_t GetNumberOfSubGroups(size_t dims, const size_t* localSize) const;
  virtual size_t GetMaxNumSubGroups(size_t maxWorkGroupSize) const;
  /// Local size giving `count` sub-groups in dimension 0 (1 elsewhere), or
  /// all zeros when that is not possible.
  virtual void GetLocalSizeForSubGroupCount(size_t count, size_t deviceMaxWGSize,
                                            size_t stackBudget, size_t* localSizeOut,
                                            size_t dims) const;
  virtual size_t GetRequiredNumSubGroups() const { return m_reqdNumSG; }
  /// The largest work-group whose private and barrier memory fit the stack
  /// budget (bytes), at most `upperBound`, a multiple of the factorial.
  virtual size_t GetMaxWorkGroupSize(size_t upperBound, size_t stackBudget) const;
  virtual size_t GetImplicitLocalMemoryBufferSize() const { return m_totalImplSize; }
  virtual size_t GetKernelExecutionLength() const { return m_kernelExecutionLength; }
  virtual const char* GetKernelAttributes() const { return m_kernelAttributes.c_str(); }
  virtual bool HasPrintOperation() const { return false; }
  virtual bool HasNoBarrierPath() const { return m_hasNoBarrierPath; }
  virtual bool HasMatrixCall() const { return m_hasMatrixCall; }
  virtual bool HasDebugInfo() const { return m_debugInfo; }
  virtual bool HasKernelCallOperation() const { return false; }
  virtual unsigned int GetMinGroupSizeFactorial() const { return m_minGroupSizeFactorial; }
  virtual bool IsBlock() const { return m_isBlock; }
  virtual bool IsTask() const { return m_isTask; }
  virtual bool CanUseGlobalWorkOffset() const { return m_canUseGlobalWorkOffset; }
  virtual bool NeedSerializeWGs() const { return m_needSerializeWGs; }
  virtual bool IsNonUniformWGSizeSupported() const { return m_isNonUniformWGSizeSupported; }
  virtual size_t GetRequiredSubGroupSize() const { return m_reqdSubGroupSize; }
  virtual bool HasRootGroupBarrier() const { return m_hasRootGroupBarrier; }
  /// Writes every field to standard output.
  virtual void Print() const;
  virtual size_t GetMaxPrivateMemorySize() const { return m_maxPrivateMemorySize; }
  virtual bool HasGlobalSyncOperation() const { return m_hasGlobalSync; }
  virtual void Serialize(IOutputStream& stream, SerializationStatus* status) const;
  virtual void Deserialize(IInputStream& stream, SerializationStatus* status);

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
  size_t GetDeviceMaxWGSize() const { return m_deviceMaxWGSize; }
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
