//===- ScopedScalarEvolution.cpp - Scalar evolution relative to loops -----===//

#include "ScopedScalarEvolution.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ScalarEvolutionExpressions.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Operator.h"

using namespace llvm;
using namespace llvm::loopopt;

namespace {

constexpr StringLiteral MarkerNames[] = {"in.de.ssa", "out.de.ssa", "live.range.de.ssa",
                                         "traceback.de.ssa"};

bool isMarkedOpaque(const Instruction *I) {
  return getHIRMetadata(I, HIRLiveKind::LiveOut) || getHIRMetadata(I, HIRLiveKind::LiveRange);
}

/// Rewrites the add-recurrences of loops outside the scope into header-phi
/// unknowns; `Failed` is set when one has no such form.
class OutOfScopeRewriter : public SCEVRewriteVisitor<OutOfScopeRewriter> {
public:
  OutOfScopeRewriter(ScalarEvolution &SE, const ScopedScalarEvolution &Scoped)
      : SCEVRewriteVisitor(SE), Scoped(Scoped) {}

  bool Failed = false;

  const SCEV *visitAddRecExpr(const SCEVAddRecExpr *Expr) {
    if (Failed)
      return Expr;
    const Loop *L = Expr->getLoop();
    if (Scoped.isInScope(L)) {
      SmallVector<const SCEV *, 4> Operands;
      for (const SCEV *Op : Expr->operands())
        Operands.push_back(visit(Op));
      return SE.getAddRecExpr(Operands, L, Expr->getNoWrapFlags(SCEV::FlagNW));
    }
    if (const SCEV *Phi = asHeaderPhi(Expr))
      return Phi;
    Failed = true;
    return Expr;
  }

private:
  /// The unknown of the header phi whose recurrence `Expr` is, or
  /// (Expr - k * Phi's recurrence) + k * Phi when Expr's step is k times
  /// the phi's constant step.
  const SCEV *asHeaderPhi(const SCEVAddRecExpr *Expr) {
    const Loop *L = Expr->getLoop();
    const auto *Step = Expr->isAffine() ? dyn_cast<SCEVConstant>(Expr->getStepRecurrence(SE))
                                        : nullptr;
    const SCEV *Scaled = nullptr;
    for (PHINode &Phi : L->getHeader()->phis()) {
      if (!SE.isSCEVable(Phi.getType()))
        continue;
      const SCEV *PhiExpr = SE.getSCEV(&Phi);
      if (PhiExpr == Expr)
        return SE.getUnknown(&Phi);
      if (Scaled || !Step || PhiExpr->getType() != Expr->getType())
        continue;
      const auto *PhiRec = dyn_cast<SCEVAddRecExpr>(PhiExpr);
      if (!PhiRec || PhiRec->getLoop() != L || !PhiRec->isAffine())
        continue;
      const auto *PhiStep = dyn_cast<SCEVConstant>(PhiRec->getStepRecurrence(SE));
      if (!PhiStep || PhiStep->getAPInt().isZero())
        continue;
      const APInt &S = Step->getAPInt();
      const APInt &C = PhiStep->getAPInt();
      if (S.srem(C) != 0)
        continue;
      const SCEV *K = SE.getConstant(S.sdiv(C));
      const SCEV *Rest = SE.getMinusSCEV(Expr, SE.getMulExpr(K, PhiRec));
      if (!SE.isLoopInvariant(Rest, L))
        continue;
      const SCEV *RestInScope = visit(Rest);
      if (Failed)
        return nullptr;
      Scaled = SE.getAddExpr(RestInScope, SE.getMulExpr(K, SE.getUnknown(&Phi)));
    }
    return Scaled;
  }

  const ScopedScalarEvolution &Scoped;
};

} // namespace

void llvm::loopopt::registerHIRMDKinds(LLVMContext &Context) {
  for (StringRef Name : MarkerNames)
    Context.getMDKindID(Name);
}

