//===- CodeGenRemarks.h - What the generated code does, for the report ----===//
//
// One walk over the chosen plan, just before it is emitted, that counts and
// remarks what the vector code will do with each memory access, call,
// integer division or remainder and element insert or extract, into the
// report statistics of the plan loop holding it.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_CODEGENREMARKS_H
#define ZEMYX_VPO_VECTORIZER_CODEGENREMARKS_H

#include "OptReportStatsTracker.h"

namespace llvm {
class LLVMContext;
namespace vpo {

class VPInstruction;
class VPLoadStoreInst;
class VPlanVector;

class CodeGenRemarks {
public:
  explicit CodeGenRemarks(LLVMContext &Context) : Context(Context) {}

  /// Walks `Plan`'s blocks in reverse post-order. Blocks outside every plan
  /// loop go to the collector's own statistics, which are never reported.
  /// Accesses met before any factor push are judged at `InitialVF`: a plan
  /// emitted without the merger's pushes runs its loop at the plan's factor.
  void run(VPlanVector *Plan, unsigned InitialVF = 1);

  void collectLoadStoreRemarks(VPlanVector *Plan, OptReportStatsTracker &Stats,
                               const VPLoadStoreInst &LSI, unsigned VF);
  void collectCallRemarks(VPlanVector *Plan, OptReportStatsTracker &Stats,
                          const VPInstruction &I);
  void collectDivRemRemarks(VPlanVector *Plan, OptReportStatsTracker &Stats,
                            const VPInstruction &I);
  void collectExtractInsertElementRemarks(VPlanVector *Plan, OptReportStatsTracker &Stats,
                                          const VPInstruction &I);

  /// Adds a group access's member count to the masked or unmasked group
  /// load or store counter.
  void collectVLSLdStStats(OptReportStatsTracker &Stats, const VPInstruction &I, unsigned VF);
  /// Whether the group access needs a mask at `VF`: its block is masked, or
  /// its wide value holds elements no member uses.
  bool isVLSLoadStoreMasked(unsigned VF, const VPInstruction &I);

  /// What was found outside every plan loop.
  const OptReportStatsTracker &getOwnStats() const { return Own; }

private:
  LLVMContext &Context;
  /// The block being walked is under a divergent predicate.
  bool Masked = false;
  OptReportStatsTracker Own;
};

} // namespace vpo
} // namespace llvm

#endif
