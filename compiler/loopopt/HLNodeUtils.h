//===- HLNodeUtils.h - Owner and mutator of the HIR node tree ---*- C++ -*-===//
//
// One per function. It creates and deletes every node and makes every change
// of the tree, keeping parents, range separators, top-sort numbers, nesting
// levels and innermost flags consistent.
//
// Insertion numbers only the inserted nodes while the gap around them has
// room; otherwise the following nodes are renumbered up to the first one that
// is already consistent. Removal never renumbers. When a number would pass
// 2^32 - 1 the whole region is renumbered with a spacing that fits.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_LOOPOPT_HLNODEUTILS_H
#define ZEMYX_LOOPOPT_HLNODEUTILS_H

#include "HLGoto.h"
#include "HLIf.h"
#include "HLInst.h"
#include "HLLabel.h"
#include "HLLoop.h"
#include "HLRegion.h"
#include "HLSwitch.h"
#include "RegDDRef.h"

#include <llvm/ADT/DenseSet.h>
#include <llvm/ADT/SetVector.h>
#include <llvm/ADT/STLFunctionalExtras.h>

#include <llvm/IR/ValueHandle.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace llvm {

class APInt;
class AllocaInst;
class BinaryOperator;
class Function;
class FunctionCallee;
class FunctionType;
class LLVMContext;
class Loop;
class MDNode;
class Twine;
class UnaryInstruction;

namespace loopopt {

class HIRFramework;
class CanonExpr;
class HIRLoopStatistics;
class IRRegion;

class HLNodeUtils {
public:
  using iterator = HLNodeList::iterator;

  explicit HLNodeUtils(HIRFramework &FW);
  HLNodeUtils(const HLNodeUtils &) = delete;
  HLNodeUtils &operator=(const HLNodeUtils &) = delete;
  /// Deletes every node still registered.
  ~HLNodeUtils();

  HIRFramework &getHIRFramework() const { return FW; }
  LLVMContext &getContext() const;
  Function &getFunction() const;
  DDRefUtils &getDDRefUtils() const { return *DDRU; }
  CanonExprUtils &getCanonExprUtils() const;
  BlobUtils &getBlobUtils() const;
  void setDDRefUtils(DDRefUtils *U) { DDRU = U; }
  /// The regions created so far, in creation order.
  ArrayRef<HLRegion *> getHIRRange() const { return Regions; }
  bool isRegistered(const HLNode *N) const { return Nodes.contains(N); }
  unsigned getNumRegisteredNodes() const { return Nodes.size(); }

  /// Forgets the factories and the marker and erases every dummy
  /// instruction made so far; nodes stay. A new dummy builder inserts before
  /// the terminator of `F`'s entry block.
  void reset(Function &F);

  // Creation. Every node starts detached.
  HLRegion *createHLRegion(IRRegion &IRReg);
  HLLoop *createHLLoop();
  /// An unknown loop built from `L`, which the builder may turn known.
  HLLoop *createHLLoop(const Loop *L);
  /// A known loop DO Lower, Upper, Stride guarded by `Ztt` (may be null).
  HLLoop *createHLLoop(HLIf *Ztt, RegDDRef *Lower, RegDDRef *Upper, RegDDRef *Stride,
                       unsigned NumExits);
  HLLoop *createUnknownHLLoop();
  /// Lower 0, upper 0 (a placeholder), stride 1 of `IVType`, no Ztt.
  HLLoop *createUnknownHLLoop(Type *IVType, unsigned NumExits);
  /// An if whose one predicate is always true and has no operands yet.
  HLIf *createHLIf();
  HLIf *createHLIf(const HLPredicate &P, RegDDRef *LHS, RegDDRef *RHS);
  /// A switch of `NumCases` cases with no values yet.
  HLSwitch *createHLSwitch(unsigned NumCases);
  /// A switch of no cases on `Cond`.
  HLSwitch *createHLSwitch(RegDDRef *Cond);
  HLLabel *createHLLabel(BasicBlock *SrcBB);
  /// The name is not kept.
  HLLabel *createHLLabel(const Twine &Name);
  HLGoto *createHLGoto(BasicBlock *SrcBB, BasicBlock *TargetBB);
  HLGoto *createHLGoto(HLLabel *Target);

  // Instruction creation. Each instruction creator builds a dummy
  // instruction of the operation in the entry block, whose value operands
  // are undef placeholders, and wraps it in a new detached HLInst holding
  // the given references in its operand layout. A null Lval gets a new temp
  // whose value is the dummy itself. The references passed in are attached
  // to the new node. Dummies are erased when the node utilities are reset
  // or destroyed, so none outlives the HIR that names it.

  /// Wraps a real instruction, which is not taken for a dummy.
  HLInst *createHLInst(Instruction *I);
  /// Takes `I` for a dummy and wraps it with `Lval` or a new temp.
  HLInst *createLvalHLInst(Instruction *I, RegDDRef *Lval);
  HLInst *createNonLvalHLInst(Instruction *I);

