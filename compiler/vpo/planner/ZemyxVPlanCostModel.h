//===- ZemyxVPlanCostModel.h - Target costs of plan instructions -*- C++ -*-===//
//
// VPlanTTICostModel prices one plan instruction at one vector factor with
// the target's TargetTransformInfo: LLVM instructions as their widened
// forms, the plan's own opcodes as the short sequences code generation
// emits for them, memory accesses with their masks, gathers and a
// cache-line-crossing penalty, and calls by their vectorisation decision.
// VPlanCostModelWithHeuristics sums those costs over the blocks of a plan
// into a (loop, outside the loop) pair and lets lists of target heuristics
// correct them.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_PLANNER_ZEMYXVPLANCOSTMODEL_H
#define ZEMYX_VPO_PLANNER_ZEMYXVPLANCOSTMODEL_H

#include "Vectorizer/Analysis/VPInstructionCost.h"
#include "Vectorizer/Analysis/VPlanCostQueries.h"
#include "Vectorizer/Analysis/VPlanDependencyChainAnalysis.h"
#include "planner/CostModelHeuristics.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Analysis/TargetTransformInfo.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/Support/Alignment.h"

#include <memory>
#include <optional>
#include <utility>

namespace OptVLS {
class OVLSGroup;
} // namespace OptVLS

namespace llvm {

class DataLayout;
class FixedVectorType;
class TargetLibraryInfo;
class Type;
class VectorType;
class raw_ostream;

namespace vpo {

class VPBasicBlock;
class VPCallInstruction;
class VPInstruction;
class VPLoadStoreInst;
class VPValue;
class VPlanAlignmentAnalysis;
class VPlanPeelingVariant;
class VPlanVLSAnalysis;
class VPlanVector;
class VPReductionFinal;
class VPPHINode;
class VPlanTTICostModel;

/// `Ty` widened by `VF` as the cost model prices it: always a vector, of
/// one element at VF 1.
Type *widenedCostType(Type *Ty, unsigned VF);

/// A type an access or select can be widened as: a valid element type or a
/// vector of single-value elements.
bool isWidenableCostType(Type *Ty);

namespace VPlanCostModelHeuristics {

/// Reductions of the outermost loop whose partial sums the unroller keeps
/// apart, with the cost of each reduction chain and of the computations
/// that only feed it. Empty until `analyze` runs.
class PartialSumAnalysis {
public:
  struct RedInfo {
    const VPReductionFinal *Final = nullptr;
    VPInstructionCost TotalCost;
    VPInstructionCost ChainCost;
  };

  /// Fills the entries for `Plan`; a repeated call for the same plan does
  /// nothing.
  void analyze(VPlanTTICostModel &Model, const VPlanVector *Plan);
  bool isCandidate(const VPInstruction *ReductionFinal) const;
  bool isCandidatePhi(const VPPHINode *Phi) const { return Index.count(Phi) != 0; }
  bool empty() const { return Entries.empty(); }
  ArrayRef<std::pair<const VPPHINode *, RedInfo>> entries() const { return Entries; }

private:
  const VPlanVector *LastPlan = nullptr;
  DenseMap<const VPPHINode *, unsigned> Index;
  SmallVector<std::pair<const VPPHINode *, RedInfo>, 4> Entries;
};

} // namespace VPlanCostModelHeuristics

class VPlanTTICostModel : public VPlanCostQueries {
public:
  using TTICostKind = TargetTransformInfo::TargetCostKind;

  /// Runs the per-VF analyses of `Plan`: call decisions, scalar/vector,
  /// no-cost instructions, store forwarding (VF above 1) and the
  /// dependency chains priced without peeling. `VLSA` may be null.
  VPlanTTICostModel(VPlanVector *Plan, unsigned VF, unsigned UF, const TargetTransformInfo *TTI,
                    const TargetLibraryInfo *TLI, const DataLayout *DL, VPlanVLSAnalysis *VLSA,
                    VPInstructionCost ScalarCost);
  ~VPlanTTICostModel() override;
  VPlanTTICostModel(const VPlanTTICostModel &) = delete;
  VPlanTTICostModel &operator=(const VPlanTTICostModel &) = delete;

