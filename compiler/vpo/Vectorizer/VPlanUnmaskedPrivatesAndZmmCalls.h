//===- VPlanUnmaskedPrivatesAndZmmCalls.h - Two per-instruction queries -*- C++ -*-===//
//
// Whether a load or store of a loop-private variable may run without its
// mask although its block is predicated (the predicate is exactly the
// loop's own in-range condition, and a private copy per lane exists for
// every lane), and whether a call at a VF would need 512-bit registers that
// the math library of an AVX-512 target preferring narrower registers does
// not allow.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLANUNMASKEDPRIVATESANDZMMCALLS_H
#define ZEMYX_VPO_VECTORIZER_VPLANUNMASKEDPRIVATESANDZMMCALLS_H

namespace llvm {

class Function;
class TargetLibraryInfo;
class TargetTransformInfo;

namespace vpo {

class VPBasicBlock;
class VPCallInstruction;
class VPLoadStoreInst;

/// A plain load or store of a non-array plain private in a block whose
/// predicate is the loop's trip-count condition.
bool canPrivateBeUnmasked(const VPLoadStoreInst &I);

/// The block's predicate is the trip-count condition of its outermost loop.
bool canPrivateBeUnmaskedInBB(const VPBasicBlock *BB);

/// The call at `VF` needs more registers than the math library of an
/// AVX-512 target preferring at most 256-bit registers gives it.
/// `NumParts` receives the number of register parts, or the pump factor
/// when that decides early.
bool isUnsupportedZmmCall(const VPCallInstruction &Call, unsigned VF,
                          const TargetTransformInfo &TTI, const TargetLibraryInfo &TLI,
                          unsigned &NumParts);

/// The math library's instruction set of `F` is AVX-512 on registers of at
/// most 256 bits: the target has AVX-512 but prefers narrower vectors.
bool isAVX512WithNarrowRegistersMathISA(const Function &F, const TargetTransformInfo &TTI);

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLANUNMASKEDPRIVATESANDZMMCALLS_H
