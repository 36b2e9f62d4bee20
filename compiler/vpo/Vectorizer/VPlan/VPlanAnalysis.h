//===- VPlanAnalysis.h - Analyses owned by a plan ---------------*- C++ -*-===//
//
// The base of the analyses a plan's analysis manager owns: each has a kind,
// a name and a state, and is recomputed or invalidated explicitly.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLAN_VPLANANALYSIS_H
#define ZEMYX_VPO_VECTORIZER_VPLAN_VPLANANALYSIS_H

#include "llvm/ADT/StringRef.h"

namespace llvm {
namespace vpo {

class VPlan;

/// A plan analysis: computed over a plan, invalidated explicitly.
class VPAnalysisBase {
public:
  enum AnalysisKind : unsigned { DominatorTreeKind = 1, PostDominatorTreeKind = 2 };
  enum AnalysisState : unsigned { Valid = 1, Invalid = 2 };

  virtual ~VPAnalysisBase();
  /// Recomputes from scratch.
  virtual void computeAnalysis(const VPlan &Plan) = 0;
  virtual void invalidateAnalysis(const VPlan &Plan) = 0;

  unsigned getKind() const { return Kind; }
  StringRef getName() const { return Name; }
  bool isValid() const { return State == Valid; }
  void setState(AnalysisState S) { State = S; }

protected:
  VPAnalysisBase(unsigned Kind, StringRef Name) : Kind(Kind), Name(Name) {}

private:
  unsigned Kind;
  StringRef Name;
  AnalysisState State = Invalid;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLAN_VPLANANALYSIS_H
