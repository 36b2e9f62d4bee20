//===- SubGroupVectInfoStandIn.h - Sub-group rows of the variant table -*- C++ -*-===//
//
// The rows of the built-in vector-variant table for the masked sub-group
// families the built-in library defines (BuiltinFamilies.def), with the
// other spellings that share their vector forms, named by the library's
// widening rule. Interim: the optimisers serve them as their table until
// the generated built-in tables carry these rows.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_UTILS_SUBGROUPVECTINFOSTANDIN_H
#define ZEMYX_KERNEL_TRANSFORMS_UTILS_SUBGROUPVECTINFOSTANDIN_H

#include "Utils/BuiltinVectInfo.h"

#include "llvm/ADT/ArrayRef.h"

namespace llvm {
namespace CompilationUtils {

/// The rows, built once (thread-safe) and kept for the process.
ArrayRef<VectorVariantRow> subGroupVectInfosStandIn();

} // namespace CompilationUtils
} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_UTILS_SUBGROUPVECTINFOSTANDIN_H
