//===- Planner.h - Per-loop planner of the explicit vectoriser --*- C++ -*-===//
//
// The per-loop planner of the explicit vectoriser: the loop's initial plan,
// its candidate vector factors, the plan map and the checks of what the
// vectoriser cannot handle yet. Also the planner's process-wide controls:
// the loop order number that per-loop options select loops by, the value
// parsers of the per-loop option lists ("vplan-force-loop-vf",
// "vplan-force-loop-uf", "vplan-vec-range") and the planner-wide option
// values other code reads directly.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_PLANNER_PLANNER_H
#define ZEMYX_VPO_PLANNER_PLANNER_H

#include "OptReportDiag.h"
#include "Vectorizer/Analysis/VPInstructionCost.h"
#include "Vectorizer/Legality.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/CommandLine.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace llvm {

class AssumptionCache;
class Function;
class LLVMContext;
class DataLayout;
class MDNode;
class raw_ostream;
class Module;
class ScalarEvolution;
class TargetLibraryInfo;
class TargetTransformInfo;

namespace vpo {

class DivergenceAnalysis;
class VPAnalysesFactoryBase;
class VPBasicBlock;
class VPCallInstruction;
class VPExternalValues;
class VPGeneralMemOptConflict;
class VPInstruction;
class VPLoop;
class VPLoopEntityList;
class VPlan;
class VPlanVLSAnalysis;
class VPlanPeelingVariant;
class VPlanSCEV;
class VPlanVector;
class VPUnlinkedInstructions;
class WRNVecLoopNode;

/// Planner-wide option values ("vplan-enable-loop-massaging",
/// "vplan-enable-all-liveouts", "vplan-force-uf").
extern bool LoopMassagingEnabled;
extern bool EnableAllLiveOuts;
extern unsigned VPlanForceUF;

/// One "vplan-vec-range" entry: loops Start to End (inclusive), or every
/// loop outside them when Inverse is set.
struct VPlanVecRange {
  int32_t Start = 0;
  int32_t End = 0;
  bool Inverse = false;

  bool selects(int32_t LoopNumber) const {
    bool Inside = Start <= LoopNumber && LoopNumber <= End;
    return Inverse ? !Inside : Inside;
  }
};

/// A per-loop force entry: (loop number, factor).
using VPlanLoopFactor = std::pair<int32_t, uint32_t>;

/// Parses "LoopID:Factor"; true (after reporting through the option) on a
/// bad value.
class VPlanLoopVFParser : public cl::basic_parser<VPlanLoopFactor> {
public:
  using cl::basic_parser<VPlanLoopFactor>::basic_parser;
  bool parse(cl::Option &O, StringRef ArgName, StringRef Arg, VPlanLoopFactor &Val);
  StringRef getValueName() const override { return "LoopID:VF"; }
};

/// Parses "[~]Start[:End]"; true (after reporting through the option) on a
/// bad value.
class VPlanVecRangeParser : public cl::basic_parser<VPlanVecRange> {
public:
  using cl::basic_parser<VPlanVecRange>::basic_parser;
  bool parse(cl::Option &O, StringRef ArgName, StringRef Arg, VPlanVecRange &Val);
  StringRef getValueName() const override { return "[~]Start[:End]"; }
};

/// One loop of a vectorisation scenario: its kind and vector factor. Main
/// loop kinds: 1 scalar, 2 masked vector, 3 non-masked vector. Peel kinds:
/// 0 none, 1 scalar, 2 masked vector. Remainder kinds: 1 scalar, 2 masked
/// vector, 3 non-masked vector.
struct AuxLoopDescr {
  enum : unsigned { None = 0, Scalar = 1, Masked = 2, NonMasked = 3 };
  unsigned Kind = 0;
  unsigned VF = 0;
};

/// How one loop is vectorised: an optional peel loop, the main loop and the
/// remainder loops in execution order, the main loop's unroll factor and
/// the run-time trip-count thresholds of the peel loop (0: no check) and of
/// the masked remainder (0: no check).
struct SingleLoopVecScenario {
  AuxLoopDescr Main{AuxLoopDescr::Scalar, 1};
  AuxLoopDescr Peel{AuxLoopDescr::None, 0};
  SmallVector<AuxLoopDescr, 1> Remainders;
  unsigned MainUF = 1;
  /// The loop has a constant trip count (loop-optimiser form only).
  bool ConstTripLoop = false;
  uint64_t MinPeelTC = 0;
  uint64_t MaskedRemTCThreshold = 0;

