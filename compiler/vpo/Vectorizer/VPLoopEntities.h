//===- VPLoopEntities.h - Reductions, inductions and privates of a plan loop -*- C++ -*-===//
//
// A loop entity names the plan values that together stand for one value that
// is not an ordinary SSA value of one iteration: a reduction, an induction, a
// private (with or without a last value) or a compress/expand idiom. The
// entities of one plan loop are owned by its VPLoopEntityList, which maps
// every linked plan value back to its entity.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_VPO_VECTORIZER_VPLOOPENTITIES_H
#define ZEMYX_VPO_VECTORIZER_VPLOOPENTITIES_H

#include "Vectorizer/Legality.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/IVDescriptors.h"
#include "llvm/IR/FMF.h"
#include "llvm/IR/Intrinsics.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace llvm {

class AllocaInst;
class Function;
class Instruction;
class SCEV;
class Type;
class raw_ostream;

namespace vpo {

class VPBasicBlock;
class VPBuilder;
class VPConstant;
class VPDominatorTree;
class VPInstruction;
class VPLoadStoreInst;
class VPLoop;
class VPPHINode;
class VPValue;
class VPlanVector;

/// Values made outside the loop from an entity's memory: the outside value
/// (a plan external definition) to the detached plan copy of the instruction
/// that made it and that instruction.
using VPEntityAliasMap = MapVector<VPValue *, std::pair<VPInstruction *, Instruction *>>;

class VPLoopEntity {
public:
  enum : unsigned char {
    ReductionID = 0,
    IndexReductionID = 1,
    InscanReductionID = 2,
    F90DVReductionID = 3,
    UserDefinedReductionID = 4,
    UserDefinedScanReductionID = 5,
    InductionID = 6,
    PrivateID = 7,
    PrivateNonPODID = 8,
    PrivateF90DVID = 9,
    CompressExpandID = 10,
  };
  using LinkedSet = SetVector<VPValue *, SmallVector<VPValue *, 4>>;

  VPLoopEntity(const VPLoopEntity &) = delete;
  VPLoopEntity &operator=(const VPLoopEntity &) = delete;
  /// Frees the alias copies that lowering has not placed in a plan.
  virtual ~VPLoopEntity();
  virtual Type *getAllocatedType() const = 0;

  unsigned char getID() const { return ID; }
  bool getIsMemOnly() const { return IsMemOnly; }
  const LinkedSet &getLinkedVPValues() const { return LinkedValues; }
  /// Appends `V` unless it is null or already linked.
  void addLinkedVPValue(VPValue *V) {
    if (V)
      LinkedValues.insert(V);
  }
  const VPEntityAliasMap &aliases() const { return Aliases; }
  std::optional<unsigned> getHIROperandIndex() const { return HIRIndex; }

protected:
  VPLoopEntity(unsigned char ID, bool IsMemOnly, VPEntityAliasMap Aliases = {},
               std::optional<unsigned> HIRIndex = std::nullopt)
      : IsMemOnly(IsMemOnly), ID(ID), Aliases(std::move(Aliases)), HIRIndex(HIRIndex) {}

private:
  bool IsMemOnly;
  unsigned char ID;
  LinkedSet LinkedValues;
  VPEntityAliasMap Aliases;
  std::optional<unsigned> HIRIndex;
};

/// A reduction and, through the kinds 1 to 5, its index, scan, dope-vector
/// and user-defined forms.
class VPReduction : public VPLoopEntity {
public:
  VPReduction(VPValue *Start, VPInstruction *Exit, RecurKind Kind, FastMathFlags FMF,
              Type *RecurType, bool Signed, VPEntityAliasMap Aliases, bool IsComplex,
              bool FurtherFlag, std::optional<unsigned> HIRIndex, bool IsMemOnly,
              unsigned char ID = ReductionID)
      : VPLoopEntity(ID, IsMemOnly, std::move(Aliases), HIRIndex), Kind(Kind), FMF(FMF),
        RecurType(RecurType), Signed(Signed), Start(Start), Exit(Exit), IsComplex(IsComplex),
        FurtherFlag(FurtherFlag) {}

  Type *getAllocatedType() const override { return RecurType; }
  virtual StringRef getNameSuffix() const;

  RecurKind getRecurrenceKind() const { return Kind; }
  FastMathFlags getFastMathFlags() const { return FMF; }
  Type *getRecurrenceType() const { return RecurType; }
  bool isSigned() const { return Signed; }
  bool getSecondFlag() const { return SecondFlag; }
  VPValue *getRecurrenceStartValue() const { return Start; }
  VPInstruction *getLoopExitInstr() const { return Exit; }
  bool isComplex() const { return IsComplex; }
  bool getFurtherFlag() const { return FurtherFlag; }
  bool isMinMax() const { return isMinMaxRecurKind(Kind); }

