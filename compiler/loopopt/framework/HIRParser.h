//===- HIRParser.h - Operands, bounds and predicates of HIR -----*- C++ -*-===//
//
// The parser gives the node tree that construction leaves its operands:
// every instruction gets references, every loop with a computable count
// becomes `DO i = 0, UB, 1`, conditions become predicate lists and every
// value becomes a canonical expression over induction variables and blobs.
//
// It runs once per build of HIR, after scalar symbase assignment. Phase 1
// walks each region top-down and parses what must be kept (memory accesses,
// calls with side effects, region live-outs); everything else is deferred
// and parsed in phase 2 only when a kept reference uses its result. What
// nothing needs is erased.
//
// A memory reference takes the dimensions of the chain of address
// computations behind its pointer, merged level by level up to the first
// one that cannot be merged, whose pointer is the reference's base. A
// loop-header phi that steps through memory becomes an index in its loop's
// induction variable; any other pointer gives a single-element reference.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_HIRPARSER_H
#define ZEMYX_LOOPOPT_HIRPARSER_H

#include "HLPredicate.h"

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

namespace llvm {

class DominatorTree;
class Instruction;
class IntegerType;
class Loop;
class LoopInfo;
class PHINode;
class SCEV;
class SCEVAddRecExpr;
class SCEVMulExpr;
class SCEVUnknown;
class Type;
class User;
class Value;

namespace loopopt {

class CanonExpr;
class HIRBlobTable;
class HIRCreation;
class HIRFramework;
class HIRLoopFormation;
class HIRRegionIdentification;
class HIRScalarSymbaseAssignment;
class HLIf;
class HLInst;
class HLLoop;
class HLNode;
class HLNodeUtils;
class HLRegion;
class HLSwitch;
class RegDDRef;
class ScopedScalarEvolution;

/// One dimension of one array level of an address computation.
struct HIRDimInfo {
  Type *DimType = nullptr;
  Type *ElementType = nullptr;
  Value *Stride = nullptr;
  bool IsExact = true;
  bool StrideMayBeZero = false;
  bool StrideReversed = false;
  SmallVector<Value *, 4> Indices;
  SmallVector<Value *, 4> Lowers;
  bool HasOnlyZeroIndex = false;
  uint32_t NumElements = 0;

  /// Adds the pair (index, lower); a null lower is the zero of the index's
  /// type. Zero differences are dropped once the dimension holds a pair.
  void addIndex(Value *Index, Value *Lower);
};

/// One array level: the dimensions numbered from 0 (fastest varying) and
/// the structure fields selected after its lowest dimension.
struct HIRArrayInfo {
  unsigned MinDim = ~0u;
  SmallVector<HIRDimInfo, 4> Dims;
  SmallVector<unsigned, 4> StructOffsets;

  HIRDimInfo &getOrCreate(unsigned Dim);
  /// The highest dimension number present (the last entry of `Dims`).
  unsigned getHighestDim() const { return Dims.size() - 1; }
  HIRDimInfo &getHighest() { return Dims.back(); }
  const HIRDimInfo &getHighest() const { return Dims.back(); }
};

/// The sum of `Vals` when every one is an integer constant fitting int64;
/// an empty list gives 0.
std::optional<int64_t> getTotalConstantVal(ArrayRef<Value *> Vals);

class HIRParser {
public:
  /// The array levels of the chain of address computations ending at one
  /// address operator, from the base pointer's level (front) to the most
  /// deeply nested structure field (back). The instructions it creates are
  /// never inserted and are deleted with it.
  class GEPChain {
  public:
    GEPChain(HIRParser &P, const User *Op);
    GEPChain(const GEPChain &) = delete;
    GEPChain &operator=(const GEPChain &) = delete;
    ~GEPChain();

    /// Merges the levels of `P`, the operator producing the chain's base
    /// pointer; false (nothing changed) when they do not fit.
    bool extend(HIRParser &Parser, const User *P);
    bool isCompatible(const HIRArrayInfo &B, const User *P) const;

