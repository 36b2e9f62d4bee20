/*
 * Gathers what the metadata of a kernel says into one KernelProperties object and, on the way,
 * writes the user-visible attributes as text. The user attributes are read first, each adding one
 * clause that ends in a blank; the back-end's own values follow and are merged with those of the
 * vector variant, if there is one. Only then is the result object created and filled from the
 * locals. The helpers round buffer sizes, name hinted types and work out the preferred work-group
 * size.
 */
#include "compiler/KernelPropertiesFromMetadata.h"

#include "Utils/CompilationUtils.h"
#include "compiler/CompilerBuildOptions.h"
#include "kernel/KernelProperties.h"
#include "metadata/KernelMetadataAPI.h"

#include <llvm/IR/DataLayout.h>
#include <llvm/IR/DerivedTypes.h>
#include <llvm/IR/Function.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/raw_ostream.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace Zemyx::OpenCL::DeviceBackend {

using namespace llvm::SYCLKernelMetadataAPI;

namespace {

// Sizes the runner works with are multiples of 128 bytes; a size too large to
// round up stays at the largest multiple.
size_t roundUpTo128(size_t size) {
  // Being one less than a power of two, the mask serves both to round up and to clear the low
  // bits: 0 stays 0, 1 and 128 give 128, 129 gives 256. The test before the sum keeps it from
  // wrapping to a small size.
  constexpr size_t Mask = 127;
  if (size > SIZE_MAX - Mask)
    return SIZE_MAX & ~Mask;
  return (size + Mask) & ~Mask;
}

// The OpenCL C name of a hinted element type; empty for other types.
const char* vecTypeHintName(const llvm::Type* type) {
  // The names are the signed ones; the caller writes the "u" of an unsigned type before them.
  if (type->isFloatTy())
    return "float";
  if (type->isDoubleTy())
    return "double";
  if (type->isHalfTy())
    return "half";
  if (type->isIntegerTy(8))
    return "char";
  if (type->isIntegerTy(16))
    return "short";
  if (type->isIntegerTy(32))
    return "int";
  if (type->isIntegerTy(64))
    return "long";
  return "";
}

// Pack count of a work-group size: the product with 0 counted as 1, in
// 32 bits.
unsigned packCount(int64_t x, int64_t y, int64_t z) {
  // Only y and z have 0 replaced, so callers must check that x is not 0 first. Sizes 16, 0, 4 give
  // 16 * 1 * 4 = 64.
  auto orOne = [](int64_t v) { return static_cast<uint32_t>(v ? v : 1); };
  return static_cast<uint32_t>(x) * orOne(y) * orOne(z);
}

} // namespace