  HLInst *createBinaryHLInstImpl(unsigned Opcode, RegDDRef *Op1, RegDDRef *Op2,
                                 const Twine &Name, RegDDRef *Lval, bool HasNUWOrExact,
                                 bool HasNSW, MDNode *FPMathTag);
  HLInst *createBinaryHLInst(unsigned Opcode, RegDDRef *Op1, RegDDRef *Op2, const Twine &Name,
                             RegDDRef *Lval = nullptr, const BinaryOperator *Orig = nullptr);
  HLInst *createOverflowingBinOp(unsigned Opcode, RegDDRef *Op1, RegDDRef *Op2, bool NUW,
                                 bool NSW, const Twine &Name, RegDDRef *Lval = nullptr);
  HLInst *createPossiblyExactBinOp(unsigned Opcode, RegDDRef *Op1, RegDDRef *Op2, bool Exact,
                                   const Twine &Name, RegDDRef *Lval = nullptr);
  HLInst *createFPMathBinOp(unsigned Opcode, RegDDRef *Op1, RegDDRef *Op2, FastMathFlags FMF,
                            const Twine &Name, RegDDRef *Lval = nullptr);
  HLInst *createAdd(RegDDRef *Op1, RegDDRef *Op2, const Twine &Name, RegDDRef *Lval = nullptr,
                    bool NUW = false, bool NSW = false);
  HLInst *createSub(RegDDRef *Op1, RegDDRef *Op2, const Twine &Name, RegDDRef *Lval = nullptr,
                    bool NUW = false, bool NSW = false);
  HLInst *createMul(RegDDRef *Op1, RegDDRef *Op2, const Twine &Name, RegDDRef *Lval = nullptr,
                    bool NUW = false, bool NSW = false);
  HLInst *createShl(RegDDRef *Op1, RegDDRef *Op2, const Twine &Name, RegDDRef *Lval = nullptr,
                    bool NUW = false, bool NSW = false);
  HLInst *createUDiv(RegDDRef *Op1, RegDDRef *Op2, const Twine &Name, RegDDRef *Lval = nullptr,
                     bool Exact = false);
  HLInst *createAShr(RegDDRef *Op1, RegDDRef *Op2, const Twine &Name, RegDDRef *Lval = nullptr,
                     bool Exact = false);
  HLInst *createURem(RegDDRef *Op1, RegDDRef *Op2, const Twine &Name, RegDDRef *Lval = nullptr);
  HLInst *createAnd(RegDDRef *Op1, RegDDRef *Op2, const Twine &Name, RegDDRef *Lval = nullptr);
  HLInst *createOr(RegDDRef *Op1, RegDDRef *Op2, const Twine &Name, RegDDRef *Lval = nullptr);
  HLInst *createXor(RegDDRef *Op1, RegDDRef *Op2, const Twine &Name, RegDDRef *Lval = nullptr);
  HLInst *createFSub(RegDDRef *Op1, RegDDRef *Op2, const Twine &Name, RegDDRef *Lval = nullptr,
                     MDNode *FPMathTag = nullptr);
  /// A xor with the constant -1.
  HLInst *createNot(RegDDRef *Rval, const Twine &Name, RegDDRef *Lval = nullptr);