    const User *BaseGEP = nullptr;
    IntegerType *IndexType = nullptr;
    SmallVector<HIRArrayInfo, 2> Arrays;
    SmallVector<Instruction *, 1> CreatedGEPs;
  };

  HIRParser(HIRFramework &HIRF, DominatorTree &DT, LoopInfo &LI, HIRRegionIdentification &RI,
            ArrayRef<HLRegion *> Regions, HIRCreation &Creation, HIRLoopFormation &LoopFormation,
            HIRScalarSymbaseAssignment &ScalarSA, HLNodeUtils &HNU);
  HIRParser(const HIRParser &) = delete;
  HIRParser &operator=(const HIRParser &) = delete;
  ~HIRParser();

  /// Parses every region in order, then frees the temporary instructions.
  void run();
  bool isParsed() const { return Parsed; }

  // Expressions.

  /// The canonical expression of `V` at the place of use (never fails: a
  /// value that cannot be expressed is its own single blob). `Ty` forces the
  /// expression's type; `IsTop` false makes every cast and division a blob.
  CanonExpr *parse(const Value *V, unsigned Level, bool IsTop = true, IntegerType *Ty = nullptr);
  /// The single blob of `V` itself, in `Ty` (or V's type).
  CanonExpr *parseAsBlob(const Value *V, unsigned Level, IntegerType *Ty = nullptr);
  bool parseRecursive(const SCEV *S, CanonExpr *CE, unsigned Level, bool IsTop, bool UnderCast,
                      bool IndicateFailure);
  bool parseAddRec(const SCEVAddRecExpr *AR, CanonExpr *CE, unsigned Level,
                   bool IndicateFailure);
  bool parseAndMerge(const SCEV *S, CanonExpr *CE, unsigned Level);
  bool parseMul(const SCEVMulExpr *M, CanonExpr *CE, unsigned Level, bool IndicateFailure);
  bool parseBlob(const SCEV *S, CanonExpr *CE, unsigned Level, unsigned IVLevel,
                 bool IndicateFailure, bool ForceBlob);
  /// Splits a constant factor off a blob: S = Mult × Rest.
  bool breakConstantMultiplierAddOrMulBlob(const SCEV *S, bool HasDenominator, int64_t *Mult,
                                           const SCEV **Rest, bool IsTop);
  bool breakConstantMultiplierMulBlob(const SCEVMulExpr *M, bool HasDenominator, int64_t *Mult,
                                      const SCEV **Rest);
  /// The value of `AR` at the scope of the loop enclosing the current node,
  /// or null when that is `AR` itself.
  const SCEV *getSCEVAtScope(const SCEVAddRecExpr *AR);

  // Temps.

  unsigned getOrAssignSymbase(const Value *V, unsigned *Index = nullptr);
  const SCEV *processTempBlob(const SCEVUnknown *U, CanonExpr *CE, unsigned Level);
  unsigned processInstDefOrUse(const Instruction *I, const Value *Base, unsigned Symbase);
  void cacheTempBlobLevel(unsigned Index, unsigned Level, unsigned DefLevel);

  // References.

  RegDDRef *createRvalDDRef(const Instruction *I, unsigned OpNum, unsigned Level);
  RegDDRef *createLvalDDRef(HLInst *H, unsigned Level);
  RegDDRef *createScalarDDRef(const Value *V, unsigned Level, HLInst *DefInst = nullptr);
  RegDDRef *createUpperDDRef(const SCEV *Upper, unsigned Level, Type *IVType, const Loop *L);
  RegDDRef *createGEPDDRef(const Value *Ptr, unsigned Level, bool IsMemAccess, Type *AccessType);
  void populateBlobDDRefs(RegDDRef *Ref, unsigned Level);
  void addFakeRef(HLInst *H, const RegDDRef *Ref, bool IsRval, Type *ByValType);
  static void setSelfRefElementTypeAndStride(RegDDRef *Ref, Type *Ty);

  // Address computations.

