//===- Legality.h - Whether an explicit SIMD loop can be vectorised -*- C++ -*-===//
//
// The gate of the vectoriser. A legality object reads the clauses of one SIMD
// loop region, checks the loop's shape and every instruction, recognises
// clause-less reductions and inductions, and either accepts the loop with
// its lists filled or refuses it with a bail-out record (level and remark).
// The lists keep insertion order: the plan's loop entities are made in it.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_LEGALITY_H
#define ZEMYX_VPO_VECTORIZER_LEGALITY_H

#include "OptRemark.h"
#include "OptReportOptions.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/IVDescriptors.h"
#include "llvm/IR/FMF.h"

#include <functional>
#include <memory>
#include <optional>

namespace llvm {

class CallInst;
class DominatorTree;
class Function;
class Instruction;
class LLVMContext;
class Loop;
class PHINode;
class PredicatedScalarEvolution;
class Type;
class Value;

namespace vpo {

class LastprivateItem;
class LinearItem;
class PrivateItem;
class ReductionItem;
class WRNVecLoopNode;

/// The reduction kinds the vectoriser lowers (0 is none). LLVM's own
/// `llvm::RecurKind` is converted at one place, `convertRecurKind`.
enum class RecurKind : unsigned {
  None = 0,
  Add = 1,
  Mul = 2,
  Or = 3,
  And = 4,
  Xor = 5,
  SMin = 6,
  SMax = 7,
  UMin = 8,
  UMax = 9,
  FAdd = 10,
  FMul = 11,
  FMin = 12,
  FMax = 13,
  FMinimum = 14,
  FMaximum = 15,
  FMulAdd = 16,
  UserDefined = 17,
  /// select(cmp, A, r) with A invariant: the result is A when any
  /// iteration chose it, else the start value.
  AnyOf = 18,
};

/// The project kind of an LLVM recurrence kind; none for the kinds the
/// vectoriser does not lower. Select-form floating min/max count as minnum
/// and maxnum only under no-NaNs and no-signed-zeros.
std::optional<RecurKind> convertRecurKind(llvm::RecurKind Kind, FastMathFlags FMF);
StringRef getRecurKindName(RecurKind Kind);
inline bool isMinMaxRecurKind(RecurKind K) {
  return (K >= RecurKind::SMin && K <= RecurKind::UMax) ||
         (K >= RecurKind::FMin && K <= RecurKind::FMaximum);
}

enum class InscanReductionKind : unsigned { Inclusive = 0, Exclusive = 1 };

/// How the vectoriser treats SIMD loops nested in SIMD loops.
enum NestedSimdStrategies : unsigned {
  bailout = 0,
  outermost = 1,
  innermost = 2,
  frominside = 3,
};

extern bool ForceUDSReductionVecFlag;
extern bool EnableHIRPrivateArrays;
extern bool EnableF90DVSupport;
extern NestedSimdStrategies NestedSimdStrategy;

/// Why a loop is not vectorised: the report verbosity at which it is said,
/// and the remark that says it.
struct VPlanBailoutRemark {
  OptReportVerbosity::Level BailoutLevel = OptReportVerbosity::High;
  OptRemark BailoutRemark;
};

/// A value that stands for a clause variable, and the loop instructions
/// that update it.
template <typename V> class DescrValue {
public:
  enum DescrKind : unsigned { DK_Alias = 0, DK_UDR = 4, DK_Priv = 6, DK_PrivNonPOD = 7, DK_PrivF90DV = 8 };

  DescrValue(V *Ref, unsigned Kind = DK_Alias) : Ref(Ref), Kind(Kind) {}
  virtual ~DescrValue() = default;
  virtual bool isValidAlias() const { return !Updates.empty(); }

  V *getRef() const { return Ref; }
  unsigned getKind() const { return Kind; }
  const SmallVectorImpl<Instruction *> &getUpdates() const { return Updates; }
  void addUpdate(Instruction *I) { Updates.push_back(I); }

private:
  V *Ref;
  unsigned Kind;
  SmallVector<Instruction *, 4> Updates;
};

template <typename V> class DescrWithAliases : public DescrValue<V> {
public:
  using DescrValue<V>::DescrValue;
  /// Appends `Alias` unless an alias of the same value is present.
  void addAlias(V *Ref, std::unique_ptr<DescrValue<V>> Alias) {
    if (any_of(Aliases, [Ref](const auto &A) { return A->getRef() == Ref; }))
      return;
    Aliases.push_back(std::move(Alias));
  }
  const SmallVectorImpl<std::unique_ptr<DescrValue<V>>> &getAliases() const { return Aliases; }
  DescrValue<V> *findAlias(const V *Ref) const {
    for (const auto &A : Aliases)
      if (A->getRef() == Ref)
        return A.get();
    return nullptr;
  }

private:
  SmallVector<std::unique_ptr<DescrValue<V>>, 8> Aliases;
};

template <typename V> class DescrWithInitValue : public DescrWithAliases<V> {
public:
  using DescrWithAliases<V>::DescrWithAliases;
  bool isValidAlias() const override { return !this->getUpdates().empty() && InitValue; }
  V *getInitValue() const { return InitValue; }
  void setInitValue(V *Init) { InitValue = Init; }

private:
  V *InitValue = nullptr;
};

template <typename V> class PrivDescr : public DescrWithAliases<V> {
public:
  enum PrivateKind : unsigned { NonLast = 0, Last = 1, Conditional = 2 };

  PrivDescr(V *Ref, Type *PrivType, PrivateKind PrivKind, bool IsF90,
            unsigned Kind = DescrValue<V>::DK_Priv)
      : DescrWithAliases<V>(Ref, Kind), PrivKind(PrivKind), PrivType(PrivType), IsF90(IsF90) {}
  virtual bool isNonPOD() const { return false; }
  PrivateKind getPrivKind() const { return PrivKind; }
  Type *getPrivType() const { return PrivType; }
  bool isF90() const { return IsF90; }

private:
  PrivateKind PrivKind;
  Type *PrivType;
  bool IsF90;
};

template <typename V> class PrivDescrNonPOD : public PrivDescr<V> {
public:
  PrivDescrNonPOD(V *Ref, Type *PrivType, typename PrivDescr<V>::PrivateKind PrivKind,
                  bool IsF90, Function *Ctor, Function *Dtor, Function *CopyAssign)
      : PrivDescr<V>(Ref, PrivType, PrivKind, IsF90, DescrValue<V>::DK_PrivNonPOD), Ctor(Ctor),
        Dtor(Dtor), CopyAssign(CopyAssign) {}
  bool isNonPOD() const override { return true; }
  Function *getCtor() const { return Ctor; }
  Function *getDtor() const { return Dtor; }
  Function *getCopyAssign() const { return CopyAssign; }

private:
  Function *Ctor;
  Function *Dtor;
  Function *CopyAssign;
};

template <typename V> class PrivDescrF90DV : public PrivDescr<V> {
public:
  PrivDescrF90DV(V *Ref, Type *PrivType, typename PrivDescr<V>::PrivateKind PrivKind,
                 Type *F90ElementType)
      : PrivDescr<V>(Ref, PrivType, PrivKind, true, DescrValue<V>::DK_PrivF90DV),
        F90ElementType(F90ElementType) {}
  Type *getF90ElementType() const { return F90ElementType; }

private:
  Type *F90ElementType;
};

template <typename V> class RedDescrUDR : public DescrWithInitValue<V> {
public:
  RedDescrUDR(V *Ref, Type *ElementType, Function *Combiner, Function *Initializer,
              Function *Ctor, Function *Dtor, std::optional<InscanReductionKind> Scan)
      : DescrWithInitValue<V>(Ref, DescrValue<V>::DK_UDR), ElementType(ElementType),
        Combiner(Combiner), Initializer(Initializer), Ctor(Ctor), Dtor(Dtor), Scan(Scan) {}
  RecurKind getRecurKind() const { return RecurKind::UserDefined; }
  Type *getElementType() const { return ElementType; }
  Function *getCombiner() const { return Combiner; }
  Function *getInitializer() const { return Initializer; }
  Function *getCtor() const { return Ctor; }
  Function *getDtor() const { return Dtor; }
  std::optional<InscanReductionKind> getScanKind() const { return Scan; }

private:
  Type *ElementType;
  Function *Combiner;
  Function *Initializer;
  Function *Ctor;
  Function *Dtor;
  std::optional<InscanReductionKind> Scan;
};

/// The clause import shared by the legality classes of both IR kinds;
/// `DerivedT` adds privates, reductions and linears in its own IR.
template <typename DerivedT> class LegalityBase {
public:
  explicit LegalityBase(LLVMContext *Context) : Context(Context) {}
  virtual ~LegalityBase() = default;

  virtual bool isF90DVSupported() const = 0;
  virtual bool isPrivateArraySupported() const = 0;
  virtual bool reductionOkayForMemoryAliases(const ReductionItem *Item) const = 0;
  virtual bool isNonPODArrayReductionSupported() const = 0;

  const VPlanBailoutRemark &getBailoutRemark() const { return Bailout; }

  /// Imports the clauses of `Region` (none without a region); false after a
  /// refusal.
  bool EnterExplicitData(const WRNVecLoopNode *Region);
  bool visitPrivates(const WRNVecLoopNode *Region);
  bool visitLastPrivate(const LastprivateItem *Item);
  bool visitPrivate(const PrivateItem *Item);
  bool visitLinears(const WRNVecLoopNode *Region);
  void visitLinear(const LinearItem *Item);
  bool visitReductions(const WRNVecLoopNode *Region);
  bool visitReduction(const ReductionItem *Item, const WRNVecLoopNode *Region);
  static RecurKind getReductionRecurKind(const ReductionItem *Item, Type *ElementType);
  /// `T` for a null count, an array of a constant count above one, and null
  /// for any other count.
  static Type *adjustTypeIfArray(Type *T, Value *Count);

protected:
  /// Sets the bail-out record; answers false so that a refusal reads
  /// `return refuse(...)`.
  template <typename... ArgTs>
  bool refuse(OptReportVerbosity::Level Level, OptRemarkID ID, const ArgTs &...Args) {
    Bailout.BailoutLevel = Level;
    Bailout.BailoutRemark = OptRemark::get(*Context, ID, Args...);
    return false;
  }
  bool refuse() { return refuse(OptReportVerbosity::High, OptRemarkID::Remark15436, ""); }
  /// "simd loop" in an explicit SIMD region, "loop" otherwise.
  AuxRemarkID loopWord() const;

  VPlanBailoutRemark Bailout;
  LLVMContext *Context;
  const WRNVecLoopNode *CurrentRegion = nullptr;

private:
  DerivedT &derived() { return static_cast<DerivedT &>(*this); }
};

class LegalityLLVM : public LegalityBase<LegalityLLVM> {
  friend class LegalityBase<LegalityLLVM>;

public:
  /// A clause reduction carried by a header PHI.
  struct ExplicitReductionDescr {
    Value *Start = nullptr;
    Instruction *Exit = nullptr;
    RecurKind Kind = RecurKind::None;
    FastMathFlags FMF;
    Type *RecurType = nullptr;
    bool IsSigned = true;
    Value *Var = nullptr;
    std::optional<InscanReductionKind> Scan;
  };
  /// A clause reduction updated through memory in the loop.
  struct InMemoryReductionDescr {
    RecurKind Kind;
    std::optional<InscanReductionKind> Scan;
    Instruction *UpdateInst;
    bool IsComplex;
    Type *ElementType;
    Type *F90DVElementType;
  };
  struct LinearDescr {
    Type *ElementType;
    Type *PointeeType;
    Value *Step;
    bool IsIV;
  };
  using PrivDescrTy = PrivDescr<Value>;
  using LinearListTy = MapVector<Value *, LinearDescr>;