  /// The plan opcode of the reduction operation of `K`.
  static unsigned getReductionOpcode(RecurKind K);

  static bool classof(const VPLoopEntity *E) { return E->getID() <= UserDefinedScanReductionID; }

protected:
  RecurKind Kind;

private:
  FastMathFlags FMF;
  Type *RecurType;
  bool Signed;
  bool SecondFlag = false;
  VPValue *Start;
  VPInstruction *Exit;
  bool IsComplex;
  bool FurtherFlag;
};

/// The position that goes with a min/max reduction.
class VPIndexReduction : public VPReduction {
public:
  VPIndexReduction(const VPReduction *Parent, VPValue *Start, VPInstruction *Exit,
                   Type *RecurType, bool Signed, bool ForLast, bool IsLinearIndex,
                   VPEntityAliasMap Aliases, std::optional<unsigned> HIRIndex, bool IsMemOnly);

  StringRef getNameSuffix() const override {
    return IsLinearIndex ? "mono.idx.red" : "idx.red";
  }
  const VPReduction *getParentReduction() const { return Parent; }
  void setParentReduction(const VPReduction *P) { Parent = P; }
  bool isLinearIndex() const { return IsLinearIndex; }

  static bool classof(const VPLoopEntity *E) { return E->getID() == IndexReductionID; }

private:
  const VPReduction *Parent;
  bool IsLinearIndex;
};

class VPInscanReduction : public VPReduction {
public:
  template <typename... ArgTs>
  VPInscanReduction(InscanReductionKind Scan, ArgTs &&...Args)
      : VPReduction(std::forward<ArgTs>(Args)..., InscanReductionID), Scan(Scan) {}
  StringRef getNameSuffix() const override { return "inscan.red"; }
  InscanReductionKind getInscanKind() const { return Scan; }
  static bool classof(const VPLoopEntity *E) { return E->getID() == InscanReductionID; }

private:
  InscanReductionKind Scan;
};

class VPF90DVReduction : public VPReduction {
public:
  template <typename... ArgTs>
  VPF90DVReduction(Type *ElementType, ArgTs &&...Args)
      : VPReduction(std::forward<ArgTs>(Args)..., F90DVReductionID), ElementType(ElementType) {}
  StringRef getNameSuffix() const override { return "f90dv.red"; }
  Type *getDopeVectorElementType() const { return ElementType; }
  static bool classof(const VPLoopEntity *E) { return E->getID() == F90DVReductionID; }

private:
  Type *ElementType;
};

class VPUserDefinedReduction : public VPReduction {
public:
  VPUserDefinedReduction(Function *Combiner, Function *Initializer, Function *Ctor,
                         Function *Dtor, VPValue *Start, FastMathFlags FMF, Type *RecurType,
                         bool Signed, VPEntityAliasMap Aliases,
                         std::optional<unsigned> HIRIndex, bool IsMemOnly,
                         unsigned char ID = UserDefinedReductionID)
      : VPReduction(Start, nullptr, RecurKind::UserDefined, FMF, RecurType, Signed,
                    std::move(Aliases), false, false, HIRIndex, IsMemOnly, ID),
        Combiner(Combiner), Initializer(Initializer), Ctor(Ctor), Dtor(Dtor) {}
  StringRef getNameSuffix() const override { return "udr"; }
  Function *getCombiner() const { return Combiner; }
  Function *getInitializer() const { return Initializer; }
  Function *getCtor() const { return Ctor; }
  Function *getDtor() const { return Dtor; }
  static bool classof(const VPLoopEntity *E) {
    return E->getID() == UserDefinedReductionID || E->getID() == UserDefinedScanReductionID;
  }

private:
  Function *Combiner, *Initializer, *Ctor, *Dtor;
};

class VPUserDefinedScanReduction : public VPUserDefinedReduction {
public:
  template <typename... ArgTs>
  VPUserDefinedScanReduction(std::optional<InscanReductionKind> Scan, ArgTs &&...Args)
      : VPUserDefinedReduction(std::forward<ArgTs>(Args)..., UserDefinedScanReductionID),
        Scan(Scan) {}
  StringRef getNameSuffix() const override { return "uds"; }
  std::optional<InscanReductionKind> getInscanKind() const { return Scan; }
  static bool classof(const VPLoopEntity *E) {
    return E->getID() == UserDefinedScanReductionID;
  }

private:
  std::optional<InscanReductionKind> Scan;
};

class VPInduction : public VPLoopEntity {
public:
  using InductionKind = InductionDescriptor::InductionKind;