  VPlanVector *getPlan() const { return Plan; }
  unsigned getVF() const { return VF; }
  unsigned getUF() const { return UF; }
  const TargetTransformInfo &getTTI() const { return *TTI; }
  const DataLayout &getDataLayout() const { return *DL; }
  const TargetLibraryInfo *getTLI() const { return TLI; }
  /// Null when the model prices no strided-access groups.
  VPlanVLSAnalysis *getVLSAnalysis() const { return VLSA; }
  const VPInstructionCost &getScalarCost() const { return ScalarCost; }

  const VPlanPeelingVariant *getPeelingVariant() const { return PeelingVariant; }
  void setPeelingVariant(const VPlanPeelingVariant *PV) { PeelingVariant = PV; }
  bool isFreeNormalization() const { return FreeNormalization; }
  void setFreeNormalization(bool B) { FreeNormalization = B; }
  const VPlanDependencyChainAnalysis &getDependencyChains() const { return Chains; }
  VPlanCostModelHeuristics::PartialSumAnalysis &getPartialSums() { return PartialSums; }

  /// `widenedCostType(Ty, AtVF)`, remembered for the model's own VF: a
  /// plan widens the same few types for most of its instructions.
  Type *getWidenedType(Type *Ty, unsigned AtVF) const;

  /// `getTTICostForVF` at the model's VF.
  VPInstructionCost getTTICost(const VPInstruction *I, TTICostKind Kind) override;
  /// The throughput cost of `I` within one plan query, asked of the target
  /// once: the query's peeling variant and flag hold while it lasts.
  VPInstructionCost getQueryCost(const VPInstruction *I);
  /// Starts or ends a plan query: forgets the costs of the last one.
  void clearQueryCosts();
  /// The cost of `I` at `VF` for the cost kind: indeterminate when no
  /// cost is defined, invalid when `I` cannot be done at `VF`.
  VPInstructionCost getTTICostForVF(const VPInstruction *I, unsigned VF, TTICostKind Kind);
  /// The no-cost analysis records `I` as feeding only assumptions, or as
  /// a masked-mode normalisation while that is free.
  bool hasZeroCost(const VPInstruction *I) const;
  /// A loop's zero-trip test on `Ty`.
  VPInstructionCost getZTTCost(Type *Ty) const;

  VPInstructionCost getArithmeticInstructionCost(unsigned Opcode, const VPValue *Op1,
                                                 const VPValue *Op2, Type *Ty, unsigned VF,
                                                 TTICostKind Kind) const;
  /// The same with the operands' value kinds given.
  VPInstructionCost getArithmeticInstructionCost(unsigned Opcode,
                                                 TargetTransformInfo::OperandValueInfo Op1,
                                                 TargetTransformInfo::OperandValueInfo Op2,
                                                 Type *Ty, unsigned VF, TTICostKind Kind) const;
  VPInstructionCost getIntMinMaxInstCost(unsigned Opcode, Type *VecTy) const;
  VPInstructionCost getAllZeroCheckInstrCost(Type *VecTy, Type *IntTy,
                                             TTICostKind Kind = TargetTransformInfo::TCK_RecipThroughput) const;
  /// Building (InsertElement) or taking apart (ExtractElement) `VF` values
  /// of `Ty`.
  VPInstructionCost getInsertExtractElementsCost(unsigned Opcode, Type *Ty, unsigned VF,
                                                 TTICostKind Kind = TargetTransformInfo::TCK_RecipThroughput) const;
  /// One conflict-detection instruction on `VF` elements of `ElementBits`.
  static VPInstructionCost getConflictInsnCost(unsigned VF, unsigned ElementBits);