  LegalityLLVM(Loop *L, PredicatedScalarEvolution &PSE, Function *F, LLVMContext *Context);

  bool isF90DVSupported() const override;
  bool isPrivateArraySupported() const override { return true; }
  bool reductionOkayForMemoryAliases(const ReductionItem *) const override { return true; }
  bool isNonPODArrayReductionSupported() const override { return true; }

  /// The whole decision; `Region` is null for a loop outside any region.
  bool canVectorize(DominatorTree &DT, const WRNVecLoopNode *Region);

  // The lists, read after a successful `canVectorize`.
  PHINode *getMainInductionPhi() const { return MainInductionPhi; }
  const MapVector<PHINode *, RecurrenceDescriptor> &getAutoReductions() const {
    return AutoReductions;
  }
  const MapVector<PHINode *, ExplicitReductionDescr> &getExplicitReductions() const {
    return ExplicitReductions;
  }
  const MapVector<Value *, InMemoryReductionDescr> &getInMemoryReductions() const {
    return InMemoryReductions;
  }
  const SmallVectorImpl<std::unique_ptr<RedDescrUDR<Value>>> &getUserDefinedReductions() const {
    return UserDefinedReductions;
  }
  const MapVector<PHINode *, InductionDescriptor> &getInductionPhis() const {
    return InductionPhis;
  }
  Type *getWidestInductionType() const { return WidestInductionType; }
  const SmallPtrSetImpl<Value *> &getAllowedLiveOuts() const { return AllowedLiveOuts; }
  const MapVector<const Value *, std::unique_ptr<PrivDescrTy>> &getPrivates() const {
    return Privates;
  }
  const LinearListTy &getLinears() const { return Linears; }
  bool isInSimdRegion() const { return InSimdRegion; }
  Loop *getLoop() const { return CandidateLoop; }