  /// The array levels of one address operator (a `getelementptr` or a
  /// subscript call); a constant (1, 0) over an array of N becomes (0, N),
  /// analysed as a new instruction appended to `Created`. Strides are
  /// constants of `IndexType` (the operator's own index type when null).
  SmallVector<HIRArrayInfo, 2> parseGEPOp(const User *Op, SmallVectorImpl<Instruction *> &Created,
                                          IntegerType *IndexType = nullptr);
  bool isValidGEPOp(const User *Op, bool SkipMarkerCheck);
  /// A copy node whose instruction carries the "out.de.ssa" marker: the copy
  /// SSA deconstruction made of a value live out of its loop.
  static bool isLiveoutCopy(const HLInst *I);
  /// `Ptr`, or a zero-index address computation over the object `Ptr`
  /// designates that selects `AccessType` inside it.
  const Value *getZeroIndexGEPOrOrigPtr(const Value *Ptr, Type *AccessType);
  /// The pointer the chain of `Op` starts from.
  const Value *getBaseGEPPointerOperand(const User *Op);
  /// -1 for each array or vector index, the field number for a structure.
  static void populateOffsets(const User *Op, SmallVectorImpl<int64_t> &Offsets);
  /// The largest array dimension reachable from `Ptr` through phis and
  /// single-index address computations; 0 when none.
  static uint64_t getPossibleMaxPointerDimensionSize(const Value *Ptr, bool CountUnitTailArrays);

  // Delinearisation.

  /// Splits dimension 1 of every reference of a group addressing one array
  /// into the dimensions of a common parametric shape. On success `Out`
  /// receives one new reference per input, in order (the caller owns them)
  /// and `SizesOut` the dimension sizes; on failure nothing is built.
  bool delinearizeRefs(ArrayRef<const RegDDRef *> Refs, SmallVectorImpl<RegDDRef *> &Out,
                       SmallVectorImpl<const SCEV *> *SizesOut, bool AllowSExt, bool AllowZExt);
  /// `Strides` holds, per new dimension from the outermost, the element
  /// count one step of its subscript moves (null for the innermost).
  RegDDRef *delinearizeSingleRef(const RegDDRef *Ref, ArrayRef<const SCEV *> Strides,
                                 ArrayRef<const SCEV *> Sizes);
  /// Where a term with blob coefficient `BlobIndex` (1 when 0) goes: its
  /// dimension, constant coefficient and blob index (0 for none). No answer
  /// when the term spans more than one dimension.
  struct BlobPlacement {
    unsigned Dim = 0;
    int64_t Coeff = 0;
    unsigned BlobIndex = 0;
  };
  std::optional<BlobPlacement> delinearizeBlobIndex(Type *Ty, unsigned BlobIndex,
                                                    ArrayRef<const SCEV *> Sizes);

  // Nodes.

  void parseCompare(const Value *Cond, unsigned Level, SmallVectorImpl<HLPredicate> &Preds,
                    SmallVectorImpl<RegDDRef *> &Refs, bool AllowMultiple);
  bool isEssential(const Instruction *I) const;

  // Directives, noalias scope declarations and debug records.

  /// True when the node was consumed (erased or queued) and is not parsed.
  bool processedRemovableIntrinsic(HLInst *H);
  void parsedDebugRecords(const Instruction *I);
  bool processBlockLoopBeginDirective(HLInst *H);
  bool processPrefetchLoopBeginDirective(HLInst *H);

  /// The instruction standing for the node being parsed.
  const Instruction *getCurInst() const;
  HLNode *getCurNode() const { return CurNode; }
  HLRegion *getCurRegion() const { return CurRegion; }
  bool isParsingLval() const { return ParsingLval; }

  /// Every memory reference with the pointer it was built from.
  const DenseMap<const RegDDRef *, const Value *> &getMemRefPointers() const {
    return MemRefPointers;
  }

