//===- AndersensAA.h - Module-wide inclusion-based points-to ----*- C++ -*-===//
//
// A whole-module, field- and flow-insensitive points-to analysis in the
// inclusion-based style: object identification and constraint collection,
// duplicate removal, a solver with difference propagation, lazy cycle
// detection and online resolution of indirect calls, then an escape analysis
// over the solved graph. The result answers alias and mod/ref queries while
// it is cached for the module.
//
// A pointer that may point anywhere (its set holds the universal node) is
// told apart from a pointer to memory that never escaped; every rule that
// models a value as "anywhere" lets the pointers that flowed into it escape,
// so that this distinction stays sound.
//
//===----------------------------------------------------------------------===//

#ifndef ZEMYX_IPO_ANDERSEN_ANDERSENSAA_H
#define ZEMYX_IPO_ANDERSEN_ANDERSENSAA_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SparseBitVector.h"
#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/IR/PassManager.h"
#include "llvm/IR/ValueHandle.h"

#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace llvm {

class AndersensAAResult;
class CallBase;
class DataLayout;
class GlobalVariable;
class Instruction;
class StoreInst;
class TargetLibraryInfo;

/// Reports the deletion of one value that had a node when solving ended.
class AndersensDeletionCallbackHandle final : public CallbackVH {
public:
  AndersensDeletionCallbackHandle(Value *V, AndersensAAResult &Result)
      : CallbackVH(V), Result(&Result) {}
  /// Points the handle at a result that was moved.
  void setResult(AndersensAAResult &R) { Result = &R; }

private:
  void deleted() override;
  AndersensAAResult *Result;
};

/// The functions whose points-to facts can be trusted: those that existed
/// when the result was made and that no pass has changed since without
/// preserving the result. Shared by the module result and the per-function
/// companions, which may outlive it.
struct AndersensFunctionStates {
  DenseSet<const Function *> Tracked;
  DenseSet<const Function *> Stale;
  bool isTrusted(const Function *F) const {
    return Tracked.contains(F) && !Stale.contains(F);
  }
};

class ZemyxModRefImpl;

class AndersensAAResult : public AAResultBase {
public:
  /// The per-function mod/ref sets built after solving (AndersensModRef.h).
  class ZemyxModRef;
  using TargetLibraryInfoGetter = std::function<const TargetLibraryInfo &(Function &)>;

  static constexpr unsigned UniversalNode = 0;
  static constexpr unsigned NullPointerNode = 1;
  static constexpr unsigned NullObjectNode = 2;
  static constexpr unsigned FirstOrdinaryNode = 3;

  struct Constraint {
    enum ConstraintType : unsigned { Copy = 0, Load = 1, Store = 2, AddressOf = 3 };
    ConstraintType Type;
    unsigned Dest;
    unsigned Src;
    unsigned Offset;

    bool operator==(const Constraint &O) const {
      return Type == O.Type && Dest == O.Dest && Src == O.Src && Offset == O.Offset;
    }
  };

  /// Bits of `Node::EscapeFlags`. The first three are what queries test.
  enum EscapeFlagBits : unsigned {
    Holding = 1,
    PointsToOpaque = 2,
    Opaque = 4,
    Prop = 8,
    PropReturn = 16,
    EscapeBits = Holding | PointsToOpaque | Opaque,
  };

  struct Node {
    /// Null for artificial and invalidated nodes.
    Value *IRValue = nullptr;
    SparseBitVector<128> CopyEdges;
    SparseBitVector<128> PointsTo;
    SparseBitVector<128> PropagatedPointsTo;
    /// Loads, stores and offset copies the solver attached to this node.
    std::vector<Constraint> ComplexConstraints;
    unsigned EscapeFlags = 0;
    /// Set by the offline optimiser; the duplicate-removing phase of this
    /// library leaves both as created.
    bool IsDirect = true;
    bool IsAddressTaken = false;
    unsigned PointerLabel = 0;
    bool IsInvalidated = false;
    /// Union-find: a parent's number, or minus the rank of a representative.
    int RepLink = -1;
    unsigned Timestamp = 0;

    /// Gives the node the next value of the process-wide stamp counter.
    void Stamp();
    /// Whether the two points-to sets share a member other than `Ignore`.
    bool intersectsIgnoring(Node *Other, unsigned Ignore) const;
    bool isRep() const { return RepLink < 0; }
  };