  VPInduction(VPValue *Start, InductionKind Kind, VPValue *Step, int StepMultiplier,
              Type *StepType, const SCEV *StepSCEV, VPValue *StartConst, VPValue *EndConst,
              VPInstruction *Update, unsigned BinOpcode, VPEntityAliasMap Aliases,
              bool IsMemOnly)
      : VPLoopEntity(InductionID, IsMemOnly, std::move(Aliases)), Kind(Kind), Start(Start),
        Update(Update), Step(Step), StepMultiplier(StepMultiplier), StepType(StepType),
        StepSCEV(StepSCEV), StartConst(StartConst), EndConst(EndConst), BinOpcode(BinOpcode) {}

  Type *getAllocatedType() const override;
  InductionKind getKind() const { return Kind; }
  VPValue *getStartValue() const { return Start; }
  VPInstruction *getInductionBinOp() const { return Update; }
  void setInductionBinOp(VPInstruction *U) { Update = U; }
  VPValue *getStep() const { return Step; }
  int getStepMultiplier() const { return StepMultiplier; }
  Type *getStepType() const { return StepType; }
  const SCEV *getStepSCEV() const { return StepSCEV; }
  VPValue *getStartConst() const { return StartConst; }
  VPValue *getEndConst() const { return EndConst; }
  /// The induction's opcode; 0 means the update instruction's.
  unsigned getInductionOpcode() const { return BinOpcode; }
  bool needCloseForm() const { return NeedsCloseForm; }
  void setNeedCloseForm(bool B) { NeedsCloseForm = B; }
  bool isIV() const { return IsIV; }
  void setIsIV(bool B) { IsIV = B; }

  static bool classof(const VPLoopEntity *E) { return E->getID() == InductionID; }

private:
  InductionKind Kind;
  VPValue *Start;
  VPInstruction *Update;
  VPValue *Step;
  int StepMultiplier;
  Type *StepType;
  const SCEV *StepSCEV;
  VPValue *StartConst;
  VPValue *EndConst;
  unsigned BinOpcode;
  bool NeedsCloseForm = false;
  bool IsIV = false;
};

class VPPrivate : public VPLoopEntity {
public:
  enum class PrivateKind : unsigned { NonLast = 0, Last = 1, Conditional = 2 };
  enum class PrivateTag : unsigned {
    PTArray = 1,
    PTInMemory = 2,
    PTNonPod = 3,
    PTF90DV = 4,
  };

  /// Exit-instruction form.
  VPPrivate(VPInstruction *ExitInst, VPEntityAliasMap Aliases, PrivateKind Kind, bool Explicit,
            Type *AllocatedType, bool IsMemOnly, std::optional<unsigned> HIRIndex,
            unsigned char ID = PrivateID)
      : VPLoopEntity(ID, IsMemOnly, std::move(Aliases), HIRIndex), Kind(Kind),
        Explicit(Explicit), ExitInst(ExitInst), AllocatedType(AllocatedType) {}
  /// Tag form.
  VPPrivate(PrivateTag Tag, VPEntityAliasMap Aliases, PrivateKind Kind, bool Explicit,
            Type *AllocatedType, bool IsMemOnly, std::optional<unsigned> HIRIndex,
            unsigned char ID = PrivateID, bool IsF90 = false)
      : VPLoopEntity(ID, IsMemOnly, std::move(Aliases), HIRIndex), Kind(Kind),
        Explicit(Explicit), HasTag(true), Tag(Tag), AllocatedType(AllocatedType), IsF90(IsF90) {}

  Type *getAllocatedType() const override { return AllocatedType; }
  PrivateKind getKind() const { return Kind; }
  bool isExplicit() const { return Explicit; }
  bool hasTag() const { return HasTag; }
  /// Null for the tag form.
  VPInstruction *getExitInst() const { return HasTag ? nullptr : ExitInst; }
  std::optional<PrivateTag> getTag() const {
    return HasTag ? std::optional<PrivateTag>(Tag) : std::nullopt;
  }
  bool isF90() const { return IsF90; }
  bool isLast() const { return Kind != PrivateKind::NonLast; }
  bool isConditional() const { return Kind == PrivateKind::Conditional; }