  HLInst *createUnaryHLInstImpl(unsigned Opcode, RegDDRef *Rval, const Twine &Name,
                                RegDDRef *Lval, Type *DestTy, MDNode *FPMathTag);
  HLInst *createUnaryHLInst(unsigned Opcode, RegDDRef *Rval, const Twine &Name, RegDDRef *Lval,
                            Type *DestTy, const UnaryInstruction *Orig = nullptr);
  HLInst *createLoad(RegDDRef *Rval, const Twine &Name, RegDDRef *Lval = nullptr);
  /// `Lval` is the destination memref.
  HLInst *createStore(RegDDRef *Rval, const Twine &Name, RegDDRef *Lval);
  HLInst *createCastHLInst(Type *DestTy, unsigned Opcode, RegDDRef *Rval, const Twine &Name,
                           RegDDRef *Lval = nullptr);
  HLInst *createTrunc(Type *DestTy, RegDDRef *Rval, const Twine &Name, RegDDRef *Lval = nullptr);
  HLInst *createZExt(Type *DestTy, RegDDRef *Rval, const Twine &Name, RegDDRef *Lval = nullptr);
  HLInst *createSExt(Type *DestTy, RegDDRef *Rval, const Twine &Name, RegDDRef *Lval = nullptr);
  HLInst *createBitCast(Type *DestTy, RegDDRef *Rval, const Twine &Name,
                        RegDDRef *Lval = nullptr);
  HLInst *createPtrToInt(Type *DestTy, RegDDRef *Rval, const Twine &Name,
                         RegDDRef *Lval = nullptr);
  HLInst *createAddrSpaceCast(Type *DestTy, RegDDRef *Rval, const Twine &Name,
                              RegDDRef *Lval = nullptr);
  HLInst *createFreeze(RegDDRef *Rval, const Twine &Name, RegDDRef *Lval = nullptr);
  HLInst *createFNeg(RegDDRef *Rval, const Twine &Name, RegDDRef *Lval = nullptr,
                     MDNode *FPMathTag = nullptr, FastMathFlags FMF = FastMathFlags());
  /// The dummy compare carries a placeholder predicate; the node's is `P`.
  HLInst *createCmp(const HLPredicate &P, RegDDRef *Op1, RegDDRef *Op2, const Twine &Name,
                    RegDDRef *Lval = nullptr, FastMathFlags FMF = FastMathFlags());
  HLInst *createSelect(const HLPredicate &P, RegDDRef *PredOp1, RegDDRef *PredOp2,
                       RegDDRef *TrueVal, RegDDRef *FalseVal, const Twine &Name,
                       RegDDRef *Lval = nullptr, FastMathFlags FMF = FastMathFlags());
  /// (A <= B) ? A : B, selecting fresh clones of A and B.
  HLInst *createMin(RegDDRef *A, RegDDRef *B, RegDDRef *Lval, bool IsSigned, bool IsOrdered,
                    FastMathFlags FMF, const Twine &Name = "min");
  /// (A <= B) ? B : A, selecting fresh clones of B and A.
  HLInst *createMax(RegDDRef *A, RegDDRef *B, RegDDRef *Lval, bool IsSigned, bool IsOrdered,
                    FastMathFlags FMF, const Twine &Name = "max");
  HLInst *createCopyInst(RegDDRef *Rval, const Twine &Name, RegDDRef *Lval = nullptr);
  /// A self-blob reference of a new temp of `Ty`; no node.
  RegDDRef *createTemp(Type *Ty, const Twine &Name = "temp");
  HLInst *createAlloca(Type *Ty, RegDDRef *Count, const Twine &Name);
  HLInst *createExtractElementInst(RegDDRef *Vec, unsigned Idx, const Twine &Name,
                                   RegDDRef *Lval = nullptr);
  HLInst *createExtractElementInst(RegDDRef *Vec, RegDDRef *Idx, const Twine &Name,
                                   RegDDRef *Lval = nullptr);
  HLInst *createInsertElementInst(RegDDRef *Vec, RegDDRef *Elt, unsigned Idx, const Twine &Name,
                                  RegDDRef *Lval = nullptr);
  HLInst *createShuffleVectorInst(RegDDRef *V1, RegDDRef *V2, RegDDRef *Mask, const Twine &Name,
                                  RegDDRef *Lval = nullptr);
  HLInst *createExtractValueInst(RegDDRef *Agg, ArrayRef<unsigned> Idxs, const Twine &Name,
                                 RegDDRef *Lval = nullptr);
  HLInst *createInsertValueInst(RegDDRef *Agg, RegDDRef *Val, ArrayRef<unsigned> Idxs,
                                const Twine &Name, RegDDRef *Lval = nullptr);

  /// A call whose constant and metadata arguments stay real (intrinsics
  /// need them); the others are undef. The called pointer of an indirect
  /// call is the caller's to set.
  std::pair<HLInst *, CallInst *>
  createCallImpl(FunctionType *FTy, Value *Callee, ArrayRef<RegDDRef *> Args, const Twine &Name,
                 RegDDRef *Lval, ArrayRef<OperandBundleDef> Bundles,
                 ArrayRef<RegDDRef *> BundleRefs);
  std::pair<HLInst *, CallInst *> createCall(FunctionCallee Callee, ArrayRef<RegDDRef *> Args,
                                             const Twine &Name = "", RegDDRef *Lval = nullptr,
                                             ArrayRef<OperandBundleDef> Bundles = {},
                                             ArrayRef<RegDDRef *> BundleRefs = {},
                                             FastMathFlags FMF = FastMathFlags());
  std::pair<HLInst *, CallInst *> createCall(FunctionType *FTy, Value *Callee,
                                             ArrayRef<RegDDRef *> Args, const Twine &Name = "",
                                             RegDDRef *Lval = nullptr,
                                             ArrayRef<OperandBundleDef> Bundles = {},
                                             ArrayRef<RegDDRef *> BundleRefs = {},
                                             FastMathFlags FMF = FastMathFlags());
  HLInst *createMemcpy(RegDDRef *Dst, RegDDRef *Src, RegDDRef *Size);
  HLInst *createMemset(RegDDRef *Dst, RegDDRef *Val, RegDDRef *Size);
  HLInst *createPrefetch(RegDDRef *Addr, RegDDRef *RW, RegDDRef *Locality, RegDDRef *CacheType);
  HLInst *createStacksave(const DebugLoc &Loc);
  HLInst *createStackrestore(RegDDRef *Ptr);
  HLInst *createNoAliasScopeDeclInst(RegDDRef *ScopeList);
  std::pair<HLInst *, CallInst *> createVectorInsert(RegDDRef *Vec, RegDDRef *SubVec,
                                                     unsigned Idx, const Twine &Name,
                                                     RegDDRef *Lval = nullptr);
  HLInst *createFPMinMaxVectorReduce(RegDDRef *Vec, unsigned IntrinsicID, bool NoNaNs,
                                     RegDDRef *Lval = nullptr);

