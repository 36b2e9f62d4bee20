//===- HIRRegionCostModel.h - Shared pieces of the region cost model -*- C++ -*-===//

#ifndef ZEMYX_LOOPOPT_HIRREGIONCOSTMODEL_H
#define ZEMYX_LOOPOPT_HIRREGIONCOSTMODEL_H

#include "llvm/Support/CommandLine.h"

namespace llvm {

class Loop;

namespace loopopt {

/// "hir-loop-or-bb-inst-threshold"; used only when on the command line.
extern cl::opt<unsigned> LoopOrBBInstThreshold;

/// The instruction limit of a loop or a non-loop block: the option when it
/// was given, else 200 below level 3 and 400 from it.
unsigned getLoopOrBBInstThreshold(unsigned OptLevel);

/// A loop with one subloop, which is an innermost convolution loop.
bool isMiddleConvolutionLoop(const Loop &L);

} // namespace loopopt
} // namespace llvm

#endif // ZEMYX_LOOPOPT_HIRREGIONCOSTMODEL_H