  static bool classof(const VPLoopEntity *E) {
    return E->getID() >= PrivateID && E->getID() <= PrivateF90DVID;
  }

private:
  PrivateKind Kind;
  bool Explicit;
  bool HasTag = false;
  VPInstruction *ExitInst = nullptr;
  PrivateTag Tag = PrivateTag::PTInMemory;
  Type *AllocatedType;
  bool IsF90 = false;
};

class VPPrivateNonPOD : public VPPrivate {
public:
  VPPrivateNonPOD(VPEntityAliasMap Aliases, PrivateKind Kind, bool Explicit, Function *Ctor,
                  Function *Dtor, Function *CopyAssign, bool IsF90, Type *AllocatedType,
                  std::optional<unsigned> HIRIndex)
      : VPPrivate(PrivateTag::PTNonPod, std::move(Aliases), Kind, Explicit, AllocatedType, true,
                  HIRIndex, PrivateNonPODID, IsF90),
        Ctor(Ctor), Dtor(Dtor), CopyAssign(CopyAssign) {}
  Function *getCtor() const { return Ctor; }
  Function *getDtor() const { return Dtor; }
  Function *getCopyAssign() const { return CopyAssign; }
  static bool classof(const VPLoopEntity *E) { return E->getID() == PrivateNonPODID; }

private:
  Function *Ctor, *Dtor, *CopyAssign;
};

class VPPrivateF90DV : public VPPrivate {
public:
  VPPrivateF90DV(VPEntityAliasMap Aliases, PrivateKind Kind, bool Explicit, Type *AllocatedType,
                 bool IsMemOnly, Type *ElementType, std::optional<unsigned> HIRIndex)
      : VPPrivate(PrivateTag::PTF90DV, std::move(Aliases), Kind, Explicit, AllocatedType,
                  IsMemOnly, HIRIndex, PrivateF90DVID, true),
        ElementType(ElementType) {}
  Type *getDopeVectorElementType() const { return ElementType; }
  static bool classof(const VPLoopEntity *E) { return E->getID() == PrivateF90DVID; }

private:
  Type *ElementType;
};

/// Stores and loads through a pointer advanced by a sum of increments.
class VPCompressExpandIdiom : public VPLoopEntity {
public:
  VPCompressExpandIdiom(VPPHINode *RecurrentPhi, VPValue *LiveIn, VPPHINode *LiveOut,
                        int64_t TotalStride, ArrayRef<VPInstruction *> Increments,
                        ArrayRef<VPLoadStoreInst *> Stores, ArrayRef<VPLoadStoreInst *> Loads,
                        ArrayRef<VPInstruction *> Indices);
  Type *getAllocatedType() const override;
  VPPHINode *getRecurrentPhi() const { return RecurrentPhi; }
  VPValue *getLiveIn() const { return LiveIn; }
  VPPHINode *getLiveOut() const { return LiveOut; }
  int64_t getTotalStride() const { return TotalStride; }
  ArrayRef<VPInstruction *> getIncrements() const { return Increments.getArrayRef(); }
  ArrayRef<VPLoadStoreInst *> getStores() const { return Stores; }
  ArrayRef<VPLoadStoreInst *> getLoads() const { return Loads; }
  ArrayRef<VPInstruction *> getIndices() const { return Indices.getArrayRef(); }
  static bool classof(const VPLoopEntity *E) { return E->getID() == CompressExpandID; }

private:
  VPPHINode *RecurrentPhi;
  VPValue *LiveIn;
  VPPHINode *LiveOut;
  int64_t TotalStride;
  VPValue *LoweredInit = nullptr;
  VPValue *LoweredFinal = nullptr;
  SetVector<VPInstruction *, SmallVector<VPInstruction *, 4>> Increments;
  SmallVector<VPLoadStoreInst *, 4> Stores;
  SmallVector<VPLoadStoreInst *, 4> Loads;
  SetVector<VPInstruction *, SmallVector<VPInstruction *, 4>> Indices;
};

/// The memory an entity was imported with.
struct VPLoopEntityMemoryDescriptor {
  VPLoopEntity *Entity;
  VPValue *Memory;
  /// Set when the entity needs no private memory.
  bool NoPrivateMemory = false;
};

class VPAllocatePrivate;

class VPLoopEntityList {
public:
  /// What `insertVPInstructions` did.
  enum class LoweringResult {
    Lowered,
    /// The loop has no unique exit block and early-exit loops are off.
    NoUniqueExit,
    /// An entity of a form lowering does not build; nothing was changed.
    UnsupportedEntity,
  };

  enum ImportError : uint32_t {
    None = 0,
    LiveOutMemoryMismatch = 1,
    LinearStepOverflow = 2,
    Reserved3 = 3,
    InvalidCompressExpand = 4,
  };

  VPLoopEntityList(VPlanVector &Plan, const VPLoop &Loop) : Plan(Plan), Loop(Loop) {}
  VPLoopEntityList(const VPLoopEntityList &) = delete;
  VPLoopEntityList &operator=(const VPLoopEntityList &) = delete;
  ~VPLoopEntityList();