unsigned llvm::loopopt::getHIRMDKindID(LLVMContext &Context, HIRLiveKind Kind) {
  // One name looked up per call: the parser asks for a kind on every
  // instruction with metadata, and the four are registered together
  // before any marker is attached.
  return Context.getMDKindID(MarkerNames[static_cast<unsigned>(Kind)]);
}

MDNode *llvm::loopopt::getHIRMetadata(const Instruction *I, HIRLiveKind Kind) {
  // With debug info every instruction has metadata; the kind lookups are
  // only worth doing for those that carry more than a location.
  if (!I->hasMetadataOtherThanDebugLoc())
    return nullptr;
  return I->getMetadata(getHIRMDKindID(I->getContext(), Kind));
}

bool llvm::loopopt::containsLoopAddRecurrence(const SCEV *S, const Loop *L) {
  return SCEVExprContains(S, [L](const SCEV *E) {
    const auto *Rec = dyn_cast<SCEVAddRecExpr>(E);
    return Rec && Rec->getLoop() == L;
  });
}

ScopedScalarEvolution::ScopedScalarEvolution(Function &F, TargetLibraryInfo &TLI,
                                             AssumptionCache &AC, DominatorTree &DT, LoopInfo &LI,
                                             bool AllowNoWrapFallback)
    : F(F), LI(LI), SE(F, TLI, AC, DT, LI) {
  (void)AllowNoWrapFallback;
}

ScopedScalarEvolution::~ScopedScalarEvolution() = default;

void ScopedScalarEvolution::clearCaches() {
  ValueExprMap.clear();
  ExprValueMap.clear();
}

void ScopedScalarEvolution::setScope(ArrayRef<const Loop *> Loops) {
  setScopeOverUnchangedIR(Loops);
  // Markers may have been added since.
  MarkedClosure.reset();
  forgetDepths();
  SE.forgetAllLoops();
}

void ScopedScalarEvolution::forgetDepths() {
  StockDepth.clear();
  DeepExitTests.clear();
  DeepExitChains.clear();
}

void ScopedScalarEvolution::setScopeOfRegion(ArrayRef<const Loop *> Loops) {
  setScopeOverUnchangedIR(Loops);
}

void ScopedScalarEvolution::setScopeOfMarkedIR(ArrayRef<const Loop *> Loops) {
  setScopeOverUnchangedIR(Loops);
  MarkedClosure.reset();
  forgetDepths();
}

void ScopedScalarEvolution::forgetLoopNest(const Loop *L) {
  if (!L)
    return;
  while (L->getParentLoop())
    L = L->getParentLoop();
  clearCaches();
  forgetDepths();
  SE.forgetLoop(L);
}

void ScopedScalarEvolution::setScopeOverUnchangedIR(ArrayRef<const Loop *> Loops) {
  Scope.assign(Loops.begin(), Loops.end());
  clearCaches();
}

void ScopedScalarEvolution::forgetValue(Value *V) {
  // The façade's cache holds the expressions of one region's queries; it is
  // cheaper to drop it than to find every dependent entry.
  clearCaches();
  if (MarkedClosure) {
    auto *I = dyn_cast<Instruction>(V);
    auto reachesMarked = [&] {
      if (isMarkedOpaque(I))
        return true;
      for (const Value *Op : I->operands())
        if (const auto *OpI = dyn_cast<Instruction>(Op))
          if (MarkedClosure->contains(OpI))
            return true;
      return false;
    };
    if (I && reachesMarked() && MarkedClosure->insert(I).second) {
      SmallVector<const Instruction *, 16> Worklist{I};
      while (!Worklist.empty()) {
        const Instruction *X = Worklist.pop_back_val();
        for (const User *U : X->users())
          if (const auto *UI = dyn_cast<Instruction>(U))
            if (MarkedClosure->insert(UI).second)
              Worklist.push_back(UI);
      }
    }
  }
  // A marked instruction is answered by the rules above, never by the stock
  // analysis, whose walk over the users would make long marked chains
  // quadratic; what the stock analysis holds for it stays true of the
  // unmarked function.
  if (auto *I = dyn_cast<Instruction>(V); !I || !isMarkedOpaque(I))
    SE.forgetValue(V);
}

