//===- Driver.h - The explicit vectoriser's IR-neutral driver ---*- C++ -*-===//
//
// Which SIMD loops of a function are taken, in which order, and the per-loop
// pipeline that legality, the planner and code generation run in. Every
// step that depends on the IR is a hook; a step that gives up leaves one
// bail-out remark, which the driver writes into the loop's report before it
// calls the error hook of the back end.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_DRIVER_H
#define ZEMYX_VPO_VECTORIZER_DRIVER_H

#include "OptReportBuilder.h"
#include "OptReportStatsTracker.h"
#include "Vectorizer/Legality.h"

#include "llvm/ADT/PointerUnion.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/DataLayout.h"

#include <functional>
#include <memory>
#include <string>

namespace llvm {

class AssumptionCache;
class BasicBlock;
class DominatorTree;
class Function;
class Loop;
class LoopInfo;
class PredicatedScalarEvolution;
class ScalarEvolution;
class TargetLibraryInfo;
class TargetTransformInfo;

namespace loopopt {
class HLLoop;
}

namespace vpo {

struct CfgMergerPlanDescr;
class VPExternalValues;
class VPlanPeelingVariant;
class VPLoadStoreInst;
class VPUnlinkedInstructions;
class VPlanVector;
class VPlanNonMasked;
class VPAnalysesFactoryBase;
class VPlanner;
class VPlanVLSAnalysis;
class VPOTargetQueries;
class WRegionInfo;
class WRegionNode;
class WRNVecLoopNode;

/// What the error hook is told: the driver gave up on a loop, or code
/// generation failed.
enum class VecErrorKind : unsigned { Bailout = 0, Fatal = 1 };

using VecErrorHandlerTy = std::function<void(Function *, VecErrorKind)>;

/// The driver's option values ("disable-vplan-codegen",
/// "vplan-report-loop-number", "enable-vplan-outer-loop-hir",
/// "vpo-vplan-build-stress-test", "vplan-force-build",
/// "vplan-build-vect-candidates", the four peeling switches).
extern bool DisableCodeGen;
extern bool ReportLoopNumber;
extern bool EnableOuterLoopHIR;
extern bool VPlanConstrStressTest;
extern bool VPlanForceBuild;
extern unsigned VPlanVectCand;
extern bool VPlanEnablePeelingOpt;
extern bool VPlanEnablePeelingHIROpt;
extern bool VPlanEnableGeneralPeelingOpt;
extern bool VPlanEnableGeneralPeelingHIROpt;

/// "vplan-build-stress-only-innermost", "vplan-byval-transform-llvm",
/// "vplan-enable-masked-variant".
bool stressOnlyInnermost();
bool byValTransformEnabled();
bool maskedVariantOptionEnabled();

/// A loop of either IR: an LLVM loop or a loop-optimiser loop.
using LoopHandle = PointerUnion<Loop *, loopopt::HLLoop *>;

/// The state of one loop's pipeline, made when `processLoop` starts and
/// destroyed when it returns; members are destroyed in reverse order of
/// declaration, so the planner (which reads legality and scalar evolution)
/// goes first.
struct ProcessLoopManager {
  std::unique_ptr<ScalarEvolution> SE;
  std::unique_ptr<PredicatedScalarEvolution> PSE;
  std::unique_ptr<LegalityLLVM> Legal;
  std::unique_ptr<OptReportBuilder> ReportBuilder;
  /// The function's target questions and the loop's strided-access
  /// grouping, which the planner's cost models and the grouping transform
  /// read; they outlive the planner.
  std::unique_ptr<VPOTargetQueries> TargetQueries;
  std::unique_ptr<VPlanVLSAnalysis> VLSA;
  std::unique_ptr<VPlanner> Planner;
  std::unique_ptr<VPAnalysesFactoryBase> Factory;
  /// Set when the loop body holds what no plan may: reported in place of
  /// the planner's remark.
  VPlanBailoutRemark BodyRemark;

  ProcessLoopManager();
  ~ProcessLoopManager();
};

class DriverImpl {
public:
  /// A loop the driver takes, in the order it takes them. The loop is
  /// looked up again from its header when its turn comes.
  struct LoopToVectorize {
    LoopHandle TheLoop;
    WRNVecLoopNode *WRLp = nullptr;
    BasicBlock *Header = nullptr;
  };

  virtual ~DriverImpl();

