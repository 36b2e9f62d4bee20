//===- LoopUtils.h - Shared helpers of the work-group loop passes -*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_UTILS_LOOPUTILS_H
#define ZEMYX_KERNEL_TRANSFORMS_UTILS_LOOPUTILS_H

namespace llvm {

class IntegerType;
class Module;

namespace LoopUtils {

/// The integer as wide as a pointer of address space 0 in `M`'s data layout
/// (i64 on x86-64): the type of work-item ids and sizes.
IntegerType *getIndTy(Module *M);

} // namespace LoopUtils
} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_UTILS_LOOPUTILS_H
