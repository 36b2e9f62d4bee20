#pragma once

#include <string>
#include <vector>

namespace llvm {
class Module;
class OptimizationLevel;
} // namespace llvm

namespace Zemyx::OpenCL::DeviceBackend {

struct BackendUtils {
  /// The optimisation level of a module: O0 when optimisation is disabled or
  /// the module has no functions; otherwise the largest "sycl-optlevel" of its
  /// kernels that are not optnone (values above 3 count as 3), O3 as soon as
  /// one such kernel has no "sycl-optlevel", O0 when no kernel counts.
  static llvm::OptimizationLevel getOptLevel(bool disableOpt, llvm::Module& module);

  /// Appends the names of the module's global constructors and destructors,
  /// by ascending priority, module order within a priority. Internal ones
  /// become external and hidden so that they can be looked up by name.
  static void recordGlobalCtorDtors(llvm::Module& module, std::vector<std::string>& ctors,
                                    std::vector<std::string>& dtors);

  /// Replaces every call of "llvm.ssa.copy" left in the module by its
  /// operand and erases it: the X86 instruction selector cannot lower a used
  /// one, whichever pipeline left it.
  static void removeSSACopies(llvm::Module& module);
};

} // namespace Zemyx::OpenCL::DeviceBackend
