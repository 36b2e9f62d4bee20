//===- Zemyx_X86InstCombine.h - Instruction combine for X86 -------*- C++ -*-===//
//
// Target-specific IR rewrites late in the IR part of code generation. At
// every level, calls of the X86 gather intrinsics become llvm.masked.gather
// where the subtarget prefers no gather instructions. At level 3 only: a
// fast frem becomes a truncating division, an or of operands without common
// bits an add, a comparison of the float classification routine "_fdtest"
// bit tests, and fast llvm.log10/llvm.log2 calls are marked for the
// short-vector math library. Above level 0 with F16C, a rounding of joined
// floats to half rounds each 128-bit part on its own, and a masked load or
// store whose constant mask sets one run of a power of two lanes becomes a
// plain load or store of that run (a later load then reads the stored run
// without waiting for a masked store to reach the cache).
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_X86_ZEMYX_X86INSTCOMBINE_H
#define ZEMYX_X86_ZEMYX_X86INSTCOMBINE_H

#include "llvm/IR/PassManager.h"

namespace llvm {

class AssumptionCache;
class CallInst;
class DataLayout;
class DominatorTree;
class FixedVectorType;
class FunctionPass;
class Instruction;
class IntrinsicInst;
class MCSubtargetInfo;
class PassRegistry;
class TargetMachine;
class Value;

class X86InstCombineImpl {
public:
  X86InstCombineImpl(const MCSubtargetInfo *Subtarget, DominatorTree &DT, AssumptionCache &AC)
      : m_Subtarget(Subtarget), m_DT(DT), m_AC(AC) {}

  bool performX86InstCombine(Function &F, const TargetMachine *TM);
  bool replaceFRem(Instruction &I);
  bool replaceOrToAdd(Instruction &I);
  bool replaceFDTest(Instruction &I);
  bool replaceLibmToKVLM(Instruction &I);
  /// Rounds a rounding to half of joined floats part by part; called only
  /// where performX86InstCombine allows it (option on, above level 0,
  /// F16C).
  bool splitJoinedHalfRounding(Instruction &I);

private:
  const MCSubtargetInfo *m_Subtarget;
  DominatorTree &m_DT;
  AssumptionCache &m_AC;
};

/// Makes a masked load or store whose constant mask sets one run of a power
/// of two lanes a plain load or store of that run (the other lanes are never
/// touched); false, and nothing changed, for any other instruction or mask.
/// The combine calls it above level 0 with its option on.
bool narrowMaskedRun(Instruction &I);

/// Whether the lanes of `VectorType` lie at byte steps, so that a run of
/// them starts at a byte offset (what narrowMaskedRun needs).
bool hasLanesAtByteSteps(const FixedVectorType *VectorType, const DataLayout &DL);

/// The llvm.masked.gather that stands for an X86 gather intrinsic call, or
/// null when the call is not one (or its option is off).
Value *replaceX86GatherToGather(IntrinsicInst *II);

/// Whether `CI` is a call of "_fdtest" that the rewrite understands (the
/// option set, and the triple's operating system and environment).
bool isFDTest(const CallInst *CI);

class X86InstCombinePass : public PassInfoMixin<X86InstCombinePass> {
public:
  explicit X86InstCombinePass(const TargetMachine *TM) : m_TM(TM) {}
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &AM);

private:
  const TargetMachine *m_TM;
};

FunctionPass *createX86InstCombineLegacyPass();
void initializeX86InstCombineLegacyPass(PassRegistry &);

} // namespace llvm

#endif // ZEMYX_X86_ZEMYX_X86INSTCOMBINE_H
