//===- FMAExprSP.cpp - Sum-of-products form of FMA expression trees -------===//

#include "FMAExprSP.h"

#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <cstring>

using namespace llvm;

// Expands expression trees and DAGs into signed sums of products and brings those into one
// canonical order, so that equal expressions can be matched product by product. Forms are built
// from the leaves up with initForTerm, initForMul and initForAdd; canonize then sorts them, and
// computeShape packs the product lengths into a word. That order matters, because sorting and
// cancelling change what the shape describes. Products and NumProducts are shared by all steps,
// and each init method discards what the object held before.
bool FMAExprProduct::compareProducts(const FMAExprProduct &A, const FMAExprProduct &B) {
  if (A.NumTerms != B.NumTerms)
    return A.NumTerms > B.NumTerms;
  const int Order = std::memcmp(A.Terms, B.Terms, A.NumTerms);
  if (Order != 0)
    return Order < 0;
  return A.Sign < B.Sign;
}

bool FMAExprProduct::hasSameTerms(const FMAExprProduct &Other) const {
  // Terms are compared position by position, so both products must be sorted for the answer to
  // ignore factor order.
  return NumTerms == Other.NumTerms && std::memcmp(Terms, Other.Terms, NumTerms) == 0;
}

FMAExprSPCommon::FMAExprSPCommon(const FMAExprSPCommon &Other) : Shape(Other.Shape) {
  allocate(Other.NumProducts);
  std::copy_n(Other.Products.get(), NumProducts, Products.get());
}

FMAExprSPCommon::~FMAExprSPCommon() = default;

// The old products are gone after this call, so an init method must not be given its own object as
// an operand. Shape is reset because it described the old products.
void FMAExprSPCommon::allocate(unsigned Count) {
  NumProducts = Count;
  Products = std::make_unique<FMAExprProduct[]>(Count);
  Shape = 0;
}

bool FMAExprSPCommon::fitsShape() const {
  // A shape needs one bit per term and one separator between products, that is, terms + products -
  // 1 bits. Allowing at most 64 of those means the sum here must stay below 66.
  unsigned Bits = NumProducts;
  for (unsigned I = 0; I < NumProducts; ++I)
    Bits += Products[I].NumTerms;
  return Bits < 66;
}

void FMAExprSPCommon::initForTerm(unsigned Term) {
  allocate(1);
  Products[0].NumTerms = 1;
  Products[0].Terms[0] = static_cast<uint8_t>(Term);
}

// Multiplies out every pair of products: (t0 + t1) * (t2 - 1) becomes t0*t2 - t0 + t1*t2 - t1.
// After a false return the contents are incomplete and must not be used.
bool FMAExprSPCommon::initForMul(const FMAExprSPCommon &A, const FMAExprSPCommon &B) {
  // Zero is handled up front so that it never ends up as a factor inside a longer product.
  if (A.isZero() || B.isZero()) {
    initForTerm(TermZERO);
    return true;
  }
  // Both counts are bounded by what fits a shape, so the product is small.
  allocate(A.NumProducts * B.NumProducts);
  unsigned Out = 0;
  for (unsigned I = 0; I < A.NumProducts; ++I)
    for (unsigned J = 0; J < B.NumProducts; ++J) {
      const FMAExprProduct &PA = A.Products[I];
      const FMAExprProduct &PB = B.Products[J];
      FMAExprProduct &P = Products[Out++];
      P.Sign = PA.Sign != PB.Sign;
      const bool OneA = PA.isSingleTerm(TermONE);
      const bool OneB = PB.isSingleTerm(TermONE);
      // A factor of 1 is normally dropped, but 1*1 must keep a single 1, or the product would have
      // no terms.
      if (OneA && OneB) {
        P.NumTerms = 1;
        P.Terms[0] = TermONE;
        continue;
      }
      const unsigned Count = (OneA ? 0 : PA.NumTerms) + (OneB ? 0 : PB.NumTerms);
      // Checked before the copy, since Terms has room for only MaxNumTerms entries.
      if (Count > FMAExprProduct::MaxNumTerms)
        return false;
      unsigned N = 0;
      if (!OneA)
        for (unsigned K = 0; K < PA.NumTerms; ++K)
          P.Terms[N++] = PA.Terms[K];
      if (!OneB)
        for (unsigned K = 0; K < PB.NumTerms; ++K)
          P.Terms[N++] = PB.Terms[K];
      P.NumTerms = static_cast<uint8_t>(N);
    }
  return fitsShape();
}