// The function is only read. Its user attributes and its internal metadata come through two
// separate views, and the caller owns the result.
std::unique_ptr<KernelProperties>
CreateKernelPropertiesFromMetadata(llvm::Function* function, const CompilerBuildOptions& options,
                                   const Utils::CPUId& cpuId, size_t deviceMaxWGSize) {
  KernelMetadataAPI kernel(function);
  KernelInternalMetadataAPI internal(function);
  std::string attributes;
  llvm::raw_string_ostream text(attributes);

  // A hint has one to three values; anything else reads as absent.
  int64_t hint[3] = {0, 0, 0};
  // This default stands when neither a hint nor a required size has a first dimension other than
  // 0.
  unsigned packSize = 128;
  const size_t hintCount = kernel.WorkGroupSizeHint.size();
  if (kernel.WorkGroupSizeHint.hasValue() && hintCount >= 1 && hintCount <= 3) {
    hint[0] = kernel.WorkGroupSizeHint.getItem(0);
    // Missing dimensions become 1, so a hint of the single value 8 is stored as 8,1,1 and gives a
    // pack size of 8.
    hint[1] = hintCount >= 2 ? kernel.WorkGroupSizeHint.getItem(1) : 1;
    hint[2] = hintCount == 3 ? kernel.WorkGroupSizeHint.getItem(2) : 1;
    if (hint[0] != 0)
      packSize = packCount(hint[0], hint[1], hint[2]);
    text << "work_group_size_hint(" << hint[0] << "," << hint[1] << "," << hint[2] << ") ";
  }

  // A required size has exactly three values; anything else reads as absent.
  int64_t reqd[3] = {0, 0, 0};
  // Read after the hint on purpose: a required size overwrites the pack size a hint has set. With
  // a hint of 8 and a required size of 16,4,1 the result is 64.
  if (kernel.ReqdWorkGroupSize.hasValue() && kernel.ReqdWorkGroupSize.size() == 3) {
    for (size_t i = 0; i < 3; ++i)
      reqd[i] = kernel.ReqdWorkGroupSize.getItem(i);
    if (reqd[0] != 0)
      packSize = packCount(reqd[0], reqd[1], reqd[2]);
    text << "reqd_work_group_size(" << reqd[0] << "," << reqd[1] << "," << reqd[2] << ") ";
  }

  size_t reqdNumSubGroups = 0;
  if (kernel.ReqdNumSubGroups.hasValue()) {
    reqdNumSubGroups = static_cast<size_t>(static_cast<int64_t>(kernel.ReqdNumSubGroups.get()));
    text << "required_num_sub_groups(" << kernel.ReqdNumSubGroups.get() << ") ";
  }

  bool isTask = false;
  if (kernel.MaxGlobalWorkDim.hasValue()) {
    text << "max_global_work_dim(" << kernel.MaxGlobalWorkDim.get() << ") ";
    // A kernel limited to zero global dimensions is a task; without the attribute it is not.
    isTask = kernel.MaxGlobalWorkDim.get() == 0;
  }

  bool canUseGlobalWorkOffset = true;
  if (kernel.CanUseGlobalWorkOffset.hasValue()) {
    canUseGlobalWorkOffset = kernel.CanUseGlobalWorkOffset.get();
    text << "uses_global_Work_offset(" << (canUseGlobalWorkOffset ? 1 : 0) << ") ";
  }

  size_t reqdSubGroupSize = 0;
  if (kernel.hasVecLength()) {
    const unsigned length = static_cast<unsigned>(kernel.getVecLength());
    reqdSubGroupSize = length;
    text << "zemyx_vec_len_hint(" << length << ") ";
  }

  if (kernel.VecTypeHint.hasValue()) {
    llvm::Type* type = kernel.VecTypeHint.getType();
    unsigned count = 1;
    // A vector is split into element type and count, because the text names them apart: a hinted
    // vector of four 32-bit integers whose sign flag is 0 becomes "vec_type_hint(uint4)". A scalar
    // keeps count 1 and gets no number.
    if (auto* vector = llvm::dyn_cast<llvm::FixedVectorType>(type)) {
      count = vector->getNumElements();
      type = vector->getElementType();
    }
    text << "vec_type_hint(";
    if (type->isIntegerTy() && kernel.VecTypeHint.getInt() == 0)
      text << "u";
    text << vecTypeHintName(type);
    if (count >= 2)
      text << count;
    text << ") ";
  }

  const bool noBarrierPath = internal.NoBarrierPath.get();
  const bool hasMatrixCall = internal.HasMatrixCall.get();
  const size_t localBufferSize =
      static_cast<size_t>(static_cast<int64_t>(internal.LocalBufferSize.get()));
  const bool hasGlobalSync = internal.KernelHasGlobalSync.get();
  size_t executionLength =
      static_cast<size_t>(static_cast<int64_t>(internal.KernelExecutionLength.get()));
  size_t barrierSize = internal.BarrierBufferSize.get();
  size_t privateSize = internal.PrivateMemorySize.get();
  // A kernel without a recorded width counts as scalar, width 1.
  size_t vectorWidth =
      internal.VectorizedWidth.hasValue()
          ? static_cast<size_t>(static_cast<int64_t>(internal.VectorizedWidth.get()))
          : 1;

  // One property object describes both the scalar kernel and its vector variant, so the length and
  // the two buffer sizes take the larger value of the two; a barrier buffer of 100 bytes here and
  // 300 there gives 300. The width is not a maximum: the variant's value replaces the scalar one.
  if (llvm::Function* vectorVariant = internal.VectorizedKernel.get()) {
    KernelInternalMetadataAPI vector(vectorVariant);
    executionLength = std::max(
        executionLength,
        static_cast<size_t>(static_cast<int64_t>(vector.KernelExecutionLength.get())));
    barrierSize = std::max<size_t>(barrierSize, vector.BarrierBufferSize.get());
    privateSize = std::max<size_t>(privateSize, vector.PrivateMemorySize.get());
    vectorWidth = static_cast<size_t>(static_cast<int64_t>(vector.VectorizedWidth.get()));
  }

  auto props = std::make_unique<KernelProperties>();
  const llvm::Module* module = function->getParent();
  // The size of a pointer in address space 0; a function that belongs to no module is taken as
  // 64-bit.
  props->SetSizeT(module ? module->getDataLayout().getPointerSize(0) : 8);
  props->SetDebugInfo(options.GetDebugInfoFlag());
  props->SetOptWGSize(packSize);
  const size_t reqdSizes[3] = {static_cast<size_t>(reqd[0]), static_cast<size_t>(reqd[1]),
                               static_cast<size_t>(reqd[2])};
  const size_t hintSizes[3] = {static_cast<size_t>(hint[0]), static_cast<size_t>(hint[1]),
                               static_cast<size_t>(hint[2])};
  props->SetReqdWGSize(reqdSizes);
  props->SetHintWGSize(hintSizes);
  props->SetReqdNumSG(reqdNumSubGroups);
  props->SetTotalImplSize(localBufferSize);
  props->SetHasNoBarrierPath(noBarrierPath);
  props->SetHasMatrixCall(hasMatrixCall);
  props->SetHasGlobalSync(hasGlobalSync);
  props->SetKernelExecutionLength(executionLength);
  props->SetVectorizationWidth(vectorWidth);
  props->SetIsTask(isTask);
  props->SetCanUseGlobalWorkOffset(canUseGlobalWorkOffset);
  props->SetReqdSubGroupSize(reqdSubGroupSize);
  // Each clause above ends in a blank, so exactly one is left over. With no clause the string is
  // empty, and pop_back on it would be undefined.
  if (!attributes.empty())
    attributes.pop_back(); // the trailing blank
  props->SetKernelAttributes(attributes);
  props->SetDAZ(options.GetDenormalsZero());
  props->SetCpuId(cpuId);
  // Rounded only after the merge with the vector variant, so the larger of the two needs is what
  // gets rounded: 300 becomes 384.
  props->SetBarrierBufferSize(roundUpTo128(barrierSize));
  props->SetPrivateMemorySize(roundUpTo128(privateSize));
  // Needs both conditions: a vector kernel with barriers, or one of width 1, does not count.
  props->SetIsVectorizedWithTail(noBarrierPath && vectorWidth >= 2);
  props->SetIsBlock(llvm::CompilationUtils::isBlockInvocationKernel(function));
  props->SetDeviceMaxWGSize(deviceMaxWGSize);
  props->SetIsNonUniformWGSizeSupported(!llvm::CompilationUtils::hasUniformWorkGroupSize(*function));
  props->SetCanUniteWG(internal.CanUniteWorkgroups.get());
  props->SetVectorizedDimention(
      static_cast<unsigned>(internal.VectorizationDimension.get()));
  // Set only when the metadata is there, so that otherwise the object keeps its own initial value;
  // the same holds for the root-group barrier below.
  if (internal.SubGroupConstructionMode.hasValue())
    props->SetSubGroupConstructionMode(internal.SubGroupConstructionMode.get());
  if (internal.HasRootGroupBarrier.hasValue())
    props->SetHasRootGroupBarrier(internal.HasRootGroupBarrier.get());
  return props;
}

} // namespace Zemyx::OpenCL::DeviceBackend
