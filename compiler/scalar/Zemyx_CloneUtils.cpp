//===- Zemyx_CloneUtils.cpp - Recursive-progression clone candidates ------===//

#include "Zemyx_CloneUtils.h"

#include "llvm/ADT/SmallPtrSet.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/PassInstrumentation.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Transforms/Scalar/TailRecursionElimination.h"

#include <climits>
#include <cstdint>
#include <optional>

using namespace llvm;

static cl::opt<unsigned>
    MaxPeriod("ip-rp-cloning-max-period", cl::init(4), cl::Hidden,
              cl::desc("Largest period of a cyclic recursive progression"));

static cl::opt<unsigned> MaxRecCount(
    "ip-rp-cloning-max-rec-count", cl::init(2), cl::Hidden,
    cl::desc("Recursive call sites of a cyclic progression, minus one"));

static cl::opt<bool> NoTailCallForRecProClone(
    "no-tail-call-for-rec-pro-clone", cl::init(false), cl::Hidden,
    cl::desc("Leave the tail calls of recursive-progression clone candidates alone"));

/// C as an int, when it is one.
static std::optional<int> asInt(const Value *V) {
  auto *C = dyn_cast_or_null<ConstantInt>(V);
  if (!C || C->getBitWidth() > 64)
    return std::nullopt;
  int64_t Value = C->getSExtValue();
  if (Value < INT_MIN || Value > INT_MAX)
    return std::nullopt;
  return int(Value);
}

/// The constant added to X by V (an add of X and a constant, either order).
static std::optional<int> addedConstant(const Value *V, const Value *X) {
  auto *Add = dyn_cast<BinaryOperator>(V);
  if (!Add || Add->getOpcode() != Instruction::Add)
    return std::nullopt;
  if (Add->getOperand(0) == X)
    return asInt(Add->getOperand(1));
  if (Add->getOperand(1) == X)
    return asInt(Add->getOperand(0));
  return std::nullopt;
}

/// U is the callee operand of a call of F with more than ArgNo arguments.
static CallBase *callOfAt(const Use &U, const Function &F, unsigned ArgNo) {
  auto *Call = dyn_cast<CallBase>(U.getUser());
  if (!Call || !Call->isCallee(&U) || Call->getCalledFunction() != &F ||
      Call->arg_size() <= ArgNo)
    return nullptr;
  return Call;
}

/// The start a call from outside passes by reference: a constant global
/// with an integer initializer, or an alloca whose only other user is one
/// store of an integer constant.
static std::optional<int> startByReference(Value *Actual, const CallBase &Outside) {
  if (auto *GV = dyn_cast<GlobalVariable>(Actual)) {
    if (!GV->isConstant() || !GV->hasDefinitiveInitializer())
      return std::nullopt;
    return asInt(GV->getInitializer());
  }
  auto *Slot = dyn_cast<AllocaInst>(Actual);
  if (!Slot)
    return std::nullopt;
  std::optional<int> Start;
  unsigned Stores = 0;
  for (const Use &U : Slot->uses()) {
    if (U.getUser() == &Outside)
      continue;
    auto *Store = dyn_cast<StoreInst>(U.getUser());
    if (!Store || U.getOperandNo() != StoreInst::getPointerOperandIndex())
      return std::nullopt;
    Start = asInt(Store->getValueOperand());
    if (!Start || ++Stores > 1)
      return std::nullopt;
  }
  return Stores == 1 ? Start : std::nullopt;
}

/// The bound on V that the dominators of R's block test before R runs.
static std::optional<int> boundBeforeCall(Function &F, const CallBase &R, const Value *V) {
  DominatorTree DT(F);
  BasicBlock *RBlock = const_cast<BasicBlock *>(R.getParent());
  DomTreeNode *Node = DT.getNode(RBlock);
  for (Node = Node ? Node->getIDom() : nullptr; Node; Node = Node->getIDom()) {
    BasicBlock *D = Node->getBlock();
    // The blocks from which R's block is reached without passing D again.
    SmallPtrSet<BasicBlock *, 16> Reaching;
    SmallVector<BasicBlock *, 16> Work{RBlock};
    Reaching.insert(RBlock);
    while (!Work.empty()) {
      BasicBlock *B = Work.pop_back_val();
      for (BasicBlock *Pred : predecessors(B))
        if (Pred != D && Reaching.insert(Pred).second)
          Work.push_back(Pred);
    }
    Instruction *Term = D->getTerminator();
    if (auto *Br = dyn_cast<BranchInst>(Term); Br && Br->isConditional()) {
      auto *Cmp = dyn_cast<ICmpInst>(Br->getCondition());
      if (!Cmp)
        continue;
      std::optional<int> K;
      if (Cmp->getOperand(0) == V)
        K = asInt(Cmp->getOperand(1));
      else if (Cmp->getOperand(1) == V)
        K = asInt(Cmp->getOperand(0));
      if (!K)
        continue;
      bool TrueReaches = Reaching.contains(Br->getSuccessor(0));
      bool FalseReaches = Reaching.contains(Br->getSuccessor(1));
      if (Cmp->getPredicate() == CmpInst::ICMP_EQ && FalseReaches && !TrueReaches)
        return K;
      if (Cmp->getPredicate() == CmpInst::ICMP_NE && TrueReaches && !FalseReaches)
        return K;
    } else if (auto *Switch = dyn_cast<SwitchInst>(Term)) {
      if (Switch->getCondition() != V || !Reaching.contains(Switch->getDefaultDest()))
        continue;
      std::optional<int> K;
      unsigned Leaving = 0;
      for (auto &Case : Switch->cases()) {
        if (Reaching.contains(Case.getCaseSuccessor()))
          continue;
        ++Leaving;
        K = asInt(Case.getCaseValue());
      }
      if (Leaving == 1 && K)
        return K;
    }
  }
  return std::nullopt;
}