  /// A scalar main loop of VF 1, no peel, no remainder, UF 1, no checks.
  void reset();
  void addScalarRemainder() { Remainders.push_back({AuxLoopDescr::Scalar, 1}); }
  bool hasPeel() const { return Peel.Kind != AuxLoopDescr::None; }
  bool hasScalarRemainder() const;
  bool isMainMasked() const { return Main.Kind == AuxLoopDescr::Masked; }
  /// One line per loop in execution order, then the unroll factor and the
  /// thresholds.
  void print(raw_ostream &OS) const;
};

/// A candidate vector and unroll factor, ordered by VF, then UF.
struct VFUFPair {
  unsigned VF = 0;
  unsigned UF = 0;
  bool operator<(const VFUFPair &O) const { return VF != O.VF ? VF < O.VF : UF < O.UF; }
  bool operator==(const VFUFPair &O) const { return VF == O.VF && UF == O.UF; }
};

/// The peel decision of the chosen scenario, for the report.
struct VPPeelSummary {
  std::string Reason;
  std::string Note;
  bool ShouldPeel = false;
  std::string Kind = "static";
  VPInstructionCost GainWithPeel = 0;
  VPInstructionCost GainNoPeel = 0;
};

/// The figures of the chosen scenario recorded for the report.
struct VPCostSummary {
  VPCostSummary() = default;
  /// `Outside` (the chosen main loop's cost outside the loop) only gives
  /// the normalised overhead.
  VPCostSummary(VPInstructionCost ScalarIter, VPInstructionCost VectorIter,
                VPInstructionCost Speedup, VPInstructionCost Outside, VPPeelSummary Peel);
  VPInstructionCost ScalarIterCost = 0;
  VPInstructionCost VectorIterCost = 0;
  VPInstructionCost Speedup = 0;
  VPInstructionCost NormalizedOverhead = 0;
  VPPeelSummary PeelSummary;
};

/// Whether the peel loop runs, and why.
struct PeelDecision {
  bool ShouldPeel = false;
  bool IsDynamic = false;
  std::string Reason;
  std::string Note;
};

class PeelEvaluator;
class RemainderEvaluator;
class VPlanCostModelInterface;
class VPOTargetQueries;
struct TripCountInfo;

/// The per-loop planner. The steps that touch the source loop are virtual
/// operations of the planner of each loop form.
class VPlanner {
public:
  /// The scalar and vector widths a plan works on.
  struct TypeWidths {
    /// Smallest scalar width seen, as a power of two; all bits set: none.
    uint32_t MinWidth = UINT32_MAX;
    uint32_t MaxWidth = 0;
    uint32_t MaxVectorWidth = 0;
    uint32_t NumBoolValues = 0;
    uint32_t NumTypedValues = 0;

    /// Folds `I` (a store: its stored value) into the record.
    void updateMinMax(const VPInstruction *I);
  };

  /// The plans of one vector factor: the main plan (never null for a
  /// present key) and the masked-mode plan (null until masked-mode plans
  /// are made). Several keys may share one plan.
  struct VPlanPair {
    std::shared_ptr<VPlanVector> MainPlan;
    std::shared_ptr<VPlanVector> MaskedModePlan;
  };

  /// A planner for the loop of `WRLp` (null: no SIMD region) on the
  /// target of `TTI` and `TLI` (null: no vector library); remarks are made
  /// in `Context`.
  VPlanner(const WRNVecLoopNode *WRLp, const TargetTransformInfo &TTI, LLVMContext &Context,
           const TargetLibraryInfo *TLI = nullptr);
  virtual ~VPlanner();

  // --- Operations of each loop form --------------------------------------

