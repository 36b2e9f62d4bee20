#include "kernel/KernelProperties.h"

#include "exceptions/Exceptions.h"
#include "serialization/SerializationStatus.h"
#include "serialization/Serializer.h"

#include <llvm/Support/raw_ostream.h>

#include <algorithm>
#include <iterator>

namespace Zemyx::OpenCL::DeviceBackend {

size_t KernelProperties::getMaterializedSubGroupSize() const {
  // A width of 0 (a binary or a vector variant that does not say) counts as
  // scalar code: sub-group counts divide by this size.
  if (m_vectorizationWidth > 1)
    return m_vectorizationWidth;
  // A constant table: launches other threads make while the process exits
  // read it after the exit destructors ran.
  constexpr size_t kSupportedSizes[] = {4, 8, 16, 32, 64};
  if (std::find(std::begin(kSupportedSizes), std::end(kSupportedSizes), m_reqdSubGroupSize) !=
      std::end(kSupportedSizes))
    return m_reqdSubGroupSize;
  return 64;
}

size_t KernelProperties::GetMaxWorkGroupSize(size_t upperBound, size_t stackBudget) const {
  const size_t factorial = GetMinGroupSizeFactorial();
  const size_t privateSize = GetPrivateMemorySize();
  size_t packMemory = 0;
  if (__builtin_mul_overflow(privateSize, factorial, &packMemory) || stackBudget < packMemory)
    return 1;
  size_t result = upperBound;
  const size_t barrierSize = GetBarrierBufferSize();
  if (barrierSize != 0) {
    // Budget plus what the pack's private memory exceeds its barrier share,
    // in modulo-2^64 arithmetic: stackBudget >= privateSize * factorial, so
    // the sum is the true, non-negative value.
    const size_t fitting = (stackBudget + (barrierSize - privateSize) * factorial) / barrierSize;
    result = std::min(upperBound, fitting);
  }
  if (factorial != 0 && result > factorial)
    result -= result % factorial;
  return result;
}

size_t KernelProperties::GetNumberOfSubGroups(size_t dims, const size_t* localSize) const {
  const size_t vectorDim = m_verctorizeOnDimention;
  const size_t subGroupSize = getMaterializedSubGroupSize();
  size_t count = 1;
  for (size_t i = 0; i < dims; ++i) {
    if (i == vectorDim)
      count *= (localSize[i] - 1) / subGroupSize + 1;
    else
      count *= localSize[i];
  }
  return count;
}

size_t KernelProperties::GetMaxNumSubGroups(size_t maxWorkGroupSize) const {
  return maxWorkGroupSize / getMaterializedSubGroupSize();
}

void KernelProperties::GetLocalSizeForSubGroupCount(size_t count, size_t deviceMaxWGSize,
                                                    size_t stackBudget, size_t* localSizeOut,
                                                    size_t dims) const {
  const size_t maxSize = GetMaxWorkGroupSize(deviceMaxWGSize, stackBudget);
  size_t items = 0;
  const bool overflow = __builtin_mul_overflow(count, getMaterializedSubGroupSize(), &items);
  if (count == 0 || overflow || items > maxSize) {
    for (size_t i = 0; i < dims; ++i)
      localSizeOut[i] = 0;
    return;
  }
  for (size_t i = 0; i < dims; ++i)
    localSizeOut[i] = i == 0 ? items : 1;
}

void KernelProperties::SetReqdWGSize(const size_t* sizes) {
  std::copy(sizes, sizes + 3, m_reqdWGSize);
}

void KernelProperties::SetHintWGSize(const size_t* sizes) {
  std::copy(sizes, sizes + 3, m_hintWGSize);
}

void KernelProperties::Print() const { Print(llvm::outs()); }

void KernelProperties::Print(llvm::raw_ostream& out) const {
  auto sizes = [&](const char* label, const size_t* values) {
    out << "    " << label << ": {" << values[0] << ", " << values[1] << ", " << values[2]
        << "}\n";
  };
  out << "[Kernel properties]\n";
  out << "    hasNoBarrierPath: " << m_hasNoBarrierPath << "\n";
  out << "    hasMatrixCall: " << m_hasMatrixCall << "\n";
  out << "    hasGlobalSync: " << m_hasGlobalSync << "\n";
  out << "    DAZ: " << m_DAZ << "\n";
  out << "    CPUId: " << m_cpuId.str() << "\n";
  out << "    optWGSize: " << m_optWGSize << "\n";
  sizes("reqdWGSize", m_reqdWGSize);
  sizes("hintWGSize", m_hintWGSize);
  out << "    totalImplSize: " << m_totalImplSize << "\n";
  out << "    barrierBufferSize: " << m_barrierBufferSize << "\n";
  out << "    privateMemorySize: " << m_privateMemorySize << "\n";
  out << "    maxPrivateMemorySize: " << m_maxPrivateMemorySize << "\n";
  out << "    reqdNumSG: " << m_reqdNumSG << "\n";
  out << "    kernelExecutionLength: " << m_kernelExecutionLength << "\n";
  out << "    vectorizationWidth: " << m_vectorizationWidth << "\n";
  out << "    Materialized subgroup size: " << getMaterializedSubGroupSize() << "\n";
  out << "    reqdSubGroupSize: " << m_reqdSubGroupSize << "\n";
  out << "    kernelAttributes: " << m_kernelAttributes << "\n";
  out << "    minGroupSizeFactorial: " << m_minGroupSizeFactorial << "\n";
  out << "    isVectorizedWithTail: " << m_isVectorizedWithTail << "\n";
  out << "    sizeT: " << m_sizeT << "\n";
  out << "    isBlock: " << m_isBlock << "\n";
  out << "    needSerializeWGs: " << m_needSerializeWGs << "\n";
  out << "    isTask: " << m_isTask << "\n";
  out << "    canUseGlobalWorkOffset: " << m_canUseGlobalWorkOffset << "\n";
  out << "    isNonUniformWGSizeSupported: " << m_isNonUniformWGSizeSupported << "\n";
  out << "    canUniteWG: " << m_canUniteWG << "\n";
  out << "    verctorizeOnDimention: " << m_verctorizeOnDimention << "\n";
  out << "    debugInfo: " << m_debugInfo << "\n";
  out << "    deviceMaxWGSize: " << m_deviceMaxWGSize << "\n";
  out << "    subGroupConstructionMode: " << m_subGroupConstructionMode << "\n";
  out << "    hasRootGroupBarrier: " << m_hasRootGroupBarrier << "\n";
  out.flush();
}

namespace {
// Dimension count stored before the work-group sizes; always 3.
constexpr uint64_t MaxWorkDim = 3;
} // namespace

// The writer always writes the layout of the current binary version.
void KernelProperties::Serialize(IOutputStream& stream, SerializationStatus*) const {
  Serializer::SerialBool(m_isBlock, stream);
  Serializer::SerialBool(m_hasNoBarrierPath, stream);
  Serializer::SerialBool(m_hasMatrixCall, stream);
  Serializer::SerialBool(m_hasGlobalSync, stream);
  Serializer::SerialBool(m_DAZ, stream);
  Serializer::SerialPrimitive<uint32_t>(m_optWGSize, stream);
  Serializer::SerialPrimitive<uint32_t>(m_cpuId.m_CPU, stream);
  Serializer::SerialPrimitive<uint32_t>(m_cpuId.m_CPUFeatures, stream);
  Serializer::SerialPrimitive<uint32_t>(m_cpuId.m_is64BitOS ? 1 : 0, stream);
  Serializer::SerialPrimitive<uint64_t>(MaxWorkDim, stream);
  for (size_t value : m_reqdWGSize)
    Serializer::SerialPrimitive<uint64_t>(value, stream);
  for (size_t value : m_hintWGSize)
    Serializer::SerialPrimitive<uint64_t>(value, stream);
  Serializer::SerialPrimitive<uint64_t>(m_totalImplSize, stream);
  Serializer::SerialPrimitive<uint64_t>(m_barrierBufferSize, stream);
  Serializer::SerialPrimitive<uint64_t>(m_privateMemorySize, stream);
  Serializer::SerialPrimitive<uint64_t>(m_maxPrivateMemorySize, stream);
  Serializer::SerialPrimitive<uint64_t>(m_reqdNumSG, stream);
  Serializer::SerialBool(m_isVectorizedWithTail, stream);
  Serializer::SerialPrimitive<uint64_t>(m_kernelExecutionLength, stream);
  Serializer::SerialPrimitive<uint64_t>(m_vectorizationWidth, stream);
  Serializer::SerialPrimitive<uint64_t>(m_reqdSubGroupSize, stream);
  Serializer::SerialString(m_kernelAttributes, stream);
  Serializer::SerialPrimitive<uint32_t>(m_minGroupSizeFactorial, stream);
  Serializer::SerialPrimitive<uint32_t>(m_sizeT, stream);
  Serializer::SerialBool(m_isNonUniformWGSizeSupported, stream);
  Serializer::SerialBool(m_canUniteWG, stream);
  Serializer::SerialPrimitive<uint32_t>(m_verctorizeOnDimention, stream);
  Serializer::SerialBool(m_debugInfo, stream);
  Serializer::SerialBool(m_needSerializeWGs, stream);
  Serializer::SerialBool(m_isTask, stream);
  Serializer::SerialBool(m_canUseGlobalWorkOffset, stream);
  Serializer::SerialPrimitive<uint64_t>(m_deviceMaxWGSize, stream);
  Serializer::SerialPrimitive<int32_t>(m_subGroupConstructionMode, stream);
  Serializer::SerialBool(m_hasRootGroupBarrier, stream);
}

void KernelProperties::Deserialize(IInputStream& stream, SerializationStatus* status) {
  const uint32_t version = status->GetBinaryVersion();
  uint8_t obsoleteByte = 0;
  uint32_t obsoleteWord = 0;

  Serializer::DeserialBool(m_isBlock, stream);
  Serializer::DeserialBool(m_hasNoBarrierPath, stream);
  if (version >= 15)
    Serializer::DeserialBool(m_hasMatrixCall, stream);
  Serializer::DeserialBool(m_hasGlobalSync, stream);
  if (version <= 15)
    Serializer::DeserialPrimitive<uint8_t>(obsoleteByte, stream);
  Serializer::DeserialBool(m_DAZ, stream);
  Serializer::DeserialPrimitive<uint32_t>(m_optWGSize, stream);
  uint32_t is64BitOS = 0;
  Serializer::DeserialPrimitive<uint32_t>(m_cpuId.m_CPU, stream);
  Serializer::DeserialPrimitive<uint32_t>(m_cpuId.m_CPUFeatures, stream);
  Serializer::DeserialPrimitive<uint32_t>(is64BitOS, stream);
  m_cpuId.m_is64BitOS = is64BitOS != 0;

  uint64_t dims = 0;
  Serializer::DeserialPrimitive<uint64_t>(dims, stream);
  if (dims != MaxWorkDim)
    throw Exceptions::DeviceBackendExceptionBase("invalid MAX WORK DIM in program binary.",
                                                 CL_DEV_ERROR_FAIL);
  uint64_t value = 0;
  for (size_t& size : m_reqdWGSize) {
    Serializer::DeserialPrimitive<uint64_t>(value, stream);
    size = value;
  }
  for (size_t& size : m_hintWGSize) {
    Serializer::DeserialPrimitive<uint64_t>(value, stream);
    size = value;
  }
  for (size_t* field : {&m_totalImplSize, &m_barrierBufferSize, &m_privateMemorySize,
                        &m_maxPrivateMemorySize, &m_reqdNumSG}) {
    Serializer::DeserialPrimitive<uint64_t>(value, stream);
    *field = value;
  }
  Serializer::DeserialBool(m_isVectorizedWithTail, stream);
  Serializer::DeserialPrimitive<uint64_t>(value, stream);
  m_kernelExecutionLength = value;
  Serializer::DeserialPrimitive<uint64_t>(value, stream);
  m_vectorizationWidth = (version < 11 && value == 0) ? 1 : value;
  Serializer::DeserialPrimitive<uint64_t>(value, stream);
  m_reqdSubGroupSize = value;
  Serializer::DeserialString(m_kernelAttributes, stream);
  Serializer::DeserialPrimitive<uint32_t>(m_minGroupSizeFactorial, stream);
  Serializer::DeserialPrimitive<uint32_t>(m_sizeT, stream);
  Serializer::DeserialBool(m_isNonUniformWGSizeSupported, stream);
  Serializer::DeserialBool(m_canUniteWG, stream);
  Serializer::DeserialPrimitive<uint32_t>(m_verctorizeOnDimention, stream);
  Serializer::DeserialBool(m_debugInfo, stream);
  if (version < 22)
    Serializer::DeserialPrimitive<uint8_t>(obsoleteByte, stream);
  Serializer::DeserialBool(m_needSerializeWGs, stream);
  Serializer::DeserialBool(m_isTask, stream);
  Serializer::DeserialBool(m_canUseGlobalWorkOffset, stream);
  if (version <= 21)
    Serializer::DeserialPrimitive<uint32_t>(obsoleteWord, stream);
  Serializer::DeserialPrimitive<uint64_t>(value, stream);
  m_deviceMaxWGSize = value;
  if (version >= 18)
    Serializer::DeserialPrimitive<int32_t>(m_subGroupConstructionMode, stream);
  if (version >= 21)
    Serializer::DeserialBool(m_hasRootGroupBarrier, stream);

  // Consumers index three-element arrays with the vectorised dimension and
  // divide by the largest work-group.
  if (m_verctorizeOnDimention >= MaxWorkDim)
    throw Exceptions::SerializationException(
        "invalid vectorized dimension in program binary.", CL_DEV_ERROR_FAIL);
  if (m_deviceMaxWGSize == 0)
    throw Exceptions::SerializationException(
        "invalid maximum work-group size in program binary.", CL_DEV_ERROR_FAIL);
}

bool KernelProperties::operator==(const KernelProperties& o) const {
  auto sameSizes = [](const size_t* a, const size_t* b) { return std::equal(a, a + 3, b); };
  return m_hasNoBarrierPath == o.m_hasNoBarrierPath && m_hasMatrixCall == o.m_hasMatrixCall &&
         m_hasGlobalSync == o.m_hasGlobalSync && m_DAZ == o.m_DAZ &&
         m_cpuId.m_CPU == o.m_cpuId.m_CPU && m_cpuId.m_CPUFeatures == o.m_cpuId.m_CPUFeatures &&
         m_cpuId.m_is64BitOS == o.m_cpuId.m_is64BitOS && m_optWGSize == o.m_optWGSize &&
         sameSizes(m_reqdWGSize, o.m_reqdWGSize) && sameSizes(m_hintWGSize, o.m_hintWGSize) &&
         m_totalImplSize == o.m_totalImplSize && m_barrierBufferSize == o.m_barrierBufferSize &&
         m_privateMemorySize == o.m_privateMemorySize &&
         m_maxPrivateMemorySize == o.m_maxPrivateMemorySize && m_reqdNumSG == o.m_reqdNumSG &&
         m_kernelExecutionLength == o.m_kernelExecutionLength &&
         m_vectorizationWidth == o.m_vectorizationWidth &&
         m_reqdSubGroupSize == o.m_reqdSubGroupSize &&
         m_kernelAttributes == o.m_kernelAttributes &&
         m_minGroupSizeFactorial == o.m_minGroupSizeFactorial &&
         m_isVectorizedWithTail == o.m_isVectorizedWithTail && m_sizeT == o.m_sizeT &&
         m_isBlock == o.m_isBlock && m_needSerializeWGs == o.m_needSerializeWGs &&
         m_isTask == o.m_isTask && m_canUseGlobalWorkOffset == o.m_canUseGlobalWorkOffset &&
         m_isNonUniformWGSizeSupported == o.m_isNonUniformWGSizeSupported &&
         m_canUniteWG == o.m_canUniteWG && m_verctorizeOnDimention == o.m_verctorizeOnDimention &&
         m_debugInfo == o.m_debugInfo && m_deviceMaxWGSize == o.m_deviceMaxWGSize &&
         m_subGroupConstructionMode == o.m_subGroupConstructionMode &&
         m_hasRootGroupBarrier == o.m_hasRootGroupBarrier;
}

} // namespace Zemyx::OpenCL::DeviceBackend
