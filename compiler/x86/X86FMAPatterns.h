//===- X86FMAPatterns.h - The generated FMA pattern table -------*- C++ -*-===//

#ifndef ZEMYX_X86_X86FMAPATTERNS_H
#define ZEMYX_X86_X86FMAPATTERNS_H

#include "FMAPatterns.h"

namespace llvm {

/// The pattern table generated at build time: read-only arrays, one per
/// shape, put in place without copying.
class X86FMAPatterns : public FMAPatterns {
public:
  X86FMAPatterns();
};

} // namespace llvm

#endif // ZEMYX_X86_X86FMAPATTERNS_H
