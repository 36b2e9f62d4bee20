//===- FlushedFMAFixupPass.h - fma results that flushing loses -*- C++ -*-===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_FLUSHEDFMAFIXUPPASS_H
#define ZEMYX_KERNEL_TRANSFORMS_FLUSHEDFMAFIXUPPASS_H

#include "llvm/IR/PassManager.h"

namespace llvm {

/// "sycl-kernel-flushed-fma-fixup": for kernels that run with denormal
/// results flushed to zero. The processor flushes a float fma whose exact
/// result is tiny before rounding, although that result may round to the
/// least normal number 2^-126; such a lane would be 0 instead of +-2^-126.
/// Every float `llvm.fma`, scalar or vector, is followed by a fix-up: where
/// it gave a zero, a*b + c is recomputed in double (exact there for every
/// such lane, and far from double's own flushing range) and a magnitude of
/// at least 2^-126 - 2^-150, which rounds to 2^-126, gives +-2^-126 with the
/// sign of the exact value. Other lanes keep the fma's result.
class FlushedFMAFixupPass : public PassInfoMixin<FlushedFMAFixupPass> {
public:
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
  /// True when the function holds a float fma.
  static bool runImpl(Function &F);
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_FLUSHEDFMAFIXUPPASS_H