  /// Gives `Ref` a new temp (a copy dummy under a fresh symbase); returns
  /// the new blob index. The caller makes `Ref` consistent.
  unsigned createAndReplaceTemp(RegDDRef *Ref, const Twine &Name);
  /// A real alloca before every dummy, live into `Region`; returns its blob
  /// index.
  unsigned createAlloca(Type *Ty, HLRegion *Region, const Twine &Name);
  /// The `llvm.ssa.copy` dummy of undef of `Ty`.
  Instruction *createCopyInstImpl(Type *Ty, const Twine &Name);

  Instruction *getFirstDummyInst() const { return FirstDummyInst; }
  Instruction *getLastDummyInst() const { return LastDummyInst; }
  /// Erases the dummies now, for a client done with the HIR that names them.
  void eraseDummyInsts() { eraseDummies(); }

  /// Deletes a detached node; its descendants are not touched.
  void destroy(HLNode *N);

  // Insertion of a detached node, or of all nodes of a free-standing list.
  void insertBefore(HLNode *Pos, HLNode *N);
  void insertBefore(HLNode *Pos, HLNodeList *L);
  void insertAfter(HLNode *Pos, HLNode *N);
  void insertAfter(HLNode *Pos, HLNodeList *L);
  void insertAsFirstChild(HLRegion *Reg, HLNode *N);
  void insertAsLastChild(HLRegion *Reg, HLNode *N);
  /// These four also accept a region, taken as its body front or end.
  void insertAsFirstChild(HLNode *Loop, HLNode *N);
  void insertAsLastChild(HLNode *Loop, HLNode *N);
  void insertAsFirstChildren(HLNode *Loop, HLNodeList *L);
  void insertAsLastChildren(HLNode *Loop, HLNodeList *L);
  void insertAsLastPreheaderNode(HLLoop *Loop, HLNode *N);
  void insertAsLastPreheaderNodes(HLLoop *Loop, HLNodeList *L);
  void insertAsFirstPostexitNode(HLLoop *Loop, HLNode *N);
  void insertAsFirstPostexitNodes(HLLoop *Loop, HLNodeList *L);
  void insertAsLastPostexitNode(HLLoop *Loop, HLNode *N);
  void insertAsLastPostexitNodes(HLLoop *Loop, HLNodeList *L);
  void insertAsFirstChild(HLIf *If, HLNode *N, bool IsThen);
  void insertAsFirstChildren(HLIf *If, HLNodeList *L, bool IsThen);
  void insertAsLastChild(HLIf *If, HLNode *N, bool IsThen);
  void insertAsLastChildren(HLIf *If, HLNodeList *L, bool IsThen);
  void insertAsFirstChild(HLSwitch *Switch, HLNode *N, unsigned CaseNum);
  void insertAsLastChild(HLSwitch *Switch, HLNode *N, unsigned CaseNum);
  void insertAsFirstDefaultChild(HLSwitch *Switch, HLNode *N);
  void insertAsLastDefaultChild(HLSwitch *Switch, HLNode *N);

  // Removal: the nodes stay alive, owned, with their subtrees and numbers.
  void remove(HLNode *N, bool RemoveReports = false);
  /// Inclusive node range.
  void remove(HLNode *First, HLNode *Last, bool RemoveReports = false);
  /// Half-open iterator range.
  void remove(iterator First, iterator Last, bool RemoveReports = false);
  void remove(HLNodeList *Dest, HLNode *First, HLNode *Last);
  void remove(HLNodeList *Dest, iterator First, iterator Last);
  /// Detaches and deletes `N`; its descendants stay registered.
  void erase(HLNode *N);

  // Moves: removal, then the insertion of the same name.
  void moveBefore(HLNode *Pos, HLNode *N);
  void moveBefore(HLNode *Pos, iterator First, iterator Last);
  void moveAfter(HLNode *Pos, HLNode *N);
  void moveAfter(HLNode *Pos, iterator First, iterator Last);
  void moveAsFirstChild(HLNode *Loop, HLNode *N);
  void moveAsLastChild(HLNode *Loop, HLNode *N);
  void moveAsFirstChildren(HLNode *Loop, iterator First, iterator Last);
  void moveAsLastChildren(HLNode *Loop, iterator First, iterator Last);
  void moveAsFirstChild(HLIf *If, HLNode *N, bool IsThen);
  void moveAsLastChild(HLIf *If, HLNode *N, bool IsThen);
  void moveAsFirstChildren(HLIf *If, iterator First, iterator Last, bool IsThen);
  void moveAsLastChildren(HLIf *If, iterator First, iterator Last, bool IsThen);
  void moveAsFirstThenChildren(HLIf *If, iterator First, iterator Last);
  void moveAsLastDefaultChild(HLSwitch *Switch, HLNode *N);
  void moveAsLastPreheaderNode(HLLoop *Loop, HLNode *N);
  void moveAsLastPreheaderNodes(HLLoop *Loop, iterator First, iterator Last);
  void moveAsFirstPreheaderNodes(HLLoop *Loop, iterator First, iterator Last);
  void moveAsFirstPostexitNode(HLLoop *Loop, HLNode *N);
  void moveAsFirstPostexitNodes(HLLoop *Loop, iterator First, iterator Last);
  void moveAsLastPostexitNodes(HLLoop *Loop, iterator First, iterator Last);

