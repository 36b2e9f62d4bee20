//===- FMAPatterns.cpp - The table of candidate FMA DAGs by shape ---------===//

#include "FMAPatterns.h"

#include <algorithm>

using namespace llvm;

// Finds a replacement DAG for an expression by looking up its shape in the sorted table and trying
// the candidates of that set in order. For each candidate, a backtracking search maps the
// candidate's terms onto the expression's terms, comparing products without signs. A mapping that
// fits is then given negations that reproduce the signs, and the search resumes if none do. The
// sign step models each product's sign as a parity of negation bits, which avoids rebuilding the
// form per assignment. Shape lookup needs the table set and `init` called first.
FMAPatterns::~FMAPatterns() = default;

void FMAPatterns::init() { MaxShape = SetEnds.empty() ? 0 : getSetShape(SetEnds.size() - 1); }

// The returned pointer outlives later insertions, since the map may move its slots but not the
// heap object they own. A word that fails leaves a null slot and is tried again on the next call.
const FMAExprSP *FMAPatterns::acquireSP(uint64_t Word) {
  std::unique_ptr<FMAExprSP> &Slot = SPCache[Word];
  if (!Slot) {
    auto SP = std::make_unique<FMAExprSP>();
    if (!SP->initForEncodedDag(Word))
      return nullptr;
    Slot = std::move(SP);
  }
  return Slot.get();
}

// The first word speaks for the whole set, because all words of a set share one shape.
uint64_t FMAPatterns::getSetShape(unsigned Set) {
  const FMADagSet Dags = getSet(Set);
  const FMAExprSP *SP = Dags.empty() ? nullptr : acquireSP(Dags.front());
  return SP ? SP->Shape : 0;
}

int FMAPatterns::findSetForShape(uint64_t Shape) {
  if (SetEnds.empty() || Shape > MaxShape)
    return -1;
  const unsigned Last = SetEnds.size() - 1;
  if (Shape == MaxShape)
    return static_cast<int>(Last);
  // The last set was handled above, so the search covers [0, Last). With five sets it probes set 2
  // first, and only probed sets have a form built.
  unsigned Lo = 0, Hi = Last;
  while (Lo < Hi) {
    const unsigned Mid = (Lo + Hi) / 2;
    const uint64_t MidShape = getSetShape(Mid);
    if (MidShape == Shape)
      return static_cast<int>(Mid);
    if (Shape < MidShape)
      Hi = Mid;
    else
      Lo = Mid + 1;
  }
  return -1;
}

std::optional<FMADagSet> FMAPatterns::getDagsForShape(uint64_t Shape) {
  const int Set = findSetForShape(Shape);
  if (Set < 0)
    return std::nullopt;
  return getSet(static_cast<unsigned>(Set));
}

std::unique_ptr<FMADag> FMAPatterns::getDagForBestSPMatch(const FMAExprSP &Actual) {
  const std::optional<FMADagSet> Set = getDagsForShape(Actual.Shape);
  if (!Set)
    return nullptr;
  FMASPToSPMatcher Matcher;
  for (uint64_t Word : *Set) {
    const FMAExprSP *Formal = acquireSP(Word);
    if (!Formal)
      continue;
    if (std::unique_ptr<FMADagCommon> Found = Matcher.getDagToMatchSPs(*Formal, Actual))
      return std::make_unique<FMADag>(*Found);
  }
  return nullptr;
}

static bool hasLoneOne(const FMAExprSPCommon &SP) {
  for (unsigned I = 0; I < SP.NumProducts; ++I)
    if (SP.Products[I].isSingleTerm(FMAExprSPCommon::TermONE))
      return true;
  return false;
}

std::unique_ptr<FMADagCommon> FMASPToSPMatcher::getDagToMatchSPs(const FMAExprSPCommon &Formal,
                                                                const FMAExprSPCommon &Actual) {
  if (!Formal.Dag)
    return nullptr;
  std::unique_ptr<FMADagCommon> Found;
  forEachTermsMapping(Formal, Actual, [&](const unsigned *Map) {
    auto Dag = std::make_unique<FMADagCommon>(*Formal.Dag);
    Dag->doTermsMapping(Map);
    // Returning false here resumes the search: another renaming of the same DAG may still admit
    // the right signs.
    if (!matchDagSignsToSP(*Dag, Actual))
      return false;
    Found = std::move(Dag);
    return true;
  });
  return Found;
}