bool ScopedScalarEvolution::isInScope(const Loop *L) const {
  for (const Loop *S : Scope)
    if (S == L || S->contains(L))
      return true;
  return false;
}

const DenseSet<const Instruction *> &ScopedScalarEvolution::getMarkedClosure() {
  if (MarkedClosure)
    return *MarkedClosure;
  MarkedClosure.emplace();
  SmallVector<const Instruction *, 16> Worklist;
  for (const Instruction &I : instructions(F))
    if (isMarkedOpaque(&I) && MarkedClosure->insert(&I).second)
      Worklist.push_back(&I);
  while (!Worklist.empty()) {
    const Instruction *I = Worklist.pop_back_val();
    for (const User *U : I->users())
      if (const auto *UI = dyn_cast<Instruction>(U))
        if (MarkedClosure->insert(UI).second)
          Worklist.push_back(UI);
  }
  return *MarkedClosure;
}

std::optional<const SCEV *> ScopedScalarEvolution::rewriteOutOfScope(const SCEV *S) {
  OutOfScopeRewriter Rewriter(SE, *this);
  const SCEV *Result = Rewriter.visit(S);
  if (Rewriter.Failed)
    return std::nullopt;
  return Result;
}

const SCEV *ScopedScalarEvolution::getSCEV(Value *V) {
  assert(SE.isSCEVable(V->getType()) && "the value has no expression");
  auto It = ValueExprMap.find(V);
  if (It != ValueExprMap.end())
    return It->second;
  auto cache = [&](Value *X, const SCEV *S) {
    ValueExprMap[X] = S;
    ExprValueMap[S].insert(X);
  };
  auto *I = dyn_cast<Instruction>(V);
  if (!I || !asksForOperands(I)) {
    const SCEV *S = computeSCEV(V);
    cache(V, S);
    return S;
  }
  // A copy and a rebuilt instruction ask for their operands' expressions:
  // those are found first, deepest first, so that a long chain of them
  // does not recurse once per link.
  SmallVector<std::pair<Instruction *, bool>, 16> Stack{{I, false}};
  while (!Stack.empty()) {
    auto [X, OperandsDone] = Stack.back();
    if (ValueExprMap.contains(X)) {
      Stack.pop_back();
      continue;
    }
    if (!OperandsDone) {
      Stack.back().second = true;
      for (Value *Op : reverse(X->operands()))
        if (auto *OpI = dyn_cast<Instruction>(Op);
            OpI && SE.isSCEVable(OpI->getType()) && !ValueExprMap.contains(OpI) &&
            asksForOperands(OpI))
          Stack.push_back({OpI, false});
      continue;
    }
    Stack.pop_back();
    cache(X, computeSCEV(X));
  }
  return ValueExprMap.lookup(V);
}

bool ScopedScalarEvolution::asksForOperands(const Instruction *I) {
  if (isMarkedOpaque(I))
    return false;
  if (isa<CallBase>(I) && getHIRMetadata(I, HIRLiveKind::LiveIn))
    return true;
  if (!getMarkedClosure().contains(I))
    return false;
  switch (I->getOpcode()) {
  case Instruction::Add:
  case Instruction::Sub:
  case Instruction::Mul:
  case Instruction::UDiv:
  case Instruction::Trunc:
  case Instruction::ZExt:
  case Instruction::SExt:
  case Instruction::PtrToInt:
  case Instruction::GetElementPtr:
    return true;
  default:
    return false;
  }
}