  VPlanVector &getPlan() const { return Plan; }
  const VPLoop &getLoop() const { return Loop; }
  ImportError getImportingError() const { return Error; }
  void setImportingError(ImportError E) { Error = E; }
  static std::string getImportErrorStr(ImportError E);

  VPReduction *addReduction(VPInstruction *Linked, VPValue *Start, VPInstruction *Exit,
                            RecurKind Kind, FastMathFlags FMF, Type *RecurType, bool Signed,
                            VPEntityAliasMap Aliases, std::optional<InscanReductionKind> Scan,
                            Type *F90DVElementType, bool IsComplex, bool FurtherFlag,
                            std::optional<unsigned> HIRIndex, VPValue *Memory, bool IsMemOnly);
  VPIndexReduction *addIndexReduction(VPInstruction *Linked, const VPReduction *Parent,
                                      VPValue *Start, VPInstruction *Exit, Type *RecurType,
                                      bool Signed, VPEntityAliasMap Aliases, bool ForLast,
                                      bool IsLinearIndex, std::optional<unsigned> HIRIndex,
                                      VPValue *Memory, bool IsMemOnly);
  VPLoopEntity *addUserDefinedReduction(Function *Combiner, Function *Initializer,
                                        Function *Ctor, Function *Dtor, VPValue *Start,
                                        FastMathFlags FMF, Type *RecurType, bool Signed,
                                        VPEntityAliasMap Aliases, VPValue *Memory,
                                        bool IsMemOnly, std::optional<InscanReductionKind> Scan,
                                        std::optional<unsigned> HIRIndex);
  VPLoopEntity *addInduction(VPInstruction *Linked, VPValue *Start, Type *InductionType,
                             VPInduction::InductionKind Kind, VPValue *Step, int StepMultiplier,
                             Type *StepType, const SCEV *StepSCEV, VPValue *StartConst,
                             VPValue *EndConst, VPInstruction *Update, unsigned BinOpcode,
                             VPEntityAliasMap Aliases, VPValue *Memory, bool IsMemOnly);
  VPPrivate *addPrivate(VPInstruction *ExitInst, VPEntityAliasMap Aliases,
                        VPPrivate::PrivateKind Kind, bool Explicit, Type *AllocatedType,
                        VPValue *Memory, bool IsMemOnly, std::optional<unsigned> HIRIndex);
  VPPrivate *addPrivate(VPPrivate::PrivateTag Tag, VPEntityAliasMap Aliases,
                        VPPrivate::PrivateKind Kind, bool Explicit, Type *AllocatedType,
                        VPValue *Memory, bool IsMemOnly, std::optional<unsigned> HIRIndex);
  VPPrivateNonPOD *addNonPODPrivate(VPEntityAliasMap Aliases, VPPrivate::PrivateKind Kind,
                                    bool Explicit, Function *Ctor, Function *Dtor,
                                    Function *CopyAssign, bool IsF90, Type *AllocatedType,
                                    VPValue *Memory, std::optional<unsigned> HIRIndex);
  VPPrivateF90DV *addF90DVPrivate(VPEntityAliasMap Aliases, VPPrivate::PrivateKind Kind,
                                  bool Explicit, Type *AllocatedType, VPValue *Memory,
                                  bool IsMemOnly, Type *ElementType,
                                  std::optional<unsigned> HIRIndex);
  VPCompressExpandIdiom *addCompressExpandIdiom(VPPHINode *RecurrentPhi, VPValue *LiveIn,
                                                VPPHINode *LiveOut, int64_t TotalStride,
                                                ArrayRef<VPInstruction *> Increments,
                                                ArrayRef<VPLoadStoreInst *> Stores,
                                                ArrayRef<VPLoadStoreInst *> Loads,
                                                ArrayRef<VPInstruction *> Indices);

  /// Links `V` to `E` in the map of `E`'s family (the last link wins there)
  /// and in `E`'s own set; nothing for null values and plan constants.
  void linkValue(VPLoopEntity *E, VPValue *V);
  /// Maps `Memory` to `E`'s descriptor, made with `Memory` on first call.
  void createMemDescFor(VPLoopEntity *E, VPValue *Memory);