  /// Reads the loop's pragmas (vector length, remainder, alignment,
  /// nontemporal, unroll) and computes `ForcedUF`.
  virtual void readLoopMetadata() = 0;
  /// The initial plan of the source loop in the plan family given; null
  /// when it cannot be built.
  virtual std::shared_ptr<VPlanVector> buildInitialVPlan(VPExternalValues &Ext,
                                                         VPUnlinkedInstructions &Unlinked,
                                                         std::string Name,
                                                         AssumptionCache &AC,
                                                         ScalarEvolution *SE) = 0;
  /// 2 when advanced optimisations are on at level 0, else 0.
  virtual unsigned getPlannerType() const;
  /// The cost of one scalar iteration (VF 1, UF 1); invalid before the
  /// initial plans are built or when the model cannot price the loop.
  const VPInstructionCost &getScalarCost() const { return ScalarCost; }
  /// Adds the plan's induction and trip-count instructions.
  virtual void emitVecSpecifics(VPlanVector *Plan) = 0;
  /// Creates the plan's live-in and live-out lists.
  virtual void createLiveInOutLists(VPlanVector &Plan) = 0;
  /// The loop form's own body check; records fences in `HasFences`.
  virtual bool canProcessLoopBody(const VPlanVector &Plan, const VPLoop &Loop) = 0;
  /// Structure-of-arrays privates can be generated.
  virtual bool isSOACodegenSupported() const = 0;
  virtual Function *getFunction() const = 0;
  /// The code generator's answer for one instruction of the chosen plan at
  /// `VF`: false for what it would end in a fatal error on.
  virtual bool canCodeGenLower(const VPInstruction &I, unsigned VF) const { return true; }
  /// Marks the source loop of `Plan` as unrolled, after the plan's own
  /// unrolling.
  virtual void markLoopUnrolled(VPlanVector &Plan) = 0;

  // --- Initial plans --------------------------------------------------------

  /// Builds the initial plan, the factor list and the plan map; false when
  /// the loop is not vectorised (the bail-out record holds the reason).
  /// `IsLegal` is the driver's legality answer.
  bool buildInitialVPlans(Module *M, StringRef Name, AssumptionCache &AC,
                          VPAnalysesFactoryBase &Factory, ScalarEvolution *SE, bool IsLegal);
  /// The initial plan with its factor list, or null after a bail-out.
  std::shared_ptr<VPlanVector> buildInitialVPlanOrBailOut(Module *M, std::string &Name,
                                                          AssumptionCache &AC,
                                                          ScalarEvolution *SE, bool IsLegal);
  /// The plan's analyses for the largest candidate factor.
  void computeRequiredAnalyses(VPlanVector *Plan, VPAnalysesFactoryBase &Factory);
  /// Printing, function-variant and nested-loop flags of a plan of `F`.
  static void setVPlanFlagsFromFunction(VPlan *Plan, const Function *F, bool IsNested);

  /// The loop's vector-length pragma ("llvm.loop.zemyx.vector.vectorlength",
  /// operands 1..N the allowed factors), or null.
  void setLoopVectorLengthMD(const MDNode *MD) { LoopVectorLengthMD = MD; }
  /// Sets `ForcedUF` from the pragma's unroll factor (if any), then
  /// "vplan-force-uf", then this loop's "vplan-force-loop-uf" entry.
  void setForcedUF(std::optional<unsigned> PragmaUF);
  std::optional<unsigned> getForcedUFValue() const { return ForcedUF; }

  /// Fills the candidate vector factors of `Plan`'s loop; on a rejection
  /// the list is [0] and the bail-out record holds the reason.
  void setDefaultVectorFactors(const VPlanVector *Plan);
  /// Appends the pragma's factors not above `Limit`, ascending, without
  /// leading factors below 2 (a single factor stays).
  void extractVFsFromMetadata(uint64_t Limit);

  /// The checks that end the initial plan's construction: a planner-level
  /// refusal when the driver's legality refused the loop (`IsLegal`
  /// false), or when the only candidate factor exceeds the loop's exact
  /// trip count and masked main loops are off. False after a refusal.
  bool checkInitialVPlan(const VPlanVector &Plan, bool IsLegal);

