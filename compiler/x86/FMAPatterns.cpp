//===- FMAPatterns.cpp - The table of candidate FMA DAGs by shape ---------===//

#include "FMAPatterns.h"

#include <algorithm>

using namespace llvm;

FMAPatterns::~FMAPatterns() = default;

void FMAPatterns::init() { MaxShape = Dags.empty() ? 0 : getSetShape(Dags.size() - 1); }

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

uint64_t FMAPatterns::getSetShape(unsigned Set) {
  const FMAExprSP *SP = Dags[Set].empty() ? nullptr : acquireSP(Dags[Set].front());
  return SP ? SP->Shape : 0;
}

const ArrayRef<uint64_t> *FMAPatterns::getDagsForShape(uint64_t Shape) {
  if (Dags.empty() || Shape > MaxShape)
    return nullptr;
  const unsigned Last = Dags.size() - 1;
  if (Shape == MaxShape)
    return &Dags[Last];
  unsigned Lo = 0, Hi = Last;
  while (Lo < Hi) {
    const unsigned Mid = (Lo + Hi) / 2;
    const uint64_t MidShape = getSetShape(Mid);
    if (MidShape == Shape)
      return &Dags[Mid];
    if (Shape < MidShape)
      Hi = Mid;
    else
      Lo = Mid + 1;
  }
  return nullptr;
}

std::unique_ptr<FMADag> FMAPatterns::getDagForBestSPMatch(const FMAExprSP &Actual) {
  const ArrayRef<uint64_t> *Set = getDagsForShape(Actual.Shape);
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
  FormalSP = &Formal;
  ActualSP = &Actual;
  NumFormalTerms = Formal.getNumUniqueTerms();
  NumActualTerms = Actual.getNumUniqueTerms();
  if (!Formal.Dag || NumFormalTerms < NumActualTerms)
    return nullptr;
  if (hasLoneOne(Formal) || hasLoneOne(Actual))
    return nullptr;
  initTermsInfo(false);
  initTermsInfo(true);
  std::fill(std::begin(MappedTotal), std::end(MappedTotal), 0u);
  std::fill(std::begin(MappedCount), std::end(MappedCount), 0u);
  std::fill(std::begin(Mapping), std::end(Mapping), 0u);
  return getDagToMatchSPsImpl(0, 0);
}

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
      S.CoTerms |= Count[T] == 1 ? Present & ~(1u << T) : Present;
    }
  }
}

std::unique_ptr<FMADagCommon> FMASPToSPMatcher::getDagToMatchSPsImpl(unsigned Depth,
                                                                    unsigned Covered) {
  if (Depth == NumFormalTerms)
    return getDagIfMappingIsValid();
  for (unsigned I = 0; I < NumActualTerms; ++I) {
    const unsigned NewCovered = Covered + (MappedCount[I] == 0 ? 1 : 0);
    if (NumActualTerms - NewCovered >= NumFormalTerms - Depth)
      continue;
    MappedTotal[I] += FormalTermsInfo[Depth].TotalOccurrences;
    Mapping[Depth] = I;
    if (canMapFormalTermToActualTerm(Depth, I)) {
      ++MappedCount[I];
      if (std::unique_ptr<FMADagCommon> Found = getDagToMatchSPsImpl(Depth + 1, NewCovered))
        return Found;
      --MappedCount[I];
    }
    MappedTotal[I] -= FormalTermsInfo[Depth].TotalOccurrences;
  }
  return nullptr;
}

bool FMASPToSPMatcher::canMapFormalTermToActualTerm(unsigned Formal, unsigned Actual) const {
  const TermStatistics &F = FormalTermsInfo[Formal];
  const TermStatistics &A = ActualTermsInfo[Actual];
  if (A.TotalOccurrences < MappedTotal[Actual] || A.SumProductLen < F.SumProductLen ||
      A.NumProducts < F.NumProducts || A.MaxProductLen < F.MaxProductLen ||
      A.MaxInProduct < F.MaxInProduct || A.MinInProduct < F.MinInProduct)
    return false;
  for (unsigned K = 0; K <= Formal; ++K)
    if ((F.CoTerms >> K) & 1 && !((A.CoTerms >> Mapping[K]) & 1))
      return false;
  return true;
}

std::unique_ptr<FMADagCommon> FMASPToSPMatcher::getDagIfMappingIsValid() {
  FMAExprSPCommon Renamed(*FormalSP);
  Renamed.doTermsMapping(Mapping);
  Renamed.FMAExprSPCommon::canonize();
  if (!Renamed.isEqualTo(*ActualSP, true))
    return nullptr;
  auto Dag = std::make_unique<FMADagCommon>(*FormalSP->Dag);
  Dag->doTermsMapping(Mapping);
  if (!matchDagSignsToSP(*Dag, *ActualSP))
    return nullptr;
  return Dag;
}

bool FMASPToSPMatcher::matchDagSignsToSP(FMADagCommon &Dag, const FMAExprSPCommon &Actual) {
  if (!Actual.hasNegativeProduct()) {
    Dag.clearNegations();
    return true;
  }
  const unsigned NumNodes = Dag.getNumNodes();
  const unsigned NumAssignments = 1u << (2 * NumNodes);
  for (unsigned S = 0; S < NumAssignments; ++S) {
    for (unsigned Node = 0; Node < NumNodes; ++Node)
      Dag.setNegations(Node, (S >> (2 * Node)) & 1, (S >> (2 * Node + 1)) & 1);
    FMAExprSPCommon Signed;
    if (!Signed.initForDag(Dag))
      continue;
    Signed.FMAExprSPCommon::canonize();
    if (Signed.NumProducts != Actual.NumProducts)
      continue;
    bool Same = true;
    for (unsigned I = 0; I < Actual.NumProducts && Same; ++I)
      Same = Signed.Products[I].Sign == Actual.Products[I].Sign;
    if (Same)
      return true;
  }
  Dag.clearNegations();
  return false;
}
