//===- BuiltinVectInfo.h - Vector variants of built-ins ---------*- C++ -*-===//
//
// The process-wide table of built-in vector variants that the vectorisation
// front end and the sub-group passes read: the pipeline's table (or the
// "sycl-vect-info" file), the rows generated for the sub-group ballot, block
// reads and writes and joint-matrix row slices, and the rows of the
// work-group sort declarations of every module seen.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_UTILS_BUILTINVECTINFO_H
#define ZEMYX_KERNEL_TRANSFORMS_UTILS_BUILTINVECTINFO_H

#include "llvm/ADT/ArrayRef.h"

#include <string>
#include <tuple>
#include <vector>

namespace llvm {

class Module;

namespace CompilationUtils {

/// One row of a built-in vector-variant table: the scalar built-in's name,
/// the marker ("" or "kernel-call-once") and the variant string in the
/// vector-function ABI form. No pointer is null.
struct VectorVariantRow {
  const char *ScalarName;
  const char *Kind;
  const char *Descriptor;
};

/// The value of "sycl-vect-info": a file of vector-variant triples.
extern std::string VectInfoFile;

/// Makes the process-wide vector-variant table ready for `M`. The first
/// call of the process copies `Infos` (or, when it is empty and
/// "sycl-vect-info" was given, the triples of that file) and appends the
/// generated sub-group ballot, block read/write and row-slice rows; later
/// calls ignore `Infos`. Every call appends the rows of the work-group sort
/// declarations of `M` whose names have none yet. Safe from several
/// threads at once.
void initializeVectInfo(ArrayRef<VectorVariantRow> Infos, const Module &M);

/// A copy of the table initializeVectInfo fills: (scalar name, marker,
/// variant string), in insertion order. A copy, because another build may
/// add sort rows while this one reads them.
std::vector<std::tuple<std::string, std::string, std::string>> getExtendedVectInfos();

} // namespace CompilationUtils
} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_UTILS_BUILTINVECTINFO_H
