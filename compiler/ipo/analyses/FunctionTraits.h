//===- FunctionTraits.h - Facts a function carries as attributes -*- C++ -*-===//

#ifndef ZEMYX_IPO_ANALYSES_FUNCTIONTRAITS_H
#define ZEMYX_IPO_ANALYSES_FUNCTIONTRAITS_H

#include "llvm/IR/Function.h"

namespace llvm {

/// F was written in Fortran ("zemyx-lang"="fortran").
inline bool isFortran(const Function &F) {
  const Attribute A = F.getFnAttribute("zemyx-lang");
  return A.isStringAttribute() && A.getValueAsString() == "fortran";
}

} // namespace llvm

#endif // ZEMYX_IPO_ANALYSES_FUNCTIONTRAITS_H