  /// `WholeProgramSafe`: the whole program is known to be in the module.
  AndersensAAResult(const DataLayout &DL, TargetLibraryInfoGetter GetTLI,
                    bool WholeProgramSafe);
  AndersensAAResult(AndersensAAResult &&Other);
  AndersensAAResult(const AndersensAAResult &) = delete;
  AndersensAAResult &operator=(const AndersensAAResult &) = delete;
  ~AndersensAAResult();

  /// True only when the analysis was abandoned by name: the result follows
  /// the changes of other passes (stale functions, deleted values).
  bool invalidate(Module &M, const PreservedAnalyses &PA,
                  ModuleAnalysisManager::Invalidator &Inv);

  /// Identifies objects, collects and solves the constraints and runs the
  /// escape analysis. `SkipModRef`: build no mod/ref component.
  void RunAndersensAnalysis(Module &M, bool SkipModRef);

  AliasResult alias(const MemoryLocation &LocA, const MemoryLocation &LocB,
                    AAQueryInfo &AAQI, const Instruction *CtxI);
  ModRefInfo getModRefInfo(const CallBase *Call, const MemoryLocation &Loc,
                           AAQueryInfo &AAQI);
  ModRefInfo getModRefInfo(const CallBase *Call1, const CallBase *Call2,
                           AAQueryInfo &AAQI);
  ModRefInfo getModRefInfoMask(const MemoryLocation &Loc, AAQueryInfo &AAQI,
                               bool IgnoreLocals);
  using AAResultBase::getModRefInfoMask;

  /// Whether the global's uses or the propagation made it reachable by code
  /// the analysis does not see (false only for such internal globals).
  bool escapes(const Value *V) const;
  /// Whether the memory at `Loc` may be reached by unseen code.
  bool mayEscape(const MemoryLocation &Loc);
  /// The pointees of V in `Out`; returns 1 when listed, | 2 when the set
  /// also holds the universal object, 4 when it cannot be listed, 0 when
  /// empty.
  int getPointsToSet(const Value *V, std::vector<Value *> &Out);

  /// Keep the result current after an IR value is deleted, and after new
  /// PHI nodes were made in `BB`.
  void ProcessIRValueDestructed(Value *V);
  void invalidateNewPHI(BasicBlock *BB);

  /// Trusts F's points-to facts from now until a pass changes F; only the
  /// first requirer of a fresh result calls this, for every function.
  void trackFunction(const Function &F) { FunctionStates->Tracked.insert(&F); }
  bool isSeeded() const { return Seeded; }
  void setSeeded() { Seeded = true; }
  const std::shared_ptr<AndersensFunctionStates> &functionStates() const {
    return FunctionStates;
  }

  unsigned getNode(const Value *V);
  unsigned getNodeValue(Value *V);
  unsigned getNodeForConstantPointer(const Constant *C);
  unsigned getObject(const Value *V) const;
  unsigned getReturnNode(const Function *F) const;
  unsigned getVarargNode(const Function *F) const;
  void CreateConstraint(Constraint::ConstraintType Type, unsigned Dest,
                        unsigned Src, unsigned Offset = 0);

  unsigned FindNode(unsigned N);
  unsigned UniteNodes(unsigned First, unsigned Second, bool UnionByRank = true);

  void PrintNode(const Node *N) const;
  void PrintConstraint(const Constraint &C) const;
  void PrintConstraints() const;
  void PrintPointsToGraph() const;
  void PrintNonEscapes() const;

  /// Read access for tests and consumers.
  const std::vector<Node> &nodes() const { return Nodes; }
  bool hasValueNodes() const { return !ValueNodeMap.empty(); }
  /// Constraints the last run collected, duplicates included.
  size_t collectedConstraints() const { return CollectedConstraints; }
  /// Constraints the last run handed to the solver.
  size_t solvedConstraints() const { return SolvedConstraints; }
  /// Seconds the last run spent shrinking the constraints before solving
  /// (duplicate removal only with "anders-offline-opt" off), and solving.
  double offlineSeconds() const { return OfflineSeconds; }
  double solveSeconds() const { return SolveSeconds; }
  bool isNonEscapingGlobal(const GlobalVariable *G) const;
  /// The mod/ref component, or null when none was built.
  ZemyxModRef *getModRef() const { return ModRef.get(); }

private:
  friend class AndersensConstraintCollector;
  friend class ZemyxModRefImpl;

