//===- DopeVectorAnalysis.cpp - Fields of array descriptors ---------------===//

#include "DopeVectorAnalysis.h"

#include "inline_heuristics/InlineHeuristicsUtils.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Operator.h"
#include "llvm/Support/CommandLine.h"

#include <optional>

using namespace llvm;
using namespace llvm::dvanalysis;

// Accepted for the descriptor passes' command lines; read by nothing yet.
static cl::opt<bool> EnableAggressiveDVCPOpt("zemyx-dvcp-aggressive", cl::init(true),
                                             cl::ReallyHidden);
static cl::opt<bool> CheckOutOfBoundsOK("dva-check-dtrans-outofboundsok", cl::init(true),
                                        cl::ReallyHidden);

std::pair<uint64_t, bool> dvanalysis::getConstGEPIndex(const GEPOperator &G, unsigned I) {
  if (I >= G.getNumOperands())
    return {0, false};
  const auto *C = dyn_cast<ConstantInt>(G.getOperand(I));
  if (!C)
    return {0, false};
  return {C->getValue().getLimitedValue(), true};
}

namespace {

/// A non-constant index counts as 0.
uint64_t indexOrZero(const GEPOperator &G, unsigned I) { return getConstGEPIndex(G, I).first; }

/// The field of element E of a dimension's record.
std::optional<DopeVectorFieldType> dimensionField(uint64_t E) {
  switch (E) {
  case 0:
    return DV_DimensionField0;
  case 1:
    return DV_DimensionField1;
  case 2:
    return DV_DimensionField2;
  default:
    return std::nullopt;
  }
}

} // namespace

bool DopeVectorAnalyzer::identifyDopeVectorFieldTypes(GEPOperator &G,
                                                      SmallVectorImpl<DopeVectorFieldTuple> &Out,
                                                      unsigned long N, bool FollowUses,
                                                      unsigned Rank) {
  Out.clear();
  const std::pair<uint64_t, bool> First = getConstGEPIndex(G, 1);
  if (!First.second || First.first != 0 || N == 1)
    return false;
  const unsigned long K = N >= 2 ? N - 1 : 0;
  const unsigned long I = G.getNumIndices();
  if (I < K + 2 || I > K + 4)
    return false;

  if (I == K + 2) {
    const uint64_t Field = indexOrZero(G, K + 2);
    if (Field > DV_PerDimensionArray)
      return false;
    Out.emplace_back(&G, 0, static_cast<DopeVectorFieldType>(Field), false);
    return true;
  }
  if (I == K + 3) {
    const std::pair<uint64_t, bool> Array = getConstGEPIndex(G, K + 2);
    if (!Array.second || Array.first != 6 || indexOrZero(G, K + 3) != 0)
      return false;
    Out.emplace_back(&G, 0, DV_PerDimensionArray, false);
    return true;
  }

  const uint64_t Dimension = indexOrZero(G, K + 3);
  const std::optional<DopeVectorFieldType> Field = dimensionField(indexOrZero(G, K + 4));
  if (!Field || Dimension > UINT32_MAX)
    return false;
  if (FollowUses && Dimension == 0) {
    for (User *U : G.users()) {
      auto *UserGEP = dyn_cast<GEPOperator>(U);
      if (!UserGEP)
        continue;
      if (!UserGEP->hasAllConstantIndices())
        return false;
      const std::pair<uint64_t, bool> UserFirst = getConstGEPIndex(*UserGEP, 1);
      const std::pair<uint64_t, bool> Second = getConstGEPIndex(*UserGEP, 2);
      if (UserFirst.first != 0 || !Second.second)
        return false;
      const std::optional<DopeVectorFieldType> UserField = dimensionField(Second.first);
      if (!UserField)
        return false;
      for (unsigned D = 0; D < Rank; ++D)
        Out.emplace_back(UserGEP, D, *UserField, false);
    }
    for (User *U : G.users()) {
      if (!isSubscriptCall(U))
        continue;
      for (unsigned D = 0; D < Rank; ++D)
        Out.emplace_back(&G, D, *Field, D != 0);
      break;
    }
  }
  Out.emplace_back(&G, static_cast<unsigned>(Dimension), *Field, false);
  return true;
}

DopeVectorFieldType DopeVectorAnalyzer::identifyDopeVectorField(GEPOperator &G, unsigned long N) {
  SmallVector<DopeVectorFieldTuple, 4> Fields;
  if (!identifyDopeVectorFieldTypes(G, Fields, N, /*FollowUses=*/false, /*Rank=*/0) ||
      Fields.empty())
    return DV_NotDVField;
  return std::get<2>(Fields.front());
}