  const VPReduction *getReduction(const VPValue *V) const { return ReductionMap.lookup(V); }
  const VPInduction *getInduction(const VPValue *V) const { return InductionMap.lookup(V); }
  const VPPrivate *getPrivate(const VPValue *V) const { return PrivateMap.lookup(V); }
  const VPCompressExpandIdiom *getCompressExpandIdiom(const VPValue *V) const {
    return CompressExpandMap.lookup(V);
  }
  VPLoopEntityMemoryDescriptor *getMemoryDescriptor(const VPLoopEntity *E) const;
  VPLoopEntityMemoryDescriptor *getMemoryDescriptor(const VPValue *Memory) const {
    return MemoryMap.lookup(Memory);
  }
  bool isReductionPhi(const VPPHINode *P) const;
  /// The first linked value that is a PHI in the loop header.
  VPPHINode *getRecurrentVPHINode(const VPLoopEntity &E) const;
  /// The induction reached first from the latch comparison's operands,
  /// last operand first.
  const VPInduction *getLoopInduction() const;
  const VPIndexReduction *getLinearIndex(const VPReduction *R) const {
    return LinearIndices.lookup(R);
  }

  void addDuplicateInductionPHIs(VPValue *Duplicate, VPValue *Kept) {
    DuplicateInductionPHIs.emplace_back(Duplicate, Kept);
  }
  ArrayRef<std::pair<VPValue *, VPValue *>> getDuplicateInductionPHIs() const {
    return DuplicateInductionPHIs;
  }
  /// Replaces each recorded duplicate by its kept value in the loop.
  void replaceDuplicateInductionPHIs();

  /// Registers the live-out values that no entity delivers as last privates.
  void analyzeImplicitLastPrivates();
  /// Whether the min/max reduction `R` keeps the later of two equal values.
  bool isMinMaxLastItem(const VPReduction &R) const;

  bool hasReductions() const { return !Reductions.empty(); }
  auto reductions() const { return make_pointee_range(Reductions); }
  auto inductions() const { return make_pointee_range(Inductions); }
  auto privates() const { return make_pointee_range(Privates); }
  auto compressExpandIdioms() const { return make_pointee_range(CompressExpandIdioms); }
  bool needsStackSaveRestore() const { return StackSaveRestore; }

