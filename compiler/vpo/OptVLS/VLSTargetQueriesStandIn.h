//===- VLSTargetQueriesStandIn.h - Shuffle-mask target query ----*- C++ -*-===//
//
// Answers, for one function, whether its target has the two interleave
// shuffles (0 n 2 n+2 … and 1 n+1 3 n+3 …) as single instructions, which
// the strided-access cost model prices as one permute. It stands in for the
// per-function target-query layer until that layer holds this query.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_OPTVLS_VLSTARGETQUERIESSTANDIN_H
#define ZEMYX_VPO_OPTVLS_VLSTARGETQUERIESSTANDIN_H

#include "llvm/ADT/ArrayRef.h"

#include <cstdint>

namespace llvm {
class Function;
} // namespace llvm

namespace OptVLS {

class VLSTargetQueriesStandIn {
public:
  /// True for functions compiled for x86 (any tier: every x86 vector unit
  /// has the unpack instructions).
  static bool hasTargetSpecificShuffleMasks(const llvm::Function &F);
  static bool isTargetSpecificShuffleMask(const llvm::Function &F, llvm::ArrayRef<uint32_t> Mask);
};

} // namespace OptVLS

#endif // ZEMYX_VPO_OPTVLS_VLSTARGETQUERIESSTANDIN_H
