#include "UniformKernelArgs.h"

#include "kernel/KernelProperties.h"


namespace Zemyx::OpenCL::DeviceBackend {

namespace {

using detail::saturatingAdd;
using detail::saturatingMultiply;

size_t groupsOf(size_t global, size_t local) {
  return local ? global / local + (global % local != 0) : 0;
}

} // namespace

void CompleteUniformKernelArgs(UniformKernelArgs& args, int mode) {
  const size_t dims = args.WorkDim <= 3 ? args.WorkDim : 3;
  for (size_t d = dims; d < 3; ++d) {
    args.GlobalOffset_[d] = 0;
    args.GlobalSize_[d] = 1;
    args.LocalSize_[0][d] = 1;
    args.LocalSize_[1][d] = 1;
  }
  if (mode == -1) {
    const size_t global = saturatingMultiply(
        saturatingMultiply(args.GlobalSize_[0], args.GlobalSize_[1]), args.GlobalSize_[2]);
    const size_t local = saturatingMultiply(
        saturatingMultiply(args.LocalSize_[0][0], args.LocalSize_[0][1]), args.LocalSize_[0][2]);
    for (size_t k = 0; k < 3; ++k) {
      args.InternalGlobalSize_[k] = k == 0 ? global : 1;
      args.InternalLocalSize_[0][k] = k == 0 ? local : 1;
      args.InternalLocalSize_[1][k] = 1;
    }
  } else {
    const size_t order[3] = {static_cast<size_t>(mode), size_t(mode == 1 ? 0 : 1),
                             size_t(mode == 2 ? 0 : 2)};
    for (size_t k = 0; k < 3; ++k) {
      const size_t d = order[k] < 3 ? order[k] : k;
      args.InternalGlobalSize_[k] = args.GlobalSize_[d];
      args.InternalLocalSize_[0][k] = args.LocalSize_[0][d];
      args.InternalLocalSize_[1][k] = args.LocalSize_[1][d];
    }
  }
  for (size_t i = 0; i < 3; ++i) {
    args.NumGroups_[i] = groupsOf(args.GlobalSize_[i], args.LocalSize_[0][i]);
    args.InternalNumGroups_[i] =
        groupsOf(args.InternalGlobalSize_[i], args.InternalLocalSize_[0][i]);
  }
  if (mode == -1) {
    // One internal group per user group, however many of them are smaller
    // (the code sizes each from the user's fields); the last one is the
    // user's last group along every dimension.
    args.InternalNumGroups_[0] = saturatingMultiply(
        saturatingMultiply(args.NumGroups_[0], args.NumGroups_[1]), args.NumGroups_[2]);
    args.InternalLocalSize_[1][0] = saturatingMultiply(
        saturatingMultiply(args.LocalSize_[1][0], args.LocalSize_[1][1]), args.LocalSize_[1][2]);
  }
}

GroupBudget GroupBudget::Of(const KernelProperties& properties, size_t stackExtraSize) {
  GroupBudget budget;
  budget.ImplicitLocalSize =
      detail::roundUpTo128(saturatingAdd(properties.GetImplicitLocalMemoryBufferSize(), 256));
  budget.BarrierBufferSize = properties.GetBarrierBufferSize();
  const size_t privateSize = properties.GetPrivateMemorySize();
  budget.PackPrivateSize =
      privateSize > budget.BarrierBufferSize ? privateSize - budget.BarrierBufferSize : 0;
  budget.VectorizationWidth = properties.GetVectorizationWidth();
  budget.VectorizedDimension = properties.GetVectorizedDimention();
  budget.PacksWithTail = properties.IsVectorizedWithTail()
                             ? saturatingAdd(properties.GetMinGroupSizeFactorial(), 1)
                             : 0;
  budget.StackExtraSize = stackExtraSize;
  return budget;
}

} // namespace Zemyx::OpenCL::DeviceBackend