/// The by-reference form: A points to the value, which the function adds a
/// constant to, stores into a local and passes that local's address to
/// itself, until a compare against the bound stops the recursion.
static bool isRecProgressionCloneArgument1(Argument &A, unsigned &Count, int &Start, int &Inc,
                                           Type *&ValueType) {
  Function &F = *A.getParent();
  unsigned ArgNo = A.getArgNo();
  if (!A.hasOneUse())
    return false;
  auto *L = dyn_cast<LoadInst>(*A.user_begin());
  if (!L || !L->getType()->isIntegerTy() || L->getPointerOperand() != &A)
    return false;
  Value *V = L;
  if (L->hasOneUser() && isa<FreezeInst>(*L->user_begin()))
    V = *L->user_begin();

  StoreInst *Step = nullptr;
  AllocaInst *T = nullptr;
  std::optional<int> C;
  for (User *U : V->users()) {
    std::optional<int> Added = addedConstant(U, V);
    if (!Added)
      continue;
    for (User *AddUser : U->users()) {
      auto *Store = dyn_cast<StoreInst>(AddUser);
      if (!Store || Store->getValueOperand() != U)
        continue;
      auto *Slot = dyn_cast<AllocaInst>(Store->getPointerOperand());
      if (!Slot)
        continue;
      if (Step)
        return false;
      Step = Store;
      T = Slot;
      C = Added;
    }
  }
  if (!Step || *C == 0)
    return false;

  CallBase *R = nullptr;
  for (const Use &U : T->uses()) {
    if (U.getUser() == Step && U.getOperandNo() == StoreInst::getPointerOperandIndex())
      continue;
    auto *Call = dyn_cast<CallBase>(U.getUser());
    if (R || !Call || Call->getCalledFunction() != &F || Call->arg_size() <= ArgNo ||
        !Call->isArgOperand(&U) || Call->getArgOperandNo(&U) != ArgNo)
      return false;
    R = Call;
  }
  if (!R)
    return false;

  CallBase *Outside = nullptr;
  for (const Use &U : F.uses()) {
    CallBase *Call = callOfAt(U, F, ArgNo);
    if (!Call)
      continue;
    if (Call->getFunction() == &F) {
      if (Call != R)
        return false;
    } else if (Outside) {
      return false;
    } else {
      Outside = Call;
    }
  }
  if (!Outside)
    return false;
  std::optional<int> H = startByReference(Outside->getArgOperand(ArgNo), *Outside);
  if (!H)
    return false;
  std::optional<int> O = boundBeforeCall(F, *R, V);
  if (!O)
    return false;

  int64_t Bound = *O, First = *H, Step64 = *C;
  if (Bound < First && Step64 >= 1)
    return false;
  if (Bound > First && Step64 < 0)
    return false;
  int64_t Span = Bound + Step64 - First;
  if (Span % Step64 != 0 || Span / Step64 <= 0)
    return false;
  Count = unsigned(Span / Step64);
  Start = *H;
  Inc = *C;
  ValueType = L->getType();
  return true;
}