  /// Maps the candidate factors (for a simdlen loop whose remainder may be
  /// vectorised, every power of two up to the factor) to `Plan`; key 1
  /// always mirrors the first factor's entry.
  void populateVPlansMap(std::shared_ptr<VPlanVector> Plan);
  const DenseMap<unsigned, VPlanPair> &getVPlans() const { return VPlans; }
  /// Records `Masked` as the masked-mode plan of every factor whose main
  /// plan is `Main`.
  void setMaskedModeVPlan(const VPlanVector &Main, std::shared_ptr<VPlanVector> Masked);

  // --- Checks ----------------------------------------------------------------

  /// Imports the entities of the plan's loop into `Out` and checks what the
  /// vectoriser cannot handle yet.
  bool importLoopEntitiesAndCheckLegality(VPlanVector *Plan, VPLoopEntityList *&Out);
  bool canProcessVPlan(const VPlanVector &Plan);
  /// Keeps the factors at which every compress/expand element fills a 128,
  /// 256 or 512-bit vector.
  bool checkVFsForCompressExpand(VPLoopEntityList *Entities);
  /// Divergent branches, scalar stores, gathers and calls of the plan.
  bool performPerInstructionChecks(VPlanVector *Plan);
  /// Keeps the factors at which vector-conflict detection lowers `Idiom` on
  /// this target (`RegBits` wide registers, with the vector-length
  /// extension or not); a divergent update counts in `Count`. False, with no
  /// factor left, for an idiom it cannot lower.
  bool checkVConflictRegion(const VPlanVector &Plan, const VPGeneralMemOptConflict &Idiom,
                            unsigned RegBits, bool HasVLX, unsigned &Count);
  /// A reciprocal square root at low accuracy forbids the vector remainder.
  void checkCall(const VPCallInstruction *Call);
  /// True (after setting the bail-out record) for a uniform store of a
  /// divergent value whose address the loop also loads, or of a divergent
  /// pointer that is not unit-stride.
  bool bailOutForCertainUniformStores(const DivergenceAnalysis *DA,
                                      SmallVectorImpl<VPlanSCEV *> &LoadAddrs,
                                      SmallVectorImpl<VPlanSCEV *> &StoreAddrs,
                                      const VPInstruction *I);
  static bool fencesFound(const VPlan *Plan);
  /// After selection: what code generation of `Plan` at `VF` cannot lower.
  bool canLowerVPlan(const VPlanVector &Plan, unsigned VF);

  // --- Early transforms ------------------------------------------------------

  /// Entity instructions, reduction wrap flags, the loop form's additions,
  /// the fence check, the live-in and live-out lists, loop massaging and,
  /// for an early-exit plan, the early-exit transform.
  bool canonicalizationAndEarlyTransforms(VPlanVector *Plan);
  /// False (after setting the bail-out record) when the loop's entities
  /// have a form their lowering does not build.
  bool runInitialVecSpecificTransforms(VPlanVector *Plan);

  struct EarlyTransforms {
    /// Clears the wrap flags of the instructions a reduction's value flows
    /// through inside its loop.
    static void clearWrapFlagsForReductions(VPlanVector *Plan);
    /// With "vplan-enable-loop-massaging", gives every inner loop (and the
    /// outermost loop of an early-exit loop) one exit, from its latch.
    static void doLoopMassaging(VPlanVector *Plan);
    /// Gives each pointer argument that the vector form of a call takes as
    /// one pointer to a vector of the lanes' values, and that does not
    /// already address consecutive lanes, a private copy ("priv.arg") that
    /// the call writes instead; right after the call the copy is stored
    /// through the original pointer. False, with the plan unchanged, when a
    /// call has a shape this does not rewrite: a first argument that is not
    /// a floating-point scalar, or a pointer outside the address space of
    /// private memory.
    static bool indirectArgumentTransform(VPlanVector &Plan);
  };

  // --- Selection ---------------------------------------------------------------

