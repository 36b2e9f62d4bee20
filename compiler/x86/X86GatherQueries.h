//===- X86GatherQueries.h - Target questions of the gather passes -*- C++ -*-===//
//
// What LLVM 22's target information does not answer for our gather passes:
// whether the subtarget prefers no gather instructions, and whether a
// masked gather from a small array may become one load and a permutation.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_X86_X86GATHERQUERIES_H
#define ZEMYX_X86_X86GATHERQUERIES_H

#include <cstdint>

namespace llvm {

class Function;
class IntrinsicInst;
class TargetMachine;
class TargetTransformInfo;
class Type;
class Value;

/// Whether `F`'s subtarget under `TM` has the tuning feature
/// "prefer-no-gather"; false without a machine.
bool preferNoGather(const TargetMachine *TM, const Function &F);

/// The shape of a gather that may become a load of the whole array and a
/// permutation: the array's element type `E` and length `N`, the gather's
/// lane count `VF` and the permutation's width `W`.
struct Gather2PermuteShape {
  Type *E = nullptr;
  uint64_t N = 0;
  unsigned VF = 0;
  unsigned W = 0;
};

/// Whether the masked gather `II` reads only elements of one small array of
/// 32-bit values, selected by a vector of lane indices that are provably
/// below the array's length, with lanes of the array's element type, a
/// constant mask not all zero and no pass-through; fills `Shape` when so.
bool isLegalToTransformGather2PermuteLoad(const TargetMachine *TM, const TargetTransformInfo &TTI,
                                          const IntrinsicInst *II, Gather2PermuteShape &Shape);

/// The profitability test: advanced optimisation on for `F`, AVX2 or
/// better, E of i32 or float, 2 <= N <= 8, VF <= 8, both in a register.
bool shouldOptGatherToLoadPermute(const TargetMachine *TM, const TargetTransformInfo &TTI,
                                  const Function &F, Type *E, uint64_t N, unsigned VF, unsigned *W);

} // namespace llvm

#endif // ZEMYX_X86_X86GATHERQUERIES_H