/// The cyclic form: the function reduces A modulo a small period and passes
/// the remainder plus a constant to itself.
static bool isRecProgressionCloneArgument2(bool CheckPeriod, Argument &A, unsigned &Count,
                                           int &Start, int &Inc) {
  Function &F = *A.getParent();
  unsigned ArgNo = A.getArgNo();
  if (!A.hasOneUse())
    return false;
  auto *Y = dyn_cast<BinaryOperator>(*A.user_begin());
  if (!Y || (Y->getOpcode() != Instruction::URem && Y->getOpcode() != Instruction::SRem) ||
      Y->getOperand(0) != &A)
    return false;
  unsigned Period = 0;
  if (CheckPeriod) {
    std::optional<int> P = asInt(Y->getOperand(1));
    if (!P || *P < 2 || unsigned(*P) > MaxPeriod)
      return false;
    Period = unsigned(*P);
  }

  unsigned RecursiveSites = 0;
  std::optional<int> Step;
  std::optional<int> First;
  bool SawOutside = false;
  for (const Use &U : F.uses()) {
    CallBase *Call = callOfAt(U, F, ArgNo);
    if (!Call)
      return false;
    Value *Actual = Call->getArgOperand(ArgNo);
    if (Call->getFunction() == &F) {
      if (RecursiveSites > MaxRecCount)
        return false;
      ++RecursiveSites;
      std::optional<int> Added = addedConstant(Actual, Y);
      if (!Added || (Step && *Step != *Added))
        return false;
      Step = Added;
    } else {
      if (SawOutside)
        return false;
      SawOutside = true;
      First = asInt(Actual);
      if (!First || !hasLoopIndexArg(*Call))
        return false;
    }
  }
  if (!Step || !First)
    return false;
  Count = Period;
  Start = *First;
  Inc = *Step;
  return true;
}

bool llvm::isRecProgressionCloneArgument(bool CheckPeriod, Argument &A, unsigned &Count,
                                         int &Start, int &Inc, bool &ByRef, Type *&ValueType,
                                         bool &Cyclic) {
  if (isRecProgressionCloneArgument1(A, Count, Start, Inc, ValueType)) {
    ByRef = true;
    Cyclic = false;
    return true;
  }
  if (A.getType()->isIntegerTy() &&
      isRecProgressionCloneArgument2(CheckPeriod, A, Count, Start, Inc)) {
    ByRef = false;
    ValueType = A.getType();
    Cyclic = true;
    return true;
  }
  return false;
}

bool llvm::isRecProgressionCloneCandidate(Function &F, bool CheckPeriod, unsigned *ArgPos,
                                          unsigned *Count, int *Start, int *Inc, bool *ByRef,
                                          Type **ValueType, bool *Cyclic) {
  if (F.isDeclaration())
    return false;
  for (Argument &A : F.args()) {
    unsigned N = 0;
    int S = 0, I = 0;
    bool R = false, Cy = false;
    Type *T = nullptr;
    if (!isRecProgressionCloneArgument(CheckPeriod, A, N, S, I, R, T, Cy))
      continue;
    if (ArgPos)
      *ArgPos = A.getArgNo();
    if (Count)
      *Count = N;
    if (Start)
      *Start = S;
    if (Inc)
      *Inc = I;
    if (ByRef)
      *ByRef = R;
    if (ValueType)
      *ValueType = T;
    if (Cyclic)
      *Cyclic = Cy;
    return true;
  }
  return false;
}

bool llvm::isLoopIndexArg(Value *V) {
  if (auto *Trunc = dyn_cast<TruncInst>(V))
    V = Trunc->getOperand(0);
  auto *Phi = dyn_cast<PHINode>(V);
  if (!Phi || Phi->getNumIncomingValues() == 0)
    return false;
  bool SawAdd = false;
  for (Value *In : Phi->incoming_values()) {
    if (isa<ConstantInt>(In))
      continue;
    auto *Add = dyn_cast<BinaryOperator>(In);
    if (!Add || Add->getOpcode() != Instruction::Add)
      return false;
    bool PhiPlusConstant = (Add->getOperand(0) == Phi && isa<ConstantInt>(Add->getOperand(1))) ||
                           (Add->getOperand(1) == Phi && isa<ConstantInt>(Add->getOperand(0)));
    if (!PhiPlusConstant)
      return false;
    SawAdd = true;
  }
  return SawAdd;
}

bool llvm::hasLoopIndexArg(CallBase &Call) {
  for (Value *Actual : Call.args())
    if (isLoopIndexArg(Actual))
      return true;
  return false;
}

void llvm::registerRecProgressionTailCallSkip(PassInstrumentationCallbacks &PIC) {
  // Skipping the pass skips all of it on the function, the marking of
  // `tail` calls included: the optional-pass hook has no finer grain.
  PIC.registerShouldRunOptionalPassCallback([](StringRef PassID, Any IR) {
    if (!NoTailCallForRecProClone || PassID != TailCallElimPass::name())
      return true;
    const Function *const *F = llvm::any_cast<const Function *>(&IR);
    return !F || !isRecProgressionCloneCandidate(const_cast<Function &>(**F),
                                                 /*CheckPeriod=*/false);
  });
}