bool FMASPToSPMatcher::forEachTermsMapping(const FMAExprSPCommon &Formal,
                                           const FMAExprSPCommon &Actual,
                                           function_ref<bool(const unsigned *Mapping)> TheVisit) {
  FormalSP = &Formal;
  ActualSP = &Actual;
  NumFormalTerms = Formal.getNumUniqueTerms();
  NumActualTerms = Actual.getNumUniqueTerms();
  // Every actual term must be hit by some formal term, which fewer formal terms cannot do.
  if (NumFormalTerms < NumActualTerms)
    return false;
  if (hasLoneOne(Formal) || hasLoneOne(Actual))
    return false;
  initTermsInfo(false);
  initTermsInfo(true);
  std::fill(std::begin(MappedTotal), std::end(MappedTotal), 0u);
  std::fill(std::begin(MappedCount), std::end(MappedCount), 0u);
  std::fill(std::begin(Mapping), std::end(Mapping), 0u);
  // A function_ref does not own its callable, so it is dropped again once the search ends.
  Visit = TheVisit;
  const bool Stopped = getDagToMatchSPsImpl(0, 0);
  Visit = nullptr;
  return Stopped;
}

// Gathers per-term counts used to prune the search. The constants 15 and 16 have no slot and are
// skipped, though they still count towards the product's length.
void FMASPToSPMatcher::initTermsInfo(bool Actual) {
  const FMAExprSPCommon &SP = Actual ? *ActualSP : *FormalSP;
  TermStatistics *Info = Actual ? ActualTermsInfo : FormalTermsInfo;
  std::fill(Info, Info + NumTermSlots, TermStatistics());
  for (unsigned I = 0; I < SP.NumProducts; ++I) {
    const FMAExprProduct &P = SP.Products[I];
    unsigned Count[NumTermSlots] = {};
    unsigned Present = 0;
    for (unsigned K = 0; K < P.NumTerms; ++K)
      if (P.Terms[K] < NumTermSlots) {
        ++Count[P.Terms[K]];
        Present |= 1u << P.Terms[K];
      }
    for (unsigned T = 0; T < NumTermSlots; ++T) {
      if (!Count[T])
        continue;
      TermStatistics &S = Info[T];
      S.TotalOccurrences += Count[T];
      S.NumProducts += 1;
      S.SumProductLen += P.NumTerms;
      S.MaxProductLen = std::max(S.MaxProductLen, unsigned(P.NumTerms));
      S.MaxInProduct = std::max(S.MaxInProduct, Count[T]);
      if (S.MinInProduct == 0 || S.MinInProduct > Count[T])
        S.MinInProduct = Count[T];
      // A term is its own co-term only when repeated. For the product [0, 0, 1], term 0 gets mask
      // 0b11 and term 1 gets 0b01.
      S.CoTerms |= Count[T] == 1 ? Present & ~(1u << T) : Present;
    }
  }
}

bool FMASPToSPMatcher::getDagToMatchSPsImpl(unsigned Depth, unsigned Covered) {
  if (Depth == NumFormalTerms)
    return isMappingValid() && Visit(Mapping);
  for (unsigned I = 0; I < NumActualTerms; ++I) {
    const unsigned NewCovered = Covered + (MappedCount[I] == 0 ? 1 : 0);
    // After this choice NumFormalTerms - Depth - 1 formal terms remain, and they must be able to
    // cover the rest. With 3 formal and 3 actual terms, reusing actual term 0 at depth 1 leaves 2
    // uncovered for 1 remaining term, so it is skipped.
    if (NumActualTerms - NewCovered >= NumFormalTerms - Depth)
      continue;
    // The total and the mapping entry are set before the check because the check reads both for
    // the current term.
    MappedTotal[I] += FormalTermsInfo[Depth].TotalOccurrences;
    Mapping[Depth] = I;
    if (canMapFormalTermToActualTerm(Depth, I)) {
      ++MappedCount[I];
      if (getDagToMatchSPsImpl(Depth + 1, NewCovered))
        return true;
      --MappedCount[I];
    }
    MappedTotal[I] -= FormalTermsInfo[Depth].TotalOccurrences;
  }
  return false;
}

// A cheap filter ahead of the full comparison. MappedTotal sums all formal terms sent to this
// actual term: two with 2 occurrences each cannot share one that occurs 3 times.
bool FMASPToSPMatcher::canMapFormalTermToActualTerm(unsigned Formal, unsigned Actual) const {
  const TermStatistics &F = FormalTermsInfo[Formal];
  const TermStatistics &A = ActualTermsInfo[Actual];
  if (A.TotalOccurrences < MappedTotal[Actual] || A.SumProductLen < F.SumProductLen ||
      A.NumProducts < F.NumProducts || A.MaxProductLen < F.MaxProductLen ||
      A.MaxInProduct < F.MaxInProduct || A.MinInProduct < F.MinInProduct)
    return false;
  // Only terms up to `Formal` have a mapping yet; later ones test the pair from their side. If two
  // formal terms of one product merge, the actual term must be its own co-term, that is, repeated
  // in a product.
  for (unsigned K = 0; K <= Formal; ++K)
    if ((F.CoTerms >> K) & 1 && !((A.CoTerms >> Mapping[K]) & 1))
      return false;
  return true;
}

