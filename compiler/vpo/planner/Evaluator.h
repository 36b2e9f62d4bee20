//===- Evaluator.h - Peel and remainder evaluation ----------------*- C++ -*-===//
//
// The options of the peel and remainder evaluators that the planner reads.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_PLANNER_EVALUATOR_H
#define ZEMYX_VPO_PLANNER_EVALUATOR_H

namespace llvm {
namespace vpo {

/// "vplan-enable-non-masked-vectorized-remainder": the non-masked vector
/// remainder is allowed.
extern bool EnableNonMaskedVectorizedRemainder;

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_PLANNER_EVALUATOR_H