ArrayRef<Value *> ScopedScalarEvolution::getSCEVValues(const SCEV *S) const {
  auto It = ExprValueMap.find(S);
  if (It == ExprValueMap.end())
    return {};
  return It->second.getArrayRef();
}

const SCEV *ScopedScalarEvolution::computeSCEV(Value *V) {
  if (auto *I = dyn_cast<Instruction>(V)) {
    if (isMarkedOpaque(I))
      return SE.getUnknown(I);
    // Phis named as variables carry the marker too; only a copy stands for
    // its operand.
    if (isa<CallBase>(I) && getHIRMetadata(I, HIRLiveKind::LiveIn)) {
      Value *Source = cast<CallBase>(I)->getArgOperand(0);
      if (Source->getType() == I->getType())
        return getSCEV(Source);
      return SE.getUnknown(I);
    }
    if (getMarkedClosure().contains(I))
      return rebuildFromOperands(I);
  }
  std::optional<const SCEV *> Scoped = rewriteOutOfScope(SE.getSCEV(V));
  return Scoped ? *Scoped : SE.getUnknown(V);
}

const SCEV *ScopedScalarEvolution::rebuildFromOperands(Instruction *I) {
  auto Op = [&](unsigned N) { return getSCEV(I->getOperand(N)); };
  switch (I->getOpcode()) {
  case Instruction::Add:
    return SE.getAddExpr(Op(0), Op(1));
  case Instruction::Sub:
    return SE.getMinusSCEV(Op(0), Op(1));
  case Instruction::Mul:
    return SE.getMulExpr(Op(0), Op(1));
  case Instruction::UDiv:
    return SE.getUDivExpr(Op(0), Op(1));
  case Instruction::Trunc:
    return SE.getTruncateExpr(Op(0), I->getType());
  case Instruction::ZExt:
    return SE.getZeroExtendExpr(Op(0), I->getType());
  case Instruction::SExt:
    return SE.getSignExtendExpr(Op(0), I->getType());
  case Instruction::PtrToInt:
    return SE.getPtrToIntExpr(Op(0), I->getType());
  case Instruction::GetElementPtr: {
    auto *GEP = cast<GEPOperator>(I);
    SmallVector<const SCEV *, 4> Indices;
    for (Value *Index : GEP->indices())
      Indices.push_back(getSCEV(Index));
    // The address's own no-wrap facts hold only where it is computed;
    // the expression's would hold wherever its operands are, and the stock
    // analysis keeps them only where it proves the address is computed
    // whenever they are. None are kept here.
    return SE.getGEPExpr(getSCEV(GEP->getPointerOperand()), Indices,
                         GEP->getSourceElementType());
  }
  default:
    return SE.getUnknown(I);
  }
}

/// Instructions the stock analysis folds into one expression: the value
/// at a scope of their chains is asked without recursing once per link.
static bool isExpressedBySCEV(const Instruction *I) {
  switch (I->getOpcode()) {
  case Instruction::Add:
  case Instruction::Sub:
  case Instruction::Mul:
  case Instruction::Shl:
  case Instruction::GetElementPtr:
  case Instruction::Trunc:
  case Instruction::ZExt:
  case Instruction::SExt:
  case Instruction::PtrToInt:
  case Instruction::IntToPtr:
    return true;
  default:
    return false;
  }
}

/// The deepest recursion of the stock analysis these stacks allow: about
/// two frames per level, well inside a 512 KB stack.
static constexpr unsigned MaxStockRecursion = 200;

