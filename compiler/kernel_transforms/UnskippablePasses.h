//===- UnskippablePasses.h - Required forms of optional passes --*- C++ -*-===//
//
// LLVM's switch lowering and loop simplification are optional passes: pass
// instrumentation may skip them (optnone, -opt-bisect-limit). The vectoriser
// needs their form of the IR, so it is given these forms, which nothing
// skips. They print as the pass they wrap.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_UNSKIPPABLEPASSES_H
#define ZEMYX_KERNEL_TRANSFORMS_UNSKIPPABLEPASSES_H

#include "llvm/Transforms/Utils/LoopSimplify.h"
#include "llvm/Transforms/Utils/LowerSwitch.h"

namespace llvm {

class LowerSwitchUnskippablePass : public LowerSwitchPass {
public:
  static bool isRequired() { return true; }
  static StringRef name() { return "LowerSwitchUnskippablePass"; }
};

class LoopSimplifyUnskippablePass : public LoopSimplifyPass {
public:
  static bool isRequired() { return true; }
  static StringRef name() { return "LoopSimplifyUnskippablePass"; }
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_UNSKIPPABLEPASSES_H