  /// Object identification and constraint collection.
  void IdentifyObjects(Module &M);
  void CollectConstraints(Module &M);
  void AddGlobalInitializerConstraints(unsigned ObjectNode, const Constant *C);
  void AddConstraintsForNonInternalLinkage(Function *F);
  void collectInstruction(Instruction &I);
  void collectStore(StoreInst &SI);
  /// What writing the non-pointer `V` through `P` puts into memory.
  void addNonPointerWrite(unsigned P, const Value *V, bool InPointerCarryingAccess);
  /// The pointees of V escape (seeded when the escape analysis starts).
  void escapeOperand(const Value *V);
  bool isVarArgPrintfWrapper(Function &F);
  bool isVarArgAddress(Value *P, Instruction *C, Value *GEP,
                       SmallPtrSetImpl<const Value *> &Visited);

  /// Calls and library functions.
  void checkCall(CallBase &CB);
  void AddConstraintsForCall(CallBase *CB, Function *F);
  void AddConstraintsForDirectCall(CallBase *CB, Function *F);
  bool AddConstraintsForExternalCall(CallBase *CB, Function *F);
  void AddConstraintsForInitActualsToUniversalSet(CallBase *CB);
  bool addConstraintsForAbstractCall(CallBase *CB);

  /// Offline phase ("anders-offline-opt"; off: only exact duplicates go).
  struct OfflineState;
  void OptimizeConstraints();
  void removeDuplicateConstraints();
  void ClumpAddressTaken();
  void CollectPossibleIndirectNodes();
  void protectIndirectSet(OfflineState &S);
  void substituteKnownTargets(OfflineState &S);
  void solveLeafAddresses(const OfflineState &S);
  void buildLabelGraph(OfflineState &S, bool AddressesAsPointsTo);
  std::vector<bool> pointsSomewhere() const;
  void HVN(OfflineState &S);
  void HU(OfflineState &S);
  void RewriteConstraints(OfflineState &S);
  void HCD(OfflineState &S);

  /// The solver.
  void SolveConstraints();
  void CreateConstraintGraph();
  bool QueryNode(unsigned N);
  void ProcessIndirectCall(CallBase *CB);
  void IndirectCallActualsToFormals(CallBase *CB, Function *F);
  void InitIndirectCallActualsToUniversalSet(CallBase *CB);
  void AddEdgeInGraph(unsigned Dest, unsigned Src);

  /// Escape analysis.
  void PerformEscAnal(Module &M);
  void InitEscAnal(Module &M);
  void AnalyzeCalls();
  void ProcessCall(CallBase *CB);
  void NewPropNode(unsigned N, unsigned Flags);
  void markNode(unsigned N, unsigned Bit);
  void markEscaped(unsigned N);
  void ProcessPropNode(unsigned N);
  void ProcessHoldingNode(unsigned N);
  void ProcessOpaqueNode(unsigned N);
  void InitEscAnalForGlobals(Module &M);
  /// The answers of a use walk, shared by the walks from several roots:
  /// per value and whether the walk follows the value's loads.
  using UseWalkCache = DenseMap<std::pair<const Value *, unsigned>, bool>;
  bool analyzeGlobalEscape(const Value *V, const Function **OnlyFunction, UseWalkCache &Cache);
  bool analyzeEscapedPtrOrDerefPtr(Value *V, bool FollowLoads, UseWalkCache &Cache);
  bool anyUnhandledUseEscaped(Value *V, UseWalkCache &Cache);

  void clearOnEarlyExit();
  /// Whether facts about V may be used: false for instructions and
  /// arguments of functions that changed after solving.
  bool isTrustedValue(const Value *V) const;
  bool pointsOnlyToLocalMemory(unsigned N);

  const DataLayout *DL;
  TargetLibraryInfoGetter GetTLI;
  unsigned PointerWidth = 64;
  bool WholeProgramSafe;

  std::vector<Node> Nodes;
  std::vector<Constraint> ConstraintList;
  /// The constraints the offline phase dropped because one end points
  /// nowhere, set aside for the escape analysis, which reads them after the
  /// solver's list: its walks follow every constraint, also those about
  /// values that point nowhere. (Duplicates and copies within one united
  /// class tell it nothing and are not kept.)
  std::vector<Constraint> EscapeOnlyConstraints;
  /// Per position of `ConstraintList` after the offline phase (empty:
  /// none): the copy stands for a load or store through a pointer to one
  /// known object, whose own form is in `EscapeOnlyConstraints`; the escape
  /// walks skip it.
  std::vector<bool> SolverOnlyConstraints;
  DenseMap<const Value *, unsigned> ValueNodeMap;
  DenseMap<const Value *, unsigned> ObjectNodeMap;
  DenseMap<const Function *, unsigned> ReturnNodeMap;
  DenseMap<const Function *, unsigned> VarargNodeMap;
  DenseMap<unsigned, unsigned> FunctionBlockSize;