  /// Whether the loop of `Plan` (its loop info computed) may get a
  /// masked-mode twin among the candidate factors `VFs`: not a search loop
  /// nor in a SIMD vector variant; its latch branches on the instruction
  /// just before the branch; no unconditional last private is extracted as
  /// a vector and no memory conflict idiom is left; and not an exact
  /// power-of-two trip count above the smallest factor that the largest
  /// one covers.
  static bool qualifiesForMaskedModeVPlan(const VPlanVector &Plan, ArrayRef<unsigned> VFs);

  /// Gives every distinct plan of `Planner`'s map that qualifies, and
  /// whose loop has a normalised induction, its masked-mode twin, made
  /// with `Factory` and registered under the plan's factors.
  static void generateMaskedModeVPlans(VPlanner &Planner, VPAnalysesFactoryBase &Factory);

  /// Puts every store of a uniform value to a uniform address under a
  /// block predicate of `Plan` in a block of its own, entered only when a
  /// lane of the predicate is on: the store then needs no mask. The rest of
  /// its block follows under the same predicate. Volatile and atomic stores
  /// keep one store per lane.
  static void optimizeMaskedUniformStores(VPlanVector &Plan);

  /// Turns every dope-vector buffer request of `Plan` into the lanes' data
  /// buffer and its store into the lane's dope vector, both behind a test
  /// that the run-time's size is above 0: a dope vector that describes no
  /// data gets no buffer. Whether a request was rewritten.
  static bool preprocessDopeVectorInstructions(VPlanVector *Plan);

  /// Whether the IR changed.
  bool processFunction(Function &F);

protected:
  DriverImpl();

  bool runStandardMode(Function &F);
  bool runCGStressTestMode(Function &F);
  bool runConstructStressTestMode(Function &F);
  void addLoopsToVectorize(WRegionNode *Node, SmallVectorImpl<LoopToVectorize> &List);
  /// Whether the function changed: a SIMD loop left scalar still had its
  /// metadata set.
  bool processLoop(LoopHandle Lp, Function &F, WRNVecLoopNode *WRLp);
  /// `processLoop` from legality on; whether the loop was vectorised.
  bool processMarkedLoop(ProcessLoopManager &M, LoopHandle Lp, Function &F,
                         WRNVecLoopNode *WRLp);

  /// The hooks of one IR, in the order the pipeline reaches them.
  virtual bool isVPlanCandidate(Function &F, LoopHandle Lp) = 0;
  virtual bool isInnermost(LoopHandle Lp) = 0;
  virtual int getIRKind() const = 0;
  /// Structural checks; a false answer leaves the pending bail-out remark.
  virtual bool isSupported(LoopHandle Lp, WRNVecLoopNode *WRLp) = 0;
  virtual void collectAllLoops(SmallVectorImpl<LoopHandle> &Loops) = 0;
  virtual LoopHandle getLoopFromWRN(WRNVecLoopNode *WRLp) = 0;
  virtual LoopToVectorize createLoopDescr(LoopHandle Lp, WRNVecLoopNode *WRLp) = 0;
  virtual bool adjustAndProcessLoop(Function &F, LoopToVectorize &Entry) = 0;
  /// The loop `Entry` names now (by its header), after other loops'
  /// lowerings; null when none still has that header.
  virtual LoopHandle findLoop(const LoopToVectorize &Entry) = 0;
  virtual bool preLegalityChecks(ProcessLoopManager &M, LoopHandle Lp, Function &F,
                                 WRNVecLoopNode *WRLp) = 0;
  virtual void setLoopTypeMD(LoopHandle Lp, const char *Name) = 0;
  virtual void preLegalityInit(ProcessLoopManager &M, LoopHandle Lp, Function &F,
                               WRNVecLoopNode *WRLp) = 0;
  virtual bool checkLegality(ProcessLoopManager &M, WRNVecLoopNode *WRLp) = 0;
  virtual const VPlanBailoutRemark &getLegalityBailoutRemark(ProcessLoopManager &M) = 0;
  virtual void checkDescriptorAliases(ProcessLoopManager &M, LoopHandle Lp,
                                      WRNVecLoopNode *WRLp) = 0;
  virtual bool prePlannerChecks(ProcessLoopManager &M, LoopHandle Lp, WRNVecLoopNode *WRLp) = 0;
  virtual bool buildInitialVPlans(ProcessLoopManager &M, LoopHandle Lp, const std::string &Name,
                                  bool IsLegal) = 0;
  virtual bool maskedVariantsEnabled() const = 0;
  /// Whether code generation can run `Masked` as a masked loop; a twin
  /// it cannot is dropped before selection prices it.
  virtual bool canLowerMaskedModeVPlan(const VPlanVector &) const { return true; }
  virtual bool processVConflict(ProcessLoopManager &M, LoopHandle Lp, Function &F,
                                WRNVecLoopNode *WRLp) = 0;
  /// Predicates the planner's plans and chooses the scenario.
  void selectBestPlan(ProcessLoopManager &M);
  virtual bool enableByValTransform() const = 0;
  virtual bool shouldPropagateAlignment(bool IsPeel, bool IsRemainder) const = 0;
  /// A main loop whose source loop runs exactly `VF` * `UF` iterations
  /// leaves the vector loop after its first iteration: its latch branch
  /// becomes constant.
  virtual void singleIterationOptimization(ProcessLoopManager &M, VPlanNonMasked &Plan,
                                           unsigned VF, unsigned UF, Function &F) = 0;
  /// Writes `Remark` into the loop's report and calls the error hook;
  /// always false.
  virtual bool bailout(ProcessLoopManager *M, LoopHandle Lp, WRNVecLoopNode *WRLp,
                       const VPlanBailoutRemark &Remark) = 0;
  /// Prepares the chosen plan of the loop and generates its vector code;
  /// whether the loop was vectorised. A loop whose plan cannot be lowered
  /// stays scalar and unchanged, and takes the bail-out.
  virtual bool lowerBestPlan(ProcessLoopManager &M, LoopHandle Lp, Function &F,
                             WRNVecLoopNode *WRLp);

