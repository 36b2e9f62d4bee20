//===- VPlanScalarEvolution.h - Address expressions of plans ----*- C++ -*-===//
//
// The address of every plan load and store as an affine function of the
// vectorised loop's iteration, through opaque VPlanSCEV handles. The LLVM-IR
// flavour wraps LLVM's ScalarEvolution: its handles are LLVM SCEVs, uniqued,
// so equal handles are equal expressions.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_ANALYSIS_VPLANSCALAREVOLUTION_H
#define ZEMYX_VPO_VECTORIZER_ANALYSIS_VPLANSCALAREVOLUTION_H

#include <cstdint>
#include <optional>

namespace llvm {

class DataLayout;
class LLVMContext;
class Loop;
class SCEV;
class ScalarEvolution;

namespace vpo {

class VPLoadStoreInst;
class VPValue;
class VPlanSCEV;

/// Value at the first iteration plus a constant step per iteration (bytes
/// for addresses).
struct VPConstStepInduction {
  VPlanSCEV *Invariant;
  int64_t Step;
};
struct VPConstStepLinear {
  VPlanSCEV *Invariant;
  int64_t Step;
};

class VPlanScalarEvolution {
public:
  enum FlavourKind : unsigned { LLVMKind = 0, HIRKind = 1 };

  virtual ~VPlanScalarEvolution();
  /// The address of `M`, or null.
  virtual VPlanSCEV *computeAddressSCEV(const VPLoadStoreInst &M) = 0;
  /// A - B, or null.
  virtual VPlanSCEV *getMinusExpr(VPlanSCEV *A, VPlanSCEV *B) = 0;
  virtual bool isIntConstant(VPlanSCEV *S, int64_t &Val) = 0;
  virtual std::optional<VPConstStepLinear> asConstStepLinear(VPlanSCEV *S) const = 0;
  virtual std::optional<VPConstStepInduction>
  asConstStepInduction(VPlanSCEV *S) const = 0;
  virtual bool areVPlanSCEVsEqual(VPlanSCEV *A, VPlanSCEV *B) = 0;

  /// `V` may point into memory private to the loop: it does not lead back,
  /// through casts and address computations, to a constant or a value
  /// defined outside the loop.
  static bool maybePointerToPrivateMemory(const VPValue &V);

  unsigned getFlavourKind() const { return Kind; }

protected:
  explicit VPlanScalarEvolution(unsigned Kind) : Kind(Kind) {}

private:
  unsigned Kind;
};

class VPlanScalarEvolutionLLVM final : public VPlanScalarEvolution {
public:
  VPlanScalarEvolutionLLVM(ScalarEvolution &SE, Loop *MainLoop,
                           LLVMContext &Context, const DataLayout &DL)
      : VPlanScalarEvolution(LLVMKind), SE(&SE), MainLoop(MainLoop),
        Context(&Context), DL(&DL) {}

  VPlanSCEV *computeAddressSCEV(const VPLoadStoreInst &M) override;
  VPlanSCEV *getMinusExpr(VPlanSCEV *A, VPlanSCEV *B) override;
  bool isIntConstant(VPlanSCEV *S, int64_t &Val) override;
  std::optional<VPConstStepLinear> asConstStepLinear(VPlanSCEV *S) const override;
  std::optional<VPConstStepInduction>
  asConstStepInduction(VPlanSCEV *S) const override;
  bool areVPlanSCEVsEqual(VPlanSCEV *A, VPlanSCEV *B) override { return A == B; }

  static const SCEV *toSCEV(VPlanSCEV *S) {
    return reinterpret_cast<const SCEV *>(S);
  }
  static VPlanSCEV *toVPlanSCEV(const SCEV *S) {
    return reinterpret_cast<VPlanSCEV *>(const_cast<SCEV *>(S));
  }
  ScalarEvolution &getSE() const { return *SE; }
  Loop *getMainLoop() const { return MainLoop; }

  static bool classof(const VPlanScalarEvolution *S) {
    return S->getFlavourKind() == LLVMKind;
  }

private:
  ScalarEvolution *SE;
  Loop *MainLoop;
  LLVMContext *Context;
  const DataLayout *DL;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_ANALYSIS_VPLANSCALAREVOLUTION_H