  /// Chooses the vector and unroll factors and the scenario; returns the
  /// main VF (1: not vectorised, the bail-out record holds the reason) and
  /// the main plan. Releases the plans the scenario does not use.
  std::pair<unsigned, VPlanVector *> selectBestPlan();
  /// The candidate pairs of `Plan`; false rejects the loop.
  bool findAllowableVFUFPairs(SmallVectorImpl<VFUFPair> &Pairs, VPlanVector *Plan,
                              unsigned ForcedVF, const TripCountInfo &TC, unsigned &SearchKind,
                              unsigned &UFRemark);
  /// Narrows the pairs of a search loop to its preferred VF; false rejects
  /// the loop.
  bool calcSearchLoopPreferredVF(unsigned &PreferredVF, unsigned SearchKind, unsigned ForcedVF,
                                 uint64_t TC32, SmallVectorImpl<VFUFPair> &Pairs);
  /// Whether vectorisation is forced; then `ScalarLoopCost` becomes invalid
  /// and VF 1 pairs leave unless the user asked for VF 1.
  bool handleForcedVectorization(VPInstructionCost &ScalarLoopCost, unsigned ForcedVF,
                                 unsigned Unused, SmallVectorImpl<VFUFPair> &Pairs);
  /// Chooses the peeling variant of every plan and VF.
  void selectBestPeelingVariants();
  /// Walks the sorted pairs and fills the scenario.
  void selectVecScenario(SmallVectorImpl<VFUFPair> &Pairs, VPInstructionCost ScalarLoopCost,
                         VPInstructionCost BestCost, bool IsForced, const TripCountInfo &TC,
                         unsigned ForcedVF, unsigned PreferredVF, VPCostSummary &Summary,
                         bool &Recorded);
  /// Writes an accepted pair into the scenario.
  void updateVecScenario(const PeelEvaluator &PE, const RemainderEvaluator &RE, unsigned VF,
                         unsigned UF, bool IsMasked);
  static PeelDecision makePeelDecision(const PeelEvaluator &PE, VPInstructionCost GainWithPeel,
                                       VPInstructionCost GainNoPeel,
                                       VPInstructionCost ScalarLoopCost, uint64_t TC,
                                       bool IsDynamicPeel, bool IsEstimated);
  /// The trip count from which a dynamic peel pays for itself; 0: always.
  static uint64_t calcMinProfitablePeelTC(VPInstructionCost PeelCost,
                                          VPInstructionCost LoopCostPeel,
                                          VPInstructionCost LoopCostNoPeel,
                                          VPInstructionCost OutsidePeel,
                                          VPInstructionCost OutsideNoPeel, uint64_t PeelCount,
                                          unsigned VF, unsigned UF);
  void recordCostSummaryForOptReport(const VPCostSummary &Summary, const TripCountInfo &TC);
  /// The planner's cost models of `Plan` at (VF, UF), with and without the
  /// SLP heuristic.
  virtual std::unique_ptr<VPlanCostModelInterface> createCostModel(VPlanVector *Plan,
                                                                   unsigned VF, unsigned UF);
  virtual std::unique_ptr<VPlanCostModelInterface> createNoSLPCostModel(VPlanVector *Plan,
                                                                        unsigned VF,
                                                                        unsigned UF);
  /// Pairs the sine and cosine calls of the plans; a loop whose calls were
  /// paired gets no vectorised remainder.
  void transformSinCos();
  /// Branches around the regions of `Plan` whose mask may be all zero, for
  /// code generation at `VF`; whether any was inserted.
  bool insertAllZeroBypasses(VPlanVector *Plan, unsigned VF);
  /// Appends to `Regions` (a VPlanAllZeroBypass::AllZeroBypassRegionsTy)
  /// the regions insertAllZeroBypasses branches around, in insertion order.
  /// `Plan` is left as it was: the pricing of its regions may run inside an
  /// unchanged scope of it.
  void collectAllZeroBypasses(VPlanVector *Plan, unsigned VF,
                              SmallVector<std::pair<VPBasicBlock *, VPBasicBlock *>, 8> &Regions);
  /// Unrolls the main loop of `Plan` by the scenario's unroll factor and
  /// marks the source loop unrolled; whether the factor was above 1 (at 1
  /// nothing changes).
  bool unroll(VPlanVector &Plan);
  /// The unroll factor the unroll model chooses for `Plan` at `VF`.
  virtual unsigned getBestUnrollFactorForVF(VPlanVector *Plan, unsigned VF);
  /// The scalar plan of `VF`, or null.
  VPlanVector *getVPlanForVF(unsigned VF) const;
  const TargetTransformInfo &getTTI() const { return TTI; }
  const TargetLibraryInfo *getTLI() const { return TLI; }
  const DataLayout *getDataLayout() const { return DL; }
  void setDataLayout(const DataLayout *Layout) { DL = Layout; }
  /// The loop's strided-access grouping analysis, which the cost models of
  /// vector factors price groups with; null when there is none. It must
  /// outlive the planner's cost models.
  VPlanVLSAnalysis *getVLSAnalysis() const { return VLSA; }
  void setVLSAnalysis(VPlanVLSAnalysis *Analysis) { VLSA = Analysis; }
  void setScalarCost(VPInstructionCost C) { ScalarCost = C; }
  void setVecAlignPragma(std::optional<bool> P) { VecAlignPragma = P; }
  void setNontemporalPragma(bool B) { NontemporalPragma = B; }
  /// The planner-wide peeling switch, set by the driver from its options.
  void setEnableGeneralPeeling(bool B) { EnableGeneralPeeling = B; }

