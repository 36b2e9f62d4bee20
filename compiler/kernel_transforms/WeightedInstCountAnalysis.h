//===- WeightedInstCountAnalysis.h - Static cost of a kernel ----*- C++ -*-===//
//
// The kernel passes' static cost model. The weight of a function estimates
// the cost of one call: the sum of its instructions' weights, each times the
// estimated probability that its block runs and the estimated iterations of
// its loops. Before vectorisation it also proposes the vectorisation factor
// the function should get.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_KERNEL_TRANSFORMS_WEIGHTEDINSTCOUNTANALYSIS_H
#define ZEMYX_KERNEL_TRANSFORMS_WEIGHTEDINSTCOUNTANALYSIS_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/IR/PassManager.h"
#include "llvm/IR/VFABIDemangler.h"

#include <memory>

namespace llvm {

class BasicBlock;
class CallInst;
class Instruction;
class Loop;
class LoopInfo;
class PostDominatorTree;
class ScalarEvolution;
class TargetTransformInfo;
class Type;
class raw_ostream;

class InstCountResultImpl {
public:
  /// Computes everything. `ISA` gives way to
  /// "sycl-vector-variant-isa-encoding-override" when that option was
  /// given; a vector kernel (its "scalar_kernel" names a function) is
  /// counted as after vectorisation whatever `PreVectorization` says.
  InstCountResultImpl(Function &F, const TargetTransformInfo &TTI,
                      const PostDominatorTree &PDT, LoopInfo &LI, ScalarEvolution &SE,
                      VFISAKind ISA, bool PreVectorization);

  unsigned getDesiredVF() const { return m_desiredVF; }
  float getWeight() const { return m_totalWeight; }
  /// 0 for a block without an estimate.
  float getBBProb(const BasicBlock *BB) const { return m_probability.lookup(BB); }

  /// Elements of `Ty`'s element type one native register of the ISA holds.
  static unsigned getElementsPerRegister(Type *Ty, VFISAKind ISA);
  /// Native registers one operation on the vector type `Ty` takes.
  static unsigned getOpWidth(Type *Ty, VFISAKind ISA);

  void print(raw_ostream &OS) const;

private:
  void analyze(const PostDominatorTree &PDT, LoopInfo &LI, ScalarEvolution &SE);
  void estimateMemOpCosts(LoopInfo &LI);
  void estimateIterations(LoopInfo &LI, ScalarEvolution &SE);
  void estimateProbability(const PostDominatorTree &PDT);
  unsigned getPreferredVectorizationWidth(LoopInfo &LI) const;
  Type *estimateDominantType(LoopInfo &LI) const;
  float getInstructionWeight(const Instruction &I) const;
  float estimateCall(const CallInst &Call) const;
  float iterationsOf(const BasicBlock *BB, LoopInfo &LI) const;

  Function &m_function;
  const TargetTransformInfo &m_TTI;
  VFISAKind m_ISA;
  bool m_preVectorization;
  unsigned m_desiredVF = 1;
  float m_totalWeight = 1.0f;
  /// Costs of named functions for the target's pointer size; not owned.
  const StringMap<int> *m_functionCosts = nullptr;
  DenseMap<const BasicBlock *, float> m_probability;
  DenseMap<const BasicBlock *, unsigned> m_blockType; ///< Predicator's types
  DenseMap<const Instruction *, int> m_memOpCost;
  DenseMap<const Loop *, float> m_iterations;
};

class InstCountResult {
public:
  explicit InstCountResult(std::unique_ptr<InstCountResultImpl> Impl)
      : m_impl(std::move(Impl)) {}

  unsigned getDesiredVF() const { return m_impl->getDesiredVF(); }
  float getWeight() const { return m_impl->getWeight(); }
  float getBBProb(const BasicBlock *BB) const { return m_impl->getBBProb(BB); }
  void print(raw_ostream &OS) const { m_impl->print(OS); }

private:
  std::unique_ptr<InstCountResultImpl> m_impl;
};

/// "sycl-kernel-weighted-inst-count-analysis".
class WeightedInstCountAnalysis : public AnalysisInfoMixin<WeightedInstCountAnalysis> {
  friend AnalysisInfoMixin<WeightedInstCountAnalysis>;
  static AnalysisKey Key;

public:
  using Result = InstCountResult;

  explicit WeightedInstCountAnalysis(VFISAKind ISA = VFISAKind::SSE,
                                     bool PreVectorization = true)
      : m_ISA(ISA), m_preVectorization(PreVectorization) {}

  Result run(Function &F, FunctionAnalysisManager &FAM);

private:
  VFISAKind m_ISA;
  bool m_preVectorization;
};

/// "print<sycl-kernel-weighted-inst-count-analysis>": per function its
/// weight and desired VF, then every block with its probability.
class WeightedInstCountAnalysisPrinter
    : public PassInfoMixin<WeightedInstCountAnalysisPrinter> {
public:
  explicit WeightedInstCountAnalysisPrinter(raw_ostream &OS) : m_os(OS) {}
  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);
  static bool isRequired() { return true; }

private:
  raw_ostream &m_os;
};

} // namespace llvm

#endif // ZEMYX_KERNEL_TRANSFORMS_WEIGHTEDINSTCOUNTANALYSIS_H