  /// The private of `X`, or the first private with an alias of `X`.
  DescrWithAliases<Value> *findPrivateOrAlias(const Value *X) const;
  /// `I` is in the loop and used in a block outside it.
  bool isLiveOut(const Instruction *I) const;
  /// The PHI itself when live-out, else its first incoming live-out value.
  Instruction *getLiveOutPhiOperand(const PHINode *P) const;

private:
  void addLoopPrivate(Value *V, Type *T, PrivDescrTy::PrivateKind Kind, Type *F90DVElementType);
  void addLoopPrivate(Value *V, Type *T, Function *Ctor, Function *Dtor, Function *CopyAssign,
                      PrivDescrTy::PrivateKind Kind, bool IsF90);
  void addLinear(Value *V, const LinearDescr &D) { Linears[V] = D; }
  bool addReduction(Value *V, Type *T, RecurKind Kind, std::optional<InscanReductionKind> Scan,
                    bool IsComplex, Type *F90DVElementType);
  void addReduction(Value *V, Type *T, Function *Combiner, Function *Initializer, Function *Ctor,
                    Function *Dtor, std::optional<InscanReductionKind> Scan);
  bool parseBinOpReduction(Value *V, RecurKind Kind, std::optional<InscanReductionKind> Scan,
                           bool IsComplex, Type *T, Type *F90DVElementType);
  void parseMinMaxReduction(Value *V, RecurKind Kind, std::optional<InscanReductionKind> Scan,
                            Type *T, Type *F90DVElementType);
  bool doesReductionUsePhiNodes(Value *V, PHINode *&Phi, Value *&Start) const;
  bool isInMemoryReductionPattern(Value *V, Instruction *&Update, bool IsF90DV) const;
  void collectPreLoopDescrAliases();
  void collectPostExitLoopDescrAliases();

