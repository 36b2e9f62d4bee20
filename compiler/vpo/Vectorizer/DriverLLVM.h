//===- DriverLLVM.h - "vplan-vec": the explicit vectoriser pass -*- C++ -*-===//
//
// The function pass "vplan-vec" and the driver's hooks for LLVM IR: the SIMD
// loops of the region graph (kernel clones' lane loops among them) are
// checked for the structure the vectoriser handles, then given to legality
// and the planner; a rejected loop gets one report remark and one call of
// the error hook.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_DRIVERLLVM_H
#define ZEMYX_VPO_VECTORIZER_DRIVERLLVM_H

#include "Vectorizer/Driver.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/IR/PassManager.h"

#include <memory>

namespace llvm {

class AAResults;
class BlockFrequencyInfo;
class DemandedBits;
class LoopAccessInfoManager;
class OptimizationRemarkEmitter;
class ProfileSummaryInfo;

namespace vpo {

class CodeGenLLVM;

class DriverLLVMImpl : public DriverImpl {
public:
  DriverLLVMImpl() = default;

  /// Runs the driver over `F` with the given analyses; whether the IR
  /// changed.
  bool runImpl(Function &F, LoopInfo *LI, ScalarEvolution *SE, DominatorTree *DT,
               AssumptionCache *AC, AAResults *AA, DemandedBits *DB, LoopAccessInfoManager *LAIs,
               OptimizationRemarkEmitter *ORE, WRegionInfo *WR, TargetTransformInfo *TTI,
               TargetLibraryInfo *TLI, BlockFrequencyInfo *BFI, ProfileSummaryInfo *PSI,
               VecErrorHandlerTy Handler);

protected:
  bool isVPlanCandidate(Function &F, LoopHandle Lp) override;
  bool isInnermost(LoopHandle Lp) override;
  int getIRKind() const override;
  bool isSupported(LoopHandle Lp, WRNVecLoopNode *WRLp) override;
  void collectAllLoops(SmallVectorImpl<LoopHandle> &Loops) override;
  LoopHandle getLoopFromWRN(WRNVecLoopNode *WRLp) override;
  LoopToVectorize createLoopDescr(LoopHandle Lp, WRNVecLoopNode *WRLp) override;
  bool adjustAndProcessLoop(Function &F, LoopToVectorize &Entry) override;
  LoopHandle findLoop(const LoopToVectorize &Entry) override;
  bool preLegalityChecks(ProcessLoopManager &, LoopHandle, Function &,
                         WRNVecLoopNode *) override {
    return true;
  }
  void setLoopTypeMD(LoopHandle Lp, const char *Name) override;
  void preLegalityInit(ProcessLoopManager &M, LoopHandle Lp, Function &F,
                       WRNVecLoopNode *WRLp) override;
  bool checkLegality(ProcessLoopManager &M, WRNVecLoopNode *WRLp) override;
  const VPlanBailoutRemark &getLegalityBailoutRemark(ProcessLoopManager &M) override;
  void checkDescriptorAliases(ProcessLoopManager &, LoopHandle, WRNVecLoopNode *) override {}
  bool prePlannerChecks(ProcessLoopManager &, LoopHandle, WRNVecLoopNode *) override {
    return true;
  }
  bool buildInitialVPlans(ProcessLoopManager &M, LoopHandle Lp, const std::string &Name,
                          bool IsLegal) override;
  bool maskedVariantsEnabled() const override { return maskedVariantOptionEnabled(); }
  bool processVConflict(ProcessLoopManager &M, LoopHandle Lp, Function &F,
                        WRNVecLoopNode *WRLp) override;
  bool enableByValTransform() const override { return byValTransformEnabled(); }
  bool shouldPropagateAlignment(bool IsPeel, bool) const override { return !IsPeel; }
  void singleIterationOptimization(ProcessLoopManager &M, VPlanNonMasked &Plan, unsigned VF,
                                   unsigned UF, Function &F) override;
  bool bailout(ProcessLoopManager *M, LoopHandle Lp, WRNVecLoopNode *WRLp,
               const VPlanBailoutRemark &Remark) override;
  bool lowerBestPlan(ProcessLoopManager &M, LoopHandle Lp, Function &F,
                     WRNVecLoopNode *WRLp) override;

