//===- DTransCommon.h - Options shared by the data-layout passes -*- C++ -*-===//

#ifndef ZEMYX_DTRANS_DTRANSCOMMON_H
#define ZEMYX_DTRANS_DTRANSCOMMON_H

#include "llvm/Support/CommandLine.h"

namespace llvm {
namespace dtrans {

/// "dtrans-usecrulecompat": the C-language type compatibility relaxation of
/// the call rules.
extern cl::opt<bool> DTransUseCRuleCompat;
extern cl::opt<bool> DTransOPAllowTypedPointers;
extern cl::opt<bool> DTransMergePaddedStructs;
extern cl::opt<unsigned> DTransMemLayoutLevel;
extern cl::opt<bool> EnableDTransSOAToAOSPrepare;
extern cl::opt<bool> EnableDTransSOAToAOS;
extern cl::opt<bool> EnableDTransTranspose;
extern cl::opt<bool> EnableDTransDeleteField;
extern cl::opt<bool> EnableDTransReuseField;

} // namespace dtrans

/// The value of "dtrans-outofboundsok": whether the source language lets an
/// array subscript run outside its array.
bool getLangRuleOutOfBoundsOK();
} // namespace llvm

#endif // ZEMYX_DTRANS_DTRANSCOMMON_H