bool FMASPToSPMatcher::isMappingValid() const {
  FMAExprSPCommon Renamed(*FormalSP);
  Renamed.doTermsMapping(Mapping);
  // The base version sorts without cancelling, so the number of products is preserved for the
  // comparison.
  Renamed.FMAExprSPCommon::canonize();
  return Renamed.isEqualTo(*ActualSP, true);
}

bool FMADagSigns::init(const FMADagCommon &Dag) {
  NumNodes = Dag.getNumNodes();
  NumProducts = NumRuns = 0;
  SingleMask = 0;
  std::fill(std::begin(Columns), std::end(Columns), 0u);
  // The all-positive form fixes the products and their order before
  // sorting (signs never change them).
  FMADagCommon Probe(Dag);
  Probe.clearNegations();
  FMAExprSPCommon Form;
  if (!Form.initForDag(Probe) || Form.NumProducts > MaxNumProducts)
    return false;
  // The canonical order: sorted terms, then the stable sort of the plain
  // canonical form. Signs only order products within a run of equal terms.
  NumProducts = Form.NumProducts;
  unsigned Order[MaxNumProducts], Position[MaxNumProducts];
  for (unsigned I = 0; I < NumProducts; ++I) {
    FMAExprProduct &P = Form.Products[I];
    std::sort(P.Terms, P.Terms + P.NumTerms);
    Order[I] = I;
  }
  std::stable_sort(Order, Order + NumProducts, [&](unsigned A, unsigned B) {
    return FMAExprProduct::compareProducts(Form.Products[A], Form.Products[B]);
  });
  for (unsigned Pos = 0; Pos < NumProducts; ++Pos)
    Position[Order[Pos]] = Pos;
  // The signs as functions of the negations, built the way initForDag
  // builds the products (same products, same order): a product's mask is
  // the set of negation bits whose parity gives its sign.
  struct SignForm {
    // The defaults describe a positive leaf: one product whose sign depends on no negation.
    unsigned Count = 1;
    bool Zero = false;
    uint16_t Masks[MaxNumProducts] = {};
  };
  SignForm Forms[FMADagCommon::MaxNumNodes];
  // Runs from the last node down, so that a node used as an operand already has its form.
  for (unsigned Node = NumNodes; Node-- > 0;) {
    SignForm Leaves[3];
    const SignForm *Opnds[3];
    for (unsigned Opnd = 0; Opnd < 3; ++Opnd) {
      bool IsLeaf = false;
      const unsigned V = Probe.getOperand(Node, Opnd, &IsLeaf);
      Leaves[Opnd].Zero = IsLeaf && V == FMAExprSPCommon::TermZERO;
      Opnds[Opnd] = IsLeaf ? &Leaves[Opnd] : &Forms[V];
    }
    SignForm Product;
    const SignForm &A = *Opnds[0], &B = *Opnds[1], &C = *Opnds[2];
    if (!A.Zero && !B.Zero) {
      Product.Count = 0;
      // Signs multiply, so their parities add and the masks combine by XOR.
      for (unsigned I = 0; I < A.Count; ++I)
        for (unsigned J = 0; J < B.Count; ++J)
          Product.Masks[Product.Count++] = A.Masks[I] ^ B.Masks[J];
    } else {
      Product.Zero = true;
    }
    // For node 0 = T0*T1 + node 1 and node 1 = T2*T3 + T4, the final masks are 0b0010 for T0*T1,
    // 0b1001 for T2*T3 and 0b0101 for T4: negating node 0's addend flips both products of node 1.
    const uint16_t NegProduct = uint16_t(1) << (2 * Node + 1);
    const uint16_t NegAddend = uint16_t(1) << (2 * Node);
    SignForm &Out = Forms[Node];
    Out.Count = 0;
    Out.Zero = Product.Zero && C.Zero;
    if (!Product.Zero)
      for (unsigned I = 0; I < Product.Count; ++I)
        Out.Masks[Out.Count++] = Product.Masks[I] ^ NegProduct;
    // A zero addend vanishes beside a nonzero product, but is kept when both are zero so that the
    // node still has one product.
    if (!C.Zero || Product.Zero)
      for (unsigned I = 0; I < C.Count; ++I)
        Out.Masks[Out.Count++] = C.Masks[I] ^ NegAddend;
  }
  if (Forms[0].Count != NumProducts)
    return false;
  // Turns masks per product into product sets per negation bit, in canonical positions. In the
  // example above, Columns[0] becomes 0b110.
  for (unsigned I = 0; I < NumProducts; ++I)
    for (unsigned Bit = 0; Bit < 2 * NumNodes; ++Bit)
      if ((Forms[0].Masks[I] >> Bit) & 1)
        Columns[Bit] |= 1u << Position[I];
  for (unsigned Start = 0; Start < NumProducts;) {
    unsigned End = Start + 1;
    while (End < NumProducts &&
           Form.Products[Order[End]].hasSameTerms(Form.Products[Order[Start]]))
      ++End;
    // The 64-bit shift keeps a run of 32 products defined, where a 32-bit shift by 32 would not
    // be.
    const uint32_t Mask = static_cast<uint32_t>(((uint64_t(1) << (End - Start)) - 1) << Start);
    if (End - Start == 1) {
      SingleMask |= Mask;
    } else {
      RunMask[NumRuns] = Mask;
      RunEnd[NumRuns++] = static_cast<uint8_t>(End);
    }
    Start = End;
  }
  return true;
}

