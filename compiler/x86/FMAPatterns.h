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
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/SmallVector.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace llvm {

/// One set of the table: its DAG words in preference order, kept packed
/// (`FMADagCode`) and unpacked as they are read.
class FMADagSet {
public:
  class iterator : public mapped_iterator_base<iterator, const uint32_t *, uint64_t> {
  public:
    using BaseT::BaseT;
    uint64_t mapElement(uint32_t Code) const { return FMADagCode::decode(Code); }
  };

  explicit FMADagSet(ArrayRef<uint32_t> Codes) : Codes(Codes) {}
  size_t size() const { return Codes.size(); }
  bool empty() const { return Codes.empty(); }
  uint64_t operator[](size_t I) const { return FMADagCode::decode(Codes[I]); }
  uint64_t front() const { return (*this)[0]; }
  iterator begin() const { return iterator(Codes.begin()); }
  iterator end() const { return iterator(Codes.end()); }

private:
  ArrayRef<uint32_t> Codes;
};

class FMAPatterns {
public:
  FMAPatterns() = default;
  FMAPatterns(const FMAPatterns &) = delete;
  FMAPatterns &operator=(const FMAPatterns &) = delete;
  virtual ~FMAPatterns();

  /// Takes `MaxShape` from the last set; call after `setTable`.
  void init();

  /// The cached form of the word; null when the word has no form.
  const FMAExprSP *acquireSP(uint64_t Word);
  /// The index of the set of that shape, or -1.
  int findSetForShape(uint64_t Shape);
  /// The set of that shape, or none.
  std::optional<FMADagSet> getDagsForShape(uint64_t Shape);
  /// The first DAG of the form's set that matches it, with the form's term
  /// numbers and signs, or null.
  std::unique_ptr<FMADag> getDagForBestSPMatch(const FMAExprSP &Actual);

  uint64_t getMaxShape() const { return MaxShape; }
  unsigned getNumSets() const { return SetEnds.size(); }
  FMADagSet getSet(unsigned Set) const {
    const uint32_t Begin = Set ? SetEnds[Set - 1] : 0;
    return FMADagSet(Codes.slice(Begin, SetEnds[Set] - Begin));
  }
  /// The bytes of the packed words and of the set bounds.
  size_t getTableBytes() const {
    return Codes.size() * sizeof(uint32_t) + SetEnds.size() * sizeof(uint32_t);
  }

protected:
  /// The sets, in ascending order of shape: the codes of all of them one
  /// after another, and per set the index one past its last code.
  void setTable(ArrayRef<uint32_t> AllCodes, ArrayRef<uint32_t> AllSetEnds) {
    Codes = AllCodes;
    SetEnds = AllSetEnds;
  }

private:
  uint64_t getSetShape(unsigned Set);

  ArrayRef<uint32_t> Codes;
  ArrayRef<uint32_t> SetEnds;
  uint64_t MaxShape = 0;
  DenseMap<uint64_t, std::unique_ptr<FMAExprSP>> SPCache;
};

/// The signs of a DAG's form as functions of its negations. An assignment S
/// of the negations (bit 2k: node k's addend negated, bit 2k + 1: its product
/// negated) never changes which products the form has, only their signs, and
/// each product's sign is the parity of S under a fixed mask. So the signed
/// canonical forms of all 4^N assignments come from one build per negation
/// bit, instead of one build and sort per assignment.
class FMADagSigns {
public:
  static constexpr unsigned MaxNumProducts = 32;

  /// Builds the model from the DAG's operands and term numbers (its own
  /// negations are ignored); false when the DAG has no form.
  bool init(const FMADagCommon &Dag);

  unsigned getNumProducts() const { return NumProducts; }
  unsigned getNumAssignments() const { return 1u << (2 * NumNodes); }
  /// Bit i is set when product i of the canonical form (products of equal
  /// terms positive first) is negative under assignment S.
  uint64_t getSignPattern(unsigned S) const { return getCanonicalPattern(getSigns(S)); }
  /// Every pattern that some assignment gives, ascending, each once. The
  /// signs before sorting form a linear space, so only its elements are
  /// visited, not all 4^N assignments.
  void getAllSignPatterns(SmallVectorImpl<uint64_t> &Patterns) const;

private:
  /// The product signs under S, bit i for position i of the canonical order
  /// of terms (before positive products move ahead of negative ones).
  uint32_t getSigns(unsigned S) const {
    uint32_t Signs = 0;
    for (; S; S &= S - 1)
      Signs ^= Columns[__builtin_ctz(S)];
    return Signs;
  }
  uint64_t getCanonicalPattern(uint32_t Signs) const;

  unsigned NumNodes = 0;
  unsigned NumProducts = 0;
  /// Per negation bit: the products whose sign it flips.
  uint32_t Columns[2 * FMADagCommon::MaxNumNodes] = {};
  /// Products alone in their run of equal terms keep their sign's position.
  uint32_t SingleMask = 0;
  /// The runs of two or more products with equal terms.
  unsigned NumRuns = 0;
  uint32_t RunMask[MaxNumProducts / 2] = {};
  uint8_t RunEnd[MaxNumProducts / 2] = {};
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

  /// Calls `Visit` with each renaming of the formal terms onto the actual
  /// terms (an array indexed by formal term) that the search admits and that
  /// makes the two forms equal, signs aside, in search order, until `Visit`
  /// returns true. Returns whether it did.
  bool forEachTermsMapping(const FMAExprSPCommon &Formal, const FMAExprSPCommon &Actual,
                           function_ref<bool(const unsigned *Mapping)> Visit);

  /// Chooses the DAG's negations, lowest-numbered nodes first, so that its
  /// form has the signs of `Actual` product by product.
  static bool matchDagSignsToSP(FMADagCommon &Dag, const FMAExprSPCommon &Actual);

private:
  static constexpr unsigned NumTermSlots = FMAExprSPCommon::MaxNumRealTerms;

  void initTermsInfo(bool Actual);
  bool getDagToMatchSPsImpl(unsigned Depth, unsigned Covered);
  bool canMapFormalTermToActualTerm(unsigned Formal, unsigned Actual) const;
  bool isMappingValid() const;

  const FMAExprSPCommon *FormalSP = nullptr;
  const FMAExprSPCommon *ActualSP = nullptr;
  TermStatistics FormalTermsInfo[NumTermSlots];
  TermStatistics ActualTermsInfo[NumTermSlots];
  unsigned NumFormalTerms = 0;
  unsigned NumActualTerms = 0;
  unsigned MappedTotal[NumTermSlots] = {};
  unsigned MappedCount[NumTermSlots] = {};
  unsigned Mapping[NumTermSlots] = {};
  function_ref<bool(const unsigned *)> Visit;
};

} // namespace llvm

#endif // ZEMYX_X86_FMAPATTERNS_H