  // Replacement.
  void replace(HLNode *Old, HLNode *New, bool RemoveReports = false);
  void replace(HLNode *Old, iterator First, iterator Last, bool RemoveReports = false);
  std::pair<iterator, iterator> replaceNodeWithBody(HLIf *If, bool ThenBody);
  std::pair<iterator, iterator> replaceNodeWithBody(HLSwitch *Switch, unsigned CaseNum);
  HLNode *getOrCreateMarkerNode();

  // Report placement (reports kept as a tree and asked for). Replacing a
  // node by the marker saves where its loops' reports were; the next
  // insertion after the marker is replaced puts the inserted loops' reports
  // there.
  void saveMarkerOptReportPlacementInfo(HLNode *N);
  void moveMarkerOptReports(ArrayRef<OptReport> Reports);

  /// Clones First .. Last (inclusive; First alone when Last is null) into
  /// `Dest`; gotos to labels cloned in the same call are retargeted.
  void cloneSequenceImpl(HLNodeList *Dest, const HLNode *First, const HLNode *Last,
                         HLNodeMapper *Mapper = nullptr);

  /// The clone of a container with all of its descendants, made with an
  /// explicit stack; descendants are reported to `Mapper`, the root is not.
  HLNode *cloneTree(const HLNode *Root, HLGotoList *GotoList, HLLabelMap *LabelMap,
                    HLNodeMapper *Mapper);

  // Numbering.
  void initTopSortNum();
  void updateTopSortNum(HLNode *Parent, iterator First, iterator Last);
  void distributeTopSortNum(HLNode *Parent, iterator First, iterator Last, unsigned Lower,
                            unsigned Upper);
  static bool isInTopSortNumRange(const HLNode *N, const HLNode *First, const HLNode *Last);
  static bool isInTopSortNumMaxRange(const HLNode *N, const HLNode *First, const HLNode *Last);
  static void sortInTopOrderAndUniq(std::vector<HLNode *> &Nodes);

  // Loops.
  void updateNumLoopExits(HLNode *N);
  /// Adds to `Loop`'s live-outs every temp live into `SourceLoop` (default
  /// `Loop`), not live out of it and defined in its body: a clone placed
  /// before the source loop passes those values on to it.
  void addCloningInducedLiveouts(HLLoop *Loop, const HLLoop *SourceLoop = nullptr);

  // Clean-up.
  /// Removes (detaches) ifs, loops and switches left without contents,
  /// innermost first; a loop's preheader and postexit nodes stay in its
  /// place. With `RemoveEmptyParents`, ancestors emptied by this are removed
  /// too. True when something was removed.
  bool removeEmptyNodes(HLNode *N, bool RemoveEmptyParents);
  bool removeEmptyNodesRange(iterator First, iterator Last, bool RemoveEmptyParents);
  /// Removes (detaches) what cannot run or has no effect: ifs and switches
  /// with known conditions become the branch that runs; loops whose
  /// zero-trip test is known false or that run no iteration, and loops
  /// whose bodies have no effect, go; a zero-trip test known true is
  /// dropped; pairs of lifetime markers with nothing between go; then
  /// empty containers go as `removeEmptyNodes` removes them. Gotos and
  /// labels stay, and a loop holding a goto has an effect. True when
  /// something changed.
  bool removeRedundantNodes(HLNode *N, bool RemoveEmptyParents);
  /// Erases the gotos of `Gotos` that jump to where control goes anyway and
  /// adds the target labels of the others to `RequiredLabels`.
  void eliminateRedundantGotos(const SmallVectorImpl<HLGoto *> &Gotos,
                               std::set<HLLabel *, LabelNumberCompareLess> &RequiredLabels);

