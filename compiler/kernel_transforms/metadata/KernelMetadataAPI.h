//===- KernelMetadataAPI.h - Accessors of every kernel metadata key -*- C++ -*-===//
//
// Views over one kernel function's metadata, one accessor per key. They are
// short-lived, built on the stack around one function, and cache what they
// read: code that writes a key and wants it back uses a new view.
//
//===----------------------------------------------------------------------===//

#pragma once

#include "metadata/MetadataAPI.h"

#include <llvm/IR/Function.h>

namespace llvm::SYCLKernelMetadataAPI {

/// Keys written by the front end or the SPIR-V reader.
struct KernelMetadataAPI {
  explicit KernelMetadataAPI(Function* function)
      : ArgBaseTypeList(function, "kernel_arg_base_type"),
        ArgPipeIOList(function, "kernel_arg_pipe_io"),
        ArgAddressSpaceList(function, "kernel_arg_addr_space"),
        WorkGroupSizeHint(function, "work_group_size_hint"),
        ReqdWorkGroupSize(function, "reqd_work_group_size"),
        ReqdNumSubGroups(function, "required_num_sub_groups"),
        VecTypeHint(function, "vec_type_hint"),
        VecLenHint(function, "zemyx_vec_len_hint"),
        ReqdSubGroupSize(function, "zemyx_reqd_sub_group_size"),
        MaxGlobalWorkDim(function, "max_global_work_dim"),
        CanUseGlobalWorkOffset(function, "uses_global_work_offset"),
        NumComputeUnits(function, "num_compute_units") {}

  NamedMDList<StringRef> ArgBaseTypeList;
  NamedMDList<std::string> ArgPipeIOList;
  NamedMDList<int> ArgAddressSpaceList;
  /// One to three values; missing trailing values mean 1.
  NamedMDList<int> WorkGroupSizeHint;
  /// Exactly three values.
  NamedMDList<int> ReqdWorkGroupSize;
  NamedMDValueAccessor<int> ReqdNumSubGroups;
  /// The hinted type and 1 for signed, 0 for unsigned.
  NamedHeteroTupleMDList<Type*, int> VecTypeHint;
  NamedMDValueAccessor<int> VecLenHint;
  NamedMDValueAccessor<int> ReqdSubGroupSize;
  /// 0 marks a single work-item task.
  NamedMDValueAccessor<int> MaxGlobalWorkDim;
  NamedMDValueAccessor<bool> CanUseGlobalWorkOffset;
  NamedMDList<int> NumComputeUnits;

  bool hasVecLength() const { return VecLenHint.hasValue() || ReqdSubGroupSize.hasValue(); }
  /// The vector length hint when present, else the required sub-group size,
  /// else 0.
  int getVecLength() const {
    if (VecLenHint.hasValue())
      return VecLenHint.get();
    return ReqdSubGroupSize.get();
  }
};

/// Keys written by the kernel passes.
struct KernelInternalMetadataAPI {
  explicit KernelInternalMetadataAPI(Function* function)
      : LocalBufferSize(function, "local_buffer_size"),
        BarrierBufferSize(function, "barrier_buffer_size"),
        KernelExecutionLength(function, "kernel_execution_length"),
        MaxWGDimensions(function, "max_wg_dimensions"),
        KernelHasGlobalSync(function, "kernel_has_global_sync"),
        KernelHasSubgroups(function, "kernel_has_sub_groups"),
        NoBarrierPath(function, "no_barrier_path"),
        HasMatrixCall(function, "has_matrix_call"),
        VectorizedWidth(function, "vectorized_width"),
        SubgroupEmuSize(function, "sg_emu_size"),
        RecommendedVL(function, "recommended_vector_length"),
        BlockLiteralSize(function, "block_literal_size"),
        PrivateMemorySize(function, "private_memory_size"),
        VectorizationDimension(function, "vectorization_dimension"),
        CanUniteWorkgroups(function, "can_unite_workgroups"),
        VectorizedKernel(function, "vectorized_kernel"),
        VectorizedMaskedKernel(function, "vectorized_masked_kernel"),
        ScalarKernel(function, "scalar_kernel"),
        SubGroupConstructionMode(function, "sg_construction_mode"),
        ArgTypeNullValList(function, "kernel_arg_target_ext_type"),
        KernelArgumentList(function, "kernel_arg_properties"),
        HasRootGroupBarrier(function, "has_root_group_barrier") {}

  NamedMDValueAccessor<int> LocalBufferSize;              ///< bytes
  NamedMDValueAccessor<unsigned long> BarrierBufferSize;  ///< bytes per work-item
  NamedMDValueAccessor<int> KernelExecutionLength;
  NamedMDValueAccessor<int> MaxWGDimensions;
  NamedMDValueAccessor<bool> KernelHasGlobalSync;
  NamedMDValueAccessor<bool> KernelHasSubgroups;
  NamedMDValueAccessor<bool> NoBarrierPath;
  NamedMDValueAccessor<bool> HasMatrixCall;
  NamedMDValueAccessor<int> VectorizedWidth;
  NamedMDValueAccessor<int> SubgroupEmuSize;
  NamedMDValueAccessor<int> RecommendedVL;
  NamedMDValueAccessor<int> BlockLiteralSize;             ///< bytes
  NamedMDValueAccessor<unsigned long> PrivateMemorySize;  ///< bytes per work-item pack
  NamedMDValueAccessor<int> VectorizationDimension;
  NamedMDValueAccessor<bool> CanUniteWorkgroups;
  NamedMDValueAccessor<Function*> VectorizedKernel;
  NamedMDValueAccessor<Function*> VectorizedMaskedKernel;
  NamedMDValueAccessor<Function*> ScalarKernel;
  NamedMDValueAccessor<int> SubGroupConstructionMode;
  NamedMDList<std::string> ArgTypeNullValList;
  NamedMDList<KernelArgument> KernelArgumentList;
  NamedMDValueAccessor<bool> HasRootGroupBarrier;
};

/// The module's kernels, in order ("sycl.kernels"); entries that are null or
/// not functions read as null.
struct KernelList : NamedMDList<Function*, MDValueModuleStrategy> {
  explicit KernelList(Module* module)
      : NamedMDList<Function*, MDValueModuleStrategy>(module, "sycl.kernels") {}
};

} // namespace llvm::SYCLKernelMetadataAPI
