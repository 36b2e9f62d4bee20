//===- VPlanVerifier.h - Consistency checks of plans ------------*- C++ -*-===//
//
// Walks a plan's external values, blocks, instructions and loops between
// plan transforms. In checking builds (debug builds, tests, the
// ZEMYX_VPLAN_CHECKING CMake option) a failed check stops the build with an
// internal error naming it; otherwise the walk has no outcome.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLANVERIFIER_H
#define ZEMYX_VPO_VECTORIZER_VPLANVERIFIER_H

namespace llvm {

class DataLayout;
class Loop;
class Twine;

namespace vpo {

class VPBasicBlock;
class VPInstruction;
class VPLoop;
class VPLoopInfo;
class VPlan;
class VPlanVector;

class VPlanVerifier {
public:
  /// Bits of the flags of verifyVPlan.
  enum : unsigned {
    SkipLoops = 1,
    SkipExternals = 2,
    Reserved = 4,
    CompareLoopCounts = 8,
    SkipShapes = 16,
    CheckShapes = 32,
  };

  virtual bool haveUnderlyingLoop() const = 0;
  virtual unsigned countLoopsInUnderlyingIR() const = 0;
  virtual ~VPlanVerifier();

  void verifyVPlan(const VPlanVector *Plan, unsigned Flags);
  /// Each item of the plan's external-value sets is there once.
  static void verifyCFGExternals(const VPlan *Plan);
  void verifyInstruction(const VPInstruction *I, const VPBasicBlock *Block) const;
  void verifyVLSInsert(const VPInstruction *I) const;
  /// The shape held for `I` is what its rule gives now.
  void verifyDAShape(const VPInstruction *I) const;
  /// Each exiting block ends in a two-way branch with one successor
  /// outside the loop.
  void verifyHeaderExitPredicates(const VPLoop *L) const;
  static unsigned countLoopsInLoop(const VPLoop *L);
  static unsigned countLoopsInLoop(const Loop *L);

  /// Stops the build in checking builds; nothing otherwise.
  static void fail(const char *Check, const Twine &Detail);

protected:
  explicit VPlanVerifier(const DataLayout &DL) : DL(DL) {}

private:
  [[maybe_unused]] const DataLayout &DL;
  const VPLoopInfo *LoopInfo = nullptr;
  unsigned Flags = 0;
};

class VPlanVerifierLLVM final : public VPlanVerifier {
public:
  VPlanVerifierLLVM(const Loop *L, const DataLayout &DL) : VPlanVerifier(DL), SourceLoop(L) {}
  bool haveUnderlyingLoop() const override { return SourceLoop; }
  unsigned countLoopsInUnderlyingIR() const override;
  /// Verifies `Plan` against the source loop `L` (may be null).
  static void verify(const VPlanVector *Plan, const Loop *L, unsigned Flags);

private:
  const Loop *SourceLoop;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLANVERIFIER_H
