//===- HIRGenerability.h - Rules shared by region identification -*- C++ -*-===//

#ifndef ZEMYX_LOOPOPT_HIRGENERABILITY_H
#define ZEMYX_LOOPOPT_HIRGENERABILITY_H

#include "llvm/ADT/SmallVector.h"
#include "llvm/Support/CommandLine.h"

namespace llvm {

class BasicBlock;
class Instruction;
class Loop;
class LoopInfo;
class MDNode;

namespace loopopt {

/// "hir-allow-large-integers".
extern cl::opt<bool> AllowLargeIntegers;

/// Whether a loop ID may stay on a loop HIR lifts.
bool isSupportedMetadata(MDNode *LoopID);
/// Whether `I` is a call whose first bundle is a known begin (`IsBegin`) or
/// end directive; `OnlyLoopDirectives` leaves out the block-level ones.
bool isKnownLoopDirective(const Instruction *I, bool IsBegin, bool OnlyLoopDirectives);
/// The begin directive bracketing `L`, or null: null also when the
/// directives found lie in a loop that does not hold `L` (they run once per
/// iteration of that loop) or the end found after `L` closes another region.
Instruction *getBeginLoopDirective(const Loop &L, const LoopInfo &LI);
/// Whether `L` is bracketed by a known loop directive; collects the blocks
/// from the begin directive's block down to the preheader and from the exit
/// block down to the end directive's block.
bool isLoopWithDirective(const Loop &L, const LoopInfo &LI,
                         SmallVectorImpl<const BasicBlock *> *DirectiveBBs, BasicBlock **BeginBB,
                         BasicBlock **EndBB);

} // namespace loopopt
} // namespace llvm

#endif // ZEMYX_LOOPOPT_HIRGENERABILITY_H
