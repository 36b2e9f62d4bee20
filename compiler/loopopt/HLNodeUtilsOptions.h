//===- HLNodeUtilsOptions.h - Options shared by the node utilities -*- C++ -*-===//
//
// The options registered with the node-tree utilities and read by the
// clean-up walks and the value-range queries in other sources.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_HLNODEUTILSOPTIONS_H
#define ZEMYX_LOOPOPT_HLNODEUTILSOPTIONS_H

#include <llvm/Support/CommandLine.h>

namespace llvm {
namespace loopopt {

/// "disable-hir-aggressive-redundant-loop-removal"
extern cl::opt<bool> DisableAggressiveRedundantLoopRemoval;
/// "hir-ignore-wraparound"
extern cl::opt<bool> IgnoreWraparound;
/// "hir-loop-normalize-allow-explicit-lower-bound"
extern cl::opt<bool> AllowExplicitLowerBound;

} // namespace loopopt
} // namespace llvm

#endif
