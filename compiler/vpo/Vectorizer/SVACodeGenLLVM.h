//===- SVACodeGenLLVM.h - Code generation that follows ScalVec ---*- C++ -*-===//
//
// A second code generator for a chosen plan that takes every "scalar or
// vector" decision from the plan's ScalVec analysis instead of deciding
// while it emits: per instruction, the vector form, the first or last
// lane, serialisation, a broadcast and the extractions the analysis asks
// for, and nothing else. It takes the plans the plain generator takes:
// merged plans with their peels, vector and scalar remainders, masked
// loops and structure-of-arrays privates. Selected by "vplan-enable-sva-cg";
// `canGenerateCode` refuses, after the merge and before any IR changes,
// every plan that needs a form it does not emit.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_SVACODEGENLLVM_H
#define ZEMYX_VPO_VECTORIZER_SVACODEGENLLVM_H

#include "Vectorizer/CodeGenLLVM.h"

namespace llvm {
namespace vpo {

/// Whether the driver generates code with `SVACodeGenLLVM`.
bool isSVACodeGenEnabled();

class SVACodeGenLLVM : public CodeGenLLVM {
public:
  using CodeGenLLVM::CodeGenLLVM;
  ~SVACodeGenLLVM() override;

  /// The base generator's pre-flight, and every instruction the analysis
  /// wants in vector form has an opcode of this generator's table, every
  /// one it wants in scalar form one it can build lane by lane. Calls
  /// decided for a vector library function need the library information
  /// `TLI` that knows their functions, as for the plain generator.
  static bool canGenerateCode(const VPlanVector &Plan, unsigned VF, const Loop &L,
                              const TargetLibraryInfo *TLI = nullptr);

protected:
  void processInstruction(VPInstruction *I) override;
  void generateVectorCode(VPInstruction *I) override;
  void serializeInstruction(VPInstruction *I) override;
  Value *generateScalarInstruction(VPInstruction *I, ArrayRef<Value *> Ops) override;
  void vectorizeVPPHINode(VPPHINode *Phi) override;

  /// The instruction for one lane, from the lane's operand values.
  void generateScalarCode(VPInstruction *I, unsigned Lane);

private:
  /// Records `Lane` of `I`'s vector form as its scalar value there.
  void extractLane(VPInstruction *I, unsigned Lane);
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_SVACODEGENLLVM_H