  /// Makes every entity explicit in the plan: private memory and inits in
  /// the preheader, finals before the exit block's branch. Changes nothing
  /// unless the result is `Lowered`; `Unsupported` names the first entity
  /// that cannot be lowered.
  LoweringResult insertVPInstructions(VPBuilder &Builder,
                                      const VPLoopEntity **Unsupported = nullptr);
  /// The allocation of `E`'s private memory at the top of `Block`, or null
  /// when `E` needs none; `OrigMem` receives the original memory.
  VPAllocatePrivate *createPrivateMemory(VPLoopEntity &E, VPBuilder &Builder, VPValue *&OrigMem,
                                         VPBasicBlock *Block);
  void processInitValue(VPLoopEntity &E, VPValue *OrigMem, VPValue *PrivateMem,
                        VPBuilder &Builder, VPInstruction &Init, VPValue *Start,
                        bool SkipStore = false);
  void processFinalValue(VPLoopEntity &E, VPValue *OrigMem, VPBuilder &Builder,
                         VPInstruction &Final, VPValue *ExitValue);
  void insertEntityMemoryAliases(VPLoopEntity &E, VPBasicBlock *Preheader,
                                 SmallPtrSetImpl<Instruction *> &Placed, VPBuilder &Builder);
  void replaceUsesOfExtDefWithMemoryAliases(VPLoopEntity &E, VPBasicBlock *Preheader,
                                            const SmallPtrSetImpl<Instruction *> &Placed);
  VPValue *getReductionIdentity(const VPReduction &R) const;
  /// The first user of the update that is a PHI in the loop with a live-in
  /// or constant operand.
  VPInstruction *findInductionStartPhi(const VPInduction &I) const;
  /// The update if it is live-out, else the first linked live-out
  /// instruction.
  VPInstruction *getInductionLoopExitInstr(const VPInduction &I) const;
  void setNeedsStackSaveRestore(bool B = true) { StackSaveRestore = B; }

private:
  void insertReductionVPInstructions(VPBuilder &Builder, VPBasicBlock *Preheader,
                                     VPBasicBlock *ExitBlock);
  void insertOneReductionVPInstructions(VPReduction &R, VPBuilder &Builder,
                                        VPBasicBlock *ExitBlock, VPBasicBlock *Preheader);
  void insertInductionVPInstructions(VPBuilder &Builder, VPBasicBlock *Preheader,
                                     VPBasicBlock *ExitBlock);
  void createInductionCloseForm(VPInduction &I, VPBuilder &Builder, VPInstruction &Init,
                                VPInstruction &InitStep, VPValue *PrivateMem);
  void assignDebugLocToInductionPhis(const VPInduction &I);
  void insertPrivateVPInstructions(VPBuilder &Builder, VPBasicBlock *Preheader,
                                   VPBasicBlock *ExitBlock);
  /// Pairs the conditional last private `Priv` with the main induction's
  /// value in the iteration of its latest assignment (-1 before any) and
  /// places its final, which takes the lane with the largest index.
  void insertConditionalLastPrivateInst(VPPrivate &Priv, VPBuilder &Builder,
                                        VPBasicBlock *Preheader, VPBasicBlock *ExitBlock,
                                        VPAllocatePrivate *PrivateMem, VPValue *OrigMem);
  /// Rewrites the in-scan reductions `Scans` of the loop at its scan
  /// separator, which it removes: the input phase of every iteration
  /// starts from the identity, and the scan phase reads the lanes' running
  /// values, carried from one vector iteration to the next.
  void insertRunningInscanReductionInstrs(ArrayRef<VPReduction *> Scans, VPBuilder &Builder);
  /// The running value of `R` where the builder stands, the end of the
  /// input phase.
  void processRunningInscanReduction(VPInscanReduction &R, VPBuilder &Builder);
  /// Makes every index reduction that is not linear refer to the linear
  /// index reduction of its min/max reduction, building that one when the
  /// loop has none.
  void identifyMinMaxLinearIdxs();
  /// Builds and registers the linear index of the parent of `R`, a
  /// non-linear index reduction: the main induction's value in the
  /// iteration that last changed the min/max value.
  VPIndexReduction *createLinearIndexReduction(VPIndexReduction &R, const VPDominatorTree &DT);
  /// The linear index carried along the predicated update of `R` from its
  /// select through new PHIs at each join, to a block that dominates the
  /// latch; that PHI, or null.
  VPPHINode *createMaskedLinearIndexReduction(VPIndexReduction &R, const VPDominatorTree &DT,
                                              VPPHINode *N, VPPHINode *P, VPInstruction *E);
  /// Whether lowering can build the final of the index reduction `R` (and
  /// its linear index when the loop has none).
  bool canLowerIndexReduction(const VPIndexReduction &R) const;
  /// The running user-defined scan of `R` where the builder stands, the end
  /// of the input phase: each iteration's lanes start from a copy made by
  /// the constructor and the initializer, and the original variable
  /// carries the scan.
  void processRunningUDS(VPUserDefinedScanReduction &R, VPBuilder &Builder);
  /// Whether `processRunningUDS` can lower `R`: one object in memory,
  /// reached in the loop by its input and scan phases only, with functions
  /// that take pointers and an initializer.
  bool canLowerUserDefinedScan(const VPUserDefinedScanReduction &R) const;
  /// Whether the in-scan reduction `R` can be lowered: a scalar variable
  /// kept in memory, updated only by its input phase with the reduction's
  /// own operation, read by its scan phase, in a loop with one separator.
  bool canLowerInscanReduction(const VPReduction &R) const;
  /// Makes each lane's copy of the user-defined reduction `R` with its
  /// constructor and initializer in the preheader, and folds the copies
  /// into the original with its combiner after the loop.
  void insertUDRVPInstructions(VPUserDefinedReduction &R, VPBuilder &Builder,
                               VPBasicBlock *ExitBlock, VPBasicBlock *Preheader);
  /// Fills every lane's copy of the array reduction `R` with its identity
  /// in the preheader and combines the copies element by element into the
  /// original after the loop.
  void insertArrayRedVPInstructions(VPReduction &R, VPBuilder &Builder, VPBasicBlock *ExitBlock,
                                    VPBasicBlock *Preheader);
  /// The identity each element of the array reduction `R` starts from;
  /// null when `insertArrayRedVPInstructions` cannot lower `R`.
  VPConstant *getArrayReductionIdentity(const VPReduction &R) const;
  /// Whether `R`, a complex reduction, is a sum of a pair of floating-point
  /// values in memory that the loop only adds to.
  bool canLowerComplexReduction(const VPReduction &R) const;
  /// Whether the loop reaches the array of `R` only to update elements by
  /// the reduction's own operation: a load, the operation, a store back.
  bool isArrayReductionUpdatedByItsOperation(const VPReduction &R) const;
  /// The same for the data of the dope-vector reduction `R`, reached
  /// through the data addresses the loop reads from the dope vector, which
  /// the loop does not write.
  bool isF90DVReductionUpdatedByItsOperation(const VPF90DVReduction &R) const;
  /// Whether every access the loop makes through `Roots` and GEPs of them
  /// is a load whose only users update it by `K` and store it back to its
  /// address, or such a store.
  bool areElementsUpdatedByOperation(ArrayRef<VPValue *> Roots, RecurKind K) const;
  /// Gives every lane's copy of the dope-vector reduction `R` its own data,
  /// filled with the identity, in the preheader, and combines the lanes'
  /// data element by element into the original's after the loop.
  void insertF90DVRedVPInstructions(VPF90DVReduction &R, VPBuilder &Builder,
                                    VPBasicBlock *ExitBlock, VPBasicBlock *Preheader);
  /// Copies the original dope vector `OrigDV` into every lane's `PrivateDV`
  /// by the run-time's call and requests the lanes' data buffers; returns
  /// the call, whose result is the data's size in bytes.
  VPValue *insertF90DVPrivateInit(VPBuilder &Builder, VPValue *PrivateDV, VPValue *OrigDV,
                                  Type *ElementType);
  /// Whether a dope-vector entity `E` of data elements `ElementType` can be
  /// lowered: its memory is a pointer and its elements have a size.
  bool canLowerF90DVEntity(const VPLoopEntity &E, Type *ElementType) const;
  /// Brackets the loop by a stack save at the top of the preheader and the
  /// matching restore before the exit block's branch, so that the data
  /// buffers of dope-vector copies are released after the loop.
  void insertStackSaveRestore(VPBuilder &Builder, VPBasicBlock *Preheader,
                              VPBasicBlock *ExitBlock);
  /// Whether `insertUDRVPInstructions` can lower `R`.
  bool canLowerUserDefinedReduction(const VPUserDefinedReduction &R) const;
  /// Whether `insertConditionalLastPrivateInst` can lower `Priv`.
  bool canLowerConditionalLastPrivate(const VPPrivate &Priv) const;
  /// The first entity lowering cannot build, or null.
  const VPLoopEntity *findUnsupportedEntity() const;

