//===- X86Gather2LoadPermute.h - Small-array gather as load and permute -*- C++ -*-===//
//
// A masked gather whose lanes all read elements of one array of at most
// eight 32-bit values becomes one vector load of the whole array and one
// cross-lane permutation (vpermd for i32, vpermps for float). Acts only
// under the advanced-optimisation flag, on AVX2 or better.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_X86_X86GATHER2LOADPERMUTE_H
#define ZEMYX_X86_X86GATHER2LOADPERMUTE_H

#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/PassManager.h"

namespace llvm {

class FunctionPass;
class IntrinsicInst;
class PassRegistry;
class TargetMachine;
class TargetTransformInfo;

class X86Gather2LoadPermuteImpl {
public:
  X86Gather2LoadPermuteImpl(const TargetMachine *TM, const TargetTransformInfo &TTI) : m_TM(TM), m_TTI(TTI) {}
  bool runImpl(Function &F);
  bool optimizeGather2LoadPermute(IntrinsicInst *II);
  /// The index widening, result narrowing and array widening masks.
  static void genMask(Constant *&WidenIndex, Constant *&Narrow, Constant *&WidenArray, unsigned VF, uint64_t N,
                      unsigned W, IRBuilder<> &Builder);

private:
  const TargetMachine *m_TM;
  const TargetTransformInfo &m_TTI;
};

class X86Gather2LoadPermutePass : public PassInfoMixin<X86Gather2LoadPermutePass> {
public:
  explicit X86Gather2LoadPermutePass(const TargetMachine *TM) : m_TM(TM) {}
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &AM);

private:
  const TargetMachine *m_TM;
};

FunctionPass *createX86Gather2LoadPermuteLegacyPass();
void initializeX86Gather2LoadPermuteLegacyPass(PassRegistry &);

} // namespace llvm

#endif // ZEMYX_X86_X86GATHER2LOADPERMUTE_H
