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

#include <memory>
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

/// The table as one call of initializeVectInfo left it, read-only and
/// shared by its readers: rows another build adds later go into a new
/// snapshot, never into this one.
class VectInfoSnapshot {
public:
  using Row = std::tuple<std::string, std::string, std::string>;
  using const_iterator = std::vector<Row>::const_iterator;

  explicit VectInfoSnapshot(std::shared_ptr<const std::vector<Row>> Rows)
      : Rows(std::move(Rows)) {}

  const_iterator begin() const { return Rows->begin(); }
  const_iterator end() const { return Rows->end(); }
  size_t size() const { return Rows->size(); }
  bool empty() const { return Rows->empty(); }
  const Row &operator[](size_t I) const { return (*Rows)[I]; }
  /// Whether `Other` reads the very rows this one reads.
  bool sharesRowsWith(const VectInfoSnapshot &Other) const { return Rows == Other.Rows; }

private:
  std::shared_ptr<const std::vector<Row>> Rows;
};

/// The table initializeVectInfo fills: (scalar name, marker, variant
/// string), in insertion order.
VectInfoSnapshot getExtendedVectInfos();

} // namespace CompilationUtils
} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_UTILS_BUILTINVECTINFO_H
