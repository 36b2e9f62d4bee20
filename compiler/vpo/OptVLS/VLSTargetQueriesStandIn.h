//===- VLSTargetQueriesStandIn.h - Strided-access target queries -*- C++ -*-===//
//
// The target questions of strided-access grouping that LLVM's
// TargetTransformInfo cannot answer, for one function: whether grouping
// pays on its tier, whether its advanced optimisations are on, and whether
// the interleave shuffles (0 n 2 n+2 … and 1 n+1 3 n+3 …) are single
// instructions. Answers come from the function's triple, processor
// features and attributes. It stands in for the per-function target-query
// layer until that layer holds these queries. A default-made object is the
// generic target.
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
  VLSTargetQueriesStandIn() = default;
  explicit VLSTargetQueriesStandIn(const llvm::Function &F);
  virtual ~VLSTargetQueriesStandIn() = default;

  /// True for functions compiled for x86 (every x86 vector unit has the
  /// unpack instructions).
  static bool hasTargetSpecificShuffleMasks(const llvm::Function &F);
  static bool isTargetSpecificShuffleMask(const llvm::Function &F, llvm::ArrayRef<uint32_t> Mask);

  virtual bool isVPlanVLSProfitable() const;
  virtual bool isAggressiveVLSProfitable() const;
  virtual bool isAdvancedOptEnabled(unsigned Level) const;
  bool hasTargetSpecificShuffleMasks() const { return X86; }

private:
  bool X86 = false;
  bool AVX512 = false;
  bool AdvancedOptim = false;
};

} // namespace OptVLS

#endif // ZEMYX_VPO_OPTVLS_VLSTARGETQUERIESSTANDIN_H