bool llvm::loopopt::hasDeepExitTestChain(const Loop &L) {
  // The stock analysis recurses about two frames per opaque link when it
  // computes a count.
  SmallVector<const Instruction *, 4> Roots;
  SmallVector<BasicBlock *, 4> Exiting;
  L.getExitingBlocks(Exiting);
  for (BasicBlock *BB : Exiting)
    if (auto *Br = dyn_cast<BranchInst>(BB->getTerminator()); Br && Br->isConditional())
      if (auto *I = dyn_cast<Instruction>(Br->getCondition()))
        Roots.push_back(I);
  // Longest chain of opaque links below each instruction, found in post
  // order with an explicit stack.
  DenseMap<const Instruction *, unsigned> Depth;
  SmallVector<std::pair<const Instruction *, bool>, 64> Stack;
  for (const Instruction *R : Roots)
    Stack.push_back({R, false});
  auto operandsOf = [](const Instruction *I) -> ArrayRef<Use> {
    // A phi ends a chain, except the single-input phi of a loop exit.
    if (const auto *Phi = dyn_cast<PHINode>(I))
      return Phi->getNumIncomingValues() == 1 ? ArrayRef<Use>(Phi->op_begin(), 1)
                                             : ArrayRef<Use>();
    return ArrayRef<Use>(I->op_begin(), I->getNumOperands());
  };
  while (!Stack.empty()) {
    auto [I, OperandsDone] = Stack.pop_back_val();
    if (!OperandsDone) {
      if (Depth.contains(I))
        continue;
      Depth[I] = 0;
      Stack.push_back({I, true});
      for (const Use &Op : operandsOf(I))
        if (const auto *OpI = dyn_cast<Instruction>(Op.get()); OpI && !Depth.contains(OpI))
          Stack.push_back({OpI, false});
      continue;
    }
    unsigned D = 0;
    for (const Use &Op : operandsOf(I))
      if (const auto *OpI = dyn_cast<Instruction>(Op.get()))
        D = std::max(D, Depth.lookup(OpI));
    D += (isa<PHINode>(I) || isExpressedBySCEV(I)) ? 0 : 1;
    if (D > MaxStockRecursion)
      return true;
    Depth[I] = D;
  }
  return false;
}

/// Instructions whose operands the stock analysis evaluates at a scope one
/// by one, trying to fold them to a constant (a superset of its list).
static bool isFoldedOperandByOperand(const Instruction *I) {
  return isa<BinaryOperator>(I) || isa<CmpInst>(I) || isa<SelectInst>(I) || isa<CastInst>(I) ||
         isa<GetElementPtrInst>(I) || isa<LoadInst>(I) || isa<ExtractValueInst>(I) ||
         isa<CallBase>(I);
}

bool ScopedScalarEvolution::isTooDeepForStockAnalysis(const SCEV *Root) {
  // The operands the stock analysis evaluates below `S`; true when `S`
  // would make it compute the count of a loop with a deep exit test.
  auto childrenOf = [&](const SCEV *S, SmallVectorImpl<const SCEV *> &Out) -> bool {
    auto deepChain = [&](const Loop &L) {
      auto [It, Inserted] = DeepExitChains.try_emplace(&L, false);
      if (Inserted)
        It->second = hasDeepExitTestChain(L);
      return It->second;
    };
    if (const auto *Rec = dyn_cast<SCEVAddRecExpr>(S))
      if (deepChain(*Rec->getLoop()))
        return true;
    if (const auto *U = dyn_cast<SCEVUnknown>(S)) {
      auto *I = dyn_cast<Instruction>(U->getValue());
      if (!I)
        return false;
      if (isa<PHINode>(I)) {
        const Loop *L = LI.getLoopFor(I->getParent());
        return L && L->getHeader() == I->getParent() && deepChain(*L);
      }
      if (!isFoldedOperandByOperand(I))
        return false;
      for (Value *Op : I->operands())
        if (!isa<Constant>(Op) && SE.isSCEVable(Op->getType()))
          Out.push_back(SE.getSCEV(Op));
      return false;
    }
    Out.append(S->operands().begin(), S->operands().end());
    return false;
  };
  // Post order with an explicit stack; the entries whose operands are in
  // progress are the path down to the node being finished, so when one is
  // too deep they all are.
  SmallVector<std::pair<const SCEV *, bool>, 32> Stack{{Root, false}};
  SmallVector<const SCEV *, 8> Children;
  auto tooDeep = [&](const SCEV *S) {
    StockDepth[S] = MaxStockRecursion + 1;
    for (const auto &[Open, OperandsDone] : Stack)
      if (OperandsDone)
        StockDepth[Open] = MaxStockRecursion + 1;
    return true;
  };
  while (!Stack.empty()) {
    auto [S, OperandsDone] = Stack.back();
    if (!OperandsDone) {
      if (StockDepth.contains(S)) {
        Stack.pop_back();
        continue;
      }
      StockDepth[S] = 0;
      Stack.back().second = true;
      Children.clear();
      if (childrenOf(S, Children)) {
        Stack.pop_back();
        return tooDeep(S);
      }
      for (const SCEV *C : Children)
        if (!StockDepth.contains(C))
          Stack.push_back({C, false});
      continue;
    }
    Stack.pop_back();
    Children.clear();
    childrenOf(S, Children);
    unsigned D = 0;
    for (const SCEV *C : Children)
      D = std::max(D, StockDepth.lookup(C));
    if (++D > MaxStockRecursion)
      return tooDeep(S);
    StockDepth[S] = D;
  }
  return StockDepth.lookup(Root) > MaxStockRecursion;
}