  template <typename EntityT> EntityT *appendReduction(std::unique_ptr<EntityT> R);
  template <typename EntityT> EntityT *appendPrivate(std::unique_ptr<EntityT> P);

  VPlanVector &Plan;
  const VPLoop &Loop;
  ImportError Error = None;
  SmallVector<std::unique_ptr<VPReduction>, 4> Reductions;
  SmallVector<std::unique_ptr<VPInduction>, 4> Inductions;
  SmallVector<std::unique_ptr<VPPrivate>, 4> Privates;
  SmallVector<std::unique_ptr<VPCompressExpandIdiom>, 4> CompressExpandIdioms;
  DenseMap<const VPValue *, const VPReduction *> ReductionMap;
  DenseMap<const VPValue *, const VPInduction *> InductionMap;
  DenseMap<const VPValue *, const VPPrivate *> PrivateMap;
  DenseMap<const VPValue *, const VPCompressExpandIdiom *> CompressExpandMap;
  DenseMap<const VPLoopEntity *, std::unique_ptr<VPLoopEntityMemoryDescriptor>> MemoryDescriptors;
  DenseMap<const VPValue *, VPLoopEntityMemoryDescriptor *> MemoryMap;
  DenseMap<const VPReduction *, VPIndexReduction *> LinearIndices;
  SmallVector<std::pair<VPValue *, VPValue *>, 4> DuplicateInductionPHIs;
  bool StackSaveRestore = false;
};

// Helpers shared by the entity import and the entity lowering.

/// The value an implicit last private is linked to, and its kind; none when
/// `I` is not a last private.
std::optional<std::pair<VPValue *, VPPrivate::PrivateKind>>
getPrivateKind(VPInstruction *I, const VPLoopEntityList &List);
/// Whether a store into `V` (also through a GEP or a subscript) or a call
/// in `L` uses it; `Aliases` lead from alias copies to their outside values.
bool isUsedByInLoopCallOrStore(VPValue *V, const VPLoop &L, const VPEntityAliasMap &Aliases);
/// The address operand of loads, stores, GEPs and subscripts; null else.
VPValue *getPointerOperand(const VPInstruction &I);
/// `V` with bit casts, address-space casts and dimensionless subscripts
/// stripped.
VPValue *getPtrThroughCast(VPValue *V);
/// The first operand of `I` defined outside `L` or constant.
VPValue *getLiveInOrConstOperand(const VPInstruction &I, const VPLoop &L);
/// A lifetime start or end call on the private memory `M` of the alloca `A`
/// in `Block`; nothing unless the alloca's size is a known constant.
void createLifetimeMarker(VPBuilder &Builder, VPlanVector &Plan, VPBasicBlock *Block,
                          VPValue *M, const AllocaInst *A, Intrinsic::ID ID);

/// The entity list in a readable form, for the initial-plan printer.
void printLoopEntities(raw_ostream &OS, const VPLoopEntityList &List);

} // namespace vpo
} // namespace llvm

#endif // ZEMYX_VPO_VECTORIZER_VPLOOPENTITIES_H
