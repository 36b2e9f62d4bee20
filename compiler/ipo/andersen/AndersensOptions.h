//===- AndersensOptions.h - Options shared by the analysis' sources -*- C++ -*-===//
//
// Defined in AndersensAA.cpp; each phase of the analysis lives in a source
// of its own and reads the options it needs through these declarations.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_ANDERSEN_ANDERSENSOPTIONS_H
#define ZEMYX_IPO_ANDERSEN_ANDERSENSOPTIONS_H

#include "llvm/Support/CommandLine.h"

namespace llvm {

extern cl::opt<bool> PrintAndersConstraints;
extern cl::opt<bool> PrintAndersPointsTo;
extern cl::opt<bool> PrintAndersPointsToUpdates;
extern cl::opt<bool> PrintAndersAliasQueries;
extern cl::opt<bool> PrintAndersModRefQueries;
extern cl::opt<bool> PrintAndersConstMemQueries;
extern cl::opt<bool> PrintNonEscapeCandidates;
extern cl::opt<bool> UseZemyxModRef;
extern cl::opt<bool> SkipAndersUnreachableAsserts;
extern cl::opt<bool> AndersIgnoreNullPtr;
extern cl::opt<int> AndersIndirectCallsLimit;
extern cl::opt<bool> AndersModRefBeforeInl;
extern cl::opt<int> AndersNumConstraintsBeforeOptLimit;
extern cl::opt<int> AndersNumConstraintsAfterOptLimit;
extern cl::opt<unsigned> AndersFunctionSizeMaxLimit;
extern cl::opt<bool> AndersOfflineOpt;

} // namespace llvm

#endif // ZEMYX_IPO_ANDERSEN_ANDERSENSOPTIONS_H