bool ScopedScalarEvolution::hasDeepExitTest(const Loop &L) {
  auto [It, Inserted] = DeepExitTests.try_emplace(&L, false);
  if (!Inserted)
    return It->second;
  auto [Chain, ChainInserted] = DeepExitChains.try_emplace(&L, false);
  if (ChainInserted)
    Chain->second = hasDeepExitTestChain(L);
  if (Chain->second)
    return DeepExitTests[&L] = true;
  // The chain below every exit test is short: the compares it reaches
  // through logic on i1 are few.
  SmallVector<BasicBlock *, 4> Exiting;
  L.getExitingBlocks(Exiting);
  SmallVector<const Value *, 8> Worklist;
  SmallPtrSet<const Value *, 8> Seen;
  for (BasicBlock *BB : Exiting)
    if (auto *Br = dyn_cast<BranchInst>(BB->getTerminator()); Br && Br->isConditional())
      Worklist.push_back(Br->getCondition());
  while (!Worklist.empty()) {
    const Value *V = Worklist.pop_back_val();
    if (!Seen.insert(V).second)
      continue;
    if (const auto *Cmp = dyn_cast<ICmpInst>(V)) {
      for (Value *Op : Cmp->operands())
        if (SE.isSCEVable(Op->getType()) && isTooDeepForStockAnalysis(SE.getSCEV(Op)))
          return DeepExitTests[&L] = true;
      continue;
    }
    const auto *I = dyn_cast<Instruction>(V);
    if (I && I->getType()->isIntegerTy(1) &&
        (isa<BinaryOperator>(I) || isa<SelectInst>(I) ||
         (isa<PHINode>(I) && cast<PHINode>(I)->getNumIncomingValues() == 1)))
      for (const Value *Op : I->operands())
        Worklist.push_back(Op);
  }
  return false;
}

const SCEV *ScopedScalarEvolution::getSCEVAtScope(const SCEV *S, const Loop *L) {
  if (!L && !Scope.empty()) {
    L = Scope.front()->getParentLoop();
    for (const Loop *Other : drop_begin(Scope))
      while (L && !L->contains(Other))
        L = L->getParentLoop();
  }
  if (isTooDeepForStockAnalysis(S))
    return S;
  std::optional<const SCEV *> Scoped = rewriteOutOfScope(SE.getSCEVAtScope(S, L));
  return Scoped ? *Scoped : S;
}

const SCEV *ScopedScalarEvolution::getSCEVAtScope(Value *V, const Loop *L) {
  return getSCEVAtScope(getSCEV(V), L);
}