  ScopedScalarEvolution &getScopedSE() const { return SSE; }
  HIRBlobTable &getBlobTable() const;
  HIRScalarSymbaseAssignment &getScalarSA() const { return ScalarSA; }
  HIRRegionIdentification &getRegionIdentification() const { return RI; }
  DominatorTree &getDomTree() const { return DT; }
  /// The loop enclosing the current node (the node itself for a loop).
  HLLoop *getUseLoop() const;
  /// The loop lexically enclosing the current node (a zero-trip test lies
  /// outside its loop).
  HLLoop *getLexicalLoop() const;
  HLLoop *findHLLoop(const Loop *L) const;

private:
  class BlobProcessor;

  void parseRegion(HLRegion *Reg);
  void parseLoop(HLLoop *Lp);
  void parseIf(HLIf *If, HLLoop *ZttLoop);
  void postParse(HLIf *If);
  void parseSwitch(HLSwitch *S);
  void parseInst(HLInst *H, bool IsPhase1, unsigned Level);
  void phase1Parse(HLRegion *Reg);
  void phase2Parse();
  void applyLoopCountMetadata(HLLoop *Lp);
  void markDistributePoints();
  /// The first loop among the following siblings of `N`.
  static HLLoop *findNextLoop(HLNode *N);
  void addRequired(const RegDDRef *Ref);
  bool addConstantChecked(CanonExpr *CE, int64_t C);
  RegDDRef *createRegularGEPDDRef(const User *Op, unsigned Level, Type *AccessType);
  RegDDRef *createSingleElementGEPDDRef(const Value *Ptr, unsigned Level, Type *AccessType);
  RegDDRef *createPhiBaseGEPDDRef(const PHINode *Phi, const User *Op, unsigned Level,
                                  Type *AccessType);
  void populateRefDimensions(RegDDRef *Ref, const User *Op, unsigned Level, bool DeferMerge);
  const Value *getValidPhiBaseVal(const Value *V, Type *ElemType, const User **Out);
  void addPhiBaseGEPDimensions(const User *Op, const User *Out, RegDDRef *Ref, CanonExpr *Index,
                               CanonExpr *Stride, Type *PhiType, Type *ElemType, unsigned Level);
  CanonExpr *createHeaderPhiIndexCE(const PHINode *P, unsigned Level, Type **ElemType);
  /// The pointer operand of an address operator.
  static const Value *getPointerOperandOf(const User *Op);
  void addTrailingZeroDimsAndOffsets(RegDDRef *Ref, Type *ElemType, Type *AccessType,
                                     Type *IndexType);
  void mergeIndexCE(CanonExpr *Into, const CanonExpr *From);
  const Instruction *getInstOf(const HLNode *N) const;

  HIRFramework &HIRF;
  DominatorTree &DT;
  LoopInfo &LI;
  HIRRegionIdentification &RI;
  ScopedScalarEvolution &SSE;
  ArrayRef<HLRegion *> Regions;
  HIRCreation &Creation;
  HIRLoopFormation &LoopFormation;
  HIRScalarSymbaseAssignment &ScalarSA;
  HLNodeUtils &HNU;

  HLNode *CurNode = nullptr;
  HLRegion *CurRegion = nullptr;
  unsigned CurLevel = 0;
  bool Parsed = false;
  bool ParsingLval = false;

  std::map<unsigned, SmallVector<std::pair<HLInst *, unsigned>, 4>> DeferredInsts;
  DenseSet<unsigned> RequiredSymbases;
  /// Blob index to defined-at level for the reference being built.
  SmallVector<std::pair<unsigned, unsigned>, 8> TempBlobLevels;
  SmallVector<HLLoop *, 4> ZttLoopsToExtract;
  SmallVector<HLInst *, 4> DistributePoints;
  SmallVector<Instruction *, 4> CreatedInsts;
  /// Zero-index address computations by (object pointer, selected type),
  /// owned by `CreatedInsts`.
  DenseMap<std::pair<const Value *, Type *>, Instruction *> ZeroIndexGEPs;
  DenseMap<const RegDDRef *, const Value *> MemRefPointers;
};

} // namespace loopopt
} // namespace llvm

#endif
