//===- OMPConstructsInSimd.h - OpenMP constructs a SIMD loop refuses -*- C++ -*-===//
//
// The OpenMP constructs that may not appear inside a SIMD loop: run-time
// calls other than five atomics, and directives other than atomic, scan,
// simd and ordered with the SIMD clause.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_PLANNER_OMPCONSTRUCTSINSIMD_H
#define ZEMYX_VPO_PLANNER_OMPCONSTRUCTSINSIMD_H

namespace llvm {

class CallBase;
class Loop;

namespace vpo {

/// Whether `Call` is an OpenMP construct a SIMD loop may not hold.
bool isInvalidOMPConstructInSIMD(const CallBase &Call);

/// Whether a call of `L`'s blocks is such a construct.
bool hasInvalidOMPConstructInSIMD(const Loop &L);

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_PLANNER_OMPCONSTRUCTSINSIMD_H