// Only the number of negatives in a run matters. For a run at positions 2 to 4 with just position
// 2 negative, the result has bit 4 set.
uint64_t FMADagSigns::getCanonicalPattern(uint32_t Signs) const {
  uint64_t Pattern = Signs & SingleMask;
  // Within a run of equal terms the positive products come first.
  for (unsigned R = 0; R < NumRuns; ++R)
    if (const unsigned Negative = __builtin_popcount(Signs & RunMask[R]))
      Pattern |= ((uint64_t(1) << Negative) - 1) << (RunEnd[R] - Negative);
  return Pattern;
}

void FMADagSigns::getAllSignPatterns(SmallVectorImpl<uint64_t> &Patterns) const {
  Patterns.clear();
  // A basis of the columns' span, then its elements in Gray-code order.
  uint32_t Basis[2 * FMADagCommon::MaxNumNodes];
  unsigned Rank = 0;
  for (unsigned Bit = 0; Bit < 2 * NumNodes; ++Bit) {
    uint32_t V = Columns[Bit];
    // XOR with a basis element is taken only when it lowers V, which clears that element's leading
    // bit. V reaching 0 means the column adds nothing new.
    for (unsigned K = 0; K < Rank && V; ++K)
      V = std::min(V, V ^ Basis[K]);
    if (!V)
      continue;
    Basis[Rank++] = V;
    // Keep the basis sorted descending, so that reducing by it in order
    // clears each element's leading bit.
    for (unsigned K = Rank - 1; K > 0 && Basis[K] > Basis[K - 1]; --K)
      std::swap(Basis[K], Basis[K - 1]);
  }
  uint32_t Signs = 0;
  Patterns.push_back(getCanonicalPattern(0));
  // Each step toggles one basis element, chosen by the lowest set bit of I, so all 2^Rank
  // combinations are reached with one XOR apiece. Columns 0b110, 0b001, 0b100 and 0b010 have rank
  // 3, giving 8 visits instead of 16.
  for (uint32_t I = 1; I < (1u << Rank); ++I) {
    Signs ^= Basis[__builtin_ctz(I)];
    Patterns.push_back(getCanonicalPattern(Signs));
  }
  // Different sign vectors can collapse to one pattern once runs are reordered, hence the removal
  // of duplicates.
  std::sort(Patterns.begin(), Patterns.end());
  Patterns.erase(std::unique(Patterns.begin(), Patterns.end()), Patterns.end());
}

// Overwrites the DAG's own negations in every outcome; on failure they are left cleared.
bool FMASPToSPMatcher::matchDagSignsToSP(FMADagCommon &Dag, const FMAExprSPCommon &Actual) {
  if (!Actual.hasNegativeProduct()) {
    Dag.clearNegations();
    return true;
  }
  // The lowest assignment whose canonical form has Actual's signs, position
  // by position, wins.
  FMADagSigns Signs;
  if (Signs.init(Dag) && Signs.getNumProducts() == Actual.NumProducts) {
    uint64_t Wanted = 0;
    for (unsigned I = 0; I < Actual.NumProducts; ++I)
      Wanted |= uint64_t(Actual.Products[I].Sign != 0) << I;
    const unsigned NumNodes = Dag.getNumNodes();
    for (unsigned S = 0; S < Signs.getNumAssignments(); ++S) {
      if (Signs.getSignPattern(S) != Wanted)
        continue;
      // S = 0b0110 negates node 0's product and node 1's addend.
      for (unsigned Node = 0; Node < NumNodes; ++Node)
        Dag.setNegations(Node, (S >> (2 * Node)) & 1, (S >> (2 * Node + 1)) & 1);
      return true;
    }
  }
  Dag.clearNegations();
  return false;
}