bool FMAExprSPCommon::initForAdd(const FMAExprSPCommon &A, const FMAExprSPCommon &B, bool NegA,
                                 bool NegB) {
  const bool ZeroA = A.isZero();
  const bool ZeroB = B.isZero();
  // A zero operand adds no products, but when both are zero B's zero is kept so that the form is
  // not empty.
  const unsigned Count = (ZeroA ? 0 : A.NumProducts) + (ZeroA && ZeroB ? 1 : ZeroB ? 0 : B.NumProducts);
  allocate(Count);
  unsigned Out = 0;
  if (!ZeroA)
    for (unsigned I = 0; I < A.NumProducts; ++I) {
      Products[Out] = A.Products[I];
      // The negation flips the sign already there, so negating a negative product makes it
      // positive.
      Products[Out++].Sign ^= NegA;
    }
  if (!ZeroB || ZeroA)
    for (unsigned I = 0; I < B.NumProducts; ++I) {
      Products[Out] = B.Products[I];
      Products[Out++].Sign ^= NegB;
    }
  return fitsShape();
}

void FMAExprSPCommon::assignProducts(const FMAExprSPCommon &Other) {
  allocate(Other.NumProducts);
  std::copy_n(Other.Products.get(), NumProducts, Products.get());
  // Shape is copied last because allocate clears it.
  Shape = Other.Shape;
}

bool FMAExprSPCommon::initForDag(const FMADagCommon &TheDag) {
  const unsigned NumNodes = TheDag.getNumNodes();
  if (NumNodes == 0 || NumNodes > FMADagCommon::MaxNumNodes)
    return false;
  FMAExprSPCommon Forms[FMADagCommon::MaxNumNodes];
  FMAExprSPCommon Leaves[3];
  // Going from the highest node down means that each form is ready before a lower node reads it.
  for (unsigned Node = NumNodes; Node-- > 0;) {
    const FMAExprSPCommon *Opnds[3];
    for (unsigned Opnd = 0; Opnd < 3; ++Opnd) {
      bool IsLeaf = false;
      const unsigned V = TheDag.getOperand(Node, Opnd, &IsLeaf);
      if (IsLeaf) {
        // The number goes in unchanged, so TermZERO and TermONE must have the same values here as
        // in FMADagCommon.
        Leaves[Opnd].initForTerm(V);
        Opnds[Opnd] = &Leaves[Opnd];
      } else {
        // In a two-node DAG, code 3 in node 1 would name node 2, which does not exist; such a word
        // is refused.
        if (V <= Node || V >= NumNodes)
          return false;
        Opnds[Opnd] = &Forms[V];
      }
    }
    FMAExprSPCommon Product;
    if (!Product.initForMul(*Opnds[0], *Opnds[1]) ||
        !Forms[Node].initForAdd(Product, *Opnds[2], TheDag.isProductNegated(Node),
                                TheDag.isAddendNegated(Node)))
      return false;
  }
  assignProducts(Forms[0]);
  return true;
}

void FMAExprSPCommon::canonize() {
  // Factors are sorted first because compareProducts compares them as bytes in order. Longer
  // products then come first, and of two with equal terms the positive one leads.
  for (unsigned I = 0; I < NumProducts; ++I)
    std::sort(Products[I].Terms, Products[I].Terms + Products[I].NumTerms);
  std::stable_sort(Products.get(), Products.get() + NumProducts, FMAExprProduct::compareProducts);
}

// Each product becomes a run of ones as long as its term count, with a zero between runs: lengths
// 2 and 1 give binary 1101, or 0xd. Signs and term numbers leave no trace.
void FMAExprSPCommon::computeShape() {
  Shape = 0;
  for (unsigned I = 0; I < NumProducts; ++I) {
    const unsigned N = Products[I].NumTerms;
    const uint64_t Run = (uint64_t(1) << N) - 1;
    if (I == 0) {
      Shape = Run;
      continue;
    }
    // fitsShape keeps the total within 64 bits.
    Shape = ((Shape << 1) << N) | Run;
  }
}

unsigned FMAExprSPCommon::getNumUniqueTerms() const {
  uint32_t Seen = 0;
  for (unsigned I = 0; I < NumProducts; ++I)
    for (unsigned K = 0; K < Products[I].NumTerms; ++K)
      if (Products[I].Terms[K] < MaxNumRealTerms)
        Seen |= 1u << Products[I].Terms[K];
  return static_cast<unsigned>(__builtin_popcount(Seen));
}