  // --- Code generation -------------------------------------------------------

  /// `L`'s latch compare tests a normalised induction (from 0, step 1)
  /// against a loop-invariant bound; `IsStrict` tells whether the loop runs
  /// while the increment is below the bound (true) or not above it.
  static bool hasLoopNormalizedInduction(const VPLoop *L, bool &IsStrict);
  /// Raises the function's "min-legal-vector-width" to 512 when a widened
  /// call of `Plan` needs 512-bit registers on an AVX-512 target that
  /// prefers narrower ones.
  void checkZmmUsage(const VPlanVector &Plan);

  // --- Queries ---------------------------------------------------------------

  void setVecRemainderPragma(std::optional<bool> Pragma) { VecRemainderPragma = Pragma; }
  std::optional<bool> getVecRemainderPragma() const { return VecRemainderPragma; }
  void setDynAlignEnabled(bool Enabled) { DynAlignEnabled = Enabled; }
  bool hasFences() const { return HasFences; }

  ArrayRef<unsigned> getVectorFactors() const { return VFs; }
  const VPlanBailoutRemark &getBailoutRemark() const { return Bailout; }
  /// Sets the bail-out record: `Remark` with the message of `Aux`.
  void bailoutWithDebug(OptReportVerbosity::Level Level, OptRemarkID Remark, StringRef Debug,
                        AuxRemarkID Aux);

  SingleLoopVecScenario &getVecScenario() { return VecScenario; }
  /// Takes ownership of a plan made for a peel or remainder loop.
  VPlan *addAuxiliaryVPlan(std::unique_ptr<VPlan> Plan);
  VPExternalValues *getExternals() const { return Externals.get(); }
  VPUnlinkedInstructions *getUnlinkedInstructions() const { return UnlinkedVPInsts.get(); }
  const SingleLoopVecScenario &getVecScenario() const { return VecScenario; }
  /// The main plan of the scenario's main loop, or null.
  VPlanVector *getBestVPlan() const;
  VPlanVector *getMaskedVPlanForVF(unsigned VF) const;
  bool hasMaskedVPlanForVF(unsigned VF) const { return getMaskedVPlanForVF(VF) != nullptr; }
  /// The vector-length pragma allows the factor 1.
  bool hasVFOneInMetadata() const;
  /// The peeling whose alignment the main loop may assume: no peeling for
  /// a null variant or a scenario without a peel loop; null (and remark
  /// 15605 in `Remark`) for a dynamic peeling that a run-time check may
  /// skip or that aims above its reference's known alignment.
  const VPlanPeelingVariant *getGuaranteedPeeling(const VPlanPeelingVariant *Variant,
                                                  OptRemarkID *Remark) const;

