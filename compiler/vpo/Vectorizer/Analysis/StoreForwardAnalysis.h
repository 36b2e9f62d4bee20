//===- StoreForwardAnalysis.h - Masked stores read back ---------*- C++ -*-===//
//
// A masked vector store cannot be forwarded to a later load from the store
// buffer, so a load of the same memory waits for it. The analysis finds,
// once per plan, the masked stores of the vectorised loop whose memory a
// load of the loop reads, for the cost model to charge.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_ANALYSIS_STOREFORWARDANALYSIS_H
#define ZEMYX_VPO_VECTORIZER_ANALYSIS_STOREFORWARDANALYSIS_H

#include "llvm/ADT/SmallPtrSet.h"

namespace llvm {
namespace vpo {

class VPLoadStoreInst;
class VPlanVector;

class StoreForwardAnalysis {
public:
  explicit StoreForwardAnalysis(VPlanVector *Plan) : Plan(Plan) {}
  void run();
  bool isForwardedStore(const VPLoadStoreInst *Store) const {
    return ForwardedStores.contains(Store);
  }
  const SmallPtrSetImpl<const VPLoadStoreInst *> &getForwardedStores() const {
    return ForwardedStores;
  }

private:
  SmallPtrSet<const VPLoadStoreInst *, 16> ForwardedStores;
  VPlanVector *Plan;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_ANALYSIS_STOREFORWARDANALYSIS_H