  std::vector<CallBase *> DirectCalls;
  std::vector<CallBase *> IndirectCalls;
  std::set<unsigned> IndirectSet;
  bool SkipAnalysis = false;
  bool IgnoreCallbackUses = true;
  SmallPtrSet<const Function *, 4> VarargPrintfWrappers;
  SmallPtrSet<const Value *, 16> UnescapedGlobals;
  SmallPtrSet<const Value *, 16> PointerCarryingAccesses;
  SmallPtrSet<const Value *, 32> NonEscapingGlobals;

  /// Nodes whose pointees escape because the analysis models a value made
  /// from them as "anywhere" (pointer-to-integer conversions, pointers put
  /// into aggregates or vectors, aggregate returns, frozen pointers), and
  /// pointer nodes whose pointees' contents escape because the memory is
  /// read as something other than a pointer.
  std::vector<unsigned> EscapedOperands;
  std::vector<unsigned> OpaqueReads;

  /// Solver work data; empty between runs. A work list is a min-heap of
  /// (node, stamp at insertion); an element whose stamp is no longer the
  /// node's is stale.
  struct WorkListElement {
    unsigned NodeIndex;
    unsigned Stamp;
  };
  std::vector<WorkListElement> CurrentWorkList;
  std::vector<WorkListElement> NextWorkList;
  void insertNextWork(unsigned N);
  std::deque<unsigned> CycleCandidates;
  DenseSet<std::pair<unsigned, unsigned>> TestedPairs;
  DenseMap<unsigned, unsigned> VisitNumber;
  DenseSet<unsigned> Finished;
  unsigned VisitCounter = 0;
  std::vector<unsigned> ComponentStack;
  /// Filled by the offline optimiser: the node into which the pointees of a
  /// dereference on a cycle collapse, -1 for none.
  std::vector<int> HCDTable;
  bool HCDTableActive = false;
  /// Filled by the offline optimiser: per label, the first node that kept
  /// it; the solver unites the address-taken nodes of a label with it.
  std::vector<int> LabelFirstNode;
  DenseMap<CallBase *, SparseBitVector<128>> ResolvedTargets;
  bool IndirectCallsEnabled = false;

  /// The constraint the escape analysis numbers `I`: the solver's list,
  /// then `EscapeOnlyConstraints`.
  const Constraint &escapeConstraint(unsigned I) const {
    return I < ConstraintList.size() ? ConstraintList[I]
                                     : EscapeOnlyConstraints[I - ConstraintList.size()];
  }

  /// Escape-analysis work data, only while it runs: the constraints around
  /// each representative (positions as `escapeConstraint` numbers them) and
  /// the representatives that point to each node.
  struct EscapeEdges {
    SparseBitVector<128> InConstraintSet;
    SparseBitVector<128> OutConstraintSet;
    SparseBitVector<128> ReverseSet;
  };
  std::vector<EscapeEdges> EscapeSets;
  /// Escape-analysis work list (FIFO).
  std::deque<unsigned> EscapeWorkList;

  std::deque<AndersensDeletionCallbackHandle> DeletionHandles;
  std::unique_ptr<ZemyxModRef> ModRef;
  std::shared_ptr<AndersensFunctionStates> FunctionStates;
  bool Seeded = false;
  size_t CollectedConstraints = 0;
  size_t SolvedConstraints = 0;
  double OfflineSeconds = 0;
  double SolveSeconds = 0;
};

/// "anders-aa": the module analysis.
class AndersensAA : public AnalysisInfoMixin<AndersensAA> {
  friend AnalysisInfoMixin<AndersensAA>;
  static AnalysisKey Key;
  bool SkipModRef;

public:
  using Result = AndersensAAResult;
  explicit AndersensAA(bool SkipModRef = false) : SkipModRef(SkipModRef) {}
  AndersensAAResult run(Module &M, ModuleAnalysisManager &MAM);
};

} // namespace llvm

#endif // ZEMYX_IPO_ANDERSEN_ANDERSENSAA_H