const SCEV *ScopedScalarEvolution::getBackedgeTakenCount(const Loop *L,
                                                         ScalarEvolution::ExitCountKind Kind) {
  if (hasDeepExitTest(*L))
    return SE.getCouldNotCompute();
  const SCEV *Count = nullptr;
  const BasicBlock *Latch = L->getLoopLatch();
  SmallVector<BasicBlock *, 4> Exiting;
  if (L == CurrentLoop && Latch) {
    L->getExitingBlocks(Exiting);
    if (Exiting.size() >= 2 && L->isLoopExiting(Latch))
      Count = SE.getExitCount(L, Latch, Kind);
  }
  if (!Count)
    Count = SE.getBackedgeTakenCount(L, Kind);
  if (isa<SCEVCouldNotCompute>(Count))
    return Count;
  std::optional<const SCEV *> Scoped = rewriteOutOfScope(Count);
  return Scoped ? *Scoped : SE.getCouldNotCompute();
}

bool ScopedScalarEvolution::isLoopZtt(const Loop *L, const BranchInst *Br, bool IsElse) {
  return loopopt::isLoopZtt(SE, L, Br, IsElse,
                            [&](Value *V) { return getSCEVAtScope(V, L); });
}

bool loopopt::isLoopZtt(ScalarEvolution &SE, const Loop *L, const BranchInst *Br, bool IsElse,
                        function_ref<const SCEV *(Value *)> AtScope) {
  auto StockAtScope = [&](Value *V) { return SE.getSCEVAtScope(V, L); };
  if (!AtScope)
    AtScope = StockAtScope;
  const BasicBlock *Latch = L->getLoopLatch();
  const auto *LatchBr = Latch ? dyn_cast<BranchInst>(Latch->getTerminator()) : nullptr;
  if (!LatchBr || !LatchBr->isConditional() || !Br || !Br->isConditional())
    return false;
  const auto *Cmp = dyn_cast<ICmpInst>(LatchBr->getCondition());
  // Pointer compares would need expressions of one base; they are not tried.
  if (!Cmp || !Cmp->getOperand(0)->getType()->isIntegerTy())
    return false;
  ICmpInst::Predicate Pred = Cmp->getPredicate();
  if (!L->contains(LatchBr->getSuccessor(0)))
    Pred = ICmpInst::getInversePredicate(Pred);
  const SCEV *LHS = AtScope(Cmp->getOperand(0));
  const SCEV *RHS = AtScope(Cmp->getOperand(1));
  if (SE.isLoopInvariant(LHS, L)) {
    Pred = ICmpInst::getSwappedPredicate(Pred);
    std::swap(LHS, RHS);
  }
  const auto *Rec = dyn_cast<SCEVAddRecExpr>(LHS);
  if (!Rec || Rec->getLoop() != L || !Rec->isAffine())
    return false;
  const SCEV *Step = Rec->getStepRecurrence(SE);
  const SCEV *Before = SE.getMinusSCEV(Rec->getStart(), Step);
  const BasicBlock *Guarded = Br->getSuccessor(IsElse ? 1 : 0);
  if (SE.isBasicBlockEntryGuardedByCond(Guarded, Pred, Before, RHS))
    return true;
  if (!ICmpInst::isEquality(Pred))
    return false;
  ICmpInst::Predicate Unsigned, Signed;
  if (SE.getSignedRangeMin(Step).isStrictlyPositive()) {
    Unsigned = ICmpInst::ICMP_ULT;
    Signed = ICmpInst::ICMP_SLT;
  } else if (SE.isKnownNegative(Step)) {
    Unsigned = ICmpInst::ICMP_UGT;
    Signed = ICmpInst::ICMP_SGT;
  } else {
    return false;
  }
  return SE.isBasicBlockEntryGuardedByCond(Guarded, Unsigned, Before, RHS) ||
         SE.isBasicBlockEntryGuardedByCond(Guarded, Signed, Before, RHS);
}
