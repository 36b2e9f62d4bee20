//===- HIRGenerability.h - Rules shared by region identification -*- C++ -*-===//

#ifndef ZEMYX_LOOPOPT_HIRGENERABILITY_H
#define ZEMYX_LOOPOPT_HIRGENERABILITY_H

#include "llvm/ADT/SmallVector.h"
#include "llvm/Support/CommandLine.h"

namespace llvm {

class BasicBlock;
class Instruction;
class Loop;
class MDNode;

namespace loopopt {

/// "hir-allow-large-integers".
extern cl::opt<bool> AllowLargeIntegers;

/// Whether a loop ID may stay on a loop HIR lifts.
bool isSupportedMetadata(MDNode *LoopID);
/// Whether `I` is a call whose first bundle is a known begin (`IsBegin`) or
/// end directive; `OnlyLoopDirectives` leaves out the block-level ones.
bool isKnownLoopDirective(const Instruction *I, bool IsBegin, bool OnlyLoopDirectives);
/// The loop directives bracketing `L`, or null.
Instruction *getBeginLoopDirective(const Loop &L);
Instruction *getEndLoopDirective(const Loop &L);
/// Whether `L` is bracketed by a known loop directive; collects the blocks
/// from the begin directive's block down to the preheader and from the exit
/// block down to the end directive's block.
bool isLoopWithDirective(const Loop &L, SmallVectorImpl<const BasicBlock *> *DirectiveBBs,
                         BasicBlock **BeginBB, BasicBlock **EndBB);

} // namespace loopopt
} // namespace llvm

#endif // ZEMYX_LOOPOPT_HIRGENERABILITY_H