  /// The number of the loop being processed: the driver increments it once
  /// per loop, before the loop's planner does any work. Atomic, as
  /// functions may be compiled on several threads.
  static std::atomic<int32_t> VPlanOrderNumber;
  /// This loop's number, which the development options that select loops
  /// by number compare with: the counter's value when the planner was made,
  /// or the number its driver drew (another thread may have moved the
  /// counter since).
  void setOrderNumber(int32_t Number) { OrderNumber = Number; }
  int32_t getOrderNumber() const { return OrderNumber; }

  /// The factor of the first "vplan-force-loop-uf" entry of loop `Loop`
  /// (by default the counter's current loop), 0 when there is none.
  static unsigned getForcedUF(int32_t Loop = VPlanOrderNumber.load(std::memory_order_relaxed));

  /// The factor of the first "vplan-force-loop-vf" entry of loop `Loop`, if
  /// any.
  static std::optional<unsigned>
  getForcedLoopVF(int32_t Loop = VPlanOrderNumber.load(std::memory_order_relaxed));

  /// "vplan-vec-range" selects loop `Loop` (an empty list selects every
  /// loop).
  static bool isLoopInVecRange(int32_t Loop = VPlanOrderNumber.load(std::memory_order_relaxed));

protected:
  /// Sets the bail-out record and makes the factor list [0].
  template <typename... ArgTs>
  void rejectVFs(OptReportVerbosity::Level Level, const ArgTs &...Args) {
    setBailout(Level, OptRemarkID::Remark15436, Args...);
    VFs.assign(1, 0);
  }
  template <typename... ArgTs>
  void setBailout(OptReportVerbosity::Level Level, OptRemarkID ID, const ArgTs &...Args) {
    Bailout.BailoutLevel = Level;
    Bailout.BailoutRemark = OptRemark::get(Context, ID, Args...);
  }
  /// Level 3, remark 15436 with an empty text; false.
  bool refuse();
  /// The target questions of the planned function, built at the first ask
  /// and kept for the planner's life; null without a function.
  const VPOTargetQueries *targetQueries() const;
  /// Raises the default trip-count estimate so that a forced unroll has
  /// iterations to work on.
  void adjustTripCountForForcedUF(const VPlanVector *Plan);

  const MDNode *LoopVectorLengthMD = nullptr;
  std::optional<bool> VecRemainderPragma;
  std::optional<bool> VecAlignPragma;
  bool DynAlignEnabled = true;
  bool NontemporalPragma = false;
  std::optional<unsigned> ForcedUF;
  const WRNVecLoopNode *WRLp;
  const TargetLibraryInfo *TLI;
  const TargetTransformInfo &TTI;
  mutable std::unique_ptr<VPOTargetQueries> TargetQueries;
  SingleLoopVecScenario VecScenario;
  std::unique_ptr<VPExternalValues> Externals;
  std::unique_ptr<VPUnlinkedInstructions> UnlinkedVPInsts;
  VPlanBailoutRemark Bailout;
  bool HasFences = false;
  DenseMap<unsigned, VPlanPair> VPlans;
  LLVMContext &Context;
  int32_t OrderNumber = VPlanOrderNumber.load(std::memory_order_relaxed);
  /// The cost of the loop at VF 1 and UF 1; invalid until the cost model
  /// prices it.
  VPInstructionCost ScalarCost = VPInstructionCost::getInvalid();
  const DataLayout *DL = nullptr;
  VPlanVLSAnalysis *VLSA = nullptr;
  bool EnableGeneralPeeling = true;
  /// A search loop's preferred VF of the pointer-equality idiom, kept per
  /// planner (the option itself is never written during a build).
  unsigned SearchLoopPtrEqVF = 0;
  SmallVector<unsigned, 5> VFs;
  /// Plans of the peel and remainder loops; they die with the planner.
  SmallVector<std::unique_ptr<VPlan>, 2> AuxVPlans;
};

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_PLANNER_PLANNER_H