  // Memory accesses.
  Align getMemInstAlignment(const VPLoadStoreInst *LSI) const;
  bool isUnitStrideLoadStore(const VPLoadStoreInst *LSI, bool &IsNegOneStride) const;
  bool isUniformLoadStore(const VPLoadStoreInst *LSI) const;
  VPInstructionCost getLoadStoreCost(const VPLoadStoreInst *LSI, unsigned VF, bool OnlyMemory,
                                     TTICostKind Kind);
  VPInstructionCost getLoadStoreCost(const VPLoadStoreInst *LSI, Align Alignment, unsigned VF,
                                     bool OnlyMemory, TTICostKind Kind);
  /// The throughput cost of `M` at `VF` with `Alignment`.
  VPInstructionCost getLoadStoreCost(const VPLoadStoreInst *M, Align Alignment,
                                     unsigned VF) override;
  /// TTI's cost plus the cache-line penalty of a vector of several lanes.
  VPInstructionCost getMemoryOpCost(unsigned Opcode, Type *Ty, Align Alignment,
                                    unsigned AddressSpace, TTICostKind Kind) const;
  /// The expected cost of parts of `VecTy` crossing a cache line.
  VPInstructionCost getNonMaskedMemOpCostAdj(unsigned Opcode, Type *VecTy,
                                             Align Alignment) const;
  VPInstructionCost getCompressExpandLoadStoreCost(const VPLoadStoreInst *LSI, unsigned VF,
                                                   bool OnlyMemory) const;
  /// The gather can be done as element insertions of pairwise scalar
  /// loads.
  bool isOptimizableGather(const VPLoadStoreInst *LSI, Align Alignment, Type *VecTy) const;
  /// The index width in bits a gather or scatter of `LSI` needs.
  unsigned getLoadStoreIndexSize(const VPLoadStoreInst *LSI) const;
  /// TTI's gather or scatter cost of `DataTy` indexed by `IndexBits`-wide
  /// indexes.
  VPInstructionCost getGatherScatterOpCost(unsigned Opcode, Type *DataTy, unsigned IndexBits,
                                           bool VariableMask, Align Alignment,
                                           unsigned AddressSpace) const;

  // Strided-access groups.
  /// `LSI`'s cost plus `Factor` - 1 two-source permutes of `GroupTy`'s
  /// element widened by VF; invalid for a factor of 1 or less.
  VPInstructionCost getUnitStrideInterleaveCost(const VPLoadStoreInst *LSI, unsigned Factor,
                                                Type *GroupTy);
  /// The group is cheaper as wide accesses and shuffles than as its members
  /// priced alone; then its cost goes to `Cost` when given.
  bool isProfitableVLSGroup(const OptVLS::OVLSGroup &Group, VPInstructionCost *Cost = nullptr);
  /// (the group of `I` qualifies for the wide access at `AtVF`, its wide
  /// type); (false, null) without a group.
  std::pair<bool, FixedVectorType *> isOptimizedVLSGroupMember(const VPLoadStoreInst *I,
                                                               unsigned AtVF);

  // Calls.
  Intrinsic::ID getIntrinsicForVPCall(const VPCallInstruction *Call) const;
  VPInstructionCost getIntrinsicInstrCost(Intrinsic::ID ID, const VPCallInstruction *Call,
                                          unsigned VF) const;
  VPInstructionCost getParamSerializationCost(const VPCallInstruction *Call, unsigned VF) const;
  VPInstructionCost getOtherCallCost(const VPCallInstruction *Call, unsigned VF) const;

private:
  VPInstructionCost getCastCost(const VPInstruction *I, unsigned VF, TTICostKind Kind) const;
  VPInstructionCost getSelectCost(const VPInstruction *I, unsigned VF) const;
  VPInstructionCost getCallCost(const VPCallInstruction *Call, unsigned VF);
  VPInstructionCost getPlanOpcodeCost(const VPInstruction *I, unsigned VF);
  VPInstructionCost getReductionFinalCost(const VPReductionFinal *RF, unsigned VF);
  /// An in-scan prefix (inclusive or exclusive) over one vector iteration.
  VPInstructionCost getRunningReductionCost(const VPInstruction *I, unsigned VF) const;
  VPInstructionCost getIntrinsicCost(Intrinsic::ID ID, Type *RetTy, ArrayRef<Type *> Args,
                                     FastMathFlags FMF = FastMathFlags()) const;
  VPInstructionCost getShuffle(TargetTransformInfo::ShuffleKind Kind, Type *Ty,
                               int Index = 0, Type *SubTy = nullptr,
                               TTICostKind CostKind = TargetTransformInfo::TCK_RecipThroughput) const;
  VPInstructionCost getArith(unsigned Opcode, Type *Ty,
                             TargetTransformInfo::OperandValueInfo Op1 = {},
                             TargetTransformInfo::OperandValueInfo Op2 = {}) const;
  bool isProfitableVLSGroupWithoutPeeling(const OptVLS::OVLSGroup &Group,
                                          VPInstructionCost *Cost);
  bool isMasked(const VPInstruction *I, unsigned VF) const;
  Type *getMaskType(unsigned VF) const;
  Type *getIVFType(unsigned VF) const;
  VPInstructionCost getVectorInstrCost(unsigned Opcode, Type *VecTy, TTICostKind Kind,
                                       unsigned Index) const;