  /// Only twins the LLVM-IR generator runs are made: the generator that
  /// follows the ScalVec analysis runs none.
  bool canLowerMaskedModeVPlan(const VPlanVector &Masked) const override;

private:
  /// Lowers the scenario of a masked main loop: the masked plan alone.
  bool lowerMaskedMain(ProcessLoopManager &M, Loop *L, Function &F, WRNVecLoopNode *WRLp);
  /// Drops the structure-of-arrays layout of `Plan`'s privates where the
  /// generator cannot serve it.
  void keepPrivatesPerLaneWhereNeeded(VPlanVector &Plan, unsigned VF) const;
  /// Gives the by-value arguments of `Plan`'s widened calls a copy per
  /// lane at `VF`, once per plan (`Copied` holds the plans done), and
  /// decides its calls again. False when the decisions then fail.
  bool prepareByValArgs(VPlanVector &Plan, unsigned VF,
                        SmallPtrSetImpl<VPlanVector *> &Copied) const;
  /// The last steps of preparation on `Plan`, ready at `VF` and `UF`, and
  /// its vector code; `OwnRemainder` keeps the source loop as the
  /// generator's own scalar remainder. False, with the bail-out reported,
  /// when the generator cannot lower the plan.
  bool emitVectorCode(ProcessLoopManager &M, Loop *L, Function &F, VPlanVector &Plan,
                      unsigned VF, unsigned UF, bool OwnRemainder);
  /// After the vector code of an explicit SIMD loop: its vector loop and
  /// the scalar loop it started from, the one whose header is
  /// `SourceHeader`, are marked vectorised. A source loop left unreachable
  /// is marked on the branch of `SourceLatch`, from `SourceLoopID`, its
  /// loop ID before the vector code.
  void markVectorisedLoops(CodeGenLLVM &CG, BasicBlock *SourceHeader, BasicBlock *SourceLatch,
                           MDNode *SourceLoopID);
  /// The remarks of the peel `D` of the merged plan made from `MainPlan`
  /// at `VF`: a vector peel's go to its loop's statistics, a scalar peel's
  /// wait for its loop.
  void recordPeelRemarks(VPlanner &Planner, const CfgMergerPlanDescr &D, VPlanVector &MainPlan,
                         unsigned VF, WRNVecLoopNode *WRLp);
  /// Writes the report of every loop emitted for `Plan`: the scalar peel
  /// and remainder made from the loop whose header was `SourceHeader`, and
  /// the statistics of each plan loop; a vector variant's main loop
  /// report becomes the function's.
  void emitLoopReports(Function &F, VPlanVector &Plan, CodeGenLLVM &CG, BasicBlock *SourceHeader);
  /// "Loop was N-way vectorized" (or "Kernel was" for a vector variant's
  /// plan), with the gathers and scatters of the vector loop, for whoever
  /// asked for the pass's remarks.
  void emitVectorizedRemark(Function &F, const VPlanVector &Plan, const CodeGenLLVM &CG,
                            unsigned VF);
  /// The checks of `isSupported` that every loop of the nest must pass
  /// without loop massaging: dedicated exits and a unique exit block.
  bool hasDedicatedAndUniqueExits(Loop *L, WRNVecLoopNode *WRLp);
  bool isSupportedRec(Loop *L, WRNVecLoopNode *WRLp);

  LoopInfo *LI = nullptr;
  ScalarEvolution *SE = nullptr;
  AAResults *AA = nullptr;
  DemandedBits *DB = nullptr;
  BlockFrequencyInfo *BFI = nullptr;
  LoopAccessInfoManager *LAIs = nullptr;
  OptimizationRemarkEmitter *ORE = nullptr;
  /// Where LLVM's legality takes a profile summary; there is none.
  [[maybe_unused]] ProfileSummaryInfo *PSI = nullptr;
  /// What the report will say of the scalar peel of the loop being lowered.
  SmallVector<OptReportStatsTracker::RemarkRecord, 4> ScalarPeelRemarks;
  /// What the strided-access grouping of the masked peel of the loop being
  /// lowered says, for the peel's report once the peel is final.
  SmallVector<OptReportStatsTracker::RemarkRecord, 4> MaskedPeelGroupRemarks;
};

/// "vplan-vec". What a build tells it (OpenCL C++ or O0, and the error
/// hook) comes in through the constructor.
class VPlanDriverLLVMPass : public PassInfoMixin<VPlanDriverLLVMPass> {
public:
  explicit VPlanDriverLLVMPass(bool RunForSycl = false, bool RunForO0 = false,
                               VecErrorHandlerTy VecErrorHandler = {});
  /// A fresh driver: nothing of the other pass's driver is shared.
  VPlanDriverLLVMPass(const VPlanDriverLLVMPass &Other);
  VPlanDriverLLVMPass(VPlanDriverLLVMPass &&) noexcept;
  VPlanDriverLLVMPass &operator=(const VPlanDriverLLVMPass &) = delete;
  ~VPlanDriverLLVMPass();

  PreservedAnalyses run(Function &F, FunctionAnalysisManager &FAM);

  /// Whether the pass must run where optional passes are skipped.
  bool mustRun() const { return RunForSycl || RunForO0; }

private:
  bool RunForSycl;
  bool RunForO0;
  VecErrorHandlerTy VecErrorHandler;
  std::unique_ptr<DriverLLVMImpl> Impl;
};

/// The form of "vplan-vec" that nothing skips, for builds that vectorise at
/// O0 or for OpenCL C++. It prints as the pass it wraps.
class VPlanDriverLLVMRequiredPass : public VPlanDriverLLVMPass {
public:
  using VPlanDriverLLVMPass::VPlanDriverLLVMPass;
  static bool isRequired() { return true; }
};

/// Adds "vplan-vec" to `FPM`, in its required form when the build is for
/// OpenCL C++ or vectorises at O0.
void addVPlanDriverLLVMPass(FunctionPassManager &FPM, bool RunForSycl, bool RunForO0,
                            VecErrorHandlerTy VecErrorHandler);

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_DRIVERLLVM_H
