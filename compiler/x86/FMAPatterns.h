//===- FMAPatterns.h - The table of candidate FMA DAGs by shape -*- C++ -*-===//
//
// Candidate DAG words grouped into sets of one sum-of-products shape, sets in
// ascending shape order, each set in preference order (the first DAG whose
// form matches an expression wins). The sum-of-products form of each word is
// built on first use and cached for the life of the table.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_X86_FMAPATTERNS_H
#define ZEMYX_X86_FMAPATTERNS_H

#include "FMADag.h"
#include "FMAExprSP.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <memory>

namespace llvm {

class FMAPatterns {
public:
  FMAPatterns() = default;
  FMAPatterns(const FMAPatterns &) = delete;
  FMAPatterns &operator=(const FMAPatterns &) = delete;
  virtual ~FMAPatterns();

  /// Takes `MaxShape` from the last set; call after the sets are in place.
  void init();
  /// The cached form of the word; null when the word has no form.
  const FMAExprSP *acquireSP(uint64_t Word);
  /// The set of that shape, or null.
  const ArrayRef<uint64_t> *getDagsForShape(uint64_t Shape);
  /// The first DAG of the form's set that matches it, with the form's term
  /// numbers and signs, or null.
  std::unique_ptr<FMADag> getDagForBestSPMatch(const FMAExprSP &Actual);

  uint64_t getMaxShape() const { return MaxShape; }
  unsigned getNumSets() const { return Dags.size(); }

  SmallVector<ArrayRef<uint64_t>, 0> Dags;
  uint64_t MaxShape = 0;

private:
  uint64_t getSetShape(unsigned Set);

  DenseMap<uint64_t, std::unique_ptr<FMAExprSP>> SPCache;
};

/// Finds a renaming of a DAG form's terms onto an expression form's terms,
/// and the DAG's negations, that turn the one into the other.
class FMASPToSPMatcher {
public:
  struct TermStatistics {
    unsigned TotalOccurrences = 0;
    unsigned NumProducts = 0;
    unsigned MaxInProduct = 0;
    unsigned MinInProduct = 0;
    unsigned MaxProductLen = 0;
    unsigned SumProductLen = 0;
    unsigned CoTerms = 0;
  };

  /// A copy of the formal form's DAG with the actual form's term numbers
  /// and matching negations, or null. Several formal terms may map to one
  /// actual term.
  std::unique_ptr<FMADagCommon> getDagToMatchSPs(const FMAExprSPCommon &Formal,
                                                 const FMAExprSPCommon &Actual);

  /// Chooses the DAG's negations, lowest-numbered nodes first, so that its
  /// form has the signs of `Actual` product by product.
  static bool matchDagSignsToSP(FMADagCommon &Dag, const FMAExprSPCommon &Actual);

private:
  static constexpr unsigned NumTermSlots = FMAExprSPCommon::MaxNumRealTerms;

  void initTermsInfo(bool Actual);
  std::unique_ptr<FMADagCommon> getDagToMatchSPsImpl(unsigned Depth, unsigned Covered);
  bool canMapFormalTermToActualTerm(unsigned Formal, unsigned Actual) const;
  std::unique_ptr<FMADagCommon> getDagIfMappingIsValid();

  const FMAExprSPCommon *FormalSP = nullptr;
  const FMAExprSPCommon *ActualSP = nullptr;
  TermStatistics FormalTermsInfo[NumTermSlots];
  TermStatistics ActualTermsInfo[NumTermSlots];
  unsigned NumFormalTerms = 0;
  unsigned NumActualTerms = 0;
  unsigned MappedTotal[NumTermSlots] = {};
  unsigned MappedCount[NumTermSlots] = {};
  unsigned Mapping[NumTermSlots] = {};
};

} // namespace llvm

#endif // ZEMYX_X86_FMAPATTERNS_H
