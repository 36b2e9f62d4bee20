//===- X86FMAPatterns.cpp - The generated FMA pattern table ---------------===//

#include "X86FMAPatterns.h"

#include <cstdint>

using namespace llvm;

namespace {
#include "X86FMAPatterns.inc"
} // namespace

X86FMAPatterns::X86FMAPatterns() {
  setTable(DagCodes, DagSetEnds);
  init();
}