  bool isPHIOkayForVectorization(PHINode *P, BasicBlock *BB, const WRNVecLoopNode *Region,
                                 BasicBlock *Header);
  void addInductionPhi(PHINode *P, const InductionDescriptor &D,
                       SmallPtrSetImpl<Value *> &Allowed);
  bool isCallOkayForVectorization(CallInst *C, const WRNVecLoopNode *Region);
  /// The checks of one loop instruction; `VolatileLoad` carries the last
  /// volatile load met by the walk.
  bool isInstructionOkayForVectorization(Instruction &I, BasicBlock *BB,
                                         const WRNVecLoopNode *Region, BasicBlock *Header,
                                         const Instruction *&VolatileLoad);
  bool checkAndAddAliasForSimdLastPrivate(PHINode *P);
  bool isAliasingSafe(DominatorTree &DT, Instruction *Entry);
  template <typename RangeT>
  bool isEntityAliasingSafe(const RangeT &Vars,
                            const std::function<bool(const Instruction *)> &Selected);
  SmallVector<Value *, 4> explicitReductionVals() const;
  bool checkImportPreconditions();
  /// With early-exit loops enabled: the loop is left from its latch and from
  /// one more block of its own body, and nothing in it has side effects.
  bool isSupportedEarlyExitLoop() const;

  Loop *CandidateLoop;
  PredicatedScalarEvolution *PredSE;
  PHINode *MainInductionPhi = nullptr;
  MapVector<PHINode *, RecurrenceDescriptor> AutoReductions;
  MapVector<PHINode *, ExplicitReductionDescr> ExplicitReductions;
  MapVector<Value *, InMemoryReductionDescr> InMemoryReductions;
  SmallVector<std::unique_ptr<RedDescrUDR<Value>>, 2> UserDefinedReductions;
  MapVector<PHINode *, InductionDescriptor> InductionPhis;
  Type *WidestInductionType = nullptr;
  SmallPtrSet<Value *, 4> AllowedLiveOuts;
  MapVector<const Value *, std::unique_ptr<PrivDescrTy>> Privates;
  LinearListTy Linears;
  bool InSimdRegion = false;
};

/// The name of the lane-id intrinsic the vectoriser reads as an induction.
inline constexpr StringLiteral LaneIdIntrinsicName = "llvm.vplan.laneid";
/// Whether `C` is the lane id: a direct, argument-free call of
/// "llvm.vplan.laneid" of its callee's type returning an integer.
bool isLaneIdCall(const CallInst &C);

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_LEGALITY_H
