//===- CallAliasing.h - Calls whose memory effects are unknown ---*- C++ -*-===//

#ifndef ZEMYX_LOOPOPT_CALLALIASING_H
#define ZEMYX_LOOPOPT_CALLALIASING_H

namespace llvm {

class CallInst;

namespace loopopt {

/// False when the call accesses no memory, or only its arguments' memory,
/// memory inaccessible to the module, or both; true otherwise. The HIR
/// instruction node answers its own query with it.
bool hasUnknownAliasing(const CallInst *Call);

} // namespace loopopt
} // namespace llvm

#endif // ZEMYX_LOOPOPT_CALLALIASING_H
