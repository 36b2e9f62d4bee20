//===- PartialInlineCandidates.cpp - Functions a partial inliner could split -===//

#include "PartialInlineCandidates.h"

#include "llvm/ADT/SetVector.h"
#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

// Recognises small i1 functions that test a pointer parameter early and also carry it into a loop
// that bears on the return. Cheap checks on type, attributes and uses come first. Then the pointer
// parameters whose entry uses lead to an exit branch are collected, and for each of them a loop
// PHI is sought whose users lead to such a branch as well. Both searches walk users depth first
// with an explicit stack and a visited set owned by the caller, so how long that set lives decides
// what is walked again.
static cl::opt<unsigned> PartialInlineLimitBlocks("zemyx-pi-limit-bb", cl::init(20),
                                                  cl::ReallyHidden);

namespace llvm {

using VisitedSet = SetVector<Instruction *>;

// Applied both to the function's own attributes and to those of each call to it; one match on
// either side rules the function out.
static bool hasExcludingAttribute(const AttributeList &Attrs) {
  return Attrs.hasFnAttr(Attribute::AlwaysInline) || Attrs.hasFnAttr(Attribute::NoInline) ||
         Attrs.hasFnAttr("alwaysinline_recursive") || Attrs.hasFnAttr("inlinehint_recursive") ||
         Attrs.hasFnAttr("prefer-partial-inline-inlined-clone") ||
         Attrs.hasFnAttr("prefer-partial-inline-outlined-func");
}

static bool checkFunctionProperties(Function &F) {
  if (hasExcludingAttribute(F.getAttributes()))
    return false;
  for (Use &U : F.uses()) {
    User *Usr = U.getUser();
    if (auto *Call = dyn_cast<CallInst>(Usr)) {
      auto *Callee = dyn_cast<Function>(Call->getCalledOperand());
      // F may also be a user's argument instead of its callee. A call that passes F to another
      // function has a different callee and is rejected here.
      if (!Callee || Callee->getFunctionType() != Call->getFunctionType() || Callee != &F)
        return false;
      if (hasExcludingAttribute(Call->getAttributes()))
        return false;
      continue;
    }
    // A user that is not a CallInst is tolerated only while nothing uses it in turn, as with a
    // dead constant expression.
    if (!Usr->use_empty())
      return false;
  }
  return true;
}

/// One successor of B's terminator returns.
static bool goToExit(BasicBlock *B) {
  const Instruction *T = B->getTerminator();
  if (!T)
    return false;
  for (const BasicBlock *Succ : successors(B))
    if (isa<ReturnInst>(Succ->getTerminator()))
      return true;
  return false;
}

/// Some chain of users of I reaches a conditional branch next to a
/// returning block. Depth first, in use-list order, without recursion.
static bool isUsedForExit(Instruction *I, VisitedSet &Visited) {
  SmallVector<std::pair<Instruction *, Value::user_iterator>, 16> Stack;
  Stack.push_back({I, I->user_begin()});
  while (!Stack.empty()) {
    auto &[Cur, It] = Stack.back();
    if (It == Cur->user_end()) {
      Stack.pop_back();
      continue;
    }
    auto *U = dyn_cast<Instruction>(*It);
    // Advanced before anything is pushed: Cur and It refer into the stack's last element, and a
    // push may reallocate the stack.
    ++It;
    if (!U || !Visited.insert(U))
      continue;
    if (auto *Br = dyn_cast<BranchInst>(U); Br && Br->isConditional() && goToExit(Br->getParent()))
      return true;
    Stack.push_back({U, U->user_begin()});
  }
  return false;
}

static void identifyEntryArguments(Function &F, bool AllowEntrySuccessor,
                                   SmallPtrSetImpl<Value *> &Args) {
  BasicBlock *Entry = &F.getEntryBlock();
  BasicBlock *Succ = Entry->getSingleSuccessor();
  // One set serves all parameters, so instructions walked for an earlier parameter are not walked
  // again for a later one.
  VisitedSet Visited;
  for (Argument &A : F.args()) {
    if (!A.getType()->isPointerTy())
      continue;
    for (User *U : A.users()) {
      auto *I = dyn_cast<Instruction>(U);
      if (!I)
        continue;
      // Succ is null when the entry block branches to several blocks; then only the entry block
      // itself counts, even with AllowEntrySuccessor.
      const bool InEntry =
          I->getParent() == Entry || (AllowEntrySuccessor && Succ && I->getParent() == Succ);
      if (InEntry && isUsedForExit(I, Visited))
        Args.insert(&A);
    }
  }
}

/// The first loop PHI among the users reachable from U.
static Instruction *getPHIUser(User *U, LoopInfo &LI, VisitedSet &Visited) {
  SmallVector<std::pair<Instruction *, Value::user_iterator>, 16> Stack;
  // The PHI test comes before the visited test, so a loop PHI is never entered in the set and can
  // be found again from another user. Any PHI in a block inside a loop qualifies, not just one in
  // the header; PHIs outside loops are walked through.
  auto enter = [&](User *Candidate) -> Instruction * {
    if (auto *Phi = dyn_cast<PHINode>(Candidate); Phi && LI.getLoopFor(Phi->getParent()))
      return Phi;
    auto *I = dyn_cast<Instruction>(Candidate);
    if (I && Visited.insert(I))
      Stack.push_back({I, I->user_begin()});
    return nullptr;
  };
  if (Instruction *Found = enter(U))
    return Found;
  while (!Stack.empty()) {
    auto &[Cur, It] = Stack.back();
    if (It == Cur->user_end()) {
      Stack.pop_back();
      continue;
    }
    // Read and advanced before enter runs, which may push and so invalidate the references into
    // the stack.
    User *W = *It;
    ++It;
    if (Instruction *Found = enter(W))
      return Found;
  }
  return nullptr;
}

static bool identifyLoopRegion(Function &F, Value *X,
                               std::function<LoopInfo &(Function &)> &GetLI) {
  if (!X)
    return false;
  // The loops are requested only at this point, so functions rejected by the earlier checks cost
  // no loop analysis.
  LoopInfo &LI = GetLI(F);
  if (LI.empty())
    return false;
  VisitedSet PhiVisited;
  VisitedSet ExitVisited;
  for (User *U : X->users()) {
    Instruction *P = getPHIUser(U, LI, PhiVisited);
    if (!P)
      continue;
    // Cleared so that each PHI gets a full walk, whatever the walk from the previous one has
    // visited.
    ExitVisited.clear();
    if (isUsedForExit(P, ExitVisited))
      return true;
  }
  return false;
}

static bool canSplitFunctionIntoRegions(Function &F, std::function<LoopInfo &(Function &)> &GetLI,
                                        bool AllowEntrySuccessor) {
  // The limit itself is excluded: with the default of 20, a function may have at most 19 blocks.
  if (F.size() >= PartialInlineLimitBlocks || F.doesNotReturn() || F.arg_empty())
    return false;
  SmallPtrSet<Value *, 4> Args;
  identifyEntryArguments(F, AllowEntrySuccessor, Args);
  // The set's order is that of the parameters: walk them in order.
  for (Argument &A : F.args())
    if (Args.count(&A) && identifyLoopRegion(F, &A, GetLI))
      return true;
  return false;
}

bool isZemyxPartialInlineCandidate(Function *F, std::function<LoopInfo &(Function &)> &GetLI,
                                   bool AllowEntrySuccessor) {
  return F && !F->isDeclaration() && F->getReturnType()->isIntegerTy(1) && !F->use_empty() &&
         checkFunctionProperties(*F) && canSplitFunctionIntoRegions(*F, GetLI, AllowEntrySuccessor);
}

} // namespace llvm

PreservedAnalyses PartialInlineCandidatesPrinterPass::run(Module &M, ModuleAnalysisManager &) {
  DenseMap<Function *, std::pair<std::unique_ptr<DominatorTree>, std::unique_ptr<LoopInfo>>> Loops;
  // Declared as std::function because the predicate takes a non-const reference to one, to which a
  // lambda could not bind. The cache lets both queries on a function share its loops.
  std::function<LoopInfo &(Function &)> GetLI = [&Loops](Function &F) -> LoopInfo & {
    auto &Entry = Loops[&F];
    if (!Entry.second) {
      Entry.first = std::make_unique<DominatorTree>(F);
      Entry.second = std::make_unique<LoopInfo>(*Entry.first);
    }
    return *Entry.second;
  };
  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    OS << F.getName() << ": " << (isZemyxPartialInlineCandidate(&F, GetLI, false) ? "yes" : "no")
       << ", with the entry successor: "
       << (isZemyxPartialInlineCandidate(&F, GetLI, true) ? "yes" : "no") << "\n";
  }
  return PreservedAnalyses::all();
}