  /// What the report says of the loop that `D` describes, recorded in the
  /// statistics of its plan's outermost loop: why it exists, its factor,
  /// and for the main loop whether it is a SIMD loop. `Variant` is the
  /// main loop's peeling. Nothing is recorded while the report is off.
  void captureOptReportRemarks(const CfgMergerPlanDescr &D, WRNVecLoopNode *WRLp,
                               const VPlanPeelingVariant *Variant);
  void addOptReportRemarksForMainPlan(WRNVecLoopNode *WRLp, const CfgMergerPlanDescr &D);
  void addOptReportRemarksForVecPeel(const CfgMergerPlanDescr &D,
                                     const VPlanPeelingVariant *Variant);
  void addOptReportRemarksForVecRemainder(const CfgMergerPlanDescr &D);

  /// With debug information for profiling, every instruction of `Plan`
  /// with a location stands for VF * UF source iterations: its duplication
  /// factor is multiplied by them (the factors of the loop holding it; a
  /// plan without the merger's factor pushes runs at `VF` and `UF`).
  static void adjustProfileData(Function &F, VPlanVector &Plan, unsigned VF, unsigned UF);

  /// The rows of a peel loop's report that come from its peeling
  /// `Variant`, appended to `To`: static or dynamic, the count peeled at
  /// most, and for a dynamic peeling whose access is known "peeled by
  /// memref ...". Nothing without a variant.
  static void addPeelingRemarks(LLVMContext &Context, const VPlanPeelingVariant *Variant,
                                SmallVectorImpl<OptReportStatsTracker::RemarkRecord> &To);
  /// The access's position as the report prints it, "[dbg info n/a]"
  /// without one.
  static std::string getNameAndDbgLoc(const VPLoadStoreInst *Memref);

  /// Forgets the pending bail-out remark.
  void clearBailoutRemark() { BailoutRemark = VPlanBailoutRemark(); }
  /// Sets the pending bail-out remark: `ID` with `Args` at `Level`.
  template <typename... ArgTs>
  void setBailoutRemark(OptReportVerbosity::Level Level, OptRemarkID ID, const ArgTs &...Args) {
    BailoutRemark.BailoutLevel = Level;
    BailoutRemark.BailoutRemark = OptRemark::get(Report.getContext(), ID, Args...);
  }

  DominatorTree *DT = nullptr;
  AssumptionCache *AC = nullptr;
  WRegionInfo *WR = nullptr;
  /// False in both development stress modes.
  bool IsStandardMode = true;
  TargetTransformInfo *TTI = nullptr;
  TargetLibraryInfo *TLI = nullptr;
  const DataLayout *DL = nullptr;
  VecErrorHandlerTy VecErrorHandler;
  /// The function's report builder (vectoriser phase).
  OptReportBuilder Report;
  VPlanBailoutRemark BailoutRemark;
  bool DescendIntoNested = false;
  bool TakeOuterWithNested = true;
  bool IsExplicitSimd = false;
  /// The number the current loop drew from the planners' counter.
  int32_t OrderNumber = 0;
  /// The current loop's target questions, while its plan is lowered.
  const VPOTargetQueries *LoopTargetQueries = nullptr;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_DRIVER_H