// Products are compared by position, so both forms need to be canonical.
bool FMAExprSPCommon::isEqualTo(const FMAExprSPCommon &Other, bool IgnoreSigns) const {
  if (NumProducts != Other.NumProducts)
    return false;
  for (unsigned I = 0; I < NumProducts; ++I) {
    if (!Products[I].hasSameTerms(Other.Products[I]))
      return false;
    if (!IgnoreSigns && Products[I].Sign != Other.Products[I].Sign)
      return false;
  }
  return true;
}

// The map needs a valid entry for every real term the form reads. Products are not sorted again,
// so a map that changes the relative order of terms calls for another canonize; the compacting map
// keeps that order.
void FMAExprSPCommon::doTermsMapping(const unsigned *Map) {
  for (unsigned I = 0; I < NumProducts; ++I)
    for (unsigned K = 0; K < Products[I].NumTerms; ++K)
      if (Products[I].Terms[K] < MaxNumRealTerms)
        Products[I].Terms[K] = static_cast<uint8_t>(Map[Products[I].Terms[K]]);
}

bool FMAExprSPCommon::hasNegativeProduct() const {
  for (unsigned I = 0; I < NumProducts; ++I)
    if (Products[I].Sign)
      return true;
  return false;
}

void FMAExprSPCommon::print(raw_ostream &OS) const {
  for (unsigned I = 0; I < NumProducts; ++I) {
    OS << (Products[I].Sign ? "-[" : "+[");
    for (unsigned K = 0; K < Products[I].NumTerms; ++K) {
      const unsigned T = Products[I].Terms[K];
      OS << (K ? "," : "");
      if (T == TermZERO)
        OS << "ZERO";
      else if (T == TermONE)
        OS << "ONE";
      else
        OS << "t" << T;
    }
    OS << "]";
  }
  OS << " shape 0x";
  OS.write_hex(Shape);
}

// Besides sorting, removes pairs such as +x and -x, which the sort has placed side by side with
// the positive one first.
void FMAExprSP::canonize() {
  FMAExprSPCommon::canonize();
  unsigned J = 1;
  while (J < NumProducts) {
    FMAExprProduct &Before = Products[J - 1];
    FMAExprProduct &After = Products[J];
    if (After.Sign && !Before.Sign && Before.hasSameTerms(After)) {
      std::copy(Products.get() + J + 1, Products.get() + NumProducts, Products.get() + J - 1);
      NumProducts -= 2;
      // Stepping back compares the two products that have just become neighbours. For +x +x -x -x
      // the inner pair goes first, and only this step finds the outer one.
      J = J >= 2 ? J - 1 : 1;
      continue;
    }
    ++J;
  }
  // If everything cancels, the form becomes the constant 0, so there is always at least one
  // product.
  if (NumProducts == 0)
    initForTerm(TermZERO);
}

bool FMAExprSP::initForEncodedDag(uint64_t Word) {
  Dag = std::make_unique<FMADag>(Word);
  // A bare word has all term slots at 0, so without this step every leaf would read as the same
  // term. With it, 0x490192 gives t0*t1*t2 + t0*t3 and shape 0x3b.
  Dag->renumberTerms();
  if (!initForDag(*Dag))
    return false;
  canonize();
  computeShape();
  return true;
}

std::unique_ptr<unsigned[]> FMAExprSP::getTermsMappingToCompactTerms() const {
  uint32_t Used = 0;
  for (unsigned I = 0; I < NumProducts; ++I)
    for (unsigned K = 0; K < Products[I].NumTerms; ++K)
      if (Products[I].Terms[K] < MaxNumRealTerms)
        Used |= 1u << Products[I].Terms[K];
  // True when the used numbers run from 0 without a gap, or when none are used, so no map is
  // needed. Terms 0 to 2 give 0b111 & 0b1000 = 0, while terms 0 and 2 give 0b101 & 0b110 = 0b100
  // and do need one.
  if ((Used & (Used + 1)) == 0)
    return nullptr;
  auto Map = std::make_unique<unsigned[]>(MaxNumRealTerms);
  unsigned Next = 0;
  // New numbers rise with the old ones, which keeps a canonical form sorted after mapping; unused
  // terms are marked ~0u.
  for (unsigned T = 0; T < MaxNumRealTerms; ++T)
    Map[T] = (Used >> T) & 1 ? Next++ : ~0u;
  return Map;
}
