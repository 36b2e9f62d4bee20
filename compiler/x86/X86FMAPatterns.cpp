//===- X86FMAPatterns.cpp - The generated FMA pattern table ---------------===//

#include "X86FMAPatterns.h"

#include <cstdint>
#include <iterator>

using namespace llvm;

namespace {
#include "X86FMAPatterns.inc"
} // namespace

X86FMAPatterns::X86FMAPatterns() {
  Dags.reserve(std::size(DagsSets));
  Dags.append(std::begin(DagsSets), std::end(DagsSets));
  init();
}