  /// One question to the target, by every argument its answer depends on:
  /// a plan asks the same few questions for most of its instructions.
  struct TTIQuestion {
    enum Kind : uint8_t { Memory, Shuffle, VectorInstr, Arithmetic, CmpSel, Cast };
    Kind Query;
    uint8_t CostKind;
    unsigned Opcode;
    Type *Ty;
    Type *Ty2;
    int64_t A;
    int64_t B;
    bool operator==(const TTIQuestion &O) const {
      return Query == O.Query && CostKind == O.CostKind && Opcode == O.Opcode && Ty == O.Ty &&
             Ty2 == O.Ty2 && A == O.A && B == O.B;
    }
  };
  struct TTIQuestionInfo {
    static TTIQuestion getEmptyKey() {
      return {TTIQuestion::Memory, 0, 0, DenseMapInfo<Type *>::getEmptyKey(), nullptr, 0, 0};
    }
    static TTIQuestion getTombstoneKey() {
      return {TTIQuestion::Memory, 0, 0, DenseMapInfo<Type *>::getTombstoneKey(), nullptr, 0, 0};
    }
    static unsigned getHashValue(const TTIQuestion &Q);
    static bool isEqual(const TTIQuestion &L, const TTIQuestion &R) { return L == R; }
  };
  /// The answer to `Q`, asked of the target through `Ask` the first time.
  template <typename AskFn> VPInstructionCost answer(const TTIQuestion &Q, AskFn Ask) const;

  VPlanVector *Plan;
  unsigned VF;
  unsigned UF;
  const TargetLibraryInfo *TLI;
  const DataLayout *DL;
  const TargetTransformInfo *TTI;
  VPlanVLSAnalysis *VLSA;
  const VPlanPeelingVariant *PeelingVariant = nullptr;
  bool FreeNormalization = false;
  std::unique_ptr<VPlanAlignmentAnalysis> AlignmentAnalysis;
  VPlanCostModelHeuristics::PartialSumAnalysis PartialSums;
  VPInstructionCost ScalarCost;
  VPlanDependencyChainAnalysis Chains;
  DenseMap<const VPInstruction *, VPInstructionCost> QueryCosts;
  /// The plan's size when the model was built: what a plan query fills.
  size_t PlanInstructions = 0;
  mutable DenseMap<TTIQuestion, VPInstructionCost, TTIQuestionInfo> TTIAnswers;
  mutable DenseMap<Type *, Type *> WidenedTypes;
};

/// The cost questions the planner and the evaluators ask of a plan at one
/// vector and unroll factor.
class VPlanCostModelInterface {
public:
  using PlanCost = std::pair<VPInstructionCost, VPInstructionCost>;

  virtual ~VPlanCostModelInterface();
  /// The cost of the blocks from `Begin` to `End` (single-entry
  /// single-exit depth-first order) under peeling variant `PV`.
  virtual VPInstructionCost getBlockRangeCost(const VPBasicBlock *Begin, const VPBasicBlock *End,
                                              const VPlanPeelingVariant *PV, raw_ostream *OS,
                                              StringRef Label) = 0;
  /// (loop cost × UF, cost outside the loop).
  virtual PlanCost getCost(bool FreeNormalization, const VPlanPeelingVariant *PV,
                           raw_ostream *OS) = 0;
  virtual VPInstructionCost getLoadStoreCost(const VPLoadStoreInst *LSI, Align Alignment,
                                             unsigned VF) = 0;
  virtual VPInstructionCost getZTTCost(Type *Ty) = 0;
  /// The model's group profitability, priced without peeling; a model
  /// without strided-access groups finds none profitable.
  virtual bool isProfitableVLSGroup(const OptVLS::OVLSGroup &, VPInstructionCost *) {
    return false;
  }
  virtual const VPDependencyChain *getSingleDependencyChain() const = 0;
  /// (throughput, latency) of the last update of `RF`'s reduced vector.
  virtual PlanCost getReductionOpCosts(const VPReductionFinal *RF, unsigned VF) = 0;
  /// The per-instruction queries under the model (for the peeling cost
  /// model), or null.
  virtual VPlanCostQueries *getCostQueries() { return nullptr; }
};

template <typename InstList, typename BlockList, typename PlanList>
class VPlanCostModelWithHeuristics final : public VPlanCostModelInterface {
public:
  VPlanCostModelWithHeuristics(VPlanVector *Plan, unsigned VF, unsigned UF,
                               const TargetTransformInfo *TTI, const TargetLibraryInfo *TLI,
                               const DataLayout *DL, VPlanVLSAnalysis *VLSA,
                               VPInstructionCost ScalarCost)
      : Model(Plan, VF, UF, TTI, TLI, DL, VLSA, ScalarCost), InstHeuristics(Model),
        BlockHeuristics(Model), PlanHeuristics(Model) {}

