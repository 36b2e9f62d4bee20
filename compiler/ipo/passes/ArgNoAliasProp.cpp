//===- ArgNoAliasProp.cpp - noalias for arguments given local memory ------===//

#include "passes/ArgNoAliasProp.h"

#include "analyses/KeltoOptLevel.h"

#include "llvm/ADT/SCCIterator.h"
#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/Analysis/BasicAliasAnalysis.h"
#include "llvm/Analysis/CallGraph.h"
#include "llvm/Analysis/CaptureTracking.h"
#include "llvm/Analysis/PhiValues.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/AbstractCallSite.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Module.h"

#include <vector>

using namespace llvm;

/// Capture tracking's budget per call site above level 2.
static constexpr unsigned HighLevelCaptureBudget = 80;
/// The steps `getUnderlyingObjects` may take.
static constexpr unsigned UnderlyingObjectSteps = 6;

// Starts by assuming that each pointer argument without noalias can take it, then lets each call
// site of F refute that. Attributes are added only after the last use has been examined, so an
// early return leaves F unchanged. Local linkage is required because only then are the uses in
// this module all the callers there are.
bool NoAliasProp::propagateNoAliasToArgs(Function &F) {
  if (!F.hasLocalLinkage() || F.use_empty())
    return false;
  // Both containers keep their contents between calls, so entries from the previous function must
  // go first.
  Candidates.clear();
  Uses.clear();
  for (Argument &A : F.args())
    if (A.getType()->isPointerTy() && !A.hasNoAliasAttr())
      Candidates.insert({&A, true});
  if (Candidates.empty())
    return false;

  // AbstractCallSite looks through a cast only when the cast has a single use. A cast with three
  // users is therefore replaced by its three uses, and one with no users adds nothing.
  for (Use &U : F.uses()) {
    auto *CE = dyn_cast<ConstantExpr>(U.getUser());
    if (CE && CE->isCast() && !CE->hasOneUse()) {
      for (Use &CastUse : CE->uses())
        Uses.push_back(&CastUse);
      continue;
    }
    Uses.push_back(&U);
  }

  const unsigned Budget =
      OptLevel > 2 ? HighLevelCaptureBudget : getDefaultMaxUsesToExploreForCaptureTracking();
  for (Use *U : Uses) {
    AbstractCallSite ACS(U);
    // A use that is not a call of F, such as storing its address, means unknown callers may exist,
    // so all candidates are given up.
    if (!ACS || (!ACS.isCallbackCall() && ACS.isIndirectCall()))
      return false;
    // A broker may run the callee on several threads with the same pointer;
    // noalias would let loads move across the callee's synchronisation.
    if (ACS.isCallbackCall() && !F.hasNoSync())
      return false;
    Instruction *Call = ACS.getInstruction();
    Function *Caller = Call->getFunction();
    // Arguments made noalias earlier in this run leave cached alias results
    // behind: drop the caller's dominator tree and what depends on it once.
    if (!RefreshedCallers.contains(Caller) && FAM.getCachedResult<BasicAA>(*Caller)) {
      PreservedAnalyses PA = PreservedAnalyses::all();
      PA.abandon<DominatorTreeAnalysis>();
      FAM.invalidate(*Caller, PA);
      RefreshedCallers.insert(Caller);
    }
    FAM.getResult<PhiValuesAnalysis>(*Caller);
    AAResults &AA = FAM.getResult<AAManager>(*Caller);
    DominatorTree &DT = FAM.getResult<DominatorTreeAnalysis>(*Caller);

    for (auto &[Arg, Provable] : Candidates) {
      if (!Provable)
        continue;
      // Null means that the callback's description does not say which broker operand reaches this
      // parameter, so nothing can be proved about it.
      Value *Actual = ACS.getCallArgOperand(*Arg);
      if (!Actual) {
        Provable = false;
        continue;
      }
      Actual = Actual->stripPointerCasts();
      SmallVector<const Value *, 4> Objects;
      getUnderlyingObjects(Actual, Objects, nullptr, UnderlyingObjectSteps);
      // A phi or select can yield several objects, and each must be local to the caller and not
      // captured before the call. A caller's own noalias argument counts as local, which lets the
      // attribute travel down a call chain.
      for (const Value *Object : Objects)
        if (!isIdentifiedFunctionLocal(Object) ||
            PointerMayBeCapturedBefore(Object, /*ReturnCaptures=*/true, Call, &DT,
                                       /*IncludeI=*/false, Budget)) {
          Provable = false;
          break;
        }
      if (!Provable)
        continue;
      auto MayAliasActual = [&](const Value *OtherActual) {
        // The unbounded size makes the query cover memory on both sides of each pointer, since the
        // callee may index either way.
        return !AA.isNoAlias(MemoryLocation(Actual, LocationSize::beforeOrAfterPointer()),
                             MemoryLocation(OtherActual, LocationSize::beforeOrAfterPointer()));
      };
      for (Argument &Other : F.args()) {
        if (&Other == Arg || !Other.getType()->isPointerTy())
          continue;
        Value *OtherActual = ACS.getCallArgOperand(Other);
        if (OtherActual && MayAliasActual(OtherActual)) {
          Provable = false;
          break;
        }
      }
      // The variadic operands reach the callee too, through va_arg.
      if (Provable && !ACS.isCallbackCall())
        for (const Use &Extra : drop_begin(cast<CallBase>(Call)->args(), F.arg_size()))
          if (Extra->getType()->isPtrOrPtrVectorTy() &&
              (!Extra->getType()->isPointerTy() || MayAliasActual(Extra.get()))) {
            Provable = false;
            break;
          }
    }
  }

  bool Changed = false;
  for (auto &[Arg, Provable] : Candidates)
    if (Provable) {
      Arg->addAttr(Attribute::NoAlias);
      Changed = true;
    }
  return Changed;
}

// Visits callers before callees so that one sweep carries facts downwards: if main passes an
// alloca to f and f hands it on to g, f's argument is marked first and then supports g's.
PreservedAnalyses ArgNoAliasPropPass::run(Module &M, ModuleAnalysisManager &MAM) {
  CallGraph &CG = MAM.getResult<CallGraphAnalysis>(M);
  FunctionAnalysisManager &FAM =
      MAM.getResult<FunctionAnalysisManagerModuleProxy>(M).getManager();
  const unsigned Level = MAM.getResult<KeltoOptLevelAnalysis>(M).getOptLevel();

  // Callees come first from the iterator; callers are visited first.
  std::vector<std::vector<CallGraphNode *>> Components;
  for (scc_iterator<CallGraph *> It = scc_begin(&CG); !It.isAtEnd(); ++It)
    Components.emplace_back(It->begin(), It->end());

  NoAliasProp Worker(FAM, Level);
  for (auto It = Components.rbegin(); It != Components.rend(); ++It) {
    bool Changed;
    // Functions in a cycle can enable one another, so the component is repeated until a round adds
    // nothing. This ends because each change marks at least one argument, and marked arguments are
    // no longer candidates.
    do {
      Changed = false;
      for (CallGraphNode *Node : *It) {
        Function *F = Node->getFunction();
        if (!F || F->isDeclaration())
          continue;
        Changed |= Worker.propagateNoAliasToArgs(*F);
      }
    } while (Changed);
  }
  return PreservedAnalyses::all();
}