  // Lexical structure.
  /// The node that runs next after `N` completes, without following gotos
  /// or back edges; null when none.
  static HLNode *getLexicalControlFlowSuccessor(HLNode *N);
  /// The child list of a container, null for a leaf.
  static HLNodeList *getChildList(HLNode *N);
  /// Whether `It` begins one of the child ranges of `Parent` after the first.
  static bool isRangeSeparator(HLNode *Parent, iterator It);
  static bool isLexicalFirstChildOfParent(const HLNode *N);
  static bool isLexicalLastChildOfParent(const HLNode *N);
  /// The first (last) node of the child range that holds `N`.
  static HLNode *getFirstLexicalChild(const HLNode *N);
  static HLNode *getLastLexicalChild(const HLNode *N);
  /// Whether `Parent` is a proper ancestor of `N`.
  static bool contains(const HLNode *Parent, const HLNode *N);
  /// Whether `Parent` holds `N` (a node holds itself). Without
  /// `IncludePrePostHdr` an instruction of a loop's preheader or postexit
  /// counts as outside that loop. Top-sort numbers decide unless
  /// `ByParentWalk` is set or `N` is unnumbered; then the parent links do.
  static bool contains(const HLNode *Parent, const HLNode *N, bool IncludePrePostHdr,
                       bool ByParentWalk = false);
  /// Same parent and the same branch, case, or preheader/body/postexit
  /// range of it.
  static bool areUnderSameParentAndCase(const HLNode *A, const HLNode *B);
  /// Every branch of the if or switch `N` ends in a goto, directly or in a
  /// nested if or switch that has this property.
  static bool hasGotoOnAllBranches(const HLNode *N);
  /// For a two-level nest over an N x N array, the diagonal stores
  /// A[i][i] = 1 of the outer loop whose array the inner loop sets to 0
  /// elsewhere (A[i][j] = 0) go to `IdentityRefs` (cleared first).
  static void findInner2DIdentityMatrix(HIRLoopStatistics *LS, const HLLoop *InnerLoop,
                                        SmallVectorImpl<const RegDDRef *> &IdentityRefs);
  static HLLoop *getLowestCommonAncestorLoop(const HLNode *A, const HLNode *B);
  /// Null when either is null or they share no loop.
  static const HLLoop *getLowestCommonAncestorLoop(const HLLoop *L1, const HLLoop *L2);
  static HLLoop *getLowestCommonAncestorLoop(HLLoop *L1, HLLoop *L2) {
    return const_cast<HLLoop *>(
        getLowestCommonAncestorLoop(static_cast<const HLLoop *>(L1), L2));
  }
  /// The lowest node whose number range holds both; both must be numbered.
  static HLNode *getLexicalLowestCommonAncestor(const HLNode *A, const HLNode *B);
  /// The same, starting from the lexical parents of A and B.
  static HLNode *getLexicalLowestCommonAncestorParent(const HLNode *A, const HLNode *B);
  /// Every node of [First, Last) is an instruction.
  static bool validPreheaderPostexitNodes(iterator First, iterator Last);

  // Conditions: references equal by DDRefUtils::areEqual, predicates by kind.
  static bool areEqualConditions(const HLIf *A, const HLIf *B);
  static bool areEqualConditions(const HLSwitch *A, const HLSwitch *B);
  /// Compares or selects: predicate kinds and operands 1 and 2.
  static bool areEqualConditions(const HLInst *A, const HLInst *B);
  /// An if of one predicate against a compare or select.
  static bool areEqualConditions(const HLIf *A, const HLInst *B);
  /// A missing Ztt counts as no predicates.
  static bool areEqualZttConditions(const HLLoop *A, const HLLoop *B);
  static bool areEqualZttAndIfConditions(const HLLoop *A, const HLIf *B);
  static bool areEqualConditionsAtPos(const HLIf *A, unsigned PosA, const HLIf *B,
                                      unsigned PosB);
  /// Whether the subtree range [First, Last) of `Parent` holds a loop.
  static bool containsLoop(HLNode *Parent, iterator First, iterator Last);

  /// Visits the nodes of [First, Last) of `Parent` and their descendants in
  /// lexical order, until `Visit` returns false. Uses no native stack depth.
  static void walkRange(HLNode *Parent, iterator First, iterator Last,
                        function_ref<bool(HLNode *)> Visit);

  static MDNode *swapProfMetadata(LLVMContext &Ctx, MDNode *Prof);

  // Dominance over a numbered region, with gotos: A dominates B when every
  // execution of B is preceded by one of A; A post-dominates B when every
  // execution of B is followed by one of A.
  static bool dominates(const HLNode *A, const HLNode *B);
  static bool strictlyDominates(const HLNode *A, const HLNode *B);
  static bool postDominates(const HLNode *A, const HLNode *B);
  static bool strictlyPostDominates(const HLNode *A, const HLNode *B);
  static bool dominatesImpl(const HLNode *A, const HLNode *B, bool PostDom, bool Strict);
  /// The lowest ancestor of A below which A's and B's sides are compared;
  /// the loops with a Ztt passed on the way go to `ZttLoops`. The statistics
  /// argument is not used.
  static const HLNode *getOutermostSafeParent(const HLNode *A, const HLNode *B, bool PostDom,
                                              HIRLoopStatistics *, const HLNode **LastParentA,
                                              SmallVectorImpl<const HLLoop *> &ZttLoops);
  /// Same parent loop and node, and each runs whenever the other does.
  static bool canAccessTogether(const HLNode *A, const HLNode *B);
  /// min(A, B) <= N <= max(A, B) in top-sort numbers.
  static bool isBetweenNodes(const HLNode *N, const HLNode *A, const HLNode *B);
  /// The first 50 of at least 50 body nodes are `llvm.lifetime.start` calls.
  static bool hasManyLifeTimeIntrinsics(const HLLoop *L);
  /// Each loop's body is exactly one loop down to the innermost; with
  /// `IsNearPerfectLoop` given, a nest whose innermost level has up to 5
  /// instructions beside the loop, or whose innermost loop has a preheader
  /// or postexit, answers false with the flag set.
  static bool isPerfectLoopNest(const HLLoop *L, const HLLoop **InnermostLoop = nullptr,
                                bool AllowTriangularLoop = false,
                                bool *IsNearPerfectLoop = nullptr);
  static const HLLoop *getHighestAncestorForPerfectLoopNest(const HLLoop *L);
  /// Some memory reference in `L` moves its fastest subscript with an IV
  /// of another level; the walk stops at the first store whose subscripts
  /// are non-linear.
  static bool hasNonUnitStrideRefs(const HLLoop *L);
  /// The outermost loop up to which the reduction temp `Ref` of `L` is one
  /// reduction of the whole nest.
  static const HLLoop *getOutermostLoopForLoopnestReduction(const RegDDRef *Ref, const HLLoop *L);

