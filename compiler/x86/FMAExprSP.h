//===- FMAExprSP.h - Sum-of-products form of FMA expression trees -*- C++ -*-===//
//
// Expression trees and the instruction DAGs that may replace them are
// compared in one canonical form: a signed sum of products of numbered
// terms. The form's 64-bit shape (a run of one-bits per product, runs
// separated by a zero-bit) indexes the pattern table.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_X86_FMAEXPRSP_H
#define ZEMYX_X86_FMAEXPRSP_H

#include "FMADag.h"

#include <cstdint>
#include <memory>

namespace llvm {

class raw_ostream;

/// One signed product of up to 16 term numbers.
struct FMAExprProduct {
  static constexpr unsigned MaxNumTerms = 16;

  uint8_t Sign = 0;
  uint8_t NumTerms = 0;
  uint8_t Terms[MaxNumTerms] = {};

  /// The canonical order: more terms first, then the lexicographically
  /// smaller term list, then positive before negative.
  static bool compareProducts(const FMAExprProduct &A, const FMAExprProduct &B);
  bool hasSameTerms(const FMAExprProduct &Other) const;
  bool isSingleTerm(unsigned Term) const { return NumTerms == 1 && Terms[0] == Term; }
};
static_assert(sizeof(FMAExprProduct) == 18, "a product is 18 bytes");

class FMAExprSPCommon {
public:
  /// Term numbers 0 to 14 are real terms; these two are the constants.
  static constexpr unsigned TermZERO = 15;
  static constexpr unsigned TermONE = 16;
  static constexpr unsigned MaxNumRealTerms = 15;

  FMAExprSPCommon() = default;
  /// Copies the products and the shape, not the DAG.
  FMAExprSPCommon(const FMAExprSPCommon &Other);
  FMAExprSPCommon &operator=(const FMAExprSPCommon &) = delete;
  virtual ~FMAExprSPCommon();

  /// The single product [Term].
  void initForTerm(unsigned Term);
  bool initForMul(const FMAExprSPCommon &A, const FMAExprSPCommon &B);
  bool initForAdd(const FMAExprSPCommon &A, const FMAExprSPCommon &B, bool NegA, bool NegB);

  /// The form of the DAG with its term numbers and negations; node k is
  /// (neg product) A*B + (neg addend) C, built from the last node up.
  bool initForDag(const FMADagCommon &Dag);

  /// Sorts the terms of each product and the products.
  virtual void canonize();
  void computeShape();

  unsigned getNumUniqueTerms() const;
  bool isEqualTo(const FMAExprSPCommon &Other, bool IgnoreSigns) const;
  /// Replaces every real term number t by Map[t].
  void doTermsMapping(const unsigned *Map);
  bool isZero() const { return NumProducts == 1 && Products[0].isSingleTerm(TermZERO); }
  bool hasNegativeProduct() const;

  void print(raw_ostream &OS) const;

  unsigned NumProducts = 0;
  std::unique_ptr<FMAExprProduct[]> Products;
  uint64_t Shape = 0;
  /// The DAG this form was built from, when it came from a DAG word.
  std::unique_ptr<FMADag> Dag;

protected:
  void allocate(unsigned Count);
  void assignProducts(const FMAExprSPCommon &Other);
  /// A form fits the 64-bit shape when its products, their terms and the
  /// separators take at most 64 bits.
  bool fitsShape() const;
};

class FMAExprSP : public FMAExprSPCommon {
public:
  using FMAExprSPCommon::FMAExprSPCommon;
  FMAExprSP() = default;

  /// Sorts, then cancels equal products of opposite signs; a form that
  /// cancels completely becomes [TermZERO].
  void canonize() override;

  /// Builds the all-positive form of the bare DAG word, its terms numbered
  /// by `renumberTerms`, canonised with cancellation.
  bool initForEncodedDag(uint64_t Word);

  /// The renumbering of the used term numbers onto 0 ... k-1 (15 entries,
  /// unused numbers mapped to ~0u); null when they are already compact.
  std::unique_ptr<unsigned[]> getTermsMappingToCompactTerms() const;
};

} // namespace llvm

#endif // ZEMYX_X86_FMAEXPRSP_H
