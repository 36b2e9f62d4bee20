//===- ImplicitArgsUtils.h - Names and use of the implicit arguments -*- C++ -*-===//
//
// Every kernel and every function that needs them receives the implicit
// arguments after its own parameters, in index order: the local-memory base,
// the work-info record, the work-group id, the base global id, the special
// buffer of the barrier passes, the run-time handle and, only when some
// kernel keeps its private memory on a heap, the private-heap base.
//
// The work-info record is the first thirty slots of the kernel runner's
// UniformKernelArgs; NDInfo names its ten fields in record order.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_UTILS_IMPLICITARGSUTILS_H
#define ZEMYX_KERNEL_TRANSFORMS_UTILS_IMPLICITARGSUTILS_H

#include "llvm/ADT/SetVector.h"

#include <cstdint>
#include <string>

namespace llvm {

class Function;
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

  /// Bytes the argument buffer reserves for the run-time record after the
  /// explicit arguments: the work-info record and the runner's own slots.
  static constexpr uint64_t RUNTIME_RECORD_SIZE = 264;

  /// One row of the property table.
  struct ImplicitArgProperties {
    const char *Name;
    uint64_t Size;      ///< bytes
    uint64_t Alignment; ///< bytes
    bool InitializedByWrapper;
  };

  /// "pLocalMemBase" ... "pPrivateHeapMem"; null outside 0 to 6.
  static const char *getArgName(unsigned Index);
  /// "__" followed by getArgName; empty outside 0 to 6.
  static std::string getArgNameWithPrefix(unsigned Index);

  /// Fills the process-wide property table for pointers of `PointerSize`
  /// bytes. The first call decides; later calls change nothing, so readers
  /// on other threads never see the table being written. False when the
  /// table was built for another pointer size.
  static bool initImplicitArgProps(unsigned PointerSize);
  /// Row `Index` (below NUM_IMPLICIT_ARGS) of the table; call
  /// initImplicitArgProps first.
  static const ImplicitArgProperties &getImplicitArgProps(unsigned Index);
  /// The table has been filled.
  static bool isInitialized();

  /// `S` rounded up to a multiple of `A` (A > 0).
  static uint64_t getAdjustedAlignment(uint64_t S, uint64_t A);

  /// Bytes of private memory a work-item may keep on the stack (the option
  /// "sycl-kernel-max-private-mem-size").
  static uint64_t getMaxPrivateMemorySize();
  /// The indices in use in `M`, in order: 0 to 5, and 6 when some kernel of
  /// "sycl.kernels" has "no_barrier_path" true and a "private_memory_size"
  /// above getMaxPrivateMemorySize().
  static void getImplicitArgEnums(SmallSetVector<unsigned, 8> &Out,
                                  Module *M);
  /// getImplicitArgEnums(...).size().
  static unsigned getNumImplicitArgs(Module *M);

  /// `F` has a body and is neither a pipe constructor or destructor nor
  /// marked "not-ocl-sycl".
  static bool needImplicitArgs(Function *F);
};

/// Kinds of the calls the work-item resolution replaces; 0 leaves a call
/// alone. The "USER" kinds are the "user." variants of the size queries,
/// which read the enqueued geometry instead of the executed one.
enum TInternalCallType : unsigned {
  ICT_NONE = 0,
  ICT_GET_BASE_GLOBAL_ID = 1,
  ICT_GET_SPECIAL_BUFFER = 2,
  ICT_GET_WORK_DIM = 3,
  ICT_GET_GLOBAL_SIZE = 4,
  ICT_GET_USER_GLOBAL_SIZE = 5,
  ICT_GET_LOCAL_SIZE = 6,
  ICT_GET_USER_LOCAL_SIZE = 7,
  ICT_GET_ENQUEUED_LOCAL_SIZE = 8,
  ICT_GET_USER_ENQUEUED_LOCAL_SIZE = 9,
  ICT_GET_NUM_GROUPS = 10,
  ICT_GET_USER_NUM_GROUPS = 11,
  ICT_GET_GROUP_ID = 12,
  ICT_GET_GLOBAL_OFFSET = 13,
  ICT_PRINTF = 14,
  ICT_PREFETCH = 15,
  ICT_ENQUEUE_KERNEL_LOCALMEM = 16,
  ICT_ENQUEUE_KERNEL_EVENTS_LOCALMEM = 17
};

/// The fields of the work-info record, in record order.
class NDInfo {
public:
  enum Field : unsigned {
    WORK_DIM = 0,
    GLOBAL_OFFSET = 1,
    GLOBAL_SIZE = 2,
    LOCAL_SIZE = 3,
    NUM_GROUPS = 4,
    RUNTIME_INTERFACE = 5,
    BLOCK2KERNEL_MAPPER = 6,
    INTERNAL_GLOBAL_SIZE = 7,
    INTERNAL_LOCAL_SIZE = 8,
    INTERNAL_NUM_GROUPS = 9,
    LAST = 10
  };

  /// "WorkDim", "GlobalOffset_", ...; null outside the record.
  static const char *getRecordName(unsigned Index);
  /// The field a call kind reads; LAST for kinds without one.
  static unsigned internalCall2NDInfo(TInternalCallType CallType);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_UTILS_IMPLICITARGSUTILS_H