  // Value ranges of expressions at a position of the tree. Every bound is a
  // signed 64-bit value; a query that cannot prove one declines (false).
  // The expression's arithmetic must be proven not to wrap in its types
  // before a bound is claimed.
  /// Codes of the blob-bound finders.
  enum MinMaxBlobKind : unsigned {
    MinMaxBlobUnknown = 0,
    MinMaxBlobExact = 1,
    MinMaxBlobUpper = 2,
    MinMaxBlobLower = 3,
  };
  static bool getMinValue(const CanonExpr *CE, const HLNode *Node, int64_t &Val);
  static bool getMaxValue(const CanonExpr *CE, const HLNode *Node, int64_t &Val);
  /// Bounds that the expression attains (no blob, constant-bound loops).
  static bool getExactMinValue(const CanonExpr *CE, const HLNode *Node, int64_t &Val);
  static bool getExactMaxValue(const CanonExpr *CE, const HLNode *Node, int64_t &Val);
  static bool getMinMaxValueImpl(const CanonExpr *CE, const HLNode *Node, bool IsMin,
                                 bool IsExact, int64_t &Val);
  static bool isKnownPositive(const CanonExpr *CE, const HLNode *Node);
  static bool isKnownNonNegative(const CanonExpr *CE, const HLNode *Node);
  static bool isKnownNegative(const CanonExpr *CE, const HLNode *Node);
  static bool isKnownNonPositive(const CanonExpr *CE, const HLNode *Node);
  static bool isKnownNonZero(const CanonExpr *CE, const HLNode *Node);
  static bool isKnownPositiveOrNegative(const CanonExpr *CE, const HLNode *Node);
  /// The blob's minimum when positive, else its maximum when negative;
  /// `Val` holds the bound that decided.
  static bool isKnownPositiveOrNegative(unsigned BlobIndex, const HLNode *Node, int64_t &Val);
  static bool getMinBlobValue(unsigned BlobIndex, const HLNode *Node, int64_t &Val);
  static bool getMaxBlobValue(unsigned BlobIndex, const HLNode *Node, int64_t &Val);
  /// What the guards of the loops and ifs above `Node` say of the blob.
  static MinMaxBlobKind getMinMaxBlobValue(unsigned BlobIndex, const HLNode *Node, int64_t &Val);
  /// What `LHS Pred RHS` says of the blob, when it compares the blob itself
  /// with an integer constant.
  static MinMaxBlobKind getMinMaxBlobValueFromPred(unsigned BlobIndex, CmpInst::Predicate Pred,
                                                   const RegDDRef *LHS, const RegDDRef *RHS,
                                                   int64_t &Val);
  /// Whether the cast of `CE` can make its IV at `Level` wrap around.
  static bool mayWraparound(const CanonExpr *CE, unsigned Level, const HLNode *Node,
                            bool AssumeWideNoWrap);
  /// Whether `CE1 Pred CE2` is known; the outcome goes to `Result`.
  static bool isKnownPredicate(const CanonExpr *CE1, CmpInst::Predicate Pred,
                               const CanonExpr *CE2, bool *Result);
  static bool getPredicateResult(const APInt &A, CmpInst::Predicate Pred, const APInt &B);
  /// Every temp of the blob flows into `Region` unchanged.
  static bool isRegionInvariant(const HLRegion *Region, BlobUtils &BU, unsigned BlobIndex);
  /// Whether the conjunction of the predicates [First, Last) is known:
  /// some predicate of two terminal operands is known false, or every one
  /// is known. `GetOperand(Pred, IsLHS)` gives a predicate's operands; the
  /// outcome goes to `IsTrue`. An empty range is known true.
  template <typename PredIt, typename GetOperandTy>
  static bool isKnownPredicateRange(PredIt First, PredIt Last, bool *IsTrue,
                                    GetOperandTy GetOperand) {
    bool AllKnown = true, AllTrue = true;
    for (PredIt It = First; It != Last; ++It) {
      const RegDDRef *L = GetOperand(&*It, true), *R = GetOperand(&*It, false);
      bool Result = false;
      if (L && R && L->isTerminalRef() && R->isTerminalRef() &&
          isKnownPredicate(L->getSingleCanonExpr(), It->Kind, R->getSingleCanonExpr(),
                           &Result)) {
        AllTrue &= Result;
        if (!Result)
          break;
      } else {
        AllKnown = false;
      }
    }
    if (!AllTrue || AllKnown) {
      if (IsTrue)
        *IsTrue = AllTrue;
      return true;
    }
    return false;
  }
  /// The comparison that builds a min or max of values of `Ref`'s type.
  static CmpInst::Predicate getMinMaxPredKind(const RegDDRef *Ref, bool IsSigned,
                                              bool IsOrderedFP);

