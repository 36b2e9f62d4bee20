//===- DopeVectorAnalysis.h - Fields of array descriptors -------*- C++ -*-===//
//
// Which field of an array descriptor (dope vector) a getelementptr
// addresses. A descriptor is a structure whose elements 0 to 5 are scalar
// fields (element 0 the array's base address) and whose element 6 holds one
// three-element record per dimension.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_ANALYSES_DOPEVECTORANALYSIS_H
#define ZEMYX_IPO_ANALYSES_DOPEVECTORANALYSIS_H

#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <tuple>
#include <utility>

namespace llvm {

class GEPOperator;

namespace dvanalysis {

/// The field numbering of results.
enum DopeVectorFieldType : unsigned {
  DV_Field0 = 0, ///< element 0: the base address
  DV_Field1,
  DV_Field2,
  DV_Field3,
  DV_Field4,
  DV_Field5,
  DV_PerDimensionArray, ///< element 6, or its first record
  DV_DimensionField0,   ///< element 0 of a dimension's record
  DV_DimensionField1,
  DV_DimensionField2,
  DV_NotDVField,
};

/// The address computation, the dimension, the field, and whether a
/// subscript user implied the entry for a dimension other than 0.
using DopeVectorFieldTuple = std::tuple<GEPOperator *, unsigned, DopeVectorFieldType, bool>;

/// Operand I of G (operand 0 is the base) as a constant limited to 64 bits
/// and true; 0 and false when it is not a constant integer.
std::pair<uint64_t, bool> getConstGEPIndex(const GEPOperator &G, unsigned I);

class DopeVectorAnalyzer {
public:
  /// Whether G addresses a descriptor field; `Out` receives the fields. `N`
  /// leading indices step to the descriptor; with `FollowUses`, the users of
  /// a dimension-0 record address give the fields of all `Rank` dimensions.
  static bool identifyDopeVectorFieldTypes(GEPOperator &G,
                                           SmallVectorImpl<DopeVectorFieldTuple> &Out,
                                           unsigned long N, bool FollowUses, unsigned Rank);
  /// The field of the first tuple, or DV_NotDVField.
  static DopeVectorFieldType identifyDopeVectorField(GEPOperator &G, unsigned long N);
};

} // namespace dvanalysis
} // namespace llvm

#endif // ZEMYX_IPO_ANALYSES_DOPEVECTORANALYSIS_H
