//===- VPAnalysisManager.h - The analyses of one plan -----------*- C++ -*-===//
//
// Each plan owns one manager: its dominator and post-dominator trees, the
// callbacks called around their creation and invalidation, and the
// analyses of the source the plan was built from.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLAN_VPANALYSISMANAGER_H
#define ZEMYX_VPO_VECTORIZER_VPLAN_VPANALYSISMANAGER_H

#include "Vectorizer/VPlan/VPDominatorTree.h"
#include "Vectorizer/VPlan/VPOperandHIR.h"

#include "llvm/ADT/PointerUnion.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/LoopInfo.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace llvm {

class AssumptionCache;
class DataLayout;
class DominatorTree;
class ScalarEvolution;

namespace vpo {

class VPlan;

/// What the plan was built from; copied into every derived plan.
struct VPSourceAnalyses {
  DominatorTree *DT = nullptr;
  const DataLayout *DL = nullptr;
  ScalarEvolution *SE = nullptr;
  AssumptionCache *AC = nullptr;
  PointerUnion<Loop *, loopopt::HLLoop *> SourceLoop;
};

/// The analyses of one plan and the callbacks around their life.
class VPAnalysisManager {
public:
  /// What a callback learns about an analysis.
  struct AnalysisInfo {
    unsigned Kind;
    StringRef Name;
    VPAnalysisBase *Analysis;
  };
  using Callback = std::function<void(const VPlan &, const AnalysisInfo &)>;
  static constexpr unsigned NumKinds = 4;

  explicit VPAnalysisManager(VPlan &Plan) : Plan(Plan) {}
  ~VPAnalysisManager();

  /// Called when the analysis object of `Kind` is created.
  void addCreationCallback(unsigned Kind, Callback CB);
  /// Called before an analysis of `Kind` is invalidated.
  void addBeforeInvalidationCallback(unsigned Kind, Callback CB);
  /// Called after.
  void addAfterInvalidationCallback(unsigned Kind, Callback CB);

  VPDominatorTree *getDominatorTree() const { return DT.get(); }
  VPPostDominatorTree *getPostDominatorTree() const { return PDT.get(); }
  /// Invalidates and recomputes the tree of the kind, creating it first.
  void computeDT();
  void computePDT();

  const std::optional<VPSourceAnalyses> &getSourceAnalyses() const {
    return Source;
  }
  void setSourceAnalyses(const VPSourceAnalyses &S) { Source = S; }

private:
  template <typename TreeT>
  void computeTree(std::unique_ptr<TreeT> &Tree, unsigned Kind,
                   StringRef Name);
  void call(const std::array<SmallVector<Callback, 1>, NumKinds> &Lists,
            unsigned Kind, const AnalysisInfo &Info) const;

  VPlan &Plan;
  std::unique_ptr<VPDominatorTree> DT;
  std::unique_ptr<VPPostDominatorTree> PDT;
  std::array<SmallVector<Callback, 1>, NumKinds> OnCreate;
  std::array<SmallVector<Callback, 1>, NumKinds> BeforeInvalidate;
  std::array<SmallVector<Callback, 1>, NumKinds> AfterInvalidate;
  std::optional<VPSourceAnalyses> Source;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLAN_VPANALYSISMANAGER_H