  /// Run an HLNodeVisitor (HLNodeVisitor.h) over `N`'s subtree, or over
  /// every region in order.
  template <typename VisitorTy> static void visit(VisitorTy &V, HLNode *N);
  template <typename VisitorTy> void visitAll(VisitorTy &V);

private:
  friend class HLNode;

  HLNode *registerNode(HLNode *N);
  struct DummyBuilder;
  struct DummyBuilderDeleter {
    void operator()(DummyBuilder *B) const;
  };
  void initDummyBuilder(Function &F);
  /// Records `I` as the most recent dummy.
  Instruction *recordDummy(Instruction *I);
  void eraseDummies();
  /// Operand 0 = `Lval`, or a new temp of the node's dummy.
  void setLvalOrNewTemp(HLInst *HInst, RegDDRef *Lval);
  HLInst *createBinaryWithFlags(unsigned Opcode, RegDDRef *Op1, RegDDRef *Op2,
                                const Twine &Name, RegDDRef *Lval, bool NUW, bool NSW,
                                bool Exact, MDNode *FPMathTag);
  HLInst *createUnaryNode(Instruction *Dummy, RegDDRef *Rval, RegDDRef *Lval);
  HLInst *createIntrinsicCall(unsigned ID, ArrayRef<Type *> Tys, ArrayRef<RegDDRef *> Args,
                              const Twine &Name, RegDDRef *Lval, CallInst **Call);
  unsigned takeNumber() { return NextNodeNumber++; }
  void insertImpl(HLNode *Parent, iterator Pos, HLNodeList *Src, HLNode *Single,
                  bool UpdateSeparator, bool UpdatePostexit, int CaseNum);
  void removeImpl(iterator First, iterator Last, HLNodeList *Dest, bool Erase);
  /// Takes [First, Last) out, then lets \p Insert place it: a position
  /// is taken after the removal.
  void moveImpl(iterator First, iterator Last, function_ref<void(HLNodeList *)> Insert);
  std::pair<iterator, iterator> replaceBodyImpl(HLNode *Container, iterator First,
                                                iterator Last);
  /// The loops and regions whose analyses a walk must invalidate.
  using ChangedPlaces = SmallSetVector<HLNode *, 8>;
  void notifyWillRemoveNode(HLNode *N, ChangedPlaces &Changed);
  /// Removes `N` when the container rule of the empty-node walk says so.
  bool removeIfEmpty(HLNode *N, ChangedPlaces &Changed);
  /// Ends a removal walk below `Parent`: when `Changed` and asked, removes
  /// the parents it left empty, then invalidates every changed place.
  void finishRemovalWalk(HLNode *Parent, bool RemoveEmptyParents, bool Changed,
                         ChangedPlaces &Places);
  void updateNesting(HLNode *Parent, iterator First, iterator Last);
  /// The reports of the loops of `Single` (when given) or [First, Last) in
  /// lexical order; inner loops of a loop only through its report.
  static void collectOptReports(HLNode *Single, iterator First, iterator Last,
                                SmallVectorImpl<OptReport> &Reports);
  /// Places `Reports` for nodes about to be linked at `Pos` of `Parent`.
  void placeOptReports(HLNode *Parent, iterator Pos, ArrayRef<OptReport> Reports);
  void clearMarkerPlacement();
  static bool treeFormReportsOn();
  unsigned numberBefore(HLNode *Parent, iterator It) const;
  unsigned numberAfter(HLNode *Parent, iterator It) const;
  void renumberRegion(HLRegion *Reg);
  void renumberFollowing(HLNode *LastTop, uint64_t Next, unsigned Step);

  HIRFramework &FW;
  DenseSet<const HLNode *> Nodes;
  unsigned NextNodeNumber = 0;
  DDRefUtils *DDRU;
  SmallVector<HLRegion *, 4> Regions;
  HLNode *MarkerNode = nullptr;
  bool MarkerPlacementSaved = false;
  OptReport SavedAncestorReport, SavedPredReport, SavedSuccReport;
  std::unique_ptr<DummyBuilder, DummyBuilderDeleter> Builder;
  Instruction *FirstDummyInst = nullptr;
  Instruction *LastDummyInst = nullptr;
  /// Every dummy still in the IR, oldest first.
  SmallVector<WeakVH, 16> Dummies;
};

} // namespace loopopt
} // namespace llvm

#endif
