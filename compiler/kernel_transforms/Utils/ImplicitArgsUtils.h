//===- ImplicitArgsUtils.h - Names and use of the implicit arguments -*- C++ -*-===//
//
// Every kernel and every function that needs them receives the implicit
// arguments after its own parameters, in index order: the local-memory base,
// the work-info record, the work-group id, the base global id, the special
// buffer of the barrier passes, the run-time handle and, only when some
// kernel keeps its private memory on a heap, the private-heap base.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_UTILS_IMPLICITARGSUTILS_H
#define ZEMYX_KERNEL_TRANSFORMS_UTILS_IMPLICITARGSUTILS_H

#include "llvm/ADT/SetVector.h"

#include <cstdint>
#include <string>

namespace llvm {

class Module;

class ImplicitArgsUtils {
public:
  enum ImplicitArg : unsigned {
    IA_SLM_BUFFER = 0,
    IA_WORK_GROUP_INFO = 1,
    IA_WORK_GROUP_ID = 2,
    IA_GLOBAL_BASE_ID = 3,
    IA_BARRIER_BUFFER = 4,
    IA_RUNTIME_HANDLE = 5,
    IA_PRIVATE_HEAP = 6,
    NUM_IMPLICIT_ARGS = 7
  };
  /// Implicit arguments every module uses.
  static constexpr unsigned NUM_ALWAYS_USED_ARGS = 6;

  /// "pLocalMemBase" ... "pPrivateHeapMem"; null outside 0 to 6.
  static const char *getArgName(unsigned Index);
  /// "__" followed by getArgName; empty outside 0 to 6.
  static std::string getArgNameWithPrefix(unsigned Index);
  /// Bytes of private memory a work-item may keep on the stack.
  static uint64_t getMaxPrivateMemorySize();
  /// The indices in use in `M`, in order: 0 to 5, and 6 when some kernel of
  /// "sycl.kernels" has "no_barrier_path" true and a "private_memory_size"
  /// above getMaxPrivateMemorySize().
  static void getImplicitArgEnums(SmallSetVector<unsigned, 8> &Out,
                                  Module *M);
  /// getImplicitArgEnums(...).size().
  static unsigned getNumImplicitArgs(Module *M);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_UTILS_IMPLICITARGSUTILS_H