  VPlanTTICostModel &getTTIModel() { return Model; }

  VPInstructionCost getBlockRangeCost(const VPBasicBlock *Begin, const VPBasicBlock *End,
                                      const VPlanPeelingVariant *PV, raw_ostream *OS,
                                      StringRef Label) override;
  PlanCost getCost(bool FreeNormalization, const VPlanPeelingVariant *PV,
                   raw_ostream *OS) override;
  VPInstructionCost getLoadStoreCost(const VPLoadStoreInst *LSI, Align Alignment,
                                     unsigned VF) override {
    return Model.getLoadStoreCost(LSI, Alignment, VF, false,
                                  TargetTransformInfo::TCK_RecipThroughput);
  }
  VPInstructionCost getZTTCost(Type *Ty) override { return Model.getZTTCost(Ty); }
  bool isProfitableVLSGroup(const OptVLS::OVLSGroup &Group, VPInstructionCost *Cost) override;
  const VPDependencyChain *getSingleDependencyChain() const override {
    return Model.getDependencyChains().getSingleChain();
  }
  PlanCost getReductionOpCosts(const VPReductionFinal *RF, unsigned VF) override;
  VPlanCostQueries *getCostQueries() override { return &Model; }

private:
  VPInstructionCost getInstCost(const VPInstruction *I, raw_ostream *OS);
  VPInstructionCost getBlockCost(const VPBasicBlock *BB, raw_ostream *OS);
  VPInstructionCost getRangeCost(const VPBasicBlock *Begin, const VPBasicBlock *End,
                                 raw_ostream *OS);

  VPlanTTICostModel Model;
  InstList InstHeuristics;
  BlockList BlockHeuristics;
  PlanList PlanHeuristics;
};

using VPlanCostModelHeuristics::HeuristicsList;

/// Lists without heuristics: the target's prices as they are.
using NoInstHeuristics = HeuristicsList<const VPInstruction>;
using NoBlockHeuristics = HeuristicsList<const VPBasicBlock>;
using NoPlanHeuristics = HeuristicsList<const VPlanVector>;
using VPlanCostModelNoHeuristics =
    VPlanCostModelWithHeuristics<NoInstHeuristics, NoBlockHeuristics, NoPlanHeuristics>;
extern template class VPlanCostModelWithHeuristics<NoInstHeuristics, NoBlockHeuristics,
                                                   NoPlanHeuristics>;

/// The planner's cost models: `PlannerType` (2 advanced optimisations, 1
/// the loop optimiser's planner, 0 otherwise) chooses the heuristic lists,
/// with the SLP heuristic among the plan heuristics or without it. Below
/// VF 2 the model gets an invalid scalar cost and no strided-access
/// analysis.
std::unique_ptr<VPlanCostModelInterface>
createCostModel(unsigned PlannerType, VPlanVector *Plan, unsigned VF, unsigned UF,
                const TargetTransformInfo *TTI, const TargetLibraryInfo *TLI,
                const DataLayout *DL, VPlanVLSAnalysis *VLSA, VPInstructionCost ScalarCost);
std::unique_ptr<VPlanCostModelInterface>
createNoSLPCostModel(unsigned PlannerType, VPlanVector *Plan, unsigned VF, unsigned UF,
                     const TargetTransformInfo *TTI, const TargetLibraryInfo *TLI,
                     const DataLayout *DL, VPlanVLSAnalysis *VLSA, VPInstructionCost ScalarCost);

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_PLANNER_ZEMYXVPLANCOSTMODEL_H
